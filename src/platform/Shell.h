#pragma once

#include <string>

namespace platform {

// Opens an address with the desktop's handler (the web browser for http). Errors are swallowed.
void ShellOpen(const std::string& url);

} // namespace platform
