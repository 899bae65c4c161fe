#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Strict UTF-8: one form for each character; no overlong forms, no surrogates, nothing above
// U+10FFFF, no sequence cut off at the end.

// Whether bytes are strict UTF-8.
bool IsValidUtf8(std::string_view bytes);

// Strict UTF-8 to UTF-16 into out (replacing what it held): false on any invalid byte sequence.
bool DecodeUtf8(std::string_view bytes, std::u16string& out);

// Appends the UTF-8 form of text to out.
void EncodeUtf8(std::u16string_view text, std::string& out);

// Writes the UTF-8 form of the character at t (up to 4 bytes) to o and moves t past it: a pair
// of surrogates is one character, a lone surrogate becomes U+FFFD. Returns the end of what it
// wrote.
char* EncodeUtf8Char(const char16_t*& t, const char16_t* end, char* o);

} // namespace core
