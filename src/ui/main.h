#pragma once

#include "core/AppIdentity.h"
#include "core/IniFile.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QSplitter;
class QTimer;
class TFormTextCompare;

// The two text panes; alike but for the global each fills.
class TMemoLeft : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
};
class TMemoRight : public QPlainTextEdit {
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
};

// Program identity, set once while the main window is created.
extern QString CompanyName, ProductName, AppTitle, AppVersion, AppDataPath;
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
    void ButtonCompareClick();
    void IgnoreCase1Click();
    void IgnoreWhitespace1Click();
    void DifferenceAlgorithm1Click();
    void SequenceComparisonAlgorithm1Click();
    void Help2Click();
    void Exit1Click();
    void FormResize();

    core::IniFile& SettingsIni() { return *FSettingsIni; }
    // the newest result window
    TFormTextCompare* FormTextCompare() const;

    QPushButton *ButtonLoad1, *ButtonLoad2, *Button7, *Button8, *ButtonSave1, *ButtonSave2, *ButtonCompare;
    QLabel *Label3, *Label4;
    QSplitter* Splitter1;
    QWidget *Panel1, *Panel2, *Panel9, *Panel10;
    QAction *IgnoreCase1, *IgnoreWhitespace1, *DifferenceAlgorithm1, *SequenceComparisonAlgorithm1;
    QAction *UpdateNotifications1, *Compare1, *Clear1, *Help2;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;   // FormClose
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate(const QString& programFile, const QString& programFolder);
    void BuildMenus();
    QWidget* BuildColumn(bool left);
    void SetLoadButtonWidths(int column1, int column2);
    void WriteOption(const QString& key, const QString& value);
    void WriteHandOverFile(const QString& name, const QString& text);

    std::unique_ptr<core::IniFile> FSettingsIni;
    std::vector<QPointer<TFormTextCompare>> FResultWindows;
};

// Lines of a pane: its line count less one when the last line is empty.
int PaneLineCount(const QPlainTextEdit& pane);
