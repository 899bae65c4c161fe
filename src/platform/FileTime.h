#pragma once

#include <ctime>
#include <string>

namespace platform {

// The modification time of a regular file ("-": the standard input, when it is one); the current
// time for anything else (a pipe, a device) or a file that cannot be looked at.
std::timespec ModificationTimeOrNow(const std::string& fileName);

// The time as local time: "%Y-%m-%d %H:%M:%S.NNNNNNNNN %z".
std::string FormatLocalTimeNs(std::timespec time);

} // namespace platform
