/*
 * Helpers that build report items and bands in one call, and that read back what a prepared report
 * prints. textsNotShownWhole lays each text out as the renderer would and checks boxes for
 * overlap. pdfPageToScreenshot turns the first PDF page into a picture with pdftoppm.
 */
#include "support/ReportItems.h"

#include "platform/report/TextMeasure.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace testsupport {

report::Item textItem(const QString &name, double x, double y, double w, double h,
                      const QString &text)
{
    report::Item it;
    it.kind = report::ItemKind::Text;
    it.name = name;
    it.x = x;
    it.y = y;
    it.width = w;
    it.height = h;
    it.text = text;
    return it;
}

report::Band band(report::BandKind kind, const QString &name, double height)
{
    report::Band b;
    b.kind = kind;
    b.name = name;
    b.height = height;
    return b;
}

QStringList preparedTexts(const report::PreparedReport &prepared)
{
    QStringList texts;
    // Pages first, then items in page order, so the list follows print order.
    for (const report::PreparedPage &page : prepared.pages)
        for (const report::PreparedItem &item : page.items)
            if (item.kind == report::ItemKind::Text && !item.text.isEmpty())
                texts << item.text;
    return texts;
}

QStringList textsNotShownWhole(const report::PreparedPage &page)
{
    namespace d = report::detail;
    QStringList out;
    std::vector<const report::PreparedItem *> texts;
    for (const report::PreparedItem &it : page.items) {
        if (it.kind != report::ItemKind::Text || it.text.isEmpty())
            continue;
        texts.push_back(&it);
        // The usable box is the item's rectangle shrunk by the text padding on every side.
        const QRectF inner =
            it.rect.adjusted(d::kTextPadX, d::kTextPadY, -d::kTextPadX, -d::kTextPadY);
        report::Font font = it.font;
        // Shrink-to-fit items are measured at the point size the fitting step would pick, not at
        // their set size.
        if (it.shrinkToFit)
            font.pointSize = d::fittingPointSize(it.text, it.font, inner.size(), it.wordWrap);
        const d::LaidOutText laid = d::laidOut(
            it.text, font, d::mmToRef(std::max(0.5, inner.width())), it.wordWrap, it.hAlign);
        // Compares the laid-out height and natural width, converted back to mm, against the inner
        // box.
        if (d::overflows(d::refToMm(laid.heightPx), d::refToMm(laid.naturalWidthPx), inner.size()))
            out << it.name + QStringLiteral(": ") + it.text;
    }
    // Each pair is checked once (i < j). Overlaps of 0.3 or less in either direction are ignored,
    // so boxes that merely share an edge, with an intersection width of 0, are not reported.
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const QRectF both = texts[i]->rect.intersected(texts[j]->rect);
            if (both.width() > 0.3 && both.height() > 0.3)
                out << texts[i]->name + QStringLiteral(" / ") + texts[j]->name
                           + QStringLiteral(": ") + texts[i]->text + QStringLiteral(" / ")
                           + texts[j]->text;
        }
    return out;
}

bool pdfPageToScreenshot(const QString &pdfFile, const QString &name)
{
    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
    // Without the variable no picture is wanted, which counts as success.
    if (dir.isEmpty())
        return true;
    QDir().mkpath(dir);
    const QString base = QDir(dir).filePath(name);
    QProcess p;
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
             QStringLiteral("-singlefile"), pdfFile, base});
    p.waitForFinished(60000);
    // Success is judged by a non-empty file rather than by the exit code; -singlefile makes
    // pdftoppm write exactly base + ".png".
    return QFileInfo(base + QStringLiteral(".png")).size() > 0;
}

} // namespace testsupport
