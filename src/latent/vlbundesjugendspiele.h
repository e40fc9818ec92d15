#pragma once
// The federal youth games: the competition's settings, the layouts of its three certificates
// and the rule tables per sex and age from 8 to 19. Settings and layouts live in one INI file
// (DataFile); the program keeps them from start to end.

#include "platform/os/DateTime.h"

#include <QString>
#include <QStringList>

// One positioned text field of a certificate.
struct TUfield {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    QString Alignment; // at most one character: "L" left, "Z" centred
    QString Font;      // "Arial,0,0,10,0"

    bool operator==(const TUfield &) const = default;
};

class TBundesjugendspiele {
public:
    TBundesjugendspiele();

    int Wettkampfjahr;
    TDateTime Wettkampfdatum;
    QString VAName;
    QString VAStrasse;
    QString VAPLZ;
    QString VAOrt;
    QString VABundesland;
    bool EMessung = false;
    bool Barcode = true;
    bool NoHochsprung = false;
    bool NoLauf = false;
    bool WertungUnter8 = false;
    int MindestpunktzahlTU = 0;
    QString DataFile;

    // Reads the settings from DataFile; missing keys give their defaults.
    void LoadData();
    // Writes the settings into DataFile when its folder exists (nothing otherwise). False when
    // the file could not be written, or exists and could not be read: its other sections
    // would be lost with it.
    bool SaveData();
};

// One certificate layout: "name=x#y#w#h#Alignment#Font" lines, one per field, kept in the INI
// section of the layout's name.
class TBJSUrkunde {
public:
    explicit TBJSUrkunde(const QString &aName);

    QString Name;
    QString Formular;
    QString Printer;
    int ro = 0; // top margin
    int rl = 0; // left margin

    // The field lines, in their order.
    QStringList Lines;

    // A field that does not exist gives zeros and empty texts.
    TUfield GetUField(const QString &FieldName) const;
    void SetUField(const QString &FieldName, const TUfield &value);
    // The default lines of the layout's name; a layout of another name stays empty.
    void SetDefaultValues();
    // From the INI file of Bundesjugendspiele; an empty section gives the defaults.
    void LoadFromFile();
    // Rewrites the layout's section when the file's folder exists; a failure is reported with
    // "Urkundeneinstellungen konnten nicht gespeichert werden." and returns false.
    bool SaveToFile();

    // The value of a line ("" when there is none).
    QString Value(const QString &name) const;
    void SetValue(const QString &name, const QString &value);
};

extern TBundesjugendspiele *Bundesjugendspiele;
extern TBJSUrkunde *Siegerurkunde;
extern TBJSUrkunde *Ehrenurkunde;
extern TBJSUrkunde *Teilnehmerurkunde;
// Rule tables: "M8=450,575" … "W19=…" (point limits, sprint distances, throwing implements,
// endurance distances).
extern QStringList *BJSPunktgrenzen;
extern QStringList *BJSSprint;
extern QStringList *BJSWurf;
extern QStringList *BJSLauf;

// Start of the unit: the settings, the three layouts, the four rule tables.
void InitBundesjugendspieleUnit();
// End of the unit: frees them in reverse.
void DoneBundesjugendspieleUnit();
