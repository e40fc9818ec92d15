#include "competition/Punkteformeln.h"

#include <climits>
#include <cmath>

namespace scoring {

namespace {

bool isWomen(const QString &sex)
{
    return sex.compare(QLatin1String("W"), Qt::CaseInsensitive) == 0;
}

bool isMen(const QString &sex)
{
    return sex.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0;
}

// base^exponent; a base of 0 or below has no points (every exponent of the tables is
// fractional or would flip the sign), and so has any non-finite outcome.
bool power(long double base, long double exponent, long double &out)
{
    if (!(base > 0.0L))
        return false;
    out = powl(base, exponent);
    return std::isfinite(out);
}

// Trunc and the common clamp: out-of-range and non-finite values store 0.
int clampedPoints(long double p)
{
    if (!std::isfinite(p))
        return 0;
    p = std::trunc(p);
    if (p < 0.0L || p > static_cast<long double>(MaxPoints))
        return 0;
    return static_cast<int>(p);
}

// The coefficients of one formula set for one sex (the national set has no B).
struct Coefficients {
    long double A = 0.0L, B = 0.0L, C = 0.0L;
};

Coefficients coefficientsOf(const TVLDisziplin &d, int set, bool women)
{
    switch (set) {
    case International:
        return women ? Coefficients{d.IAw, d.IBw, d.ICw} : Coefficients{d.IAm, d.IBm, d.ICm};
    case National:
        return women ? Coefficients{d.NAw, 0.0L, d.NCw} : Coefficients{d.NAm, 0.0L, d.NCm};
    case Swiss:
        return women ? Coefficients{d.SAw, d.SBw, d.SCw} : Coefficients{d.SAm, d.SBm, d.SCm};
    default: return {};
    }
}

// A * base^C of the international and Swiss formulas; false where the power has no points.
bool scaledPower(const Coefficients &k, long double base, long double &p)
{
    long double pw;
    if (!power(base, k.C, pw))
        return false;
    p = k.A * pw;
    return true;
}

bool isJump(const QString &code)
{
    return code == QLatin1String("Hoch") || code == QLatin1String("Stab")
           || code == QLatin1String("Weit") || code == QLatin1String("Drei")
           || code == QLatin1String("Standweit");
}

} // namespace

int formulaSetFor(const Settings &settings, int age)
{
    return age > 15 ? settings.formulas2 : settings.formulas1;
}

double secondsOfDay(TDateTime time)
{
    const double fraction = std::fabs(time - std::floor(time));
    const long long ms = std::llround(fraction * 86400000.0);
    const long long hours = ms / 3600000;
    const long long minutes = (ms / 60000) % 60;
    const long long seconds = (ms / 1000) % 60;
    const long long millis = ms % 1000;
    const long double t = static_cast<long double>(hours * 3600 + minutes * 60 + seconds)
                          + static_cast<long double>(millis) * 0.001L;
    return static_cast<double>(t);
}

double effectiveAgeFactor(const Settings &settings, const QString &code, const QString &sex,
                          int age)
{
    if (!settings.ageFactors || age < 35 || !settings.ageFactor)
        return 1.0;
    const double f = settings.ageFactor(code, sex, age);
    // No factor in the grid for this discipline or band: score the result as it stands
    // rather than multiplying it by 0.
    if (!(f > 0.0) || !std::isfinite(f))
        return 1.0;
    return f;
}

int climbingPoints(TDateTime time)
{
    const double t = secondsOfDay(time);
    if (t > 21.7)
        return 0;
    if (t < 3.1)
        return 100;
    long double pw;
    if (!power(1.4L, -static_cast<long double>(t), pw))
        return 0;
    const long double p = 144.0L * pw - 2.5L * t + 55.25L;
    if (!std::isfinite(p))
        return 0;
    const long double tr = std::trunc(p);
    if (tr < static_cast<long double>(INT_MIN) || tr > static_cast<long double>(INT_MAX))
        return 0;
    return static_cast<int>(tr);
}

int gymnasticsPoints(const QString &sex, const QString &code, double metres, double seconds,
                     bool electronicTiming)
{
    const bool men = isMen(sex);
    const long double h = electronicTiming ? 0.0L : 0.24L;
    const long double t = seconds;
    const long double x = metres;
    auto sprint = [&](long double menFactor, long double womenFactor) {
        const long double f = men ? menFactor : womenFactor;
        return (100.0L / ((t + h) * f) - 4.341L) / 0.00676L / 49.0L;
    };
    long double v = 0.0L;
    if (code == QLatin1String("50m"))
        v = sprint(1.7L, 1.6L);
    else if (code == QLatin1String("75m"))
        v = sprint(1.3L, 1.2L);
    else if (code == QLatin1String("100m"))
        v = sprint(1.0L, 0.9L);
    else if (code == QLatin1String("1000m"))
        v = (1000.0L / t - (men ? 2.158L : 1.9231L)) / 0.006L / 49.0L;
    else if (code == QLatin1String("2000m"))
        v = (2000.0L / t - (men ? 1.784L : 1.584L)) / 0.006L / 49.0L;
    else if (code == QLatin1String("3000m"))
        v = men ? (3000.0L / t - 1.3L) / 0.006L / 49.0L : 0.0L; // no women's 3000 m in the table
    else if (code == QLatin1String("Weit"))
        v = men ? 2.0L * x : 2.2L * x;
    else if (code == QLatin1String("Standweit"))
        v = men ? 4.0L * x : 4.4L * x;
    else if (code == QLatin1String("Kugel") || code == QLatin1String("MedBall"))
        v = men ? 0.8L * x : 1.0L * x;
    else if (code == QLatin1String("Schldball") || code == QLatin1String("Ball80"))
        v = men ? x / 4.5L : x / 3.5L;
    else if (code == QLatin1String("Ball200"))
        v = men ? x / 2.5L : x / 1.5L;
    else
        return 0;
    // The table's points carry two implied decimals; its rounding sends ties to even. Callers
    // outside the two result formulas get the same 0..65000 range as every stored result.
    return clampedPoints(std::nearbyint(100.0L * v));
}

int runPoints(const TVLDisziplin &d, const QString &sex, int age, TDateTime time,
              const Settings &settings)
{
    if (!(time > 0.0))
        return 0;
    if (d.Code == QLatin1String("Klettern"))
        return climbingPoints(time);
    const int set = formulaSetFor(settings, age);
    const double measured = secondsOfDay(time);
    double t = measured;
    if (set == International || set == National || set == Swiss) {
        if (!settings.electronicTiming) {
            // Hand times are slower to react than the clock: a fixed addition by distance.
            if (d.Distanz <= 300)
                t = t + 0.24;
            else if (d.Distanz <= 400)
                t = t + 0.14;
        }
        t = t * effectiveAgeFactor(settings, d.Code, sex, age);
    }
    const Coefficients k = coefficientsOf(d, set, isWomen(sex));
    long double p = 0.0L;
    switch (set) {
    case International:
        if (!scaledPower(k, k.B - t, p))
            return 0;
        break;
    case National:
        if (k.C == 0.0L || t == 0.0)
            return 0;
        p = (static_cast<long double>(d.Distanz) / t - k.A) / k.C;
        break;
    case Swiss: {
        if (k.C == 0.0L)
            return 0;
        const double hundredths = 100.0 * t;
        if (!scaledPower(k, (k.B - hundredths) / 100.0L, p))
            return 0;
        break;
    }
    case GymnasticsFederation:
        p = gymnasticsPoints(sex, d.Code, 0.0, measured, settings.electronicTiming);
        break;
    default: return 0;
    }
    return clampedPoints(p);
}

int jumpThrowPoints(const TVLDisziplin &d, const QString &sex, int age, double metres,
                    const Settings &settings)
{
    if (!(metres > 0.0))
        return 0;
    const int set = formulaSetFor(settings, age);
    double x = metres;
    x = x * effectiveAgeFactor(settings, d.Code, sex, age);
    const Coefficients k = coefficientsOf(d, set, isWomen(sex));
    // The standing long jump counts double in the three formula sets.
    if (d.Code == QLatin1String("Standweit")
        && (set == International || set == National || set == Swiss))
        x = 2.0 * x;
    long double p = 0.0L;
    switch (set) {
    case International:
        if (isJump(d.Code))
            x = 100.0 * x; // jumps are tabled in centimetres
        if (!scaledPower(k, x - k.B, p))
            return 0;
        break;
    case National:
        if (k.C == 0.0L)
            return 0;
        p = (sqrtl(static_cast<long double>(x)) - k.A) / k.C;
        break;
    case Swiss: {
        if (k.C == 0.0L)
            return 0;
        const double centimetres = 100.0 * x;
        if (!scaledPower(k, (centimetres - k.B) / 100.0L, p))
            return 0;
        break;
    }
    case GymnasticsFederation:
        p = gymnasticsPoints(sex, d.Code, x, 0.0, settings.electronicTiming);
        break;
    default: return 0;
    }
    return clampedPoints(p);
}

} // namespace scoring
