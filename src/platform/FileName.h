#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace platform {

// A file name as the system gives it (bytes, usually UTF-8 but not always) as text: valid UTF-8
// is decoded, and each byte of what is not UTF-8 is kept as a lone surrogate U+DC80..U+DCFF, so
// that FileNameBytes gives back exactly the bytes the name had ("caf\xE9.txt" opens the file of
// that name, not "caf\uFFFD.txt").
QString FileNameFromBytes(std::string_view bytes);

// The bytes of a file name made by FileNameFromBytes (or typed, chosen, dropped: UTF-8).
std::string FileNameBytes(const QString& name);

} // namespace platform
