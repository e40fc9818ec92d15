#pragma once
// The school records shared with the family's school programs: the school's master data
// (TVLSchule), the pupil in hand (TVLSchueler), the report card in hand (TVLZeugnis) and the
// average-grade settings (TVLZeugnisnoten). Each record answers the merge fields of letter and
// report templates. The school keeps itself in an INI file beside the program, in the settings
// store under "Velka Software\Schule" (the key the family's programs share), or writes itself
// as XML; the INI file and the key are read by the other programs, so their names, keys and
// formats stay as those programs know them.

#include "platform/os/DateTime.h"

#include <QString>
#include <QStringList>

// Whether two names are equal when the letters A to Z are taken without case (umlauts and "ß"
// compare exactly), as the templates' field names have always been matched.
bool SameTextAZ(const QString &a, const QString &b);

// "Niedersachsen" for "NI" and so on; "" for "--", "Sonstiges" for any other code.
QString StateNameText(const QString &code);
// "Grundschulzweig" for "GS" and so on; "" for any other code.
QString SchoolBranchText(const QString &code);
// The label of a qualification code in the pick list "ABSCHLUSS"; the code itself when the label
// is empty or no competition is open.
QString QualificationLabel(const QString &code);
// The label of a code in a pick list of the open competition; the code itself when there is no
// such entry or no competition is open.
QString PickListLabel(const QString &category, const QString &code);

class TVLZeugnisnoten {
public:
    TVLZeugnisnoten();
    ~TVLZeugnisnoten();

    static constexpr int NoteDXCount = 50;

    int DNotenFormat = 1;             // decimal places of average grades
    int DNotenBerechnungsmethode = 0; // 0 rounds, anything else cuts off
    QString NoteDX[NoteDXCount];      // NoteDX1 ... NoteDX50 at [0] ... [49]
    QStringList DXNoten;

    // An average grade as text with a decimal comma. A negative AStellen or ABerechnungsmethode
    // means the settings' own. The grade is taken as the shortest decimal that gives back the
    // same 32-bit value (2.3f is 2,3, not 2,2999999), then rounded (halves away from zero) or
    // cut off; cutting to no places leaves the comma ("2,").
    QString VLFormatDNote(float aDNote, int AStellen = -1, int ABerechnungsmethode = -1) const;
    // "2,3" -> "Zwei-Komma-Drei".
    QString VLDNoteStrInWorten(const QString &ADNoteStr) const;
};

class TVLZeugnis {
public:
    TVLZeugnis();

    int ZID = -1;
    int SID = -1;
    bool MLocked = false;
    QString Formular;
    QString Formulartyp;
    QString ZeugnisArt;
    QString Schulname1;
    QString Schulname2;
    QString Schulname3;
    QString Schuljahr;
    int Halbjahr = 1; // 1 or 2; 3 = both
    QString Bundesland;
    QString Schulform;
    int Stufe = 0;
    int SchuelerID = 0;
    QString PIDCode;
    int SNR = -1;
    QString Klasse;
    QString Name;
    QString Vorname;
    // Kept for the owner; the merge fields take the sex of Pupil.
    QString Geschlecht;
    TDateTime Geburtsdatum = 0;
    QString Geburtsort;
    QString VersetzungsvermerkKZ;
    QString Versetzungsvermerk;
    QString Schulartempfehlung;
    int Einschuljahr = 0;
    TDateTime Zugangdatum = 0;
    TDateTime Abgangdatum = 0;
    QString Abschluss;
    int FTG = 0;
    int FTGE = 0;
    int FTGUE = 0;
    int FST = 0;
    int FSTE = 0;
    int FSTUE = 0;
    int VSP = 0;
    int VSPUE = 0;
    QString Ausstellungsort;
    TDateTime Ausstellungsdatum = 0;
    TDateTime Konferenzdatum = 0;
    QString Unterrichtsbeginn;
    QString Elternsprechtag;
    QString UnterschriftKL;
    QString UnterschriftSL;
    QString UnterschriftSTL;

    // Between two cards: the school names, the state, the pupil's record number and the deputy's
    // signature stay.
    void Clear();
    // "Versetzungsvermerk" is the text module of VersetzungsvermerkKZ in the text-module store's
    // current collection, expanded (empty when there is none); the store's errors (no
    // competition open) reach the caller.
    QString GetFieldText(const QString &FieldName, const QString &OldText,
                         const QString &aCR) const;
};

class TVLSchule {
public:
    TVLSchule();

    QString schulname1, schulname2, schulname3;
    QString strasse, plz, ort, ortsteil;
    QString telefon, fax, email, internet;
    QString schultraeger;
    QString Landkreis;
    QString bezirksregierung;
    QString bundesland;
    QString Schulform1;
    QString schulformen; // codes of the pick list "SCHULFORM" joined by ","
    int StufeVon = 1;
    int StufeBis = 13;
    QString Gruppenbezeichnung;
    QString schulnummer;
    QString Unfallverband, UnfallverbandMitgliedsNr;
    QString LeitungName;
    QString LeitungUnterschrift;
    QString BriefkopfZ1, BriefkopfZ2, BriefkopfZ3;
    int BriefkopfArt = 0; // 0 to 255
    QString BriefAdresszeile;
    QString BriefBearbeitet;
    QString BriefUnterschrift;
    QString BriefPostanschrift; // lines separated by CR LF
    QString KontoInhaber, KontoNr, KontoBLZ, KontoBank, KontoIBAN, KontoBIC;
    QString Schuljahr; // "2024/2025"
    int Halbjahr = 1;  // 1 or 2; 3 = both in merge texts
    // The current half-year.
    TDateTime DatErsterSchultagHJ = 0, DatLetzterSchultagHJ = 0, DatZeugnisausgabe = 0,
              DatZeugniskonferenz = 0;
    // The school year.
    TDateTime DatErsterSchultagHJ1 = 0, DatLetzterSchultagHJ1 = 0, DatErsterSchultagHJ2 = 0,
              DatLetzterSchultagHJ2 = 0, DatEinschulung = 0, DatZeugniskonferenzHJ1 = 0,
              DatZeugnisAusgabeHJ1 = 0, DatZeugniskonferenzHJ2 = 0, DatZeugnisAusgabeHJ2 = 0,
              DatZeugnisausgabeAbgaenger = 0, DatSLEKonferenz = 0, DatSLEAusgabe = 0;
    QString Elternsprechtag, Unterrichtsbeginn;
    QString SLESchuleHS, SLESchuleRS, SLESchuleGY, SLESchuleGE;
    QString SLEDatumHJAusgabe, SLEDatumHJRueckgabe, SLEDatumEMKonferenz, SLEDatumEMAusgabe,
        SLEDatumASAusgabe, SLEDatumASAnmeldung, SLEDatumASRueckgabe;
    QString datafile; // the INI file

    void Clear();

    // The INI file: false when datafile is empty, its folder cannot be made, the file is there
    // but cannot be read (its other sections would be lost), or writing fails.
    bool SaveData();
    // A non-empty ASchuljahr replaces the stored school year before its dates are read.
    void LoadData(const QString &ASchuljahr = QString());

    // The settings store; false when it could not be written.
    bool SaveDataReg(QString *reason = nullptr);
    // Also sets DefaultDateFormat by the state ("d.m.yyyy" in "MV").
    void LoadDataReg();

    // Throws platform::Error when the file cannot be written.
    void SaveDataXML(const QString &AFileName);

    // The master-data dialog; true when it ended with OK and the data were saved.
    bool ShowDialog();
    bool ShowDialogReg();

    QString GetFieldText(const QString &FieldName, const QString &OldText,
                         const QString &aCR) const;

    // The grades StufeVon to StufeBis, one per line; the number of lines.
    int StufenToSrings(QStringList &AStrings) const;

    // The four dates of the current half-year from those of the school year.
    void SetCurrentHalfYearDates();
};

class TVLSchueler {
public:
    TVLSchueler();

    int ID = 0;
    int SNR = -1;
    QString PIDCode;
    bool MLocked = false;
    bool MVJ = false;
    QString Schulform;
    int Stufe = 0;
    QString Geschlecht = QStringLiteral("m");
    QString Name, Vorname;
    QString Klasse, Gruppe;
    QString Profil;
    int ProfilNr = 0;
    int Jahrgang = 0;
    TDateTime Geburtsdatum = 0;
    QString Geburtsort, Kreis, Staat;
    bool Aussiedler = false;
    QString Religion;
    QString Strasse, PLZ, Ort, Ortsteil;
    QString Telefon, Telefon2, Telefon3, Fax, EMail;
    QString Schulempfehlung, SchulempfehlungTR;
    QString SchulempfehlungEW, SchulempfehlungSW, SchulempfehlungAM, SchulempfehlungKM;
    int Einschuljahr = 0;
    TDateTime Einschuldatum = 0;
    QString Einschulschule;
    TDateTime Zugangdatum = 0;
    QString Zugangschule;
    int Zugangstufe = 0;
    TDateTime Abgangdatum = 0;
    QString Abgangschule;
    int Abgangstufe = 0;
    QString Abschluss;
    bool NV = false;
    QString Berufswunsch;
    QString AusbildungsberufKZ;
    QString Ausbildungsbetrieb;
    QString Wiederholungen;
    QString Relikurs;
    int AuFoe = 0;
    QString Muttersprache;
    QString Fremdsprachen;
    QString WPF, WF, AG, FU;
    QString KursDE, KursMA, KursFS1, KursFS2, KursNW;
    QString Ganztagsangebote;
    QString Klassenlehrer, Betreuer;
    QString Versetzungsvermerk;
    QString Linie, Haltestelle;
    QString EB1Kategorie, EB1Anrede, EB1Vorname, EB1Name, EB1Strasse, EB1Ort, EB1Telefon, EB1Fax,
        EB1EMail;
    QString EB2Kategorie, EB2Anrede, EB2Vorname, EB2Name, EB2Strasse, EB2Ort, EB2Telefon, EB2Fax,
        EB2EMail;
    QString Notfallhinweis;
    bool Nichtschwimmer = false, Schulessen = false, Ganztagsschule = false, Fahrschueler = false,
         Inklusion = false;
    QString Bemerkung;

    void Clear();
    // Names compared exactly.
    QString GetFieldText(const QString &FieldName, const QString &OldText,
                         const QString &aCR) const;
    // The "key=value" lines of the section "Ausbildung-<AusbildungsberufKZ of Pupil>" of the INI
    // text AText, which is written to the program's own temporary folder first. Throws
    // platform::Error when that file cannot be written.
    bool GetLernfelder(QStringList &SL, const QString &AText) const;
};

extern TVLZeugnisnoten *GradeSettings;
extern TVLZeugnis *ReportCard;
extern TVLSchule *School;
extern TVLSchueler *Pupil;

// The program's own temporary folder for the unit's files (made on first use, unique to the
// process, with "/"); removed at the unit's end. Throws platform::Error when it cannot be made.
QString SchuleTempDir();
void RemoveSchuleTempDir();

// Creates GradeSettings, ReportCard, School and Pupil in this order; the end frees them in the
// same order, and the program's temporary folder of the unit with them.
void InitSchuleUnit();
void DoneSchuleUnit();
