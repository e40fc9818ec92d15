#pragma once
// A stand-in for the print service itself: a small server on 127.0.0.1 that answers the IPP
// questions the CUPS library puts (default printer, queues, a queue's state, jobs, a job's
// state) from a few queues and jobs the test sets up, on a thread of its own. The library of
// the calling thread is pointed at it for the stand-in's lifetime, so the program's real print
// service code and Qt's own printer lists ask it instead of the machine's service.
//
// From a chosen question on it stops answering, as a service stopped by a signal does: the
// connection is taken and the question read, but nothing comes back.
//
//   testsupport::PrintServer server;
//   QVERIFY(server.start());
//   server.setQueues({{"Schulkopierer"}});
//   server.silentFrom(1);            // answers the first question only
//   server.questions()               // what was asked, and whether it was answered

#include "support/HttpServer.h"

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace testsupport {

class PrintServer : public LocalHttpThread {
public:
    struct Queue {
        QString name;
        bool accepting = true;
        int state = 3; // idle; 4 printing, 5 stopped
        QString message;
    };
    struct Job {
        int id = 0;
        QString queue;
        int state = 3; // pending; 4 held, 5 processing, 6 stopped, 7 canceled, 8 aborted, 9 done
        QStringList reasons;
        QString message;        // job-state-message
        QString printerMessage; // job-printer-state-message
    };
    struct Question {
        int operation = 0; // the IPP operation id
        bool answered = false;
    };

    PrintServer() = default;
    ~PrintServer() override;

    // Listens and points this thread's print service library at the stand-in; false when no
    // port could be taken.
    bool start();

    void setQueues(const QList<Queue> &queues);
    // One queue of that name, idle and taking jobs.
    void setQueue(const QString &name);
    void setJobs(const QList<Job> &jobs);
    // The question with this number (counted from 0) and every later one go unanswered; -1
    // answers all.
    void silentFrom(int question);
    QList<Question> questions() const;
    // How many questions went unanswered.
    int unanswered() const;

protected:
    void respond(QTcpSocket *socket, const HttpRequestSeen &request) override;

private:
    // The answer to one request (the IPP message), or empty to stay silent.
    QByteArray answer(const QByteArray &request);

    mutable QMutex m_mutex;
    QList<Queue> m_queues;
    QList<Job> m_jobs;
    QList<Question> m_questions;
    int m_silentFrom = -1;
};

} // namespace testsupport
