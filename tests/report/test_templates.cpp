/*
 * Checks the built-in report templates stored as Qt resources. Each template must use only report
 * variables the program answers (knownVariable), have a band bound to the Teilnehmer source, and
 * prepare with the Sample rows to the expected page count with every item inside the paper. Its
 * XML must also read back unchanged. Further tests check group header bands of the lists, the
 * discipline slots of the cards, font shrinking of long names on certificates, loading by resource
 * name, that the certificate zip holds the same four files, and which variables single-event and
 * multi-event certificates use. Sample supplies both a table and a ValueProvider that fills
 * variables from the current row.
 */
#include "platform/report/Renderer.h"
#include "platform/report/TextMeasure.h"
#include "support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zip.h>

using namespace report;

namespace {

// Names passed to Document::fromResource. Each must load and have a band bound to Teilnehmer.
const QStringList kResourceNames = {
    QStringLiteral("FR3_Meldeliste"),
    QStringLiteral("FR3_Teilnehmerliste"),
    QStringLiteral("FR3_Wettkampfliste"),
    QStringLiteral("FR3_Wettkampfkarte"),
    QStringLiteral("FR3_WettkampfkarteMKA516"),
    QStringLiteral("FR3_WettkampfkarteMKA426"),
    QStringLiteral("FR3_WettkampfkarteMKA4110"),
    QStringLiteral("FR3_Liste_DLVMKAbzeichen"),
};

// The paths are relative to ":/templates/". They are also the exact entry names the certificate
// zip must hold, no more and no fewer.
const QStringList kCertificates = {
    QStringLiteral("Urkunden/Teilnehmerurkunde.fr3"),
    QStringLiteral("Urkunden/Urkunde DIN A4 Einzeldisziplin.fr3"),
    QStringLiteral("Urkunden/Urkunde DIN A4 Mehrkampf.fr3"),
    QStringLiteral("Urkunden/Urkunde DIN A5.fr3"),
};

// Returns an empty array when the file cannot be opened. Callers treat empty as a missing
// resource.
QByteArray readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The report variables the templates may use.
bool knownVariable(const QString &name)
{
    // Names used without a prefix, including the page and line counters.
    static const QStringList plain = {"Datum", "Jahr",       "Monat", "PName",       "PVersion",
                                      "Page",  "TotalPages", "PAGE#", "TOTALPAGES#", "LINE#"};
    static const QStringList wettkampf = {"VAName",
                                          "Strasse",
                                          "PLZ",
                                          "Ort",
                                          "Bezeichnung",
                                          "Bundesland",
                                          "Wettkampfleiter",
                                          "Datum",
                                          "Wettkampfdatum",
                                          "Wettkampfjahr",
                                          "JJ"};
    static const QStringList teilnehmer = {"Name",
                                           "Vorname",
                                           "Verein",
                                           "Land",
                                           "Strasse",
                                           "PLZ",
                                           "Ort",
                                           "Altersgruppe",
                                           "Riege",
                                           "Startnummer",
                                           "Geschlecht",
                                           "Platz",
                                           "NameVorname",
                                           "Wettkampfklasse",
                                           "Klasse",
                                           "Geburtsdatum",
                                           "Jahrgang",
                                           "Stufe",
                                           "Punkte",
                                           "Urkunde",
                                           "Disziplinen",
                                           "Disziplin",
                                           "DisziplinKZ",
                                           "Leistung",
                                           "ListeLeistungen",
                                           "ListeStaffelteilnehmer",
                                           "DLVMehrkampfabzeichen",
                                           "DLVMehrkampfabzeichenWK",
                                           "DLVMehrkampfabzeichenP",
                                           "DLVMehrkampfabzeichenPDG",
                                           "DLVMehrkampfabzeichenAK"};
    if (plain.contains(name))
        return true;
    // section splits at the dots. For "Teilnehmer.Name", prefix is "Teilnehmer" and member is
    // "Name". A name without a dot has an empty member and passes only through the plain list. For
    // "A.B.C", the member is "B".
    const QString prefix = name.section(QLatin1Char('.'), 0, 0);
    const QString member = name.section(QLatin1Char('.'), 1, 1);
    if (prefix == QLatin1String("Wettkampf"))
        return wettkampf.contains(member);
    // Under Auswahl only Titel and Filter are allowed.
    if (prefix == QLatin1String("Auswahl"))
        return member == QLatin1String("Titel") || member == QLatin1String("Filter");
    if (prefix == QLatin1String("Teilnehmer"))
        return teilnehmer.contains(member)
               || QRegularExpression(QStringLiteral("^Disziplin_([1-9]|10)$"))
                      .match(member)
                      .hasMatch();
    return false;
}

// Gathers band conditions, print-if texts and item texts, recursing into child bands, since any of
// these may hold bracketed variables.
void collectTexts(const std::vector<Band> &bands, QStringList &out)
{
    for (const Band &b : bands) {
        out << b.condition << b.printIf;
        for (const Item &i : b.items)
            out << i.text;
        collectTexts(b.children, out);
    }
}

// Sample rows with the columns the print jobs select, and a provider answering the report
// variables from them the way the program does.
struct Sample {
    // Sixteen columns. The values in each addRow call must follow this order.
    TableSource rows{{"Startnummer", "Name", "Vorname", "Jahrgang", "Verein", "Wettkampfklasse",
                      "Riege", "Disziplinen", "Leistung", "Platz", "Punkte", "Abzeichen", "WK",
                      "PSUM", "PDiff", "Altersgruppe"}};
    Sample()
    {
        // The classes run M10, M10, W10, W10, M11, W11, W11. The group header tests count on this
        // order.
        const char *names[][3] = {{"Müller", "Jonas", "M10"}, {"Öztürk", "Emre", "M10"},
                                  {"Schäfer", "Lena", "W10"}, {"Weiß", "Marie", "W10"},
                                  {"Becker", "Paul", "M11"},  {"Groß", "Hannah", "W11"},
                                  {"Wagner", "Sophie", "W11"}};
        // n runs from 101 to 107 and is also the start number.
        int n = 101;
        for (const auto &r : names) {
            // The other values come from n. For n = 101: Riege 3, Platz 1, Punkte 1133, Abzeichen
            // 3 (1 + 101 % 3), PDiff -40 (odd n). For n = 102: Abzeichen 1 and PDiff 12.
            rows.addRow({n, QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), 2026 - 10 - (n % 3),
                         QStringLiteral("Grundschule am Park"), QString::fromLatin1(r[2]),
                         QStringLiteral("Riege %1").arg(n % 3 + 1),
                         QStringLiteral("50m;Weit;Wurf 80g;800m;Hoch;Kugel"), 3.85, n - 100,
                         1234 - n, 1 + n % 3, 5, 2345, n % 2 ? -40 : 12, QStringLiteral("M10")});
            ++n;
        }
    }
    // Reads column c of the table's current row as text.
    QString col(const QString &c) const { return rows.field(rows.currentRow(), c).toString(); }
    ValueProvider provider()
    {
        // The lambda captures this, so the provider may only be used while the Sample lives, as
        // every test here does.
        return [this](const QString &name) -> std::optional<QString> {
            if (name == QLatin1String("PName"))
                return QStringLiteral("VLK Pistomatikum");
            if (name == QLatin1String("PVersion"))
                return QStringLiteral("1.13");
            if (name == QLatin1String("Datum"))
                return QStringLiteral("12.12.2026");
            const QString prefix = name.section(QLatin1Char('.'), 0, 0);
            const QString member = name.section(QLatin1Char('.'), 1, 1);
            if (prefix == QLatin1String("Wettkampf")) {
                if (member == QLatin1String("Bezeichnung"))
                    return QStringLiteral("Bundesjugendspiele Leichtathletik 2026");
                if (member == QLatin1String("VAName"))
                    return QStringLiteral("Grundschule am Park");
                if (member == QLatin1String("Ort"))
                    return QStringLiteral("Musterstadt");
                if (member == QLatin1String("Datum"))
                    return QStringLiteral("03.06.2026");
                // Any other Wettkampf member gets an empty string rather than nullopt: it counts
                // as answered, but blank.
                return QString();
            }
            if (prefix == QLatin1String("Auswahl"))
                return member == QLatin1String("Titel") ? QStringLiteral("Weit")
                                                        : QStringLiteral("[Klasse M10]");
            // Prefixes other than Wettkampf, Auswahl and Teilnehmer get nullopt.
            if (prefix != QLatin1String("Teilnehmer"))
                return std::nullopt;
            // mid(10) skips the 10 characters of "Disziplin_". Disziplin_3 takes field 2 of the
            // semicolon list, "Wurf 80g". Slots past the six disciplines give an empty string.
            if (member.startsWith(QLatin1String("Disziplin_")))
                return col(QStringLiteral("Disziplinen"))
                    .section(QLatin1Char(';'), member.mid(10).toInt() - 1,
                             member.mid(10).toInt() - 1);
            // replace works on the copy col returns, so the table cell keeps its semicolons.
            if (member == QLatin1String("Disziplinen"))
                return col(QStringLiteral("Disziplinen"))
                    .replace(QLatin1Char(';'), QLatin1String(", "));
            if (member == QLatin1String("Disziplin"))
                return QStringLiteral("Weitsprung");
            if (member == QLatin1String("Leistung"))
                return QStringLiteral("3,85  m");
            if (member == QLatin1String("ListeLeistungen"))
                return QStringLiteral("50 m: 8,4 s\r\nWeitsprung: 3,85 m\r\nWurf 80 g: 27,50 m");
            if (member == QLatin1String("NameVorname"))
                return col(QStringLiteral("Name")) + QStringLiteral(", ")
                       + col(QStringLiteral("Vorname"));
            if (member == QLatin1String("DLVMehrkampfabzeichen")) {
                const int a = col(QStringLiteral("Abzeichen")).toInt();
                // Abzeichen 1 gives GOLD, 2 gives SILBER, anything else BRONZE. The sample rows
                // therefore cover all three.
                return a == 1   ? QStringLiteral("GOLD")
                       : a == 2 ? QStringLiteral("SILBER")
                                : QStringLiteral("BRONZE");
            }
            if (member == QLatin1String("DLVMehrkampfabzeichenWK"))
                return QStringLiteral("(5-Kampf)");
            if (member == QLatin1String("DLVMehrkampfabzeichenP"))
                return col(QStringLiteral("PSUM"));
            if (member == QLatin1String("DLVMehrkampfabzeichenPDG")) {
                const int d = col(QStringLiteral("PDiff")).toInt();
                // Values below 1 get no plus sign: -40 gives "(-40)", 0 gives "(0)", 12 gives
                // "(+12)".
                return d < 1 ? QStringLiteral("(%1)").arg(d) : QStringLiteral("(+%1)").arg(d);
            }
            if (member == QLatin1String("DLVMehrkampfabzeichenAK"))
                return col(QStringLiteral("Altersgruppe"));
            if (member == QLatin1String("Klasse"))
                return col(QStringLiteral("Wettkampfklasse"));
            // Every remaining member is read as the column of the same name.
            return col(member);
        };
    }
};

} // namespace

class TestTemplates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void builtInTemplatesPrepare_data()
    {
        QTest::addColumn<QString>("path");
        // With seven sample rows, the lists fit on one page, and most cards and all certificates
        // take one page per row. The A4 2x6 card is expected on 4 pages, which is 7 rows at two
        // per page, rounded up.
        QTest::addColumn<int>("pages");
        // Seven sample rows.
        QTest::newRow("Meldeliste") << ":/templates/FR3_Meldeliste.fr3" << 1;
        QTest::newRow("Teilnehmerliste") << ":/templates/FR3_Teilnehmerliste.fr3" << 1;
        QTest::newRow("Wettkampfliste") << ":/templates/FR3_Wettkampfliste.fr3" << 1;
        QTest::newRow("Abzeichen") << ":/templates/FR3_Liste_DLVMKAbzeichen.fr3" << 1;
        QTest::newRow("Karte") << ":/templates/FR3_Wettkampfkarte.fr3" << 7;
        QTest::newRow("Karte A5 1x6") << ":/templates/FR3_WettkampfkarteMKA516.fr3" << 7;
        QTest::newRow("Karte A4 2x6") << ":/templates/FR3_WettkampfkarteMKA426.fr3" << 4;
        QTest::newRow("Karte A4 1x10") << ":/templates/FR3_WettkampfkarteMKA4110.fr3" << 7;
        for (const QString &c : kCertificates)
            QTest::newRow(qPrintable(c)) << QStringLiteral(":/templates/") + c << 7;
    }
    void builtInTemplatesPrepare()
    {
        QFETCH(QString, path);
        QFETCH(int, pages);
        const QByteArray xml = readResource(path);
        // An empty result means the resource path does not exist.
        QVERIFY2(!xml.isEmpty(), qPrintable(path));
        const Document doc = Document::fromXml(xml);
        // Every variable is one the program answers.
        QStringList texts;
        for (const Page &p : doc.pages)
            collectTexts(p.bands, texts);
        // Captures the text between a pair of brackets that contains no bracket itself:
        // "[Teilnehmer.Name]" gives "Teilnehmer.Name".
        static const QRegularExpression var(QStringLiteral("\\[([^\\[\\]]+)\\]"));
        for (const QString &t : texts) {
            auto it = var.globalMatch(t);
            while (it.hasNext()) {
                const QString name = it.next().captured(1);
                QVERIFY2(knownVariable(name), qPrintable(path + ": " + name));
            }
        }
        // The template needs a band bound to the Teilnehmer source, or no row would be printed.
        const Band *bound = Engine::boundBand(doc, {QStringLiteral("Teilnehmer")});
        QVERIFY(bound);
        Sample s;
        const PreparedReport r = Engine::prepare(doc, &s.rows, s.provider());
        QCOMPARE(r.pageCount(), pages);
        // Nothing leaves the paper.
        for (const PreparedPage &p : r.pages)
            for (const PreparedItem &it : p.items) {
                // normalized() turns a rectangle with negative width or height around before its
                // edges are checked.
                const QRectF n = it.rect.normalized();
                // 0.01 mm allows for rounding at the right and bottom edges.
                QVERIFY2(n.left() >= 0 && n.top() >= 0 && n.right() <= p.sizeMm.width() + 0.01
                             && n.bottom() <= p.sizeMm.height() + 0.01,
                         qPrintable(path + ": " + it.name));
            }
        // Writing and reading again keeps the template.
        QCOMPARE(Document::fromXml(doc.toXml()).toXml(), doc.toXml());

        // When PISTO_SAMPLE_PDF_DIR is set, each prepared template is also written there as a PDF
        // to look at.
        const QString outDir = qEnvironmentVariable("PISTO_SAMPLE_PDF_DIR");
        if (!outDir.isEmpty()) {
            QDir().mkpath(outDir);
            const QString name = QFileInfo(path).completeBaseName() + QStringLiteral(".pdf");
            QVERIFY(exportPdf(r, QDir(outDir).filePath(name), QStringLiteral("VLK Pistomatikum")));
        }
    }

    void listsGroupByClassAndBadge_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("condition");
        QTest::newRow("Meldeliste") << ":/templates/FR3_Meldeliste.fr3"
                                    << "HeaderWettkampfklasse"
                                    << "[Teilnehmer.Wettkampfklasse]";
        QTest::newRow("Teilnehmerliste") << ":/templates/FR3_Teilnehmerliste.fr3"
                                         << "HeaderWettkampfklasse"
                                         << "[Teilnehmer.Wettkampfklasse]";
        QTest::newRow("Abzeichen") << ":/templates/FR3_Liste_DLVMKAbzeichen.fr3"
                                   << "HeaderAbzeichen"
                                   << "[Teilnehmer.DLVMehrkampfabzeichen]";
    }
    void listsGroupByClassAndBadge()
    {
        QFETCH(QString, path);
        QFETCH(QString, header);
        QFETCH(QString, condition);
        const Document doc = Document::fromXml(readResource(path));
        // The header band is found by name. Its condition is the expression whose change starts a
        // new group.
        const Band *h = doc.findBand(header);
        QVERIFY(h);
        QCOMPARE(h->kind, BandKind::GroupHeader);
        QCOMPARE(h->condition, condition);
        // The sample rows hold the classes M10, M10, W10, W10, M11, W11, W11 in this order and
        // badges changing with every row: a group starts with every change.
        Sample s;
        const PreparedReport r = Engine::prepare(doc, &s.rows, s.provider());
        int headers = 0;
        // Only the first page is searched, because the lists fit on one page with seven rows.
        for (const PreparedItem &it : r.pages[0].items)
            if (it.text.startsWith(QLatin1String("Wettkampfklasse "))
                || it.text.startsWith(QLatin1String("Mehrkampfabzeichen ")))
                ++headers;
        QCOMPARE(headers, header == QLatin1String("HeaderAbzeichen") ? 7 : 4);
    }

    void cardsHaveTheirSlots_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<QString>("paper");
        QTest::newRow("Karte") << ":/templates/FR3_Wettkampfkarte.fr3" << 6 << "A4";
        QTest::newRow("A5 1x6") << ":/templates/FR3_WettkampfkarteMKA516.fr3" << 6 << "A5";
        QTest::newRow("A4 2x6") << ":/templates/FR3_WettkampfkarteMKA426.fr3" << 6 << "A4";
        QTest::newRow("A4 1x10") << ":/templates/FR3_WettkampfkarteMKA4110.fr3" << 10 << "A4";
    }
    void cardsHaveTheirSlots()
    {
        QFETCH(QString, path);
        QFETCH(int, slotCount);
        QFETCH(QString, paper);
        const QByteArray xml = readResource(path);
        const Document doc = Document::fromXml(xml);
        // paperKey turns the page's paper setting into "A4" or "A5".
        QCOMPARE(paperKey(doc.pages[0].paper), paper);
        // The raw XML must hold Disziplin_1 up to the slot count and none above it. With 6 slots,
        // 1–6 are present and 7–10 absent.
        for (int i = 1; i <= 10; ++i)
            QCOMPARE(xml.contains(QStringLiteral("[Teilnehmer.Disziplin_%1]").arg(i).toUtf8()),
                     i <= slotCount);
    }

    // A 39-character name was cut off: the name fields shrink their font until the name fits,
    // which still leaves it large. PISTO_SAMPLE_PDF_DIR=<folder> writes the certificate to look at.
    void certificateNamesPrintWhole_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString &c : kCertificates)
            QTest::newRow(qPrintable(c)) << QStringLiteral(":/templates/") + c;
    }
    void certificateNamesPrintWhole()
    {
        QFETCH(QString, path);
        const Document doc = Document::fromXml(readResource(path));
        const Item *field = nullptr;
        // The name field is found by its exact text. If several match, the last one is used.
        for (const Band &b : doc.pages[0].bands)
            for (const Item &it : b.items)
                if (it.text == QLatin1String("[Teilnehmer.Vorname] [Teilnehmer.Name]"))
                    field = &it;
        QVERIFY(field);
        // The template itself must ask for shrinking, and the prepared item must keep that
        // setting.
        QVERIFY(field->shrinkToFit);
        Sample s;
        // An eighth row whose full name "Maximiliane-Charlotte Schmidt-Hohenberg" is 21 + 1 + 17 =
        // 39 characters.
        s.rows.addRow({108, QStringLiteral("Schmidt-Hohenberg"),
                       QStringLiteral("Maximiliane-Charlotte"), 2015,
                       QStringLiteral("Grundschule am Park"), QStringLiteral("W11"),
                       QStringLiteral("Riege 1"), QStringLiteral("50m;Weit"), 3.85, 8, 1126, 1, 5,
                       2345, 12, QStringLiteral("W11")});
        const PreparedReport r = Engine::prepare(doc, &s.rows, s.provider());
        const PreparedItem *name = nullptr;
        // One certificate per row puts the eighth row on the last page.
        for (const PreparedItem &it : r.pages.back().items)
            if (it.name == field->name)
                name = &it;
        QVERIFY(name);
        QCOMPARE(name->text.size(), 39);
        QVERIFY(name->shrinkToFit);
        // The usable area is the item's rectangle minus the text padding on each side.
        const QSizeF inner =
            name->rect.size() - QSizeF(2 * detail::kTextPadX, 2 * detail::kTextPadY);
        // The size that fits must stay within 70 % to 100 % of the template's size, so a long name
        // shrinks but still prints large.
        const double size = detail::fittingPointSize(name->text, name->font, inner, name->wordWrap);
        QVERIFY2(size <= field->font.pointSize && size >= 0.7 * field->font.pointSize,
                 qPrintable(QString::number(size)));
        // The sample names fit as they are.
        for (const PreparedItem &it : r.pages.front().items)
            if (it.name == field->name)
                QCOMPARE(detail::fittingPointSize(it.text, it.font, inner, it.wordWrap),
                         it.font.pointSize);

        const QString outDir = qEnvironmentVariable("PISTO_SAMPLE_PDF_DIR");
        if (!outDir.isEmpty()) {
            QDir().mkpath(outDir);
            // Only the page with the long name is exported, for looking at.
            PreparedReport last;
            last.pages.push_back(r.pages.back());
            const QString file =
                QFileInfo(path).completeBaseName() + QStringLiteral(" langer Name.pdf");
            QVERIFY(
                exportPdf(last, QDir(outDir).filePath(file), QStringLiteral("VLK Pistomatikum")));
        }
    }

    void templatesByResourceName()
    {
        for (const QString &name : kResourceNames)
            QVERIFY2(
                Engine::boundBand(Document::fromResource(name), {QStringLiteral("Teilnehmer")}),
                qPrintable(name));
        // An unknown resource name must throw ReportError.
        QVERIFY_THROWS_EXCEPTION(ReportError,
                                 Document::fromResource(QStringLiteral("FR3_Gibtsnicht")));
    }

    void certificateZipHoldsTheFourTemplates()
    {
        const QByteArray zipBytes = readResource(QStringLiteral(":/templates/ZIP_Urkunden.zip"));
        QVERIFY(!zipBytes.isEmpty());
        zip_error_t err;
        zip_error_init(&err);
        // freep is 0, so libzip does not free the QByteArray's buffer. zipBytes must therefore
        // outlive the archive.
        zip_source_t *src =
            zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &err);
        QVERIFY(src);
        zip_t *za = zip_open_from_source(src, ZIP_RDONLY, &err);
        QVERIFY(za);
        // The archive must hold exactly as many entries as there are certificates, so no extra
        // file slips in.
        QCOMPARE(int(zip_get_num_entries(za, 0)), kCertificates.size());
        for (const QString &name : kCertificates) {
            zip_stat_t st;
            // zip_stat gives the uncompressed size, used to size the read buffer.
            QVERIFY2(zip_stat(za, name.toUtf8().constData(), 0, &st) == 0, qPrintable(name));
            zip_file_t *zf = zip_fopen(za, name.toUtf8().constData(), 0);
            QVERIFY(zf);
            QByteArray data(qsizetype(st.size), '\0');
            // The whole entry is read in one call and must come back at full length.
            QCOMPARE(zip_fread(zf, data.data(), st.size), zip_int64_t(st.size));
            zip_fclose(zf);
            // Each zip entry must match byte for byte the separate resource with the same name.
            QCOMPARE(data, readResource(QStringLiteral(":/templates/") + name));
            // The entry is also parsed, so it must be accepted by Document::fromXml.
            Document::fromXml(data);
        }
        // zip_close also releases the source that zip_open_from_source took over.
        zip_close(za);
    }

    void singleAndMultiEventCertificates()
    {
        // Checks the resource's raw bytes for the literal variable text.
        auto uses = [](const QString &file, const char *var) {
            return readResource(QStringLiteral(":/templates/Urkunden/") + file).contains(var);
        };
        // Single-event certificates must show the discipline, the performance and the place.
        for (const char *f : {"Urkunde DIN A4 Einzeldisziplin.fr3", "Urkunde DIN A5.fr3"}) {
            QVERIFY(uses(QString::fromUtf8(f), "[Teilnehmer.Disziplin]"));
            QVERIFY(uses(QString::fromUtf8(f), "[Teilnehmer.Leistung]"));
            QVERIFY(uses(QString::fromUtf8(f), "[Teilnehmer.Platz]"));
        }
        // Multi-event certificates and the participant certificate must show points and the list
        // of performances.
        for (const char *f : {"Urkunde DIN A4 Mehrkampf.fr3", "Teilnehmerurkunde.fr3"}) {
            QVERIFY(uses(QString::fromUtf8(f), "[Teilnehmer.Punkte]"));
            QVERIFY(uses(QString::fromUtf8(f), "[Teilnehmer.ListeLeistungen]"));
        }
        QVERIFY(uses(QStringLiteral("Urkunde DIN A4 Mehrkampf.fr3"), "[Teilnehmer.Platz]"));
        // Of these two, only the multi-event certificate shows a place. The participant
        // certificate must not.
        QVERIFY(!uses(QStringLiteral("Teilnehmerurkunde.fr3"), "[Teilnehmer.Platz]"));
    }
};

PISTO_TEST_MAIN(TestTemplates)
#include "test_templates.moc"
