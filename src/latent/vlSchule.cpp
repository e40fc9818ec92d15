/*
 * Keeps the school's master data, its school-year dates and the grade settings in global records.
 * It moves them between an INI file encoded in Windows-1252, a store under kStoreKey and an XML
 * export. Key tables pair stored names with member pointers, so saving and loading walk the same
 * lists in the same order. ShowDialog and ShowDialogReg run the school-data window and then save.
 * GetFieldText answers template merge fields by names compared case-insensitively for ASCII
 * letters, and InitSchuleUnit and DoneSchuleUnit create and free the four globals.
 */
#include "latent/vlSchule.h"

#include "frame/VLDate.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "latent/fSchuldaten.h"
#include "platform/Error.h"
#include "platform/os/IniFile.h"
#include "platform/os/SafeWrite.h"
#include "platform/os/Settings.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamWriter>

// These four records are null until InitSchuleUnit runs. SaveData, LoadData, the
// "Schulbesuchsjahr" field and GetLernfelder check for null before using them.
TVLZeugnisnoten *GradeSettings = nullptr;
TVLZeugnis *ReportCard = nullptr;
TVLSchule *School = nullptr;
TVLSchueler *Pupil = nullptr;

// Lengths are compared first, in UTF-16 units, and then each unit with only a to z folded to upper
// case. So "plz" equals "PLZ", but "ä" does not equal "Ä", and "Straße" never equals "STRASSE".
bool SameTextAZ(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        if (x >= u'a' && x <= u'z')
            x -= 32;
        if (y >= u'a' && y <= u'z')
            y -= 32;
        if (x != y)
            return false;
    }
    return true;
}

// Codes are matched exactly and case-sensitively. "--" gives an empty name, and any code not in
// the table gives "Sonstiges".
QString StateNameText(const QString &code)
{
    static const struct {
        const char *code;
        const char *name;
    } states[] = {
        {"NI", "Niedersachsen"},
        {"BE", "Berlin"},
        {"HE", "Hessen"},
        {"TH", "Thüringen"},
        {"NW", "Nordrhein Westfalen"},
        {"RP", "Rheinland-Pfalz"},
        {"MV", "Mecklenburg-Vorpommern"},
        {"SH", "Schleswig-Holstein"},
        {"HH", "Hambug"},
        {"SN", "Sachsen"},
        {"ST", "Sachsen-Anhalt"},
        {"BY", "Bayern"},
        {"BB", "Brandenburg"},
        {"HB", "Bremen"},
        {"BW", "Baden-Württemberg"},
        {"SL", "Saarland"},
        {"A", "Österreich"},
        {"CH", "Schweiz"},
        {"--", ""},
    };
    for (const auto &s : states)
        if (code == QLatin1String(s.code))
            return QString::fromUtf8(s.name);
    return QStringLiteral("Sonstiges");
}

// The codes are exact, and an unknown code gives an empty text; "FÖS" contains a non-ASCII letter,
// hence the fromUtf8.
QString SchoolBranchText(const QString &code)
{
    static const struct {
        const char *code;
        const char *name;
    } branches[] = {
        {"GS", "Grundschulzweig"}, {"HS", "Hauptschulzweig"},   {"RS", "Realschulzweig"},
        {"OBS", "Gymnasialzweig"}, {"FÖS", "Förderschulzweig"},
    };
    for (const auto &b : branches)
        if (code == QString::fromUtf8(b.code))
            return QString::fromUtf8(b.name);
    return QString();
}

QString PickListLabel(const QString &category, const QString &code)
{
    // Without an open competition there are no pick lists; the code stands for itself.
    if (!Options || !Prog || !Prog->DBOpen || !Options->Ready())
        return code;
    return Options->GetBezeichnungFromName(category, code);
}

QString QualificationLabel(const QString &code)
{
    // Unlike PickListLabel, an empty label falls back to the code itself.
    const QString label = PickListLabel(QStringLiteral("ABSCHLUSS"), code);
    return label.isEmpty() ? code : label;
}

// ---------------------------------------------------------------------------------------------
// Storage of the school record

namespace {

// The dates as the family's INI file has them: a missing date is the text of day 0.
QString iniDate(TDateTime date)
{
    const QString text = DateToText(date, QStringLiteral("dd.mm.yyyy"));
    return text.isEmpty() ? QStringLiteral("30.12.1899") : text;
}

// A missing key gives def, but a key that is present is parsed even when it is empty. LoadData's
// fallback to the half-year dates therefore applies only when a key is absent.
TDateTime readIniDate(const os::IniFile &ini, const QString &section, const QString &key,
                      TDateTime def)
{
    if (!ini.valueExists(section, key))
        return def;
    return TextToDate(ini.readString(section, key).trimmed());
}

// The keys the INI section "SCHULE" and the store's section "Schule" share, in the file's order,
// with their defaults in each.
struct SchoolKey {
    const char *key;
    QString TVLSchule::*text;
    int TVLSchule::*number;
    const char *iniDefault;
    const char *regDefault;
};

const SchoolKey kSchoolKeys[] = {
    {"Schulname1", &TVLSchule::schulname1, nullptr, "Schulzentrum Musterhausen", "<Schulname1>"},
    {"Schulname2", &TVLSchule::schulname2, nullptr, "Grundschule", "<Schulname2>"},
    {"Schulname3", &TVLSchule::schulname3, nullptr, "", ""},
    {"Strasse", &TVLSchule::strasse, nullptr, "", "<Strasse>"},
    {"PLZ", &TVLSchule::plz, nullptr, "0000", "<PLZ>"},
    {"Ort", &TVLSchule::ort, nullptr, "Musterhausen", "<Ort>"},
    {"Ortsteil", &TVLSchule::ortsteil, nullptr, "", ""},
    {"Telefon", &TVLSchule::telefon, nullptr, "", ""},
    {"Fax", &TVLSchule::fax, nullptr, "", ""},
    {"eMail", &TVLSchule::email, nullptr, "", ""},
    {"Internet", &TVLSchule::internet, nullptr, "", ""},
    {"Schultraeger", &TVLSchule::schultraeger, nullptr, "", ""},
    {"Landkreis", &TVLSchule::Landkreis, nullptr, "", ""},
    {"Bezirksregierung", &TVLSchule::bezirksregierung, nullptr, "", ""},
    {"Bundesland", &TVLSchule::bundesland, nullptr, "NI", "NI"},
    {"Unfallverband", &TVLSchule::Unfallverband, nullptr, "", ""},
    {"UnfallverbandMitgliedsNr", &TVLSchule::UnfallverbandMitgliedsNr, nullptr, "", ""},
    {"Schulformen", &TVLSchule::schulformen, nullptr, "GS", "GS"},
    {"Schulnummer", &TVLSchule::schulnummer, nullptr, "", ""},
    {"StufeVon", nullptr, &TVLSchule::StufeVon, "1", "1"},
    {"StufeBis", nullptr, &TVLSchule::StufeBis, "13", "13"},
    {"Gruppenbezeichnung", &TVLSchule::Gruppenbezeichnung, nullptr, "Klasse", "Klasse"},
    {"LeitungName", &TVLSchule::LeitungName, nullptr, "", ""},
    {"LeitungUnterschrift", &TVLSchule::LeitungUnterschrift, nullptr, "", ""},
    {"BriefkopfZ1", &TVLSchule::BriefkopfZ1, nullptr, "", "<Briefkopf1>"},
    {"BriefkopfZ2", &TVLSchule::BriefkopfZ2, nullptr, "", "<Briefkopf2>"},
    {"BriefkopfZ3", &TVLSchule::BriefkopfZ3, nullptr, "", ""},
    {"BriefkopfArt", nullptr, &TVLSchule::BriefkopfArt, "0", "0"},
    {"BriefBearbeitet", &TVLSchule::BriefBearbeitet, nullptr, "", ""},
    {"BriefUnterschrift", &TVLSchule::BriefUnterschrift, nullptr, "", "<Briefunterschrift>"},
    {"BriefAdresszeile", &TVLSchule::BriefAdresszeile, nullptr, "", "<Adresszeile>"},
    // In the INI file its lines are joined by "#".
    {"BriefPostanschrift", &TVLSchule::BriefPostanschrift, nullptr, "", ""},
};

// The bank details are read and written only by SaveData and LoadData, always without defaults;
// the store functions skip this table.
const SchoolKey kAccountKeys[] = {
    {"KontoInhaber", &TVLSchule::KontoInhaber, nullptr, "", ""},
    {"KontoNr", &TVLSchule::KontoNr, nullptr, "", ""},
    {"KontoBLZ", &TVLSchule::KontoBLZ, nullptr, "", ""},
    {"KontoBank", &TVLSchule::KontoBank, nullptr, "", ""},
    {"KontoIBAN", &TVLSchule::KontoIBAN, nullptr, "", ""},
    {"KontoBIC", &TVLSchule::KontoBIC, nullptr, "", ""},
};

// The SLE entries, the dates among them, are kept as plain text and written unconverted.
const struct {
    const char *key;
    QString TVLSchule::*text;
} kSLEKeys[] = {
    {"SLESchuleHS", &TVLSchule::SLESchuleHS},
    {"SLESchuleRS", &TVLSchule::SLESchuleRS},
    {"SLESchuleGY", &TVLSchule::SLESchuleGY},
    {"SLESchuleGE", &TVLSchule::SLESchuleGE},
    {"SLEDatumHJAusgabe", &TVLSchule::SLEDatumHJAusgabe},
    {"SLEDatumHJRueckgabe", &TVLSchule::SLEDatumHJRueckgabe},
    {"SLEDatumEMKonferenz", &TVLSchule::SLEDatumEMKonferenz},
    {"SLEDatumEMAusgabe", &TVLSchule::SLEDatumEMAusgabe},
    {"SLEDatumASAusgabe", &TVLSchule::SLEDatumASAusgabe},
    {"SLEDatumASAnmeldung", &TVLSchule::SLEDatumASAnmeldung},
    {"SLEDatumASRueckgabe", &TVLSchule::SLEDatumASRueckgabe},
};

// The twelve dates of a school year in the section "TERMINE_SJ<year>".
const struct {
    const char *key;
    TDateTime TVLSchule::*date;
} kYearDates[] = {
    {"ErsterSchultagHJ1", &TVLSchule::DatErsterSchultagHJ1},
    {"LetzterSchultagHJ1", &TVLSchule::DatLetzterSchultagHJ1},
    {"ZeugniskonferenzHJ1", &TVLSchule::DatZeugniskonferenzHJ1},
    {"ZeugnisausgabeHJ1", &TVLSchule::DatZeugnisAusgabeHJ1},
    {"ErsterSchultagHJ2", &TVLSchule::DatErsterSchultagHJ2},
    {"LetzterSchultagHJ2", &TVLSchule::DatLetzterSchultagHJ2},
    {"ZeugniskonferenzHJ2", &TVLSchule::DatZeugniskonferenzHJ2},
    {"ZeugnisausgabeHJ2", &TVLSchule::DatZeugnisAusgabeHJ2},
    {"Einschulung", &TVLSchule::DatEinschulung},
    {"SLEKonferenz", &TVLSchule::DatSLEKonferenz},
    {"SLEAusgabe", &TVLSchule::DatSLEAusgabe},
    {"ZeugnisausgabeAbgaenger", &TVLSchule::DatZeugnisausgabeAbgaenger},
};

// The four dates of the current half-year, in the order of the section "TERMINE" (and of the
// store's section "Schule").
const struct {
    // Halbjahr 1 takes the HJ1 member; every other value, 2 and 3 included, takes the HJ2 member.
    const char *key;
    TDateTime TVLSchule::*date;
    TDateTime TVLSchule::*hj1;
    TDateTime TVLSchule::*hj2;
} kCurrentDates[] = {
    {"DatErsterSchultagHJ", &TVLSchule::DatErsterSchultagHJ, &TVLSchule::DatErsterSchultagHJ1,
     &TVLSchule::DatErsterSchultagHJ2},
    {"DatLetzterSchultagHJ", &TVLSchule::DatLetzterSchultagHJ, &TVLSchule::DatLetzterSchultagHJ1,
     &TVLSchule::DatLetzterSchultagHJ2},
    {"DatZeugniskonferenz", &TVLSchule::DatZeugniskonferenz, &TVLSchule::DatZeugniskonferenzHJ1,
     &TVLSchule::DatZeugniskonferenzHJ2},
    {"DatZeugnisausgabe", &TVLSchule::DatZeugnisausgabe, &TVLSchule::DatZeugnisAusgabeHJ1,
     &TVLSchule::DatZeugnisAusgabeHJ2},
};

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

QString yearSection(const QString &schuljahr)
{
    // Only the first four characters of the school year count, so "yyyy/yy" gives
    // "TERMINE_SJyyyy".
    return QStringLiteral("TERMINE_SJ") + schuljahr.left(4);
}

// "#" stands for a line break of the postal address in the INI file.
QString joinLines(const QString &text)
{
    QString t = text;
    // CR LF is replaced first so that it becomes one "#" and not two; lone LF and CR follow.
    t.replace(QLatin1String("\r\n"), QLatin1String("#"));
    t.replace(QLatin1Char('\n'), QLatin1Char('#'));
    t.replace(QLatin1Char('\r'), QLatin1Char('#'));
    return t;
}

QString splitLines(const QString &text)
{
    QString t = text;
    // Every "#" becomes CR LF, so a "#" typed into the address comes back as a line break.
    t.replace(QLatin1Char('#'), QLatin1String("\r\n"));
    return t;
}

// A file that is there but cannot be read would lose the sections the school does not know
// (the portable program settings) when it is written anew.
bool unreadable(const QString &file)
{
    // A missing file is fine, since SaveData creates it.
    if (!QFileInfo::exists(file))
        return false;
    QFile f(file);
    return !f.open(QIODevice::ReadOnly);
}

const QString kSchoolSection = QStringLiteral("SCHULE");
const QString kStoreKey = QStringLiteral("Software\\Velka Software\\Schule");

} // namespace

TVLSchule::TVLSchule()
{
    // Without Prog the file name stays empty and SaveData returns false.
    datafile = Prog ? Prog->ProgIniFile() : QString();
    Schuljahr = SchoolYearText(QStringLiteral("/"), Date());
    Halbjahr = HalfYearOf(Date());
}

void TVLSchule::Clear()
{
    // The school's texts, the twelve school-year dates and the SLE texts are emptied; fields
    // outside these lists, such as the current half-year's dates, keep their values.
    for (QString *t : {&schulname1,
                       &schulname2,
                       &schulname3,
                       &strasse,
                       &plz,
                       &ort,
                       &ortsteil,
                       &telefon,
                       &fax,
                       &email,
                       &internet,
                       &schultraeger,
                       &Landkreis,
                       &bezirksregierung,
                       &bundesland,
                       &schulformen,
                       &schulnummer,
                       &Unfallverband,
                       &UnfallverbandMitgliedsNr,
                       &KontoInhaber,
                       &KontoNr,
                       &KontoBLZ,
                       &KontoBank,
                       &LeitungName,
                       &LeitungUnterschrift})
        t->clear();
    for (const auto &d : kYearDates)
        this->*d.date = 0;
    for (const auto &s : kSLEKeys)
        (this->*s.text).clear();
    // School year and half-year go back to those of today, which LoadData then uses as its
    // defaults.
    Schuljahr = SchoolYearText(QStringLiteral("/"), Date());
    Halbjahr = HalfYearOf(Date());
}

void TVLSchule::SetCurrentHalfYearDates()
{
    // Call this after changing Halbjahr or the half-year dates, or the current dates keep their
    // old values.
    for (const auto &d : kCurrentDates)
        this->*d.date = this->*(Halbjahr == 1 ? d.hj1 : d.hj2);
}

bool TVLSchule::SaveData()
{
    // Without a file name nothing is written.
    if (datafile.isEmpty())
        return false;
    const QString folder = QFileInfo(datafile).absolutePath();
    // ForceFolder may fail, so the folder is checked again below before anything is written.
    if (!QDir(folder).exists())
        ForceFolder(folder);
    if (!QDir(folder).exists() || unreadable(datafile))
        return false;

    // The file is opened with its present contents, so sections this code does not write survive
    // the save.
    os::IniFile ini(datafile, false, os::IniFile::Encoding::Windows1252);
    for (const SchoolKey &k : kSchoolKeys) {
        // BriefPostanschrift is the one text whose line breaks are encoded as "#".
        if (k.number)
            ini.writeInteger(kSchoolSection, key(k.key), this->*k.number);
        else if (k.text == &TVLSchule::BriefPostanschrift)
            ini.writeString(kSchoolSection, key(k.key), joinLines(BriefPostanschrift));
        else
            ini.writeString(kSchoolSection, key(k.key), this->*k.text);
    }
    for (const SchoolKey &k : kAccountKeys)
        ini.writeString(kSchoolSection, key(k.key), this->*k.text);
    ini.writeString(kSchoolSection, QStringLiteral("Schuljahr"), Schuljahr);
    ini.writeInteger(kSchoolSection, QStringLiteral("Halbjahr"), Halbjahr);

    const QString termine = QStringLiteral("TERMINE");
    for (const auto &d : kCurrentDates)
        ini.writeString(termine, key(d.key), iniDate(this->*d.date));
    // The year section follows Schuljahr, so saving under another school year adds a new section
    // and leaves the old one in place.
    const QString year = yearSection(Schuljahr);
    for (const auto &d : kYearDates)
        ini.writeString(year, key(d.key), iniDate(this->*d.date));
    ini.writeString(year, QStringLiteral("Elternsprechtag"), Elternsprechtag);
    ini.writeString(year, QStringLiteral("Unterrichtsbeginn"), Unterrichtsbeginn);

    const QString sle = QStringLiteral("SLE");
    for (const auto &s : kSLEKeys)
        ini.writeString(sle, key(s.key), this->*s.text);

    const QString zeugnis = QStringLiteral("Zeugnis");
    const TVLZeugnisnoten grades;
    // When no GradeSettings exist, the defaults of a freshly constructed TVLZeugnisnoten are
    // written.
    const TVLZeugnisnoten &g = GradeSettings ? *GradeSettings : grades;
    ini.writeInteger(zeugnis, QStringLiteral("DNotenFormat"), g.DNotenFormat);
    ini.writeInteger(zeugnis, QStringLiteral("DNotenBerechnungsmethode"),
                     g.DNotenBerechnungsmethode);
    for (int i = 0; i < TVLZeugnisnoten::NoteDXCount; ++i)
        ini.writeString(zeugnis, QStringLiteral("Note_DX%1").arg(i + 1), g.NoteDX[i]);
    // Nothing reaches the disk before this call, and its result is the function's result.
    return ini.save();
}

void TVLSchule::LoadData(const QString &ASchuljahr)
{
    // The record is cleared first, so a key missing from the file gets its default and not the
    // previous value.
    Clear();
    const os::IniFile ini(datafile, false, os::IniFile::Encoding::Windows1252);
    for (const SchoolKey &k : kSchoolKeys) {
        if (k.number)
            this->*k.number =
                ini.readInteger(kSchoolSection, key(k.key), QByteArray(k.iniDefault).toInt());
        else if (k.text == &TVLSchule::BriefPostanschrift)
            BriefPostanschrift = splitLines(ini.readString(kSchoolSection, key(k.key)));
        else
            this->*k.text =
                ini.readString(kSchoolSection, key(k.key), QString::fromUtf8(k.iniDefault));
    }
    // The masking keeps the letterhead kind within 0 to 255.
    BriefkopfArt &= 0xFF;
    for (const SchoolKey &k : kAccountKeys)
        this->*k.text = ini.readString(kSchoolSection, key(k.key));
    // The defaults are the year and half-year Clear has just set from today.
    Schuljahr = ini.readString(kSchoolSection, QStringLiteral("Schuljahr"), Schuljahr);
    Halbjahr = ini.readInteger(kSchoolSection, QStringLiteral("Halbjahr"), Halbjahr);
    // A school year passed in overrides the stored one and chooses which TERMINE_SJ section is
    // read.
    if (!ASchuljahr.isEmpty())
        Schuljahr = ASchuljahr;

    // The year dates are read before the TERMINE section because its defaults are taken from them.
    const QString year = yearSection(Schuljahr);
    for (const auto &d : kYearDates)
        this->*d.date = readIniDate(ini, year, key(d.key), 0);
    Elternsprechtag = ini.readString(year, QStringLiteral("Elternsprechtag"));
    Unterrichtsbeginn = ini.readString(year, QStringLiteral("Unterrichtsbeginn"));

    const QString termine = QStringLiteral("TERMINE");
    for (const auto &d : kCurrentDates)
        this->*d.date =
            readIniDate(ini, termine, key(d.key), this->*(Halbjahr == 1 ? d.hj1 : d.hj2));

    const QString sle = QStringLiteral("SLE");
    for (const auto &s : kSLEKeys)
        this->*s.text = ini.readString(sle, key(s.key));
    // Without GradeSettings the file's grade values are skipped.
    if (GradeSettings) {
        const QString zeugnis = QStringLiteral("Zeugnis");
        GradeSettings->DNotenFormat = ini.readInteger(zeugnis, QStringLiteral("DNotenFormat"), 1);
        GradeSettings->DNotenBerechnungsmethode =
            ini.readInteger(zeugnis, QStringLiteral("DNotenBerechnungsmethode"), 0);
        // The grade texts come back too, or the next save would wipe them.
        for (int i = 0; i < TVLZeugnisnoten::NoteDXCount; ++i)
            GradeSettings->NoteDX[i] =
                ini.readString(zeugnis, QStringLiteral("Note_DX%1").arg(i + 1));
    }
}

bool TVLSchule::SaveDataReg(QString *reason)
{
    // The three sections go into the file together: all of them are saved or none.
    os::RegistryKey reg(kStoreKey);
    // BriefPostanschrift goes in with its line breaks unchanged, unlike in SaveData.
    const QString schule = QStringLiteral("Schule");
    for (const SchoolKey &k : kSchoolKeys)
        reg.writeIn(schule, key(k.key),
                    k.number ? QString::number(this->*k.number) : this->*k.text);
    // Only the four current dates are stored here, in DateToText's default format; the twelve year
    // dates are not.
    for (const auto &d : kCurrentDates)
        reg.writeIn(schule, key(d.key), DateToText(this->*d.date));
    const QString sle = QStringLiteral("SLE");
    for (const auto &s : kSLEKeys)
        reg.writeIn(sle, key(s.key), this->*s.text);
    const QString zeugnis = QStringLiteral("Zeugnis");
    const TVLZeugnisnoten grades;
    const TVLZeugnisnoten &g = GradeSettings ? *GradeSettings : grades;
    reg.writeIn(zeugnis, QStringLiteral("DNotenFormat"), QString::number(g.DNotenFormat));
    reg.writeIn(zeugnis, QStringLiteral("DNotenBerechnungsmethode"),
                QString::number(g.DNotenBerechnungsmethode));
    for (int i = 0; i < 10; ++i)
        reg.writeIn(zeugnis, QStringLiteral("Note_DX%1").arg(i + 1), g.NoteDX[i]);
    // The sync result and its reason go back to the caller, and ShowDialogReg reports them.
    return reg.sync(reason);
}

// Nothing is cleared first, so fields the store does not cover keep their values.
void TVLSchule::LoadDataReg()
{
    {
        // Each block opens its own subkey and releases it at the end of its scope.
        const os::RegistryKey reg(kStoreKey + QStringLiteral("\\Schule"));
        for (const SchoolKey &k : kSchoolKeys) {
            if (k.number)
                this->*k.number = reg.readInteger(key(k.key), QByteArray(k.regDefault).toInt());
            else
                this->*k.text = reg.readString(key(k.key), QString::fromUtf8(k.regDefault));
        }
        BriefkopfArt &= 0xFF;
        // A missing date becomes today.
        for (const auto &d : kCurrentDates)
            this->*d.date = reg.valueExists(key(d.key))
                                ? TextToDate(reg.readString(key(d.key)).trimmed())
                                : Date();
    }
    {
        const os::RegistryKey reg(kStoreKey + QStringLiteral("\\SLE"));
        for (const auto &s : kSLEKeys)
            this->*s.text = reg.readString(key(s.key));
    }
    if (GradeSettings) {
        const os::RegistryKey reg(kStoreKey + QStringLiteral("\\Zeugnis"));
        GradeSettings->DNotenFormat = reg.readInteger(QStringLiteral("DNotenFormat"), 1);
        GradeSettings->DNotenBerechnungsmethode =
            reg.readInteger(QStringLiteral("DNotenBerechnungsmethode"), 0);
        // Ten grade texts are read, matching the ten SaveDataReg writes.
        for (int i = 0; i < 10; ++i)
            GradeSettings->NoteDX[i] = reg.readString(QStringLiteral("Note_DX%1").arg(i + 1));
    }
    // Schools in Mecklenburg-Vorpommern write their dates without leading zeros.
    DefaultDateFormat = bundesland == QLatin1String("MV") ? QStringLiteral("d.m.yyyy")
                                                          : QStringLiteral("dd.mm.yyyy");
}

// The whole document is built in memory and written in one go; a failed write throws
// platform::Error with the reason.
void TVLSchule::SaveDataXML(const QString &AFileName)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("VLK-Schuldaten"));
    // TDateTime values are converted to QDateTime and written in ISO form.
    auto isoDate = [](TDateTime value) { return os::toQDateTime(value).toString(Qt::ISODate); };
    xml.writeTextElement(QStringLiteral("Programm"), ProgramName());
    xml.writeTextElement(QStringLiteral("Programmversion"), Prog ? Prog->PVersion : QString());
    xml.writeTextElement(QStringLiteral("Datum"), isoDate(Now()));
    xml.writeTextElement(QStringLiteral("Schuljahr"), Schuljahr);
    xml.writeTextElement(QStringLiteral("Halbjahr"), QString::number(Halbjahr));

    // The elements are written in the order given.
    auto texts = [&xml](std::initializer_list<std::pair<const char *, const QString *>> items) {
        for (const auto &[name, value] : items)
            xml.writeTextElement(QString::fromLatin1(name), *value);
    };
    xml.writeStartElement(QStringLiteral("Schule"));
    texts({{"Schulname1", &schulname1},
           {"Schulname2", &schulname2},
           {"Schulname3", &schulname3},
           {"Strasse", &strasse},
           {"PLZ", &plz},
           {"Ort", &ort},
           {"Telefon", &telefon},
           {"Fax", &fax},
           {"E-Mail", &email},
           {"Internet", &internet},
           {"Schulformen", &schulformen},
           {"Land", &bundesland},
           {"Schulbehoerde", &bezirksregierung},
           {"Landkreis", &Landkreis},
           {"Schultraeger", &schultraeger},
           {"Schulleitung", &LeitungName},
           {"SchulleitungUnterschrift", &LeitungUnterschrift}});
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("Schullaufbahnempfehlung"));
    texts({{"SLEStandardschuleHS", &SLESchuleHS},
           {"SLEStandardschuleRS", &SLESchuleRS},
           {"SLEStandardschuleGY", &SLESchuleGY},
           {"SLEStandardschuleGE", &SLESchuleGE}});
    xml.writeEndElement();

    // Only the current school year is exported, as a single Schuljahr element carrying SJ and HJ
    // attributes.
    xml.writeStartElement(QStringLiteral("Schuljahre"));
    xml.writeStartElement(QStringLiteral("Schuljahr"));
    xml.writeAttribute(QStringLiteral("SJ"), Schuljahr);
    xml.writeAttribute(QStringLiteral("HJ"), QString::number(Halbjahr));
    // 31.12.1899 (day 1) and earlier stand for no date.
    for (const auto &[name, value] :
         {std::pair<const char *, TDateTime>{"DatumZeugnisausgabe", DatZeugnisausgabe},
          {"DatumZeugniskonferenz", DatZeugniskonferenz},
          {"DatumErsterSchultag", DatErsterSchultagHJ},
          {"DatumLetzterSchultag", DatLetzterSchultagHJ}})
        if (value > 1 && !DateToText(value).isEmpty())
            xml.writeTextElement(QString::fromLatin1(name), isoDate(value));
    texts({{"Elternsprechtag", &Elternsprechtag}, {"Unterrichtsbeginn", &Unterrichtsbeginn}});
    xml.writeEndElement();
    // These two calls close Schuljahr and Schuljahre; the next one closes the root.
    xml.writeEndElement();

    xml.writeEndElement();
    xml.writeEndDocument();

    QString reason;
    if (!os::writeFileSafely(AFileName, bytes, &reason))
        throw platform::Error(os::writeErrorMessage(AFileName, reason));
}

bool TVLSchule::ShowDialog()
{
    // The window pointer is the shared global frmSchuldaten, passed by reference so that runModal
    // can reuse or set it.
    TfrmSchuldaten *&window = frmSchuldaten;
    const bool ok = widgets::runModal(window, QApplication::activeWindow(),
                                      [this](TfrmSchuldaten &w) { return w.execute(this); });
    // The dialog has saved the file before it closed with OK; this save only confirms it.
    return ok && SaveData();
}

bool TVLSchule::ShowDialogReg()
{
    TfrmSchuldaten *&window = frmSchuldaten;
    const bool ok = widgets::runModal(window, QApplication::activeWindow(),
                                      [this](TfrmSchuldaten &w) { return w.execute(this); });
    // A cancelled dialog saves nothing.
    if (!ok)
        return false;
    QString reason;
    // A failed save is reported with a beep and a message that includes the reason.
    if (!SaveDataReg(&reason)) {
        ui::Ui().beep();
        ui::Ui().message(os::withReason(
            QStringLiteral("Die Schuldaten konnten nicht gespeichert werden."), reason));
        return false;
    }
    return true;
}

// For example, StufeVon 5 and StufeBis 10 give "5" to "10" and return 6; StufeVon above StufeBis
// gives an empty list and 0.
int TVLSchule::StufenToSrings(QStringList &AStrings) const
{
    AStrings.clear();
    for (int i = StufeVon; i <= StufeBis; ++i)
        AStrings.append(QString::number(i));
    return int(AStrings.size());
}

// ---------------------------------------------------------------------------------------------
// Merge fields of the school

QString TVLSchule::GetFieldText(const QString &FieldName, const QString &OldText,
                                const QString &aCR) const
{
    // The first name that matches decides. Because only ASCII letters are folded, "Straße" and
    // "Strasse" are both listed.
    auto is = [&FieldName](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (SameTextAZ(FieldName, QString::fromUtf8(n)))
                return true;
        return false;
    };
    const QString blank = QStringLiteral(" ");
    if (is({"Schulname", "Schulname1"}))
        return schulname1;
    if (is({"Schulname2"}))
        return schulname2;
    if (is({"Schulname3"}))
        return schulname3;
    if (is({"Straße", "Strasse"}))
        return strasse;
    if (is({"PLZ"}))
        return plz;
    if (is({"Ort"}))
        return ort;
    if (is({"Ortsteil"}))
        return ortsteil;
    if (is({"Telefon"}))
        return telefon;
    if (is({"Fax"}))
        return fax;
    if (is({"EMail", "E-Mail"}))
        return email;
    if (is({"Internet"}))
        return internet;
    // The parts are joined without trimming, so an empty postcode leaves a leading blank.
    if (is({"PLZOrt"}))
        return plz + blank + ort;
    if (is({"StrasseOrt"}))
        return strasse + QStringLiteral(", ") + plz + blank + ort;
    // For example, town "X" gives "X, den " and then today's date written as d.m.yyyy.
    if (is({"OrtDatum"}))
        return ort + QStringLiteral(", den ") + DateToText(Date(), QStringLiteral("d.m.yyyy"));
    if (is({"Schulnummer"}))
        return schulnummer;
    if (is({"Schulträger"}))
        return schultraeger;
    if (is({"Landkreis"}))
        return Landkreis;
    if (is({"Bezirksregierung", "Schulbehoerde"}))
        return bezirksregierung;
    if (is({"Bundesland"}))
        return bundesland;
    if (is({"Schulform", "Schulformen"}))
        return schulformen;
    // Only the first school form of the comma-separated list is returned.
    if (is({"Schulform1"}))
        return GetToken(schulformen, QLatin1Char(','), 1);
    if (is({"Gruppenbezeichnung"}))
        return Gruppenbezeichnung;
    if (is({"StufeVon"}))
        return QString::number(StufeVon);
    if (is({"StufeBis"}))
        return QString::number(StufeBis);
    if (is({"Unfallverband"}))
        return Unfallverband;
    if (is({"UnfallverbandMitgliedsNr"}))
        return UnfallverbandMitgliedsNr;
    if (is({"LeitungName"}))
        return LeitungName;
    if (is({"LeiterUnterschrift", "UnterschriftSL"}))
        return LeitungUnterschrift;
    if (is({"Schuljahr"}))
        return Schuljahr;
    // Halbjahr 3 stands for both half-years; any other value prints as its number and a dot, so 2
    // gives "2.".
    if (is({"Halbjahr"}))
        return Halbjahr == 3 ? QStringLiteral("1. und 2.")
                             : QString::number(Halbjahr) + QLatin1Char('.');
    if (is({"KontoInhaber"}))
        return KontoInhaber;
    if (is({"KontoNummer"}))
        return KontoNr;
    if (is({"KontoBLZ"}))
        return KontoBLZ;
    if (is({"KontoBank"}))
        return KontoBank;
    if (is({"KontoIBAN"}))
        return KontoIBAN;
    if (is({"KontoBIC"}))
        return KontoBIC;
    if (is({"DatZeugnisausgabe"}))
        return DateToText(DatZeugnisausgabe);
    if (is({"DatZeugniskonferenz"}))
        return DateToText(DatZeugniskonferenz);
    static const struct {
        const char *name;
        TDateTime TVLSchule::*date;
    } yearDates[] = {
        {"DatErsterSchultagHJ1", &TVLSchule::DatErsterSchultagHJ1},
        {"DatErsterSchultagHJ2", &TVLSchule::DatErsterSchultagHJ2},
        {"DatLetzterSchultagHJ1", &TVLSchule::DatLetzterSchultagHJ1},
        {"DatLetzterSchultagHJ2", &TVLSchule::DatLetzterSchultagHJ2},
        {"DatZeugnisausgabeHJ1", &TVLSchule::DatZeugnisAusgabeHJ1},
        {"DatZeugnisausgabeHJ2", &TVLSchule::DatZeugnisAusgabeHJ2},
        {"DatZeugnisausgabeAbgaenger", &TVLSchule::DatZeugnisausgabeAbgaenger},
        {"DatEinschulung", &TVLSchule::DatEinschulung},
        {"DatSLEKonferenz", &TVLSchule::DatSLEKonferenz},
        {"DatSLEAusgabe", &TVLSchule::DatSLEAusgabe},
    };
    for (const auto &d : yearDates)
        if (is({d.name}))
            return DateToText(this->*d.date);
    // These SLE dates are stored as text and are returned as they are.
    if (is({"EM_KDatum", "SLEDatumEMKonferenz"}))
        return SLEDatumEMKonferenz;
    if (is({"EM_ADatum", "SLEDatumEMAusgabe"}))
        return SLEDatumEMAusgabe;
    static const struct {
        const char *name;
        QString TVLSchule::*text;
    } plainTexts[] = {
        {"SLESchuleHS", &TVLSchule::SLESchuleHS},
        {"SLESchuleRS", &TVLSchule::SLESchuleRS},
        {"SLESchuleGY", &TVLSchule::SLESchuleGY},
        {"SLESchuleGE", &TVLSchule::SLESchuleGE},
        {"Elternsprechtag", &TVLSchule::Elternsprechtag},
        {"Unterrichtsbeginn", &TVLSchule::Unterrichtsbeginn},
        {"BriefkopfZ1", &TVLSchule::BriefkopfZ1},
        {"BriefkopfZ2", &TVLSchule::BriefkopfZ2},
        {"BriefkopfZ3", &TVLSchule::BriefkopfZ3},
        {"BriefUnterschrift", &TVLSchule::BriefUnterschrift},
        {"BriefBearbeitet", &TVLSchule::BriefBearbeitet},
    };
    for (const auto &t : plainTexts)
        if (is({t.name}))
            return this->*t.text;
    // When no sender line is set, it is built from the first school name, the postcode and the
    // town.
    if (is({"BriefAdresszeile"}))
        return BriefAdresszeile.isEmpty() ? schulname1 + blank + plz + blank + ort
                                          : BriefAdresszeile;
    // A stored address takes precedence. Otherwise the names, the street and the postcode-and-town
    // line are joined with the caller's line break.
    if (is({"BriefPostanschrift", "Postanschrift"})) {
        if (!BriefPostanschrift.isEmpty())
            return BriefPostanschrift;
        QString lines;
        for (const QString &line : {schulname1, schulname2, schulname3, strasse, plz + blank + ort})
            lines = JoinNonEmpty(lines, line, aCR);
        return lines;
    }
    // Phone, fax and e-mail each get a label and their own line, and unset ones are left out.
    if (is({"BriefTelFaxMail", "Brief_TelFaxMail"})) {
        QString text;
        if (!telefon.isEmpty())
            text = QStringLiteral("Tel. ") + telefon;
        if (!fax.isEmpty())
            text = JoinNonEmpty(text, QStringLiteral("Fax ") + fax, aCR);
        if (!email.isEmpty())
            text = JoinNonEmpty(text, QStringLiteral("E-Mail ") + email, aCR);
        return text;
    }
    // Names no branch knows keep the template's text.
    return OldText;
}

// ---------------------------------------------------------------------------------------------
// The unit

void InitSchuleUnit()
{
    // DoneSchuleUnit deletes these four records, sets each pointer back to null and then removes
    // the pupil unit's temporary folder.
    GradeSettings = new TVLZeugnisnoten;
    ReportCard = new TVLZeugnis;
    School = new TVLSchule;
    Pupil = new TVLSchueler;
}

void DoneSchuleUnit()
{
    delete GradeSettings;
    GradeSettings = nullptr;
    delete ReportCard;
    ReportCard = nullptr;
    delete School;
    School = nullptr;
    delete Pupil;
    Pupil = nullptr;
    RemoveSchuleTempDir();
}
