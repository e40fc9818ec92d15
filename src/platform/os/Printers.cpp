#include "platform/os/Printers.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <cups/cups.h>

namespace os {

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

// An IPP request to the local service; nullptr when it does not answer at all. A request the
// service refuses (an unknown queue or job) is an answer.
ipp_t *ask(ipp_t *request)
{
    return cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
}

bool refused(ipp_t *response)
{
    return ippGetStatusCode(response) >= IPP_STATUS_ERROR_BAD_REQUEST;
}

QString textOf(ipp_t *response, const char *name)
{
    ipp_attribute_t *attr = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char *text = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return text ? QString::fromUtf8(text).trimmed() : QString();
}

// Without a running service Qt lists no printers, just as when none is set up: the service is
// asked for its default printer to tell the two apart.
bool serviceAnswers()
{
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-name");
    ipp_t *response = ask(request);
    ippDelete(response);
    return response != nullptr;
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
    std::optional<QStringList> queues() override
    {
        if (!serviceAnswers())
            return std::nullopt;
        return QPrinterInfo::availablePrinterNames();
    }

    QString queueOf(const QPrinter &printer) override
    {
        // "In PDF-Datei drucken" and any other output to a file reach no queue.
        if (printer.outputFormat() != QPrinter::NativeFormat || !printer.outputFileName().isEmpty())
            return QString();
        return printer.printerName();
    }

    PrintQueueState state(const QString &queue) override
    {
        PrintQueueState s;
        if (queue.isEmpty() || !serviceAnswers())
            return s;
        s.answered = true;
        cups_dest_t *dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        const QByteArray name = serverQueue(queue);
        const QByteArray instance = queue.section(QLatin1Char('/'), 1).toUtf8();
        if (const cups_dest_t *d =
                cupsGetDest(name.constData(), instance.isEmpty() ? nullptr : instance.constData(),
                            count, dests)) {
            s.known = true;
            const char *accepting =
                cupsGetOption("printer-is-accepting-jobs", d->num_options, d->options);
            // A queue that does not say is taken to accept, as CUPS itself would try.
            s.accepting = !accepting || qstrcmp(accepting, "false") != 0;
            const char *state = cupsGetOption("printer-state", d->num_options, d->options);
            s.stopped = state && QByteArray(state).trimmed().toInt() == IPP_PSTATE_STOPPED;
        }
        cupsFreeDests(count, dests);
        return s;
    }

    int newestJob(const QString &queue) override
    {
        if (queue.isEmpty())
            return -1;
        cups_job_t *jobs = nullptr;
        const QByteArray name = serverQueue(queue);
        const int count =
            cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 1, CUPS_WHICHJOBS_ALL);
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

    PrintJobState job(const QString &queue, int id) override
    {
        Q_UNUSED(queue); // a job's id is the service's own, whatever the queue
        PrintJobState s;
        char uri[HTTP_MAX_URI];
        httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost",
                         ippPort(), "/jobs/%d", id);
        ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        static const char *const wanted[] = {"job-state", "job-state-message",
                                             "job-printer-state-message"};
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                      int(std::size(wanted)), nullptr, wanted);
        ipp_t *response = ask(request);
        if (!response)
            return s;
        s.answered = true;
        if (!refused(response)) {
            ipp_attribute_t *state = ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
            s.phase = state ? phaseOf(ippGetInteger(state, 0)) : PrintJobState::Phase::Unknown;
            s.reason = textOf(response, "job-state-message");
            if (s.reason.isEmpty())
                s.reason = textOf(response, "job-printer-state-message");
        }
        ippDelete(response);
        return s;
    }
};

PrintService *&current()
{
    static PrintService *service = nullptr;
    return service;
}
} // namespace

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
    return printService().queues().value_or(QStringList());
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
