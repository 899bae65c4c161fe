#pragma once

#include <QString>

namespace core {

// Writes text as UTF-8 (with a byte-order mark when asked), each LF written as CR LF.
// The old file is replaced only once the new one is complete: a failed write leaves it as it
// was. Throws std::runtime_error naming the file.
void SaveTextUtf8(const QString& fileName, QStringView text, bool byteOrderMark);

} // namespace core
