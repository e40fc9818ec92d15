/*
 * Computes window positions from rectangles. centredInside does the pure arithmetic, and
 * centreOnScreen picks the screen and frame size and moves the window. centreOnMainWindow feeds it
 * the first visible main window, and fillAvailableArea sizes a window to its screen's free area
 * below one title bar.
 */
#include "platform/widgets/ScreenPlacement.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace widgets {

QPoint centredInside(const QSize &frameSize, const QRect &around, const QRect &area)
{
    // Example: a 400×300 frame around a rectangle centred on (960, 540) starts at (760, 390). A
    // frame 2000 wide in an area from x 0 to 1919 first gets qMin(…, -80) and then 0.
    QPoint p = around.center() - QPoint(frameSize.width() / 2, frameSize.height() / 2);
    // qMax last: a window larger than the area keeps its top-left corner (and title bar) in it.
    p.setX(qMax(area.left(), qMin(p.x(), area.right() + 1 - frameSize.width())));
    p.setY(qMax(area.top(), qMin(p.y(), area.bottom() + 1 - frameSize.height())));
    return p;
}

void centreOnScreen(QWidget *window, const QRect &around)
{
    if (!window)
        return;
    // An empty rectangle gives no usable centre, so the window's own screen or the primary screen
    // is used instead.
    QScreen *screen = around.isEmpty() ? nullptr : QGuiApplication::screenAt(around.center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Before the window was first shown its frame is not known yet; a title bar is assumed.
    QSize frame = window->frameGeometry().size();
    // Equal frame and client sizes mean the frame is not known yet.
    if (frame == window->size())
        frame.rheight() += window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    window->move(centredInside(frame, around.isEmpty() ? area : around, area));
}

void centreOnMainWindow(QWidget *window)
{
    if (!window)
        return;
    QRect around;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMainWindow *>(w)) {
            around = w->frameGeometry();
            break;
        }
    centreOnScreen(window, around);
}

void fillAvailableArea(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int title = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect inner = area.adjusted(0, title, 0, 0);
    // The size is clamped between the window's minimum and maximum size, so it may still be larger
    // or smaller than the area.
    const QSize size =
        inner.size().expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    window->setGeometry(QRect(inner.topLeft(), size));
}

} // namespace widgets
