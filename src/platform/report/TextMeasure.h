#pragma once
// Shared by the engine and the renderer so that what is measured is exactly what is painted:
// texts are laid out at a fixed reference resolution with hinting off.

#include "platform/report/Document.h"

#include <QFont>
#include <QTextLayout>

namespace report::detail {

// Inner padding of a text item, mm.
constexpr double kTextPadX = 0.5;
constexpr double kTextPadY = 0.3;

QFont qfontFor(const Font &font);
// A paint device at the reference resolution (Engine::referenceDpi).
QPaintDevice *referenceDevice();
double mmToRef(double mm);
double refToMm(double px);

// Lays the text out in the layout (device = reference device) within widthPx; returns the height
// in reference pixels and the widest line through *naturalWidthPx.
double layoutText(QTextLayout &layout, const QString &text, const QFont &font, double widthPx,
                  bool wordWrap, HAlign align, double *naturalWidthPx = nullptr);

} // namespace report::detail
