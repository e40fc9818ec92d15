#include "platform/report/TextMeasure.h"

#include "platform/report/Engine.h"

#include <QImage>
#include <QTextOption>

namespace report::detail {

QFont qfontFor(const Font &font)
{
    QFont f(font.family);
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

QPaintDevice *referenceDevice()
{
    static QImage *device = [] {
        auto *img = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dpm = qRound(Engine::referenceDpi / 0.0254);
        img->setDotsPerMeterX(dpm);
        img->setDotsPerMeterY(dpm);
        return img;
    }();
    return device;
}

double mmToRef(double mm)
{
    return mm * Engine::referenceDpi / 25.4;
}

double refToMm(double px)
{
    return px * 25.4 / Engine::referenceDpi;
}

double layoutText(QTextLayout &layout, const QString &text, const QFont &font, double widthPx,
                  bool wordWrap, HAlign align, double *naturalWidthPx)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    layout.setText(t);
    layout.setFont(QFont(font, referenceDevice()));
    QTextOption opt;
    opt.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    Qt::Alignment a = Qt::AlignLeft;
    switch (align) {
    case HAlign::Left: a = Qt::AlignLeft; break;
    case HAlign::Center: a = Qt::AlignHCenter; break;
    case HAlign::Right: a = Qt::AlignRight; break;
    case HAlign::Justify: a = Qt::AlignJustify; break;
    }
    opt.setAlignment(a);
    opt.setUseDesignMetrics(true);
    layout.setTextOption(opt);
    layout.setCacheEnabled(true);
    double y = 0;
    double natural = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(widthPx < 1 ? 1 : widthPx);
        line.setPosition(QPointF(0, y));
        y += line.height();
        natural = std::max(natural, double(line.naturalTextWidth()));
    }
    layout.endLayout();
    if (naturalWidthPx)
        *naturalWidthPx = natural;
    return y;
}

} // namespace report::detail
