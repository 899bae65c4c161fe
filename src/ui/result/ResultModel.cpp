#include "ResultModel.h"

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
    const qsizetype rows = FCompared ? RecordCount() : std::max(LineCount(0), LineCount(1));
    return std::max<int>(1, static_cast<int>(rows));
}

int TResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QStringView TResultModel::CellText(int row, int column, QString& numberScratch) const
{
    if (FEmpty)
        return {};
    const int side = column < 2 ? 0 : 1;
    qsizetype line = -1;
    if (FCompared) {
        if (row >= RecordCount())
            return {};
        const TCompareRec& r = FComparison->Records()[static_cast<std::size_t>(row)];
        if (side == 0 && r.Kind != ckAdd)
            line = r.oldIndex1;
        else if (side == 1 && r.Kind != ckDelete)
            line = r.oldIndex2;
    } else if (row < LineCount(side)) {
        line = row;
    }
    if (line < 0 || line >= LineCount(side))
        return {};
    if (column % 2 == 0) {
        numberScratch = QString::number(line + 1);
        return numberScratch;
    }
    const std::u16string_view text = FComparison->Line(side, static_cast<std::size_t>(line));
    return QStringView(text.data(), static_cast<qsizetype>(text.size()));
}

QVariant TResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        QString scratch;
        const QStringView cell = CellText(index.row(), index.column(), scratch);
        if (cell.data() == scratch.data())
            return scratch;
        // the comparison outlives every paint: lend the line without a copy
        return QString::fromRawData(cell.data(), cell.size());
    }
    case Qt::AccessibleTextRole: {
        // what a screen reader says of any cell: the row, its kind and both lines
        static const char* const kinds[] = {"unchanged", "added", "deleted", "modified"};
        QString left, right;
        const QStringView a = CellText(index.row(), 1, left), b = CellText(index.row(), 3, right);
        const QVariant kind = data(index, KindRole);
        QString speech = QStringLiteral("row %1").arg(index.row() + 1);
        if (kind.isValid() && kind.toInt() >= 0 && kind.toInt() < 4)
            speech += QStringLiteral(", ") + QLatin1String(kinds[kind.toInt()]);
        return speech + QStringLiteral(": ") + a.toString() + QStringLiteral(" / ") + b.toString();
    }
    case KindRole:
        if (index.row() < RecordCount())
            return static_cast<int>(FComparison->Records()[static_cast<std::size_t>(index.row())].Kind);
        return {};
    case SeparatorsRole:
        return LineCount(0) > 0 || LineCount(1) > 0;
    case LineChangesRole:
        if (index.column() % 2 == 1)
            if (const core::LineChanges* changes = LineChangesOf(index.row()))
                return QVariant::fromValue(changes->ranges[index.column() == 1 ? 0 : 1]);
        return {};
    default:
        return {};
    }
}

const core::LineChanges* TResultModel::LineChangesOf(int row) const
{
    if (!FShowLineChanges || row >= RecordCount())
        return nullptr;
    const TCompareRec& r = FComparison->Records()[static_cast<std::size_t>(row)];
    if (r.Kind != ckModify)
        return nullptr;
    core::LineChanges* changes = FLineChanges.object(row);
    if (!changes) {
        changes = new core::LineChanges(FindLineChanges(FComparison->Line(0, static_cast<std::size_t>(r.oldIndex1)),
                                                        FComparison->Line(1, static_cast<std::size_t>(r.oldIndex2)),
                                                        FComparison->Options()));
        FLineChanges.insert(row, changes);
    }
    return changes->skipped ? nullptr : changes;
}

void TResultModel::SetShowLineChanges(bool show)
{
    if (show == FShowLineChanges)
        return;
    FShowLineChanges = show;
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, 3), {LineChangesRole});
}

void TResultModel::SetCompared(bool compared)
{
    FLineChanges.clear();
    beginResetModel();
    FCompared = compared;
    FEmpty = false;
    endResetModel();
}

void TResultModel::SetEmpty()
{
    FLineChanges.clear();
    beginResetModel();
    FEmpty = true;
    FCompared = false;
    endResetModel();
}
