#include "CodePage.h"

#include "Locale.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace platform {

std::string AnsiCodePageFor(const std::string& localeName)
{
    const std::string_view name(localeName);
    const std::string_view lang = name.substr(0, name.find_first_of("_.@-"));
    std::string_view territory;
    if (const auto us = name.find('_'); us != std::string_view::npos)
        territory = name.substr(us + 1, name.find_first_of(".@", us) - us - 1);

    if (lang == "zh")
        return (territory == "TW" || territory == "HK" || territory == "MO") ? "CP950" : "CP936";
    if (lang == "sr") // Serbian: Latin script unless the locale says Cyrillic
        return name.find("@latin") != std::string_view::npos || name.find("Latn") != std::string_view::npos ? "CP1250"
                                                                                                            : "CP1251";
    struct Entry {
        std::string_view codePage;
        std::array<std::string_view, 10> languages;
    };
    static constexpr Entry table[] = {
        {"CP1250", {"cs", "pl", "hu", "sk", "sl", "hr", "ro", "sq", "bs", "tk"}},
        {"CP1251", {"ru", "uk", "bg", "be", "mk", "kk", "ky", "tt", "mn", "tg"}},
        {"CP1253", {"el"}},
        {"CP1254", {"tr", "az", "uz"}},
        {"CP1255", {"he", "iw", "yi"}},
        {"CP1256", {"ar", "fa", "ur", "ps", "ug"}},
        {"CP1257", {"lt", "lv", "et"}},
        {"CP1258", {"vi"}},
        {"CP874", {"th"}},
        {"CP932", {"ja"}},
        {"CP949", {"ko"}},
    };
    for (const Entry& e : table)
        if (!lang.empty() && std::find(e.languages.begin(), e.languages.end(), lang) != e.languages.end())
            return std::string(e.codePage);
    return "CP1252";
}

std::string AnsiCodePage()
{
    return AnsiCodePageFor(UserLocaleName());
}

} // namespace platform
