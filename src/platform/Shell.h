#pragma once

#include <string>

namespace platform {

// Opens an address with the desktop's handler (the web browser for http). Errors are swallowed.
void ShellOpen(const std::string& url);

// Opens a text file in the desktop's text editor (the handler for plain text). The path is
// handed over as one argument, whatever characters it holds. Errors are swallowed.
void OpenInTextEditor(const std::string& fileName);

} // namespace platform
