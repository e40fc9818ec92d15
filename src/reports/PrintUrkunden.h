#pragma once
// The certificate job: asks for the selection, copies the chosen participants with the ranking
// value of the chosen discipline (or the points total) into the table Wettkampfergebnisse,
// numbers their places, keeps the chosen place range and prints one certificate per row through
// the report window. The table is a TEMP table of the competition's connection: it works on a
// write-protected competition, nobody else sees it, and it is dropped on every way out of the
// job.

#include <QString>

// Name of the temporary table of a certificate run.
inline const QString UrkundenTable = QStringLiteral("Wettkampfergebnisse");

// The template file of a certificate run: found in the certificate folder first, then in the
// competition-preparation folder, then in the template folder itself, letter case ignored;
// empty when there is none.
QString FindUrkundenTemplate(const QString &name);

// The certificate job for the template name or, when no file of that name exists, the built-in
// template resName. Errors of the statement and the report reach the caller, the table dropped.
void PrintUrkunden(const QString &name, const QString &resName);
