#pragma once
// The designer's page canvas: the bands of the current page stacked with their title strips, and
// every item drawn as it will print but with its source text ("[Teilnehmer.Name]"). Items are
// selected, moved and resized here; every change goes through DesignerModel.

#include "platform/report/DesignerModel.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <memory>
#include <vector>

namespace report {

// The page canvas. Coordinates: the page is drawn at zoom() pixels per mm; each band shows as a
// label strip followed by its area.
class DesignerCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignerCanvas(DesignerModel *model, QWidget *parent = nullptr);

    double zoom() const { return m_pxPerMm; }
    void setZoom(double pxPerMm);

    // Layout of the current page's bands in canvas pixels.
    struct BandBox {
        BandPath path;
        QRectF label; // the band's title strip
        QRectF area;  // the band's printable area (items live here)
    };
    const std::vector<BandBox> &bandBoxes() const { return m_boxes; }
    // Pixel rectangle of an item on the canvas; empty when it is not on the current page.
    QRectF itemRect(const ItemRef &ref) const;
    // The item under a canvas point (top-most), the band under it.
    ItemRef itemAt(const QPointF &px) const;
    BandPath bandAt(const QPointF &px) const;
    // The band whose lower edge is under a canvas point (dragging it changes the band's height).
    BandPath bandEdgeAt(const QPointF &px) const;
    // Position in mm within a band for a canvas point.
    QPointF toBandMm(const BandPath &band, const QPointF &px) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void bandDoubleClicked(const BandPath &band);
    void itemDoubleClicked(const ItemRef &item);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void relayout();
    QRectF pageRectPx() const;
    int handleAt(const QPointF &px) const; // resize handle of the single selected item, -1 none
    // Pictures decoded once per change of the document (they are painted often).
    std::shared_ptr<const QImage> picture(const Item &item) const;
    mutable QHash<const char *, std::shared_ptr<const QImage>> m_pictures;

    DesignerModel *m_model;
    double m_pxPerMm = 96.0 / 25.4;
    std::vector<BandBox> m_boxes;
    double m_sheetHeightMm = 297;

    enum class Drag { None, Move, Resize, Rubber, BandEdge };
    Drag m_drag = Drag::None;
    int m_handle = -1;
    QPointF m_pressPx;
    QPointF m_dragDeltaMm; // shown while dragging, committed on release
    QRectF m_resizeMm;     // the resized item's geometry while dragging
    QRectF m_rubberPx;     // the selection rectangle while dragging one open
    bool m_rubberAdds = false;
    BandPath m_edgeBand; // the band whose lower edge is dragged
    double m_edgeHeightMm = 0;
};

} // namespace report
