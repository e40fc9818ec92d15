#pragma once
// The federation's multi-event badge: for every age class and number of events (3, 4, 5, 7 or
// 10) the disciplines that count and the points needed for bronze, silver and gold. Built in code
// at start-up and never changed; the discipline assignment ticks the disciplines of a row, the
// badge evaluation compares a participant's points with its limits.

#include <QString>
#include <vector>

// One row of the badge table.
class TVLDLVMKA {
public:
    QString AK; // age-class key ("W8-", "M12", "Frauen", "Senioren M40", ...)
    int WK = 0; // number of events
    int PB = 0; // points for bronze
    int PS = 0; // points for silver
    int PG = 0; // points for gold
    // Discipline codes separated by ","; an item "Weit/Hoch" offers alternatives of which the
    // best one counts.
    QString Disziplinen;
};

class TVLDLVMKAbzeichen {
public:
    // The whole table, in its fixed order (the evaluation lists rows in it).
    TVLDLVMKAbzeichen();

    void AddDaten(const QString &aAK, int aWK, int aPB, int aPS, int aPG,
                  const QString &aDisziplinen);

    int Count() const { return int(m_items.size()); }
    const TVLDLVMKA &Items(int index) const { return m_items.at(size_t(index)); }

    // Row of a participant (0-based), -1 when the age class has no competition of aWK events.
    // Only the exact sex code "W" selects the women's rows; every other code, lower-case "w"
    // included, the men's.
    int GetNr(const QString &aGeschlecht, int aAlter, int aWK) const;
    // The Disziplinen of that row, empty when there is none.
    QString GetDisziplinen(const QString &aGeschlecht, int aAlter, int aWK) const;

    // The age-class key GetNr looks for.
    static QString AgeClassKey(const QString &aGeschlecht, int aAlter);

private:
    std::vector<TVLDLVMKA> m_items;
};
