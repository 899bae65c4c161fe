/*
 * Adds to the result grid what lines two texts up in other ways: moved blocks, lines aligned by
 * hand, a list view and a one-column view. The constructor builds the widgets and wires them;
 * after a run ComparisonShown refills the moves first and then the checked views, since the
 * one-column view is given the moves kept in the grid's model. ShowViews lets one of the three
 * views show at a time, and hands the find bar the finder that goes with it. A hand alignment
 * takes two calls of Align1Click, with FPendingLine carrying the line of Text #1 from the first to
 * the second. The status bar label is shared: it counts moves, or lines per list while the lists
 * are shown.
 */
#include "LineupTools.h"

#include "InlineModel.h"
#include "ListModel.h"
#include "OverviewStrip.h"
#include "ResultModel.h"
#include "ResultView.h"
#include "ViewFind.h"
#include "core/compare/AlignedComparison.h"
#include "core/compare/ListComparison.h"
#include "core/files/SafeWrite.h"
#include "core/files/TextSave.h"
#include "textcompareform.h"
#include "ui/SlotGuard.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>

using namespace textdiff;

// The grid must already have its model here, because the connection at the end is made to its
// current selection model and Qt creates a new one whenever a model is set. UpdateEnabled runs at
// the end too, so the window and the result model must be able to answer its questions by then.
TLineupTools::TLineupTools(TFormTextCompare* window, QTableView* grid, TResultModel* model, TResultView* view)
    : QObject(window), FWindow(window), FGrid(grid), FModel(model), FView(view)
{
    CheckBoxDetectMoves = new QCheckBox(QStringLiteral("Detect moved blocks"), window);
    // Checked to agree with FDetectMoves, which starts true. Changes arrive through
    // SetDetectMoves, as the box isn't connected in this constructor.
    CheckBoxDetectMoves->setChecked(true);
    CheckBoxLists = new QCheckBox(QStringLiteral("Compare as lists (ignore order)"), window);
    CheckBoxOneColumn = new QCheckBox(QStringLiteral("One column"), window);
    // Adding the action to the window is what makes its key work while no menu is open. The key is
    // asked for in context menus explicitly because Qt may leave it out there, depending on the
    // platform.
    auto addKey = [window](QAction* action, const QKeySequence& key) {
        action->setShortcut(key);
        action->setShortcutVisibleInContextMenu(true);
        window->addAction(action);
    };
    OtherEnd1 = new QAction(QStringLiteral("Go to the other end of the move"), this);
    addKey(OtherEnd1, QKeySequence(Qt::CTRL | Qt::Key_M));
    Align1 = new QAction(QStringLiteral("Align these lines"), this);
    addKey(Align1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    ClearAlign1 = new QAction(QStringLiteral("Clear alignment"), this);
    addKey(ClearAlign1, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U));
    // Tool tips read the key from the action, so they follow when a shortcut is changed above.
    auto keyText = [](QAction* a) { return a->shortcut().toString(QKeySequence::NativeText); };
    CheckBoxDetectMoves->setToolTip(
        QStringLiteral("Show blocks of lines that moved in a colour of their own (%1 goes to the other end)")
            .arg(keyText(OtherEnd1)));
    CheckBoxLists->setToolTip(
        QStringLiteral("Take each text as a list of lines in any order: the lines only in one text and in both"));
    OtherEnd1->setToolTip(QStringLiteral("Go to where the selected moved line went, or came from"));
    Align1->setToolTip(QStringLiteral("First on a row with the line of Text #1, then on a row with the line of "
                                      "Text #2: the two lines are compared on one row"));
    ClearAlign1->setToolTip(QStringLiteral("Compare without the lines aligned by hand"));

    // Written by both ShowMoves and ShowLists, so the one that runs last decides what it says.
    MovesPanel = new QLabel(window->StatusBar1);
    // the room left over: it never widens the window (nor holds it wide), and goes when empty
    MovesPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    window->StatusBar1->addWidget(MovesPanel, 1);
    MovesPanel->hide();

    ListModel = new TListModel(this);
    ListView = new QTableView(window);
    ListView->setModel(ListModel);
    // Kept in a variable because FindHits is set further down. The view doesn't take ownership of
    // a delegate set on it.
    auto* listDelegate = new TInlineDelegate(ListView);
    ListView->setItemDelegate(listDelegate);
    ListView->hide();
    ListView->verticalHeader()->hide();
    ListView->horizontalHeader()->hide();
    // Rows keep one height of 17 pixels: they can't be dragged and don't grow with their content.
    ListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListView->verticalHeader()->setDefaultSectionSize(17);
    // The last column holds the text and takes the width left over by the two narrow ones set
    // below.
    ListView->horizontalHeader()->setStretchLastSection(true);
    ListView->setShowGrid(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setWordWrap(false);
    ListView->setFont(grid->font());
    ListView->setColumnWidth(0, 60);
    ListView->setColumnWidth(1, 50);
    // Makes the view emit customContextMenuRequested instead of opening a menu itself; the
    // connection below answers it with FListMenu.
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Ctrl+C is the window's Copy, which copies from the view shown (CopyShown)
    auto* copy = new QAction(QStringLiteral("Copy"), ListView);
    connect(copy, &QAction::triggered, this, Guarded(this, &TLineupTools::CopyListRows));
    FListMenu = new QMenu(ListView);
    FListMenu->addAction(copy);
    FListMenu->addSeparator();
    FListMenu->addAction(QStringLiteral("Save as report..."), this, [this] { RunGuarded([&] { SaveListsReport(); }); });
    // Groups 0, 1 and 2 are those of TListModel. The number is captured by value, since the loop
    // variable is gone by the time the action is triggered.
    for (int group = 0; group < 3; ++group)
        FListMenu->addAction(QStringLiteral("Save \"%1\" as text...").arg(TListModel::GroupName(group)), this,
                             [this, group] { RunGuarded([&] { SaveGroup(group); }); });
    // The position comes in viewport coordinates, so it's mapped from the viewport and not from
    // the view.
    connect(ListView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FListMenu->popup(ListView->viewport()->mapToGlobal(pos)); });

    connect(OtherEnd1, &QAction::triggered, this, Guarded(this, &TLineupTools::OtherEnd1Click));
    connect(Align1, &QAction::triggered, this, Guarded(this, &TLineupTools::Align1Click));
    connect(ClearAlign1, &QAction::triggered, this, Guarded(this, &TLineupTools::ClearAlign1Click));
    connect(CheckBoxLists, &QCheckBox::toggled, this, Guarded(this, &TLineupTools::ListsClick));

    InlineModel = new TInlineModel(this);
    InlineView = new QTableView(window);
    InlineView->setModel(InlineModel);
    auto* inlineDelegate = new TInlineDelegate(InlineView);
    InlineView->setItemDelegate(inlineDelegate);
    InlineView->hide();
    InlineView->verticalHeader()->hide();
    InlineView->horizontalHeader()->hide();
    InlineView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    InlineView->verticalHeader()->setDefaultSectionSize(17);
    InlineView->horizontalHeader()->setStretchLastSection(true);
    InlineView->setShowGrid(false);
    InlineView->setSelectionBehavior(QAbstractItemView::SelectRows);
    InlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    InlineView->setWordWrap(false);
    InlineView->setFont(grid->font());
    InlineView->setColumnWidth(0, 48);
    InlineView->setColumnWidth(1, 48);
    // The key clicks the check box, so it takes the same path as the mouse, through toggled to
    // OneColumnClick, and does nothing while the box is disabled.
    auto* oneColumn = new QAction(this);
    oneColumn->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(oneColumn, &QAction::triggered, CheckBoxOneColumn, &QAbstractButton::click);
    window->addAction(oneColumn);
    CheckBoxOneColumn->setToolTip(
        QStringLiteral("Show each change as its old lines above its new lines, with both line numbers (%1)")
            .arg(oneColumn->shortcut().toString(QKeySequence::NativeText)));
    connect(CheckBoxOneColumn, &QCheckBox::toggled, this, Guarded(this, &TLineupTools::OneColumnClick));
    // a folded row opens on a click or Enter, as in the grid
    connect(InlineView, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            InlineModel->OpenFold(index.row());
    });
    // Lets eventFilter see Enter before the view handles it.
    InlineView->installEventFilter(this);

    // find: the window's find bar drives the view shown; the hits are marked on the sides looked at
    InlineFind = new TViewFind(InlineView, InlineModel, InlineModel, this);
    ListFind = new TViewFind(ListView, ListModel, ListModel, this);
    // Marks hits in the text column only. A row of side 2 is marked whichever sides are searched;
    // another needs its bit in Sides(): with a mask of 1, side 0 passes (1 & 1) and side 1 doesn't
    // (1 & 2 is 0).
    inlineDelegate->FindHits = [this](const QModelIndex& index, QStringView line) {
        const TResultFind* find = InlineFind->Find;
        const int side = InlineModel->SideOfRow(index.row());
        if (index.column() != 2 || side < 0 || !(side == 2 || find->Sides() & (1 << side)))
            return std::vector<core::CharRange>();
        return find->MatchesIn(line);
    };
    // The same test with the group in place of the side: group 2, the lines in both texts, is
    // marked for either side. Headings have a negative entry and get no marks.
    listDelegate->FindHits = [this](const QModelIndex& index, QStringView line) {
        const TResultFind* find = ListFind->Find;
        int entry = -1;
        const int group = ListModel->GroupOfRow(index.row(), &entry);
        if (index.column() != 2 || entry < 0 || !(group == 2 || find->Sides() & (1 << group)))
            return std::vector<core::CharRange>();
        return find->MatchesIn(line);
    };
    // the keys follow the current row; the overview links the ends of its move
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        UpdateEnabled();
        FView->Overview->update();
    });
    UpdateEnabled();
}

// The menu gets the very actions that carry the shortcuts, so text and enabled state are shared.
// They're brought up to date again as the menu opens, because no connection here follows a state
// such as Comparing().
void TLineupTools::AddToMenu(QMenu* menu)
{
    menu->addSeparator();
    menu->addAction(OtherEnd1);
    menu->addAction(Align1);
    menu->addAction(ClearAlign1);
    connect(menu, &QMenu::aboutToShow, this, &TLineupTools::UpdateEnabled);
}

void TLineupTools::UpdateEnabled()
{
    const int row = FWindow->CurrentRow();
    // A row can be part of a move on either side; a negative row means that side has no other end.
    OtherEnd1->setEnabled(FModel->MovedOtherEndRow(row, 0) >= 0 || FModel->MovedOtherEndRow(row, 1) >= 0);
    Align1->setEnabled(FModel->Compared());
    // Comparing() is asked first, so the alignment isn't read while a run is going on.
    ClearAlign1->setEnabled(!FWindow->Comparing() && !FWindow->Comparison().Alignment().empty());
    Align1->setText(FPendingLine < 0 ? QStringLiteral("Align these lines")
                                     : QStringLiteral("Align with line %1 of Text #1").arg(FPendingLine + 1));
}

// ShowMoves has to come first: ShowOneColumn passes on the moves it leaves in FModel, and
// ShowLists replaces its text in the status bar with the counts of the lists.
void TLineupTools::ComparisonShown(bool compared)
{
    if (!compared) {
        MovesPanel->clear();
        MovesPanel->hide();
        ListModel->Clear();
        InlineModel->Clear();
        UpdateEnabled();
        return;
    }
    ShowMoves();
    if (CheckBoxLists->isChecked())
        ShowLists();
    if (CheckBoxOneColumn->isChecked())
        ShowOneColumn();
    UpdateEnabled();
}

// Lists win when both boxes are checked. Only visibility and the finder change here; filling the
// models is left to the callers. A null finder stands for the grid being shown, and the overview
// strip goes with the grid.
void TLineupTools::ShowViews()
{
    const bool lists = CheckBoxLists->isChecked();
    const bool oneColumn = !lists && CheckBoxOneColumn->isChecked();
    ListView->setVisible(lists);
    InlineView->setVisible(oneColumn);
    FGrid->setVisible(!lists && !oneColumn);
    FView->Overview->setVisible(!lists && !oneColumn);
    FView->SetOtherFind(lists ? ListFind : oneColumn ? InlineFind : nullptr);
}

// Works only while the box is checked, as ShowOneColumn takes the setting from FModel anyway.
// Without a current index the row is -1, and the first row is used instead.
void TLineupTools::SetHideUnchanged(bool hide)
{
    if (!CheckBoxOneColumn->isChecked() || hide == InlineModel->HideUnchanged())
        return;
    // the current line stays current, in view
    const int item = InlineModel->ItemOfRow(std::max(0, InlineView->currentIndex().row()));
    // Folding changes which row a line stands on, so the place is remembered as an item and turned
    // back into a row afterwards.
    InlineModel->SetHideUnchanged(hide);
    if (item >= 0 && InlineModel->rowCount() > 0) {
        const int row = InlineModel->RowOfItem(item);
        InlineView->selectRow(row);
        InlineView->scrollTo(InlineModel->index(row, 0), QAbstractItemView::PositionAtCenter);
    }
}

// The key is swallowed only when OpenFold reports that it opened something; otherwise the view
// gets it as usual. Key_Enter is the one on the keypad.
bool TLineupTools::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == InlineView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && InlineModel->OpenFold(InlineView->currentIndex().row()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// The model is filled even while the lists cover this view, because ListsClick doesn't fill it
// when it brings the view back. Unchecking empties it.
void TLineupTools::OneColumnClick()
{
    ShowViews();
    if (CheckBoxOneColumn->isChecked())
        ShowOneColumn();
    else
        InlineModel->Clear();
}

void TLineupTools::ShowOneColumn()
{
    if (!FModel->Compared()) {
        InlineModel->Clear();
        return;
    }
    // Palette, line changes and folding are handed over before the comparison, so the model has
    // them when it takes it.
    InlineModel->SetPalette(InlineView->palette());
    InlineModel->SetLineChanges(FWindow->CheckBoxShowLineChanges->isChecked(), FModel->LineChangeUnit());
    InlineModel->SetHideUnchanged(FModel->HideUnchanged());
    // The comparison is shared with the window, while the moves go by address and stay in FModel;
    // SetDetectMoves therefore comes back here after replacing them.
    InlineModel->SetComparison(FWindow->SharedComparison(), &FModel->Moves());
    if (InlineModel->rowCount() > 0)
        InlineView->selectRow(0);
}

// True means the step was dealt with here, even when there's no further change to go to, so the
// caller can tell that from the grid being shown. isVisibleTo asks about the view within the
// window and so doesn't depend on the window itself being on screen.
bool TLineupTools::StepOneColumn(bool backward)
{
    if (!InlineView->isVisibleTo(FWindow))
        return false;
    const int row = InlineModel->NextChange(std::max(0, InlineView->currentIndex().row()), backward);
    if (row >= 0) {
        InlineView->selectRow(row);
        InlineView->scrollTo(InlineModel->index(row, 0));
    }
    return true;
}

bool TLineupTools::CopyShown()
{
    if (ListView->isVisibleTo(FWindow)) {
        CopyListRows();
        return true;
    }
    if (!InlineView->isVisibleTo(FWindow))
        return false;
    // Selected rows come in no promised order, so they're sorted to copy the lines from top to
    // bottom.
    QModelIndexList rows = InlineView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : rows)
        lines += InlineModel->RowText(index.row());
    // With nothing selected the clipboard keeps its content, yet the call still counts as handled.
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(u'\n'));
    return true;
}

void TLineupTools::ShowMoves()
{
    if (!FDetectMoves || !FModel->Compared()) {
        // Empty moves take the earlier ones out of the grid's model, not just the counter off the
        // status bar.
        FModel->SetMoves({});
        MovesPanel->clear();
        MovesPanel->hide();
        return;
    }
    core::MovedBlocks moves = core::FindMovedBlocks(FWindow->Comparison());
    // Numbers are grouped the English way whatever the system's locale: 1234 becomes 1,234.
    const QLocale english(QLocale::English);
    MovesPanel->setText(QStringLiteral(" Moves: %1 (%2 lines)")
                            .arg(english.toString(moves.Moves()), english.toString(moves.MovedLines())));
    MovesPanel->setToolTip(QStringLiteral("Blocks of lines that moved, and their lines"));
    MovesPanel->show();
    // Moved from last, since the counter above still reads from it.
    FModel->SetMoves(std::move(moves));
}

// An unchanged setting returns early and saves a search for moves through the whole comparison.
void TLineupTools::SetDetectMoves(bool detect)
{
    if (detect == FDetectMoves)
        return;
    FDetectMoves = detect;
    ShowMoves();
    if (CheckBoxOneColumn->isChecked())
        ShowOneColumn();
    UpdateEnabled();
}

// Tries the line of Text #1 first and that of Text #2 only if the first has no other end, so on a
// row where both moved the first one wins.
void TLineupTools::OtherEnd1Click()
{
    const int row = FWindow->CurrentRow();
    int other = FModel->MovedOtherEndRow(row, 0);
    if (other < 0)
        other = FModel->MovedOtherEndRow(row, 1);
    if (other < 0)
        return;
    // The flag is true when the other end lies above: from row 40 to row 12.
    FView->ScrollRowIntoView(other, other < row);
    FView->SelectRow(other);
    UpdateEnabled();
}

void TLineupTools::Align1Click()
{
    if (FWindow->Comparing() || !FModel->Compared())
        return;
    const int record = FModel->RecordOfRow(FWindow->CurrentRow());
    if (record < 0)
        return;
    // A reference into the window's comparison, so its index is read before SetAlignment is
    // called.
    const TCompareRec& r = FWindow->Comparison().Records()[static_cast<std::size_t>(record)];
    if (FPendingLine < 0) {
        // An added row has no line of Text #1 to remember.
        if (r.Kind == ckAdd) {
            FWindow->StatusBar1->showMessage(QStringLiteral("Choose a row with a line of Text #1 first."));
            return;
        }
        FPendingLine = r.oldIndex1;
        FWindow->StatusBar1->showMessage(QStringLiteral("Line %1 of Text #1 chosen: select the row of the line of "
                                                        "Text #2 to stand beside it and press %2 again.")
                                             .arg(FPendingLine + 1)
                                             .arg(Align1->shortcut().toString(QKeySequence::NativeText)));
        UpdateEnabled();
        return;
    }
    // A deleted row has no line of Text #2. The pending line is kept, so another row can be tried
    // at once.
    if (r.Kind == ckDelete) {
        FWindow->StatusBar1->showMessage(QStringLiteral("Choose a row with a line of Text #2."));
        return;
    }
    // A copy, so the points set earlier are kept and the comparison's own list isn't touched.
    std::vector<core::AlignPoint> points = FWindow->Comparison().Alignment();
    core::AddAlignPoint(points, {FPendingLine, r.oldIndex2});
    // Reset before the window is told, so that an update of the actions from there on finds no
    // line pending.
    FPendingLine = -1;
    FWindow->SetAlignment(std::move(points));
}

void TLineupTools::ClearAlign1Click()
{
    FPendingLine = -1;
    if (FWindow->Comparing() || FWindow->Comparison().Alignment().empty())
        return;
    FWindow->SetAlignment({});
}

void TLineupTools::ListsClick()
{
    const bool lists = CheckBoxLists->isChecked();
    // Runs for both states of the box: it brings up the list view, or the view that was covered by
    // it.
    ShowViews();
    if (lists) {
        ShowLists();
    } else {
        ListModel->Clear();
        ShowMoves(); // the counter of the moves again
    }
}

void TLineupTools::ShowLists()
{
    if (!FModel->Compared()) {
        ListModel->Clear();
        return;
    }
    const core::TextComparison& c = FWindow->Comparison();
    ListModel->SetPalette(ListView->palette());
    // The lists are worked out from the classes of the lines alone. The model keeps the comparison
    // as well, because its entries refer to lines by number.
    ListModel->SetLists(FWindow->SharedComparison(), core::CompareAsLists(c.Classes(0), c.Classes(1)));
    const core::ListComparison& lists = ListModel->Lists();
    const QLocale english(QLocale::English);
    // These totals count lines with their repeats, not the distinct entries that make up the rows.
    MovesPanel->setText(QStringLiteral(" Only in #1: %1   Only in #2: %2   In both: %3")
                            .arg(english.toString(static_cast<qulonglong>(lists.linesOnlyIn1)),
                                 english.toString(static_cast<qulonglong>(lists.linesOnlyIn2)),
                                 english.toString(static_cast<qulonglong>(lists.linesInBoth))));
    MovesPanel->setToolTip(QStringLiteral("Lines only in Text #1, only in Text #2 and in both"));
    MovesPanel->show();
}

// Each line copied ends in a line feed, the last one too: rows a and b give "a\nb\n", where the
// one-column copy joins them as "a\nb". If only headings are selected the clipboard is left alone,
// but a selected empty line still gives a line feed and is copied.
void TLineupTools::CopyListRows()
{
    QModelIndexList rows = ListView->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QString text;
    for (const QModelIndex& index : rows) {
        int entry = -1;
        ListModel->GroupOfRow(index.row(), &entry);
        if (entry < 0)
            continue; // a heading
        text += ListModel->RowText(index.row());
        text += u'\n';
    }
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void TLineupTools::SaveListsReport()
{
    if (!FModel->Compared())
        return;
    const QString name = QFileDialog::getSaveFileName(FWindow, QStringLiteral("Save as report"), QString(),
                                                      QStringLiteral("HTML files (*.html);;All files (*)"));
    if (name.isEmpty())
        return;
    // A side without a source name is called "Text #1" or "Text #2" in the report.
    auto shown = [this](int side) {
        const QString file = FWindow->SourceName(side);
        return (file.isEmpty() ? QStringLiteral("Text #%1").arg(side + 1) : file).toStdString();
    };
    // The lists hold line numbers of the comparison passed beside them, so the two must belong
    // together; ShowLists sets them from the same one.
    const std::string page = core::MakeListsReport(FWindow->Comparison(), ListModel->Lists(), shown(0), shown(1));
    // The view only borrows the bytes, so page has to live until the call returns.
    core::WriteFileSafely(name, QByteArrayView(page.data(), static_cast<qsizetype>(page.size())),
                          core::WriteTarget::UserFile);
}

void TLineupTools::SaveGroup(int group)
{
    const QString name =
        QFileDialog::getSaveFileName(FWindow, QStringLiteral("Save %1").arg(TListModel::GroupName(group)), QString(),
                                     QStringLiteral("Text files (*.txt);;All files (*)"));
    // An empty name means the dialog was cancelled. The text is fetched after it closes, so what
    // is saved is the group as it stands then.
    if (name.isEmpty())
        return;
    core::SaveTextUtf8(name, ListModel->GroupText(group), false);
}
