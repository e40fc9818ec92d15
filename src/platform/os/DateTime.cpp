/*
 * Converts between Qt dates and times and TDateTime day counts from dateTimeEpoch, and keeps a
 * replaceable clock that currentDateTime, Now and Date all read.
 */
#include "platform/os/DateTime.h"

#include <cmath>

namespace os {

namespace {
std::function<QDateTime()> &clockFn()
{
    static std::function<QDateTime()> fn;
    return fn;
}
constexpr double kMsPerDay = 86400000.0;
} // namespace

QDate dateTimeEpoch()
{
    return QDate(1899, 12, 30);
}

TDateTime fromQDate(const QDate &d)
{
    if (!d.isValid())
        return 0;
    return double(dateTimeEpoch().daysTo(d));
}

TDateTime fromQTime(const QTime &t)
{
    if (!t.isValid())
        return 0;
    return t.msecsSinceStartOfDay() / kMsPerDay;
}

TDateTime fromQDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return 0;
    return fromQDate(dt.date()) + fromQTime(dt.time());
}

// The tiny addition lets a value a hair below a whole day, such as 3 - 1e-13 from arithmetic,
// floor to day 3 rather than 2.
QDate toQDate(TDateTime v)
{
    // Negative values count days before the epoch with a positive time fraction.
    return dateTimeEpoch().addDays(qint64(std::floor(v + 1e-12)));
}

QTime toQTime(TDateTime v)
{
    double frac = std::fabs(v - std::floor(v));
    qint64 ms = qint64(std::llround(frac * kMsPerDay));
    // A fraction just under 1, such as 0.9999999999, rounds to 86400000 ms, which is no time of
    // day; it is held at 23:59:59.999.
    if (ms >= qint64(kMsPerDay))
        ms = qint64(kMsPerDay) - 1;
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

QDateTime toQDateTime(TDateTime v)
{
    // Whole milliseconds: a stored 12:00:00.000 must not come back as 11:59:59.999.
    const double ms = std::round(v * kMsPerDay);
    // Splitting whole milliseconds keeps the time positive: -1.25 gives -108000000 ms, day -2 and
    // rest 64800000, so 18:00 two days before the epoch.
    const double day = std::floor(ms / kMsPerDay);
    const qint64 rest = qint64(ms - day * kMsPerDay);
    return QDateTime(dateTimeEpoch().addDays(qint64(day)),
                     QTime::fromMSecsSinceStartOfDay(int(rest)));
}

TDateTime roundToMilliseconds(TDateTime v)
{
    return std::round(v * kMsPerDay) / kMsPerDay;
}

void setClock(std::function<QDateTime()> clock)
{
    clockFn() = std::move(clock);
}

QDateTime currentDateTime()
{
    return clockFn() ? clockFn()() : QDateTime::currentDateTime();
}

} // namespace os

TDateTime Now()
{
    return os::fromQDateTime(os::currentDateTime());
}

TDateTime Date()
{
    return os::fromQDate(os::currentDateTime().date());
}
