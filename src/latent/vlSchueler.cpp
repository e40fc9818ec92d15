// The pupil record of the school unit and its merge fields.

#include "frame/VLDate.h"
#include "frame/VLUtils.h"
#include "latent/vlSchule.h"
#include "platform/Error.h"
#include "platform/os/IniFile.h"
#include "platform/os/SafeWrite.h"

#include <QTemporaryDir>

#include <memory>

namespace {

// The pupil unit's temporary folder, made on first use by SchuleTempDir. Destroying the
// QTemporaryDir deletes the folder together with its contents.
std::unique_ptr<QTemporaryDir> g_tempDir;

} // namespace

QString SchuleTempDir()
{
    // A new folder is made when none exists yet or the last attempt failed; QTemporaryDir puts
    // random characters in place of the XXXXXX.
    if (!g_tempDir || !g_tempDir->isValid())
        g_tempDir =
            std::make_unique<QTemporaryDir>(GetTempDir() + QStringLiteral("vlk-schule-XXXXXX"));
    // A folder that still cannot be created raises platform::Error, and the error carries the
    // reason QTemporaryDir gives.
    if (!g_tempDir->isValid())
        throw platform::Error(QStringLiteral("Der temporäre Ordner konnte nicht angelegt werden:\n")
                              + g_tempDir->errorString());
    // The path ends in a delimiter, so callers can append a file name directly, as GetLernfelder
    // does.
    return AddPathDelimiter(g_tempDir->path());
}

void RemoveSchuleTempDir()
{
    // Deleting the object removes the folder; the next call to SchuleTempDir then creates a new
    // one.
    g_tempDir.reset();
}

TVLSchueler::TVLSchueler() = default;

void TVLSchueler::Clear()
{
    ID = 0;
    // SNR -1 is the value the "SNR" merge field treats as unset, and it then falls back to ID.
    SNR = -1;
    MLocked = false;
    MVJ = false;
    // With "M" as the default, the gendered merge fields use their male forms until a record sets
    // something else.
    Geschlecht = QStringLiteral("M");
    // The entry date becomes today, while the other dates go to 0.
    Zugangdatum = Date();
    Stufe = Zugangstufe = Abgangstufe = 0;
    Geburtsdatum = Einschuldatum = Abgangdatum = 0;
    Nichtschwimmer = Schulessen = Ganztagsschule = Fahrschueler = Inklusion = false;
    NV = false;
    // Only the texts named in this list are emptied; a new text field must be added here, or it
    // keeps its value across Clear.
    for (QString *t : {&PIDCode,
                       &Name,
                       &Vorname,
                       &Geburtsort,
                       &Kreis,
                       &Staat,
                       &Religion,
                       &Strasse,
                       &PLZ,
                       &Ort,
                       &Ortsteil,
                       &Telefon,
                       &Telefon2,
                       &Telefon3,
                       &Fax,
                       &EMail,
                       &Schulform,
                       &Klasse,
                       &Gruppe,
                       &Fremdsprachen,
                       &Wiederholungen,
                       &Abschluss,
                       &Berufswunsch,
                       &AusbildungsberufKZ,
                       &Schulempfehlung,
                       &SchulempfehlungTR,
                       &SchulempfehlungEW,
                       &SchulempfehlungSW,
                       &SchulempfehlungAM,
                       &SchulempfehlungKM,
                       &Relikurs,
                       &Muttersprache,
                       &WPF,
                       &WF,
                       &AG,
                       &FU,
                       &KursDE,
                       &KursMA,
                       &KursFS1,
                       &KursFS2,
                       &KursNW,
                       &Ganztagsangebote,
                       &Klassenlehrer,
                       &Betreuer,
                       &Einschulschule,
                       &Zugangschule,
                       &Abgangschule,
                       &Notfallhinweis,
                       &Bemerkung})
        t->clear();
}

namespace {

QString numberOrEmpty(int value)
{
    // Zero counts as unset and prints nothing; for example, 0 gives "" and 7 gives "7".
    return value == 0 ? QString() : QString::number(value);
}

// "Sehr geehrter Herr" and so on without the "Sehr".
QString SalutationText(const QString &anrede)
{
    // Any other value, the empty one included, gets the neutral form.
    if (anrede == QLatin1String("Herr"))
        return QStringLiteral("geehrter Herr");
    if (anrede == QLatin1String("Frau"))
        return QStringLiteral("geehrte Frau");
    return QStringLiteral("geehrte(r) Frau/Herr");
}

// The labels of the codes of a comma-separated list, joined by ", ".
QString labelsOf(const QString &category, const QString &codes)
{
    QString text;
    // Tokens are counted and fetched from 1. For example, codes "A,B" give the label of A, then ",
    // ", then the label of B.
    const int n = CountTokens(codes, QLatin1Char(','));
    for (int i = 1; i <= n; ++i)
        text = JoinNonEmpty(text, PickListLabel(category, GetToken(codes, QLatin1Char(','), i)),
                            QStringLiteral(", "));
    return text;
}

} // namespace

QString TVLSchueler::GetFieldText(const QString &FieldName, const QString &OldText,
                                  const QString &aCR) const
{
    const QString &F = FieldName;
    const QString blank = QStringLiteral(" ");
    const QString comma = QStringLiteral(", ");
    // Only an exact "M" counts as male; every other value, empty included, selects the female
    // forms below.
    const bool male = Geschlecht == QLatin1String("M");

    // Direct field names and their aliases. For example, "Herkunftsprache" and "MSP" both read
    // Muttersprache, and "EB1Art" reads EB1Kategorie.
    static const struct {
        const char *name;
        QString TVLSchueler::*text;
    } plain[] = {
        {"Geschlecht", &TVLSchueler::Geschlecht},
        {"Name", &TVLSchueler::Name},
        {"Vorname", &TVLSchueler::Vorname},
        {"Geburtsort", &TVLSchueler::Geburtsort},
        {"Kreis", &TVLSchueler::Kreis},
        {"Staat", &TVLSchueler::Staat},
        {"Religion", &TVLSchueler::Religion},
        {"Schulform", &TVLSchueler::Schulform},
        {"Klasse", &TVLSchueler::Klasse},
        {"Gruppe", &TVLSchueler::Gruppe},
        {"Einschulschule", &TVLSchueler::Einschulschule},
        {"Zugangschule", &TVLSchueler::Zugangschule},
        {"Abgangschule", &TVLSchueler::Abgangschule},
        {"Abschluss", &TVLSchueler::Abschluss},
        {"Berufswunsch", &TVLSchueler::Berufswunsch},
        {"AusbildungsberufKZ", &TVLSchueler::AusbildungsberufKZ},
        {"Ausbildungsbetrieb", &TVLSchueler::Ausbildungsbetrieb},
        {"Strasse", &TVLSchueler::Strasse},
        {"PLZ", &TVLSchueler::PLZ},
        {"Ort", &TVLSchueler::Ort},
        {"Ortsteil", &TVLSchueler::Ortsteil},
        {"Telefon", &TVLSchueler::Telefon},
        {"Telefon2", &TVLSchueler::Telefon2},
        {"Telefon3", &TVLSchueler::Telefon3},
        {"EMail", &TVLSchueler::EMail},
        {"Fax", &TVLSchueler::Fax},
        {"Linie", &TVLSchueler::Linie},
        {"Haltestelle", &TVLSchueler::Haltestelle},
        {"Schulempfehlung", &TVLSchueler::Schulempfehlung},
        {"SchulempfehlungTR", &TVLSchueler::SchulempfehlungTR},
        {"SchulempfehlungEW", &TVLSchueler::SchulempfehlungEW},
        {"SchulempfehlungSW", &TVLSchueler::SchulempfehlungSW},
        {"SchulempfehlungAM", &TVLSchueler::SchulempfehlungAM},
        {"SchulempfehlungKM", &TVLSchueler::SchulempfehlungKM},
        {"Versetzungsvermerk", &TVLSchueler::Versetzungsvermerk},
        {"Wiederholungen", &TVLSchueler::Wiederholungen},
        {"Klassenlehrer", &TVLSchueler::Klassenlehrer},
        {"Notfallhinweis", &TVLSchueler::Notfallhinweis},
        {"Betreuer", &TVLSchueler::Betreuer},
        {"Profil", &TVLSchueler::Profil},
        {"Muttersprache", &TVLSchueler::Muttersprache},
        {"Relikurs", &TVLSchueler::Relikurs},
        {"WPF", &TVLSchueler::WPF},
        {"WF", &TVLSchueler::WF},
        {"AG", &TVLSchueler::AG},
        {"Fremdsprachen", &TVLSchueler::Fremdsprachen},
        {"FU", &TVLSchueler::FU},
        {"KursDE", &TVLSchueler::KursDE},
        {"KursMA", &TVLSchueler::KursMA},
        {"KursFS1", &TVLSchueler::KursFS1},
        {"KursFS2", &TVLSchueler::KursFS2},
        {"KursNW", &TVLSchueler::KursNW},
        {"Ganztagsangebote", &TVLSchueler::Ganztagsangebote},
        {"Bemerkung", &TVLSchueler::Bemerkung},
        {"Herkunftsprache", &TVLSchueler::Muttersprache},
        {"MSP", &TVLSchueler::Muttersprache},
        {"REUnterricht", &TVLSchueler::Relikurs},
        {"FS", &TVLSchueler::Fremdsprachen},
        {"FUnterricht", &TVLSchueler::FU},
        {"Schulartempfehlung", &TVLSchueler::Schulempfehlung},
        {"SLEKZ", &TVLSchueler::Schulempfehlung},
        {"EB1Anrede", &TVLSchueler::EB1Anrede},
        {"EB1Name", &TVLSchueler::EB1Name},
        {"EB1Vorname", &TVLSchueler::EB1Vorname},
        {"EB1Strasse", &TVLSchueler::EB1Strasse},
        {"EB1Ort", &TVLSchueler::EB1Ort},
        {"EB1Telefon", &TVLSchueler::EB1Telefon},
        {"EB1Fax", &TVLSchueler::EB1Fax},
        {"EB1EMail", &TVLSchueler::EB1EMail},
        {"EB2Anrede", &TVLSchueler::EB2Anrede},
        {"EB2Name", &TVLSchueler::EB2Name},
        {"EB2Vorname", &TVLSchueler::EB2Vorname},
        {"EB2Strasse", &TVLSchueler::EB2Strasse},
        {"EB2Ort", &TVLSchueler::EB2Ort},
        {"EB2Telefon", &TVLSchueler::EB2Telefon},
        {"EB2Fax", &TVLSchueler::EB2Fax},
        {"EB2EMail", &TVLSchueler::EB2EMail},
        {"EB1Art", &TVLSchueler::EB1Kategorie},
        {"EB1Kategorie", &TVLSchueler::EB1Kategorie},
        {"EB2Art", &TVLSchueler::EB2Kategorie},
        {"EB2Kategorie", &TVLSchueler::EB2Kategorie},
    };
    // This table is searched before any computed field, so a name listed here shadows a later case
    // with the same name.
    for (const auto &p : plain)
        if (F == QLatin1String(p.name))
            return this->*p.text;

    // The first given name is the text before the first blank.
    if (F == QLatin1String("Vorname1"))
        return GetToken(Vorname, QLatin1Char(' '), 1);
    if (F == QLatin1String("NameVorname"))
        return JoinNonEmpty(Name, Vorname, comma);
    // For example, Name "Abc" and Vorname "Def Ghi" give "Abc, D."; with no Vorname only the
    // surname is left.
    if (F == QLatin1String("NameVN"))
        return JoinNonEmpty(
            Name, Vorname.isEmpty() ? QString() : Vorname.left(1) + QLatin1Char('.'), comma);
    if (F == QLatin1String("ID"))
        return QString::number(ID);
    if (F == QLatin1String("ProfilNr"))
        return QString::number(ProfilNr);
    // A negative SNR with a positive ID prints the ID. For example, SNR -1 and ID 42 give "42",
    // while SNR -1 and ID 0 give "-1".
    if (F == QLatin1String("SNR"))
        return QString::number(SNR < 0 && ID > 0 ? ID : SNR);

    static const struct {
        const char *name;
        TDateTime TVLSchueler::*date;
    } dates[] = {
        {"Geburtsdatum", &TVLSchueler::Geburtsdatum},
        {"Einschuldatum", &TVLSchueler::Einschuldatum},
        {"Zugangdatum", &TVLSchueler::Zugangdatum},
        {"Abgangdatum", &TVLSchueler::Abgangdatum},
    };
    // These dates use DateToText's default format.
    for (const auto &d : dates)
        if (F == QLatin1String(d.name))
            return DateToText(this->*d.date);
    // The parts of the birth date come from day 0 when there is none.
    static const struct {
        const char *name;
        const char *format;
    } birthParts[] = {
        {"Geburtsjahr", "yyyy"},  {"Geburtsmonat", "mm"}, {"GeburtsdatumMMMM", "mmmm"},
        {"GeburtsdatumTT", "dd"}, {"GeburtsdatumT", "d"},
    };
    // Each name is paired with the format text that FormatDateTime applies to the birth date.
    for (const auto &b : birthParts)
        if (F == QLatin1String(b.name))
            return FormatDateTime(QString::fromLatin1(b.format), Geburtsdatum);
    // The age is counted up to today and followed by " Jahre".
    if (F == QLatin1String("Alter"))
        return AgeText(Geburtsdatum, Date()) + QStringLiteral(" Jahre");
    if (F == QLatin1String("AlterImKalenderjahr"))
        return AgeInYearText(0, Geburtsdatum);
    if (F == QLatin1String("Einschuljahr"))
        return DateToText(Einschuldatum, QStringLiteral("yyyy"));
    // The year of attendance counts the enrolment year as the first. For example, a school year
    // that starts four years after the enrolment year gives 5.
    if (F == QLatin1String("Schulbesuchsjahr")) {
        bool isNumber = false;
        // The start year is the first four characters of the school's Schuljahr; a missing School
        // or a non-numeric start gives 0.
        int start = (School ? School->Schuljahr : QString()).left(4).toInt(&isNumber);
        if (!isNumber)
            start = 0;
        // The enrolment date takes precedence over the stored enrolment year. A date whose year
        // reads as 0 gives "0".
        if (Einschuldatum > 0) {
            const int year = YearOf(Einschuldatum);
            return year == 0 ? QStringLiteral("0") : QString::number(start - year + 1);
        }
        if (Einschuljahr > 0)
            return QString::number(start - Einschuljahr + 1);
        // When neither value is known, the template's text stays.
        return OldText;
    }
    if (F == QLatin1String("Stufe"))
        return numberOrEmpty(Stufe);
    if (F == QLatin1String("Zugangstufe"))
        return numberOrEmpty(Zugangstufe);
    if (F == QLatin1String("Abgangstufe"))
        return numberOrEmpty(Abgangstufe);
    // The half-year of entry is followed by a dot, so 2 gives "2."; an unknown half-year leaves
    // only ".".
    if (F == QLatin1String("ZugangHJ"))
        return numberOrEmpty(HalfYearOf(Zugangdatum)) + QLatin1Char('.');
    if (F == QLatin1String("ZugangSJ"))
        return SchoolYearText(QStringLiteral("/"), Zugangdatum);

    // Single codes are turned into their pick-list labels, and several names share one category
    // and field.
    static const struct {
        const char *name;
        const char *category;
        QString TVLSchueler::*code;
    } labels[] = {
        {"Staat_BZ", "STAAT", &TVLSchueler::Staat},
        {"Religion_BZ", "KONFESSION", &TVLSchueler::Religion},
        {"Schulform_BZ", "SCHULFORM", &TVLSchueler::Schulform},
        {"Schulform_T", "SCHULFORM", &TVLSchueler::Schulform},
        {"SchulformB", "SCHULFORM", &TVLSchueler::Schulform},
        {"Schulempfehlung_T", "SCHULFORM", &TVLSchueler::Schulempfehlung},
        {"SchulempfehlungTR_T", "SCHULFORM", &TVLSchueler::SchulempfehlungTR},
        {"AbschlussBezeichnung", "ABSCHLUSS", &TVLSchueler::Abschluss},
        {"Abschluss_BZ", "ABSCHLUSS", &TVLSchueler::Abschluss},
        {"Bildungsgang", "BERUF", &TVLSchueler::AusbildungsberufKZ},
        {"MSP_BZ", "HS", &TVLSchueler::Muttersprache},
        {"REUnterricht_BZ", "RE", &TVLSchueler::Relikurs},
        {"Schwerpunkt", "PROFIL", &TVLSchueler::Profil},
    };
    for (const auto &l : labels)
        if (F == QLatin1String(l.name))
            return PickListLabel(QString::fromLatin1(l.category), this->*l.code);
    // The occupation's label is passed to SelectGenderText together with Geschlecht and the '/'
    // separator.
    if (F == QLatin1String("Ausbildungsberuf"))
        return SelectGenderText(PickListLabel(QStringLiteral("BERUF"), AusbildungsberufKZ),
                                Geschlecht, QLatin1Char('/'));
    if (F == QLatin1String("Schulzweig"))
        return SchoolBranchText(Schulform);

    static const struct {
        const char *name;
        const char *category;
        QString TVLSchueler::*codes;
    } labelLists[] = {
        {"AG_BZ", "AG", &TVLSchueler::AG},
        {"WPF_BZ", "WPF", &TVLSchueler::WPF},
        {"WF_BZ", "WF", &TVLSchueler::WF},
        {"FS_BZ", "FS", &TVLSchueler::Fremdsprachen},
    };
    // Whole comma-separated code lists are turned into their labels joined by ", ".
    for (const auto &l : labelLists)
        if (F == QLatin1String(l.name))
            return labelsOf(QString::fromLatin1(l.category), this->*l.codes);
    // "AG1" ... "AG6" and the like: the n-th code of the list.
    static const struct {
        const char *prefix;
        int count;
        QString TVLSchueler::*codes;
    } nth[] = {
        {"AG", 6, &TVLSchueler::AG}, {"WPF", 4, &TVLSchueler::WPF},
        {"WF", 4, &TVLSchueler::WF}, {"FS", 4, &TVLSchueler::Fremdsprachen},
        {"FU", 4, &TVLSchueler::FU},
    };
    // The tokens are counted from 1. For example, "WPF2" with WPF "X,Y,Z" gives "Y"; a number
    // beyond the count, such as "AG7", matches nothing here.
    for (const auto &l : nth)
        for (int i = 1; i <= l.count; ++i)
            if (F == QLatin1String(l.prefix) + QString::number(i))
                return GetToken(this->*l.codes, QLatin1Char(','), i);

    // Trimming removes the stray blank when the postcode or the town is empty; when both are empty
    // the result is "".
    const QString plzOrt = (PLZ + blank + Ort).trimmed();
    if (F == QLatin1String("Anschrift"))
        return JoinNonEmpty(Strasse, plzOrt, comma);
    // The caller's aCR separates the name line, the street and the postcode-and-town line.
    if (F == QLatin1String("Postanschrift"))
        return JoinNonEmpty(JoinNonEmpty(Vorname + blank + Name, Strasse, aCR), plzOrt, aCR);
    // An adult pupil is addressed directly, and a record with no guardian names goes to "the
    // guardians of" the pupil. Guardians with different surnames are written in full and joined by
    // " und ", the second guardian first; a shared surname is written once after both first names.
    if (F == QLatin1String("PostanschriftEB")) {
        QString line;
        if (MVJ) {
            line = Vorname + blank + Name;
        } else if (EB1Name.isEmpty() && EB2Name.isEmpty()) {
            line =
                QStringLiteral("An die Erziehungsberechtigten von") + aCR + Vorname + blank + Name;
        } else if (EB1Name != EB2Name) {
            line = JoinNonEmpty(JoinNonEmpty(EB2Vorname, EB2Name, blank),
                                JoinNonEmpty(EB1Vorname, EB1Name, blank), QStringLiteral(" und "));
        } else {
            line = JoinNonEmpty(EB2Vorname, EB1Vorname, QStringLiteral(" und ")) + blank + EB1Name;
        }
        // The postcode starts a new line and the town follows it after a blank; with no postcode,
        // the town goes on the street's line.
        return JoinNonEmpty(JoinNonEmpty(JoinNonEmpty(line, Strasse, aCR), PLZ, aCR), Ort, blank);
    }
    // For an adult pupil the pupil's surname is used, with the salutation chosen by gender.
    if (F == QLatin1String("AnredeEB")) {
        if (MVJ)
            return male ? QStringLiteral("Sehr geehrter Herr ") + Name
                        : QStringLiteral("Sehr geehrte Frau ") + Name;
        QString text;
        // The second guardian is greeted first. For example, EB2Anrede "Frau" and EB2Name "A" with
        // EB1Anrede "Herr" and EB1Name "B" give "Sehr geehrte Frau A," then aCR, then "sehr
        // geehrter Herr B".
        if (!EB2Name.isEmpty())
            text = QStringLiteral("Sehr ") + SalutationText(EB2Anrede) + blank + EB2Name;
        if (!EB1Name.isEmpty()) {
            if (!text.isEmpty())
                text += QLatin1Char(',') + aCR + QStringLiteral("sehr ") + SalutationText(EB1Anrede)
                        + blank + EB1Name;
            else
                text = QStringLiteral("Sehr ") + SalutationText(EB1Anrede) + blank + EB1Name;
        }
        // When no guardian name is set, a general salutation is used.
        if (text.trimmed().isEmpty())
            text = QStringLiteral("Sehr geehrte Erziehungsberechtigte");
        return text;
    }
    // Street, postcode, town and phone go on one line; each part after the street is added only
    // when it is set.
    if (F == QLatin1String("AnschriftTelefonEB_1Z")) {
        QString text = Strasse;
        if (!PLZ.isEmpty())
            text += comma + PLZ;
        if (!Ort.isEmpty())
            text += blank + Ort;
        if (!Telefon.isEmpty())
            text += QStringLiteral(", Tel. ") + Telefon;
        return text;
    }
    if (F == QLatin1String("NameVornameEB")) {
        const QString und = QStringLiteral(" und ");
        // Different surnames give "EB2Name, EB2Vorname und EB1Name, EB1Vorname". Equal surnames,
        // two empty ones included, give "EB1Name, EB2Vorname und EB1Vorname".
        if (EB1Name != EB2Name)
            return JoinNonEmpty(JoinNonEmpty(EB2Name, EB2Vorname, comma),
                                JoinNonEmpty(EB1Name, EB1Vorname, comma), und);
        return JoinNonEmpty(EB1Name, JoinNonEmpty(EB2Vorname, EB1Vorname, und), comma);
    }
    // Salutation, first name and surname of each guardian, with empty parts skipped.
    const QString eb1 =
        JoinNonEmpty(JoinNonEmpty(EB1Anrede, EB1Vorname, blank), EB1Name, blank).trimmed();
    const QString eb2 =
        JoinNonEmpty(JoinNonEmpty(EB2Anrede, EB2Vorname, blank), EB2Name, blank).trimmed();
    if (F == QLatin1String("EB1"))
        return eb1;
    if (F == QLatin1String("EB2"))
        return eb2;
    if (F == QLatin1String("EB"))
        return JoinNonEmpty(eb1, eb2, QStringLiteral(" u. "));
    if (F == QLatin1String("NichtVersetzt"))
        return NV ? QStringLiteral("NV") : QString();
    // Of age: the letters go to the pupil.
    if (F == QLatin1String("MVJ"))
        return MVJ ? QStringLiteral("X") : QString();

    // Flag fields print their own name when the flag is set; the UTF-8 literal "Fahrschüler" is
    // decoded with fromUtf8 before the comparison.
    static const struct {
        const char *name;
        bool TVLSchueler::*flag;
    } flags[] = {
        {"Fahrschüler", &TVLSchueler::Fahrschueler},
        {"Ganztagsschule", &TVLSchueler::Ganztagsschule},
        {"Schulessen", &TVLSchueler::Schulessen},
        {"Nichtschwimmer", &TVLSchueler::Nichtschwimmer},
    };
    for (const auto &f : flags)
        if (F == QString::fromUtf8(f.name))
            return this->*f.flag ? F : OldText;
    // The names of the set flags are joined by ", ", and the emergency note follows after " - ".
    if (F == QLatin1String("ZInfo")) {
        QString text;
        for (const auto &f : flags)
            if (this->*f.flag)
                text = JoinNonEmpty(text, QString::fromUtf8(f.name), comma);
        return JoinNonEmpty(text, Notfallhinweis, QStringLiteral(" - "));
    }
    if (F == QLatin1String("DerDieSchuelerIn"))
        return male ? QStringLiteral("Der Schüler") : QStringLiteral("Die Schülerin");
    if (F == QLatin1String("derdieSchuelerIn"))
        return male ? QStringLiteral("der Schüler") : QStringLiteral("die Schülerin");
    // Any name with a slash that is still unmatched picks a gendered word: the first part for male
    // pupils and the second otherwise, so "Schüler/Schülerin" gives one of the two.
    if (F.contains(QLatin1Char('/'))) {
        // Templates saved with a wrong code page carry "ü" as one of these sequences.
        QString name = F;
        name.replace(QString::fromUtf8("ï¿½"), QStringLiteral("ü"));
        name.replace(QString::fromUtf8("Ã¼"), QStringLiteral("ü"));
        return GetToken(name, QLatin1Char('/'), male ? 1 : 2);
    }
    // Names no branch knows keep the template's text.
    return OldText;
}

// The text is written to a fixed INI file in the temporary folder, overwriting the last one, and
// read back. The values of the occupation's "Ausbildung-" section are returned. The function
// returns true whenever it returns; a failed write throws instead.
bool TVLSchueler::GetLernfelder(QStringList &SL, const QString &AText) const
{
    // The list is emptied first, so a throw leaves it empty and not stale.
    SL.clear();
    const QString file = SchuleTempDir() + QStringLiteral("VLK_Lernfelder.ini");
    QString reason;
    if (!os::writeFileSafely(file, AText.toUtf8(), &reason))
        throw platform::Error(os::writeErrorMessage(file, reason));
    const os::IniFile ini(file, false);
    // The occupation is that of the pupil in hand, whichever record asks.
    const QString occupation = Pupil ? Pupil->AusbildungsberufKZ : AusbildungsberufKZ;
    // For example, occupation "K1" reads the section "Ausbildung-K1"; a missing section is
    // expected to give an empty list.
    SL = ini.sectionValues(QStringLiteral("Ausbildung-") + occupation);
    return true;
}
