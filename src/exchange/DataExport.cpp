/*
 * Exports the participant table of the open competition as a dBase file or as an XML document.
 * ParticipantDbf walks the table cursor row by row into a DbaseWriter, collecting the rows it
 * cannot read or append instead of failing the whole file. ParticipantXml reads the data table
 * with one SELECT, finds each discipline by its selection column and writes a head, then every
 * participant with the chosen disciplines. The two DBExport entry points do nothing while no
 * database is open; they ask for a target file, build the bytes under a wait cursor, write them
 * through writeExport and then report.
 */
#include "exchange/DataExport.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/formats/Dbase.h"
#include "platform/os/SafeWrite.h"
#include "platform/ui/UiServices.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QXmlStreamWriter>

namespace dataexport {

namespace {

// The participant columns of the dBase table, in the order of its fields.
struct DbfColumn {
    const char *dbfName;
    // 'N' columns are read with AsLargeInt and handed over as integers, every other type as text;
    // see ParticipantDbf.
    char type;
    int width;
    const char *column;
};

// The integer fields are wide enough for every value their columns can hold (32-bit start
// numbers, 16-bit years), so that only an unreadable row is ever left out.
const DbfColumn DbfColumns[] = {
    {"STARTNR", 'N', 11, "Startnummer"},
    {"Name", 'C', 40, "Name"},
    {"Vorname", 'C', 40, "Vorname"},
    {"GESCHLECHT", 'C', 1, "Geschlecht"},
    {"JAHRGANG", 'N', 6, "Jahrgang"},
    {"VEREIN", 'C', 40, "Verein"},
    {"STRASSE", 'C', 40, "Strasse"},
    {"PLZ", 'C', 8, "PLZ"},
    {"ORT", 'C', 40, "Ort"},
    {"LAND", 'C', 10, "Land"},
    {"EMAIL", 'C', 40, "EMail"},
    {"AKlasse", 'C', 3, "Altersgruppe"},
    {"WKLASSE", 'C', 20, "Wettkampfklasse"},
};

// Who a row is, as far as it can still be read.
rowrules::RefusedRow whoIs(db::Table &tb, const QString &reason)
{
    // Reading the start number and the name can throw again, so the catch keeps whatever was read
    // before the failure.
    rowrules::RefusedRow r;
    r.message = reason;
    try {
        r.startnummer = tb.FieldByName(QStringLiteral("Startnummer")).AsInteger();
        r.name = NameVorname(tb.FieldByName(QStringLiteral("Name")).AsString(),
                             tb.FieldByName(QStringLiteral("Vorname")).AsString());
    } catch (const db::Error &) {
        // The row is named by what could be read; its reason is already recorded.
    }
    // A row with neither a positive start number nor a name is named by its record number, for
    // example "Datensatz 7". A row whose start number was read but whose name failed keeps an
    // empty name.
    if (r.startnummer <= 0 && r.name.isEmpty())
        r.name = QStringLiteral("Datensatz %1").arg(tb.RecNo());
    return r;
}

// Local time to the second, with no time zone, for example "2024-05-11T09:30:00".
QString isoDateTime(TDateTime v)
{
    return os::toQDateTime(v).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

// Every listed element is written, an empty value as an empty element.
void textElement(QXmlStreamWriter &x, const QString &name, const QString &text)
{
    if (text.isEmpty())
        x.writeEmptyElement(name);
    else
        x.writeTextElement(name, text);
}

// The result as the document shows it: a time by the discipline's display mask, anything else
// with two decimals and the user's decimal separator; no result gives the text of 0.
QString resultText(const QString &messart, const QString &code, double value)
{
    // Without a discipline catalogue a time result gives an empty text.
    if (messart == QLatin1String("T"))
        return DisciplineCatalog ? DisciplineCatalog->GetDTimeString(code, value) : QString();
    // For example 5.4 becomes "5.40", then "5,40" when the user's locale uses a comma.
    QString s = QString::asprintf("%3.2f", value);
    s.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return s;
}

} // namespace

// The column fields are looked up before any row is read, so a column missing from the table fails
// here, before the writer gets a row.
QByteArray ParticipantDbf(db::Table &tb, QList<rowrules::RefusedRow> *leftOut)
{
    QVector<formats::DbaseFieldDef> defs;
    QVector<db::Field *> fields;
    for (const DbfColumn &c : DbfColumns) {
        defs.append({QString::fromLatin1(c.dbfName), c.type, c.width});
        fields.append(&tb.FieldByName(QString::fromLatin1(c.column)));
    }
    formats::DbaseWriter writer(defs, ParticipantDbfLanguageDriver);
    // The current row is remembered by its row id rather than its position, and -1 means no row
    // was current.
    const qint64 wasOn = tb.currentRow() >= 0 ? tb.rowIdAt(tb.currentRow()) : -1;
    {
        // Held for the whole walk and for moving the cursor back, and released only at the end of
        // this block.
        const db::ControlsOff off(tb);
        // One vector serves all rows; each slot is overwritten for every row before append.
        QVector<QVariant> values(fields.size());
        for (tb.First(); !tb.Eof(); tb.Next()) {
            QString reason;
            // A row that appends continues at once. A refused append leaves its reason, and a
            // db::Error while reading a field gives its message; either way the row goes to
            // leftOut (when given) and the walk goes on with the next row.
            try {
                for (int i = 0; i < fields.size(); ++i)
                    values[i] = defs[i].type == 'N' ? QVariant(fields[i]->AsLargeInt())
                                                    : QVariant(fields[i]->AsString());
                if (writer.append(values, &reason))
                    continue;
            } catch (const db::Error &e) {
                reason = e.message();
            }
            if (leftOut)
                leftOut->append(whoIs(tb, reason));
        }
        // The cursor returns only if the remembered row still has a position; otherwise it stays
        // where the walk ended.
        if (wasOn >= 0) {
            const int at = tb.positionOfRowId(wasOn);
            if (at >= 0)
                tb.setCurrentRow(at);
        }
    }
    return writer.finish();
}

// Any required column missing from the table throws a db::Error with a German message before any
// XML is written. Names are matched without regard to case.
QByteArray ParticipantXml(db::Connection &c, const XmlHead &head, bool mitLeistungen)
{
    // The discipline columns in the table's physical order.
    struct Discipline {
        QString code;
        QString messart;
        int selected, value, status, attempts;
    };
    QVector<Discipline> disciplines;
    db::Statement st(
        c, QStringLiteral("SELECT * FROM %1 ORDER BY Startnummer").arg(WettkampfdatenTable));
    // Lower-cased column name to column index; two names that differ only in case keep the later
    // index.
    QHash<QString, int> at;
    for (int i = 0; i < st.columnCount(); ++i)
        at.insert(st.columnName(i).toLower(), i);
    const auto col = [&](const QString &name) {
        const auto it = at.constFind(name.toLower());
        if (it == at.constEnd())
            throw db::Error(
                QStringLiteral("Der Teilnehmertabelle fehlt die Spalte \"%1\".").arg(name));
        return *it;
    };
    // Every column that DisciplineCodeOf reads as a discipline's selection column adds one
    // discipline, whose value, status and attempts columns must also exist.
    for (int i = 0; i < st.columnCount(); ++i) {
        const QString code = DisciplineCodeOf(st.columnName(i), DisciplineField::Selected);
        if (code.isEmpty())
            continue;
        const DisciplineColumns dc(code);
        disciplines.append({code,
                            DisciplineCatalog ? DisciplineCatalog->GetMessart(code) : QString(), i,
                            col(dc.value), col(dc.status), col(dc.attempts)});
    }
    const int cStartnummer = col(QStringLiteral("Startnummer"));
    const int cGeburtsdatum = col(QStringLiteral("Geburtsdatum"));
    const int cJahrgang = col(QStringLiteral("Jahrgang"));
    const int cBezahlt = col(QStringLiteral("MBezahlt"));
    const int cMeldedatum = col(QStringLiteral("Meldedatum"));
    static const char *const before[] = {"Name", "Vorname", "Geschlecht"};
    static const char *const after[] = {"Strasse", "PLZ",    "Ort",          "EMail",
                                        "Land",    "Verein", "Altersgruppe", "Wettkampfklasse",
                                        "Riege"};
    QVector<int> cBefore, cAfter;
    for (const char *n : before)
        cBefore.append(col(QString::fromLatin1(n)));
    for (const char *n : after)
        cAfter.append(col(QString::fromLatin1(n)));

    // Text is read as UTF-8, integers and floats as numbers, any other value (such as NULL) as an
    // empty text.
    const auto text = [&st](int i) {
        const db::ColumnValue v = st.value(i);
        switch (v.type) {
        case db::ColumnValue::Text: return QString::fromUtf8(v.data, v.bytes);
        case db::ColumnValue::Integer: return QString::number(v.integer);
        case db::ColumnValue::Float: return QString::number(v.real);
        default: return QString();
        }
    };
    // Only integer and float values count; NULL or text gives 0.
    const auto number = [&st](int i) {
        const db::ColumnValue v = st.value(i);
        return v.type == db::ColumnValue::Integer ? double(v.integer)
               : v.type == db::ColumnValue::Float ? v.real
                                                  : 0.0;
    };

    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter x(&buffer);
    x.setAutoFormatting(true);
    x.setAutoFormattingIndent(2);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("VLK-Wettkampf"));
    textElement(x, QStringLiteral("Programm"), head.programm);
    textElement(x, QStringLiteral("Programmversion"), head.programmversion);
    x.writeStartElement(QStringLiteral("Wettkampf"));
    textElement(x, QStringLiteral("Bezeichnung"), head.bezeichnung);
    textElement(x, QStringLiteral("Datum"), isoDateTime(head.datum));
    textElement(x, QStringLiteral("Veranstalter"), head.veranstalter);
    textElement(x, QStringLiteral("Ort"), head.ort);
    x.writeEndElement();
    x.writeStartElement(QStringLiteral("Teilnehmer"));
    db::Statement::Resetter resetter(st);
    while (st.step()) {
        x.writeStartElement(QStringLiteral("Teilnehmerdaten"));
        // A start number of 0 or less, including a NULL, writes no attribute.
        const qint64 startnummer = qint64(number(cStartnummer));
        if (startnummer > 0)
            x.writeAttribute(QStringLiteral("Startnummer"), QString::number(startnummer));
        for (int i = 0; i < cBefore.size(); ++i)
            textElement(x, QString::fromLatin1(before[i]), text(cBefore[i]));
        // A birth date of 0 and a year of 0 or less are left out, not written empty.
        if (const double d = number(cGeburtsdatum); d != 0)
            textElement(x, QStringLiteral("Geburtsdatum"), isoDateTime(d));
        if (const qint64 j = qint64(number(cJahrgang)); j > 0)
            textElement(x, QStringLiteral("Jahrgang"), QString::number(j));
        for (int i = 0; i < cAfter.size(); ++i)
            textElement(x, QString::fromLatin1(after[i]), text(cAfter[i]));
        // Any non-zero MBezahlt counts as paid.
        textElement(x, QStringLiteral("Startgeld"),
                    number(cBezahlt) != 0 ? QStringLiteral("true") : QStringLiteral("false"));
        if (const double d = number(cMeldedatum); d != 0)
            textElement(x, QStringLiteral("Meldedatum"), isoDateTime(d));
        x.writeStartElement(QStringLiteral("Disziplinen"));
        // Only disciplines whose selection column is non-zero are listed, each as a DN element
        // whose text is the code.
        for (const Discipline &d : disciplines) {
            if (number(d.selected) == 0)
                continue;
            x.writeStartElement(QStringLiteral("DN"));
            // M and L are always written with results, so a discipline with no value still shows L
            // as the text of 0 (for example "0,00" for metres); V and S appear only when greater
            // than 0.
            if (mitLeistungen) {
                x.writeAttribute(QStringLiteral("M"), d.messart);
                x.writeAttribute(QStringLiteral("L"),
                                 resultText(d.messart, d.code, number(d.value)));
                if (const qint64 v = qint64(number(d.attempts)); v > 0)
                    x.writeAttribute(QStringLiteral("V"), QString::number(v));
                if (const qint64 s = qint64(number(d.status)); s > 0)
                    x.writeAttribute(QStringLiteral("S"), QString::number(s));
            }
            x.writeCharacters(d.code);
            x.writeEndElement();
        }
        x.writeEndElement(); // Disziplinen
        x.writeEndElement(); // Teilnehmerdaten
    }
    x.writeEndElement(); // Teilnehmer
    x.writeEndElement(); // VLK-Wettkampf
    x.writeEndDocument();
    return out;
}

namespace {

// The absolute folder of the file, with the platform's separators.
QString exportFolder(const QString &file)
{
    return QDir::toNativeSeparators(QFileInfo(file).absolutePath());
}

// A failed write throws platform::Error with the write error message, so no success message
// follows.
void writeExport(const QString &file, const QByteArray &bytes)
{
    QString reason;
    if (!os::writeFileSafely(file, bytes, &reason, os::FileOwner::User))
        throw platform::Error(os::writeErrorMessage(file, reason));
}

// Plays the signal sound and names the saved file and its folder.
void exportDone(const QString &what, const QString &file)
{
    PlayResourceSound(QStringLiteral("signal"));
    ui::showTask(
        Prog->PName, QStringLiteral("Datenexport abgeschlossen"),
        QStringLiteral("Eine %1 mit den Teilnehmerdaten wurde gespeichert.<br><br><b>").arg(what)
            + QFileInfo(file).fileName() + QStringLiteral("</b><br><br>im Ordner<b><br><br><b>")
            + exportFolder(file) + QStringLiteral("</b>"),
        ui::Icon::Information);
}

} // namespace

void DBExportTeilnehmerdatenDBF()
{
    // dmData may be missing; then there is nothing to export.
    db::Table *tbDaten = dmData ? dmData->tbDaten : nullptr;
    if (!Prog->DBOpen || !tbDaten || !tbDaten->Active())
        return;
    // Proposes tndaten.dbf in the documents folder; an empty answer means the dialog was
    // cancelled.
    const QString file =
        ui::Ui().saveFileName({QStringLiteral("Teilnehmerdaten speichern unter..."),
                               GetMyDocumentsDir() + QStringLiteral("/tndaten.dbf"),
                               QStringLiteral("dBase IV-Datei (*.dbf)"), QStringLiteral("dbf")});
    if (file.isEmpty())
        return;
    QList<rowrules::RefusedRow> leftOut;
    {
        // The guard restores the cursor even when building or writing the file throws.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        writeExport(file, ParticipantDbf(*tbDaten, &leftOut));
    }
    // The success message comes first, then a second error message lists the rows left out.
    exportDone(QStringLiteral("dBase-Datei"), file);
    if (leftOut.isEmpty())
        return;
    PlayResourceSound(QStringLiteral("FEHLER"));
    // For example 3 rows left out give "3 Teilnehmer konnten nicht gelesen werden und fehlen in
    // der Datei:".
    const QString lead =
        leftOut.size() == 1
            ? QStringLiteral("1 Teilnehmer konnte nicht gelesen werden und fehlt in der Datei:")
            : QStringLiteral("%1 Teilnehmer konnten nicht gelesen werden und fehlen in der Datei:")
                  .arg(leftOut.size());
    ui::showTask(Prog->PName, QStringLiteral("Nicht alle Teilnehmer wurden exportiert"),
                 lead + QStringLiteral("<br><br>") + rowrules::refusalLines(leftOut, 10),
                 ui::Icon::Error);
}

void DBExportTeilnehmerdatenXML(const QString &aFileName, bool aMitLeistungen)
{
    if (!Prog->DBOpen || !dmData || !dmData->DataBase.isOpen())
        return;
    // A proposed name without a suffix gets ".xml", for example "Ergebnis" becomes "Ergebnis.xml",
    // while "a.b" is kept.
    QString proposed = aFileName.isEmpty() ? QStringLiteral("PMK_Teilnehmerdaten.xml") : aFileName;
    if (QFileInfo(proposed).suffix().isEmpty())
        proposed += QStringLiteral(".xml");
    const QString file =
        ui::Ui().saveFileName({QStringLiteral("Daten speichern unter..."),
                               GetMyDocumentsDir() + QLatin1Char('/') + proposed,
                               QStringLiteral("XML-Datei (*.xml)"), QStringLiteral("xml")});
    if (file.isEmpty())
        return;
    dataexport::XmlHead head;
    head.programm = Prog->PName;
    head.programmversion = Prog->PVersion;
    // Without a Competition the name, organiser and place stay empty and are written as empty
    // elements.
    if (Competition) {
        head.bezeichnung = Competition->Bezeichnung;
        head.datum = Competition->Wettkampfdatum;
        head.veranstalter = Competition->VAName;
        head.ort = Competition->VAOrt;
    }
    {
        Prog->ShowWaitInfo(QString());
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard also hides the wait info that ShowWaitInfo opened, whether or not the export
        // throws.
        const auto restore = qScopeGuard([] {
            QApplication::restoreOverrideCursor();
            Prog->HideWaitInfo();
        });
        writeExport(file, ParticipantXml(dmData->DataBase, head, aMitLeistungen));
    }
    exportDone(QStringLiteral("XML-Datei"), file);
}

} // namespace dataexport
