#include "support/PrintQueues.h"

#include <QApplication>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

namespace testsupport {

PrintQueues::PrintQueues(Queue queue, const QString &name) : m_queue(queue), m_name(name)
{
    os::setPrintService(this);
}

PrintQueues::~PrintQueues()
{
    os::setPrintService(nullptr);
}

QStringList PrintQueues::queues()
{
    return m_queue == Queue::None ? QStringList() : QStringList{m_name};
}

QString PrintQueues::queueOf(const QPrinter &printer)
{
    m_jobFile = printer.outputFileName();
    return m_queue == Queue::None ? QString() : m_name;
}

os::PrintQueueState PrintQueues::state(const QString &queue)
{
    ++stateAsked;
    os::PrintQueueState s;
    s.known = queue == m_name && m_queue != Queue::None;
    s.accepting = m_queue != Queue::Refusing;
    s.stopped = m_queue == Queue::Stopped;
    return s;
}

bool PrintQueues::received() const
{
    const bool takes = m_queue == Queue::Accepting || m_queue == Queue::Stopped;
    return takes && !m_jobFile.isEmpty() && QFileInfo(m_jobFile).size() > 0;
}

int PrintQueues::newestJob(const QString &queue)
{
    if (queue != m_name || m_queue == Queue::None)
        return -1;
    // Older jobs of the user, printed long ago.
    return 41 + (received() ? 1 : 0);
}

std::shared_ptr<bool> answerPrintDialog(QObject *context, const QString &pdfFile)
{
    auto seen = std::make_shared<bool>(false);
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
