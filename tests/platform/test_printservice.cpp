// The program's print service code against a stand-in print service that speaks IPP as CUPS
// does: the questions of one print share one short wait, so a service that stops answering at
// any of them costs the print that wait once and is asked nothing more; and what the service says
// of a job is read as the program needs it, a job waiting in a queue its failing printer stopped
// and one held to be sent again included.

#include "platform/os/Printers.h"
#include "support/PrintServer.h"
#include "support/TestMain.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cups/cups.h>

Q_DECLARE_METATYPE(os::PrintJobState::Phase)

namespace {

const QString kQueue = QStringLiteral("Schulkopierer");

// The questions of one print, in the order the print layer puts them: the queues before the
// print dialog, the chosen queue's state and its newest job before sending, the newest job after,
// and the job itself a few seconds later.
struct Print {
    std::optional<QStringList> queues;
    os::PrintQueueState state;
    int before = 0;
    int after = 0;
    os::PrintJobState job;
};

Print askAsAPrintDoes(os::PrintServiceWait &wait)
{
    os::PrintService &service = os::printService();
    Print p;
    p.queues = service.queues(wait);
    p.state = service.state(kQueue, wait);
    p.before = service.newestJob(kQueue, wait);
    p.after = service.newestJob(kQueue, wait);
    p.job = service.job(kQueue, p.after, wait);
    return p;
}

testsupport::PrintServer::Job printed(int id)
{
    testsupport::PrintServer::Job j;
    j.id = id;
    j.queue = kQueue;
    j.state = IPP_JSTATE_COMPLETED;
    return j;
}

} // namespace

class TestPrintService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { os::setPrintService(nullptr); }

    // The service stops answering at one step of a print: that question waits what the print's
    // wait allows, every later one is not put at all and answers as a silent service does. The
    // steps before it are answered as the service said.
    void silenceEndsThePrintsQuestions_data()
    {
        QTest::addColumn<int>("step"); // 0 queues, 1 state, 2 job before, 3 job after, 4 the job
        QTest::newRow("the queues") << 0;
        QTest::newRow("the queue's state") << 1;
        QTest::newRow("the newest job before sending") << 2;
        QTest::newRow("the newest job after sending") << 3;
        QTest::newRow("the job a few seconds later") << 4;
    }
    void silenceEndsThePrintsQuestions()
    {
        QFETCH(int, step);
        testsupport::PrintServer service;
        QVERIFY(service.start());
        service.setQueue(kQueue);
        service.setJobs({printed(41), printed(42)});

        // A print the service answers whole: how many questions each step puts.
        QList<int> firstQuestionOf;
        {
            os::PrintServiceWait wait;
            os::PrintService &cups = os::printService();
            firstQuestionOf << int(service.questions().size());
            QCOMPARE(cups.queues(wait).value_or(QStringList()), QStringList{kQueue});
            firstQuestionOf << int(service.questions().size());
            const os::PrintQueueState s = cups.state(kQueue, wait);
            QVERIFY(s.answered && s.known && s.accepting && !s.stopped);
            firstQuestionOf << int(service.questions().size());
            QCOMPARE(cups.newestJob(kQueue, wait), 42);
            firstQuestionOf << int(service.questions().size());
            QCOMPARE(cups.newestJob(kQueue, wait), 42);
            firstQuestionOf << int(service.questions().size());
            const os::PrintJobState j = cups.job(kQueue, 42, wait);
            QVERIFY(j.answered);
            QCOMPARE(j.phase, os::PrintJobState::Phase::Completed);
            QVERIFY(!wait.givenUp());
        }
        const int asked = int(service.questions().size());

        service.silentFrom(asked + firstQuestionOf.at(step));
        os::PrintServiceWait wait;
        QElapsedTimer waited;
        waited.start();
        const Print p = askAsAPrintDoes(wait);
        qInfo("Der Druck wartete %lld ms auf den Druckdienst.", waited.elapsed());

        QCOMPARE(p.queues.has_value(), step > 0);
        QCOMPARE(p.state.answered, step > 1);
        QCOMPARE(p.before, step > 2 ? 42 : -1);
        QCOMPARE(p.after, step > 3 ? 42 : -1);
        QVERIFY(!p.job.answered);
        QVERIFY(wait.givenUp());
        QCOMPARE(wait.left().count(), 0);
        // One question went unanswered; none was put after it.
        QCOMPARE(service.unanswered(), 1);
        QCOMPARE(service.questions().size(), asked + firstQuestionOf.at(step) + 1);
    }

    // Qt's print dialog and print engine ask through the library's own connection. While a print
    // lends its wait, a question Qt puts to a silent service takes from that wait and ends with
    // it; the print's own questions are then not put at all.
    void qtsQuestionsTakeFromThePrintsWait()
    {
        testsupport::PrintServer service;
        QVERIFY(service.start());
        service.setQueue(kQueue);
        os::PrintServiceWait wait;
        QVERIFY(os::printService().queues(wait));
        const int answered = int(service.questions().size());
        service.silentFrom(answered);
        QElapsedTimer waited;
        waited.start();
        {
            const os::QtQuestionsWithin qtAsks(wait);
            // What Qt's print dialog asks when the user presses its "Drucken".
            cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, "Schulkopierer", nullptr);
            QVERIFY(!dest);
        }
        QVERIFY(wait.givenUp());
        qInfo("Qts Frage wartete %lld ms auf den Druckdienst (%d Fragen ohne Antwort).",
              waited.elapsed(), service.unanswered());
        // Qt's question went unanswered (and the library's own second way to find the printer
        // with it); the print puts none of its own after that.
        const int asked = int(service.questions().size());
        QVERIFY(service.unanswered() >= 1);
        QCOMPARE(os::printService().newestJob(kQueue, wait), -1);
        QCOMPARE(os::printService().job(kQueue, 42, wait).answered, false);
        QCOMPARE(service.questions().size(), asked);
    }

    // A service that is not running answers nothing at once: nothing waits.
    void serviceNotRunning()
    {
        int port = 0;
        {
            testsupport::PrintServer service;
            QVERIFY(service.start());
            port = service.port();
        }
        cupsSetServer(QStringLiteral("127.0.0.1:%1").arg(port).toUtf8().constData());
        os::PrintServiceWait wait;
        QVERIFY(!os::printService().queues(wait));
        QVERIFY(wait.givenUp());
        QCOMPARE(os::printService().newestJob(kQueue, wait), -1);
        cupsSetServer(nullptr);
    }

    // What the service says of a job, as the later look reads it.
    void jobFates_data()
    {
        using Phase = os::PrintJobState::Phase;
        QTest::addColumn<int>("jobState");
        QTest::addColumn<QStringList>("reasons");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("queueState");
        QTest::addColumn<QString>("queueMessage");
        QTest::addColumn<Phase>("phase");
        QTest::addColumn<bool>("queueStopped");
        QTest::addColumn<QString>("reason");
        const QString backend = QStringLiteral(
            "Job aborted due to backend errors; please consult the error_log file for details.");
        const QString retry =
            QStringLiteral("Job held for 300 seconds since it could not be sent.");
        const QString stopped = QStringLiteral(
            "Printer stopped due to backend errors; please consult the error_log file for "
            "details.");
        QTest::newRow("printed") << int(IPP_JSTATE_COMPLETED) << QStringList() << QString()
                                 << int(IPP_PSTATE_IDLE) << QString() << Phase::Completed << false
                                 << QString();
        QTest::newRow("aborted") << int(IPP_JSTATE_ABORTED)
                                 << QStringList{QStringLiteral("aborted-by-system")} << backend
                                 << int(IPP_PSTATE_IDLE) << QString() << Phase::Aborted << false
                                 << backend;
        QTest::newRow("cancelled")
            << int(IPP_JSTATE_CANCELED) << QStringList{QStringLiteral("job-canceled-by-user")}
            << QStringLiteral("Job canceled by user.") << int(IPP_PSTATE_IDLE) << QString()
            << Phase::Canceled << false << QStringLiteral("Job canceled by user.");
        QTest::newRow("held until released")
            << int(IPP_JSTATE_HELD) << QStringList{QStringLiteral("job-hold-until-specified")}
            << QStringLiteral("Job held by user.") << int(IPP_PSTATE_IDLE) << QString()
            << Phase::Held << false << QStringLiteral("Job held by user.");
        QTest::newRow("held to be sent again")
            << int(IPP_JSTATE_HELD) << QStringList{QStringLiteral("resources-are-not-ready")}
            << retry << int(IPP_PSTATE_IDLE) << QString() << Phase::Retrying << false << retry;
        QTest::newRow("waiting in a queue its printer stopped")
            << int(IPP_JSTATE_PENDING) << QStringList() << stopped << int(IPP_PSTATE_STOPPED)
            << QStringLiteral("Drucker antwortet nicht") << Phase::Waiting << true
            << QStringLiteral("Drucker antwortet nicht");
        QTest::newRow("waiting in a stopped queue that says nothing")
            << int(IPP_JSTATE_PENDING) << QStringList() << stopped << int(IPP_PSTATE_STOPPED)
            << QString() << Phase::Waiting << true << stopped;
        QTest::newRow("waiting behind other jobs")
            << int(IPP_JSTATE_PENDING) << QStringList() << QString() << int(IPP_PSTATE_PROCESSING)
            << QString() << Phase::Waiting << false << QString();
    }
    void jobFates()
    {
        QFETCH(int, jobState);
        QFETCH(QStringList, reasons);
        QFETCH(QString, message);
        QFETCH(int, queueState);
        QFETCH(QString, queueMessage);
        QFETCH(os::PrintJobState::Phase, phase);
        QFETCH(bool, queueStopped);
        QFETCH(QString, reason);
        testsupport::PrintServer service;
        QVERIFY(service.start());
        testsupport::PrintServer::Queue q;
        q.name = kQueue;
        q.state = queueState;
        q.message = queueMessage;
        service.setQueues({q});
        testsupport::PrintServer::Job j = printed(42);
        j.state = jobState;
        j.reasons = reasons;
        j.message = message;
        service.setJobs({j});
        os::PrintServiceWait wait;
        const os::PrintJobState s = os::printService().job(kQueue, 42, wait);
        QVERIFY(s.answered);
        QCOMPARE(s.phase, phase);
        QCOMPARE(s.queueStopped, queueStopped);
        QCOMPARE(s.reason, reason);
        QCOMPARE(service.unanswered(), 0);
    }
};

PISTO_TEST_MAIN(TestPrintService)
#include "test_printservice.moc"
