#pragma once

#include <QStringList>

#include <cstdint>

namespace platform {

// The Windows language identifier (LANGID, e.g. 1031 for German as spoken in Germany) of a
// BCP 47 language tag such as "de-DE", "zh-Hans-CN" or "pt"; a tag without a country stands for
// the language's main country ("de" gives 1031). 0 when the tag names no known language.
std::uint16_t WindowsLanguageIdFor(const QString& languageTag);

// The identifier of the first of the user's interface languages, in order of preference, that
// has one; 1033 (English, United States) when none has.
std::uint16_t WindowsLanguageIdOf(const QStringList& uiLanguages);

// The identifier of the user's interface language, as the desktop session reports it
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG).
std::uint16_t UserDefaultUILanguage();

} // namespace platform
