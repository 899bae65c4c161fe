#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace textdiff {

// CRC-32 (IEEE 802.3, as zlib and PNG) of the first n UTF-16 code units of s, read as
// little-endian bytes. 0 when n <= 0.
std::uint32_t Crc32OfChars(std::u16string_view s, std::ptrdiff_t n);

// The 32-bit value a line is compared by. White space is removed first (every one,
// not only at the ends), then the rest is upper-cased in the casing language.
std::uint32_t LineHash(std::u16string_view line, bool ignoreCase, bool ignoreWhitespace);

// The text LineHash hashes, for callers that need to compare lines exactly.
// Returns line itself when no option is set, otherwise a view into scratch.
std::u16string_view NormalizeLine(std::u16string_view line, bool ignoreCase, bool ignoreWhitespace,
                                  std::u16string& scratch);

// White space as line comparison sees it.
bool IsHashWhitespace(char16_t c);

// The language whose casing rules ignore-case uses ("tr" and "az" upper-case i to İ).
// Set once at start-up from the user's locale; "" is the neutral casing.
void SetCasingLanguage(std::string_view language);
std::string CasingLanguage();

} // namespace textdiff
