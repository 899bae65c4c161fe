#include "platform/PdfDocument.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <stdexcept>

#ifdef VELQUIST_WITH_POPPLER
#include <poppler-qt6.h>

#include <memory>
#endif

namespace platform {

namespace {

[[noreturn]] void fail(const std::string& fileName, const std::string& why)
{
    throw std::runtime_error(fileName + ": cannot read the PDF document (" + why + ")");
}

} // namespace

#ifdef VELQUIST_WITH_POPPLER

bool CanReadPdf()
{
    return true;
}

std::u16string PdfToText(const std::string& fileName, std::uint64_t maxBytes, const std::atomic<bool>* cancel)
{
    // read here, bounded, so that the library never opens anything by name
    QFile file(QFile::decodeName(QByteArray::fromStdString(fileName)));
    if (!file.open(QIODevice::ReadOnly))
        fail(fileName, file.errorString().toStdString());
    if (static_cast<std::uint64_t>(file.size()) > maxBytes)
        fail(fileName, "too large");
    const QByteArray bytes = file.read(static_cast<qint64>(std::min<std::uint64_t>(maxBytes, 0x7FFFFFFF)) + 1);
    if (file.error() != QFileDevice::NoError)
        fail(fileName, file.errorString().toStdString());
    if (static_cast<std::uint64_t>(bytes.size()) > maxBytes)
        fail(fileName, "too large");
    // the library's own complaints go nowhere: the error below says what went wrong
    Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, QVariant());
    const std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(bytes);
    if (!document)
        fail(fileName, "not a PDF file, or a damaged one");
    if (document->isLocked())
        fail(fileName, "it is protected by a password");
    QString text;
    for (int i = 0; i < document->numPages(); ++i) {
        if (cancel && cancel->load())
            throw std::runtime_error(fileName + ": the reading was cancelled");
        const std::unique_ptr<Poppler::Page> page = document->page(i);
        QString lines = page ? page->text(QRectF()) : QString();
        lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        lines.replace(u'\r', u'\n');
        while (lines.endsWith(u'\n'))
            lines.chop(1);
        if (i > 0)
            text += u'\n'; // a page break: an empty line
        if (!lines.isEmpty() || i > 0) {
            text += lines;
            text += u'\n';
        }
        if (static_cast<std::uint64_t>(text.size()) * 2 > maxBytes)
            fail(fileName, "its text is too large");
    }
    return text.toStdU16String();
}

#else

bool CanReadPdf()
{
    return false;
}

std::u16string PdfToText(const std::string& fileName, std::uint64_t, const std::atomic<bool>*)
{
    fail(fileName, "this build has no PDF support");
}

#endif

} // namespace platform
