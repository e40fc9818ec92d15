#pragma once
// The printers of this machine as the print service (CUPS) knows them, and the printer the
// program prints on by default during this run. The system's own default printer is never
// changed; the print layer hands this name to QPrinter::setPrinterName.
//
// Qt sends a print job and forgets it: a queue that refuses jobs or is stopped looks exactly
// like one that printed. So the print layer asks the print service itself before and after
// sending, through PrintService, for which tests put in a stand-in.

#include <QString>
#include <QStringList>
#include <functional>

class QPrinter;

namespace os {

// What the print service says of one queue before a job is sent to it.
struct PrintQueueState {
    bool known = false;    // false: the service could not be asked, or does not know the queue
    bool accepting = true; // the queue takes new jobs
    bool stopped = false;  // the queue holds its jobs (after a paper jam, or stopped by hand)
};

class PrintService {
public:
    virtual ~PrintService() = default;
    // The installed queues.
    virtual QStringList queues() = 0;
    // The queue a printer set up in the print dialog sends to; empty when it writes a file.
    virtual QString queueOf(const QPrinter &printer) = 0;
    virtual PrintQueueState state(const QString &queue) = 0;
    // The id of this user's newest job on the queue (held, waiting, printed or cancelled alike),
    // 0 when there is none, -1 when the service cannot be asked.
    virtual int newestJob(const QString &queue) = 0;
};

// The service in use: CUPS unless a test put its stand-in in place.
PrintService &printService();
// nullptr gives CUPS back. The stand-in is not owned.
void setPrintService(PrintService *service);

// Names of the installed printers.
QStringList printerNames();
// Empty = the system's default printer.
QString programDefaultPrinter();
void setProgramDefaultPrinter(const QString &name);

// Tests replace the list of installed printers (nullptr restores the service's list).
void setPrinterNamesProvider(std::function<QStringList()> provider);

} // namespace os
