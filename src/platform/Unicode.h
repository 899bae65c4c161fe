#pragma once

// Unicode's character properties, as ICU has them. ICU is loaded when a character beyond ASCII
// first needs one, so that a program that only ever meets ASCII never loads it; ASCII is
// answered here.

namespace platform {

namespace unicode_detail {
char32_t UpperCaseBeyondAscii(char32_t c);
char32_t LowerCaseBeyondAscii(char32_t c);
bool IsSeparatorBeyondAscii(char32_t c);
bool IsLetterOrNumberBeyondAscii(char32_t c);
} // namespace unicode_detail

// The simple (one to one) upper-case mapping of a code point, as ICU's u_toupper.
inline char32_t UpperCase(char32_t c)
{
    if (c < 0x80)
        return c - (static_cast<char32_t>(c - U'a' < 26u) << 5);
    return unicode_detail::UpperCaseBeyondAscii(c);
}

// The simple lower-case mapping, as ICU's u_tolower.
inline char32_t LowerCase(char32_t c)
{
    if (c < 0x80)
        return c + (static_cast<char32_t>(c - U'A' < 26u) << 5);
    return unicode_detail::LowerCaseBeyondAscii(c);
}

// Whether a code point is a separator: general category Zs, Zl or Zp.
inline bool IsSeparator(char32_t c)
{
    if (c < 0x80)
        return c == U' ';
    return unicode_detail::IsSeparatorBeyondAscii(c);
}

// Whether a code point is a letter or a number: general category L* or N*.
inline bool IsLetterOrNumber(char32_t c)
{
    if (c < 0x80)
        return (c >= U'0' && c <= U'9') || ((c | 0x20) >= U'a' && (c | 0x20) <= U'z');
    return unicode_detail::IsLetterOrNumberBeyondAscii(c);
}

// Whether ICU is loaded in this process (for tests).
bool IsUnicodeLibraryLoaded();

} // namespace platform
