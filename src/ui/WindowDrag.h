#pragma once

#include <QPoint>
#include <QWidget>

// Moves a window by the distance the mouse travels while a button is held on it.
class TWindowDrag {
public:
    void Press(const QPoint& global)
    {
        FActive = true;
        FLast = global;
    }
    void Move(QWidget& window, const QPoint& global)
    {
        if (!FActive)
            return;
        window.move(window.x() + global.x() - FLast.x(), window.y() + global.y() - FLast.y());
        FLast = global;
    }
    void Release() { FActive = false; }
    bool Active() const { return FActive; }

private:
    bool FActive = false;
    QPoint FLast;
};
