// The overall result list's print job over a small competition: the rows it turns the
// participants into (one per entered discipline, absent participants and those without scoring
// left out, relay teams with their members), their order, the places shared per class and
// discipline, "---" for an entered discipline without a value, the implement weights in the
// group headers, the titles and the filter line for each choice, the whole job through its
// dialog into the preview and a PDF, and that the memory table is gone after every path: the
// report, a cancelled dialog, nothing selected, and an error midway. With PISTO_SCREENSHOT_DIR
// set, the first page of the PDF is written there as a PNG.

#include "competition/vlKlassen.h"
#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/report/Preview.h"
#include "platform/report/Renderer.h"
#include "reports/PreviewFR.h"
#include "reports/PrintErgebnislisteGesamt.h"
#include "reports/PrintMemoryTable.h"
#include "reports/PrintState.h"
#include "reports/QRErgebnislisten.h"
#include "reports/fPrintErgebnisliste.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ReportItems.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::ModalDriver;
using testsupport::secs;

struct Extra {
    QString verein;
    bool absent = false;
    bool ohneWertung = false;
    bool wg3 = false;
};

int add(const QString &name, const QString &sex, int age, const QStringList &codes,
        const QString &klasse, const Extra &x = Extra())
{
    return testsupport::appendParticipant(name, sex, age, codes, klasse, [&](db::Table &t) {
        t.FieldByName(QStringLiteral("Verein")).SetAsString(x.verein);
        t.FieldByName(QStringLiteral("MAbwesend")).SetAsBoolean(x.absent);
        t.FieldByName(QStringLiteral("MOhneWertung")).SetAsBoolean(x.ohneWertung);
        t.FieldByName(QStringLiteral("WG3")).SetAsBoolean(x.wg3);
    });
}

void result(int nr, const QString &code, double value, int attempts = 0, int status = 0)
{
    const DisciplineColumns c(code);
    dmData->DataBase.exec(QStringLiteral("UPDATE wettkampfdaten SET \"%1\"=%2, \"%3\"=%4, "
                                         "\"%5\"=%6 WHERE Startnummer=%7")
                              .arg(c.value)
                              .arg(value, 0, 'g', 17)
                              .arg(c.attempts)
                              .arg(attempts)
                              .arg(c.status)
                              .arg(status)
                              .arg(nr));
}

// M14: two share the 100 m and the long jump (by attempts in that order), one entered for the
// 100 m without a value, one absent, one without scoring, a relay team; W13: one shot putter.
// Adam and Carl are in scoring group 3.
void competition()
{
    const int adam = add("Adam", "M", 14, {"100m", "Weit", "Kugel"}, "M14",
                         {"TV Musterstadt", false, false, true});
    const int bernd = add("Bernd", "M", 14, {"100m", "Weit"}, "M14", {"SC Beispiel"});
    const int carl =
        add("Carl", "M", 14, {"100m", "Weit", "Kugel"}, "M14", {"", false, false, true});
    const int dora = add("Dora", "M", 14, {"100m", "Weit"}, "M14", {"", true});
    const int emil = add("Emil", "M", 14, {"Weit"}, "M14", {"", false, true});
    const int gina = add("Gina", "W", 13, {"Kugel"}, "W13", {"TV Musterstadt"});
    const int staffel =
        testsupport::appendParticipant("Staffel I", "M", 14, {"4x100m"}, "M14", [](db::Table &t) {
            t.FieldByName(QStringLiteral("MStaffel")).SetAsBoolean(true);
            for (int m = 1; m <= 4; ++m)
                t.FieldByName(QStringLiteral("N%1Name").arg(m))
                    .SetAsString(QStringLiteral("Läufer %1").arg(m));
        });
    result(adam, "100m", secs(12.34));
    result(bernd, "100m", secs(12.34));
    result(dora, "100m", secs(11.0));
    result(adam, "Weit", 5.20, 2);
    result(bernd, "Weit", 5.20, 1);
    result(carl, "Weit", 5.40, 1);
    result(dora, "Weit", 6.00);
    result(emil, "Weit", 6.10);
    result(adam, "Kugel", 9.0, 1);
    result(carl, "Kugel", 0, 0, 6); // gave up
    result(gina, "Kugel", 7.25, 1);
    result(staffel, "4x100m", secs(50.5));
}

// The rows as they print, "cell|cell|...", rows after the place limit left out.
QStringList shownRows(const TQRZeilen &rows)
{
    QStringList out;
    for (const TQRZeile &r : rows)
        if (r.shown)
            out << r.cells.join(QLatin1Char('|'));
    return out;
}

QString weightCaption(const QString &klasse, const QString &sex, int age)
{
    return klasse + QStringLiteral(" - ")
           + DisciplineCatalog->GetBezeichnung(QStringLiteral("Kugel")) + QLatin1Char(' ')
           + GetGewichtKugel(sex, age);
}

// Answers the job's dialog with the given texts and "Weiter", or cancels it.
void answerDialog(const QString &group, const QString &klasse, const QString &platz, bool go = true)
{
    ModalDriver::when(QStringLiteral("frmPrintErgebnislisteGesamt"), [=](QWidget *w) {
        auto *d = static_cast<TfrmPrintErgebnislisteGesamt *>(w);
        if (!go) {
            d->btnAbbrechen->click();
            return;
        }
        d->cbWertungsgruppe->setCurrentText(group);
        d->cbWettkampfklasse->setCurrentText(klasse);
        d->cbPlatzMax->setCurrentText(platz);
        d->btnWeiter->click();
    });
}

bool memoryTableExists()
{
    return TPrintMemoryTable::Exists(dmData->DataBase);
}

} // namespace

class TestPrintErgebnislisteGesamt : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    std::unique_ptr<testsupport::DataFixture> fx;

private Q_SLOTS:
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }
    void init()
    {
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        Competition->Bezeichnung = QStringLiteral("Sportfest 2025");
        Competition->VAName = QStringLiteral("Goethe-Schule");
        Competition->VAOrt = QString();
        Competition->Wettkampfdatum = os::fromQDate(QDate(2025, 6, 3));
        Competition->EMessung = true;
        Competition->GewichteDLV = true;
        Competition->WG3 = QStringLiteral("Klasse 8b");
        PrintState.reset();
        competition();
    }
    void cleanup()
    {
        fx.reset();
        ui.reset();
    }

    // All participants, all classes, no limit: the unpivoted rows in the list's order, then the
    // printed cells with places shared per class and discipline, and the group headers.
    void oneRowPerEnteredDiscipline()
    {
        // A table of that name left over from an earlier run gives way.
        dmData->DataBase.exec(QStringLiteral("CREATE TEMP TABLE TB_tmp (Alt INTEGER)"));
        db::Query &qy = *dmData->Qy;
        auto table = SelectErgebnislisteGesamt(qy, TErgebnislisteGesamtAuswahl());
        QStringList order;
        for (qy.First(); !qy.Eof(); qy.Next())
            order << QStringList{qy.FieldByName("Wettkampfklasse").AsString(),
                                 qy.FieldByName("Disziplin").AsString(),
                                 qy.FieldByName("NameVorname").AsString(),
                                 qy.FieldByName("M").AsString() + qy.FieldByName("W").AsString()}
                         .join(QLatin1Char('|'));
        QCOMPARE(order,
                 QStringList({"M14|100m|Adam, Vorname|TA", "M14|100m|Bernd, Vorname|TA",
                              "M14|100m|Carl, Vorname|TB", "M14|4x100m|Staffel I, (Staffel)|TA",
                              "M14|Kugel|Adam, Vorname|LA", "M14|Kugel|Carl, Vorname|LB",
                              "M14|Weit|Carl, Vorname|LA", "M14|Weit|Bernd, Vorname|LA",
                              "M14|Weit|Adam, Vorname|LA", "W13|Kugel|Gina, Vorname|LA"}));

        TfrmQRErgebnislisteGesamt list;
        SetupErgebnislisteGesamt(list, TErgebnislisteGesamtAuswahl());
        const TQRZeilen rows = list.Rows(&qy);
        QCOMPARE(
            shownRows(rows),
            QStringList({"1.|Adam, Vorname  (1)|2010|TV Musterstadt|12,34  sec",
                         "1.|Bernd, Vorname  (2)|2010|SC Beispiel|12,34  sec",
                         "|Carl, Vorname  (3)|2010||---",
                         "1.|Staffel I, (Staffel)  (7)|2010||0:50,50  min",
                         "1.|Adam, Vorname  (1)|2010|TV Musterstadt|9,00  m",
                         "|Carl, Vorname  (3)|2010||aufg", "1.|Carl, Vorname  (3)|2010||5,40  m",
                         "2.|Bernd, Vorname  (2)|2010|SC Beispiel|5,20  m",
                         "2.|Adam, Vorname  (1)|2010|TV Musterstadt|(2V)  5,20  m",
                         "1.|Gina, Vorname  (6)|2011|TV Musterstadt|7,25  m"}));
        QCOMPARE(rows[3].members,
                 QStringList({"1: Läufer 1", "2: Läufer 2", "3: Läufer 3", "4: Läufer 4"}));

        const QStringList texts = testsupport::preparedTexts(list.Prepare(&qy));
        QVERIFY(!GetGewichtKugel("M", 14).isEmpty());
        QVERIFY(GetGewichtKugel("M", 14) != GetGewichtKugel("W", 13));
        for (const QString &caption : {weightCaption("M14", "M", 14), weightCaption("W13", "W", 13),
                                       "M14 - " + DisciplineCatalog->GetBezeichnung("Weit")})
            QVERIFY2(texts.contains(caption),
                     qPrintable(caption + " fehlt in " + texts.join(" / ")));
        table.reset();
        QVERIFY(!memoryTableExists());
    }

    // A stored 0 or negative value, or a status from "n.a" on beside a stored value, is no
    // result: the row goes behind the results without a place, as one without a value does,
    // and shows its status text or "---"; status 1 "gültig" keeps its value.
    void storedZeroOrStatusIsNoValue()
    {
        const int hans = add("Hans", "M", 14, {"Weit"}, "M14");
        const int ida = add("Ida", "M", 14, {"Weit"}, "M14");
        const int jan = add("Jan", "M", 14, {"Weit"}, "M14");
        result(hans, "Weit", 7.00, 1, 7); // disq.
        result(ida, "Weit", -1.0);
        result(jan, "Weit", 5.30, 1, 1); // gültig
        TErgebnislisteGesamtAuswahl a;
        a.Wettkampfklasse = QStringLiteral("M14");
        db::Query &qy = *dmData->Qy;
        auto table = SelectErgebnislisteGesamt(qy, a);
        TfrmQRErgebnislisteGesamt list;
        SetupErgebnislisteGesamt(list, a);
        // The long jump is the class's last discipline.
        const QStringList rows = shownRows(list.Rows(&qy));
        QCOMPARE(rows.mid(rows.indexOf("1.|Carl, Vorname  (3)|2010||5,40  m")),
                 QStringList({"1.|Carl, Vorname  (3)|2010||5,40  m",
                              "2.|Jan, Vorname  (10)|2010||5,30  m",
                              "3.|Bernd, Vorname  (2)|2010|SC Beispiel|5,20  m",
                              "3.|Adam, Vorname  (1)|2010|TV Musterstadt|(2V)  5,20  m",
                              "|Ida, Vorname  (9)|2010||---", "|Hans, Vorname  (8)|2010||disq."}));
        table.reset();
    }

    // The choices of the dialog: which rows, the filter line (the band prints even when empty),
    // and the titles; the competition's town joins the date when there is one.
    void choices_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("klasse");
        QTest::addColumn<int>("platz");
        QTest::addColumn<QString>("ort");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("title2");
        QTest::addColumn<int>("shown");

        QTest::newRow("alle") << 0 << "<alle>" << 0 << ""
                              << ""
                              << "3.6.2025" << 10;
        QTest::newRow("Gruppe 3") << 3 << "<alle>" << 0 << "Musterstadt"
                                  << "[Klasse 8b]"
                                  << "3.6.2025 - Musterstadt" << 6;
        QTest::newRow("W13") << 0 << "W13" << 0 << ""
                             << "[W13]"
                             << "3.6.2025" << 1;
        QTest::newRow("M14 bis Platz 1") << 0 << "M14" << 1 << ""
                                         << "[M14] [Platz 1 bis 1]"
                                         << "3.6.2025" << 5;
        QTest::newRow("Gruppe 3, M14, bis Platz 3") << 3 << "M14" << 3 << ""
                                                    << "[Klasse 8b] [M14] [Platz 1 bis 3]"
                                                    << "3.6.2025" << 6;
    }
    void choices()
    {
        QFETCH(int, group);
        QFETCH(QString, klasse);
        QFETCH(int, platz);
        QFETCH(QString, ort);
        QFETCH(QString, filter);
        QFETCH(QString, title2);
        QFETCH(int, shown);
        Competition->VAOrt = ort;
        const TErgebnislisteGesamtAuswahl a{group, klasse, platz};
        db::Query &qy = *dmData->Qy;
        auto table = SelectErgebnislisteGesamt(qy, a);
        TfrmQRErgebnislisteGesamt list;
        SetupErgebnislisteGesamt(list, a);
        QCOMPARE(list.lbFilter, filter);
        QVERIFY(list.QRFilter);
        QCOMPARE(list.lbTitle1, QStringLiteral("Sportfest 2025"));
        QCOMPARE(list.lbName1, QStringLiteral("Goethe-Schule"));
        QCOMPARE(list.lbTitle2, title2);
        QCOMPARE(list.PlatzMax, platz);
        const QStringList printed = shownRows(list.Rows(&qy));
        QVERIFY2(printed.size() == shown, qPrintable(printed.join(" / ")));
        if (group == 3)
            for (const QString &row : printed)
                QVERIFY2(row.contains("Adam") || row.contains("Carl"), qPrintable(row));
    }

    // The whole job: the dialog, the preview with the list, and a PDF of what it shows.
    void jobShowsTheListInThePreview()
    {
        answerDialog(QStringLiteral("<Alle Teilnehmer>"), QStringLiteral("<alle>"),
                     QStringLiteral("<alle>"));
        QStringList texts;
        QString status;
        bool tableDuringPreview = false;
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("Ergebnisliste.pdf"));
        ModalDriver::when(QStringLiteral("frmPreviewFR"), [&](QWidget *w) {
            auto *preview = static_cast<TfrmPreviewFR *>(w);
            tableDuringPreview = memoryTableExists();
            texts = testsupport::preparedTexts(preview->frxPreview1->report());
            status = preview->pnFormular->text();
            report::exportPdf(preview->frxPreview1->report(), pdf, QStringLiteral("Test"));
            preview->reject();
        });
        PrintErgebnislisteGesamt();
        QVERIFY(ModalDriver::allDone());
        QVERIFY(tableDuringPreview);
        QCOMPARE(status, QStringLiteral("Formular:  Ergebnisliste"));
        QCOMPARE(texts.mid(0, 3), QStringList({"Sportfest 2025", "Goethe-Schule", "3.6.2025"}));
        QVERIFY(texts.contains(weightCaption("M14", "M", 14)));
        QVERIFY(texts.contains("---"));
        QCOMPARE(PrintState.LastTemplateGroup, QStringLiteral("Ergebnislisten"));
        QVERIFY(!memoryTableExists());
        QVERIFY(!dmData->Qy->Active());
        QVERIFY(!frmQRErgebnislisteGesamt);
        QVERIFY(!frmPrintErgebnislisteGesamt);

        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text =
            QString::fromUtf8(p.readAllStandardOutput())
                .replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        for (const QString &s :
             {QStringLiteral("Kugelstoß ") + GetGewichtKugel("M", 14),
              QStringLiteral("(2V) 5,20 m"), QStringLiteral("---"), QStringLiteral("4: Läufer 4")})
            QVERIFY2(text.contains(s), qPrintable(s + " fehlt in " + text));
        QVERIFY(testsupport::pdfPageToScreenshot(pdf, QStringLiteral("Ergebnisliste_Gesamt")));
    }

    // The job's other ends: nothing happens after cancelling, no row gives the notice, an error
    // while selecting is reported; none prints anything, and none leaves the table behind.
    void jobEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("content");
        QTest::newRow("abgebrochen") << "cancel"
                                     << "";
        QTest::newRow("keine Zeile")
            << "empty"
            << "Es sind keine Teilnehmer mit entsprechenden Leistungen vorhanden.";
        QTest::newRow("Fehler mittendrin") << "error"
                                           << "";
    }
    void jobEnds()
    {
        QFETCH(QString, how);
        QFETCH(QString, content);
        if (how == QLatin1String("error"))
            // A participant table without a column the job reads fails after the first
            // disciplines have been copied.
            testsupport::dropParticipantColumn(DisciplineColumn("Weit", DisciplineField::Attempts));
        answerDialog(how == QLatin1String("empty") ? QStringLiteral("Klasse 8b") : QString(),
                     how == QLatin1String("empty") ? QStringLiteral("W13") : QString(),
                     QStringLiteral("<alle>"), how != QLatin1String("cancel"));
        bool previewed = false;
        ModalDriver::when(
            QStringLiteral("frmPreviewFR"),
            [&](QWidget *w) {
                previewed = true;
                static_cast<QDialog *>(w)->reject();
            },
            1500);
        PrintErgebnislisteGesamt();
        QTest::qWait(1600);
        QVERIFY(!previewed);
        const QList<testsupport::UiCall> tasks = ui->callsOf(QStringLiteral("task"));
        if (how == QLatin1String("cancel")) {
            QVERIFY(tasks.isEmpty());
        } else {
            QCOMPARE(tasks.size(), 1);
            if (how == QLatin1String("error")) {
                QCOMPARE(tasks[0].instruction, QStringLiteral("Fehler bei Auswahl der Druckdaten"));
                QVERIFY(!tasks[0].content.isEmpty());
            } else {
                QCOMPARE(tasks[0].content, content);
            }
        }
        QVERIFY(!memoryTableExists());
        QVERIFY(!dmData->Qy->Active());
    }
};

PISTO_TEST_MAIN(TestPrintErgebnislisteGesamt)
#include "test_printergebnislistegesamt.moc"
