#pragma once
// The competition model: the settings of the open competition (Competition), the discipline
// catalogue with the points, mask and time-text operations (DisciplineCatalog), the masters
// age-factor grid (AgeFactorTable) and the result-status texts. The points arithmetic itself
// lives in Punkteformeln.h, the time parser and mask texts in Zeiteingabe.h, the age-factor file
// in Altersfaktoren.h; the methods here feed them the settings of Competition.

#include "competition/Altersfaktoren.h"
#include "competition/Punkteformeln.h"
#include "competition/Zeiteingabe.h"
#include "competition/vlDisziplin.h"
#include "platform/os/DateTime.h"

#include <QString>
#include <QStringList>
#include <vector>

// Result status texts, indexed by the status code stored in D<code>_S (0 none, 1 "gültig",
// 2 "n.a", 3 "a.b", 4 "o.g.V.", 5 "verz.", 6 "aufg", 7 "disq.").
extern const QStringList StatusTexts;
// Whether a status stands for "no value" (2 to 7); "gültig" keeps the result it marks.
inline bool IsNoValueStatus(int status)
{
    return status >= 2 && status <= 7;
}

class TVLWettkampf {
public:
    TVLWettkampf();

    QString Bezeichnung;
    int Wettkampfjahr = 0;         // year in which ages are counted
    TDateTime Wettkampfdatum = 0;  // first competition day
    TDateTime Wettkampfdatum2 = 0; // second competition day, 0 = none
    QString VAName;
    QString VAStrasse;
    QString VAPLZ;
    QString VAOrt;
    QString VABundesland;
    QString Wettkampfleiter;
    int Berechnungsformeln1 = 0; // points table up to 15 years (scoring::FormulaSet)
    int Berechnungsformeln2 = 0; // points table over 15 years
    int ZuordnungWK = 0;         // scheme of automatic competition classes
    bool EMessung = false;       // electronic timing
    bool Barcode = true;
    int MindestpunktzahlTU = 0; // minimum points for a certificate
    bool AKUnter8 = false;
    QString WG1;
    QString WG2;
    QString WG3;
    QString WG4;
    QString WG5;
    bool GewichteDLV = false;
    bool Altersfaktoren = false;
    QString DataFile; // path of wettkampf.ini in the competition folder

    // Loads the settings of the open competition from the settings table; a table with fewer
    // than two WETTKAMPF rows belongs to an older competition whose wettkampf.ini is read on top.
    // An empty name becomes the name of the open competition database.
    void LoadData();
    // Reads the settings of an older competition from DataFile (wettkampf.ini); a missing
    // file reads as all defaults. The file is never written.
    void LoadDataINI();

    // Writes the settings to the settings table (nothing while no database is open).
    void SaveData();

    // Short code of the points table for participants up to 15: "IAAF", "DLV", "SLV94" or empty.
    QString GetFormelCode() const;
};

class TVLDisziplinen {
public:
    TVLDisziplinen();

    void AddDisziplin(const QString &aCode, const QString &aBezeichnung, bool aAktiv, int aDistanz,
                      const QString &aMessart, const QString &aEMask, const QString &aDMask,
                      double aNAm, double aNCm, double aNAw, double aNCw, double aIAm, double aIBm,
                      double aICm, double aIAw, double aIBw, double aICw);
    // Sets the Swiss coefficients of a discipline; an unknown code changes nothing.
    void SetFSLV(const QString &aCode, double aSAm, double aSBm, double aSCm, double aSAw,
                 double aSBw, double aSCw);

    int Count() const { return int(m_items.size()); }
    const TVLDisziplin &Items(int index) const { return m_items.at(size_t(index)); }
    // The discipline of a code (exact, case-sensitive), nullptr when there is none.
    const TVLDisziplin *Find(const QString &aCode) const;

    int GetDisziplinNr(const QString &aCode) const;
    QString GetBezeichnung(const QString &aCode) const;
    QString ListDCodeStr() const;
    QString GetMessart(const QString &aCode) const;

    QString GetEMask(const QString &aCode) const;
    QString GetDMask(const QString &aCode) const;
    QString GetEinheit(const QString &aCode) const;
    QString GetDTimeString(const QString &aCode, TDateTime aTime) const;
    QString GetDTimeEinheitString(const QString &aCode, TDateTime aTime) const;

    int GetPunkteLauf(const QString &aCode, const QString &aGeschlecht, int aAlter,
                      TDateTime aTime) const;
    int GetPunkteSprungWurf(const QString &aCode, const QString &aGeschlecht, int aAlter,
                            double aWert) const;
    // Whether results of the code are times (measure kind "T"); every other kind, and a code
    // outside the catalogue, is measured in metres.
    bool IsTime(const QString &aCode) const;
    // Points of a result of the code: a time is scored as GetPunkteLauf scores it, anything else
    // as GetPunkteSprungWurf does. Every place that scores a stored or typed result asks here.
    int GetPunkte(const QString &aCode, const QString &aGeschlecht, int aAlter, double aWert) const;
    // A typed result of the code: a time read by ParseTimeEntry, anything else a number in the
    // German format; 0 for an empty or unreadable text.
    double ParseResultEntry(const QString &aCode, const QString &aText) const;
    int GetPunkteKlettern(TDateTime aTime) const;
    int GetPunkteDTBMehrkampf(const QString &aGeschlecht, const QString &aCode, double aWert,
                              double aZeitSec) const;

private:
    enum class Formula { Run, JumpThrow, OfDiscipline };
    // Both formulas give 0 for no result (0 or less) and for a code outside the catalogue.
    int score(Formula aFormula, const QString &aCode, const QString &aGeschlecht, int aAlter,
              double aWert) const;

    std::vector<TVLDisziplin> m_items;
};

class TVLPunkteTabelle {
public:
    TextGrid Altersfaktoren;        // the grid of the open competition
    QString DataFileAltersfaktoren; // full path of the competition's age-factor file

    // Loads the grid from DataFileAltersfaktoren. A missing file is first written from the
    // built-in default (an existing file is never overwritten); when the file cannot be written
    // or read, the grid is the built-in default.
    void LoadData();
    // Factor for a discipline, sex and age; 0 when the grid has none.
    double GetAltersfaktor(const QString &ADisziplinKZ, const QString &AGeschlecht,
                           int AAlter) const;

    // The built-in default file and its grid.
    static QByteArray DefaultFileBytes();
    static TextGrid DefaultGrid();
};

// File name of the age-factor file in a competition folder.
inline constexpr char AgeFactorFileName[] = "Punkteberechung_Altersfaktoren.dat";

// Grid column label of a sex and age ("M45", "W100"); empty under 35.
QString GetAltersfaktorSpalte(const QString &AGeschlecht, int AAlter);

// A typed time of a time discipline; 0 for an empty or unreadable text. A text whose parts do
// not form a time (75 seconds, 1:75,0) plays the error sound and gives 0.
TDateTime ParseTimeEntry(const QString &aText);

// The settings the points formulas take from Competition and AgeFactorTable.
scoring::Settings CurrentScoringSettings();

// Multi-event badge table (competition/vlDLVMKAbzeichen.h).
class TVLDLVMKAbzeichen;

extern TVLWettkampf *Competition;
extern TVLDisziplinen *DisciplineCatalog;
extern TVLDLVMKAbzeichen *BadgeTable;
extern TVLPunkteTabelle *AgeFactorTable;

// Start-up and shutdown of the competition model: creates Competition, DisciplineCatalog,
// BadgeTable and AgeFactorTable in this order, frees them in reverse order.
void InitializeCompetitionModel();
void FinalizeCompetitionModel();
