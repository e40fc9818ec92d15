/*
 * Paints prepared pages and turns them into PDF data, files or print jobs. Every item is painted
 * in reference pixels: paintPage and paintItem scale the caller's painter to that unit, and
 * paintInRef fills each item, paints it by kind and draws its frame. writePdf paints a range of
 * pages into one PDF in memory. renderPdf splits long reports into parts written on several
 * threads and joined, and falls back to one piece when that fails. printReport paints the same way
 * onto a printer, giving each page its own layout.
 */
#include "platform/report/Renderer.h"

#include "platform/os/SafeWrite.h"
#include "platform/report/PdfMerge.h"
#include "platform/report/TextMeasure.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace report {

namespace {

// Pages are painted in reference pixels, the unit texts are laid out in: a text is then drawn
// where it stands without a change of the painter's transform, which the PDF writer would answer
// with a whole graphics state written anew for every text. Items keep their places in mm.
constexpr double kRefPerMm = Engine::referenceDpi / 25.4;

QPointF ref(const QPointF &mm)
{
    return mm * kRefPerMm;
}

QRectF ref(const QRectF &mm)
{
    return QRectF(mm.topLeft() * kRefPerMm, mm.size() * kRefPerMm);
}

// The width is given in mm and is not cosmetic, so it scales with the painter. Flat caps end lines
// exactly at their points.
QPen mmPen(const QColor &c, double widthMm)
{
    QPen pen(c);
    pen.setWidthF(widthMm * kRefPerMm);
    pen.setCosmetic(false);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void paintFrame(QPainter &p, const PreparedItem &it)
{
    if (!it.frame.any() || it.frame.width <= 0)
        return;
    p.setPen(mmPen(it.frame.color, it.frame.width));
    const QRectF r = ref(it.rect);
    const Frame &f = it.frame;
    // All four sides are drawn as one rectangle so the corners join; any other set of sides is
    // drawn line by line.
    if (f.left && f.top && f.right && f.bottom) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
        return;
    }
    if (f.left)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (f.top)
        p.drawLine(r.topLeft(), r.topRight());
    if (f.right)
        p.drawLine(r.topRight(), r.bottomRight());
    if (f.bottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void paintText(QPainter &p, const PreparedItem &it)
{
    if (it.text.isEmpty())
        return;
    const QRectF inner = it.rect.adjusted(detail::kTextPadX, detail::kTextPadY, -detail::kTextPadX,
                                          -detail::kTextPadY);
    Font font = it.font;
    // Shrinking changes only the point size used for drawing; the item keeps its own font.
    if (it.shrinkToFit)
        font.pointSize = detail::fittingPointSize(it.text, it.font, inner.size(), it.wordWrap);
    // The layout width is at least 0.5 mm, so an item narrower than its padding still lays out.
    const detail::LaidOutText laid = detail::laidOut(
        it.text, font, detail::mmToRef(std::max(0.5, inner.width())), it.wordWrap, it.hAlign);
    const double hMm = detail::refToMm(laid.heightPx);
    double top = inner.top();
    // The top moves by the free height. With 10 mm of inner height and 4 mm of text, a centred
    // text moves 3 mm down and a bottom one 6 mm; taller text moves up.
    if (it.vAlign == VAlign::Center)
        top += (inner.height() - hMm) / 2;
    else if (it.vAlign == VAlign::Bottom)
        top += inner.height() - hMm;
    // Only overflowing text is clipped, to the item's whole rect rather than the padded one.
    // IntersectClip keeps a clip the caller set, such as the preview's sheet.
    const bool clip = detail::overflows(hMm, detail::refToMm(laid.naturalWidthPx), inner.size());
    if (clip) {
        p.save();
        p.setClipRect(ref(it.rect), Qt::IntersectClip);
    }
    p.setPen(it.color.isValid() ? it.color : QColor(Qt::black));
    laid.layout->draw(&p, ref(QPointF(inner.left(), top)));
    if (clip)
        p.restore();
}

void paintCheckBox(QPainter &p, const PreparedItem &it)
{
    const double side = std::min(it.rect.width(), it.rect.height());
    const QRectF box(it.rect.center().x() - side / 2, it.rect.center().y() - side / 2, side, side);
    p.setBrush(Qt::NoBrush);
    // The item's own frame, which paintInRef draws afterwards, replaces the box border. That
    // border is 5 % of the side, at least 0.15 mm.
    if (!it.frame.any()) {
        p.setPen(mmPen(Qt::black, std::max(0.15, side * 0.05)));
        p.drawRect(ref(box));
    }
    if (it.checked) {
        QPainterPath path;
        path.moveTo(ref(QPointF(box.left() + side * 0.2, box.top() + side * 0.55)));
        path.lineTo(ref(QPointF(box.left() + side * 0.42, box.top() + side * 0.78)));
        path.lineTo(ref(QPointF(box.left() + side * 0.82, box.top() + side * 0.22)));
        QPen pen = mmPen(it.color.isValid() ? it.color : QColor(Qt::black), side * 0.12);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(path);
    }
}

void paintPicture(QPainter &p, const PreparedItem &it)
{
    if (!it.picture || it.picture->isNull())
        return;
    QRectF target = it.rect;
    // The picture's pixel size is scaled to fit and centred. A 200 x 100 picture in a 50 x 50 mm
    // item takes 50 x 25 mm, starting 12.5 mm below the item's top.
    if (it.keepAspect) {
        QSizeF s = QSizeF(it.picture->size());
        s.scale(it.rect.size(), Qt::KeepAspectRatio);
        target = QRectF(
            QPointF(it.rect.center().x() - s.width() / 2, it.rect.center().y() - s.height() / 2),
            s);
    }
    p.drawImage(ref(target), *it.picture);
}

void paintBarcode(QPainter &p, const PreparedItem &it)
{
    // An empty list means the text cannot be encoded, and then nothing is drawn.
    const std::vector<int> modules = code128Modules(it.text);
    if (modules.empty())
        return;
    int total = 0;
    for (int m : modules)
        total += m;
    double textH = 0;
    // The label height is 1.25 times the font size in mm, about 4.4 mm at 10 pt.
    if (it.showText)
        textH = it.font.pointSize * 25.4 / 72.0 * 1.25;
    const QRectF bars(it.rect.left(), it.rect.top(), it.rect.width(),
                      std::max(1.0, it.rect.height() - textH));
    // Every module gets an equal share of the width. Widths alternate bar and space, so only even
    // positions are filled.
    const double unit = bars.width() / total;
    double x = bars.left();
    p.setPen(Qt::NoPen);
    p.setBrush(it.color.isValid() ? it.color : QColor(Qt::black));
    for (size_t i = 0; i < modules.size(); ++i) {
        const double w = modules[i] * unit;
        if (i % 2 == 0)
            p.drawRect(ref(QRectF(x, bars.top(), w, bars.height())));
        x += w;
    }
    if (it.showText) {
        // The label is the item painted as centred text with no frame or fill, so these are not
        // drawn twice.
        PreparedItem label = it;
        label.kind = ItemKind::Text;
        label.rect = QRectF(it.rect.left(), bars.bottom(), it.rect.width(), textH);
        label.hAlign = HAlign::Center;
        label.vAlign = VAlign::Top;
        label.frame = Frame();
        label.fill = QColor();
        paintText(p, label);
    }
}

// One item on a painter that maps 1 unit to one reference pixel.
void paintInRef(QPainter &p, const PreparedItem &it)
{
    // Other items are filled over their normalized rect, so a rect with negative size still fills.
    if (it.fill.isValid() && it.kind != ItemKind::Line) {
        p.fillRect(ref(it.rect.normalized()), it.fill);
    }
    switch (it.kind) {
    case ItemKind::Text: paintText(p, it); break;
    case ItemKind::Line:
        if (it.lineWidth > 0) {
            p.setPen(mmPen(it.color, it.lineWidth));
            // The rect is not normalized, so the line keeps its direction. Lines return before
            // paintFrame and never get a frame.
            p.drawLine(ref(it.rect.topLeft()), ref(it.rect.bottomRight()));
        }
        return;
    case ItemKind::Rectangle:
        if (it.lineWidth > 0) {
            p.setPen(mmPen(it.color, it.lineWidth));
            p.setBrush(Qt::NoBrush);
            p.drawRect(ref(it.rect.normalized()));
        }
        break;
    case ItemKind::Picture: paintPicture(p, it); break;
    case ItemKind::CheckBox: paintCheckBox(p, it); break;
    case ItemKind::Barcode: paintBarcode(p, it); break;
    }
    paintFrame(p, it);
}

// Module widths of the 107 Code 128 symbols (0..105, 106 = stop with its final bar).
const char *const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",  "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122",  "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122",  "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123",  "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331",  "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311",  "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411",  "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412",  "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",  "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211",  "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113",  "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};

} // namespace

std::vector<int> code128Modules(const QString &text)
{
    if (text.isEmpty())
        return {};
    std::vector<int> values;
    // Set C needs an even count of at least four digits; other texts use set B.
    bool digits = text.size() >= 4 && text.size() % 2 == 0;
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > '9')
            digits = false;
    if (digits) {
        values.push_back(105); // start C: two digits per symbol
        for (int i = 0; i < text.size(); i += 2)
            values.push_back((text[i].unicode() - '0') * 10 + (text[i + 1].unicode() - '0'));
    } else {
        values.push_back(104); // start B: printable ASCII
        for (QChar c : text) {
            const ushort u = c.unicode();
            // Any character outside printable ASCII makes the text unencodable, and the result is
            // empty.
            if (u < 32 || u > 126)
                return {};
            values.push_back(u - 32);
        }
    }
    // The start value plus each value times its position, modulo 103. For "AB" this is 104 + 1*33
    // + 2*34 = 205, and 205 % 103 = 102.
    int check = values[0];
    for (size_t i = 1; i < values.size(); ++i)
        check += int(i) * values[i];
    values.push_back(check % 103);
    values.push_back(106);
    std::vector<int> modules;
    for (int v : values)
        for (const char *w = kCode128[v]; *w; ++w)
            modules.push_back(*w - '0');
    return modules;
}

void Renderer::paintItem(QPainter &p, const PreparedItem &it)
{
    p.save();
    // Takes a painter whose unit is 1 mm; save and restore leave the caller's transform as it was.
    p.scale(1 / kRefPerMm, 1 / kRefPerMm);
    paintInRef(p, it);
    p.restore();
}

void Renderer::paintPage(QPainter &painter, const PreparedPage &page, const QRectF &target,
                         bool paper)
{
    // An empty page size would divide by zero in the scale below.
    if (page.sizeMm.isEmpty())
        return;
    const detail::TextCache texts;
    painter.save();
    if (paper)
        painter.fillRect(target, Qt::white);
    painter.translate(target.topLeft());
    // Maps the page's size in reference pixels onto target, for example 776 / (210 * kRefPerMm)
    // for a 210 mm page drawn 776 px wide.
    painter.scale(target.width() / (page.sizeMm.width() * kRefPerMm),
                  target.height() / (page.sizeMm.height() * kRefPerMm));
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const PreparedItem &it : page.items)
        paintInRef(painter, it);
    painter.restore();
}

// ---------------------------------------------------------------------------------------------

namespace {

QPageLayout layoutFor(const PreparedPage &page)
{
    const QSizeF s = page.sizeMm;
    const bool landscape = s.width() > s.height();
    // QPageSize takes the portrait size, so a landscape page is passed transposed with landscape
    // orientation. Fuzzy matching lets a size close to a standard one take it, and zero margins
    // put the page's origin at the paper's corner.
    const QPageSize size(landscape ? s.transposed() : s, QPageSize::Millimeter, QString(),
                         QPageSize::FuzzyMatch);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

} // namespace

namespace {

// Pages [from, to) as one PDF in memory; pageDone after each page, false stops the writing.
bool writePdf(const PreparedReport &report, int from, int to, const QString &creator,
              const QString &title, QBuffer &file, const std::function<bool()> &pageDone)
{
    const detail::TextCache texts;
    QPdfWriter writer(&file);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    writer.setCreator(creator);
    writer.setTitle(title);
    writer.setResolution(1200);
    // The first page's layout is set before the painter begins; each later page gets its layout
    // before newPage starts it.
    if (from < to)
        writer.setPageLayout(layoutFor(report.pages[size_t(from)]));
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double pxPerMm = writer.resolution() / 25.4;
    for (int i = from; i < to; ++i) {
        const PreparedPage &page = report.pages[size_t(i)];
        if (i > from) {
            writer.setPageLayout(layoutFor(page));
            writer.newPage();
        }
        Renderer::paintPage(
            painter, page,
            QRectF(0, 0, page.sizeMm.width() * pxPerMm, page.sizeMm.height() * pxPerMm));
        // A false from pageDone ends the painter and returns failure; callers read it together
        // with their stop flag.
        if (!pageDone()) {
            painter.end();
            return false;
        }
    }
    return painter.end();
}

// Pages per part below which a report is written in one piece: a part costs its own fonts.
constexpr int kPagesPerPart = 100;
// Parts per writing thread: a thread that finishes its part early takes the next one, so a
// thread the machine serves slowly holds up the end less.
constexpr int kPartsPerThread = 4;
// Pages below which a part is not split further: dense pages need many glyphs, and each part
// embeds its own.
constexpr int kPagesPerSmallPart = 250;

// Long reports are written in parts side by side, one thread per processor, and joined: the PDF
// writer spends most of its time compressing each page, and the pages do not depend on each other.
// An empty result (stopped, failed, or parts that would not join) says so through *stopped.
QByteArray writePdfInParts(const PreparedReport &report, int threads, const QString &creator,
                           const QString &title, const ProgressFunc &progress, bool *stopped)
{
    const int total = report.pageCount();
    // At least one part per thread, and up to four per thread when parts of 250 pages allow it.
    // 1000 pages on 8 threads make 8 parts of 125 pages; 5000 pages make 20 parts of 250.
    const int parts =
        std::max(threads, std::min(threads * kPartsPerThread, total / kPagesPerSmallPart));
    std::atomic<int> done{0};
    std::atomic<int> nextPart{0};
    std::atomic<bool> stop{false};
    std::vector<QByteArray> pdfs(static_cast<size_t>(parts));
    std::vector<char> ok(static_cast<size_t>(parts), 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // Each thread takes the next free part from the shared counter until none is left or
            // the writing is stopped.
            for (int p = nextPart++; p < parts && !stop.load(); p = nextPart++) {
                // Computed in 64 bits so total * p cannot overflow; consecutive parts meet without
                // a gap.
                const int from = int(qint64(total) * p / parts);
                const int to = int(qint64(total) * (p + 1) / parts);
                QBuffer file;
                file.open(QIODevice::WriteOnly);
                // Each part has its own buffer and slots, so threads share only the atomics and
                // the report, which they only read.
                ok[size_t(p)] = writePdf(report, from, to, creator, title, file, [&] {
                    ++done;
                    return !stop.load();
                });
                file.close();
                pdfs[size_t(p)] = file.data();
            }
        });
    }
    // The caller's progress runs on this thread, where its window lives.
    int shown = 0;
    // Without a progress function nothing sets stop, and the threads are simply joined.
    while (progress) {
        const int now = done.load();
        if (now != shown) {
            shown = now;
            // Polled every 20 ms and called only when the count moved. A false answer stops every
            // thread at its next page.
            if (!progress(now, total))
                stop = true;
        }
        if (now >= total || stop)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (std::thread &w : workers)
        w.join();
    *stopped = stop.load();
    // A single failed part empties the result.
    if (*stopped || std::find(ok.begin(), ok.end(), 0) != ok.end())
        return QByteArray();
    return detail::mergePdfParts(pdfs);
}

} // namespace

QByteArray renderPdf(const PreparedReport &report, const QString &creator, const QString &title,
                     const ProgressFunc &progress, bool *stopped)
{
    bool stop = false;
    const auto done = qScopeGuard([&] {
        if (stopped)
            *stopped = stop;
    });
    const int total = report.pageCount();
    // Threads are used only from 200 pages up, at most one per processor. 350 pages on 8
    // processors give 3 threads; fewer pages, or a processor count of 0, take the single path.
    const int threads = std::min(int(std::thread::hardware_concurrency()), total / kPagesPerPart);
    if (threads > 1) {
        const QByteArray data = writePdfInParts(report, threads, creator, title, progress, &stop);
        // Parts that failed or would not join fall back to writing in one piece; a stop is
        // returned as it is.
        if (stop || !data.isEmpty())
            return data;
    }
    // Made in memory and written in one piece, so a full disk cannot leave half a PDF.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    int page = 0;
    const bool written = writePdf(report, 0, total, creator, title, file, [&] {
        stop = progress && !progress(++page, total);
        return !stop;
    });
    file.close();
    return written ? file.data() : QByteArray();
}

bool exportPdf(const PreparedReport &report, const QString &fileName, const QString &creator,
               const QString &title, const ProgressFunc &progress, QString *error)
{
    const QString failed = QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden.");
    bool stopped = false;
    const QByteArray data = renderPdf(report, creator, title, progress, &stopped);
    // An empty result means a stop or a failure, and the flag chooses the message.
    if (data.isEmpty()) {
        if (error)
            *error = stopped ? QStringLiteral("Der Export wurde abgebrochen.") : failed;
        return false;
    }
    QString reason;
    if (!os::writeFileSafely(fileName, data, &reason, os::FileOwner::User)) {
        if (error)
            *error = os::withReason(failed, reason);
        return false;
    }
    return true;
}

bool printReport(const PreparedReport &report, QPrinter &printer, const ProgressFunc &progress)
{
    if (report.pageCount() == 0)
        return false;
    printer.setFullPage(true);
    printer.setPageLayout(layoutFor(report.pages.front()));
    // Honour a page range chosen in the printer dialog.
    int from = 1, to = report.pageCount();
    // The dialog's range is 1-based; its end is kept within the report and not before from. A
    // range of 3 to 99 on a 10-page report prints 3 to 10.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(1, printer.fromPage());
        to = std::min(report.pageCount(), std::max(from, printer.toPage()));
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int i = from - 1; i < to; ++i) {
        const PreparedPage &page = report.pages[size_t(i)];
        if (i > from - 1) {
            printer.setPageLayout(layoutFor(page));
            printer.newPage();
        }
        // The scale is taken per axis from the paper in device pixels, so the page fills the sheet
        // the printer reports.
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const double pxPerMmX = paper.width() / page.sizeMm.width();
        const double pxPerMmY = paper.height() / page.sizeMm.height();
        Renderer::paintPage(
            painter, page,
            QRectF(0, 0, page.sizeMm.width() * pxPerMmX, page.sizeMm.height() * pxPerMmY));
        // Progress counts pages within the range: printing 3 to 5 reports 1, 2 and 3 of 3. A false
        // answer aborts the job.
        if (progress && !progress(i - from + 2, to - from + 1)) {
            printer.abort();
            return false;
        }
    }
    return painter.end();
}

bool printWithDialog(const PreparedReport &report, QWidget *parent, const QString &documentName)
{
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    printer.setDocName(documentName);
    // The bounds are at least 1, so an empty report still opens the dialog, and printReport then
    // prints nothing.
    printer.setFromTo(1, std::max(1, report.pageCount()));
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(1, std::max(1, report.pageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    return printReport(report, printer);
}

} // namespace report
