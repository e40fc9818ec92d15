/*
 * Draws the status bar's panels itself and hands their clicks on to the bar. Each StatusPanel is a
 * sunken frame that paints its text, with an optional pixmap in front of it. Setters that change
 * the look call update(), so they repaint. PanelStatusBar creates the panels as permanent widgets
 * and numbers them in the order they are added. It turns each panel's clicked() into
 * panelClicked(index).
 */
#include "platform/widgets/PanelStatusBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace widgets {

StatusPanel::StatusPanel(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setMinimumHeight(20);
}

void StatusPanel::setText(const QString &text)
{
    // An unchanged text returns early and causes no repaint.
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void StatusPanel::setPixmap(const QPixmap &pm)
{
    m_pixmap = pm;
    update();
}

void StatusPanel::setAlignment(Qt::Alignment a)
{
    m_alignment = a;
    update();
}

void StatusPanel::setDark(bool dark)
{
    if (dark == m_dark)
        return;
    m_dark = dark;
    update();
}

QSize StatusPanel::sizeHint() const
{
    const QFontMetrics fm(font());
    // Adds 12 pixels to the text width, which covers the 4-pixel insets of paintEvent. The pixmap
    // counts at its device-independent width plus a 4-pixel gap, so a 32-pixel pixmap at ratio 2
    // adds 16 + 4.
    int w = fm.horizontalAdvance(m_text) + 12;
    if (!m_pixmap.isNull())
        w += m_pixmap.width() / m_pixmap.devicePixelRatio() + 4;
    // The height never drops below the 20 pixels set as the minimum in the constructor.
    return QSize(w, qMax(20, fm.height() + 6));
}

void StatusPanel::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    QRect r = contentsRect();
    if (m_dark) {
        p.fillRect(r, palette().color(QPalette::Dark));
        p.setPen(palette().color(QPalette::BrightText));
    } else {
        p.setPen(palette().color(QPalette::WindowText));
    }
    r.adjust(4, 0, -4, 0);
    if (!m_pixmap.isNull()) {
        // Centres the pixmap vertically, then starts the text 4 pixels to the right of it.
        const QSize ps = m_pixmap.deviceIndependentSize().toSize();
        p.drawPixmap(r.left(), r.top() + (r.height() - ps.height()) / 2, m_pixmap);
        r.setLeft(r.left() + ps.width() + 4);
    }
    p.drawText(r, int(m_alignment), m_text);
    // Ends this painter before QFrame::paintEvent opens its own, which then draws the frame over
    // the dark fill.
    p.end();
    QFrame::paintEvent(event);
}

void StatusPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // Counts a click only when the left button is released inside the panel, so a press dragged
    // off the panel does nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QFrame::mouseReleaseEvent(event);
}

PanelStatusBar::PanelStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
}

StatusPanel *PanelStatusBar::addPanel(int width, Qt::Alignment alignment)
{
    auto *p = new StatusPanel(this);
    p->setObjectName(QStringLiteral("StatusPanel%1").arg(m_panels.size()));
    p->setAlignment(alignment);
    if (width > 0)
        p->setFixedWidth(width);
    // The index is taken before the append, so it equals the panel's place in m_panels and
    // panel(index) finds it.
    const int index = int(m_panels.size());
    connect(p, &StatusPanel::clicked, this, [this, index] { Q_EMIT panelClicked(index); });
    // Fixed-width panels get stretch 0; panels added with width 0 get stretch 1 and share the
    // width that is left.
    addPermanentWidget(p, width > 0 ? 0 : 1);
    m_panels.append(p);
    return p;
}

} // namespace widgets
