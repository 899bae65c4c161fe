#include "HashUnit.h"

#include "platform/Unicode.h"

#include <libdeflate.h>
#include <unicode/utf16.h>

#include <array>
#include <bit>

namespace textdiff {

static_assert(std::endian::native == std::endian::little,
              "line hashes are defined on UTF-16LE bytes; a big-endian build must swap first");

namespace {

bool dottedUpperI = false; // Turkish and Azeri casing
std::string casingLanguage;

constexpr std::array<bool, 256> makeLatin1Whitespace()
{
    std::array<bool, 256> t{};
    for (int c = 0x09; c <= 0x0D; ++c)
        t[static_cast<std::size_t>(c)] = true;
    t[0x20] = t[0x85] = t[0xA0] = true;
    return t;
}
constexpr auto latin1Whitespace = makeLatin1Whitespace();

// Beyond ASCII: one code point at a time, one code unit for one (the length never changes).
void upperCaseFrom(char16_t* s, std::size_t i, std::size_t n)
{
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            if (c >= u'a' && c <= u'z')
                s[i] = (c == u'i' && dottedUpperI) ? char16_t(0x0130) : char16_t(c - 0x20);
            continue;
        }
        if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(s[i + 1])) {
            const UChar32 cp = U16_GET_SUPPLEMENTARY(c, s[i + 1]);
            const auto up = static_cast<UChar32>(platform::UpperCase(static_cast<char32_t>(cp)));
            if (up != cp && U16_LENGTH(up) == 2) {
                s[i] = U16_LEAD(up);
                s[i + 1] = U16_TRAIL(up);
            }
            ++i;
            continue;
        }
        const auto up = static_cast<UChar32>(platform::UpperCase(c));
        if (up != c && U16_LENGTH(up) == 1)
            s[i] = static_cast<char16_t>(up);
    }
}

void upperCaseInPlace(char16_t* s, std::size_t n)
{
    std::size_t i = 0;
    if (!dottedUpperI) {
        // plain ASCII without branches, until the first other character
        for (; i < n && s[i] < 0x80; ++i)
            s[i] = static_cast<char16_t>(s[i] - ((static_cast<unsigned>(s[i] - u'a') < 26u) << 5));
    }
    upperCaseFrom(s, i, n);
}

} // namespace

bool IsHashWhitespace(char16_t c)
{
    if (c < 0x1680) // the first separator above Latin-1
        return c <= 0xFF && latin1Whitespace[c];
    return platform::IsSeparator(c);
}

std::uint32_t Crc32OfChars(std::u16string_view s, std::ptrdiff_t n)
{
    if (n <= 0)
        return 0;
    const auto count = std::min(static_cast<std::size_t>(n), s.size());
    return libdeflate_crc32(0, s.data(), count * sizeof(char16_t));
}

std::u16string_view NormalizeLine(std::u16string_view line, bool ignoreCase, bool ignoreWhitespace,
                                  std::u16string& scratch)
{
    TLineOptions options;
    options.ignoreCase = ignoreCase;
    options.ignoreAllSpace = ignoreWhitespace;
    return NormalizeLine(line, options, scratch);
}

namespace {

constexpr std::size_t TabStop = 8;

// Tabs expanded to the next tab stop; a column is a character (a surrogate pair is one).
std::size_t expandTabs(std::u16string_view line, std::u16string& scratch)
{
    std::size_t tabs = 0;
    for (const char16_t c : line)
        tabs += c == u'\t';
    if (scratch.size() < line.size() + tabs * (TabStop - 1))
        scratch.resize(line.size() + tabs * (TabStop - 1));
    char16_t* out = scratch.data();
    std::size_t n = 0, column = 0;
    for (const char16_t c : line) {
        if (c == u'\t') {
            do
                out[n++] = u' ';
            while (++column % TabStop != 0);
            continue;
        }
        out[n++] = c;
        column += !U16_IS_TRAIL(c);
    }
    return n;
}

} // namespace

std::u16string_view NormalizeLine(std::u16string_view line, const TLineOptions& options, std::u16string& scratch)
{
    if (!options.Any())
        return line;
    std::size_t n = 0;
    if (options.ignoreAllSpace) {
        if (scratch.size() < line.size())
            scratch.resize(line.size());
        char16_t* out = scratch.data();
        for (const char16_t c : line) {
            out[n] = c; // written always, kept only when it is not white space
            n += !IsHashWhitespace(c);
        }
    } else if (options.ignoreSpaceChange) {
        // every run of white space one space, a run at the end none
        if (scratch.size() < line.size())
            scratch.resize(line.size());
        char16_t* out = scratch.data();
        bool inRun = false;
        for (const char16_t c : line) {
            if (IsHashWhitespace(c)) {
                inRun = true;
                continue;
            }
            if (inRun)
                out[n++] = u' ';
            inRun = false;
            out[n++] = c;
        }
    } else {
        if (options.expandTabs) {
            n = expandTabs(line, scratch);
        } else {
            if (scratch.size() < line.size())
                scratch.resize(line.size());
            line.copy(scratch.data(), line.size());
            n = line.size();
        }
        if (options.ignoreTrailingSpace)
            while (n > 0 && IsHashWhitespace(scratch[n - 1]))
                --n;
    }
    if (options.ignoreCase)
        upperCaseInPlace(scratch.data(), n);
    return {scratch.data(), n};
}

bool IsBlankLine(std::u16string_view line, const TLineOptions& options)
{
    if (!(options.ignoreAllSpace || options.ignoreSpaceChange || options.ignoreTrailingSpace))
        return line.empty();
    for (const char16_t c : line)
        if (!IsHashWhitespace(c))
            return false;
    return true;
}

std::uint32_t LineHash(std::u16string_view line, bool ignoreCase, bool ignoreWhitespace)
{
    if (!ignoreCase && !ignoreWhitespace)
        return Crc32OfChars(line, static_cast<std::ptrdiff_t>(line.size()));
    thread_local std::u16string scratch;
    const auto text = NormalizeLine(line, ignoreCase, ignoreWhitespace, scratch);
    return Crc32OfChars(text, static_cast<std::ptrdiff_t>(text.size()));
}

std::uint32_t LineHash(std::u16string_view line, const TLineOptions& options)
{
    if (!options.Any())
        return Crc32OfChars(line, static_cast<std::ptrdiff_t>(line.size()));
    thread_local std::u16string scratch;
    const auto text = NormalizeLine(line, options, scratch);
    return Crc32OfChars(text, static_cast<std::ptrdiff_t>(text.size()));
}

void SetCasingLanguage(std::string_view language)
{
    casingLanguage = std::string(language);
    const auto lang = language.substr(0, language.find_first_of("_-.@"));
    dottedUpperI = lang == "tr" || lang == "az";
}

std::string CasingLanguage()
{
    return casingLanguage;
}

} // namespace textdiff
