#include "CompareSettings.h"

namespace core {

namespace {
const QString Section = QStringLiteral("Settings");
const QString On = QStringLiteral("ON");
const QString Difference = QStringLiteral("DifferenceAlgorithm");
const QString Off = QStringLiteral("OFF");
const QString ShowLineChangesKey = QStringLiteral("ShowLineChanges");
} // namespace

CompareOptions ReadCompareOptions(const IniFile& ini)
{
    CompareOptions options;
    options.ignoreCase = ini.ReadString(Section, QStringLiteral("IgnoreCase")) == On;
    options.ignoreWhitespace = ini.ReadString(Section, QStringLiteral("IgnoreWhitespace")) == On;
    if (ini.ReadString(Section, QStringLiteral("Algorithm")) == Difference)
        options.algorithm = textdiff::algND;
    return options;
}

void WriteCompareSetting(IniFile& ini, CompareSetting which, const CompareOptions& options)
{
    const QString off = QStringLiteral("OFF");
    switch (which) {
    case CompareSetting::IgnoreCase:
        ini.WriteString(Section, QStringLiteral("IgnoreCase"), options.ignoreCase ? On : off);
        break;
    case CompareSetting::IgnoreWhitespace:
        ini.WriteString(Section, QStringLiteral("IgnoreWhitespace"), options.ignoreWhitespace ? On : off);
        break;
    case CompareSetting::Algorithm:
        ini.WriteString(Section, QStringLiteral("Algorithm"),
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
