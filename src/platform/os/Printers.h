#pragma once
// The printer the program prints on by default during this run. The system's own default
// printer is never changed; the print layer hands this name to QPrinter::setPrinterName.

#include <QString>
#include <QStringList>
#include <functional>

namespace os {

// Names of the installed printers.
QStringList printerNames();
// Empty = the system's default printer.
QString programDefaultPrinter();
void setProgramDefaultPrinter(const QString &name);

// Tests replace the list of installed printers (nullptr restores the system's list).
void setPrinterNamesProvider(std::function<QStringList()> provider);

} // namespace os
