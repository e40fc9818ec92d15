#pragma once
// The printers of this machine as the print service (CUPS) knows them, and the printer the
// program prints on by default during this run. The system's own default printer is never
// changed; the print layer hands this name to QPrinter::setPrinterName.
//
// Qt sends a print job and forgets it: a queue that refuses jobs or is stopped, or a service
// that is not running, looks exactly like one that printed. So the print layer asks the print
// service itself before and after sending, through PrintService, for which tests put in a
// stand-in.
//
// The questions come from the window thread, which stands still while it waits. A service that
// is alive but does not answer (stopped by a signal, hung) would hold the window for a minute per
// question, so every question waits only what is left of the wait of its print
// (PrintServiceWait), and none is asked once one went unanswered.

#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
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
        Retrying, // could not be sent to the printer; the service tries again by itself later
        Printing, // being printed
        Stopped,  // halted while printing
        Canceled, // deleted by someone before it was done
        Aborted,  // given up by the printer or its filters
        Completed,
    };
    bool answered = false; // the service could be asked
    Phase phase = Phase::Unknown;
    // The queue has been stopped (its printer failed, or someone stopped it): a waiting job
    // stays where it is until the queue is released.
    bool queueStopped = false;
    QString reason; // what the queue says of it in its own words; may be empty
};

// The time the window thread may wait for the print service during one print, all its questions
// together: the local service answers in milliseconds when it is well. Waiting is what counts,
// not the time the user spends in the print dialog between two questions. Once a question went
// unanswered, the service is taken as silent for the rest of the print.
class PrintServiceWait {
public:
    static constexpr std::chrono::milliseconds kPerPrint{5000};
    explicit PrintServiceWait(std::chrono::milliseconds total = kPerPrint) : m_left(total) {}
    // What a question may still wait; zero once the service left one unanswered.
    std::chrono::milliseconds left() const;
    // No question is put any more: one went unanswered, or the wait is used up.
    bool givenUp() const { return m_givenUp || m_left.count() <= 0; }
    // A question took this long; an unanswered one ends the waiting for the whole print.
    void took(std::chrono::milliseconds time, bool answered);

private:
    std::chrono::milliseconds m_left;
    bool m_givenUp = false;
};

// Each question waits no longer than what is left of the print's wait, and is not asked at all
// once the service left one unanswered: it then answers as a silent service does.
class PrintService {
public:
    PrintService();
    virtual ~PrintService() = default;
    PrintService(const PrintService &) = delete;
    PrintService &operator=(const PrintService &) = delete;

    // The installed queues; nullopt when the service does not answer.
    std::optional<QStringList> queues(PrintServiceWait &wait);
    // The queue a printer set up in the print dialog sends to; empty when it writes a file.
    virtual QString queueOf(const QPrinter &printer) = 0;
    PrintQueueState state(const QString &queue, PrintServiceWait &wait);
    // The id of this user's newest job on the queue (held, waiting, printed or cancelled alike),
    // 0 when there is none, -1 when the service cannot be asked.
    int newestJob(const QString &queue, PrintServiceWait &wait);
    PrintJobState job(const QString &queue, int id, PrintServiceWait &wait);
    // How long after sending a job's fate shows: the service hands it to its filters and the
    // printer first.
    virtual std::chrono::milliseconds jobSettleTime() const { return std::chrono::seconds(5); }
    // Told apart from every other service made in this run: a job's id means something only to
    // the service that took it.
    std::uint64_t serial() const { return m_serial; }
    // Qt's print dialog and print engine ask the service themselves, on a connection of the
    // library's own that waits a minute for each answer. While a print lends its wait here
    // (nullptr takes it back), their waits take from it as the program's own questions do.
    virtual void lendWaitToQt(PrintServiceWait *wait) { (void)wait; }

protected:
    virtual std::optional<QStringList> askQueues(PrintServiceWait &wait) = 0;
    virtual PrintQueueState askState(const QString &queue, PrintServiceWait &wait) = 0;
    virtual int askNewestJob(const QString &queue, PrintServiceWait &wait) = 0;
    virtual PrintJobState askJob(const QString &queue, int id, PrintServiceWait &wait) = 0;

private:
    const std::uint64_t m_serial;
};

// The service in use: CUPS unless a test put its stand-in in place.
PrintService &printService();

// Lends the print's wait to Qt's questions for the life of the object.
class QtQuestionsWithin {
public:
    explicit QtQuestionsWithin(PrintServiceWait &wait);
    ~QtQuestionsWithin();
    QtQuestionsWithin(const QtQuestionsWithin &) = delete;
    QtQuestionsWithin &operator=(const QtQuestionsWithin &) = delete;

private:
    PrintService &m_service;
};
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
