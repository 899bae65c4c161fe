#include "TextSave.h"

#include "TextFile.h"

#include <QSaveFile>

#include <stdexcept>

namespace core {

void SaveTextUtf8(const QString& fileName, QStringView text, bool byteOrderMark)
{
    std::string bytes = byteOrderMark ? "\xEF\xBB\xBF" : "";
    bytes.reserve(static_cast<std::size_t>(text.size()) * 11 / 10 + 16);
    const std::u16string_view all(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find(u'\n', start), all.size());
        EncodeUtf8(all.substr(start, end - start), bytes);
        if (end == all.size())
            break;
        bytes += "\r\n";
        start = end + 1;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()) ||
        !file.commit())
        throw std::runtime_error(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()).toStdString());
}

} // namespace core
