#include "TextSave.h"

#include "TextFile.h"

#include <algorithm>

namespace core {

void SaveTextUtf8(const QString& fileName, QStringView text, bool byteOrderMark, WriteTarget target)
{
    std::string bytes = byteOrderMark ? "\xEF\xBB\xBF" : "";
    bytes.reserve(static_cast<std::size_t>(text.size()) * 11 / 10 + 16);
    const std::u16string_view all(reinterpret_cast<const char16_t*>(text.utf16()),
                                  static_cast<std::size_t>(text.size()));
    for (std::size_t start = 0; start <= all.size();) {
        const std::size_t end = std::min(all.find(u'\n', start), all.size());
        EncodeUtf8(all.substr(start, end - start), bytes);
        if (end == all.size())
            break;
        bytes += "\r\n";
        start = end + 1;
    }
    WriteFileSafely(fileName, QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), target);
}

} // namespace core
