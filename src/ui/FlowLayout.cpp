#include "FlowLayout.h"

#include <QSpacerItem>
#include <QWidget>

#include <algorithm>

TFlowLayout::TFlowLayout(QWidget* parent, int hSpacing, int vSpacing)
    : QLayout(parent), FHSpacing(hSpacing), FVSpacing(vSpacing)
{
}

TFlowLayout::~TFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TFlowLayout::addSpacing(int width)
{
    addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

void TFlowLayout::addItem(QLayoutItem* item)
{
    FItems.append(item);
}

QLayoutItem* TFlowLayout::takeAt(int index)
{
    return index >= 0 && index < FItems.size() ? FItems.takeAt(index) : nullptr;
}

int TFlowLayout::heightForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize TFlowLayout::minimumSize() const
{
    // the widest item alone on a row
    QSize size;
    for (const QLayoutItem* item : FItems)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TFlowLayout::sizeHint() const
{
    // all on one row
    int width = 0, height = 0;
    bool first = true;
    for (QLayoutItem* item : FItems) {
        if (item->isEmpty() && !item->spacerItem())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + (first || item->spacerItem() ? 0 : FHSpacing);
        height = std::max(height, hint.height());
        first = false;
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void TFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

// Lays the items out in rows within rect, each centred on its row's height (moving them when
// move); gives the height needed.
int TFlowLayout::Arrange(const QRect& rect, bool move) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem* item;
        QRect place;
    };
    QList<Placed> row;
    int x = area.x(), y = area.y(), rowHeight = 0;
    const auto endRow = [&] {
        if (move)
            for (const Placed& p : row)
                p.item->setGeometry(p.place.translated(0, (rowHeight - p.place.height()) / 2));
        row.clear();
    };
    for (QLayoutItem* item : FItems) {
        if (item->isEmpty() && !item->spacerItem())
            continue;
        const QSize hint = item->sizeHint();
        if (item->spacerItem()) { // a spacing, never at the start of a row
            if (!row.isEmpty())
                x += hint.width();
            continue;
        }
        int left = row.isEmpty() ? x : x + FHSpacing;
        if (!row.isEmpty() && left + hint.width() > area.right() + 1) {
            endRow();
            x = left = area.x();
            y += rowHeight + FVSpacing;
            rowHeight = 0;
        }
        const int width = std::min(hint.width(), std::max(area.width(), item->minimumSize().width()));
        row.append({item, QRect(QPoint(left, y), QSize(width, hint.height()))});
        x = left + width;
        rowHeight = std::max(rowHeight, hint.height());
    }
    endRow();
    const QMargins m = contentsMargins();
    return y + rowHeight - rect.y() + m.bottom();
}
