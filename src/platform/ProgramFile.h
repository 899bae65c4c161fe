#pragma once

#include <optional>
#include <string>

namespace platform {

// The name of the section that carries the program's version record.
inline constexpr const char* VersionSectionName = ".velquist_version";

// Places a constant in the named section of the program file, kept even when nothing refers
// to it.
#define VELQUIST_PROGRAM_SECTION(name) __attribute__((section(name), used))

// The bytes of a named section of a program file (ELF), or nothing when the file is not a
// program file or has no such section.
std::optional<std::string> ReadProgramSection(const std::string& fileName, const std::string& section);

// Marks a running instance with a named system-wide object that lives as long as the process.
// Whether it existed before is not looked at.
void CreateInstanceMarker(const std::string& name);

// The per-user folder for application data (on Linux the XDG data home), without a trailing
// separator; empty when there is none.
std::string UserAppDataFolder();

} // namespace platform
