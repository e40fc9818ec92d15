/*
 * Answers the program's print-service questions from a fixed queue state while an instance lives,
 * and answers the print dialog itself. Whether the queue took a job is judged from the file the
 * dialog's printer wrote: queueOf() records its name, and received() needs it to hold bytes. That
 * decides both the newest job id and whether askJob() reports a fate.
 */
#include "support/PrintQueues.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

namespace testsupport {

namespace {
// The id of the user's newest job before this print: older ones, printed long ago.
constexpr int kOlderJob = 41;
} // namespace

PrintQueues::PrintQueues(Queue queue, const QString &name) : m_queue(queue), m_name(name)
{
    // Registered for the object's lifetime; the destructor clears the service again.
    os::setPrintService(this);
}

PrintQueues::~PrintQueues()
{
    os::setPrintService(nullptr);
}

bool PrintQueues::answers(os::PrintServiceWait &wait) const
{
    bool yes = true;
    switch (m_queue) {
    case Queue::Down: yes = false; break;
    // askState() calls answers() before incrementing stateAsked, so the first state question is
    // answered and every question after it is not.
    case Queue::DownBeforeSend: yes = stateAsked == 0; break;
    // Answers until the printer's file holds pages, then goes silent.
    case Queue::DownOnSend: yes = m_jobFile.isEmpty() || QFileInfo(m_jobFile).size() == 0; break;
    default: break;
    }
    if (!yes)
        wait.took(wait.left(), false);
    return yes;
}

std::optional<QStringList> PrintQueues::askQueues(os::PrintServiceWait &wait)
{
    if (!answers(wait))
        return std::nullopt;
    // An answering service with no queues, unlike nullopt, which means no answer.
    if (m_queue == Queue::None)
        return QStringList();
    return QStringList{m_name};
}

QString PrintQueues::queueOf(const QPrinter &printer)
{
    m_jobFile = printer.outputFileName();
    return m_queue == Queue::None ? QString() : m_name;
}

os::PrintQueueState PrintQueues::askState(const QString &queue, os::PrintServiceWait &wait)
{
    os::PrintQueueState s;
    s.answered = answers(wait);
    s.known = s.answered && queue == m_name && m_queue != Queue::None && m_queue != Queue::Deleted;
    s.accepting = m_queue != Queue::Refusing;
    s.stopped = m_queue == Queue::Stopped;
    ++stateAsked;
    return s;
}

bool PrintQueues::received() const
{
    const bool takes =
        m_queue == Queue::Accepting || m_queue == Queue::Stopped || m_queue == Queue::DownAfterSend;
    return takes && !m_jobFile.isEmpty() && QFileInfo(m_jobFile).size() > 0;
}

int PrintQueues::askNewestJob(const QString &queue, os::PrintServiceWait &wait)
{
    if (queue != m_name || m_queue == Queue::None || m_queue == Queue::Deleted || !answers(wait))
        return -1;
    // 41 before the job arrives and 42 after; askJob() reports a fate only for 42.
    return kOlderJob + (received() ? 1 : 0);
}

os::PrintJobState PrintQueues::askJob(const QString &queue, int id, os::PrintServiceWait &wait)
{
    using Phase = os::PrintJobState::Phase;
    ++jobAsked;
    os::PrintJobState s;
    s.answered = answers(wait);
    // answers() says yes for this state, yet job questions go unanswered and use up the wait.
    if (m_queue == Queue::DownAfterSend) {
        s.answered = false;
        wait.took(wait.left(), false);
    }
    if (!s.answered || queue != m_name || id != kOlderJob + 1 || !received())
        return s;
    switch (jobEnds) {
    case Job::Prints:
        // In a stopped queue even a job that would print keeps waiting.
        s.phase = m_queue == Queue::Stopped ? Phase::Waiting : Phase::Completed;
        break;
    case Job::Aborted: s.phase = Phase::Aborted; break;
    case Job::Canceled: s.phase = Phase::Canceled; break;
    case Job::Held: s.phase = Phase::Held; break;
    case Job::Stopped: s.phase = Phase::Stopped; break;
    case Job::PrinterStopped:
        s.phase = Phase::Waiting;
        s.queueStopped = true;
        break;
    case Job::Retried: s.phase = Phase::Retrying; break;
    }
    s.reason = jobReason;
    return s;
}

std::chrono::milliseconds PrintQueues::jobSettleTime() const
{
    return settle;
}

std::shared_ptr<bool> answerPrintDialog(QObject *context, const QString &pdfFile)
{
    auto seen = std::make_shared<bool>(false);
    // Runs on the next event-loop pass, inside the dialog's exec() if the call opened it by then,
    // and not at all if context is gone; there is a single try and no retry.
    QTimer::singleShot(0, context, [seen, pdfFile] {
        auto *dlg = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        *seen = true;
        if (pdfFile.isEmpty()) {
            dlg->reject();
            return;
        }
        dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
        dlg->printer()->setOutputFileName(pdfFile);
        dlg->done(QDialog::Accepted);
    });
    return seen;
}

} // namespace testsupport
