// The report card of the school unit with its merge fields, and the average grades.

#include "frame/VLDate.h"
#include "frame/VLUtils.h"
#include "latent/vlSchule.h"
#include "latent/vlTextbausteine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// ---------------------------------------------------------------------------------------------
// Average grades

TVLZeugnisnoten::TVLZeugnisnoten() = default;
TVLZeugnisnoten::~TVLZeugnisnoten() = default;

namespace {

// Adds one unit in the last place to a string of decimal digits; "99" becomes "100".
QString incremented(QString digits)
{
    // Walks from the last digit: each 9 becomes 0 and carries on, and the first other digit is
    // raised by one. "1299" becomes "1300". When every digit was 9, a leading "1" is added; an
    // empty string gives "1".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != QLatin1Char('9')) {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + digits;
}

} // namespace

QString TVLZeugnisnoten::VLFormatDNote(float aDNote, int AStellen, int ABerechnungsmethode) const
{
    // A negative argument means that the stored setting applies.
    if (AStellen < 0)
        AStellen = DNotenFormat;
    if (ABerechnungsmethode < 0)
        ABerechnungsmethode = DNotenBerechnungsmethode;
    // Places are limited to 0..15, and NaN or an infinite grade gives empty text.
    AStellen = std::clamp(AStellen, 0, 15);
    if (!std::isfinite(aDNote))
        return QString();

    // The shortest decimal that reads back as the same 32-bit value: what the user typed or
    // the average was meant to be, not the binary approximation just below it.
    char buffer[64];
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, std::fabs(aDNote), std::chars_format::fixed);
    if (ec != std::errc())
        return QString();
    const QString shortest = QString::fromLatin1(buffer, int(end - buffer));
    QString whole = shortest.section(QLatin1Char('.'), 0, 0);
    // A whole number has no dot, so its fraction starts empty and is filled with zeros below.
    QString fraction = shortest.section(QLatin1Char('.'), 1, 1);
    // Padded to one digit beyond the kept places, so the rounding digit always exists.
    // leftJustified does not shorten longer fractions.
    fraction = fraction.leftJustified(AStellen + 1, QLatin1Char('0'));

    QString text;
    if (ABerechnungsmethode == 0) {
        // Rounding: halves away from zero.
        QString digits = whole + fraction.left(AStellen);
        // 2.45 with one place: digits "24", and the next digit '5' makes it "25", giving "2,5".
        // 9.96 with one place: "99" becomes "100", giving "10,0".
        if (fraction.at(AStellen) >= QLatin1Char('5'))
            digits = incremented(digits);
        // Taking the whole part as the size minus the places also covers a carry that adds a digit
        // in front.
        const qsizetype wholeSize = digits.size() - AStellen;
        text = digits.left(wholeSize);
        if (AStellen > 0)
            text += QLatin1Char(',') + digits.mid(wholeSize);
    } else {
        // Cut to no places, the grade is its whole number alone: a comma with nothing after it
        // would read as a typing error on the card.
        text = whole;
        if (AStellen > 0)
            text += QLatin1Char(',') + fraction.left(AStellen);
    }
    // A negative grade that prints as all zeros, such as -0.04 rounded to "0,0", gets no minus
    // sign.
    const bool zero = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char(',');
    });
    return aDNote < 0 && !zero ? QLatin1Char('-') + text : text;
}

// Spells out each digit, writes "Komma" for a comma or point and keeps any other character. The
// blanks then become hyphens, so "2,5" gives "Zwei-Komma-Fünf".
QString TVLZeugnisnoten::VLDNoteStrInWorten(const QString &ADNoteStr) const
{
    static const char *const words[] = {"Null ", "Eins ",  "Zwei ",   "Drei ", "Vier ",
                                        "Fünf ", "Sechs ", "Sieben ", "Acht ", "Neun "};
    QString text;
    for (const QChar c : ADNoteStr) {
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            text += QStringLiteral("Komma ");
        else if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            text += QString::fromUtf8(words[c.unicode() - '0']);
        else
            text += c;
    }
    return text.trimmed().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// ---------------------------------------------------------------------------------------------
// The report card

TVLZeugnis::TVLZeugnis()
    : Schuljahr(SchoolYearText(QStringLiteral("/"), Date())), Halbjahr(HalfYearOf(Date()))
{}

void TVLZeugnis::Clear()
{
    // All three ids return to -1 and the school year and half-year are set again from the current
    // date, as in the constructor.
    ZID = SID = SNR = -1;
    MLocked = false;
    Schuljahr = SchoolYearText(QStringLiteral("/"), Date());
    Halbjahr = HalfYearOf(Date());
    Stufe = Einschuljahr = 0;
    FTG = FTGE = FTGUE = FST = FSTE = FSTUE = VSP = VSPUE = 0;
    Geburtsdatum = Zugangdatum = Abgangdatum = Ausstellungsdatum = Konferenzdatum = 0;
    Geschlecht.clear();
    for (QString *t :
         {&ZeugnisArt, &Formular, &Formulartyp, &Schulform, &Klasse, &PIDCode, &Name, &Vorname,
          &Geburtsort, &VersetzungsvermerkKZ, &Versetzungsvermerk, &Schulartempfehlung, &Abschluss,
          &Ausstellungsort, &Unterrichtsbeginn, &Elternsprechtag, &UnterschriftKL, &UnterschriftSL})
        t->clear();
}

namespace {

QString countOrEmpty(int value)
{
    // Zero and negative counts give empty text.
    return value < 1 ? QString() : QString::number(value);
}

// The form of "Er/Sie" for the pupil in hand: "M" the first, "W" the second, else the whole.
QString PickGenderForm(const QString &forms)
{
    // Without a pupil, or when the gender is neither M nor W, the whole form including the slash
    // is returned.
    const QString sex = Pupil ? Pupil->Geschlecht.toUpper() : QString();
    if (sex == QLatin1String("M"))
        return GetToken(forms, QLatin1Char('/'), 1);
    if (sex == QLatin1String("W"))
        return GetToken(forms, QLatin1Char('/'), 2);
    return forms;
}

} // namespace

// Tests the names in the order below and returns at the first match. A name that matches nothing
// and has no "/" gives back OldText unchanged. aCR is not used.
QString TVLZeugnis::GetFieldText(const QString &FieldName, const QString &OldText,
                                 const QString &aCR) const
{
    Q_UNUSED(aCR);
    const QString &F = FieldName;
    auto is = [&F](std::initializer_list<const char *> names) {
        for (const char *n : names)
            if (SameTextAZ(F, QString::fromLatin1(n)))
                return true;
        return false;
    };
    // These few have always been matched with their case.
    auto exactly = [&F](const char *name) { return F == QLatin1String(name); };
    // Only Halbjahr 1 counts as the first half. Both 2 and 3 choose the second form of each text
    // below.
    const bool firstHalf = Halbjahr == 1;

    if (is({"Schulname1"}))
        return Schulname1;
    if (is({"Schulname2"}))
        return Schulname2;
    if (is({"Schulname3"}))
        return Schulname3;
    if (is({"Schulform"}))
        return Schulform;
    if (is({"Schulform_BZ", "SchulformB"}))
        return PickListLabel(QStringLiteral("SCHULFORM"), Schulform);
    if (is({"Schulzweig"}))
        return SchoolBranchText(Schulform);
    if (is({"Jahr"}))
        return DateToText(Ausstellungsdatum, QStringLiteral("yyyy"));
    if (is({"Monat"}))
        return DateToText(Ausstellungsdatum, QStringLiteral("mm"));
    if (is({"Schuljahr"}))
        return Schuljahr;
    if (is({"Halbjahr"}))
        return Halbjahr == 3 ? QStringLiteral("1. und 2.")
                             : QString::number(Halbjahr) + QLatin1Char('.');
    if (is({"Stufe", "Jahrgangsstufe"}))
        return QString::number(Stufe);
    // Plain text fields looked up through member pointers. "WiederbeginnUnterricht" reads the same
    // member as "Unterrichtsbeginn".
    static const struct {
        const char *name;
        QString TVLZeugnis::*text;
    } texts[] = {
        {"Klasse", &TVLZeugnis::Klasse},
        {"Name", &TVLZeugnis::Name},
        {"Vorname", &TVLZeugnis::Vorname},
        {"Geburtsort", &TVLZeugnis::Geburtsort},
        {"Abschluss", &TVLZeugnis::Abschluss},
        {"VersetzungsvermerkKZ", &TVLZeugnis::VersetzungsvermerkKZ},
        {"Ausstellungsort", &TVLZeugnis::Ausstellungsort},
        {"Unterrichtsbeginn", &TVLZeugnis::Unterrichtsbeginn},
        {"Elternsprechtag", &TVLZeugnis::Elternsprechtag},
        {"WiederbeginnUnterricht", &TVLZeugnis::Unterrichtsbeginn},
    };
    for (const auto &t : texts)
        if (is({t.name}))
            return this->*t.text;
    if (is({"NeueStufe"}))
        return firstHalf ? QStringLiteral("----") : QString::number(Stufe + 1);
    if (is({"NeuesSchuljahr"})) {
        bool isNumber = false;
        // The first four characters of the school year are taken as its starting year; the result
        // is the following year, a slash, and the year after that. If they are not a number, the
        // start counts as 0 and the result is "1/2".
        int start = Schuljahr.left(4).toInt(&isNumber);
        if (!isNumber)
            start = 0;
        return QString::number(start + 1) + QLatin1Char('/') + QString::number(start + 2);
    }
    if (is({"ZID"}))
        return QString::number(ZID);
    if (is({"SID"}))
        return QString::number(SID);
    if (is({"SNR"}))
        return QString::number(SNR);
    if (exactly("Einschuljahr"))
        return QString::number(Einschuljahr);
    if (is({"Geburtsdatum"}))
        return DateToText(Geburtsdatum);
    if (exactly("Zugangdatum"))
        return DateToText(Zugangdatum);
    if (exactly("Abgangdatum"))
        return DateToText(Abgangdatum);
    if (is({"Ausstellungsdatum"}))
        return DateToText(Ausstellungsdatum);
    if (is({"Konferenzdatum"}))
        return DateToText(Konferenzdatum);
    if (exactly("Text_Abgangsdatum"))
        return Pupil && Pupil->Abgangdatum > 0 ? DateToText(Pupil->Abgangdatum) : OldText;
    if (is({"Versetzungsvermerk"})) {
        // A card without a promotion code has no note; asked for, the store would give the text
        // of any module that has no code.
        if (VersetzungsvermerkKZ.isEmpty() || !TextModuleStore)
            return QString();
        return TextModuleStore->GetTBFromCode(VersetzungsvermerkKZ);
    }
    if (is({"FTGE"}))
        return countOrEmpty(FTGE);
    if (is({"FTGUE"}))
        return countOrEmpty(FTGUE);
    // The totals are recomputed from excused plus unexcused, and the FTG and FST members
    // themselves are not read. With FTGE 2 and FTGUE 0 the result is "2"; with both 0 it is empty.
    if (is({"FTG"}))
        return countOrEmpty(FTGE + FTGUE);
    if (is({"FSTE"}))
        return countOrEmpty(FSTE);
    if (is({"FSTUE"}))
        return countOrEmpty(FSTUE);
    if (is({"FST"}))
        return countOrEmpty(FSTE + FSTUE);
    // Unlike countOrEmpty, only 0 is hidden here; a negative value is printed.
    if (is({"VSP"}))
        return VSP == 0 ? QString() : QString::number(VSP);
    if (is({"VSPUE"}))
        return VSPUE == 0 ? QString() : QString::number(VSPUE);
    if (is({"AusstellungsOrtDatum"}))
        return Ausstellungsort + QStringLiteral(", den ") + DateToText(Ausstellungsdatum);
    // An empty signature leaves the text already in the field.
    if (is({"UnterschriftSL"}))
        return UnterschriftSL.isEmpty() ? OldText : UnterschriftSL;
    if (is({"UnterschriftKL"}))
        return UnterschriftKL.isEmpty() ? OldText : UnterschriftKL;

    // The second table: texts that depend on the half-year.
    if (is({"Halbjahr12"}))
        return firstHalf ? QStringLiteral("1.") : QStringLiteral("1. und 2.");
    if (is({"HJ1SJ"}))
        return firstHalf ? QStringLiteral("1. Halbjahr") : QStringLiteral("Schuljahr");
    if (is({"#HJ1SJ"}))
        return firstHalf ? QStringLiteral("{\\rtf {\\plain 1. Halbjahr/{\\strike Schuljahr} } }")
                         : QStringLiteral("{\\rtf {\\plain {\\strike 1. Halbjahr} /Schuljahr} }");
    if (is({"OrtDatum"}))
        return Ausstellungsort + QStringLiteral(", den ")
               + DateToText(Ausstellungsdatum, QStringLiteral("d. mmmm yyyy"));
    // Only the exact codes HS, RS and GY are spelled out. Any other value is returned as it
    // stands.
    if (exactly("Schulartempfehlung")) {
        if (Schulartempfehlung == QLatin1String("HS"))
            return QStringLiteral("Hauptschule");
        if (Schulartempfehlung == QLatin1String("RS"))
            return QStringLiteral("Realschule");
        if (Schulartempfehlung == QLatin1String("GY"))
            return QStringLiteral("Gymnasiums");
        return Schulartempfehlung;
    }
    if (is({"VS_BE_Z1"}))
        return firstHalf ? PickGenderForm(QStringLiteral("Er/Sie"))
                               + QStringLiteral(" ist im Schuljahr ") + Schuljahr
                         : PickGenderForm(QStringLiteral("Er/Sie"))
                               + QStringLiteral(" ist im kommenden Schuljahr");
    if (is({"VS_BE_Z2"}))
        return firstHalf ? PickGenderForm(QStringLiteral("Schüler/Schülerin"))
                               + QStringLiteral(" der Klasse ") + Klasse + QLatin1Char('.')
                         : PickGenderForm(QStringLiteral("Schüler/Schülerin"))
                               + QStringLiteral(" der Jahrgangsstufe ") + QString::number(Stufe + 1)
                               + QLatin1Char('.');
    // Any remaining name with a slash chooses its first part in the first half and its second part
    // otherwise. "gut/besser" in the first half, for example, gives "gut".
    if (F.contains(QLatin1Char('/')))
        return GetToken(F, QLatin1Char('/'), firstHalf ? 1 : 2);
    return OldText;
}
