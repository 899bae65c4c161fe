#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace platform {

// Whether this build reads PDF files (through Poppler's Qt library).
bool CanReadPdf();

// The text of a PDF file in reading order, one line per line of text, each page's lines
// followed by an empty line before the next page's; at most maxBytes of the file are read.
// Throws std::runtime_error naming the file: not a PDF or damaged, protected by a password,
// too large, cancelled (when *cancel is set; looked at between pages), or no PDF support.
std::u16string PdfToText(const std::string& fileName, std::uint64_t maxBytes = 0xFFFFFFFFu,
                         const std::atomic<bool>* cancel = nullptr);

} // namespace platform
