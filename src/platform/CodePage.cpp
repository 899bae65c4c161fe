#include "CodePage.h"

#include "Locale.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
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

bool DecodeCodePage(std::string_view bytes, const char* codePage, std::u16string& out)
{
    iconv_t cd = iconv_open("UTF-16LE", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    out.clear();
    out.resize(bytes.size() + 1);
    char* inPtr = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t outPos = 0;
    while (inLeft > 0) {
        if (out.size() - outPos < 8)
            out.resize(out.size() * 2 + 8);
        char* outPtr = reinterpret_cast<char*>(out.data() + outPos);
        std::size_t outLeft = (out.size() - outPos) * sizeof(char16_t);
        const std::size_t before = outLeft;
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        outPos += (before - outLeft) / sizeof(char16_t);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                out.resize(out.size() * 2);
            else { // a byte the code page leaves undefined: keep it as its own code point
                out.resize(std::max(out.size(), outPos + 1));
                out[outPos++] = static_cast<unsigned char>(*inPtr);
                ++inPtr;
                --inLeft;
            }
        }
    }
    out.resize(outPos);
    return true;
}

namespace {

// whether a single byte is one the code page leaves undefined (DecodeCodePage keeps it as its value)
bool IsUndefinedByte(iconv_t decoder, unsigned char byte)
{
    iconv(decoder, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(byte);
    char* inPtr = &in;
    std::size_t inLeft = 1;
    char out[8];
    char* outPtr = out;
    std::size_t outLeft = sizeof out;
    return iconv(decoder, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1);
}

} // namespace

bool EncodeCodePage(std::u16string_view text, const char* codePage, std::string& out, std::size_t& failedAt)
{
    out.clear();
    failedAt = text.size();
    iconv_t cd = iconv_open(codePage, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    iconv_t back = iconv_open("UTF-16LE", codePage);
    if (back == reinterpret_cast<iconv_t>(-1))
        return false;
    std::unique_ptr<void, int (*)(iconv_t)> backGuard(back, iconv_close);
    // UTF-16LE in memory: the units' bytes as iconv takes them
    std::string units(text.size() * 2, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        units[2 * i] = static_cast<char>(text[i] & 0xFF);
        units[2 * i + 1] = static_cast<char>(text[i] >> 8);
    }
    out.resize(text.size() * 2 + 16);
    char* inPtr = units.data();
    std::size_t inLeft = units.size();
    std::size_t outPos = 0;
    while (inLeft > 0) {
        if (out.size() - outPos < 16)
            out.resize(out.size() * 2 + 16);
        char* outPtr = out.data() + outPos;
        std::size_t outLeft = out.size() - outPos;
        const std::size_t before = outLeft;
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        outPos += before - outLeft;
        if (r != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
            continue;
        }
        const std::size_t at = (units.size() - inLeft) / 2;
        const char16_t c = text[at];
        if (c > 0xFF || !IsUndefinedByte(back, static_cast<unsigned char>(c))) {
            failedAt = at;
            out.clear();
            return false;
        }
        out.resize(std::max(out.size(), outPos + 1));
        out[outPos++] = static_cast<char>(c);
        inPtr += 2;
        inLeft -= 2;
    }
    out.resize(outPos);
    return true;
}

} // namespace platform
