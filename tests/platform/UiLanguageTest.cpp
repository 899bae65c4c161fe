// The Windows language identifier of the user's interface language.

#include "platform/UiLanguage.h"

#include <gtest/gtest.h>

using platform::WindowsLanguageIdFor;
using platform::WindowsLanguageIdOf;

TEST(UiLanguage, IdentifierOfALanguageTag)
{
    const std::pair<const char*, int> cases[] = {
        {"de-DE", 1031},
        {"de", 1031},
        {"de-Latn-DE", 1031},
        {"de-CH", 2055},
        {"de-AT", 3079},
        {"en-US", 1033},
        {"en", 1033},
        {"en-GB", 2057},
        {"fr", 1036},
        {"fr-CA", 3084},
        {"es-ES", 3082},
        {"es-MX", 2058},
        {"es-419", 22538},
        {"pt", 1046},
        {"pt-BR", 1046},
        {"pt-PT", 2070},
        {"it-IT", 1040},
        {"tr-TR", 1055},
        {"ru", 1049},
        {"pl-PL", 1045},
        {"nl-BE", 2067},
        {"ja-JP", 1041},
        {"ja", 1041},
        {"ko-KR", 1042},
        {"zh", 2052},
        {"zh-CN", 2052},
        {"zh-Hans-CN", 2052},
        {"zh-Hans", 2052},
        {"zh-TW", 1028},
        {"zh-Hant", 1028},
        {"zh-HK", 3076},
        {"sr-Latn-RS", 9242},
        {"sr-Cyrl-RS", 10266},
        {"uk-UA", 1058},
        {"nb", 1044},
        {"sv-SE", 1053},
        {"de-XY", 1031}, // a country Windows has no identifier for: the language's main one
        {"C", 0},
        {"", 0},
        {"xx", 0},
        {"not a tag!", 0},
    };
    for (const auto& [tag, id] : cases)
        EXPECT_EQ(WindowsLanguageIdFor(QString::fromLatin1(tag)), id) << tag;
}

TEST(UiLanguage, FirstLanguageWithAnIdentifierWins)
{
    EXPECT_EQ(WindowsLanguageIdOf({"fr", "fr-Latn-FR", "fr-FR", "de", "de-DE"}), 1036);
    EXPECT_EQ(WindowsLanguageIdOf({"C", "de-DE"}), 1031);
    EXPECT_EQ(WindowsLanguageIdOf({"C"}), 1033);
    EXPECT_EQ(WindowsLanguageIdOf({}), 1033);
}
