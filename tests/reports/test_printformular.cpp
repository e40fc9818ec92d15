// The jobs of the compiled result lists, run through the dispatcher on the sample competition:
// the choice dialog answered, the list in its preview, its PDF written from there; no list when
// the dialog is cancelled or nobody is selected; and a selection that cannot be read is said as
// such and prints nothing. With PISTO_SCREENSHOT_DIR set, the first page of each PDF is written
// there as a PNG.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/os/Shell.h"
#include "reports/PreviewFR.h"
#include "reports/PrintFormular.h"
#include "reports/PrintMemoryTable.h"
#include "reports/PrintState.h"
#include "reports/QRErgebnislisten.h"
#include "reports/fPrintErgebnisliste.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ReportItems.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using testsupport::ModalDriver;

// The choices of a job's dialog: "objectName=item" each.
void answerDialog(ModalDriver &drv, const QStringList &choices)
{
    // Each choice is split at its first '=': the part before names the control, everything after
    // is the item, so "cbWettkampfklasse=M U12" fills cbWettkampfklasse with "M U12".
    for (const QString &c : choices)
        drv.fill(c.section(QLatin1Char('='), 0, 0), c.section(QLatin1Char('='), 1));
    // Weiter is pressed only after every fill is queued, so the dialog closes with all choices
    // set; with an empty list it is confirmed as it opened.
    drv.press(QStringLiteral("btnWeiter"));
}

// The four jobs with the choices a test makes in their dialogs.
void jobRows()
{
    // listToPdf fetches all four columns, while cancelStartsNothing and unreadableSelection fetch
    // only the ones they need from the same rows.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("texts");

    // The row name is also the print-form name given to PrintFormular; the expected texts must
    // each equal one whole prepared text of the report, spaces included.
    QTest::newRow("Leistungen Einzeldisziplin")
        << "Leistungen Einzeldisziplin"
        << "frmPrintErgebnislisteDZ"
        << QStringList{"cbDisziplin=Weit", "cbWettkampfklasse=M U12", "cbSort=Name"}
        << QStringList{"Leistungen - Weitsprung [M U12]", "Kaiser, Finn  (2014) - Goethe-Schule",
                       "(3V)  3,26  m"};
    QTest::newRow("Ergebnisliste Mehrkampf")
        << "Ergebnisliste Mehrkampf"
        << "frmPrintErgebnisliste" << QStringList{"cbVerein=Goethe-Schule"}
        << QStringList{"M U12", "[Goethe-Schule]", "Kaiser, Finn  (1)", "Punkte"};
    // The short form opens the same dialog as the long form, so listToPdf expects its label to
    // read "Ergebnisliste Mehrkampf".
    QTest::newRow("Ergebnisliste Mehrkampf (Kurzform)")
        << "Ergebnisliste Mehrkampf (Kurzform)"
        << "frmPrintErgebnisliste" << QStringList{"cbAnzDS=3"}
        << QStringList{"Ergebnisse Mehrkampf", "W U12", "1."};
    QTest::newRow("Ergebnisliste Einzeldisziplin")
        << "Ergebnisliste Einzeldisziplin"
        << "frmPrintErgebnislisteDisziplin"
        << QStringList{"cbDisziplin=50m", "cbWettkampfklasse=M U12"}
        << QStringList{"Ergebnisse 50 m Sprint", "M U12", "1.", "Kaiser, Finn   (1)"};
    QTest::newRow("Ergebnisliste")
        << "Ergebnisliste"
        << "frmPrintErgebnislisteGesamt" << QStringList{"cbWettkampfklasse=M U12"}
        << QStringList{"[M U12]", "M U12 - 50 m Sprint", "Kaiser, Finn  (1)"};
}

// Closes a list's preview should one open where none may, so that the test goes on to fail.
struct PreviewWatch {
    // Set by the timer once a preview was found and closed; read after PrintFormular returns.
    bool shown = false;
    QTimer timer;
    PreviewWatch()
    {
        // The handler polls the active modal widget, because the preview runs its own modal loop
        // while the job has not returned yet.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && w->objectName() == QLatin1String("frmPreviewFR")) {
                shown = true;
                w->close();
            }
        });
        // Polls every 20 ms for as long as the watch lives; it stops when the watch goes out of
        // scope at the end of the test function.
        timer.start(20);
    }
};

} // namespace

class TestPrintFormular : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    std::unique_ptr<testsupport::DataFixture> fx;
    // One temporary directory for the whole test object; each row writes its PDF under its own
    // name there.
    QTemporaryDir out;

    // Nothing left open or alive after a job, whatever its end.
    void verifyCleanedUp()
    {
        // The job's query must be closed again after success, cancel and error alike.
        QVERIFY(!dmData->Qy->Active());
        QVERIFY(!frmPrintErgebnislisteDZ && !frmPrintErgebnisliste
                && !frmPrintErgebnislisteDisziplin && !frmPrintErgebnislisteGesamt);
        QVERIFY(!frmQRErgebnislisteDZ && !frmQRErgebnislistePunkte && !frmQRErgebnislistePunkteKF
                && !frmQRErgebnislisteDisziplin && !frmQRErgebnislisteGesamt && !frmPreviewFR);
        // The memory table the lists are printed from must be gone from the database too.
        QVERIFY(!TPrintMemoryTable::Exists(dmData->DataBase));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The competition model is built once per process, only when none exists yet.
        if (!Competition)
            InitializeCompetitionModel();
        // Every URL handed to the shell is answered with true and nothing is launched, so a
        // written PDF opens no viewer.
        os::setShellHandler([](const QUrl &) { return true; });
    }
    void cleanupTestCase() { os::setShellHandler(nullptr); }
    void init()
    {
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        // The sample competition is created first and then opened under its name "Musterdaten".
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(fx->open(QStringLiteral("Musterdaten")));
        // The sample holds results without their points, as "Zusatz" would compute them.
        dmData->DBCalcNew();
        // Reset so that the LastTemplateGroup and PrintPreview checked later come from this job
        // alone.
        PrintState.reset();
    }
    void cleanup()
    {
        // Released in the reverse order of init.
        fx.reset();
        ui.reset();
    }

    // Each list from its print-form name to the PDF written from its preview.
    void listToPdf_data() { jobRows(); }
    void listToPdf()
    {
        QFETCH(QString, name);
        QFETCH(QString, dialog);
        QFETCH(QStringList, choices);
        QFETCH(QStringList, texts);
        // The row name doubles as the file name, one PDF per row in out.
        const QString pdf = out.filePath(name + QStringLiteral(".pdf"));
        QStringList shown;
        QString title;
        ModalDriver drv;
        // The first modal widget must be the row's dialog; its label lbFormular names the form,
        // except for the short form, which shows the long name.
        drv.inspect([&](QWidget *w) {
            QCOMPARE(w->objectName(), dialog);
            QCOMPARE(w->findChild<QLabel *>(QStringLiteral("lbFormular"))->text(),
                     name == QLatin1String("Ergebnisliste Mehrkampf (Kurzform)")
                         ? QStringLiteral("Ergebnisliste Mehrkampf")
                         : name);
        });
        answerDialog(drv, choices);
        // After Weiter the preview must follow; its texts and title are read while it is still
        // open, and the path is scripted before PDF() so that it is ready when the export asks for
        // one.
        drv.next(QStringLiteral("frmPreviewFR")).inspect([&](QWidget *w) {
            auto *preview = static_cast<TfrmPreviewFR *>(w);
            shown = testsupport::preparedTexts(preview->frxPreview1->report());
            title = preview->FTitle;
            ui->answer(pdf);
            QVERIFY(preview->PDF());
        });
        // Returns only after the dialog and the preview have been worked through by drv inside
        // their modal loops.
        PrintFormular(name, true);
        // finished() tells whether every scripted step ran; error() names the one that did not.
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(title, name);
        for (const QString &t : texts)
            QVERIFY2(shown.contains(t),
                     qPrintable(t + QStringLiteral(" not in ") + shown.join('|')));
        // More than 1000 bytes marks a written document rather than an empty or cut-off file.
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QCOMPARE(PrintState.LastTemplateGroup, QStringLiteral("Ergebnislisten"));
        QVERIFY(PrintState.PrintPreview);
        verifyCleanedUp();

        const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            const QString png =
                QDir(dir).filePath(QStringLiteral("printformular_")
                                   + QString(name).replace(QRegularExpression("\\W+"), "_"));
            // The result of pdftoppm is not checked, so the picture is optional and cannot fail
            // the test.
            QProcess::execute(QStringLiteral("pdftoppm"),
                              {"-png", "-r", "70", "-f", "1", "-l", "1", "-singlefile", pdf, png});
        }
    }

    void cancelStartsNothing_data() { jobRows(); }
    // Cancelling must leave no preview, no UI call at all, and still set the template group.
    void cancelStartsNothing()
    {
        QFETCH(QString, name);
        QFETCH(QString, dialog);
        ModalDriver drv;
        drv.inspect([&](QWidget *w) { QCOMPARE(w->objectName(), dialog); })
            .press(QStringLiteral("btnAbbrechen"));
        // Started before the job, so that a preview opening where none may is closed and recorded
        // instead of blocking the test.
        PreviewWatch watch;
        PrintFormular(name, true);
        QVERIFY(!watch.shown);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(ui->calls.isEmpty());
        QCOMPARE(PrintState.LastTemplateGroup, QStringLiteral("Ergebnislisten"));
        verifyCleanedUp();
    }

    // Nobody selected: the job's notice and no list. With everyone absent, the entered values
    // still list them (absent participants included); the ranked lists have nobody.
    void nobodySelected_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("notice");

        // Marks every participant of the sample as absent.
        const QString absent = QStringLiteral("UPDATE wettkampfdaten SET MAbwesend=1");
        const QString keine = QStringLiteral("Es sind keine entprechenden Teilnehmer vorhanden.");
        // An empty change runs no statement, so this row works on the unchanged sample with a
        // discipline nobody takes.
        QTest::newRow("entered values of a discipline nobody takes")
            << "Leistungen Einzeldisziplin"
            << "frmPrintErgebnislisteDZ" << QStringList{"cbDisziplin=Hoch"} << ""
            << "Es sind keine Teilnehmer mit entsprechenden Leistungen vorhanden.";
        QTest::newRow("multi-event list, everyone absent")
            << "Ergebnisliste Mehrkampf"
            << "frmPrintErgebnisliste" << QStringList() << absent << keine;
        QTest::newRow("short form, everyone absent")
            << "Ergebnisliste Mehrkampf (Kurzform)"
            << "frmPrintErgebnisliste" << QStringList() << absent << keine;
        QTest::newRow("single discipline, everyone absent")
            << "Ergebnisliste Einzeldisziplin"
            << "frmPrintErgebnislisteDisziplin" << QStringList{"cbDisziplin=50m"} << absent
            << keine;
        QTest::newRow("overall list, everyone absent")
            << "Ergebnisliste"
            << "frmPrintErgebnislisteGesamt" << QStringList() << absent
            << "Es sind keine Teilnehmer mit entsprechenden Leistungen vorhanden.";
    }
    void nobodySelected()
    {
        QFETCH(QString, name);
        QFETCH(QString, dialog);
        QFETCH(QStringList, choices);
        QFETCH(QString, change);
        QFETCH(QString, notice);
        // The change is made before the dialog opens, so the dialog's lists still come from the
        // sample.
        if (!change.isEmpty())
            dmData->DataBase.exec(change);
        ModalDriver drv;
        drv.inspect([&](QWidget *w) { QCOMPARE(w->objectName(), dialog); });
        answerDialog(drv, choices);
        PreviewWatch watch;
        PrintFormular(name, true);
        QVERIFY(!watch.shown);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // The notice is the last UI call; depending on how it is shown, its text sits in either
        // instruction or content, so both are accepted.
        QVERIFY(!ui->calls.isEmpty());
        const testsupport::UiCall &said = ui->calls.last();
        QVERIFY2(said.instruction == notice || said.content == notice,
                 qPrintable(said.kind + ": " + said.instruction + " / " + said.content));
        verifyCleanedUp();
    }

    // A selection the database cannot answer (here a participant table without a column the
    // lists select) is said as such, and no list opens, never an empty one.
    void unreadableSelection_data() { jobRows(); }
    void unreadableSelection()
    {
        QFETCH(QString, name);
        QFETCH(QString, dialog);
        QFETCH(QStringList, choices);
        QStringList columns;
        // Every column of the real table except the two left out, each quoted so that names are
        // taken as they are.
        for (const QString &c : dmData->tbDaten->FieldNames())
            if (c != QLatin1String("MOhneWertung") && c != QLatin1String("NameVorname"))
                columns << QLatin1Char('"') + c + QLatin1Char('"');
        // The choices are read from the real table before the shadow takes its place.
        ModalDriver drv;
        drv.inspect([&](QWidget *w) { QCOMPARE(w->objectName(), dialog); });
        for (const QString &c : choices)
            drv.fill(c.section(QLatin1Char('='), 0, 0), c.section(QLatin1Char('='), 1));
        // Runs after the fills and before Weiter: SQLite looks up the unqualified name in the temp
        // schema first, so from here on the job's statements read the shadow table without the two
        // columns.
        drv.inspect([&](QWidget *) {
               dmData->DataBase.exec(
                   QStringLiteral(
                       "CREATE TEMP TABLE wettkampfdaten AS SELECT %1 FROM main.wettkampfdaten")
                       .arg(columns.join(QLatin1Char(','))));
           })
            .press(QStringLiteral("btnWeiter"));
        PreviewWatch watch;
        PrintFormular(name, true);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // Dropped right after the job, so the real table is seen again by the later checks and
        // rows.
        dmData->DataBase.exec(QStringLiteral("DROP TABLE temp.wettkampfdaten"));
        QVERIFY(!watch.shown);
        // The last call of kind "task", or null when there was none.
        const testsupport::UiCall *task = ui->last(QStringLiteral("task"));
        QVERIFY(task);
        QCOMPARE(task->instruction, QStringLiteral("Fehler bei Auswahl der Druckdaten"));
        verifyCleanedUp();
    }

    // A discipline without columns in the table: the statement fails, the job says so.
    void disciplineWithoutColumns()
    {
        ModalDriver drv;
        // Adds and selects a discipline code that is not in the catalogue, after the dialog has
        // filled its list.
        drv.inspect([](QWidget *w) {
               auto *cb = w->findChild<QComboBox *>(QStringLiteral("cbDisziplin"));
               cb->addItem(QStringLiteral("Gibtsnicht"));
               cb->setCurrentIndex(cb->count() - 1);
           })
            .press(QStringLiteral("btnWeiter"));
        PreviewWatch watch;
        PrintFormular(QStringLiteral("Ergebnisliste Einzeldisziplin"), true);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(!watch.shown);
        const testsupport::UiCall *task = ui->last(QStringLiteral("task"));
        QVERIFY(task);
        QCOMPARE(task->instruction, QStringLiteral("Fehler bei Auswahl der Druckdaten"));
        verifyCleanedUp();
    }
};

PISTO_TEST_MAIN(TestPrintFormular)
#include "test_printformular.moc"
