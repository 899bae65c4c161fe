#pragma once

#include <functional>
#include <string>

namespace platform {

// Starts a program as a process of its own that outlives this one: no arguments, this
// process's working folder and environment. Returns whether it started.
bool StartProgram(const std::string& programFile);

// Replaces the start above, for tests; an empty function restores it.
void SetProgramStarter(std::function<bool(const std::string& programFile)> starter);

} // namespace platform
