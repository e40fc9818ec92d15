// Table maintenance: the upgrade of an older participant table, the database password, the
// engine backup and its restore, emptying, optimising and deleting a competition.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/FileProbe.h"
#include "platform/db/Statement.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/BrokenFiles.h"
#include "support/Clock.h"
#include "support/CompetitionGenerator.h"
#include "support/DataFixture.h"
#include "support/FailingWriter.h"
#include "support/HostileSchema.h"
#include "support/ScriptedUi.h"
#include "support/SmallDisk.h"
#include "support/TestMain.h"
#include "support/ZipFiles.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cstdio>

namespace {

// Instructions of the task dialogs these tests count: an upgrade shows the first and then the
// second, once each.
const QString Upgrade111 = QStringLiteral("Datenbankupdate erforderlich");
const QString Upgrade112 = QStringLiteral("Datenbankupdate ausgeführt");
const QString Error200 = QStringLiteral("Datenbank konnte nicht geöffnet werden (Fehler 200)");
const QString NoUsableBackup =
    QStringLiteral("Die ausgewählte Datensicherung enthält keine verwendbaren Daten");
const QString RestoreQuestion = QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen?");

// Counts task dialogs with exactly this instruction, so a test can demand one, none or a given
// number of them.
int taskCount(const testsupport::ScriptedUi &ui, const QString &instruction)
{
    int n = 0;
    for (const auto &c : ui.callsOf(QStringLiteral("task")))
        if (c.instruction == instruction)
            ++n;
    return n;
}

// Instructions of all message dialogs, in the order they were shown.
QStringList messages(const testsupport::ScriptedUi &ui)
{
    QStringList l;
    for (const auto &c : ui.callsOf(QStringLiteral("message")))
        l << c.instruction;
    return l;
}

// The file name is appended without a separator, as competitionDir() supplies one.
QString fileOf(const testsupport::DataFixture &fx, const QString &name)
{
    return fx.competitionDir(name) + WettkampfdatenFile;
}

// Start number -> name of every participant, read straight from the file.
QMap<int, QString> participants(const QString &file, const QString &key = QString())
{
    // Opened read-only with create off, so reading does not make a file. The key opens an
    // encrypted one.
    db::Connection c;
    db::OpenOptions o;
    o.readOnly = true;
    o.create = false;
    o.key = key;
    c.open(file, o);
    QMap<int, QString> rows;
    db::Statement st(c, QStringLiteral("SELECT Startnummer, Name FROM wettkampfdaten"));
    while (st.step())
        rows.insert(st.column(0).toInt(), st.column(1).toString());
    return rows;
}

void insertParticipants(const QString &file, const QString &key,
                        const QList<QPair<int, QString>> &rows)
{
    // All rows go in one transaction with explicit start numbers, which also moves the
    // AUTOINCREMENT counter up to the highest number given.
    db::Connection c;
    db::OpenOptions o;
    o.key = key;
    c.open(file, o);
    db::Transaction tr(c);
    for (const auto &r : rows)
        c.scalar(QStringLiteral("INSERT INTO wettkampfdaten (Startnummer, Name) VALUES (?, ?)"),
                 {r.first, r.second});
    tr.commit();
}

// The participant columns of an older version of the program (1.12): without the attempts, the
// 30 m and climbing columns and the relay members' names, the steeplechase in seconds as Float.
QVector<db::FieldDef> olderColumns()
{
    // The size test picks out the relay members' columns: N1Name has six characters and is
    // dropped, while Name, with four, also starts with N and ends with Name but stays. D2000mHi_W
    // stays, with its type changed to Float.
    QVector<db::FieldDef> cols;
    for (db::FieldDef f : WettkampfdatenColumns()) {
        const QString n = f.name;
        if (n.endsWith(QLatin1String("_V")) || n.startsWith(QLatin1String("D30m_"))
            || n.startsWith(QLatin1String("DKlettern_")) || n.startsWith(QLatin1String("D4x25m_"))
            || (n.size() == 6 && n.startsWith(QLatin1Char('N'))
                && n.endsWith(QLatin1String("Name"))))
            continue;
        if (n == u"D2000mHi_W")
            f.type = db::FieldType::Float;
        cols << f;
    }
    return cols;
}

// A participant table as an older version of the program made it (1.12). Start numbers 1, 2, 5
// and 7, the last one deleted again.
void writeOlderTable(const QString &folder, const QString &key = QString())
{
    QDir().mkpath(folder);
    const QVector<db::FieldDef> cols = olderColumns();
    const QString file = folder + QLatin1Char('/') + WettkampfdatenFile;
    {
        // The table is made inside its own block so this connection is closed before
        // insertParticipants opens the file again.
        db::Connection c;
        db::OpenOptions o;
        o.key = key;
        c.open(file, o);
        db::TableMeta meta;
        meta.description = QStringLiteral("Wettkampfdaten");
        meta.majorVersion = 1;
        meta.minorVersion = 12;
        c.createTable(WettkampfdatenTable, cols, WettkampfdatenIndexes(), meta);
    }
    insertParticipants(file, key,
                       {{1, QStringLiteral("Müller")},
                        {2, QStringLiteral("Özdemir")},
                        {5, QStringLiteral("Schmidt")},
                        {7, QStringLiteral("Weg")}});
    db::Connection c;
    db::OpenOptions o;
    o.key = key;
    c.open(file, o);
    // Row 1 holds 425.25 and row 2 holds 0.005 as plain numbers; after the upgrade the first must
    // read 425.25 / 86400 and the second stay unchanged.
    c.exec(QStringLiteral("UPDATE wettkampfdaten SET D2000mHi_W = 425.25 WHERE Startnummer = 1"));
    c.exec(QStringLiteral("UPDATE wettkampfdaten SET D2000mHi_W = 0.005 WHERE Startnummer = 2"));
    // Deleting 7 after inserting it leaves the counter at 7, so the next participant gets 8 and
    // not 6.
    c.exec(QStringLiteral("DELETE FROM wettkampfdaten WHERE Startnummer = 7"));
}

// The rows writeOlderTable leaves behind, without the deleted 7.
const QMap<int, QString> OlderRows = {
    {1, QStringLiteral("Müller")}, {2, QStringLiteral("Özdemir")}, {5, QStringLiteral("Schmidt")}};

// Blob is returned for an absent column, so asking for a missing column fails a comparison with
// the type it should have.
db::FieldType columnType(const QString &file, const QString &column, const QString &key = QString())
{
    db::Connection c;
    db::OpenOptions o;
    o.key = key;
    c.open(file, o);
    for (const db::FieldDef &f : c.columns(WettkampfdatenTable))
        if (f.name == column)
            return f.type;
    return db::FieldType::Blob;
}

// The Sicherung row of an engine backup.
QString backupDescription(const QString &file)
{
    db::Connection c;
    db::OpenOptions o;
    o.readOnly = true;
    c.open(file, o);
    return c.scalar(QStringLiteral("SELECT Beschreibung FROM Sicherung")).toString();
}

// Overwrites the description in the backup's Sicherung table, which the restore turns into the
// target folder's name.
void setBackupDescription(const QString &file, const QString &description)
{
    db::Connection c;
    c.open(file);
    c.scalar(QStringLiteral("UPDATE Sicherung SET Beschreibung = ?"), {description});
}

// The competition "Sportfest" with the participants, backed up through the data module at
// the fixed clock's 08.07.2025 14:05 and closed; the backup's path.
QString backedUpCompetition(testsupport::DataFixture &fx, const QList<QPair<int, QString>> &rows)
{
    // Returns an empty string at the first failure; callers check that before using the path.
    if (!fx.openNew(QStringLiteral("Sportfest")))
        return QString();
    // Closed so insertParticipants can write with a connection of its own, then opened again
    // because the backup works on the open competition.
    dmData->DBClose();
    insertParticipants(fileOf(fx, QStringLiteral("Sportfest")), QString(), rows);
    if (!fx.open(QStringLiteral("Sportfest")) || !dmData->DataBaseBackup())
        return QString();
    dmData->DBClose();
    // The path is built here and not read back, so it names the backup only while the caller's
    // FixedClock stands at 2025-07-08 14:05, giving 20250708-1405.
    return fx.dataDir() + QStringLiteral("_Backup/PMK_Sportfest_20250708-1405.bkp");
}

QStringList dataFolderEntries(const testsupport::DataFixture &fx)
{
    // Hidden entries are listed too, sorted by name, so a before-and-after comparison catches any
    // work or journal file left behind.
    return QDir(fx.dataDir())
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

class TestDataMaintenance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void olderTableUpgradedOnOpen_data();
    void olderTableUpgradedOnOpen();
    void repairKeepsPasswordAndAddsNothingTwice();
    void repairMendsDamagedIndex();
    void repairRebuildsForeignShapes_data();
    void repairRebuildsForeignShapes();
    void repairMendsDisguisedSchema_data();
    void repairMendsDisguisedSchema();
    void spentStartNumberCounterIsSaidAndSetBack();
    void passwordSetChangedRemoved();
    void failedPasswordChangeKeepsOldPassword();
    void passwordOnAFullDisk();
    void editAfterAnotherUserReplacedTheFile_data();
    void editAfterAnotherUserReplacedTheFile();
    void backupNameAndDescription_data();
    void backupNameAndDescription();
    void cutOffBackupLeavesNothing_data();
    void cutOffBackupLeavesNothing();
    void restoreRenamedBackupIntoNamedFolder();
    void restoreAsksBeforeReplacing();
    void restoreFolderName_data();
    void restoreFolderName();
    void restoreOfEscapingDescription();
    void restoreChecksTheBackupsColumns_data();
    void restoreChecksTheBackupsColumns();
    void restoreLeavesAnotherRunsWorkFile_data();
    void restoreLeavesAnotherRunsWorkFile();
    void hostileBackupRefused_data();
    void hostileBackupRefused();
    void emptyTable();
    void optimiseShrinksFile();
    void deleteCompetition();
};

void TestDataMaintenance::olderTableUpgradedOnOpen_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QString();
    QTest::newRow("encrypted: asked once") << QStringLiteral("geheim");
}

// With a key the answer is scripted before the open, which must ask exactly once and then upgrade
// with it. The upgrade adds every missing column, raises the minor version to 13, and keeps rows
// and counter.
void TestDataMaintenance::olderTableUpgradedOnOpen()
{
    QFETCH(QString, key);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    writeOlderTable(fx.competitionDir(QStringLiteral("Alt")), key);
    if (!key.isEmpty())
        ui.answer(key);
    QVERIFY(fx.open(QStringLiteral("Alt")));
    // Only the encrypted file asks for a password, and only once although the open also runs the
    // upgrade.
    QCOMPARE(ui.callsOf(QStringLiteral("password")).size(), key.isEmpty() ? 0 : 1);
    QCOMPARE(taskCount(ui, Upgrade111), 1);
    QCOMPARE(taskCount(ui, Upgrade112), 1);
    QCOMPARE(taskCount(ui, Error200), 0);
    // every column, the rows and start numbers as they were, the version of today
    QCOMPARE(CompetitionColumnFaults(dmData->DataBase), QString());
    QCOMPARE(dmData->DataBase.columns(WettkampfdatenTable).size(), WettkampfdatenColumns().size());
    QCOMPARE(dmData->DataBase.tableMeta(WettkampfdatenTable).minorVersion, 13);
    QCOMPARE(dmData->DataBase.indexes(WettkampfdatenTable).size(),
             WettkampfdatenIndexes().size() + 1);
    QCOMPARE(
        dmData->DataBase
            .scalar(QStringLiteral("SELECT D2000mHi_W FROM wettkampfdaten WHERE Startnummer = 1"))
            .toDouble(),
        425.25 / 86400);
    QCOMPARE(
        dmData->DataBase
            .scalar(QStringLiteral("SELECT D2000mHi_W FROM wettkampfdaten WHERE Startnummer = 2"))
            .toDouble(),
        0.005);
    // the next participant gets the start number after the deleted one
    dmData->tbDaten->Append();
    dmData->tbDaten->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu"));
    dmData->tbDaten->Post();
    // The counter survived the upgrade: 7 was deleted, so the new row gets 8.
    QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger(), 8);
    dmData->DBClose();
    QMap<int, QString> expected = OlderRows;
    expected.insert(8, QStringLiteral("Neu"));
    QCOMPARE(participants(fileOf(fx, QStringLiteral("Alt")), key), expected);
    // A column the older table lacked now exists with the type of today, here Smallint.
    QCOMPARE(columnType(fileOf(fx, QStringLiteral("Alt")), QStringLiteral("D4x25m_S"), key),
             db::FieldType::Smallint);
    // upgraded once: no messages the next time
    ui.clear();
    QVERIFY(fx.open(QStringLiteral("Alt")));
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
}

// Prog->Password holds the key, so the repair rebuilds the encrypted file without a password
// dialog and writes it encrypted again: without the key the probe reports Encrypted, with it
// Readable. Added columns go at the end, DKlettern_V last, and a second repair adds none.
void TestDataMaintenance::repairKeepsPasswordAndAddsNothingTwice()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString folder = fx.competitionDir(QStringLiteral("Alt"));
    writeOlderTable(folder, QStringLiteral("geheim"));
    Prog->SetAFileName(QStringLiteral("Alt"));
    Prog->Password = QStringLiteral("geheim");
    dmData->DBRepair(folder);
    const QString file = fileOf(fx, QStringLiteral("Alt"));
    QCOMPARE(db::probeFile(file), db::FileKind::Encrypted);
    QCOMPARE(db::probeFile(file, QStringLiteral("geheim")), db::FileKind::Readable);
    QCOMPARE(participants(file, QStringLiteral("geheim")), OlderRows);
    db::Connection c;
    db::OpenOptions o;
    o.key = QStringLiteral("geheim");
    c.open(file, o);
    const QVector<db::FieldDef> once = c.columns(WettkampfdatenTable);
    c.close();
    QCOMPARE(once.size(), WettkampfdatenColumns().size());
    QCOMPARE(once.last().name, QStringLiteral("DKlettern_V"));
    dmData->DBRepair(folder);
    c.open(file, o);
    QCOMPARE(c.columns(WettkampfdatenTable).size(), once.size());
    c.close();
    QVERIFY(ui.callsOf(QStringLiteral("message")).isEmpty());
    QVERIFY(ui.callsOf(QStringLiteral("password")).isEmpty());
}

void TestDataMaintenance::repairMendsDamagedIndex()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString folder = fx.competitionDir(QStringLiteral("Kaputt"));
    testsupport::GenerateCompetition(folder, 300);
    const QString file = folder + WettkampfdatenFile;
    const QMap<int, QString> rows = participants(file);
    // Reads the start number counter from sqlite_sequence, which AUTOINCREMENT keeps even above
    // the highest number still in use.
    const auto counter = [&file] {
        db::Connection c;
        c.open(file);
        return c
            .scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = 'wettkampfdaten'"))
            .toInt();
    };
    {
        db::Connection c;
        c.open(file);
        // Deleting the highest start number leaves the counter above every number in use; the
        // repair must keep it there so the deleted number is never given again.
        c.exec(QStringLiteral(
            "DELETE FROM wettkampfdaten WHERE Startnummer = (SELECT max(Startnummer) FROM wettkampfdaten)"));
    }
    const int next = counter();
    testsupport::BrokenFiles::breakClubIndexPage(file);
    // The damaged index makes the open fail; the repair then runs with Prog naming the
    // competition.
    QVERIFY(!fx.open(QStringLiteral("Kaputt")));
    Prog->SetAFileName(QStringLiteral("Kaputt"));
    dmData->DBRepair(folder);
    ui.clear();
    QVERIFY(fx.open(QStringLiteral("Kaputt")));
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
    dmData->DBClose();
    QMap<int, QString> left = rows;
    left.remove(left.lastKey());
    QCOMPARE(participants(file), left);
    QCOMPARE(counter(), next);
}

void TestDataMaintenance::repairRebuildsForeignShapes_data()
{
    testsupport::HostileSchema::addRows();
}

// Each HostileSchema row gives SQL for a foreign index or table, an edit, and the name of the
// object to look for afterwards. The competition must refuse to open before the repair.
void TestDataMaintenance::repairRebuildsForeignShapes()
{
    QFETCH(QString, sql);
    QFETCH(QString, edit);
    QFETCH(QString, named);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString folder = fx.competitionDir(QStringLiteral("Fremd"));
    const QString file = testsupport::HostileSchema::write(folder, sql, edit);
    const QMap<int, QString> rows = participants(file);
    QVERIFY(!fx.open(QStringLiteral("Fremd")));
    Prog->SetAFileName(QStringLiteral("Fremd"));
    dmData->DBRepair(folder);
    ui.clear();
    // The repair leaves the program's shapes: the competition opens with every row, a new
    // participant is saved at once, and the foreign index or table is gone.
    QVERIFY(fx.open(QStringLiteral("Fremd")));
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
    db::Table *t = dmData->tbDaten;
    t->Append();
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu"));
    t->Post();
    // One row more than before shows the new participant was saved at once.
    QCOMPARE(t->RecordCount(), rows.size() + 1);
    // No object other than a table may still carry the foreign name; ixName is exempt.
    QCOMPARE(
        dmData->DataBase
            .scalar(QStringLiteral(
                        "SELECT count(*) FROM sqlite_master WHERE type <> 'table' AND name = ? "
                        "AND name <> 'ixName'"),
                    {named})
            .toInt(),
        0);
    QVERIFY(!dmData->DataBase.tableExists(QStringLiteral("suche")));
    dmData->DBClose();
    QMap<int, QString> after = participants(file);
    // The new participant holds the highest start number, so dropping the last key leaves exactly
    // the rows read before the repair.
    after.remove(after.lastKey());
    QCOMPARE(after, rows);
}

void TestDataMaintenance::repairMendsDisguisedSchema_data()
{
    testsupport::HostileSchema::addRows(testsupport::HostileSchema::Disguises);
}

void TestDataMaintenance::repairMendsDisguisedSchema()
{
    QFETCH(QString, sql);
    QFETCH(QString, edit);
    // The row rules count a changed participant's age in the competition's year.
    const bool ownModel = !Competition;
    // The model is made only when absent, and the guard finalizes it only in that case, so a model
    // another test made stays in place.
    if (ownModel)
        InitializeCompetitionModel();
    const auto finalize = qScopeGuard([ownModel] {
        if (ownModel)
            FinalizeCompetitionModel();
    });
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString folder = fx.competitionDir(QStringLiteral("Fremd"));
    const QString file = testsupport::HostileSchema::write(folder, sql, edit);
    const QMap<int, QString> rows = participants(file);
    Prog->SetAFileName(QStringLiteral("Fremd"));
    // The repair must not throw on these schemas, and DBRepairFault must then find no fault in the
    // folder.
    QVERIFY_THROWS_NO_EXCEPTION(dmData->DBRepair(folder));
    // Done is said only of a file that passes every check the open makes, and the whole
    // integrity check.
    QCOMPARE(dmData->DBRepairFault(folder), QString());
    ui.clear();
    QVERIFY(fx.open(QStringLiteral("Fremd")));
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
    Competition->Wettkampfjahr = 2024; // the generated participants' year
    // Neither a new participant nor a changed one touches any other participant, and a new one
    // gets no club it was not given.
    db::Table *t = dmData->tbDaten;
    t->Append();
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu"));
    t->Post();
    QCOMPARE(t->RecordCount(), rows.size() + 1);
    QVERIFY(t->Locate(QStringLiteral("Startnummer"), rows.firstKey()));
    t->Edit();
    t->FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Geändert"));
    t->Post();
    // No row may carry the club Fremd, and the new participant no club at all. The start-number
    // map compares names only, so the changed first name does not show in the final comparison.
    QCOMPARE(dmData->DataBase
                 .scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE Verein = "
                                        "'Fremd' OR (Name = 'Neu' AND Verein IS NOT NULL)"))
                 .toInt(),
             0);
    dmData->DBClose();
    QMap<int, QString> after = participants(file);
    after.remove(after.lastKey());
    QCOMPARE(after, rows);
}

void TestDataMaintenance::spentStartNumberCounterIsSaidAndSetBack()
{
    // SQLite refuses every new row whose counter stands at its end as if the disk were full.
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString folder = fx.competitionDir(QStringLiteral("Zaehler"));
    testsupport::GenerateCompetition(folder, 30);
    const QString file = fileOf(fx, QStringLiteral("Zaehler"));
    {
        db::Connection c;
        c.open(file);
        // Rows above 20 go first, so 20 is the highest number in use. 9223372036854775807 is the
        // largest 64-bit signed integer, so no start number can follow it.
        c.exec(QStringLiteral("DELETE FROM wettkampfdaten WHERE Startnummer > 20"));
        c.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name "
                              "= 'wettkampfdaten'"));
    }
    QVERIFY(fx.open(QStringLiteral("Zaehler")));
    db::Table *t = dmData->tbDaten;
    t->Append();
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu"));
    // Post throws db::Abort after a task dialog whose text must name the counter and the repair,
    // not a full disk.
    QVERIFY_THROWS_EXCEPTION(db::Abort, t->Post());
    const auto *said = ui.last(QStringLiteral("task"));
    QVERIFY(said);
    QVERIFY2(said->content.contains(QStringLiteral("der Zähler der Startnummern steht an seinem "
                                                   "Ende"))
                 && said->content.contains(QStringLiteral("Datenbank reparieren"))
                 && !said->content.contains(QStringLiteral("Datenträger ist voll")),
             qPrintable(said->content));
    // Cancel drops the pending row before the file is closed.
    t->Cancel();
    dmData->DBClose();

    // The repair sets the counter back to the highest start number in use and says done.
    dmData->DBRepair(folder);
    QCOMPARE(dmData->DBRepairFault(folder), QString());
    ui.clear();
    QVERIFY(fx.open(QStringLiteral("Zaehler")));
    t->Append();
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu"));
    t->Post();
    // 20 is the highest number left after the delete, so the reset counter gives 21.
    QCOMPARE(t->FieldByName(QStringLiteral("Startnummer")).AsInteger(), 21);
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
}

// The password is set while the competition is closed. After each step the rows are read straight
// from the file with and without the key: set, changed, kept through a repair, asked for again,
// and removed.
void TestDataMaintenance::passwordSetChangedRemoved()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    const QString file = fileOf(fx, QStringLiteral("Sportfest"));
    dmData->DBClose();
    insertParticipants(file, QString(),
                       {{1, QStringLiteral("Adler")}, {4, QStringLiteral("Berg")}});
    const QMap<int, QString> rows = participants(file);

    const bool set = dmData->DBSetPassword(QStringLiteral("geheim"));
    // On failure the last dialog's content is printed to show why.
    QVERIFY2(set, qPrintable(ui.calls.isEmpty() ? QString() : ui.calls.last().content));
    QCOMPARE(messages(ui), QStringList{QStringLiteral("Das Datenbank-Kennwort wurde geändert.")});
    QCOMPARE(Prog->Password, QStringLiteral("geheim"));
    QCOMPARE(db::probeFile(file), db::FileKind::Encrypted);
    QCOMPARE(participants(file, QStringLiteral("geheim")), rows);
    // No work file is left beside the data file after success.
    QVERIFY(!QFile::exists(file + QStringLiteral(".neu")));
    // the session knows the password: the next open asks nothing
    QVERIFY(fx.open(QStringLiteral("Sportfest")));
    QVERIFY(ui.callsOf(QStringLiteral("password")).isEmpty());

    QVERIFY(dmData->DBSetPassword(QStringLiteral("anders")));
    // The old key no longer reads the file; the probe reports KeyWrong, not Readable.
    QCOMPARE(db::probeFile(file, QStringLiteral("geheim")), db::FileKind::KeyWrong);
    QCOMPARE(db::probeFile(file, QStringLiteral("anders")), db::FileKind::Readable);
    // a repair keeps it
    dmData->DBRepair(fx.competitionDir(QStringLiteral("Sportfest")));
    QCOMPARE(db::probeFile(file), db::FileKind::Encrypted);
    QCOMPARE(participants(file, QStringLiteral("anders")), rows);

    // a program started anew asks for it
    Prog->Password.clear();
    ui.clear();
    ui.answer(QStringLiteral("anders"));
    QVERIFY(fx.open(QStringLiteral("Sportfest")));
    // With Prog->Password cleared, this is the first open that needs the key, so it asks exactly
    // once.
    QCOMPARE(ui.callsOf(QStringLiteral("password")).size(), 1);

    // An empty password removes the encryption and clears Prog->Password; the table version stays
    // 13.
    QVERIFY(dmData->DBSetPassword(QString()));
    QCOMPARE(db::probeFile(file), db::FileKind::Plain);
    QVERIFY(Prog->Password.isEmpty());
    QCOMPARE(participants(file), rows);
    ui.clear();
    QVERIFY(fx.open(QStringLiteral("Sportfest")));
    QVERIFY(ui.callsOf(QStringLiteral("password")).isEmpty());
    QCOMPARE(dmData->DataBase.tableMeta(WettkampfdatenTable).minorVersion, 13);
}

void TestDataMaintenance::failedPasswordChangeKeepsOldPassword()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    const QString file = fileOf(fx, QStringLiteral("Sportfest"));
    QVERIFY(dmData->DBSetPassword(QStringLiteral("alt")));
    const QByteArray before = testsupport::BrokenFiles::hashOf(file);
    // a folder in the place of the new file: it cannot be written
    QVERIFY(QDir().mkpath(file + QStringLiteral(".neu")));
    ui.clear();
    QVERIFY(!dmData->DBSetPassword(QStringLiteral("neu")));
    QCOMPARE(Prog->Password, QStringLiteral("alt"));
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), before);
    QCOMPARE(db::probeFile(file, QStringLiteral("alt")), db::FileKind::Readable);
    const auto *error = ui.last(QStringLiteral("task"));
    QVERIFY(error);
    QCOMPARE(error->instruction, QStringLiteral("Fehler beim Ändern des Datenbank-Kennworts"));
    QCOMPARE(error->icon, ui::Icon::Error);
    QVERIFY(messages(ui).isEmpty());
}

void TestDataMaintenance::passwordOnAFullDisk()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString folder = fx.competitionDir(QStringLiteral("Voll"));
    QVERIFY(QDir().mkpath(folder));
    // SmallDisk gives a 2 MiB folder; where the platform cannot make one, the test is skipped with
    // the reason.
    testsupport::SmallDisk disk(2 * 1024 * 1024, folder);
    if (!disk.valid())
        QSKIP(qPrintable(disk.whyNot()));
    testsupport::GenerateCompetition(folder, 300);
    const QString file = folder + WettkampfdatenFile;
    const QMap<int, QString> rows = participants(file);
    const QByteArray hash = testsupport::BrokenFiles::hashOf(file);
    Prog->SetAFileName(QStringLiteral("Voll"));
    // Filling the disk after the competition is written leaves no room for the password change
    // alone.
    disk.fill();
    QVERIFY(!dmData->DBSetPassword(QStringLiteral("geheim")));
    QString said;
    for (const testsupport::UiCall &c : ui.calls)
        said += c.instruction + QLatin1Char(' ') + c.content + QLatin1Char('|');
    // the reason is the disk, not the statement; nothing changed
    QVERIFY2(said.contains(QStringLiteral("Fehler beim Ändern des Datenbank-Kennworts"))
                 && said.contains(QStringLiteral("Der Datenträger ist voll"))
                 && !said.contains(QStringLiteral("Datenbankanweisung")),
             qPrintable(said));
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), hash);
    QCOMPARE(participants(file), rows);
    // Only the data file matches wettkampfdaten*, so neither a work nor a journal file was left
    // behind.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("wettkampfdaten*")}),
             QStringList{WettkampfdatenFile});
}

void TestDataMaintenance::editAfterAnotherUserReplacedTheFile_data()
{
    QTest::addColumn<bool>("password");
    QTest::newRow("password changed") << true;
    QTest::newRow("restored from a ZIP backup") << false;
}

// In the first case a second data module changes the password, which puts a new file in place. In
// the second a copy is renamed over the file. Editing through the stale table must then report the
// replacement and a reopen, never a read-only file.
void TestDataMaintenance::editAfterAnotherUserReplacedTheFile()
{
    QFETCH(bool, password);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    db::Table *t = dmData->tbDaten;
    t->Append();
    t->FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Meier"));
    t->Post();
    const QString file = fileOf(fx, QStringLiteral("Sportfest"));
    // The other program puts a new file in place of the one this program has open.
    if (password) {
        TdmData other;
        QVERIFY(other.DBSetPassword(QStringLiteral("geheim")));
    } else {
        QVERIFY(QFile::copy(file, file + QStringLiteral(".zip-neu")));
        QVERIFY(std::rename(QFile::encodeName(file + QStringLiteral(".zip-neu")).constData(),
                            QFile::encodeName(file).constData())
                == 0);
    }
    ui.clear();
    t->First();
    QString thrown;
    try {
        t->Edit();
        t->FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Neu"));
        t->Post();
    } catch (const db::Abort &) {
        // Abort carries no text, so only its kind is recorded.
        thrown = QStringLiteral("abort");
    } catch (const db::Error &e) {
        thrown = e.message();
    }
    QStringList said = {thrown};
    for (const testsupport::UiCall &c : ui.calls)
        said << c.instruction + QLatin1Char(' ') + c.content;
    const QString all = said.join(QLatin1Char('|'));
    QVERIFY2(!all.contains(QStringLiteral("schreibgeschützt")), qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("von einem anderen Benutzer ersetzt"))
                 && all.contains(QStringLiteral("neu geöffnet")),
             qPrintable(all));
}

void TestDataMaintenance::backupNameAndDescription_data()
{
    QTest::addColumn<bool>("ownBackupFolder");
    QTest::newRow("_Backup in the data folder") << false;
    QTest::newRow("backup folder of the settings") << true;
}

// The backup goes to _Backup in the data folder unless a backup folder is set. Its name joins
// PMK_, the competition name and the fixed clock's time. The Sicherung row holds the name, " #
// Datenbanksicherung" and the date. Success shows no message.
void TestDataMaintenance::backupNameAndDescription()
{
    QFETCH(bool, ownBackupFolder);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    testsupport::FixedClock clock(2025, 7, 8, 14, 5);
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    const QString folder = ownBackupFolder ? fx.root() + QStringLiteral("/Sicherungen/")
                                           : fx.dataDir() + QStringLiteral("_Backup/");
    if (ownBackupFolder)
        Prog->SetBackupDir(fx.root() + QStringLiteral("/Sicherungen"));
    QVERIFY(dmData->DataBaseBackup());
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("PMK_Sportfest_20250708-1405.bkp")});
    QCOMPARE(backupDescription(folder + QStringLiteral("PMK_Sportfest_20250708-1405.bkp")),
             QStringLiteral("Sportfest # Datenbanksicherung 08.07.2025 14:05"));
    QVERIFY(messages(ui).isEmpty());
}

void TestDataMaintenance::cutOffBackupLeavesNothing_data()
{
    testsupport::FailingDisk::addRows();
}

// FailingDisk's rows decide how writing fails, and the test is skipped where it has no folder. The
// failed backup must leave the folder's files as they were. The failure may be reported as the
// single automatic-backup message or as an error task; both are accepted.
void TestDataMaintenance::cutOffBackupLeavesNothing()
{
    testsupport::FailingDisk disk;
    if (disk.folder().isEmpty())
        QSKIP(qPrintable(disk.skipReason()));
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    Prog->SetBackupDir(disk.folder());
    disk.fail();
    const QStringList before = QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden);
    ui.clear();
    QVERIFY(!dmData->DataBaseBackup());
    QCOMPARE(QDir(disk.folder()).entryList(QDir::Files | QDir::Hidden), before);
    const QStringList said = messages(ui);
    const auto *error = ui.last(QStringLiteral("task"));
    QVERIFY(
        (said.size() == 1
         && said.first().startsWith(
             QStringLiteral("Automatische Datenbanksicherung konnte nicht angelegt werden.")))
        || (said.isEmpty() && error
            && error->instruction == QStringLiteral("Fehler beim Anlegen der Datenbanksicherung")));
}

// The backup is moved out of the data folder under an odd name with an upper-case extension, and
// its competition folder is removed. The restore still lands in Sportfest, taken from the backup's
// description, and asks nothing since no file is replaced. The final task counts the participants,
// here 2.
void TestDataMaintenance::restoreRenamedBackupIntoNamedFolder()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    testsupport::FixedClock clock(2025, 7, 8, 14, 5);
    const QString backup =
        backedUpCompetition(fx, {{3, QStringLiteral("Adler")}, {9, QStringLiteral("Zander")}});
    QVERIFY(!backup.isEmpty());
    const QString file = fileOf(fx, QStringLiteral("Sportfest"));
    const QString renamed = fx.root() + QStringLiteral("/irgendwie benannt.BKP");
    QVERIFY(QFile::rename(backup, renamed));
    QVERIFY(QDir(fx.competitionDir(QStringLiteral("Sportfest"))).removeRecursively());

    QVERIFY(dmData->DataBaseRestore(renamed));
    QCOMPARE(taskCount(ui, RestoreQuestion), 0); // nothing to replace
    // the end says what was restored
    const testsupport::UiCall *done = ui.last(QStringLiteral("task"));
    QVERIFY(done);
    QCOMPARE(done->instruction, QStringLiteral("Datenbank wiederhergestellt"));
    QCOMPARE(done->icon, ui::Icon::Information);
    QCOMPARE(done->content, QStringLiteral("Die Datenbank <b>Sportfest</b> wurde aus der Sicherung "
                                           "wiederhergestellt; sie enthält 2 Teilnehmer."));
    QCOMPARE(participants(file),
             (QMap<int, QString>{{3, QStringLiteral("Adler")}, {9, QStringLiteral("Zander")}}));
    // the restored competition opens, with its settings table made anew
    ui.clear();
    QVERIFY(fx.open(QStringLiteral("Sportfest")));
    QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
    QCOMPARE(dmData->tbDaten->RecordCount(), 2);
}

void TestDataMaintenance::restoreAsksBeforeReplacing()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    testsupport::FixedClock clock(2025, 7, 8, 14, 5);
    const QString backup = backedUpCompetition(fx, {{1, QStringLiteral("Gesichert")}});
    QVERIFY(!backup.isEmpty());
    const QString file = fileOf(fx, QStringLiteral("Sportfest"));
    // A participant added after the backup makes the file on disk differ from the backup.
    insertParticipants(file, QString(), {{2, QStringLiteral("Später")}});

    // cancelled: nothing changes
    ui.clear();
    // The buttons are Datenbank wiederherstellen, then Abbrechen; ResultCustom2 picks the second
    // and must leave the file's hash unchanged.
    ui.answer(int(ui::ResultCustom2));
    const QByteArray before = testsupport::BrokenFiles::hashOf(file);
    QVERIFY(!dmData->DataBaseRestore(backup));
    const auto *ask = ui.last(QStringLiteral("task"));
    QVERIFY(ask);
    QCOMPARE(ask->instruction, RestoreQuestion);
    QCOMPARE(ask->buttons, (QStringList{QStringLiteral("Datenbank wiederherstellen"),
                                        QStringLiteral("Abbrechen")}));
    QCOMPARE(ask->icon, ui::Icon::Warning);
    QVERIFY(ask->content.startsWith(
        QStringLiteral("Die ausgewählte Sicherungsdatei \"") + backup
        + QStringLiteral("\" enthält die Datenbank mit dem Namen:<BR><BR><B>Sportfest</B>")));
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), before);

    // confirmed: the participants of the backup, the settings of the competition stay
    ui.clear();
    // ResultCustom1 confirms: participant 2 disappears while the Einstellungen table keeps its
    // rows.
    ui.answer(int(ui::ResultCustom1));
    QVERIFY(dmData->DataBaseRestore(backup));
    QCOMPARE(participants(file), (QMap<int, QString>{{1, QStringLiteral("Gesichert")}}));
    db::Connection c;
    c.open(file);
    QVERIFY(c.scalar(QStringLiteral("SELECT count(*) FROM Einstellungen")).toInt() > 0);
}

// The folder is the text before " # ". An empty name, ".", "..", a name with a leading dot or a
// path going upward all fall back to Wiederherstellung, while a slash inside a plain name becomes
// a hyphen, so "a/b" gives "a-b".
void TestDataMaintenance::restoreFolderName_data()
{
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("folder");
    QTest::newRow("name") << "Sportfest 2025 # Datenbanksicherung 08.07.2025 14:05"
                          << "Sportfest 2025";
    QTest::newRow("no name") << "# Datenbanksicherung"
                             << "Wiederherstellung";
    QTest::newRow("empty") << ""
                           << "Wiederherstellung";
    QTest::newRow("parent") << ".. # x"
                            << "Wiederherstellung";
    QTest::newRow("dot") << ". # x"
                         << "Wiederherstellung";
    QTest::newRow("hidden") << ".versteckt # x"
                            << "Wiederherstellung";
    QTest::newRow("path upwards") << "../../etc # x"
                                  << "Wiederherstellung";
    QTest::newRow("path") << "a/b # x"
                          << "a-b";
}

void TestDataMaintenance::restoreFolderName()
{
    QFETCH(QString, description);
    QFETCH(QString, folder);
    QCOMPARE(RestoreFolderName(description), folder);
}

// A backup described as ".. # x" is restored into Wiederherstellung under the data folder, and no
// data file appears in the fixture root or in the data folder itself.
void TestDataMaintenance::restoreOfEscapingDescription()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    testsupport::FixedClock clock(2025, 7, 8, 14, 5);
    const QString made = backedUpCompetition(fx, {});
    QVERIFY(!made.isEmpty());
    const QString backup = fx.root() + QStringLiteral("/boese.bkp");
    QVERIFY(QFile::rename(made, backup));
    setBackupDescription(backup, QStringLiteral(".. # x"));
    QVERIFY(dmData->DataBaseRestore(backup));
    QVERIFY(
        QFile::exists(fx.dataDir() + QStringLiteral("Wiederherstellung/") + WettkampfdatenFile));
    QVERIFY(!QFile::exists(fx.root() + QLatin1Char('/') + WettkampfdatenFile));
    QVERIFY(!QFile::exists(fx.dataDir() + WettkampfdatenFile));
}

void TestDataMaintenance::restoreChecksTheBackupsColumns_data()
{
    // The backup's participant table lacks the columns of the later disciplines; with the
    // version of today the open would refuse it, with an older one the upgrade adds them.
    QTest::addColumn<int>("minor");
    QTest::addColumn<bool>("restored");
    QTest::newRow("columns missing at today's version") << 13 << false;
    QTest::newRow("an older version the upgrade knows") << 12 << true;
}

void TestDataMaintenance::restoreChecksTheBackupsColumns()
{
    QFETCH(int, minor);
    QFETCH(bool, restored);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    testsupport::FixedClock clock(2025, 7, 8, 14, 5);
    const QString backup = backedUpCompetition(fx, {{1, QStringLiteral("Gesichert")}});
    QVERIFY(!backup.isEmpty());
    {
        // The backup's participant table is replaced by the older columns at the chosen minor
        // version; its Tabelleninfo row is deleted first, so the table is recorded anew with that
        // version.
        db::Connection c;
        c.open(backup);
        c.exec(QStringLiteral("DROP TABLE wettkampfdaten"));
        c.exec(QStringLiteral("DELETE FROM Tabelleninfo WHERE TableName = 'wettkampfdaten'"));
        db::TableMeta meta;
        meta.description = QStringLiteral("Wettkampfdaten");
        meta.majorVersion = 1;
        meta.minorVersion = minor;
        c.createTable(WettkampfdatenTable, olderColumns(), WettkampfdatenIndexes(), meta);
        c.exec(QStringLiteral(
            "INSERT INTO wettkampfdaten (Startnummer, Name) VALUES (1, 'Gesichert')"));
    }
    const QString file = fileOf(fx, QStringLiteral("Sportfest"));
    insertParticipants(file, QString(), {{2, QStringLiteral("Später")}});
    // The snapshot shows a refused restore leaves every file in the data folder as it was.
    const QStringList before = testsupport::snapshot(fx.dataDir());
    ui.clear();
    ui.answer(int(ui::ResultCustom1));
    QCOMPARE(dmData->DataBaseRestore(backup), restored);
    if (restored) {
        QCOMPARE(participants(file), (QMap<int, QString>{{1, QStringLiteral("Gesichert")}}));
    } else {
        QCOMPARE(testsupport::snapshot(fx.dataDir()), before);
        const auto *said = ui.last(QStringLiteral("task"));
        QVERIFY(said);
        QVERIFY2(said->content.contains(QStringLiteral("Spalte")), qPrintable(said->content));
    }
    // Either way the competition opens with every column, holding the backup's one row or the two
    // rows it had.
    ui.clear();
    QVERIFY(fx.open(QStringLiteral("Sportfest")));
    QCOMPARE(taskCount(ui, Error200), 0);
    QCOMPARE(CompetitionColumnFaults(dmData->DataBase), QString());
    QCOMPARE(dmData->tbDaten->RecordCount(), restored ? 1 : 2);
}

void TestDataMaintenance::restoreLeavesAnotherRunsWorkFile_data()
{
    QTest::addColumn<int>("minutes"); // age of the work file found beside the target
    QTest::addColumn<bool>("restored");
    QTest::newRow("left by a killed run two hours ago") << 120 << true;
    QTest::newRow("another PC writing it now") << 5 << false;
}

// Two leftover files sit where the restore writes its work file, dated back by the row's minutes;
// setFileTime needs an open file, hence the second open. At 120 minutes they are removed and the
// restore goes on. At 5 minutes they stay, and the restore fails with an error task.
void TestDataMaintenance::restoreLeavesAnotherRunsWorkFile()
{
    QFETCH(int, minutes);
    QFETCH(bool, restored);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    testsupport::FixedClock clock(2025, 7, 8, 14, 5);
    const QString backup = backedUpCompetition(fx, {{3, QStringLiteral("Adler")}});
    QVERIFY(!backup.isEmpty());
    const QString folder = fx.competitionDir(QStringLiteral("Sportfest"));
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(folder));
    const QString work = folder + WettkampfdatenFile + QStringLiteral(".neu");
    for (const QString &f : {work, work + QStringLiteral("-journal")}) {
        QFile w(f);
        QVERIFY(w.open(QIODevice::WriteOnly));
        w.write("halb");
        w.close();
        const QDateTime at = QDateTime::currentDateTime().addSecs(-60 * minutes);
        QVERIFY(w.open(QIODevice::ReadWrite));
        QVERIFY(w.setFileTime(at, QFileDevice::FileModificationTime));
    }
    ui.clear();
    QCOMPARE(dmData->DataBaseRestore(backup), restored);
    QCOMPARE(QFile::exists(work), !restored);
    QCOMPARE(QFile::exists(work + QStringLiteral("-journal")), !restored);
    QCOMPARE(QFile::exists(fileOf(fx, QStringLiteral("Sportfest"))), restored);
    if (!restored)
        QCOMPARE(ui.last(QStringLiteral("task"))->instruction,
                 QStringLiteral("Fehler beim Wiederherstellen der Datenbank"));
}

// Every damage kind BrokenFiles knows, a competition file, a backup without its Sicherung table
// and one with a schema entry the engine fails on are all refused with the same message; the last
// one adds its reason.
void TestDataMaintenance::hostileBackupRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    for (const testsupport::Damage d : testsupport::BrokenFiles::all())
        QTest::newRow(qPrintable(testsupport::BrokenFiles::name(d)))
            << testsupport::BrokenFiles::name(d) << NoUsableBackup;
    QTest::newRow("a competition, not a backup") << "competition" << NoUsableBackup;
    QTest::newRow("a backup without its information") << "no information" << NoUsableBackup;
    QTest::newRow("a backup whose schema the engine dies on")
        << "dies"
        << NoUsableBackup
               + QStringLiteral(": Die Datenbank enthält einen Eintrag im Datenbankschema, an "
                                "dem das Datenbankprogramm scheitert.");
}

void TestDataMaintenance::hostileBackupRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    testsupport::FixedClock clock(2025, 7, 8, 14, 5);
    testsupport::BrokenFiles broken;
    const QString good = backedUpCompetition(fx, {{1, QStringLiteral("Adler")}});
    QVERIFY(!good.isEmpty());
    QString file;
    if (kind == u"competition") {
        file = broken.dir() + QStringLiteral("wettkampf.bkp");
        QVERIFY(QFile::copy(fileOf(fx, QStringLiteral("Sportfest")), file));
    } else if (kind == u"no information") {
        file = broken.dir() + QStringLiteral("ohne.bkp");
        QVERIFY(QFile::copy(good, file));
        db::Connection c;
        c.open(file);
        c.exec(QStringLiteral("DROP TABLE Sicherung"));
    } else if (kind == u"dies") {
        file = broken.dir() + QStringLiteral("toedlich.bkp");
        QVERIFY(QFile::copy(good, file));
        testsupport::HostileSchema::change(file, QString(),
                                           testsupport::HostileSchema::deadlyRowEdit());
    } else {
        for (const testsupport::Damage d : testsupport::BrokenFiles::all())
            if (testsupport::BrokenFiles::name(d) == kind)
                file = broken.from(good, d, QStringLiteral("kaputt.bkp"));
    }
    // the restore must not write into a competition folder of the backup's name
    QVERIFY(QDir(fx.competitionDir(QStringLiteral("Sportfest"))).removeRecursively());
    // The data folder listing and the file's hash, taken before the restore, must match
    // afterwards: exactly one message, no replace question, and nothing written to either side.
    const QStringList entries = dataFolderEntries(fx);
    const QByteArray hash = testsupport::BrokenFiles::hashOf(file);
    ui.clear();
    QVERIFY(!dmData->DataBaseRestore(file));
    QCOMPARE(messages(ui), QStringList{message});
    QCOMPARE(taskCount(ui, RestoreQuestion), 0);
    QCOMPARE(dataFolderEntries(fx), entries);
    QCOMPARE(testsupport::BrokenFiles::hashOf(file), hash);
}

void TestDataMaintenance::emptyTable()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    dmData->DBClose();
    const QString file = fileOf(fx, QStringLiteral("Sportfest"));
    insertParticipants(file, QString(),
                       {{1, QStringLiteral("Adler")}, {2, QStringLiteral("Berg")}});
    QVERIFY(fx.open(QStringLiteral("Sportfest")));

    // another program writing: the exclusive open fails, nothing is deleted, and it says so
    {
        // Another connection's BEGIN IMMEDIATE holds the write lock, so the exclusive open fails
        // once with Error200 and both rows remain. After its ROLLBACK the emptying succeeds,
        // closes the competition and keeps Einstellungen filled.
        db::Connection other;
        other.open(file);
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        ui.clear();
        QVERIFY(!dmData->DBEmptyTable());
        QCOMPARE(taskCount(ui, Error200), 1);
        other.exec(QStringLiteral("ROLLBACK"));
    }
    QCOMPARE(participants(file).size(), 2);

    Prog->SetAFileName(QStringLiteral("Sportfest"));
    QVERIFY(dmData->DBEmptyTable());
    QVERIFY(!Prog->DBOpen);
    QVERIFY(participants(file).isEmpty());
    db::Connection c;
    c.open(file);
    QVERIFY(c.scalar(QStringLiteral("SELECT count(*) FROM Einstellungen")).toInt() > 0);
}

void TestDataMaintenance::optimiseShrinksFile()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    dmData->DBClose();
    const QString file = fileOf(fx, QStringLiteral("Sportfest"));
    QList<QPair<int, QString>> rows;
    // 2000 rows, each name repeated three times, make the file large; deleting all but 10 leaves
    // free pages, so optimising must bring it below half its size.
    for (int i = 1; i <= 2000; ++i)
        rows << qMakePair(i, QStringLiteral("Teilnehmer %1").arg(i).repeated(3));
    insertParticipants(file, QString(), rows);
    {
        db::Connection c;
        c.open(file);
        c.exec(QStringLiteral("DELETE FROM wettkampfdaten WHERE Startnummer > 10"));
    }
    const qint64 before = QFileInfo(file).size();
    dmData->DBOptimize(fx.competitionDir(QStringLiteral("Sportfest")));
    QVERIFY(QFileInfo(file).size() < before / 2);
    QCOMPARE(participants(file).size(), 10);
}

void TestDataMaintenance::deleteCompetition()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    const QString folder = fx.competitionDir(QStringLiteral("Sportfest"));
    // No keeps it
    ui.answer(false);
    dmData->DBDelete(folder);
    QVERIFY(QFile::exists(folder + WettkampfdatenFile));
    const auto *ask = ui.last(QStringLiteral("yesno"));
    QVERIFY(ask);
    QCOMPARE(ask->title, QStringLiteral("Datenbank"));
    // The question quotes the competition's folder path between line breaks.
    QCOMPARE(ask->instruction, QStringLiteral("Möchten Sie die Datenbank\n\"") + fx.dataDir()
                                   + QStringLiteral("Sportfest\"\nwirklich löschen?"));
    // the data folder itself is never deleted
    ui.clear();
    ui.answer(true);
    dmData->DBDelete(fx.dataDir());
    QVERIFY(QFile::exists(folder + WettkampfdatenFile));
    // Answering yes for the data folder itself still keeps the competition's file, and a message
    // reports the deletion as incomplete.
    QVERIFY(messages(ui).first().startsWith(
        QStringLiteral("Die Datenbank konnte nicht vollständig geliescht werden")));
    // Yes deletes the open competition
    ui.clear();
    ui.answer(true);
    dmData->DBDelete(folder);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!Prog->DBOpen);
    QCOMPARE(messages(ui), QStringList{QStringLiteral("Datenbank wurde gelöscht")});
}

PISTO_TEST_MAIN(TestDataMaintenance)
#include "test_datamaintenance.moc"
