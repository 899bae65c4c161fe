#pragma once

// The platform functions that need Qt (the converters of documents, text boundaries) are linked
// into the program; velquist-diff, which links no Qt, loads them from modules built from the
// same sources when a file or a line first needs them: velquist-qt.so (Qt Core) for Word
// documents and text boundaries, velquist-pdf.so (Poppler and with it Qt Gui) for PDF files;
// each fills in its own functions. Between program and module only C types pass, so that
// neither side's C++ library, allocations or exceptions cross over.

#include <cstddef>
#include <cstdint>

extern "C" {

enum VelquistQtStatus { VelquistQtDone = 0, VelquistQtFailed = 1, VelquistQtCancelled = 2, VelquistQtNoMemory = 3 };

// Receives a text (or a part of it) in UTF-16.
typedef void (*VelquistTakeText)(void* target, const char16_t* text, std::size_t length);

struct VelquistQtModule {
    int version; // VelquistQtModuleVersion
    // platform::WordDocToText and platform::PdfToText; cancel: a const std::atomic<bool>*, or
    // null. On failure the message, NUL-ended and cut to errorSize, is in error.
    int (*wordDocToText)(const char* fileName, int timeoutMs, std::uint64_t maxBytes, const void* cancel,
                         VelquistTakeText take, void* target, char* error, std::size_t errorSize);
    int (*pdfToText)(const char* fileName, std::uint64_t maxBytes, const void* cancel, VelquistTakeText take,
                     void* target, char* error, std::size_t errorSize);
    // platform::GraphemeEnds (words: WordEnds) into ends, which has room for length entries; their count
    std::size_t (*textEnds)(int words, const char16_t* text, std::size_t length, std::size_t* ends);
    // platform::CaseFolded
    int (*caseFolded)(const char16_t* text, std::size_t length, VelquistTakeText take, void* target);
};

// the module's one entry point
const VelquistQtModule* velquist_qt_module(void);

} // extern "C"

inline constexpr int VelquistQtModuleVersion = 1;
