/*
 * Turns a sex code and an age into a class name or an implement weight by scanning fixed tables of
 * age bands. Each table is an array of Band rows sorted by starting age, and lookup returns the
 * men's or women's text of the last row whose start is at or below the age. Every table begins
 * with an INT_MIN row, so every age finds a row, and an empty text in that row means "nothing
 * below the next band". The public functions only pick a table. GetWettkampfklasseDLV alone adds
 * an under-8 case, and WettkampfklasseForScheme dispatches on the scheme code.
 */
#include "competition/vlKlassen.h"

#include "competition/vlWettkampf.h"

#include <climits>
#include <iterator>

namespace {

// One band of ages: from `from` (inclusive) up to the next band's `from`.
struct Band {
    int from;
    // Static UTF-16 literals that are turned into a QString only when a lookup returns them.
    const char16_t *women;
    const char16_t *men;
};

template <std::size_t N>
QString lookup(const Band (&bands)[N], const QString &geschlecht, int alter)
{
    // Upper-casing first means "m" also selects the men's text, while "W", "w", an empty code or
    // any other code selects the women's.
    const bool male = geschlecht.toUpper() == QLatin1String("M");
    // Bands are sorted by `from`; the last one that starts at or below the age applies.
    const Band *hit = nullptr;
    // The loop stops at the first band that starts above the age. For a 17-year-old in kDLV, band
    // 16 is taken and band 18 breaks the loop, giving "weibl. Jugend U18" or "männl. Jugend U18".
    // For age 90 no band breaks the loop, so band 85 applies.
    for (const Band &b : bands) {
        if (b.from > alter)
            break;
        hit = &b;
    }
    // The tables in this file all start at INT_MIN, so with them every age finds a band and this
    // branch is not taken.
    if (!hit)
        return QString();
    return QString::fromUtf16(male ? hit->men : hit->women);
}

// Ages below 8, zero and negative ones included, fall into the INT_MIN row and get the U8 class.
const Band kDLV[] = {
    {INT_MIN, u"weibl. Kinder U8", u"männl. Kinder U8"},
    {8, u"weibl. Kinder U10", u"männl. Kinder U10"},
    {10, u"weibl. Kinder U12", u"männl. Kinder U12"},
    {12, u"weibl. Jugend U14", u"männl. Jugend U14"},
    {14, u"weibl. Jugend U16", u"männl. Jugend U16"},
    {16, u"weibl. Jugend U18", u"männl. Jugend U18"},
    {18, u"weibl. Jugend U20", u"männl. Jugend U20"},
    {20, u"Juniorinnen U23", u"Junioren U23"},
    {23, u"Frauen", u"Männer"},
    {30, u"Seniorinnen W30", u"Senioren M30"},
    {35, u"Seniorinnen W35", u"Senioren M35"},
    {40, u"Seniorinnen W40", u"Senioren M40"},
    {45, u"Seniorinnen W45", u"Senioren M45"},
    {50, u"Seniorinnen W50", u"Senioren M50"},
    {55, u"Seniorinnen W55", u"Senioren M55"},
    {60, u"Seniorinnen W60", u"Senioren M60"},
    {65, u"Seniorinnen W65", u"Senioren M65"},
    {70, u"Seniorinnen W70", u"Senioren M70"},
    {75, u"Seniorinnen W75", u"Senioren M75"},
    {80, u"Seniorinnen W80", u"Senioren M80"},
    // The women's classes stop at W80; only the men have an M85 class.
    {85, u"Seniorinnen W80", u"Senioren M85"},
};

const Band kDLVM[] = {
    {INT_MIN, u"Schülerinnen D", u"Schüler D"},
    {10, u"Schülerinnen C", u"Schüler C"},
    {12, u"Schülerinnen B", u"Schüler B"},
    {14, u"Schülerinnen A", u"Schüler A"},
    {16, u"Weibliche Jugend B", u"Männliche Jugend B"},
    {18, u"Weibliche Jugend A", u"Männliche Jugend A"},
    {20, u"Juniorinnen", u"Junioren"},
    {23, u"Frauen", u"Männer"},
    {30, u"Seniorinnen W30", u"Senioren M30"},
    {35, u"Seniorinnen W35", u"Senioren M35"},
    {40, u"Seniorinnen W40", u"Senioren M40"},
    {45, u"Seniorinnen W45", u"Senioren M45"},
    {50, u"Seniorinnen W50", u"Senioren M50"},
    {55, u"Seniorinnen W55", u"Senioren M55"},
    {60, u"Seniorinnen W60", u"Senioren M60"},
    {65, u"Seniorinnen W65", u"Senioren M65"},
    {70, u"Seniorinnen W70", u"Senioren M70"},
    {75, u"Seniorinnen W75", u"Senioren M75"},
    {80, u"Seniorinnen W80+", u"Senioren M80+"},
};

// The empty first row gives ages below 6 no IAAF class.
const Band kIAAF[] = {
    {INT_MIN, u"", u""},
    {6, u"Schülerinnen U08", u"Schüler U08"},
    {8, u"Schülerinnen U10", u"Schüler U10"},
    {10, u"Schülerinnen U12", u"Schüler U12"},
    {12, u"Schülerinnen U14", u"Schüler U14"},
    {14, u"Schülerinnen U16", u"Schüler U16"},
    {16, u"Weibliche Jugend U18", u"Männliche Jugend U18"},
    {18, u"Juniorinnen U20", u"Junioren U20"},
    {20, u"Frauen U23", u"Männer U23"},
    {23, u"Frauen", u"Männer"},
    {30, u"Seniorinnen", u"Senioren"},
};

// Men's shot weight rises to "7,26 kg" for ages 20 to 49 and falls again from 50. A man of 55 hits
// band 50 and gets "6 kg".
const Band kKugel[] = {
    {INT_MIN, u"", u""},    {12, u"3 kg", u"3 kg"}, {14, u"3 kg", u"4 kg"},
    {16, u"3 kg", u"5 kg"}, {18, u"4 kg", u"6 kg"}, {20, u"4 kg", u"7,26 kg"},
    {50, u"3 kg", u"6 kg"}, {60, u"3 kg", u"5 kg"}, {70, u"3 kg", u"4 kg"},
    {75, u"2 kg", u"4 kg"}, {80, u"2 kg", u"3 kg"},
};

const Band kDiskus[] = {
    {INT_MIN, u"", u""},       {12, u"0,75 kg", u"0,75 kg"}, {14, u"1 kg", u"1 kg"},
    {16, u"1 kg", u"1,5 kg"},  {18, u"1 kg", u"1,75 kg"},    {20, u"1 kg", u"2 kg"},
    {50, u"1 kg", u"1,5 kg"},  {60, u"1 kg", u"1 kg"},       {70, u"1 kg", u"1 kg"},
    {75, u"0,75 kg", u"1 kg"}, {80, u"0,75 kg", u"1 kg"},
};

const Band kHammer[] = {
    {INT_MIN, u"", u""},    {12, u"2 kg", u"3 kg"}, {14, u"3 kg", u"4 kg"},
    {16, u"3 kg", u"5 kg"}, {18, u"4 kg", u"6 kg"}, {20, u"4 kg", u"7,26 kg"},
    {50, u"3 kg", u"6 kg"}, {60, u"3 kg", u"5 kg"}, {70, u"3 kg", u"4 kg"},
    {75, u"2 kg", u"4 kg"}, {80, u"2 kg", u"3 kg"},
};

const Band kSpeer[] = {
    {INT_MIN, u"", u""},      {12, u"400 g", u"400 g"}, {14, u"500 g", u"600 g"},
    {16, u"500 g", u"700 g"}, {18, u"600 g", u"800 g"}, {20, u"600 g", u"800 g"},
    {50, u"500 g", u"700 g"}, {60, u"400 g", u"600 g"}, {70, u"400 g", u"500 g"},
    {75, u"400 g", u"500 g"}, {80, u"400 g", u"400 g"},
};

} // namespace

QString GetWettkampfklasseDLV(const QString &aGeschlecht, int aAlter, bool akUnter8)
{
    // Only when the flag is set and the age is 7 or less does the exact age form the name. A
    // 7-year-old "M" gives "Kinder M7", a 6-year-old "W" gives "Kinder W6". Every other age goes
    // through the kDLV table.
    if (aAlter <= 7 && akUnter8) {
        const bool male = aGeschlecht.toUpper() == QLatin1String("M");
        return (male ? QStringLiteral("Kinder M") : QStringLiteral("Kinder W"))
               + QString::number(aAlter);
    }
    return lookup(kDLV, aGeschlecht, aAlter);
}

QString GetWettkampfklasseDLV(const QString &aGeschlecht, int aAlter)
{
    // When no competition is open the flag reads as false, so under-8s get the kDLV band name.
    return GetWettkampfklasseDLV(aGeschlecht, aAlter, Competition && Competition->AKUnter8);
}

QString GetWettkampfklasseDLVM(const QString &aGeschlecht, int aAlter)
{
    return lookup(kDLVM, aGeschlecht, aAlter);
}

QString GetWettkampfklasseIAAF(const QString &aGeschlecht, int aAlter)
{
    return lookup(kIAAF, aGeschlecht, aAlter);
}

QString GetGewichtKugel(const QString &aGeschlecht, int aAlter)
{
    return lookup(kKugel, aGeschlecht, aAlter);
}

QString GetGewichtDiskus(const QString &aGeschlecht, int aAlter)
{
    return lookup(kDiskus, aGeschlecht, aAlter);
}

QString GetGewichtHammer(const QString &aGeschlecht, int aAlter)
{
    return lookup(kHammer, aGeschlecht, aAlter);
}

QString GetGewichtSpeer(const QString &aGeschlecht, int aAlter)
{
    return lookup(kSpeer, aGeschlecht, aAlter);
}

QString WettkampfklasseForScheme(int zuordnungWK, const QString &aGeschlecht, int aAlter,
                                 const QString &altersgruppe, bool akUnter8)
{
    // Code 0 and any unknown code reach the default branch and give an empty name.
    switch (zuordnungWK) {
    case 1: return GetWettkampfklasseDLV(aGeschlecht, aAlter, akUnter8);
    case 2: return GetWettkampfklasseDLVM(aGeschlecht, aAlter);
    case 3: return GetWettkampfklasseIAAF(aGeschlecht, aAlter);
    // The age group is returned unchanged, and sex and age are ignored.
    case 4: return altersgruppe;
    default: return QString();
    }
}
