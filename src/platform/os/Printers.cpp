#include "platform/os/Printers.h"

#include <QPrinterInfo>

namespace os {

namespace {
QString g_defaultPrinter;
std::function<QStringList()> &provider()
{
    static std::function<QStringList()> fn;
    return fn;
}
} // namespace

QStringList printerNames()
{
    if (provider())
        return provider()();
    return QPrinterInfo::availablePrinterNames();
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
