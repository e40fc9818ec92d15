#include "platform/os/Printers.h"

#include <QPrinter>

#include <cups/cups.h>

#include <atomic>
#include <initializer_list>

// The library's connection of the calling thread, the one its calls without a connection of their
// own use (as Qt's do). Exported by the library, though its headers do not declare it.
extern "C" http_t *_cupsConnect(void);

namespace os {

std::chrono::milliseconds PrintServiceWait::left() const
{
    return m_givenUp ? std::chrono::milliseconds(0) : m_left;
}

void PrintServiceWait::took(std::chrono::milliseconds time, bool answered)
{
    m_left = std::max(std::chrono::milliseconds(0), m_left - time);
    if (!answered)
        m_givenUp = true;
}

namespace {
std::atomic<std::uint64_t> g_services{0};
} // namespace

PrintService::PrintService() : m_serial(++g_services)
{}

std::optional<QStringList> PrintService::queues(PrintServiceWait &wait)
{
    if (wait.givenUp())
        return std::nullopt;
    return askQueues(wait);
}

PrintQueueState PrintService::state(const QString &queue, PrintServiceWait &wait)
{
    if (wait.givenUp())
        return PrintQueueState();
    return askState(queue, wait);
}

int PrintService::newestJob(const QString &queue, PrintServiceWait &wait)
{
    if (wait.givenUp())
        return -1;
    return askNewestJob(queue, wait);
}

PrintJobState PrintService::job(const QString &queue, int id, PrintServiceWait &wait)
{
    if (wait.givenUp())
        return PrintJobState();
    return askJob(queue, id, wait);
}

namespace {
QString g_defaultPrinter;
std::function<QStringList()> &provider()
{
    static std::function<QStringList()> fn;
    return fn;
}

// Qt names a queue's instance (its own set of options) as queue/instance; the server knows the
// queue only.
QByteArray serverQueue(const QString &queue)
{
    return queue.section(QLatin1Char('/'), 0, 0).toUtf8();
}

QString textOf(ipp_t *response, const char *name)
{
    ipp_attribute_t *attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char *text = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

bool hasKeyword(ipp_t *response, const char *name, const char *keyword)
{
    ipp_attribute_t *attr = ippFindAttribute(response, name, IPP_TAG_KEYWORD);
    for (int i = 0; attr && i < ippGetCount(attr); ++i)
        if (qstrcmp(ippGetString(attr, i, nullptr), keyword) == 0)
            return true;
    return false;
}

QByteArray printerUri(const QByteArray &queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    return uri;
}

// A request about one printer or job, named by its address, for the attributes wanted.
ipp_t *requestAbout(ipp_op_t operation, const char *uriName, const QByteArray &uri,
                    std::initializer_list<const char *> wanted)
{
    ipp_t *request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri.constData());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  int(wanted.size()), nullptr, wanted.begin());
    return request;
}

// An answer the service gave to a request it took.
bool accepted(ipp_t *response)
{
    return ippGetStatusCode(response) < IPP_STATUS_ERROR_BAD_REQUEST;
}

// An answer about a printer that says its queue is stopped.
bool saysStopped(ipp_t *response)
{
    ipp_attribute_t *state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    return state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
}

using Clock = std::chrono::steady_clock;

// How long the library waits in silence before it asks whether to wait on.
constexpr std::chrono::milliseconds kSlice{200};

// One question to the service on a connection of its own, which waits no longer than the print's
// wait allows: the library's own connection would wait a minute for every answer. The library
// looks at the clock again every few tenths of a second while nothing comes. What the question
// took is taken off the print's wait when it ends.
class Question {
public:
    explicit Question(PrintServiceWait &wait) : m_wait(wait), m_start(Clock::now())
    {
        m_end = m_start + wait.left();
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              int(wait.left().count()), nullptr);
        if (m_http)
            httpSetTimeout(m_http, kSlice.count() / 1000.0, &Question::keepWaiting, this);
    }
    ~Question()
    {
        if (m_http)
            httpClose(m_http);
        m_wait.took(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_start),
                    m_answered);
    }
    Question(const Question &) = delete;
    Question &operator=(const Question &) = delete;

    // The connection; nullptr when the service could not be reached.
    http_t *http() const { return m_http; }
    // An IPP request; nullptr when the service does not answer in time. A request the service
    // refuses (an unknown queue or job) is an answer.
    ipp_t *ask(ipp_t *request)
    {
        if (!m_http) {
            ippDelete(request);
            return nullptr;
        }
        ipp_t *response = cupsDoRequest(m_http, request, "/");
        m_answered = response != nullptr;
        return response;
    }
    // After one of the library's own calls on http(): whether the service answered it, refusals
    // included.
    bool libraryAnswered()
    {
        const ipp_status_t error = cupsLastError();
        m_answered = m_http && !m_timedOut && error != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                     && error != IPP_STATUS_ERROR_INTERNAL;
        return m_answered;
    }

private:
    static int keepWaiting(http_t *, void *self)
    {
        auto *q = static_cast<Question *>(self);
        if (Clock::now() < q->m_end)
            return 1;
        q->m_timedOut = true;
        return 0;
    }

    PrintServiceWait &m_wait;
    Clock::time_point m_start;
    Clock::time_point m_end;
    http_t *m_http = nullptr;
    bool m_answered = false;
    bool m_timedOut = false;
};

// The queues as the print dialog lists them: the server's, those the library finds on the
// network, and the instances of the user's option files as queue/instance. nullopt when the
// service did not answer.
std::optional<QStringList> listedQueues(PrintServiceWait &wait)
{
    Question question(wait);
    cups_dest_t *dests = nullptr;
    const int count = question.http() ? cupsGetDests2(question.http(), &dests) : 0;
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << (dests[i].instance ? QString::fromUtf8(dests[i].name) + QLatin1Char('/')
                                          + QString::fromUtf8(dests[i].instance)
                                    : QString::fromUtf8(dests[i].name));
    cupsFreeDests(count, dests);
    if (!question.libraryAnswered())
        return std::nullopt;
    return names;
}

// Whether the service answers at all: asked for its default printer, which it names, or says it
// has none.
bool serviceAnswers(Question &question)
{
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t *response = question.ask(request);
    ippDelete(response);
    return response != nullptr;
}

// The wait lent to Qt's questions on this thread, and how long the library's own connection
// has been waiting in silence.
thread_local PrintServiceWait *t_lentWait = nullptr;
thread_local Clock::time_point t_lastSlice;
thread_local std::chrono::milliseconds t_silentFor{0};

// Asked by the library after each slice in which its own connection heard nothing. A print's
// wait decides while one is lent; else the library's own minute holds.
int libraryKeepsWaiting(http_t *, void *)
{
    const Clock::time_point now = Clock::now();
    // A slice that does not follow the last one at once begins a wait of its own.
    if (now - t_lastSlice > 2 * kSlice)
        t_silentFor = std::chrono::milliseconds(0);
    t_lastSlice = now;
    t_silentFor += kSlice;
    if (!t_lentWait)
        return t_silentFor < std::chrono::minutes(1) ? 1 : 0;
    t_lentWait->took(kSlice, true);
    if (!t_lentWait->givenUp())
        return 1;
    t_lentWait->took(std::chrono::milliseconds(0), false);
    return 0;
}

PrintJobState::Phase phaseOf(int state)
{
    using Phase = PrintJobState::Phase;
    switch (state) {
    case IPP_JSTATE_PENDING: return Phase::Waiting;
    case IPP_JSTATE_HELD: return Phase::Held;
    case IPP_JSTATE_PROCESSING: return Phase::Printing;
    case IPP_JSTATE_STOPPED: return Phase::Stopped;
    case IPP_JSTATE_CANCELED: return Phase::Canceled;
    case IPP_JSTATE_ABORTED: return Phase::Aborted;
    case IPP_JSTATE_COMPLETED: return Phase::Completed;
    default: return Phase::Unknown;
    }
}

class CupsPrintService final : public PrintService {
public:
    QString queueOf(const QPrinter &printer) override
    {
        // "In PDF-Datei drucken" and any other output to a file reach no queue.
        if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty())
            return QString();
        return printer.printerName();
    }

    void lendWaitToQt(PrintServiceWait *wait) override
    {
        t_lentWait = wait;
        if (!wait || wait->givenUp())
            return;
        // The library's connection of this thread, which Qt asks through; the library keeps it
        // while the service keeps it open, and a service that hangs keeps it open.
        if (http_t *http = _cupsConnect())
            httpSetTimeout(http, kSlice.count() / 1000.0, &libraryKeepsWaiting, nullptr);
    }

protected:
    std::optional<QStringList> askQueues(PrintServiceWait &wait) override
    {
        // The service is asked for its default printer first: the list below comes from the
        // library, which would take a service that does not answer for one without queues.
        {
            Question question(wait);
            if (!serviceAnswers(question))
                return std::nullopt;
        }
        return listedQueues(wait);
    }

    PrintQueueState askState(const QString &queue, PrintServiceWait &wait) override
    {
        PrintQueueState s;
        if (queue.isEmpty())
            return s;
        {
            Question question(wait);
            ipp_t *response = question.ask(requestAbout(
                IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", printerUri(serverQueue(queue)),
                {"printer-state", "printer-is-accepting-jobs"}));
            if (!response)
                return s;
            s.answered = true;
            if (accepted(response)) {
                s.known = true;
                // A queue that does not say is taken to accept, as CUPS itself would try.
                ipp_attribute_t *accepting =
                    ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
                s.accepting = !accepting || ippGetBoolean(accepting, 0);
                s.stopped = saysStopped(response);
            }
            ippDelete(response);
        }
        if (!s.known) {
            s.known = foundOnTheNetwork(queue, wait);
            if (wait.givenUp())
                return PrintQueueState();
        }
        return s;
    }

    int askNewestJob(const QString &queue, PrintServiceWait &wait) override
    {
        if (queue.isEmpty())
            return -1;
        Question question(wait);
        cups_job_t *jobs = nullptr;
        const QByteArray name = serverQueue(queue);
        const int count = question.http() ? cupsGetJobs2(question.http(), &jobs, name.constData(),
                                                         1, CUPS_WHICHJOBS_ALL)
                                          : -1;
        if (!question.libraryAnswered())
            return -1;
        if (count < 0) {
            // A queue found on the network is made on the server with its first job: until
            // then it has none.
            return cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND ? 0 : -1;
        }
        int newest = 0;
        for (int i = 0; i < count; ++i)
            newest = std::max(newest, jobs[i].id);
        cupsFreeJobs(count, jobs);
        return newest;
    }

    PrintJobState askJob(const QString &queue, int id, PrintServiceWait &wait) override
    {
        PrintJobState s;
        {
            Question question(wait);
            char uri[HTTP_MAX_URI];
            httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                             ippPort(), "/jobs/%d", id);
            ipp_t *request = requestAbout(IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", uri,
                                          {"job-state", "job-state-reasons", "job-state-message",
                                           "job-printer-state-message"});
            ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                         cupsUser());
            ipp_t *response = question.ask(request);
            if (!response)
                return s;
            s.answered = true;
            if (accepted(response)) {
                ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
                s.phase = state ? phaseOf(ippGetInteger(state, 0)) : PrintJobState::Phase::Unknown;
                // A job the printer could not take, held until the service sends it again by
                // itself (the queue's error policy "retry-job").
                if (s.phase == PrintJobState::Phase::Held
                    && hasKeyword(response, "job-state-reasons", "resources-are-not-ready"))
                    s.phase = PrintJobState::Phase::Retrying;
                s.reason = textOf(response, "job-state-message");
                if (s.reason.isEmpty())
                    s.reason = textOf(response, "job-printer-state-message");
            }
            ippDelete(response);
        }
        // A printer that fails under the error policy "stop-printer" stops its queue and leaves
        // the job waiting in it, as if all were well: the queue says so.
        if (s.phase == PrintJobState::Phase::Waiting)
            lookAtTheQueueOf(printerUri(serverQueue(queue)), s, wait);
        return s;
    }

private:
    // A printer found on the network has no queue on the server until its first job; the
    // library lists it all the same, as the print dialog does.
    static bool foundOnTheNetwork(const QString &queue, PrintServiceWait &wait)
    {
        if (wait.givenUp())
            return false;
        const std::optional<QStringList> listed = listedQueues(wait);
        return listed && listed->contains(queue);
    }

    static void lookAtTheQueueOf(const QByteArray &printer, PrintJobState &s,
                                 PrintServiceWait &wait)
    {
        if (wait.givenUp())
            return;
        Question question(wait);
        ipp_t *response =
            question.ask(requestAbout(IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", printer,
                                      {"printer-state", "printer-state-message"}));
        if (!response)
            return;
        if (accepted(response) && saysStopped(response)) {
            s.queueStopped = true;
            // The printer's own words come first: they name the failure.
            if (const QString said = textOf(response, "printer-state-message"); !said.isEmpty())
                s.reason = said;
        }
        ippDelete(response);
    }
};

PrintService *&current()
{
    static PrintService *service = nullptr;
    return service;
}
} // namespace

QtQuestionsWithin::QtQuestionsWithin(PrintServiceWait &wait) : m_service(printService())
{
    m_service.lendWaitToQt(&wait);
}

QtQuestionsWithin::~QtQuestionsWithin()
{
    m_service.lendWaitToQt(nullptr);
}

PrintService &printService()
{
    static CupsPrintService cups;
    return current() ? *current() : cups;
}

void setPrintService(PrintService *service)
{
    current() = service;
}

QStringList printerNames()
{
    if (provider())
        return provider()();
    PrintServiceWait wait;
    return printService().queues(wait).value_or(QStringList());
}

QString programDefaultPrinter()
{
    return g_defaultPrinter;
}

void setProgramDefaultPrinter(const QString &name)
{
    g_defaultPrinter = name;
}

void setPrinterNamesProvider(std::function<QStringList()> p)
{
    provider() = std::move(p);
}

} // namespace os
