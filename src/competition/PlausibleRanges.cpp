#include "competition/PlausibleRanges.h"

#include <algorithm>
#include <iterator>

namespace {

struct Row {
    const char16_t *code;
    double best;
    double worst;
};

constexpr double minutes(int m, double s)
{
    return m * 60 + s;
}

// Runs: the slowest plausible time is the distance at an unhurried walk of 4,5 km/h (1,25 m/s),
// slower than any child who runs and any walker who finishes. Jumps and throws: the shortest
// plausible result is a mark no attempt that left the board or the circle falls short of.
// docs/plausible-ranges.md names the record behind every best end.
// clang-format off
constexpr Row kRanges[] = {
    // Sprints and runs: best = world record (or split of the 100 m record), worst = distance / 1,25 m/s
    {u"30m",        3.78,               24},
    {u"50m",        5.56,               40},
    {u"60m",        6.34,               48},
    {u"75m",        7.51,               60},
    {u"80m",        7.92,               64},
    {u"100m",       9.58,               80},
    {u"200m",       19.19,              160},
    {u"400m",       43.03,              320},
    {u"600m",       minutes(1, 12.81),  480},
    {u"800m",       minutes(1, 40.91),  640},
    {u"1000m",      minutes(2, 11.96),  800},
    {u"1500m",      minutes(3, 26.00),  1200},
    {u"2000m",      minutes(4, 43.13),  1600},
    {u"3000m",      minutes(7, 17.55),  2400},
    {u"5000m",      minutes(12, 35.36), 4000},
    {u"10000m",     minutes(26, 11.00), 8000},
    // Hurdles and steeplechase: a hurdle race is never faster than the flat race of its length
    {u"50mHü",      6.25,               40},
    {u"60mHü",      7.27,               48},
    {u"80mHü",      7.92,               64},
    {u"100mHü",     12.12,              80},
    {u"110mHü",     12.80,              88},
    {u"300mHü",     30.81,              240},
    {u"400mHü",     45.94,              320},
    {u"1500mHi",    minutes(3, 26.00),  1200},
    {u"2000mHi",    minutes(4, 43.13),  1600},
    {u"3000mHi",    minutes(7, 52.11),  2400},
    // Cross-country has no set distance: no course is shorter than 400 m; the worst end is what
    // the mask holds
    {u"Cross",      43.03,              minutes(99, 59.99)},
    // Jumps
    {u"Hoch",       2.45,               0.40},
    {u"Stab",       6.30,               0.50},
    {u"Weit",       8.95,               0.50},
    {u"Drei",       18.29,              1.50},
    // Throws: the best mark with any implement weight the classes use
    {u"Kugel",      24.45,              0.50},
    {u"Diskus",     80.00,              1.00},
    {u"Hammer",     90.00,              1.00},
    {u"Speer",      98.48,              1.00},
    {u"Gewicht",    25.86,              0.50},
    {u"Ball80",     135.88,             1.00},
    {u"Ball200",    135.88,             1.00},
    {u"Schldball",  100.00,             1.00},
    {u"MedBall",    30.00,              0.50},
    // Relays: the best average per 100 m (or per leg) any relay has run, times the distance
    {u"4x25m",      9.21,               80},
    {u"4x50m",      18.42,              160},
    {u"4x75m",      27.63,              240},
    {u"4x100m",     36.84,              320},
    {u"4x400m",     minutes(2, 54.29),  1280},
    {u"3x800m",     minutes(5, 16.82),  1920},
    {u"3x1000m",    minutes(6, 35.88),  2400},
    // Standing long jump and the 5 m pole climb
    {u"Standweit",  3.73,               0.20},
    {u"Klettern",   1.50,               60},
};
// clang-format on

} // namespace

std::optional<TPlausibleRange> PlausibleRange(const QString &code)
{
    const auto it = std::find_if(std::begin(kRanges), std::end(kRanges),
                                 [&](const Row &row) { return code == QStringView(row.code); });
    if (it == std::end(kRanges))
        return std::nullopt;
    return TPlausibleRange{it->best, it->worst};
}

bool IsPlausibleResult(const QString &code, double value)
{
    const std::optional<TPlausibleRange> range = PlausibleRange(code);
    if (!range)
        return true;
    // Times come back from fractions of a day and lengths from typed text: half a millisecond or
    // half a millimetre either side keeps a result typed exactly at an end inside.
    constexpr double slack = 0.0005;
    const double low = std::min(range->best, range->worst);
    const double high = std::max(range->best, range->worst);
    return value >= low - slack && value <= high + slack;
}
