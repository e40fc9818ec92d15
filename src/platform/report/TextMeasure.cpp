#include "platform/report/TextMeasure.h"

#include "platform/report/Engine.h"

#include <QFontMetricsF>
#include <QImage>
#include <QHash>
#include <QTextOption>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <vector>

namespace report::detail {

namespace {

struct LayoutKey {
    QString text;
    Font font;
    double widthPx;
    bool wordWrap;
    HAlign align;
    bool operator==(const LayoutKey &) const = default;
};

size_t qHash(const LayoutKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.font.family, k.font.pointSize, k.font.bold, k.widthPx,
                      int(k.align));
}

struct Cache {
    // Shrinking texts try many sizes; beyond this many fonts the fonts start afresh.
    static constexpr size_t kMaxFonts = 64;
    std::vector<std::pair<Font, QFont>> fonts;
    // Two generations: a text used again moves to the young one; when that is full, the old one
    // goes, so that the texts every page prints stay while names and numbers pass through.
    static constexpr qsizetype kMaxLayouts = 2000;
    QHash<LayoutKey, LaidOutText> young, old;
};

// The cache of the TextCache living on this thread; null while there is none.
thread_local Cache *t_cache = nullptr;

} // namespace

TextCache::TextCache()
{
    if (!t_cache) {
        t_cache = new Cache;
        m_owner = true;
    }
}

TextCache::~TextCache()
{
    if (m_owner) {
        delete t_cache;
        t_cache = nullptr;
    }
}

QFont qfontFor(const Font &font)
{
    if (t_cache)
        for (const auto &[key, cached] : t_cache->fonts)
            if (key == font)
                return cached;
    QFont f(font.family);
    f.setPointSizeF(font.pointSize);
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    // Bound to the reference device here, so that layoutText's binding keeps this very font.
    const QFont bound(f, referenceDevice());
    if (t_cache) {
        if (t_cache->fonts.size() >= Cache::kMaxFonts)
            t_cache->fonts.clear();
        t_cache->fonts.emplace_back(font, bound);
    }
    return bound;
}

LaidOutText laidOut(const QString &text, const Font &font, double widthPx, bool wordWrap,
                    HAlign align)
{
    auto layOut = [&] {
        auto layout = std::make_shared<QTextLayout>();
        LaidOutText t;
        t.heightPx =
            layoutText(*layout, text, qfontFor(font), widthPx, wordWrap, align, &t.naturalWidthPx);
        t.layout = std::move(layout);
        return t;
    };
    if (!t_cache)
        return layOut();
    LayoutKey key{text, font, widthPx, wordWrap, align};
    if (const auto it = t_cache->young.constFind(key); it != t_cache->young.constEnd())
        return *it;
    LaidOutText t;
    if (const auto it = t_cache->old.constFind(key); it != t_cache->old.constEnd())
        t = *it;
    else
        t = layOut();
    if (t_cache->young.size() >= Cache::kMaxLayouts)
        t_cache->old = std::exchange(t_cache->young, {});
    t_cache->young.insert(std::move(key), t);
    return t;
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
                  bool wordWrap, HAlign align, double *naturalWidthPx, bool breakWords)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    t.replace(QLatin1Char('\n'), QChar::LineSeparator);
    t.replace(QLatin1Char('\r'), QChar::LineSeparator);
    layout.setText(t);
    layout.setFont(QFont(font, referenceDevice()));
    QTextOption opt;
    opt.setWrapMode(!wordWrap    ? QTextOption::NoWrap
                    : breakWords ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                 : QTextOption::WordWrap);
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

namespace {

// The advance of each character of a font at the reference resolution, looked up once per
// thread: summing them tells most texts that fit without laying them out. A list asks this for
// every text of every row, so the characters almost all texts are made of sit in a plain table.
struct Advances {
    // Below U+0300 there are no combining marks and no surrogates.
    static constexpr char16_t kTableEnd = 0x300;
    Font font;
    std::unique_ptr<QFontMetricsF> metrics;
    // NaN until looked up.
    std::array<double, kTableEnd> table;
    QHash<char16_t, double> others;
};
thread_local std::vector<std::unique_ptr<Advances>> t_advances;
// The one asked last: a list's rows ask for the same few fonts over and over.
thread_local Advances *t_lastAdvances = nullptr;

Advances &advancesOf(const Font &font)
{
    if (t_lastAdvances && t_lastAdvances->font == font)
        return *t_lastAdvances;
    for (const auto &a : t_advances)
        if (a->font == font)
            return *(t_lastAdvances = a.get());
    if (t_advances.size() >= 64)
        t_advances.clear();
    auto a = std::make_unique<Advances>();
    a->font = font;
    a->metrics = std::make_unique<QFontMetricsF>(qfontFor(font), referenceDevice());
    a->table.fill(std::numeric_limits<double>::quiet_NaN());
    t_lastAdvances = a.get();
    t_advances.push_back(std::move(a));
    return *t_lastAdvances;
}

// summedAdvances looking up what the tables do not hold yet.
[[gnu::noinline]] double summedAdvancesLookingUp(const QString &text, Advances &a)
{
    double width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < Advances::kTableEnd) {
            if (u < 0x20)
                return -1;
            double &w = a.table[u];
            if (std::isnan(w))
                w = a.metrics->horizontalAdvance(c);
            width += w;
            continue;
        }
        if (c.isSurrogate() || c.isMark())
            return -1;
        auto it = a.others.constFind(u);
        if (it == a.others.constEnd())
            it = a.others.insert(u, a.metrics->horizontalAdvance(c));
        width += *it;
    }
    return width;
}

// The text's one-line width in reference pixels as the sum of its characters' advances; -1 for
// a text with characters whose width depends on their neighbours beyond kerning (surrogates,
// combining marks, tabs, line breaks).
double summedAdvances(const QString &text, const Font &font)
{
    Advances &a = advancesOf(font);
    // Nothing but additions while every character is in the table; otherwise the slow way from
    // the start, so that the sum is the same to the last bit.
    double width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const double w =
            u < Advances::kTableEnd ? a.table[u] : std::numeric_limits<double>::quiet_NaN();
        if (u < 0x20 || std::isnan(w))
            return summedAdvancesLookingUp(text, a);
        width += w;
    }
    return width;
}

} // namespace

QString elidedToWidth(const QString &text, const Font &font, double innerWidthMm, HAlign align)
{
    const double widthPx = mmToRef(std::max(0.5, innerWidthMm));
    // Well inside the box by the sum of its characters (kerning and ligatures only narrow a
    // text; the margin covers the rest): no layout needed.
    const double summed = summedAdvances(text, font);
    if (summed >= 0 && summed * 1.05 + mmToRef(0.3) <= widthPx)
        return text;
    // The same tolerance as overflows: the padding may take what sticks out by a hair.
    const double room = widthPx + mmToRef(kTextPadX + 0.01);
    const auto fits = [&](const QString &t) {
        return laidOut(t, font, widthPx, false, align).naturalWidthPx <= room;
    };
    if (fits(text))
        return text;
    if (text.contains(QLatin1Char('\n'))) {
        QStringList lines = text.split(QLatin1Char('\n'));
        for (QString &line : lines)
            line = elidedToWidth(line, font, innerWidthMm, align);
        return lines.join(QLatin1Char('\n'));
    }
    const QChar ellipsis(0x2026);
    const auto cut = [&](qsizetype n) {
        QString s = text.left(n);
        if (!s.isEmpty() && s.back().isHighSurrogate())
            s.chop(1);
        while (!s.isEmpty() && s.back().isSpace())
            s.chop(1);
        return s + ellipsis;
    };
    // The longest start that fits with the ellipsis behind it.
    qsizetype lo = 0, hi = text.size() - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fits(cut(mid)))
            lo = mid;
        else
            hi = mid - 1;
    }
    const QString shown = cut(lo);
    return fits(shown) ? shown : QString();
}

bool overflows(double heightMm, double naturalWidthMm, const QSizeF &innerMm)
{
    // The padding may take what sticks out by a hair.
    return heightMm > innerMm.height() + kTextPadY + 0.01
           || naturalWidthMm > innerMm.width() + kTextPadX + 0.01;
}

namespace {
bool fitsAt(const QString &text, Font font, double pointSize, const QSizeF &innerMm, bool wordWrap)
{
    font.pointSize = pointSize;
    QTextLayout layout;
    double natural = 0;
    const double h =
        layoutText(layout, text, qfontFor(font), mmToRef(std::max(0.5, innerMm.width())), wordWrap,
                   HAlign::Left, &natural, /*breakWords=*/false);
    return !overflows(refToMm(h), refToMm(natural), innerMm);
}
} // namespace

double fittingPointSize(const QString &text, const Font &font, const QSizeF &innerMm, bool wordWrap)
{
    const double own = font.pointSize;
    if (text.isEmpty() || own <= kMinShrinkPointSize || fitsAt(text, font, own, innerMm, wordWrap))
        return own;
    // Smaller is never wider nor taller, so the largest fitting size is found by halving; a tenth
    // of a point is finer than the eye tells.
    double lo = kMinShrinkPointSize, hi = own;
    if (!fitsAt(text, font, lo, innerMm, wordWrap))
        return lo;
    while (hi - lo > 0.1) {
        const double mid = (lo + hi) / 2;
        if (fitsAt(text, font, mid, innerMm, wordWrap))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

} // namespace report::detail
