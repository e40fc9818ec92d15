/*
 * Tests that report templates come back unchanged after being written and read, and that reading
 * refuses malformed, oversized, deeply nested or special-file input with German messages. The
 * helpers at the top build the inputs: richDocument moves saved properties off their defaults,
 * wrap and pictureTemplate put XML or base64 picture bytes inside a version-1 vlreport root, and
 * noisePng and sRgbPrimaries make picture bytes. Each test passes such input to Document::fromXml,
 * load or save. It then checks the result field by field with compareDocuments, or checks the
 * ReportError message in full or for a part of it. Data-driven tests pair a _data slot that adds
 * rows with the slot of the same name that fetches them.
 */
#include "platform/report/Document.h"
#include "support/FailingWriter.h"
#include "support/ForgedPictures.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <map>

#include <sys/stat.h>

using namespace report;

namespace {

// Builds a 4 x 3 red picture as PNG bytes in memory. Some tests compare a loaded picture with a
// fresh call, so they rely on Qt writing the same bytes for the same image each time.
QByteArray smallPng()
{
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// A document that sets every saved property away from its default.
Document richDocument()
{
    Document d;
    Page p;
    p.paper = PaperSize::A5;
    p.orientation = Orientation::Landscape;
    // Fractional margins such as 12.5 and 8.25 check that decimals survive the text form, not only
    // whole numbers.
    p.marginLeft = 12.5;
    p.marginTop = 7;
    p.marginRight = 8.25;
    p.marginBottom = 9;
    p.columns = 2;
    p.columnGap = 4.5;

    Band header;
    header.kind = BandKind::GroupHeader;
    header.name = QStringLiteral("HeaderWettkampfklasse");
    header.height = 8;
    header.visible = false;
    header.condition = QStringLiteral("[Teilnehmer.Wettkampfklasse]");
    header.reprintOnNewPage = true;
    header.keepWithData = true;
    header.startNewPage = true;
    header.hideIfSingleRow = true;
    Item t;
    t.kind = ItemKind::Text;
    t.name = QStringLiteral("Memo1");
    t.x = 1.25;
    t.y = 2;
    t.width = 80;
    t.height = 6;
    // The text mixes CRLF and LF line ends, the XML specials <, & and >, a double quote, a
    // non-ASCII letter, a tab and trailing spaces, so escaping and whitespace must all come back
    // exactly.
    t.text = QStringLiteral(
        "Klasse: [Teilnehmer.Wettkampfklasse]\r\nzweite Zeile <&> \"ä\"\n\tdritte  ");
    t.font = Font{QStringLiteral("Times New Roman"), 12.5, true, true, true};
    t.hAlign = HAlign::Right;
    t.vAlign = VAlign::Bottom;
    t.wordWrap = false;
    t.stretch = true;
    t.shrinkToFit = true;
    t.color = QColor(QStringLiteral("#123456"));
    t.fill = QColor(QStringLiteral("#fedcba"));
    t.frame.left = true;
    t.frame.bottom = true;
    t.frame.width = 0.5;
    t.frame.color = QColor(QStringLiteral("#00ff00"));
    t.visible = false;
    header.items.push_back(t);
    p.bands.push_back(header);

    Band master;
    master.kind = BandKind::MasterData;
    master.name = QStringLiteral("Teilnehmer");
    master.height = 5.5;
    master.stretch = true;
    master.printIf = QStringLiteral("[Teilnehmer.Name]");
    // No kind is set here, so this item keeps Item's default kind, and the round trip covers that
    // kind as well.
    Item f;
    f.name = QStringLiteral("Memo2");
    f.width = 30;
    f.height = 5;
    f.field = QStringLiteral("Name");
    f.printIf = QStringLiteral("![Teilnehmer.Platz]");
    f.hAlign = HAlign::Justify;
    f.vAlign = VAlign::Center;
    master.items.push_back(f);
    Item line;
    line.kind = ItemKind::Line;
    line.name = QStringLiteral("Line1");
    line.x = 100;
    line.y = 5;
    // A negative width and height check that the signs come back through writing and reading.
    line.width = -20;
    line.height = -3;
    line.lineWidth = 0.75;
    master.items.push_back(line);
    Item rect;
    rect.kind = ItemKind::Rectangle;
    rect.name = QStringLiteral("Rect1");
    rect.width = 10;
    rect.height = 4;
    rect.fill = QColor(QStringLiteral("#eeeeee"));
    master.items.push_back(rect);
    Item pic;
    pic.kind = ItemKind::Picture;
    pic.name = QStringLiteral("Picture1");
    pic.width = 20;
    pic.height = 15;
    pic.picture = smallPng();
    pic.keepAspect = false;
    master.items.push_back(pic);
    Item cb;
    cb.kind = ItemKind::CheckBox;
    cb.name = QStringLiteral("CheckBox1");
    cb.width = 4;
    cb.height = 4;
    cb.checked = true;
    cb.tag = 3;
    master.items.push_back(cb);
    Item bc;
    bc.kind = ItemKind::Barcode;
    bc.name = QStringLiteral("Barcode1");
    bc.width = 40;
    bc.height = 12;
    bc.text = QStringLiteral("[Teilnehmer.Startnummer]");
    bc.showText = false;
    master.items.push_back(bc);

    Band child;
    child.kind = BandKind::Child;
    child.name = QStringLiteral("Child1");
    child.height = 4;
    child.printOnFirstPage = false;
    child.printOnLastPage = false;
    // The child goes into master.children rather than p.bands, so the round trip and compareBands
    // must follow the nesting.
    master.children.push_back(child);
    p.bands.push_back(master);
    d.pages.push_back(p);
    // A second page left entirely at its defaults is written and read back beside the rich one, so
    // the document has two pages.
    d.pages.push_back(Page{});
    return d;
}

// Compares every saved field of two items, with font and frame going through their own operator==
// inside QVERIFY. A failed QCOMPARE returns only from this helper, not from the test slot, so the
// caller's loop goes on.
void compareItems(const Item &a, const Item &b)
{
    QCOMPARE(a.kind, b.kind);
    QCOMPARE(a.name, b.name);
    QCOMPARE(a.x, b.x);
    QCOMPARE(a.y, b.y);
    QCOMPARE(a.width, b.width);
    QCOMPARE(a.height, b.height);
    QCOMPARE(a.printIf, b.printIf);
    QCOMPARE(a.visible, b.visible);
    QCOMPARE(a.text, b.text);
    QCOMPARE(a.field, b.field);
    QVERIFY(a.font == b.font);
    QCOMPARE(a.hAlign, b.hAlign);
    QCOMPARE(a.vAlign, b.vAlign);
    QCOMPARE(a.wordWrap, b.wordWrap);
    QCOMPARE(a.stretch, b.stretch);
    QCOMPARE(a.shrinkToFit, b.shrinkToFit);
    QCOMPARE(a.color, b.color);
    QCOMPARE(a.fill, b.fill);
    QVERIFY(a.frame == b.frame);
    QCOMPARE(a.lineWidth, b.lineWidth);
    QCOMPARE(a.picture, b.picture);
    QCOMPARE(a.keepAspect, b.keepAspect);
    QCOMPARE(a.checked, b.checked);
    QCOMPARE(a.tag, b.tag);
    QCOMPARE(a.showText, b.showText);
}

// Compares the band's own fields, then its items in order, then recurses into its children, so a
// tree of any depth is checked. Each size check comes before its loop, so a mismatch returns
// before b is indexed past its end.
void compareBands(const Band &a, const Band &b)
{
    QCOMPARE(a.kind, b.kind);
    QCOMPARE(a.name, b.name);
    QCOMPARE(a.height, b.height);
    QCOMPARE(a.visible, b.visible);
    QCOMPARE(a.condition, b.condition);
    QCOMPARE(a.reprintOnNewPage, b.reprintOnNewPage);
    QCOMPARE(a.keepWithData, b.keepWithData);
    QCOMPARE(a.startNewPage, b.startNewPage);
    QCOMPARE(a.printOnFirstPage, b.printOnFirstPage);
    QCOMPARE(a.printOnLastPage, b.printOnLastPage);
    QCOMPARE(a.stretch, b.stretch);
    QCOMPARE(a.hideIfSingleRow, b.hideIfSingleRow);
    QCOMPARE(a.printIf, b.printIf);
    QCOMPARE(a.items.size(), b.items.size());
    for (size_t i = 0; i < a.items.size(); ++i)
        compareItems(a.items[i], b.items[i]);
    QCOMPARE(a.children.size(), b.children.size());
    for (size_t i = 0; i < a.children.size(); ++i)
        compareBands(a.children[i], b.children[i]);
}

// Compares the page counts and each page's layout fields, then hands every band to compareBands.
void compareDocuments(const Document &a, const Document &b)
{
    QCOMPARE(a.pages.size(), b.pages.size());
    for (size_t i = 0; i < a.pages.size(); ++i) {
        const Page &p = a.pages[i], &q = b.pages[i];
        QCOMPARE(p.paper, q.paper);
        QCOMPARE(p.orientation, q.orientation);
        QCOMPARE(p.marginLeft, q.marginLeft);
        QCOMPARE(p.marginTop, q.marginTop);
        QCOMPARE(p.marginRight, q.marginRight);
        QCOMPARE(p.marginBottom, q.marginBottom);
        QCOMPARE(p.columns, q.columns);
        QCOMPARE(p.columnGap, q.columnGap);
        QCOMPARE(p.bands.size(), q.bands.size());
        for (size_t j = 0; j < p.bands.size(); ++j)
            compareBands(p.bands[j], q.bands[j]);
    }
}

QByteArray wrap(const QByteArray &inner)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vlreport version=\"1\">" + inner
           + "</vlreport>";
}

// The message reading the data gives; empty when it is accepted.
QString readError(const QByteArray &data)
{
    // Returns the message of the ReportError that fromXml throws. Only ReportError is caught, so
    // any other exception ends the test.
    try {
        Document::fromXml(data);
        return QString();
    } catch (const ReportError &e) {
        return e.message();
    }
}

// A master-data band with child bands nested to the given depth.
QByteArray nestedBands(int depth)
{
    // With depth 2 this builds master-data > child > child: each child band opens inside the one
    // before it, then all of them are closed in reverse order.
    QByteArray xml = "<page><band kind=\"master-data\" height=\"5\">";
    for (int i = 0; i < depth; ++i)
        xml += "<band kind=\"child\" height=\"5\">";
    for (int i = 0; i < depth; ++i)
        xml += "</band>";
    return wrap(xml + "</band></page>");
}

// The chromaticities of sRGB's white point and primaries as a PNG's cHRM chunk holds them.
QByteArray sRgbPrimaries()
{
    // Each of the eight values is written as four bytes, most significant first because i runs
    // from 3 down to 0. That is the big-endian order PNG uses for numbers, so the result is 32
    // bytes.
    QByteArray out;
    for (quint32 v : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u})
        for (int i = 3; i >= 0; --i)
            out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

QByteArray pictureTemplate(const QByteArray &bytes)
{
    // Puts the bytes, base64-encoded, as the text of a picture item named Logo in a single
    // master-data band. The tests then look the item up by that name.
    return wrap("<page><band kind=\"master-data\"><picture name=\"Logo\">" + bytes.toBase64()
                + "</picture></band></page>");
}

// A PNG of noise, which compresses badly: about 3 bytes per pixel.
QByteArray noisePng(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    // A fixed seed makes the same noise, and so the same PNG, on every run.
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<quint32 *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // A linear congruential step in unsigned 32-bit arithmetic, which wraps modulo 2^32 by
            // the rules of the language.
            seed = seed * 1664525u + 1013904223u;
            // The top 24 bits of the state become the colour channels and the alpha byte is forced
            // to 0xff, giving opaque pixels with pseudo-random colours.
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

// QTest runs each private slot as a test. A slot whose name ends in _data supplies the rows for
// the slot of the same name without that suffix.
class TestDocument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTripKeepsEveryProperty()
    {
        const Document d = richDocument();
        // Goes through toXml and then fromXml; every property richDocument set, on both pages,
        // must come back.
        const QByteArray xml = d.toXml();
        const Document back = Document::fromXml(xml);
        compareDocuments(d, back);
        // Writing again gives the very same file.
        QCOMPARE(back.toXml(), xml);
    }

    void roundTripThroughFile()
    {
        // QTemporaryDir removes its folder, with the saved file in it, when the test ends.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Meldeliste.fr3"));
        const Document d = richDocument();
        // save and load go through the file system, which the test above bypasses.
        d.save(file);
        compareDocuments(d, Document::load(file));
    }

    void saveFailureKeepsTheOldTemplate_data() { testsupport::FailingDisk::addRows(); }
    void saveFailureKeepsTheOldTemplate()
    {
        // FailingDisk gives a folder whose writes can be made to fail. When the current row has no
        // such folder, the test is skipped with the reason it reports.
        testsupport::FailingDisk disk;
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        const QString file = disk.folder() + QStringLiteral("/Meldeliste.fr3");
        // A first save that succeeds leaves a known template, whose bytes are then read back as
        // old.
        Document::createDefault().save(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray old = f.readAll();
        f.close();
        // From this point writes into the folder fail, so the second save must throw.
        disk.fail();
        try {
            richDocument().save(file);
            QFAIL("a failed save reported success");
        } catch (const ReportError &e) {
            // The message must begin with the sentence that names the file; whatever follows it is
            // not checked. If the check fails, e.what() is printed.
            QVERIFY2(e.message().startsWith(
                         QStringLiteral("Das Formular \"%1\" kann nicht gespeichert werden. ")
                             .arg(file)),
                     e.what());
        }
        // The file must still hold the first template byte for byte, so a failed save leaves the
        // previous template in place.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), old);
    }

    void defaultsOfANewReport()
    {
        const Document d = Document::createDefault();
        QCOMPARE(d.pages.size(), size_t(1));
        const Page &p = d.pages.front();
        QCOMPARE(p.paper, PaperSize::A4);
        QCOMPARE(p.orientation, Orientation::Portrait);
        QCOMPARE(p.marginLeft, 10.0);
        QCOMPARE(p.marginBottom, 10.0);
        QCOMPARE(Item().font.family, QStringLiteral("Arial"));
        QCOMPARE(Item().font.pointSize, 10.0);
        // A4 in portrait is 210 x 297 mm.
        QCOMPARE(p.sizeMm(), QSizeF(210, 297));
        Page l;
        l.orientation = Orientation::Landscape;
        l.columns = 2;
        l.columnGap = 10;
        // Landscape swaps the width and the height.
        QCOMPARE(l.sizeMm(), QSizeF(297, 210));
        // The expected value takes 20 mm for the left and right margins and one 10 mm gap between
        // the two columns: (297 - 20 - 10) / 2 = 133.5 mm.
        QCOMPARE(l.columnWidth(), (297.0 - 20 - 10) / 2);
    }

    void unknownFormatIsRefused_data()
    {
        QTest::addColumn<QByteArray>("data");
        // The length of 10 is passed so the embedded zero bytes are kept, instead of the string
        // ending at the first one.
        QTest::newRow("binary") << QByteArray("\x00\x01\x02PK\x03\x04", 10);
        QTest::newRow("empty") << QByteArray();
        // XML of another report format is not taken for a template just because it parses.
        QTest::newRow("other xml") << QByteArray(
            "<?xml version=\"1.0\"?><TfrxReport Version=\"4.9\"><TfrxReportPage/></TfrxReport>");
        QTest::newRow("text") << QByteArray("Hallo Welt");
        // A vlreport root without a version counts as an unknown format, while a newer version
        // gets its own message in the next test.
        QTest::newRow("no version") << QByteArray("<vlreport><page/></vlreport>");
    }
    void unknownFormatIsRefused()
    {
        QFETCH(QByteArray, data);
        try {
            Document::fromXml(data);
            QFAIL("accepted");
        } catch (const ReportError &e) {
            // Every row must give this same exact message, whatever the input was.
            QCOMPARE(e.message(),
                     QStringLiteral("Das ausgewählte Formular hat ein unbekanntes Format."));
        }
    }

    void invalidContentGivesGermanErrors_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("part");
        // part is a piece the message must contain. The rows cover a missing page, values outside
        // an enumeration, a number that does not parse, unknown names, a child band at page level,
        // a newer version, truncation, undecodable pictures and margins that do not fit.
        QTest::newRow("no page") << wrap("") << QStringLiteral("keine Seite");
        QTest::newRow("bad paper") << wrap("<page paper=\"A3\"/>") << QStringLiteral("\"A3\"");
        QTest::newRow("bad number")
            << wrap("<page><band kind=\"master-data\" height=\"zehn\"/></page>")
            << QStringLiteral("Ungültiger Wert \"zehn\" für \"height\"");
        QTest::newRow("bad kind") << wrap("<page><band kind=\"footer\"/></page>")
                                  << QStringLiteral("\"footer\"");
        QTest::newRow("no kind") << wrap("<page><band/></page>") << QStringLiteral("kind");
        QTest::newRow("unknown element")
            << wrap("<page><band kind=\"master-data\"><memo/></band></page>")
            << QStringLiteral("Unbekanntes Element \"memo\"");
        QTest::newRow("unknown attribute")
            << wrap("<page><band kind=\"master-data\"><text colour=\"#000000\"/></band></page>")
            << QStringLiteral("Unbekanntes Attribut \"colour\"");
        QTest::newRow("bad colour")
            << wrap("<page><band kind=\"master-data\"><text color=\"red\"/></band></page>")
            << QStringLiteral("\"red\"");
        QTest::newRow("broken picture") << wrap(
            "<page><band kind=\"master-data\"><picture name=\"P\">@@@</picture></band></page>")
                                        << QStringLiteral("Bild \"P\"");
        QTest::newRow("child outside")
            << wrap("<page><band kind=\"child\"/></page>") << QStringLiteral("Unterband");
        QTest::newRow("newer version") << QByteArray("<vlreport version=\"7\"><page/></vlreport>")
                                       << QStringLiteral("Formularversion 7");
        // The input ends inside an attribute value, so the message speaks of a damaged file rather
        // than an unknown format.
        QTest::newRow("truncated") << QByteArray("<vlreport version=\"1\"><page><band kind=\"mas")
                                   << QStringLiteral("beschädigt");
        // The item is named; a picture that does not decode would print as an empty box.
        QTest::newRow("picture not an image")
            << pictureTemplate("Dies ist kein Bild.")
            << QStringLiteral("Das Bild \"Logo\" kann nicht gelesen werden.");
        // The first 40 bytes of a real PNG keep its signature, so the picture looks like a PNG but
        // cannot be decoded.
        QTest::newRow("picture cut short")
            << pictureTemplate(smallPng().left(40))
            << QStringLiteral("Das Bild \"Logo\" kann nicht gelesen werden.");
        // Margins of 70 + 70 mm on an A5 page, 148 mm wide in portrait, leave 8 mm for content and
        // are refused.
        QTest::newRow("margins") << wrap(
            "<page paper=\"A5\" margin-left=\"70\" margin-right=\"70\"/>")
                                 << QStringLiteral("Seitenränder");
    }
    void invalidContentGivesGermanErrors()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, part);
        try {
            Document::fromXml(data);
            QFAIL("accepted");
        } catch (const ReportError &e) {
            QVERIFY2(e.message().contains(part), qPrintable(e.message()));
            // Each content error must be more specific than the generic unknown-format message.
            QVERIFY(e.message() != unknownFormatMessage() || part.isEmpty());
        }
    }

    // The parser's English text never reaches the user: the message is German, with the place.
    void xmlSyntaxErrorsAreGerman_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("message");
        QTest::newRow("mismatched tag")
            << QByteArray("<vlreport version=\"1\">\n<page>\n</band></vlreport>")
            << QStringLiteral(
                   "Fehler im Formular (Zeile 3, Spalte 7): Die Datei ist beschädigt, ihr "
                   "XML ist ungültig.");
        // Counting from 1, <vlreport version="1"> ends at 22, <page> at 28, the band's start tag
        // at 53, <text> at 59, and the semicolon of &bogus; at 66.
        QTest::newRow("bad entity")
            << QByteArray(
                   "<vlreport version=\"1\"><page><band kind=\"master-data\"><text>&bogus;</text>"
                   "</band></page></vlreport>")
            << QStringLiteral("Fehler im Formular (Zeile 1, Spalte 66): Die Datei ist beschädigt, "
                              "ihr XML ist ungültig.");
        // All 28 characters are read before the input runs out, so the error is placed at column
        // 28 and worded as an early end rather than as bad XML.
        QTest::newRow("ends early")
            << QByteArray("<vlreport version=\"1\"><page>")
            << QStringLiteral(
                   "Fehler im Formular (Zeile 1, Spalte 28): Die Datei ist beschädigt, sie "
                   "endet vorzeitig.");
    }
    void xmlSyntaxErrorsAreGerman()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, message);
        // The whole message is compared, so both the place and the German wording are fixed.
        QCOMPARE(readError(data), message);
    }

    // Child bands nested without end crashed every recursion over the bands; such a file is not
    // a template, while the nesting a template may use still opens.
    void deepNestingIsRefused_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("accepted");
        // Depth counts the child bands under the master band, so the limit itself still opens and
        // one level more does not.
        QTest::newRow("at the limit") << kMaxChildBandDepth << true;
        QTest::newRow("one deeper") << kMaxChildBandDepth + 1 << false;
        QTest::newRow("20000 levels") << 20000 << false;
    }
    void deepNestingIsRefused()
    {
        QFETCH(int, depth);
        QFETCH(bool, accepted);
        // A file nested too deeply gets the generic unknown-format message, not one that names the
        // depth.
        QCOMPARE(readError(nestedBands(depth)),
                 accepted ? QString()
                          : QStringLiteral("Das ausgewählte Formular hat ein unbekanntes Format."));
    }

    // A huge file is refused before it is parsed (it froze the window for minutes); a template
    // with a large embedded picture still opens.
    void sizeLimit()
    {
        QTemporaryDir dir;
        const QString big = dir.filePath(QStringLiteral("gross.fr3"));
        {
            QFile f(big);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The text alone holds kMaxTemplateBytes characters, so the root and the tags around
            // it push the file over the limit.
            QByteArray xml = wrap("<page><band kind=\"master-data\"><text>");
            xml += QByteArray(int(kMaxTemplateBytes), 'x');
            xml += "</text></band></page>";
            f.write(xml);
        }
        try {
            Document::load(big);
            QFAIL("accepted");
        } catch (const ReportError &e) {
            // The message names the file as it was passed to load.
            QCOMPARE(e.message(),
                     QStringLiteral("Das Formular \"%1\" ist zu groß. Ein Formular darf "
                                    "höchstens 8 MB groß sein.")
                         .arg(big));
        }

        // 1200 x 900 pixels of noise: a PNG of about 3 MB, 4 MB in base64.
        const QByteArray photo = noisePng(1200, 900);
        // Guards the premise: if the noise compressed well, the picture would not be large and the
        // case would prove little.
        QVERIFY(photo.size() > 3000000);
        const QString withPhoto = dir.filePath(QStringLiteral("foto.fr3"));
        {
            QFile f(withPhoto);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pictureTemplate(photo));
        }
        // The picture comes back unchanged, so a large template under the limit is read in full.
        QCOMPARE(Document::load(withPhoto).findItem(QStringLiteral("Logo"))->picture, photo);
    }

    // Every picture passes on its own, yet together they unpack into gigabytes: the template is
    // refused by name before the pictures are decoded. A certificate with a school logo of a few
    // megapixels and a picture whose size its header does not give are the cases beside it.
    void picturesTogetherAreBounded_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("side");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("55 pictures of 5600 x 5600") << 55 << 5600 << false;
        QTest::newRow("three pictures of 5600 x 5600") << 3 << 5600 << false;
        QTest::newRow("school logo of 4 megapixels") << 1 << 2000 << true;
    }
    void picturesTogetherAreBounded()
    {
        QFETCH(int, count);
        QFETCH(int, side);
        QFETCH(bool, accepted);
        // A white picture compresses to a small PNG, so even 55 copies fit under kMaxTemplateBytes
        // while each decodes to side x side pixels; 5600 x 5600 is 31,360,000 pixels.
        QImage img(side, side, QImage::Format_RGB32);
        img.fill(Qt::white);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        QVERIFY(img.save(&buf, "PNG"));
        // Drops the RGB32 image, which takes 4 bytes a pixel or about 125 MB at 5600 x 5600, so it
        // is not held while the template is read.
        img = QImage();
        QByteArray items;
        for (int i = 0; i < count; ++i)
            items += "<picture name=\"Bild" + QByteArray::number(i) + "\">" + png.toBase64()
                     + "</picture>";
        const QByteArray xml = wrap("<page><band kind=\"master-data\">" + items + "</band></page>");
        // Keeps the file under the size limit, so a refusal can only come from the bound on all
        // the pictures together.
        QVERIFY(xml.size() < kMaxTemplateBytes);
        QTemporaryDir dir;
        // The file name contains a space, and the expected message quotes it exactly as given.
        const QString file = dir.filePath(QStringLiteral("Urkunde Bilder.fr3"));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(xml);
        }
        try {
            Document doc = Document::load(file);
            QVERIFY(accepted);
            // For the accepted row, the first picture must come back as the same PNG bytes.
            QCOMPARE(doc.findItem(QStringLiteral("Bild0"))->picture, png);
        } catch (const ReportError &e) {
            // QVERIFY2 prints the unexpected message when a row that should be accepted is
            // refused.
            QVERIFY2(!accepted, qPrintable(e.message()));
            QCOMPARE(e.message(),
                     QStringLiteral("Das Formular \"%1\" enthält zu große Bilder: entpackt "
                                    "brauchen sie zusammen mehr als 256 MB Speicher. Bitte "
                                    "verkleinern Sie die Bilder.")
                         .arg(file));
        }
    }

    // Every bound on a picture is set by its header, so a picture whose pixels are not what its
    // header says is refused by name: a GIF whose frame is larger than the logical screen its
    // header gives (the decoder walks all of the frame and keeps the screen's part: seconds for
    // a few KB, at every preview), or reaches beyond its edge; an icon whose picture is larger
    // than its directory says; a PNG whose packed pixel data unpacks into more than its header's
    // rows (the decoder unpacked all of it to find its end, keeping only those rows: a template
    // of a megabyte took a second at each open). A GIF whose frame lies within its screen opens,
    // and so does a PNG of every colour type and depth, plain and interlaced, at sizes that leave
    // passes empty and bits to spare in a row's last byte, with exactly its rows, while one byte
    // more is refused.
    void picturesMustBeWhatTheirHeaderSays_data()
    {
        using testsupport::ForgedPictures;
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("accepted");
        // Each GIF row gives a logical screen size, a frame size and, where one is passed, the
        // frame's position, as the row names describe.
        QTest::newRow("GIF frame the size of its screen")
            << ForgedPictures::gif(QSize(300, 200), QSize(300, 200)) << true;
        // Placed at (200, 100), a 100 x 100 frame ends exactly at the corner of the 300 x 200
        // screen, so touching the edge is allowed.
        QTest::newRow("GIF frame within its screen")
            << ForgedPictures::gif(QSize(300, 200), QSize(100, 100), QPoint(200, 100)) << true;
        QTest::newRow("GIF frame larger than its screen")
            << ForgedPictures::gif(QSize(16, 16), QSize(1000, 1000)) << false;
        // A 16 x 16 frame moved 8 pixels right on a 16-pixel-wide screen reaches to 24, past the
        // screen's edge.
        QTest::newRow("GIF frame beyond its screen's edge")
            << ForgedPictures::gif(QSize(16, 16), QSize(16, 16), QPoint(8, 0)) << false;
        QTest::newRow("icon larger than its directory says")
            << ForgedPictures::icon(QSize(16, 16), ForgedPictures::png(QSize(300, 200))) << false;
        // These are the colour types and bit depths the PNG standard allows: greyscale,
        // truecolour, indexed, greyscale with alpha, and truecolour with alpha.
        const std::map<int, QList<int>> depths{
            {0, {1, 2, 4, 8, 16}}, {2, {8, 16}}, {3, {1, 2, 4, 8}}, {4, {8, 16}}, {6, {8, 16}}};
        for (const auto &[colourType, bitDepths] : depths)
            for (int bitDepth : bitDepths)
                for (bool interlaced : {false, true})
                    for (QSize size : {QSize(1, 1), QSize(13, 5)}) {
                        // A size of 1 x 1 leaves six of the seven interlace passes empty. At 1
                        // bit, the 13 pixels of a row fill two bytes with 3 bits to spare.
                        const ForgedPictures::PngPixels pixels{colourType, bitDepth, interlaced};
                        const QByteArray name =
                            QStringLiteral("type %1, %2 bits%3, %4 x %5")
                                .arg(colourType)
                                .arg(bitDepth)
                                .arg(interlaced ? QStringLiteral(", interlaced") : QString())
                                .arg(size.width())
                                .arg(size.height())
                                .toLatin1();
                        // Each combination yields two rows: data that unpacks to exactly the
                        // header's rows is accepted, and data with one byte more, per the row
                        // name, is refused.
                        QTest::newRow(name.constData())
                            << ForgedPictures::pngWithData(size, pixels) << true;
                        QTest::newRow((name + ", one byte more").constData())
                            << ForgedPictures::pngWithData(size, pixels, 1) << false;
                    }
        for (QImage::Format format :
             {QImage::Format_Mono, QImage::Format_Indexed8, QImage::Format_Grayscale8,
              QImage::Format_Grayscale16, QImage::Format_ARGB32, QImage::Format_RGBA64}) {
            // Each format is reached by converting from ARGB32, and 37 x 11 gives odd sizes. These
            // PNGs are written by Qt itself and must all open.
            QImage img = QImage(37, 11, QImage::Format_ARGB32).convertToFormat(format);
            img.fill(0);
            QByteArray bytes;
            QBuffer buf(&bytes);
            buf.open(QIODevice::WriteOnly);
            QVERIFY(img.save(&buf, "PNG"));
            QTest::addRow("PNG written by Qt from format %d", int(format)) << bytes << true;
        }
        // Data unpacking to 4,000,000 bytes beyond a 16 x 16 picture's rows must be refused just
        // as one extra byte is.
        QTest::newRow("PNG whose data unpacks into 4 MB more than its rows")
            << ForgedPictures::pngWithData(QSize(16, 16), {}, 4'000'000) << false;
    }
    void picturesMustBeWhatTheirHeaderSays()
    {
        QFETCH(QByteArray, picture);
        QFETCH(bool, accepted);
        try {
            Document doc = Document::fromXml(pictureTemplate(picture));
            QVERIFY(accepted);
            QCOMPARE(doc.findItem(QStringLiteral("Logo"))->picture, picture);
        } catch (const ReportError &e) {
            QVERIFY2(!accepted, qPrintable(e.message()));
            // Zeile 2 is the line that wrap puts the picture on. Every refused row gets this one
            // message, which names the item.
            QCOMPARE(e.message(),
                     QStringLiteral("Fehler im Formular (Zeile 2): Das Bild \"Logo\" ist "
                                    "beschädigt: Seine Größe stimmt nicht mit der Angabe in "
                                    "seinem Dateikopf überein."));
        }
    }

    // A PNG's chunks are walked before the decoder sees any of them. What the program never uses
    // is left out, above all packed text: the decoder unpacked each text chunk (8 MB) as soon as
    // the picture's size was asked and kept two more copies of it with the image. The picture is
    // kept without it, byte for byte the PNG without those chunks, and draws the same; chunks
    // of a small fixed size that say how the pixels are shown stay. A stream whose build is
    // broken is refused by name before the decoder unpacks anything, and so is a drawing (SVG).
    void picturesKeepOnlyWhatDrawsThem_data()
    {
        using testsupport::ForgedPictures;
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QByteArray>("kept"); // the picture as kept; empty when it is refused
        const QSize size(16, 16);
        const QByteArray plain = ForgedPictures::png(size);
        // A tEXt chunk whose key and value are separated by a zero byte; the length of 17 is given
        // so that zero is kept.
        const QByteArray text = ForgedPictures::chunk("tEXt", QByteArray("Comment\0Schullogo", 17));
        // Two packed text chunks of 7,000,000 bytes come before the pixels, and what is kept must
        // be the plain PNG, byte for byte.
        QTest::newRow("packed text before the pixels")
            << ForgedPictures::png(size, {ForgedPictures::packedText("zTXt", 7'000'000),
                                          ForgedPictures::packedText("iTXt", 7'000'000)})
            << plain;
        QTest::newRow("packed text after the pixels")
            << ForgedPictures::png(size, {}, {ForgedPictures::packedText("zTXt", 7'000'000)})
            << plain;
        // qCompress puts a four-byte length before its zlib stream. mid(4) drops that length,
        // leaving the stream that iCCP holds after the profile name, its zero terminator and the
        // compression method byte.
        QTest::newRow("text, profile, Exif and a chunk of its own") << ForgedPictures::png(
            size, {text,
                   ForgedPictures::chunk("iCCP", QByteArray("Profil\0\0", 8)
                                                     + qCompress(QByteArray(4000, 'p')).mid(4)),
                   ForgedPictures::chunk("eXIf", QByteArray("MM\0*\0\0\0\x08\0\0", 10)),
                   ForgedPictures::chunk("prVt", QByteArray(60000, 'x'))})
                                                                    << plain;
        const QByteArray shown =
            ForgedPictures::png(size, {ForgedPictures::chunk("gAMA", QByteArray("\0\0\xb1\x8f", 4)),
                                       ForgedPictures::chunk("cHRM", sRgbPrimaries()),
                                       ForgedPictures::chunk("sRGB", QByteArray(1, '\0'))});
        // These chunks stay, so the picture is kept exactly as given.
        QTest::newRow("gamma, primaries and sRGB") << shown << shown;
        // Inside an icon the PNG is stripped as well, so the expected bytes are the icon built
        // around the plain PNG.
        QTest::newRow("icon of a PNG with packed text") << ForgedPictures::icon(
            size, ForgedPictures::png(size, {ForgedPictures::packedText("zTXt", 7'000'000)}))
                                                        << ForgedPictures::icon(size, plain);
        // A drawing is not bounded by its size, and a packed one is unpacked whole to find it.
        QTest::newRow("SVG") << QByteArray(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
            "<rect width=\"16\" height=\"16\"/></svg>")
                             << QByteArray();
        QTest::newRow("packed SVG") << ForgedPictures::packedSvg(7'000'000) << QByteArray();
        // The refused rows each expect an empty kept: a chunk after the end, trailing bytes, a
        // wrong check sum, a chunk before the header, and pixel data split by another chunk.
        QTest::newRow("a chunk after the end") << plain + text << QByteArray();
        QTest::newRow("bytes after the end") << plain + QByteArray("PK\x03\x04", 4) << QByteArray();
        QTest::newRow("a check sum that does not match")
            << ForgedPictures::png(size, {ForgedPictures::withBadCheckSum(text)}) << QByteArray();
        // plain.mid(8) is the PNG without its 8-byte signature, so the text chunk sits between the
        // signature and the header.
        QTest::newRow("text before the header")
            << QByteArray("\x89PNG\r\n\x1a\n", 8) + text + plain.mid(8) << QByteArray();
        // An empty IDAT placed after a text chunk that follows the pixel data means the pixel data
        // is no longer one run of consecutive chunks.
        QTest::newRow("pixel data split by text")
            << ForgedPictures::png(size, {}, {text, ForgedPictures::chunk("IDAT", QByteArray())})
            << QByteArray();
    }
    void picturesKeepOnlyWhatDrawsThem()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QByteArray, kept);
        try {
            Document doc = Document::fromXml(pictureTemplate(picture));
            QVERIFY2(!kept.isEmpty(), "accepted");
            const Item *logo = doc.findItem(QStringLiteral("Logo"));
            // Comparing the sizes first shows a mismatch as two numbers before the full bytes are
            // compared.
            QCOMPARE(logo->picture.size(), kept.size());
            QCOMPARE(logo->picture, kept);
            // The kept bytes must still decode to a picture.
            const auto image = logo->decodedPicture();
            QVERIFY(image);
            // No text of the picture's rides along with the image (an icon's decoder adds a mark
            // of its own).
            const QImage expected = QImage::fromData(kept);
            QVERIFY2(image->text() == expected.text(),
                     qPrintable(QStringLiteral("%1 characters of text").arg(image->text().size())));
            // Both sides are converted to one format, so the pixels are compared rather than the
            // formats the decoders chose.
            QCOMPARE(image->convertToFormat(QImage::Format_RGB32),
                     expected.convertToFormat(QImage::Format_RGB32));
            // Saved, the template carries the picture as kept.
            QCOMPARE(Document::fromXml(doc.toXml()).findItem(QStringLiteral("Logo"))->picture,
                     kept);
        } catch (const ReportError &e) {
            // Every refused row gets one message, which names the item and its line.
            QVERIFY2(kept.isEmpty(), qPrintable(e.message()));
            QCOMPARE(e.message(), QStringLiteral("Fehler im Formular (Zeile 2): Das Bild \"Logo\" "
                                                 "kann nicht gelesen werden."));
        }
    }

    void missingFileIsAnError()
    {
        // A path under a folder that does not exist must throw ReportError.
        QVERIFY_THROWS_EXCEPTION(ReportError, Document::load(QStringLiteral("/nonexistent/x.fr3")));
    }

    // Picked as a template, a FIFO hung the program waiting for a writer and a link to a device
    // read without end; both are refused by name before a byte is read. A link to a template
    // still opens.
    void specialFilesAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("FIFO") << QStringLiteral("fifo") << false;
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero") << false;
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("link to a template") << QStringLiteral("link") << true;
    }
    void specialFilesAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QTemporaryDir dir;
        // A real template with a small picture, which the link row must load through the link.
        const QString real = dir.filePath(QStringLiteral("echt.fr3"));
        {
            QFile f(real);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pictureTemplate(smallPng()));
        }
        const QString picked = dir.filePath(QStringLiteral("Urkunde.fr3"));
        // mkfifo with mode 0600 makes a named pipe at the picked path; reading from it would wait
        // for a writer.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(picked).constData(), 0600), 0);
        else if (kind == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), picked));
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Urkunde.fr3")));
        else
            QVERIFY(QFile::link(real, picked));
        try {
            Document doc = Document::load(picked);
            QVERIFY(accepted);
            QCOMPARE(doc.findItem(QStringLiteral("Logo"))->picture, smallPng());
        } catch (const ReportError &e) {
            QVERIFY2(!accepted, qPrintable(e.message()));
            // The message names the picked path, not the real file, and must also state the reason
            // checked below.
            QVERIFY2(
                e.message().startsWith(
                    QStringLiteral("Das Formular \"%1\" kann nicht gelesen werden.").arg(picked)),
                qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("keine gewöhnliche Datei")),
                     qPrintable(e.message()));
        }
    }

    void lookupAndUniqueNames()
    {
        Document d = richDocument();
        // Child1 is found even though it sits in master.children, so the lookup goes down into
        // child bands.
        QVERIFY(d.findBand(QStringLiteral("Teilnehmer")));
        QCOMPARE(d.findBand(QStringLiteral("Child1"))->kind, BandKind::Child);
        QCOMPARE(d.findItem(QStringLiteral("CheckBox1"))->tag, 3);
        QVERIFY(d.hasObject(QStringLiteral("Memo2")));
        QVERIFY(!d.hasObject(QStringLiteral("Memo9")));
        // Memo1 and Memo2 already exist, so Memo3 is the next free name; with no Shape yet, the
        // numbering starts at 1.
        QCOMPARE(d.uniqueName(QStringLiteral("Memo")), QStringLiteral("Memo3"));
        QCOMPARE(d.uniqueName(QStringLiteral("Shape")), QStringLiteral("Shape1"));
    }
};

// TestDocument declares Q_OBJECT in this .cpp, so its moc output is included after the main macro.
PISTO_TEST_MAIN(TestDocument)
#include "test_document.moc"
