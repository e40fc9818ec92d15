// The data module: new, open, close, read-only and encrypted databases, failures with the
// error 200 dialog, the version check, the stored index, the templates and the sample data.

#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "frame/VLZipBackup.h"
#include "platform/os/Resources.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/archive/Zip.h"
#include "storage/Data.h"
#include "storage/VLDBBackup.h"
#include "storage/Wettkampfdaten.h"
#include "support/BrokenFiles.h"
#include "support/CompetitionGenerator.h"
#include "support/DataFixture.h"
#include "support/HostileSchema.h"
#include "support/ScriptedUi.h"
#include "support/SmallDisk.h"
#include "support/TestMain.h"
#include "support/ZipFiles.h"

#include <sqlcipher/sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The instruction of the dialog that every refused open shows. taskCount(ui, Error200) counts it,
// and the tests expect exactly 1 when an open is refused and 0 when it succeeds.
const QString Error200 = QStringLiteral("Datenbank konnte nicht geöffnet werden (Fehler 200)");

// Builds the exact body of the error 200 dialog: the competition name in bold, the fixed list of
// remedies, then the data folder appended as given. textFileGivesError200 compares the whole text,
// so any change to the program's wording must be made here too.
QString error200Content(const QString &name, const QString &dataDir)
{
    return QStringLiteral("Die ausgewählte Datenbank <b>") + name
           + QStringLiteral(
               "</b> wurde nicht gefunden, ist beschädigt, durch ein Kennwort geschützt oder konnte aus "
               "anderen Gründen nicht geöffnet werden.<br><br>Abhilfe:<br><br>•<b> Führen Sie die "
               "eingebaute Reparaturfunktion aus<br>  (<i>Datei>Datensicherung>Reparieren</i>)</b><br><br>• "
               "Wählen Sie eine andere Datenbank<br>  (<i>Datei>Wettkampf auswählen</i>)<br><br>• Geben "
               "Sie ein gültiges Datenbankkennwort ein<br><br>• Kontrollieren Sie die "
               "Netzwerkverbindungen<br><br>• Ändern Sie den Datenordner<br>  "
               "(<i>Datei>Datensicherung>Speichern</i>)<br><br>aktueller Datenordner:<br><br>")
           + dataDir;
}

// Counts the recorded "task" dialogs whose instruction matches the given text exactly. Beeps,
// password prompts and other call kinds are ignored. For example, one open that upgrades and a
// second that does not leave a count of 1 for "Datenbankupdate ausgeführt".
int taskCount(const testsupport::ScriptedUi &ui, const QString &instruction)
{
    int n = 0;
    for (const auto &c : ui.callsOf(QStringLiteral("task")))
        if (c.instruction == instruction)
            ++n;
    return n;
}

// Rewrites only the major and minor version in the wettkampfdaten table's metadata and keeps the
// rest as read. The tests use it to make a freshly created competition look like version 1.12,
// which NeedsUpgrade reports as needing the upgrade.
void setVersion(const QString &file, int major, int minor)
{
    db::Connection c;
    c.open(file);
    db::TableMeta m = c.tableMeta(QStringLiteral("wettkampfdaten"));
    m.majorVersion = major;
    m.minorVersion = minor;
    c.setTableMeta(QStringLiteral("wettkampfdaten"), m);
}

// Makes a folder write-protected for the test (also when the tests run as root).
struct WriteProtect {
    // The folder as passed in. WriteProtect is given the competition folder without its trailing
    // slash.
    QString folder;
    // Set when the immutable attribute was applied, so the destructor knows it has to remove it
    // again.
    bool viaAttr = false;
    // True only when a write into the folder really failed after protecting it. Tests skip when it
    // is false.
    bool ok = false;
    // Tries the immutable attribute first, which holds even for root, and accepts it only when
    // chattr exits with 0. Otherwise it falls back to owner read and execute permissions, which
    // root can still write through.
    explicit WriteProtect(const QString &f) : folder(f)
    {
        if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0) {
            viaAttr = true;
        } else {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        // Tests the protection by trying to create a file. If the open succeeds, the protection
        // did not take, and the probe file is removed so the folder keeps only what the test put
        // there.
        QFile probe(folder + QStringLiteral("/probe.tmp"));
        ok = !probe.open(QIODevice::WriteOnly);
        if (!ok)
            probe.remove();
    }
    // Removes the attribute only when it was set, then always gives the owner full rights again so
    // the fixture can delete the folder afterwards.
    ~WriteProtect()
    {
        if (viaAttr)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), folder});
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner);
    }
};

// True when the owner write bit is set. Used to prove that files outside the data folder were
// never made writable by an open or a repair.
bool ownerMayWrite(const QString &file)
{
    return QFile::permissions(file) & QFileDevice::WriteOwner;
}

// A competition outside the data folder, with read-only files that must stay so.
QString makeForeignFolder(const testsupport::DataFixture &fx)
{
    // Creates a competition "Vorlage" inside the data folder with DBNew, then moves its folder to
    // root/Fremd beside the data folder. Any failing step returns an empty string, and callers
    // check for that.
    const QString foreign = fx.root() + QStringLiteral("/Fremd");
    if (!dmData->DBNew(QStringLiteral("Vorlage"), 2024, 45422.0)
        || !QDir().rename(fx.competitionDir(QStringLiteral("Vorlage")), foreign))
        return QString();
    // A second file in the outside folder that must stay read-only and unchanged. The open and the
    // repair must never reach it through a name or a link.
    QFile passwd(foreign + QStringLiteral("/passwd"));
    if (!passwd.open(QIODevice::WriteOnly) || passwd.write("root:x:0:0\n") < 0)
        return QString();
    passwd.close();
    // Both outside files become read-only for the owner. The tests later check with ownerMayWrite
    // that they stay so.
    for (const QString &f :
         {foreign + QStringLiteral("/passwd"), foreign + QLatin1Char('/') + WettkampfdatenFile})
        QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::ReadUser);
    return foreign;
}

// The settings table as the program's script creates it, changed by edit first (an older
// version's definition).
void createSettingsTable(db::Connection &c, const std::function<QString(QString)> &edit = {})
{
    // Runs the program's own creation script for the settings table. When edit is set, the script
    // text passes through it first, for example to drop column lines. A failing QVERIFY here
    // returns only from this helper, and the test goes on with the failure recorded.
    QFile f(os::findResource(QStringLiteral("SQL_DBISAM_CreateTables_Einstellungen")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString script = QString::fromUtf8(f.readAll());
    c.exec(edit ? edit(script) : script);
}

// A competition of an older version: the participant table without the attempts, the later
// disciplines and the relay members' names, the steeplechase as Float, version 1.12; the
// settings table as the script makes it after edit.
void writeOlderCompetition(const QString &folder, bool plainKeys,
                           const std::function<QString(QString)> &settings)
{
    // The folder may not exist yet; the helper writes a competition without going through DBNew.
    QDir().mkpath(folder);
    // The columns of the current definition, filtered down to the older shape. Names ending in _V,
    // the three later disciplines by prefix, and six-character names of the form N?Name are left
    // out.
    QVector<db::FieldDef> cols;
    for (db::FieldDef f : WettkampfdatenColumns()) {
        const QString n = f.name;
        if (n.endsWith(QLatin1String("_V")) || n.startsWith(QLatin1String("D30m_"))
            || n.startsWith(QLatin1String("DKlettern_")) || n.startsWith(QLatin1String("D4x25m_"))
            || (n.size() == 6 && n.startsWith(QLatin1Char('N'))
                && n.endsWith(QLatin1String("Name"))))
            continue;
        // The steeplechase column is kept but typed Float. The row inserted below stores 425.25 in
        // it, so the upgrade has to carry a value with a fraction.
        if (n == u"D2000mHi_W")
            f.type = db::FieldType::Float;
        cols << f;
    }
    const QString file = folder + QLatin1Char('/') + WettkampfdatenFile;
    db::Connection c;
    c.open(file);
    // Version 1.12 makes the first open run the upgrade. needsUpgrade_data lists 1.12 as needing
    // one.
    db::TableMeta meta;
    meta.description = QStringLiteral("Wettkampfdaten");
    meta.locale = 1031;
    meta.majorVersion = 1;
    meta.minorVersion = 12;
    // The indexes of the current definition are kept, so only columns and version differ from a
    // new competition.
    c.createTable(WettkampfdatenTable, cols, WettkampfdatenIndexes(), meta);
    createSettingsTable(c, settings);
    // Two participants, one with a NULL steeplechase, and one settings row under ALT/Notiz.
    // earlierVersionsOpen checks for the 2 rows and reads the note back after the upgrade.
    c.exec(QStringLiteral(
        "INSERT INTO wettkampfdaten (Startnummer, Name, Vorname, D2000mHi_W) VALUES "
        "(1, 'Müller', 'Anna', 425.25), (4, 'Özdemir', 'Can', NULL); "
        "INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('ALT', 'Notiz', 0, 'Altes Sportfest')"));
    // Strips AUTOINCREMENT from every stored table definition by editing the schema text directly.
    // The open then has to accept keys declared without it as well.
    if (plainKeys)
        c.exec(QStringLiteral(
            "PRAGMA writable_schema = 1; UPDATE sqlite_master SET sql = replace(sql, ' AUTOINCREMENT', '') "
            "WHERE type = 'table'; PRAGMA writable_schema = 0"));
}

// Answers the lock question: before the answer the other user's write ends (or not).
class LockUi : public testsupport::ScriptedUi {
public:
    // Runs just before the scripted answer to the lock question. The retry case uses it to end the
    // other connection's exclusive transaction, so the second try can read.
    std::function<void()> beforeAnswer;
    // Recognises the lock question by "zur Zeit gesperrt" in its content. Every dialog, including
    // that one, is then answered and recorded by the scripted base class.
    int taskDialog(const ui::TaskDialogSpec &dialogRequest) override
    {
        if (beforeAnswer && dialogRequest.content.contains(QStringLiteral("zur Zeit gesperrt")))
            beforeAnswer();
        return ScriptedUi::taskDialog(dialogRequest);
    }
};

} // namespace

// Each test builds its own ScriptedUi, which records dialogs, beeps and password prompts, and its
// own DataFixture with a fresh data folder. The data module and Prog are reached through their
// globals.
class TestData : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newAndOpen();
    void templatesRestoredButEditsKept();
    void certificatesUnpackWhole();
    void fullDiskLeavesNoShortTemplates();
    void damagedCertificateArchiveRefused_data();
    void damagedCertificateArchiveRefused();
    void storedIndexRestored();
    void unknownStoredIndexFallsBack();
    void textFileGivesError200();
    void damagedFileGivesError200_data();
    void damagedFileGivesError200();
    void hostileContentGivesError200_data();
    void hostileContentGivesError200();
    void foreignShapeGivesError200_data();
    void foreignShapeGivesError200();
    void unknownTableIsLeftAlone();
    void unreadableRowsGiveError200();
    void earlierVersionsOpen_data();
    void earlierVersionsOpen();
    void escapeStopsLongStatement();
    void missingFolderOrNameIsSilent();
    void folderWithoutTableIsCreated();
    void readOnlyFolder();
    void encryptedDatabase();
    void encryptedSchemaTheEngineDiesOnGivesError200_data();
    void encryptedSchemaTheEngineDiesOnGivesError200();
    void needsUpgrade_data();
    void needsUpgrade();
    void olderTableWithoutUpgradeSteps();
    void olderTableUpgraded();
    void failedUpgradeShowsNo112();
    void newRefusesNamesOutsideDataFolder_data();
    void newRefusesNamesOutsideDataFolder();
    void storedNameMustStayInTheDataFolder_data();
    void storedNameMustStayInTheDataFolder();
    void writableRepairStaysInTheCompetition();
    void sampleCompetition();
    void failedSampleCompetitionIsReported();
    void sampleCompetitionLeavesAnotherRunsWorkFile_data();
    void sampleCompetitionLeavesAnotherRunsWorkFile();
    void sampleCompetitionIsNeverMissing();
    void unreadSettingsAreNotSavedOver();
    void lockedSettingsAskAndNeverOpenWithDefaults_data();
    void lockedSettingsAskAndNeverOpenWithDefaults();
    void closeKeepsPendingEdit();
    void closeKeepsAnotherUsersSettings_data();
    void closeKeepsAnotherUsersSettings();
    void bothChangedTheLaterCloseWins();
    void ownFoldersArePrivate();
    void chosenFolderKeepsItsPermissions();
};

// DBNew only creates the folder, the file and the settings. Opening needs the name set through
// SetAFileName and a separate DBOpen.
void TestData::newAndOpen()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    // The date is passed in the program's date-time number format. newAndOpen reads the same value
    // back from the settings column VDT.
    QVERIFY(dmData->DBNew(QStringLiteral("Sportfest 2024"), 2024, 45422.0)); // 10.05.2024
    QVERIFY(!Prog->DBOpen);                                                  // DBNew does not open
    Prog->SetAFileName(QStringLiteral("Sportfest 2024"));
    QVERIFY(dmData->DBOpen(false));
    QVERIFY(Prog->DBOpen);
    QVERIFY(!Prog->ReadOnly);
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
    // DBDir and TemplateDir are derived from the data folder and the competition name. Formulare
    // is the template folder below the competition.
    QCOMPARE(dmData->DBDir(), fx.dataDir() + QStringLiteral("Sportfest 2024"));
    QCOMPARE(Prog->TemplateDir(), fx.dataDir() + QStringLiteral("Sportfest 2024/Formulare/"));
    QVERIFY(dmData->tbDaten->Active());
    // The count of the current column definition. Any change to WettkampfdatenColumns shows up
    // here first.
    QCOMPARE(dmData->tbDaten->FieldCount(), 308);
    QCOMPARE(dmData->tbDaten->Fields(0).FieldName(), QStringLiteral("NameVorname"));
    // The file check reads through a small page cache; the competition keeps the connection's.
    {
        db::Connection fresh;
        fresh.open(fx.dataDir() + QStringLiteral("frisch.dat"));
        // A fresh connection has the default cache size. Equality means the smaller cache of the
        // file check was not left on the competition's connection.
        QCOMPARE(dmData->DataBase.scalar(QStringLiteral("PRAGMA cache_size")),
                 fresh.scalar(QStringLiteral("PRAGMA cache_size")));
    }

    db::Query q(&dmData->DataBase);
    // DBNew stores exactly two settings in ID order: the year as an integer (TYP 1, value in VI)
    // and the first competition day as a date (TYP 4, value in VDT).
    q.setSQL(QStringLiteral("SELECT Kategorie, Name, TYP, VI, VDT FROM Einstellungen ORDER BY ID"));
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    QCOMPARE(q.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Wettkampfjahr"));
    QCOMPARE(q.FieldByName(QStringLiteral("TYP")).AsInteger(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("VI")).AsInteger(), 2024);
    q.Next();
    QCOMPARE(q.FieldByName(QStringLiteral("Kategorie")).AsString(), QStringLiteral("WETTKAMPF"));
    QCOMPARE(q.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Wettkampftag1"));
    QCOMPARE(q.FieldByName(QStringLiteral("TYP")).AsInteger(), 4);
    QCOMPARE(q.FieldByName(QStringLiteral("VDT")).AsDateTime(), 45422.0);
    q.Close();
    // The same year read through the settings layer. It has to match the raw row above.
    QCOMPARE(
        Options->ReadDBInteger(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampfjahr"), 0),
        2024);

    // Every built-in template must exist below the template folder under its target path.
    const QString t = Prog->TemplateDir();
    for (const BuiltInTemplate &b : BuiltInTemplates)
        QVERIFY2(QFile::exists(t + QString::fromUtf8(b.target)), b.target);
    // The four certificate templates come from a separate archive and are unpacked into Urkunden.
    for (const char *u : {"Teilnehmerurkunde.fr3", "Urkunde DIN A4 Einzeldisziplin.fr3",
                          "Urkunde DIN A4 Mehrkampf.fr3", "Urkunde DIN A5.fr3"})
        QVERIFY2(QFile::exists(t + QStringLiteral("Urkunden/") + QString::fromUtf8(u)), u);
    // Closing clears DBOpen and deactivates the participant table.
    QVERIFY(dmData->DBClose());
    QVERIFY(!Prog->DBOpen);
    QVERIFY(!dmData->tbDaten->Active());
}

// At each open, missing built-in templates are written again, while a template the user edited
// keeps its content. The certificate archive is unpacked only when its folder is missing, so a
// single deleted certificate is not brought back.
void TestData::templatesRestoredButEditsKept()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest 2024")));
    const QString t = Prog->TemplateDir();
    const QString meldeliste = t + QStringLiteral("Wettkampfvorbereitung/Meldeliste.fr3");
    const QString karte = t + QStringLiteral("Wettkampfvorbereitung/Wettkampfkarte.fr3");
    const QString urkunde = t + QStringLiteral("Urkunden/Urkunde DIN A5.fr3");
    // One preparation template and one certificate are deleted. The first comes back at the next
    // open, the second does not.
    QVERIFY(QFile::remove(meldeliste));
    QVERIFY(QFile::remove(urkunde));
    {
        // Overwrites a built-in template with marker text, as a user's edit would. The reopen must
        // not replace it with the shipped version.
        QFile f(karte);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("bearbeitet");
    }
    dmData->DBClose();
    QVERIFY(fx.open(QStringLiteral("Sportfest 2024")));
    QVERIFY(QFile::exists(meldeliste));
    QVERIFY(!QFile::exists(urkunde)); // the certificate folder exists: nothing is unpacked
    QFile f(karte);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("bearbeitet"));
}

// Each unpacked certificate must match its resource byte for byte. The exact count of 4, hidden
// files included, catches a partly written or extra file.
void TestData::certificatesUnpackWhole()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest 2024")));
    // The certificate folder below the competition's template folder.
    const QDir urkunden(Prog->TemplateDir() + QStringLiteral("Urkunden"));
    const QStringList names =
        urkunden.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QCOMPARE(names.size(), 4);
    for (const QString &n : names) {
        QFile unpacked(urkunden.filePath(n));
        QFile original(QStringLiteral(":/templates/Urkunden/") + n);
        QVERIFY(unpacked.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        QCOMPARE(unpacked.readAll(), original.readAll());
    }
    // nothing but the two template folders, no staging folder left behind
    QCOMPARE(
        QDir(Prog->TemplateDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{QStringLiteral("Urkunden"), QStringLiteral("Wettkampfvorbereitung")}));
    // A clean unpack shows no dialog at all.
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
}

// Opens a competition whose template folder is empty while only a small, filled disk is mounted
// there. Templates that do not fit may be missing, but none may be written short. After the disk
// is gone, the next open must write them all.
void TestData::fullDiskLeavesNoShortTemplates()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Voll")));
    QVERIFY(dmData->DBClose());
    // The template folder of the competition "Voll", emptied below so the next open has to write
    // every built-in template.
    const QString forms = Prog->TemplateDir();
    QVERIFY(QDir(forms).removeRecursively() && QDir().mkpath(forms));
    // Each built-in template in the folder is whole; missing ones are unpacked at the next open.
    auto templatesWhole = [&](bool allThere) {
        for (const BuiltInTemplate &t : BuiltInTemplates) {
            QFile unpacked(forms + QString::fromUtf8(t.target));
            QFile original(os::findResource(QString::fromLatin1(t.resource)));
            if (!unpacked.open(QIODevice::ReadOnly))
                return !allThere;
            if (!original.open(QIODevice::ReadOnly) || unpacked.readAll() != original.readAll())
                return false;
        }
        return true;
    };
    {
        // The disk is set up with 64 * 1024 bytes at the template folder. Where that is not
        // possible here, the test is skipped with the reason from whyNot.
        testsupport::SmallDisk disk(64 * 1024, forms);
        if (!disk.valid())
            QSKIP(qPrintable(QStringLiteral("the failing-writer tests of the writers cover it: ")
                             + disk.whyNot()));
        // Uses up the space before the open, so writing the templates runs out of room.
        disk.fill();
        QVERIFY(fx.open(QStringLiteral("Voll")));
        QVERIFY(templatesWhole(false));
        QVERIFY(dmData->DBClose());
    }
    // Opening again without the small disk must write every template in full.
    QVERIFY(fx.open(QStringLiteral("Voll")));
    QVERIFY(templatesWhole(true));
}

// Two kinds of damage to the certificate archive: cut to half its size, or one byte changed.
void TestData::damagedCertificateArchiveRefused_data()
{
    QTest::addColumn<QString>("damage");
    QTest::newRow("truncated") << "truncated";
    QTest::newRow("a byte changed in the third entry") << "flipped";
}

// A damaged archive must unpack nothing at all: the installer returns false, the target folder
// stays empty, and a warning names the archive file. A later call with the sound archive into the
// same folder then writes all four certificates.
void TestData::damagedCertificateArchiveRefused()
{
    QFETCH(QString, damage);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest 2024")));
    QFile resource(QStringLiteral(":/templates/ZIP_Urkunden.zip"));
    QVERIFY(resource.open(QIODevice::ReadOnly));
    QByteArray bytes = resource.readAll();
    // For an archive of 100000 bytes, the truncation keeps 50000. The other case XORs the byte at
    // 60000 with 0x55, so that byte always changes.
    if (damage == u"truncated")
        bytes.truncate(bytes.size() / 2);
    else
        bytes[bytes.size() * 3 / 5] = char(bytes.at(bytes.size() * 3 / 5) ^ 0x55);
    const QString archiveFile = fx.root() + QStringLiteral("/ZIP_Urkunden.zip");
    {
        QFile out(archiveFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // A template folder other than the competition's own, so the installer is called directly
    // rather than through an open.
    const QString templateDir =
        fx.competitionDir(QStringLiteral("Sportfest 2024")) + QStringLiteral("Andere Formulare/");
    QVERIFY(QDir().mkpath(templateDir));

    QVERIFY(!InstallCertificateTemplates(archiveFile, templateDir));
    // Empty means no partly unpacked file and no staging folder was left behind.
    QVERIFY(QDir(templateDir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    const auto *call = ui.last(QStringLiteral("task"));
    QVERIFY(call);
    QCOMPARE(call->instruction,
             QStringLiteral("Die Urkundenvorlagen konnten nicht entpackt werden"));
    QCOMPARE(call->icon, ui::Icon::Warning);
    QVERIFY2(call->content.contains(QStringLiteral("ZIP_Urkunden.zip")), qPrintable(call->content));
    // the next try with a sound archive unpacks them
    QVERIFY(InstallCertificateTemplates(resource.fileName(), templateDir));
    QCOMPARE(QDir(templateDir + QStringLiteral("Urkunden")).entryList(QDir::Files).size(), 4);
}

// An index chosen before the close is stored with the competition. After the name is cleared in
// memory, the reopen must set ixRiege again on the table and in Prog->DBIndex.
void TestData::storedIndexRestored()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    dmData->tbDaten->SetIndexName(QStringLiteral("ixRiege"));
    QVERIFY(dmData->DBClose());
    // DBClose leaves the table's index name as it was.
    QCOMPARE(dmData->tbDaten->IndexName(), QStringLiteral("ixRiege"));
    dmData->tbDaten->SetIndexName(QString());
    QVERIFY(fx.open(QStringLiteral("S")));
    QCOMPARE(dmData->tbDaten->IndexName(), QStringLiteral("ixRiege"));
    QCOMPARE(Prog->DBIndex, QStringLiteral("ixRiege"));
}

// A stored index name with no matching index must not stop the open or raise a dialog. The open
// falls back to no index, both on the table and in Prog->DBIndex.
void TestData::unknownStoredIndexFallsBack()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    QVERIFY(dmData->DBClose());
    {
        db::Connection c;
        c.open(fx.competitionDir(QStringLiteral("S")) + WettkampfdatenFile);
        c.exec(QStringLiteral(
            "UPDATE Einstellungen SET VS='ixGibtEsNicht' WHERE Kategorie='DATEI' AND Name='DBIndex'"));
        // Exactly one changed row proves that the stored DBIndex setting existed and now holds the
        // unknown name.
        QCOMPARE(c.changes(), 1);
    }
    QVERIFY(fx.open(QStringLiteral("S")));
    QCOMPARE(dmData->tbDaten->IndexName(), QString());
    QCOMPARE(Prog->DBIndex, QString());
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
}

// A text file in place of the database must fail without a password prompt: plain text is not
// taken for encrypted pages. The open shows one error 200 dialog with the program name as title,
// beeps once, clears the stored name and leaves the bytes as they were.
void TestData::textFileGivesError200()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(dmData->DBNew(QStringLiteral("Kaputt"), 2024, 45422.0));
    const QString file = fx.competitionDir(QStringLiteral("Kaputt")) + WettkampfdatenFile;
    // The created database is deleted first, so the text file below is written as a new file.
    QVERIFY(QFile::remove(file));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Name;Vorname\nMeier;Anna\n");
    }
    Prog->SetAFileName(QStringLiteral("Kaputt"));
    QVERIFY(!dmData->DBOpen(false));
    QVERIFY(!Prog->DBOpen);
    QCOMPARE(Prog->AFileName(), QString());
    QVERIFY(ui.callsOf(QStringLiteral("password")).isEmpty());
    const auto *call = ui.last(QStringLiteral("task"));
    QVERIFY(call);
    QCOMPARE(call->instruction, Error200);
    QCOMPARE(call->content, error200Content(QStringLiteral("Kaputt"), fx.dataDir()));
    QCOMPARE(call->icon, ui::Icon::Error);
    QCOMPARE(call->title, Prog->PName);
    QCOMPARE(ui.callsOf(QStringLiteral("beep")).size(), 1);
    // the file is left as it was
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("Name;Vorname\nMeier;Anna\n"));
}

// The rows come from the shared list of damaged files.
void TestData::damagedFileGivesError200_data()
{
    // An empty file too: it is what a full disk or a failed copy leaves, not a new competition.
    testsupport::BrokenFiles::addRows();
}

// Each damaged file replaces the competition's file before the open. The hash taken before must
// match after the refused open, and no journal or other wettkampfdaten* file may be left beside
// it.
void TestData::damagedFileGivesError200()
{
    QFETCH(testsupport::Damage, damage);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(dmData->DBNew(QStringLiteral("Kaputt"), 2024, 45422.0));
    const QString file = fx.competitionDir(QStringLiteral("Kaputt")) + WettkampfdatenFile;
    testsupport::BrokenFiles broken;
    const QString damaged = broken.from(file, damage);
    QVERIFY(QFile::remove(file));
    // The damaged copy keeps the competition's file name, so the open finds it as it would a real
    // one.
    QVERIFY(QFile::copy(damaged, file));
    const QByteArray hash = testsupport::BrokenFiles::hashOf(file);
    Prog->SetAFileName(QStringLiteral("Kaputt"));
    QVERIFY(!dmData->DBOpen(false));
    QVERIFY(!Prog->DBOpen);
    QCOMPARE(Prog->AFileName(), QString());
    // Exactly one error dialog, whatever the damage.
    QCOMPARE(taskCount(ui, Error200), 1);
    // Only bytes that may be encrypted pages ask for a password; a plain file with a damaged
    // header does not.
    QCOMPARE(ui.callsOf(QStringLiteral("password")).size(),
             damage == testsupport::Damage::RandomBytes ? 1 : 0);
    // the file is left as it was
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), hash);
    // Only the competition file itself may match wettkampfdaten*.
    QCOMPARE(QDir(fx.competitionDir(QStringLiteral("Kaputt")))
                 .entryList({QStringLiteral("wettkampfdaten*")}),
             QStringList({WettkampfdatenFile}));
    // The template folder belongs to the competition, never to the data folder beside it.
    QVERIFY(!QDir(Prog->DataDir()).exists(QStringLiteral("Formulare")));
}

// Each row is SQL run on a good generated competition before the open. The empty row selects the
// damaged index page, which is made with a byte-level helper instead.
void TestData::hostileContentGivesError200_data()
{
    // SQL run on a good competition file before it is opened
    QTest::addColumn<QString>("sql");
    // A trigger whose body runs a recursive query without end. The open must refuse the file
    // rather than let any update fire it.
    QTest::newRow("trigger")
        << "CREATE TRIGGER endlos AFTER UPDATE ON wettkampfdaten BEGIN SELECT count(*) FROM "
           "(WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT x FROM r); END";
    // A view over the participant table, which the program never creates.
    QTest::newRow("view") << "CREATE VIEW v AS SELECT Name FROM wettkampfdaten";
    // The participant table rebuilt with only two columns, so almost every column the program
    // reads is missing.
    QTest::newRow("missing column")
        << "ALTER TABLE wettkampfdaten RENAME TO alt; "
           "CREATE TABLE wettkampfdaten (Startnummer INTEGER PRIMARY KEY, Name VARCHAR(40)); "
           "INSERT INTO wettkampfdaten SELECT Startnummer, Name FROM alt; DROP TABLE alt";
    // A copy made by CREATE TABLE AS, whose columns carry other declared types and no key.
    QTest::newRow("column of another kind")
        << "ALTER TABLE wettkampfdaten RENAME TO alt; "
           "CREATE TABLE wettkampfdaten AS SELECT * FROM alt; DROP TABLE alt";
    QTest::newRow("damaged index page") << "";
}

// The file holds 300 generated participants. Its hash is taken before the open and compared after
// the refusal.
void TestData::hostileContentGivesError200()
{
    QFETCH(QString, sql);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString folder = fx.competitionDir(QStringLiteral("Fremd"));
    testsupport::GenerateCompetition(folder, 300);
    const QString file = folder + WettkampfdatenFile;
    // Empty SQL stands for the damaged index page row.
    if (sql.isEmpty()) {
        testsupport::BrokenFiles::breakClubIndexPage(file);
    } else {
        db::Connection c;
        c.open(file);
        c.exec(sql);
    }
    const QByteArray hash = testsupport::BrokenFiles::hashOf(file);
    QVERIFY(!fx.open(QStringLiteral("Fremd")));
    QVERIFY(!Prog->DBOpen);
    QCOMPARE(taskCount(ui, Error200), 1);
    // Exactly two calls, the beep and the dialog: no password prompt and no other question.
    QCOMPARE(ui.calls.size(), 2); // the beep and the dialog
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), hash);
}

// The combined flags pick the HostileSchema rows for foreign shapes, disguised definitions and
// schemas that crash the engine.
void TestData::foreignShapeGivesError200_data()
{
    testsupport::HostileSchema::addRows(testsupport::HostileSchema::Shapes
                                        | testsupport::HostileSchema::Disguises
                                        | testsupport::HostileSchema::Crashes);
}

// Each row gives the SQL, an edit of it, and the text the dialog's reason must contain.
void TestData::foreignShapeGivesError200()
{
    QFETCH(QString, sql);
    QFETCH(QString, edit);
    QFETCH(QString, named);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    // HostileSchema::write returns the path of the file it made in the competition folder.
    const QString file =
        testsupport::HostileSchema::write(fx.competitionDir(QStringLiteral("Fremd")), sql, edit);
    const QByteArray hash = testsupport::BrokenFiles::hashOf(file);
    QVERIFY(!fx.open(QStringLiteral("Fremd")));
    QVERIFY(!Prog->DBOpen);
    QCOMPARE(taskCount(ui, Error200), 1);
    const auto *call = ui.last(QStringLiteral("task"));
    QVERIFY(call);
    // the dialog names what was refused
    QVERIFY2(call->content.contains(QStringLiteral("<b>Grund:</b> "))
                 && call->content.contains(named),
             qPrintable(call->content));
    // The refused file keeps its bytes: nothing is repaired or rewritten.
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), hash);
}

void TestData::unknownTableIsLeftAlone()
{
    // A table the program never reads may be of any shape, with indexes over its columns: the
    // competition opens as it is. (An index over an expression or of the rows a condition picks
    // is refused: the engine evaluates it for each row.)
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    // The extra table has a default expression, a CHECK constraint and a collation, and its index
    // only orders plain columns with a collation and DESC. The open must accept it and read all 30
    // participants.
    const QString folder = fx.competitionDir(QStringLiteral("Notizen"));
    testsupport::GenerateCompetition(folder, 30);
    testsupport::HostileSchema::change(
        folder + WettkampfdatenFile,
        QStringLiteral(
            "CREATE TABLE Notizen (x TEXT DEFAULT (hex(zeroblob(10))) CHECK (x <> ''), y COLLATE NOCASE); "
            "CREATE INDEX ixNotiz ON Notizen (x COLLATE NOCASE, y DESC)"),
        QString());
    QVERIFY(fx.open(QStringLiteral("Notizen")));
    QCOMPARE(taskCount(ui, Error200), 0);
    QCOMPARE(dmData->tbDaten->RecordCount(), 30);
}

void TestData::unreadableRowsGiveError200()
{
    // Ten bytes flipped in the rows' headers: every page passes the page check, but ten
    // participants cannot be read. The open names the damage and the repair that helps.
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    // 2000 generated participants, of which breakRecords damages exactly 10, as its return value
    // shows.
    const QString folder = fx.competitionDir(QStringLiteral("Kaputt"));
    testsupport::GenerateCompetition(folder, 2000);
    const QString file = folder + WettkampfdatenFile;
    QCOMPARE(testsupport::BrokenFiles::breakRecords(file, 10), 10);
    const QByteArray hash = testsupport::BrokenFiles::hashOf(file);
    QVERIFY(!fx.open(QStringLiteral("Kaputt")));
    QCOMPARE(taskCount(ui, Error200), 1);
    const QString content = ui.last(QStringLiteral("task"))->content;
    // The reason must name the unreadable rows. The menu path is looked for with the escaped
    // '&gt;', so this text reaches the dialog escaped.
    QVERIFY2(content.contains(QStringLiteral(
                 "Die Tabelle wettkampfdaten enthält Zeilen, die nicht mehr gelesen werden können"))
                 && content.contains(QStringLiteral("Datei&gt;Datensicherung")),
             qPrintable(content));
    // The refused file keeps its bytes.
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), hash);
}

// Rows: the plain 1.12 file, one whose settings table lacks four later columns, and one whose keys
// have no AUTOINCREMENT.
void TestData::earlierVersionsOpen_data()
{
    QTest::addColumn<bool>("plainKeys");
    QTest::addColumn<QStringList>("settingsWithout");
    QTest::newRow("1.12") << false << QStringList();
    // POS is given with its quotes because the filter compares the start of each script line.
    QTest::newRow("1.12, settings without POS, FPOS, VD and VT")
        << false
        << QStringList{QStringLiteral("\"POS\""), QStringLiteral("FPOS"), QStringLiteral("VD"),
                       QStringLiteral("VT")};
    QTest::newRow("1.12, keys without AUTOINCREMENT") << true << QStringList();
}

void TestData::earlierVersionsOpen()
{
    QFETCH(bool, plainKeys);
    QFETCH(QStringList, settingsWithout);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString folder = fx.competitionDir(QStringLiteral("Alt"));
    // Drops every script line whose trimmed text starts with one of the names followed by a space.
    // For example, a line "VD ..." goes, while "VDT ..." stays, because after VD comes T and not a
    // space.
    writeOlderCompetition(folder, plainKeys, [&](QString script) {
        QStringList lines = script.split(QLatin1Char('\n'));
        lines.removeIf([&](const QString &line) {
            for (const QString &column : settingsWithout)
                if (line.trimmed().startsWith(column + QLatin1Char(' ')))
                    return true;
            return false;
        });
        return lines.join(QLatin1Char('\n'));
    });
    {
        db::Connection c;
        c.open(folder + WettkampfdatenFile);
        // The full settings definition has 21 columns. With four left out there must be 17, which
        // proves the edit really removed them.
        QCOMPARE(c.columns(QStringLiteral("Einstellungen")).size(), 21 - settingsWithout.size());
    }
    // the upgrade at the first open, nothing at the second
    QVERIFY(fx.open(QStringLiteral("Alt")));
    QCOMPARE(taskCount(ui, QStringLiteral("Datenbankupdate ausgeführt")), 1);
    QCOMPARE(dmData->tbDaten->RecordCount(), 2);
    dmData->DBClose();
    QVERIFY(fx.open(QStringLiteral("Alt")));
    QCOMPARE(taskCount(ui, Error200), 0);
    QCOMPARE(taskCount(ui, QStringLiteral("Datenbankupdate ausgeführt")), 1);
    QCOMPARE(Options->ReadDBString(QStringLiteral("ALT"), QStringLiteral("Notiz"), QString()),
             QStringLiteral("Altes Sportfest"));
}

// Escape is posted as a key event before a query that counts up to 500 million rows. The event is
// only queued, so it reaches the program while the statement runs. Open must throw db::Abort
// within 5 seconds without any dialog, and the connection must then still read and write.
void TestData::escapeStopsLongStatement()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    // Escape is pressed while a statement runs that would take minutes.
    QObject receiver;
    QCoreApplication::postEvent(&receiver,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    QElapsedTimer t;
    t.start();
    db::Query q(&dmData->DataBase);
    q.setSQL(QStringLiteral(
        "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r LIMIT 500000000) "
        "SELECT count(*) FROM r"));
    // db::Abort is checked by type, so an abort that turned into a different error would fail
    // here.
    QVERIFY_THROWS_EXCEPTION(db::Abort, q.Open());
    QVERIFY(t.elapsed() < 5000);
    QVERIFY(ui.calls.isEmpty());
    // the connection goes on working
    QCOMPARE(dmData->DataBase.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt(),
             0);
    // A posted row after the abort shows that writes work too, not only reads.
    dmData->tbDaten->Append();
    dmData->tbDaten->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Meier"));
    dmData->tbDaten->Post();
    QCOMPARE(dmData->DataBase.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt(),
             1);
}

// A name with no folder, and an empty name, both fail with no dialog, beep or prompt at all, and
// no folder is created for the unknown name.
void TestData::missingFolderOrNameIsSilent()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    Prog->SetAFileName(QStringLiteral("GibtEsNicht"));
    QVERIFY(!dmData->DBOpen(false));
    Prog->SetAFileName(QString());
    QVERIFY(!dmData->DBOpen(false));
    QVERIFY(ui.calls.isEmpty());
    QVERIFY(!QDir(fx.dataDir() + QStringLiteral("GibtEsNicht")).exists());
}

// An empty competition folder is treated as a new competition: the open creates both tables and
// the templates.
void TestData::folderWithoutTableIsCreated()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(QDir().mkpath(fx.competitionDir(QStringLiteral("Leer"))));
    QVERIFY(fx.open(QStringLiteral("Leer")));
    QVERIFY(dmData->DataBase.tableExists(QStringLiteral("wettkampfdaten")));
    QVERIFY(dmData->DataBase.tableExists(QStringLiteral("Einstellungen")));
    QCOMPARE(dmData->tbDaten->RecordCount(), 0);
    QVERIFY(QFile::exists(Prog->TemplateDir()
                          + QStringLiteral("Wettkampfvorbereitung/Teilnehmerliste.fr3")));
    dmData->tbDaten->Append();
    dmData->tbDaten->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Meier"));
    dmData->tbDaten->Post();
    // The first posted participant gets start number 1.
    QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger(), 1);
}

// A competition whose folder cannot be written opens read-only with a shield dialog. Edits throw,
// and a settings write neither fails the open nor reaches the file.
void TestData::readOnlyFolder()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Geschuetzt")));
    dmData->tbDaten->Append();
    dmData->tbDaten->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Meier"));
    dmData->tbDaten->Post();
    QVERIFY(dmData->DBClose());
    const QString dir = fx.competitionDir(QStringLiteral("Geschuetzt"));
    // competitionDir ends in a '/', as its joins with WettkampfdatenFile show. chopped(1) removes
    // it for chattr and the permission calls.
    WriteProtect wp(dir.chopped(1));
    if (!wp.ok)
        QSKIP("the folder cannot be write-protected here");
    // Clears the dialogs of the first open, so last("task") is the read-only notice.
    ui.clear();
    QVERIFY(fx.open(QStringLiteral("Geschuetzt")));
    QVERIFY(Prog->ReadOnly);
    QVERIFY(Prog->DBOpen);
    QCOMPARE(dmData->tbDaten->RecordCount(), 1);
    const auto *call = ui.last(QStringLiteral("task"));
    QVERIFY(call);
    QCOMPARE(call->instruction, QStringLiteral("Datenbank schreibgeschützt!"));
    QCOMPARE(call->icon, ui::Icon::Shield);
    QVERIFY(call->content.startsWith(
        QStringLiteral("<b>Die ausgewählte Datenbank ist schreibgeschützt.<br>")));
    QVERIFY(call->content.endsWith(QStringLiteral("einen anderen <i>Datenordner</i> auswählen.")));
    QVERIFY(!dmData->tbDaten->CanModify());
    QVERIFY_THROWS_EXCEPTION(db::Error, dmData->tbDaten->Edit());
    // the settings still read; writes leave the protected file alone
    QCOMPARE(
        Options->ReadDBInteger(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampfjahr"), 0),
        2024);
    // The write is accepted without error, but the year read back must still be the stored 2024.
    Options->WriteDBInteger(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampfjahr"), 1999);
    QCOMPARE(
        Options->ReadDBInteger(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampfjahr"), 0),
        2024);
    QVERIFY(dmData->DBClose());
}

// An encrypted competition: wrong, cancelled and empty entries end in error 200, the right one
// opens. The session's password is then tried first without asking. A session password of another
// competition is tried silently and, when it fails, leads to an ordinary prompt without a warning.
void TestData::encryptedDatabase()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString dir = fx.competitionDir(QStringLiteral("Geheim"));
    QVERIFY(QDir().mkpath(dir));
    // CreateCompetitionTable with a password writes the file encrypted. The raw bytes must not
    // contain the table's description.
    CreateCompetitionTable(dir, QStringLiteral("geheim"));
    QFile raw(dir + WettkampfdatenFile);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().contains("Wettkampfdaten"));
    raw.close();

    // wrong password, then cancel: the second prompt comes after a word on the first entry
    ui.answers({QStringLiteral("falsch"), QVariant()});
    QVERIFY(!fx.open(QStringLiteral("Geheim")));
    QCOMPARE(ui.callsOf(QStringLiteral("password")).size(), 2);
    QCOMPARE(taskCount(ui, Error200), 1);
    QStringList order;
    for (const testsupport::UiCall &c : ui.calls)
        if (c.kind == QLatin1String("password") || c.kind == QLatin1String("task"))
            order << (c.kind == QLatin1String("task") ? c.instruction : c.kind);
    // The wrong-password warning sits between the two prompts, so the user learns why they are
    // asked again.
    QCOMPARE(order.mid(0, 3), QStringList({"password", "Falsches Datenbankkennwort", "password"}));
    for (const testsupport::UiCall &c : ui.callsOf(QStringLiteral("task")))
        if (c.instruction == QLatin1String("Falsches Datenbankkennwort"))
            QCOMPARE(c.icon, ui::Icon::Warning);
    QCOMPARE(Prog->AFileName(), QString());
    // an empty entry
    ui.clear();
    // An empty string, as opposed to the null answer above, is an entry. It ends in exactly one
    // error 200 dialog.
    ui.answer(QString(QLatin1String("")));
    QVERIFY(!fx.open(QStringLiteral("Geheim")));
    QCOMPARE(taskCount(ui, Error200), 1);
    // the right one
    ui.clear();
    ui.answer(QStringLiteral("geheim"));
    QVERIFY(fx.open(QStringLiteral("Geheim")));
    // The accepted password is kept for the session.
    QCOMPARE(Prog->Password, QStringLiteral("geheim"));
    QCOMPARE(ui.last(QStringLiteral("password"))->password.kind, ui::PasswordKind::Database);
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
    // the session's password is tried first on the next open
    dmData->DBClose();
    ui.clear();
    QVERIFY(fx.open(QStringLiteral("Geheim")));
    QVERIFY(ui.callsOf(QStringLiteral("password")).isEmpty());
    // a session's password of another competition was nothing the user typed: no word on it
    dmData->DBClose();
    // A password from another competition is in the session. It fails silently, so the user sees
    // one prompt and no warning about a wrong entry.
    Prog->Password = QStringLiteral("anderes");
    ui.clear();
    ui.answer(QStringLiteral("geheim"));
    QVERIFY(fx.open(QStringLiteral("Geheim")));
    QCOMPARE(ui.callsOf(QStringLiteral("password")).size(), 1);
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
}

void TestData::encryptedSchemaTheEngineDiesOnGivesError200_data()
{
    testsupport::HostileSchema::addRows(testsupport::HostileSchema::Crashes);
}

// The schema is one of the crash rows, written encrypted with "geheim" over 30 participants.
void TestData::encryptedSchemaTheEngineDiesOnGivesError200()
{
    // The password fits, and the schema behind it is refused as a plain file's would be: not
    // taken for a wrong password, and asked for once.
    QFETCH(QString, sql);
    QFETCH(QString, edit);
    QFETCH(QString, named);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString file = testsupport::HostileSchema::write(
        fx.competitionDir(QStringLiteral("Geheim")), sql, edit, 30, QStringLiteral("geheim"));
    const QByteArray hash = testsupport::BrokenFiles::hashOf(file);
    // The single scripted answer also shows that the password is asked for only once.
    ui.answer(QStringLiteral("geheim"));
    QVERIFY(!fx.open(QStringLiteral("Geheim")));
    QVERIFY(!Prog->DBOpen);
    QCOMPARE(ui.callsOf(QStringLiteral("password")).size(), 1);
    QCOMPARE(taskCount(ui, QStringLiteral("Falsches Datenbankkennwort")), 0);
    QCOMPARE(taskCount(ui, Error200), 1);
    const QString content = ui.last(QStringLiteral("task"))->content;
    QVERIFY2(content.contains(QStringLiteral("<b>Grund:</b> ")) && content.contains(named),
             qPrintable(content));
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), hash);
}

void TestData::needsUpgrade_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("upgrade");
    QTest::newRow("1.12") << 1 << 12 << true;
    QTest::newRow("1.13") << 1 << 13 << false;
    QTest::newRow("1.14") << 1 << 14 << false;
    QTest::newRow("2.0") << 2 << 0 << true;
    QTest::newRow("0.20") << 0 << 20 << true;
}

void TestData::needsUpgrade()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(bool, upgrade);
    // NeedsUpgrade is static, but the data unit is set up first.
    InitDataUnit();
    QCOMPARE(TdmData::NeedsUpgrade(major, minor), upgrade);
}

// With no repair or optimize step set, a 1.12 file cannot be upgraded. The open asks for the
// upgrade once, never reports one as done, and ends in error 200.
void TestData::olderTableWithoutUpgradeSteps()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(dmData->DBNew(QStringLiteral("Alt"), 2024, 45422.0));
    setVersion(fx.competitionDir(QStringLiteral("Alt")) + WettkampfdatenFile, 1, 12);
    dmData->RepairStep = nullptr;
    dmData->OptimizeStep = nullptr;
    QVERIFY(!fx.open(QStringLiteral("Alt")));
    QCOMPARE(taskCount(ui, QStringLiteral("Datenbankupdate erforderlich")), 1);
    QCOMPARE(taskCount(ui, QStringLiteral("Datenbankupdate ausgeführt")), 0);
    QCOMPARE(taskCount(ui, Error200), 1);
}

// The repair step runs with the connection closed, and the test expects it twice before one
// optimize step. Because the step raises the file to 1.13, the next open finds nothing to upgrade
// and runs no step.
void TestData::olderTableUpgraded()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(dmData->DBNew(QStringLiteral("Alt"), 2024, 45422.0));
    const QString file = fx.competitionDir(QStringLiteral("Alt")) + WettkampfdatenFile;
    setVersion(file, 1, 12);
    QStringList steps;
    dmData->RepairStep = [&](const QString &dir) {
        QVERIFY(!dmData->DataBase.isOpen());
        steps << QStringLiteral("repair");
        // The step receives the competition folder; the test joins it with '/' and the file name.
        setVersion(dir + QStringLiteral("/") + WettkampfdatenFile, 1, 13);
    };
    dmData->OptimizeStep = [&](const QString &) { steps << QStringLiteral("optimize"); };
    QVERIFY(fx.open(QStringLiteral("Alt")));
    QCOMPARE(steps, (QStringList{QStringLiteral("repair"), QStringLiteral("repair"),
                                 QStringLiteral("optimize")}));
    QCOMPARE(taskCount(ui, QStringLiteral("Datenbankupdate erforderlich")), 1);
    QCOMPARE(taskCount(ui, QStringLiteral("Datenbankupdate ausgeführt")), 1);
    QCOMPARE(taskCount(ui, Error200), 0);
    // opened with the new version: no upgrade the next time
    dmData->DBClose();
    ui.clear();
    steps.clear();
    QVERIFY(fx.open(QStringLiteral("Alt")));
    QVERIFY(steps.isEmpty());
}

// The second repair throws. The open must fail with error 200, report no finished upgrade, and
// leave the connection closed.
void TestData::failedUpgradeShowsNo112()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(dmData->DBNew(QStringLiteral("Alt"), 2024, 45422.0));
    setVersion(fx.competitionDir(QStringLiteral("Alt")) + WettkampfdatenFile, 1, 12);
    int repairs = 0;
    dmData->RepairStep = [&](const QString &) {
        if (++repairs == 2)
            throw db::Error(QStringLiteral("Reparatur fehlgeschlagen"));
    };
    dmData->OptimizeStep = [](const QString &) {};
    QVERIFY(!fx.open(QStringLiteral("Alt")));
    // Both repair calls happened: the failure came from the second, not before it.
    QCOMPARE(repairs, 2);
    QCOMPARE(taskCount(ui, QStringLiteral("Datenbankupdate erforderlich")), 1);
    QCOMPARE(taskCount(ui, QStringLiteral("Datenbankupdate ausgeführt")), 0);
    QCOMPARE(taskCount(ui, Error200), 1);
    QVERIFY(!Prog->DBOpen);
    QVERIFY(!dmData->DataBase.isOpen());
}

// Names DBNew must refuse because they leave the data folder, name it, or are empty.
void TestData::newRefusesNamesOutsideDataFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << "../Ausserhalb";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("dot") << ".";
    QTest::newRow("dotdot") << "..";
    QTest::newRow("empty") << "";
}

// Each refused name gives the error 100 dialog naming the data folder. No competition file appears
// in the data folder, beside it or in an Ausserhalb folder.
void TestData::newRefusesNamesOutsideDataFolder()
{
    QFETCH(QString, name);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(!dmData->DBNew(name, 2024, 45422.0));
    const auto *call = ui.last(QStringLiteral("task"));
    QVERIFY(call);
    QCOMPARE(call->instruction,
             QStringLiteral("Datenbank konnte nicht angelegt werden (Fehler 100)"));
    QCOMPARE(call->icon, ui::Icon::Error);
    QVERIFY(call->content.contains(fx.dataDir()));
    QVERIFY(!QFile::exists(fx.root() + QStringLiteral("/Ausserhalb")));
    QVERIFY(!QFile::exists(fx.dataDir() + WettkampfdatenFile));
    QVERIFY(!QFile::exists(fx.root() + QStringLiteral("/") + WettkampfdatenFile));
}

void TestData::storedNameMustStayInTheDataFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent path") << "../Fremd";
    QTest::newRow("parent") << "..";
    QTest::newRow("the data folder itself") << ".";
    QTest::newRow("backslash") << "a\\b";
    QTest::newRow("link to a folder outside") << "Verweis";
}

// Prepares the outside competition, a folder literally named a\b and a link Verweis to the outside
// folder. Every stored name in the rows must then fail the open, be cleared, and leave the outside
// files read-only.
void TestData::storedNameMustStayInTheDataFolder()
{
    // The name comes from the stored settings, which anyone may have edited.
    QFETCH(QString, name);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString foreign = makeForeignFolder(fx);
    QVERIFY(!foreign.isEmpty());
    // The folder a\b exists, so the backslash row is refused for the name and not for a missing
    // folder.
    QVERIFY(QDir(fx.dataDir()).mkdir(QStringLiteral("a\\b")));
    // A symbolic link inside the data folder that leads to the competition outside.
    QVERIFY(QFile::link(foreign, fx.dataDir() + QStringLiteral("Verweis")));
    ui.clear();
    Prog->SetAFileName(name);
    QVERIFY(!dmData->DBOpen(false));
    QVERIFY(!Prog->DBOpen);
    QCOMPARE(Prog->AFileName(), QString()); // never stored back
    QVERIFY(!ownerMayWrite(foreign + QStringLiteral("/passwd")));
    QVERIFY(!ownerMayWrite(foreign + QLatin1Char('/') + WettkampfdatenFile));
    QVERIFY(!QFile::exists(fx.dataDir() + WettkampfdatenFile));
    QVERIFY(!QFile::exists(fx.dataDir() + QStringLiteral("a\\b/") + WettkampfdatenFile));
}

// The competition's own file is made read-only, and the open must make it writable again rather
// than open read-only. Links and a second name inside the folder point outside, and the outside
// files must stay read-only.
void TestData::writableRepairStaysInTheCompetition()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString foreign = makeForeignFolder(fx);
    QVERIFY(!foreign.isEmpty());
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    QVERIFY(dmData->DBClose());
    const QString dir = fx.competitionDir(QStringLiteral("Sportfest"));
    const QString own = dir + WettkampfdatenFile;
    // Only the owner and user read bits, so ownerMayWrite(own) is false until the open changes it.
    QVERIFY(QFile::setPermissions(own, QFileDevice::ReadOwner | QFileDevice::ReadUser));
    // Links and a second name of a file outside must not carry the repair out of the folder.
    QVERIFY(QFile::link(foreign + QStringLiteral("/passwd"),
                        dir + QStringLiteral("Formulare/fremd.fr3")));
    QVERIFY(QFile::link(foreign, dir + QStringLiteral("Archiv")));
    QVERIFY(QFile::link(foreign + QStringLiteral("/passwd"), dir + QStringLiteral("verweis.dat")));
    // A hard link shares the outside file's inode, so a permission change through zweitname.dat
    // would change the outside file itself.
    QVERIFY(::link(QFile::encodeName(foreign + QLatin1Char('/') + WettkampfdatenFile).constData(),
                   QFile::encodeName(dir + QStringLiteral("zweitname.dat")).constData())
            == 0);
    QVERIFY(fx.open(QStringLiteral("Sportfest")));
    QVERIFY(!Prog->ReadOnly);
    QVERIFY(ownerMayWrite(own));
    QVERIFY(!ownerMayWrite(foreign + QStringLiteral("/passwd")));
    QVERIFY(!ownerMayWrite(foreign + QLatin1Char('/') + WettkampfdatenFile));
}

// The sample competition writes wettkampf.ini and a database with exactly two settings rows.
// Writing it a second time replaces the first.
void TestData::sampleCompetition()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(dmData->DBCreateMusterdaten());
    const QString dir = fx.competitionDir(QStringLiteral("Musterdaten"));
    QVERIFY(QFile::exists(dir + QStringLiteral("wettkampf.ini")));
    {
        db::Connection c;
        c.open(dir + WettkampfdatenFile);
        // the one setting the ages of the sample depend on, and the note that its points are
        // still to be computed; the rest comes from wettkampf.ini
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Einstellungen")).toInt(), 2);
        // The year the sample's ages depend on.
        QCOMPARE(
            c.scalar(QStringLiteral("SELECT VI FROM Einstellungen WHERE Kategorie = 'WETTKAMPF' "
                                    "AND Name = 'Wettkampfjahr'"))
                .toInt(),
            2025);
        QVERIFY(c.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt() >= 40);
        QVERIFY(c.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE DWeit_W > 0"))
                    .toInt()
                > 20);
    }
    // writing it again replaces it
    QVERIFY(dmData->DBCreateMusterdaten());
    QVERIFY(fx.open(QStringLiteral("Musterdaten")));
    // After the second run there are exactly 42 participants, so it replaced the first rather than
    // adding to it.
    QCOMPARE(dmData->tbDaten->RecordCount(), 42);
    QVERIFY(dmData->DataBase.tableExists(QStringLiteral("Einstellungen")));
    QVERIFY(QFile::exists(Prog->TemplateDir()
                          + QStringLiteral("Wettkampfvorbereitung/Meldeliste.fr3")));
    // Sorting by name and reading the first row checks that the name index exists and the combined
    // name is filled.
    dmData->tbDaten->SetIndexName(QStringLiteral("ixName"));
    dmData->tbDaten->First();
    QVERIFY(!dmData->tbDaten->FieldByName(QStringLiteral("NameVorname")).AsString().isEmpty());
}

// How old the work file found beside the sample is, and whether a new sample is created. A
// two-hour-old file is taken as left behind; a five-minute-old one as another workstation's
// current run.
void TestData::sampleCompetitionLeavesAnotherRunsWorkFile_data()
{
    QTest::addColumn<int>("minutes"); // age of the work file found beside the sample
    QTest::addColumn<bool>("created");
    QTest::newRow("left by a killed run two hours ago") << 120 << true;
    QTest::newRow("another PC writing it now") << 5 << false;
}

void TestData::sampleCompetitionLeavesAnotherRunsWorkFile()
{
    QFETCH(int, minutes);
    QFETCH(bool, created);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString folder = fx.competitionDir(QStringLiteral("Musterdaten"));
    QVERIFY(QDir().mkpath(folder));
    const QString work = folder + WettkampfdatenFile + QStringLiteral(".neu");
    // Both the work file and its journal get the age, so both are judged the same way.
    for (const QString &f : {work, work + QStringLiteral("-journal")}) {
        QFile w(f);
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write("halb");
        QVERIFY(w.flush());
        QVERIFY(w.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutes),
                              QFileDevice::FileModificationTime));
    }
    // When a sample is created, both leftovers are gone. Otherwise they keep their content and the
    // dialog names the other workstation.
    QCOMPARE(dmData->DBCreateMusterdaten(), created);
    QCOMPARE(QFile::exists(folder + WettkampfdatenFile), created);
    for (const QString &f : {work, work + QStringLiteral("-journal")}) {
        QFile w(f);
        if (created) {
            QVERIFY(!w.exists());
        } else {
            // the other PC's file is untouched, and the user learns why nothing was created
            QVERIFY(w.open(QIODevice::ReadOnly));
            QCOMPARE(w.readAll(), QByteArray("halb"));
        }
    }
    if (!created)
        QVERIFY(ui.last(QStringLiteral("task"))
                    ->content.contains(QStringLiteral("anderen Arbeitsplatz")));
}

namespace {

// The names unlinked from a folder while the watch lives. A file renamed over another is not
// among them: the name never stops naming a complete file.
class UnlinkWatch {
public:
    // The watch is non-blocking and reports only deletions in the folder. watching stays false if
    // either inotify call fails.
    explicit UnlinkWatch(const QString &folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        m_watching =
            m_fd >= 0
            && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_DELETE) >= 0;
    }
    ~UnlinkWatch() { ::close(m_fd); }
    bool watching() const { return m_watching; }
    UnlinkWatch(const UnlinkWatch &) = delete;
    UnlinkWatch &operator=(const UnlinkWatch &) = delete;
    // Reads every queued event until read returns nothing more; non-blocking, it returns at once
    // when the queue is empty. Each event is a header followed by len bytes of name, so at
    // advances by both.
    QStringList unlinked() const
    {
        QStringList names;
        alignas(inotify_event) char buf[4096];
        for (ssize_t got; (got = ::read(m_fd, buf, sizeof buf)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buf + at);
                if (e->len > 0)
                    names << QFile::decodeName(e->name);
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
        return names;
    }

private:
    int m_fd;
    bool m_watching = false;
};

} // namespace

// The sample is emptied first, so 42 rows afterwards show the new file was put in place. The watch
// then proves the name was never unlinked during the replacement.
void TestData::sampleCompetitionIsNeverMissing()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(dmData->DBCreateMusterdaten());
    const QString folder = fx.competitionDir(QStringLiteral("Musterdaten"));
    {
        db::Connection c;
        c.open(folder + WettkampfdatenFile);
        c.exec(QStringLiteral("DELETE FROM wettkampfdaten"));
    }
    // A run that ends between taking the old file away and putting the new one in place (a
    // crash, a pulled plug, a failed rename) would leave the folder without any sample.
    const UnlinkWatch watch(folder);
    QVERIFY(watch.watching());
    QVERIFY(dmData->DBCreateMusterdaten());
    QVERIFY(!watch.unlinked().contains(WettkampfdatenFile));
    db::Connection c;
    c.open(folder + WettkampfdatenFile);
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt(), 42);
}

// A file where the sample folder would go makes creation fail. There is exactly one error dialog
// that names the problem and the data folder, and a beep.
void TestData::failedSampleCompetitionIsReported()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    // A file where the folder belongs: nothing can be written.
    QFile blocker(fx.dataDir() + QStringLiteral("Musterdaten"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(!dmData->DBCreateMusterdaten());
    QCOMPARE(ui.callsOf(QStringLiteral("task")).size(), 1);
    const auto *call = ui.last(QStringLiteral("task"));
    QCOMPARE(call->instruction, QStringLiteral("Die Musterdaten konnten nicht angelegt werden"));
    QCOMPARE(call->icon, ui::Icon::Error);
    QVERIFY(call->content.contains(QStringLiteral("kann nicht angelegt werden")));
    QVERIFY(call->content.contains(fx.dataDir()));
    QVERIFY(ui.last(QStringLiteral("beep")));
}

// The settings loader throws. The open must fail with that error as the dialog's content, and the
// close path must not save the defaults over the stored settings. With a working loader, one open
// and close saves exactly once.
void TestData::unreadSettingsAreNotSavedOver()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(dmData->DBNew(QStringLiteral("S"), 2024, 45422.0));
    int saved = 0;
    dmData->LoadDBOptions = [] {
        throw db::Error(QStringLiteral("Die Tabelle Einstellungen ist beschädigt."));
    };
    // Counts saves instead of writing, so the test sees whether a save was tried.
    dmData->SaveDBOptions = [&saved] { ++saved; };
    // Without its settings the competition does not open; the user learns why.
    QVERIFY(!fx.open(QStringLiteral("S")));
    QVERIFY(!Prog->DBOpen);
    QCOMPARE(Prog->AFileName(), QString());
    const auto *call = ui.last(QStringLiteral("task"));
    QVERIFY(call);
    QCOMPARE(call->instruction,
             QStringLiteral("Die Einstellungen des Wettkampfs konnten nicht gelesen werden"));
    QCOMPARE(call->content, QStringLiteral("Die Tabelle Einstellungen ist beschädigt."));
    // Nothing was written over the stored settings.
    QCOMPARE(saved, 0);
    dmData->LoadDBOptions = [] {};
    QVERIFY(fx.open(QStringLiteral("S")));
    QVERIFY(dmData->DBClose());
    QCOMPARE(saved, 1);
}

// Whether the user answers Yes to the lock question after the lock has ended, or No.
void TestData::lockedSettingsAskAndNeverOpenWithDefaults_data()
{
    QTest::addColumn<bool>("retry");
    QTest::newRow("Ja: the lock has passed") << true;
    QTest::newRow("Nein") << false;
}

// Another connection holds an exclusive lock while the settings are read. The user is asked once;
// Yes retries after the lock ends and opens with the stored values, and No leaves the competition
// closed. Either way the stored settings stay whole.
void TestData::lockedSettingsAskAndNeverOpenWithDefaults()
{
    QFETCH(bool, retry);
    LockUi ui;
    testsupport::DataFixture fx;
    InitializeCompetitionModel();
    // Finalises the competition model on every way out of the test, including an early return from
    // a failed QVERIFY.
    struct Done {
        ~Done() { FinalizeCompetitionModel(); }
    } done;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    // Stores two values through a close, then clears them in memory, so the values seen later can
    // only have come from the file.
    Competition->Bezeichnung = QStringLiteral("Kreissportfest");
    Competition->VAName = QStringLiteral("TSV Musterstadt");
    QVERIFY(dmData->DBClose());
    Competition->Bezeichnung.clear();
    Competition->VAName.clear();

    // A second PC writes for longer than the busy timeout just while the settings are read.
    db::Connection other;
    other.open(dmData->DBFile());
    const auto load = dmData->LoadDBOptions;
    bool locked = false;
    // Only the first load shortens the busy timeout to 50 ms and takes the exclusive lock, so that
    // read fails. The retry calls only the original loader.
    dmData->LoadDBOptions = [&] {
        if (!locked) {
            locked = true;
            sqlite3_busy_timeout(dmData->DataBase.handle(), 50);
            other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        }
        load();
    };
    // On Yes the lock ends before the answer, so the retry reads. On No it is held until after the
    // open has failed.
    ui.beforeAnswer = [&] {
        if (retry)
            other.exec(QStringLiteral("COMMIT"));
    };
    ui.answer(retry ? ui::ResultYes : ui::ResultNo);
    // The open succeeds exactly when the user retried.
    QCOMPARE(fx.open(QStringLiteral("S")), retry);
    const auto *question = ui.last(QStringLiteral("task"));
    QVERIFY(question);
    QCOMPARE(question->content,
             QStringLiteral("Datenbankfehler:\nDie Tabelle ist zur Zeit gesperrt. "
                            "Möchten Sie es erneut versuchen."));
    // One task dialog only: no error 200 follows the lock question.
    QCOMPARE(ui.callsOf(QStringLiteral("task")).size(), 1);
    if (retry) {
        QCOMPARE(Competition->Bezeichnung, QStringLiteral("Kreissportfest"));
        QVERIFY(dmData->DBClose());
    } else {
        QVERIFY(!Prog->DBOpen);
        other.exec(QStringLiteral("COMMIT"));
    }
    // The stored settings are whole either way.
    dmData->LoadDBOptions = load;
    Competition->Bezeichnung.clear();
    QVERIFY(fx.open(QStringLiteral("S")));
    QCOMPARE(Competition->Bezeichnung, QStringLiteral("Kreissportfest"));
    QCOMPARE(Competition->VAName, QStringLiteral("TSV Musterstadt"));
}

// A pending append is posted by the BeforeClose hook. The close keeps the row, and the reopen
// finds one participant.
void TestData::closeKeepsPendingEdit()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    // the row rules post a pending edit before the table closes
    dmData->tbDaten->BeforeClose = [](db::Table &t) { t.CheckBrowseMode(); };
    dmData->tbDaten->Append();
    dmData->tbDaten->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Meier"));
    QVERIFY(dmData->DBClose());
    QVERIFY(fx.open(QStringLiteral("S")));
    QCOMPARE(dmData->tbDaten->RecordCount(), 1);
}

namespace {

// Another instance's save of one setting, as its close writes it.
void storeAsOtherInstance(const QString &file, const QString &kategorie, const QString &name,
                          const QString &column, const QVariant &value)
{
    // VI holds integers and is stored with type 1, as in newAndOpen's year; other columns are
    // stored with type 0. The existing row is updated, and when there is none a row is inserted.
    const int typ = column == u"VI" ? 1 : 0;
    db::Connection other;
    other.open(file);
    const QString where = QStringLiteral(" WHERE Kategorie = ? AND Name = ?");
    if (other
            .scalar(QStringLiteral("SELECT count(*) FROM Einstellungen") + where, {kategorie, name})
            .toInt()
        > 0)
        other.scalar(QStringLiteral("UPDATE Einstellungen SET Typ = ?, %1 = ?").arg(column) + where,
                     {typ, value, kategorie, name});
    else
        other.scalar(QStringLiteral(
                         "INSERT INTO Einstellungen (Kategorie, Name, Typ, %1) VALUES (?, ?, ?, ?)")
                         .arg(column),
                     {kategorie, name, typ, value});
}

// Returns every value of the column for the pair, so a duplicated setting would show as two
// entries.
QVariantList storedValues(const QString &file, const QString &kategorie, const QString &name,
                          const QString &column)
{
    db::Connection c;
    c.open(file);
    QVariantList values;
    db::Statement st(c,
                     QStringLiteral("SELECT %1 FROM Einstellungen WHERE Kategorie = ? AND Name = ?")
                         .arg(column));
    st.bind(1, kategorie);
    st.bind(2, name);
    while (st.step())
        values.append(st.column(0));
    return values;
}

// Reads the entry itself, not what a link points to, and returns its permission bits in octal. For
// example, mode 0100600 gives "600". It returns "?" when lstat fails.
QString modeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("?");
    return QString::number(st.st_mode & 07777, 8);
}

// Every folder and file below root with its mode bits, as "path: mode" lines.
QStringList modesBelow(const QString &root)
{
    // The root comes first as ".", then every entry below it relative to the root, hidden and
    // system entries included.
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    lines << QStringLiteral(".: ") + modeOf(root);
    while (it.hasNext()) {
        const QString path = it.next();
        lines << QDir(root).relativeFilePath(path) + QStringLiteral(": ") + modeOf(path);
    }
    return lines;
}

// Whether group or others have any right on path (never through a link).
bool openToOthers(const QString &path)
{
    // Any bit in 077, that is for group or others. An entry lstat cannot read counts as not open.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 077) != 0;
}

// Notes every file that appears in a folder while a job runs, with what its mode was at that
// moment (looked at from a thread of its own): a work file that is narrowed only when complete
// is open to others all the while the pupils' data goes in.
class CreationWatch {
public:
    // A thread polls every 5 ms for creations and reads each new file's mode at the moment it sees
    // it, so a file narrowed only later is still caught as open. The list is guarded by a mutex
    // and read by stop().
    explicit CreationWatch(const QString &folder) : m_folder(folder)
    {
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CREATE);
        m_thread = std::thread([this] {
            alignas(inotify_event) char buf[4096];
            while (!m_stop) {
                pollfd p{m_fd, POLLIN, 0};
                if (::poll(&p, 1, 5) <= 0)
                    continue;
                const ssize_t got = ::read(m_fd, buf, sizeof buf);
                for (ssize_t at = 0; at < got;) {
                    const auto *e = reinterpret_cast<const inotify_event *>(buf + at);
                    if (e->len > 0) {
                        const QString name = QFile::decodeName(e->name);
                        const QString line = name
                                             + (openToOthers(m_folder + QLatin1Char('/') + name)
                                                    ? QStringLiteral(": open")
                                                    : QStringLiteral(": private"));
                        const std::lock_guard<std::mutex> lock(m_mutex);
                        m_seen << line;
                    }
                    at += ssize_t(sizeof(inotify_event) + e->len);
                }
            }
        });
    }
    ~CreationWatch() { stop(); }
    // Every file seen, as "name: open" or "name: private".
    QStringList stop()
    {
        // Joins and closes only once. The destructor's later call, after an explicit stop, just
        // returns the list.
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
            ::close(m_fd);
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

private:
    QString m_folder;
    int m_fd = -1;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    QStringList m_seen;
    std::thread m_thread;
};

} // namespace

// Settings another instance changes while this one has the competition open. PWAdmin appears
// twice: once changed from a stored value, once stored for the first time.
void TestData::closeKeepsAnotherUsersSettings_data()
{
    QTest::addColumn<QString>("kategorie");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("theirs");
    QTest::addColumn<bool>("storedBefore");
    QTest::newRow("Bezeichnung") << "WETTKAMPF"
                                 << "Bezeichnung"
                                 << "VS" << QVariant("Kreissportfest") << true;
    QTest::newRow("Punkteberechnung1") << "WETTKAMPF"
                                       << "Punkteberechnung1"
                                       << "VI" << QVariant(3) << true;
    QTest::newRow("ZuordnungWK") << "WETTKAMPF"
                                 << "ZuordnungWK"
                                 << "VI" << QVariant(4) << true;
    QTest::newRow("PWAdmin geändert") << "DATEI"
                                      << "PWAdmin"
                                      << "VS" << QVariant("chef") << true;
    QTest::newRow("PWAdmin neu gesetzt") << "DATEI"
                                         << "PWAdmin"
                                         << "VS" << QVariant("chef") << false;
    QTest::newRow("Sortierung") << "DATEI"
                                << "DBIndex"
                                << "VS" << QVariant("ixRiege") << true;
}

// Another instance writes one setting after this instance opened. This instance's close must keep
// their value as the single stored row, and still store its own change, the import file.
void TestData::closeKeepsAnotherUsersSettings()
{
    QFETCH(QString, kategorie);
    QFETCH(QString, name);
    QFETCH(QString, column);
    QFETCH(QVariant, theirs);
    QFETCH(bool, storedBefore);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    InitializeCompetitionModel();
    struct Done {
        ~Done() { FinalizeCompetitionModel(); }
    } done;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    if (storedBefore) {
        // The first close stores every setting; this instance then opens the competition again.
        QVERIFY(dmData->DBClose());
        QVERIFY(fx.open(QStringLiteral("S")));
    }
    // With storedBefore false, the setting has no row yet, so the other instance inserts it.
    QCOMPARE(storedValues(dmData->DBFile(), kategorie, name, column).size(), storedBefore ? 1 : 0);
    // This instance changes something else of its own.
    LastImportFile = QStringLiteral("/tmp/teilnehmer.dbf");
    // Another instance changes the setting and closes; then this instance closes.
    storeAsOtherInstance(dmData->DBFile(), kategorie, name, column, theirs);
    const QString file = dmData->DBFile();
    QVERIFY(dmData->DBClose());
    QCOMPARE(storedValues(file, kategorie, name, column), QVariantList{theirs});
    QCOMPARE(storedValues(file, QStringLiteral("DATEI"), QStringLiteral("Importdatei"),
                          QStringLiteral("VS")),
             QVariantList{LastImportFile});
    LastImportFile.clear();
}

// Both instances change Bezeichnung, and only the other changes Veranstalter. After this
// instance's later close, its Bezeichnung is stored and the other's Veranstalter remains.
void TestData::bothChangedTheLaterCloseWins()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    InitializeCompetitionModel();
    struct Done {
        ~Done() { FinalizeCompetitionModel(); }
    } done;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    QVERIFY(dmData->DBClose());
    QVERIFY(fx.open(QStringLiteral("S")));
    const QString file = dmData->DBFile();
    storeAsOtherInstance(file, QStringLiteral("WETTKAMPF"), QStringLiteral("Bezeichnung"),
                         QStringLiteral("VS"), QStringLiteral("Ihr Sportfest"));
    storeAsOtherInstance(file, QStringLiteral("WETTKAMPF"), QStringLiteral("Veranstalter"),
                         QStringLiteral("VS"), QStringLiteral("TSV Lahr"));
    Competition->Bezeichnung = QStringLiteral("Unser Sportfest");
    QVERIFY(dmData->DBClose());
    QCOMPARE(storedValues(file, QStringLiteral("WETTKAMPF"), QStringLiteral("Bezeichnung"),
                          QStringLiteral("VS")),
             QVariantList{QStringLiteral("Unser Sportfest")});
    QCOMPARE(storedValues(file, QStringLiteral("WETTKAMPF"), QStringLiteral("Veranstalter"),
                          QStringLiteral("VS")),
             QVariantList{QStringLiteral("TSV Lahr")});
}

// With umask 022, which would give 755 folders and 644 files, everything the program makes in its
// standard data folder must be 700 or 600. That covers competitions, templates, the sample,
// backups, restores, archive work files and the password change's work file, including an older
// folder that was left open to others.
void TestData::ownFoldersArePrivate()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    // The standard data folder, as the first start makes it; an older one was open to all.
    const QString standard = Prog->DefaultDataDir();
    QDir(standard).removeRecursively();
    QVERIFY(QDir().mkpath(standard + QStringLiteral("Alt")));
    // The folder a first start of an older version left readable by others.
    QFile::setPermissions(standard, QFile::permissions(standard) | QFileDevice::ReadOther
                                        | QFileDevice::ExeOther);
    QFile::setPermissions(standard + QStringLiteral("Alt"),
                          QFile::permissions(standard) | QFileDevice::ReadOther);
    Prog->SetDataDir(standard);
    ::umask(022);
    // A new competition with its templates, settings and engine backup, an older one opened again.
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    QVERIFY(dmData->DBClose());
    QVERIFY(fx.open(QStringLiteral("Sportfest")));
    QVERIFY(dmData->DataBaseBackup());
    QVERIFY(dmData->DBCreateMusterdaten());
    QVERIFY(dmData->DBNew(QStringLiteral("Alt"), 2024, 45422.0));
    QVERIFY(fx.open(QStringLiteral("Alt")));
    QVERIFY(dmData->DBClose());
    // CreateZipBackup's result must equal the number of files in the competition folder and in its
    // two template folders.
    QCOMPARE(CreateZipBackup(standard + QStringLiteral("_Backup/PM_Sportfest.zip"), standard,
                             QStringLiteral("Sportfest"), {QStringLiteral("*.*")},
                             QStringLiteral("VLK Pistomatikum"), {}),
             int(QDir(standard + QStringLiteral("Sportfest")).entryList(QDir::Files).size()
                 + QDir(standard + QStringLiteral("Sportfest/Formulare/Urkunden"))
                       .entryList(QDir::Files)
                       .size()
                 + QDir(standard + QStringLiteral("Sportfest/Formulare/Wettkampfvorbereitung"))
                       .entryList(QDir::Files)
                       .size()));
    for (const QString &made :
         {QStringLiteral("Sportfest/wettkampfdaten.dat"),
          QStringLiteral("Sportfest/Formulare/Urkunden"),
          QStringLiteral("Musterdaten/wettkampf.ini"), QStringLiteral("Alt/wettkampfdaten.dat")})
        QVERIFY2(QFileInfo::exists(standard + made), qPrintable(made));
    // Exactly two files in _Backup at this point, the zip among them.
    QCOMPARE(QDir(standard + QStringLiteral("_Backup")).entryList(QDir::Files).size(), 2);

    // While the jobs run. libzip's work file beside a backup, in a backup folder an older
    // version left open to all:
    const QString backups = standard + QStringLiteral("_Backup");
    QVERIFY(QFile::setPermissions(backups, QFile::permissions(backups) | QFileDevice::ReadOther
                                               | QFileDevice::ExeOther));
    QStringList exposed;
    archive::Callbacks watchWork;
    // During the next backup, notes every archive work file open to others while its folder is
    // open too, each name once.
    watchWork.progress = [&](int, int) {
        for (const QFileInfo &work : QDir(backups).entryInfoList(
                 {QStringLiteral("PM_Erneut.zip.*")}, QDir::Files | QDir::Hidden))
            if (openToOthers(work.absoluteFilePath()) && openToOthers(backups)
                && !exposed.contains(work.fileName()))
                exposed << work.fileName();
    };
    QVERIFY(CreateZipBackup(backups + QStringLiteral("/PM_Erneut.zip"), standard,
                            QStringLiteral("Sportfest"), {QStringLiteral("*.*")},
                            QStringLiteral("VLK Pistomatikum"), watchWork)
            > 0);
    // a restore that brings a competition folder back whole, with the folders below it
    QVERIFY(QDir(standard + QStringLiteral("Sportfest")).removeRecursively());
    // The competition is removed first, so the restore has to create its folders again.
    QVERIFY(
        RestoreZipBackup(archive::ZipReader(backups + QStringLiteral("/PM_Erneut.zip")), standard)
        > 0);
    archive::waitForRemovals();
    QVERIFY(QFileInfo(standard + QStringLiteral("Sportfest/Formulare/Urkunden")).isDir());
    // and an archive whose new folder holds only an empty folder, which no file narrows
    const QString folders = testsupport::writeZip(backups + QStringLiteral("/Ordner.zip"),
                                                  {{"Sportfest/Ablage/Leer/", QByteArray()}});
    QCOMPARE(archive::ZipReader(folders).extractAll(standard), 0);
    archive::waitForRemovals();
    QVERIFY(QFileInfo(standard + QStringLiteral("Sportfest/Ablage/Leer")).isDir());
    // Every entry below the restored competition must be 700 or 600.
    for (const QString &line : modesBelow(standard + QStringLiteral("Sportfest")))
        if (!line.endsWith(QStringLiteral(": 700")) && !line.endsWith(QStringLiteral(": 600")))
            exposed << QStringLiteral("Sportfest/") + line;
    QVERIFY(QFile::remove(folders));
    // the work file of a password change, which the repair writes the same way
    QVERIFY(fx.open(QStringLiteral("Sportfest")));
    {
        // Watches the competition folder while the password changes. The work file
        // wettkampfdaten.dat.neu must be seen, and it counts only if it was private when it
        // appeared.
        CreationWatch watch(standard + QStringLiteral("Sportfest"));
        QVERIFY(dmData->DBSetPassword(QStringLiteral("geheim")));
        const QStringList seen = watch.stop();
        QVERIFY(seen.contains(WettkampfdatenFile + QStringLiteral(".neu: private"))
                || seen.contains(WettkampfdatenFile + QStringLiteral(".neu: open")));
        for (const QString &line : seen)
            if (line.endsWith(QStringLiteral(": open")))
                exposed << line;
    }
    QVERIFY(dmData->DBClose());
    QVERIFY2(exposed.isEmpty(), qPrintable(exposed.join(QStringLiteral(", "))));

    // The same rule over the whole standard folder after all the jobs.
    QStringList wrong;
    for (const QString &line : modesBelow(standard)) {
        const QString path = line.section(QStringLiteral(": "), 0, 0);
        const bool folder = QFileInfo(standard + path).isDir();
        if (!line.endsWith(folder ? QStringLiteral(": 700") : QStringLiteral(": 600")))
            wrong << line;
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    QDir(standard).removeRecursively();
}

// A folder the user chose keeps what umask 022 gives: 755 for folders and 644 for files, through a
// new competition, the engine backup and a zip backup.
void TestData::chosenFolderKeepsItsPermissions()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    // A folder the user chose (a shared folder under the home folder): sharing is the point.
    const QString chosen = QDir::homePath() + QStringLiteral("/Schule/Sport/");
    QDir(chosen).removeRecursively();
    QVERIFY(QDir().mkpath(chosen));
    Prog->SetDataDir(chosen);
    ::umask(022);
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    QVERIFY(dmData->DBClose());
    QVERIFY(dmData->DataBaseBackup());
    QVERIFY(CreateZipBackup(chosen + QStringLiteral("PM_Sportfest.zip"), chosen,
                            QStringLiteral("Sportfest"), {QStringLiteral("*.*")},
                            QStringLiteral("VLK Pistomatikum"), {})
            > 0);
    for (const QString &line : modesBelow(chosen)) {
        const QString path = line.section(QStringLiteral(": "), 0, 0);
        const bool folder = QFileInfo(chosen + path).isDir();
        QVERIFY2(line.endsWith(folder ? QStringLiteral(": 755") : QStringLiteral(": 644")),
                 qPrintable(line));
    }
    QDir(chosen).removeRecursively();
}

PISTO_TEST_MAIN(TestData)
#include "test_data.moc"
