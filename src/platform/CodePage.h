#pragma once

#include <string>
#include <string_view>

namespace platform {

// The Windows ANSI code page that matches a locale name such as "pl_PL.UTF-8", as an iconv
// name: CP1250 Central European, CP1251 Cyrillic, CP1253 Greek, CP1254 Turkish, CP1255 Hebrew,
// CP1256 Arabic, CP1257 Baltic, CP1258 Vietnamese, CP874 Thai, CP932/936/949/950 Japanese,
// Simplified Chinese, Korean, Traditional Chinese; CP1252 (Western) otherwise.
std::string AnsiCodePageFor(const std::string& localeName);

// The ANSI code page of the user's locale.
std::string AnsiCodePage();

// Decodes bytes in a code page (an iconv name) into out; a byte the code page leaves undefined
// is kept as the code point of its value. False when the code page is not available.
bool DecodeCodePage(std::string_view bytes, const char* codePage, std::u16string& out);

// The reverse of DecodeCodePage: text in a code page into out, a character U+0000 to U+00FF
// that stands for a byte the code page leaves undefined written as that byte again. False when
// a character has no form there (failedAt: its position) or the code page is not available
// (failedAt: the text's size).
bool EncodeCodePage(std::u16string_view text, const char* codePage, std::string& out, std::size_t& failedAt);

} // namespace platform
