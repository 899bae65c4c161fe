// The platform functions that need Qt, for a program that links no Qt (velquist-diff): each
// loads the module (QtModule.h) on its first call. The module lies at a fixed place relative to
// the program's own file, in the build folder as where it is installed.

#include "PdfDocument.h"
#include "QtModule.h"
#include "TextBoundaries.h"
#include "WordDocument.h"

#include <dlfcn.h>
#include <unistd.h>

#include <new>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

// readlink writes no closing NUL and cuts a long target without an error, so a count that fills
// all 4096 bytes is treated as a failure, like 0 or -1. A target of /opt/app/bin/diff gives
// /opt/app/bin.
std::string programFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
        return ".";
    path.resize(static_cast<std::size_t>(n));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Throws when the library cannot be opened, has no entry point or reports another version. The
// version is compared before a caller gets at the function pointers, since their layout is agreed
// on only for that number.
const VelquistQtModule& load(const char* name)
{
    const std::string file = programFolder() + "/" VELQUIST_MODULE_FOLDER "/" + name;
    // lazily bound: of Qt's functions only those called are looked up
    void* library = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        throw std::runtime_error("cannot load " + file + (why ? std::string(": ") + why : std::string()));
    }
    using Entry = const VelquistQtModule* (*)();
    const auto entry = reinterpret_cast<Entry>(::dlsym(library, "velquist_qt_module"));
    const VelquistQtModule* module = entry ? entry() : nullptr;
    if (!module || module->version != VelquistQtModuleVersion)
        throw std::runtime_error(file + " is not this program's module");
    return *module; // the module stays loaded
}

const VelquistQtModule& module()
{
    // Set up once, also when several threads arrive together. If load throws, the static stays
    // unset and the next call tries again.
    static const VelquistQtModule& loaded = load("velquist-qt.so");
    return loaded;
}

#ifdef VELQUIST_WITH_POPPLER
const VelquistQtModule& pdfModule()
{
    // Kept apart from module()'s static, so that a PDF module that cannot be loaded leaves the
    // other functions working.
    static const VelquistQtModule& loaded = load("velquist-pdf.so");
    return loaded;
}
#endif

// where the module's text goes; no exception passes back through the module
struct Taken {
    std::u16string text;
    bool outOfMemory = false;
};

// Appends, since a text may come in several parts. A part lost to a failed append is remembered in
// outOfMemory, and result() then throws instead of handing out a text with a gap.
void take(void* target, const char16_t* text, std::size_t length)
{
    auto& taken = *static_cast<Taken*>(target);
    try {
        taken.text.append(text, length);
    } catch (...) {
        taken.outOfMemory = true;
    }
}

std::u16string result(int status, Taken& taken, const char* error)
{
    // Checked first, because a module that reports success may still have had a part refused by
    // take().
    if (status == VelquistQtNoMemory || taken.outOfMemory)
        throw std::bad_alloc();
    if (status == VelquistQtCancelled)
        throw ConversionCancelled(error);
    if (status != VelquistQtDone)
        throw std::runtime_error(error);
    return std::move(taken.text);
}

std::vector<std::size_t> ends(bool words, std::u16string_view text)
{
    // Ends are distinct positions from 1 to the length, so one entry for each code unit is enough:
    // e, U+0301 and x take three entries, then the list is cut to the two grapheme ends, 2 and 3.
    std::vector<std::size_t> found(text.size());
    found.resize(module().textEnds(words, text.data(), text.size(), found.data()));
    return found;
}

} // namespace

std::u16string WordDocToText(const std::string& fileName, int timeoutMs, std::uint64_t maxBytes,
                             const std::atomic<bool>* cancel)
{
    Taken taken;
    // Starts empty, so that result() finds an ended string even if no message is written.
    char error[8192] = "";
    const int status =
        module().wordDocToText(fileName.c_str(), timeoutMs, maxBytes, cancel, take, &taken, error, sizeof error);
    return result(status, taken, error);
}

bool CanReadPdf()
{
#ifdef VELQUIST_WITH_POPPLER
    return true;
#else
    return false;
#endif
}

std::u16string PdfToText(const std::string& fileName, std::uint64_t maxBytes, const std::atomic<bool>* cancel)
{
#ifdef VELQUIST_WITH_POPPLER
    Taken taken;
    char error[8192] = "";
    const int status = pdfModule().pdfToText(fileName.c_str(), maxBytes, cancel, take, &taken, error, sizeof error);
    return result(status, taken, error);
#else
    (void)maxBytes;
    (void)cancel;
    throw std::runtime_error(fileName + ": cannot read the PDF document (this build has no PDF support)");
#endif
}

std::vector<std::size_t> GraphemeEnds(std::u16string_view text)
{
    return ends(false, text);
}

std::vector<std::size_t> WordEnds(std::u16string_view text)
{
    return ends(true, text);
}

std::u16string CaseFolded(std::u16string_view text)
{
    Taken taken;
    return result(module().caseFolded(text.data(), text.size(), take, &taken), taken, "");
}

} // namespace platform
