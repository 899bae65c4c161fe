#pragma once

#include "core/app/IniFile.h"
#include "core/compare/ResultViewSettings.h"
#include "core/compare/TextComparison.h"

#include <QObject>

namespace core {

// The comparison options as settings.ini keeps them, in section "Settings": IgnoreCase and
// IgnoreWhitespace are on only as "ON", Algorithm is the difference algorithm only as
// "DifferenceAlgorithm"; any other value, or none, means the default.
CompareOptions ReadCompareOptions(const IniFile& ini);

// The further options, each ON or OFF (off unless exactly ON): IgnoreSpaceChange,
// IgnoreTrailingSpace, IgnoreTabExpansion, IgnoreBlankLines, CompareLineEnds. The filters:
// LineFilters (their number) and LineFilter1, LineFilter2, ... ("ON," or "OFF," and the
// pattern), Substitutions and Substitution1, ... (the same) with Substitution1With, ... (the
// replacement). Patterns and replacements are kept as they are but for '%' (as %25), control
// characters (%0A ...) and a space at either end (%20), which the file's lines would lose.
enum class CompareSetting {
    IgnoreCase,
    IgnoreWhitespace,
    Algorithm,
    IgnoreSpaceChange,
    IgnoreTrailingSpace,
    IgnoreTabExpansion,
    IgnoreBlankLines,
    CompareLineEnds,
    LineFilters,
    Substitutions
};

// Writes one option's key from options and saves the file at once.
void WriteCompareSetting(IniFile& ini, CompareSetting which, const CompareOptions& options);

// The filters' texts as settings.ini keeps them, and back.
QString EncodeFilterText(const std::string& text);
std::string DecodeFilterText(const QString& value);

// Whether the result window shows ignored differences (in their quiet style) or leaves those
// rows out: key ShowIgnoredDifferences of section "Settings", off only as "OFF".
bool ReadShowIgnored(const IniFile& ini);

// Whether the result window marks the changed characters inside modified lines: key
// ShowLineChanges of section "Settings", off only as "OFF".
bool ReadShowLineChanges(const IniFile& ini);
// Writes the key and saves the file at once.
void WriteShowLineChanges(IniFile& ini, bool show);

// The comparison settings of the program: the three options, "Show changes within lines" and
// the result window's view choices ("Wrap lines", "Hide unchanged lines", "By words"), read
// from settings.ini once and written back at once on every change. The one place that holds
// them: the windows read them here, change them here and follow its signals.
class CompareSettings : public QObject {
    Q_OBJECT
public:
    explicit CompareSettings(IniFile& ini, QObject* parent = nullptr);

    const CompareOptions& Options() const { return FOptions; }
    bool ShowLineChanges() const { return FShowLineChanges; }
    bool ShowIgnored() const { return FShowIgnored; }
    const ResultViewSettings& ViewSettings() const { return FViewSettings; }

    // Each takes the value, tells the windows and writes its key (also when the value was
    // already set). A failed write throws; the value stays taken.
    void SetIgnoreCase(bool on);
    void SetIgnoreWhitespace(bool on);
    void SetAlgorithm(textdiff::TDiffAlgorithm algorithm);
    // Any of the options (the ones of the design too): the keys of those that changed are
    // written, the windows told once.
    void SetOptions(const CompareOptions& options);
    void SetShowLineChanges(bool show);
    void SetShowIgnored(bool show);
    // Writes all three view keys.
    void SetViewSettings(const ResultViewSettings& settings);

signals:
    void OptionsChanged(const core::CompareOptions& options);
    void ShowLineChangesChanged(bool show);
    void ShowIgnoredChanged(bool show);
    void ViewSettingsChanged(const core::ResultViewSettings& settings);

private:
    void Changed(CompareSetting which);

    IniFile& FIni;
    CompareOptions FOptions;
    bool FShowLineChanges;
    bool FShowIgnored;
    ResultViewSettings FViewSettings;
};

} // namespace core
