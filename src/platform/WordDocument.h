#pragma once

#include <functional>
#include <string>

namespace platform {

// Word documents are read through LibreOffice when it is installed: it plays the part of the
// word processor that users have on this system.

// Whether a converter for Word documents is present (LibreOffice's soffice on the PATH).
bool IsWordInstalled();

// Replaces the check above, for tests; an empty function restores it.
void SetWordInstalledCheck(std::function<bool()> check);

// The whole text of a Word document, paragraphs ending with a line break, decoded from the
// converter's UTF-8 output. Runs the converter headless with a private, throw-away profile and
// macros disabled, and gives up after timeoutMs. Throws std::runtime_error naming the file.
std::u16string WordDocToText(const std::string& fileName, int timeoutMs = 120000);

} // namespace platform
