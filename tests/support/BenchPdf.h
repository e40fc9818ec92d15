#pragma once
// The raw figure beside a benchmark's PDF export: the same prepared pages written by QPdfWriter
// alone.

#include <QString>

namespace report {
struct PreparedReport;
}

namespace benchsupport {

// One A4 page per prepared page with its texts, frames and lines drawn by QPainter at their
// places: what the PDF costs without the report engine. False when the file cannot be written.
bool rawPdf(const report::PreparedReport &pages, const QString &file);

} // namespace benchsupport
