// The compiled result lists over a small competition, each filled with the selection its print
// job issues: the cells of every row as they print (places, values, attempts, status texts,
// relay members, the discipline line), the group headers, titles, filter lines and footer on
// the prepared page, and a PDF of each read back with pdftotext. With PISTO_SCREENSHOT_DIR set,
// the first page of each list is written there as a PNG.

#include "competition/vlKlassen.h"
#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/report/Preview.h"
#include "platform/report/Renderer.h"
#include "reports/PreviewFR.h"
#include "reports/PrintErgebnislisteGesamt.h"
#include "reports/PrintMemoryTable.h"
#include "reports/PrintState.h"
#include "reports/QRErgebnislisten.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/PrintQueues.h"
#include "support/ReportItems.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::preparedTexts;
using testsupport::secs;

struct Person {
    // Written into the Verein column of the new row; the default is an empty string, so
    // participants added without a Person have no club.
    QString verein;
    // Maps to MAbwesend; multiEventSelect drops rows where this column is 1, and the
    // single-discipline select of the job leaves them out as well, so a better value stored for
    // such a row never ranks.
    bool absent = false;
    // Maps to MOhneWertung. Brace initialisation fills the members in order, so {"", true} marks a
    // row absent and {"", false, true} marks it without scoring.
    bool ohneWertung = false;
};

// Appends one participant with the given disciplines and class. The returned number is what
// callers pass to set() and result() as the Startnummer, so rows get 1, 2, 3… in the order they
// are added.
int add(const QString &name, const QString &sex, int age, const QStringList &codes,
        const QString &klasse, const Person &p = Person())
{
    // The callback writes the three Person fields onto the row that appendParticipant fills.
    return testsupport::appendParticipant(name, sex, age, codes, klasse, [&](db::Table &t) {
        t.FieldByName(QStringLiteral("Verein")).SetAsString(p.verein);
        t.FieldByName(QStringLiteral("MAbwesend")).SetAsBoolean(p.absent);
        t.FieldByName(QStringLiteral("MOhneWertung")).SetAsBoolean(p.ohneWertung);
    });
}

// Writes one column of one participant with plain SQL text. A QString value is put in single
// quotes and any other variant goes in through toString(), so set(6, "D100m_S", 2) runs UPDATE
// wettkampfdaten SET "D100m_S"=2 WHERE Startnummer=6.
void set(int nr, const QString &column, const QVariant &v)
{
    // The two-argument arg() fills %1 and %2 at once; the following arg(nr) then fills %3. The
    // column name is double-quoted because codes such as 100m start with a digit.
    dmData->DataBase.exec(
        QStringLiteral("UPDATE wettkampfdaten SET \"%1\"=%2 WHERE Startnummer=%3")
            .arg(column, v.typeId() == QMetaType::QString ? "'" + v.toString() + "'" : v.toString())
            .arg(nr));
}

// The result of a discipline as the entry windows store it.
void result(int nr, const QString &code, double value, int attempts = 0, int points = 0,
            int status = 0)
{
    set(nr, QStringLiteral("D%1_W").arg(code), value);
    // Attempts and points are written only when positive, so a call with 0 leaves those columns as
    // they were. Value and status are always written. For example, result(2, "Weit", 5.20, 2, 534)
    // sets DWeit_W, DWeit_V, DWeit_P and DWeit_S (to 0).
    if (attempts > 0)
        set(nr, QStringLiteral("D%1_V").arg(code), attempts);
    if (points > 0)
        set(nr, QStringLiteral("D%1_P").arg(code), points);
    set(nr, QStringLiteral("D%1_S").arg(code), status);
}

// Closes the query first because every test reuses the shared dmData->Qy, and an earlier open
// would otherwise still hold the old result set.
void open(db::Query &qy, const QString &sql)
{
    qy.Close();
    qy.setSQL(sql);
    qy.Open();
}

// The printed rows as "cell|cell|...", hidden rows left out.
QStringList shownRows(const TQRZeilen &rows)
{
    QStringList out;
    // The order of Rows() is kept, so QCOMPARE against the expected list checks the sequence of
    // the rows as well as their contents.
    for (const TQRZeile &r : rows)
        if (r.shown)
            out << r.cells.join(QLatin1Char('|'));
    return out;
}

// Collapses every whitespace run to a single space and trims the ends, so "(2V)  5,20" becomes
// "(2V) 5,20". Expected cells are squeezed the same way, which lets them match pdftotext output
// whose column spacing varies.
QString squeezed(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" ")).trimmed();
}

// The PDF of the list as pdftotext reads it, blanks squeezed; its title in *title.
QString pdfText(TQRListe &list, db::Query &qy, QString *title = nullptr)
{
    // The temporary directory and the PDF inside it are removed when this function returns, after
    // both tools have read the file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("liste.pdf"));
    QString error;
    // An export failure is returned as text, not raised. The callers' contains() checks then fail
    // and print this text in their message.
    if (!list.ExportPdf(&qy, file, &error))
        return QStringLiteral("export failed: ") + error;
    QProcess p;
    // -layout keeps the cells of a row on one line, and "-" sends the text to standard output,
    // which is read below.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // If the tool cannot be started, standard output stays empty and the callers' contains()
    // checks fail.
    p.waitForFinished(30000);
    if (title) {
        QProcess info;
        // pdfinfo prints one "Key: value" line per metadata field. The pattern's "." does not
        // match a newline, so the capture stops at the end of the Title line.
        info.start(QStringLiteral("pdfinfo"), {file});
        info.waitForFinished(30000);
        const QString out = QString::fromUtf8(info.readAllStandardOutput());
        *title =
            QRegularExpression(QStringLiteral("Title:\\s*(.*)")).match(out).captured(1).trimmed();
    }
    return squeezed(QString::fromUtf8(p.readAllStandardOutput()));
}

// Does nothing unless PISTO_SCREENSHOT_DIR is set and the report has at least one page. Only the
// first page is drawn.
void screenshot(const report::PreparedReport &prepared, const QString &name)
{
    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
    if (dir.isEmpty() || prepared.pages.empty())
        return;
    const report::PreparedPage &page = prepared.pages.front();
    // The image size follows the page size: a page of 210 by 297 mm becomes 840 by 1188 pixels.
    const double scale = 4.0; // pixels per mm, about 100 dpi
    QImage image(QSize(int(page.sizeMm.width() * scale), int(page.sizeMm.height() * scale)),
                 QImage::Format_RGB32);
    // The image is filled white first, so areas the page leaves unpainted do not show the
    // uninitialised RGB32 memory.
    image.fill(Qt::white);
    QPainter painter(&image);
    report::Renderer::paintPage(painter, page, QRectF(QPointF(0, 0), image.size()), true);
    painter.end();
    // Creates the directory on first use; mkpath also succeeds when it already exists.
    QDir().mkpath(dir);
    // QVERIFY in a void helper returns from the helper on failure and still records the failure
    // against the running test.
    QVERIFY(image.save(QDir(dir).filePath(QStringLiteral("list_%1.png").arg(name))));
}

// The statements of the print jobs, with the filters a test chooses.
QString disciplineSelect(const QString &code, const QString &where = QString())
{
    // A throwaway query is used only to let the job build its statement text; it is never opened,
    // and callers open the returned SQL on dmData->Qy with open().
    db::Query qy(&dmData->DataBase);
    SelectErgebnislisteEinzeldisziplin(qy, code, where);
    return qy.SQLText();
}

// The where fragment goes between the fixed WHERE line and ORDER BY. It must therefore start with
// AND and end in a space, as the callers' fragments do. IFNULL counts a null flag as 0, so rows
// whose flags were never set stay in.
QString multiEventSelect(const QString &where = QString())
{
    return QStringLiteral(
               "SELECT *\nFROM wettkampfdaten\n"
               "WHERE (IFNULL(MAbwesend,0)<>1) AND (IFNULL(MOhneWertung,0)<>1) AND (IFNULL(MStaffel,0)<>1)\n%1"
               "ORDER BY Wettkampfklasse COLLATE DE,SUMPunkte DESC,Name COLLATE DE")
        .arg(where);
}

// The first three header texts the list pages must show; init() stores them into Competition
// before each test.
const QString kTitle = QStringLiteral("Sportfest 2025");
const QString kOrganiser = QStringLiteral("Goethe-Schule");
// The footer ends with the version that init() stores in Prog->PVersion, so the two must change
// together.
const QString kFooter = QStringLiteral("Wettkampfauswertung: VLK Pistomatikum 1.13.0.1");

} // namespace

// Each test gets a fresh scripted UI and a newly created competition database from init(), and
// cleanup() drops both, so no rows or answers carry over between tests.
class TestQRErgebnislisten : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    // Reset before ui in cleanup(), which is the reverse of the order in which init() creates
    // them.
    std::unique_ptr<testsupport::DataFixture> fx;

    // M14: three jumpers and runners with a tie, one absent, one without scoring, one without a
    // value; W12: one.
    void jumpersAndRunners()
    {
        // Start numbers follow the order of these calls: 1 to 7 here, with the unnamed sixth
        // participant (no club, no result) getting 6.
        const int adam = add("Adam", "M", 14, {"Weit", "100m"}, "M14", {"TV Musterstadt"});
        const int bernd = add("Bernd", "M", 14, {"Weit", "100m"}, "M14", {"SC Beispiel"});
        const int carl = add("Carl", "M", 14, {"Weit", "100m"}, "M14", {"TV Musterstadt"});
        // Start number 4 is absent; its 6.00 and 11.0 would be the best values in M14, so its
        // absence from the expected rows shows the exclusion works.
        const int dora = add("Dora", "M", 14, {"Weit", "100m"}, "M14", {"", true});
        // Start number 5 is without scoring and has a better long jump than everyone else, but it
        // does not appear in the ranked lists either.
        const int emil = add("Emil", "M", 14, {"Weit", "100m"}, "M14", {"", false, true});
        add("Fritz", "M", 14, {"Weit", "100m"}, "M14");
        const int gina = add("Gina", "W", 12, {"Weit", "100m"}, "W12", {"TV Musterstadt"});
        // Start numbers 1 and 2 tie at 5.20 with equal points and differ only in attempts (1
        // against 2). The expected rows give both place 1, and only the second shows "(2V)".
        result(adam, "Weit", 5.20, 1, 534);
        result(bernd, "Weit", 5.20, 2, 534);
        result(carl, "Weit", 5.10, 3, 520);
        result(dora, "Weit", 6.00);
        result(emil, "Weit", 6.10);
        result(gina, "Weit", 4.00, 1, 480);
        // Times go through secs() before being stored. Both sprinters tie at 12.34 with no
        // attempts, so neither shows a marker.
        result(adam, "100m", secs(12.34), 0, 600);
        result(bernd, "100m", secs(12.34), 0, 600);
        result(carl, "100m", secs(13.5), 2, 480);
        result(dora, "100m", secs(11.0));
        result(gina, "100m", secs(14.02), 0, 450);
    }

private Q_SLOTS:
    // The competition model is global and built only once per process; later test cases reuse it.
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }
    void init()
    {
        // Created before the fixture, so dialogs raised while the competition opens go to the
        // scripted UI.
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        // Every test starts on a newly created competition named "Sportfest", so start numbers
        // begin again at 1.
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        Competition->Bezeichnung = kTitle;
        Competition->VAName = kOrganiser;
        Competition->VAOrt = QStringLiteral("Musterstadt");
        // Together with VAOrt this forms the date-and-place line that the discipline list expects
        // as its third text.
        Competition->Wettkampfdatum = os::fromQDate(QDate(2025, 6, 3));
        // Electronic timing is the default. disciplineList switches it off per data row, and the
        // times then print with one decimal.
        Competition->EMessung = true;
        // Off by default; overallList turns it on to get the shot weight in the group caption.
        Competition->GewichteDLV = false;
        Prog->PVersion = QStringLiteral("1.13.0.1");
        // Clears the print choices, so the preview choice that executeOpensThePreview sets does
        // not reach later tests.
        PrintState.reset();
    }
    void cleanup()
    {
        fx.reset();
        ui.reset();
    }

    void disciplineList_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("electronic");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("verein");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("filter");

        // Places restart in each class. In M14 the tie at 5,20 gives 1., 1., and the next row gets
        // 3., not 2. The single W12 row is 1. again.
        QTest::newRow("Weit") << "Weit" << true << 0 << ""
                              << QStringList{"1.|Adam, Vorname   (1)|5,20",
                                             "1.|Bernd, Vorname   (2)|(2V)  5,20",
                                             "3.|Carl, Vorname   (3)|(3V)  5,10",
                                             "1.|Gina, Vorname   (7)|4,00"}
                              << "Ergebnisse Weitsprung";
        // A limit of 1 keeps only rows whose place is at most 1, so the row placed 3. is dropped
        // while both tied rows stay.
        QTest::newRow("Weit bis Platz 1")
            << "Weit" << true << 1 << ""
            << QStringList{"1.|Adam, Vorname   (1)|5,20", "1.|Bernd, Vorname   (2)|(2V)  5,20",
                           "1.|Gina, Vorname   (7)|4,00"}
            << "Ergebnisse Weitsprung";
        // With the club filter, places are counted within the filtered rows, so the 5,10 jump
        // moves from 3. to 2. The filter line also names the club in brackets.
        QTest::newRow("Weit TV Musterstadt")
            << "Weit" << true << 0 << "TV Musterstadt"
            << QStringList{"1.|Adam, Vorname   (1)|5,20", "2.|Carl, Vorname   (3)|(3V)  5,10",
                           "1.|Gina, Vorname   (7)|4,00"}
            << "Ergebnisse Weitsprung [TV Musterstadt]";
        QTest::newRow("100m elektronisch") << "100m" << true << 0 << ""
                                           << QStringList{"1.|Adam, Vorname   (1)|12,34  sec",
                                                          "1.|Bernd, Vorname   (2)|12,34  sec",
                                                          "3.|Carl, Vorname   (3)|(2V)  13,50  sec",
                                                          "1.|Gina, Vorname   (7)|14,02  sec"}
                                           << "Ergebnisse 100 m Sprint";
        // Without electronic timing the same stored times print with one decimal: 12,34 becomes
        // 12,3, 13,50 becomes 13,5 and 14,02 becomes 14,0.
        QTest::newRow("100m Handzeit")
            << "100m" << false << 0 << ""
            << QStringList{"1.|Adam, Vorname   (1)|12,3  sec", "1.|Bernd, Vorname   (2)|12,3  sec",
                           "3.|Carl, Vorname   (3)|(2V)  13,5  sec",
                           "1.|Gina, Vorname   (7)|14,0  sec"}
            << "Ergebnisse 100 m Sprint";
    }
    void disciplineList()
    {
        QFETCH(QString, code);
        QFETCH(bool, electronic);
        QFETCH(int, limit);
        QFETCH(QString, verein);
        QFETCH(QStringList, rows);
        QFETCH(QString, filter);

        jumpersAndRunners();
        // Set after the fixture and before Rows(), so only the formatting of times changes between
        // the two 100m data rows.
        Competition->EMessung = electronic;
        db::Query &qy = *dmData->Qy;
        // The club filter is passed twice, once as SQL to restrict the rows and once below in
        // AVerein for the filter line; both must name the same club.
        open(qy, disciplineSelect(code,
                                  verein.isEmpty() ? QString() : "AND (Verein='" + verein + "') "));
        TfrmQRErgebnislisteDisziplin list;
        list.ADisziplin = code;
        list.AVerein = verein;
        list.iPlatzMax = limit;
        QCOMPARE(shownRows(list.Rows(&qy)), rows);

        // Prepare lays out the pages from the same query that Rows() has already read.
        const report::PreparedReport prepared = list.Prepare(&qy);
        QCOMPARE(prepared.pageCount(), 1);
        const QStringList texts = preparedTexts(prepared);
        // Titles, filter line, the class headers in their order, footer.
        const QStringList expected{kTitle, kOrganiser, "3.6.2025 - Musterstadt", filter, "M14"};
        // The header order is title, organiser, date-and-place line, filter line, and then the
        // first class header.
        QCOMPARE(texts.mid(0, 5), expected);
        QVERIFY(texts.contains("W12"));
        // M14 comes before W12 because the rows arrive sorted by class.
        QVERIFY(texts.indexOf("W12") > texts.indexOf("M14"));
        QVERIFY(texts.contains(kFooter));
        QVERIFY(texts.contains("Seite 1"));

        QString title;
        const QString pdf = pdfText(list, qy, &title);
        // The PDF title comes from the document metadata, not from any printed text.
        QCOMPARE(title, QStringLiteral("Ergebnisliste Einzeldisziplin"));
        // Each cell is searched for on its own, because -layout may place the cells of one row at
        // any distance from each other.
        for (const QString &r : rows)
            for (const QString &c : r.split('|'))
                QVERIFY2(pdf.contains(squeezed(c)), qPrintable(c + " fehlt in: " + pdf));
        QVERIFY2(pdf.contains(squeezed(filter)), qPrintable(pdf));
        QVERIFY(pdf.contains(kFooter));
        // Spaces in the data tag become underscores in the file name: the row "Weit bis Platz 1"
        // is written as list_Einzeldisziplin_Weit_bis_Platz_1.png.
        screenshot(
            prepared,
            QStringLiteral("Einzeldisziplin_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    }

    // A stored 0 or negative value, or a status from "n.a" on beside a stored value, is no
    // result: such rows stay out of the list as rows without a value do; "gültig" keeps its value.
    void storedZeroOrStatusIsNoValue_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("rows");
        // Start number 11 leads with 5,50, so the earlier tie moves to 2. and the 5,10 jump to 4.
        // Start numbers 8 to 10 do not appear at all.
        QTest::newRow("Weit") << "Weit"
                              << QStringList{"1.|Kai, Vorname   (11)|5,50",
                                             "2.|Adam, Vorname   (1)|5,20",
                                             "2.|Bernd, Vorname   (2)|(2V)  5,20",
                                             "4.|Carl, Vorname   (3)|(3V)  5,10",
                                             "1.|Gina, Vorname   (7)|4,00"};
        QTest::newRow("100m") << "100m"
                              << QStringList{"1.|Kai, Vorname   (11)|12,00  sec",
                                             "2.|Adam, Vorname   (1)|12,34  sec",
                                             "2.|Bernd, Vorname   (2)|12,34  sec",
                                             "4.|Carl, Vorname   (3)|(2V)  13,50  sec",
                                             "1.|Gina, Vorname   (7)|14,02  sec"};
    }
    void storedZeroOrStatusIsNoValue()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, rows);
        jumpersAndRunners();
        // These four join M14 and receive start numbers 8 to 11, after the seven added by
        // jumpersAndRunners.
        const int hans = add("Hans", "M", 14, {"Weit", "100m"}, "M14");
        const int ida = add("Ida", "M", 14, {"Weit", "100m"}, "M14");
        const int jan = add("Jan", "M", 14, {"Weit", "100m"}, "M14");
        const int kai = add("Kai", "M", 14, {"Weit", "100m"}, "M14");
        // A stored 0 with status 0 counts as no value, just like a row that has never been given a
        // result.
        result(hans, "Weit", 0);
        result(hans, "100m", 0);
        result(ida, "Weit", 7.00, 0, 0, 7);       // disq.
        result(ida, "100m", secs(10.0), 0, 0, 3); // a.b
        result(jan, "Weit", -1.0);
        result(jan, "100m", secs(11.0), 0, 0, 2); // n.a
        result(kai, "Weit", 5.50, 0, 0, 1);       // gültig
        result(kai, "100m", secs(12.0), 0, 0, 1);
        db::Query &qy = *dmData->Qy;
        open(qy, disciplineSelect(code));
        TfrmQRErgebnislisteDisziplin list;
        list.ADisziplin = code;
        QCOMPARE(shownRows(list.Rows(&qy)), rows);
    }

    // The longest texts the fields allow (names of 40 letters, a club of 60, a class of 20) and a
    // long competition name, organiser and town: every text of the first page shows whole or
    // ends in "…" inside its own box, and the competition's name and the organiser share the
    // first line without meeting. With PISTO_SCREENSHOT_DIR set, the page is written there.
    void longestTextsShowWhole_data()
    {
        QTest::addColumn<QString>("list");
        // Each kind of list becomes one data row, and the test body chooses the job setup from the
        // tag.
        for (const char *list : {"DZ", "Disziplin", "Mehrkampf", "Kurzform", "Gesamt"})
            QTest::newRow(list) << QString::fromLatin1(list);
    }
    void longestTextsShowWhole()
    {
        QFETCH(QString, list);
        Competition->Bezeichnung = QStringLiteral(
            "Kreis-Kinder- und Jugendsportspiele der Grund- und Oberschulen Süd-Ost 2025 in Großröhrsdorf");
        Competition->VAName = QStringLiteral("Schulsportgemeinschaft Großröhrsdorf-Weißbach e. V.");
        Competition->VAOrt = QStringLiteral(
            "Großröhrsdorf-Weißbach im Landkreis Bautzen, Sportplatz an der Pulsnitzer Straße");
        // left() cuts the text to the column length. This class text is 19 characters, so it stays
        // whole; the club text of 58 characters below stays whole under its limit of 60 as well.
        const QString klasse = QStringLiteral("Mädchen U14 Staffel").left(20);
        const QString verein =
            QStringLiteral("Sportgemeinschaft Großröhrsdorf-Weißbach-Bretnig-Hauswalde").left(60);
        // appendParticipant is called directly here so the callback can also fill Vorname, which
        // add() leaves alone.
        const int nr = testsupport::appendParticipant(
            QStringLiteral("Müller-Lüdenscheidt-Schwanenberg von Hohe"), "W", 13, {"Weit", "100m"},
            klasse, [&](db::Table &t) {
                t.FieldByName(QStringLiteral("Vorname"))
                    .SetAsString(QStringLiteral("Anna-Katharina Maximiliane Sophie"));
                t.FieldByName(QStringLiteral("Verein")).SetAsString(verein);
            });
        // A second participant in the same class and club, entered for the long jump only.
        add("Bea", "W", 13, {"Weit"}, klasse, {verein});
        result(nr, "Weit", 4.35, 3, 512);
        result(nr, "100m", secs(14.5), 0, 480);
        set(nr, "SUMPunkte", 992);
        db::Query &qy = *dmData->Qy;
        std::unique_ptr<TQRListe> form;
        std::unique_ptr<TPrintMemoryTable> table;
        // The DZ sheet does not take its title texts from Competition; they are copied into it,
        // and lbTitle2 carries the class and club in brackets so that this line is long too.
        if (list == QLatin1String("DZ")) {
            SelectLeistungenEinzeldisziplin(qy, QStringLiteral("Weit"));
            // The select call only sets up the statement, so the sort order is appended before the
            // query is opened here.
            qy.SQLAdd(QStringLiteral("ORDER BY Startnummer"));
            qy.Open();
            auto dz = std::make_unique<TfrmQRErgebnislisteDZ>();
            dz->Disziplin = QStringLiteral("Weit");
            dz->Messart = QStringLiteral("L");
            dz->lbTitle1 = Competition->Bezeichnung;
            dz->lbName1 = Competition->VAName;
            dz->lbTitle2 = QStringLiteral("Leistungen - Weitsprung [") + klasse
                           + QStringLiteral("] [") + verein + QStringLiteral("]");
            form = std::move(dz);
        } else if (list == QLatin1String("Disziplin")) {
            open(qy, disciplineSelect("Weit"));
            auto d = std::make_unique<TfrmQRErgebnislisteDisziplin>();
            d->ADisziplin = QStringLiteral("Weit");
            d->AVerein = verein;
            form = std::move(d);
        } else if (list == QLatin1String("Gesamt")) {
            TErgebnislisteGesamtAuswahl a;
            // The returned table is kept in table until the test ends rather than dropped at once,
            // so it outlives Prepare and ExportPdf.
            table = SelectErgebnislisteGesamt(qy, a);
            auto g = std::make_unique<TfrmQRErgebnislisteGesamt>();
            SetupErgebnislisteGesamt(*g, a);
            form = std::move(g);
        } else {
            open(qy, multiEventSelect());
            // The short form is assigned to a pointer of the long form's type, so both share
            // AVerein and the same multi-event select.
            std::unique_ptr<TfrmQRErgebnislistePunkte> m;
            if (list == QLatin1String("Kurzform"))
                m = std::make_unique<TfrmQRErgebnislistePunkteKF>();
            else
                m = std::make_unique<TfrmQRErgebnislistePunkte>();
            m->AVerein = verein;
            form = std::move(m);
        }
        const report::PreparedReport prepared = form->Prepare(&qy);
        QVERIFY(prepared.pageCount() > 0);
        const report::PreparedPage &page = prepared.pages.front();
        // Each entry describes one text on the page that neither fits whole nor ends in an
        // ellipsis inside its own box; an empty list means every text fits.
        const QStringList faults = testsupport::textsNotShownWhole(page);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // Returns a copy of the first item with that name, or a default item when none exists. Its
        // empty text then fails the endsWith and startsWith checks below.
        const auto item = [&](const QString &name) {
            for (const report::PreparedItem &it : page.items)
                if (it.name == name)
                    return it;
            return report::PreparedItem();
        };
        // U+2026 is the single-character ellipsis; the competition name this long must be cut.
        QVERIFY2(item("lbTitle1").text.endsWith(QChar(0x2026)), qPrintable(item("lbTitle1").text));
        QVERIFY(item("lbTitle1")
                    .text.startsWith(QStringLiteral("Kreis-Kinder- und Jugendsportspiele")));
        const QString name1 = item("lbName1").text;
        // The organiser may fit whole. If it is cut, chopped(1) removes the ellipsis, and the text
        // that remains must be the start of the full name.
        QVERIFY2(name1 == Competition->VAName
                     || (name1.endsWith(QChar(0x2026))
                         && Competition->VAName.startsWith(name1.chopped(1))),
                 qPrintable(name1));
        // The right edge of the title box must lie left of the organiser box, so the two share the
        // first line without overlapping.
        QVERIFY(item("lbTitle1").rect.right() < item("lbName1").rect.left());
        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        // The PDF and its page image are written only when the screenshot directory is set, so
        // normal runs leave no files behind.
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            const QString pdf = QDir(dir).filePath(QStringLiteral("lang_%1.pdf").arg(list));
            QString error;
            QVERIFY2(form->ExportPdf(&qy, pdf, &error), qPrintable(error));
            QVERIFY(testsupport::pdfPageToScreenshot(pdf, QStringLiteral("lang_%1").arg(list)));
        }
    }

    void subtitleWithoutPlaceIsTheDateAlone()
    {
        jumpersAndRunners();
        Competition->VAOrt.clear();
        db::Query &qy = *dmData->Qy;
        open(qy, disciplineSelect("Weit"));
        TfrmQRErgebnislisteDisziplin list;
        list.ADisziplin = QStringLiteral("Weit");
        // Rows() also fills lbTitle2, so no page has to be prepared to read it.
        list.Rows(&qy);
        // With no place set, the line is the date alone, without the separator that the
        // date-and-place line uses.
        QCOMPARE(list.lbTitle2, QStringLiteral("3.6.2025"));
    }

    void multiEventLists_data()
    {
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<QString>("verein");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("longRows");
        QTest::addColumn<QStringList>("disciplines");
        QTest::addColumn<QString>("longFilter"); // empty: no filter band
        QTest::addColumn<bool>("classHeader");
        QTest::addColumn<QStringList>("shortRows");
        QTest::addColumn<QString>("shortFilter");

        // Points are 534+600 = 1134 for start numbers 1 and 2 (both 1.), 520+480 = 1000 for start
        // number 3 (3.), and 480+450 = 930 for the W12 row. Start number 6 has no total and prints
        // "--" with no place.
        QTest::newRow("alle") << ""
                              << "" << 0
                              << QStringList{"1.|Adam, Vorname  (1)|2010|TV Musterstadt|1134",
                                             "1.|Bernd, Vorname  (2)|2010|SC Beispiel|1134",
                                             "3.|Carl, Vorname  (3)|2010|TV Musterstadt|1000",
                                             "|Fritz, Vorname  (6)|2010||--",
                                             "1.|Gina, Vorname  (7)|2012|TV Musterstadt|930"}
                              << QStringList{"100m (12,34/600)  Weit (5,20/534)",
                                             "100m (12,34/600)  Weit (5,20/534)",
                                             "100m (13,50/480)  Weit (5,10/520)",
                                             "100m (n.a/0)  Weit (0/0)",
                                             "100m (14,02/450)  Weit (4,00/480)"}
                              << "" << true
                              << QStringList{"1.|Adam, Vorname (1)|1134",
                                             "1.|Bernd, Vorname (2)|1134",
                                             "3.|Carl, Vorname (3)|1000", "|Fritz, Vorname (6)|--",
                                             "1.|Gina, Vorname (7)|930"}
                              << "Ergebnisse Mehrkampf";
        // A class filter with a limit of 1 keeps only the two tied rows. The long form then shows
        // neither the class header nor the Punkte heading.
        QTest::newRow("Klasse M14 bis Platz 1")
            << "M14"
            << "" << 1
            << QStringList{"1.|Adam, Vorname  (1)|2010|TV Musterstadt|1134",
                           "1.|Bernd, Vorname  (2)|2010|SC Beispiel|1134"}
            << QStringList{"100m (12,34/600)  Weit (5,20/534)", "100m (12,34/600)  Weit (5,20/534)"}
            << "[M14]" << false
            << QStringList{"1.|Adam, Vorname (1)|1134", "1.|Bernd, Vorname (2)|1134"}
            << "Ergebnisse Mehrkampf [M14]";
        // The club filter recounts places within the filtered rows, so 1000 points become 2.; the
        // long form's filter line is the club in brackets.
        QTest::newRow("Verein TV Musterstadt")
            << ""
            << "TV Musterstadt" << 0
            << QStringList{"1.|Adam, Vorname  (1)|2010|TV Musterstadt|1134",
                           "2.|Carl, Vorname  (3)|2010|TV Musterstadt|1000",
                           "1.|Gina, Vorname  (7)|2012|TV Musterstadt|930"}
            << QStringList{"100m (12,34/600)  Weit (5,20/534)", "100m (13,50/480)  Weit (5,10/520)",
                           "100m (14,02/450)  Weit (4,00/480)"}
            << "[TV Musterstadt]" << true
            << QStringList{"1.|Adam, Vorname (1)|1134", "2.|Carl, Vorname (3)|1000",
                           "1.|Gina, Vorname (7)|930"}
            << "Ergebnisse Mehrkampf [TV Musterstadt]";
    }
    void multiEventLists()
    {
        QFETCH(QString, klasse);
        QFETCH(QString, verein);
        QFETCH(int, limit);
        QFETCH(QStringList, longRows);
        QFETCH(QStringList, disciplines);
        QFETCH(QString, longFilter);
        QFETCH(bool, classHeader);
        QFETCH(QStringList, shortRows);
        QFETCH(QString, shortFilter);

        jumpersAndRunners();
        // Fritz: a status instead of a run, no points at all; a relay team is never listed.
        set(6, "D100m_S", 2);
        // The totals are written directly, not computed here: 1134 for start numbers 1, 2 and 7
        // would be wrong for 7, hence the nested choice giving 1000 to 3 and 930 to 7.
        for (int nr : {1, 2, 3, 7})
            set(nr, "SUMPunkte", nr == 3 ? 1000 : nr == 7 ? 930 : 1134);
        // With 2000 points the relay would lead M14, so its absence from every expected list shows
        // the MStaffel exclusion in the select.
        const int relay = add("Staffel", "M", 14, {"4x100m"}, "M14");
        set(relay, "MStaffel", 1);
        set(relay, "SUMPunkte", 2000);

        // Each active filter adds an AND fragment ending in a space, as multiEventSelect needs
        // before ORDER BY.
        QString where;
        if (!klasse.isEmpty())
            where += "AND (Wettkampfklasse='" + klasse + "') ";
        if (!verein.isEmpty())
            where += "AND (Verein='" + verein + "') ";
        db::Query &qy = *dmData->Qy;
        open(qy, multiEventSelect(where));

        TfrmQRErgebnislistePunkte longList;
        longList.AWettkampfklasse = klasse;
        longList.AVerein = verein;
        longList.iPlatzMax = limit;
        const TQRZeilen rows = longList.Rows(&qy);
        QCOMPARE(shownRows(rows), longRows);
        QStringList lines;
        // Only shown rows are compared, matching shownRows(), so the two lists line up row for
        // row.
        for (const TQRZeile &r : rows)
            if (r.shown)
                lines << r.disciplines;
        QCOMPARE(lines, disciplines);
        // The filter band is on exactly when a filter line is expected; the unfiltered long list
        // has none.
        QCOMPARE(longList.QRFilter, !longFilter.isEmpty());
        QCOMPARE(longList.lbFilter, longFilter);

        const report::PreparedReport prepared = longList.Prepare(&qy);
        const QStringList texts = preparedTexts(prepared);
        // In these data rows the class header and the Punkte heading appear together or not at
        // all.
        QCOMPARE(texts.contains("M14"), classHeader);
        QCOMPARE(texts.contains("Punkte"), classHeader);
        if (!longFilter.isEmpty())
            QVERIFY(texts.contains(longFilter));
        QVERIFY(texts.contains(kFooter));
        QVERIFY(texts.contains(disciplines.front()));
        QString title;
        const QString pdf = pdfText(longList, qy, &title);
        QCOMPARE(title, QStringLiteral("Ergebnisliste Mehrkampf"));
        QVERIFY2(pdf.contains(squeezed(disciplines.front())), qPrintable(pdf));
        screenshot(prepared,
                   QStringLiteral("Mehrkampf_%1").arg(QTest::currentDataTag()).replace(' ', '_'));

        // The short form reads the same open query that the long form has just used.
        TfrmQRErgebnislistePunkteKF shortList;
        shortList.AWettkampfklasse = klasse;
        shortList.AVerein = verein;
        shortList.iPlatzMax = limit;
        QCOMPARE(shownRows(shortList.Rows(&qy)), shortRows);
        // Unlike the long form, the short form always has its filter band. Even the unfiltered
        // list shows "Ergebnisse Mehrkampf".
        QVERIFY(shortList.QRFilter);
        QCOMPARE(shortList.lbFilter, shortFilter);
        const report::PreparedReport shortPrepared = shortList.Prepare(&qy);
        // The short form keeps its class headers.
        QVERIFY(preparedTexts(shortPrepared).contains("M14"));
        const QString shortPdf = pdfText(shortList, qy, &title);
        QCOMPARE(title, QStringLiteral("Ergebnisliste Mehrkampf (Kurzform)"));
        QVERIFY2(shortPdf.contains(squeezed(shortFilter)), qPrintable(shortPdf));
        // section('|', 1, 1) takes the second cell, the name with its start number, from the first
        // expected short row.
        QVERIFY2(shortPdf.contains(squeezed(shortRows.front().section('|', 1, 1))),
                 qPrintable(shortPdf));
        screenshot(
            shortPrepared,
            QStringLiteral("Mehrkampf_Kurzform_%1").arg(QTest::currentDataTag()).replace(' ', '_'));
    }

    void disciplineLineWithoutItsColumnsIsEmpty()
    {
        const int adam = add("Adam", "M", 14, {"Weit"}, "M14");
        set(adam, "SUMPunkte", 534);
        db::Query &qy = *dmData->Qy;
        // The points column of the ticked discipline is missing: the row prints without a line.
        open(
            qy,
            "SELECT Name, Vorname, Startnummer, Wettkampfklasse, SUMPunkte, DWeit_M, DWeit_W, DWeit_S "
            "FROM wettkampfdaten");
        TfrmQRErgebnislistePunkte list;
        const TQRZeilen rows = list.Rows(&qy);
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(rows.front().cells.value(4), QStringLiteral("534"));
        QCOMPARE(rows.front().disciplines, QString());
    }

    void singleDisciplineSheet()
    {
        jumpersAndRunners();
        // Being the eighth participant, the relay gets start number 8, which the member check
        // below relies on.
        const int relay = add("Staffel", "M", 14, {"Weit"}, "M14", {"TV Musterstadt"});
        set(relay, "MStaffel", 1);
        const QStringList members{"Anton Ast", "Bodo Baum", "Cäsar Czech", "Detlef Dorn"};
        for (int m = 0; m < 4; ++m)
            set(relay, QStringLiteral("N%1Name").arg(m + 1), members[m]);
        // The relay gets a value with 2 attempts and no points, and prints "(2V)" like a single
        // participant would.
        result(relay, "Weit", 4.44, 2);
        set(4, "DWeit_S", 3); // Dora: "a.b" instead of her value
        set(1, "DWeit_S", 1); // Adam: "gültig" keeps the value
        // Raw SQL moves start number 5 to 17. With ORDER BY Startnummer its row comes last and
        // prints its number as "(17)".
        dmData->DataBase.exec(
            "UPDATE wettkampfdaten SET Startnummer=17 WHERE Startnummer=5"); // Emil

        db::Query &qy = *dmData->Qy;
        SelectLeistungenEinzeldisziplin(qy, QStringLiteral("Weit"));
        qy.SQLAdd(QStringLiteral("ORDER BY Startnummer"));
        qy.Open();
        TfrmQRErgebnislisteDZ list;
        list.Disziplin = QStringLiteral("Weit");
        // Measure type and mask come from the discipline catalog here, whereas
        // longestTextsShowWhole passes "L" directly.
        list.Messart = DisciplineCatalog->GetMessart(list.Disziplin);
        list.DMask = DisciplineCatalog->GetDMask(list.Disziplin);
        list.lbTitle1 = kTitle;
        list.lbName1 = kOrganiser;
        list.lbTitle2 = QStringLiteral("Leistungen - Weitsprung");
        const TQRZeilen rows = list.Rows(&qy);
        // This sheet lists every entrant, including the absent row (status shown instead of the
        // value), the row without a result ("--") and the relay; values carry the unit "m".
        QCOMPARE(shownRows(rows),
                 QStringList({"1|Adam, Vorname  (2010) - TV Musterstadt|M14|5,20  m",
                              "2|Bernd, Vorname  (2010) - SC Beispiel|M14|(2V)  5,20  m",
                              "3|Carl, Vorname  (2010) - TV Musterstadt|M14|(3V)  5,10  m",
                              "4|Dora, Vorname  (2010)|M14|a.b", "6|Fritz, Vorname  (2010)|M14|--",
                              "7|Gina, Vorname  (2012) - TV Musterstadt|W12|4,00  m",
                              "8|Staffel, Vorname  (2010) - TV Musterstadt|M14|(2V)  4,44  m",
                              "(17)|Emil, Vorname  (2010)|M14|6,10  m"}));
        for (const TQRZeile &r : rows) {
            // Only the row with start number 8 may be flagged as a relay, and only that row gets
            // the four member lines.
            QCOMPARE(r.relay, r.cells.value(0) == QLatin1String("8"));
            if (r.relay)
                QCOMPARE(r.members, QStringList({"1: Anton Ast", "2: Bodo Baum", "3: Cäsar Czech",
                                                 "4: Detlef Dorn"}));
        }

        const report::PreparedReport prepared = list.Prepare(&qy);
        const QStringList texts = preparedTexts(prepared);
        QCOMPARE(texts.mid(0, 7),
                 QStringList({kTitle, kOrganiser, "Leistungen - Weitsprung", "Start-Nr.", "Name",
                              "Wettkampfklasse", "Leistung"}));
        // The member lines follow the relay row and no other.
        const int at = int(texts.indexOf("(2V)  4,44  m"));
        QCOMPARE(texts.mid(at + 1, 4),
                 QStringList({"1: Anton Ast", "2: Bodo Baum", "3: Cäsar Czech", "4: Detlef Dorn"}));
        QCOMPARE(texts.filter(QRegularExpression("^[1-4]: ")).size(), 4);
        QVERIFY(texts.contains(kFooter));
        // This sheet asks for the whole page, while the discipline list opens at page width in
        // executeOpensThePreview.
        QCOMPARE(list.Zoom(), report::Preview::ZoomMode::WholePage);
        QString title;
        const QString pdf = pdfText(list, qy, &title);
        QCOMPARE(title, QStringLiteral("Leistungen Einzeldisziplin"));
        // The expected strings are already in squeezed form, because pdfText collapses blanks.
        for (const QString &s :
             QStringList{"(17)", "Dora, Vorname (2010)", "a.b", "3: Cäsar Czech", "(2V) 4,44 m"})
            QVERIFY2(pdf.contains(s), qPrintable(s + " fehlt in: " + pdf));
        screenshot(prepared, QStringLiteral("Leistungen_Einzeldisziplin"));
    }

    void overallList()
    {
        // The one-row-per-discipline table its job builds, filled as the job fills it.
        dmData->DataBase.exec(
            "CREATE TABLE TB_tmp (Startnummer INTEGER, NameVorname VARCHAR(80), Verein VARCHAR(80), Jahrgang INTEGER, "
            "Altersgruppe VARCHAR(4), Wettkampfklasse VARCHAR(20), Disziplin VARCHAR(10), DisziplinStatus INTEGER, "
            "MStaffel BOOLEAN, N1 INTEGER, N2 INTEGER, N3 INTEGER, N4 INTEGER, N1Name VARCHAR(80), "
            "N2Name VARCHAR(80), N3Name VARCHAR(80), N4Name VARCHAR(80), Einheit VARCHAR(6), M VARCHAR(1), "
            "W VARCHAR(1), Versuche INTEGER, LeistungL FLOAT, LeistungT TIME, MWG BOOLEAN)");
        // One source row for TB_tmp; m is "L" for measured distances and "T" for times.
        struct Row {
            int nr;
            const char *name;
            const char *klasse;
            const char *code;
            const char *m;
            double value;
            int attempts;
            int status;
            bool relay;
        };
        const double t1 = secs(55.1), t2 = secs(56.0);
        // The relays sort first because "4x100m" comes before "Kugel" under the DE collation. The
        // two 9.5 puts tie at 1., then 8.0 gets 3.; a value of 0 prints "---" and status 6 prints
        // "aufg", both without a place.
        const Row rows[] = {
            {1, "Ast, Anna", "W14", "Kugel", "L", 9.5, 1, 0, false},
            {2, "Berg, Berta", "W14", "Kugel", "L", 9.5, 3, 0, false},
            {3, "Dorn, Doris", "W14", "Kugel", "L", 8.0, 1, 0, false},
            {4, "Eck, Emma", "W14", "Kugel", "L", 0, 0, 0, false},
            {5, "Fink, Frida", "W14", "Kugel", "L", 0, 0, 6, false},
            {6, "Staffel I, ", "W14", "4x100m", "T", t1, 0, 0, true},
            {7, "Staffel II, ", "W14", "4x100m", "T", t2, 0, 0, true},
        };
        for (const Row &r : rows) {
            db::Query ins(&dmData->DataBase);
            ins.setSQL(
                "INSERT INTO TB_tmp (Startnummer, NameVorname, Verein, Jahrgang, Altersgruppe, Wettkampfklasse, "
                "Disziplin, DisziplinStatus, MStaffel, N1Name, N2Name, N3Name, N4Name, Einheit, M, W, Versuche, "
                "LeistungL, LeistungT) VALUES (:nr, :name, 'TV Musterstadt', 2011, 'W14', :klasse, :code, :status, "
                ":relay, :n1, :n2, :n3, :n4, :einheit, :m, :w, :versuche, :l, :t)");
            ins.ParamByName("nr").SetAsInteger(r.nr);
            ins.ParamByName("name").SetAsString(QString::fromUtf8(r.name));
            ins.ParamByName("klasse").SetAsString(r.klasse);
            ins.ParamByName("code").SetAsString(r.code);
            ins.ParamByName("status").SetAsInteger(r.status);
            ins.ParamByName("relay").SetAsBoolean(r.relay);
            // Relays get the member names "Läuferin 1" to "Läuferin 4"; other rows get empty
            // names.
            for (int m = 1; m <= 4; ++m)
                ins.ParamByName(QStringLiteral("n%1").arg(m))
                    .SetAsString(r.relay ? QStringLiteral("Läuferin %1").arg(m) : QString());
            ins.ParamByName("einheit").SetAsString(DisciplineCatalog->GetEinheit(r.code));
            ins.ParamByName("m").SetAsString(r.m);
            // W is "A" for rows with a value and "B" without, so the ORDER BY on W puts the rows
            // without a value last in each discipline.
            ins.ParamByName("w").SetAsString(r.value != 0 ? "A" : "B");
            ins.ParamByName("versuche").SetAsInteger(r.attempts);
            // Only one of LeistungL and LeistungT holds the value and the other stays null. Times
            // then sort ascending and distances descending, and a tie puts fewer attempts first,
            // so attempt 1 comes before attempt 3.
            if (QLatin1String(r.m) == QLatin1String("L"))
                ins.ParamByName("l").SetAsFloat(r.value);
            else
                ins.ParamByName("l").Clear();
            if (QLatin1String(r.m) == QLatin1String("T"))
                ins.ParamByName("t").SetAsFloat(r.value);
            else
                ins.ParamByName("t").Clear();
            ins.ExecSQL();
        }
        // With this on, the shot-put group caption ends with the weight that GetGewichtKugel gives
        // for W14.
        Competition->GewichteDLV = true;
        // The %1 takes an extra filter; it is filled with an empty string here, so all rows are
        // read.
        const QString select =
            "SELECT * FROM \"TB_tmp\" WHERE Startnummer IS Not Null %1"
            "ORDER BY Wettkampfklasse COLLATE DE,Disziplin COLLATE DE,W,LeistungT,LeistungL DESC,Versuche";
        db::Query &qy = *dmData->Qy;
        open(qy, select.arg(QString()));

        TfrmQRErgebnislisteGesamt list;
        list.lbTitle1 = kTitle;
        list.lbName1 = kOrganiser;
        list.lbTitle2 = QStringLiteral("3.6.2025 - Musterstadt");
        list.QRFilter = true;
        const TQRZeilen all = list.Rows(&qy);
        QCOMPARE(shownRows(all),
                 QStringList({"1.|Staffel I,   (6)|2011|TV Musterstadt|0:55,10  min",
                              "2.|Staffel II,   (7)|2011|TV Musterstadt|0:56,00  min",
                              "1.|Ast, Anna  (1)|2011|TV Musterstadt|9,50  m",
                              "1.|Berg, Berta  (2)|2011|TV Musterstadt|(3V)  9,50  m",
                              "3.|Dorn, Doris  (3)|2011|TV Musterstadt|8,00  m",
                              "|Eck, Emma  (4)|2011|TV Musterstadt|---",
                              "|Fink, Frida  (5)|2011|TV Musterstadt|aufg"}));
        // The non-empty check on the next line makes sure the caption really carries a weight, not
        // only the bare discipline name.
        const QString kugel = "W14 - Kugelstoß " + GetGewichtKugel("W", 14);
        QVERIFY(!GetGewichtKugel("W", 14).isEmpty());
        QCOMPARE(all.front().groupCaption, QStringLiteral("W14 - Staffel 4x100 m"));
        QCOMPARE(all.back().groupCaption, kugel);
        QCOMPARE(all.front().members,
                 QStringList({"1: Läuferin 1", "2: Läuferin 2", "3: Läuferin 3", "4: Läuferin 4"}));

        // With a limit, the rows without a value go once their row number passes it.
        list.PlatzMax = 3;
        list.lbFilter = QStringLiteral("[Platz 1 bis 3]");
        QCOMPARE(int(shownRows(list.Rows(&qy)).size()), 5);
        const report::PreparedReport prepared = list.Prepare(&qy);
        const QStringList texts = preparedTexts(prepared);
        QCOMPARE(texts.mid(0, 5), QStringList({kTitle, kOrganiser, "3.6.2025 - Musterstadt",
                                               "[Platz 1 bis 3]", "W14 - Staffel 4x100 m"}));
        QVERIFY(texts.contains(kugel));
        QVERIFY(!texts.contains("---"));
        QVERIFY(texts.contains("4: Läuferin 4"));
        QString title;
        const QString pdf = pdfText(list, qy, &title);
        QCOMPARE(title, QStringLiteral("Ergebnisliste"));
        QVERIFY2(pdf.contains(squeezed(kugel)) && pdf.contains("(3V) 9,50 m")
                     && pdf.contains("0:55,10 min"),
                 qPrintable(pdf));
        // The limit is removed again so the screenshot shows every row, including the two without
        // a value.
        list.PlatzMax = 0;
        screenshot(list.Prepare(&qy), QStringLiteral("Ergebnisliste"));
    }

    // With the run's print choice on preview, the list opens in the preview window at the page
    // width, named in the status bar; the query is read again from its first row.
    void executeOpensThePreview()
    {
        jumpersAndRunners();
        db::Query &qy = *dmData->Qy;
        open(qy, disciplineSelect("Weit"));
        // The cursor is moved to the end, so the list can only show rows if it reads the query
        // again from the first row.
        qy.Last();
        PrintState.PrintPreview = true;
        QStringList texts;
        report::Preview::ZoomMode zoom = report::Preview::ZoomMode::Factor;
        QString status;
        bool maximised = false;
        // The handler runs when the modal window named frmPreviewFR opens. It records the prepared
        // texts, zoom, status text and window state, then rejects to close the window so Execute
        // can return.
        testsupport::ModalDriver::when(QStringLiteral("frmPreviewFR"), [&](QWidget *w) {
            auto *preview = static_cast<TfrmPreviewFR *>(w);
            texts = preparedTexts(preview->frxPreview1->report());
            zoom = preview->frxPreview1->zoomMode();
            status = preview->pnFormular->text();
            maximised = preview->windowState().testFlag(Qt::WindowMaximized);
            preview->reject();
        });
        TfrmQRErgebnislisteDisziplin list;
        list.ADisziplin = QStringLiteral("Weit");
        list.Execute(&qy);
        // True only if the registered handler actually ran, which means the preview did open.
        QVERIFY(testsupport::ModalDriver::allDone());
        QVERIFY(texts.contains("Adam, Vorname   (1)"));
        QCOMPARE(zoom, report::Preview::ZoomMode::PageWidth);
        QCOMPARE(status, QStringLiteral("Formular:  Ergebnisliste Einzeldisziplin"));
        QVERIFY(maximised);
        // The global preview pointer is cleared once the window closes.
        QVERIFY(!frmPreviewFR);
    }

    void directPrintGoesToThePrinter()
    {
        jumpersAndRunners();
        db::Query &qy = *dmData->Qy;
        open(qy, disciplineSelect("Weit"));
        TfrmQRErgebnislisteDisziplin list;
        list.ADisziplin = QStringLiteral("Weit");
        QTemporaryDir dir;
        // The printer writes a PDF instead of printing, which lets the test check that pages were
        // sent.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("druck.pdf"));
        QVERIFY(list.Print(&qy, printer));
        // A size over 1000 bytes is taken as evidence that real page content was written, not just
        // an empty file.
        QVERIFY(QFileInfo(dir.filePath("druck.pdf")).size() > 1000);
    }

    // A list printed without a preview goes to the queue without a dialog: a queue that takes
    // no jobs, no printer at all, or a print service that does not answer, is said before
    // anything is sent, as from the preview.
    void directPrintSaysWhatTheQueueDid_data()
    {
        using Queue = testsupport::PrintQueues::Queue;
        QTest::addColumn<Queue>("queue");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        // Queue is the state the fake print system takes; kind is the kind of dialog the scripted
        // UI must record, and said is the start of its instruction text.
        QTest::newRow("refusing") << Queue::Refusing << "task"
                                  << "Der Drucker nimmt keine Druckaufträge an";
        QTest::newRow("no printer") << Queue::None << "yesno"
                                    << "Es ist kein Drucker eingerichtet. ";
        QTest::newRow("service down") << Queue::Down << "yesno"
                                      << "Der Druckdienst des Systems antwortet nicht. ";
        QTest::newRow("service stops before sending") << Queue::DownBeforeSend << "task"
                                                      << "Der Druckdienst antwortet nicht";
    }
    void directPrintSaysWhatTheQueueDid()
    {
        QFETCH(testsupport::PrintQueues::Queue, queue);
        QFETCH(QString, kind);
        QFETCH(QString, said);
        jumpersAndRunners();
        db::Query &qy = *dmData->Qy;
        open(qy, disciplineSelect("Weit"));
        // The fake queues stay in place until the end of the test, and received() reports whether
        // any job reached them.
        testsupport::PrintQueues queues(queue);
        TfrmQRErgebnislisteDisziplin list;
        list.ADisziplin = QStringLiteral("Weit");
        ui->clear();
        // This declines the offer to write a PDF instead, so Print must return false without
        // producing output.
        ui->answer(false); // no PDF instead
        QVERIFY(!list.Print(&qy));
        QVERIFY(!queues.received());
        const auto *shown = ui->last(kind);
        QVERIFY(shown);
        // Only the start is compared, because the instruction goes on past these words; the
        // trailing space in two of the data rows marks where further text follows.
        QVERIFY2(shown->instruction.startsWith(said), qPrintable(shown->instruction));
        QVERIFY(!ui->last("message")); // not also "Die Liste konnte nicht gedruckt werden."
    }
};

PISTO_TEST_MAIN(TestQRErgebnislisten)
#include "test_qrergebnislisten.moc"
