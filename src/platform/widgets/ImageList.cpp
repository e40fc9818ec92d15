/*
 * Stores icons by index in a list that grows as indexes are set. Any index outside the list
 * answers an empty icon, so pixmap gives an empty pixmap and draw paints nothing for it.
 */
#include "platform/widgets/ImageList.h"

#include <QPainter>

namespace widgets {

void ImageList::set(int index, const QIcon &icon)
{
    if (index < 0)
        return;
    // Setting index 5 in an empty list adds six entries, of which 0 to 4 stay empty.
    while (m_icons.size() <= index)
        m_icons.append(QIcon());
    m_icons[index] = icon;
}

QIcon ImageList::icon(int index) const
{
    return m_icons.value(index);
}

QPixmap ImageList::pixmap(int index) const
{
    return icon(index).pixmap(m_size);
}

void ImageList::draw(QPainter &painter, int x, int y, int index, bool enabled) const
{
    const QIcon ic = icon(index);
    if (ic.isNull())
        return;
    ic.paint(&painter, QRect(QPoint(x, y), m_size), Qt::AlignCenter,
             enabled ? QIcon::Normal : QIcon::Disabled);
}

} // namespace widgets
