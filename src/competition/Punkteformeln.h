#pragma once
// The points arithmetic of every points table, free of globals: the caller hands in the
// discipline, the participant's sex and age, the result and the competition's settings.
// TVLDisziplinen::GetPunkte* are thin wrappers that take the settings from Competition and
// the age factors from AgeFactorTable.
//
// Intermediate values are long double; a corrected time or distance is stored back into a
// double after every correction step, exactly as the federation tables were computed. Every
// arithmetic failure (a power of a base <= 0, a division by zero, a non-finite value) gives 0.

#include "competition/vlDisziplin.h"
#include "platform/os/DateTime.h"

#include <QString>
#include <functional>

namespace scoring {

// Codes of Berechnungsformeln1/Berechnungsformeln2.
enum FormulaSet : int {
    International = 0,        // "Internationale IAAF-Tabelle"
    National = 1,             // "Nationale DLV-Tabelle"
    Swiss = 2,                // "Swiss Athletics 2010"
    GymnasticsFederation = 3, // "DTB Mehrkampf"
};

// Highest number of points a result can score; anything above (or below 0) stores 0.
constexpr int MaxPoints = 65000;

// Age factor of a discipline for a sex and age; 0 or below means "no factor".
using AgeFactorLookup = std::function<double(const QString &code, const QString &sex, int age)>;

struct Settings {
    int formulas1 = 0; // participants up to 15 years (and relays, age 0)
    int formulas2 = 0; // participants over 15 years
    bool electronicTiming = false;
    bool ageFactors = false; // apply masters age factors from 35 years on
    AgeFactorLookup ageFactor;
};

// The formula set in force for a participant of this age.
int formulaSetFor(const Settings &settings, int age);

// Seconds of the time of day held in a date-time value (milliseconds rounded as stored).
double secondsOfDay(TDateTime time);

// The age factor that scales a masters result: 1 when factors are off, the participant is
// under 35, or the grid holds no usable (positive) factor for the discipline and band.
double effectiveAgeFactor(const Settings &settings, const QString &code, const QString &sex,
                          int age);

// Points of a timed discipline (runs, hurdles, steeplechase, relays, climbing).
int runPoints(const TVLDisziplin &d, const QString &sex, int age, TDateTime time,
              const Settings &settings);
// Points of a jump or throw measured in metres.
int jumpThrowPoints(const TVLDisziplin &d, const QString &sex, int age, double metres,
                    const Settings &settings);
// Climbing the 5 m pole: the time alone decides.
int climbingPoints(TDateTime time);
// Gymnastics-federation multi-event table: points with two implied decimals. Either metres or
// seconds is used, depending on the discipline; the other is 0.
int gymnasticsPoints(const QString &sex, const QString &code, double metres, double seconds,
                     bool electronicTiming);

} // namespace scoring
