/*
 * Draws four 16×16 icons in code and stores each in an image list under the fixed index declared
 * in the header. Each private drawing function paints with QPainter on its own transparent canvas
 * and returns the result as a QIcon. fill is the only entry point and calls each drawing function
 * once, so a caller only has to supply the ImageList to be filled.
 */
#include "ui/MenuImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace menuimages {
namespace {

// Every image starts from a fully transparent 16×16 pixmap, so anything not painted shows the menu
// background.
QPixmap canvas()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    return pm;
}

QIcon relayImage()
{
    // A baton handed on: an orange rod with a small arrow.
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Rotating about the centre (8,8) lets the rod be drawn as a rectangle centred on the origin,
    // from -7 to 7 wide; resetTransform then returns to plain pixel coordinates for the arrow.
    p.translate(8, 8);
    p.rotate(-40);
    p.setPen(QPen(QColor(140, 70, 0), 1));
    p.setBrush(QColor(255, 150, 30));
    p.drawRoundedRect(QRectF(-7, -2.2, 14, 4.4), 2, 2);
    p.resetTransform();
    p.setPen(QPen(QColor(20, 90, 180), 1.6));
    p.drawLine(QPointF(2, 13), QPointF(8, 13));
    p.drawLine(QPointF(8, 13), QPointF(5.5, 11));
    p.drawLine(QPointF(8, 13), QPointF(5.5, 15));
    return QIcon(pm);
}

QIcon printImage()
{
    // A small printer with a sheet.
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    // Half-pixel coordinates with a 1-pixel pen put each outline on whole pixels; for example, x
    // from 4.5 to 11.5 strokes pixel columns 4 and 11 sharply despite antialiasing.
    p.drawRect(QRectF(4.5, 1.5, 7, 6));
    p.setBrush(QColor(120, 120, 130));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.setPen(QPen(QColor(30, 160, 30), 1.2));
    p.drawPoint(QPointF(12.5, 8.5));
    return QIcon(pm);
}

QIcon absentImage()
{
    // A red disc with a white bar: not there.
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 0, 0), 1));
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 7, 8, 2.2));
    return QIcon(pm);
}

QIcon sortImage()
{
    // Two arrows, down and up.
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 170));
    // Each arrow is a single path made of the shaft rectangle and a closed triangle head, filled
    // with no pen, so shaft and head join without a seam.
    QPainterPath down;
    down.addRect(QRectF(3.5, 1.5, 2, 8));
    down.moveTo(1, 9);
    down.lineTo(8, 9);
    down.lineTo(4.5, 14.5);
    down.closeSubpath();
    p.drawPath(down);
    p.setBrush(QColor(60, 150, 60));
    QPainterPath up;
    up.addRect(QRectF(10.5, 6.5, 2, 8));
    up.moveTo(8, 7);
    up.lineTo(15, 7);
    up.lineTo(11.5, 1.5);
    up.closeSubpath();
    p.drawPath(up);
    return QIcon(pm);
}

} // namespace

// Only these four indices are set; any other index of the list is left as the caller had it.
void fill(widgets::ImageList &list)
{
    list.set(Relay, relayImage());
    list.set(Print, printImage());
    list.set(Absent, absentImage());
    list.set(Sort, sortImage());
}

} // namespace menuimages
