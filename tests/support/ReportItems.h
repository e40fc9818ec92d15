#pragma once
// Building blocks for report templates in tests: a text item and a band of a given size; and
// the texts a prepared report prints.

#include "platform/report/Document.h"
#include "platform/report/Engine.h"

#include <QString>
#include <QStringList>

namespace testsupport {

report::Item textItem(const QString &name, double x, double y, double w, double h,
                      const QString &text);
report::Band band(report::BandKind kind, const QString &name, double height);
// The non-empty texts of every page, in print order.
QStringList preparedTexts(const report::PreparedReport &prepared);

// The texts of a prepared page that would not show whole: a one-line text wider than its box
// (the renderer cuts it at the edge, where it reads as running into its neighbour) or a text
// taller than its box, and every two texts whose boxes overlap. "name: text" each; empty when
// every text shows whole in its own box.
QStringList textsNotShownWhole(const report::PreparedPage &page);

// Writes the first page of a PDF file as a PNG (pdftoppm, 80 dpi) into PISTO_SCREENSHOT_DIR,
// named name + ".png"; does nothing without that variable. False when it was set but no picture
// came out.
bool pdfPageToScreenshot(const QString &pdfFile, const QString &name);

} // namespace testsupport
