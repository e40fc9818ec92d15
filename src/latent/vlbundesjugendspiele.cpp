/*
 * Keeps the federal youth games' settings, three certificate layouts and four rule tables as
 * globals that InitBundesjugendspieleUnit creates and DoneBundesjugendspieleUnit frees, so every
 * use lies between those two calls. Settings and layouts share the INI file named by
 * Bundesjugendspiele->DataFile: LoadData and SaveData handle the settings section, and each
 * TBJSUrkunde reads and rewrites the section of its own Name. A layout holds its fields as
 * "name=value" lines. Value and SetValue find a line by its name, and GetUField and SetUField
 * split or join the '#'-separated position, size, alignment and font.
 */
#include "latent/vlbundesjugendspiele.h"

#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/IniFile.h"
#include "platform/ui/UiServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Null until InitBundesjugendspieleUnit; the layouts take their file name from it, and
// LoadFromFile and SaveToFile pass an empty name while it is null.
TBundesjugendspiele *Bundesjugendspiele = nullptr;
TBJSUrkunde *Siegerurkunde = nullptr;
TBJSUrkunde *Ehrenurkunde = nullptr;
TBJSUrkunde *Teilnehmerurkunde = nullptr;
QStringList *BJSPunktgrenzen = nullptr;
QStringList *BJSSprint = nullptr;
QStringList *BJSWurf = nullptr;
QStringList *BJSLauf = nullptr;

namespace {

// The settings' section; each layout uses its Name as its section in the same file.
const QString SettingsSection = QStringLiteral("Bundesjugendspiele LA");

// Both writers rewrite the whole file, so a file that is there but cannot be read would lose
// every section they do not know; and a file whose folder is missing is not ours to create.
bool writableIni(const QString &file)
{
    // An empty file name or a missing folder gives false.
    if (file.isEmpty() || !QFileInfo(file).absoluteDir().exists())
        return false;
    // A file not yet there has no other sections to lose.
    if (!QFileInfo::exists(file))
        return true;
    QFile f(file);
    // An existing file counts as writable only if it can be opened for reading.
    return f.open(QIODevice::ReadOnly);
}

// The savers take a missing folder as nothing to save and return true without writing.
bool folderExists(const QString &file)
{
    return !file.isEmpty() && QFileInfo(file).absoluteDir().exists();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TBundesjugendspiele

TBundesjugendspiele::TBundesjugendspiele()
{
    const int year = os::currentDateTime().date().year();
    // A year of 0 or below falls back to 2007.
    Wettkampfjahr = year > 0 ? year : 2007;
    Wettkampfdatum = Date();
}

void TBundesjugendspiele::LoadData()
{
    const os::IniFile ini(DataFile, false);
    const QString &S = SettingsSection;
    VAName = ini.readString(S, QStringLiteral("Veranstalter"));
    VAStrasse = ini.readString(S, QStringLiteral("Strasse"));
    VAPLZ = ini.readString(S, QStringLiteral("PLZ"));
    VAOrt = ini.readString(S, QStringLiteral("Ort"));
    VABundesland = ini.readString(S, QStringLiteral("Bundesland"));
    // A missing key is read as "0" before TextToBool converts it.
    auto flag = [&](const char *key) {
        return TextToBool(ini.readString(S, QString::fromLatin1(key), QStringLiteral("0")));
    };
    EMessung = flag("EMessung");
    Barcode = flag("Barcode");
    NoHochsprung = flag("NoHochsprung");
    NoLauf = flag("NoLauf");
    WertungUnter8 = flag("WertungUnter8");
    // A missing date is read as "1.1.2000".
    Wettkampfdatum =
        TextToDate(ini.readString(S, QStringLiteral("Wettkampfdatum"), QStringLiteral("1.1.2000")));
    bool ok = false;
    // Text that is not an integer, such as "" or "abc", gives 0; " 12 " is trimmed and gives 12.
    const int points = ini.readString(S, QStringLiteral("MindestpunktzahlTU"), QStringLiteral("0"))
                           .trimmed()
                           .toInt(&ok);
    MindestpunktzahlTU = ok ? points : 0;
}

bool TBundesjugendspiele::SaveData()
{
    // No folder: true, and nothing is written.
    if (!folderExists(DataFile))
        return true;
    // An existing file that cannot be read stays untouched and the result is false.
    if (!writableIni(DataFile))
        return false;
    os::IniFile ini(DataFile, false);
    const QString &S = SettingsSection;
    ini.writeBool(S, QStringLiteral("EMessung"), EMessung);
    ini.writeBool(S, QStringLiteral("Barcode"), Barcode);
    ini.writeBool(S, QStringLiteral("NoHochsprung"), NoHochsprung);
    ini.writeBool(S, QStringLiteral("NoLauf"), NoLauf);
    ini.writeBool(S, QStringLiteral("WertungUnter8"), WertungUnter8);
    ini.writeString(S, QStringLiteral("Wettkampfdatum"), DateToText(Wettkampfdatum));
    ini.writeString(S, QStringLiteral("Veranstalter"), VAName);
    ini.writeString(S, QStringLiteral("Strasse"), VAStrasse);
    ini.writeString(S, QStringLiteral("PLZ"), VAPLZ);
    ini.writeString(S, QStringLiteral("Ort"), VAOrt);
    ini.writeString(S, QStringLiteral("Bundesland"), VABundesland);
    ini.writeInteger(S, QStringLiteral("MindestpunktzahlTU"), MindestpunktzahlTU);
    // The result of the save is what the caller gets.
    return ini.save();
}

// ---------------------------------------------------------------------------------------------
// TBJSUrkunde

TBJSUrkunde::TBJSUrkunde(const QString &aName) : Name(aName)
{}

namespace {

// Matches name plus '=' without regard to case, so "jahr" finds "Jahr=…", while "XXX" does not
// match "XXX-LA=…". Returns the first match, or -1.
int lineIndex(const QStringList &lines, const QString &name)
{
    const QString prefix = name + QLatin1Char('=');
    for (int i = 0; i < lines.size(); ++i)
        if (lines.at(i).startsWith(prefix, Qt::CaseInsensitive))
            return i;
    return -1;
}

// Untrimmed or non-numeric text gives 0 rather than failing.
int numberOr0(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

QString TBJSUrkunde::Value(const QString &name) const
{
    const int i = lineIndex(Lines, name);
    // The value starts just after "name=", so for "Punkte=640#…" and name "Punkte" it begins at
    // index 7. With no such line, the result is a null string.
    return i < 0 ? QString() : Lines.at(i).mid(name.size() + 1);
}

void TBJSUrkunde::SetValue(const QString &name, const QString &value)
{
    const QString line = name + QLatin1Char('=') + value;
    // An existing line is replaced where it stands, and the field order is kept. The line then
    // uses the name's letter case as given here. A new field goes to the end.
    const int i = lineIndex(Lines, name);
    if (i < 0)
        Lines.append(line);
    else
        Lines[i] = line;
}

TUfield TBJSUrkunde::GetUField(const QString &FieldName) const
{
    const QString v = Value(FieldName);
    const QChar hash = QLatin1Char('#');
    TUfield f;
    // Read in the order SetUField writes them. Tokens that are missing or not numbers give 0, so a
    // field that does not exist gives all zeros and empty texts.
    f.x = numberOr0(GetToken(v, hash, 1));
    f.y = numberOr0(GetToken(v, hash, 2));
    f.w = numberOr0(GetToken(v, hash, 3));
    f.h = numberOr0(GetToken(v, hash, 4));
    // Only the first character is kept, even if more was stored.
    f.Alignment = GetToken(v, hash, 5).left(1);
    f.Font = GetToken(v, hash, 6);
    return f;
}

void TBJSUrkunde::SetUField(const QString &FieldName, const TUfield &value)
{
    const QString hash = QStringLiteral("#");
    // Written as x#y#w#h#Alignment#Font, so "1100#600#0#0#L#Arial,0,0,10,0" reads back as x 1100,
    // y 600, w 0, h 0, "L", "Arial,0,0,10,0".
    SetValue(FieldName, QString::number(value.x) + hash + QString::number(value.y) + hash
                            + QString::number(value.w) + hash + QString::number(value.h) + hash
                            + value.Alignment + hash + value.Font);
}

void TBJSUrkunde::SetDefaultValues()
{
    // Any other name leaves the layout with no lines.
    Lines.clear();
    // Siegerurkunde and Teilnehmerurkunde share one set of positions; Ehrenurkunde's fields lie
    // further right.
    if (Name == QLatin1String("Siegerurkunde") || Name == QLatin1String("Teilnehmerurkunde")) {
        Lines = QStringList{
            QStringLiteral("Jahr=1100#600#0#0#L#Arial,0,0,10,0"),
            QStringLiteral("XXX-LA=0#0#0#0#L#Arial,0,0,10,0"),
            QStringLiteral("XXX-TU=720#820#0#0#L#Arial,0,0,10,0"),
            QStringLiteral("XXX-SW=720#925#0#0#L#Arial,0,0,10,0"),
            QStringLiteral("Punkte=640#1031#0#0#Z#Arial,0,0,12,1"),
            QStringLiteral("Name=550#1240#0#0#Z#Arial,0,0,12,1"),
            QStringLiteral("Veranstalter=531#1825#0#0#L#Arial,0,0,8,0"),
            QStringLiteral("Datum=0#0#0#0#L#Arial,0,0,8,0"),
        };
    } else if (Name == QLatin1String("Ehrenurkunde")) {
        Lines = QStringList{
            QStringLiteral("Jahr=2645#605#0#0#L#Arial,0,0,10,0"),
            QStringLiteral("XXX-LA=0#0#0#0#L#Arial,0,0,10,0"),
            QStringLiteral("XXX-TU=2250#820#0#0#L#Arial,0,0,10,0"),
            QStringLiteral("XXX-SW=2250#925#0#0#L#Arial,0,0,10,0"),
            QStringLiteral("Punkte=2150#1045#0#0#Z#Arial,0,0,12,1"),
            QStringLiteral("Name=2050#1250#0#0#Z#Arial,0,0,12,1"),
            QStringLiteral("Veranstalter=2049#1880#0#0#L#Arial,0,0,8,0"),
            QStringLiteral("Datum=0#0#0#0#L#Arial,0,0,8,0"),
        };
    }
}

void TBJSUrkunde::LoadFromFile()
{
    // Reads the settings' file, in the section named by this layout's Name.
    const os::IniFile ini(Bundesjugendspiele ? Bundesjugendspiele->DataFile : QString(), false);
    Formular = ini.readString(Name, QStringLiteral("Formular"));
    Printer = ini.readString(Name, QStringLiteral("Drucker"));
    ro = ini.readInteger(Name, QStringLiteral("RandOben"), 0);
    rl = ini.readInteger(Name, QStringLiteral("RandLinks"), 0);
    Lines = ini.sectionValues(Name);
    // An empty section gives the default lines for this Name.
    if (Lines.isEmpty())
        SetDefaultValues();
}

bool TBJSUrkunde::SaveToFile()
{
    const QString file = Bundesjugendspiele ? Bundesjugendspiele->DataFile : QString();
    if (!folderExists(file))
        return true;
    // Either this check or the save below can fail; both end in the same message.
    bool ok = writableIni(file);
    if (ok) {
        os::IniFile ini(file, false);
        // Erasing first keeps keys that are no longer in Lines from surviving in the file.
        ini.eraseSection(Name);
        for (const QString &line : std::as_const(Lines)) {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // The line is split at its first '=': "Jahr=1100#600" gives key "Jahr" and value
            // "1100#600". A line without '=' is written with an empty value.
            const QString key = (eq < 0 ? line : line.left(eq)).trimmed();
            // A line without a name would come back as a comment, not as a field.
            if (!key.isEmpty())
                ini.writeString(Name, key, eq < 0 ? QString() : line.mid(eq + 1));
        }
        // The form, printer and margins are written after the field lines, into the same section.
        ini.writeString(Name, QStringLiteral("Formular"), Formular);
        ini.writeString(Name, QStringLiteral("Drucker"), Printer);
        ini.writeInteger(Name, QStringLiteral("RandOben"), ro);
        ini.writeInteger(Name, QStringLiteral("RandLinks"), rl);
        ok = ini.save();
    }
    if (!ok) {
        // The user hears a beep and gets the message; the caller still receives false.
        ui::Ui().beep();
        ui::Ui().message(QStringLiteral("Urkundeneinstellungen konnten nicht gespeichert werden."));
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// The unit

namespace {

// Each table is a heap list that its global owns until DoneBundesjugendspieleUnit deletes it.
QStringList *ruleTable(std::initializer_list<const char *> lines)
{
    auto *list = new QStringList;
    for (const char *l : lines)
        list->append(QString::fromLatin1(l));
    return list;
}

} // namespace

void InitBundesjugendspieleUnit()
{
    // Created in this order; DoneBundesjugendspieleUnit frees in the reverse order.
    Bundesjugendspiele = new TBundesjugendspiele;
    Siegerurkunde = new TBJSUrkunde(QStringLiteral("Siegerurkunde"));
    Ehrenurkunde = new TBJSUrkunde(QStringLiteral("Ehrenurkunde"));
    Teilnehmerurkunde = new TBJSUrkunde(QStringLiteral("Teilnehmerurkunde"));
    // Each table has 24 lines, "M8" to "M19" and "W8" to "W19", each of the form "class=values"
    // with one or more comma-separated values.
    BJSPunktgrenzen = ruleTable(
        {"M8=450,575",    "M9=525,675",    "M10=600,775",  "M11=675,875",   "M12=750,975",
         "M13=825,1050",  "M14=900,1125",  "M15=975,1225", "M16=1050,1325", "M17=1125,1400",
         "M18=1200,1475", "M19=1275,1550", "W8=475,625",   "W9=550,725",    "W10=625,825",
         "W11=700,900",   "W12=775,975",   "W13=825,1025", "W14=850,1050",  "W15=875,1075",
         "W16=900,1100",  "W17=925,1125",  "W18=950,1150", "W19=950,1150"});
    BJSSprint = ruleTable({"M8=50",  "M9=50",      "M10=50",  "M11=50",  "M12=50",  "M13=50,75",
                           "M14=75", "M15=75,100", "M16=100", "M17=100", "M18=100", "M19=100",
                           "W8=50",  "W9=50",      "W10=50",  "W11=50",  "W12=50",  "W13=50,75",
                           "W14=75", "W15=75,100", "W16=100", "W17=100", "W18=100", "W19=100"});
    BJSWurf = ruleTable({"M8=80",          "M9=80",          "M10=80",         "M11=80,200",
                         "M12=200,3",      "M13=200,3",      "M14=200,1000,4", "M15=200,1000,4",
                         "M16=200,1000,5", "M17=200,1000,5", "M18=200,1000,6", "M19=1000,6",
                         "W8=80",          "W9=80",          "W10=80",         "W11=80",
                         "W12=80,3",       "W13=80,3",       "W14=200,1000,3", "W15=200,1000,3",
                         "W16=200,1000,4", "W17=200,1000,4", "W18=200,1000,4", "W19=1000,4"});
    BJSLauf = ruleTable({"M8=1000",       "M9=1000",       "M10=1000,2000", "M11=1000,2000",
                         "M12=1000,2000", "M13=1000,2000", "M14=1000,3000", "M15=1000,3000",
                         "M16=1000,3000", "M17=1000,3000", "M18=1000,3000", "M19=1000,3000",
                         "W8=800",        "W9=800",        "W10=800,2000",  "W11=800,2000",
                         "W12=800,2000",  "W13=800,2000",  "W14=800,2000",  "W15=800,2000",
                         "W16=800,3000",  "W17=800,3000",  "W18=800,3000",  "W19=800,3000"});
}

void DoneBundesjugendspieleUnit()
{
    // Each pointer is nulled after its delete, so a second call deletes nothing and later checks
    // see no object.
    delete BJSLauf;
    BJSLauf = nullptr;
    delete BJSWurf;
    BJSWurf = nullptr;
    delete BJSSprint;
    BJSSprint = nullptr;
    delete BJSPunktgrenzen;
    BJSPunktgrenzen = nullptr;
    delete Teilnehmerurkunde;
    Teilnehmerurkunde = nullptr;
    delete Ehrenurkunde;
    Ehrenurkunde = nullptr;
    delete Siegerurkunde;
    Siegerurkunde = nullptr;
    delete Bundesjugendspiele;
    Bundesjugendspiele = nullptr;
}
