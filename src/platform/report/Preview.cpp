/*
 * Lays out a prepared report's pages in a scroll area and turns scrolling, keys and clicks into a
 * current page and into edits of the report. relayout converts the zoom into pixels per mm and
 * stores each page's rect in content coordinates. pageRect shifts those rects by the scroll bars,
 * and painting, hit testing and the mm mapping all go through it. The current page is set by
 * setCurrentPage, by a click, or by scrolling through updateCurrentFromScroll; m_jumping silences
 * the last while setCurrentPage scrolls.
 */
#include "platform/report/Preview.h"

#include "platform/report/Renderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace report {

namespace {
constexpr int kGap = 12;  // pixels between pages and around them
constexpr int kFrame = 2; // width of the current page's frame
} // namespace

// The item under mm is looked up with itemAt, and -1 means none. Check boxes toggle with any
// modifiers, in any mode and without an editor.
ClickAction handleClick(PreparedReport &report, int pageIndex, const QPointF &mm,
                        Qt::KeyboardModifiers modifiers, bool editMode, const TextEditor &editor)
{
    if (pageIndex < 0 || pageIndex >= report.pageCount())
        return ClickAction::None;
    const PreparedPage &page = report.pages[size_t(pageIndex)];
    const int idx = itemAt(page, mm);
    if (idx < 0)
        return ClickAction::None;
    const PreparedItem &item = page.items[size_t(idx)];
    if (item.kind == ItemKind::CheckBox) {
        toggleCheckBox(report, pageIndex, idx);
        return ClickAction::CheckBoxToggled;
    }
    if (item.kind != ItemKind::Text)
        return ClickAction::None;
    // Only Shift, Ctrl, Alt and Meta count, so Ctrl+Shift is no Ctrl+click, but a keypad flag does
    // not spoil one.
    const Qt::KeyboardModifiers keys =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (!(editMode || keys == Qt::ControlModifier) || !editor)
        return ClickAction::None;
    // The editor starts from the item's current text, and a cancelled edit leaves the report
    // untouched.
    QString text = item.text;
    if (!editor(item, &text))
        return ClickAction::TextEditCancelled;
    setItemText(report, pageIndex, idx, text);
    return ClickAction::TextEdited;
}

Preview::Preview(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("frxPreview1"));
    setFocusPolicy(Qt::StrongFocus);
    // Opaque painting holds because paintEvent first fills the whole viewport with the desk
    // colour.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void Preview::setReport(PreparedReport report)
{
    m_report = std::move(report);
    m_current = m_report.pageCount() > 0 ? 0 : -1;
    relayout();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    // Both signals go out even when count and index are unchanged, so listeners reload for the new
    // report.
    Q_EMIT pageCountChanged(pageCount());
    Q_EMIT currentPageChanged(m_current);
}

void Preview::setCurrentPage(int index)
{
    if (index < 0 || index >= pageCount())
        return;
    const bool changed = index != m_current;
    m_current = index;
    // The scroll below runs scrollContentsBy, which would pick the page under the upper third of
    // the view. m_jumping keeps it from replacing the page asked for, for example a last page the
    // view cannot scroll up to.
    m_jumping = true;
    if (size_t(index) < m_rects.size())
        verticalScrollBar()->setValue(m_rects[size_t(index)].top() - kGap);
    m_jumping = false;
    viewport()->update();
    if (changed)
        Q_EMIT currentPageChanged(m_current);
}

void Preview::setZoomFactor(double factor)
{
    m_mode = ZoomMode::Factor;
    // A factor of 12 becomes 8, and 0.05 becomes 0.1.
    m_factor = std::clamp(factor, 0.1, 8.0);
    const int keep = m_current;
    relayout();
    if (keep >= 0)
        setCurrentPage(keep);
    viewport()->update();
}

void Preview::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    const int keep = m_current;
    relayout();
    if (keep >= 0)
        setCurrentPage(keep);
    viewport()->update();
}

double Preview::effectiveZoom() const
{
    const double screenPxPerMm = logicalDpiX() / 25.4;
    return pxPerMm() / screenPxPerMm;
}

double Preview::pxPerMm() const
{
    const double screen = logicalDpiX() / 25.4;
    if (m_mode == ZoomMode::Factor || m_report.pages.empty())
        return screen * m_factor;
    // The fitting modes fit the widest and the tallest page, each taken as at least 1 mm, so pages
    // of mixed sizes all fit.
    double maxW = 1, maxH = 1;
    for (const auto &p : m_report.pages) {
        maxW = std::max(maxW, p.sizeMm.width());
        maxH = std::max(maxH, p.sizeMm.height());
    }
    const QSize vp = viewport()->size();
    // The viewport less a gap on each side, at least 50 px. A viewport 800 px wide and an A4 page
    // 210 mm wide give 776 / 210, about 3.7 px per mm.
    const double byWidth = std::max(50.0, double(vp.width() - 2 * kGap)) / maxW;
    if (m_mode == ZoomMode::PageWidth)
        return byWidth;
    const double byHeight = std::max(50.0, double(vp.height() - 2 * kGap)) / maxH;
    return std::min(byWidth, byHeight);
}

void Preview::relayout()
{
    m_rects.clear();
    const double s = pxPerMm();
    // Pages stack with a gap above each and one below the last, so y ends as the content height.
    int y = kGap;
    int maxW = 0;
    for (const auto &p : m_report.pages) {
        const int w = qRound(p.sizeMm.width() * s);
        const int h = qRound(p.sizeMm.height() * s);
        m_rects.emplace_back(0, y, w, h);
        y += h + kGap;
        maxW = std::max(maxW, w);
    }
    m_contentSize = QSize(maxW + 2 * kGap, y);
    // Pages are centred horizontally.
    const int width = std::max(m_contentSize.width(), viewport()->width());
    for (auto &r : m_rects)
        r.moveLeft((width - r.width()) / 2);
    verticalScrollBar()->setPageStep(viewport()->height());
    horizontalScrollBar()->setPageStep(viewport()->width());
    // The ranges let the content's end reach the view's bottom, and they are 0 when everything
    // fits.
    verticalScrollBar()->setRange(0, std::max(0, m_contentSize.height() - viewport()->height()));
    horizontalScrollBar()->setRange(0, std::max(0, m_contentSize.width() - viewport()->width()));
}

QRect Preview::pageRect(int index) const
{
    if (index < 0 || size_t(index) >= m_rects.size())
        return QRect();
    return m_rects[size_t(index)].translated(-horizontalScrollBar()->value(),
                                             -verticalScrollBar()->value());
}

int Preview::pageAt(const QPoint &viewportPos) const
{
    // The gaps belong to no page, so a click there gives -1.
    for (int i = 0; i < int(m_rects.size()); ++i)
        if (pageRect(i).contains(viewportPos))
            return i;
    return -1;
}

QPointF Preview::toPageMm(int index, const QPoint &viewportPos) const
{
    const QRect r = pageRect(index);
    if (r.isEmpty())
        return QPointF();
    const QSizeF mm = m_report.pages[size_t(index)].sizeMm;
    // The mapping is linear on each axis. A page drawn 776 px wide for 210 mm, clicked 388 px
    // right of its left edge, gives 105 mm.
    return QPointF((viewportPos.x() - r.left()) * mm.width() / r.width(),
                   (viewportPos.y() - r.top()) * mm.height() / r.height());
}

QColor Preview::currentFrameColor() const
{
    return pageCount() == 1 ? QColor(0x00, 0x00, 0x80) : QColor(0xff, 0x00, 0x00);
}

bool Preview::deleteCurrentPage()
{
    if (m_current < 0)
        return false;
    const int at = m_current;
    if (!report::deletePage(m_report, at))
        return false;
    // The page now at the same index becomes current, or else the new last one; a report left
    // empty gets -1.
    m_current = std::min(at, pageCount() - 1);
    relayout();
    viewport()->update();
    Q_EMIT pageCountChanged(pageCount());
    Q_EMIT currentPageChanged(m_current);
    Q_EMIT reportModified();
    return true;
}

void Preview::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QRect visible = viewport()->rect();
    p.fillRect(visible, QColor(0x80, 0x80, 0x80)); // the desk the sheets lie on
    for (int i = 0; i < int(m_rects.size()); ++i) {
        const QRect r = pageRect(i);
        // Pages whose rect, widened by frame and shadow, misses the view are skipped, so only
        // pages in sight are rendered.
        if (!r.adjusted(-kFrame - 3, -kFrame - 3, kFrame + 3, kFrame + 3).intersects(visible))
            continue;
        // Shadow, sheet, frame.
        p.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50));
        p.save();
        // The clip keeps items from spilling onto the desk. It is restored before the frame, which
        // reaches past the sheet's edge.
        p.setClipRect(r);
        Renderer::paintPage(p, m_report.pages[size_t(i)], QRectF(r), true);
        p.restore();
        if (i == m_current) {
            QPen pen(currentFrameColor());
            pen.setWidth(kFrame);
            pen.setJoinStyle(Qt::MiterJoin);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(-1, -1, 0, 0));
        }
    }
}

void Preview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int keep = m_current;
    // The view's offset from the current page's top, taken before the layout changes.
    const double before = m_rects.empty() || keep < 0
                              ? 0
                              : double(verticalScrollBar()->value() - m_rects[size_t(keep)].top());
    relayout();
    // In factor mode page sizes stay, so the view keeps that offset. The fitting modes rescale
    // every page, so the view goes back to the page's top.
    if (keep >= 0 && size_t(keep) < m_rects.size() && m_mode == ZoomMode::Factor)
        verticalScrollBar()->setValue(m_rects[size_t(keep)].top() + int(before));
    else if (keep >= 0 && size_t(keep) < m_rects.size())
        verticalScrollBar()->setValue(m_rects[size_t(keep)].top() - kGap);
    // Setting the scroll value runs updateCurrentFromScroll, which may pick another page. The page
    // that was current before the resize is put back.
    m_current = keep;
}

void Preview::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // The fitting modes depend on the viewport's size, so the layout is made again once the widget
    // is shown.
    relayout();
}

void Preview::scrollContentsBy(int, int)
{
    // paintEvent draws from the scroll values, so the whole viewport is repainted rather than
    // scrolled pixel by pixel.
    updateCurrentFromScroll();
    viewport()->update();
}

void Preview::updateCurrentFromScroll()
{
    if (m_rects.empty() || m_jumping)
        return;
    // The current page is the one that covers the upper third of the view.
    const int probe = verticalScrollBar()->value() + viewport()->height() / 3;
    int found = m_current;
    for (int i = 0; i < int(m_rects.size()); ++i) {
        const QRect &r = m_rects[size_t(i)];
        // Each page owns the gaps above and below it, so a probe in a gap still finds a page;
        // where ranges overlap, the upper page wins. If nothing matches, the current page stays.
        if (probe >= r.top() - kGap && probe < r.bottom() + kGap) {
            found = i;
            break;
        }
    }
    if (found != m_current) {
        m_current = found;
        Q_EMIT currentPageChanged(m_current);
    }
}

void Preview::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const int page = pageAt(pos);
    if (page < 0)
        return;
    // The clicked page becomes current even when nothing on it reacts.
    if (page != m_current) {
        m_current = page;
        viewport()->update();
        Q_EMIT currentPageChanged(m_current);
    }
    const QPointF mm = toPageMm(page, pos);
    const ClickAction a = handleClick(m_report, page, mm, event->modifiers(), m_editMode, m_editor);
    if (a == ClickAction::CheckBoxToggled || a == ClickAction::TextEdited) {
        viewport()->update();
        Q_EMIT reportModified();
    }
    // Every click on a page is reported after any toggle or edit has been applied.
    Q_EMIT pageClicked(page, mm, event->modifiers());
}

void Preview::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void Preview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        // In whole-page mode a page key moves one page; otherwise it scrolls by the page step
        // relayout set, one viewport height.
        if (m_mode == ZoomMode::WholePage)
            setCurrentPage(m_current + 1);
        else
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return;
    case Qt::Key_PageUp:
        if (m_mode == ZoomMode::WholePage)
            setCurrentPage(m_current - 1);
        else
            verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
        return;
    case Qt::Key_Home: setCurrentPage(0); return;
    // On an empty report this asks for page -1, which setCurrentPage ignores.
    case Qt::Key_End: setCurrentPage(pageCount() - 1); return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

} // namespace report
