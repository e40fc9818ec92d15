/*
 * Paints the current page of the model's document as a white sheet with margin guides, each band
 * as a title strip over its area, and every item drawn through the report renderer with its source
 * text. relayout() turns the model's bands into pixel boxes (m_boxes) that every hit test and
 * coordinate conversion reads, so the boxes are rebuilt on each document change, zoom change and
 * band-edge drag. A mouse press chooses one drag mode (resize handle, band edge, item move or
 * rubber band). Moves only change preview state and repaint, and the release writes the result to
 * the model in one call. Arrow keys move or resize the selection directly through the model.
 */
#include "platform/report/DesignerCanvas.h"

#include "platform/report/Renderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace report {

namespace {
constexpr double kSheetMarginPx = 20; // grey border around the sheet
constexpr double kLabelPx = 16;       // height of a band's title strip
constexpr double kBandGapPx = 4;      // space between one band and the next label
constexpr double kHandlePx = 6;       // size of a resize handle
constexpr double kSnapMm = 0.5;       // dragging moves and resizes in half millimetres
constexpr double kEdgePx = 3;         // how near a band's lower edge a press grabs it
constexpr double kRubberPx = 3;       // a smaller drag on empty space is a click

// Rounds to the nearest half millimetre: 3.26 / 0.5 = 6.52, which rounds to 7 and gives 3.5 mm,
// while 3.24 gives 3.0 mm.
double snap(double mm)
{
    return std::round(mm / kSnapMm) * kSnapMm;
}

// The text an item shows in the designer: its source, with "[…]" as it was typed.
QString designText(const Item &it)
{
    // A non-empty field wins over the text: field "Teilnehmer.Name" shows as "[Teilnehmer.Name]"
    // whatever the text holds.
    if (!it.field.isEmpty())
        return QLatin1Char('[') + it.field + QLatin1Char(']');
    return it.text;
}

// Paints one template item as the designer shows it: through the report renderer, so it looks as
// it will print, but with its source text ("[…]") instead of data.
void paintDesignItem(QPainter &p, const Item &it, const QRectF &r, double pxPerMm,
                     const std::shared_ptr<const QImage> &picture)
{
    // The prepared item sits at the origin in millimetres, and the painter is then moved to the
    // pixel rectangle and scaled by pxPerMm, so the renderer draws at the canvas zoom; a 100 px
    // wide rectangle at 4 px/mm becomes 25 mm.
    PreparedItem pi = PreparedItem::fromTemplate(it);
    pi.rect = QRectF(0, 0, r.width() / pxPerMm, r.height() / pxPerMm);
    pi.text = designText(it);
    pi.picture = picture;
    p.save();
    p.translate(r.topLeft());
    p.scale(pxPerMm, pxPerMm);
    // A picture item with no decodable image gets a grey placeholder carrying the kind's title,
    // painted before the renderer draws the item over it.
    if (it.kind == ItemKind::Picture && (!picture || picture->isNull())) {
        p.fillRect(pi.rect, QColor(235, 235, 235));
        p.setPen(QPen(QColor(120, 120, 120), 0));
        QFont f(QStringLiteral("Arial"));
        f.setPointSizeF(3);
        p.setFont(f);
        p.drawText(pi.rect, Qt::AlignCenter, itemKindTitle(ItemKind::Picture));
    }
    Renderer::paintItem(p, pi);
    p.restore();
    // Drawn after restore, in unscaled pixels, so the dotted outline stays 1 px wide at any zoom.
    if ((it.kind == ItemKind::Text || it.kind == ItemKind::Barcode) && !it.frame.any()) {
        // Shows where a frameless text sits.
        p.save();
        p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        p.restore();
    }
}

// Line items may keep a negative width or height (see the resize code), so hit tests and selection
// marks work on the normalized rectangle.
QRectF normalizedItemRect(const QRectF &r)
{
    return r.normalized();
}
} // namespace

DesignerCanvas::DesignerCanvas(DesignerModel *model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("DesignerCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 128, 128));
    setPalette(pal);
    // A document change may add, remove or reorder bands and pictures, so the decoded-picture
    // cache is dropped and the band boxes rebuilt before repainting.
    connect(model, &DesignerModel::documentChanged, this, [this] {
        m_pictures.clear();
        relayout();
        update();
    });
    // A selection change only alters marks and handles, so a repaint is enough.
    connect(model, &DesignerModel::selectionChanged, this, qOverload<>(&QWidget::update));
    // Builds the boxes once so hit tests and sizeHint work before the first document change.
    relayout();
}

void DesignerCanvas::setZoom(double pxPerMm)
{
    // Zoom is held between 1 and 20 pixels per millimetre; every pixel position depends on it, so
    // the boxes are laid out again.
    m_pxPerMm = std::clamp(pxPerMm, 1.0, 20.0);
    relayout();
    update();
}

QRectF DesignerCanvas::pageRectPx() const
{
    const auto &doc = m_model->document();
    const int page = m_model->currentPage();
    // An out-of-range current page yields an empty rectangle, which paintEvent treats as nothing
    // to draw.
    if (page < 0 || page >= int(doc.pages.size()))
        return QRectF();
    const QSizeF size = doc.pages[std::size_t(page)].sizeMm();
    // The sheet is never shorter than the page but grows to m_sheetHeightMm when the stacked bands
    // need more, so bands past the page end stay visible.
    return QRectF(kSheetMarginPx, kSheetMarginPx, size.width() * m_pxPerMm,
                  std::max(size.height(), m_sheetHeightMm) * m_pxPerMm);
}

// Stacks the current page's bands from the top margin: a 16 px label, then the area at height
// times zoom, then a 4 px gap. At 4 px/mm with marginTop 10, the first label starts at 20 + 40 =
// 60 and its area at 76; a 30 mm band ends at 196 and the next label starts at 200.
void DesignerCanvas::relayout()
{
    m_boxes.clear();
    const auto &doc = m_model->document();
    const int pageIdx = m_model->currentPage();
    if (pageIdx < 0 || pageIdx >= int(doc.pages.size())) {
        updateGeometry();
        return;
    }
    const Page &page = doc.pages[std::size_t(pageIdx)];
    const double z = m_pxPerMm;
    const double left = kSheetMarginPx + page.marginLeft * z;
    const double width = page.printableWidth() * z;
    double y = kSheetMarginPx + page.marginTop * z;
    for (const BandPath &bp : m_model->bandsInOrder(pageIdx)) {
        const Band *b = m_model->band(bp);
        BandBox box;
        box.path = bp;
        box.label = QRectF(left, y, width, kLabelPx);
        y += kLabelPx;
        // During a band-edge drag the dragged band takes the preview height, so the bands below
        // shift live while the model is untouched.
        const double h = m_drag == Drag::BandEdge && bp == m_edgeBand ? m_edgeHeightMm : b->height;
        box.area = QRectF(left, y, width, h * z);
        y += h * z + kBandGapPx;
        m_boxes.push_back(box);
    }
    // Labels and gaps are pixel sizes, so converting back divides by zoom: y = 200 at 4 px/mm
    // gives (200 − 20) / 4 = 45 mm, plus the bottom margin.
    const double usedMm = (y - kSheetMarginPx) / z + page.marginBottom;
    m_sheetHeightMm = std::max(page.sizeMm().height(), usedMm);
    // The widget takes its new size at once, and updateGeometry tells the parent layout that the
    // size hint changed.
    resize(sizeHint());
    updateGeometry();
}

QSize DesignerCanvas::sizeHint() const
{
    const QRectF r = pageRectPx();
    // Adds the right and bottom border beyond the sheet; the +1 covers the truncation to int.
    return QSize(int(r.right() + kSheetMarginPx) + 1, int(r.bottom() + kSheetMarginPx) + 1);
}

// The item's pixel rectangle is its band area's top-left plus its millimetre position times zoom:
// x = 10 mm at 4 px/mm with the area's left at 60 gives left 100. The result is empty when the
// item or its band box is absent.
QRectF DesignerCanvas::itemRect(const ItemRef &ref) const
{
    const Item *it = m_model->item(ref);
    if (!it)
        return QRectF();
    for (const BandBox &box : m_boxes)
        if (box.path == ref.band)
            return QRectF(box.area.left() + it->x * m_pxPerMm, box.area.top() + it->y * m_pxPerMm,
                          it->width * m_pxPerMm, it->height * m_pxPerMm);
    return QRectF();
}

ItemRef DesignerCanvas::itemAt(const QPointF &px) const
{
    // Later bands and later items are painted on top: search backwards.
    for (auto b = m_boxes.rbegin(); b != m_boxes.rend(); ++b) {
        const Band *band = m_model->band(b->path);
        for (int i = int(band->items.size()) - 1; i >= 0; --i) {
            const ItemRef ref{b->path, i};
            // A 3 px slack on every side lets thin lines and zero-height items still be grabbed.
            const QRectF r = normalizedItemRect(itemRect(ref)).adjusted(-3, -3, 3, 3);
            if (r.contains(px))
                return ref;
        }
    }
    return ItemRef();
}

BandPath DesignerCanvas::bandAt(const QPointF &px) const
{
    for (const BandBox &box : m_boxes)
        if (box.label.united(box.area).adjusted(0, 0, 0, kBandGapPx).contains(px))
            return box.path;
    return BandPath();
}

BandPath DesignerCanvas::bandEdgeAt(const QPointF &px) const
{
    // A press within 3 px above or below an area's bottom edge, horizontally inside the area,
    // grabs that edge; the first band in stacking order wins.
    for (const BandBox &box : m_boxes)
        if (px.x() >= box.area.left() && px.x() <= box.area.right()
            && std::abs(px.y() - box.area.bottom()) <= kEdgePx)
            return box.path;
    return BandPath();
}

QPointF DesignerCanvas::toBandMm(const BandPath &band, const QPointF &px) const
{
    // Converts pixels to millimetres relative to the band's area origin; a band without a box
    // gives the origin.
    for (const BandBox &box : m_boxes)
        if (box.path == band)
            return (px - box.area.topLeft()) / m_pxPerMm;
    return QPointF();
}

std::shared_ptr<const QImage> DesignerCanvas::picture(const Item &item) const
{
    // Non-picture items and empty picture data give no image; an already decoded picture is used
    // as it is.
    if (item.kind != ItemKind::Picture || item.picture.isEmpty())
        return nullptr;
    if (auto decoded = item.decodedPicture())
        return decoded;
    // Otherwise the bytes are decoded once and cached under the byte array's data pointer until
    // the next document change clears the cache; a failed decode caches a null image, which is
    // painted as the placeholder.
    auto &img = m_pictures[item.picture.constData()];
    if (!img)
        img = std::make_shared<const QImage>(QImage::fromData(item.picture));
    return img;
}

int DesignerCanvas::handleAt(const QPointF &px) const
{
    // Handles exist only for a single selection. They are numbered clockwise from top-left (0
    // top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left), and
    // both the resize switch and the cursor choice rely on this order.
    if (m_model->selection().size() != 1)
        return -1;
    const QRectF r = itemRect(m_model->selection().front());
    const QPointF pts[8] = {r.topLeft(),     QPointF(r.center().x(), r.top()),
                            r.topRight(),    QPointF(r.right(), r.center().y()),
                            r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                            r.bottomLeft(),  QPointF(r.left(), r.center().y())};
    for (int i = 0; i < 8; ++i) {
        // The hit box is the painted 6 px square widened by 1 px on each side, 8 px in all.
        const QRectF h(pts[i] - QPointF(kHandlePx, kHandlePx) / 2 - QPointF(1, 1),
                       QSizeF(kHandlePx + 2, kHandlePx + 2));
        if (h.contains(px))
            return i;
    }
    return -1;
}

void DesignerCanvas::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const QRectF sheet = pageRectPx();
    if (sheet.isEmpty())
        return;
    // A dark copy offset by 3 px, drawn first, serves as the sheet's shadow.
    p.fillRect(sheet.translated(3, 3), QColor(90, 90, 90));
    p.fillRect(sheet, Qt::white);

    const auto &doc = m_model->document();
    // The sheet is non-empty only when the current page index is in range, so this indexing holds.
    const Page &page = doc.pages[std::size_t(m_model->currentPage())];
    // Margins as a thin guide.
    p.setPen(QPen(QColor(200, 200, 230), 1, Qt::DashLine));
    // The margin guide uses the sheet height, so it stretches when the sheet has grown past the
    // page.
    p.drawRect(QRectF(sheet.left() + page.marginLeft * m_pxPerMm,
                      sheet.top() + page.marginTop * m_pxPerMm, page.printableWidth() * m_pxPerMm,
                      sheet.height() - (page.marginTop + page.marginBottom) * m_pxPerMm));
    // With several columns, a vertical line marks the right edge of the first column.
    if (page.columns > 1) {
        const double x = sheet.left() + (page.marginLeft + page.columnWidth()) * m_pxPerMm;
        p.drawLine(QPointF(x, sheet.top()), QPointF(x, sheet.bottom()));
    }

    const BandPath current = m_model->currentBand();
    const QList<ItemRef> &sel = m_model->selection();
    QFont labelFont = font();
    labelFont.setPixelSize(11);
    for (const BandBox &box : m_boxes) {
        const Band *b = m_model->band(box.path);
        // The title strip: kind and name, the condition of a group header.
        p.fillRect(box.label, box.path == current ? QColor(255, 214, 140) : QColor(232, 232, 232));
        p.setPen(QColor(80, 80, 80));
        p.setFont(labelFont);
        QString title = bandKindTitle(b->kind) + QStringLiteral(": ") + b->name;
        if (b->kind == BandKind::GroupHeader && !b->condition.isEmpty())
            title += QStringLiteral("   ") + b->condition;
        p.drawText(box.label.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
        p.setPen(QPen(QColor(190, 190, 190), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box.area);
        for (int i = 0; i < int(b->items.size()); ++i) {
            const ItemRef ref{box.path, i};
            QRectF r = itemRect(ref);
            // During a drag, selected items are drawn at their preview place, shifted by the
            // snapped delta or at the resize rectangle inside their band, while the model keeps
            // the old geometry.
            if (sel.contains(ref)) {
                if (m_drag == Drag::Move)
                    r.translate(m_dragDeltaMm * m_pxPerMm);
                else if (m_drag == Drag::Resize)
                    r = QRectF(box.area.left() + m_resizeMm.x() * m_pxPerMm,
                               box.area.top() + m_resizeMm.y() * m_pxPerMm,
                               m_resizeMm.width() * m_pxPerMm, m_resizeMm.height() * m_pxPerMm);
            }
            const Item &item = b->items[std::size_t(i)];
            paintDesignItem(p, item, r, m_pxPerMm, picture(item));
        }
    }
    if (m_drag == Drag::Rubber) {
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        p.setBrush(QColor(0, 120, 255, 40));
        p.drawRect(m_rubberPx);
    }
    // Selection marks on top of everything.
    for (const ItemRef &ref : sel) {
        QRectF r = normalizedItemRect(itemRect(ref));
        if (m_drag == Drag::Move)
            r.translate(m_dragDeltaMm * m_pxPerMm);
        p.setPen(QPen(QColor(0, 90, 200), 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(-1, -1, 1, 1));
        if (sel.size() == 1 && m_drag == Drag::None) {
            const QPointF pts[8] = {r.topLeft(),     QPointF(r.center().x(), r.top()),
                                    r.topRight(),    QPointF(r.right(), r.center().y()),
                                    r.bottomRight(), QPointF(r.center().x(), r.bottom()),
                                    r.bottomLeft(),  QPointF(r.left(), r.center().y())};
            p.setPen(QColor(0, 60, 160));
            p.setBrush(QColor(0, 120, 255));
            for (const QPointF &pt : pts)
                p.drawRect(
                    QRectF(pt - QPointF(kHandlePx, kHandlePx) / 2, QSizeF(kHandlePx, kHandlePx)));
        }
    }
}

void DesignerCanvas::mousePressEvent(QMouseEvent *event)
{
    // Taking focus on every press lets the arrow keys reach keyPressEvent afterwards.
    setFocus();
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF pos = event->position();
    m_pressPx = pos;
    m_dragDeltaMm = QPointF();
    // Precedence is handle, then band edge, then item, then empty space; a resize starts from the
    // item's current geometry.
    if (int h = handleAt(pos); h >= 0) {
        const Item *it = m_model->item(m_model->selection().front());
        m_drag = Drag::Resize;
        m_handle = h;
        m_resizeMm = QRectF(it->x, it->y, it->width, it->height);
        return;
    }
    if (const BandPath edge = bandEdgeAt(pos); edge.isValid()) {
        m_drag = Drag::BandEdge;
        m_edgeBand = edge;
        // The edge preview starts at the band's stored height, and the band becomes current.
        m_edgeHeightMm = m_model->band(edge)->height;
        m_model->setCurrentBand(edge);
        return;
    }
    const bool add = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const ItemRef ref = itemAt(pos);
    // Without Shift or Ctrl, pressing an item that is already selected keeps the whole selection,
    // so a group can be dragged together.
    if (ref.isValid()) {
        if (add)
            m_model->select(ref, true);
        else if (!m_model->selection().contains(ref))
            m_model->select(ref);
        // A move starts only if the item is selected after the press.
        if (m_model->selection().contains(ref))
            m_drag = Drag::Move;
        return;
    }
    // Empty space: a click chooses the band, a drag opens a selection rectangle.
    if (!add)
        m_model->clearSelection();
    const BandPath b = bandAt(pos);
    if (b.isValid())
        m_model->setCurrentBand(b);
    // The rubber band always starts here; on release a drag below 3 px both ways counts as a click
    // and changes nothing more.
    m_drag = Drag::Rubber;
    m_rubberAdds = add;
    m_rubberPx = QRectF(pos, pos);
}

void DesignerCanvas::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF pos = event->position();
    if (m_drag == Drag::Move) {
        // The move delta is measured from the press point and snapped on each axis; the model
        // changes only on release.
        const QPointF d = (pos - m_pressPx) / m_pxPerMm;
        m_dragDeltaMm = QPointF(snap(d.x()), snap(d.y()));
        update();
        return;
    }
    if (m_drag == Drag::Rubber) {
        m_rubberPx = QRectF(m_pressPx, pos).normalized();
        update();
        return;
    }
    if (m_drag == Drag::BandEdge) {
        // The new height is the stored height plus the vertical distance, snapped and kept within
        // 0 to 1000 mm; relayout moves the bands below.
        const double h =
            snap(m_model->band(m_edgeBand)->height + (pos.y() - m_pressPx.y()) / m_pxPerMm);
        m_edgeHeightMm = std::clamp(h, 0.0, 1000.0);
        relayout();
        update();
        return;
    }
    if (m_drag == Drag::Resize) {
        const Item *it = m_model->item(m_model->selection().front());
        const QPointF d = (pos - m_pressPx) / m_pxPerMm;
        const double dx = snap(d.x()), dy = snap(d.y());
        // Each handle moves its edges by the snapped distance. Except for lines, the rectangle is
        // normalized, so dragging an edge past the opposite one flips the item: x 5, width 20,
        // right handle dx −30 gives r = −5, hence x −5, width 10.
        double l = it->x, t = it->y, r = it->x + it->width, b = it->y + it->height;
        switch (m_handle) {
        case 0:
            l += dx;
            t += dy;
            break;
        case 1: t += dy; break;
        case 2:
            r += dx;
            t += dy;
            break;
        case 3: r += dx; break;
        case 4:
            r += dx;
            b += dy;
            break;
        case 5: b += dy; break;
        case 6:
            l += dx;
            b += dy;
            break;
        case 7: l += dx; break;
        }
        if (it->kind == ItemKind::Line)
            m_resizeMm = QRectF(l, t, r - l, b - t); // a line may point any way
        else
            m_resizeMm = QRectF(QPointF(std::min(l, r), std::min(t, b)),
                                QPointF(std::max(l, r), std::max(t, b)));
        update();
        return;
    }
    // Cursor shapes as a hint what a press would do.
    const int h = handleAt(pos);
    // The cursor shows what a press here would do, in the same precedence as mousePressEvent.
    if (h == 0 || h == 4)
        setCursor(Qt::SizeFDiagCursor);
    else if (h == 2 || h == 6)
        setCursor(Qt::SizeBDiagCursor);
    else if (h == 1 || h == 5)
        setCursor(Qt::SizeVerCursor);
    else if (h == 3 || h == 7)
        setCursor(Qt::SizeHorCursor);
    else if (bandEdgeAt(pos).isValid())
        setCursor(Qt::SplitVCursor);
    else if (itemAt(pos).isValid())
        setCursor(Qt::SizeAllCursor);
    else
        unsetCursor();
}

void DesignerCanvas::mouseReleaseEvent(QMouseEvent *event)
{
    const Drag drag = m_drag;
    // The mode is reset first, so the repaint after release shows the model's geometry.
    m_drag = Drag::None;
    // A move whose snapped delta is zero commits nothing.
    if (drag == Drag::Move && !m_dragDeltaMm.isNull()) {
        const QPointF delta = m_dragDeltaMm;
        m_dragDeltaMm = QPointF();
        const QList<ItemRef> sel = m_model->selection();
        // A single item dropped onto another band moves into that band.
        const BandPath target = bandAt(event->position());
        // A single item released over a different band moves into it: the dragged pixel top-left
        // is converted to that band's millimetres and snapped. Several items, the same band or no
        // band under the pointer fall back to a plain move.
        if (sel.size() == 1 && target.isValid() && !(target == sel.front().band)) {
            const QRectF r = itemRect(sel.front()).translated(delta * m_pxPerMm);
            const QPointF mm = toBandMm(target, r.topLeft());
            m_model->moveItemToBand(sel.front(), target, QPointF(snap(mm.x()), snap(mm.y())));
        } else {
            m_model->moveSelection(delta.x(), delta.y());
        }
    } else if (drag == Drag::Resize && m_model->selection().size() == 1) {
        m_model->setItemGeometry(m_model->selection().front(), m_resizeMm);
    } else if (drag == Drag::BandEdge) {
        // When the model keeps the old height, the boxes laid out with the preview height are
        // rebuilt from the model.
        if (!m_model->setBandHeight(m_edgeBand, m_edgeHeightMm))
            relayout(); // unchanged: back to the band's own height
    } else if (drag == Drag::Rubber) {
        const QRectF r = m_rubberPx;
        m_rubberPx = QRectF();
        if (r.width() >= kRubberPx || r.height() >= kRubberPx) {
            // Every item the rectangle touches, on top of what was selected with Shift or Ctrl.
            QList<ItemRef> sel = m_rubberAdds ? m_model->selection() : QList<ItemRef>();
            for (const BandBox &box : m_boxes) {
                const Band *band = m_model->band(box.path);
                for (int i = 0; i < int(band->items.size()); ++i) {
                    const ItemRef ref{box.path, i};
                    // A half-pixel slack lets zero-width lines still intersect the rectangle.
                    const QRectF ir = itemRect(ref).normalized().adjusted(-0.5, -0.5, 0.5, 0.5);
                    if (ir.intersects(r) && !sel.contains(ref))
                        sel << ref;
                }
            }
            m_model->setSelection(sel);
        }
    }
    update();
}

void DesignerCanvas::mouseDoubleClickEvent(QMouseEvent *event)
{
    // An item under the pointer wins over its band.
    const ItemRef ref = itemAt(event->position());
    if (ref.isValid()) {
        Q_EMIT itemDoubleClicked(ref);
        return;
    }
    const BandPath b = bandAt(event->position());
    if (b.isValid())
        Q_EMIT bandDoubleClicked(b);
}

void DesignerCanvas::keyPressEvent(QKeyEvent *event)
{
    // Arrows nudge by 1 mm (with Ctrl by 0.1 mm); with Shift they change the size instead.
    double dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // Ctrl divides the step by ten and Shift resizes instead of moving: Ctrl+Shift+Right widens by
    // 0.1 mm. No snapping applies here.
    if (event->modifiers() & Qt::ControlModifier) {
        dx /= 10;
        dy /= 10;
    }
    if (event->modifiers() & Qt::ShiftModifier) {
        // With several items selected, Shift with an arrow does nothing.
        if (m_model->selection().size() == 1) {
            const ItemRef ref = m_model->selection().front();
            const Item *it = m_model->item(ref);
            m_model->setItemGeometry(ref, QRectF(it->x, it->y, it->width + dx, it->height + dy));
        }
    } else {
        m_model->moveSelection(dx, dy);
    }
    event->accept();
}

} // namespace report
