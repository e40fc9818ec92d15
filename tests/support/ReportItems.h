#pragma once
// Building blocks for report templates in tests: a text item and a band of a given size.

#include "platform/report/Document.h"

#include <QString>

namespace testsupport {

report::Item textItem(const QString &name, double x, double y, double w, double h, const QString &text);
report::Band band(report::BandKind kind, const QString &name, double height);

} // namespace testsupport
