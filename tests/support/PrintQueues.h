#pragma once
// A stand-in for the machine's print service: one queue in a chosen state, or no printer at
// all, in place for the stand-in's lifetime. No real queue exists here, so the print dialog is
// told to write the pages to a file; the stand-in takes that file for the job its queue got.

#include "platform/os/Printers.h"

#include <QMetaType>
#include <QString>

#include <memory>

class QObject;

namespace testsupport {

class PrintQueues : public os::PrintService {
public:
    enum class Queue {
        Accepting, // takes the job and prints it
        Refusing,  // takes no jobs (stopped taking them by its administrator)
        Stopped,   // takes the job, which waits until the queue runs again
        Losing,    // says it takes jobs, yet none arrives
        None,      // no printer set up
    };

    explicit PrintQueues(Queue queue, const QString &name = QStringLiteral("Schulkopierer"));
    ~PrintQueues() override;

    QStringList queues() override;
    QString queueOf(const QPrinter &printer) override;
    os::PrintQueueState state(const QString &queue) override;
    int newestJob(const QString &queue) override;

    // Whether the queue holds a job that the program sent.
    bool received() const;
    // How often the state was asked before sending.
    int stateAsked = 0;

private:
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
