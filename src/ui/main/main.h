#pragma once

#include "core/app/AppIdentity.h"
#include "core/app/IniFile.h"
#include "core/app/RecentComparisons.h"
#include "core/compare/CompareSettings.h"
#include "core/compare/TextComparison.h"
#include "ui/pane/PaneFiles.h"
#include "ui/pane/TextPane.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QLabel;
class QPushButton;
class QSplitter;
class QTimer;
class TFormTextCompare;
class TNewVer;
class TPaneFind;
class TDiskChangeBar;
namespace platform {
class RunFolder;
}

// The two text panes; alike but for the global each fills.
class TMemoLeft : public TTextPane {
    Q_OBJECT
public:
    using TTextPane::TTextPane;
};
class TMemoRight : public TTextPane {
    Q_OBJECT
public:
    using TTextPane::TTextPane;
};

// Program identity, set once while the main window is created.
extern QString CompanyName, ProductName, AppTitle, AppVersion, AppDataPath;
// This running copy's own folder for COMPARE's hand-over files, inside the data folder, ending in '/'.
extern QString HandOverPath;
extern TMemoLeft* MemoLeft;
extern TMemoRight* MemoRight;

class TAppForm : public QMainWindow {
    Q_OBJECT
public:
    // programFile: the program whose version record names the product; programFolder: where
    // settings and hand-over files go when it is writable.
    TAppForm(const QString& programFile, const QString& programFolder);
    ~TAppForm() override;

    void Sifirla();
    void DugmeleriYenidenBoyutlandir();
    void MyMemo1Change();
    void MyMemo2Change();

    void Clear1Click();
    void ButtonLoad1Click();
    void ButtonLoad2Click();
    void ButtonSave1Click();
    void ButtonSave2Click();
    void Button7Click();
    void Button8Click();

    // The file dialogs; an empty name means the user cancelled. Tests replace them.
    static std::function<QString(QWidget* parent)> AskOpenFileName;
    static std::function<QString(QWidget* parent)> AskSaveFileName;
    // Says something the user should know at the start (a settings file that was replaced),
    // without holding the start up; replaced by tests.
    static std::function<void(QWidget* parent, const QString& text)> ShowNotice;

    // Closing with unsaved panes (their names): Save, Discard or Cancel. Tests replace it.
    enum class UnsavedAnswer { Save, Discard, Cancel };
    static std::function<UnsavedAnswer(QWidget* parent, const QStringList& names)> AskUnsavedPanes;

    // Save Text #1 / #2 (also Ctrl+S in the pane, and the result window's Ctrl+S): back to the
    // file the text came from, as that file was written; a text from no file (or from a
    // document) asks for a name and is saved as the Save button saves. Whether it was saved.
    bool SaveText(int pane);
    // Compare with Clipboard: the clipboard's text into the pane ClipboardPane names, then COMPARE.
    void CompareWithClipboard1Click();
    // the pane the clipboard goes to: Text #2, unless Text #2 has the focus or only it holds text
    int ClipboardPane() const;
    // Files dropped on the window outside the panes: the first fills Text #1, the second Text #2.
    void DropFiles(const QStringList& fileNames);
    // the pairs of File > Recent comparisons
    core::RecentComparisons& Recent() { return *FRecent; }
    // loads a pair into the panes and compares them
    void OpenRecent(const QString& first, const QString& second);
    void ButtonCompareClick();
    void IgnoreCase1Click();
    void IgnoreWhitespace1Click();
    void DifferenceAlgorithm1Click();
    void SequenceComparisonAlgorithm1Click();
    void Filters1Click();
    void Help2Click();
    void About1Click();
    void Exit1Click();
    void SwapTexts1Click(); // exchanges the texts of the two panes
    void ResettoDefaults1Click();
    void TimerCheckerTimer();
    void UpdateNotifications1Click();
    void SendFeedback1Click();
    void FormResize();

    // The files of the command line: one is loaded into Text #1, two into both panes (as Load
    // reads them) and compared. A file that cannot be read is reported in the error box; the
    // other pane keeps its text and nothing is compared.
    void OpenFiles(const QStringList& fileNames);
    // the same with their reading started already
    void OpenFiles(const QStringList& fileNames, LoadedPaneTextReads& reads);

    core::IniFile& SettingsIni() { return *FSettingsIni; }
    // the comparison options and "Show changes within lines", shared with the result windows
    core::CompareSettings& Settings() { return *FSettings; }
    bool ShowLineChanges() const { return FSettings->ShowLineChanges(); }
    // the newest result window
    TFormTextCompare* FormTextCompare() const;
    // the file each pane's text was loaded from; empty when it came from none
    const QString& SourceFile(int pane) const { return FPaneFiles->SourceFile(pane); }
    // the panes' files: load, drops, save, hand-over
    TPaneFiles& PaneFiles() const { return *FPaneFiles; }
    // find in a pane (0: Text #1)
    TPaneFind* PaneFind(int pane) const { return FPaneFind[pane == 0 ? 0 : 1]; }
    // the update notice, once the check has called for one
    TNewVer* NewVer() const { return FNewVer.get(); }

    QPushButton *ButtonLoad1, *ButtonLoad2, *Button7, *Button8, *ButtonSave1, *ButtonSave2, *ButtonCompare;
    QLabel *Label3, *Label4;
    QSplitter* Splitter1;
    QMenu *PopupMenu1, *PopupMenu2;
    QWidget *Panel1, *Panel2, *Panel9, *Panel10;
    QAction *IgnoreCase1, *IgnoreWhitespace1, *DifferenceAlgorithm1, *SequenceComparisonAlgorithm1;
    QAction *Filters1, *ShowIgnored1; // "Filters...", "Show Ignored Differences"
    // the further options' check items and the option each shows
    std::vector<std::pair<QAction*, bool core::CompareOptions::*>> FOptionActions;
    QAction* SwapTexts1;
    QAction *SaveText1, *SaveText2, *CompareWithClipboard1;
    QMenu* RecentComparisons1;
    TDiskChangeBar* DiskChangeBars[2] = {nullptr, nullptr};
    QLabel* PaneLabels[2] = {nullptr, nullptr}; // "Text #1", "Text #2"; marked while unsaved
    QAction *UpdateNotifications1, *Compare1, *Clear1, *Exit1, *Help2, *ResettoDefaults1, *SendFeedback1, *About1;
    QTimer* TimerChecker;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override; // FormClose
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FormCreate(const QString& programFile, const QString& programFolder);
    void BuildMenus();
    QWidget* BuildColumn(bool left);
    void SetLoadButtonWidths(int column1, int column2);
    QMenu* BuildPaneMenu(TTextPane* pane);
    void LoadPane(int pane);
    void SavePane(int pane);
    void ShowSources();
    void OpenPaneFind(int pane);
    void CancelComparisons();
    void ShowOptions(const core::CompareOptions& options);
    // asks about unsaved panes; whether the program may end
    bool MayClose();
    void FillRecentMenu();

    QString FProgramFile;
    std::unique_ptr<core::IniFile> FSettingsIni;
    std::unique_ptr<core::CompareSettings> FSettings;
    std::unique_ptr<core::RecentComparisons> FRecent;
    int FSavePane = 0; // the pane Ctrl+S saves when neither has the focus: the one focused last
    TPaneFiles* FPaneFiles = nullptr;
    bool FFittedWithFrame = false; // placed again once the frame's size was known
    TPaneFind* FPaneFind[2] = {nullptr, nullptr};
    int FFindPane = 0; // the pane F3 looks in
    std::vector<QPointer<TFormTextCompare>> FResultWindows;
    int RunFolderError() const;
    std::unique_ptr<TNewVer> FNewVer;
    std::unique_ptr<platform::RunFolder> FRunFolder; // holds HandOverPath
};
