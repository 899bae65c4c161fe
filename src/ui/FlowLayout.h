#pragma once

#include <QLayout>
#include <QList>

// A row of controls that wraps onto further rows when the window is too narrow for it, so a
// window fits small screens at any scale. Its items keep their size hints; a stretch added last
// keeps them to the left as in a box layout.
class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget* parent = nullptr, int hSpacing = 4, int vSpacing = 2);
    ~TFlowLayout() override;

    // extra room before the next item (like QBoxLayout::addSpacing)
    void addSpacing(int width);
    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(FItems.size()); }
    QLayoutItem* itemAt(int index) const override { return FItems.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int Arrange(const QRect& rect, bool move) const;

    QList<QLayoutItem*> FItems;
    int FHSpacing, FVSpacing;
};
