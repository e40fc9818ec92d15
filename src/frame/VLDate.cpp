/*
 * Implements the program's date handling on TDateTime day numbers, converting through QDate and
 * QTime with the os helpers. The process-wide format globals steer both FormatDateTime's output
 * and TryTextToDateTime's parsing, and ApplyGermanFormatDefaults resets them. A remembered date,
 * kept as three ints, is the base for the short entries of ParseDateEntry and moves to each date
 * that is entered. Most helpers check validValue first and give 0, an empty text or "###" for
 * values outside the years 1 to 9999.
 */
#include "frame/VLDate.h"

#include <QLocale>
#include <cmath>

QString DefaultDateFormat = QStringLiteral("dd.mm.yyyy");
QString ShortDateFormat = QStringLiteral("dd.mm.yyyy");
QChar DateSeparator = QLatin1Char('.');
QChar TimeSeparator = QLatin1Char(':');

namespace {
// The remembered date of the date entry, kept as its three parts.
int g_remDay = 1, g_remMonth = 1, g_remYear = 2000;

// Indexed by dayOfWeek() % 7, so Qt's Sunday (7) lands at 0.
const char *const kShortDays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
const char *const kLongDays[] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                                 "Donnerstag", "Freitag", "Samstag"};
// Indexed by month - 1. These abbreviations are ASCII and read with fromLatin1, while the long
// names include "März" and are read as UTF-8.
const char *const kShortMonths[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                    "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
const char *const kLongMonths[] = {"Januar",    "Februar", "März",     "April",
                                   "Mai",       "Juni",    "Juli",     "August",
                                   "September", "Oktober", "November", "Dezember"};

bool validValue(TDateTime v)
{
    return std::isfinite(v) && v > -693594.0 && v < 2958466.0; // 1.1.0001 .. 31.12.9999
}

QString pad(int v, int width)
{
    // Zero-pads to a minimum width: pad(7, 2) is "07", while pad(2025, 2) stays "2025".
    return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0'));
}

// Reads a decimal number of digits only.
bool readNumber(const QString &s, int &value)
{
    // At most nine digits, so the value always fits an int (999999999 < 2^31).
    if (s.isEmpty() || s.size() > 9)
        return false;
    // The check for codes above 127 turns away non-ASCII digits that isDigit would accept.
    for (const QChar c : s)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    value = s.toInt();
    return true;
}
} // namespace

void ApplyGermanFormatDefaults()
{
    // Restores the format globals to their start values. The locale default is changed only when
    // the system reports the C locale; any other system locale stays as it is.
    ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    DateSeparator = QLatin1Char('.');
    TimeSeparator = QLatin1Char(':');
    const QLocale sys = QLocale::system();
    if (sys.language() == QLocale::C)
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

void InitDateUnit()
{
    // Today's date; SetRememberedDate ignores an invalid date.
    SetRememberedDate(os::currentDateTime().date());
}

void DoneDateUnit()
{
    DefaultDateFormat.clear();
}

TDateTime EncodeDate(int year, int month, int day)
{
    // QDate rejects days that do not exist, such as 30 February. The year bound keeps results
    // inside validValue's range, and 0 doubles as "no date".
    const QDate d(year, month, day);
    if (!d.isValid() || year < 1 || year > 9999)
        return 0;
    return os::fromQDate(d);
}

int YearOf(TDateTime value)
{
    // Non-finite or out-of-range values give 0 instead of a date part.
    return validValue(value) ? os::toQDate(value).year() : 0;
}

int MonthOf(TDateTime value)
{
    return validValue(value) ? os::toQDate(value).month() : 0;
}

int DayOf(TDateTime value)
{
    return validValue(value) ? os::toQDate(value).day() : 0;
}

QString FormatDateTime(const QString &format, TDateTime value)
{
    if (!validValue(value))
        return QString();
    const QDateTime dt = os::toQDateTime(value);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QString out;
    // Remembers whether the last token was an hour, since m right after h means minutes: "hh:mm"
    // gives hours and minutes, "dd.mm" gives day and month. Quoted text and the separators do not
    // reset it.
    bool lastWasHour = false;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        // A quote with no closing partner copies the rest of the format literally and ends the
        // output there.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(c, i + 1);
            if (end < 0) {
                out += format.mid(i + 1);
                break;
            }
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // Letters are grouped into runs of the same letter regardless of case, e.g. "dD" is a run
        // of 2.
        qsizetype run = 1;
        while (i + run < n && format.at(i + run).toLower() == lc)
            ++run;
        // For Tuesday 8 July 2025 the runs give: d → "8", dd → "08", ddd → "Di", dddd →
        // "Dienstag". Five or more d print the whole date in ShortDateFormat through a recursive
        // call.
        if (lc == QLatin1Char('d')) {
            const int dow = d.dayOfWeek() % 7; // 0 = Sunday
            if (run == 1)
                out += QString::number(d.day());
            else if (run == 2)
                out += pad(d.day(), 2);
            else if (run == 3)
                out += QString::fromLatin1(kShortDays[dow]);
            else if (run == 4)
                out += QString::fromLatin1(kLongDays[dow]);
            else
                out += FormatDateTime(ShortDateFormat, value);
            lastWasHour = false;
        } else if (lc == QLatin1Char('m')) {
            // Only m or mm after an hour are minutes; mmm after h still prints the month name.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            } else if (run == 1) {
                out += QString::number(d.month());
            } else if (run == 2) {
                out += pad(d.month(), 2);
            } else if (run == 3) {
                out += QString::fromLatin1(kShortMonths[d.month() - 1]);
            } else {
                out += QString::fromUtf8(kLongMonths[d.month() - 1]);
            }
            lastWasHour = false;
        } else if (lc == QLatin1Char('y')) {
            // y and yy print the last two digits (2025 → "25"); three or more y print four digits.
            out += run <= 2 ? pad(d.year() % 100, 2) : pad(d.year(), 4);
            lastWasHour = false;
        } else if (lc == QLatin1Char('h')) {
            out += run == 1 ? QString::number(t.hour()) : pad(t.hour(), 2);
            lastWasHour = true;
        } else if (lc == QLatin1Char('n')) {
            out += run == 1 ? QString::number(t.minute()) : pad(t.minute(), 2);
            lastWasHour = false;
        } else if (lc == QLatin1Char('s')) {
            out += run == 1 ? QString::number(t.second()) : pad(t.second(), 2);
            lastWasHour = false;
        } else if (lc == QLatin1Char('z')) {
            // z and zz print unpadded milliseconds, while zzz or more pad to three: 5 ms gives "5"
            // or "005".
            out += run >= 3 ? pad(t.msec(), 3) : QString::number(t.msec());
            lastWasHour = false;
        } else if (c == QLatin1Char('/')) {
            // Each '/' or ':' becomes one separator, so with the defaults "dd/mm/yyyy" prints
            // "08.07.2025".
            out += QString(run, DateSeparator);
        } else if (c == QLatin1Char(':')) {
            out += QString(run, TimeSeparator);
        } else {
            // Any other character, such as '.', is copied unchanged and is not replaced by
            // DateSeparator.
            out += format.mid(i, run);
        }
        i += run;
    }
    return out;
}

bool TryTextToDateTime(const QString &text, TDateTime &value, bool allowTime)
{
    // value stays 0 on every failure and is changed only on success.
    value = 0;
    const QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    QString datePart = s, timePart;
    // Only the first blank splits date from time; with allowTime false, any blank makes the text
    // invalid.
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank >= 0) {
        if (!allowTime)
            return false;
        datePart = s.left(blank);
        timePart = s.mid(blank + 1).trimmed();
    }
    const QStringList parts = datePart.split(DateSeparator);
    // Day and month are required. A third part gives the year; otherwise the current year is used,
    // so "8.7" is 8 July of this year.
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int day = 0, month = 0, year = os::currentDateTime().date().year();
    if (!readNumber(parts.at(0), day) || !readNumber(parts.at(1), month))
        return false;
    if (parts.size() == 3) {
        if (!readNumber(parts.at(2), year))
            return false;
        // Example in 2025: base is 1975, so "74" becomes 1974 + 100 = 2074 and "75" stays 1975. A
        // typed "0074" keeps year 74 because it has more than two digits.
        if (year <= 99 && parts.at(2).size() <= 2) {
            // Two-digit years fall into the 100 years around today.
            const int base = os::currentDateTime().date().year() - 50;
            year += base / 100 * 100;
            if (year < base)
                year += 100;
        }
    }
    const QDate qd(year, month, day);
    if (!qd.isValid() || year < 1 || year > 9999)
        return false;
    const TDateTime date = os::fromQDate(qd);
    double time = 0;
    if (!timePart.isEmpty()) {
        // Takes hours and minutes, with seconds optional; QTime rejects values such as 24:00 or
        // 12:60.
        const QStringList tp = timePart.split(TimeSeparator);
        if (tp.size() < 2 || tp.size() > 3)
            return false;
        int h = 0, m = 0, sec = 0;
        if (!readNumber(tp.at(0), h) || !readNumber(tp.at(1), m)
            || (tp.size() == 3 && !readNumber(tp.at(2), sec)))
            return false;
        const QTime t(h, m, sec);
        if (!t.isValid())
            return false;
        time = os::fromQTime(t);
    }
    value = date + time;
    return true;
}

bool IsValidDateText(const QString &text)
{
    TDateTime v = 0;
    return TryTextToDateTime(text, v, true);
}

QString DateToText(TDateTime date, const QString &format)
{
    // A date of 0 or less prints empty. An empty format falls back to DefaultDateFormat and, once
    // DoneDateUnit has cleared it, to "dd.mm.yyyy".
    if (!(date > 0) || !validValue(date))
        return QString();
    QString f = format;
    if (f.isEmpty())
        f = DefaultDateFormat;
    if (f.isEmpty())
        f = QStringLiteral("dd.mm.yyyy");
    return FormatDateTime(f, date);
}

TDateTime TextToDate(const QString &text)
{
    if (text.isEmpty())
        return 0;
    QString s = text;
    // ISO order from exported files: 2025-07-08.
    if (s.size() == 10 && s.indexOf(QLatin1Char('-'), 1) > 0) {
        // Any 10-character text with a '-' after its first character is read as year-month-day and
        // reordered with DateSeparator: "2025-07-08" becomes "08.07.2025".
        const QStringList f = s.split(QLatin1Char('-'));
        if (f.size() == 3)
            s = f.at(2) + DateSeparator + f.at(1) + DateSeparator + f.at(0);
    }
    int year = 0;
    // Digits alone are a year, meaning 1 January of it: "2025" gives 1.1.2025, while "0" or a year
    // above 9999 gives 0.
    if (readNumber(s, year)) {
        if (year <= 0)
            return 0;
        return EncodeDate(year, 1, 1);
    }
    TDateTime v = 0;
    // A time part is not accepted here.
    if (!TryTextToDateTime(s, v, false))
        return 0;
    return v;
}

QDate RememberedDate()
{
    return QDate(g_remYear, g_remMonth, g_remDay);
}

void SetRememberedDate(const QDate &date)
{
    if (!date.isValid())
        return;
    g_remDay = date.day();
    g_remMonth = date.month();
    g_remYear = date.year();
}

TDateTime ParseDateEntry(const QString &text)
{
    QString s = text;
    // Commas count as dots, so "8,7" reads like "8.7".
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    TDateTime result = 0;
    if (s.contains(QLatin1Char('.'))) {
        result = IsValidDateText(s) ? TextToDate(s) : 0;
    } else if (s == QLatin1String(" ") || s == QLatin1String("0")) {
        // A single blank or "0" gives the remembered date itself.
        result = EncodeDate(g_remYear, g_remMonth, g_remDay);
    } else if (s == QLatin1String("+")) {
        result = EncodeDate(g_remYear, g_remMonth, g_remDay + 1);
    } else if (s == QLatin1String("-")) {
        result = EncodeDate(g_remYear, g_remMonth, g_remDay - 1);
    } else {
        int day = 0, month = g_remMonth, year = g_remYear;
        bool ok = true;
        // Digits only, chosen by length: "08" sets the day in the remembered month and year,
        // "0807" sets day and month, "080725" adds 2000 to the year (2025), and "08072025" gives a
        // four-digit year. Any other length is invalid.
        switch (s.size()) {
        case 2: ok = readNumber(s, day); break;
        case 4: ok = readNumber(s.left(2), day) && readNumber(s.mid(2, 2), month); break;
        case 6:
            ok = readNumber(s.left(2), day) && readNumber(s.mid(2, 2), month)
                 && readNumber(s.mid(4, 2), year);
            // A two-digit year of 00 is refused rather than read as 2000.
            if (ok && year == 0)
                ok = false;
            year += 2000;
            break;
        case 8:
            ok = readNumber(s.left(2), day) && readNumber(s.mid(2, 2), month)
                 && readNumber(s.mid(4, 4), year);
            break;
        default: ok = false;
        }
        if (ok && day > 0 && month > 0 && year > 0)
            result = EncodeDate(year, month, day);
    }
    // A resulting date becomes the new remembered date, so a following "+" or bare day builds on
    // it.
    if (result > 10)
        SetRememberedDate(os::toQDate(result));
    return result;
}

QString AgeText(TDateTime birthDate, TDateTime referenceDate)
{
    if (!validValue(birthDate) || !validValue(referenceDate) || !(birthDate > 0))
        return QStringLiteral("###");
    // Example: born 8.7.2000 with reference 8.7.2025 gives 9132 days from 7.7.2000; 9132 / 365.25
    // = 25.003, so "25". On 7.7.2025 it is 9131 days, 24.999, so "24".
    const double msPerYear = 365.25 * 86400000.0;
    const double diff = std::fabs(std::round(referenceDate * 86400000.0)
                                  - std::round((birthDate - 1) * 86400000.0));
    return QString::number(qint64(std::floor(diff / msPerYear)));
}

QString AgeInYearText(int year, TDateTime birthDate)
{
    if (!validValue(birthDate) || !(birthDate > 0))
        return QString();
    // Year 0 means the current year. Only the years are subtracted, so a birth in 2010 gives "15"
    // for 2025, whatever the day.
    if (year == 0)
        year = os::currentDateTime().date().year();
    // The age reached on the birthday in that year.
    return QString::number(year - os::toQDate(birthDate).year());
}

QString SchoolYearText(const QString &separator, TDateTime date)
{
    if (!(date >= 1) || !validValue(date))
        return QString();
    const QDate d = os::toQDate(date);
    // August opens a school year: 8.8.2024 and 31.7.2025 both give "2024/2025" with separator "/".
    if (d.month() >= 8)
        return QString::number(d.year()) + separator + QString::number(d.year() + 1);
    return QString::number(d.year() - 1) + separator + QString::number(d.year());
}

int HalfYearOf(TDateTime date)
{
    if (!(date >= 1) || !validValue(date))
        return 0;
    const int m = os::toQDate(date).month();
    // January belongs to the first half year: 15.1.2025 gives 1, and 15.2.2025 gives 2.
    return (m >= 8 || m == 1) ? 1 : 2;
}
