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

// The folder that holds the program's data, the folder "Languages" and "license.txt": the
// program's own folder when they lie beside the program (a build folder, a portable copy), else
// "../share/velquist" from it when that folder exists (an installed program), else the program's
// own folder. Without a trailing separator.
std::string ProgramDataFolder(const std::string& programFolder);

// Whether the program may keep its settings in its own folder: a build folder or a portable
// copy may; an installed program (its data under "../share/velquist") and one in a system folder
// for programs (/usr/bin, /usr/local/bin...) may not, not even when root runs it and could
// write there.
bool IsPortableProgramFolder(const std::string& programFolder);

} // namespace platform
