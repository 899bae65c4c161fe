#pragma once

#include "core/app/IniFile.h"

namespace core {

// How the result window shows a comparison, as settings.ini keeps it in section "Settings":
// WrapLines, HideUnchangedLines and LineChangesByWord, each on only as "ON".
struct ResultViewSettings {
    bool wrapLines = false;
    bool hideUnchanged = false;
    bool byWord = false; // changes within lines marked word by word, else character by character
    bool operator==(const ResultViewSettings&) const = default;
};

ResultViewSettings ReadResultViewSettings(const IniFile& ini);
// Writes the three keys and saves the file at once.
void WriteResultViewSettings(IniFile& ini, const ResultViewSettings& settings);

} // namespace core
