#pragma once
// What a human can have made in each discipline of the catalogue: the best end is the world
// record of the event (or, where an event has none, a bound reasoned the same way), the worst end
// a generous bound that slow children and walkers still meet. The entry windows ask before they
// store a typed result outside its range; imports and recalculations never ask. The figures and
// where each comes from are listed in docs/plausible-ranges.md.

#include <QString>
#include <optional>

// Times ("T") in seconds, best < worst; lengths ("L") in metres, best > worst.
struct TPlausibleRange {
    double best = 0;
    double worst = 0;
};

// The range of a discipline code (exact, case-sensitive); nullopt outside the catalogue.
std::optional<TPlausibleRange> PlausibleRange(const QString &code);

// Whether a result lies within its discipline's range, both ends included: seconds for a time
// discipline, metres for the others. A code without a range accepts every value.
bool IsPlausibleResult(const QString &code, double value);
