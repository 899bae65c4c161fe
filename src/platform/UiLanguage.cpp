#include "UiLanguage.h"

#include <QLocale>

#include <unicode/uloc.h>

#include <string>

namespace platform {

namespace {

// A language identifier names a country or region only when its sublanguage (the upper six
// bits) is 1 to 0x1D; 0 marks a bare language (7 for German) and 0x1E, 0x1F a language or script
// without a country (0x7804 for Chinese), never a user's interface language.
bool IsSpecific(std::uint32_t lcid)
{
    const std::uint32_t sublanguage = lcid >> 10;
    return lcid <= 0xFFFF && sublanguage >= 1 && sublanguage <= 0x1D;
}

std::uint16_t SpecificIdOf(const std::string& localeId)
{
    const std::uint32_t lcid = uloc_getLCID(localeId.c_str());
    return IsSpecific(lcid) ? static_cast<std::uint16_t>(lcid) : 0;
}

template <int (*Part)(const char*, char*, int32_t, UErrorCode*)> std::string PartOf(const std::string& localeId)
{
    char buffer[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int length = Part(localeId.c_str(), buffer, sizeof buffer, &status);
    return U_SUCCESS(status) && length < static_cast<int>(sizeof buffer) ? std::string(buffer, length) : std::string();
}

std::string WithLikelySubtags(const std::string& localeId)
{
    char buffer[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int length = uloc_addLikelySubtags(localeId.c_str(), buffer, sizeof buffer, &status);
    return U_SUCCESS(status) && length < static_cast<int>(sizeof buffer) ? std::string(buffer, length) : localeId;
}

// Tries the locale as it stands, then language and country alone (Windows knows a script only
// where a language is written in more than one).
std::uint16_t TryLocale(const std::string& localeId)
{
    if (const std::uint16_t id = SpecificIdOf(localeId))
        return id;
    const std::string language = PartOf<uloc_getLanguage>(localeId);
    const std::string country = PartOf<uloc_getCountry>(localeId);
    if (language.empty() || country.empty())
        return 0;
    return SpecificIdOf(language + "_" + country);
}

} // namespace

std::uint16_t WindowsLanguageIdFor(const QString& languageTag)
{
    const QByteArray tag = languageTag.trimmed().toLatin1();
    if (tag.isEmpty() || tag == "C" || tag == "POSIX")
        return 0;
    char buffer[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    int32_t parsed = 0;
    const int length = uloc_forLanguageTag(tag.constData(), buffer, sizeof buffer, &parsed, &status);
    if (U_FAILURE(status) || length <= 0 || length >= static_cast<int>(sizeof buffer) || parsed != tag.size())
        return 0;
    const std::string localeId(buffer, length);
    if (PartOf<uloc_getLanguage>(localeId).empty())
        return 0;

    if (const std::uint16_t id = TryLocale(localeId))
        return id;
    // no country, or one Windows has no identifier for: the language's main country
    if (const std::uint16_t id = TryLocale(WithLikelySubtags(localeId)))
        return id;
    return TryLocale(WithLikelySubtags(PartOf<uloc_getLanguage>(localeId)));
}

std::uint16_t WindowsLanguageIdOf(const QStringList& uiLanguages)
{
    for (const QString& tag : uiLanguages)
        if (const std::uint16_t id = WindowsLanguageIdFor(tag))
            return id;
    return 1033;
}

std::uint16_t UserDefaultUILanguage()
{
    return WindowsLanguageIdOf(QLocale::system().uiLanguages());
}

} // namespace platform
