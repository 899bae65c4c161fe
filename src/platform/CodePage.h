#pragma once

#include <string>

namespace platform {

// The Windows ANSI code page that matches a locale name such as "pl_PL.UTF-8", as an iconv
// name: CP1250 Central European, CP1251 Cyrillic, CP1253 Greek, CP1254 Turkish, CP1255 Hebrew,
// CP1256 Arabic, CP1257 Baltic, CP1258 Vietnamese, CP874 Thai, CP932/936/949/950 Japanese,
// Simplified Chinese, Korean, Traditional Chinese; CP1252 (Western) otherwise.
std::string AnsiCodePageFor(const std::string& localeName);

// The ANSI code page of the user's locale.
std::string AnsiCodePage();

} // namespace platform
