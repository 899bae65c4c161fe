#pragma once

#include "core/files/SafeWrite.h"

#include <QString>

#include <string_view>

namespace core {

// Writes text as UTF-8 (with a byte-order mark when asked), each LF written as CR LF, through
// WriteFileSafely: a failed write is reported and leaves the old file as it was. Throws
// std::runtime_error naming the file.
void SaveTextUtf8(const QString& fileName, QStringView text, bool byteOrderMark,
                  WriteTarget target = WriteTarget::UserFile);

// The same for a text of ASCII characters only, one byte a character (a pane's text as loaded):
// its bytes are its UTF-8.
void SaveAsciiTextUtf8(const QString& fileName, std::string_view text, bool byteOrderMark,
                       WriteTarget target = WriteTarget::UserFile);

} // namespace core
