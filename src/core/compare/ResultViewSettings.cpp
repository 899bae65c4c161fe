#include "core/compare/ResultViewSettings.h"

namespace core {

namespace {
const QString Section = QStringLiteral("Settings");
const QString On = QStringLiteral("ON");
const QString Off = QStringLiteral("OFF");
const QString WrapLinesKey = QStringLiteral("WrapLines");
const QString HideUnchangedKey = QStringLiteral("HideUnchangedLines");
const QString ByWordKey = QStringLiteral("LineChangesByWord");
const QString FollowEditsKey = QStringLiteral("FollowEdits");
const QString DetectMovesKey = QStringLiteral("DetectMovedBlocks");
} // namespace

ResultViewSettings ReadResultViewSettings(const IniFile& ini)
{
    ResultViewSettings settings;
    settings.wrapLines = ini.ReadString(Section, WrapLinesKey) == On;
    settings.hideUnchanged = ini.ReadString(Section, HideUnchangedKey) == On;
    settings.byWord = ini.ReadString(Section, ByWordKey) == On;
    settings.followEdits = ini.ReadString(Section, FollowEditsKey) != Off;
    settings.detectMoves = ini.ReadString(Section, DetectMovesKey) != Off;
    return settings;
}

void WriteResultViewSettings(IniFile& ini, const ResultViewSettings& settings)
{
    ini.WriteString(Section, WrapLinesKey, settings.wrapLines ? On : Off);
    ini.WriteString(Section, HideUnchangedKey, settings.hideUnchanged ? On : Off);
    ini.WriteString(Section, ByWordKey, settings.byWord ? On : Off);
    ini.WriteString(Section, FollowEditsKey, settings.followEdits ? On : Off);
    ini.WriteString(Section, DetectMovesKey, settings.detectMoves ? On : Off);
    ini.UpdateFile();
}

} // namespace core
