#include "textcompareform.h"

#include "FollowEdits.h"
#include "IdenticalNote.h"
#include "LineEditor.h"
#include "LineupTools.h"
#include "OverviewStrip.h"
#include "ResultActions.h"
#include "ResultGridDelegate.h"
#include "ResultModel.h"
#include "ResultPrint.h"
#include "ResultView.h"
#include "SourceNames.h"
#include "WrapRows.h"
#include "core/compare/ChangeBlocks.h"
#include "core/compare/CompareSettings.h"
#include "core/compare/ComparisonRun.h"
#include "core/compare/FileFacts.h"
#include "core/compare/LineFilters.h"
#include "core/files/TextFile.h"
#include "platform/CodePage.h"
#include "ui/FindBar.h"
#include "ui/FlowLayout.h"
#include "ui/ScreenPlacement.h"
#include "ui/SlotGuard.h"
#include "ui/StandInFont.h"
#include "ui/dialogs/FilterDialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <future>
#include <optional>

using namespace textdiff;

// ---------------------------------------------------------------- window

TFormTextCompare::TFormTextCompare(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Text Compare"));
    resize(736, 418);
    setFont(StandInFont(11));

    // the design's row of controls; the list box gives way when the window is narrow, and on a
    // narrower one (a small screen at a large scale) the row wraps
    auto* Panel1 = new QWidget(this);
    Button1 = new QPushButton(QStringLiteral("Previous"), Panel1);
    Button2 = new QPushButton(QStringLiteral("Next"), Panel1);
    CheckBoxIgnoreCase = new QCheckBox(QStringLiteral("Ignore Case"), Panel1);
    CheckBoxIgnoreWhiteSpace = new QCheckBox(QStringLiteral("Ignore Whitespace"), Panel1);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->addItems({QStringLiteral("Sequence Comparison Algorithm"), QStringLiteral("Difference Algorithm")});
    ComboBox1->setMinimumWidth(80);
    ComboBox1->setMaximumWidth(209);
    ComboBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (QPushButton* b : {Button1, Button2}) {
        b->setFixedSize(100, 35);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    auto* row1 = new TFlowLayout(Panel1, 0, 0);
    row1->setContentsMargins(3, 3, 3, 3);
    row1->addWidget(Button1);
    row1->addWidget(Button2);
    row1->addSpacing(29);
    row1->addWidget(CheckBoxIgnoreCase);
    row1->addSpacing(6);
    row1->addWidget(CheckBoxIgnoreWhiteSpace);
    row1->addSpacing(15);
    row1->addWidget(ComboBox1);

    // a second row for how the comparison is shown
    auto* Panel2 = new QWidget(this);
    CheckBoxShowLineChanges = new QCheckBox(QStringLiteral("Show changes within lines"), Panel2);
    CheckBoxShowLineChanges->setChecked(true);
    CheckBoxByWord = new QCheckBox(QStringLiteral("By words"), Panel2);
    CheckBoxWrapLines = new QCheckBox(QStringLiteral("Wrap lines"), Panel2);
    CheckBoxHideUnchanged = new QCheckBox(QStringLiteral("Hide unchanged lines"), Panel2);
    ButtonFind = new QPushButton(QStringLiteral("Find..."), Panel2);
    // wraps onto a further row when the window is narrow (a small screen, a large scale)
    auto* row2 = new TFlowLayout(Panel2, 14, 2);
    row2->setContentsMargins(6, 0, 3, 3);
    for (QWidget* w : {static_cast<QWidget*>(CheckBoxShowLineChanges), static_cast<QWidget*>(CheckBoxByWord),
                       static_cast<QWidget*>(CheckBoxWrapLines), static_cast<QWidget*>(CheckBoxHideUnchanged),
                       static_cast<QWidget*>(ButtonFind)})
        row2->addWidget(w);

    // a third row: the further comparison options and how ignored differences show
    auto* Panel3 = new QWidget(this);
    CheckBoxIgnoreTrailingSpace = new QCheckBox(QStringLiteral("Ignore Whitespace at Line End"), Panel3);
    CheckBoxIgnoreSpaceChange = new QCheckBox(QStringLiteral("Ignore Amount of Whitespace"), Panel3);
    CheckBoxIgnoreTabExpansion = new QCheckBox(QStringLiteral("Ignore Tab Expansion"), Panel3);
    CheckBoxIgnoreBlankLines = new QCheckBox(QStringLiteral("Ignore Blank Lines"), Panel3);
    CheckBoxCompareLineEnds = new QCheckBox(QStringLiteral("Compare Line Ends"), Panel3);
    ButtonFilters = new QPushButton(QStringLiteral("Filters..."), Panel3);
    CheckBoxShowIgnored = new QCheckBox(QStringLiteral("Show ignored differences"), Panel3);
    CheckBoxShowIgnored->setChecked(true);
    LabelIgnoredLegend = new QLabel(Panel3);
    LabelIgnoredLegend->setTextFormat(Qt::RichText);
    LabelIgnoredLegend->hide();
    CheckBoxIgnoreTrailingSpace->setToolTip(QStringLiteral("Lines that differ only in white space at their end match"));
    CheckBoxIgnoreSpaceChange->setToolTip(
        QStringLiteral("Every run of white space counts as one space, none at line end"));
    CheckBoxIgnoreTabExpansion->setToolTip(
        QStringLiteral("A tab matches the spaces up to the next multiple of 8 columns"));
    CheckBoxIgnoreBlankLines->setToolTip(QStringLiteral("A block of changes whose lines are all blank is ignored"));
    CheckBoxCompareLineEnds->setToolTip(
        QStringLiteral("Lines that differ only in their line end (LF, CR LF, CR, none) are modified"));
    ButtonFilters->setToolTip(QStringLiteral("Line filters and substitution filters"));
    CheckBoxShowIgnored->setToolTip(
        QStringLiteral("Draw ignored differences in their own quiet style, or as unchanged lines"));
    auto* row3 = new TFlowLayout(Panel3, 14, 2);
    row3->setContentsMargins(6, 0, 3, 3);
    for (QWidget* w :
         {static_cast<QWidget*>(CheckBoxIgnoreTrailingSpace), static_cast<QWidget*>(CheckBoxIgnoreSpaceChange),
          static_cast<QWidget*>(CheckBoxIgnoreTabExpansion), static_cast<QWidget*>(CheckBoxIgnoreBlankLines),
          static_cast<QWidget*>(CheckBoxCompareLineEnds), static_cast<QWidget*>(ButtonFilters),
          static_cast<QWidget*>(CheckBoxShowIgnored), static_cast<QWidget*>(LabelIgnoredLegend)})
        row3->addWidget(w);

    FComparison = std::make_shared<core::TextComparison>();
    FRunner = new core::ComparisonRun(FComparison, this);
    connect(FRunner, &core::ComparisonRun::Finished, this,
            [this](bool compared) { RunGuarded([&] { RunFinished(compared); }); });
    FModel = new TResultModel(FComparison, this);
    ResultGrid = new QTableView(this);
    ResultGrid->setModel(FModel);
    FDelegate = new TResultGridDelegate(ResultGrid);
    ResultGrid->setItemDelegate(FDelegate);
    ResultGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // the line columns scroll on their own
    ResultGrid->setMouseTracking(true);
    ResultGrid->horizontalHeader()->hide();
    ResultGrid->verticalHeader()->hide();
    ResultGrid->setShowGrid(false);
    ResultGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultGrid->setWordWrap(false);
    ResultGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ResultGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ResultGrid->verticalHeader()->setDefaultSectionSize(17);
    ResultGrid->horizontalHeader()->setMinimumSectionSize(1);
    ResultGrid->setColumnWidth(0, 40);
    ResultGrid->setColumnWidth(2, 40);
    QFont gridFont(QStringLiteral("Liberation Mono")); // metrics of Courier New
    gridFont.setStyleHint(QFont::Monospace);
    gridFont.setPixelSize(12);
    ResultGrid->setFont(gridFont);
    ResultGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    Copy1 = PopupMenu1->addAction(QStringLiteral("Copy"), this, Guarded(this, &TFormTextCompare::Copy1Click));
    connect(ResultGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ResultGrid->viewport()->mapToGlobal(pos)); });

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(StatusBar1);
        panel->setMinimumWidth(100); // wider for a long count, never cut
        StatusBar1->addWidget(panel);
    }
    StatusIgnored = new QLabel(StatusBar1);
    StatusIgnored->setMinimumWidth(100);
    StatusBar1->addWidget(StatusIgnored);
    StatusIgnored->hide();
    ProgressBar1 = new QProgressBar(StatusBar1);
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setFixedWidth(160);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), StatusBar1);
    ButtonCancel->setCursor(Qt::ArrowCursor); // clickable while the rest of the window is busy
    StatusBar1->addPermanentWidget(ProgressBar1);
    StatusBar1->addPermanentWidget(ButtonCancel);
    ProgressBar1->hide();
    ButtonCancel->hide();
    connect(ButtonCancel, &QPushButton::clicked, this, Guarded(this, &TFormTextCompare::ButtonCancelClick));

    FView = new TResultView(ResultGrid, FModel, FDelegate, this);
    FLineup = new TLineupTools(this, ResultGrid, FModel, FView);
    row2->addWidget(FLineup->CheckBoxDetectMoves);
    row2->addWidget(FLineup->CheckBoxLists);
    row2->addWidget(FLineup->CheckBoxOneColumn);
    connect(FLineup->CheckBoxDetectMoves, &QCheckBox::toggled, this,
            Guarded(this, &TFormTextCompare::ViewSettingClick));
    auto* gridRow = new QHBoxLayout;
    gridRow->setSpacing(0);
    gridRow->addWidget(ResultGrid, 1);
    gridRow->addWidget(FLineup->ListView, 1);
    gridRow->addWidget(FLineup->InlineView, 1);
    gridRow->addWidget(FView->Overview);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Panel2);
    layout->addWidget(Panel3);
    LabelFileFacts = new QLabel(this);
    LabelFileFacts->setWordWrap(true);
    LabelFileFacts->setContentsMargins(6, 0, 3, 3);
    LabelFileFacts->hide();
    layout->addWidget(LabelFileFacts);
    LabelFilterNote = new QLabel(this);
    LabelFilterNote->setWordWrap(true);
    LabelFilterNote->setContentsMargins(6, 0, 3, 3);
    LabelFilterNote->setStyleSheet(QStringLiteral("color: #c00000;"));
    LabelFilterNote->hide();
    layout->addWidget(LabelFilterNote);
    layout->addWidget(FView->FindBar);
    layout->addLayout(gridRow, 1);
    layout->addWidget(FView->HorzScrollBar);
    layout->addWidget(StatusBar1);
    resize(736, 418 + Panel2->sizeHint().height() + Panel3->sizeHint().height());

    connect(Button1, &QPushButton::clicked, this, Guarded(this, &TFormTextCompare::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Guarded(this, &TFormTextCompare::Button2Click));
    // like a VCL check box, a change from code fires the handler too (SetOptions does not)
    connect(CheckBoxIgnoreCase, &QCheckBox::toggled, this, Guarded(this, &TFormTextCompare::CheckBoxIgnoreCaseClick));
    connect(CheckBoxIgnoreWhiteSpace, &QCheckBox::toggled, this,
            Guarded(this, &TFormTextCompare::CheckBoxIgnoreWhiteSpaceClick));
    connect(ComboBox1, &QComboBox::activated, this, Guarded(this, &TFormTextCompare::ComboBox1Change));
    connect(CheckBoxShowLineChanges, &QCheckBox::toggled, this,
            Guarded(this, &TFormTextCompare::CheckBoxShowLineChangesClick));
    for (QCheckBox* box : {CheckBoxIgnoreSpaceChange, CheckBoxIgnoreTrailingSpace, CheckBoxIgnoreTabExpansion,
                           CheckBoxIgnoreBlankLines, CheckBoxCompareLineEnds})
        connect(box, &QCheckBox::toggled, this, Guarded(this, &TFormTextCompare::Recompare));
    connect(ButtonFilters, &QPushButton::clicked, this, Guarded(this, &TFormTextCompare::ButtonFiltersClick));
    connect(CheckBoxShowIgnored, &QCheckBox::toggled, this, Guarded(this, &TFormTextCompare::CheckBoxShowIgnoredClick));

    // Keys: F7 and Shift+F7 step through the changes, Ctrl+C copies the selected row. Nothing
    // else in the window uses them (the grid's own Ctrl+C copied a single cell).
    auto addKey = [this](const QKeySequence& key, QPushButton* button, const QString& tip) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, button, &QPushButton::click); // nothing while disabled
        addAction(action);
        button->setToolTip(tip.arg(key.toString(QKeySequence::NativeText)));
    };
    addKey(QKeySequence(Qt::SHIFT | Qt::Key_F7), Button1, QStringLiteral("Previous block of changes (%1)"));
    addKey(QKeySequence(Qt::Key_F7), Button2, QStringLiteral("Next block of changes (%1)"));
    // the second row's choices, each with a key
    auto addChoice = [this](const QKeySequence& key, QAbstractButton* box, const QString& tip) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, box, &QAbstractButton::click);
        addAction(action);
        box->setToolTip(tip.arg(key.toString(QKeySequence::NativeText)));
    };
    addChoice(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W), CheckBoxByWord,
              QStringLiteral("Mark changed words whole instead of single characters (%1)"));
    addChoice(QKeySequence(Qt::CTRL | Qt::Key_L), CheckBoxWrapLines,
              QStringLiteral("Wrap long lines; a row is as tall as its longer side (%1)"));
    addChoice(QKeySequence(Qt::CTRL | Qt::Key_H), CheckBoxHideUnchanged,
              QStringLiteral("Fold runs of unchanged lines, keeping 3 lines around each change (%1)"));
    addChoice(QKeySequence::Find, ButtonFind,
              QStringLiteral("Find in the comparison (%1; F3 next, Shift+F3 previous)"));
    CheckBoxShowLineChanges->setToolTip(QStringLiteral("Mark what changed inside modified lines"));
    for (QCheckBox* box : {CheckBoxByWord, CheckBoxWrapLines, CheckBoxHideUnchanged})
        connect(box, &QCheckBox::toggled, this, Guarded(this, &TFormTextCompare::ViewSettingClick));
    connect(ButtonFind, &QPushButton::clicked, FView, &TResultView::OpenFind);
    auto addFindKey = [this](const QKeySequence& key, bool backward) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, backward] { FView->FindNext(backward); });
        addAction(action);
    };
    addFindKey(QKeySequence(Qt::Key_F3), false);
    addFindKey(QKeySequence(Qt::SHIFT | Qt::Key_F3), true);
    // a folded row opens on a click (or Enter, TResultView)
    connect(ResultGrid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            FView->OpenFold(index.row());
    });

    Copy1->setShortcut(QKeySequence::Copy);
    Copy1->setShortcutVisibleInContextMenu(true);
    addAction(Copy1);
    auto* save = new QAction(this);
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, [this] {
        RunGuarded([this] {
            if (SavePanes)
                SavePanes();
        });
    });
    addAction(save);

    ResultGrid->viewport()->installEventFilter(this);
    PlaceOnScreen(*this);
    FProgressTimer = new QTimer(this);
    FProgressTimer->setInterval(50);
    connect(FProgressTimer, &QTimer::timeout, this, Guarded(this, &TFormTextCompare::ShowProgress));
    FActions = new TResultActions(this);
    FActions->AddToMenu(PopupMenu1);
    FFollow = new TFollowEdits(this);
    connect(FFollow->CheckBox, &QCheckBox::toggled, this, Guarded(this, &TFormTextCompare::ViewSettingClick));
    FLineEditor = new TLineEditor(this);
    FPrint = new TResultPrint(this);
    FPrint->AddToMenu(PopupMenu1);
    FIdentical = new TIdenticalNote(this);
    FLineup->AddToMenu(PopupMenu1);
}

TFormTextCompare::~TFormTextCompare()
{
    // a run still going on stops at its next check and frees its data itself
    CancelComparison();
    // their event filters watch the grid, which goes before them
    delete FLineEditor;
    delete FIdentical;
}

bool TFormTextCompare::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ResultGrid->viewport() && event->type() == QEvent::Resize)
        FormResize();
    return QWidget::eventFilter(watched, event);
}

void TFormTextCompare::FormResize()
{
    // the number columns fit the largest line number, 40 pixels at least; the line columns
    // share the rest
    const qsizetype lines = std::max(FComparison->Text(0).Count(), FComparison->Text(1).Count());
    const int digits = ResultGrid->fontMetrics().horizontalAdvance(QString::number(std::max<qsizetype>(lines, 1)));
    const int number = std::max(40, digits + 8);
    ResultGrid->setColumnWidth(0, number);
    ResultGrid->setColumnWidth(2, number);
    const int w = (ResultGrid->viewport()->width() - 2 * number) / 2;
    ResultGrid->setColumnWidth(1, std::max(w, 1));
    ResultGrid->setColumnWidth(3, std::max(w, 1));
    FView->ColumnsResized();
}

void TFormTextCompare::closeEvent(QCloseEvent* event)
{
    // the window cannot be shown again: a running comparison ends and the texts, numbers and
    // records go (once the run has returned)
    hide();
    event->ignore();
    FClosed = true;
    if (Comparing())
        CancelComparison(); // the window goes when the worker has let go of its data
    else
        Discard();
}

void TFormTextCompare::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && Comparing()) {
        CancelComparison();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFormTextCompare::ReleaseData()
{
    FComparison->Clear();
    ClearResults();
}

void TFormTextCompare::Discard()
{
    // a closed window is never shown again: it goes whole, with what the grid, its header and the
    // reading aids keep for every row, not only the texts and records
    ReleaseData();
    deleteLater();
}

void TFormTextCompare::CancelComparison()
{
    FRunner->Cancel();
}

void TFormTextCompare::ButtonCancelClick()
{
    if (Comparing())
        CancelComparison();
    else
        Recompare(); // "Compare" after a cancel
}

void TFormTextCompare::ShowProgress()
{
    // a comparison that takes longer than half a second shows how far it has got
    if (!Comparing() || FRunner->Elapsed() < ProgressDelayMs)
        return;
    if (ProgressBar1->isHidden()) {
        ButtonCancel->setText(QStringLiteral("Cancel"));
        ProgressBar1->show();
        ButtonCancel->show();
    }
    const int value = FRunner->Progress();
    if (value > ProgressBar1->value()) // an estimate that grew never moves the bar back
        ProgressBar1->setValue(value);
}

void TFormTextCompare::SetOptions(const core::CompareOptions& options)
{
    const QSignalBlocker blockCase(CheckBoxIgnoreCase), blockSpace(CheckBoxIgnoreWhiteSpace);
    const QSignalBlocker b1(CheckBoxIgnoreSpaceChange), b2(CheckBoxIgnoreTrailingSpace), b3(CheckBoxIgnoreTabExpansion),
        b4(CheckBoxIgnoreBlankLines), b5(CheckBoxCompareLineEnds);
    CheckBoxIgnoreCase->setChecked(options.ignoreCase);
    CheckBoxIgnoreWhiteSpace->setChecked(options.ignoreWhitespace);
    ComboBox1->setCurrentIndex(options.algorithm == algND ? 1 : 0);
    CheckBoxIgnoreSpaceChange->setChecked(options.ignoreSpaceChange);
    CheckBoxIgnoreTrailingSpace->setChecked(options.ignoreTrailingSpace);
    CheckBoxIgnoreTabExpansion->setChecked(options.expandTabs);
    CheckBoxIgnoreBlankLines->setChecked(options.ignoreBlankLines);
    CheckBoxCompareLineEnds->setChecked(options.compareLineEnds);
    // a filter that does not compile (settings.ini edited by hand) is turned off, and said so:
    // nothing is compared with it
    core::CompareOptions usable = options;
    QStringList broken;
    for (core::LineFilter& f : usable.lineFilters)
        if (f.enabled)
            if (const auto e = core::CheckPattern(f.pattern)) {
                f.enabled = false;
                broken << QString::fromStdString(e->what());
            }
    for (core::SubstitutionFilter& f : usable.substitutions)
        if (f.enabled)
            if (const auto e = core::CheckSubstitution(f.pattern, f.replacement)) {
                f.enabled = false;
                broken << QString::fromStdString(e->what());
            }
    LabelFilterNote->setText(QStringLiteral("A filter was turned off: ") + broken.join(QStringLiteral("; ")));
    LabelFilterNote->setVisible(!broken.isEmpty());
    FLineFilters = usable.lineFilters;
    FSubstitutions = usable.substitutions;
    FComparison->SetOptions(usable);
}

void TFormTextCompare::ShowIgnoredLegend()
{
    // a swatch in the ignored rows' style beside the words, when there are ignored differences
    const bool some = FModel->Compared() && !FComparison->Ignored().Empty();
    LabelIgnoredLegend->setVisible(some);
    if (!some)
        return;
    const bool dark = IsDarkPalette(palette());
    const QColor fill = IgnoredFillColor(ckModify, dark), text = IgnoredTextColor(dark);
    LabelIgnoredLegend->setText(QStringLiteral("<span style=\"background:%1; color:%2\">&nbsp;ignored&nbsp;</span>"
                                               " not counted, skipped by Previous and Next")
                                    .arg(fill.name(), text.name()));
}

void TFormTextCompare::ClearResults()
{
    FModel->SetEmpty();
    for (QLabel* panel : StatusPanels)
        panel->clear();
    StatusIgnored->clear();
    StatusIgnored->hide();
    LabelIgnoredLegend->hide();
    if (FIdentical)
        FIdentical->Clear();
    if (FLineup)
        FLineup->ComparisonShown(false);
}

namespace {

std::optional<core::LinedText> ReadCompared(const QString& filename)
{
    return core::ReadComparedFile(filename.toStdString(), platform::AnsiCodePage().c_str());
}

} // namespace

void TFormTextCompare::OpenFile(const QString& filename, int side)
{
    std::optional<core::LinedText> texts[2];
    texts[side] = ReadCompared(filename);
    if (texts[side])
        ShowTexts(texts);
}

void TFormTextCompare::OpenFiles(const QString& filename1, const QString& filename2)
{
    // the two files are independent: the second is read on a thread of its own
    auto second = std::async(std::launch::async, ReadCompared, filename2);
    std::optional<core::LinedText> texts[2];
    texts[0] = ReadCompared(filename1);
    texts[1] = second.get();
    ShowTexts(texts);
}

void TFormTextCompare::CompareHandedTexts(core::LinedText text1, core::LinedText text2)
{
    if (Comparing()) { // as CompareNow would: the texts wait for the run going on to end
        FollowTexts(std::move(text1), std::move(text2));
        return;
    }
    // the run first: what ShowTexts does after it reads nothing of the comparison but its texts
    ClearResults();
    FComparison->SetText(0, std::move(text1));
    FComparison->SetText(1, std::move(text2));
    CompareNow();
    FModel->SetCompared(false);
    FormResize();
    FView->TextsChanged();
}

void TFormTextCompare::ShowTexts(std::optional<core::LinedText> (&texts)[2])
{
    // each text read replaces its side, uncompared
    for (int side = 0; side < 2; ++side) {
        if (!texts[side])
            continue;
        ClearResults();
        FComparison->SetText(side, std::move(*texts[side]));
    }
    FModel->SetCompared(false);
    FormResize();
    FView->TextsChanged();
}

bool TFormTextCompare::CompareTexts(core::LinedText text1, core::LinedText text2)
{
    if (Comparing())
        return false;
    std::optional<core::LinedText> texts[2] = {std::move(text1), std::move(text2)};
    ShowTexts(texts);
    CompareNow();
    return true;
}

void TFormTextCompare::FollowTexts(std::optional<core::LinedText> text1, std::optional<core::LinedText> text2)
{
    // kept until the comparison is back in this window's hands; a later call replaces them
    if (text1)
        FPendingTexts[0] = std::move(text1);
    if (text2)
        FPendingTexts[1] = std::move(text2);
    if (Comparing()) {
        CompareNow(); // takes them when the cancelled run has ended
        return;
    }
    ShowTexts(FPendingTexts);
    for (auto& text : FPendingTexts)
        text.reset();
    Recompare();
}

void TFormTextCompare::OpenFile1(const QString& filename)
{
    OpenFile(filename, 0);
}

void TFormTextCompare::OpenFile2(const QString& filename)
{
    OpenFile(filename, 1);
}

void TFormTextCompare::SetBusy(bool busy)
{
    // while the worker compares, nothing here may change its data; the other windows stay
    // usable, so the busy cursor is this window's only
    for (QWidget* w :
         {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(CheckBoxIgnoreCase),
          static_cast<QWidget*>(CheckBoxIgnoreWhiteSpace), static_cast<QWidget*>(CheckBoxShowLineChanges),
          static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(ResultGrid)})
        w->setEnabled(!busy);
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void TFormTextCompare::CompareNow()
{
    if (Comparing()) { // the old run ends first; the new one starts, as Recompare, when it has
        FRunner->Start([this] {
            if (FPendingTexts[0] || FPendingTexts[1]) { // the texts that follow the panes
                ShowTexts(FPendingTexts);
                for (auto& text : FPendingTexts)
                    text.reset();
            }
            ApplyShownOptions();
            PrepareRun();
        });
        return;
    }
    if (FComparison->Text(0).Count() == 0 || FComparison->Text(1).Count() == 0)
        return;
    PrepareRun();
    FRunner->Start();
    ShowProgress();
    FProgressTimer->start();
}

void TFormTextCompare::PrepareRun()
{
    // a text the options need as UTF-16 is decoded here, not under the listing on the worker
    FComparison->PrepareTexts();
    SetBusy(true);
    StatusBar1->clearMessage();
    ProgressBar1->hide();
    ProgressBar1->setValue(0);
}

void TFormTextCompare::RunFinished(bool compared)
{
    // on the window's thread, once the worker has let go of the comparison
    FProgressTimer->stop();
    ProgressBar1->hide();
    SetBusy(false);
    if (FClosed)
        Discard(); // closed while it ran
    else
        ShowResult(compared);
    emit ComparisonFinished();
    if (const std::exception_ptr error = FRunner->Error())
        std::rethrow_exception(error);
}

void TFormTextCompare::ShowResult(bool done)
{
    if (!done) {
        // cancelled (or failed): the texts stay side by side and can be compared again
        FModel->SetCompared(false);
        ButtonCancel->setText(QStringLiteral("Compare"));
        ButtonCancel->setVisible(FComparison->Text(0).Count() > 0);
        StatusBar1->showMessage(QStringLiteral("The comparison was cancelled."));
        FLineup->ComparisonShown(false);
        return;
    }
    ButtonCancel->hide();
    FModel->SetCompared(true);
    const TDiffStats s = FComparison->CountedStats(); // ignored differences are not counted
    StatusPanels[0]->setText(QStringLiteral(" Matches: %1").arg(s.matches));
    StatusPanels[1]->setText(QStringLiteral(" Modifies: %1").arg(s.modifies));
    StatusPanels[2]->setText(QStringLiteral(" Adds: %1").arg(s.adds));
    StatusPanels[3]->setText(QStringLiteral(" Deletes: %1").arg(s.deletes));
    const std::size_t ignored = FComparison->Ignored().RecordCount();
    StatusIgnored->setText(QStringLiteral(" Ignored: %1").arg(ignored));
    StatusIgnored->setVisible(ignored > 0);
    ShowIgnoredLegend();
    // row 1 selected, so that the user sees where Next starts
    ResultGrid->scrollToTop();
    SelectRow(0);
    FIdentical->Update();
    if (!FShownOnce) {
        // a new window: the keyboard in the grid, on the first change (arrow keys and F7 at once)
        FShownOnce = true;
        const auto& records = FComparison->Records();
        if (!records.empty() && records.front().Kind == ckNone)
            if (const auto first = core::NextChange(records, 0); first && records[*first].Kind != ckNone) {
                // as F7 would go there: in view, its changed part too
                const int row = FModel->RowOfItem(static_cast<int>(*first));
                FView->ScrollRowIntoView(row, false);
                SelectRow(row);
                FView->ScrollToFirstChange(row);
            }
        ResultGrid->setFocus(Qt::OtherFocusReason);
    }
    FLineup->ComparisonShown(true);
}

int TFormTextCompare::CurrentRow() const
{
    return FView->CurrentRow();
}

void TFormTextCompare::SelectRow(int row)
{
    FView->SelectRow(row);
}

// Previous and Next walk the records (core::PreviousChange, core::NextChange), folded or not;
// the row shown for a record is a fold's row while its lines are folded.
void TFormTextCompare::Button1Click()
{
    if (FLineup->StepOneColumn(true))
        return;
    const int item = FModel->ItemOfRow(CurrentRow());
    if (item < 0 || !FModel->Compared())
        return;
    const auto r =
        core::PreviousChange(FComparison->Records(), static_cast<std::size_t>(item), &FComparison->Ignored());
    if (!r)
        return;
    const int row = FModel->RowOfItem(static_cast<int>(*r));
    FView->ScrollRowIntoView(row, true);
    SelectRow(row);
    FView->ScrollToFirstChange(row);
}

void TFormTextCompare::Button2Click()
{
    if (FLineup->StepOneColumn(false))
        return;
    const int current = CurrentRow();
    const int item = FModel->ItemOfRow(current);
    if (item < 0 || !FModel->Compared())
        return;
    // a fold's lines are all alike: Next goes on from its last
    const int from = item + std::max(0, FModel->FoldCount(current) - 1);
    const auto r = core::NextChange(FComparison->Records(), static_cast<std::size_t>(from), &FComparison->Ignored());
    if (!r)
        return;
    const int row = FModel->RowOfItem(static_cast<int>(*r));
    FView->ScrollRowIntoView(row, false);
    SelectRow(row);
    FView->ScrollToFirstChange(row);
}

void TFormTextCompare::Recompare()
{
    // with the options the controls show; a run still going on is cancelled first
    if (Comparing()) {
        CompareNow();
        return;
    }
    ApplyShownOptions();
    CompareNow();
}

void TFormTextCompare::ApplyShownOptions()
{
    FComparison->SetOptions(ShownOptions());
    ClearResults();
    FModel->SetCompared(false);
}

core::CompareOptions TFormTextCompare::ShownOptions() const
{
    // the controls show the comparison's options (SetOptions); a click has changed one of them
    core::CompareOptions options = FComparison->Options();
    options.ignoreCase = CheckBoxIgnoreCase->isChecked();
    options.ignoreWhitespace = CheckBoxIgnoreWhiteSpace->isChecked();
    options.algorithm = ComboBox1->currentIndex() == 1 ? algND : algNP;
    options.ignoreSpaceChange = CheckBoxIgnoreSpaceChange->isChecked();
    options.ignoreTrailingSpace = CheckBoxIgnoreTrailingSpace->isChecked();
    options.expandTabs = CheckBoxIgnoreTabExpansion->isChecked();
    options.ignoreBlankLines = CheckBoxIgnoreBlankLines->isChecked();
    options.compareLineEnds = CheckBoxCompareLineEnds->isChecked();
    options.lineFilters = FLineFilters;
    options.substitutions = FSubstitutions;
    return options;
}

void TFormTextCompare::ButtonFiltersClick()
{
    TFilterDialog dialog(FLineFilters, FSubstitutions, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    FLineFilters = dialog.LineFilters();
    FSubstitutions = dialog.Substitutions();
    if (FSettings) { // the program's filters too: the next windows compare with them
        core::CompareOptions options = FSettings->Options();
        options.lineFilters = FLineFilters;
        options.substitutions = FSubstitutions;
        FSettings->SetOptions(options);
    }
    Recompare();
}

void TFormTextCompare::CheckBoxShowIgnoredClick()
{
    FModel->SetShowIgnored(CheckBoxShowIgnored->isChecked());
    if (FSettings)
        FSettings->SetShowIgnored(CheckBoxShowIgnored->isChecked());
}

void TFormTextCompare::CheckBoxIgnoreCaseClick()
{
    Recompare();
}

void TFormTextCompare::CheckBoxIgnoreWhiteSpaceClick()
{
    Recompare();
}

void TFormTextCompare::ComboBox1Change()
{
    Recompare();
}

void TFormTextCompare::SetShowLineChanges(bool show)
{
    const QSignalBlocker block(CheckBoxShowLineChanges);
    CheckBoxShowLineChanges->setChecked(show);
    FModel->SetShowLineChanges(show);
}

void TFormTextCompare::UseSettings(core::CompareSettings& settings)
{
    FSettings = &settings;
    SetOptions(settings.Options());
    SetShowLineChanges(settings.ShowLineChanges());
    SetViewSettings(settings.ViewSettings());
    const QSignalBlocker block(CheckBoxShowIgnored);
    CheckBoxShowIgnored->setChecked(settings.ShowIgnored());
    FModel->SetShowIgnored(settings.ShowIgnored());
}

void TFormTextCompare::CheckBoxShowLineChangesClick()
{
    FModel->SetShowLineChanges(CheckBoxShowLineChanges->isChecked());
    if (FSettings)
        FSettings->SetShowLineChanges(CheckBoxShowLineChanges->isChecked());
}

void TFormTextCompare::SetViewSettings(const core::ResultViewSettings& settings)
{
    const QSignalBlocker a(CheckBoxByWord), b(CheckBoxWrapLines), c(CheckBoxHideUnchanged),
        d(FLineup->CheckBoxDetectMoves);
    FLineup->CheckBoxDetectMoves->setChecked(settings.detectMoves);
    FLineup->SetDetectMoves(settings.detectMoves);
    CheckBoxByWord->setChecked(settings.byWord);
    CheckBoxWrapLines->setChecked(settings.wrapLines);
    CheckBoxHideUnchanged->setChecked(settings.hideUnchanged);
    FModel->SetLineChangeUnit(settings.byWord ? core::LineChangeUnit::Words : core::LineChangeUnit::Characters);
    FView->SetWrap(settings.wrapLines);
    FView->SetHideUnchanged(settings.hideUnchanged);
    FLineup->SetHideUnchanged(settings.hideUnchanged);
    FFollow->SetOn(settings.followEdits);
}

core::ResultViewSettings TFormTextCompare::ViewSettings() const
{
    return {CheckBoxWrapLines->isChecked(), CheckBoxHideUnchanged->isChecked(), CheckBoxByWord->isChecked(),
            FFollow->On(), FLineup->CheckBoxDetectMoves->isChecked()};
}

void TFormTextCompare::ViewSettingClick()
{
    const core::ResultViewSettings settings = ViewSettings();
    SetViewSettings(settings);
    if (FSettings)
        FSettings->SetViewSettings(settings);
}

void TFormTextCompare::SetAlignment(std::vector<core::AlignPoint> points)
{
    if (Comparing())
        return;
    FComparison->SetAlignment(std::move(points));
    Recompare();
}

void TFormTextCompare::SetSourceNames(const QString& file1, const QString& file2)
{
    core::FileFacts facts[2];
    const bool described = !file1.isEmpty() && !file2.isEmpty() && core::DescribeFile(file1.toStdString(), facts[0]) &&
                           core::DescribeFile(file2.toStdString(), facts[1]);
    ShowSourceNames(file1, file2, described ? facts : nullptr);
}

void TFormTextCompare::SetSourceNames(const QString& file1, const QString& file2, const core::TextFormat* format1,
                                      const core::TextFormat* format2)
{
    core::FileFacts facts[2];
    const bool described = !file1.isEmpty() && !file2.isEmpty() && format1 && format2;
    if (described) {
        facts[0] = core::FactsOfFormat(*format1);
        facts[1] = core::FactsOfFormat(*format2);
    }
    ShowSourceNames(file1, file2, described ? facts : nullptr);
}

void TFormTextCompare::ShowSourceNames(const QString& file1, const QString& file2, const core::FileFacts* facts)
{
    FSourceNames = {file1, file2};
    setWindowTitle(SourcesCaption(file1, file2) + QStringLiteral(" - Text Compare"));
    // where the files differ beside their lines: encoding, byte-order mark, line ends, final line end
    std::vector<std::string> differ;
    if (facts)
        differ = core::FactsThatDiffer(facts[0], facts[1]);
    LabelFileFacts->setVisible(!differ.empty());
    if (!differ.empty())
        LabelFileFacts->setText(QStringLiteral("The files differ beside their lines: Text #1 %1; Text #2 %2")
                                    .arg(QString::fromStdString(differ[0]), QString::fromStdString(differ[1])));
}

void TFormTextCompare::PlaceAfter(const QWidget* previous)
{
    ::PlaceAfter(*this, previous);
}

void TFormTextCompare::Copy1Click()
{
    if (FLineup->CopyShown())
        return; // the lists or the one-column view
    const auto rows = ResultGrid->selectionModel()->selectedRows();
    if (rows.size() != 1 || FModel->FoldCount(rows.first().row()) > 0)
        return;
    const int row = rows.first().row();
    QString text;
    for (int col = 0; col < 4; ++col) {
        text += FModel->CellText(row, col);
        text += u' ';
    }
    while (!text.isEmpty() && text.back().unicode() <= 0x20)
        text.chop(1);
    QApplication::clipboard()->setText(text);
}
