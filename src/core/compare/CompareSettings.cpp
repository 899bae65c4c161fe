#include "core/compare/CompareSettings.h"

#include <algorithm>
#include <optional>
#include <utility>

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
const QString ShowIgnoredKey = QStringLiteral("ShowIgnoredDifferences");
const QString LineFiltersKey = QStringLiteral("LineFilters");
const QString SubstitutionsKey = QStringLiteral("Substitutions");

// the ON/OFF options beyond the design's, with their keys
struct FlagKey {
    CompareSetting which;
    const char* key;
    bool CompareOptions::*flag;
};
constexpr FlagKey Flags[] = {
    {CompareSetting::IgnoreSpaceChange, "IgnoreSpaceChange", &CompareOptions::ignoreSpaceChange},
    {CompareSetting::IgnoreTrailingSpace, "IgnoreTrailingSpace", &CompareOptions::ignoreTrailingSpace},
    {CompareSetting::IgnoreTabExpansion, "IgnoreTabExpansion", &CompareOptions::expandTabs},
    {CompareSetting::IgnoreBlankLines, "IgnoreBlankLines", &CompareOptions::ignoreBlankLines},
    {CompareSetting::CompareLineEnds, "CompareLineEnds", &CompareOptions::compareLineEnds},
};

// the most filters of each kind read back: a number beyond is a damaged file
constexpr int MostFilters = 1000;

int readCount(const IniFile& ini, const QString& key)
{
    bool ok = false;
    const int n = ini.ReadString(Section, key).toInt(&ok);
    return ok ? std::clamp(n, 0, MostFilters) : 0;
}

// "ON,text" or "OFF,text"; nothing for anything else
std::optional<std::pair<bool, std::string>> readFilter(const IniFile& ini, const QString& key)
{
    const QString v = ini.ReadString(Section, key);
    if (v.startsWith(QStringLiteral("ON,")))
        return std::pair{true, DecodeFilterText(v.mid(3))};
    if (v.startsWith(QStringLiteral("OFF,")))
        return std::pair{false, DecodeFilterText(v.mid(4))};
    return std::nullopt;
}
} // namespace

QString EncodeFilterText(const std::string& text)
{
    const QString t = QString::fromStdString(text);
    QString out;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        const bool edgeSpace = c == u' ' && (i == 0 || i + 1 == t.size());
        if (c == u'%' || c.unicode() < 0x20 || c.unicode() == 0x7F || edgeSpace)
            out += u'%' + QStringLiteral("%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

std::string DecodeFilterText(const QString& value)
{
    auto hex = [](QChar c) {
        const char16_t u = c.unicode();
        return u >= u'0' && u <= u'9' ? u - u'0' : u >= u'A' && u <= u'F' ? u - u'A' + 10 : -1;
    };
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'%' && i + 2 < value.size() && hex(value[i + 1]) >= 0 && hex(value[i + 2]) >= 0) {
            out += QChar(static_cast<char16_t>(hex(value[i + 1]) * 16 + hex(value[i + 2])));
            i += 2;
        } else {
            out += value[i];
        }
    }
    return out.toStdString();
}

CompareOptions ReadCompareOptions(const IniFile& ini)
{
    CompareOptions options;
    options.ignoreCase = ini.ReadString(Section, IgnoreCaseKey) == On;
    options.ignoreWhitespace = ini.ReadString(Section, IgnoreWhitespaceKey) == On;
    if (ini.ReadString(Section, AlgorithmKey) == Difference)
        options.algorithm = textdiff::algND;
    for (const FlagKey& f : Flags)
        options.*f.flag = ini.ReadString(Section, QString::fromLatin1(f.key)) == On;
    for (int i = 1, n = readCount(ini, LineFiltersKey); i <= n; ++i)
        if (auto f = readFilter(ini, QStringLiteral("LineFilter%1").arg(i)))
            options.lineFilters.push_back({f->second, f->first});
    for (int i = 1, n = readCount(ini, SubstitutionsKey); i <= n; ++i)
        if (auto f = readFilter(ini, QStringLiteral("Substitution%1").arg(i)))
            options.substitutions.push_back(
                {f->second, DecodeFilterText(ini.ReadString(Section, QStringLiteral("Substitution%1With").arg(i))),
                 f->first});
    return options;
}

bool ReadShowIgnored(const IniFile& ini)
{
    return ini.ReadString(Section, ShowIgnoredKey) != Off;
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
    case CompareSetting::LineFilters: {
        const auto& filters = options.lineFilters;
        ini.WriteString(Section, LineFiltersKey, QString::number(filters.size()));
        for (std::size_t i = 0; i < filters.size(); ++i)
            ini.WriteString(Section, QStringLiteral("LineFilter%1").arg(i + 1),
                            (filters[i].enabled ? QStringLiteral("ON,") : QStringLiteral("OFF,")) +
                                EncodeFilterText(filters[i].pattern));
        break;
    }
    case CompareSetting::Substitutions: {
        const auto& filters = options.substitutions;
        ini.WriteString(Section, SubstitutionsKey, QString::number(filters.size()));
        for (std::size_t i = 0; i < filters.size(); ++i) {
            ini.WriteString(Section, QStringLiteral("Substitution%1").arg(i + 1),
                            (filters[i].enabled ? QStringLiteral("ON,") : QStringLiteral("OFF,")) +
                                EncodeFilterText(filters[i].pattern));
            ini.WriteString(Section, QStringLiteral("Substitution%1With").arg(i + 1),
                            EncodeFilterText(filters[i].replacement));
        }
        break;
    }
    default:
        for (const FlagKey& f : Flags)
            if (f.which == which)
                ini.WriteString(Section, QString::fromLatin1(f.key), options.*f.flag ? On : Off);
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
      FShowIgnored(ReadShowIgnored(ini)), FViewSettings(ReadResultViewSettings(ini))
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

void CompareSettings::SetOptions(const CompareOptions& options)
{
    std::vector<CompareSetting> changed;
    if (options.ignoreCase != FOptions.ignoreCase)
        changed.push_back(CompareSetting::IgnoreCase);
    if (options.ignoreWhitespace != FOptions.ignoreWhitespace)
        changed.push_back(CompareSetting::IgnoreWhitespace);
    if (options.algorithm != FOptions.algorithm)
        changed.push_back(CompareSetting::Algorithm);
    for (const FlagKey& f : Flags)
        if (options.*f.flag != FOptions.*f.flag)
            changed.push_back(f.which);
    if (!(options.lineFilters == FOptions.lineFilters))
        changed.push_back(CompareSetting::LineFilters);
    if (!(options.substitutions == FOptions.substitutions))
        changed.push_back(CompareSetting::Substitutions);
    if (changed.empty())
        return;
    FOptions = options;
    emit OptionsChanged(FOptions);
    for (const CompareSetting which : changed)
        WriteCompareSetting(FIni, which, FOptions); // each saves the file; there are few
}

void CompareSettings::SetShowIgnored(bool show)
{
    FShowIgnored = show;
    emit ShowIgnoredChanged(show);
    FIni.WriteString(Section, ShowIgnoredKey, show ? On : Off);
    FIni.UpdateFile();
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
