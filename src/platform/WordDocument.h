#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace platform {

// Word documents are read through LibreOffice when it is installed: it plays the part of the
// word processor that users have on this system.

// Whether a converter for Word documents is present (LibreOffice's soffice on the PATH).
bool IsWordInstalled();

// Replaces the check above, for tests; an empty function restores it.
void SetWordInstalledCheck(std::function<bool()> check);

// How long a conversion may take.
inline constexpr int WordTimeoutMs = 120000;
// The address space the converter may take (a crafted document grows it past any bound), and
// the least size of a file it may write.
inline constexpr std::uint64_t ConverterMemoryBytes = std::uint64_t(2) << 30;
inline constexpr std::uint64_t ConverterMinFileBytes = std::uint64_t(64) << 20;
// Of the converter's messages, the last this many bytes are kept.
inline constexpr int ConverterMessageBytes = 64 * 1024;

// A conversion given up on request.
class ConversionCancelled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The whole text of a Word document, paragraphs ending with a line break, decoded from the
// converter's UTF-8 output of at most maxBytes. Runs the converter headless in a process group
// of its own, its address space limited to ConverterMemoryBytes and every file it writes to
// maxBytes and a byte, with a throw-away profile in a private folder (0700) that disables
// macros and blocks every fetch of linked content (no external links, no network); converts
// nothing when that profile cannot be written. After timeoutMs, when *cancel is set (looked at
// every 50 ms; it then throws ConversionCancelled), and after every conversion, every process
// of the conversion is ended (its group, everything below the converter, and whatever left
// both but carries the conversion's mark in its environment) and the folder removed. Throws
// std::runtime_error naming the file.
std::u16string WordDocToText(const std::string& fileName, int timeoutMs = WordTimeoutMs,
                             std::uint64_t maxBytes = 0xFFFFFFFFu, const std::atomic<bool>* cancel = nullptr);

} // namespace platform
