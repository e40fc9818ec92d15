#pragma once
// One discipline of the catalogue: its code, how results are measured and shown, and the
// coefficients of the three coefficient-based points tables. Kept in a header of its own so that
// the points arithmetic can work on a discipline without the catalogue and its globals.

#include <QString>

class TVLDisziplin {
public:
    QString Code;        // discipline code, e.g. "100m"; case-sensitive
    QString Bezeichnung; // display name
    bool Aktiv = true;
    int Distanz = 0; // metres run (relays: all legs); 0 for jumps, throws and cross-country
    QString Messart; // "T" time (lower is better), "L" length or height in metres
    QString EMask;   // edit mask; "9x" stands for the timing-dependent fraction digits
    QString DMask;   // display mask of times; empty for jumps and throws
    // National table: A and C, men and women.
    double NAm = 0, NCm = 0, NAw = 0, NCw = 0;
    // International table: A, B, C, men and women.
    double IAm = 0, IBm = 0, ICm = 0, IAw = 0, IBw = 0, ICw = 0;
    // Swiss table: A, B, C, men and women.
    double SAm = 0, SBm = 0, SCm = 0, SAw = 0, SBw = 0, SCw = 0;
};
