#pragma once

#include "core/compare/ComparisonRun.h"
#include "core/compare/ResultViewSettings.h"
#include "core/compare/TextComparison.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace core {
class CompareSettings;
struct FileFacts;
struct TextFormat;
} // namespace core
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTableView;
class TResultGridDelegate;
class QTimer;
class TResultActions;
class TFollowEdits;
class TLineEditor;
class TResultPrint;
class TIdenticalNote;
class TLineupTools;
class TResultModel;
class TResultView;

// The result window: both texts aligned row by row, with counters, previous/next change, row
// copy and the comparison options.
class TFormTextCompare : public QWidget {
    Q_OBJECT
public:
    explicit TFormTextCompare(QWidget* parent = nullptr);
    ~TFormTextCompare() override;

    // Sets the check boxes and the algorithm without comparing.
    void SetOptions(const core::CompareOptions& options);
    void OpenFile1(const QString& filename);
    void OpenFile2(const QString& filename);
    // Both at once, each on a thread of its own.
    void OpenFiles(const QString& filename1, const QString& filename2);
    // The two texts as OpenFiles would read them, handed over: both sides replaced, and compared
    // as CompareNow compares (the listing of the texts is made while the run goes on).
    void CompareHandedTexts(core::LinedText text1, core::LinedText text2);
    // Starts the comparison on a worker thread and returns; the window shows its progress after
    // ProgressDelayMs and its result when it ends (ComparisonFinished). A run still going on is
    // cancelled first and the new one starts when it has ended.
    void CompareNow();
    // Replaces both texts and compares them (a copy across changed a pane); false while a
    // comparison runs.
    bool CompareTexts(core::LinedText text1, core::LinedText text2);
    // Replaces the texts given (a side without one keeps its text) and compares; a comparison
    // going on is cancelled first and the new one starts when it has ended.
    void FollowTexts(std::optional<core::LinedText> text1, std::optional<core::LinedText> text2);
    // Whether a comparison of this window runs now.
    bool Comparing() const { return FRunner->Running(); }
    // Takes the options, "Show changes within lines" and the view choices from the program's
    // settings, without comparing; a switch of "Show changes within lines" or of a view choice
    // goes back to them.
    void UseSettings(core::CompareSettings& settings);
    // Sets "Show changes within lines" for this window only.
    void SetShowLineChanges(bool show);
    // Sets "Wrap lines", "Hide unchanged lines" and "By words" for this window only.
    void SetViewSettings(const core::ResultViewSettings& settings);
    core::ResultViewSettings ViewSettings() const;
    // The files the two texts came from, for the title, the patch and the report; empty for a
    // text that came from no file.
    // Without formats, the files are read to tell where they differ beside their lines; with the
    // formats their reader found at the load (none for a text not read as a text file), they are not.
    void SetSourceNames(const QString& file1, const QString& file2);
    void SetSourceNames(const QString& file1, const QString& file2, const core::TextFormat* format1,
                        const core::TextFormat* format2);
    const QString& SourceName(int side) const { return FSourceNames[side == 0 ? 0 : 1]; }
    // Fits the window to the screen a step down and right from the window before (centred
    // without one).
    void PlaceAfter(const QWidget* previous);

    QCheckBox* CheckBoxIgnoreCase;
    QCheckBox* CheckBoxIgnoreWhiteSpace;
    // the further options, in a row of their own
    QCheckBox* CheckBoxIgnoreSpaceChange;   // "Ignore Amount of Whitespace"
    QCheckBox* CheckBoxIgnoreTrailingSpace; // "Ignore Whitespace at Line End"
    QCheckBox* CheckBoxIgnoreTabExpansion;  // "Ignore Tab Expansion"
    QCheckBox* CheckBoxIgnoreBlankLines;    // "Ignore Blank Lines"
    QCheckBox* CheckBoxCompareLineEnds;     // "Compare Line Ends"
    QPushButton* ButtonFilters;             // "Filters..."
    QCheckBox* CheckBoxShowIgnored;         // "Show ignored differences"
    QLabel* LabelIgnoredLegend;             // the ignored differences' style, when there are some
    QLabel* StatusIgnored;                  // " Ignored: N", when some are
    QLabel* LabelFilterNote;                // a filter of the settings that does not compile, turned off
    QLabel* LabelFileFacts;                 // where the two files differ in encoding, mark, line ends, final line end
    QCheckBox* CheckBoxShowLineChanges;
    QCheckBox* CheckBoxByWord;        // changes within lines by word
    QCheckBox* CheckBoxWrapLines;     // "Wrap lines"
    QCheckBox* CheckBoxHideUnchanged; // "Hide unchanged lines"
    QPushButton* ButtonFind;          // "Find..."
    QComboBox* ComboBox1;
    QPushButton* Button1; // Previous
    QPushButton* Button2; // Next
    QTableView* ResultGrid;
    QLabel* StatusPanels[4];
    QAction* Copy1;
    QProgressBar* ProgressBar1; // shown while a long comparison runs
    QPushButton* ButtonCancel;  // "Cancel" while it runs, "Compare" after a cancel

    void Button1Click();
    void Button2Click();
    void CheckBoxIgnoreCaseClick();
    void CheckBoxIgnoreWhiteSpaceClick();
    void ComboBox1Change();
    void CheckBoxShowLineChangesClick();
    void ButtonFiltersClick();
    void CheckBoxShowIgnoredClick();
    void ViewSettingClick();
    void Copy1Click();
    void FormResize();
    void ButtonCancelClick();
    // Ends a running comparison; the texts stay, side by side. Returns at once: the worker
    // stops at its next check and lets go of its data.
    void CancelComparison();
    // How long a comparison runs before its progress shows.
    static inline int ProgressDelayMs = 500;
    // Called on the worker thread before each comparison starts (tests hold a run with it).
    static inline std::function<void()>& BeforeRun = core::ComparisonRun::BeforeRun;
    // Ctrl+S: saves the panes whose texts came from files back to them (set by the main window,
    // which owns the panes' files); none for a window of texts from no pane.
    std::function<void()> SavePanes;
    QStatusBar* StatusBar1;

signals:
    // A comparison has ended: compared, cancelled or failed.
    void ComparisonFinished();

public:
    // Not while Comparing(): the worker owns the comparison then (but for its texts).
    const core::TextComparison& Comparison() const { return *FComparison; }
    TResultModel* Model() const { return FModel; }
    // copy across, save as patch or report
    TResultActions* Actions() const { return FActions; }
    TResultView* View() const { return FView; }
    // "Follow edits": compares again when a pane changes
    TFollowEdits* Follow() const { return FFollow; }
    // a line cell edited in place (F2, double-click)
    TLineEditor* LineEditor() const { return FLineEditor; }
    // printing the comparison, and saving it as PDF
    TResultPrint* Print() const { return FPrint; }
    // "The texts are identical", over the grid and in the status bar
    TIdenticalNote* IdenticalNote() const { return FIdentical; }
    // moved blocks, alignment by hand, lists in any order
    TLineupTools* Lineup() const { return FLineup; }
    std::shared_ptr<const core::TextComparison> SharedComparison() const { return FComparison; }
    // Lines of the two texts to stand on one row each ("Align these lines"): kept while the window
    // is open, for every later comparison; compares again. Not while Comparing().
    void SetAlignment(std::vector<core::AlignPoint> points);
    int CurrentRow() const;
    textdiff::TDiffAlgorithm DiffAlgorithm() const { return FComparison->Options().algorithm; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // closing hides and gives the data back
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OpenFile(const QString& filename, int side);
    void ShowSourceNames(const QString& file1, const QString& file2, const core::FileFacts* facts);
    void ShowTexts(std::optional<core::LinedText> (&texts)[2]);
    core::CompareOptions ShownOptions() const;
    // the filters this window compares with (set with the options, changed by Filters...)
    std::vector<core::LineFilter> FLineFilters;
    std::vector<core::SubstitutionFilter> FSubstitutions;
    void ClearResults();
    void Recompare();
    void SelectRow(int row);
    void SetBusy(bool busy);
    void ShowProgress();
    void ReleaseData();
    void Discard();
    void ApplyShownOptions();
    void ShowIgnoredLegend();
    void PrepareRun();
    void RunFinished(bool compared);
    void ShowResult(bool done);

    std::shared_ptr<core::TextComparison> FComparison;
    TResultModel* FModel;
    TResultGridDelegate* FDelegate;
    TResultView* FView;
    QMenu* PopupMenu1;
    TResultActions* FActions;
    TLineupTools* FLineup = nullptr;
    QPointer<core::CompareSettings> FSettings;
    core::ComparisonRun* FRunner; // the comparison on a worker thread
    QTimer* FProgressTimer;
    bool FClosed = false; // by the user: it is never shown again
    std::array<QString, 2> FSourceNames;
    TFollowEdits* FFollow = nullptr;
    TLineEditor* FLineEditor = nullptr;
    TResultPrint* FPrint = nullptr;
    TIdenticalNote* FIdentical = nullptr;
    // texts to take when the cancelled comparison has ended (FollowTexts)
    std::optional<core::LinedText> FPendingTexts[2];
    bool FShownOnce = false; // the first result shown: the keyboard goes to its first change
};
