/*
 * Sizes top-level windows to the usable area of their screen, that is the screen minus taskbars
 * and docks. Both functions take that area from freeArea() and do nothing to the geometry when no
 * screen can be found.
 */
#include "ui/WindowFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace maktab::ui {

namespace {
QRect freeArea(const QWidget *w)
{
    // A widget that has no screen yet falls back to the primary screen. With no screens at all,
    // the QRect is invalid.
    const QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect();
}
} // namespace

void showMaximised(QWidget *w)
{
    const QRect area = freeArea(w);
    // The geometry is set before showMaximized(), so the window already covers the free area even
    // if maximising is ignored.
    if (area.isValid())
        w->setGeometry(area);
    w->showMaximized();
}

void fitToScreen(QWidget *w)
{
    const QRect area = freeArea(w);
    if (!area.isValid())
        return;
    // For example, a 1600x1000 window on a 1366x728 area becomes 1366x728.
    const QSize size = w->size().boundedTo(area.size());
    w->resize(size);
    QRect g(w->pos(), size);
    // For example, an 800x600 window at (1000,300) on a 1366x728 area at (0,0) overflows on the
    // right, so it is centred at (283,64).
    if (!area.contains(g))
        g.moveTopLeft(QPoint(area.left() + (area.width() - size.width()) / 2,
                             area.top() + (area.height() - size.height()) / 2));
    w->move(g.topLeft());
}

} // namespace maktab::ui
