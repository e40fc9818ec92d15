/*
 * Holds the data of one letter in a single global record, fills its recipient from the current row
 * of a data set and answers a letter template's merge fields by name. InitBriefUnit creates the
 * global Brief and DoneBriefUnit deletes it; callers work between the two. VLDatenFromDB clears
 * the record and then copies columns into it. GetFieldText reads the fields back, and builds the
 * recipient's address through AddressBlock when no ready-made address is set. Static tables pair
 * names with member pointers, so one loop serves most names.
 */
#include "latent/vlBrief.h"

#include "frame/VLDate.h"
#include "frame/VLUtils.h"
#include "platform/db/Field.h"

// Null until InitBriefUnit has run and again after DoneBriefUnit, so every use must fall between
// the two calls.
TVLBrief *Brief = nullptr;

TVLBrief::TVLBrief() : Datum(Date())
{}

void TVLBrief::Clear()
{
    // The reset assigns a freshly constructed record, which would empty the header lines too; they
    // are copied out first and put back afterwards.
    const QString k1 = Kopfzeile1, k2 = Kopfzeile2, k3 = Kopfzeile3;
    *this = TVLBrief();
    Kopfzeile1 = k1;
    Kopfzeile2 = k2;
    Kopfzeile3 = k3;
}

QString TVLBrief::AddressBlock() const
{
    const QString nl = QStringLiteral("\r\n");
    QString block;
    // The salutation and the three name lines come first, in this order, each joined on through
    // JoinNonEmpty with CR LF.
    for (const QString *line : {&EMPFAnrede, &EMPFName1, &EMPFName2, &EMPFName3})
        block = JoinNonEmpty(block, *line, nl);
    // A post-office box takes the street's place.
    if (!block.contains(QLatin1String("Postfach")))
        block = JoinNonEmpty(block, JoinNonEmpty(EMPFStrasse, EMPFHausNr, QStringLiteral(" ")), nl);
    // The last line is country, postcode and town. For example, Staat "A", PLZ "12345" and Ort "X"
    // give "A 12345  X", with two blanks before the town.
    QString last;
    if (!EMPFStaat.isEmpty() && EMPFStaat != QLatin1String("D"))
        last = EMPFStaat;
    last = JoinNonEmpty(last, EMPFPLZ, QStringLiteral(" "));
    last = JoinNonEmpty(last, EMPFOrt, QStringLiteral("  "));
    return JoinNonEmpty(block, last, nl);
}

QString TVLBrief::GetFieldText(const QString &FieldName, const QString &OldText) const
{
    struct Plain {
        const char *name;
        QString TVLBrief::*field;
    };
    static const Plain plain[] = {
        {"Versandart", &TVLBrief::Versandart},
        {"Kopfzeile1", &TVLBrief::Kopfzeile1},
        {"Kopfzeile2", &TVLBrief::Kopfzeile2},
        {"Kopfzeile3", &TVLBrief::Kopfzeile3},
        {"Betreff", &TVLBrief::Betreff},
        {"Bearbeiter", &TVLBrief::Bearbeiter},
        {"IhrZeichen", &TVLBrief::IhrZeichen},
        {"MeinZeichen", &TVLBrief::MeinZeichen},
        {"Grussformel", &TVLBrief::Grussformel},
        {"AbsenderPLZ", &TVLBrief::AbsenderPLZ},
        {"AbsenderOrt", &TVLBrief::AbsenderOrt},
        {"AbsenderStrasse", &TVLBrief::AbsenderStrasse},
        {"AbsenderHausNr", &TVLBrief::AbsenderHausNr},
        {"AbsenderTelefon", &TVLBrief::AbsenderTelefon},
        {"AbsenderFax", &TVLBrief::AbsenderFax},
        {"AbsenderEMail", &TVLBrief::AbsenderEMail},
        {"AbsenderInternet", &TVLBrief::AbsenderInternet},
        {"EMPFAnrede", &TVLBrief::EMPFAnrede},
        {"EMPFName1", &TVLBrief::EMPFName1},
        {"EMPFName2", &TVLBrief::EMPFName2},
        {"EMPFName3", &TVLBrief::EMPFName3},
        {"EMPFStrasse", &TVLBrief::EMPFStrasse},
        {"EMPFHausNr", &TVLBrief::EMPFHausNr},
        {"EMPFStaat", &TVLBrief::EMPFStaat},
        {"EMPFPLZ", &TVLBrief::EMPFPLZ},
        {"EMPFOrt", &TVLBrief::EMPFOrt},
        {"EMPFTelefon", &TVLBrief::EMPFTelefon},
        {"EMPFFax", &TVLBrief::EMPFFax},
        {"EMPFInternet", &TVLBrief::EMPFInternet},
        {"EMPFName", &TVLBrief::EMPFName},
        {"EMPFVorname", &TVLBrief::EMPFVorname},
        {"Ort", &TVLBrief::AbsenderOrt},
    };
    // Names are compared exactly and case-sensitively, and the first entry that matches wins;
    // "Ort" is a second name for the sender's town.
    for (const Plain &p : plain)
        if (FieldName == QLatin1String(p.name))
            return this->*p.field;
    if (FieldName == QLatin1String("Datum"))
        return DateToText(Datum, QStringLiteral("dd.mm.yyyy"));
    if (FieldName == QLatin1String("EMPFGeburtsdatum"))
        return DateToText(EMPFGeburtsdatum);
    // An empty salutation or sender line is replaced by a fixed text, so the template never shows
    // a gap there.
    if (FieldName == QLatin1String("Briefanrede"))
        return Briefanrede.isEmpty() ? QStringLiteral("Sehr geehrte Damen und Herren")
                                     : Briefanrede;
    if (FieldName == QLatin1String("AbsenderAdresszeile"))
        return AbsenderAdresszeile.isEmpty() ? QStringLiteral("*** Adresszeile ***")
                                             : AbsenderAdresszeile;
    if (FieldName == QLatin1String("EMPFPostanschrift"))
        return Postanschrift.isEmpty() ? AddressBlock() : Postanschrift;
    // Unknown names return the template's own text, so fields that belong to other records stay
    // untouched.
    return OldText;
}

void TVLBrief::VLDatenFromDB(const db::DataSet *ADataSet)
{
    // The record is cleared only after this check, so a null or closed data set keeps the previous
    // recipient in place.
    if (!ADataSet || !ADataSet->Active())
        return;
    Clear();
    static const struct {
        const char *column;
        QString TVLBrief::*field;
    } columns[] = {
        {"Briefanrede", &TVLBrief::Briefanrede},
        {"Anrede", &TVLBrief::EMPFAnrede},
        {"Name1", &TVLBrief::EMPFName1},
        {"Name2", &TVLBrief::EMPFName2},
        {"Name3", &TVLBrief::EMPFName3},
        {"Strasse", &TVLBrief::EMPFStrasse},
        {"HausNr", &TVLBrief::EMPFHausNr},
        {"Staat", &TVLBrief::EMPFStaat},
        {"PLZ", &TVLBrief::EMPFPLZ},
        {"Ort", &TVLBrief::EMPFOrt},
        {"Telefon1", &TVLBrief::EMPFTelefon},
        {"Fax", &TVLBrief::EMPFFax},
        {"EMail", &TVLBrief::EMPFEMail},
        {"Internet", &TVLBrief::EMPFInternet},
        {"Vorname", &TVLBrief::EMPFVorname},
        {"Name", &TVLBrief::EMPFName},
        {"Geschlecht", &TVLBrief::EMPFGeschlecht},
    };
    // Each column is looked up by name; when FindField finds nothing, the field keeps the empty
    // value Clear gave it.
    for (const auto &c : columns)
        if (const db::Field *f = ADataSet->FindField(QString::fromLatin1(c.column)))
            this->*c.field = f->AsString();
    // The birth date is read apart from the table because it is a date value and not text.
    if (const db::Field *f = ADataSet->FindField(QStringLiteral("Geburtstag")))
        EMPFGeburtsdatum = f->AsDateTime();
}

void InitBriefUnit()
{
    Brief = new TVLBrief;
}

void DoneBriefUnit()
{
    delete Brief;
    Brief = nullptr;
}
