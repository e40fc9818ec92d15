#pragma once
// The printers of this machine as the print service (CUPS) knows them, and the printer the
// program prints on by default during this run. The system's own default printer is never
// changed; the print layer hands this name to QPrinter::setPrinterName.
//
// Qt sends a print job and forgets it: a queue that refuses jobs or is stopped, or a service
// that is not running, looks exactly like one that printed. So the print layer asks the print
// service itself before and after sending, through PrintService, for which tests put in a
// stand-in.

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QPrinter;

namespace os {

// What the print service says of one queue before a job is sent to it.
struct PrintQueueState {
    bool answered = false; // the service could be asked
    bool known = false;    // it knows the queue (false: deleted since the printer was chosen)
    bool accepting = true; // the queue takes new jobs
    bool stopped = false;  // the queue holds its jobs (after a paper jam, or stopped by hand)
};

// What the print service says of one job some time after it was sent.
struct PrintJobState {
    enum class Phase {
        Unknown,  // the service no longer knows the job (done and forgotten)
        Waiting,  // in the queue, not yet printing
        Held,     // kept in the queue until someone releases it
        Printing, // being printed
        Stopped,  // halted while printing
        Canceled, // deleted by someone before it was done
        Aborted,  // given up by the printer or its filters
        Completed,
    };
    bool answered = false; // the service could be asked
    Phase phase = Phase::Unknown;
    QString reason; // what the queue says of it in its own words; may be empty
};

class PrintService {
public:
    virtual ~PrintService() = default;
    // The installed queues; nullopt when the service does not answer.
    virtual std::optional<QStringList> queues() = 0;
    // The queue a printer set up in the print dialog sends to; empty when it writes a file.
    virtual QString queueOf(const QPrinter &printer) = 0;
    virtual PrintQueueState state(const QString &queue) = 0;
    // The id of this user's newest job on the queue (held, waiting, printed or cancelled alike),
    // 0 when there is none, -1 when the service cannot be asked.
    virtual int newestJob(const QString &queue) = 0;
    virtual PrintJobState job(const QString &queue, int id) = 0;
    // How long after sending a job's fate shows: the service hands it to its filters and the
    // printer first.
    virtual std::chrono::milliseconds jobSettleTime() const { return std::chrono::seconds(5); }
};

// The service in use: CUPS unless a test put its stand-in in place.
PrintService &printService();
// nullptr gives CUPS back. The stand-in is not owned.
void setPrintService(PrintService *service);

// Names of the installed printers; none while the service does not answer.
QStringList printerNames();
// Empty = the system's default printer.
QString programDefaultPrinter();
void setProgramDefaultPrinter(const QString &name);

// Tests replace the list of installed printers (nullptr restores the service's list).
void setPrinterNamesProvider(std::function<QStringList()> provider);

} // namespace os
