/*
 * Converts between typed time texts, stored times of day (fractions of a day held in TDateTime
 * values) and display texts. parseTime replaces blanks with zeros, splits the text at the comma
 * and the colons, reads each field through readField and the fraction through digitAt, and checks
 * the ranges before it builds the day fraction. timeText takes the parts from decodeTime and
 * substitutes them into a display mask. editMask and unitText only look at mask strings, and
 * nothing keeps state between calls.
 */
#include "competition/Zeiteingabe.h"

#include <QStringList>
#include <cmath>

namespace timeentry {

namespace {

// A field read as a whole number; 0 for anything that is not one. Values outside 0..65535
// give -1, which no time component accepts.
int readField(const QString &field)
{
    // An empty or non-numeric field fails toLongLong and reads as 0; "-3" or "70000" read as -1,
    // which the range check in parseTime turns into an invalid time.
    bool ok = false;
    const qlonglong v = field.toLongLong(&ok, 10);
    if (!ok)
        return 0;
    if (v < 0 || v > 65535)
        return -1;
    return static_cast<int>(v);
}

int digitAt(const QString &s, int i)
{
    if (i >= s.size())
        return 0;
    const QChar c = s.at(i);
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

TimeParts decodeTime(TDateTime time)
{
    // Only the time of day counts, so the whole days are dropped: 1.5 days leaves the fraction
    // 0.5, which is 43 200 000 ms or 12 hours.
    const double fraction = std::fabs(time - std::floor(time));
    const long long ms = std::llround(fraction * 86400000.0);
    TimeParts p;
    p.hours = static_cast<int>(ms / 3600000);
    p.minutes = static_cast<int>((ms / 60000) % 60);
    p.seconds = static_cast<int>((ms / 1000) % 60);
    p.millis = static_cast<int>(ms % 1000);
    return p;
}

ParsedTime parseTime(const QString &text)
{
    QString s = text;
    // Leading blanks of a partly filled mask stand for zeros (" 9,8" is 09,8).
    s.replace(QLatin1Char(' '), QLatin1Char('0'));
    const QStringList parts = s.split(QLatin1Char(','));
    const QString whole = parts.value(0);
    const QString fraction = parts.value(1);

    int hours = 0, minutes = 0, seconds = 0;
    // One field means seconds only. Four or more colon fields also land in the last branch, where
    // the colons make the whole text unreadable, so seconds become 0.
    const QStringList fields = whole.isEmpty() ? QStringList() : whole.split(QLatin1Char(':'));
    if (fields.size() == 3) {
        hours = readField(fields.at(0));
        minutes = readField(fields.at(1));
        seconds = readField(fields.at(2));
    } else if (fields.size() == 2) {
        minutes = readField(fields.at(0));
        seconds = readField(fields.at(1));
    } else {
        seconds = readField(whole);
    }
    // Hundredths at most: a third decimal is dropped, not rounded.
    const int millis = 100 * digitAt(fraction, 0) + 10 * digitAt(fraction, 1);

    ParsedTime r;
    // Fields are not carried over into the next unit: "65,4" is invalid because its seconds exceed
    // 59. It must be typed "1:05,4", which gives 65 000 + 400 = 65 400 ms.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) {
        r.valid = false;
        r.value = 0;
        return r;
    }
    const long long total = hours * 3600000LL + minutes * 60000LL + seconds * 1000LL + millis;
    r.value = static_cast<double>(total) / 86400000.0;
    return r;
}

QString editMask(const QString &storedMask, bool electronicTiming)
{
    QString m = storedMask;
    // Only the first "9x" is replaced: "99,9x" becomes "99,99" under electronic timing and "99,9"
    // under hand timing.
    const int at = m.indexOf(QLatin1String("9x"));
    if (at >= 0)
        m.replace(at, 2, electronicTiming ? QStringLiteral("99") : QStringLiteral("9"));
    return m;
}

QString unitText(const QString &displayMask)
{
    // An empty display mask marks a discipline measured as a length.
    if (displayMask.isEmpty())
        return QStringLiteral("m");
    switch (displayMask.at(0).unicode()) {
    case 's': return QStringLiteral("sec");
    case 'n': return QStringLiteral("min");
    case 'h': return QStringLiteral("h");
    default: return QString();
    }
}

QString timeText(const QString &displayMask, TDateTime time, bool electronicTiming)
{
    if (displayMask.isEmpty())
        return QString();
    const TimeParts p = decodeTime(time);
    QString m = displayMask;

    // A time longer than the mask can show keeps its minutes and hours: 65.4 s in a
    // seconds-only discipline reads "1:05,4", not "5,4".
    const bool hasHours = m.contains(QLatin1Char('h'), Qt::CaseInsensitive);
    const bool hasMinutes = m.contains(QLatin1Char('n'), Qt::CaseInsensitive);
    const int comma = m.indexOf(QLatin1Char(','));
    const QString tail = comma >= 0 ? m.mid(comma) : QString();
    if (!hasHours && p.hours > 0)
        m = QStringLiteral("h:nn:ss") + tail;
    else if (!hasMinutes && !hasHours && p.minutes > 0)
        m = QStringLiteral("n:ss") + tail;

    // Double letters are replaced first; otherwise "hh" would turn into the hours twice over, so 1
    // hour would show as "11". The digits put in contain no mask letters, so the later
    // replacements cannot change them.
    m.replace(QLatin1String("hh"), twoDigits(p.hours), Qt::CaseInsensitive);
    m.replace(QLatin1String("h"), QString::number(p.hours), Qt::CaseInsensitive);
    m.replace(QLatin1String("nn"), twoDigits(p.minutes), Qt::CaseInsensitive);
    m.replace(QLatin1String("n"), QString::number(p.minutes), Qt::CaseInsensitive);
    m.replace(QLatin1String("ss"), twoDigits(p.seconds), Qt::CaseInsensitive);
    m.replace(QLatin1String("s"), QString::number(p.seconds), Qt::CaseInsensitive);
    const int zx = m.indexOf(QLatin1String("zx"));
    if (zx >= 0) {
        // Cut, never round: 12.349 s is 12,34 or 12,3.
        const QString ms3 = QStringLiteral("%1").arg(p.millis, 3, 10, QLatin1Char('0'));
        // 349 ms becomes "349", which is cut to "34" under electronic timing or to "3" under hand
        // timing.
        m.replace(zx, 2, ms3.left(electronicTiming ? 2 : 1));
    }
    return m;
}

} // namespace timeentry
