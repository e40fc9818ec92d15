/*
 * Holds the competition model: the settings of the open competition, the discipline catalogue with
 * its points coefficients, the badge table and the age-factor table, each reached through a global
 * pointer. InitializeCompetitionModel creates these objects and FinalizeCompetitionModel deletes
 * them. TVLWettkampf reads its settings from the options database, falls back to wettkampf.ini for
 * older data, and writes them back to the database. TVLDisziplinen fills its catalogue in the
 * constructor, answers lookups by code and turns results into points through the scoring
 * functions, using settings taken from the current competition at each call. TVLPunkteTabelle
 * reads the age-factor grid from a file, first seeding that file from a built-in resource when it
 * is missing.
 */
#include "competition/vlWettkampf.h"

#include "competition/vlDLVMKAbzeichen.h"
#include "frame/VLDate.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "platform/os/IniFile.h"
#include "platform/os/SafeWrite.h"
#include "platform/ui/UiServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

// These stay null until InitializeCompetitionModel runs. The code in this file checks Competition
// and AgeFactorTable for null before it uses them.
TVLWettkampf *Competition = nullptr;
TVLDisziplinen *DisciplineCatalog = nullptr;
TVLDLVMKAbzeichen *BadgeTable = nullptr;
TVLPunkteTabelle *AgeFactorTable = nullptr;

const QStringList StatusTexts = {
    QString(),
    QStringLiteral("gültig"),
    QStringLiteral("n.a"),
    QStringLiteral("a.b"),
    QStringLiteral("o.g.V."),
    QStringLiteral("verz."),
    QStringLiteral("aufg"),
    QStringLiteral("disq."),
};

// ---------------------------------------------------------------------------------------------
// TVLWettkampf

TVLWettkampf::TVLWettkampf()
{
    // The year starts as the current one. LoadData later uses the current year again as the
    // default when the database has no value.
    Wettkampfjahr = os::currentDateTime().date().year();
    Wettkampfdatum = Date();
    EMessung = false;
    Barcode = true;
}

// Maps the first formula setting to its code text. Any value other than the three scoring
// constants gives an empty text.
QString TVLWettkampf::GetFormelCode() const
{
    switch (Berechnungsformeln1) {
    case scoring::International: return QStringLiteral("IAAF");
    case scoring::National: return QStringLiteral("DLV");
    case scoring::Swiss: return QStringLiteral("SLV94");
    default: return QString();
    }
}

namespace {
// Category names in the settings database. The ini fallback uses its own section names,
// "Wettkampf" and "Wettkampfgruppen".
const QString KWettkampf = QStringLiteral("WETTKAMPF");
const QString KGruppe = QStringLiteral("WETTKAMPFGRUPPE");
} // namespace

void TVLWettkampf::LoadData()
{
    // Without the settings store every key reads as its default, as with no database open.
    TVLOptions *o = Options;
    // Each reader returns its default when Options is null, so LoadData leaves the object with
    // defaults instead of failing.
    auto str = [o](const QString &k, const QString &n) {
        return o ? o->ReadDBString(k, n, QString()) : QString();
    };
    auto num = [o](const QString &k, const QString &n, int d) {
        return o ? o->ReadDBInteger(k, n, d) : d;
    };
    auto flag = [o](const QString &k, const QString &n, bool d) {
        return o ? o->ReadDBBool(k, n, d) : d;
    };
    auto day = [o](const QString &k, const QString &n, TDateTime d) {
        return o ? o->ReadDBDateTime(k, n, d) : d;
    };
    Bezeichnung = str(KWettkampf, QStringLiteral("Bezeichnung"));
    // When the database has no year, the current year is taken.
    Wettkampfjahr =
        num(KWettkampf, QStringLiteral("Wettkampfjahr"), os::currentDateTime().date().year());
    VAName = str(KWettkampf, QStringLiteral("Veranstalter"));
    VAStrasse = str(KWettkampf, QStringLiteral("Strasse"));
    VAPLZ = str(KWettkampf, QStringLiteral("PLZ"));
    VAOrt = str(KWettkampf, QStringLiteral("Ort"));
    VABundesland = str(KWettkampf, QStringLiteral("Bundesland"));
    Wettkampfleiter = str(KWettkampf, QStringLiteral("Wettkampfleiter"));
    // The database keys "Punkteberechnung1/2" correspond to the ini keys "Berechnungsformeln1/2".
    // SaveData writes the database names.
    Berechnungsformeln1 = num(KWettkampf, QStringLiteral("Punkteberechnung1"), 1);
    Berechnungsformeln2 = num(KWettkampf, QStringLiteral("Punkteberechnung2"), 0);
    ZuordnungWK = num(KWettkampf, QStringLiteral("ZuordnungWK"), 1);
    WG1 = str(KGruppe, QStringLiteral("WG1"));
    WG2 = str(KGruppe, QStringLiteral("WG2"));
    WG3 = str(KGruppe, QStringLiteral("WG3"));
    WG4 = str(KGruppe, QStringLiteral("WG4"));
    WG5 = str(KGruppe, QStringLiteral("WG5"));
    EMessung = flag(KWettkampf, QStringLiteral("EMessung"), false);
    GewichteDLV = flag(KWettkampf, QStringLiteral("GewichteDLV"), true);
    Altersfaktoren = flag(KWettkampf, QStringLiteral("Altersfaktoren"), false);
    AKUnter8 = flag(KWettkampf, QStringLiteral("AKUnter8"), false);
    // The first day defaults to Date(), and the second day defaults to 0.
    Wettkampfdatum = day(KWettkampf, QStringLiteral("Wettkampftag1"), Date());
    Wettkampfdatum2 = day(KWettkampf, QStringLiteral("Wettkampftag2"), 0);
    MindestpunktzahlTU = num(KWettkampf, QStringLiteral("MindestpunktzahlTU"), 1);

    // Older competitions kept their settings in wettkampf.ini.
    if (!o || o->CountEinstellungenKategorie(KWettkampf) < 2)
        LoadDataINI();
    // Runs after the optional ini load, so a name found in wettkampf.ini wins over the program's
    // file name.
    if (Bezeichnung.isEmpty() && Prog)
        Bezeichnung = Prog->AFileName();
    // What was just loaded is what this instance holds: only a later change of it is saved, so
    // that closing never writes back over another user's change.
    if (o)
        o->RememberAsRead([this] { SaveData(); });
}

void TVLWettkampf::LoadDataINI()
{
    // Every field read here overwrites what LoadData set, except the first day, which is only
    // replaced by a readable date. Wettkampfjahr is not read here and keeps LoadData's value.
    const os::IniFile ini(DataFile, false);
    const QString W = QStringLiteral("Wettkampf");
    Bezeichnung = ini.readString(W, QStringLiteral("Bezeichnung"));
    VAName = ini.readString(W, QStringLiteral("Veranstalter"));
    VAStrasse = ini.readString(W, QStringLiteral("Strasse"));
    VAPLZ = ini.readString(W, QStringLiteral("PLZ"));
    VAOrt = ini.readString(W, QStringLiteral("Ort"));
    VABundesland = ini.readString(W, QStringLiteral("Bundesland"));
    Wettkampfleiter = ini.readString(W, QStringLiteral("Wettkampfleiter"));
    Berechnungsformeln1 = ini.readInteger(W, QStringLiteral("Berechnungsformeln1"), 1);
    Berechnungsformeln2 = ini.readInteger(W, QStringLiteral("Berechnungsformeln2"), 0);
    ZuordnungWK = ini.readInteger(W, QStringLiteral("ZuordnungWK"), 1);
    const QString G = QStringLiteral("Wettkampfgruppen");
    WG1 = ini.readString(G, QStringLiteral("WG1"));
    WG2 = ini.readString(G, QStringLiteral("WG2"));
    WG3 = ini.readString(G, QStringLiteral("WG3"));
    WG4 = ini.readString(G, QStringLiteral("WG4"));
    WG5 = ini.readString(G, QStringLiteral("WG5"));
    // The ini file stores flags as text. The default text passed here ("0" or "1") decides the
    // flag when the key is missing.
    EMessung = TextToBool(ini.readString(W, QStringLiteral("EMessung"), QStringLiteral("0")));
    GewichteDLV = TextToBool(ini.readString(W, QStringLiteral("GewichteDLV"), QStringLiteral("1")));
    Altersfaktoren =
        TextToBool(ini.readString(W, QStringLiteral("Altersfaktoren"), QStringLiteral("0")));
    AKUnter8 = TextToBool(ini.readString(W, QStringLiteral("AKUnter8"), QStringLiteral("0")));
    // The competition's own day wins over today's date that LoadData put there when the table
    // had none; an unreadable text keeps what is there.
    const TDateTime day1 = TextToDate(ini.readString(W, QStringLiteral("Wettkampftag1")));
    if (day1 >= 1)
        Wettkampfdatum = day1;
    // Unlike the first day, the second day is overwritten with whatever TextToDate returns.
    Wettkampfdatum2 = TextToDate(ini.readString(W, QStringLiteral("Wettkampftag2")));
    // A missing key reads as "0" and parses, so MindestpunktzahlTU becomes 0. Only text that does
    // not parse, such as "abc", sets it to 1.
    bool ok = false;
    const int minimum =
        ini.readString(W, QStringLiteral("MindestpunktzahlTU"), QStringLiteral("0")).toInt(&ok);
    MindestpunktzahlTU = ok ? minimum : 1;
}

// Writes under the same keys LoadData reads, plus Barcode. Without an options store nothing is
// written. Wettkampfjahr is not among the values written.
void TVLWettkampf::SaveData()
{
    if (!Options)
        return;
    TVLOptions &o = *Options;
    o.WriteDBString(KWettkampf, QStringLiteral("Bezeichnung"), Bezeichnung);
    o.WriteDBInteger(KWettkampf, QStringLiteral("Punkteberechnung1"), Berechnungsformeln1);
    o.WriteDBInteger(KWettkampf, QStringLiteral("Punkteberechnung2"), Berechnungsformeln2);
    o.WriteDBInteger(KWettkampf, QStringLiteral("ZuordnungWK"), ZuordnungWK);
    o.WriteDBBool(KWettkampf, QStringLiteral("EMessung"), EMessung);
    o.WriteDBBool(KWettkampf, QStringLiteral("GewichteDLV"), GewichteDLV);
    o.WriteDBBool(KWettkampf, QStringLiteral("Altersfaktoren"), Altersfaktoren);
    o.WriteDBBool(KWettkampf, QStringLiteral("AKUnter8"), AKUnter8);
    o.WriteDBBool(KWettkampf, QStringLiteral("Barcode"), Barcode);
    o.WriteDBString(KGruppe, QStringLiteral("WG1"), WG1);
    o.WriteDBString(KGruppe, QStringLiteral("WG2"), WG2);
    o.WriteDBString(KGruppe, QStringLiteral("WG3"), WG3);
    o.WriteDBString(KGruppe, QStringLiteral("WG4"), WG4);
    o.WriteDBString(KGruppe, QStringLiteral("WG5"), WG5);
    o.WriteDBDateTime(KWettkampf, QStringLiteral("Wettkampftag1"), Wettkampfdatum);
    o.WriteDBDateTime(KWettkampf, QStringLiteral("Wettkampftag2"), Wettkampfdatum2);
    o.WriteDBString(KWettkampf, QStringLiteral("Veranstalter"), VAName);
    o.WriteDBString(KWettkampf, QStringLiteral("Strasse"), VAStrasse);
    o.WriteDBString(KWettkampf, QStringLiteral("PLZ"), VAPLZ);
    o.WriteDBString(KWettkampf, QStringLiteral("Ort"), VAOrt);
    o.WriteDBString(KWettkampf, QStringLiteral("Bundesland"), VABundesland);
    o.WriteDBString(KWettkampf, QStringLiteral("Wettkampfleiter"), Wettkampfleiter);
    o.WriteDBInteger(KWettkampf, QStringLiteral("MindestpunktzahlTU"), MindestpunktzahlTU);
}

// ---------------------------------------------------------------------------------------------
// TVLDisziplinen

TVLDisziplinen::TVLDisziplinen()
{
    // The capacity matches the number of AddDisziplin calls below.
    m_items.reserve(49);
    const QString T = QStringLiteral("T");
    const QString L = QStringLiteral("L");
    // Display masks for times in seconds and in minutes:seconds, both with the fraction-digit
    // placeholder.
    const QString sec = QStringLiteral("s,zx");
    const QString min = QStringLiteral("n:ss,zx");
    const QString none;
    // clang-format off
    //            code         name                     active dist  kind  edit mask           display mask  NAm       NCm       NAw      NCw      IAm       IBm   ICm   IAw       IBw   ICw
    AddDisziplin("30m",       "30 m Sprint",            true, 30,    T, "!99,9x;1;_",     sec,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    AddDisziplin("50m",       "50 m Sprint",            true, 50,    T, "!99,9x;1;_",     sec,  3.79, 0.0069, 3.648, 0.0066,             72.7291, 10, 1.81, 66.6476, 11, 1.81);
    AddDisziplin("60m",       "60 m Sprint",            true, 60,    T, "!99,9x;1;_",     sec,  4.20312, 0.00639, 3.65071, 0.00673,      58.015, 11.5, 1.81, 46.0849, 13, 1.81);
    AddDisziplin("75m",       "75 m Sprint",            true, 75,    T, "!99,9x;1;_",     sec,  4.1, 0.00664, 3.998, 0.0066,             42.71, 13.8, 1.81, 33.4188, 15.7, 1.81);
    AddDisziplin("80m",       "80 m Sprint",            true, 80,    T, "!99,9x;1;_",     sec,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    // Women's 100 m: the points reach zero at 21.0 s in the international table.
    AddDisziplin("100m",      "100 m Sprint",           true, 100,   T, "!99,9x;1;_",     sec,  4.341, 0.00676, 4.0062, 0.00656,         25.4347, 18, 1.81, 17.857, 21.0, 1.81);
    AddDisziplin("200m",      "200 m Lauf",             true, 200,   T, "!99,9x;1;_",     sec,  3.604, 0.0076, 3.789, 0.00734,           5.8425, 38, 1.81, 4.99087, 42.5, 1.81);
    AddDisziplin("400m",      "400 m Lauf",             true, 400,   T, "!9:99,9x;1;_",   min,  2.967, 0.00716, 2.81, 0.00716,           1.53775, 82, 1.81, 1.34285, 91.7, 1.81);
    AddDisziplin("600m",      "600 m Lauf",             true, 600,   T, "!9:99,9x;1;_",   min,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    AddDisziplin("800m",      "800 m Lauf",             true, 800,   T, "!9:99,9x;1;_",   min,  2.325, 0.00644, 2.0232, 0.00647,         0.13279, 235, 1.85, 0.11193, 254, 1.88);
    AddDisziplin("1000m",     "1000 m Lauf",            true, 1000,  T, "!9:99,9x;1;_",   min,  2.158, 0.006, 0, 0,                      0.08713, 305.5, 1.85, 0.07068, 337, 1.88);
    AddDisziplin("1500m",     "1500 m Lauf",            true, 1500,  T, "!99:99,9x;1;_",  min,  1.9122, 0.00613, 0, 0,                   0.03768, 480, 1.85, 0.02883, 535, 1.88);
    AddDisziplin("2000m",     "2000 m Lauf",            true, 2000,  T, "!99:99,9x;1;_",  min,  1.784, 0.006, 1.8, 0.0054,               0, 0, 0, 0, 0, 0);
    AddDisziplin("3000m",     "3000 m Lauf",            true, 3000,  T, "!99:99,9x;1;_",  min,  1.7, 0.0058, 1.75, 0.005,                0.0105, 1005, 1.85, 0.00683, 1150, 1.88);
    AddDisziplin("5000m",     "5000 m Lauf",            true, 5000,  T, "!99:99,9x;1;_",  min,  1.525, 0.0056, 0, 0,                     0.00419, 1680, 1.85, 0.00272, 1920, 1.88);
    AddDisziplin("10000m",    "10000 m Lauf",           true, 10000, T, "!9:99:99,9x;1;_", QStringLiteral("h:nn:ss,zx"), 0, 0, 0, 0, 0.000415, 4245, 1.9, 0.000396, 4920, 1.88);
    AddDisziplin("50mHü",     "50 m Hürden",            true, 50,    T, "!99,9x;1;_",     min,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    AddDisziplin("60mHü",     "60 m Hürden",            true, 60,    T, "!99,9x;1;_",     min,  3.04, 0.0056, 2.1202, 0.0068,            20.5173, 15.5, 1.92, 20.0479, 17, 1.835);
    AddDisziplin("80mHü",     "80 m Hürden",            true, 80,    T, "!99,9x;1;_",     min,  1.40833, 0.00943, 2.01, 0.0078,          0, 0, 0, 0, 0, 0);
    AddDisziplin("100mHü",    "100 m Hürden",           true, 100,   T, "!99,9x;1;_",     min,  0, 0, 2.015, 0.0081,                     0, 0, 0, 9.23076, 26.7, 1.835);
    // Men's 110 m hurdles: A = 5.74352 as in the published table.
    AddDisziplin("110mHü",    "110 m Hürden",           true, 110,   T, "!99,9x;1;_",     min,  1.1422, 0.00918, 0, 0,                   5.74352, 28.5, 1.92, 0, 0, 0);
    AddDisziplin("300mHü",    "300 m Hürden",           true, 300,   T, "!9:99,9x;1;_",   min,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    AddDisziplin("400mHü",    "400 m Hürden",           true, 400,   T, "!9:99,9x;1;_",   min,  1.61943, 0.0081, 0, 0,                   1.1466, 92, 1.81, 0.99674, 103, 1.81);
    AddDisziplin("1500mHi",   "1500 m Hindernis",       true, 1500,  T, "!99:99,9x;1;_",  min,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    AddDisziplin("2000mHi",   "2000 m Hindernis",       true, 2000,  T, "!99:99,9x;1;_",  min,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    AddDisziplin("3000mHi",   "3000 m Hindernis",       true, 3000,  T, "!99:99,9x;1;_",  min,  0, 0, 0, 0,                              0.00511, 1155, 1.9, 0.00408, 1320, 1.9);
    AddDisziplin("Cross",     "Crosslauf",              true, 0,     T, "!99:99,9x;1;_",  QStringLiteral("nn:ss,zx"), 0, 0, 0, 0,   0, 0, 0, 0, 0, 0);
    AddDisziplin("Hoch",      "Hochsprung",             true, 0,     L, "!9,99;1;_",      none, 0.841, 0.0008, 0.8807, 0.00068,          0.8465, 75, 1.42, 1.84523, 75, 1.348);
    AddDisziplin("Stab",      "Stabhochsprung",         true, 0,     L, "!9,99;1;_",      none, 0.648, 0.0021, 0, 0,                     0.2797, 100, 1.35, 0.44125, 100, 1.35);
    AddDisziplin("Weit",      "Weitsprung",             true, 0,     L, "!9,99;1;_",      none, 1.15028, 0.00219, 1.0935, 0.00208,       0.14354, 220, 1.4, 0.188807, 210, 1.41);
    AddDisziplin("Drei",      "Dreisprung",             true, 0,     L, "!99,99;1;_",     none, 2.19239, 0.00232, 0, 0,                  0.06533, 640, 1.4, 0.08559, 600, 1.41);
    AddDisziplin("Kugel",     "Kugelstoß",              true, 0,     L, "!99,99;1;_",     none, 1.425, 0.0037, 1.279, 0.00398,           51.39, 1.5, 1.05, 56.0211, 1.5, 1.05);
    AddDisziplin("Diskus",    "Diskuswurf",             true, 0,     L, "!99,99;1;_",     none, 1.4, 0.008, 1.0515, 0.0089,              12.91, 4, 1.1, 12.3311, 3, 1.1);
    // Men's hammer: exponent 1.05 as in the published table.
    AddDisziplin("Hammer",    "Hammerwurf",             true, 0,     L, "!99,99;1;_",     none, -2.17028, 0.01392, 0, 0,                 13.0449, 7, 1.05, 17.5458, 6, 1.05);
    AddDisziplin("Speer",     "Speerwurf",              true, 0,     L, "!99,99;1;_",     none, 0.35, 0.01052, 0.422, 0.01012,           10.14, 7, 1.08, 15.9803, 3.8, 1.04);
    AddDisziplin("Gewicht",   "Gewichtwurf",            true, 0,     L, "99,99;1;_",      none, 0, 0, 0, 0,                              47.8338, 1.5, 1.05, 52.1403, 1.5, 1.05);
    AddDisziplin("Ball80",    "Schlagball 80 g",        true, 0,     L, "!99,99;1;_",     none, 2.8, 0.011, 2.0232, 0.00874,             0, 0, 0, 0, 0, 0);
    AddDisziplin("Ball200",   "Ball 200 g",             true, 0,     L, "!99,99;1;_",     none, 1.936, 0.0124, 1.4149, 0.01039,          0, 0, 0, 0, 0, 0);
    AddDisziplin("Schldball", "Schleuderball",          true, 0,     L, "!99,99;1;_",     none, 0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    AddDisziplin("MedBall",   "Medizinball",            true, 0,     L, "!99,99;1;_",     none, 0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    // For each relay, Distanz is the sum of all legs: 4x100 m gives 400. Where national
    // coefficients are set, A equals the single sprint's A and C is half of it. For example, 4x50
    // m has NCm 0.00345 against 0.0069 for 50 m.
    AddDisziplin("4x25m",     "Staffel 4x25 m",         true, 100,   T, "99:99,9x;1;_",   min,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    AddDisziplin("4x50m",     "Staffel 4x50 m",         true, 200,   T, "99:99,9x;1;_",   min,  3.79, 0.00345, 3.648, 0.0033,            0, 0, 0, 0, 0, 0);
    AddDisziplin("4x75m",     "Staffel 4x75 m",         true, 300,   T, "99:99,9x;1;_",   min,  4.1, 0.00332, 3.998, 0.0033,             0, 0, 0, 0, 0, 0);
    AddDisziplin("4x100m",    "Staffel 4x100 m",        true, 400,   T, "99:99,9x;1;_",   min,  4.341, 0.00338, 4.0062, 0.00328,         0, 0, 0, 0, 0, 0);
    AddDisziplin("4x400m",    "Staffel 4x400 m",        true, 1600,  T, "99:99,9x;1;_",   min,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    AddDisziplin("3x800m",    "Staffel 3x800 m",        true, 2400,  T, "99:99,9x;1;_",   min,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    AddDisziplin("3x1000m",   "Staffel 3x1000 m",       true, 3000,  T, "99:99,9x;1;_",   min,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);
    // Standing long jump carries the same coefficients as "Weit" in all tables, so equal distances
    // score equally.
    AddDisziplin("Standweit", "Standweitsprung",        true, 0,     L, "!9,99;1;_",      none, 1.15028, 0.00219, 1.0935, 0.00208,       0.14354, 220, 1.4, 0.188807, 210, 1.41);
    // Climbing is a time discipline, and its Distanz of 5 is the pole height in metres.
    AddDisziplin("Klettern",  "Klettern 5 m Stange",    true, 5,     T, "!99,9x;1;_",     sec,  0, 0, 0, 0,                              0, 0, 0, 0, 0, 0);

    //      code         SAm          SBm     SCm  SAw          SBw     SCw
    SetFSLV("50m",       8.05569,     1300,   2.5, 9.42366,     1300,   2.5);
    // Women's 60 m: A = 7.48676 as in the published table.
    SetFSLV("60m",       6.30895,     1460,   2.5, 7.48676,     1460,   2.5);
    SetFSLV("80m",       3.80423,     1820,   2.5, 4.22443,     1850,   2.5);
    SetFSLV("100m",      7.080303,    2150,   2.1, 7.89305,     2180,   2.1);
    SetFSLV("200m",      1.31532,     4567,   2.1, 1.435839,    4649,   2.1);
    SetFSLV("400m",      0.249724,    10082,  2.1, 0.261208,    10454,  2.1);
    // Men's 600 m: A = 0.086375, on the scale of the neighbouring distances.
    SetFSLV("600m",      0.086375,    16833,  2.1, 0.089752,    17543,  2.1);
    SetFSLV("800m",      0.042083,    23537,  2.1, 0.04362,     24531,  2.1);
    SetFSLV("1000m",     0.0068251,   32581,  2.3, 0.006914,    34158,  2.3);
    SetFSLV("1500m",     0.0024384,   50965,  2.3, 0.0024951,   53216,  2.3);
    SetFSLV("2000m",     0.0011358,   71036,  2.3, 0.0011486,   74565,  2.3);
    SetFSLV("3000m",     0.00041504,  110024, 2.3, 0.00042789,  114561, 2.3);
    SetFSLV("5000m",     0.00011812,  189996, 2.3, 0.00011545,  202413, 2.3);
    SetFSLV("10000m",    0.000021844, 395879, 2.3, 0.000021257, 422397, 2.3);
    SetFSLV("1500mHi",   0.0018664,   56163,  2.3, 0,           0,      0);
    SetFSLV("2000mHi",   0.00094366,  77009,  2.3, 0,           0,      0);
    SetFSLV("3000mHi",   0.00035433,  117893, 2.3, 0,           0,      0);
    SetFSLV("50mHü",     14.460128,   1459,   2.1, 16.638377,   1448,   2.1);
    SetFSLV("60mHü",     10.294837,   1715,   2.1, 12.060698,   1688,   2.1);
    SetFSLV("80mHü",     5.925928,    2231,   2.1, 7.107482,    2171,   2.1);
    SetFSLV("100mHü",    3.82844,     2747,   2.1, 4.674232,    2650,   2.1);
    SetFSLV("110mHü",    3.174673,    3003,   2.1, 0,           0,      0);
    SetFSLV("300mHü",    0.364731,    8190,   2.1, 0.371294,    8570,   2.1);
    SetFSLV("400mHü",    0.211237,    10921,  2.1, 0.217291,    11424,  2.1);
    SetFSLV("4x100m",    0.355982,    8600,   2.1, 0.405548,    8720,   2.1);
    SetFSLV("4x400m",    0.013902,    40328,  2.1, 0.014782,    41816,  2.1);
    // For jumps and throws the Swiss B and C differ from the runs: C is 1, 1.1 or 0.9 instead of
    // 2.1 or 2.3.
    SetFSLV("Hoch",      732.15375,   75,     1,   942.65514,   75,     1);
    SetFSLV("Weit",      136.081575,  130,    1.1, 171.91361,   125,    1.1);
    SetFSLV("Drei",      86.950221,   395,    1,   106.044538,  374,    1);
    SetFSLV("Stab",      234.78771,   80,     1,   303.79747,   80,     1);
    SetFSLV("Kugel",     82.491673,   178,    0.9, 83.435373,   130,    0.9);
    SetFSLV("Speer",     23.247477,   602,    0.9, 28.058125,   360,    0.9);
    SetFSLV("Diskus",    28.891406,   494,    0.9, 0,           0,      0);
    SetFSLV("Hammer",    24.978132,   581,    0.9, 25.267696,   405,    0.9);
    SetFSLV("Ball200",   19.191528,   600,    0.9, 24.63917,    500,    0.9);
    SetFSLV("Standweit", 136.081575,  130,    1.1, 171.91361,   125,    1.1);
    // clang-format on
}

// Fills every field except the Swiss coefficients, which stay 0 until SetFSLV sets them. Codes are
// not checked for duplicates; with a duplicate, Find and GetDisziplinNr see only the first entry.
void TVLDisziplinen::AddDisziplin(const QString &aCode, const QString &aBezeichnung, bool aAktiv,
                                  int aDistanz, const QString &aMessart, const QString &aEMask,
                                  const QString &aDMask, double aNAm, double aNCm, double aNAw,
                                  double aNCw, double aIAm, double aIBm, double aICm, double aIAw,
                                  double aIBw, double aICw)
{
    TVLDisziplin d;
    d.Code = aCode;
    d.Bezeichnung = aBezeichnung;
    d.Aktiv = aAktiv;
    d.Distanz = aDistanz;
    d.Messart = aMessart;
    d.EMask = aEMask;
    d.DMask = aDMask;
    d.NAm = aNAm;
    d.NCm = aNCm;
    d.NAw = aNAw;
    d.NCw = aNCw;
    d.IAm = aIAm;
    d.IBm = aIBm;
    d.ICm = aICm;
    d.IAw = aIAw;
    d.IBw = aIBw;
    d.ICw = aICw;
    m_items.push_back(std::move(d));
}

void TVLDisziplinen::SetFSLV(const QString &aCode, double aSAm, double aSBm, double aSCm,
                             double aSAw, double aSBw, double aSCw)
{
    // SetFSLV needs the entry added first. An unknown or misspelt code returns without any effect,
    // and disciplines never named here keep all-zero Swiss coefficients.
    const int i = GetDisziplinNr(aCode);
    if (i < 0)
        return;
    TVLDisziplin &d = m_items[size_t(i)];
    d.SAm = aSAm;
    d.SBm = aSBm;
    d.SCm = aSCm;
    d.SAw = aSAw;
    d.SBw = aSBw;
    d.SCw = aSCw;
}

// A linear search with exact, case-sensitive comparison. The returned pointer points into m_items
// and stays valid only while no entry is added.
const TVLDisziplin *TVLDisziplinen::Find(const QString &aCode) const
{
    for (const TVLDisziplin &d : m_items)
        if (d.Code == aCode)
            return &d;
    return nullptr;
}

// Returns the 0-based position in construction order, or -1 when no entry has the code.
int TVLDisziplinen::GetDisziplinNr(const QString &aCode) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].Code == aCode)
            return int(i);
    return -1;
}

QString TVLDisziplinen::GetBezeichnung(const QString &aCode) const
{
    // "<Mehrkampf>" has no catalogue entry and gets its name here. Any other unknown code is
    // returned as its own name.
    if (aCode == QLatin1String("<Mehrkampf>"))
        return QStringLiteral("Mehrkampf");
    const TVLDisziplin *d = Find(aCode);
    return d ? d->Bezeichnung : aCode;
}

// Every code, the last one included, is followed by CRLF. An empty catalogue gives an empty
// string.
QString TVLDisziplinen::ListDCodeStr() const
{
    QString s;
    for (const TVLDisziplin &d : m_items)
        s += d.Code + QStringLiteral("\r\n");
    return s;
}

QString TVLDisziplinen::GetMessart(const QString &aCode) const
{
    const TVLDisziplin *d = Find(aCode);
    return d ? d->Messart : QString();
}

namespace {
// Reads as false when no competition is open.
bool electronicTiming()
{
    return Competition && Competition->EMessung;
}
} // namespace

QString TVLDisziplinen::GetEMask(const QString &aCode) const
{
    const TVLDisziplin *d = Find(aCode);
    // The stored mask is expanded by timeentry::editMask according to the current timing flag. An
    // unknown code gives an empty mask.
    return d ? timeentry::editMask(d->EMask, electronicTiming()) : QString();
}

QString TVLDisziplinen::GetDMask(const QString &aCode) const
{
    const TVLDisziplin *d = Find(aCode);
    return d ? d->DMask : QString();
}

QString TVLDisziplinen::GetEinheit(const QString &aCode) const
{
    // The unit is derived from the display mask. Jumps and throws have an empty DMask, so their
    // unit comes from an empty mask.
    return timeentry::unitText(GetDMask(aCode));
}

QString TVLDisziplinen::GetDTimeString(const QString &aCode, TDateTime aTime) const
{
    return timeentry::timeText(GetDMask(aCode), aTime, electronicTiming());
}

QString TVLDisziplinen::GetDTimeEinheitString(const QString &aCode, TDateTime aTime) const
{
    // The time text and the unit are always joined with two spaces, even when the unit is empty.
    return GetDTimeString(aCode, aTime) + QStringLiteral("  ") + GetEinheit(aCode);
}

// Without a competition the settings keep their defaults. The age-factor callback is set only when
// age factors are switched on and the table exists. The callback holds the raw table pointer, so
// these settings must not be used after FinalizeCompetitionModel.
scoring::Settings CurrentScoringSettings()
{
    scoring::Settings s;
    if (Competition) {
        s.formulas1 = Competition->Berechnungsformeln1;
        s.formulas2 = Competition->Berechnungsformeln2;
        s.electronicTiming = Competition->EMessung;
        s.ageFactors = Competition->Altersfaktoren;
    }
    if (s.ageFactors && AgeFactorTable) {
        const TVLPunkteTabelle *table = AgeFactorTable;
        s.ageFactor = [table](const QString &code, const QString &sex, int age) {
            return table->GetAltersfaktor(code, sex, age);
        };
    }
    return s;
}

namespace {
bool isTimeKind(const TVLDisziplin &d)
{
    return d.Messart == QLatin1String("T");
}
} // namespace

int TVLDisziplinen::score(Formula aFormula, const QString &aCode, const QString &aGeschlecht,
                          int aAlter, double aWert) const
{
    // The negated comparison also sends NaN to 0 points, along with zero and negative values,
    // before the catalogue is searched.
    if (!(aWert > 0.0))
        return 0;
    const TVLDisziplin *d = Find(aCode);
    if (!d)
        return 0;
    // Run and JumpThrow force a formula. OfDiscipline follows the Messart: GetPunkte("Hoch", ...)
    // sees "L" and uses jumpThrowPoints, while "100m" sees "T" and uses runPoints.
    const bool run =
        aFormula == Formula::Run || (aFormula == Formula::OfDiscipline && isTimeKind(*d));
    // The settings are rebuilt on every call, so a change to the competition's formulas, timing or
    // age-factor flag applies to the next score at once.
    const scoring::Settings settings = CurrentScoringSettings();
    return run ? scoring::runPoints(*d, aGeschlecht, aAlter, aWert, settings)
               : scoring::jumpThrowPoints(*d, aGeschlecht, aAlter, aWert, settings);
}

int TVLDisziplinen::GetPunkteLauf(const QString &aCode, const QString &aGeschlecht, int aAlter,
                                  TDateTime aTime) const
{
    return score(Formula::Run, aCode, aGeschlecht, aAlter, aTime);
}

int TVLDisziplinen::GetPunkteSprungWurf(const QString &aCode, const QString &aGeschlecht,
                                        int aAlter, double aWert) const
{
    return score(Formula::JumpThrow, aCode, aGeschlecht, aAlter, aWert);
}

int TVLDisziplinen::GetPunkte(const QString &aCode, const QString &aGeschlecht, int aAlter,
                              double aWert) const
{
    return score(Formula::OfDiscipline, aCode, aGeschlecht, aAlter, aWert);
}

bool TVLDisziplinen::IsTime(const QString &aCode) const
{
    const TVLDisziplin *d = Find(aCode);
    return d && isTimeKind(*d);
}

// Time disciplines go through ParseTimeEntry, which sounds an error on bad input. Other
// disciplines are parsed as German numbers, so "6,45" gives 6.45. Text that does not parse gives
// 0.0, which score() turns into 0 points.
double TVLDisziplinen::ParseResultEntry(const QString &aCode, const QString &aText) const
{
    if (IsTime(aCode))
        return ParseTimeEntry(aText);
    // Built once on first use and then shared by every call.
    static const QLocale german(QLocale::German, QLocale::Germany);
    bool ok = false;
    const double v = german.toDouble(aText.trimmed(), &ok);
    return ok ? v : 0.0;
}

int TVLDisziplinen::GetPunkteKlettern(TDateTime aTime) const
{
    return scoring::climbingPoints(aTime);
}

int TVLDisziplinen::GetPunkteDTBMehrkampf(const QString &aGeschlecht, const QString &aCode,
                                          double aWert, double aZeitSec) const
{
    // The gymnastics points depend on the same electronic-timing flag as the display of times.
    return scoring::gymnasticsPoints(aGeschlecht, aCode, aWert, aZeitSec, electronicTiming());
}

// ---------------------------------------------------------------------------------------------
// TVLPunkteTabelle

namespace {
const char *const DefaultAgeFactorResource = ":/DAT_Punkteberechnung_Altersfaktoren";
}

QByteArray TVLPunkteTabelle::DefaultFileBytes()
{
    // Reads the default grid from the Qt resource. When the resource cannot be opened the result
    // is an empty array.
    QFile f(QString::fromLatin1(DefaultAgeFactorResource));
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

TextGrid TVLPunkteTabelle::DefaultGrid()
{
    // The grid is parsed once on the first call and returned by value afterwards. The result of
    // readGrid is not checked here.
    static const TextGrid grid = [] {
        TextGrid g;
        agefactors::readGrid(DefaultFileBytes(), g);
        return g;
    }();
    return grid;
}

void TVLPunkteTabelle::LoadData()
{
    // Never keep the previous competition's factors: start from nothing.
    Altersfaktoren.Clear();
    // With an empty path no file is seeded or read, and the built-in grid is used.
    const QString path = DataFileAltersfaktoren;
    // The default file is seeded only when no file exists at the path, so an existing file is
    // never replaced. mkpath creates the parent directory first.
    if (!path.isEmpty() && !QFileInfo::exists(path)) {
        const QByteArray bytes = DefaultFileBytes();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Written completely or not at all; the check above keeps a user's file untouched.
        // A failed write is no loss: the built-in grid below serves until the next start.
        if (!bytes.isEmpty())
            os::writeFileSafely(path, bytes);
    }
    // The parse goes into a local grid that is assigned only when opening and parsing both
    // succeed. A broken file therefore leaves the built-in grid in place, not a partial one.
    TextGrid loaded;
    QFile in(path);
    if (!path.isEmpty() && in.open(QIODevice::ReadOnly)
        && agefactors::readGrid(in.readAll(), loaded))
        Altersfaktoren = loaded;
    else
        Altersfaktoren = DefaultGrid();
}

double TVLPunkteTabelle::GetAltersfaktor(const QString &ADisziplinKZ, const QString &AGeschlecht,
                                         int AAlter) const
{
    // An empty grid is possible only when neither the file nor the resource could be parsed.
    // Lookups then depend on how agefactors::lookupFactor treats an empty grid.
    return agefactors::lookupFactor(Altersfaktoren, ADisziplinKZ, AGeschlecht, AAlter);
}

QString GetAltersfaktorSpalte(const QString &AGeschlecht, int AAlter)
{
    return agefactors::columnLabel(AGeschlecht, AAlter);
}

// ---------------------------------------------------------------------------------------------

TDateTime ParseTimeEntry(const QString &aText)
{
    // Bad input is reported only by the sound. The value returned is whatever parseTime produced
    // for the invalid text.
    const timeentry::ParsedTime t = timeentry::parseTime(aText);
    if (!t.valid)
        ui::Ui().playSound(QStringLiteral("FEHLER"));
    return t.value;
}

// Creates only the objects that are still missing, so calling it twice keeps the existing ones.
// The constructors load no data: TVLWettkampf::LoadData and TVLPunkteTabelle::LoadData must still
// be called.
void InitializeCompetitionModel()
{
    if (!Competition)
        Competition = new TVLWettkampf;
    if (!DisciplineCatalog)
        DisciplineCatalog = new TVLDisziplinen;
    if (!BadgeTable)
        BadgeTable = new TVLDLVMKAbzeichen;
    if (!AgeFactorTable)
        AgeFactorTable = new TVLPunkteTabelle;
}

// Deletes in the reverse order of creation and resets each pointer to null, so the null checks
// elsewhere hold and InitializeCompetitionModel can build the model again.
void FinalizeCompetitionModel()
{
    delete AgeFactorTable;
    AgeFactorTable = nullptr;
    delete BadgeTable;
    BadgeTable = nullptr;
    delete DisciplineCatalog;
    DisciplineCatalog = nullptr;
    delete Competition;
    Competition = nullptr;
}
