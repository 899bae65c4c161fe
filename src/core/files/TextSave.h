#pragma once

#include "core/files/SafeWrite.h"

#include <QString>

namespace core {

// Writes text as UTF-8 (with a byte-order mark when asked), each LF written as CR LF, through
// WriteFileSafely: a failed write is reported and leaves the old file as it was. Throws
// std::runtime_error naming the file.
void SaveTextUtf8(const QString& fileName, QStringView text, bool byteOrderMark,
                  WriteTarget target = WriteTarget::UserFile);

} // namespace core
