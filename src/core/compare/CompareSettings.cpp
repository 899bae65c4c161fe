#include "core/compare/CompareSettings.h"

namespace core {

namespace {
const QString Section = QStringLiteral("Settings");
const QString On = QStringLiteral("ON");
const QString Difference = QStringLiteral("DifferenceAlgorithm");
const QString Off = QStringLiteral("OFF");
const QString ShowLineChangesKey = QStringLiteral("ShowLineChanges");
const QString IgnoreCaseKey = QStringLiteral("IgnoreCase");
const QString IgnoreWhitespaceKey = QStringLiteral("IgnoreWhitespace");
const QString AlgorithmKey = QStringLiteral("Algorithm");
} // namespace

CompareOptions ReadCompareOptions(const IniFile& ini)
{
    CompareOptions options;
    options.ignoreCase = ini.ReadString(Section, IgnoreCaseKey) == On;
    options.ignoreWhitespace = ini.ReadString(Section, IgnoreWhitespaceKey) == On;
    if (ini.ReadString(Section, AlgorithmKey) == Difference)
        options.algorithm = textdiff::algND;
    return options;
}

void WriteCompareSetting(IniFile& ini, CompareSetting which, const CompareOptions& options)
{
    switch (which) {
    case CompareSetting::IgnoreCase:
        ini.WriteString(Section, IgnoreCaseKey, options.ignoreCase ? On : Off);
        break;
    case CompareSetting::IgnoreWhitespace:
        ini.WriteString(Section, IgnoreWhitespaceKey, options.ignoreWhitespace ? On : Off);
        break;
    case CompareSetting::Algorithm:
        ini.WriteString(Section, AlgorithmKey,
                        options.algorithm == textdiff::algND ? Difference
                                                             : QStringLiteral("SequenceComparisonAlgorithm"));
        break;
    }
    ini.UpdateFile();
}

bool ReadShowLineChanges(const IniFile& ini)
{
    return ini.ReadString(Section, ShowLineChangesKey) != Off;
}

void WriteShowLineChanges(IniFile& ini, bool show)
{
    ini.WriteString(Section, ShowLineChangesKey, show ? On : Off);
    ini.UpdateFile();
}

} // namespace core

namespace core {

CompareSettings::CompareSettings(IniFile& ini, QObject* parent)
    : QObject(parent), FIni(ini), FOptions(ReadCompareOptions(ini)), FShowLineChanges(ReadShowLineChanges(ini)),
      FViewSettings(ReadResultViewSettings(ini))
{
}

void CompareSettings::Changed(CompareSetting which)
{
    emit OptionsChanged(FOptions);
    WriteCompareSetting(FIni, which, FOptions);
}

void CompareSettings::SetIgnoreCase(bool on)
{
    FOptions.ignoreCase = on;
    Changed(CompareSetting::IgnoreCase);
}

void CompareSettings::SetIgnoreWhitespace(bool on)
{
    FOptions.ignoreWhitespace = on;
    Changed(CompareSetting::IgnoreWhitespace);
}

void CompareSettings::SetAlgorithm(textdiff::TDiffAlgorithm algorithm)
{
    FOptions.algorithm = algorithm;
    Changed(CompareSetting::Algorithm);
}

void CompareSettings::SetShowLineChanges(bool show)
{
    FShowLineChanges = show;
    emit ShowLineChangesChanged(show);
    WriteShowLineChanges(FIni, show);
}

void CompareSettings::SetViewSettings(const ResultViewSettings& settings)
{
    FViewSettings = settings;
    emit ViewSettingsChanged(settings);
    WriteResultViewSettings(FIni, settings);
}

} // namespace core
