// What became of a printed job is said a few seconds after the print, whichever route printed
// it: a participant list, certificates and a result list, each chosen in its dialog, previewed
// and printed as the user does it. The preview and the dialogs are gone by the time the print
// service knows the job's fate; the main window stays.

#include "competition/vlWettkampf.h"
#include "reports/PreviewFR.h"
#include "reports/PrintFormular.h"
#include "reports/PrintState.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/PrintQueues.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

using testsupport::ModalDriver;
using testsupport::PrintQueues;

// Long enough that every window of the route has closed before the job's fate shows.
constexpr std::chrono::milliseconds kSettle{400};

// Three runners with times in the 100 m, so that every route selects someone.
void runners()
{
    const double times[] = {12.5, 13.1, 14.0};
    for (int i = 0; i < 3; ++i) {
        const int nr = testsupport::appendParticipant(
            QStringLiteral("Läufer %1").arg(i + 1), QStringLiteral("W"), 12,
            {QStringLiteral("100m")}, QStringLiteral("W12"));
        dmData->DataBase.exec(
            QStringLiteral(
                "UPDATE wettkampfdaten SET D100m_W=%1, SUMPunkte=%2 WHERE Startnummer=%3")
                .arg(testsupport::secs(times[i]))
                .arg(900 - 100 * i)
                .arg(nr));
    }
    dmData->tbDaten->Refresh();
}

} // namespace

class TestPrintedJobs : public QObject {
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
        PrintState.reset();
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        runners();
    }
    void cleanup()
    {
        QVERIFY(ModalDriver::allDone());
        fx.reset();
        ui.reset();
    }

    // Each route from the main window through its dialog and preview to the printer; the job
    // then ends as the row says, and that is said once, with the printer's own words.
    void fateSaidAfterTheRoute_data()
    {
        using Job = PrintQueues::Job;
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("choices"); // control, entry: filled in the dialog
        QTest::addColumn<Job>("job");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("said"); // the instruction
        QTest::addColumn<QString>("detail");

        const struct {
            const char *name;
            QString form;
            QStringList choices;
        } routes[] = {
            {"Teilnehmerliste", QStringLiteral("Teilnehmerliste.fr3"), {}},
            {"Urkunden",
             QStringLiteral("Urkunde DIN A4 Einzeldisziplin.fr3"),
             {QStringLiteral("cbDisziplin"), QStringLiteral("100m")}},
            {"Ergebnisliste",
             QStringLiteral("Ergebnisliste Einzeldisziplin"),
             {QStringLiteral("cbDisziplin"), QStringLiteral("100m")}},
        };
        const struct {
            const char *name;
            Job job;
            QString reason, said, detail;
        } endings[] = {
            {"abgebrochen", Job::Aborted, QStringLiteral("Drucker antwortet nicht"),
             QStringLiteral("Der Druckauftrag ist fehlgeschlagen"),
             QStringLiteral("abgebrochen. Er wurde nicht oder nicht vollständig gedruckt.")},
            {"gelöscht", Job::Canceled, QStringLiteral("Job canceled at printer."),
             QStringLiteral("Der Druckauftrag wurde gelöscht"),
             QStringLiteral("aus der Warteschlange des Druckers <b>Schulkopierer</b> gelöscht")},
            {"zurückgehalten", Job::Held, QStringLiteral("Freigabe am Gerät"),
             QStringLiteral("Der Druckauftrag wird zurückgehalten"),
             QStringLiteral("wenn er dort freigegeben wird")},
            {"angehalten", Job::Stopped, QStringLiteral("Papierstau in Fach 2"),
             QStringLiteral("Der Druckauftrag ist angehalten"),
             QStringLiteral("wurde auf dem Drucker <b>Schulkopierer</b> angehalten")},
            {"Drucker angehalten", Job::PrinterStopped,
             QStringLiteral("Printer stopped due to backend errors"),
             QStringLiteral("Der Drucker wurde angehalten"),
             QStringLiteral("wieder freigegeben wird")},
            {"später noch einmal", Job::Retried,
             QStringLiteral("Job held for 300 seconds since it could not be sent."),
             QStringLiteral("Der Druckauftrag wird später noch einmal versucht"),
             QStringLiteral("versucht es nach einer Weile von selbst noch einmal")},
        };
        for (const auto &r : routes)
            for (const auto &e : endings)
                QTest::addRow("%s, %s", r.name, e.name)
                    << r.form << r.choices << e.job << e.reason << e.said << e.detail;
    }
    void fateSaidAfterTheRoute()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, choices);
        QFETCH(PrintQueues::Job, job);
        QFETCH(QString, reason);
        QFETCH(QString, said);
        QFETCH(QString, detail);
        PrintQueues queues(PrintQueues::Queue::Accepting);
        queues.settle = kSettle;
        queues.jobEnds = job;
        queues.jobReason = reason;

        // The main window every print starts from; it stays open.
        QWidget main;
        main.setWindowTitle(QStringLiteral("VLK Pistomatikum"));
        main.show();
        QApplication::setActiveWindow(&main);
        QVERIFY(QTest::qWaitForWindowActive(&main));

        QTemporaryDir dir;
        ModalDriver drv;
        for (int i = 0; i + 1 < choices.size(); i += 2)
            drv.fill(choices[i], choices[i + 1]);
        drv.press(QStringLiteral("btnWeiter"))
            .next(QStringLiteral("frmPreviewFR"))
            .inspect([&](QWidget *w) {
                testsupport::answerPrintDialog(w, dir.filePath(QStringLiteral("Druck.pdf")));
                qobject_cast<TfrmPreviewFR *>(w)->btnDrucken->click();
            });
        PrintFormular(form, true);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(queues.received());
        QVERIFY(!frmPreviewFR);

        // The event loop runs on past the time the job takes to settle.
        QTRY_COMPARE(queues.jobAsked, 1);
        QTest::qWait(int(2 * kSettle.count()));
        QCOMPARE(queues.jobAsked, 1);
        QList<testsupport::UiCall> fates;
        for (const testsupport::UiCall &task : ui->callsOf(QStringLiteral("task")))
            if (task.instruction == said)
                fates << task;
        QCOMPARE(fates.size(), 1);
        const testsupport::UiCall &fate = fates.first();
        QVERIFY2(fate.content.contains(detail), qPrintable(fate.content));
        QVERIFY(fate.content.contains(QStringLiteral("<b>Schulkopierer</b>")));
        QVERIFY2(fate.content.contains(QStringLiteral("Der Drucker meldet: <i>")
                                       + reason.toHtmlEscaped() + QStringLiteral("</i>")),
                 qPrintable(fate.content));
        QCOMPARE(fate.icon, ui::Icon::Warning);
        QVERIFY(main.isVisible());
    }
};

PISTO_TEST_MAIN(TestPrintedJobs)
#include "test_printedjobs.moc"
