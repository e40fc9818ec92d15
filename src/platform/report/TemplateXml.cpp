// Reading and writing the template files: UTF-8 XML, root <vlreport version="1">, lengths in mm,
// colours "#rrggbb", pictures as base64 inside the file.

#include "platform/report/Document.h"
#include "platform/report/Picture.h"

#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace report {

namespace {

// Name of the root element; Reader refuses any other root and toXml writes it.
const char *const kRoot = "vlreport";
// The newest format version: toXml always writes it, and Reader accepts versions from 1 up to it,
// so a file from a newer program is refused with its version named in the message.
const int kVersion = 1;

// Parses one template buffer in a single pass with a pull parser, building pages, bands and items
// top down; every fault, from broken XML to an unknown attribute or a value out of range, throws
// ReportError at once, so a document is only ever returned whole. The picture total is kept across
// the whole read, so it bounds all pictures of the buffer together.
class Reader {
public:
    Reader(const QByteArray &xml, const QString &templateName) : r(xml), m_name(templateName) {}

    Document read()
    {
        // Anything that is not well-formed XML with our root element is another format.
        while (!r.atEnd() && !r.isStartElement())
            r.readNext();
        // Reaching the end without any start element, or a parser error before one, ends up here
        // just like a different root name.
        if (r.hasError() || !r.isStartElement() || r.name() != QLatin1String(kRoot))
            throw ReportError(unknownFormatMessage());
        const auto attrs = r.attributes();
        const QString version = attrs.value(QStringLiteral("version")).toString();
        bool ok = false;
        // A missing version attribute gives an empty string, which toInt rejects, so it counts as
        // an unknown format; a number outside 1..kVersion gets its own message instead.
        const int v = version.toInt(&ok);
        if (!ok)
            throw ReportError(unknownFormatMessage());
        if (v > kVersion || v < 1)
            fail(
                QStringLiteral("Die Formularversion %1 wird von diesem Programm nicht unterstützt.")
                    .arg(version));
        // Attributes are checked only after the version, so a file of a newer version is reported
        // as such rather than as having an unknown attribute.
        for (const auto &a : attrs)
            if (a.name() != QLatin1String("version"))
                unknownAttribute(a.name().toString());

        Document doc;
        // Only page elements are allowed under the root; the loop ends on the root's end tag.
        while (nextChild())
            if (r.name() == QLatin1String("page"))
                doc.pages.push_back(readPage());
            else
                unknownElement();
        if (r.hasError())
            xmlError();
        // Nothing but whitespace and comments may follow the root.
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement())
                unknownElement();
        }
        // A premature end reported once the root is closed is not counted as damage; any other
        // parser error is.
        if (r.hasError() && r.error() != QXmlStreamReader::PrematureEndOfDocumentError)
            xmlError();
        // An empty document is refused, so every Document returned has at least one page.
        if (doc.pages.empty())
            fail(QStringLiteral("Das Formular enthält keine Seite."));
        return doc;
    }

private:
    // Pull parser over the whole buffer; unknownElement and unknownAttribute take the element name
    // from it, so they name the element the reader currently stands on.
    QXmlStreamReader r;
    // Used only in the message about oversized pictures; may be empty.
    QString m_name;
    qint64 m_pictureBytes = 0; // decoded, all pictures read so far

    // Every content fault goes through here, prefixed with the line the parser has reached.
    [[noreturn]] void fail(const QString &what)
    {
        throw ReportError(
            QStringLiteral("Fehler im Formular (Zeile %1): %2").arg(r.lineNumber()).arg(what));
    }
    // The parser's own text is English; the user gets the place of the fault in German.
    [[noreturn]] void xmlError()
    {
        // Only the kind of XML fault and its line and column reach the user.
        const QString what = r.error() == QXmlStreamReader::PrematureEndOfDocumentError
                                 ? QStringLiteral("Die Datei ist beschädigt, sie endet vorzeitig")
                                 : QStringLiteral("Die Datei ist beschädigt, ihr XML ist ungültig");
        throw ReportError(QStringLiteral("Fehler im Formular (Zeile %1, Spalte %2): %3.")
                              .arg(r.lineNumber())
                              .arg(r.columnNumber())
                              .arg(what));
    }
    // Must be called while the reader stands on the offending start element, whose name goes into
    // the message.
    [[noreturn]] void unknownElement()
    {
        fail(QStringLiteral("Unbekanntes Element \"%1\".").arg(r.name().toString()));
    }
    // The element named is the one the reader stands on, so this must be called before moving past
    // its start tag.
    [[noreturn]] void unknownAttribute(const QString &name)
    {
        fail(QStringLiteral("Unbekanntes Attribut \"%1\" im Element \"%2\".")
                 .arg(name, r.name().toString()));
    }
    // Quotes the raw attribute text, so the user sees exactly what the file holds.
    [[noreturn]] void badValue(const QString &name, const QString &value)
    {
        fail(QStringLiteral("Ungültiger Wert \"%1\" für \"%2\".").arg(value, name));
    }

    // Moves to the next child element of the current element; false at its end.
    bool nextChild()
    {
        // Whitespace, comments and processing instructions between elements are skipped; only text
        // that is not whitespace is an error.
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement())
                return true;
            // Returning false here leaves the reader on the current element's end tag, so the
            // caller's element is finished and the parent's loop continues from there.
            if (r.isEndElement())
                return false;
            if (r.isCharacters() && !r.isWhitespace())
                fail(
                    QStringLiteral("Unerwarteter Text \"%1\".").arg(r.text().toString().trimmed()));
        }
        // The parser also reports atEnd after an error, so a damaged file ends the loop and is
        // reported here rather than taken for a clean end.
        if (r.hasError())
            xmlError();
        return false;
    }

    // Requires a decimal number with lo <= d <= hi; isfinite also refuses infinite or NaN results.
    // Example: size="0.5" with the range 1..400 is refused.
    double number(const QString &name, const QString &value, double lo, double hi)
    {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d) || d < lo || d > hi)
            badValue(name, value);
        return d;
    }
    // Whole numbers only: "2.0" fails toInt and is refused like an out-of-range value.
    int integer(const QString &name, const QString &value, int lo, int hi)
    {
        bool ok = false;
        const int i = value.toInt(&ok);
        if (!ok || i < lo || i > hi)
            badValue(name, value);
        return i;
    }
    // Accepts exactly true, false, 1 and 0; "True" or "yes" is refused, and badValue never
    // returns, so no value is needed after it.
    bool boolean(const QString &name, const QString &value)
    {
        if (value == QLatin1String("true") || value == QLatin1String("1"))
            return true;
        if (value == QLatin1String("false") || value == QLatin1String("0"))
            return false;
        badValue(name, value);
    }
    // Only the form #rrggbb is taken, so short forms like #fff and colour names that QColor would
    // understand are refused; "none" yields an invalid QColor, and only where allowNone is set.
    QColor colour(const QString &name, const QString &value, bool allowNone)
    {
        if (allowNone && value == QLatin1String("none"))
            return QColor();
        static const QRegularExpression rx(QStringLiteral("^#[0-9a-fA-F]{6}$"));
        if (!rx.match(value).hasMatch())
            badValue(name, value);
        return QColor(value);
    }
    // Clears all four sides and sets them from a space-separated list read left to right, keeping
    // f's width and colour; so "all none left" leaves only left, and frame-width may come before
    // or after frame.
    Frame frameSides(const QString &value, Frame f)
    {
        f.setAll(false);
        const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &p : parts) {
            if (p == QLatin1String("all"))
                f.setAll(true);
            else if (p == QLatin1String("none"))
                f.setAll(false);
            else if (p == QLatin1String("left"))
                f.left = true;
            else if (p == QLatin1String("top"))
                f.top = true;
            else if (p == QLatin1String("right"))
                f.right = true;
            else if (p == QLatin1String("bottom"))
                f.bottom = true;
            else
                badValue(QStringLiteral("frame"), value);
        }
        return f;
    }

    // Attributes may come in any order; absent ones keep the defaults of Page.
    Page readPage()
    {
        Page p;
        for (const auto &a : r.attributes()) {
            const QString n = a.name().toString();
            const QString v = a.value().toString();
            if (n == QLatin1String("paper")) {
                if (!paperFromKey(v, &p.paper))
                    badValue(n, v);
            } else if (n == QLatin1String("orientation")) {
                if (v == QLatin1String("portrait"))
                    p.orientation = Orientation::Portrait;
                else if (v == QLatin1String("landscape"))
                    p.orientation = Orientation::Landscape;
                else
                    badValue(n, v);
            } else if (n == QLatin1String("margin-left"))
                p.marginLeft = number(n, v, 0, 100);
            else if (n == QLatin1String("margin-top"))
                p.marginTop = number(n, v, 0, 100);
            else if (n == QLatin1String("margin-right"))
                p.marginRight = number(n, v, 0, 100);
            else if (n == QLatin1String("margin-bottom"))
                p.marginBottom = number(n, v, 0, 100);
            else if (n == QLatin1String("columns"))
                p.columns = integer(n, v, 1, 4);
            else if (n == QLatin1String("column-gap"))
                p.columnGap = number(n, v, 0, 100);
            else
                unknownAttribute(n);
        }
        // Checked after all attributes, because the printable size depends on paper, orientation
        // and all four margins together.
        if (p.printableWidth() < 10 || p.printableHeight() < 10)
            fail(QStringLiteral("Die Seitenränder lassen keinen Platz zum Drucken."));
        // The column width depends on the printable width, the column count and the gap, so it too
        // can only be checked here.
        if (p.columnWidth() < 5)
            fail(QStringLiteral("Die Spalten sind zu schmal."));
        // A page holds nothing but bands, each read as a top-level band.
        while (nextChild()) {
            if (r.name() == QLatin1String("band"))
                p.bands.push_back(readBand(0));
            else
                unknownElement();
        }
        return p;
    }

    // depth: 0 for a band of the page, n for a child band n levels down.
    Band readBand(int depth)
    {
        // Child bands nest only a few levels in any real template; a file nested deeper is not one
        // of ours, and refusing it here keeps every recursion over the bands (engine, designer)
        // short.
        if (depth > kMaxChildBandDepth)
            throw ReportError(unknownFormatMessage());
        // Top-level bands must not be child bands and nested bands must be; this is checked once
        // kind is known.
        const bool asChild = depth > 0;
        Band b;
        bool haveKind = false;
        for (const auto &a : r.attributes()) {
            const QString n = a.name().toString();
            const QString v = a.value().toString();
            if (n == QLatin1String("kind")) {
                if (!bandKindFromKey(v, &b.kind))
                    badValue(n, v);
                haveKind = true;
            } else if (n == QLatin1String("name"))
                b.name = v;
            else if (n == QLatin1String("height"))
                b.height = number(n, v, 0, 1000);
            else if (n == QLatin1String("visible"))
                b.visible = boolean(n, v);
            else if (n == QLatin1String("condition"))
                b.condition = v;
            else if (n == QLatin1String("reprint"))
                b.reprintOnNewPage = boolean(n, v);
            else if (n == QLatin1String("keep-with-data"))
                b.keepWithData = boolean(n, v);
            else if (n == QLatin1String("new-page"))
                b.startNewPage = boolean(n, v);
            else if (n == QLatin1String("first-page"))
                b.printOnFirstPage = boolean(n, v);
            else if (n == QLatin1String("last-page"))
                b.printOnLastPage = boolean(n, v);
            else if (n == QLatin1String("stretch"))
                b.stretch = boolean(n, v);
            else if (n == QLatin1String("hide-single-row"))
                b.hideIfSingleRow = boolean(n, v);
            else if (n == QLatin1String("print-if"))
                b.printIf = v;
            else
                unknownAttribute(n);
        }
        // kind has no default, unlike every other band attribute, so its absence is a fault.
        if (!haveKind)
            fail(QStringLiteral("Dem Band fehlt die Angabe \"kind\"."));
        if (asChild != (b.kind == BandKind::Child))
            fail(asChild ? QStringLiteral("Innerhalb eines Bandes sind nur Unterbänder erlaubt.")
                         : QStringLiteral("Ein Unterband muss innerhalb eines Bandes stehen."));
        // Items and child bands may be interleaved in the file; they end up in two separate lists,
        // each in its own file order.
        while (nextChild()) {
            const QString el = r.name().toString();
            if (el == QLatin1String("band")) {
                b.children.push_back(readBand(depth + 1));
                continue;
            }
            ItemKind kind;
            bool found = false;
            // The element name is compared with each item kind's key; an element that names no
            // item kind is refused.
            for (ItemKind k : {ItemKind::Text, ItemKind::Line, ItemKind::Rectangle,
                               ItemKind::Picture, ItemKind::CheckBox, ItemKind::Barcode})
                if (el == itemKindKey(k)) {
                    kind = k;
                    found = true;
                }
            if (!found)
                unknownElement();
            // readItem consumes the item up to its end tag, so the loop continues with the next
            // sibling.
            b.items.push_back(readItem(kind));
        }
        return b;
    }

    // Reads the attributes of an item element, then its content up to its end tag, leaving the
    // reader there as nextChild does.
    Item readItem(ItemKind kind)
    {
        Item it;
        it.kind = kind;
        // A line may run left or upward, so only for lines may width and height be negative.
        const bool isLine = kind == ItemKind::Line;
        for (const auto &a : r.attributes()) {
            const QString n = a.name().toString();
            const QString v = a.value().toString();
            if (n == QLatin1String("name"))
                it.name = v;
            else if (n == QLatin1String("x"))
                it.x = number(n, v, -1000, 1000);
            else if (n == QLatin1String("y"))
                it.y = number(n, v, -1000, 1000);
            else if (n == QLatin1String("width"))
                it.width = number(n, v, isLine ? -1000 : 0, 1000);
            else if (n == QLatin1String("height"))
                it.height = number(n, v, isLine ? -1000 : 0, 1000);
            else if (n == QLatin1String("visible"))
                it.visible = boolean(n, v);
            else if (n == QLatin1String("field"))
                it.field = v;
            else if (n == QLatin1String("font"))
                it.font.family = v;
            else if (n == QLatin1String("size"))
                it.font.pointSize = number(n, v, 1, 400);
            else if (n == QLatin1String("bold"))
                it.font.bold = boolean(n, v);
            else if (n == QLatin1String("italic"))
                it.font.italic = boolean(n, v);
            else if (n == QLatin1String("underline"))
                it.font.underline = boolean(n, v);
            else if (n == QLatin1String("align")) {
                // Each keyword maps to one enum value; writeItem writes the same words.
                if (v == QLatin1String("left"))
                    it.hAlign = HAlign::Left;
                else if (v == QLatin1String("center"))
                    it.hAlign = HAlign::Center;
                else if (v == QLatin1String("right"))
                    it.hAlign = HAlign::Right;
                else if (v == QLatin1String("justify"))
                    it.hAlign = HAlign::Justify;
                else
                    badValue(n, v);
            } else if (n == QLatin1String("valign")) {
                if (v == QLatin1String("top"))
                    it.vAlign = VAlign::Top;
                else if (v == QLatin1String("center"))
                    it.vAlign = VAlign::Center;
                else if (v == QLatin1String("bottom"))
                    it.vAlign = VAlign::Bottom;
                else
                    badValue(n, v);
            } else if (n == QLatin1String("wrap"))
                it.wordWrap = boolean(n, v);
            else if (n == QLatin1String("stretch"))
                it.stretch = boolean(n, v);
            else if (n == QLatin1String("shrink"))
                it.shrinkToFit = boolean(n, v);
            else if (n == QLatin1String("print-if"))
                it.printIf = v;
            else if (n == QLatin1String("color"))
                it.color = colour(n, v, false);
            else if (n == QLatin1String("fill"))
                it.fill = colour(n, v, true);
            else if (n == QLatin1String("frame"))
                it.frame = frameSides(v, it.frame);
            else if (n == QLatin1String("frame-width"))
                it.frame.width = number(n, v, 0, 20);
            else if (n == QLatin1String("frame-color"))
                it.frame.color = colour(n, v, false);
            else if (n == QLatin1String("line-width"))
                it.lineWidth = number(n, v, 0, 20);
            else if (n == QLatin1String("keep-aspect"))
                it.keepAspect = boolean(n, v);
            else if (n == QLatin1String("checked"))
                it.checked = boolean(n, v);
            else if (n == QLatin1String("tag"))
                it.tag = integer(n, v, -1000000, 1000000);
            else if (n == QLatin1String("show-text"))
                it.showText = boolean(n, v);
            else
                unknownAttribute(n);
        }
        // Content: the text of text items and barcodes, the base64 data of pictures.
        QString content;
        // Reads everything up to this element's end tag: text and CDATA pieces are joined as they
        // come, whitespace included, and a nested element is refused.
        while (!r.atEnd()) {
            r.readNext();
            if (r.isCharacters())
                content += r.text();
            else if (r.isStartElement())
                unknownElement();
            else if (r.isEndElement())
                break;
        }
        // A parser error also ends the loop through atEnd, so it is reported here before the
        // content is used.
        if (r.hasError())
            xmlError();
        switch (kind) {
        case ItemKind::Text:
        // The text is kept exactly, leading and trailing whitespace and line breaks included.
        case ItemKind::Barcode: it.text = content; break;
        case ItemKind::Picture: {
            // Base64 uses only ASCII, so conversion to Latin-1 loses nothing for valid data.
            const QByteArray raw = content.toLatin1();
            // The line breaks and indentation that writeItem and editors put in are stripped
            // first, because the strict decoding mode refuses any character outside the base64
            // alphabet.
            auto res = QByteArray::fromBase64Encoding(
                QByteArray(raw).replace('\n', "").replace(' ', "").replace('\r', "").replace('\t',
                                                                                             ""),
                QByteArray::AbortOnBase64DecodingErrors);
            if (!res)
                fail(QStringLiteral("Das Bild \"%1\" ist beschädigt.").arg(it.name));
            it.picture = *res;
            // An empty picture element is allowed and leaves the item without picture bytes or a
            // decoded image.
            if (it.picture.isEmpty())
                break;
            // Bounded before anything is unpacked: a picture that does not give its size in its
            // header cannot be, and is refused like one that does not decode.
            PictureReader reader(it.picture);
            if (!reader.intact())
                fail(QStringLiteral("Das Bild \"%1\" kann nicht gelesen werden.").arg(it.name));
            // Kept as the decoder is given it: what the program never uses is not carried along.
            it.picture = reader.bytes();
            const qint64 decoded = reader.decodedBytes();
            // A negative size means the decoder could not tell the decoded size from the header.
            if (decoded < 0)
                fail(QStringLiteral("Das Bild \"%1\" kann nicht gelesen werden.").arg(it.name));
            // The sum runs over every picture in the template, so many moderate pictures are
            // refused as well as one large one.
            m_pictureBytes += decoded;
            // Thrown without a line number, unlike fail; the limit is shown in whole megabytes by
            // integer division, for instance 64 * 1024 * 1024 bytes reads as 64.
            if (m_pictureBytes > kMaxTemplatePictureBytes)
                throw ReportError(
                    (m_name.isEmpty() ? QStringLiteral("Das Formular")
                                      : QStringLiteral("Das Formular \"%1\"").arg(m_name))
                    + QStringLiteral(
                          " enthält zu große Bilder: entpackt brauchen sie zusammen mehr "
                          "als %1 MB Speicher. Bitte verkleinern Sie die Bilder.")
                          .arg(kMaxTemplatePictureBytes / (1024 * 1024)));
            // Decoded here once for every preview and print of the template. The bound above
            // holds for the decoded pictures because their size must be the header's.
            PictureReader::Outcome outcome;
            QImage image = reader.read(&outcome);
            // The bound above was taken from the header size; an image that decodes to another
            // size would slip past it, so it is refused.
            if (outcome == PictureReader::Outcome::SizeDiffers)
                fail(QStringLiteral("Das Bild \"%1\" ist beschädigt: Seine Größe stimmt nicht mit "
                                    "der Angabe in seinem Dateikopf überein.")
                         .arg(it.name));
            // A picture that does not decode would print as an empty box without a word.
            if (image.isNull())
                fail(QStringLiteral("Das Bild \"%1\" kann nicht gelesen werden.").arg(it.name));
            // Records which bytes the shared decoded image was made from, next to the image
            // itself.
            it.decodedFrom = it.picture;
            it.decoded = std::make_shared<const QImage>(std::move(image));
            break;
        }
        default:
            // Lines, rectangles and check boxes carry no content; whitespace from indentation is
            // allowed.
            if (!content.trimmed().isEmpty())
                fail(QStringLiteral("Unerwarteter Text \"%1\".").arg(content.trimmed()));
        }
        return it;
    }
};

// Formats with three decimals, then strips trailing zeros and a bare point: 12.500 becomes "12.5",
// 10.000 becomes "10", and -0.0004 rounds to "-0.000", is cut to "-0" and written as "0".
QString num(double v)
{
    // Two decimals are far finer than any printer; trailing zeros are dropped for readability.
    QString s = QString::number(v, 'f', 3);
    // The 'f' format always puts a point in, so the loop stops there at the latest and whole
    // numbers keep their digits.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

QString colourText(const QColor &c)
{
    // An invalid colour is written as "none", which the reader accepts only for fill.
    return c.isValid() ? c.name(QColor::HexRgb) : QStringLiteral("none");
}

// Inverse of frameSides: all four sides give "all", no side gives "none", otherwise the set sides
// in the order left, top, right, bottom.
QString framesText(const Frame &f)
{
    if (f.left && f.top && f.right && f.bottom)
        return QStringLiteral("all");
    QStringList parts;
    if (f.left)
        parts << QStringLiteral("left");
    if (f.top)
        parts << QStringLiteral("top");
    if (f.right)
        parts << QStringLiteral("right");
    if (f.bottom)
        parts << QStringLiteral("bottom");
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char(' '));
}

// Writes one item as an element named after its kind; position and size always, most other
// attributes only when they differ from a default-constructed Item, relying on the reader leaving
// absent attributes at those defaults.
void writeItem(QXmlStreamWriter &w, const Item &it)
{
    static const Item def;
    w.writeStartElement(itemKindKey(it.kind));
    if (!it.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), it.name);
    w.writeAttribute(QStringLiteral("x"), num(it.x));
    w.writeAttribute(QStringLiteral("y"), num(it.y));
    w.writeAttribute(QStringLiteral("width"), num(it.width));
    w.writeAttribute(QStringLiteral("height"), num(it.height));
    if (!it.visible)
        w.writeAttribute(QStringLiteral("visible"), boolText(false));
    if (!it.field.isEmpty())
        w.writeAttribute(QStringLiteral("field"), it.field);
    // Text and barcode items are the kinds whose element content is their text.
    const bool texty = it.kind == ItemKind::Text || it.kind == ItemKind::Barcode;
    if (texty || it.font != def.font) {
        if (it.font.family != def.font.family)
            w.writeAttribute(QStringLiteral("font"), it.font.family);
        if (it.font.pointSize != def.font.pointSize)
            w.writeAttribute(QStringLiteral("size"), num(it.font.pointSize));
        if (it.font.bold)
            w.writeAttribute(QStringLiteral("bold"), boolText(true));
        if (it.font.italic)
            w.writeAttribute(QStringLiteral("italic"), boolText(true));
        if (it.font.underline)
            w.writeAttribute(QStringLiteral("underline"), boolText(true));
    }
    if (it.hAlign != def.hAlign) {
        // Indexed by the enum's value, so the order must follow the declaration of HAlign and
        // match the words the reader maps.
        static const char *names[] = {"left", "center", "right", "justify"};
        w.writeAttribute(QStringLiteral("align"), QLatin1String(names[int(it.hAlign)]));
    }
    if (it.vAlign != def.vAlign) {
        // Indexed by the enum's value, so the order must follow the declaration of VAlign.
        static const char *names[] = {"top", "center", "bottom"};
        w.writeAttribute(QStringLiteral("valign"), QLatin1String(names[int(it.vAlign)]));
    }
    if (it.wordWrap != def.wordWrap)
        w.writeAttribute(QStringLiteral("wrap"), boolText(it.wordWrap));
    if (it.stretch != def.stretch)
        w.writeAttribute(QStringLiteral("stretch"), boolText(it.stretch));
    if (it.shrinkToFit != def.shrinkToFit)
        w.writeAttribute(QStringLiteral("shrink"), boolText(it.shrinkToFit));
    if (!it.printIf.isEmpty())
        w.writeAttribute(QStringLiteral("print-if"), it.printIf);
    if (it.color != def.color)
        w.writeAttribute(QStringLiteral("color"), colourText(it.color));
    // Only a valid fill is written, so "none" never appears for it.
    if (it.fill.isValid())
        w.writeAttribute(QStringLiteral("fill"), colourText(it.fill));
    // The sides are written only when one is set; frame width and colour are written on their own
    // conditions.
    if (it.frame.any())
        w.writeAttribute(QStringLiteral("frame"), framesText(it.frame));
    if (it.frame.width != def.frame.width)
        w.writeAttribute(QStringLiteral("frame-width"), num(it.frame.width));
    if (it.frame.color != def.frame.color)
        w.writeAttribute(QStringLiteral("frame-color"), colourText(it.frame.color));
    if (it.lineWidth != def.lineWidth)
        w.writeAttribute(QStringLiteral("line-width"), num(it.lineWidth));
    if (it.keepAspect != def.keepAspect)
        w.writeAttribute(QStringLiteral("keep-aspect"), boolText(it.keepAspect));
    if (it.checked)
        w.writeAttribute(QStringLiteral("checked"), boolText(true));
    if (it.tag != 0)
        w.writeAttribute(QStringLiteral("tag"), QString::number(it.tag));
    if (it.showText != def.showText)
        w.writeAttribute(QStringLiteral("show-text"), boolText(it.showText));
    if (texty) {
        // XML turns a bare carriage return into a line feed; it is kept as a character reference.
        const QStringList parts = it.text.split(QLatin1Char('\r'));
        for (int i = 0; i < parts.size(); ++i) {
            if (i > 0)
                w.writeEntityReference(QStringLiteral("#13"));
            if (!parts[i].isEmpty())
                w.writeCharacters(parts[i]);
        }
    } else if (it.kind == ItemKind::Picture && !it.picture.isEmpty()) {
        // Broken into lines of 76 characters so the file stays readable in an editor.
        const QByteArray b64 = it.picture.toBase64();
        // The leading line break puts the data on lines of its own; the reader strips all these
        // breaks before decoding.
        QString text = QStringLiteral("\n");
        for (int i = 0; i < b64.size(); i += 76)
            text += QString::fromLatin1(b64.mid(i, 76)) + QLatin1Char('\n');
        w.writeCharacters(text);
    }
    w.writeEndElement();
}

// Writes a band with its kind and height always and its flags only when set or, for the first-page
// and last-page flags, when they differ from a default Band; items come before child bands.
void writeBand(QXmlStreamWriter &w, const Band &b)
{
    static const Band def;
    w.writeStartElement(QStringLiteral("band"));
    w.writeAttribute(QStringLiteral("kind"), bandKindKey(b.kind));
    if (!b.name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), b.name);
    w.writeAttribute(QStringLiteral("height"), num(b.height));
    if (!b.visible)
        w.writeAttribute(QStringLiteral("visible"), boolText(false));
    if (!b.condition.isEmpty())
        w.writeAttribute(QStringLiteral("condition"), b.condition);
    if (b.reprintOnNewPage)
        w.writeAttribute(QStringLiteral("reprint"), boolText(true));
    if (b.keepWithData)
        w.writeAttribute(QStringLiteral("keep-with-data"), boolText(true));
    if (b.startNewPage)
        w.writeAttribute(QStringLiteral("new-page"), boolText(true));
    if (b.printOnFirstPage != def.printOnFirstPage)
        w.writeAttribute(QStringLiteral("first-page"), boolText(b.printOnFirstPage));
    if (b.printOnLastPage != def.printOnLastPage)
        w.writeAttribute(QStringLiteral("last-page"), boolText(b.printOnLastPage));
    if (b.stretch)
        w.writeAttribute(QStringLiteral("stretch"), boolText(true));
    if (b.hideIfSingleRow)
        w.writeAttribute(QStringLiteral("hide-single-row"), boolText(true));
    if (!b.printIf.isEmpty())
        w.writeAttribute(QStringLiteral("print-if"), b.printIf);
    for (const Item &it : b.items)
        writeItem(w, it);
    // Child bands recurse the same way, mirroring readBand.
    for (const Band &c : b.children)
        writeBand(w, c);
    w.writeEndElement();
}

} // namespace

// Throws ReportError on any fault; templateName only names the template in the message about
// oversized pictures.
Document Document::fromXml(const QByteArray &xml, const QString &templateName)
{
    Reader reader(xml, templateName);
    return reader.read();
}

// Serialises every page with two-space indentation, using the same element and attribute words
// that fromXml reads.
QByteArray Document::toXml() const
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QLatin1String(kRoot));
    // Always the current version, whatever version the document was read from.
    w.writeAttribute(QStringLiteral("version"), QString::number(kVersion));
    for (const Page &p : pages) {
        // A default Page, so columns and column gap are written only when changed, while paper,
        // orientation and margins are always written.
        static const Page def;
        w.writeStartElement(QStringLiteral("page"));
        w.writeAttribute(QStringLiteral("paper"), paperKey(p.paper));
        w.writeAttribute(QStringLiteral("orientation"), p.orientation == Orientation::Portrait
                                                            ? QStringLiteral("portrait")
                                                            : QStringLiteral("landscape"));
        w.writeAttribute(QStringLiteral("margin-left"), num(p.marginLeft));
        w.writeAttribute(QStringLiteral("margin-top"), num(p.marginTop));
        w.writeAttribute(QStringLiteral("margin-right"), num(p.marginRight));
        w.writeAttribute(QStringLiteral("margin-bottom"), num(p.marginBottom));
        if (p.columns != def.columns)
            w.writeAttribute(QStringLiteral("columns"), QString::number(p.columns));
        if (p.columnGap != def.columnGap)
            w.writeAttribute(QStringLiteral("column-gap"), num(p.columnGap));
        for (const Band &b : p.bands)
            writeBand(w, b);
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace report
