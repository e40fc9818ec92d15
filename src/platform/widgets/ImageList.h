#pragma once
// A numbered list of small images, drawn by index, as windows share them for grid and menu marks.

#include <QIcon>
#include <QList>
#include <QSize>

class QPainter;

namespace widgets {

class ImageList {
public:
    explicit ImageList(QSize size = QSize(16, 16)) : m_size(size) {}

    QSize size() const { return m_size; }
    int count() const { return int(m_icons.size()); }
    // Puts an icon at the index, growing the list with empty entries where needed.
    void set(int index, const QIcon &icon);
    QIcon icon(int index) const;
    QPixmap pixmap(int index) const;
    // Draws the image with its top-left corner at (x, y); an empty entry draws nothing.
    void draw(QPainter &painter, int x, int y, int index, bool enabled = true) const;

private:
    QSize m_size;
    QList<QIcon> m_icons;
};

} // namespace widgets
