#pragma once
// Shared by the engine and the renderer so that what is measured is exactly what is painted:
// texts are laid out at a fixed reference resolution with hinting off.

#include "platform/report/Document.h"

#include <QFont>
#include <QTextLayout>

#include <memory>

namespace report::detail {

// Inner padding of a text item, mm.
constexpr double kTextPadX = 0.5;
constexpr double kTextPadY = 0.3;

// The font at the reference resolution.
QFont qfontFor(const Font &font);

// While one lives on a thread, qfontFor gives the same QFont for the same font there, so that
// Qt looks its font engine up once instead of for every text (that look-up holds a lock every
// thread shares), and laidOut lays a text out once for all the pages that print it the same
// way. The first one on a thread keeps them; one made inside it changes nothing.
class TextCache {
public:
    TextCache();
    ~TextCache();
    TextCache(const TextCache &) = delete;
    TextCache &operator=(const TextCache &) = delete;

private:
    bool m_owner = false;
};
// A paint device at the reference resolution (Engine::referenceDpi).
QPaintDevice *referenceDevice();
double mmToRef(double mm);
double refToMm(double px);

// Lays the text out in the layout (device = reference device) within widthPx; returns the height
// in reference pixels and the widest line through *naturalWidthPx. With breakWords false a word
// longer than the width stays whole and sticks out (its line's natural width shows it).
double layoutText(QTextLayout &layout, const QString &text, const QFont &font, double widthPx,
                  bool wordWrap, HAlign align, double *naturalWidthPx = nullptr,
                  bool breakWords = true);

// A text laid out by layoutText, with its height and widest line in reference pixels.
struct LaidOutText {
    std::shared_ptr<const QTextLayout> layout;
    double heightPx = 0;
    double naturalWidthPx = 0;
};
// layoutText's result for the text; from the thread's TextCache when the same text was laid out
// in the same font, width, wrapping and alignment before.
LaidOutText laidOut(const QString &text, const Font &font, double widthPx, bool wordWrap,
                    HAlign align);

// A one-line text as an item of the inner width (mm) shows it: whole when it fits, else cut at
// its end with "…" so that nothing is cut in the middle of a letter at the box's edge; each line
// of a text with line breaks on its own. Empty when not even "…" fits.
QString elidedToWidth(const QString &text, const Font &font, double innerWidthMm, HAlign align);

// Whether a text of the laid-out size (mm) sticks out of the inner box of its item (mm).
bool overflows(double heightMm, double naturalWidthMm, const QSizeF &innerMm);

// The smallest size a shrinking text is set in, in points.
constexpr double kMinShrinkPointSize = 4.0;
// The largest point size, not above the font's own, at which the text fits the inner box (mm)
// without breaking a word; the font's own size when it fits already, kMinShrinkPointSize when
// nothing fits.
double fittingPointSize(const QString &text, const Font &font, const QSizeF &innerMm,
                        bool wordWrap);

} // namespace report::detail
