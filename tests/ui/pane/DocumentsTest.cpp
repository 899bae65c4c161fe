// Documents as pane text: PDF through Poppler (reading order, a line per line, page breaks as
// empty lines, a password refused), OpenDocument text, RTF and HTML through the converter.

#include "core/files/DocumentImport.h"
#include "platform/PdfDocument.h"
#include "platform/WordDocument.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <string>

namespace {

// a PDF of pages of lines, drawn as text
void WritePdf(const QString& path, const QList<QStringList>& pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    painter.setFont(font);
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (p > 0)
            writer.newPage();
        int y = 60;
        for (const QString& line : pages[p]) {
            painter.drawText(50, y, line);
            y += 24;
        }
    }
}

std::string Error(const std::string& fileName)
{
    try {
        core::FileToText(fileName, u"\n");
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

// converts a file with LibreOffice (the test's own profile); the converted file's path, or empty
QString Convert(const QTemporaryDir& dir, const QString& source, const QString& to)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return {};
    QProcess p;
    p.start(soffice, {QStringLiteral("-env:UserInstallation=") +
                          QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), to, QStringLiteral("--outdir"),
                      dir.filePath(QStringLiteral("out")), source});
    p.waitForFinished(180000);
    const QString base = QFileInfo(source).completeBaseName();
    const QString ext = to.section(u':', 0, 0);
    const QString out = dir.filePath(QStringLiteral("out/") + base + u'.' + ext);
    return QFile::exists(out) ? out : QString();
}

} // namespace

TEST(Documents, PdfTextInReadingOrderWithPageBreaksAsEmptyLines)
{
    if (!platform::CanReadPdf())
        GTEST_SKIP() << "built without Poppler";
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Report.PDF"));
    WritePdf(pdf, {{QStringLiteral("First line"), QStringLiteral("Second line")}, {QStringLiteral("Third line")}});
    EXPECT_EQ(core::FileToText(pdf.toStdString(), u"\n"), u"First line\nSecond line\n\nThird line\n");
    // a pane reads it as a document: no format to save back into
    const core::PaneFileText pane = core::ReadPaneFile(pdf.toStdString());
    EXPECT_FALSE(pane.format.has_value());
    EXPECT_FALSE(pane.ascii.has_value());
}

TEST(Documents, ADamagedOrProtectedPdfIsRefusedNamingTheFile)
{
    if (!platform::CanReadPdf())
        GTEST_SKIP() << "built without Poppler";
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("broken.pdf"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 this is no document\n");
    f.close();
    EXPECT_EQ(Error(bad.toStdString()).rfind(bad.toStdString() + ": cannot read the PDF document", 0), 0u)
        << Error(bad.toStdString());

    // a PDF with an open password, made by LibreOffice from a small page
    const QString html = dir.filePath(QStringLiteral("secret.html"));
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write("<html><body><p>Secret</p></body></html>");
    h.close();
    const QString locked =
        Convert(dir, html,
                QStringLiteral("pdf:writer_pdf_Export:{\"EncryptFile\":{\"type\":\"boolean\",\"value\":\"true\"},"
                               "\"DocumentOpenPassword\":{\"type\":\"string\",\"value\":\"pw\"}}"));
    if (locked.isEmpty())
        GTEST_SKIP() << "LibreOffice could not make the protected PDF";
    const std::string error = Error(locked.toStdString());
    EXPECT_NE(error.find(locked.toStdString() + ": cannot read the PDF document (it is protected by a password)"),
              std::string::npos)
        << error;
}

// OpenDocument text, RTF and HTML go through the same locked-down conversion as Word documents.
TEST(Documents, OdtRtfAndHtmlAreConverted)
{
    if (!platform::IsWordInstalled())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    const QString html = dir.filePath(QStringLiteral("page.html"));
    QFile h(html);
    ASSERT_TRUE(h.open(QIODevice::WriteOnly));
    h.write("<html><head><title>T</title></head><body><p>Alpha</p><p>Beta \xC3\xA9</p></body></html>");
    h.close();
    EXPECT_EQ(core::FileToText(html.toStdString(), u"\n"), u"Alpha\nBeta \u00E9\n");
    const QString odt = Convert(dir, html, QStringLiteral("odt"));
    ASSERT_FALSE(odt.isEmpty());
    EXPECT_EQ(core::FileToText(odt.toStdString(), u"\n"), u"Alpha\nBeta \u00E9\n");
    const QString rtf = Convert(dir, odt, QStringLiteral("rtf")); // a web page has no RTF export of its own
    ASSERT_FALSE(rtf.isEmpty());
    EXPECT_EQ(core::FileToText(rtf.toStdString(), u"\n"), u"Alpha\nBeta \u00E9\n");
    // one that cannot be read names the file and what it is
    const std::string missing = dir.filePath(QStringLiteral("gone.odt")).toStdString();
    EXPECT_EQ(Error(missing), missing + ": cannot read the OpenDocument text (no such file)");
}
