// The dBase participant import through its window: alias columns and dates of an IBM850 file, a
// second import that updates, records left out with their reasons, hostile files refused with
// nothing written, and an error midway that rolls the whole import back.

#include "competition/vlWettkampf.h"
#include "exchange/DbfImport.h"
#include "exchange/fImportData.h"
#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "platform/formats/Dbase.h"
#include "storage/Data.h"
#include "support/BrokenFiles.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QProgressBar>
#include <QScreen>

using testsupport::ModalDriver;

namespace {

// Writes the fixture bytes and returns the path so that callers can nest the call. A file that
// cannot be opened, or that is written short, stops the whole run through qFatal instead of
// failing a single case.
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// A pupil list as a school program writes it: family and given names in alias columns, the
// birth date as a date field, German text in code page 850, one record deleted, one without a
// family name.
QByteArray schoolList()
{
    // Each field is a name, a dBase type letter and a width. ZUNAME_S, VORNAME_S, GEBURTSDAT and
    // SEX stand for the columns the checks below read back as Name, Vorname, Geburtsdatum and
    // Geschlecht.
    formats::DbaseWriter w({{"ZUNAME_S", 'C', 30},
                            {"VORNAME_S", 'C', 30},
                            {"GEBURTSDAT", 'D', 8},
                            {"SEX", 'C', 10},
                            {"Verein", 'C', 30},
                            {"ORT", 'C', 20},
                            {"EMAIL", 'C', 30}},
                           0x02);
    // Müller fills every optional column the first test checks. His sex "J" must come back as
    // Geschlecht M.
    w.append({QStringLiteral("Müller"), QStringLiteral("Jörg"), QDate(2011, 3, 9),
              QStringLiteral("J"), QStringLiteral("TV Süd"), QStringLiteral("Köln"),
              QStringLiteral("j@example.de")});
    // The lower-case "w" must be stored as W. The all-caps family name is edited later so the
    // update test has a case difference to bridge.
    w.append({QStringLiteral("WEISS"), QStringLiteral("Anna-Lena"), QDate(2012, 11, 30),
              QStringLiteral("w"), QString(), QStringLiteral("Düsseldorf"), QString()});
    // The empty family name makes this the one record reported as left out, and the report names
    // it by its given name "Ohne".
    w.append({QString(), QStringLiteral("Ohne"), QDate(2012, 1, 1), QStringLiteral("M"), QString(),
              QString(), QString()});
    // This fourth record gets the deletion mark below, so it must never reach the table and is
    // counted neither as inserted nor as skipped.
    w.append({QStringLiteral("Gelöscht"), QStringLiteral("Gustav"), QDate(2010, 1, 1),
              QStringLiteral("M"), QString(), QString(), QString()});
    // A null date must leave Geburtsdatum NULL, and the long word "männlich" must still give M.
    w.append({QStringLiteral("Ärmel"), QStringLiteral("Ökke"), QVariant(),
              QStringLiteral("männlich"), QString(), QString(), QString()});
    QByteArray bytes = w.finish();
    // The header length and record length are the 16-bit little-endian values at bytes 8–9 and
    // 10–11 of a dBase header, read back from the bytes the writer produced.
    const int headerLength = quint8(bytes[8]) | quint8(bytes[9]) << 8;
    const int recordLength = quint8(bytes[10]) | quint8(bytes[11]) << 8;
    // Each record starts with a one-byte deletion flag. headerLength + 3 * recordLength is the
    // flag of the fourth record, Gelöscht, and '*' marks it deleted, so five records give 3
    // inserted and 1 skipped.
    bytes[headerLength + 3 * recordLength] = '*';
    return bytes;
}

// Builds the window's end message with CRLF breaks and two spaces after each count. Tests compare
// it as a prefix, because a list of left-out records may follow it, as with endMessage(3, 0, 1)
// for the school list.
QString endMessage(int inserted, int updated, int skipped)
{
    return QStringLiteral(
               "Datenimport abgeschlossen:\r\n\r\n%1  Datensätze eingefügt\r\n%2  Datensätze "
               "aktualisiert\r\n%3  unbrauchbare Datensätze ausgelassen\r\n")
        .arg(inserted)
        .arg(updated)
        .arg(skipped);
}

} // namespace

// Each test runs on a fresh competition opened in init. m_ui stands in for the program's dialogs:
// message boxes, questions and the file dialog are answered from its queue, and every call is
// recorded for the checks.
class TestImportData : public QObject {
    Q_OBJECT
    testsupport::ScriptedUi *m_ui = nullptr;
    testsupport::DataFixture *m_fx = nullptr;

    // Fixture files go into the competition's data directory. The name is appended directly, so
    // dataDir() ends with a separator, and windowStates expects ImportDir to be dataDir() without
    // its last character.
    QString fixture(const QString &name, const QByteArray &bytes) const
    {
        return writeFile(m_fx->dataDir() + name, bytes);
    }
    // The condition is pasted into the SQL as it stands. The default "1" counts every row of
    // wettkampfdaten.
    int count(const QString &where = QStringLiteral("1"))
    {
        return dmData->DataBase
            .scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten WHERE ") + where)
            .toInt();
    }
    // The column name is quoted as an identifier and the participant's name is bound as a
    // parameter. The first matching row's value is returned, or a null QVariant when no row
    // matches.
    QVariant value(const QString &name, const QString &column)
    {
        return dmData->DataBase.scalar(
            QStringLiteral("SELECT \"%1\" FROM wettkampfdaten WHERE Name = ?").arg(column), {name});
    }
    // Runs the window on the file: the delete box ticked or not (its question answered), "Daten
    // einlesen", then "Schließen"; the message it showed, empty when none.
    QString runImport(const QString &file, bool deleteFirst = false, bool answerYes = true)
    {
        // Clearing first makes last("message"), callsOf() and the beep count refer to this run
        // alone.
        m_ui->clear();
        // The yes/no answer is queued only when the delete box is ticked, since that is the only
        // case in which the window asks.
        if (deleteFirst)
            m_ui->answer(answerYes);
        // The driver's steps run in the order given while the window's execute() is running: tick
        // or clear cbLoeschen, press Daten einlesen, then press Schließen.
        ModalDriver drv;
        drv.check(QStringLiteral("cbLoeschen"), deleteFirst)
            .press(QStringLiteral("btnEinlesen"))
            .press(QStringLiteral("btnSchliessen"));
        TfrmImportData w;
        w.ImportFileName = file;
        const bool closed = w.execute();
        // A step the driver could not perform is returned in place of the message, so the caller's
        // comparison fails and shows the driver's reason.
        if (!drv.finished())
            return QStringLiteral("<driver: %1>").arg(drv.error());
        if (!closed)
            return QStringLiteral("<not closed with Schließen>");
        // Only a "message" call counts here. Refusals reported as a "task" leave the result empty,
        // which is what hostileFilesAreRefused and errorMidwayRollsBackWhole expect.
        const testsupport::UiCall *m = m_ui->last(QStringLiteral("message"));
        return m ? m->instruction : QString();
    }

private Q_SLOTS:
    void init()
    {
        // The competition model is set up before the fixture opens its new competition, and it is
        // finalized in cleanup after the fixture is gone, so every test starts without
        // participants.
        InitializeCompetitionModel();
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        QVERIFY(m_fx->openNew(QStringLiteral("Sportfest")));
        Competition->ZuordnungWK = 4; // class = age group
    }
    void cleanup()
    {
        // Objects are torn down in the reverse order of init: fixture, then scripted UI, then the
        // model.
        delete m_fx;
        delete m_ui;
        FinalizeCompetitionModel();
    }

    void importsAliasesDatesAndCodePage850()
    {
        const QString file = fixture(QStringLiteral("schueler.dbf"), schoolList());
        const QString first = runImport(file);
        // Only the prefix is compared here. The rest of the message is checked separately.
        QCOMPARE(first.left(endMessage(3, 0, 1).size()), endMessage(3, 0, 1));
        // the record left out is named with its reason after the end message, one empty line
        // between
        QCOMPARE(
            first.mid(endMessage(3, 0, 1).size()),
            QStringLiteral(
                "\n1 Datensatz wurde nicht übernommen:\nOhne: Der Datensatz hat keinen Namen."));
        QCOMPARE(count(), 3);
        QCOMPARE(value(QStringLiteral("Müller"), QStringLiteral("Vorname")).toString(),
                 QStringLiteral("Jörg"));
        QCOMPARE(value(QStringLiteral("Müller"), QStringLiteral("Geschlecht")).toString(),
                 QStringLiteral("M"));
        // Geburtsdatum is stored as the day number EncodeDate yields and is compared as a double.
        QCOMPARE(value(QStringLiteral("Müller"), QStringLiteral("Geburtsdatum")).toDouble(),
                 EncodeDate(2011, 3, 9));
        QCOMPARE(value(QStringLiteral("Müller"), QStringLiteral("Jahrgang")).toInt(), 2011);
        // The age group joins the sex to the age the competition derives from the birth year 2011.
        QCOMPARE(value(QStringLiteral("Müller"), QStringLiteral("Altersgruppe")).toString(),
                 QStringLiteral("M13"));
        QCOMPARE(value(QStringLiteral("Müller"), QStringLiteral("Verein")).toString(),
                 QStringLiteral("TV Süd"));
        QCOMPARE(value(QStringLiteral("Müller"), QStringLiteral("Ort")).toString(),
                 QStringLiteral("Köln"));
        QCOMPARE(value(QStringLiteral("Müller"), QStringLiteral("EMail")).toString(),
                 QStringLiteral("j@example.de"));
        QCOMPARE(value(QStringLiteral("WEISS"), QStringLiteral("Geschlecht")).toString(),
                 QStringLiteral("W"));
        QCOMPARE(value(QStringLiteral("WEISS"), QStringLiteral("Ort")).toString(),
                 QStringLiteral("Düsseldorf"));
        QCOMPARE(value(QStringLiteral("Ärmel"), QStringLiteral("Geschlecht")).toString(),
                 QStringLiteral("M"));
        QVERIFY(value(QStringLiteral("Ärmel"), QStringLiteral("Geburtsdatum")).isNull());
        // The record marked deleted in the file is absent altogether.
        QCOMPARE(count(QStringLiteral("Name = 'Gelöscht'")), 0);

        // The second import finds every participant by the names the alias columns gave, also
        // where the letter case differs, and updates instead of adding.
        dmData->DataBase.exec(
            QStringLiteral("UPDATE wettkampfdaten SET Name = 'Weiss', Vorname = 'ANNA-LENA', "
                           "Ort = NULL WHERE Name = 'WEISS'"));
        // The rows were changed behind dmData->tbDaten with plain SQL, and Refresh brings that
        // table up to date before the window runs again.
        dmData->tbDaten->Refresh();
        // All three usable records are found again: 0 inserted, 3 updated, and Ohne skipped once
        // more.
        QCOMPARE(runImport(file).left(endMessage(0, 3, 1).size()), endMessage(0, 3, 1));
        QCOMPARE(count(), 3);
        // the row found is written with the file's values
        QCOMPARE(value(QStringLiteral("WEISS"), QStringLiteral("Vorname")).toString(),
                 QStringLiteral("Anna-Lena"));
        QCOMPARE(value(QStringLiteral("WEISS"), QStringLiteral("Ort")).toString(),
                 QStringLiteral("Düsseldorf"));
        // runImport cleared the recorded calls before this run, so this counts the beeps of the
        // second import alone.
        QCOMPARE(m_ui->callsOf(QStringLiteral("beep")).size(), 1);
    }

    void valueConversions_data()
    {
        // Each row gives a column name in the file, the text in that column, the participant field
        // read back, and the value expected there. An invalid QVariant means the field must stay
        // NULL.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("expected");
        // Of the sex texts, "J" and "m" give M, while "x" and an empty text give W.
        QTest::newRow("sex J") << "SEX"
                               << "J"
                               << "Geschlecht" << QVariant("M");
        QTest::newRow("sex m") << "S_GESCHLE"
                               << "m"
                               << "Geschlecht" << QVariant("M");
        QTest::newRow("sex x") << "Geschlecht"
                               << "x"
                               << "Geschlecht" << QVariant("W");
        QTest::newRow("sex empty") << "SEX"
                                   << ""
                                   << "Geschlecht" << QVariant("W");
        QTest::newRow("date text") << "Gebdatum"
                                   << "09.03.2011"
                                   << "Geburtsdatum" << QVariant(EncodeDate(2011, 3, 9));
        // A bare year in a date column gives the first of January of that year.
        QTest::newRow("year as date") << "GEBURTSTAG"
                                      << "2011"
                                      << "Geburtsdatum" << QVariant(EncodeDate(2011, 1, 1));
        QTest::newRow("year from date") << "Geboren"
                                        << "09.03.2011"
                                        << "Jahrgang" << QVariant(2011);
        // The text "Mo 12 2011" in S_GEB_DAT gives 1 January 2011 as the date and 2011 as the
        // Jahrgang, whereas "unbekannt" gives no date at all.
        QTest::newRow("S_GEB_DAT word") << "S_GEB_DAT"
                                        << "Mo 12 2011"
                                        << "Geburtsdatum" << QVariant(EncodeDate(2011, 1, 1));
        QTest::newRow("S_GEB_DAT year") << "S_GEB_DAT"
                                        << "Mo 12 2011"
                                        << "Jahrgang" << QVariant(2011);
        QTest::newRow("S_GEB_DAT none") << "S_GEB_DAT"
                                        << "unbekannt"
                                        << "Geburtsdatum" << QVariant();
        // The file's Jahrgang column holds 2009. An unreadable Geburtsdatum must leave that year
        // in place rather than clear it.
        QTest::newRow("unreadable date keeps the year") << "Geburtsdatum"
                                                        << "kein Datum"
                                                        << "Jahrgang" << QVariant(2009);
        // The Nation column lands in Land unchanged.
        QTest::newRow("Nation") << "Nation"
                                << "AUT"
                                << "Land" << QVariant("AUT");
    }
    // One record with the column under test beside "Name", "Vorname" and "Jahrgang" 2009.
    void valueConversions()
    {
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(QString, field);
        QFETCH(QVariant, expected);
        // The column under test is added as a 20-wide character field after Name, Vorname and a
        // 4-wide numeric Jahrgang.
        formats::DbaseWriter w(
            {{"Name", 'C', 20}, {"Vorname", 'C', 20}, {"Jahrgang", 'N', 4}, {column, 'C', 20}},
            0x57);
        w.append({QStringLiteral("Muster"), QStringLiteral("Max"), 2009, text});
        // One record with nothing skipped must give exactly the end message, with no list after
        // it.
        const QString message = runImport(fixture(QStringLiteral("eins.dbf"), w.finish()));
        QCOMPARE(message, endMessage(1, 0, 0));
        const QVariant v = value(QStringLiteral("Muster"), field);
        // When NULL was expected, QVERIFY2 prints the value that was stored instead.
        if (expected.isValid())
            QCOMPARE(v.toString(), expected.toString());
        else
            QVERIFY2(v.isNull(), qPrintable(v.toString()));
    }

    // Hostile files: refused with a clear German message, nothing written, the file untouched.
    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = schoolList();
        // The lengths are read as in schoolList, so the cut below is measured from real record
        // boundaries.
        const int headerLength = quint8(good[8]) | quint8(good[9]) << 8;
        const int recordLength = quint8(good[10]) | quint8(good[11]) << 8;
        // Two whole records and seven bytes of the third survive. The header still names five, so
        // the refusal reports 2.
        QTest::newRow("truncated")
            << good.left(headerLength + 2 * recordLength + 7)
            << QStringLiteral("der Dateikopf nennt 5 Datensätze, die Datei enthält aber nur 2; "
                              "sie ist abgeschnitten oder beschädigt.");
        QByteArray more = good;
        // The record count is the 32-bit little-endian value at bytes 4–7, and byte 5 is its
        // second byte. Setting it to 0x27 adds 0x2700 = 9984 to the five records, giving 9989
        // against the 5 the file holds.
        more[5] = char(0x27); // 5 + 0x2700 records
        QTest::newRow("more records than the file holds")
            << more
            << QStringLiteral(
                   "der Dateikopf nennt 9989 Datensätze, die Datei enthält aber nur 5; sie ist "
                   "abgeschnitten oder beschädigt.");
        // An empty file is refused before any record count is read.
        QTest::newRow("empty") << QByteArray()
                               << QStringLiteral("sie ist kürzer als der Kopf einer dBase-Datei.");
    }
    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // One existing participant enables the delete box and lets count() show whether anything
        // was removed.
        testsupport::appendParticipant(QStringLiteral("Vorher"), QStringLiteral("W"), 12, {},
                                       QString());
        const QString file = fixture(QStringLiteral("kaputt.dbf"), bytes);
        // The hash taken beforehand proves that the import never writes to the file it reads.
        const QByteArray hash = testsupport::BrokenFiles::hashOf(file);
        // The box is ticked and answered yes. The refusal must come as a task dialog, so no
        // "message" call is recorded.
        QCOMPARE(runImport(file, true), QString());
        const QList<testsupport::UiCall> tasks = m_ui->callsOf(QStringLiteral("task"));
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks[0].instruction, QStringLiteral("Datenbank konnte nicht geöffnet werden."));
        // The task content is the file name followed by the reason, HTML-escaped.
        QCOMPARE(
            tasks[0].content,
            (QStringLiteral("Die Datei \"kaputt.dbf\" ist keine lesbare dBase-Datei: ") + reason)
                .toHtmlEscaped());
        QCOMPARE(count(), 1); // not even emptied
        QCOMPARE(testsupport::BrokenFiles::hashOf(file), hash);
    }

    // A file picked in the dialog that is no regular file is refused with the reason, and the
    // participants stay as they were.
    void specialFilesAreRefused_data() { testsupport::BrokenFiles::addSpecialRows(); }
    void specialFilesAreRefused()
    {
        // There is one row per kind of special path that BrokenFiles::addSpecialRows adds.
        QFETCH(testsupport::Special, special);
        testsupport::appendParticipant(QStringLiteral("Vorher"), QStringLiteral("W"), 12, {},
                                       QString());
        testsupport::BrokenFiles broken;
        // The queued answer is the path the file dialog returns when Datei-Auswahl is pressed. No
        // ImportFileName is set on this window.
        m_ui->answer(broken.special(QStringLiteral("liste.dbf"), special));
        ModalDriver drv;
        drv.press(QStringLiteral("btnDateiAuswahl"))
            .press(QStringLiteral("btnEinlesen"))
            .press(QStringLiteral("btnSchliessen"));
        TfrmImportData w;
        // The window still closes through Schließen after the refusal, so execute() returns true.
        QVERIFY(w.execute());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        const testsupport::UiCall *task = m_ui->last(QStringLiteral("task"));
        QVERIFY(task);
        QCOMPARE(task->instruction, QStringLiteral("Datenbank konnte nicht geöffnet werden."));
        QCOMPARE(task->content,
                 QStringLiteral(
                     "Die Datei \"liste.dbf\" ist keine gewöhnliche Datei (sondern ein Ordner, "
                     "ein Gerät oder eine Pipe) und wird nicht eingelesen.")
                     .toHtmlEscaped());
        QCOMPARE(count(), 1);
    }

    // An error that is no fault of a record stops the import: here another program still reads
    // the competition when the import's changes are to be written. Nothing of the import stays,
    // the emptying included, and the user is told so.
    void errorMidwayRollsBackWhole()
    {
        testsupport::appendParticipant(QStringLiteral("Vorher"), QStringLiteral("W"), 12, {},
                                       QString());
        const QString file = fixture(QStringLiteral("schueler.dbf"), schoolList());
        // A second connection on the same database file opens a transaction, and the SELECT inside
        // it takes a read lock that lasts until ROLLBACK. The import's write therefore cannot get
        // its lock.
        db::Connection other;
        other.open(dmData->DBFile());
        other.exec(QStringLiteral("BEGIN"));
        QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten")).toInt(), 1);
        // With a 50 ms busy timeout the import's write gives up quickly instead of waiting for the
        // lock.
        dmData->DataBase.exec(QStringLiteral("PRAGMA busy_timeout = 50"));
        // The delete box is ticked and answered yes, so the emptying is part of the work that must
        // be undone.
        QCOMPARE(runImport(file, true), QString());
        // The lock is released only after the window has closed, so the checks below see what the
        // failed import left behind.
        other.exec(QStringLiteral("ROLLBACK"));
        const testsupport::UiCall *t = m_ui->last(QStringLiteral("task"));
        QVERIFY(t);
        QCOMPARE(
            t->instruction,
            QStringLiteral("Der Datenimport wurde abgebrochen. Es wurden keine Daten eingelesen."));
        // The single participant from before is still the only row.
        QCOMPARE(count(), 1);
        QCOMPARE(count(QStringLiteral("Name = 'Vorher'")), 1);
    }

    // Answering no to the delete question imports into the existing participants.
    void deleteQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteQuestion()
    {
        QFETCH(bool, yes);
        testsupport::appendParticipant(QStringLiteral("Vorher"), QStringLiteral("W"), 12, {},
                                       QString());
        const QString file = fixture(QStringLiteral("schueler.dbf"), schoolList());
        // Either answer to the delete question lets the import run to its end message.
        QVERIFY(runImport(file, true, yes).startsWith(QStringLiteral("Datenimport abgeschlossen")));
        QCOMPARE(
            m_ui->last(QStringLiteral("yesno"))->instruction,
            QStringLiteral(
                "Möchten Sie alle bereits vorhandenen Daten vor dem Einlesen wirklich löschen?"));
        // Answering yes removes Vorher and imports 3 rows. Answering no keeps Vorher beside the 3,
        // giving 4.
        QCOMPARE(count(), yes ? 3 : 4);
    }

    // The window as it opens: no file remembered that no longer exists, "Daten einlesen" only
    // with a file, the delete box only with participants; the file dialog; a picture.
    void windowStates()
    {
        TfrmImportData w;
        // A remembered name of a file that does not exist must be dropped when the window opens.
        w.ImportFileName = m_fx->dataDir() + QStringLiteral("weg.dbf");
        const QString chosen = fixture(QStringLiteral("klasse5a.dbf"), schoolList());
        // This path is queued for the file dialog that btnDateiAuswahl opens.
        m_ui->answer(chosen);
        ModalDriver drv;
        // This inspection runs before any press. With no file, Daten einlesen is off. The new
        // competition has no participants, so the delete box is off and unticked, and the progress
        // bar is hidden.
        drv.inspect([&](QWidget *) {
               QVERIFY(!w.btnEinlesen->isEnabled());
               QVERIFY(!w.cbLoeschen->isEnabled());
               QVERIFY(!w.cbLoeschen->isChecked());
               QVERIFY(w.ImportFileName.isEmpty());
               QVERIFY(!w.ProgressBar->isVisible());
               QCOMPARE(w.windowTitle(), QStringLiteral("Datenimport aus dBase-Datei"));
           })
            .press(QStringLiteral("btnDateiAuswahl"))
            .inspect([&](QWidget *dlg) {
                // After the choice, the label shows only the file's name, and ImportDir holds its
                // folder without a trailing separator.
                QVERIFY(w.btnEinlesen->isEnabled());
                QCOMPARE(w.lbDateiname->text(), QStringLiteral("klasse5a.dbf"));
                QCOMPARE(w.ImportDir, m_fx->dataDir().chopped(1));
                // The window's frame must fit within 1366×768 and lie inside the available area of
                // its screen.
                const QRect screen = dlg->screen()->availableGeometry();
                QVERIFY(dlg->frameGeometry().width() <= 1366
                        && dlg->frameGeometry().height() <= 768);
                QVERIFY(screen.contains(dlg->frameGeometry()));
                testsupport::screenshot(dlg, QStringLiteral("importdata"));
            })
            .press(QStringLiteral("btnSchliessen"));
        QVERIFY(w.execute());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // The file dialog was asked with this title and a single dBase IV filter.
        const testsupport::UiCall *open = m_ui->last(QStringLiteral("open"));
        QCOMPARE(open->title, QStringLiteral("Datenimport dBase-IV-Datei"));
        QCOMPARE(open->content, QStringLiteral("dBase IV (*.dbf)"));
        QCOMPARE(w.ImportFileName, chosen);
    }
};

PISTO_TEST_MAIN(TestImportData)
#include "test_importdata.moc"
