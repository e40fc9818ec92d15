#pragma once
// The participant row rules that do not need a database: what a save derives from the entered
// data, how the counts build their statements, and how a participant filter is prepared for
// the engine. The data module applies them to tbDaten (storage/DataRulesTable.cpp).

#include "platform/os/DateTime.h"

#include <QSet>
#include <QString>

namespace rowrules {

// The competition values a save reads.
struct CompetitionFacts {
    TDateTime wettkampfdatum = 0; // first competition day
    int wettkampfjahr = 0;        // the year in which ages are counted
    int zuordnungWK = 0;          // class scheme 0..4
    bool akUnter8 = false;        // single-year classes under 8 (scheme 1)
};

// What the save rule takes from the row being saved.
struct RowInput {
    QString geschlecht;
    int jahrgang = 0; // empty counts as 0
    QString wettkampfklasse;
    QString wettkampfklasseM;
    bool mStaffel = false;
};

// What the save rule writes back.
struct RowDerived {
    int alter = 0; // may be negative for a birth year after the competition year
    QString altersgruppe;
    QString wettkampfklasse;
    QString wettkampfklasseM;
    int tArt = 0;
    bool setStaffelVorname = false; // Vorname := "(Staffel)"
};

// The marker that asks for the automatic class on the next save.
QString automatischMarker();
// The given name written into every relay row.
QString staffelVorname();

RowDerived deriveRow(const RowInput &in, const CompetitionFacts &c);

// True when a count argument means "all rows": empty, or "<ALLE>" in any case.
bool isAlleArgument(const QString &argument);

// Case-insensitive text equality by Unicode case folding ("MÜLLER" equals "Müller").
bool sameTextIgnoringCase(const QString &a, const QString &b);

// A text as an SQL string literal, single quotes doubled.
QString sqlLiteral(const QString &text);

// Statements of the counts; each has the one result column "Anzahl".
QString sqlTeilnehmerzahlAlter(const QString &geschlecht, int alterVon, int alterBis);
QString sqlAnzahlStaffeln();
QString sqlTeilnehmerzahlWK(const QString &wettkampfklasse);
QString sqlTeilnehmerzahlAG(const QString &altersgruppe);
QString sqlTeilnehmerzahlDisziplin(const QString &disziplin);
// Statement of a distinct-value list over one column, in the German collation.
QString sqlDistinctValues(const QString &column);

// Prepares a participant filter for the engine: every numeric column named in `numericColumns`
// (compared case-insensitively) that the expression uses as a value is read with an empty value
// counting as 0, so that "points from 0 to 0" also finds the rows without points. Texts in
// quotes, function names and explicit NULL tests are left alone.
QString filterWithEmptyAsZero(const QString &expression, const QSet<QString> &numericColumns);

} // namespace rowrules
