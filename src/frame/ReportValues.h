#pragma once
// The report variables every template may print, whatever it lists: today's date, year and
// month, the program's name and version. Names are compared without regard to letter case.

#include <QString>

#include <optional>

// "Datum" (dd.mm.yyyy), "Jahr", "Monat", "PName", "PVersion"; nullopt for any other name.
std::optional<QString> ProgramReportValue(const QString &name);
