/*
 * Looks up a program-wide report value by name, ignoring case: today's date as dd.MM.yyyy, its
 * year or month from the program's clock, or the program's name and version; any other name gives
 * std::nullopt.
 */
#include "frame/ReportValues.h"

#include "frame/VLProg.h"
#include "platform/os/DateTime.h"

#include <QDate>

std::optional<QString> ProgramReportValue(const QString &name)
{
    const QDate today = os::currentDateTime().date();
    if (name.compare(QLatin1String("Datum"), Qt::CaseInsensitive) == 0)
        return today.toString(QStringLiteral("dd.MM.yyyy"));
    if (name.compare(QLatin1String("Jahr"), Qt::CaseInsensitive) == 0)
        return today.toString(QStringLiteral("yyyy"));
    if (name.compare(QLatin1String("Monat"), Qt::CaseInsensitive) == 0)
        return today.toString(QStringLiteral("MM"));
    if (name.compare(QLatin1String("PName"), Qt::CaseInsensitive) == 0)
        return ProgramName();
    // Gives an empty version rather than none while Prog is not set.
    if (name.compare(QLatin1String("PVersion"), Qt::CaseInsensitive) == 0)
        return Prog ? Prog->PVersion : QString();
    return std::nullopt;
}
