// The modules that velquist-diff loads for the platform functions that need Qt: velquist-qt.so
// (Qt Core: Word documents, text boundaries) and, built with VELQUIST_PDF_MODULE, velquist-pdf.so
// (Poppler, which brings Qt Gui: PDF files).

#include "QtModule.h"

#include "WordDocument.h" // ConversionCancelled
#ifdef VELQUIST_PDF_MODULE
#include "PdfDocument.h"
#else
#include "TextBoundaries.h"
#endif

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

void keep(const char* message, char* error, std::size_t errorSize)
{
    if (errorSize == 0)
        return;
    const std::size_t n = std::min(std::strlen(message), errorSize - 1);
    std::memcpy(error, message, n);
    error[n] = '\0';
}

// runs a conversion, its text handed over whole
template <class Convert>
int converted(Convert convert, VelquistTakeText take, void* target, char* error, std::size_t errorSize)
{
    try {
        const std::u16string text = convert();
        take(target, text.data(), text.size());
        return VelquistQtDone;
    } catch (const platform::ConversionCancelled& e) {
        keep(e.what(), error, errorSize);
        return VelquistQtCancelled;
    } catch (const std::bad_alloc&) {
        return VelquistQtNoMemory;
    } catch (const std::exception& e) {
        keep(e.what(), error, errorSize);
        return VelquistQtFailed;
    }
}

#ifndef VELQUIST_PDF_MODULE

int wordDocToText(const char* fileName, int timeoutMs, std::uint64_t maxBytes, const void* cancel,
                  VelquistTakeText take, void* target, char* error, std::size_t errorSize)
{
    return converted(
        [&] {
            return platform::WordDocToText(fileName, timeoutMs, maxBytes,
                                           static_cast<const std::atomic<bool>*>(cancel));
        },
        take, target, error, errorSize);
}

std::size_t textEnds(int words, const char16_t* text, std::size_t length, std::size_t* ends)
{
    try {
        const std::u16string_view view(text, length);
        const std::vector<std::size_t> found = words ? platform::WordEnds(view) : platform::GraphemeEnds(view);
        std::copy(found.begin(), found.end(), ends);
        return found.size();
    } catch (...) { // no boundaries found: each code unit stands alone
        for (std::size_t i = 0; i < length; ++i)
            ends[i] = i + 1;
        return length;
    }
}

int caseFolded(const char16_t* text, std::size_t length, VelquistTakeText take, void* target)
{
    try {
        const std::u16string folded = platform::CaseFolded(std::u16string_view(text, length));
        take(target, folded.data(), folded.size());
        return VelquistQtDone;
    } catch (...) {
        return VelquistQtNoMemory;
    }
}

const VelquistQtModule module = {VelquistQtModuleVersion, wordDocToText, nullptr, textEnds, caseFolded};

#else

int pdfToText(const char* fileName, std::uint64_t maxBytes, const void* cancel, VelquistTakeText take, void* target,
              char* error, std::size_t errorSize)
{
    return converted(
        [&] { return platform::PdfToText(fileName, maxBytes, static_cast<const std::atomic<bool>*>(cancel)); }, take,
        target, error, errorSize);
}

const VelquistQtModule module = {VelquistQtModuleVersion, nullptr, pdfToText, nullptr, nullptr};

#endif

} // namespace

extern "C" __attribute__((visibility("default"))) const VelquistQtModule* velquist_qt_module(void)
{
    return &module;
}
