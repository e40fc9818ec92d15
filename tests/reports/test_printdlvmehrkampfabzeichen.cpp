// The multi-event badge evaluation's print job: two participants evaluated against the badge
// table with sums, levels and margins worked out by hand (alternatives counted by their best,
// exact limits, one point short, no row of the table for an event count, sets not complete),
// the list's order, the built-in template's page and its PDF, the whole job into the report window, and that the
// memory table is gone after every path: the report, nobody with a badge, and an error midway.
// With PISTO_SCREENSHOT_DIR set, the first page of the PDF is written there as a PNG.

#include "competition/vlWettkampf.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/report/Preview.h"
#include "platform/report/Renderer.h"
#include "reports/PreviewFR.h"
#include "reports/PrintDLVMehrkampfabzeichen.h"
#include "reports/PrintMemoryTable.h"
#include "reports/PrintState.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ReportItems.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::ModalDriver;

// Appends a participant with the given points per discipline code, each discipline done (a
// value above 0, whatever its points).
int add(const QString &name, const QString &sex, int age, const QMap<QString, int> &points,
        bool absent = false, bool ohneWertung = false)
{
    const int nr = testsupport::appendParticipant(
        name, sex, age, {}, sex + QString::number(age), [&](db::Table &t) {
            t.FieldByName(QStringLiteral("Verein")).SetAsString(QStringLiteral("TV Musterstadt"));
            t.FieldByName(QStringLiteral("MAbwesend")).SetAsBoolean(absent);
            t.FieldByName(QStringLiteral("MOhneWertung")).SetAsBoolean(ohneWertung);
        });
    for (auto it = points.begin(); it != points.end(); ++it)
        dmData->DataBase.exec(
            QStringLiteral("UPDATE wettkampfdaten SET \"%1\"=%2, \"%4\"=0.001 WHERE Startnummer=%3")
                .arg(DisciplineColumn(it.key(), DisciplineField::Points))
                .arg(it.value())
                .arg(nr)
                .arg(DisciplineColumn(it.key(), DisciplineField::Value)));
    return nr;
}

// Anna, W16. 3 events (100m, Weit, Kugel; 650/850/1100): 400+450+300 = 1150, gold, +50.
// 4 events (100m, Weit, Hoch, Kugel; 950/1150/1350): 1150 + Hoch 0 = 1150, silver exactly, -200.
// 7 events (gold 2400): Weit+Kugel = 750, below bronze 1700, -1650. 5 and 10 events: no row
// for her, PSUM -1.
//
// Max, M40. 3 events (75m/100m, Weit/Hoch, Kugel; 675/850/1000): 350 (100m beats 75m's 300) +
// 280 (Hoch beats Weit's 250) + 220 = 850, silver exactly, -150. 5 events (Weit, Speer, 200m,
// Diskus, 1500m; 1100/1300/1700): 250+300+200+250+99 = 1099, one short of bronze, -601.
// 10 events (2000/2300/2900): 350+250+220+280+300 (400m)+200 (110mHü)+250+100 (Stab)+300+99 =
// 2349, silver, -551. 4 and 7 events: no row for him.
void twoParticipants()
{
    add("Anna", "W", 16, {{"100m", 400}, {"Weit", 450}, {"Kugel", 300}, {"Hoch", 0}});
    add("Max", "M", 40,
        {{"75m", 300},
         {"100m", 350},
         {"Weit", 250},
         {"Hoch", 280},
         {"Kugel", 220},
         {"Speer", 300},
         {"200m", 200},
         {"Diskus", 250},
         {"1500m", 99},
         {"400m", 300},
         {"110mHü", 200},
         {"Stab", 100}});
    // Enough points for gold, but never evaluated.
    add("Abwesend", "W", 16, {{"100m", 900}, {"Weit", 900}, {"Kugel", 900}}, true);
    add("OhneWertung", "W", 16, {{"100m", 900}, {"Weit", 900}, {"Kugel", 900}}, false, true);
}

// "Name|WK|PSUM|PDiff|Abzeichen" of each row of the query, in its order.
QStringList rowsOf(db::Query &qy)
{
    QStringList out;
    for (qy.First(); !qy.Eof(); qy.Next())
        out << QStringList{qy.FieldByName("NameVorname").AsString(),
                           qy.FieldByName("WK").AsString(), qy.FieldByName("PSUM").AsString(),
                           qy.FieldByName("PDiff").AsString(),
                           qy.FieldByName("Abzeichen").AsString()}
                   .join(QLatin1Char('|'));
    return out;
}

bool memoryTableExists()
{
    return TPrintMemoryTable::Exists(dmData->DataBase);
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

} // namespace

class TestPrintDLVMehrkampfabzeichen : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    std::unique_ptr<testsupport::DataFixture> fx;

private Q_SLOTS:
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
        QVERIFY(BadgeTable);
    }
    void init()
    {
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        Competition->Bezeichnung = QStringLiteral("Sportfest 2025");
        Competition->VAName = QStringLiteral("Goethe-Schule");
        PrintState.reset();
        twoParticipants();
    }
    void cleanup()
    {
        fx.reset();
        ui.reset();
    }

    void evaluation()
    {
        db::Query &qy = *dmData->Qy;
        QStringList passes;
        auto table = SelectDLVMehrkampfabzeichen(qy, [&](const QString &t) { passes << t; });
        QCOMPARE(passes,
                 QStringList({"Berechnung 3-Kampf", "Berechnung 4-Kampf", "Berechnung 5-Kampf",
                              "Berechnung 7-Kampf", "Berechnung 10-Kampf"}));
        // Gold before silver; within silver 10 events before 4 before 3; within 3 events the sex
        // code, then the margin.
        QCOMPARE(rowsOf(qy),
                 QStringList({"Anna, Vorname|3|1150|50|1", "Max, Vorname|10|2349|-551|2",
                              "Anna, Vorname|4|1150|-200|2", "Max, Vorname|3|850|-150|2"}));
        // Five rows per participant evaluated, the absent and the one without scoring not at all.
        db::Query all(&dmData->DataBase);
        all.setSQL("SELECT * FROM " + TPrintMemoryTable::Name + " ORDER BY Startnummer, WK");
        all.Open();
        QCOMPARE(rowsOf(all),
                 QStringList({"Anna, Vorname|3|1150|50|1", "Anna, Vorname|4|1150|-200|2",
                              "Anna, Vorname|5|-1|-1|0", "Anna, Vorname|7|750|-1650|0",
                              "Anna, Vorname|10|-1|-1|0", "Max, Vorname|3|850|-150|2",
                              "Max, Vorname|4|-1|-1|0", "Max, Vorname|5|1099|-601|0",
                              "Max, Vorname|7|-1|-1|0", "Max, Vorname|10|2349|-551|2"}));
        all.Close();

        // The built-in template over the rows, and its PDF.
        TfrmPreviewFR w;
        QVERIFY(w.prepareReport(QString(), DLVMehrkampfabzeichenTemplate, &qy));
        const QStringList texts = testsupport::preparedTexts(w.frxPreview1->report());
        for (const QString &s : QStringList{"Auswertung DLV-Mehrkampfabzeichen",
                                            "Mehrkampfabzeichen GOLD", "Mehrkampfabzeichen SILBER",
                                            "(+50)", "(-551)", "(10-Kampf)", "2349", "W16"})
            QVERIFY2(texts.contains(s), qPrintable(s + " fehlt in " + texts.join(" / ")));
        QVERIFY(!texts.contains("Mehrkampfabzeichen BRONZE"));
        QTemporaryDir dir;
        const QString pdf = dir.filePath("Mehrkampfabzeichen.pdf");
        QVERIFY(report::exportPdf(w.frxPreview1->report(), pdf, QStringLiteral("Test")));
        const QString text = pdfText(pdf);
        for (const QString &s :
             QStringList{"Mehrkampfabzeichen GOLD", "Anna, Vorname", "(3-Kampf) 1150 (+50)",
                         "(4-Kampf) 1150 (-200)", "(10-Kampf) 2349 (-551)"})
            QVERIFY2(text.contains(s), qPrintable(s + " fehlt in " + text));
        QVERIFY(testsupport::pdfPageToScreenshot(pdf, QStringLiteral("Mehrkampfabzeichen")));
        table.reset();
        QVERIFY(!memoryTableExists());
    }

    // A badge needs every event of its set: each item of the table's row done with a value
    // above 0 and a status below "n.a.", one alternative of an item being enough. "Lena" is
    // W16: 3 events 100m, Weit, Kugel (650/850/1100); "Olaf" M40: 75m/100m, Weit/Hoch, Kugel
    // (675/850/1000). Each entry is code=points/value/status.
    void incompleteSetsEarnNoBadge_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<int>("age");
        QTest::addColumn<QStringList>("done");
        QTest::addColumn<QString>("row"); // PSUM|Abzeichen of the 3-event row
        QTest::newRow("only the 100m") << "W" << 16 << QStringList{"100m=906/0.0001/0"} << "906|0";
        QTest::newRow("all three")
            << "W" << 16 << QStringList{"100m=400/0.0001/0", "Weit=450/4.1/0", "Kugel=300/8.2/0"}
            << "1150|1";
        QTest::newRow("shot put disqualified")
            << "W" << 16 << QStringList{"100m=400/0.0001/0", "Weit=450/4.1/0", "Kugel=300/8.2/7"}
            << "1150|0";
        QTest::newRow("shot put marked valid")
            << "W" << 16 << QStringList{"100m=400/0.0001/0", "Weit=450/4.1/0", "Kugel=300/8.2/1"}
            << "1150|1";
        QTest::newRow("shot put stored as 0")
            << "W" << 16 << QStringList{"100m=400/0.0001/0", "Weit=450/4.1/0", "Kugel=300/0/0"}
            << "1150|0";
        QTest::newRow("one alternative each")
            << "M" << 40 << QStringList{"100m=350/0.0001/0", "Hoch=280/1.4/0", "Kugel=220/9.5/0"}
            << "850|2";
        QTest::newRow("an item missing")
            << "M" << 40 << QStringList{"75m=500/0.0001/0", "100m=600/0.0001/0", "Kugel=400/9.5/0"}
            << "1000|0";
    }
    void incompleteSetsEarnNoBadge()
    {
        QFETCH(QString, sex);
        QFETCH(int, age);
        QFETCH(QStringList, done);
        QFETCH(QString, row);
        const int nr = testsupport::appendParticipant(QStringLiteral("Zander"), sex, age, {},
                                                      sex + QString::number(age));
        for (const QString &d : done) {
            const QString code = d.section(u'=', 0, 0);
            const QStringList v = d.section(u'=', 1).split(u'/');
            dmData->DataBase.exec(
                QStringLiteral("UPDATE wettkampfdaten SET \"%1\"=%2, \"%3\"=%4, \"%5\"=%6 "
                               "WHERE Startnummer=%7")
                    .arg(DisciplineColumn(code, DisciplineField::Points), v[0],
                         DisciplineColumn(code, DisciplineField::Value), v[1],
                         DisciplineColumn(code, DisciplineField::Status), v[2])
                    .arg(nr));
        }
        auto table = SelectDLVMehrkampfabzeichen(*dmData->Qy, {});
        db::Query q(&dmData->DataBase);
        q.setSQL("SELECT PSUM, Abzeichen FROM " + TPrintMemoryTable::Name
                 + " WHERE WK=3 AND Startnummer=" + QString::number(nr));
        q.Open();
        QVERIFY(!q.Eof());
        QCOMPARE(q.Fields(0).AsString() + u'|' + q.Fields(1).AsString(), row);
    }

    void jobShowsTheListInTheReportWindow()
    {
        PrintState.PrintTitle = QStringLiteral("Weit");
        PrintState.PrintFilter = QStringLiteral("[M14]");
        QStringList texts;
        bool tableDuringReport = false;
        ModalDriver::when(QStringLiteral("frmPreviewFR"), [&](QWidget *w) {
            auto *preview = static_cast<TfrmPreviewFR *>(w);
            tableDuringReport = memoryTableExists();
            texts = testsupport::preparedTexts(preview->frxPreview1->report());
            preview->reject();
        });
        PrintDLVMehrkampfabzeichen();
        QVERIFY(ModalDriver::allDone());
        QVERIFY(tableDuringReport);
        QVERIFY(texts.contains("Mehrkampfabzeichen GOLD"));
        QVERIFY(texts.contains("(-551)"));
        // The filter line of an earlier list does not show on this one.
        QVERIFY(!texts.contains("[M14]"));
        QVERIFY(PrintState.PrintTitle.isEmpty() && PrintState.PrintFilter.isEmpty());
        QCOMPARE(PrintState.LastTemplateGroup, QStringLiteral("Ergebnislisten"));
        QVERIFY(!memoryTableExists());
        QVERIFY(!dmData->Qy->Active());
        QVERIFY(!dmData->QYPrint->Active());
        QVERIFY(!frmPreviewFR);
    }

    // No badge reached gives the notice, an error while selecting is reported; neither opens the
    // report window, and neither leaves the table behind.
    void jobEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("kein Abzeichen") << "none";
        QTest::newRow("Fehler mittendrin") << "error";
    }
    void jobEnds()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("none"))
            // Anna without points; Max's 5 and 10 events far from bronze.
            for (const char *code : {"75m", "100m", "Weit", "Hoch", "Kugel"})
                dmData->DataBase.exec(QStringLiteral("UPDATE wettkampfdaten SET \"%1\"=0")
                                          .arg(DisciplineColumn(code, DisciplineField::Points)));
        else
            // The participant table lacks a column the evaluation reads: the memory table exists
            // by then.
            testsupport::dropParticipantColumn(DisciplineColumn("Kugel", DisciplineField::Points));
        bool opened = false;
        ModalDriver::when(
            QStringLiteral("frmPreviewFR"),
            [&](QWidget *w) {
                opened = true;
                static_cast<QDialog *>(w)->reject();
            },
            1500);
        PrintDLVMehrkampfabzeichen();
        QTest::qWait(1600);
        QVERIFY(!opened);
        const QList<testsupport::UiCall> tasks = ui->callsOf(QStringLiteral("task"));
        QCOMPARE(tasks.size(), 1);
        if (how == QLatin1String("none")) {
            QCOMPARE(tasks[0].content,
                     QStringLiteral(
                         "Es sind keine Teilnehmer mit entsprechenden Leistungen vorhanden."));
        } else {
            QCOMPARE(tasks[0].instruction, QStringLiteral("Fehler bei Auswahl der Druckdaten"));
            QVERIFY(!tasks[0].content.isEmpty());
        }
        QVERIFY(!memoryTableExists());
        QVERIFY(!dmData->Qy->Active());
    }
};

PISTO_TEST_MAIN(TestPrintDLVMehrkampfabzeichen)
#include "test_printdlvmehrkampfabzeichen.moc"
