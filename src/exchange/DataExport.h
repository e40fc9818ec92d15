#pragma once
// The participant exports of the data module: the dBase table "tndaten.dbf" with the personal
// data and the XML document with the competition's identity and every participant, optionally
// with all results. Built in memory by ParticipantDbf and ParticipantXml; the export commands
// DBExportTeilnehmerdatenDBF and DBExportTeilnehmerdatenXML ask for the file and write it whole.

#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/os/DateTime.h"
#include "storage/DataRowRules.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace dataexport {

// Language driver of the exported table: German, code page 850.
inline constexpr quint8 ParticipantDbfLanguageDriver = 16;

// The dBase table of the rows of the cursor from its first one, as far as its filter lets them
// through, in its order. A row that cannot be read or written is left out and named in
// *leftOut; the others are exported. The cursor is left on the row it stood on.
QByteArray ParticipantDbf(db::Table &tb, QList<rowrules::RefusedRow> *leftOut);

// The competition's identity at the head of the XML document.
struct XmlHead {
    QString programm;
    QString programmversion;
    QString bezeichnung;
    TDateTime datum = 0;
    QString veranstalter;
    QString ort;
};

// The XML document of every participant of the connection's participant table, in start-number
// order, whatever filter a window has set; with the results of each entered discipline when
// mitLeistungen is set.
QByteArray ParticipantXml(db::Connection &c, const XmlHead &head, bool mitLeistungen);

// The export commands on the open competition: the dBase table of the rows the filter of
// dmData->tbDaten lets through, and the XML document of all rows, with or without results. Each
// asks for the file, writes it whole and reports it; a failed write throws platform::Error and
// leaves an older file as it was. Rows the dBase export cannot read are left out and named after
// the report.
void DBExportTeilnehmerdatenDBF();
void DBExportTeilnehmerdatenXML(const QString &aFileName, bool aMitLeistungen);

} // namespace dataexport
