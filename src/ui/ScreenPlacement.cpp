#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

void PlaceOnScreen(QWidget& window)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // the frame is known once the window has been shown (none before)
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    const QSize room = area.size() - frame;
    window.resize(window.size().boundedTo(room).expandedTo(window.minimumSize()));
    QRect placed(QPoint(0, 0), window.size() + frame);
    placed.moveCenter(area.center());
    // never above or left of the area: the title bar stays reachable
    placed.moveTopLeft(QPoint(std::max(area.left(), placed.left()), std::max(area.top(), placed.top())));
    window.move(placed.topLeft());
}

void PlaceAfter(QWidget& window, const QWidget* previous)
{
    PlaceOnScreen(window);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!previous || !screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    const int step = std::max(24, frame.height());
    QRect placed(previous->frameGeometry().topLeft() + QPoint(step, step), window.size() + frame);
    if (!area.contains(placed))
        placed.moveTopLeft(area.topLeft());
    window.move(placed.topLeft());
}
