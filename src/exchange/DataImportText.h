#pragma once
// The semicolon-separated participant text ("Name;Vorname;Geschlecht;Jahrgang;Verein;
// Startnummer;N1Name;N2Name;N3Name;N4Name", no heading line) and its import into tbDaten. The
// file is read and checked whole first; DBImportTeilnehmerTXT then writes every line in one
// transaction.

#include "platform/formats/SemicolonText.h"
#include "storage/ImportRun.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace textimport {

// One line of the file as the import takes it.
struct Line {
    int number = 0; // 1-based line in the file where the participant starts
    QString text;   // the line as read (all its lines when quotes hold line breaks), for naming it
    QString name;
    QString vorname;    // the second field as read: with name and year the key
    QString geschlecht; // "M" or "W"
    int jahrgang = 0;
    QString verein;
    QStringList members; // four relay members; a relay team when the first is not empty
    bool relay() const { return !members.value(0).isEmpty(); }
};

// Field 4: the year of a date after 1 January 1910 (a whole number counts as 1 January of that
// year; "yyyy-mm-dd" and "d.m.yyyy" are dates); otherwise the whole number; 0 when it is none.
int YearOfField(const QString &field);
// Field 3: "M" or "m" gives "M", anything else "W".
QString SexOfField(const QString &field);

// The participants of a decoded text, one a record as formats::SemicolonReader reads them (a
// quoted field may hold ";" and line breaks), missing fields empty. A first line whose first two
// fields are "Name" and "Vorname" (any case) names the columns and is left out, as is every
// record with an empty first field. *stray, when given, receives the reader's stray quotation
// mark: a file with one is no file to import.
QList<Line> ParseParticipantText(const QString &text, formats::StrayQuote *stray = nullptr);

// How many participants an import inserted and how many it updated.
struct Counts {
    int inserted = 0;
    int updated = 0;
};

// Writes the lines through the cursor (which carries the row rules) in one run: a participant
// of the same name, second field and year (without regard to case) is updated, any other line
// appended; the participants are looked up under the run's write lock. A line the row rules
// refuse stops the import: everything is rolled back and platform::Error names the line and the
// reason.
Counts ImportParticipantLines(db::Table &tb, const QList<Line> &lines);

// The import command on the open competition: explains the format, asks for the file, reads and
// checks it whole (a stray quotation mark refuses it, naming its lines), then writes every line
// through dmData->tbDaten in one transaction and says how many participants it inserted and
// updated; a line the row rules refuse rolls everything back and is named.
void DBImportTeilnehmerTXT();

} // namespace textimport
