#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace textdiff {

// CRC-32 (IEEE 802.3, as zlib and PNG) of the first n UTF-16 code units of s, read as
// little-endian bytes. 0 when n <= 0.
std::uint32_t Crc32OfChars(std::u16string_view s, std::ptrdiff_t n);

// How lines are compared: letter case and white space as GNU diff's -i, -w, -b, -Z and -E
// mean them. White space is IsHashWhitespace's. When several are set the strongest white-space
// rule wins (all > changes in amount > at line end); tabs are expanded before white space at
// line end is dropped.
struct TLineOptions {
    bool ignoreCase = false;
    bool ignoreAllSpace = false;      // every white space character left out (-w)
    bool ignoreSpaceChange = false;   // runs of white space as one space, none at line end (-b)
    bool ignoreTrailingSpace = false; // no white space at line end (-Z)
    bool expandTabs = false;          // tabs as the spaces up to the next multiple of 8 columns (-E)
    bool Any() const { return ignoreCase || ignoreAllSpace || ignoreSpaceChange || ignoreTrailingSpace || expandTabs; }
    bool operator==(const TLineOptions&) const = default;
};

// The 32-bit value a line is compared by. White space is removed first (every one,
// not only at the ends), then the rest is upper-cased in the casing language.
std::uint32_t LineHash(std::u16string_view line, bool ignoreCase, bool ignoreWhitespace);

// The same under any of the options: the CRC-32 of NormalizeLine's text.
std::uint32_t LineHash(std::u16string_view line, const TLineOptions& options);

// The text LineHash hashes, for callers that need to compare lines exactly.
// Returns line itself when no option is set, otherwise a view into scratch.
std::u16string_view NormalizeLine(std::u16string_view line, bool ignoreCase, bool ignoreWhitespace,
                                  std::u16string& scratch);
std::u16string_view NormalizeLine(std::u16string_view line, const TLineOptions& options, std::u16string& scratch);

// Whether a line is blank under the options: empty, or only white space when white space at
// line end (or more) is ignored.
bool IsBlankLine(std::u16string_view line, const TLineOptions& options);

// White space as line comparison sees it.
bool IsHashWhitespace(char16_t c);

// The language whose casing rules ignore-case uses ("tr" and "az" upper-case i to İ).
// Set once at start-up from the user's locale; "" is the neutral casing.
void SetCasingLanguage(std::string_view language);
std::string CasingLanguage();

} // namespace textdiff
