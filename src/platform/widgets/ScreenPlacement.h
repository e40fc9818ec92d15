#pragma once
// Places a window centred on another one without letting it leave the screen: a title bar above
// the screen's top edge cannot be reached to move the window back.

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace widgets {

// Top-left corner of a window of frameSize centred on `around` and moved into `area`; a window
// larger than the area keeps its top-left corner in it.
QPoint centredInside(const QSize &frameSize, const QRect &around, const QRect &area);

// Moves the top-level window so: centred on `around` (the available area of its screen when
// `around` is empty), inside the available area of the screen under that centre, title bar
// included.
void centreOnScreen(QWidget *window, const QRect &around);

// The same around the visible main window of the program (the screen's available area when
// none is up).
void centreOnMainWindow(QWidget *window);

// Gives a window that opens maximised the free area of its screen as its normal size. Without a
// window manager nothing maximises it, and it would open at its minimum size or, with a size of
// its own, reach past the screen's edges; where one runs, the title bar is kept on the screen.
void fillAvailableArea(QWidget *window);

} // namespace widgets
