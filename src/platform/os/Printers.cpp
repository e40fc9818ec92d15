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

class CupsPrintService final : public PrintService {
public:
    QStringList queues() override { return QPrinterInfo::availablePrinterNames(); }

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
        if (queue.isEmpty())
            return s;
        cups_dest_t *dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        const QByteArray name = queue.toUtf8();
        if (const cups_dest_t *d = cupsGetDest(name.constData(), nullptr, count, dests)) {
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
        const QByteArray name = queue.toUtf8();
        const int count =
            cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 1, CUPS_WHICHJOBS_ALL);
        if (count < 0)
            return -1;
        int newest = 0;
        for (int i = 0; i < count; ++i)
            newest = std::max(newest, jobs[i].id);
        cupsFreeJobs(count, jobs);
        return newest;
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
    return printService().queues();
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
