/*
 * Answers character questions beyond ASCII through three ICU functions, looked up by name at run
 * time. The first question makes icu() open the library and fill the table, which later calls
 * share; a failure throws and leaves the table unset, so the next question tries again.
 */
#include "Unicode.h"

#include <dlfcn.h>

#include <unicode/uchar.h> // the entry points' names and types only: the library is opened below

#include <atomic>
#include <stdexcept>
#include <string>

// ICU's functions carry its version in their names (u_toupper_72): the header's names, spelt out
#define VELQUIST_ICU_NAME(f) VELQUIST_ICU_SPELL(f)
// Two macros are needed: # does not expand its argument, so the outer one first turns u_toupper
// into the versioned name.
#define VELQUIST_ICU_SPELL(f) #f

namespace platform {

namespace {

struct Icu {
    UChar32 (*toUpper)(UChar32) = nullptr;
    UChar32 (*toLower)(UChar32) = nullptr;
    int8_t (*charType)(UChar32) = nullptr;
};

std::atomic<bool> loaded{false};

template <class F> void find(void* library, const char* name, F& f)
{
    f = reinterpret_cast<F>(::dlsym(library, name));
    if (!f)
        throw std::runtime_error(std::string("cannot use the Unicode library " VELQUIST_ICU_UC_LIBRARY ": no ") + name);
}

Icu load()
{
    void* library = ::dlopen(VELQUIST_ICU_UC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        throw std::runtime_error(std::string("cannot load the Unicode library " VELQUIST_ICU_UC_LIBRARY) +
                                 (why ? std::string(": ") + why : std::string()));
    }
    Icu icu;
    find(library, VELQUIST_ICU_NAME(u_toupper), icu.toUpper);
    find(library, VELQUIST_ICU_NAME(u_tolower), icu.toLower);
    find(library, VELQUIST_ICU_NAME(u_charType), icu.charType);
    // Set only after all three functions are found, so a partly usable library does not count as
    // loaded.
    loaded = true;
    return icu; // the library stays open
}

const Icu& icu()
{
    static const Icu functions = load();
    return functions;
}

} // namespace

namespace unicode_detail {

char32_t UpperCaseBeyondAscii(char32_t c)
{
    return static_cast<char32_t>(icu().toUpper(static_cast<UChar32>(c)));
}

char32_t LowerCaseBeyondAscii(char32_t c)
{
    return static_cast<char32_t>(icu().toLower(static_cast<UChar32>(c)));
}

bool IsSeparatorBeyondAscii(char32_t c)
{
    const int type = icu().charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

bool IsLetterOrNumberBeyondAscii(char32_t c)
{
    // U_MASK turns the category number into a single bit, so one test covers all letter and number
    // categories: category 1 becomes 1 << 1, or 2.
    return (U_MASK(icu().charType(static_cast<UChar32>(c))) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

} // namespace unicode_detail

bool IsUnicodeLibraryLoaded()
{
    // Reads the flag without calling icu(), as that would load the library.
    return loaded;
}

} // namespace platform
