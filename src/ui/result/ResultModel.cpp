#include "ResultModel.h"

#include <QLocale>

using namespace textdiff;

TResultModel::TResultModel(std::shared_ptr<const core::TextComparison> comparison, QObject* parent)
    : QAbstractTableModel(parent), FComparison(std::move(comparison))
{
}

int TResultModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    if (FEmpty)
        return 1; // the grid keeps one row
    const qsizetype rows = FCompared ? FFolds.RowCount() : std::max(LineCount(0), LineCount(1));
    return std::max<int>(1, static_cast<int>(rows));
}

int TResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

int TResultModel::ItemCount() const
{
    if (FEmpty)
        return 0;
    return FCompared ? RecordCount() : static_cast<int>(std::max(LineCount(0), LineCount(1)));
}

int TResultModel::ItemOfRow(int row) const
{
    if (FEmpty)
        return -1;
    if (FCompared)
        return FFolds.At(row).record;
    return row < ItemCount() ? row : -1;
}

int TResultModel::RowOfItem(int item) const
{
    if (FCompared)
        return FFolds.RowOf(item);
    return item >= 0 && item < ItemCount() ? item : -1;
}

int TResultModel::FoldCount(int row) const
{
    return FCompared ? FFolds.At(row).count : 0;
}

qsizetype TResultModel::ItemLineIndex(int item, int side) const
{
    qsizetype line = -1;
    if (FEmpty || item < 0)
        return -1;
    if (FCompared) {
        if (item >= RecordCount())
            return -1;
        const TCompareRec& r = FComparison->Records()[static_cast<std::size_t>(item)];
        if (side == 0 && r.Kind != ckAdd)
            line = r.oldIndex1;
        else if (side == 1 && r.Kind != ckDelete)
            line = r.oldIndex2;
    } else {
        line = item;
    }
    return line >= 0 && line < LineCount(side) ? line : -1;
}

namespace {

// a text's line: lent from a UTF-16 text (the comparison outlives every use), decoded from UTF-8
QString LineOf(const core::LinedText& text, std::size_t i)
{
    if (text.IsUtf8()) {
        const std::string_view bytes = text.Utf8Line(i);
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    const std::u16string_view line = text.Line(i);
    return QString::fromRawData(reinterpret_cast<const QChar*>(line.data()), static_cast<qsizetype>(line.size()));
}

} // namespace

TLineData TResultModel::ItemLineData(int item, int side) const
{
    const qsizetype line = ItemLineIndex(item, side);
    if (line < 0)
        return {};
    const core::LinedText& text = FComparison->Text(side);
    if (text.IsUtf8())
        return {{}, text.Utf8Line(static_cast<std::size_t>(line)), true};
    return {text.Line(static_cast<std::size_t>(line)), {}, false};
}

TLineData TResultModel::CellLineData(int row, int column) const
{
    if (column % 2 == 0 || FoldCount(row) > 0)
        return {};
    return ItemLineData(ItemOfRow(row), column < 2 ? 0 : 1);
}

QString TResultModel::ItemLine(int item, int side) const
{
    const qsizetype line = ItemLineIndex(item, side);
    if (line < 0)
        return {};
    return LineOf(FComparison->Text(side), static_cast<std::size_t>(line));
}

QString TResultModel::CellText(int row, int column) const
{
    if (FoldCount(row) > 0)
        return {};
    const int side = column < 2 ? 0 : 1;
    const int item = ItemOfRow(row);
    const qsizetype line = ItemLineIndex(item, side);
    if (line < 0)
        return {};
    if (column % 2 == 0)
        return QString::number(line + 1);
    return ItemLine(item, side);
}

QModelIndexList TResultModel::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                    Qt::MatchFlags flags) const
{
    const int column = start.column();
    if (role != Qt::DisplayRole || (column != 1 && column != 3) || (flags & Qt::MatchTypeMask) != Qt::MatchStartsWith)
        return QAbstractTableModel::match(start, role, value, hits, flags);
    const QString prefix = value.toString();
    const Qt::CaseSensitivity cs = flags & Qt::MatchCaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    QModelIndexList found;
    const int rows = rowCount();
    const int from = std::max(0, start.row());
    const int count = flags & Qt::MatchWrap ? rows : rows - from;
    for (int i = 0; i < count && (hits < 0 || found.size() < hits); ++i) {
        const int row = (from + i) % rows;
        const TLineData line = CellLineData(row, column);
        // a letter typed on a 500 MB line reads its first letters, not the line
        if (TLinePieces::Head(line, static_cast<std::size_t>(prefix.size())).startsWith(prefix, cs))
            found.append(index(row, column));
    }
    return found;
}

QVariant TResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        if (const int folded = FoldCount(index.row()); folded > 0)
            return index.column() == 1
                       ? QStringLiteral("\u22EF %1 unchanged lines").arg(QLocale(QLocale::English).toString(folded))
                       : QString();
        return CellText(index.row(), index.column());
    }
    case Qt::AccessibleTextRole: {
        // what a screen reader says of any cell: the row, its kind and both lines
        if (FoldCount(index.row()) > 0)
            return data(index.siblingAtColumn(1), Qt::DisplayRole);
        static const char* const kinds[] = {"unchanged", "added", "deleted", "modified"};
        // a screen reader hears the start of a very long line
        auto said = [this, &index](int column) {
            constexpr std::size_t Longest = 1000;
            const TLineData line = CellLineData(index.row(), column);
            if (line.StoredSize() <= Longest)
                return line.ToString();
            return TLinePieces::Head(line, Longest) + QStringLiteral("\u2026");
        };
        const QString a = said(1), b = said(3);
        const QVariant kind = data(index, KindRole);
        QString speech = QStringLiteral("row %1").arg(index.row() + 1);
        if (kind.isValid() && kind.toInt() >= 0 && kind.toInt() < 4)
            speech += QStringLiteral(", ") + QLatin1String(kinds[kind.toInt()]);
        return speech + QStringLiteral(": ") + a + QStringLiteral(" / ") + b;
    }
    case Qt::ToolTipRole:
        if (FoldCount(index.row()) > 0)
            return QStringLiteral("Click or press Enter to show these lines");
        if (!FMoves.Empty() && (index.column() == 0 || index.column() == 2)) {
            // where a moved line went, or came from
            const int record = RecordOfRow(index.row());
            const int side = index.column() == 0 ? 0 : 1;
            if (RecordLineMoved(record, side)) {
                const TCompareRec& r = FComparison->Records()[static_cast<std::size_t>(record)];
                return side == 0 ? QStringLiteral("moved to line %1").arg(FMoves.MovedTo(r.oldIndex1) + 1)
                                 : QStringLiteral("moved from line %1").arg(FMoves.MovedFrom(r.oldIndex2) + 1);
            }
        }
        return {};
    case MovedRole:
        return RecordLineMoved(RecordOfRow(index.row()), index.column() < 2 ? 0 : 1);
    case KindRole:
        if (FCompared) {
            const int record = ItemOfRow(index.row());
            if (record >= 0 && record < RecordCount()) {
                if (!FShowIgnored && Ignored(record))
                    return static_cast<int>(ckNone); // as an unchanged row
                return static_cast<int>(FComparison->Records()[static_cast<std::size_t>(record)].Kind);
            }
        }
        return {};
    case IgnoredRole:
        if (FCompared && FShowIgnored && FoldCount(index.row()) == 0)
            if (const int record = ItemOfRow(index.row()); Ignored(record))
                return true;
        return {};
    case FoldRole:
        if (const int folded = FoldCount(index.row()); folded > 0)
            return folded;
        return {};
    case SeparatorsRole:
        return LineCount(0) > 0 || LineCount(1) > 0;
    case LineChangesRole:
        if (index.column() % 2 == 1)
            if (const core::LineChanges* changes = LineChangesOfRecord(RecordOfRow(index.row())))
                return QVariant::fromValue(changes->ranges[index.column() == 1 ? 0 : 1]);
        return {};
    default:
        return {};
    }
}

bool TResultModel::Ignored(int record) const
{
    const core::IgnoredChanges& ignored = FComparison->Ignored();
    return record >= 0 && record < RecordCount() && !ignored.Empty() &&
           FComparison->Records()[static_cast<std::size_t>(record)].Kind != ckNone &&
           ignored.Contains(static_cast<std::size_t>(record));
}

void TResultModel::SetShowIgnored(bool show)
{
    if (show == FShowIgnored)
        return;
    FShowIgnored = show;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void TResultModel::SetMoves(core::MovedBlocks moves)
{
    FMoves = std::move(moves);
    FLineChanges.clear(); // a moved line is shown whole
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 3));
}

bool TResultModel::RecordLineMoved(int record, int side) const
{
    if (FMoves.Empty() || record < 0 || record >= RecordCount())
        return false;
    const TCompareRec& r = FComparison->Records()[static_cast<std::size_t>(record)];
    if (side == 0)
        return (r.Kind == ckDelete || r.Kind == ckModify) && FMoves.MovedTo(r.oldIndex1) >= 0;
    return (r.Kind == ckAdd || r.Kind == ckModify) && FMoves.MovedFrom(r.oldIndex2) >= 0;
}

int TResultModel::MovedOtherEndRow(int row, int side) const
{
    const int record = RecordOfRow(row);
    if (!RecordLineMoved(record, side))
        return -1;
    const int other = FMoves.OtherEnd(FComparison->Records(), record, side);
    return other < 0 ? -1 : RowOfItem(other);
}

const core::LineChanges* TResultModel::LineChangesOfRecord(int record) const
{
    if (!FShowLineChanges || record < 0 || record >= RecordCount() || Ignored(record))
        return nullptr;
    if (RecordLineMoved(record, 0) || RecordLineMoved(record, 1))
        return nullptr; // the row's other half is not what the moved line became
    const TCompareRec& r = FComparison->Records()[static_cast<std::size_t>(record)];
    if (r.Kind != ckModify)
        return nullptr;
    core::LineChanges* changes = FLineChanges.object(record);
    // a UTF-8 line of more than three bytes a unit has more units than can be compared
    // character by character: no such line is decoded for nothing
    auto fewestUnits = [this](int side, std::int32_t line) {
        const core::LinedText& text = FComparison->Text(side);
        const auto i = static_cast<std::size_t>(line);
        return text.IsUtf8() ? text.Utf8Line(i).size() / 3 : text.Line(i).size();
    };
    if (!changes && std::max(fewestUnits(0, r.oldIndex1), fewestUnits(1, r.oldIndex2)) > core::MaxLineChangesLength) {
        changes = new core::LineChanges;
        changes->skipped = true;
        FLineChanges.insert(record, changes);
    }
    if (!changes) {
        const QString lines[2] = {LineOf(FComparison->Text(0), static_cast<std::size_t>(r.oldIndex1)),
                                  LineOf(FComparison->Text(1), static_cast<std::size_t>(r.oldIndex2))};
        auto view = [](const QString& line) {
            // constData, not utf16: that would copy a lent line to end it with a NUL
            return std::u16string_view(reinterpret_cast<const char16_t*>(line.constData()),
                                       static_cast<std::size_t>(line.size()));
        };
        changes = new core::LineChanges(FindLineChanges(view(lines[0]), view(lines[1]), FComparison->Options(), FUnit));
        FLineChanges.insert(record, changes);
    }
    return changes->skipped ? nullptr : changes;
}

QString TResultModel::LongestLine() const
{
    return LongestLineData().ToString();
}

TLineData TResultModel::LongestLineData() const
{
    // a UTF-8 line has at least as many bytes as UTF-16 units: only lines with more bytes than
    // the longest so far has units are counted
    auto units = [](std::string_view bytes) {
        std::size_t n = 0;
        for (const char c : bytes) {
            const auto b = static_cast<unsigned char>(c);
            n += (b & 0xC0) != 0x80; // a character starts here
            n += b >= 0xF0;          // one beyond U+FFFF takes two units
        }
        return n;
    };
    std::size_t longest = 0, size = 0;
    int longestSide = -1;
    for (int side = 0; side < 2; ++side) {
        const core::LinedText& text = FComparison->Text(side);
        const bool utf8 = text.IsUtf8();
        for (std::size_t i = 0; i < text.Count(); ++i) {
            std::size_t length = utf8 ? text.Utf8Line(i).size() : text.Line(i).size();
            if (length <= size && longestSide >= 0)
                continue;
            if (utf8)
                length = units(text.Utf8Line(i));
            if (length > size || longestSide < 0) {
                size = length;
                longest = i;
                longestSide = side;
            }
        }
    }
    if (longestSide < 0)
        return {};
    const core::LinedText& text = FComparison->Text(longestSide);
    if (text.IsUtf8())
        return {{}, text.Utf8Line(longest), true};
    return {text.Line(longest), {}, false};
}

void TResultModel::SetShowLineChanges(bool show)
{
    if (show == FShowLineChanges)
        return;
    FShowLineChanges = show;
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, 3), {LineChangesRole});
}

void TResultModel::SetLineChangeUnit(core::LineChangeUnit unit)
{
    if (unit == FUnit)
        return;
    FUnit = unit;
    FLineChanges.clear();
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, 3), {LineChangesRole});
}

void TResultModel::RebuildFolds()
{
    if (FCompared)
        FFolds.Build(FComparison->Records(), FHideUnchanged);
    else
        FFolds.Clear();
}

void TResultModel::SetHideUnchanged(bool hide)
{
    if (hide == FHideUnchanged)
        return;
    beginResetModel();
    FHideUnchanged = hide;
    RebuildFolds();
    endResetModel();
}

bool TResultModel::OpenFold(int row)
{
    const int count = FoldCount(row);
    if (count <= 0)
        return false;
    if (count > 1)
        beginInsertRows({}, row + 1, row + count - 1);
    FFolds.Open(row);
    if (count > 1)
        endInsertRows();
    emit dataChanged(index(row, 0), index(row, 3));
    return true;
}

void TResultModel::SetCompared(bool compared)
{
    FLineChanges.clear();
    beginResetModel();
    FCompared = compared;
    FEmpty = false;
    FMoves = {}; // those of the records before
    RebuildFolds();
    endResetModel();
}

void TResultModel::SetEmpty()
{
    FLineChanges.clear();
    beginResetModel();
    FEmpty = true;
    FCompared = false;
    FMoves = {};
    FFolds.Clear();
    endResetModel();
}
