/*
 * Reads participant lines from a semicolon text file and stores them in the participant table.
 * DBImportTeilnehmerTXT reads and decodes the file and ParseParticipantText turns its records into
 * Line values; undecodable text, a stray quote or a file without participants stops the command
 * before the database is touched. ImportParticipantLines then stores every line through one
 * ImportRun, keyed by name, second field and year, and throws on the first refused line, so
 * nothing is committed. YearOfField and SexOfField normalise single fields.
 */
#include "exchange/DataImportText.h"

#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "platform/os/ImportFile.h"
#include "platform/os/TextCodec.h"
#include "platform/ui/UiServices.h"
#include "storage/Data.h"

#include <QFileInfo>

namespace textimport {

namespace {

// A participant file of tens of thousands of lines is far below this; anything larger is no
// participant file and would only fill the memory.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

} // namespace

int YearOfField(const QString &field)
{
    const QString f = field.trimmed();
    // Tried as a date first; a date not after the cutoff, or a text that is no date, falls through
    // to toInt, and a text that is neither, such as "abc", gives 0.
    const TDateTime d = TextToDate(f);
    if (d > EncodeDate(1910, 1, 1))
        return YearOf(d);
    bool ok = false;
    const int n = f.toInt(&ok);
    return ok ? n : 0;
}

QString SexOfField(const QString &field)
{
    // Only "M" after trimming, in either case, counts as male; empty, "x" or "Mann" all give "W".
    return field.trimmed().compare(QLatin1String("M"), Qt::CaseInsensitive) == 0
               ? QStringLiteral("M")
               : QStringLiteral("W");
}

namespace {

// A first line that names the columns: its first two fields read "Name" and "Vorname".
bool isHeading(const QStringList &f)
{
    return f.size() >= 2
           && f.at(0).trimmed().compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0
           && f.at(1).trimmed().compare(QLatin1String("Vorname"), Qt::CaseInsensitive) == 0;
}

} // namespace

QList<Line> ParseParticipantText(const QString &text, formats::StrayQuote *stray)
{
    QList<Line> out;
    formats::SemicolonReader reader(text);
    formats::SemicolonRecord r;
    while (reader.next(&r)) {
        QStringList &f = r.fields;
        // Only the very first record is tested for a heading, so a later line reading Name;Vorname
        // is imported as a participant.
        if (r.line == 1 && isHeading(f))
            continue;
        // Padding to ten fields lets the fixed at() calls below read a short line such as
        // "Meier;Anna" without going out of range.
        while (f.size() < 10)
            f.append(QString());
        Line l;
        l.number = r.line;
        l.text = r.text;
        l.name = f.at(0).trimmed();
        // Records without a name are dropped without being reported.
        if (l.name.isEmpty())
            continue;
        l.vorname = f.at(1).trimmed();
        l.geschlecht = SexOfField(f.at(2));
        l.jahrgang = YearOfField(f.at(3));
        l.verein = f.at(4).trimmed();
        // Field 5, the start number, is not read; fields 6 to 9 are kept as the relay members, so
        // relay() decides by field 6.
        for (int m = 6; m < 10; ++m)
            l.members.append(f.at(m).trimmed());
        out.append(l);
    }
    // Set only after the reader has gone through the whole text; the caller checks openLine to
    // refuse the file.
    if (stray)
        *stray = reader.strayQuote();
    return out;
}

Counts ImportParticipantLines(db::Table &tb, const QList<Line> &lines)
{
    // Field indexes are looked up once, so the store callback below addresses fields only by
    // index.
    const auto field = [&tb](const char *name) {
        return tb.FieldByName(QLatin1String(name)).Index();
    };
    const int fName = field("Name"), fVorname = field("Vorname"), fGeschlecht = field("Geschlecht"),
              fJahrgang = field("Jahrgang"), fVerein = field("Verein"),
              fStaffel = field("MStaffel");
    const int fMembers[4] = {field("N1Name"), field("N2Name"), field("N3Name"), field("N4Name")};

    // The run reads the Jahrgang column of existing rows as an integer, so a line matches an
    // existing participant when name, second field and year agree.
    importrun::ImportRun run(
        tb, {QStringLiteral("Jahrgang"), [](const QString &n, const QString &v, const QVariant &y) {
                 return importrun::matchKey(n, v, y.toInt());
             }});
    for (const Line &l : lines) {
        const auto outcome =
            run.store(importrun::matchKey(l.name, l.vorname, l.jahrgang), [&](db::Table &t) {
                t.Fields(fName).SetAsString(l.name);
                t.Fields(fVorname).SetAsString(l.vorname);
                t.Fields(fGeschlecht).SetAsString(l.geschlecht);
                t.Fields(fJahrgang).SetAsInteger(l.jahrgang);
                t.Fields(fVerein).SetAsString(l.verein);
                // For a relay line the MStaffel flag is set, the given name is replaced by
                // "(Staffel)" and the four member names are written; other lines leave these
                // columns as they are.
                if (l.relay()) {
                    t.Fields(fStaffel).SetAsBoolean(true);
                    t.Fields(fVorname).SetAsString(QStringLiteral("(Staffel)"));
                    for (int m = 0; m < 4; ++m)
                        t.Fields(fMembers[m]).SetAsString(l.members.at(m));
                }
            });
        // The exception leaves run.commit() unreached, so none of the earlier lines is committed.
        if (outcome == importrun::ImportRun::Refused) {
            throw platform::Error(
                QStringLiteral("Zeile %1 der Datei kann nicht gespeichert werden:\n%2\n\n%3")
                    .arg(l.number)
                    .arg(l.text, run.refused().constLast().message));
        }
    }
    run.commit();
    return {run.inserted(), run.updated()};
}

namespace {

// Read on, such a quotation mark would join lines that are participants of their own into one
// participant, fields of one line into one field, or the rest of the file into one field.
QString strayQuoteMessage(const QString &shownName, const formats::StrayQuote &quote)
{
    QString where;
    if (quote.closeLine == 0)
        where = QStringLiteral("wird bis zum Ende der Datei nicht geschlossen.");
    else if (quote.closeLine == quote.openLine)
        where = QStringLiteral("wird erst hinter weiteren Trennzeichen \";\" geschlossen. Mehrere "
                               "Felder der Zeile würden so zu einem einzigen zusammengezogen.");
    else
        where = QStringLiteral("wird erst in Zeile %1 geschlossen. Die Zeilen %2 bis %1 würden so "
                               "zu einem einzigen Teilnehmer zusammengezogen.")
                    .arg(quote.closeLine)
                    .arg(quote.openLine);
    return QStringLiteral(
               "Die Datei %1 kann so nicht eingelesen werden: Das Anführungszeichen, mit "
               "dem in Zeile %2 ein Feld beginnt, %3 Bitte entfernen Sie das "
               "überzählige Anführungszeichen oder ergänzen Sie das fehlende.")
        .arg(shownName)
        .arg(quote.openLine)
        .arg(where);
}

} // namespace

void DBImportTeilnehmerTXT()
{
    // Does nothing without an open competition and an active participant cursor, or when the
    // program is read-only.
    if (!dmData || !dmData->DataBase.isOpen() || !dmData->tbDaten->Active()
        || (Prog && Prog->ReadOnly))
        return;
    ui::showTask(
        ProgramName(), QStringLiteral("Teilnehmerdaten aus Textdatei einlesen"),
        QStringLiteral(
            "Über diese Funktion können Sie vorhandene Teilnehmerdaten aus einer Datei im Textformat "
            "einlesen.<br><br>Die Datei muss folgendes Format besitzen:<br><br><b>Name;Vorname;Geschlecht;"
            "Jahrgang</b><br><br>oder<br><br><b>Name;Vorname;Geschlecht;Geburtsdatum</b><br><br>Beispiel 1:"
            "<br><br>Mustermann;Manfred;M;1998<br>Meier;Martha;W;1997<br>Müller;Luise;W;1997<br><br>"
            "Beispiel 2:<br><br>Mustermann;Manfred;M;10.4.1998<br>Meier;Martha;W;5.10.1997<br>Müller;Luise;W;"
            "5.8.1997<br><br>(Trennzeichen \";\")"),
        ui::Icon::Information);
    ui::FileDialogSpec request;
    request.title = QStringLiteral("Textdatei öffnen...");
    request.filter = QStringLiteral("Textdateien (*.txt *.csv);;alle Dateien (*)");
    const QString fileName = ui::Ui().openFileName(request);
    if (fileName.isEmpty())
        return;
    // The quoted file name is used in every error message below.
    const QString shownName =
        QStringLiteral("\"") + QFileInfo(fileName).fileName() + QStringLiteral("\"");

    // The whole file is read and checked before anything is written.
    QList<textimport::Line> lines;
    try {
        // Reading is capped at MaxFileBytes (64 MiB), so an oversized file fails here instead of
        // being decoded.
        const QByteArray bytes = os::readImportFile(fileName, textimport::MaxFileBytes);
        const os::DecodedText decoded = os::decodeText(bytes);
        if (!decoded.ok())
            throw platform::Error(
                QStringLiteral("Die Datei %1 ist keine Textdatei: Zeile %2 enthält Zeichen, die in "
                               "keinem Text vorkommen.")
                    .arg(shownName)
                    .arg(decoded.badLine));
        formats::StrayQuote stray;
        lines = textimport::ParseParticipantText(decoded.text, &stray);
        // openLine 0 means the reader found no stray quote.
        if (stray.openLine > 0)
            throw platform::Error(strayQuoteMessage(shownName, stray));
        // Reached also by a file whose records all have an empty name, or that holds only a
        // heading.
        if (lines.isEmpty())
            throw platform::Error(
                QStringLiteral("Die Datei %1 enthält keine Teilnehmerdaten.").arg(shownName));
    } catch (const platform::Error &e) {
        ui::showError(QStringLiteral("Die Teilnehmerdaten wurden nicht eingelesen"), e);
        return;
    }

    Counts stored;
    try {
        stored = ImportParticipantLines(*dmData->tbDaten, lines);
    } catch (const std::exception &e) {
        ui::showError(
            QStringLiteral(
                "Die Teilnehmerdaten wurden nicht eingelesen; die Wettkampfdaten sind unverändert."),
            e);
        dmData->DBFlushBuffers();
        return;
    }
    dmData->DBFlushBuffers();
    // The counts are reported only after a complete, committed import.
    ui::Ui().beep();
    ui::Ui().message(importrun::countsMessage(stored.inserted, stored.updated));
}

} // namespace textimport
