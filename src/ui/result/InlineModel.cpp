/*
 * Lays a comparison out as rows of a single column and paints them with their changed characters
 * marked. SetComparison turns each record into one or two items, the fold map groups unchanged
 * items into rows, and whatever is asked by row goes through that map to an item, then to a record
 * and a side. A folded row has no record, so folds must be dealt with before a record is looked
 * up. Character changes are worked out when a cell is asked for them and kept by record. The
 * delegate gets text, ranges and colours through the model's roles.
 */
#include "InlineModel.h"

#include "ResultGridDelegate.h"

#include <QLocale>
#include <QPainter>

using namespace textdiff;

TInlineModel::TInlineModel(QObject* parent) : QAbstractTableModel(parent)
{
}

// The comparison is read at once, so it must not be null. The model shares its ownership, but
// moves is only borrowed: it may be null, and otherwise has to live until Clear or the next
// SetComparison.
void TInlineModel::SetComparison(std::shared_ptr<const core::TextComparison> comparison, const core::MovedBlocks* moves)
{
    beginResetModel();
    FComparison = std::move(comparison);
    FMoves = moves;
    // The cache is keyed by record number, and the same number means other lines in the new
    // comparison.
    FChanges.clear();
    FLines.clear();
    const auto& records = FComparison->Records();
    // A modified record takes two items and any other record one: 5 records, 2 of them modified,
    // make 7 items.
    FLines.reserve(records.size() + static_cast<std::size_t>(FComparison->Stats().modifies));
    for (std::size_t i = 0; i < records.size();) {
        if (records[i].Kind == ckNone) {
            FLines.push_back({static_cast<std::int32_t>(i), 2});
            ++i;
            continue;
        }
        // a block of changes: its old lines, then its new lines
        std::size_t end = i;
        // The block runs up to the next unchanged record or the end. If records 4, 5 and 6 are a
        // modify, a delete and an add, the items become 4 and 5 on side 0, then 4 and 6 on side 1.
        while (end < records.size() && records[end].Kind != ckNone)
            ++end;
        for (std::size_t k = i; k < end; ++k)
            if (records[k].Kind != ckAdd)
                FLines.push_back({static_cast<std::int32_t>(k), 0});
        for (std::size_t k = i; k < end; ++k)
            if (records[k].Kind != ckDelete)
                FLines.push_back({static_cast<std::int32_t>(k), 1});
        i = end;
    }
    // Must follow the filling of FLines, as the folds are built from the side of each item, and
    // stay inside the reset, as it changes the row count.
    RebuildFolds();
    endResetModel();
}

// Only items of side 2 may fold, so a changed line is never hidden. Without a comparison the last
// argument is false even when hiding is switched on.
void TInlineModel::RebuildFolds()
{
    FFolds.Build(
        ItemCount(), [this](int item) { return SideOfItem(item) == 2; }, FHideUnchanged && FComparison);
}

// Setting the value it already has returns early, which leaves folds the user has opened as they
// are; a real change rebuilds them all.
void TInlineModel::SetHideUnchanged(bool hide)
{
    if (hide == FHideUnchanged)
        return;
    beginResetModel();
    FHideUnchanged = hide;
    RebuildFolds();
    endResetModel();
}

// The folded row itself becomes the first of its lines, so only count - 1 rows are inserted below
// it. A fold of 10 lines at row 4 announces rows 5 to 13; a fold of one line inserts nothing and
// only changes its content.
bool TInlineModel::OpenFold(int row)
{
    const int count = FoldCount(row);
    if (count <= 0)
        return false;
    if (count > 1)
        beginInsertRows({}, row + 1, row + count - 1);
    FFolds.Open(row);
    if (count > 1)
        endInsertRows();
    // The row that was the fold is not among the inserted ones, so views have to be told that it
    // now shows a line.
    emit dataChanged(index(row, 0), index(row, 2));
    return true;
}

// Gives an empty line for an item out of range and for a changed item asked for its other side, so
// a search by side finds each changed line on its own side only.
TLineData TInlineModel::ItemLineData(int item, int side) const
{
    if (!FComparison || item < 0 || item >= ItemCount())
        return {};
    const int shown = SideOfItem(item);
    if (shown != 2 && shown != side)
        return {};
    // an unchanged row shows the line of Text #1 for both sides
    const int from = shown == 2 ? 0 : side;
    const TCompareRec& r = FComparison->Records()[static_cast<std::size_t>(RecordOfItem(item))];
    const auto line = static_cast<std::size_t>(from == 0 ? r.oldIndex1 : r.oldIndex2);
    const core::LinedText& text = FComparison->Text(from);
    if (text.IsUtf8())
        return {{}, text.Utf8Line(line), true};
    return {text.Line(line), {}, false};
}

// Ranges already kept were found with the previous unit, so they are dropped and found again on
// demand. No signal is emitted here.
void TInlineModel::SetLineChanges(bool show, core::LineChangeUnit unit)
{
    FShowLineChanges = show;
    FUnit = unit;
    FChanges.clear();
}

void TInlineModel::Clear()
{
    beginResetModel();
    FComparison.reset();
    FMoves = nullptr;
    // Swapping with an empty vector also releases the memory, which clear() would keep reserved.
    std::vector<Row>().swap(FLines);
    FFolds.Clear();
    endResetModel();
}

int TInlineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FFolds.RowCount();
}

int TInlineModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

// The row must not be a fold, whose record is -1. An unchanged row takes its text from Text #1.
QString TInlineModel::LineOf(int row) const
{
    const TCompareRec& r = FComparison->Records()[static_cast<std::size_t>(RecordOfRow(row))];
    const int side = SideOfRow(row) == 1 ? 1 : 0;
    return QString::fromStdU16String(
        FComparison->LineText(side, static_cast<std::size_t>(side == 0 ? r.oldIndex1 : r.oldIndex2)));
}

// An old line is looked up by where it went and a new line by where it came from; a negative
// answer means it did not move. Folds must be ruled out by the caller, since their side of -1
// passes the first test.
bool TInlineModel::Moved(int row) const
{
    if (!FMoves || FMoves->Empty() || SideOfRow(row) == 2)
        return false;
    const TCompareRec& r = FComparison->Records()[static_cast<std::size_t>(RecordOfRow(row))];
    return SideOfRow(row) == 0 ? FMoves->MovedTo(r.oldIndex1) >= 0 : FMoves->MovedFrom(r.oldIndex2) >= 0;
}

QVariant TInlineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !FComparison || index.row() >= rowCount())
        return {};
    const int row = index.row();
    // Folds are answered completely here, because the code below indexes the records with
    // RecordOfRow, which is -1 for them.
    if (const int folded = FoldCount(row); folded > 0) {
        switch (role) {
        case Qt::DisplayRole:
            return index.column() == 2
                       ? QStringLiteral("\u22EF %1 unchanged lines").arg(QLocale(QLocale::English).toString(folded))
                       : QString();
        case Qt::BackgroundRole:
            return FPalette.color(QPalette::Button);
        case Qt::ForegroundRole:
            return FPalette.color(QPalette::PlaceholderText);
        case Qt::ToolTipRole:
            return QStringLiteral("Click or press Enter to show these lines");
        case FoldRole:
            return folded;
        default:
            return {};
        }
    }
    const TCompareRec& r = FComparison->Records()[static_cast<std::size_t>(RecordOfRow(row))];
    const int side = SideOfRow(row);
    switch (role) {
    case Qt::DisplayRole:
        // Indexes count from 0 and the numbers shown from 1. An unchanged record with indexes 4
        // and 6 shows 5 and 7; an old line leaves column 1 blank and a new line column 0.
        if (index.column() == 0)
            return side != 1 ? QString::number(r.oldIndex1 + 1) : QString();
        if (index.column() == 1)
            return side != 0 ? QString::number(r.oldIndex2 + 1) : QString();
        return LineOf(row);
    case Qt::BackgroundRole: {
        const bool dark = IsDarkPalette(FPalette);
        if (index.column() < 2)
            return FPalette.color(QPalette::Button);
        if (side == 2)
            return KindColor(ckNone, dark);
        // Tested before the kind, so a moved line has the moved colour even when its record is a
        // modification.
        if (Moved(row))
            return MovedColor(dark);
        // Both rows of a modified record share one colour; otherwise the side alone tells a
        // deleted line from an added one.
        return KindColor(r.Kind == ckModify ? ckModify : side == 0 ? ckDelete : ckAdd, dark);
    }
    case Qt::ForegroundRole:
        return IsDarkPalette(FPalette) ? FPalette.color(QPalette::Text) : QColor(Qt::black);
    case Qt::ToolTipRole:
        if (index.column() < 2 && Moved(row))
            return side == 0 ? QStringLiteral("moved to line %1").arg(FMoves->MovedTo(r.oldIndex1) + 1)
                             : QStringLiteral("moved from line %1").arg(FMoves->MovedFrom(r.oldIndex2) + 1);
        return {};
    case KindRole:
        return static_cast<int>(r.Kind);
    case ChangesRole: {
        if (!FShowLineChanges || r.Kind != ckModify || index.column() != 2 || Moved(row))
            return {};
        // The old and the new row of a modification have the same record, so the second one to be
        // painted finds the result of the first.
        const int record = RecordOfRow(row);
        core::LineChanges* changes = FChanges.object(record);
        if (!changes) {
            changes = new core::LineChanges(core::FindLineChanges(
                FComparison->LineText(0, static_cast<std::size_t>(r.oldIndex1)),
                FComparison->LineText(1, static_cast<std::size_t>(r.oldIndex2)), FComparison->Options(), FUnit));
            // The cache owns the object from here on. At the default cost of 1 against a limit of
            // 1024 it is not deleted on insertion, so the pointer can still be used below.
            FChanges.insert(record, changes);
        }
        if (changes->skipped)
            return {};
        return QVariant::fromValue(changes->ranges[side == 1 ? 1 : 0]);
    }
    default:
        return {};
    }
}

// Forward from inside a block it first leaves that block, then stops at the next one; backward it
// ends on the first row of the block before. With changes in rows 1 to 3 and 5 to 6, row 2 leads
// forward to 5 and row 6 leads backward to 1.
int TInlineModel::NextChange(int row, bool backward) const
{
    // A fold has side -1, which differs from 2, so without the fold test it would count as a
    // change.
    auto changed = [this](int k) { return FoldCount(k) == 0 && SideOfRow(k) != 2; };
    const int n = rowCount();
    // Also keeps the clamp below valid, which needs an upper bound of at least 0.
    if (n == 0)
        return -1;
    row = std::clamp(row, 0, n - 1);
    if (!backward) {
        int k = row;
        while (k < n && changed(k)) // out of the block the row is in
            ++k;
        while (k < n && !changed(k))
            ++k;
        return k < n ? k : -1;
    }
    int k = row;
    while (k >= 0 && changed(k))
        --k;
    while (k >= 0 && !changed(k))
        --k;
    if (k < 0)
        return -1;
    while (k > 0 && changed(k - 1)) // the block's first row
        --k;
    return k;
}

QString TInlineModel::RowText(int row) const
{
    if (FoldCount(row) > 0)
        return data(index(row, 2), Qt::DisplayRole).toString();
    QString text;
    for (int column = 0; column < 3; ++column) {
        text += data(index(row, column), Qt::DisplayRole).toString();
        text += u' ';
    }
    while (!text.isEmpty() && text.back().unicode() <= 0x20)
        text.chop(1);
    return text;
}

void TInlineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QVariant changes = index.data(TInlineModel::ChangesRole);
    const QString text = index.data(Qt::DisplayRole).toString();
    const std::vector<core::CharRange> hits = FindHits ? FindHits(index, text) : std::vector<core::CharRange>();
    if (!changes.isValid() && hits.empty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // the fill (the highlight when selected), the stronger shades behind the changed characters
    // and the hits (a monospaced font: each character's place is the width of the text before
    // it), then the text
    const QRect rect = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(rect, selected ? option.palette.color(QPalette::Highlight)
                                     : index.data(Qt::BackgroundRole).value<QColor>());
    QFont font = option.font;
    if (const QVariant f = index.data(Qt::FontRole); f.isValid())
        font = f.value<QFont>();
    const QFontMetrics metrics(font);
    // The same 3 pixels as in the drawText call below; the shades only sit behind their characters
    // while both agree.
    const int left = rect.left() + 3;
    const bool dark = IsDarkPalette(option.palette);
    auto shade = [&](const core::CharRange& range, const QColor& colour) {
        // Ranges are cut to the text: start 4 and length 5 in a text of 6 characters shades
        // characters 4 and 5.
        const auto start = static_cast<qsizetype>(std::min<std::size_t>(range.start, text.size()));
        const auto end = static_cast<qsizetype>(std::min<std::size_t>(range.start + range.length, text.size()));
        const int x1 = metrics.horizontalAdvance(text.left(start));
        const int x2 = metrics.horizontalAdvance(text.left(end));
        painter->fillRect(QRect(left + x1, rect.top(), x2 - x1, rect.height()), colour);
    };
    // On a selected row the change shades are left out, but hits are still drawn, and drawn last
    // so that they cover a change shade.
    if (changes.isValid() && !selected)
        for (const core::CharRange& range : changes.value<std::vector<core::CharRange>>())
            shade(range, ChangedCharsColor(ckModify, dark));
    for (const core::CharRange& range : hits)
        shade(range, FindHitColor(dark));
    painter->setFont(font);
    painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                             : index.data(Qt::ForegroundRole).value<QColor>());
    // Keeps a long line from running into the neighbouring cells; the restore below lifts the clip
    // again.
    painter->setClipRect(rect);
    painter->drawText(rect.adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}
