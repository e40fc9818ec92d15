/*
 * Builds a fixed table of multi-event badge rows, one row per age-class key and number of events,
 * each with three point values and a comma-separated list of discipline codes. GetNr turns a sex
 * and age into a key through AgeClassKey and searches the table for the row with that key and
 * event count. GetDisziplinen returns that row's list. The keys written here and the texts
 * AgeClassKey builds must agree character for character, or a row can never be found.
 */
#include "competition/vlDLVMKAbzeichen.h"

TVLDLVMKAbzeichen::TVLDLVMKAbzeichen()
{
    // The constructor adds 93 rows: 22 and 23 three-event rows, 16 four-event, 16 five-event, 7
    // seven-event and 9 ten-event rows. The reserve matches that count, so the vector does not
    // reallocate while it is filled.
    m_items.reserve(93);
    // 3 events, women.
    AddDaten(u"W8-"_qs, 3, 300, 400, 550, u"50m,Weit,Ball80"_qs);
    AddDaten(u"W9"_qs, 3, 350, 500, 650, u"50m,Weit,Ball80"_qs);
    AddDaten(u"W10"_qs, 3, 400, 550, 800, u"50m,Weit,Ball80"_qs);
    AddDaten(u"W11"_qs, 3, 450, 600, 900, u"50m,Weit,Ball80"_qs);
    AddDaten(u"W12"_qs, 3, 500, 700, 1000, u"75m,Weit,Ball200"_qs);
    AddDaten(u"W13"_qs, 3, 550, 800, 1050, u"75m,Weit,Ball200"_qs);
    AddDaten(u"W14"_qs, 3, 600, 900, 1050, u"100m,Weit,Ball200"_qs);
    AddDaten(u"W15"_qs, 3, 650, 950, 1100, u"100m,Weit,Ball200"_qs);
    AddDaten(u"W16"_qs, 3, 650, 850, 1100, u"100m,Weit,Kugel"_qs);
    AddDaten(u"W17"_qs, 3, 700, 900, 1150, u"100m,Weit,Kugel"_qs);
    AddDaten(u"W18"_qs, 3, 750, 950, 1200, u"100m,Weit,Kugel"_qs);
    AddDaten(u"W19"_qs, 3, 800, 1000, 1250, u"100m,Weit,Kugel"_qs);
    AddDaten(u"Frauen"_qs, 3, 750, 1100, 1400, u"100m,Weit,Kugel"_qs);
    AddDaten(u"Seniorinnen W30"_qs, 3, 700, 1000, 1350, u"75m/100m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Seniorinnen W35"_qs, 3, 650, 900, 1100, u"75m/100m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Seniorinnen W40"_qs, 3, 600, 850, 1000, u"75m/100m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Seniorinnen W45"_qs, 3, 500, 700, 800, u"50m/75m/800m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Seniorinnen W50"_qs, 3, 400, 550, 650, u"50m/800m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Seniorinnen W55"_qs, 3, 350, 400, 600, u"50m/800m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Seniorinnen W60"_qs, 3, 300, 400, 550, u"50m/800m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Seniorinnen W65"_qs, 3, 250, 350, 450, u"50m/800m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Seniorinnen W70+"_qs, 3, 150, 250, 350, u"50m/800m,Weit/Hoch,Kugel"_qs);
    // 3 events, men.
    AddDaten(u"M8-"_qs, 3, 250, 400, 600, u"50m,Weit,Ball80"_qs);
    AddDaten(u"M9"_qs, 3, 300, 450, 700, u"50m,Weit,Ball80"_qs);
    AddDaten(u"M10"_qs, 3, 400, 550, 750, u"50m,Weit,Ball80"_qs);
    AddDaten(u"M11"_qs, 3, 450, 600, 800, u"50m,Weit,Ball80"_qs);
    AddDaten(u"M12"_qs, 3, 600, 700, 900, u"75m,Weit,Ball200"_qs);
    AddDaten(u"M13"_qs, 3, 650, 800, 1050, u"75m,Weit,Ball200"_qs);
    AddDaten(u"M14"_qs, 3, 700, 900, 1100, u"100m,Weit,Ball200"_qs);
    AddDaten(u"M15"_qs, 3, 800, 1000, 1200, u"100m,Weit,Ball200"_qs);
    AddDaten(u"M16"_qs, 3, 600, 850, 1150, u"100m,Weit,Kugel"_qs);
    AddDaten(u"M17"_qs, 3, 700, 900, 1200, u"100m,Weit,Kugel"_qs);
    AddDaten(u"M18"_qs, 3, 800, 1000, 1300, u"100m,Weit,Kugel"_qs);
    AddDaten(u"M19"_qs, 3, 850, 1050, 1400, u"100m,Weit,Kugel"_qs);
    AddDaten(u"Männer"_qs, 3, 800, 1100, 1500, u"100m,Weit,Kugel"_qs);
    AddDaten(u"Senioren M30"_qs, 3, 750, 1000, 1400, u"100m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Senioren M35"_qs, 3, 700, 900, 1200, u"100m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Senioren M40"_qs, 3, 675, 850, 1000, u"75m/100m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Senioren M45"_qs, 3, 650, 800, 900, u"75m/100m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Senioren M50"_qs, 3, 550, 650, 750, u"50m/75m/1000m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Senioren M55"_qs, 3, 450, 550, 650, u"50m/75m/1000m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Senioren M60"_qs, 3, 400, 500, 600, u"50m/1000m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Senioren M65"_qs, 3, 350, 450, 550, u"50m/1000m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Senioren M70"_qs, 3, 250, 350, 450, u"50m/1000m,Weit/Hoch,Kugel"_qs);
    AddDaten(u"Senioren M75+"_qs, 3, 150, 250, 350, u"50m/1000m,Weit/Hoch,Kugel"_qs);
    // 4 events.
    AddDaten(u"W10"_qs, 4, 450, 700, 950, u"50m,Weit,Hoch,Ball80"_qs);
    AddDaten(u"W11"_qs, 4, 500, 800, 1100, u"50m,Weit,Hoch,Ball80"_qs);
    AddDaten(u"W12"_qs, 4, 700, 1000, 1200, u"75m,Weit,Hoch,Ball200"_qs);
    AddDaten(u"W13"_qs, 4, 800, 1100, 1300, u"75m,Weit,Hoch,Ball200"_qs);
    AddDaten(u"W14"_qs, 4, 850, 1000, 1350, u"100m,Weit,Hoch,Kugel"_qs);
    AddDaten(u"W15"_qs, 4, 900, 1100, 1400, u"100m,Weit,Hoch,Kugel"_qs);
    AddDaten(u"W16"_qs, 4, 950, 1150, 1350, u"100m,Weit,Hoch,Kugel"_qs);
    AddDaten(u"W17"_qs, 4, 1000, 1200, 1450, u"100m,Weit,Hoch,Kugel"_qs);
    AddDaten(u"W18"_qs, 4, 1050, 1250, 1500, u"100m,Weit,Hoch,Kugel"_qs);
    AddDaten(u"W19"_qs, 4, 1100, 1350, 1600, u"100m,Weit,Hoch,Kugel"_qs);
    AddDaten(u"M10"_qs, 4, 500, 700, 950, u"50m,Weit,Hoch,Ball80"_qs);
    AddDaten(u"M11"_qs, 4, 600, 800, 1100, u"50m,Weit,Hoch,Ball80"_qs);
    AddDaten(u"M12"_qs, 4, 700, 900, 1200, u"75m,Weit,Hoch,Ball200"_qs);
    AddDaten(u"M13"_qs, 4, 800, 1000, 1300, u"75m,Weit,Hoch,Ball200"_qs);
    AddDaten(u"M14"_qs, 4, 900, 1100, 1400, u"100m,Weit,Hoch,Kugel"_qs);
    AddDaten(u"M15"_qs, 4, 950, 1200, 1500, u"100m,Weit,Hoch,Kugel"_qs);
    // 5 events.
    AddDaten(u"Frauen"_qs, 5, 1200, 1800, 2300, u"100mHü,Kugel,Hoch,Weit,800m"_qs);
    AddDaten(u"Seniorinnen W30"_qs, 5, 1100, 1600, 2100, u"100m,Kugel,Hoch,Weit,800m"_qs);
    AddDaten(u"Seniorinnen W35"_qs, 5, 1000, 1500, 1900, u"100m,Kugel,Hoch,Weit,800m"_qs);
    AddDaten(u"Seniorinnen W40"_qs, 5, 900, 1400, 1700, u"100m,Kugel,Hoch,Weit,800m"_qs);
    AddDaten(u"Seniorinnen W45"_qs, 5, 800, 1200, 1500, u"100m,Kugel,Hoch,Weit,800m"_qs);
    AddDaten(u"M16"_qs, 5, 1050, 1450, 2050, u"100m,Weit,Hoch,Kugel,400m"_qs);
    AddDaten(u"M17"_qs, 5, 1100, 1500, 2100, u"100m,Weit,Hoch,Kugel,400m"_qs);
    AddDaten(u"M18"_qs, 5, 1250, 1650, 2200, u"100m,Weit,Hoch,Kugel,400m"_qs);
    AddDaten(u"M19"_qs, 5, 1350, 1750, 2300, u"100m,Weit,Hoch,Kugel,400m"_qs);
    AddDaten(u"Männer"_qs, 5, 1400, 1800, 2400, u"Weit,Speer,200m,Diskus,1500m"_qs);
    AddDaten(u"Senioren M30"_qs, 5, 1250, 1650, 2100, u"Weit,Speer,200m,Diskus,1500m"_qs);
    AddDaten(u"Senioren M35"_qs, 5, 1150, 1500, 1900, u"Weit,Speer,200m,Diskus,1500m"_qs);
    AddDaten(u"Senioren M40"_qs, 5, 1100, 1300, 1700, u"Weit,Speer,200m,Diskus,1500m"_qs);
    AddDaten(u"Senioren M45"_qs, 5, 900, 1150, 1500, u"Weit,Speer,200m,Diskus,1500m"_qs);
    AddDaten(u"Senioren M50"_qs, 5, 800, 950, 1350, u"Weit,Speer,200m,Diskus,1500m"_qs);
    AddDaten(u"Senioren M55"_qs, 5, 700, 850, 1250, u"Weit,Speer,200m,Diskus,1500m"_qs);
    // 7 events (women only).
    const QString seven = u"100mHü,Hoch,Kugel,200m,Weit,Speer,800m"_qs;
    AddDaten(u"W16"_qs, 7, 1700, 2050, 2400, seven);
    AddDaten(u"W17"_qs, 7, 1750, 2100, 2600, seven);
    AddDaten(u"W18"_qs, 7, 1800, 2200, 2650, seven);
    AddDaten(u"W19"_qs, 7, 1850, 2300, 2750, seven);
    AddDaten(u"Frauen"_qs, 7, 1700, 2500, 3200, seven);
    AddDaten(u"Seniorinnen W30"_qs, 7, 1650, 2300, 2800, seven);
    AddDaten(u"Seniorinnen W35"_qs, 7, 1500, 2100, 2500, seven);
    // 10 events (men only).
    const QString ten = u"100m,Weit,Kugel,Hoch,400m,110mHü,Diskus,Stab,Speer,1500m"_qs;
    AddDaten(u"M16"_qs, 10, 2200, 2950, 3700, ten);
    AddDaten(u"M17"_qs, 10, 2400, 3100, 4000, ten);
    AddDaten(u"M18"_qs, 10, 2500, 3250, 4200, ten);
    AddDaten(u"M19"_qs, 10, 2600, 3350, 4400, ten);
    AddDaten(u"Männer"_qs, 10, 2600, 3100, 4200, ten);
    AddDaten(u"Senioren M30"_qs, 10, 2400, 2900, 3700, ten);
    AddDaten(u"Senioren M35"_qs, 10, 2100, 2500, 3300, ten);
    AddDaten(u"Senioren M40"_qs, 10, 2000, 2300, 2900, ten);
    AddDaten(u"Senioren M45"_qs, 10, 1800, 2000, 2300, ten);
}

// Rows are appended in call order, and GetNr returns that position. A new row must not repeat an
// existing key and event count, or it stays hidden behind the first one.
void TVLDLVMKAbzeichen::AddDaten(const QString &aAK, int aWK, int aPB, int aPS, int aPG,
                                 const QString &aDisziplinen)
{
    m_items.push_back(TVLDLVMKA{aAK, aWK, aPB, aPS, aPG, aDisziplinen});
}

QString TVLDLVMKAbzeichen::AgeClassKey(const QString &aGeschlecht, int aAlter)
{
    // Exact comparison on purpose: a lower-case "w" counts as a man here, unlike in the points
    // tables, and the evaluation must find the same row as the assignment.
    const bool women = aGeschlecht == QLatin1String("W");
    // Ages up to 8, including 0 and any negative age, share the youngest key.
    if (aAlter <= 8)
        return women ? u"W8-"_qs : u"M8-"_qs;
    // From 9 to 19 there is one key per year, so a woman of 14 gets "W14".
    if (aAlter <= 19)
        return (women ? u"W"_qs : u"M"_qs) + QString::number(aAlter);
    if (aAlter <= 29)
        return women ? u"Frauen"_qs : u"Männer"_qs;
    // Women from 30 to 69 fall into five-year bands: 47 / 5 * 5 = 45 gives "Seniorinnen W45". From
    // 70 on there is a single key. Men work the same way, with the top band at 75, so a man of 73
    // gets "Senioren M70".
    if (women) {
        if (aAlter >= 70)
            return u"Seniorinnen W70+"_qs;
        return u"Seniorinnen W"_qs + QString::number(aAlter / 5 * 5);
    }
    if (aAlter >= 75)
        return u"Senioren M75+"_qs;
    return u"Senioren M"_qs + QString::number(aAlter / 5 * 5);
}

int TVLDLVMKAbzeichen::GetNr(const QString &aGeschlecht, int aAlter, int aWK) const
{
    const QString key = AgeClassKey(aGeschlecht, aAlter);
    // Each key and event count pair appears once in the table, so the first match is the only one.
    // The search gives -1 when no row fits, for example a woman of 50 with 10 events.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].WK == aWK && m_items[i].AK == key)
            return int(i);
    }
    return -1;
}

QString TVLDLVMKAbzeichen::GetDisziplinen(const QString &aGeschlecht, int aAlter, int aWK) const
{
    const int nr = GetNr(aGeschlecht, aAlter, aWK);
    // Gives an empty text when GetNr finds no row.
    return nr >= 0 ? m_items[size_t(nr)].Disziplinen : QString();
}
