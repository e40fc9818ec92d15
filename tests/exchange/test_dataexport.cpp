// The participant exports: the dBase table of the filtered rows (read back by an independent
// reader), the XML document of all rows with and without results, and their failures.

#include "competition/vlWettkampf.h"
#include "exchange/DataExport.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/formats/Dbase.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/BrokenFiles.h"
#include "support/DataFixture.h"
#include "support/FailingWriter.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// Returns the whole file, or an empty array when the file cannot be opened, so a missing export
// fails any comparison with expected content instead of stopping the test.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The table as the independent reader sees it.
QStringList readBack(const QString &file)
{
    // Runs the separate reader script under python3 with the file path. The dBase test expects its
    // first output line to be the language driver ("LDID;…"), its second the field layout as
    // NAME:TypeLength pairs, and then one line per record with fields joined by ";".
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral(PISTO_SOURCE_DIR "/tests/exchange/read_dbf.py"), file});
    // Waits at most 30000 ms. On a timeout or a nonzero exit the result is one "<reader failed …>"
    // line that carries the process error and the script's stderr, so QCOMPARE prints the cause
    // instead of an empty list.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {QStringLiteral("<reader failed: %1 %2>")
                    .arg(p.errorString(), QString::fromUtf8(p.readAllStandardError()))};
    // Empty lines are dropped, so a trailing newline adds no record and the count of records is
    // the line count minus the two header lines.
    return QString::fromUtf8(p.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Each test slot gets a fresh competition model, scripted dialogs and a new database "Sportfest"
// with three participants from init(), and cleanup() tears all of it down again.
class TestDataExport : public QObject {
    Q_OBJECT
    testsupport::ScriptedUi *m_ui = nullptr;
    // Owns the opened database for one test. It is created in init() and deleted in cleanup()
    // before the model is finalized.
    testsupport::DataFixture *m_fx = nullptr;

    // SQL that goes straight to the database bypasses tbDaten, so Refresh follows every statement
    // to reload the table before an export reads it.
    void exec(const QString &sql)
    {
        dmData->DataBase.exec(sql);
        dmData->tbDaten->Refresh();
    }
    // init() creates this folder. cancelledDialogWritesNothing relies on it staying empty when
    // both dialogs are cancelled.
    QString exportDir() const { return m_fx->dataDir() + QStringLiteral("Export/"); }

private Q_SLOTS:
    // The order is model, dialogs, fixture. cleanup() undoes these steps in reverse order.
    void init()
    {
        InitializeCompetitionModel();
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        // QVERIFY returns from init() on failure, so the insert below never runs against a
        // database that did not open.
        QVERIFY(m_fx->openNew(QStringLiteral("Sportfest")));
        QVERIFY(QDir().mkpath(exportDir()));
        // Every column the dBase table takes, with texts longer than its fields.
        exec(QStringLiteral(
            "INSERT INTO wettkampfdaten (Startnummer, Name, Vorname, Geschlecht, Jahrgang, Verein, Strasse, PLZ, "
            "Ort, Land, EMail, Altersgruppe, Wettkampfklasse) VALUES "
            "(3, 'Müller-Lüdenscheidt', 'Jörg', 'M', 2011, 'Turn- und Sportverein Groß-Ölbach von 1897 e.V.', "
            "'Hauptstraße 1', '12345', 'Köln', 'D', 'joerg@example.de', 'M13', 'M13'), "
            "(5, 'Weiß', 'Åsa', 'W', 1924, 'LG Süd', NULL, NULL, 'Łódź', NULL, NULL, 'W100', 'Seniorinnen'), "
            "(9, 'Öztürk', 'Ayşe', 'W', 2012, NULL, NULL, NULL, NULL, NULL, NULL, 'W12', 'W12')"));
    }
    // The fixture and dialogs are deleted before FinalizeCompetitionModel, which is the reverse of
    // the order init() builds them in.
    void cleanup()
    {
        delete m_fx;
        delete m_ui;
        FinalizeCompetitionModel();
    }

    // The filter keeps all three rows: 3 is male but passes on its number, and 5 and 9 are female.
    // The name index sorts them Müller (3), Öztürk (9), Weiß (5), so 9 comes before 5 in the
    // expected records.
    void dbfHoldsTheFilteredRowsInCodePage850()
    {
        dmData->SetDBFilter(QStringLiteral("Geschlecht = 'W' OR Startnummer = 3"));
        dmData->tbDaten->SetIndexName(
            QStringLiteral("ixName")); // the export follows the order in force
        const QString file = exportDir() + QStringLiteral("tndaten.dbf");
        // Queues the path that the save dialog returns.
        m_ui->answer(file);
        dataexport::DBExportTeilnehmerdatenDBF();
        const QList<testsupport::UiCall> saves = m_ui->callsOf(QStringLiteral("save"));
        QCOMPARE(saves.size(), 1);
        QCOMPARE(saves[0].title, QStringLiteral("Teilnehmerdaten speichern unter..."));
        // Worked cut: the club has 47 characters, and VEREIN:C40 keeps the first 40, ending in
        // "von 18". AKlasse:C3 turns "W100" into "W10". NULL columns come back as empty fields
        // between the separators.
        QCOMPARE(
            readBack(file),
            QStringList({
                QStringLiteral("LDID;16"),
                QStringLiteral(
                    "STARTNR:N11;Name:C40;Vorname:C40;GESCHLECHT:C1;JAHRGANG:N6;VEREIN:C40;"
                    "STRASSE:C40;PLZ:C8;ORT:C40;LAND:C10;EMAIL:C40;AKlasse:C3;WKLASSE:C20"),
                // cut to the field after conversion; letters without a place in 850 as "?"
                QStringLiteral(
                    "3;Müller-Lüdenscheidt;Jörg;M;2011;Turn- und Sportverein Groß-Ölbach von 18;"
                    "Hauptstraße 1;12345;Köln;D;joerg@example.de;M13;M13"),
                QStringLiteral("9;Öztürk;Ay?e;W;2012;;;;;;;W12;W12"),
                QStringLiteral("5;Weiß;Åsa;W;1924;LG Süd;;;?ód?;;;W10;Seniorinnen"),
            }));
        // The end message names the file in bold and then its folder. cleanPath removes the
        // trailing "/" of exportDir(), and the folder is shown with the platform's separators.
        const testsupport::UiCall *done = m_ui->last(QStringLiteral("task"));
        QCOMPARE(done->instruction, QStringLiteral("Datenexport abgeschlossen"));
        QCOMPARE(
            done->content,
            QStringLiteral("Eine dBase-Datei mit den Teilnehmerdaten wurde gespeichert.<br><br><b>"
                           "tndaten.dbf</b><br><br>im Ordner<b><br><br><b>")
                + QDir::toNativeSeparators(QDir::cleanPath(exportDir())) + QStringLiteral("</b>"));
        // A complete export shows exactly one task dialog. There is no second dialog that reports
        // missing rows.
        QCOMPARE(m_ui->callsOf(QStringLiteral("task")).size(), 1);
        // Passes when no sound was played, or when the last sound was anything other than the
        // error sound.
        QVERIFY(m_ui->callsOf(QStringLiteral("sound")).isEmpty()
                || m_ui->last(QStringLiteral("sound"))->sound != "FEHLER");
    }

    // Rows that cannot be read are left out; the rest is exported, and the user hears how many
    // are missing and which, after the end message and with the error sound.
    void dbfLeavesOutUnreadableRowsAndSaysSo()
    {
        // The table is rebuilt through a separate connection while the application has it closed.
        // 400 rows are written, and the street of rows 1 to 399 is padded to 200 digits by
        // printf('%0200d') so the rows spread over several pages. Row 400 carries a marker text so
        // that its page can be found in the file's bytes.
        const QString db = dmData->DBFile();
        dmData->DBClose();
        {
            // The inner scope closes this connection before the fixture reopens the database.
            db::Connection c;
            c.open(db);
            c.exec(QStringLiteral("DELETE FROM wettkampfdaten"));
            // Enough rows to fill pages; the broken page holds some of them only.
            c.exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                "INSERT INTO wettkampfdaten (Startnummer, Name, Vorname, Strasse) "
                "SELECT i, 'Teilnehmer' || i, 'Vorname', "
                "CASE WHEN i = 400 THEN 'KAPUTTMARKE' ELSE printf('%0200d', i) END FROM n"));
        }
        QVERIFY(m_fx->open(QStringLiteral("Sportfest")));
        // Checks that all 400 rows are readable before any page is damaged.
        QCOMPARE(dmData->tbDaten->RecordCount(), 400);
        {
            // The marker's byte offset divided by the page size gives the index of the page that
            // holds row 400; with 4096-byte pages, an offset of 90000 gives page 21. The check at
            // > 0 also rejects -1, the result when the marker is not found.
            const qint64 at = readAll(db).indexOf("KAPUTTMARKE");
            QVERIFY(at > 0);
            testsupport::BrokenFiles::breakPage(db, at / testsupport::BrokenFiles::pageSize(db));
        }
        const QString file = exportDir() + QStringLiteral("tndaten.dbf");
        // Drops the calls recorded so far, so that the counts below cover this export only.
        m_ui->clear();
        m_ui->answer(file);
        dataexport::DBExportTeilnehmerdatenDBF();
        const QList<testsupport::UiCall> tasks = m_ui->callsOf(QStringLiteral("task"));
        // The end message comes first and the error report second. The last sound is the error
        // sound.
        QCOMPARE(tasks.size(), 2);
        QCOMPARE(tasks[0].instruction, QStringLiteral("Datenexport abgeschlossen"));
        QCOMPARE(tasks[1].instruction, QStringLiteral("Nicht alle Teilnehmer wurden exportiert"));
        QCOMPARE(tasks[1].icon, ui::Icon::Error);
        const QList<testsupport::UiCall> sounds = m_ui->callsOf(QStringLiteral("sound"));
        QCOMPARE(sounds.last().sound, QStringLiteral("FEHLER"));
        const QStringList lines = readBack(file);
        // Subtracts the language driver line and the field layout line, which leaves the number of
        // records.
        const int exported = int(lines.size()) - 2;
        // Some rows but not all must be in the file. The damaged page removes only part of the
        // table.
        QVERIFY2(exported > 0 && exported < 400, qPrintable(QString::number(exported)));
        const int missing = 400 - exported;
        QVERIFY2(tasks[1].content.startsWith(
                     QStringLiteral("%1 Teilnehmer konnten nicht gelesen werden und "
                                    "fehlen in der Datei:<br><br>")
                         .arg(missing)),
                 qPrintable(tasks[1].content));
        // Row 400, whose page was damaged, must be among the rows left out.
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("KAPUTTMARKE")));
        // a row of which nothing could be read is named by its place in the export
        QVERIFY(!tasks[1].content.contains(QStringLiteral("<b></b>")));
        // the first ten named, the rest counted
        if (missing > 10)
            QVERIFY(tasks[1].content.endsWith(
                QStringLiteral("… und %1 weitere Datensätze").arg(missing - 10)));
    }

    // An existing file with known bytes shows whether a failing export replaced it.
    void failedWriteKeepsTheOldFile()
    {
        const QString file = exportDir() + QStringLiteral("tndaten.dbf");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alte Datei");
        }
        m_ui->answer(file);
        {
            // While this object lives, writes made through the safe-write path fail with an error.
            // The scope ends it before the old content is read back.
            testsupport::FailingSafeWrites failing(100, testsupport::FailingWriter::Error);
            try {
                dataexport::DBExportTeilnehmerdatenDBF();
                // Reached only when the export returns normally, which means the failure was
                // swallowed.
                QFAIL("the failed write was not reported");
            } catch (const platform::Error &e) {
                // The error must name the target file so the user knows which save failed.
                QVERIFY2(e.message().contains(QStringLiteral("tndaten.dbf")),
                         qPrintable(e.message()));
            }
        }
        // The old file is byte for byte unchanged, and no completion message was shown.
        QCOMPARE(readAll(file), QByteArray("alte Datei"));
        QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
    }

    void cancelledDialogWritesNothing()
    {
        // A null answer acts as a cancelled save dialog. One is queued for each of the two
        // exports.
        m_ui->answer(QVariant());
        dataexport::DBExportTeilnehmerdatenDBF();
        m_ui->answer(QVariant());
        // The arguments are the suggested file's base name and whether results are written.
        dataexport::DBExportTeilnehmerdatenXML(QStringLiteral("PMK_Wettkampfdaten"), true);
        // Both dialogs were shown, yet no message appeared and no file was written.
        QCOMPARE(m_ui->callsOf(QStringLiteral("save")).size(), 2);
        QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
        QVERIFY(QDir(exportDir()).isEmpty());
    }

    // The rows differ only in the discipline elements. Without results each discipline is just its
    // name. With results it also carries M (the kind), L (the result with a decimal comma) and V
    // or S.
    void xmlDocument_data()
    {
        QTest::addColumn<bool>("mitLeistungen");
        QTest::addColumn<QString>("disciplines");
        QTest::newRow("without results") << false
                                         << QStringLiteral("        <DN>12minLauf</DN>\n"
                                                           "        <DN>Weit</DN>\n"
                                                           "        <DN>30m</DN>\n");
        // Worked values: DWeit_W 4.56 with DWeit_V 3 becomes L="4,56" V="3" with kind "L". D30m_W
        // is stored as 5.1/86400 and comes out as L="5,1" with kind "T" and S="2". D12minLauf has
        // no result and shows L="0,00".
        QTest::newRow("with results")
            << true
            << QStringLiteral("        <DN M=\"\" L=\"0,00\">12minLauf</DN>\n"
                              "        <DN M=\"L\" L=\"4,56\" V=\"3\">Weit</DN>\n"
                              "        <DN M=\"T\" L=\"5,1\" S=\"2\">30m</DN>\n");
    }
    // The whole document, element by element: all rows whatever the filter, in start-number
    // order, the disciplines in the table's column order (12-minute run, long jump, then the
    // later 30 m), empty values as empty elements; the 12-minute run is no discipline of the
    // catalogue, so its kind is empty and its result a number.
    void xmlDocument()
    {
        QFETCH(bool, mitLeistungen);
        QFETCH(QString, disciplines);
        // Replaces the three rows from init() with two rows that fill every column the document
        // writes.
        exec(QStringLiteral("DELETE FROM wettkampfdaten"));
        // Row 12 fills every column and row 4 leaves most of them NULL or 0. Row 12 is inserted
        // first, yet the document lists 4 before 12 in start-number order.
        exec(QStringLiteral(
            "INSERT INTO wettkampfdaten (Startnummer, Name, Vorname, Geschlecht, Geburtsdatum, Jahrgang, Strasse, "
            "PLZ, Ort, EMail, Land, Verein, Altersgruppe, Wettkampfklasse, Riege, MBezahlt, Meldedatum, "
            "D30m_M, DWeit_M, D12minLauf_M, DWeit_W, DWeit_V, D30m_W, D30m_S) VALUES "
            "(12, 'Müller', 'Jörg', 'M', 40611, 2011, 'Hauptstraße 1', '12345', 'Köln', 'j@example.de', 'D', "
            "'TV <Nord> & Co', 'M13', 'M13', 'R1', 1, 45413, 1, 1, 1, 4.56, 3, 5.1 / 86400.0, 2), "
            "(4, 'Leer', NULL, 'W', NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 0, NULL, "
            "0, 0, 0, NULL, NULL, NULL, NULL)"));
        // The filter selects only row 12, but the expected document contains both rows.
        dmData->SetDBFilter(QStringLiteral("Startnummer = 12"));
        Prog->PName = QStringLiteral("VLK Pistomatikum");
        Prog->PVersion = QStringLiteral("1.13.0.1");
        Competition->Bezeichnung = QStringLiteral("Sportfest 2024");
        // The expected document writes this date as 2024-05-10T00:00:00. Geburtsdatum 40611 and
        // Meldedatum 45413 come out as 2011-03-09 and 2024-05-01 in the same way.
        Competition->Wettkampfdatum = 45422;
        Competition->VAName = QStringLiteral("Schule am See");
        // An empty place becomes the empty element <Ort/>.
        Competition->VAOrt = QString();
        const QString file = exportDir() + QStringLiteral("PMK_Wettkampfdaten.xml");
        m_ui->answer(file);
        dataexport::DBExportTeilnehmerdatenXML(QStringLiteral("PMK_Wettkampfdaten"), mitLeistungen);
        // The first save dialog suggests the base name with ".xml" in the documents folder.
        const testsupport::UiCall save = m_ui->callsOf(QStringLiteral("save")).constFirst();
        QCOMPARE(save.title, QStringLiteral("Daten speichern unter..."));
        QCOMPARE(save.instruction, GetMyDocumentsDir() + QStringLiteral("/PMK_Wettkampfdaten.xml"));
        // For row 4, the NULL texts become empty elements, while Geburtsdatum, Jahrgang 0 and
        // Meldedatum are left out. MBezahlt 0 and 1 become Startgeld false and true, and "<", ">"
        // and "&" in the club are escaped.
        const QString expected =
            QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<VLK-Wettkampf>\n"
                           "  <Programm>VLK Pistomatikum</Programm>\n"
                           "  <Programmversion>1.13.0.1</Programmversion>\n"
                           "  <Wettkampf>\n"
                           "    <Bezeichnung>Sportfest 2024</Bezeichnung>\n"
                           "    <Datum>2024-05-10T00:00:00</Datum>\n"
                           "    <Veranstalter>Schule am See</Veranstalter>\n"
                           "    <Ort/>\n"
                           "  </Wettkampf>\n"
                           "  <Teilnehmer>\n"
                           "    <Teilnehmerdaten Startnummer=\"4\">\n"
                           "      <Name>Leer</Name>\n"
                           "      <Vorname/>\n"
                           "      <Geschlecht>W</Geschlecht>\n"
                           "      <Strasse/>\n"
                           "      <PLZ/>\n"
                           "      <Ort/>\n"
                           "      <EMail/>\n"
                           "      <Land/>\n"
                           "      <Verein/>\n"
                           "      <Altersgruppe/>\n"
                           "      <Wettkampfklasse/>\n"
                           "      <Riege/>\n"
                           "      <Startgeld>false</Startgeld>\n"
                           "      <Disziplinen/>\n"
                           "    </Teilnehmerdaten>\n"
                           "    <Teilnehmerdaten Startnummer=\"12\">\n"
                           "      <Name>Müller</Name>\n"
                           "      <Vorname>Jörg</Vorname>\n"
                           "      <Geschlecht>M</Geschlecht>\n"
                           "      <Geburtsdatum>2011-03-09T00:00:00</Geburtsdatum>\n"
                           "      <Jahrgang>2011</Jahrgang>\n"
                           "      <Strasse>Hauptstraße 1</Strasse>\n"
                           "      <PLZ>12345</PLZ>\n"
                           "      <Ort>Köln</Ort>\n"
                           "      <EMail>j@example.de</EMail>\n"
                           "      <Land>D</Land>\n"
                           "      <Verein>TV &lt;Nord&gt; &amp; Co</Verein>\n"
                           "      <Altersgruppe>M13</Altersgruppe>\n"
                           "      <Wettkampfklasse>M13</Wettkampfklasse>\n"
                           "      <Riege>R1</Riege>\n"
                           "      <Startgeld>true</Startgeld>\n"
                           "      <Meldedatum>2024-05-01T00:00:00</Meldedatum>\n"
                           "      <Disziplinen>\n")
            + disciplines
            + QStringLiteral("      </Disziplinen>\n"
                             "    </Teilnehmerdaten>\n"
                             "  </Teilnehmer>\n"
                             "</VLK-Wettkampf>\n");
        // The comparison is exact: two-space indentation, the declaration and the final newline
        // all count.
        QCOMPARE(QString::fromUtf8(readAll(file)), expected);
        const testsupport::UiCall done = m_ui->callsOf(QStringLiteral("task")).constFirst();
        QCOMPARE(done.instruction, QStringLiteral("Datenexport abgeschlossen"));
        QVERIFY(done.content.startsWith(
            QStringLiteral("Eine XML-Datei mit den Teilnehmerdaten wurde gespeichert."
                           "<br><br><b>PMK_Wettkampfdaten.xml</b>")));
    }
};

PISTO_TEST_MAIN(TestDataExport)
#include "test_dataexport.moc"
