/*
 * Tests how program settings are loaded and saved: the stored data-folder code picks the data
 * folder, a first start with an empty store creates the standard folder, and portable mode reads
 * and writes an INI file beside the program instead of the user registry key. Each test first
 * empties the user store with clearStore and seeds entries through writeDatei or the INI file. It
 * then calls LoadProgSettings or SaveProgSettings and checks the global Prog. AsInstance swaps the
 * global Prog for a second TVLProg, so one process can act as two instances sharing one settings
 * file. The last test makes writes fail and counts the messages shown to the user.
 */
#include "frame/Progini.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/IniFile.h"
#include "platform/os/Settings.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/FailingWriter.h"
#include "support/FrameFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QWidget>

// Program settings: data-folder codes, first start, portable mode.
class TestProgini : public QObject {
    Q_OBJECT
private:
    // Every test starts from an empty store, so entries left by an earlier test cannot change what
    // LoadProgSettings finds.
    static void clearStore()
    {
        auto s = os::userSettings(Prog->PName);
        s->clear();
        s->sync();
    }
    // Writes one string under the Datei key of the user registry path, where LoadProgSettings
    // looks for folder code, database name and backup folder. The sync comes before the load that
    // follows.
    static void writeDatei(const QString &name, const QString &value)
    {
        os::RegistryKey k(Prog->RegKeyUser + QStringLiteral("\\Datei"));
        k.writeString(name, value);
        k.sync();
    }

    // Makes p a frame object as the start of another instance of the program makes it, over the
    // same program file and settings file.
    static void startAnother(TVLProg &p)
    {
        // The same program file gives the same settings store and the same portable check, so the
        // second object loads what the first one saved.
        p.SetProgFile(Prog->ProgFile());
        p.GetVersionInfo();
        p.PPortableVersion = p.CheckPPortableVersion();
    }
    // p is Prog while the guard lives: what runs then runs in that instance.
    struct AsInstance {
        // The default member initializer runs before the constructor body, so this captures the
        // old Prog before the swap. The destructor restores it even when a failing QCOMPARE
        // returns early from the test.
        TVLProg *before = Prog;
        explicit AsInstance(TVLProg &p) { Prog = &p; }
        ~AsInstance() { Prog = before; }
    };

private Q_SLOTS:
    // With no stored code, the load must fall back to the standard folder and create it. It must
    // also leave no database name, so nothing is opened.
    void firstStartCreatesStandardFolder()
    {
        testsupport::DataFixture fx(false);
        clearStore();
        const QString standard = Prog->DefaultDataDir();
        QVERIFY(standard.endsWith(u"Velka Software/"_qs + Prog->PName + u"/"_qs));
        // The folder is removed first, so the isDir check below can only pass if LoadProgSettings
        // created it. A failed removal fails the test here.
        QVERIFY(!QFileInfo::exists(standard) || QDir(standard).removeRecursively());
        LoadProgSettings();
        QCOMPARE(Prog->DataDir(), standard);
        QVERIFY(QFileInfo(standard).isDir());
        QVERIFY(Prog->DataDirCode.isEmpty());
        QVERIFY(Prog->AFileName().isEmpty()); // so no database is opened
        QVERIFY(Prog->AutoBackup);
        QCOMPARE(Prog->PBackupCode, u"VLK Pistomatikum"_qs);
        QCOMPARE(Prog->PBackupProgCode, u"PM_"_qs);
        QCOMPARE(Prog->ADir(), standard);
        // With an empty file name, opening must fail and the frame must not count a database as
        // open.
        QVERIFY(!dmData->DBOpen(false));
        QVERIFY(!Prog->DBOpen);
    }

    // Each row pairs a stored DO code with the folder kind the load should pick. Matching is
    // case-sensitive: "s" and the unknown "X" both land on the standard folder, like an empty
    // code.
    void codes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("kind");
        QTest::newRow("empty") << ""
                               << "standard";
        QTest::newRow("S") << "S"
                           << "standard";
        QTest::newRow("P") << "P"
                           << "program";
        QTest::newRow("E") << "E"
                           << "documents";
        QTest::newRow("A") << "A"
                           << "other";
        QTest::newRow("unknown X") << "X"
                                   << "standard";
        QTest::newRow("lower s") << "s"
                                 << "standard";
    }

    void codes()
    {
        QFETCH(QString, code);
        QFETCH(QString, kind);
        testsupport::FrameFixture fx(false);
        clearStore();
        // Stored without a trailing slash; the expected value adds one, because DataDir always
        // ends in a path delimiter.
        const QString other = fx.root() + u"/Anderswo"_qs;
        writeDatei(u"DO"_qs, code);
        writeDatei(u"DatenordnerA"_qs, other);
        writeDatei(u"Datenbank"_qs, u"Sportfest"_qs);
        writeDatei(u"Backupordner"_qs, fx.root() + u"/Sicherung"_qs);
        LoadProgSettings();
        // For example, code "P" expects fx.progDir() + "Daten/", and code "A" expects the seeded
        // DatenordnerA plus "/".
        QString expected;
        if (kind == u"standard"_qs)
            expected = Prog->DefaultDataDir();
        else if (kind == u"program"_qs)
            expected = fx.progDir() + u"Daten/"_qs;
        else if (kind == u"documents"_qs)
            expected = AddPathDelimiter(GetMyDocumentsDir()) + Prog->PName + u"/"_qs;
        else
            expected = other + u"/"_qs;
        QCOMPARE(Prog->DataDir(), expected);
        // The chosen folder must exist after the load, whatever its kind.
        QVERIFY(QFileInfo(expected).isDir());
        // The code is kept as stored, even "X" or "s", although the standard folder is used for
        // those.
        QCOMPARE(Prog->DataDirCode, code);
        QCOMPARE(Prog->AFileName(), u"Sportfest"_qs);
        // The backup folder also gets a trailing slash added.
        QCOMPARE(Prog->BackupDir(), fx.root() + u"/Sicherung/"_qs);
    }

    // Code A with no DatenordnerA entry leaves DataDir empty instead of falling back to the
    // standard folder, and CheckDataDir reports it missing.
    void otherFolderEmptyIsMissing()
    {
        testsupport::FrameFixture fx(false);
        clearStore();
        writeDatei(u"DO"_qs, u"A"_qs);
        LoadProgSettings();
        QVERIFY(Prog->DataDir().isEmpty());
        QVERIFY(!Prog->CheckDataDir(false));
    }

    void saveAndLoadRoundTrip()
    {
        testsupport::FrameFixture fx(false);
        clearStore();
        Prog->DataDirCode = u"A"_qs;
        Prog->SetDataDirA(fx.root() + u"/Wahl"_qs);
        Prog->SetAFileName(u"Kreismeisterschaft"_qs);
        Prog->SetBackupDir(fx.root() + u"/Bk"_qs);
        SaveProgSettings();
        // The in-memory values are cleared, so the comparisons below can only pass if
        // LoadProgSettings read them back from the store.
        Prog->DataDirCode.clear();
        Prog->SetDataDirA(QString());
        Prog->SetAFileName(QString());
        LoadProgSettings();
        QCOMPARE(Prog->DataDirCode, u"A"_qs);
        // Stored as ".../Wahl" without a slash, read back as ".../Wahl/".
        QCOMPARE(Prog->DataDir(), fx.root() + u"/Wahl/"_qs);
        QCOMPARE(Prog->AFileName(), u"Kreismeisterschaft"_qs);
        QCOMPARE(Prog->BackupDir(), fx.root() + u"/Bk/"_qs);
        // AutoBackup is only read; a stored false is honoured.
        os::RegistryKey p(Prog->RegKeyUser + u"\\Programm"_qs);
        p.writeBool(u"AutoBackup"_qs, false);
        p.sync();
        LoadProgSettings();
        QVERIFY(!Prog->AutoBackup);
    }

    // writeSetupIni(1) followed by reinitFrame makes the frame start as a portable version.
    void portableModeUsesProgramFolder()
    {
        testsupport::FrameFixture fx(false);
        clearStore();
        fx.writeSetupIni(1);
        fx.reinitFrame();
        QVERIFY(Prog->PPortableVersion);
        // These registry entries must be ignored in portable mode: the code becomes P, not E, and
        // the name comes from the INI file.
        writeDatei(u"DO"_qs, u"E"_qs);
        writeDatei(u"Datenbank"_qs, u"AusDerRegistry"_qs);
        {
            // The INI object lives only in this block, so it is finished with before
            // LoadProgSettings reads the file.
            os::IniFile ini(Prog->ProgIniFile());
            ini.writeString(u"Datei"_qs, u"Datenbank"_qs, u"Schulsportfest"_qs);
            ini.writeString(u"Datei"_qs, u"Backupordner"_qs, fx.root() + u"/Stick"_qs);
            ini.writeBool(u"Programm"_qs, u"AutoBackup"_qs, false);
        }
        LoadProgSettings();
        // Portable mode forces code P and the program's Daten folder, whatever the registry says.
        QCOMPARE(Prog->DataDirCode, u"P"_qs);
        QCOMPARE(Prog->DataDir(), fx.progDir() + u"Daten/"_qs);
        QVERIFY(QFileInfo(Prog->DataDir()).isDir());
        QCOMPARE(Prog->AFileName(), u"Schulsportfest"_qs);
        QCOMPARE(Prog->BackupDir(), fx.root() + u"/Stick/"_qs);
        QVERIFY(!Prog->AutoBackup);

        // Saving in portable mode writes the INI file and leaves the registry alone.
        Prog->SetAFileName(u"Neu"_qs);
        SaveProgSettings();
        QCOMPARE(os::IniFile(Prog->ProgIniFile()).readString(u"Datei"_qs, u"Datenbank"_qs),
                 u"Neu"_qs);
        os::RegistryKey k(Prog->RegKeyUser + u"\\Datei"_qs);
        QCOMPARE(k.readString(u"Datenbank"_qs), u"AusDerRegistry"_qs);
        // The registry still holds the values seeded above.
        QCOMPARE(k.readString(u"DO"_qs), u"E"_qs);
    }

    // Portable mode without an INI file falls back to defaults: AutoBackup on, no database name,
    // and the program's Daten folder.
    void portableWithoutIniFile()
    {
        testsupport::FrameFixture fx(false);
        clearStore();
        fx.writeSetupIni(1);
        fx.reinitFrame();
        LoadProgSettings();
        QVERIFY(Prog->AutoBackup);
        QVERIFY(Prog->AFileName().isEmpty());
        QCOMPARE(Prog->DataDir(), fx.progDir() + u"Daten/"_qs);
    }

    // Two instances over one settings file. B starts first; A chooses another data folder and
    // backup folder and opens another competition, saves and ends; B ends later. B's end writes
    // only what B changed: A's choices are there at the next start. Where both changed an entry,
    // the later end wins.
    void exitWritesOnlyWhatThisInstanceChanged_data()
    {
        // portable selects INI storage; changedByB names the one entry B also changes after A has
        // saved.
        QTest::addColumn<bool>("portable");
        QTest::addColumn<QString>("changedByB"); // the entry B changes too; empty: none
        QTest::newRow("B ändert nichts") << false << "";
        QTest::newRow("B öffnet einen anderen Wettkampf") << false << "Datenbank";
        QTest::newRow("B wählt einen Sicherungsordner") << false << "Backupordner";
        QTest::newRow("tragbar, B ändert nichts") << true << "";
        QTest::newRow("tragbar, B öffnet einen anderen Wettkampf") << true << "Datenbank";
    }
    void exitWritesOnlyWhatThisInstanceChanged()
    {
        QFETCH(bool, portable);
        QFETCH(QString, changedByB);
        testsupport::FrameFixture fx(false);
        clearStore();
        if (portable) {
            fx.writeSetupIni(1);
            fx.reinitFrame();
        }
        // Both end in a slash, so the backup folders compared below need no further delimiter.
        const QString alt = fx.root() + u"/alt/"_qs;
        const QString neu = fx.root() + u"/neu/"_qs;
        // What both find at their start: the standard data folder.
        writeDatei(u"Datenbank"_qs, u"Sportfest"_qs);
        writeDatei(u"Backupordner"_qs, alt + u"Sicherung/"_qs);
        // In portable mode the load reads the INI file, so the same start values are written there
        // too.
        if (portable) {
            os::IniFile ini(Prog->ProgIniFile());
            ini.writeString(u"Datei"_qs, u"Datenbank"_qs, u"Sportfest"_qs);
            ini.writeString(u"Datei"_qs, u"Backupordner"_qs, alt + u"Sicherung/"_qs);
        }
        // This first load goes into the global Prog, which plays instance B.
        LoadProgSettings(); // B
        TVLProg a;
        startAnother(a);
        {
            AsInstance in(a);
            LoadProgSettings();
            // A must see the same starting backup folder as B.
            QCOMPARE(Prog->BackupDir(), alt + u"Sicherung/"_qs);
            // The backup window saves a data folder at once, the rest is saved at the end.
            Prog->DataDirCode = u"A"_qs;
            Prog->SetDataDirA(neu + u"Daten/"_qs);
            // This first save writes A's new data folder; the second save writes the backup folder
            // and the competition name.
            SaveProgSettings();
            Prog->SetBackupDir(neu + u"Sicherung/"_qs);
            Prog->SetAFileName(u"Kreismeisterschaft"_qs);
            SaveProgSettings();
        }
        // B changes its entry only after A has saved, so B's end is the later one.
        if (changedByB == u"Datenbank"_qs)
            Prog->SetAFileName(u"Stadtmeisterschaft"_qs);
        if (changedByB == u"Backupordner"_qs)
            Prog->SetBackupDir(fx.root() + u"/B/Sicherung/"_qs);
        // B's save must write only the entries B changed, so entries B left alone keep A's values
        // in the store.
        SaveProgSettings();

        // A third instance reads what the store holds after both ends.
        TVLProg next;
        startAnother(next);
        AsInstance in(next);
        LoadProgSettings();
        // In portable mode the data folder is always the program's Daten folder, so the code and
        // folder A chose are not checked there.
        if (!portable) {
            QCOMPARE(Prog->DataDirCode, u"A"_qs);
            QCOMPARE(Prog->DataDir(), neu + u"Daten/"_qs);
        }
        // If B changed the backup folder, B's value wins because B ended later; otherwise A's
        // neu/Sicherung/ survives.
        QCOMPARE(Prog->BackupDir(), changedByB == u"Backupordner"_qs
                                        ? fx.root() + u"/B/Sicherung/"_qs
                                        : neu + u"Sicherung/"_qs);
        QCOMPARE(Prog->AFileName(), changedByB == u"Datenbank"_qs ? u"Stadtmeisterschaft"_qs
                                                                  : u"Kreismeisterschaft"_qs);
    }

    // A settings file that cannot be written whole stays as it was, and the user hears it
    // once, not once for the settings and again for each window placement.
    void failedSaveIsSaidOnce_data()
    {
        // Each row is one way the write can fail: an error, a short write, or data silently lost.
        QTest::addColumn<int>("failure");
        QTest::newRow("Fehler") << int(testsupport::FailingWriter::Error);
        QTest::newRow("zu kurz") << int(testsupport::FailingWriter::ShortWrite);
        QTest::newRow("verschluckt") << int(testsupport::FailingWriter::SilentLoss);
    }
    void failedSaveIsSaidOnce()
    {
        QFETCH(int, failure);
        // Records UI calls instead of showing them, so the messages can be counted below.
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx(false);
        clearStore();
        Prog->SetAFileName(u"Sportfest"_qs);
        Prog->SetBackupDir(u"/home/lehrer/Sicherung"_qs);
        SaveProgSettings();
        // Bytes of the settings file after a good save; the failed save must leave them unchanged.
        const QString file = os::userSettings(Prog->PName)->fileName();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        QVERIFY(before.contains("Sportfest"));
        {
            // While this object lives, writes through the safe-write path fail in the given way.
            testsupport::FailingSafeWrites failing(40,
                                                   testsupport::FailingWriter::Failure(failure));
            Prog->SetAFileName(u"Kreissportfest der Grundschulen"_qs);
            SaveProgSettings();
            QWidget w;
            w.setObjectName(u"frmMain"_qs);
            // The window placement save also fails, but it must not add a second message.
            SaveWindowPlacement(&w, Prog->RegKeyUser + u"\\Ansicht"_qs);
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        const auto messages = ui.callsOf(u"message"_qs);
        // Exactly one message for both failed writes together.
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages.first().instruction.startsWith(
                     u"Die Programmeinstellungen konnten nicht gespeichert werden."_qs),
                 qPrintable(messages.first().instruction));
        // Once the disk takes the file again, the settings are saved.
        SaveProgSettings();
        QCOMPARE(ui.callsOf(u"message"_qs).size(), 1);
        QCOMPARE(os::RegistryKey(Prog->RegKeyUser + u"\\Datei"_qs).readString(u"Datenbank"_qs),
                 u"Kreissportfest der Grundschulen"_qs);
    }
};

PISTO_TEST_MAIN(TestProgini)
#include "test_progini.moc"
