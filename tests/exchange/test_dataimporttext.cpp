// The semicolon-separated participant text: its encodings, the year field, relay lines, quoted
// fields and a heading line, a second import that updates, the end message with how many
// participants were inserted and updated, the program's own export read back, a file with bytes
// no text holds, a stray quotation mark, files edited by hand with a quotation mark too many or
// too few beside the files spreadsheet programs and our own export write, empty and special
// files, and a refused line that takes the whole import back.

#include "competition/vlWettkampf.h"
#include "exchange/DataExportText.h"
#include "exchange/DataImportText.h"
#include "platform/formats/SemicolonText.h"
#include "platform/os/TextCodec.h"
#include "storage/Data.h"
#include "support/BrokenFiles.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace {

// Produces the bytes of a text in a named encoding. UTF-16 copies the string's 16-bit code units,
// two bytes each, after the FF FE mark. Every name not matched above, including "windows-1252",
// goes through encodeWindows1252.
QByteArray encoded(const QString &text, const QString &encoding)
{
    if (encoding == u"UTF-8")
        return text.toUtf8();
    if (encoding == u"UTF-8 BOM")
        return "\xEF\xBB\xBF" + text.toUtf8();
    if (encoding == u"UTF-16")
        return QByteArray("\xFF\xFE")
               + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray bytes;
    os::encodeWindows1252(text, &bytes);
    return bytes;
}

// Always writes teilnehmer.txt in the test's temporary folder and truncates it first, so each
// import replaces the previous file. The refusal messages expect this name.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("teilnehmer.txt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// Returns one column of the first row that matches. The column name is quoted, and the condition
// is inserted as written.
QVariant value(const QString &column, const QString &where)
{
    return dmData->DataBase.scalar(
        QStringLiteral("SELECT \"%1\" FROM wettkampfdaten WHERE %2").arg(column, where));
}

int rows()
{
    return dmData->DataBase.scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten")).toInt();
}

// Five lines, each with its own case: lowercase sex "m", quoted fields, a German date that gives
// the year 2011, a line without a name, a relay with four members from the sixth field on, and sex
// "x" with a full date. importsAndUpdates expects 4 rows, so the nameless line is not stored.
const QString Participants =
    QStringLiteral("Müller;Jörg;m;2012;TV Süd;\r\n"
                   "\"Meier\";\"Martha\";W;5.10.2011;\r\n"
                   ";leer;M;2010\r\n"
                   "Staffel Süd;(Staffel);W;;TV Süd;7;Anna;Berta;Clara;Dora\r\n"
                   "Mustermann;Manfred;x;10.4.1998\r\n");

// Must match the import's end message exactly, including the two spaces before each word and the
// CRLF line ends.
QString endMessage(int inserted, int updated)
{
    return QStringLiteral("Datenimport abgeschlossen:\r\n\r\n%1  Datensätze eingefügt\r\n%2  "
                          "Datensätze aktualisiert\r\n")
        .arg(inserted)
        .arg(updated);
}

} // namespace

// ui points to the ScriptedUi of the running test. dir lives as long as the test object and is
// shared, so each writeFile overwrites the last file.
class TestDataImportText : public QObject {
    Q_OBJECT

    testsupport::ScriptedUi *ui = nullptr;
    QTemporaryDir dir;

    // Clears earlier calls, then queues two answers in order: OK for the first dialog and the file
    // path for the open dialog. DBImportTeilnehmerTXT takes them in that order.
    void import(const QString &file)
    {
        ui->clear();
        ui->answers({int(ui::ResultOk), file});
        textimport::DBImportTeilnehmerTXT();
    }

private Q_SLOTS:
    // Sets up the model only when none exists. Each test opens its own fixture.
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }
    void yearField_data();
    void yearField();
    void linesAndQuotedFields_data();
    void linesAndQuotedFields();
    void readsItsOwnExportBack();
    void importsAndUpdates_data();
    void importsAndUpdates();
    void refusedFiles_data();
    void refusedFiles();
    void handEditedAndWrittenFiles_data();
    void handEditedAndWrittenFiles();
    void specialFilesRefused_data();
    void specialFilesRefused();
};

// Covers a plain year, a German day.month.year date, an ISO date and a year before 1910, which is
// kept as written. A field with no number and an empty field both give 0.
void TestDataImportText::yearField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("year");
    QTest::newRow("year") << "1998" << 1998;
    QTest::newRow("German date") << "10.4.1998" << 1998;
    QTest::newRow("ISO date") << "1998-04-10" << 1998;
    QTest::newRow("year before 1910") << "1905" << 1905;
    QTest::newRow("no number") << "x" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestDataImportText::yearField()
{
    QFETCH(QString, field);
    QFETCH(int, year);
    // Calls the year parser directly, with no file, dialog or database involved.
    QCOMPARE(textimport::YearOfField(field), year);
}

// Each participant the text gives as "line:name|given name|club|first relay member".
void TestDataImportText::linesAndQuotedFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("participants");
    QTest::newRow("unquoted") << "Müller;Jörg;m;2012;TV Süd\r\n;leer;M;2010"
                              << "1:Müller|Jörg|TV Süd|";
    // Quotation marks inside an unquoted field are dropped, so Mei"er becomes Meier.
    QTest::newRow("stray quotes in unquoted fields dropped") << "Mei\"er;Hans;M;2010;SV \"Blau\""
                                                             << "1:Meier|Hans|SV Blau|";
    QTest::newRow("separator inside quotes") << "\"Mei;er\";\"Hans\";M;2010;\"A;B\""
                                             << "1:Mei;er|Hans|A;B|";
    // A doubled quotation mark inside quotes stands for one mark.
    QTest::newRow("doubled quotation mark") << "\"O\"\"Neil\";Otto;M;2010;\"SV \"\"Blau-Weiß\"\"\""
                                            << "1:O\"Neil|Otto|SV \"Blau-Weiß\"|";
    QTest::newRow("empty quoted field") << "\"Adler\";\"\";W;2012"
                                        << "1:Adler|||";
    QTest::newRow("line break inside quotes")
        << "\"Berg\";Ben;M;2010;\"TV Nord\r\nAbteilung\"\r\nNeu;Nina;W;2011;TV"
        << "1:Berg|Ben|TV Nord\r\nAbteilung|\n3:Neu|Nina|TV|";
    // Relay members start at the seventh field. A quoted separator stays in the member's name.
    QTest::newRow("relay member with separator") << "Staffel;(Staffel);W;;TV;7;\"An;na\";Berta"
                                                 << "1:Staffel|(Staffel)|TV|An;na";
    QTest::newRow("quotation mark never closed: read as before")
        << "\"A;a\";B;M;2010\r\n\"Offen;Otto;M;2010\r\nNeu;Nina;W;2011"
        << "1:A;a|B||\n2:Offen|Otto||\n3:Neu|Nina||";
    QTest::newRow("heading line skipped")
        << "Name;Vorname;Geschlecht;Geburtsdatum;Klasse\r\nAdler;Anna;W;2012"
        << "2:Adler|Anna||";
    // Heading words match in any letter case, with quotes and surrounding spaces removed. Later
    // fields such as "x" do not matter.
    QTest::newRow("quoted heading in other case skipped")
        << "\"NAME\"; \"vorname\" ;x\r\nAdler;Anna;W;2012"
        << "2:Adler|Anna||";
    QTest::newRow("heading words after the first line kept")
        << "Adler;Anna;W;2012\r\nName;Vorname;M;2010"
        << "1:Adler|Anna||\n2:Name|Vorname||";
    // A first line whose second field is not the given-name word is data, even when the first
    // field is "Name".
    QTest::newRow("first line with only the name word kept") << "Name;Otto;M;2010"
                                                             << "1:Name|Otto||";
}

void TestDataImportText::linesAndQuotedFields()
{
    QFETCH(QString, text);
    QFETCH(QString, participants);
    QStringList got;
    // Each line is reduced to number, name, given name, club and first member. value(0) gives an
    // empty string when there are no members.
    for (const textimport::Line &l : textimport::ParseParticipantText(text))
        got << QStringLiteral("%1:%2|%3|%4|%5")
                   .arg(l.number)
                   .arg(l.name, l.vorname, l.verein, l.members.value(0));
    QCOMPARE(got.join(u'\n'), participants);
}

// Names, clubs and relay members with ";", quotation marks and a line break leave through the
// text export and come back whole through the import, here through a link to the file.
void TestDataImportText::readsItsOwnExportBack()
{
    // The ScriptedUi and the fixture are local, so ui stops pointing at valid memory when this
    // test returns. Every test that imports sets ui again.
    testsupport::ScriptedUi sui;
    ui = &sui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Runde")));
    db::Table &t = *dmData->tbDaten;
    // Appends one row through the table. The relay flag and the first member are set only when a
    // member is given.
    const auto add = [&t](const QString &name, const QString &vorname, const QString &verein,
                          const QString &member) {
        t.Append();
        t.FieldByName(QStringLiteral("Name")).SetAsString(name);
        t.FieldByName(QStringLiteral("Vorname")).SetAsString(vorname);
        t.FieldByName(QStringLiteral("Geschlecht")).SetAsString(QStringLiteral("W"));
        t.FieldByName(QStringLiteral("Jahrgang")).SetAsInteger(2012);
        t.FieldByName(QStringLiteral("Verein")).SetAsString(verein);
        if (!member.isEmpty()) {
            t.FieldByName(QStringLiteral("MStaffel")).SetAsBoolean(true);
            t.FieldByName(QStringLiteral("N1Name")).SetAsString(member);
        }
        t.Post();
    };
    add(u"Mei;er"_qs, u"Hanna"_qs, u"TV Süd"_qs, {});
    add(u"O\"Neil"_qs, u"Olga"_qs, u"SV \"Blau-Weiß\""_qs, {});
    add(u"Berg"_qs, u"Bea"_qs, u"TV Nord\r\nAbteilung; Leichtathletik"_qs, {});
    add(u"Staffel \"Süd\""_qs, u"(Staffel)"_qs, u"TV Süd"_qs, u"An;na \"Anni\""_qs);
    // Rows are dumped ordered by Name and joined with "#", so the comparison before and after
    // depends only on content, not on row ids or insert order.
    const QString dump = QStringLiteral(
        "SELECT group_concat(Name || '|' || Vorname || '|' || Verein || '|' || MStaffel || '|' || "
        "IFNULL(N1Name, ''), '#') FROM (SELECT * FROM wettkampfdaten ORDER BY Name)");
    const QString before = dmData->DataBase.scalar(dump).toString();
    // The table is written by the text export, encoded for exchange, and stored as teilnehmer.txt.
    const QString file =
        writeFile(dir, os::encodeTextForExchange(textexport::ParticipantText(*dmData->tbDaten)));
    // With the table empty, the import must insert all four rows again instead of updating them.
    dmData->DataBase.exec(QStringLiteral("DELETE FROM wettkampfdaten"));
    t.Refresh();
    // The import is given a link named verweis.txt that points to the file, not the file itself.
    testsupport::BrokenFiles links;
    import(links.linkTo(QStringLiteral("verweis.txt"), file));
    // A refused import shows a task whose instruction starts with "Die Teilnehmerdaten". Its
    // absence shows the file was accepted.
    QVERIFY(!sui.last(QStringLiteral("task"))->instruction.startsWith(u"Die Teilnehmerdaten"_qs));
    QCOMPARE(rows(), 4);
    QCOMPARE(dmData->DataBase.scalar(dump).toString(), before);
}

void TestDataImportText::importsAndUpdates_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("UTF-8") << "UTF-8";
    QTest::newRow("UTF-8 with BOM") << "UTF-8 BOM";
    QTest::newRow("UTF-16 with BOM") << "UTF-16";
    QTest::newRow("windows-1252") << "windows-1252";
}

void TestDataImportText::importsAndUpdates()
{
    QFETCH(QString, encoding);
    testsupport::ScriptedUi sui;
    ui = &sui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Text")));
    const QString file = writeFile(dir, encoded(Participants, encoding));
    import(file);
    // The first dialog of every import is the confirmation with this text.
    QCOMPARE(sui.calls.at(0).instruction, QStringLiteral("Teilnehmerdaten aus Textdatei einlesen"));
    const testsupport::UiCall *end = sui.last(QStringLiteral("message"));
    QVERIFY(end);
    // Five lines give four inserts, because the nameless line is not stored.
    QCOMPARE(end->instruction, endMessage(4, 0));
    QCOMPARE(rows(), 4);
    QCOMPARE(value(u"Verein"_qs, u"Name='Müller'"_qs).toString(), QStringLiteral("TV Süd"));
    // The lowercase "m" is stored as "M".
    QCOMPARE(value(u"Geschlecht"_qs, u"Name='Müller'"_qs).toString(), QStringLiteral("M"));
    QCOMPARE(value(u"Jahrgang"_qs, u"Name='Meier'"_qs).toInt(), 2011);
    QCOMPARE(value(u"Altersgruppe"_qs, u"Name='Meier'"_qs).toString(), QStringLiteral("W13"));
    // The unknown sex "x" is stored as "W". The full date 10.4.1998 sets no Geburtsdatum.
    QCOMPARE(value(u"Geschlecht"_qs, u"Name='Mustermann'"_qs).toString(), QStringLiteral("W"));
    QVERIFY(value(u"Geburtsdatum"_qs, u"Name='Mustermann'"_qs).isNull());
    QCOMPARE(value(u"Vorname"_qs, u"Name='Staffel Süd'"_qs).toString(),
             QStringLiteral("(Staffel)"));
    // The relay line sets MStaffel, and its members fill N1Name onward, so the third member Clara
    // is in N3Name.
    QCOMPARE(value(u"MStaffel"_qs, u"Name='Staffel Süd'"_qs).toInt(), 1);
    QCOMPARE(value(u"N3Name"_qs, u"Name='Staffel Süd'"_qs).toString(), QStringLiteral("Clara"));

    // A second import, with names in other letter case and a club changed, updates.
    QString again = Participants;
    // The same participant is written in other letter case and with a new club. All four
    // participants then count as updated (0 inserted, 4 updated), and the stored name takes the
    // new case.
    again.replace(u"Müller;Jörg;m;2012;TV Süd"_qs, u"MÜLLER;jörg;m;2012;SC Nord"_qs);
    import(writeFile(dir, encoded(again, encoding)));
    end = sui.last(QStringLiteral("message"));
    QVERIFY(end);
    QCOMPARE(end->instruction, endMessage(0, 4));
    QCOMPARE(rows(), 4);
    QCOMPARE(value(u"Verein"_qs, u"Name='MÜLLER'"_qs).toString(), QStringLiteral("SC Nord"));
}

void TestDataImportText::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("invalid bytes")
        << QByteArray("Adler;Anna;W;2012\r\nBerg;\x01\x02;W;2012\r\n")
        << "Die Datei \"teilnehmer.txt\" ist keine Textdatei: Zeile 2 enthält Zeichen, "
           "die in keinem Text vorkommen.";
    QTest::newRow("empty file") << QByteArray()
                                << "Die Datei \"teilnehmer.txt\" enthält keine Teilnehmerdaten.";
    // A file that holds only line breaks counts as empty.
    QTest::newRow("only line breaks")
        << QByteArray("\r\n\r\n\n\r")
        << "Die Datei \"teilnehmer.txt\" enthält keine Teilnehmerdaten.";
    QTest::newRow("refused third line")
        << QByteArray(
               "Adler;Anna;W;2012\r\nBerg;Ben;M;2011\r\nZukunft;Zoe;W;2030\r\nDach;Dora;W;2012\r\n")
        << "Zeile 3 der Datei kann nicht gespeichert werden:\nZukunft;Zoe;W;2030\n\nDer Jahrgang 2030 liegt nach dem "
           "Wettkampfjahr 2024.\nBitte korrigieren Sie das Feld 'Jahrgang'.";
    QTest::newRow("stray quote closed many lines later")
        << QByteArray("Adler;Anna;W;2012;TV;;;;;\r\nBerg;Ben;M;2011;TV;;;;;\r\n"
                      "M\xC3\xBCller;Anna;W;2012;\"Blau-Wei\xC3\x9F;;;;;\r\n")
               + QByteArray("Kind;Kai;M;2011;TV;;;;;\r\n").repeated(46) + "SV \"Adler\"\r\n"
               + QByteArray("Dach;Dora;W;2012;TV;;;;;\r\n").repeated(9)
        << "Die Datei \"teilnehmer.txt\" kann so nicht eingelesen werden: Das Anführungszeichen, "
           "mit dem in Zeile 3 ein Feld beginnt, wird erst in Zeile 50 geschlossen. Die Zeilen 3 "
           "bis 50 würden so zu einem einzigen Teilnehmer zusammengezogen. Bitte entfernen Sie das "
           "überzählige Anführungszeichen oder ergänzen Sie das fehlende.";
    QTest::newRow("stray quote closed by the next line's quoted club")
        << QByteArray("\"Offen;Anna;W;2012;TV;;;;;\r\n")
               + QByteArray("Lauf;Kind;M;2012;\"TV\";;;;;\r\n").repeated(5)
        << "Die Datei \"teilnehmer.txt\" kann so nicht eingelesen werden: Das Anführungszeichen, "
           "mit dem in Zeile 1 ein Feld beginnt, wird erst in Zeile 2 geschlossen. Die Zeilen 1 "
           "bis 2 würden so zu einem einzigen Teilnehmer zusammengezogen. Bitte entfernen Sie das "
           "überzählige Anführungszeichen oder ergänzen Sie das fehlende.";
    // A mark that stays open to the end of the file gets its own message, which names only the
    // opening line.
    QTest::newRow("quote never closed")
        << QByteArray("Adler;Anna;W;2012;TV\r\nBerg;Ben;M;2011;\"TV Nord\r\nDach;Dora;W;2012\r\n")
        << "Die Datei \"teilnehmer.txt\" kann so nicht eingelesen werden: Das Anführungszeichen, "
           "mit dem in Zeile 2 ein Feld beginnt, wird bis zum Ende der Datei nicht geschlossen. "
           "Bitte entfernen Sie das überzählige Anführungszeichen oder ergänzen Sie das fehlende.";
}

// Imports one participant first, so the refused file has a row that a rollback must keep. Both the
// SQL count and the table's RecordCount must still be 1.
void TestDataImportText::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    testsupport::ScriptedUi sui;
    ui = &sui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Text")));
    import(writeFile(dir, "Vorher;Vera;W;2012\r\n"));
    QCOMPARE(rows(), 1);
    import(writeFile(dir, bytes));
    const testsupport::UiCall *error = sui.last(QStringLiteral("task"));
    QVERIFY(error);
    // Dialog content is HTML, so the expected text is escaped before it is compared.
    QCOMPARE(error->content, message.toHtmlEscaped());
    QCOMPARE(rows(), 1);
    QCOMPARE(dmData->tbDaten->RecordCount(), 1);
}

namespace {

// A file of 20 participants, one a line after the form (%1 the line's number), with the lines
// given replaced, each line ended by `end`.
QString twentyLines(const QString &form, const QMap<int, QString> &replaced,
                    const QString &end = u"\r\n"_qs)
{
    // Line i is taken from replaced when present, otherwise from the form with i filled in.
    QString text;
    for (int i = 1; i <= 20; ++i)
        text += replaced.value(i, form.arg(i)) + end;
    return text;
}

const QString Plain = QStringLiteral("Kind%1;Kai;M;2011;TV Nord");
const QString QuotedNames = QStringLiteral("\"Kind%1\";Kai;M;2011;TV Nord");

// The refusal of a file whose quotation mark opening a field in line `open` is closed only in
// line `close`, or further on in the same line.
QString quoteRefusal(int open, int close)
{
    // When the mark opens and closes in the same line, the message speaks of joined fields.
    // Otherwise it names both lines, as in quoteRefusal(5, 12) for "Zeilen 5 bis 12".
    const QString where =
        open == close
            ? QStringLiteral("wird erst hinter weiteren Trennzeichen \";\" geschlossen. Mehrere "
                             "Felder der Zeile würden so zu einem einzigen zusammengezogen.")
            : QStringLiteral("wird erst in Zeile %1 geschlossen. Die Zeilen %2 bis %1 würden so "
                             "zu einem einzigen Teilnehmer zusammengezogen.")
                  .arg(close)
                  .arg(open);
    return QStringLiteral("Die Datei \"teilnehmer.txt\" kann so nicht eingelesen werden: Das "
                          "Anführungszeichen, mit dem in Zeile %1 ein Feld beginnt, %2 Bitte "
                          "entfernen Sie das überzählige Anführungszeichen oder ergänzen Sie das "
                          "fehlende.")
        .arg(open)
        .arg(where);
}

// The participants as the program's own text export writes them: every text quoted.
QString ownExport(const QMap<int, QStringList> &replaced)
{
    // Writes with every text quoted. Columns 3 and 5, the year and the start number, are written
    // as numbers, and all other columns as texts, including the four empty relay members.
    formats::SemicolonWriter w(formats::SemicolonWriter::Texts::Quoted);
    for (int i = 1; i <= 20; ++i) {
        const QStringList f = replaced.value(i, {QStringLiteral("Kind%1").arg(i),
                                                 u"Kai"_qs,
                                                 u"M"_qs,
                                                 u"2011"_qs,
                                                 u"TV Nord"_qs,
                                                 QString::number(i),
                                                 {},
                                                 {},
                                                 {},
                                                 {}});
        for (int c = 0; c < f.size(); ++c) {
            if (c == 3 || c == 5)
                w.number(f.at(c).toLongLong());
            else
                w.text(f.at(c));
        }
        // Ends each participant's record, so every one of the 20 participants becomes its own
        // record.
        w.endRecord();
    }
    return w.result();
}

} // namespace

// Files edited by hand with a quotation mark too many or too few in line 5 are refused, naming
// the lines, where reading them would join lines or fields; the files spreadsheet programs and
// our own export write, with separators, quotation marks and line breaks inside quoted texts,
// are read as they were meant. Each accepted file is checked at the participant of `who`:
// "name|given name|year|club|first relay member".
void TestDataImportText::handEditedAndWrittenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message"); // empty: the file is read
    QTest::addColumn<int>("participants");
    QTest::addColumn<QString>("who");
    // When the file is refused, participants, who and participant are unused.
    QTest::addColumn<QString>("participant");

    // Edited by hand.
    QTest::newRow("name not closed, the next line begins with a quotation mark")
        << twentyLines(QuotedNames, {{5, u"\"Adler;Anna;W;2012;TV Nord"_qs}}).toUtf8()
        << quoteRefusal(5, 6) << 0 << QString() << QString();
    QTest::newRow("club not closed, the next line begins with a quotation mark")
        << twentyLines(QuotedNames, {{5, u"\"Adler\";Anna;W;2012;\"TV Nord"_qs}}).toUtf8()
        << quoteRefusal(5, 6) << 0 << QString() << QString();
    QTest::newRow("stray quotation mark at the very end of a line")
        << twentyLines(QuotedNames, {{5, u"\"Adler\";Anna;W;2012;TV Nord;\""_qs}}).toUtf8()
        << quoteRefusal(5, 6) << 0 << QString() << QString();
    QTest::newRow("closed by a later quotation mark before a line end")
        << twentyLines(Plain, {{5, u"Adler;Anna;W;2012;\"TV Nord"_qs},
                               {12, u"Kind12;Kai;M;2011;TV Süd\""_qs}})
               .toUtf8()
        << quoteRefusal(5, 12) << 0 << QString() << QString();
    QTest::newRow("closed by a later quotation mark before a separator")
        << twentyLines(Plain, {{5, u"Adler;Anna;W;2012;\"TV Nord"_qs},
                               {12, u"Kind12;Kai\";M;2011;TV Nord"_qs}})
               .toUtf8()
        << quoteRefusal(5, 12) << 0 << QString() << QString();
    // The mark before Anna closes only at the mark before TV Nord, so the given name would absorb
    // the sex and year fields of the same line.
    QTest::newRow("closing quotation mark forgotten inside one line")
        << twentyLines(Plain, {{5, u"Adler;\"Anna;W;2012;\"TV Nord\""_qs}}).toUtf8()
        << quoteRefusal(5, 5) << 0 << QString() << QString();
    QTest::newRow("quoted from the given name to the end of the line")
        << twentyLines(Plain, {{5, u"Adler;\"Anna;W;2012;TV Nord\""_qs}}).toUtf8()
        << quoteRefusal(5, 5) << 0 << QString() << QString();

    // Written by spreadsheet programs: texts quoted where they hold ";", a quotation mark or a
    // line break (a line break in a cell is LF), or every text quoted.
    QByteArray calc =
        twentyLines(Plain,
                    {{5, u"\"Mei;er\";Anna;W;2012;\"SV \"\"Blau-Weiß\"\"\""_qs},
                     {8, u"Kind8;Kai;M;2011;\"TV Nord\nAbteilung Leichtathletik\""_qs}},
                    u"\n"_qs)
            .toUtf8();
    // Twenty lines plus the participant imported earlier make 21, which gives 20 inserted in the
    // end message. The lines end in LF only.
    QTest::newRow("LibreOffice Calc, texts quoted where needed")
        << calc << QString() << 21 << "Mei;er"
        << "Mei;er|Anna|2012|SV \"Blau-Weiß\"|";
    QTest::newRow("LibreOffice Calc, every text quoted")
        << twentyLines(
               u"\"Kind%1\";\"Kai\";\"M\";2011;\"TV Nord\""_qs,
               {{5, u"\"Adler\";\"Anna\";\"W\";2012;\"TV Nord\nAbteilung; Leichtathletik\""_qs},
                {6, u"\"Berg\";\"Ben\";\"M\";2011;\"\""_qs}},
               u"\n"_qs)
               .toUtf8()
        << QString() << 21 << "Adler"
        << "Adler|Anna|2012|TV Nord\nAbteilung; Leichtathletik|";
    // Excel's CSV is encoded as windows-1252, with a line break and a separator inside a quoted
    // club.
    QByteArray excel;
    os::encodeWindows1252(
        twentyLines(Plain, {{5, u"Müller;Jörg;M;2012;\"TV Süd\nAbteilung; Leichtathletik\""_qs},
                            {9, u"\"O\"\"Neil\";Olga;W;2012;\"SV \"\"Blau\"\"; Weiß\""_qs}}),
        &excel);
    QTest::newRow("Excel, CSV (Trennzeichen-getrennt)") << excel << QString() << 21 << "O\"Neil"
                                                        << "O\"Neil|Olga|2012|SV \"Blau\"; Weiß|";
    // Starts with the UTF-8 byte order mark and a heading line. The heading is skipped, so the
    // count is again 21.
    QTest::newRow("Excel, CSV UTF-8 with a heading line")
        << "\xEF\xBB\xBF"
               + (u"Name;Vorname;Geschlecht;Jahrgang;Verein\r\n"_qs
                  + twentyLines(Plain, {{5, u"\"Adler\nAnna\";Anna;W;2012;TV Nord"_qs}}))
                     .toUtf8()
        << QString() << 21 << "Adler\nAnna"
        << "Adler\nAnna|Anna|2012|TV Nord|";
    QTest::newRow("Excel, empty cells and an empty row")
        << twentyLines(
               Plain,
               {{5, u"Adler;Anna;W;2012;"_qs}, {6, u";;;;"_qs}, {7, u"Berg;;M;;\"TV;Nord\""_qs}})
               .toUtf8()
        << QString() << 20 << "Berg"
        << "Berg||0|TV;Nord|";

    // Written by our own text export: every text quoted, line breaks and separators in clubs,
    // names and relay members.
    QTest::newRow("own export") << ownExport({{5,
                                               {u"Berg"_qs,
                                                u"Bea"_qs,
                                                u"W"_qs,
                                                u"2012"_qs,
                                                u"TV Nord\r\nAbteilung; Leichtathletik"_qs,
                                                u"5"_qs,
                                                {},
                                                {},
                                                {},
                                                {}}},
                                              {6,
                                               {u"Mei;er"_qs,
                                                u"(Staffel)"_qs,
                                                u"W"_qs,
                                                u"0"_qs,
                                                u"TV \"Süd\""_qs,
                                                u"6"_qs,
                                                u"An;na \"Anni\""_qs,
                                                u"Berta\r\nBe"_qs,
                                                {},
                                                {}}}})
                                       .toUtf8()
                                << QString() << 21 << "Berg"
                                << "Berg|Bea|2012|TV Nord\r\nAbteilung; Leichtathletik|";
    // A CRLF inside a quoted name must stay in the name and must not start a new participant.
    QTest::newRow("own export, a line break in a name") << ownExport({{5,
                                                                       {u"Berg\r\nBerta"_qs,
                                                                        u"Bea"_qs,
                                                                        u"W"_qs,
                                                                        u"2012"_qs,
                                                                        u"TV Nord"_qs,
                                                                        u"5"_qs,
                                                                        {},
                                                                        {},
                                                                        {},
                                                                        {}}}})
                                                               .toUtf8()
                                                        << QString() << 21 << "Berg\r\nBerta"
                                                        << "Berg\r\nBerta|Bea|2012|TV Nord|";
}

// Every file is imported after one seeded participant. An empty message means the file must be
// accepted, and a nonempty one means it must be refused with exactly that text.
void TestDataImportText::handEditedAndWrittenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(int, participants);
    QFETCH(QString, who);
    QFETCH(QString, participant);
    testsupport::ScriptedUi sui;
    ui = &sui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Text")));
    import(writeFile(dir, "Vorher;Vera;W;2012\r\n"));
    import(writeFile(dir, bytes));
    // On a refusal there must be no end message, and the seeded participant must be the only row.
    if (!message.isEmpty()) {
        const testsupport::UiCall *imported = sui.last(QStringLiteral("message"));
        QVERIFY2(!imported, qPrintable(QStringLiteral("%1 participants after \"%2\"")
                                           .arg(rows())
                                           .arg(imported ? imported->instruction : QString())));
        const testsupport::UiCall *error = sui.last(QStringLiteral("task"));
        QVERIFY(error);
        QCOMPARE(error->content, message.toHtmlEscaped());
        QCOMPARE(rows(), 1);
        return;
    }
    const testsupport::UiCall *end = sui.last(QStringLiteral("message"));
    const testsupport::UiCall *refusal = sui.last(QStringLiteral("task"));
    // When the end message is missing, the refusal text is printed as the failure reason.
    QVERIFY2(end, qPrintable(refusal ? refusal->content : QString()));
    QCOMPARE(end->instruction, endMessage(participants - 1, 0));
    QCOMPARE(rows(), participants);
    // The participant is looked up by name with a bound parameter, so names holding quotes or line
    // breaks need no escaping. IFNULL turns missing values into "" or 0.
    QCOMPARE(
        dmData->DataBase
            .scalar(QStringLiteral("SELECT Name || '|' || IFNULL(Vorname, '') || '|' || "
                                   "IFNULL(Jahrgang, 0) || '|' || IFNULL(Verein, '') || '|' || "
                                   "IFNULL(N1Name, '') FROM wettkampfdaten WHERE Name = ?"),
                    {who})
            .toString(),
        participant);
}

void TestDataImportText::specialFilesRefused_data()
{
    // Supplies the rows and their special column, which specialFilesRefused fetches as
    // testsupport::Special.
    testsupport::BrokenFiles::addSpecialRows();
}

// Nothing that is no regular file is read: no endless bytes, no wait for a writer.
void TestDataImportText::specialFilesRefused()
{
    QFETCH(testsupport::Special, special);
    testsupport::ScriptedUi sui;
    ui = &sui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Text")));
    import(writeFile(dir, "Vorher;Vera;W;2012\r\n"));
    testsupport::BrokenFiles broken;
    import(broken.special(QStringLiteral("teilnehmer.txt"), special));
    const testsupport::UiCall *error = sui.last(QStringLiteral("task"));
    QVERIFY(error);
    QCOMPARE(error->instruction, QStringLiteral("Die Teilnehmerdaten wurden nicht eingelesen"));
    // The file name's quotation marks appear as &quot; because the content is HTML.
    QVERIFY2(error->content.startsWith(
                 u"Die Datei &quot;teilnehmer.txt&quot; ist keine gewöhnliche Datei"_qs),
             qPrintable(error->content));
    QCOMPARE(rows(), 1);
}

PISTO_TEST_MAIN(TestDataImportText)
#include "test_dataimporttext.moc"
