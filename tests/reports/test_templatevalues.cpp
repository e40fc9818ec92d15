// Every built-in template previewed over the sample competition prints the competition's and
// the participants' values through the report variables. With PISTO_SCREENSHOT_DIR set, the
// first page of each is written there as a PNG.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/report/Designer.h"
#include "platform/report/Preview.h"
#include "platform/report/Renderer.h"
#include "reports/PreviewFR.h"
#include "reports/PrintState.h"
#include "storage/Data.h"
#include "support/Clock.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/ReportItems.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <algorithm>

namespace {

// The selections of the print jobs over the sample competition. The certificates' places
// follow the shared-place rule (one more than the number of better values), as the certificate
// run numbers them.
const char *const kAllRows = "SELECT * FROM wettkampfdaten ORDER BY Wettkampfklasse, Name, Vorname";
// A jump counts as better when it is strictly longer, so the place is the number of longer jumps
// plus one; distances 4,20, 4,20 and 3,90 give places 1, 1 and 3. Rows without a jump are left
// out, and equal distances are ordered by start number.
const char *const kJumpRows =
    "SELECT *, DWeit_W AS Leistung, (SELECT COUNT(*) FROM wettkampfdaten b WHERE b.DWeit_W > a.DWeit_W) + 1 "
    "AS Platz FROM wettkampfdaten a WHERE DWeit_W IS NOT NULL ORDER BY Leistung DESC, Startnummer";
// For the sprint a smaller time is better, so the subquery counts strictly smaller times and the
// rows are ordered ascending; times 7,4, 7,6 and 7,6 give places 1, 2 and 2.
const char *const kRunRows =
    "SELECT *, D50m_W AS Leistung, (SELECT COUNT(*) FROM wettkampfdaten b WHERE b.D50m_W < a.D50m_W) + 1 "
    "AS Platz FROM wettkampfdaten a WHERE D50m_W IS NOT NULL ORDER BY Leistung, Startnummer";
// The same rule applied to the points sum, best first. Equal sums have no second sort key here, so
// the database decides their order among each other.
const char *const kPointsRows =
    "SELECT *, SUMPunkte AS Leistung, (SELECT COUNT(*) FROM wettkampfdaten b WHERE b.SUMPunkte > a.SUMPunkte) "
    "+ 1 AS Platz FROM wettkampfdaten a WHERE SUMPunkte IS NOT NULL ORDER BY SUMPunkte DESC";
// Builds the columns the badge list reads, straight from the sample data. The badge is the start
// number modulo 4, so start number 7 gives 3. The points difference is the sum minus 1500, so 1720
// points give 220. Rows are sorted by badge, then by name.
const char *const kBadgeRows =
    "SELECT Name || ', ' || Vorname AS NameVorname, Jahrgang, Verein, Altersgruppe, "
    "Startnummer % 4 AS Abzeichen, 3 AS WK, SUMPunkte AS PSUM, SUMPunkte - 1500 AS PDiff "
    "FROM wettkampfdaten WHERE SUMPunkte IS NOT NULL ORDER BY Startnummer % 4, Name";

// Keeps the text of each Text item in item order and skips every other kind, such as pictures. The
// checks below search these strings rather than the painted page.
QStringList pageTexts(const report::PreparedPage &page)
{
    QStringList texts;
    for (const report::PreparedItem &item : page.items)
        if (item.kind == report::ItemKind::Text)
            texts << item.text;
    return texts;
}

} // namespace

// The fixtures created in initTestCase serve all test functions and are released in
// cleanupTestCase in the reverse order of their creation.
class TestTemplateValues : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> m_ui;
    // Opens the sample competition that every test function prints from.
    std::unique_ptr<testsupport::DataFixture> m_fx;
    // Holds the day fixed for the whole test case, so the date texts expected below do not depend
    // on when the tests run.
    std::unique_ptr<testsupport::FixedClock> m_clock;

private Q_SLOTS:
    // The model is initialised before the sample data is created and opened. The points computed
    // by DBCalcNew are needed by kPointsRows and kBadgeRows, which drop rows whose SUMPunkte is
    // null.
    void initTestCase()
    {
        m_ui = std::make_unique<testsupport::ScriptedUi>();
        m_clock = std::make_unique<testsupport::FixedClock>(2025, 6, 12);
        m_fx = std::make_unique<testsupport::DataFixture>();
        InitializeCompetitionModel();
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(m_fx->open(QStringLiteral("Musterdaten")));
        // The sample's results with their points, as after a recalculation.
        dmData->DBCalcNew();
        Prog->PVersion = QStringLiteral("1.13.0.1");
    }
    // The fixture is closed before the model is finalised; the clock and the scripted UI go last.
    void cleanupTestCase()
    {
        m_fx.reset();
        FinalizeCompetitionModel();
        m_clock.reset();
        m_ui.reset();
    }
    // Each test function and each data row starts from a fresh print state, so the filter, class
    // header and discipline set by one row do not carry over into the next.
    void init() { PrintState.reset(); }

    // A row names its template either as a file below the template folder or, when the file is
    // empty, as a built-in resource alone. Some rows give both. The discipline becomes the print
    // discipline code, and "<Mehrkampf>" is the code used for the all-round certificates.
    void templates_data()
    {
        QTest::addColumn<QString>("file");     // below the competition's template folder
        QTest::addColumn<QString>("resource"); // built-in template when there is no file
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("discipline");
        QTest::addColumn<QStringList>("expected"); // texts the first page must show

        const QString vorbereitung = QStringLiteral("Wettkampfvorbereitung/");
        // The texts every list's heading must show: the competition's title, its organiser and the
        // date.
        const QStringList heading{"Sportfest der Goethe-Schule", "Goethe-Schule", "12.06.2025"};
        QTest::newRow("Meldeliste")
            << vorbereitung + "Meldeliste.fr3"
            << "FR3_Meldeliste" << kAllRows << ""
            << heading + QStringList{"[W U12]", "50m, Weit, Ball80", "VLK Pistomatikum"};
        QTest::newRow("Teilnehmerliste") << vorbereitung + "Teilnehmerliste.fr3"
                                         << "FR3_Teilnehmerliste" << kAllRows << ""
                                         << heading + QStringList{"[W U12]", "Goethe-Schule"};
        QTest::newRow("Wettkampfliste") << vorbereitung + "Wettkampfliste Einzeldisziplin.fr3"
                                        << "FR3_Wettkampfliste" << kAllRows << "" << heading;
        QTest::newRow("Wettkampfkarte")
            << vorbereitung + "Wettkampfkarte.fr3"
            << "FR3_Wettkampfkarte" << kAllRows << ""
            << QStringList{"Sportfest der Goethe-Schule", "50 m Sprint [sec]", "Weitsprung [m]"};
        // These three cards have an empty resource, so only their files are previewed.
        for (const char *card :
             {"Wettkampfkarte Mehrkampf DIN A5 1x6", "Wettkampfkarte Mehrkampf DIN A4 2x6",
              "Wettkampfkarte Mehrkampf DIN A4 1x10"})
            QTest::newRow(card) << vorbereitung + QString::fromUtf8(card) + ".fr3"
                                << "" << kAllRows << ""
                                << QStringList{"Sportfest der Goethe-Schule", "50 m Sprint [sec]",
                                               "Weitsprung [m]"};
        // The badge list has no file; its empty path makes prepareReport fall back on the
        // resource.
        QTest::newRow("Abzeichen") << ""
                                   << "FR3_Liste_DLVMKAbzeichen" << kBadgeRows << ""
                                   << heading + QStringList{"GOLD", "(3-Kampf)"};
        // Only fragments of the formatted distance are expected, namely its decimal comma and the
        // unit after two spaces, rather than one fixed value.
        QTest::newRow("Urkunde Einzeldisziplin Weit")
            << "Urkunden/Urkunde DIN A4 Einzeldisziplin.fr3"
            << "" << kJumpRows << "Weit" << QStringList{"Goethe-Schule", "Weitsprung", ",", "  m"};
        // The first row of kRunRows is the fastest time, so "7,4  sec" is the sample's best sprint
        // printed with a decimal comma.
        QTest::newRow("Urkunde Einzeldisziplin 50m")
            << "Urkunden/Urkunde DIN A4 Einzeldisziplin.fr3"
            << "" << kRunRows << "50m" << QStringList{"Goethe-Schule", "50 m Sprint", "7,4  sec"};
        QTest::newRow("Urkunde Mehrkampf")
            << "Urkunden/Urkunde DIN A4 Mehrkampf.fr3"
            << "" << kPointsRows << "<Mehrkampf>"
            << QStringList{"Goethe-Schule", "1. Platz", "Weitsprung: "};
        QTest::newRow("Urkunde DIN A5")
            << "Urkunden/Urkunde DIN A5.fr3"
            << "" << kPointsRows << "<Mehrkampf>" << QStringList{"Goethe-Schule"};
        QTest::newRow("Teilnehmerurkunde")
            << "Urkunden/Teilnehmerurkunde.fr3"
            << "" << kPointsRows << "<Mehrkampf>" << QStringList{"Goethe-Schule"};
    }
    // Sets the print state, opens the row selection, prepares the report through the preview form,
    // and then searches the first page's texts.
    void templates()
    {
        QFETCH(QString, file);
        QFETCH(QString, resource);
        QFETCH(QString, select);
        QFETCH(QString, discipline);
        QFETCH(QStringList, expected);

        // With the class header on, the filter text "[W U12]" is what the list rows above expect
        // to find printed.
        PrintState.ShowClassHeader = true;
        PrintState.PrintFilter = QStringLiteral("[W U12]");
        PrintState.PrintDisciplineCode = discipline;
        db::Query qy(&dmData->DataBase);
        qy.setSQL(select);
        qy.Open();
        // With an empty selection no participant would be printed, and the first-name check below
        // would have nothing to compare.
        QVERIFY(qy.RecordCount() > 0);
        // An empty file keeps the path empty so that only the resource is used. A named file must
        // exist, and its path is shown if it does not.
        const QString path = file.isEmpty() ? QString() : Prog->TemplateDir() + file;
        QVERIFY2(path.isEmpty() || QFileInfo(path).isFile(), qPrintable(path));

        TfrmPreviewFR w;
        QVERIFY(w.prepareReport(path, resource, &qy));
        const report::PreparedReport &prepared = w.frxPreview1->report();
        QVERIFY(prepared.pageCount() > 0);
        const QStringList texts = pageTexts(prepared.pages.front());
        const QString all = texts.join(QLatin1Char('\n'));
        // The first participant printed is the first row of the selection.
        qy.First();
        // The badge list's selection has no Name column, only NameVorname built as "Name,
        // Vorname", so that column is looked for instead.
        const QString firstName =
            qy.FieldByName(resource == QLatin1String("FR3_Liste_DLVMKAbzeichen")
                               ? QStringLiteral("NameVorname")
                               : QStringLiteral("Name"))
                .AsString();
        QVERIFY2(all.contains(firstName),
                 qPrintable(firstName + QStringLiteral(" fehlt in:\n") + all));
        for (const QString &e : expected)
            QVERIFY2(all.contains(e), qPrintable(e + QStringLiteral(" fehlt in:\n") + all));
        // No text of the page still shows a variable's name.
        for (const QString &t : texts)
            QVERIFY2(!t.contains(QLatin1String("[Teilnehmer."))
                         && !t.contains(QLatin1String("[Wettkampf.")),
                     qPrintable(t));

        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            const report::PreparedPage &page = prepared.pages.front();
            // At 4 pixels per mm an A4 page of 210 × 297 mm becomes an image of 840 × 1188 pixels,
            // which is about 101.6 dpi.
            const double scale = 4.0; // pixels per mm, about 100 dpi
            QImage image(QSize(int(page.sizeMm.width() * scale), int(page.sizeMm.height() * scale)),
                         QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            report::Renderer::paintPage(painter, page, QRectF(QPointF(0, 0), image.size()), true);
            painter.end();
            // The folder is created if it is missing. Each file is named after the data tag, for
            // example template_Meldeliste.png.
            QDir().mkpath(dir);
            QVERIFY(image.save(QDir(dir).filePath(
                QStringLiteral("template_%1.png").arg(QTest::currentDataTag()))));
        }
    }

    // Without a venue and an organiser, the built-in templates print the date alone: no text
    // begins with the comma or the dash that would join them.
    void dateAloneWithoutVenue_data() { templates_data(); }
    // Reuses the rows of templates. The venue and organiser are saved first, and the scope guard
    // puts them back even when a QVERIFY returns early, so later tests print the sample's values
    // again.
    void dateAloneWithoutVenue()
    {
        QFETCH(QString, file);
        QFETCH(QString, resource);
        QFETCH(QString, select);
        QFETCH(QString, discipline);
        const QString ort = Competition->VAOrt, name = Competition->VAName;
        const auto restore = qScopeGuard([&] {
            Competition->VAOrt = ort;
            Competition->VAName = name;
        });
        Competition->VAOrt.clear();
        Competition->VAName.clear();
        // The filter and class header keep the defaults restored by init; only the discipline is
        // set.
        PrintState.PrintDisciplineCode = discipline;
        db::Query qy(&dmData->DataBase);
        qy.setSQL(select);
        qy.Open();
        const QString path = file.isEmpty() ? QString() : Prog->TemplateDir() + file;
        TfrmPreviewFR w;
        QVERIFY(w.prepareReport(path, resource, &qy));
        const QStringList texts = pageTexts(w.frxPreview1->report().pages.front());
        // Each text is checked for a leading comma, a leading dash with a space, or a leading
        // space. Each of these would show where an empty venue or organiser was joined to the
        // date.
        for (const QString &t : texts)
            QVERIFY2(!t.startsWith(QLatin1Char(',')) && !t.startsWith(QStringLiteral("– "))
                         && !t.startsWith(QLatin1Char(' ')),
                     qPrintable(t));
        // QStringList::contains compares whole strings, so the date must be a text of its own and
        // not merely part of a longer one.
        const QString date = QStringLiteral("12.06.2025");
        QVERIFY2(texts.contains(date), qPrintable(texts.join(QLatin1Char('\n'))));
    }

    // The longest texts: a long competition name, organiser and town, every participant with a
    // name and first name of 40 letters, a club of 60 and a class of 20. Every text of the first
    // page shows whole or ends in "…" inside its own box; none runs into another. The changes
    // are rolled back afterwards. With PISTO_SCREENSHOT_DIR set, the page is written there.
    void longestTextsShowWhole_data() { templates_data(); }
    void longestTextsShowWhole()
    {
        QFETCH(QString, file);
        QFETCH(QString, resource);
        QFETCH(QString, select);
        QFETCH(QString, discipline);
        const QString ort = Competition->VAOrt, name = Competition->VAName,
                      title = Competition->Bezeichnung;
        const auto restore = qScopeGuard([&] {
            Competition->VAOrt = ort;
            Competition->VAName = name;
            Competition->Bezeichnung = title;
        });
        // The competition's own texts are replaced here; the participants' texts are replaced by
        // the UPDATE below.
        Competition->Bezeichnung = QStringLiteral(
            "Kreis-Kinder- und Jugendsportspiele der Grund- und Oberschulen Süd-Ost 2025 in Großröhrsdorf");
        Competition->VAName = QStringLiteral("Schulsportgemeinschaft Großröhrsdorf-Weißbach e. V.");
        Competition->VAOrt = QStringLiteral("Großröhrsdorf-Weißbach im Landkreis Bautzen");
        PrintState.PrintDisciplineCode = discipline;
        PrintState.PrintFilter =
            QStringLiteral("nach Wettkampfklasse [Mädchen U14 Staffel] [Sportgemeinschaft "
                           "Großröhrsdorf-Weißbach-Bretnig-Hauswalde] [Riege 12]");
        db::Transaction undo(dmData->DataBase);
        // The constant prefix is 41 characters long, so cutting at 40 leaves none of the original
        // name: every participant gets the same name. The query is opened after the UPDATE so that
        // it reads the changed rows.
        dmData->DataBase.exec(QStringLiteral(
            "UPDATE wettkampfdaten SET Name=substr('Müller-Lüdenscheidt-Schwanenberg von Hohe' || Name, 1, 40), "
            "Vorname='Anna-Katharina Maximiliane Sophie Louisa', "
            "Verein='Sportgemeinschaft Großröhrsdorf-Weißbach-Bretnig-Hauswalde', "
            "Wettkampfklasse='Mädchen U14 Staffel'"));
        db::Query qy(&dmData->DataBase);
        qy.setSQL(select);
        qy.Open();
        const QString path = file.isEmpty() ? QString() : Prog->TemplateDir() + file;
        TfrmPreviewFR w;
        QVERIFY(w.prepareReport(path, resource, &qy));
        const report::PreparedPage &page = w.frxPreview1->report().pages.front();
        // Each text that breaks the rule is listed, and the list is joined into the failure
        // message.
        const QStringList faults = testsupport::textsNotShownWhole(page);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        // A card's class is what the officials sort the cards by: it shrinks rather than losing
        // its age band to the "…".
        if (file.contains(QLatin1String("Wettkampfkarte"))) {
            const bool whole = std::any_of(
                page.items.begin(), page.items.end(), [](const report::PreparedItem &it) {
                    return it.text == QStringLiteral("Mädchen U14 Staffel");
                });
            QVERIFY(whole);
        }
        // This page image is made from an exported PDF, whereas templates paints its page with the
        // Renderer.
        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            const QString pdf =
                QDir(dir).filePath(QStringLiteral("lang_%1.pdf").arg(QTest::currentDataTag()));
            QVERIFY(report::exportPdf(w.frxPreview1->report(), pdf, QStringLiteral("Test")));
            QVERIFY(testsupport::pdfPageToScreenshot(
                pdf, QStringLiteral("lang_%1").arg(QTest::currentDataTag())));
        }
    }

    // The designer opened on a template previews it with the open competition: its settings, the
    // run's print choices and its participants, here on a certificate restyled in the designer.
    void designerPreviewShowsTheCompetition()
    {
        // The single-shot lambda runs on the next pass of the event loop, which happens inside
        // executeEdit while the designer is open. It finds the designer, restyles the certificate,
        // previews it, undoes every change and closes the designer, and only then does executeEdit
        // return to the checks below.
        PrintState.PrintDisciplineCode = QStringLiteral("Weit");
        db::Query first(&dmData->DataBase);
        // A single query returns the first participant by start number together with the total
        // number of participants, computed by the subquery.
        first.setSQL(
            QStringLiteral("SELECT Vorname, Name, (SELECT COUNT(*) FROM wettkampfdaten) AS n "
                           "FROM wettkampfdaten ORDER BY Startnummer LIMIT 1"));
        first.Open();
        const QString firstName = first.FieldByName(QStringLiteral("Vorname")).AsString()
                                  + QLatin1Char(' ')
                                  + first.FieldByName(QStringLiteral("Name")).AsString();
        const int participants = first.FieldByName(QStringLiteral("n")).AsInteger();
        QStringList texts;
        // Stays -1 if the lambda never found a visible designer, so the page comparison below
        // fails in that case.
        int pages = -1;
        QTimer::singleShot(0, this, [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<report::Designer *>(top); d && d->isVisible()) {
                    report::DesignerModel *m = d->model();
                    // Memo1 and Memo13 are looked up by their names in the opened template.
                    m->changeItem(m->findItem(QStringLiteral("Memo1")),
                                  [](report::Item &i) { i.color = QColor(0x8b, 0, 0); });
                    m->changeItem(m->findItem(QStringLiteral("Memo13")), [](report::Item &i) {
                        i.fill = QColor(0xff, 0xf4, 0xd6);
                        i.frame.setAll(true);
                        i.frame.color = QColor(0x8b, 0, 0);
                    });
                    // A plain 240 × 120 image is encoded as PNG in memory and inserted into the
                    // Teilnehmer band as a picture.
                    QImage logo(240, 120, QImage::Format_RGB32);
                    logo.fill(QColor(0, 110, 60));
                    QByteArray png;
                    QBuffer buf(&png);
                    buf.open(QIODevice::WriteOnly);
                    logo.save(&buf, "PNG");
                    const report::ItemRef pic = m->insertPicture(
                        m->findBand(QStringLiteral("Teilnehmer")), QPointF(8, 5), png);
                    QVERIFY(pic.isValid());
                    // prepareSample runs while the edits are still in place, so the preview shows
                    // the restyled certificate.
                    const report::PreparedReport r = d->prepareSample();
                    pages = r.pageCount();
                    texts = pageTexts(r.pages.front());
                    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
                    if (!dir.isEmpty()) {
                        const report::PreparedPage &page = r.pages.front();
                        QImage image(
                            QSize(int(page.sizeMm.width() * 4), int(page.sizeMm.height() * 4)),
                            QImage::Format_RGB32);
                        image.fill(Qt::white);
                        QPainter painter(&image);
                        report::Renderer::paintPage(painter, page,
                                                    QRectF(QPointF(0, 0), image.size()), true);
                        painter.end();
                        image.save(
                            QDir(dir).filePath(QStringLiteral("designer-preview-certificate.png")));
                    }
                    // Calls undo until it returns false, which takes back every change made above,
                    // including the picture, before the designer closes.
                    while (m->undo()) {
                    }
                    d->close();
                }
        });
        TfrmPreviewFR w;
        w.executeEdit(Prog->TemplateDir()
                      + QStringLiteral("Urkunden/Urkunde DIN A4 Einzeldisziplin.fr3"));
        // With 55 participants this expects 40 pages; with 12 participants it expects 12.
        QCOMPARE(pages,
                 std::min(participants, 40)); // one certificate each, up to the preview's rows
        const QString all = texts.join(QLatin1Char('\n'));
        for (const QString &e :
             {QStringLiteral("Sportfest der Goethe-Schule"), QStringLiteral("Weitsprung"),
              QStringLiteral("Goethe-Schule"), firstName})
            QVERIFY2(all.contains(e), qPrintable(e + QStringLiteral(" fehlt in:\n") + all));
        QVERIFY2(!all.contains(QLatin1String("Name 1")), qPrintable(all)); // no sample placeholder
    }
};

PISTO_TEST_MAIN(TestTemplateValues)
#include "test_templatevalues.moc"
