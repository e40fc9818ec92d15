#pragma once
// Dates and times as the program stores them: days since 30.12.1899 as a double
// (the fraction is the time of day); 0 means "no date". The clock is settable for tests.

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <functional>

using TDateTime = double;

namespace os {

// 30.12.1899, day 0 of TDateTime.
QDate dateTimeEpoch();

TDateTime fromQDate(const QDate &d);          // invalid date -> 0
TDateTime fromQTime(const QTime &t);          // fraction of a day; invalid -> 0
TDateTime fromQDateTime(const QDateTime &dt); // invalid -> 0
QDate toQDate(TDateTime v);                   // whole days; v == 0 gives the epoch date
QTime toQTime(TDateTime v);                   // fraction, rounded to whole milliseconds
QDateTime toQDateTime(TDateTime v);
// Rounds a value to whole milliseconds of its time of day (the storage rule for times).
TDateTime roundToMilliseconds(TDateTime v);

// The program's clock. Tests replace it; nullptr restores the system clock.
void setClock(std::function<QDateTime()> clock);
QDateTime currentDateTime();

} // namespace os

// Current date and time, and today's date without time, as TDateTime.
TDateTime Now();
TDateTime Date();
