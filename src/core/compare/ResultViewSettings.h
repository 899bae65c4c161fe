#pragma once

#include "core/app/IniFile.h"

namespace core {

// How the result window shows a comparison, as settings.ini keeps it in section "Settings":
// WrapLines, HideUnchangedLines and LineChangesByWord, each on only as "ON"; FollowEdits and
// DetectMovedBlocks, off only as "OFF".
struct ResultViewSettings {
    bool wrapLines = false;
    bool hideUnchanged = false;
    bool byWord = false;     // changes within lines marked word by word, else character by character
    bool followEdits = true; // a window whose texts came from the panes compares again when they change
    bool detectMoves = true; // moved blocks shown as such
    bool operator==(const ResultViewSettings&) const = default;
};

ResultViewSettings ReadResultViewSettings(const IniFile& ini);
// Writes the four keys and saves the file at once.
void WriteResultViewSettings(IniFile& ini, const ResultViewSettings& settings);

} // namespace core
