/*
 * Tests the report engine, which turns a Document template, a TableSource and a ValueProvider into
 * a PreparedReport of pages whose PreparedItems carry final texts and millimetre rectangles. Each
 * test builds a template, fills a Rows table and calls Engine::prepare. It then checks the
 * prepared pages by item name or position: expanded placeholders, band order and positions, page
 * breaks, groups, columns, stretching, hooks, click operations, barcode modules, shared pictures
 * and painting. Rows ties the provider to the table's current row, so field lookups and
 * "[Teilnehmer.x]" texts read the same row. listDocument gives several tests one list template to
 * vary.
 */
#include "platform/report/Engine.h"
#include "platform/report/Renderer.h"
#include "platform/report/TextMeasure.h"
#include "support/ForgedPictures.h"
#include "support/ReportItems.h"
#include "support/TestMain.h"

#include <QImage>
#include <QPainter>
#include <QSet>

using namespace report;

namespace {

using testsupport::band;
using testsupport::textItem;

// Rows: name and class; the provider answers "Teilnehmer.<column>" from the current row, as the
// program's variables do.
struct Rows {
    // Three columns; tests that pass fewer values to addRow, such as {"A"}, only ever read the
    // Name column.
    TableSource table{
        {QStringLiteral("Name"), QStringLiteral("Wettkampfklasse"), QStringLiteral("Bemerkung")}};
    // The returned lambda captures this, so it reads from this Rows object; each test keeps the
    // Rows and the prepared call in one scope.
    ValueProvider provider()
    {
        return [this](const QString &name) -> std::optional<QString> {
            // Returning nullopt leaves the name to the engine's other sources, such as system
            // values like [Page] or an empty result for unknown names.
            if (!name.startsWith(QLatin1String("Teilnehmer.")))
                return std::nullopt;
            // mid(11) drops the 11 characters of "Teilnehmer.", so "Teilnehmer.Wettkampfklasse"
            // reads the Wettkampfklasse column of whatever row the table currently stands on.
            return table.field(table.currentRow(), name.mid(11)).toString();
        };
    }
};

// Collects the texts of all items with that name in page order; an empty list means the item did
// not print on that page.
QStringList textsOf(const PreparedPage &page, const QString &itemName)
{
    QStringList out;
    for (const auto &it : page.items)
        if (it.name == itemName)
            out << it.text;
    return out;
}

// A4 portrait, margins 10: 277 mm of height.
Document listDocument()
{
    // One template page: a 20 mm page header, a 10 mm class group header that reprints on new
    // pages, a 6 mm MasterData band named Teilnehmer and an 8 mm page footer with page numbers.
    Document d;
    Page p;
    Band header = band(BandKind::PageHeader, QStringLiteral("PageHeader1"), 20);
    header.items.push_back(
        textItem(QStringLiteral("Titel"), 0, 0, 190, 8, QStringLiteral("Meldeliste")));
    p.bands.push_back(header);
    Band group = band(BandKind::GroupHeader, QStringLiteral("HeaderWettkampfklasse"), 10);
    // A new group starts whenever this expanded value changes from one row to the next; [LINE#]
    // restarts at 1 in each group, as goldenPositions and hiddenGroupHeaderStillGroups expect.
    group.condition = QStringLiteral("[Teilnehmer.Wettkampfklasse]");
    group.reprintOnNewPage = true;
    group.items.push_back(textItem(QStringLiteral("Klasse"), 0, 2, 100, 6,
                                   QStringLiteral("Klasse [Teilnehmer.Wettkampfklasse]")));
    p.bands.push_back(group);
    Band master = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 6);
    master.items.push_back(textItem(QStringLiteral("Nr"), 0, 0, 10, 6, QStringLiteral("[LINE#]")));
    // The field is lowercase "name", yet goldenPositions expects "Kind 1" from the Name column, so
    // field lookup ignores case.
    Item name = textItem(QStringLiteral("Name"), 12, 0, 60, 6, QString());
    name.field = QStringLiteral("name");
    master.items.push_back(name);
    p.bands.push_back(master);
    Band footer = band(BandKind::PageFooter, QStringLiteral("PageFooter1"), 8);
    // The footer sits at the bottom of the body: 297 - 10 margin - 8 height = 279, and x 150 plus
    // the 10 mm margin gives 160.
    footer.items.push_back(textItem(QStringLiteral("Seite"), 150, 0, 40, 8,
                                    QStringLiteral("Seite [Page] von [TotalPages]")));
    p.bands.push_back(footer);
    d.pages.push_back(p);
    return d;
}

} // namespace

// Each private slot is a Qt Test function; a slot ending in _data fills the rows that QFETCH reads
// in the slot of the same name.
class TestEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows cover escaping and edge cases: "[[" yields a literal "[" and leaves the rest
    // unexpanded, an unclosed "[" stays as it is, and an unknown name or a lowercase system name
    // gives the empty string.
    void expressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Meldeliste"
                               << "Meldeliste";
        QTest::newRow("provider") << "Name: [Teilnehmer.Name]!"
                                  << "Name: Meier!";
        QTest::newRow("page") << "[PAGE#]/[Page]"
                              << "3/3";
        QTest::newRow("total") << "[TOTALPAGES#] [TotalPages]"
                               << "9 9";
        QTest::newRow("line") << "[LINE#]."
                              << "17.";
        QTest::newRow("unknown is empty") << "a[Unbekannt]b"
                                          << "ab";
        QTest::newRow("double bracket") << "[[Teilnehmer.Name]"
                                        << "[Teilnehmer.Name]";
        // The provider's value contains brackets and must be inserted verbatim, not expanded a
        // second time into "3".
        QTest::newRow("value not parsed again") << "[Tricky]"
                                                << "[PAGE#] [[x";
        // The provider returns nullopt for "Page", so the result 3 comes from sys.page.
        QTest::newRow("provider wins over system") << "[Page]"
                                                   << "3";
        QTest::newRow("open bracket") << "Preis [EUR"
                                      << "Preis [EUR";
        QTest::newRow("system names are case sensitive") << "[page#]"
                                                         << "";
    }
    void expressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const ValueProvider provider = [](const QString &name) -> std::optional<QString> {
            if (name == QLatin1String("Teilnehmer.Name"))
                return QStringLiteral("Meier");
            if (name == QLatin1String("Tricky"))
                return QStringLiteral("[PAGE#] [[x");
            return std::nullopt;
        };
        // Fixed system values let each row's expected text be written out: PAGE#/Page give 3,
        // TOTALPAGES#/TotalPages 9, LINE# 17.
        SystemValues sys;
        sys.page = 3;
        sys.totalPages = 9;
        sys.line = 17;
        QCOMPARE(expandText(text, provider, sys), expected);
    }

    // Both rows misuse the name of the data band: once as a group header band, once as an item
    // inside another band.
    void teilnehmerOfTheWrongKindIsAnError_data()
    {
        QTest::addColumn<bool>("asItem");
        QTest::newRow("group header") << false;
        QTest::newRow("text item") << true;
    }
    void teilnehmerOfTheWrongKindIsAnError()
    {
        QFETCH(bool, asItem);
        Document d = Document::createDefault();
        Band b = band(BandKind::GroupHeader,
                      asItem ? QStringLiteral("Kopf") : QStringLiteral("Teilnehmer"), 10);
        if (asItem)
            b.items.push_back(textItem(QStringLiteral("Teilnehmer"), 0, 0, 10, 5, QString()));
        d.pages[0].bands.push_back(b);
        Rows rows;
        // prepare must reject the template with ReportError before producing any pages.
        QVERIFY_THROWS_EXCEPTION(ReportError, Engine::prepare(d, &rows.table, rows.provider()));
    }

    // The title band is outside any data band, so the provider sees whatever row the table stands
    // on before iteration, here the first of two.
    void withoutDataBandTheProviderSeesTheFirstRow()
    {
        Document d = Document::createDefault();
        Band title = band(BandKind::ReportTitle, QStringLiteral("Titel"), 10);
        title.items.push_back(
            textItem(QStringLiteral("T"), 0, 0, 50, 10, QStringLiteral("[Teilnehmer.Name]")));
        d.pages[0].bands.push_back(title);
        Rows rows;
        rows.table.addRow({QStringLiteral("Erste"), QStringLiteral("M12"), QString()});
        rows.table.addRow({QStringLiteral("Zweite"), QStringLiteral("M12"), QString()});
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(textsOf(r.pages[0], QStringLiteral("T")), QStringList{QStringLiteral("Erste")});
    }

    // Only bands whose names appear in PrepareOptions::dataBandNames are repeated per table row;
    // the default options do not include "Textbausteine".
    void otherBindingNames()
    {
        Document d = Document::createDefault();
        Band m = band(BandKind::MasterData, QStringLiteral("Textbausteine"), 5);
        Item f = textItem(QStringLiteral("N"), 0, 0, 50, 5, QString());
        // Uppercase "NAME" still reads the Name column, since field lookup ignores case.
        f.field = QStringLiteral("NAME");
        m.items.push_back(f);
        d.pages[0].bands.push_back(m);
        Rows rows;
        rows.table.addRow({QStringLiteral("A")});
        rows.table.addRow({QStringLiteral("B")});
        PrepareOptions o;
        o.dataBandNames = {QStringLiteral("Einstellungen"), QStringLiteral("Textbausteine")};
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider(), o);
        // The extra parentheses keep the comma in the braced list from splitting the macro's
        // arguments.
        QCOMPARE(textsOf(r.pages[0], QStringLiteral("N")), (QStringList{"A", "B"}));
        // Unbound, the band prints once.
        const PreparedReport once = Engine::prepare(d, &rows.table, rows.provider());
        QCOMPARE(textsOf(once.pages[0], QStringLiteral("N")).size(), 1);
    }

    // Golden layout: page header 20 mm at the top margin, group header 10 mm, rows of 6 mm.
    void goldenPositions()
    {
        // Three M10 rows then one W11 row give two groups, so the expected list shows the group
        // header twice and the line number restarting.
        Rows rows;
        for (int i = 0; i < 3; ++i)
            rows.table.addRow(
                {QStringLiteral("Kind %1").arg(i + 1), QStringLiteral("M10"), QString()});
        rows.table.addRow({QStringLiteral("Kind 4"), QStringLiteral("W11"), QString()});
        const PreparedReport r = Engine::prepare(listDocument(), &rows.table, rows.provider());
        QCOMPARE(r.pageCount(), 1);
        const PreparedPage &p = r.pages[0];
        // A default Page is A4 portrait.
        QCOMPARE(p.sizeMm, QSizeF(210, 297));
        struct Expect {
            const char *name;
            const char *text;
            double x, y;
        };
        // Traced: header at the top margin 10; group header at 30 with its item 2 mm down at 32;
        // rows from 40 in steps of 6 (40, 46, 52); the next header at 58 plus 2 is 60; its row at
        // 68. Name's x 12 plus margin 10 is 22.
        const Expect expected[] = {
            {"Titel", "Meldeliste", 10, 10},
            {"Klasse", "Klasse M10", 10, 32},
            {"Nr", "1", 10, 40},
            {"Name", "Kind 1", 22, 40},
            {"Nr", "2", 10, 46},
            {"Name", "Kind 2", 22, 46},
            {"Nr", "3", 10, 52},
            {"Name", "Kind 3", 22, 52},
            {"Klasse", "Klasse W11", 10, 60},
            {"Nr", "1", 10, 68},
            {"Name", "Kind 4", 22, 68},
            {"Seite", "Seite 1 von 1", 160, 279},
        };
        // Items are stored in print order, page header first and footer last, so the list is
        // compared index by index.
        QCOMPARE(p.items.size(), std::size(expected));
        for (size_t i = 0; i < std::size(expected); ++i) {
            const PreparedItem &it = p.items[i];
            QCOMPARE(it.name, QString::fromLatin1(expected[i].name));
            QCOMPARE(it.text, QString::fromLatin1(expected[i].text));
            QCOMPARE(it.rect.x(), expected[i].x);
            QCOMPARE(it.rect.y(), expected[i].y);
        }
    }

    // The report title opens page 1 under the page header; the column header follows it, in every
    // column, and heads the columns of the later pages without the title.
    void titleComesBeforeColumnHeader_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("one column") << 1;
        QTest::newRow("two columns") << 2;
    }
    // Layout traced: header 10..30, title 30..45, column header 45..51, rows from 51. On page 2
    // the title is gone, so the column header sits at 30..36 and rows start at 36.
    void titleComesBeforeColumnHeader()
    {
        QFETCH(int, columns);
        Document d = Document::createDefault();
        Page &p = d.pages[0];
        p.columns = columns;
        // (190 - 10) / 2 = 90 mm per column, so the second column starts at 10 + 90 + 10 = 110.
        p.columnGap = 10; // two columns of 90 mm; the second starts at 110
        Band head = band(BandKind::PageHeader, QStringLiteral("Kopf"), 20);
        head.items.push_back(
            textItem(QStringLiteral("K"), 0, 0, 50, 5, QStringLiteral("Sportfest")));
        Band title = band(BandKind::ReportTitle, QStringLiteral("Titel"), 15);
        title.items.push_back(
            textItem(QStringLiteral("T"), 0, 0, 190, 15, QStringLiteral("Ergebnisliste")));
        Band cols = band(BandKind::ColumnHeader, QStringLiteral("Spalten"), 6);
        cols.items.push_back(textItem(QStringLiteral("S"), 0, 0, 50, 6, QStringLiteral("Name")));
        Band m = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 6);
        m.items.push_back(
            textItem(QStringLiteral("N"), 0, 0, 50, 6, QStringLiteral("[Teilnehmer.Name]")));
        // Bands are placed by their kind, not by their place in this list, which is why the column
        // header listed before the title still prints after it.
        p.bands = {head, cols, title, m}; // the order of the list does not matter
        Rows rows;
        // Page 1 holds 39 rows a column, page 2 41: enough rows to start every column on page 2.
        for (int i = 0; i < (columns == 1 ? 50 : 125); ++i)
            rows.table.addRow(
                {QStringLiteral("Kind %1").arg(i + 1), QStringLiteral("M10"), QString()});
        // With two columns, page 1 holds 2 * 39 = 78 rows; the remaining 47 exceed one column of
        // 41 on page 2, so both of its columns get rows.
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        QCOMPARE(r.pageCount(), 2);
        // Returns the top-left corners of all items with the given name, in page order.
        auto positions = [](const PreparedPage &page, const QString &name) {
            QList<QPointF> out;
            for (const PreparedItem &it : page.items)
                if (it.name == name)
                    out << it.rect.topLeft();
            return out;
        };
        QList<QPointF> firstHeaders{QPointF(10, 45)}, laterHeaders{QPointF(10, 30)};
        if (columns == 2) {
            firstHeaders << QPointF(110, 45);
            laterHeaders << QPointF(110, 30);
        }
        QCOMPARE(positions(r.pages[0], QStringLiteral("K")), QList<QPointF>{QPointF(10, 10)});
        QCOMPARE(positions(r.pages[0], QStringLiteral("T")), QList<QPointF>{QPointF(10, 30)});
        QCOMPARE(positions(r.pages[0], QStringLiteral("S")), firstHeaders);
        QCOMPARE(positions(r.pages[0], QStringLiteral("N")).first(), QPointF(10, 51));
        QCOMPARE(positions(r.pages[1], QStringLiteral("T")), QList<QPointF>{});
        QCOMPARE(positions(r.pages[1], QStringLiteral("S")), laterHeaders);
        QCOMPARE(positions(r.pages[1], QStringLiteral("N")).first(), QPointF(10, 36));
        // Row index 39 is the 40th row, the first one past the 39 that fill column 1.
        if (columns == 2) // the second column starts under the title, beside the first row
            QCOMPARE(positions(r.pages[0], QStringLiteral("N"))[39], QPointF(110, 51));
    }

    void groupHeadersReprintOnNewPage()
    {
        Rows rows;
        // Page body: 297 - 20 margins - 20 header - 8 footer = 249 mm; the header takes 10,
        // so 39 rows of 6 mm fit on the first page.
        for (int i = 0; i < 50; ++i)
            rows.table.addRow({QStringLiteral("A%1").arg(i), QStringLiteral("M10"), QString()});
        for (int i = 0; i < 3; ++i)
            rows.table.addRow({QStringLiteral("B%1").arg(i), QStringLiteral("M11"), QString()});
        const PreparedReport r = Engine::prepare(listDocument(), &rows.table, rows.provider());
        // Page 2 needs 10 for the reprinted header plus 11 rows, then 10 for M11 and 3 rows: 104
        // mm, well within 249.
        QCOMPARE(r.pageCount(), 2);
        QCOMPARE(textsOf(r.pages[0], QStringLiteral("Klasse")), QStringList{"Klasse M10"});
        QCOMPARE(textsOf(r.pages[0], QStringLiteral("Name")).size(), 39);
        // The group goes on: its header is repeated on top of page 2, then the new group.
        QCOMPARE(textsOf(r.pages[1], QStringLiteral("Klasse")),
                 (QStringList{"Klasse M10", "Klasse M11"}));
        // Line numbers keep counting within the group across the page break: 39 rows on page 1, so
        // page 2 starts at 40.
        QCOMPARE(textsOf(r.pages[1], QStringLiteral("Nr")).first(), QStringLiteral("40"));
        QCOMPARE(textsOf(r.pages[1], QStringLiteral("Seite")), QStringList{"Seite 2 von 2"});
        // Without reprint the second page starts with the rows.
        Document d = listDocument();
        // findBand returns a pointer into this copy of the template, so the change affects only d.
        d.findBand(QStringLiteral("HeaderWettkampfklasse"))->reprintOnNewPage = false;
        const PreparedReport r2 = Engine::prepare(d, &rows.table, rows.provider());
        QCOMPARE(textsOf(r2.pages[1], QStringLiteral("Klasse")), QStringList{"Klasse M11"});
    }

    void headersAndFootersOnFirstAndLastPage()
    {
        Rows rows;
        // Page 1 without the page header holds (277 - 8 - 10) / 6 = 43 rows; page 2 with header,
        // footer and the reprinted group header holds (277 - 20 - 8 - 10) / 6 = 39; the last 18
        // rows go to page 3.
        for (int i = 0; i < 100; ++i)
            rows.table.addRow({QStringLiteral("A%1").arg(i), QStringLiteral("M10"), QString()});
        Document d = listDocument();
        d.findBand(QStringLiteral("PageHeader1"))->printOnFirstPage = false;
        d.findBand(QStringLiteral("PageFooter1"))->printOnLastPage = false;
        PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        QCOMPARE(r.pageCount(), 3);
        QVERIFY(textsOf(r.pages[0], QStringLiteral("Titel")).isEmpty());
        QCOMPARE(textsOf(r.pages[1], QStringLiteral("Titel")).size(), 1);
        // The footer does print on page 1; only its last-page flag was cleared.
        QCOMPARE(textsOf(r.pages[0], QStringLiteral("Seite")), QStringList{"Seite 1 von 3"});
        QVERIFY(textsOf(r.pages[2], QStringLiteral("Seite")).isEmpty());
        // The header stays off the last page only when asked to.
        QCOMPARE(textsOf(r.pages[2], QStringLiteral("Titel")).size(), 1);
        // Now the header is off both the first and the last page, leaving only the middle one with
        // a title.
        d.findBand(QStringLiteral("PageHeader1"))->printOnLastPage = false;
        r = Engine::prepare(d, &rows.table, rows.provider());
        QVERIFY(textsOf(r.pages[2], QStringLiteral("Titel")).isEmpty());
        QCOMPARE(textsOf(r.pages[1], QStringLiteral("Titel")).size(), 1);
    }

    void severalTemplatePages()
    {
        // Each template Page is laid out in turn; the second one adds a landscape page with its
        // own title and footer.
        Document d = listDocument();
        Page second;
        second.orientation = Orientation::Landscape;
        Band title = band(BandKind::ReportTitle, QStringLiteral("Titel2"), 10);
        title.items.push_back(
            textItem(QStringLiteral("Zweite"), 0, 0, 50, 10, QStringLiteral("Seite [Page]")));
        second.bands.push_back(title);
        Band footer = band(BandKind::PageFooter, QStringLiteral("PageFooter2"), 8);
        footer.items.push_back(
            textItem(QStringLiteral("Fuss2"), 0, 0, 50, 8, QStringLiteral("[Page]/[TotalPages]")));
        second.bands.push_back(footer);
        d.pages.push_back(second);
        Rows rows;
        rows.table.addRow({QStringLiteral("A"), QStringLiteral("M10"), QString()});
        // Page numbers run across template pages: the second template's page is number 2, and
        // TotalPages counts both.
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        QCOMPARE(r.pageCount(), 2);
        // Each page ends with its own footer, once.
        QCOMPARE(textsOf(r.pages[0], QStringLiteral("Seite")), QStringList{"Seite 1 von 2"});
        QVERIFY(textsOf(r.pages[0], QStringLiteral("Fuss2")).isEmpty());
        QCOMPARE(textsOf(r.pages[1], QStringLiteral("Fuss2")), QStringList{"2/2"});
        QVERIFY(textsOf(r.pages[1], QStringLiteral("Seite")).isEmpty());
        // Landscape swaps the A4 sides.
        QCOMPARE(r.pages[1].sizeMm, QSizeF(297, 210));
        QCOMPARE(textsOf(r.pages[1], QStringLiteral("Zweite")), QStringList{"Seite 2"});
    }

    // Four rows traced: M10 holds x (A, B) and y (C); W10 holds y (D). The two single-row y groups
    // hide their inner header and footer because hideIfSingleRow is set.
    void nestedGroupsFootersAndSummary()
    {
        Document d = Document::createDefault();
        Page &p = d.pages[0];
        Band ch = band(BandKind::ColumnHeader, QStringLiteral("Spalten"), 5);
        ch.items.push_back(textItem(QStringLiteral("SK"), 0, 0, 50, 5, QStringLiteral("Name")));
        p.bands.push_back(ch);
        Band outer = band(BandKind::GroupHeader, QStringLiteral("KopfKlasse"), 5);
        // Without brackets the condition still groups by the class column, as the expected
        // "M10"/"W10" headers show.
        outer.condition = QStringLiteral("Wettkampfklasse"); // a bare column name
        outer.items.push_back(textItem(QStringLiteral("GK"), 0, 0, 50, 5,
                                       QStringLiteral("[Teilnehmer.Wettkampfklasse]")));
        p.bands.push_back(outer);
        Band inner = band(BandKind::GroupHeader, QStringLiteral("KopfBemerkung"), 5);
        inner.condition = QStringLiteral("[Teilnehmer.Bemerkung]");
        inner.hideIfSingleRow = true;
        inner.items.push_back(
            textItem(QStringLiteral("GB"), 0, 0, 50, 5, QStringLiteral("[Teilnehmer.Bemerkung]")));
        p.bands.push_back(inner);
        Band m = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 5);
        m.items.push_back(
            textItem(QStringLiteral("N"), 0, 0, 50, 5, QStringLiteral("[Teilnehmer.Name]")));
        p.bands.push_back(m);
        // Footers are listed inner group first.
        Band innerFoot = band(BandKind::GroupFooter, QStringLiteral("FussBemerkung"), 5);
        innerFoot.hideIfSingleRow = true;
        innerFoot.items.push_back(textItem(QStringLiteral("FB"), 0, 0, 50, 5,
                                           QStringLiteral("Ende [Teilnehmer.Bemerkung]")));
        p.bands.push_back(innerFoot);
        Band outerFoot = band(BandKind::GroupFooter, QStringLiteral("FussKlasse"), 5);
        outerFoot.items.push_back(textItem(QStringLiteral("FK"), 0, 0, 50, 5,
                                           QStringLiteral("Ende [Teilnehmer.Wettkampfklasse]")));
        p.bands.push_back(outerFoot);
        Band sum = band(BandKind::ReportSummary, QStringLiteral("Schluss"), 5);
        sum.items.push_back(
            textItem(QStringLiteral("S"), 0, 0, 50, 5, QStringLiteral("Ende der Liste")));
        p.bands.push_back(sum);
        Rows rows;
        rows.table.addRow({QStringLiteral("A"), QStringLiteral("M10"), QStringLiteral("x")});
        rows.table.addRow({QStringLiteral("B"), QStringLiteral("M10"), QStringLiteral("x")});
        rows.table.addRow({QStringLiteral("C"), QStringLiteral("M10"), QStringLiteral("y")});
        rows.table.addRow({QStringLiteral("D"), QStringLiteral("W10"), QStringLiteral("y")});
        // Every band is 5 mm with one item at y 0 of height 5, so item tops follow each other in
        // steps of 5.
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        QStringList all;
        for (const auto &it : r.pages[0].items)
            all << it.text;
        // The column header "Name" prints once before the first group; each outer group ends with
        // its own footer before the next header.
        QCOMPARE(all, (QStringList{"Name", "M10", "x", "A", "B", "Ende x", "C", "Ende M10", "W10",
                                   "D", "Ende W10", "Ende der Liste"}));
        // Every band follows the one before without a gap.
        for (size_t i = 1; i < r.pages[0].items.size(); ++i)
            QCOMPARE(r.pages[0].items[i].rect.y(), r.pages[0].items[i - 1].rect.y() + 5);
    }

    // Hiding the group header removes its items but keeps the grouping, so [LINE#] still restarts
    // at the class change: 1, 2, 1.
    void hiddenGroupHeaderStillGroups()
    {
        Rows rows;
        rows.table.addRow({QStringLiteral("A"), QStringLiteral("M10"), QString()});
        rows.table.addRow({QStringLiteral("B"), QStringLiteral("M10"), QString()});
        rows.table.addRow({QStringLiteral("C"), QStringLiteral("M11"), QString()});
        Document d = listDocument();
        d.findBand(QStringLiteral("HeaderWettkampfklasse"))->visible = false;
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        QVERIFY(textsOf(r.pages[0], QStringLiteral("Klasse")).isEmpty());
        QCOMPARE(textsOf(r.pages[0], QStringLiteral("Nr")), (QStringList{"1", "2", "1"}));
    }

    // startNewPage moves each new group to a fresh page, but the first group begins on page 1
    // rather than after an empty page.
    void newPagePerGroupAndKeepWithData()
    {
        Rows rows;
        rows.table.addRow({QStringLiteral("A"), QStringLiteral("M10"), QString()});
        rows.table.addRow({QStringLiteral("B"), QStringLiteral("M11"), QString()});
        Document d = listDocument();
        d.findBand(QStringLiteral("HeaderWettkampfklasse"))->startNewPage = true;
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        QCOMPARE(r.pageCount(), 2); // no empty first page
        QCOMPARE(textsOf(r.pages[1], QStringLiteral("Klasse")), QStringList{"Klasse M11"});

        // 39 rows of M10 leave 10 mm at the bottom of the page: a header of 5 mm fits there, but
        // not together with its first row.
        Rows many;
        // Page 1 body is 249 mm: 5 for the M10 header and 39 * 6 = 234 for rows leave 10 mm,
        // enough for the 5 mm M11 header but not for it plus a 6 mm row.
        for (int i = 0; i < 39; ++i)
            many.table.addRow({QStringLiteral("A%1").arg(i), QStringLiteral("M10"), QString()});
        many.table.addRow({QStringLiteral("B"), QStringLiteral("M11"), QString()});
        Document k = listDocument();
        // The item is lowered with its band so the header stays 5 mm in total.
        k.findBand(QStringLiteral("HeaderWettkampfklasse"))->items[0].height = 5;
        k.findBand(QStringLiteral("HeaderWettkampfklasse"))->height = 5;
        const PreparedReport loose = Engine::prepare(k, &many.table, many.provider());
        QCOMPARE(textsOf(loose.pages[0], QStringLiteral("Klasse")).size(), 2);
        // keepWithData moves the header to the next page along with its first row, so page 1 keeps
        // only the M10 header.
        k.findBand(QStringLiteral("HeaderWettkampfklasse"))->keepWithData = true;
        const PreparedReport kept = Engine::prepare(k, &many.table, many.provider());
        QCOMPARE(textsOf(kept.pages[0], QStringLiteral("Klasse")).size(), 1);
        QCOMPARE(textsOf(kept.pages[1], QStringLiteral("Klasse")).last(),
                 QStringLiteral("Klasse M11"));
    }

    void stretchingTextGrowsBandAndPushesToNextPage()
    {
        Document d = Document::createDefault();
        Band m = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 6);
        // Both the band and the item stretch, so the item's height grows to the measured text
        // height and the band grows with it.
        m.stretch = true;
        Item t = textItem(QStringLiteral("Text"), 0, 0, 40, 6, QString());
        t.field = QStringLiteral("Bemerkung");
        t.stretch = true;
        m.items.push_back(t);
        Item under = textItem(QStringLiteral("Rest"), 50, 0, 40, 6, QStringLiteral("x"));
        m.items.push_back(under);
        d.pages[0].bands.push_back(m);
        Rows rows;
        const QString longText =
            QStringLiteral("Ein langer Text, der in einer Spalte von vier Zentimetern "
                           "über viele Zeilen umbrochen werden muss. ")
                .repeated(8);
        rows.table.addRow({QStringLiteral("kurz"), QString(), QStringLiteral("kurz")});
        rows.table.addRow({QStringLiteral("lang"), QString(), longText});
        rows.table.addRow({QStringLiteral("kurz"), QString(), QStringLiteral("kurz")});
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        const PreparedPage &p = r.pages[0];
        // items[0] is the first row's Text; each band yields two items, so items[2] is the second
        // row's Text and items[4] the third row's.
        QCOMPARE(p.items[0].rect.height(), 6.0);
        const double grown = p.items[2].rect.height();
        // The stretched height must equal the engine's own measurement of the wrapped text at the
        // default font in 40 mm.
        const double need = Engine::measureTextHeight(longText, Font(), 40, true);
        QVERIFY2(grown > 30, qPrintable(QString::number(grown)));
        QCOMPARE(grown, need);
        // The third row starts right below the grown band.
        QCOMPARE(p.items[4].rect.y(), p.items[2].rect.y() + grown);

        // Two rows of that text do not fit on one page: the second goes to the next.
        Rows tall;
        tall.table.addRow({QStringLiteral("a"), QString(), longText});
        tall.table.addRow({QStringLiteral("b"), QString(), longText});
        // Guards the setup: one such row fits in 277 mm but two do not, so the second must start
        // page 2 at the top margin.
        QVERIFY(2 * need > 277 && need < 277);
        const PreparedReport r2 = Engine::prepare(d, &tall.table, tall.provider());
        QCOMPARE(r2.pageCount(), 2);
        QCOMPARE(r2.pages[1].items[0].rect.y(), 10.0);
        QCOMPARE(r2.pages[1].items[0].text, longText);
    }

    void textTallerThanAPageContinuesOnTheNextPages()
    {
        Document d = Document::createDefault();
        // A 10 mm footer leaves 277 - 10 = 267 mm of body per page; the text item starts 2 mm into
        // its band.
        Band m = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 10);
        m.stretch = true;
        Item t = textItem(QStringLiteral("Text"), 0, 2, 60, 6, QString());
        t.field = QStringLiteral("Bemerkung");
        t.stretch = true;
        m.items.push_back(t);
        m.items.push_back(
            textItem(QStringLiteral("Name"), 70, 0, 40, 6, QStringLiteral("[Teilnehmer.Name]")));
        d.pages[0].bands.push_back(m);
        Band footer = band(BandKind::PageFooter, QStringLiteral("Fuss"), 10);
        d.pages[0].bands.push_back(footer);
        // 150 lines ending in "\n"; the brackets come from a field value and must print as they
        // are.
        QString text;
        for (int i = 1; i <= 150; ++i)
            text +=
                QStringLiteral("Zeile %1 mit [eckigen] Klammern und etwas Text, der umbricht.\n")
                    .arg(i);
        Rows rows;
        rows.table.addRow({QStringLiteral("Lang"), QString(), text});
        rows.table.addRow({QStringLiteral("Danach"), QString(), QStringLiteral("kurz")});
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        const double need = Engine::measureTextHeight(text, Font(), 60, true);
        // More than 534 mm guarantees at least three pages.
        QVERIFY(need > 2 * 267);
        QCOMPARE(r.pageCount(), int(std::ceil((need + 4) / 267.0)));
        // The parts put together give the whole text, nothing reaches into the footer, and the
        // other items print once with the first part.
        QString joined;
        for (const auto &p : r.pages)
            for (const auto &it : p.items) {
                // Bottom margin 10 and the 10 mm footer leave 277 as the lowest point of the body;
                // 1e-6 absorbs rounding.
                QVERIFY2(it.rect.bottom() <= 297 - 10 - 10 + 1e-6,
                         qPrintable(QStringLiteral("%1 %2 %3")
                                        .arg(it.name)
                                        .arg(it.rect.top())
                                        .arg(it.rect.bottom())));
                // The second row's Text "kurz" is excluded, so only the parts of the long text are
                // joined.
                if (it.name == QLatin1String("Text") && it.text != QLatin1String("kurz"))
                    joined +=
                        it.text
                        + (it.text.endsWith(QLatin1Char('\n')) ? QString() : QStringLiteral("\n"));
            }
        QCOMPARE(joined, text);
        // The Name item prints only with the first part; the following row starts on the last
        // page.
        QCOMPARE(textsOf(r.pages[0], QStringLiteral("Name")), QStringList{"Lang"});
        QCOMPARE(textsOf(r.pages[1], QStringLiteral("Name")), QStringList{});
        QCOMPARE(textsOf(r.pages.back(), QStringLiteral("Name")), QStringList{"Danach"});
    }

    void twoColumns()
    {
        Document d = Document::createDefault();
        d.pages[0].columns = 2;
        d.pages[0].columnGap = 10;
        // 100 mm bands: 277 mm hold two per column, four per page, so five rows need two pages.
        Band m = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 100);
        Item f = textItem(QStringLiteral("N"), 0, 0, 50, 5, QString());
        f.field = QStringLiteral("Name");
        m.items.push_back(f);
        d.pages[0].bands.push_back(m);
        Rows rows;
        for (int i = 0; i < 5; ++i)
            rows.table.addRow({QString::number(i)});
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        // 277 mm hold two bands per column: four per page.
        QCOMPARE(r.pageCount(), 2);
        const auto &items = r.pages[0].items;
        // Columns fill top to bottom before moving right: rows 1 and 2 in column 1, rows 3 and 4
        // in column 2.
        QCOMPARE(items[0].rect.topLeft(), QPointF(10, 10));
        QCOMPARE(items[1].rect.topLeft(), QPointF(10, 110));
        QCOMPARE(items[2].rect.topLeft(), QPointF(110, 10)); // 10 + 90 + 10
        QCOMPARE(items[3].rect.topLeft(), QPointF(110, 110));
    }

    void overlayIsUnderEverythingOnEveryPage()
    {
        Document d = Document::createDefault();
        // The overlay band spans the whole 277 mm body and is repeated on each page.
        Band o = band(BandKind::Overlay, QStringLiteral("Hintergrund"), 277);
        Item frame;
        frame.kind = ItemKind::Rectangle;
        frame.name = QStringLiteral("Rahmen");
        frame.width = 190;
        frame.height = 277;
        o.items.push_back(frame);
        d.pages[0].bands.push_back(o);
        // A 200 mm band fits once per page, so two rows give two pages.
        Band m = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 200);
        m.items.push_back(
            textItem(QStringLiteral("N"), 0, 0, 50, 5, QStringLiteral("[Teilnehmer.Name]")));
        d.pages[0].bands.push_back(m);
        Rows rows;
        rows.table.addRow({QStringLiteral("A")});
        rows.table.addRow({QStringLiteral("B")});
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        QCOMPARE(r.pageCount(), 2);
        for (const auto &p : r.pages) {
            // The overlay's frame comes first in each page's item list, so it is painted before
            // the row.
            QCOMPARE(p.items.front().name, QStringLiteral("Rahmen"));
            QCOMPARE(p.items.size(), size_t(2));
        }
    }

    void printIfHooksAndComputedTexts()
    {
        Document d = Document::createDefault();
        Band m = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 5);
        // Bemerkung "1" and "ja" print the band; "0" counts as false and skips the second row.
        m.printIf = QStringLiteral("[Teilnehmer.Bemerkung]");
        Item c = textItem(QStringLiteral("C"), 0, 0, 50, 5, QString());
        // computedText supplies the item's text from the print context instead of expanding a
        // template string.
        c.computedText = [](const PrintContext &ctx) {
            return QStringLiteral("Zeile %1").arg(ctx.line);
        };
        m.items.push_back(c);
        int after = 0;
        // ctx.row is zero-based here: row 2 is the third row "C", whose item is expected bold.
        m.beforePrint = [](Band &b, const PrintContext &ctx) {
            if (ctx.row == 2)
                b.items[0].font.bold = true;
        };
        m.afterPrint = [&after](const Band &, const PrintContext &) { ++after; };
        Band child = band(BandKind::Child, QStringLiteral("Staffel"), 4);
        child.items.push_back(
            textItem(QStringLiteral("K"), 0, 0, 50, 4, QStringLiteral("Mitglieder")));
        // The child band follows each printed master band: the first row's band ends at 10 + 5, so
        // its child starts at 15.
        m.children.push_back(child);
        d.pages[0].bands.push_back(m);
        Rows rows;
        rows.table.addRow({QStringLiteral("A"), QString(), QStringLiteral("1")});
        rows.table.addRow({QStringLiteral("B"), QString(), QStringLiteral("0")});
        rows.table.addRow({QStringLiteral("C"), QString(), QStringLiteral("ja")});
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        const auto &items = r.pages[0].items;
        QCOMPARE(items.size(), size_t(4));
        QCOMPARE(items[0].text, QStringLiteral("Zeile 1"));
        QCOMPARE(items[1].name, QStringLiteral("K"));
        QCOMPARE(items[1].rect.y(), 15.0);
        // ctx.line is 3 for the third row although the second did not print.
        QCOMPARE(items[2].text, QStringLiteral("Zeile 3"));
        QVERIFY(items[2].font.bold);
        QVERIFY(!items[0].font.bold);
        // afterPrint runs only for the two bands that printed.
        QCOMPARE(after, 2);
        // The document itself is untouched by the hook.
        QVERIFY(!d.pages[0].bands[0].items[0].font.bold);
    }

    // An item prints only while its condition holds; "!" turns the condition round, so one
    // template can print "Ort, den Datum" or the date alone.
    void itemPrintIf_data()
    {
        QTest::addColumn<QString>("bemerkung");
        QTest::addColumn<QStringList>("printed");
        QTest::newRow("set") << "Berlin" << QStringList{"Berlin, den 1.7.", "immer"};
        QTest::newRow("empty") << "" << QStringList{"1.7.", "immer"};
        QTest::newRow("0") << "0" << QStringList{"1.7.", "immer"};
        QTest::newRow("false") << "FALSE" << QStringList{"1.7.", "immer"};
    }
    void itemPrintIf()
    {
        QFETCH(QString, bemerkung);
        QFETCH(QStringList, printed);
        Document d = Document::createDefault();
        Band m = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 10);
        Item with = textItem(QStringLiteral("Mit"), 0, 0, 50, 5,
                             QStringLiteral("[Teilnehmer.Bemerkung], den 1.7."));
        with.printIf = QStringLiteral("[Teilnehmer.Bemerkung]");
        Item without = textItem(QStringLiteral("Ohne"), 0, 0, 50, 5, QStringLiteral("1.7."));
        // Leading spaces before "!" are accepted; "Mit" and "Ohne" share one place and only one of
        // them prints.
        without.printIf = QStringLiteral("  ![Teilnehmer.Bemerkung]");
        m.items = {with, without,
                   textItem(QStringLiteral("Immer"), 0, 5, 50, 5, QStringLiteral("immer"))};
        d.pages[0].bands.push_back(m);
        Rows rows;
        rows.table.addRow({QStringLiteral("A"), QString(), bemerkung});
        const PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        QStringList texts;
        for (const auto &it : r.pages[0].items)
            texts << it.text;
        QCOMPARE(texts, printed);
    }

    void clickOperationsChangeOnlyThePreparedPages()
    {
        Document d = Document::createDefault();
        // 100 mm bands give two per page, so three rows need two pages; each band yields three
        // check boxes and Memo12, so page 1 holds items 0..7.
        Band m = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 100);
        for (int i = 0; i < 3; ++i) {
            Item cb;
            cb.kind = ItemKind::CheckBox;
            cb.name = QStringLiteral("CheckBox%1").arg(i + 1);
            cb.x = 10 * i;
            cb.width = cb.height = 5;
            // Boxes 1 and 2 share tag 3 and act as a group in which at most one is checked; box 3
            // has tag 0 and stands alone.
            cb.tag = i < 2 ? 3 : 0;
            cb.checked = i == 0;
            m.items.push_back(cb);
        }
        m.items.push_back(
            textItem(QStringLiteral("Memo12"), 0, 20, 80, 10, QStringLiteral("Zeile 1\nZeile 2")));
        d.pages[0].bands.push_back(m);
        Rows rows;
        for (int i = 0; i < 3; ++i)
            rows.table.addRow({QString::number(i)});
        PreparedReport r = Engine::prepare(d, &rows.table, rows.provider());
        QCOMPARE(r.pageCount(), 2);
        QVERIFY(!r.modified);
        // Page 1 holds two bands of three boxes; the first band is items 0..3.
        auto &p = r.pages[0];
        // (22, 12) lies in box 2 at x 20..25, y 10..15; (11, 32) lies in Memo12 at x 10..90, y
        // 30..40; (150, 100) hits nothing.
        QCOMPARE(itemAt(p, QPointF(22, 12)), 1);
        QCOMPARE(itemAt(p, QPointF(11, 32)), 3);
        QCOMPARE(itemAt(p, QPointF(150, 100)), -1);
        // Clicking the unchecked box of the group checks it and clears its partner ...
        QVERIFY(toggleCheckBox(r, 0, 1));
        QVERIFY(!p.items[0].checked);
        QVERIFY(p.items[1].checked);
        // ... but not the boxes of the other band.
        QVERIFY(p.items[4].checked);
        // Clicking it again leaves both cleared.
        QVERIFY(toggleCheckBox(r, 0, 1));
        QVERIFY(!p.items[0].checked && !p.items[1].checked);
        // A box without tag toggles alone.
        QVERIFY(toggleCheckBox(r, 0, 2));
        QVERIFY(p.items[2].checked);
        QVERIFY(!toggleCheckBox(r, 0, 3)); // a text is no check box
        QVERIFY(r.modified);

        QVERIFY(setItemText(r, 0, 3, QStringLiteral("Neu")));
        QCOMPARE(p.items[3].text, QStringLiteral("Neu"));
        QCOMPARE(r.pages[0].items[7].text, QStringLiteral("Zeile 1\nZeile 2"));
        // A check box takes no text, and page 5 does not exist, so both calls fail.
        QVERIFY(!setItemText(r, 0, 0, QStringLiteral("x")));
        QVERIFY(!setItemText(r, 5, 0, QStringLiteral("x")));

        // After page 0 is removed only one page remains, so index 1 is out of range.
        QVERIFY(deletePage(r, 0));
        QCOMPARE(r.pageCount(), 1);
        QVERIFY(!deletePage(r, 1));
        // The document keeps its state.
        QVERIFY(d.findItem(QStringLiteral("CheckBox1"))->checked);
        QCOMPARE(d.findItem(QStringLiteral("Memo12"))->text, QStringLiteral("Zeile 1\nZeile 2"));
    }

    void code128()
    {
        // Start B, "A" (33), check (104 + 33) % 103 = 34, stop.
        const std::vector<int> m = code128Modules(QStringLiteral("A"));
        // In Code 128 each symbol has six elements of 11 modules in all, and the stop symbol seven
        // elements of 13 modules.
        int total = 0;
        for (int w : m)
            total += w;
        QCOMPARE(total, 11 * 3 + 13);
        QCOMPARE(m.size(), size_t(6 * 3 + 7));
        const std::vector<int> start(m.begin(), m.begin() + 6);
        QCOMPARE(start, (std::vector<int>{2, 1, 1, 2, 1, 4})); // 104 = start B
        const std::vector<int> check(m.begin() + 12, m.begin() + 18);
        QCOMPARE(check, (std::vector<int>{1, 3, 1, 1, 2, 3})); // 34
        // Digits in pairs with code set C.
        const std::vector<int> c = code128Modules(QStringLiteral("1234"));
        QCOMPARE(c.size(), size_t(6 * 4 + 7));
        // "Ä" lies outside the Code 128 character sets, so no modules are produced.
        QVERIFY(code128Modules(QStringLiteral("Ä")).empty());
    }

    // A template's pictures are decoded once, as it is read: every preparation of it (each
    // preview and print) and every row draws that image instead of decoding the bytes again.
    void picturesDecodedOnceWithTheTemplate()
    {
        Document built;
        Page p;
        Band master = band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 25);
        Item logo;
        logo.kind = ItemKind::Picture;
        logo.name = QStringLiteral("Logo");
        logo.width = 20;
        logo.height = 15;
        // A generated 40 x 30 pixel PNG; the template is then written to XML and read back so the
        // picture is decoded while reading.
        logo.picture = testsupport::ForgedPictures::png(QSize(40, 30));
        master.items.push_back(logo);
        p.bands.push_back(master);
        built.pages.push_back(p);
        const Document doc = Document::fromXml(built.toXml());
        Rows rows;
        rows.table.addRow({QStringLiteral("Erste"), QStringLiteral("M12"), QString()});
        rows.table.addRow({QStringLiteral("Zweite"), QStringLiteral("M12"), QString()});
        // Collects the address of each image drawn; two preparations of two rows give four Logo
        // items, which must all point at one image.
        QSet<const QImage *> images;
        for (int run = 0; run < 2; ++run) {
            const PreparedReport prepared = Engine::prepare(doc, &rows.table, rows.provider());
            for (const PreparedItem &it : prepared.pages.at(0).items)
                if (it.name == QLatin1String("Logo")) {
                    QVERIFY(it.picture);
                    QCOMPARE(it.picture->size(), QSize(40, 30));
                    images.insert(it.picture.get());
                }
        }
        QCOMPARE(images.size(), 1);
    }

    void renderingPaintsSomething()
    {
        Rows rows;
        rows.table.addRow({QStringLiteral("Kind 1"), QStringLiteral("M10"), QString()});
        const PreparedReport r = Engine::prepare(listDocument(), &rows.table, rows.provider());
        // 420 x 594 pixels is A4 at 2 pixels per mm.
        QImage img(420, 594, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        Renderer::paintPage(p, r.pages[0], QRectF(0, 0, 420, 594), true);
        p.end();
        int dark = 0;
        // The top-left 200 x 120 pixels cover the first 100 x 60 mm, where the title and the first
        // group and row print.
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 200; ++x)
                if (qGray(img.pixel(x, y)) < 128)
                    ++dark;
        QVERIFY(dark > 20);
    }

    // A text too long for its box: plainly it is cut off at the box's edge; shrinking to fit
    // prints all of it in a smaller font, inside the box. Wrapping or not, a word is never split.
    void shrinkToFitPrintsALongTextWhole_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("one line") << false;
        QTest::newRow("wrapping") << true;
    }
    // A 26 pt bold name wider than its 150 mm box, painted with and without shrinkToFit and
    // compared with the same text on a roomy line.
    void shrinkToFitPrintsALongTextWhole()
    {
        QFETCH(bool, wrap);
        const QString name = QStringLiteral("Maximiliane-Charlotte Schmidt-Hohenberg");
        PreparedItem it;
        it.kind = ItemKind::Text;
        it.text = name;
        it.font.pointSize = 26;
        it.font.bold = true;
        it.wordWrap = wrap;
        it.hAlign = HAlign::Center;
        it.vAlign = VAlign::Center;
        it.rect = QRectF(10, 10, 150, 14);
        // Where the ink lies (mm) and how much there is, painted at 10 px per mm.
        struct Ink {
            QRectF box;
            int pixels = 0;
        };
        // Paints one item at 10 pixels per mm and returns the bounding box of pixels darker than
        // gray 160, converted back to mm, and their count.
        auto ink = [](const PreparedItem &item) {
            QImage img(3000, 400, QImage::Format_RGB32);
            img.fill(Qt::white);
            QPainter p(&img);
            p.scale(10, 10);
            Renderer::paintItem(p, item);
            p.end();
            Ink out;
            int left = img.width(), right = -1, top = img.height(), bottom = -1;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 160) {
                        ++out.pixels;
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            out.box = QRectF(left / 10.0, top / 10.0, (right - left + 1) / 10.0,
                             (bottom - top + 1) / 10.0);
            return out;
        };
        // The same text on one line with room enough, at a given size: all of it.
        auto complete = [&](double pointSize) {
            PreparedItem roomy = it;
            roomy.rect = QRectF(10, 10, 280, 14);
            roomy.wordWrap = false;
            roomy.font.pointSize = pointSize;
            return ink(roomy);
        };
        QVERIFY(complete(26).box.width() > 170);

        // Without shrinking, a good part of the text is lost.
        const Ink cut = ink(it);
        QVERIFY(it.rect.contains(cut.box));
        // Clipped at the box, the ink differs from the complete text by more than a tenth.
        QVERIFY(std::abs(cut.pixels - complete(26).pixels) > complete(26).pixels / 10);

        it.shrinkToFit = true;
        // The box less 1.0 mm in width and 0.6 mm in height is passed as the space to fit.
        const double size =
            detail::fittingPointSize(name, it.font, it.rect.size() - QSizeF(1.0, 0.6), wrap);
        QVERIFY2(size < 26 && size > 18, qPrintable(QString::number(size)));
        const Ink whole = ink(it);
        QVERIFY(it.rect.contains(whole.box));
        // All of the text, on one line, in the smaller size.
        const Ink reference = complete(size);
        // Within 2% of the ink and 0.3 mm of the width of the one-line reference, so even with
        // wrapping the shrunk text prints whole on one line.
        QVERIFY2(std::abs(whole.pixels - reference.pixels) < reference.pixels / 50,
                 qPrintable(QStringLiteral("%1 / %2").arg(whole.pixels).arg(reference.pixels)));
        QVERIFY(std::abs(whole.box.width() - reference.box.width()) < 0.3);
        QVERIFY(whole.box.height() < 10);
        // A text that fits keeps its size.
        QCOMPARE(detail::fittingPointSize(QStringLiteral("Jonas Müller"), it.font,
                                          it.rect.size() - QSizeF(1.0, 0.6), wrap),
                 26.0);
    }
};

// TestEngine declares Q_OBJECT in a .cpp file, so the moc output included below is needed for its
// slots.
PISTO_TEST_MAIN(TestEngine)
#include "test_engine.moc"
