#pragma once
// Participant rows for the entry window tests: appending a row as the row rules would leave it,
// reading a stored column straight from the database, and exact times in milliseconds.

#include "platform/os/DateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace db {
class Table;
}

namespace testsupport {

// A time of s seconds, rounded to whole milliseconds.
TDateTime secs(double s);
// The whole milliseconds of a time.
double msOf(TDateTime t);

// The column of the participant with start number nr, as the database holds it.
QVariant stored(int nr, const QString &field);

// The stored result of the discipline: seconds to the whole millisecond for a time, metres
// otherwise; -1 when none is stored.
double storedResult(int nr, const QString &code);

// True when the stored points of each discipline are what the catalogue gives its stored result
// for the participant's sex and age, and the stored total is their sum.
bool pointsMatchStoredResults(int nr, const QStringList &codes);

// Rebuilds the participant table without the column, rows kept (this platform's SQLite drops no
// column itself): a damaged table for the error paths of the jobs that read it.
void dropParticipantColumn(const QString &column);

// Appends a participant (first name "Vorname", year of birth 2024 - age, age group sex + age)
// entered for the given discipline codes; more sets further columns before the row is posted.
// Returns the start number.
int appendParticipant(const QString &name, const QString &sex, int age, const QStringList &codes,
                      const QString &klasse, const std::function<void(db::Table &)> &more = {});

} // namespace testsupport
