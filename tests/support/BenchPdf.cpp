/*
 * Draws a prepared report into a PDF with QPdfWriter and QPainter alone. Each prepared page
 * becomes one A4 page without margins, and each item is drawn where it stands, so a benchmark can
 * set the report engine's export against this bare cost.
 */
#include "support/BenchPdf.h"

#include "platform/report/Renderer.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace benchsupport {

bool rawPdf(const report::PreparedReport &pages, const QString &file)
{
    QPdfWriter writer(file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(300);
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    // Item coordinates are taken as millimetres. At 300 dpi one millimetre is 300 / 25.4 ≈ 11.81
    // dots, so a 210 mm wide item spans about 2480 dots.
    const double scale = 300.0 / 25.4;
    for (int p = 0; p < pages.pageCount(); ++p) {
        if (p > 0)
            writer.newPage();
        // The scale is saved and restored around each page so that it applies once per page and
        // does not multiply from one page to the next.
        painter.save();
        painter.scale(scale, scale);
        for (const report::PreparedItem &item : pages.pages[size_t(p)].items) {
            QFont f(item.font.family);
            f.setPointSizeF(item.font.pointSize);
            f.setBold(item.font.bold);
            painter.setFont(f);
            if (item.kind == report::ItemKind::Text)
                painter.drawText(item.rect, Qt::AlignLeft | Qt::AlignVCenter, item.text);
            else if (item.kind == report::ItemKind::Line)
                painter.drawLine(item.rect.topLeft(), item.rect.bottomRight());
            else
                painter.drawRect(item.rect);
        }
        painter.restore();
    }
    // end() finishes the file, and its result tells whether the PDF was written out.
    return painter.end();
}

} // namespace benchsupport
