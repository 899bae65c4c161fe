/*
 * Presents two texts compared as lists in one flat table: three groups one below the other, each a
 * heading row followed by a row per distinct line. GroupOfRow turns a row into a group and an
 * entry, and the methods that give a row's text, colours and tool tips start from it. Entries
 * refer to lines by number, so the comparison is kept beside the lists and both are set and
 * dropped together; without a comparison the table has no rows.
 */
#include "ListModel.h"

#include "ResultGridDelegate.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QPalette>

TListModel::TListModel(QObject* parent) : QAbstractTableModel(parent)
{
}

// The lists must come from this same comparison, as their line numbers are looked up in it. The
// reset makes views drop indexes into the old rows.
void TListModel::SetLists(std::shared_ptr<const core::TextComparison> comparison, core::ListComparison lists)
{
    beginResetModel();
    FComparison = std::move(comparison);
    FLists = std::move(lists);
    endResetModel();
}

void TListModel::Clear()
{
    beginResetModel();
    FComparison.reset();
    FLists = {};
    endResetModel();
}

// Any number but 0 and 1 gives the lines in both texts, so callers check the range first.
const std::vector<core::ListEntry>& TListModel::Group(int group) const
{
    return group == 0 ? FLists.onlyIn1 : group == 1 ? FLists.onlyIn2 : FLists.inBoth;
}

int TListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !FComparison)
        return 0;
    // The 3 is for the headings, which stand even over empty groups: sizes 2, 0 and 1 make 6 rows.
    return static_cast<int>(3 + FLists.onlyIn1.size() + FLists.onlyIn2.size() + FLists.inBoth.size());
}

int TListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

// Takes each group's size plus its heading off the row until the rest fits. With sizes 2, 0 and 1,
// row 5 becomes 2, then 1, which is entry 0 of group 2; row 4 ends at 0, the heading, with entry
// -1. A row past the end gives group -1.
int TListModel::GroupOfRow(int row, int* entry) const
{
    for (int group = 0; group < 3; ++group) {
        const int size = static_cast<int>(Group(group).size());
        if (row <= size) {
            if (entry)
                *entry = row - 1;
            return group;
        }
        row -= size + 1;
    }
    if (entry)
        *entry = -1;
    return -1;
}

QString TListModel::GroupName(int group)
{
    return group == 0   ? QStringLiteral("Only in Text #1")
           : group == 1 ? QStringLiteral("Only in Text #2")
                        : QStringLiteral("In both");
}

QString TListModel::RowText(int row) const
{
    int entry = -1;
    const int group = GroupOfRow(row, &entry);
    if (group < 0 || entry < 0 || !FComparison)
        return {};
    const core::ListEntry& e = Group(group)[static_cast<std::size_t>(entry)];
    return QString::fromStdU16String(FComparison->LineText(group == 1 ? 1 : 0, e.line));
}

// Lends the line without copying it, so the result holds only while the comparison does. A line of
// one text is empty when asked for the other side; a line in both answers for either.
TLineData TListModel::ItemLineData(int item, int side) const
{
    int entry = -1;
    const int group = GroupOfRow(item, &entry);
    if (!FComparison || group < 0 || entry < 0 || (group < 2 && group != side))
        return {};
    // a line in both texts is shown as it stands in Text #1
    const int from = group == 1 ? 1 : 0;
    const std::size_t line = Group(group)[static_cast<std::size_t>(entry)].line;
    const core::LinedText& text = FComparison->Text(from);
    if (text.IsUtf8())
        return {{}, text.Utf8Line(line), true};
    return {text.Line(line), {}, false};
}

QString TListModel::GroupText(int group) const
{
    // Checked here because Group would take a wrong number for the third group.
    if (!FComparison || group < 0 || group > 2)
        return {};
    return QString::fromStdU16String(core::ListGroupText(FComparison->Text(group == 1 ? 1 : 0), Group(group)));
}

QVariant TListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !FComparison)
        return {};
    int entry = -1;
    const int group = GroupOfRow(index.row(), &entry);
    if (group < 0)
        return {};
    const QLocale english(QLocale::English);
    switch (role) {
    case Qt::DisplayRole:
        if (entry < 0) {
            if (index.column() != 2)
                return {};
            // Lines count repeats, the distinct number counts entries: one line standing three
            // times is 3 lines, 1 distinct.
            const std::uint64_t lines = group == 0   ? FLists.linesOnlyIn1
                                        : group == 1 ? FLists.linesOnlyIn2
                                                     : FLists.linesInBoth;
            return QStringLiteral("%1: %2 %3, %4 distinct")
                .arg(GroupName(group), english.toString(static_cast<qulonglong>(lines)),
                     lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                     english.toString(static_cast<qulonglong>(Group(group).size())));
        } else {
            const core::ListEntry& e = Group(group)[static_cast<std::size_t>(entry)];
            if (index.column() == 0)
                return QString::number(e.line + 1);
            // A count of 1 stays blank; only repeated lines show a number.
            if (index.column() == 1)
                return e.count > 1 ? QStringLiteral("%1\u00D7").arg(e.count) : QString();
            return RowText(index.row());
        }
    case Qt::ToolTipRole:
        if (entry >= 0 && index.column() == 0)
            return QStringLiteral("First stands at line %1 of Text #%2")
                .arg(Group(group)[static_cast<std::size_t>(entry)].line + 1)
                .arg(group == 1 ? 2 : 1);
        return {};
    case Qt::FontRole:
        // Headings are bold in the application's font; other rows return nothing and keep the
        // view's own.
        if (entry < 0) {
            QFont bold = QApplication::font();
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole: {
        const bool dark = IsDarkPalette(FPalette);
        if (entry < 0)
            return FPalette.color(QPalette::Button);
        // Borrows the grid's colours: deleted for lines only in Text #1, added for those only in
        // Text #2.
        return group == 0   ? KindColor(textdiff::ckDelete, dark)
               : group == 1 ? KindColor(textdiff::ckAdd, dark)
                            : KindColor(textdiff::ckNone, dark);
    }
    case Qt::ForegroundRole:
        return IsDarkPalette(FPalette) ? FPalette.color(QPalette::Text) : QColor(Qt::black);
    case GroupRole:
        return group;
    default:
        return {};
    }
}
