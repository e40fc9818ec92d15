#pragma once
// The record of one letter: sender, recipient, reference lines, subject, salutation and
// closing. It answers a letter template's merge fields, and takes the recipient's address from
// the current row of any data set whose columns carry the usual address names.

#include "platform/os/DateTime.h"

#include <QString>

namespace db {
class DataSet;
}

class TVLBrief {
public:
    TVLBrief();

    TDateTime Datum = 0;
    QString Versandart;
    QString Kopfzeile1;
    QString Kopfzeile2;
    QString Kopfzeile3;
    // A ready-made address block of the recipient; when empty the block is built from the
    // recipient's fields.
    QString Postanschrift;
    QString AbsenderPLZ;
    QString AbsenderOrt;
    QString AbsenderStrasse;
    QString AbsenderHausNr;
    QString AbsenderTelefon;
    QString AbsenderFax;
    QString AbsenderEMail;
    QString AbsenderInternet;
    QString AbsenderAdresszeile;
    QString EMPFAnrede;
    QString EMPFName1;
    QString EMPFName2;
    QString EMPFName3;
    QString EMPFStrasse;
    QString EMPFHausNr;
    QString EMPFStaat; // "D" = domestic
    QString EMPFPLZ;
    QString EMPFOrt;
    QString EMPFTelefon;
    QString EMPFFax;
    QString EMPFEMail;
    QString EMPFInternet;
    QString EMPFName;
    QString EMPFVorname;
    QString EMPFGeschlecht;
    TDateTime EMPFGeburtsdatum = 0;
    QString Bearbeiter;
    QString IhrZeichen;
    QString MeinZeichen;
    QString Betreff;
    QString Briefanrede;
    QString Grussformel;

    // Empties every text but the three header lines; the date becomes today, the birth date 0.
    void Clear();
    // The text of a merge field (names compared exactly); OldText for any other name.
    QString GetFieldText(const QString &FieldName, const QString &OldText) const;
    // The recipient's address block, lines joined by CR LF, no empty lines.
    QString AddressBlock() const;
    // Clears the record and fills the recipient from the current row of an open data set;
    // columns the data set does not have leave their fields empty. Errors of the data set reach
    // the caller.
    void VLDatenFromDB(const db::DataSet *ADataSet);
};

extern TVLBrief *Brief;

void InitBriefUnit();
void DoneBriefUnit();
