#pragma once
// Date routines: dates to texts and back, the short date entries users type (a day alone,
// "+" for the next day, digits without separators), ages, school years and half years.
// Dates are TDateTime values (days since 30.12.1899); 0 or less means "no date".

#include "platform/os/DateTime.h"

#include <QChar>
#include <QString>

// Output format of DateToText when the caller gives none; "dd.mm.yyyy" at start, set by the
// school record ("d.m.yyyy" for some states), cleared at program end.
extern QString DefaultDateFormat;
// The process-wide date settings: short date format, date and time separators. The program
// fixes them to the German "dd.mm.yyyy" with "." at start, whatever the system says.
extern QString ShortDateFormat;
extern QChar DateSeparator;
extern QChar TimeSeparator;

// Fixes the German date settings; the decimal separator stays the user's, except that a
// C/POSIX system locale (no national settings at all) gets the German comma.
void ApplyGermanFormatDefaults();
// Start of the date unit: the remembered date of the date entry becomes today.
void InitDateUnit();
// End of the date unit: clears DefaultDateFormat.
void DoneDateUnit();

// Formats a date-time with a format of the program's notation: d dd ddd dddd, m mm mmm mmmm
// (minutes after h), yy yyyy, h hh, n nn, s ss, z zzz, "/" = DateSeparator, ":" =
// TimeSeparator, text in single or double quotes literally. Letters are case-insensitive.
QString FormatDateTime(const QString &format, TDateTime value);

// Reading a date (and optional time "hh:nn[:ss]") in the process-wide short format: day and
// month, optionally the year; a two-digit year falls within 50 years before and after today.
bool TryTextToDateTime(const QString &text, TDateTime &value, bool allowTime = true);

// Calendar helpers; EncodeDate gives 0 for a date that does not exist.
TDateTime EncodeDate(int year, int month, int day);
int YearOf(TDateTime value);
int MonthOf(TDateTime value);
int DayOf(TDateTime value);

// Whether the text is a date (and time) under the process-wide format.
bool IsValidDateText(const QString &text);
// The date in the format (empty = DefaultDateFormat, or "dd.mm.yyyy"); "" for a date <= 0.
QString DateToText(TDateTime date, const QString &format = QString());
// "2025-07-08", "2025" (1 January), "08.07.2025"; 0 when empty or unreadable.
TDateTime TextToDate(const QString &text);
// The flexible date entry with its remembered date; 0 for an invalid entry.
TDateTime ParseDateEntry(const QString &text);
QDate RememberedDate();
void SetRememberedDate(const QDate &date);
// Whole years (of 365.25 days) between the day before the birth date and the reference date;
// "###" when there is nothing to compute with.
QString AgeText(TDateTime birthDate, TDateTime referenceDate);
// The age reached in the calendar year (0 = this year); empty without a birth date.
QString AgeInYearText(int year, TDateTime birthDate);
// "2024/2025" for dates from 1 August 2024 to 31 July 2025 (separator "/"); "" below 1.
QString SchoolYearText(const QString &separator, TDateTime date);
// 1 for August to January, 2 for February to July, 0 without a date.
int HalfYearOf(TDateTime date);
