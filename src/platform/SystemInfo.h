#pragma once

#include <optional>
#include <string>

namespace platform {

// The running operating system as the identity fields describe it.
struct TOsVersion {
    std::string ProductName;  // the distribution's pretty name, e.g. "Debian GNU/Linux 12 (bookworm)"
    int Major = 0, Minor = 0; // the kernel's version
    int Build = 0;            // the kernel's patch level
    int ServicePackMajor = 0; // none on this system
    bool Is64Bit = false;     // the kernel runs on a 64-bit architecture
};

TOsVersion OsVersion();

// The machine's own identity as the system keeps it (/etc/machine-id, else the D-Bus copy),
// trimmed; nothing when there is none. It must not leave the machine as it stands.
std::optional<std::string> ReadMachineId();

} // namespace platform
