#include "main.h"

#include "core/app/BuildSettings.h"
#include "core/app/Translation.h"
#include "core/compare/CompareSettings.h"
#include "core/online/UpdateCheck.h"
#include "platform/FileName.h"
#include "platform/ProgramFile.h"
#include "platform/ProgramStart.h"
#include "platform/RunFolder.h"
#include "platform/Shell.h"
#include "ui/BusyCursor.h"
#include "ui/FindBar.h"
#include "ui/ScreenPlacement.h"
#include "ui/SlotGuard.h"
#include "ui/StandInFont.h"
#include "ui/dialogs/CaptionedDialog.h"
#include "ui/dialogs/FilterDialog.h"
#include "ui/dialogs/about.h"
#include "ui/dialogs/feedback.h"
#include "ui/dialogs/newversion.h"
#include "ui/pane/DiskChangeBar.h"
#include "ui/pane/PaneFind.h"
#include "ui/result/ResultActions.h"
#include "ui/result/SourceNames.h"
#include "ui/result/textcompareform.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>
#include <optional>
#include <stdexcept>

QString CompanyName, ProductName, AppTitle, AppVersion, AppDataPath;
QString HandOverPath;
TMemoLeft* MemoLeft = nullptr;
TMemoRight* MemoRight = nullptr;

namespace {

// the program's own icon set
QIcon Icon(const char* name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

} // namespace

std::function<QString(QWidget*)> TAppForm::AskOpenFileName = [](QWidget* parent) {
    return QFileDialog::getOpenFileName(
        parent, QString(), QString(),
        QStringLiteral("Supported Files (*.txt *.doc *.docx *.odt *.rtf *.html *.htm *.pdf);;All files (*)"));
};

std::function<QString(QWidget*)> TAppForm::AskSaveFileName = [](QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave); // asks before overwriting
    // no default suffix: a name typed without an extension (Makefile) is saved as typed
    dialog.setNameFilters({QStringLiteral("TXT File (*.txt)"), QStringLiteral("All files (*)")});
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
};

std::function<void(QWidget*, const QString&)> TAppForm::ShowNotice = [](QWidget* parent, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, AppTitle, text, QMessageBox::Ok, parent);
    box->setTextFormat(Qt::PlainText); // a file name is no markup
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
};
std::function<TAppForm::UnsavedAnswer(QWidget*, const QStringList&)> TAppForm::AskUnsavedPanes =
    [](QWidget* parent, const QStringList& names) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Velquist"),
                        QStringLiteral("Save the changes to %1 before closing?").arg(names.join(QStringLiteral(", "))),
                        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
        box.setDefaultButton(QMessageBox::Save);
        switch (box.exec()) {
        case QMessageBox::Save:
            return UnsavedAnswer::Save;
        case QMessageBox::Discard:
            return UnsavedAnswer::Discard;
        default:
            return UnsavedAnswer::Cancel;
        }
    };

TAppForm::TAppForm(const QString& programFile, const QString& programFolder)
{
    FormCreate(programFile, programFolder);
}

TAppForm::~TAppForm()
{
    for (const auto& w : FResultWindows)
        delete w.data();
    core::StopUpdateCheck(); // no check may outlive the window that started it
}

QWidget* TAppForm::BuildColumn(bool left)
{
    auto* column = new QWidget;
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* buttonRow = new QWidget;
    buttonRow->setFixedHeight(41);
    auto* h = new QHBoxLayout(buttonRow);
    h->setContentsMargins(2, 3, 2, 0);
    h->setSpacing(2);
    auto* load = new QPushButton(QStringLiteral("Load..."));
    load->setIcon(Icon("load"));
    auto* paste = new QPushButton(QStringLiteral("Paste"));
    paste->setIcon(Icon("paste"));
    // the two share the row; DugmeleriYenidenBoyutlandir caps Load at half of it. Neither
    // sets a minimum, so the window can always shrink again.
    load->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    paste->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    h->addWidget(load, 1);
    h->addWidget(paste, 1);
    v->addWidget(buttonRow);

    auto* labelRow = new QWidget;
    labelRow->setFixedHeight(26);
    auto* lh = new QHBoxLayout(labelRow);
    lh->setContentsMargins(4, 0, 4, 0);
    auto* paneLabel = new QLabel(left ? QStringLiteral("Text #1") : QStringLiteral("Text #2"));
    PaneLabels[left ? 0 : 1] = paneLabel;
    lh->addWidget(paneLabel);
    v->addWidget(labelRow);

    TTextPane* memo = left ? static_cast<TTextPane*>(new TMemoLeft) : new TMemoRight;
    QFont memoFont = font();
    memoFont.setPointSize(10);
    memo->setFont(memoFont);
    auto* diskBar = new TDiskChangeBar;
    v->addWidget(diskBar);
    DiskChangeBars[left ? 0 : 1] = diskBar;
    auto* memoBox = new QWidget;
    auto* mb = new QVBoxLayout(memoBox);
    mb->setContentsMargins(3, 3, 3, 3);
    mb->addWidget(memo);
    v->addWidget(memoBox, 1);
    auto* findBar = new TFindBar(false);
    findBar->hide();
    v->addWidget(findBar);
    FPaneFind[left ? 0 : 1] = new TPaneFind(memo, findBar, this);

    auto* counterRow = new QWidget;
    counterRow->setFixedHeight(26);
    auto* ch = new QHBoxLayout(counterRow);
    ch->setContentsMargins(4, 0, 0, 0);
    auto* counter = new QLabel(QStringLiteral("Lines: 0"));
    auto* save = new QPushButton;
    save->setIcon(Icon("save"));
    save->setFixedSize(26, 26);
    save->setToolTip(left ? QStringLiteral("Save List #1") : QStringLiteral("Save List #2"));
    save->setAccessibleName(save->toolTip()); // the button shows only its icon
    memo->setAccessibleName(left ? QStringLiteral("Text #1") : QStringLiteral("Text #2"));
    ch->addWidget(counter, 1);
    ch->addWidget(save);
    v->addWidget(counterRow);

    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo, &TTextPane::FilesDropped, this, [this, left](const QStringList& files) {
        RunGuarded([&] { FPaneFiles->Drop(left ? 0 : 1, files); }); // the error names the file that failed
    });
    if (left) {
        Panel9 = buttonRow;
        ButtonLoad1 = load;
        Button7 = paste;
        MemoLeft = static_cast<TMemoLeft*>(memo);
        Label3 = counter;
        ButtonSave1 = save;
        connect(memo, &TTextPane::textChanged, this, Guarded(this, &TAppForm::MyMemo1Change));
    } else {
        Panel10 = buttonRow;
        ButtonLoad2 = load;
        Button8 = paste;
        MemoRight = static_cast<TMemoRight*>(memo);
        Label4 = counter;
        ButtonSave2 = save;
        connect(memo, &TTextPane::textChanged, this, Guarded(this, &TAppForm::MyMemo2Change));
    }
    return column;
}

void TAppForm::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    Clear1 = file->addAction(Icon("clear"), QStringLiteral("Clear"), this, Guarded(this, &TAppForm::Clear1Click));
    file->addAction(Icon("load"), QStringLiteral("Load Text #1..."), ButtonLoad1, &QPushButton::click);
    file->addAction(Icon("load"), QStringLiteral("Load Text #2..."), ButtonLoad2, &QPushButton::click);
    SaveText1 = file->addAction(Icon("save"), QStringLiteral("Save Text #1"), this,
                                [this] { RunGuarded([&] { SaveText(0); }); });
    SaveText2 = file->addAction(Icon("save"), QStringLiteral("Save Text #2"), this,
                                [this] { RunGuarded([&] { SaveText(1); }); });
    RecentComparisons1 = file->addMenu(QStringLiteral("Recent comparisons"));
    connect(RecentComparisons1, &QMenu::aboutToShow, this, &TAppForm::FillRecentMenu);
    file->addSeparator();
    Compare1 = file->addAction(QStringLiteral("Compare"), ButtonCompare, &QPushButton::click);
    CompareWithClipboard1 = file->addAction(QStringLiteral("Compare with Clipboard"), this,
                                            Guarded(this, &TAppForm::CompareWithClipboard1Click));
    connect(file, &QMenu::aboutToShow, this, [this] {
        // the menu says where the clipboard goes
        const QString into = ClipboardPane() == 0 ? QStringLiteral("Text #1") : QStringLiteral("Text #2");
        CompareWithClipboard1->setText(QStringLiteral("Compare with Clipboard (into %1)").arg(into));
        CompareWithClipboard1->setToolTip(QStringLiteral("Puts the clipboard's text into %1 and compares").arg(into));
        RecentComparisons1->setEnabled(!FRecent->Pairs().empty());
    });
    file->setToolTipsVisible(true);
    // Ctrl+S saves the pane with the focus (else the one that had it last) back to its file
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] {
        QWidget* focus = QApplication::focusWidget();
        const int pane = focus == MemoRight ? 1 : focus == MemoLeft ? 0 : FSavePane;
        RunGuarded([&] { SaveText(pane); });
    });
    addAction(save);
    SwapTexts1 = file->addAction(QStringLiteral("Swap Texts"), this, Guarded(this, &TAppForm::SwapTexts1Click));
    SwapTexts1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_X));
    file->addSeparator();
    Exit1 = file->addAction(Icon("exit"), QStringLiteral("Exit"), this, Guarded(this, &TAppForm::Exit1Click));

    QMenu* settings = menuBar()->addMenu(QStringLiteral("Settings"));
    IgnoreCase1 = settings->addAction(QStringLiteral("Ignore Case"), this, Guarded(this, &TAppForm::IgnoreCase1Click));
    IgnoreCase1->setCheckable(true);
    IgnoreWhitespace1 = settings->addAction(QStringLiteral("Ignore Whitespace"), this,
                                            Guarded(this, &TAppForm::IgnoreWhitespace1Click));
    IgnoreWhitespace1->setCheckable(true);
    // the further options: the same choices as the result window's third row
    auto addOption = [this, settings](const QString& caption, bool core::CompareOptions::*flag) {
        QAction* action = settings->addAction(caption, this, [this, flag] {
            RunGuarded([&] {
                core::CompareOptions options = FSettings->Options();
                options.*flag = !(options.*flag);
                FSettings->SetOptions(options);
            });
        });
        action->setCheckable(true);
        FOptionActions.push_back({action, flag});
        return action;
    };
    addOption(QStringLiteral("Ignore Whitespace at Line End"), &core::CompareOptions::ignoreTrailingSpace);
    addOption(QStringLiteral("Ignore Amount of Whitespace"), &core::CompareOptions::ignoreSpaceChange);
    addOption(QStringLiteral("Ignore Tab Expansion"), &core::CompareOptions::expandTabs);
    addOption(QStringLiteral("Ignore Blank Lines"), &core::CompareOptions::ignoreBlankLines);
    addOption(QStringLiteral("Compare Line Ends"), &core::CompareOptions::compareLineEnds);
    Filters1 = settings->addAction(QStringLiteral("Filters..."), this, Guarded(this, &TAppForm::Filters1Click));
    ShowIgnored1 = settings->addAction(QStringLiteral("Show Ignored Differences"), this, [this] {
        RunGuarded([&] { FSettings->SetShowIgnored(!FSettings->ShowIgnored()); });
    });
    ShowIgnored1->setCheckable(true);
    settings->addSeparator();
    QMenu* algorithm = settings->addMenu(QStringLiteral("Algorithm"));
    auto* group = new QActionGroup(this);
    DifferenceAlgorithm1 = algorithm->addAction(QStringLiteral("Difference Algorithm"), this,
                                                Guarded(this, &TAppForm::DifferenceAlgorithm1Click));
    SequenceComparisonAlgorithm1 = algorithm->addAction(QStringLiteral("Sequence Comparison Algorithm"), this,
                                                        Guarded(this, &TAppForm::SequenceComparisonAlgorithm1Click));
    for (QAction* a : {DifferenceAlgorithm1, SequenceComparisonAlgorithm1}) {
        a->setCheckable(true);
        group->addAction(a);
    }
    SequenceComparisonAlgorithm1->setChecked(true);
    settings->addSeparator();
    ResettoDefaults1 =
        settings->addAction(QStringLiteral("Reset to Defaults"), this, Guarded(this, &TAppForm::ResettoDefaults1Click));

    // find in a pane: the one with the focus, else the one searched last
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        OpenPaneFind(QApplication::focusWidget() == MemoRight ||
                             FPaneFind[1]->Bar()->isAncestorOf(QApplication::focusWidget())
                         ? 1
                         : 0);
    });
    addAction(find);
    for (const bool backward : {false, true}) {
        auto* next = new QAction(this);
        next->setShortcut(backward ? QKeySequence(Qt::SHIFT | Qt::Key_F3) : QKeySequence(Qt::Key_F3));
        connect(next, &QAction::triggered, this, [this, backward] {
            if (FPaneFind[FFindPane]->Bar()->Text().isEmpty())
                OpenPaneFind(FFindPane);
            else
                FPaneFind[FFindPane]->FindNext(backward);
        });
        addAction(next);
    }

    QMenu* help = menuBar()->addMenu(QStringLiteral("Help"));
    Help2 = help->addAction(Icon("help"), QStringLiteral("Online Help"), this, Guarded(this, &TAppForm::Help2Click));
    Help2->setShortcut(Qt::Key_F1);
    help->addSeparator();
    UpdateNotifications1 = help->addAction(QStringLiteral("Update Notifications"), this,
                                           Guarded(this, &TAppForm::UpdateNotifications1Click));
    UpdateNotifications1->setCheckable(true);
    UpdateNotifications1->setChecked(true);
    UpdateNotifications1->setEnabled(false); // until the update check has finished
    help->addSeparator();
    SendFeedback1 = help->addAction(Icon("feedback"), QStringLiteral("Send &Feedback..."), this,
                                    Guarded(this, &TAppForm::SendFeedback1Click));
    About1 = help->addAction(Icon("about"), QStringLiteral("&About..."), this, Guarded(this, &TAppForm::About1Click));
}

void TAppForm::FormCreate(const QString& programFile, const QString& programFolder)
{
    FProgramFile = programFile;
    const core::TEXEVersionData version = core::GetEXEVersionData(programFile);
    CompanyName = version.CompanyName;
    ProductName = version.ProductName;
    AppVersion = QStringLiteral("%1.%2").arg(version.FixedFileVersion[0]).arg(version.FixedFileVersion[1]);
    AppTitle = CompanyName + QStringLiteral(" - ") + ProductName;
    setWindowTitle(AppTitle);
    AppDataPath = core::ChooseAppDataPath(programFolder, QString::fromStdString(platform::UserAppDataFolder()),
                                          CompanyName, ProductName);
    FSettingsIni = std::make_unique<core::IniFile>(AppDataPath + QStringLiteral("settings.ini"));
    if (const QString notice = FSettingsIni->Notice(); !notice.isEmpty())
        QTimer::singleShot(0, this, [this, notice] { ShowNotice(this, notice); }); // once the window is up
    FRunFolder = std::make_unique<platform::RunFolder>();
    HandOverPath = FRunFolder->Create(QFile::encodeName(AppDataPath).toStdString()) == 0
                       ? QFile::decodeName(QByteArray::fromStdString(FRunFolder->Path()))
                       : AppDataPath; // its writes fail there too, and say so

    setFont(StandInFont(11));

    auto* central = new QWidget;
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setChildrenCollapsible(false);
    Splitter1->setHandleWidth(3);
    Panel1 = BuildColumn(true);
    Panel2 = BuildColumn(false);
    Splitter1->addWidget(Panel1);
    Splitter1->addWidget(Panel2);
    v->addWidget(Splitter1, 1);
    auto* Panel4 = new QFrame;
    Panel4->setFrameShape(QFrame::HLine);
    Panel4->setFrameShadow(QFrame::Sunken);
    Panel4->setFixedHeight(2);
    v->addWidget(Panel4);
    v->addSpacing(2);
    auto* Panel3 = new QWidget;
    Panel3->setFixedHeight(60);
    auto* p3 = new QHBoxLayout(Panel3);
    p3->setContentsMargins(2, 0, 2, 2);
    ButtonCompare = new QPushButton(QStringLiteral("COMPARE"));
    ButtonCompare->setFont(StandInFont(16));
    ButtonCompare->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    p3->addWidget(ButtonCompare);
    v->addWidget(Panel3);
    setCentralWidget(central);
    auto* statusPanel = new QLabel;
    statusPanel->setFixedWidth(50);
    statusBar()->addWidget(statusPanel);

    FPaneFiles = new TPaneFiles(MemoLeft, MemoRight, this);
    FPaneFiles->SetDiskChangeBars(DiskChangeBars[0], DiskChangeBars[1]);
    connect(FPaneFiles, &TPaneFiles::SourcesChanged, this, &TAppForm::ShowSources);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now == MemoLeft || now == MemoRight)
            FSavePane = now == MemoRight ? 1 : 0;
    });
    setAcceptDrops(true); // two files dropped outside the panes fill both
    BuildMenus();
    // the menu bar's button for menus that do not fit shows only an arrow
    if (auto* more = menuBar()->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button")))
        more->setAccessibleName(QStringLiteral("More menus"));
    PopupMenu1 = BuildPaneMenu(MemoLeft);
    PopupMenu2 = BuildPaneMenu(MemoRight);
    connect(ButtonCompare, &QPushButton::clicked, this, Guarded(this, &TAppForm::ButtonCompareClick));
    connect(ButtonLoad1, &QPushButton::clicked, this, Guarded(this, &TAppForm::ButtonLoad1Click));
    connect(ButtonLoad2, &QPushButton::clicked, this, Guarded(this, &TAppForm::ButtonLoad2Click));
    connect(ButtonSave1, &QPushButton::clicked, this, Guarded(this, &TAppForm::ButtonSave1Click));
    connect(ButtonSave2, &QPushButton::clicked, this, Guarded(this, &TAppForm::ButtonSave2Click));
    connect(Button7, &QPushButton::clicked, this, Guarded(this, &TAppForm::Button7Click));
    connect(Button8, &QPushButton::clicked, this, Guarded(this, &TAppForm::Button8Click));
    connect(Splitter1, &QSplitter::splitterMoved, this, Guarded(this, &TAppForm::DugmeleriYenidenBoyutlandir));
    Splitter1->installEventFilter(this);

    FSettings = std::make_unique<core::CompareSettings>(*FSettingsIni);
    FRecent = std::make_unique<core::RecentComparisons>(*FSettingsIni);
    ShowOptions(FSettings->Options());
    connect(FSettings.get(), &core::CompareSettings::OptionsChanged, this,
            [this](const core::CompareOptions& options) { ShowOptions(options); });
    connect(FSettings.get(), &core::CompareSettings::ShowIgnoredChanged, this,
            [this](bool show) { ShowIgnored1->setChecked(show); });

    // the update check starts on the timer's first tick
    core::CheckSetup.AppTitle = AppTitle;
    core::CheckSetup.AppVersion = AppVersion;
    core::CheckSetup.CompanyName = CompanyName;
    core::CheckSetup.ProductName = ProductName;
    TimerChecker = new QTimer(this);
    TimerChecker->setInterval(1000);
    connect(TimerChecker, &QTimer::timeout, this, Guarded(this, &TAppForm::TimerCheckerTimer));
    TimerChecker->start();

    resize(478, 503 + menuBar()->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // room for a title bar, whose height is known only once shown
        const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight);
        resize(size().boundedTo(screen->availableGeometry().size() - QSize(0, titleBar)));
    }
    PlaceOnScreen(*this);
    Sifirla();

    RunGuarded(core::LoadLanguage); // an unreadable language file is reported; start-up goes on in English
}

TFormTextCompare* TAppForm::FormTextCompare() const
{
    return FResultWindows.empty() ? nullptr : FResultWindows.back().data();
}

void TAppForm::ShowSources()
{
    // the title names the loaded files
    const QString& first = FPaneFiles->SourceFile(0);
    const QString& second = FPaneFiles->SourceFile(1);
    // the label above a pane marks it too, with the name of its file
    for (int pane = 0; pane < 2; ++pane) {
        const QString& file = FPaneFiles->SourceFile(pane);
        QString text = QStringLiteral("Text #%1").arg(pane + 1);
        if (FPaneFiles->IsUnsaved(pane))
            text += QStringLiteral(" \u2014 *") + QFileInfo(file).fileName() + QStringLiteral(" (unsaved)");
        PaneLabels[pane]->setText(text);
        PaneLabels[pane]->setToolTip(file);
    }
    if (first.isEmpty() && second.isEmpty()) {
        setWindowTitle(AppTitle);
        return;
    }
    // a pane edited since its file was loaded or saved is marked with a "*"
    auto name = [this](int pane) {
        const QString& file = FPaneFiles->SourceFile(pane);
        const QString shown = file.isEmpty() ? QStringLiteral("Text #%1").arg(pane + 1) : QFileInfo(file).fileName();
        return FPaneFiles->IsUnsaved(pane) ? QStringLiteral("*") + shown : shown;
    };
    setWindowTitle(AppTitle + QStringLiteral(" - ") + name(0) + QStringLiteral(" \u2194 ") + name(1));
}

void TAppForm::OpenPaneFind(int pane)
{
    FFindPane = pane;
    FPaneFind[pane]->Open();
}

void TAppForm::Sifirla()
{
    MemoLeft->clear();
    MemoRight->clear();
    Label3->setText(QStringLiteral("Lines: 0"));
    Label4->setText(QStringLiteral("Lines: 0"));
}

void TAppForm::DugmeleriYenidenBoyutlandir()
{
    // the button rows span their whole column; the buttons' left margin is 2
    const QList<int> columns = Splitter1->sizes();
    SetLoadButtonWidths(columns.value(0), columns.value(1));
}

void TAppForm::SetLoadButtonWidths(int column1, int column2)
{
    ButtonLoad1->setMaximumWidth(std::max(0, (column1 - 3 * 2) / 2));
    ButtonLoad2->setMaximumWidth(std::max(0, (column2 - 3 * 2) / 2));
}

void TAppForm::MyMemo1Change()
{
    Label3->setText(QStringLiteral("Lines: ") + core::FormatLineCount(PaneLineCount(*MemoLeft)));
}

void TAppForm::MyMemo2Change()
{
    Label4->setText(QStringLiteral("Lines: ") + core::FormatLineCount(PaneLineCount(*MemoRight)));
}

bool TAppForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Splitter1 && event->type() == QEvent::Resize)
        FormResize();
    return QMainWindow::eventFilter(watched, event);
}

void TAppForm::FormResize()
{
    // every resize makes the two columns equal again, whatever the splitter was set to
    const int room = Splitter1->width() - Splitter1->handleWidth();
    Splitter1->setSizes({room / 2, room - room / 2});
    SetLoadButtonWidths(room / 2, room - room / 2);
}

void TAppForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FFittedWithFrame)
        return;
    FFittedWithFrame = true;
    // the window manager's frame is known only once the window is shown: a high scale factor
    // on a small screen can then leave the bottom edge below the screen
    QTimer::singleShot(0, this, [this] {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && !screen->availableGeometry().contains(frameGeometry()))
            PlaceOnScreen(*this);
    });
}

bool TAppForm::MayClose()
{
    QStringList names;
    for (int pane = 0; pane < 2; ++pane)
        if (FPaneFiles->IsUnsaved(pane))
            names << QFileInfo(FPaneFiles->SourceFile(pane)).fileName();
    if (names.isEmpty())
        return true;
    switch (AskUnsavedPanes(this, names)) {
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::Cancel:
        return false;
    case UnsavedAnswer::Save:
        break;
    }
    for (int pane = 0; pane < 2; ++pane) {
        if (!FPaneFiles->IsUnsaved(pane))
            continue;
        bool saved = false;
        RunGuarded([&] { saved = SaveText(pane); }); // a failed save is shown, and nothing closes
        if (!saved)
            return false;
    }
    return true;
}

bool TAppForm::SaveText(int pane)
{
    pane = pane == 0 ? 0 : 1;
    if (FPaneFiles->CanSaveBack(pane))
        return FPaneFiles->SaveBack(pane);
    const QString name = AskSaveFileName(this);
    if (name.isEmpty())
        return false;
    FPaneFiles->SaveAs(pane, name);
    return true;
}

int TAppForm::ClipboardPane() const
{
    // the window's focus: the pane that has it, or had it last while the window was left
    if (focusWidget() == MemoRight)
        return 0;
    if (MemoLeft->IsEmpty() && !MemoRight->IsEmpty())
        return 0;
    return 1;
}

void TAppForm::CompareWithClipboard1Click()
{
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty())
        throw std::runtime_error("The clipboard holds no text to compare.");
    FPaneFiles->PutText(ClipboardPane(), text);
    ButtonCompare->click();
}

void TAppForm::DropFiles(const QStringList& fileNames)
{
    for (qsizetype i = 0; i < std::min<qsizetype>(fileNames.size(), 2); ++i)
        FPaneFiles->Load(static_cast<int>(i), fileNames[i]);
}

void TAppForm::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TAppForm::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    if (files.isEmpty())
        return;
    event->acceptProposedAction();
    RunGuarded([&] { DropFiles(files); });
}

void TAppForm::FillRecentMenu()
{
    RecentComparisons1->clear();
    for (const auto& [first, second] : FRecent->Pairs()) {
        QAction* item = RecentComparisons1->addAction(QFileInfo(first).fileName() + QStringLiteral(" \u2194 ") +
                                                      QFileInfo(second).fileName());
        item->setToolTip(first + QLatin1Char('\n') + second);
        const QString a = first, b = second;
        connect(item, &QAction::triggered, this, [this, a, b] { RunGuarded([&] { OpenRecent(a, b); }); });
    }
    RecentComparisons1->setToolTipsVisible(true);
}

void TAppForm::OpenRecent(const QString& first, const QString& second)
{
    FPaneFiles->Load(0, first);
    FPaneFiles->Load(1, second);
    ButtonCompare->click();
}

void TAppForm::closeEvent(QCloseEvent* event)
{
    if (!MayClose()) {
        event->ignore();
        return;
    }
    QFile::remove(HandOverPath + QStringLiteral("temp1.txt"));
    QFile::remove(HandOverPath + QStringLiteral("temp2.txt"));
    // comparisons still running end now, so that the program can
    CancelComparisons();
    for (const auto& w : FResultWindows)
        if (w)
            w->hide();
    QMainWindow::closeEvent(event);
}

void TAppForm::keyPressEvent(QKeyEvent* event)
{
    // Esc on any control but the panes starts a comparison
    QWidget* focus = QApplication::focusWidget();
    if (event->key() == Qt::Key_Escape && focus != MemoLeft && focus != MemoRight) {
        ButtonCompare->click();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TAppForm::Clear1Click()
{
    Sifirla();
}

QMenu* TAppForm::BuildPaneMenu(TTextPane* pane)
{
    auto* menu = new QMenu(this);
    menu->addAction(Icon("clear"), QStringLiteral("Clear"), pane, &TTextPane::clear);
    menu->addSeparator();
    menu->addAction(Icon("cut"), QStringLiteral("Cut"), pane, &TTextPane::cut);
    menu->addAction(Icon("copy"), QStringLiteral("Copy"), pane, &TTextPane::copy);
    menu->addAction(Icon("paste"), QStringLiteral("Paste"), pane, &TTextPane::paste);
    menu->addAction(Icon("delete"), QStringLiteral("Delete"), pane, &TTextPane::RemoveSelectedText);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Select All"), pane, &TTextPane::selectAll);
    connect(pane, &QWidget::customContextMenuRequested, menu,
            [menu, pane](const QPoint& pos) { menu->popup(pane->viewport()->mapToGlobal(pos)); });
    return menu;
}

void TAppForm::LoadPane(int pane)
{
    const QString name = AskOpenFileName(this);
    if (name.isEmpty())
        return;
    // typing goes on in the pane, also after a failed load
    (pane == 0 ? static_cast<TTextPane*>(MemoLeft) : MemoRight)->setFocus();
    FPaneFiles->Load(pane, name); // the pane stays as it was when the file cannot be read
}

void TAppForm::SavePane(int pane)
{
    const QString name = AskSaveFileName(this);
    if (name.isEmpty())
        return;
    FPaneFiles->Save(pane, name);
}

void TAppForm::ButtonLoad1Click()
{
    LoadPane(0);
}

void TAppForm::ButtonLoad2Click()
{
    LoadPane(1);
}

void TAppForm::ButtonSave1Click()
{
    SavePane(0);
}

void TAppForm::ButtonSave2Click()
{
    SavePane(1);
}

void TAppForm::Button7Click()
{
    MemoLeft->paste(); // at the pane's caret, though the button has the focus
}

void TAppForm::Button8Click()
{
    MemoRight->paste();
}

void TAppForm::CancelComparisons()
{
    // each stops at its worker's next check; nobody waits for it here
    for (const auto& w : FResultWindows)
        if (w)
            w->CancelComparison();
}

void TAppForm::SwapTexts1Click()
{
    FPaneFiles->Swap(); // the names go with the texts
}

void TAppForm::Exit1Click()
{
    if (!MayClose())
        return;
    // ends at once: the hand-over files stay until a later close of the main window
    CancelComparisons();
    QApplication::exit(0);
}

void TAppForm::ResettoDefaults1Click()
{
    const QString message = core::Translate(QStringLiteral("Restart Application?"));
    const QString yes = core::Translate(QStringLiteral("Yes"));
    const QString no = core::Translate(QStringLiteral("No"));
    const QString title = core::Translate(QStringLiteral("Confirmation"));
    if (ShowCaptionedDialog(message, TMsgDlgType::mtConfirmation, QMessageBox::Yes | QMessageBox::No, {yes, no}, title,
                            this) != QMessageBox::Yes)
        return;
    CancelComparisons();
    QFile::remove(AppDataPath + QStringLiteral("settings.ini")); // a missing file is no error
    // the new instance comes up with the default options; a failed start is not reported
    platform::StartProgram(FProgramFile.toStdString());
    // ends at once: the hand-over files stay, as with File > Exit
    QApplication::exit(0);
}

void TAppForm::ShowOptions(const core::CompareOptions& options)
{
    // the menu shows the settings; it is never read back
    IgnoreCase1->setChecked(options.ignoreCase);
    IgnoreWhitespace1->setChecked(options.ignoreWhitespace);
    (options.algorithm == textdiff::algND ? DifferenceAlgorithm1 : SequenceComparisonAlgorithm1)->setChecked(true);
    for (const auto& [action, flag] : FOptionActions)
        action->setChecked(options.*flag);
    const auto on = [](const auto& filters) {
        return std::count_if(filters.begin(), filters.end(), [](const auto& f) { return f.enabled; });
    };
    const auto filters = on(options.lineFilters) + on(options.substitutions);
    Filters1->setText(filters ? QStringLiteral("Filters (%1 on)...").arg(filters) : QStringLiteral("Filters..."));
    ShowIgnored1->setChecked(FSettings->ShowIgnored());
}

void TAppForm::Filters1Click()
{
    TFilterDialog dialog(FSettings->Options().lineFilters, FSettings->Options().substitutions, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    core::CompareOptions options = FSettings->Options();
    options.lineFilters = dialog.LineFilters();
    options.substitutions = dialog.Substitutions();
    FSettings->SetOptions(options);
}

void TAppForm::IgnoreCase1Click()
{
    FSettings->SetIgnoreCase(!FSettings->Options().ignoreCase);
}

void TAppForm::IgnoreWhitespace1Click()
{
    FSettings->SetIgnoreWhitespace(!FSettings->Options().ignoreWhitespace);
    Sifirla();
}

void TAppForm::DifferenceAlgorithm1Click()
{
    FSettings->SetAlgorithm(textdiff::algND);
}

void TAppForm::SequenceComparisonAlgorithm1Click()
{
    FSettings->SetAlgorithm(textdiff::algNP);
}

void TAppForm::Help2Click()
{
    try {
        platform::ShellOpen(core::OnlineHelpAddress(QString::fromUtf8(core::ServiceHost), ProductName).toStdString());
    } catch (...) { // online help never reports an error
    }
}

void TAppForm::TimerCheckerTimer()
{
    if (!core::CheckerStarted) {
        core::CheckerStarted = true;
        core::StartUpdateCheck();
        return;
    }
    if (!core::IsCheckFinished())
        return;
    TimerChecker->stop(); // for good
    UpdateNotifications1->setEnabled(true);
    if (core::ShowUpdateValue == 0)
        UpdateNotifications1->setChecked(false);
    if (core::UpdateNoticeDue)
        FNewVer = std::make_unique<TNewVer>(ProductName, core::NewVersion, core::DownloadUrl,
                                            QString::fromUtf8(core::ServiceHost), this);
}

void TAppForm::UpdateNotifications1Click()
{
    // the action has already toggled its check mark
    if (UpdateNotifications1->isChecked())
        core::EnableUpdateNotifications();
    else
        core::DisableUpdateNotifications();
}

void TAppForm::SendFeedback1Click()
{
    auto* form = new TFeedbackForm(ProductName, AppTitle, AppVersion, QString::fromUtf8(core::ServiceHost),
                                   this); // frees itself
    form->exec();
}

void TAppForm::About1Click()
{
    // a new window each time, shown modally; it frees itself when it closes
    auto* box = new TAboutBox(ProductName, AppVersion, QString::fromUtf8(core::ServiceHost), this);
    box->exec();
}

namespace {

[[noreturn]] void ThrowRunFolderError(int error)
{
    throw std::runtime_error(QStringLiteral("The folder for the compared texts, %1, is no longer this program's own "
                                            "(%2): nothing was compared.")
                                 .arg(HandOverPath, QString::fromLocal8Bit(std::strerror(error)))
                                 .toStdString());
}

} // namespace

// The texts go through this copy's own folder: one replaced or opened to others since the start
// is neither written to nor read from (0, or the error number).
int TAppForm::RunFolderError() const
{
    // without a folder of its own the hand-over writes refuse a folder that is not private
    return FRunFolder->Path().empty() ? 0 : FRunFolder->Verify();
}

void TAppForm::ButtonCompareClick()
{
    if (const int error = RunFolderError(); error != 0)
        ThrowRunFolderError(error);
    if (!FPaneFiles->SourceFile(0).isEmpty() && !FPaneFiles->SourceFile(1).isEmpty())
        RunGuarded([&] { FRecent->Add(FPaneFiles->SourceFile(0), FPaneFiles->SourceFile(1)); });
    auto* form = new TFormTextCompare;
    const TFormTextCompare* previous = FormTextCompare();
    FResultWindows.emplace_back(form);
    form->UseSettings(*FSettings);
    // the files' formats as their loads found them: the files are not read again here
    form->SetSourceNames(FPaneFiles->SourceFile(0), FPaneFiles->SourceFile(1), FPaneFiles->SourceFormat(0),
                         FPaneFiles->SourceFormat(1));
    form->PlaceAfter(previous && previous->isVisible() ? previous : nullptr);
    form->Actions()->SetPanes(MemoLeft, MemoRight); // copies across go into the panes
    form->SavePanes = [this] {                      // the result window's Ctrl+S: every changed pane from a file
        for (int pane = 0; pane < 2; ++pane)
            if (FPaneFiles->IsUnsaved(pane))
                SaveText(pane);
    };
    // what the files will hold, at hand already when the panes' bytes are it: compared on the
    // worker while the files are written, not read back
    std::optional<std::array<core::LinedText, 2>> texts = FPaneFiles->HandOverTexts();
    if (texts)
        form->CompareHandedTexts(std::move((*texts)[0]), std::move((*texts)[1]));
    FPaneFiles->WriteHandOverFiles(HandOverPath);
    if (const int error = RunFolderError(); error != 0) { // replaced while they were written: not read back
        FResultWindows.pop_back();
        delete form;
        ThrowRunFolderError(error);
    }
    if (!texts)
        form->OpenFiles(HandOverPath + QStringLiteral("temp1.txt"), HandOverPath + QStringLiteral("temp2.txt"));
    // shown before it compares (or while it compares), so that a long comparison can show its
    // progress and be cancelled or closed
    form->show();
    if (!texts)
        form->CompareNow();
}

void TAppForm::OpenFiles(const QStringList& fileNames)
{
    LoadedPaneTextReads reads(fileNames);
    OpenFiles(fileNames, reads);
}

void TAppForm::OpenFiles(const QStringList& fileNames, LoadedPaneTextReads& reads)
{
    const bool loaded = FPaneFiles->OpenFiles(fileNames, reads);
    if (fileNames.size() == 2 && loaded)
        ButtonCompare->click();
}
