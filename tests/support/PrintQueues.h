#pragma once
// A stand-in for the machine's print service: one queue in a chosen state, or no printer at
// all, or a service that does not answer, in place for the stand-in's lifetime. No real queue
// exists here, so the print dialog is told to write the pages to a file; the stand-in takes
// that file for the job its queue got.

#include "platform/os/Printers.h"

#include <QMetaType>
#include <QString>

#include <memory>

class QObject;

namespace testsupport {

class PrintQueues : public os::PrintService {
public:
    enum class Queue {
        Accepting,      // takes the job and prints it
        Refusing,       // takes no jobs (stopped taking them by its administrator)
        Stopped,        // takes the job, which waits until the queue runs again
        Losing,         // says it takes jobs, yet none arrives
        Deleted,        // set up when the print dialog opened, deleted before the job is sent
        None,           // no printer set up
        Down,           // the service answers nothing (stopped, or not reachable)
        DownBeforeSend, // tells the queue's state, then stops answering before the job is sent
        DownOnSend,     // stops answering while the job is sent
        DownAfterSend,  // takes the job, then stops answering before its fate is known
    };
    // What becomes of a job the queue took, seen when the program looks at it again.
    enum class Job {
        Prints,
        Aborted,        // the printer or its filters gave up
        Canceled,       // deleted from the queue by someone
        Held,           // kept in the queue until someone releases it
        Stopped,        // halted while printing
        PrinterStopped, // waits in its queue, which the failing printer stopped
        Retried,        // held by the service, which sends it again after a while by itself
    };

    explicit PrintQueues(Queue queue, const QString &name = QStringLiteral("Schulkopierer"));
    ~PrintQueues() override;

    QString queueOf(const QPrinter &printer) override;
    // How long after sending the program looks at a job again: settle.
    std::chrono::milliseconds jobSettleTime() const override;

    // Whether the queue holds a job that the program sent.
    bool received() const;
    // How often the state was asked before sending.
    int stateAsked = 0;
    // The fate of the job the queue takes, and the queue's own words for it (may be empty).
    Job jobEnds = Job::Prints;
    QString jobReason;
    // How often the program looked at a job after sending it.
    int jobAsked = 0;
    // How long a job takes to show its fate; 0: the later look comes with the next events. A
    // real service takes seconds, in which the window that printed may close.
    std::chrono::milliseconds settle{0};

protected:
    std::optional<QStringList> askQueues(os::PrintServiceWait &wait) override;
    os::PrintQueueState askState(const QString &queue, os::PrintServiceWait &wait) override;
    int askNewestJob(const QString &queue, os::PrintServiceWait &wait) override;
    os::PrintJobState askJob(const QString &queue, int id, os::PrintServiceWait &wait) override;

private:
    // Whether the service still answers; the job counts as sent once its pages are written. A
    // question it leaves unanswered uses up the print's wait, as a silent service's does.
    bool answers(os::PrintServiceWait &wait) const;
    Queue m_queue;
    QString m_name;
    QString m_jobFile; // where the printer of the last print dialog wrote the pages
};

// Answers the print dialog that the next call opens: the pages go to pdfFile, as no real queue
// exists here, or the dialog is cancelled when pdfFile is empty. The flag tells whether the dialog
// came.
std::shared_ptr<bool> answerPrintDialog(QObject *context, const QString &pdfFile);

} // namespace testsupport

// For the rows of data-driven tests.
Q_DECLARE_METATYPE(testsupport::PrintQueues::Queue)
Q_DECLARE_METATYPE(testsupport::PrintQueues::Job)
