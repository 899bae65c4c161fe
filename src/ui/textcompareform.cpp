/*
 * Shows two texts side by side in a grid of number and line columns and marks where they differ.
 * Opening a file decodes it, splits it into line spans and hashes each line. CompareNow turns
 * those hashes into class ids, runs the diff engine on them and switches the model from plain
 * lines to diff records. The model and the delegate read the window's data by reference, so a
 * change to texts or results goes together with a model reset. The hash lists have to match the
 * two check boxes before a comparison starts.
 */
#include "textcompareform.h"

#include "core/TextFile.h"
#include "platform/CodePage.h"
#include "textdiff/HashUnit.h"
#include "textdiff/LineClasses.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

using namespace textdiff;

QColor KindColor(TChangeKind kind)
{
    switch (kind) {
    case ckAdd:
        return QColor(170, 170, 255); // light blue
    case ckDelete:
        return QColor(255, 170, 170); // light red
    case ckModify:
        return QColor(170, 255, 170); // light green
    // Unchanged records leave the switch and get the white at the end.
    case ckNone:
        break;
    }
    return QColor(255, 255, 255);
}

// ---------------------------------------------------------------- model

TResultModel::TResultModel(const TDiff& diff, const TSourceLines& source1, const TSourceLines& source2,
                           QObject* parent)
    : QAbstractTableModel(parent), FDiff(diff), FSource1(source1), FSource2(source2)
{
}

int TResultModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children in a table model, so a valid parent has no rows.
    if (parent.isValid())
        return 0;
    if (FEmpty)
        return 1; // the grid keeps one row
    // Before a comparison the longer text sets the height: 3 and 5 lines give 5 rows, and the
    // shorter side stays blank below its end. Afterwards there is one row per record.
    const qsizetype rows = FCompared ? FDiff.Count() : std::max(FSource1.Count(), FSource2.Count());
    return std::max<int>(1, static_cast<int>(rows));
}

int TResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

// Columns 0 and 1 belong to the first text, 2 and 3 to the second. The returned view points into
// numberScratch or into the source text, so it holds only until the scratch is reused or the
// source is cleared.
QStringView TResultModel::CellText(int row, int column, QString& numberScratch) const
{
    if (FEmpty)
        return {};
    const bool left = column < 2;
    const TSourceLines& source = left ? FSource1 : FSource2;
    qsizetype line = -1;
    if (FCompared) {
        // rowCount reports at least one row, so row 0 can be asked for even when there are no
        // records.
        if (row >= FDiff.Count())
            return {};
        const TCompareRec& r = FDiff.CompareList()[static_cast<std::size_t>(row)];
        // An added line has no counterpart in the first text and a deleted one none in the second.
        // For these line stays -1 and both cells of that side come out blank.
        if (left && r.Kind != ckAdd)
            line = r.oldIndex1;
        else if (!left && r.Kind != ckDelete)
            line = r.oldIndex2;
    } else if (row < source.Count()) {
        line = row;
    }
    if (line < 0 || line >= source.Count())
        return {};
    if (column % 2 == 0) {
        numberScratch = QString::number(line + 1);
        return numberScratch;
    }
    const std::u16string_view text = source.Line(line);
    return QStringView(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant TResultModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    QString scratch;
    return CellText(index.row(), index.column(), scratch).toString();
}

// The same row number means a source line before the switch and a record after it, so views must
// drop their selection and cached row count through a reset.
void TResultModel::SetCompared(bool compared)
{
    beginResetModel();
    FCompared = compared;
    FEmpty = false;
    endResetModel();
}

// FCompared is dropped as well, so RecordCount gives 0 and the delegate stops looking up records.
void TResultModel::SetEmpty()
{
    beginResetModel();
    FEmpty = true;
    FCompared = false;
    endResetModel();
}

// ---------------------------------------------------------------- drawing

void TResultGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TResultModel* model = FForm.Model();
    const int col = index.column(), row = index.row();
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const int count = model->RecordCount();
    const QPalette& pal = option.palette;

    // White is the ground while there are no records. After a comparison the number cells keep the
    // button colour, and the line cells are recoloured by kind below.
    QColor fill = count > 0 ? pal.color(QPalette::Button) : QColor(Qt::white);
    QColor text = Qt::black;
    // Only the number cells take the highlight. Line cells keep their kind colour when selected
    // and show the selection by the dotted frame instead.
    if (selected && (col == 0 || col == 2)) {
        fill = pal.color(QPalette::Highlight);
        text = pal.color(QPalette::HighlightedText);
    }
    // Before a comparison count is 0 while the grid still has rows, so this test keeps the lookup
    // inside the record list.
    if ((col == 1 || col == 3) && row < count)
        fill = KindColor(FForm.Diff().CompareList()[static_cast<std::size_t>(row)].Kind);

    painter->save();
    painter->fillRect(rect, fill);
    QString scratch;
    const QStringView cell = model->CellText(row, col, scratch);
    if (!cell.isEmpty()) {
        painter->setPen(text);
        // A long line must not run into the next column; the clip is lifted again before the
        // separators are drawn.
        painter->setClipRect(rect);
        const QRect textRect = rect.adjusted(3, 2, 0, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextExpandTabs,
                          QString::fromRawData(cell.data(), cell.size()));
        painter->setClipping(false);
    }
    if (!model->BothSourcesEmpty()) {
        // separator lines down each column
        const int top = rect.top(), bottom = rect.bottom();
        if (col == 0 || col == 2) {
            painter->setPen(Qt::white);
            painter->drawLine(rect.right(), top, rect.right(), bottom);
        } else if (col == 1) {
            // This dark line at the right edge of column 1 divides the two texts.
            painter->setPen(QColor(0x33, 0x33, 0x33));
            painter->drawLine(rect.right(), top, rect.right(), bottom);
            painter->setPen(QColor(0xC0, 0xC0, 0xC0));
            painter->drawLine(rect.left(), top, rect.left(), bottom);
        } else {
            painter->setPen(QColor(0xC0, 0xC0, 0xC0));
            painter->drawLine(rect.left(), top, rect.left(), bottom);
        }
    }
    if (selected && (col == 1 || col == 3)) {
        // the focus frame spans the row from the left edge of the grid
        QPen pen(Qt::black, 1, Qt::DotLine);
        painter->setPen(pen);
        painter->drawRect(QRect(QPoint(0, rect.top()), rect.bottomRight()).adjusted(0, 0, -1, 0));
    }
    painter->restore();
}

// ---------------------------------------------------------------- window

TFormTextCompare::TFormTextCompare(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Text Compare"));
    resize(736, 418);
    QFont formFont(QStringLiteral("DejaVu Sans"));
    formFont.setPixelSize(11);
    setFont(formFont);

    auto* Panel1 = new QWidget(this);
    Panel1->setFixedHeight(41);
    Button1 = new QPushButton(QStringLiteral("Previous"), Panel1);
    Button1->setGeometry(3, 3, 100, 35);
    Button2 = new QPushButton(QStringLiteral("Next"), Panel1);
    Button2->setGeometry(103, 3, 100, 35);
    CheckBoxIgnoreCase = new QCheckBox(QStringLiteral("Ignore Case"), Panel1);
    CheckBoxIgnoreCase->setGeometry(232, 12, 97, 17);
    CheckBoxIgnoreWhiteSpace = new QCheckBox(QStringLiteral("Ignore Whitespace"), Panel1);
    CheckBoxIgnoreWhiteSpace->setGeometry(335, 12, 130, 17);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->addItems({QStringLiteral("Sequence Comparison Algorithm"), QStringLiteral("Difference Algorithm")});
    ComboBox1->setGeometry(480, 9, 209, 23);

    // The model gets references, not copies: new texts reach it without being handed over, but
    // views notice them only after a reset.
    FModel = new TResultModel(FDiff, source1, source2, this);
    ResultGrid = new QTableView(this);
    ResultGrid->setModel(FModel);
    ResultGrid->setItemDelegate(new TResultGridDelegate(*this, ResultGrid));
    ResultGrid->horizontalHeader()->hide();
    ResultGrid->verticalHeader()->hide();
    ResultGrid->setShowGrid(false);
    ResultGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ResultGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ResultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ResultGrid->setWordWrap(false);
    ResultGrid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ResultGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The Previous and Next handlers divide the viewport height by this size to count visible
    // rows, which needs rows of equal height.
    ResultGrid->verticalHeader()->setDefaultSectionSize(17);
    // Lets FormResize narrow the line columns down to 1 pixel.
    ResultGrid->horizontalHeader()->setMinimumSectionSize(1);
    ResultGrid->setColumnWidth(0, 40);
    ResultGrid->setColumnWidth(2, 40);
    QFont gridFont(QStringLiteral("Liberation Mono")); // metrics of Courier New
    gridFont.setStyleHint(QFont::Monospace);
    gridFont.setPixelSize(12);
    ResultGrid->setFont(gridFont);
    ResultGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->addAction(QStringLiteral("Copy"), this, &TFormTextCompare::Copy1Click);
    connect(ResultGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(ResultGrid->viewport()->mapToGlobal(pos)); });

    auto* StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(true);
    for (QLabel*& panel : StatusPanels) {
        panel = new QLabel(StatusBar1);
        panel->setFixedWidth(100);
        StatusBar1->addWidget(panel);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(ResultGrid, 1);
    layout->addWidget(StatusBar1);

    connect(Button1, &QPushButton::clicked, this, &TFormTextCompare::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFormTextCompare::Button2Click);
    // like a VCL check box, a change from code fires the handler too
    connect(CheckBoxIgnoreCase, &QCheckBox::toggled, this, &TFormTextCompare::CheckBoxIgnoreCaseClick);
    connect(CheckBoxIgnoreWhiteSpace, &QCheckBox::toggled, this, &TFormTextCompare::CheckBoxIgnoreWhiteSpaceClick);
    // Unlike toggled on the check boxes, activated fires only when the user picks an entry, not
    // when code sets the index.
    connect(ComboBox1, &QComboBox::activated, this, &TFormTextCompare::ComboBox1Change);

    ResultGrid->viewport()->installEventFilter(this);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) // centred on the screen
        move(screen->availableGeometry().center() - rect().center());
    // Keeps the window painting during a long comparison. Events handled there can call back into
    // this window, which is why CompareNow disables the controls first.
    FDiff.SetProcessMessages([] { QApplication::processEvents(); });
}

// Watches the viewport rather than the window, because a scroll bar that appears or goes changes
// the width left for the columns too.
bool TFormTextCompare::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ResultGrid->viewport() && event->type() == QEvent::Resize)
        FormResize();
    return QWidget::eventFilter(watched, event);
}

void TFormTextCompare::FormResize()
{
    // the line columns share what the two number columns leave
    const int w = (ResultGrid->viewport()->width() - 80) / 2;
    // A viewport 736 pixels wide gives (736 - 80) / 2 = 328 for each line column. Below 82 pixels
    // the formula yields 0 or less, so 1 is the floor.
    ResultGrid->setColumnWidth(1, std::max(w, 1));
    ResultGrid->setColumnWidth(3, std::max(w, 1));
}

// Ignoring the event keeps the window object alive, so its texts and results are still there when
// it is shown again.
void TFormTextCompare::closeEvent(QCloseEvent* event)
{
    hide();
    event->ignore();
}

// The flags choose which texts and hashes go as well; with both false only the results are
// dropped, as an option change needs. The model is left empty, so a caller that wants the lines
// back must follow with SetCompared(false).
void TFormTextCompare::ClearResults(bool first, bool second)
{
    if (first) {
        source1.Clear();
        hashlist1.clear();
    }
    if (second) {
        source2.Clear();
        hashlist2.clear();
    }
    // The model goes empty before FDiff loses its records, so no row refers to a record that is
    // gone.
    FModel->SetEmpty();
    FDiff.Clear();
    for (QLabel* panel : StatusPanels)
        panel->clear();
}

// Needs the spans in place, since it hashes line by line, and reads both check boxes, so a change
// to either makes the old hashes stale.
void TFormTextCompare::RebuildHashes(bool first, bool second)
{
    const bool ic = CheckBoxIgnoreCase->isChecked(), iw = CheckBoxIgnoreWhiteSpace->isChecked();
    auto rebuild = [&](const TSourceLines& source, std::vector<std::uint32_t>& hashes) {
        hashes.clear();
        hashes.reserve(source.spans.size());
        for (qsizetype i = 0; i < source.Count(); ++i)
            hashes.push_back(LineHash(source.Line(i), ic, iw));
    };
    if (first)
        rebuild(source1, hashlist1);
    if (second)
        rebuild(source2, hashlist2);
}

// A missing file leaves both sides as they were. Otherwise only one side is replaced and the lines
// are shown uncompared until CompareNow runs.
void TFormTextCompare::OpenFile(const QString& filename, bool first)
{
    if (!QFileInfo::exists(filename))
        return;
    // The old text is released before the new one is read, so the two are not held in memory
    // together.
    ClearResults(first, !first);
    TSourceLines& source = first ? source1 : source2;
    // a mark decides the encoding, otherwise the ANSI code page; the text ends at a NUL
    core::DecodedText decoded =
        core::ReadTextFile(filename.toStdString(), core::TextEncoding::Ansi, platform::AnsiCodePage().c_str());
    const auto nul = decoded.text.find(u'\0');
    if (nul != std::u16string::npos)
        decoded.text.resize(nul);
    source.text = std::move(decoded.text);
    // Spans are positions within source.text, so the text must be in its final place and stay
    // unchanged afterwards.
    source.spans = core::SplitLineSpans(source.text);
    RebuildHashes(first, !first);
    FModel->SetCompared(false);
}

void TFormTextCompare::OpenFile1(const QString& filename)
{
    OpenFile(filename, true);
}

void TFormTextCompare::OpenFile2(const QString& filename)
{
    OpenFile(filename, false);
}

// Calls must come in pairs: override cursors form a stack, and each restore takes off just one.
void TFormTextCompare::SetBusy(bool busy)
{
    // while the engine lets events through, nothing here may change its data
    for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2),
                       static_cast<QWidget*>(CheckBoxIgnoreCase), static_cast<QWidget*>(CheckBoxIgnoreWhiteSpace),
                       static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(ResultGrid)})
        w->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFormTextCompare::CompareNow()
{
    // A side without lines, such as one where no file has been opened, leaves nothing to compare,
    // and the grid stays as it is.
    if (hashlist1.empty() || hashlist2.empty())
        return;
    // The destructor runs on every way out, the early return after a cancel and an exception
    // included, so the controls come back.
    struct BusyGuard {
        TFormTextCompare* f;
        ~BusyGuard() { f->SetBusy(false); }
    };
    SetBusy(true);
    BusyGuard guard{this};

    // the engines compare line classes: equal exactly when the texts are equal after the options
    std::vector<std::uint32_t> ids1, ids2;
    {
        TLineClasses classes(CheckBoxIgnoreCase->isChecked(), CheckBoxIgnoreWhiteSpace->isChecked());
        classes.Reserve(hashlist1.size() + hashlist2.size());
        // the hash lists already hold every line's hash with these options
        ids1 = hashlist1;
        ids2 = hashlist2;
        // Both lists are numbered by the same object, so that equal lines of the two texts share
        // an id. The ids replace the hashes in these copies, which leaves the hash lists intact
        // for the next comparison.
        classes.NumberLines(ids1, [this](std::size_t i) { return source1.Line(static_cast<qsizetype>(i)); });
        classes.NumberLines(ids2, [this](std::size_t i) { return source2.Line(static_cast<qsizetype>(i)); });
    }
    FDiff.Execute(ids1, ids2, FDiffAlgorithm);
    // A cancelled run has no complete result, so neither the model nor the status panels are
    // switched to it.
    if (FDiff.Cancelled())
        return;
    FModel->SetCompared(true);
    const TDiffStats s = FDiff.DiffStats();
    StatusPanels[0]->setText(QStringLiteral(" Matches: %1").arg(s.matches));
    StatusPanels[1]->setText(QStringLiteral(" Modifies: %1").arg(s.modifies));
    StatusPanels[2]->setText(QStringLiteral(" Adds: %1").arg(s.adds));
    StatusPanels[3]->setText(QStringLiteral(" Deletes: %1").arg(s.deletes));
}

// A reset drops both selection and current cell; the fallback to 0 then makes Next search from the
// top.
int TFormTextCompare::CurrentRow() const
{
    const auto rows = ResultGrid->selectionModel()->selectedRows();
    if (!rows.isEmpty())
        return rows.first().row();
    const QModelIndex current = ResultGrid->currentIndex();
    return current.isValid() ? current.row() : 0;
}

void TFormTextCompare::SelectRow(int row)
{
    const QModelIndex index = FModel->index(row, 0);
    ResultGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
}

// Goes back to the last row of the preceding change. With kinds none, add, add, none, modify and
// row 4 current, the first loop stops at row 3 and the second at row 2. Without an earlier change
// it ends at row 0.
void TFormTextCompare::Button1Click()
{
    int r = CurrentRow();
    const auto& list = FDiff.CompareList();
    // The list is empty until a comparison has run, and kind must not index it then.
    if (r == 0 || list.empty())
        return;
    const auto kind = [&](int i) { return list[static_cast<std::size_t>(i)].Kind; };
    const TChangeKind k = kind(r);
    while (r > 0 && kind(r) == k)
        --r;
    if (kind(r) == ckNone)
        while (r > 0 && kind(r) == ckNone)
            --r;
    const int rowHeight = ResultGrid->verticalHeader()->defaultSectionSize();
    const int visible = std::max(1, ResultGrid->viewport()->height() / rowHeight);
    const int top = ResultGrid->rowAt(0);
    // The scroll value is used as a row number. With 20 visible rows and r = 30 it becomes 11,
    // which shows rows 11 to 30.
    if (r < top) // put r at the bottom of the view
        ResultGrid->verticalScrollBar()->setValue(std::max(0, r - visible + 1));
    SelectRow(r);
}

// Goes forward to the first row of the next change. With kinds modify, none, none, add and row 0
// current, the first loop stops at row 1 and the second at row 3. Without a later change it ends
// on the last row.
void TFormTextCompare::Button2Click()
{
    int r = CurrentRow();
    const auto& list = FDiff.CompareList();
    const int last = FModel->rowCount() - 1;
    if (r == last || list.empty())
        return;
    const auto kind = [&](int i) { return list[static_cast<std::size_t>(i)].Kind; };
    const TChangeKind k = kind(r);
    while (r < last && kind(r) == k)
        ++r;
    if (kind(r) == ckNone)
        while (r < last && kind(r) == ckNone)
            ++r;
    const int rowHeight = ResultGrid->verticalHeader()->defaultSectionSize();
    const int visible = std::max(1, ResultGrid->viewport()->height() / rowHeight);
    // rowAt gives -1 where no row lies, hence the floor of 0.
    const int top = std::max(0, ResultGrid->rowAt(0));
    // Near the end r cannot reach the top: with 100 rows, 20 visible and r = 90, min(90, 80)
    // scrolls to row 80.
    if (r > top + visible - 1) // put r at the top of the view when possible
        ResultGrid->verticalScrollBar()->setValue(std::max(0, std::min(r, FModel->rowCount() - visible)));
    SelectRow(r);
}

// The hashes must be rebuilt before CompareNow, which takes them as they are. The plain lines are
// shown first, so they remain if the comparison does not run or is cancelled.
void TFormTextCompare::CheckBoxIgnoreCaseClick()
{
    ClearResults(false, false);
    RebuildHashes(true, true);
    FModel->SetCompared(false);
    CompareNow();
}

// Both options feed the same hashes, so either change needs the same steps.
void TFormTextCompare::CheckBoxIgnoreWhiteSpaceClick()
{
    CheckBoxIgnoreCaseClick();
}

void TFormTextCompare::ComboBox1Change()
{
    // Index 1 is the second entry added in the constructor; any other index selects algNP.
    FDiffAlgorithm = ComboBox1->currentIndex() == 1 ? algND : algNP;
    // The hashes do not depend on the algorithm, so they are kept.
    ClearResults(false, false);
    FModel->SetCompared(false);
    CompareNow();
}

void TFormTextCompare::Copy1Click()
{
    const auto rows = ResultGrid->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    const int row = rows.first().row();
    QString text;
    QString scratch;
    for (int col = 0; col < 4; ++col) {
        // Appending copies the view at once, so scratch is free for the next number.
        text += FModel->CellText(row, col, scratch);
        text += u' ';
    }
    // Cuts the last separator along with blanks, tabs and control characters that end the line
    // itself; leading blanks stay.
    while (!text.isEmpty() && text.back().unicode() <= 0x20)
        text.chop(1);
    QApplication::clipboard()->setText(text);
}
