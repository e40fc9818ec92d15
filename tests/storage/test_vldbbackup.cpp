// The data-backup dialog: a ZIP backup of "Sportfest 2025" and its restore over a changed
// competition with files of its own; archives the restore refuses with nothing written; a
// restore leaves the folder wholly the archive's or wholly the old one (a participant file that
// would not open, a file that cannot be replaced), an encrypted one asks for its password; a
// restore cancelled midway leaves the old competition as it was; an archive of several
// competitions names them all; the tabs for write-protected and missing folders; deleting,
// repairing, the password and the data-folder choice.

#include "competition/vlWettkampf.h"
#include "frame/VLDirBackupZIP.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "frame/VLZipBackup.h"
#include "platform/archive/Zip.h"
#include "platform/db/FileProbe.h"
#include "platform/db/SchemaTrial.h"
#include "platform/db/Statement.h"
#include "platform/os/Shell.h"
#include "platform/widgets/PasswordDialogs.h"
#include "storage/Data.h"
#include "storage/VLDBBackup.h"
#include "storage/Wettkampfdaten.h"
#include "support/BrokenFiles.h"
#include "support/Clock.h"
#include "support/CompetitionGenerator.h"
#include "support/DataFixture.h"
#include "support/FailingWriter.h"
#include "support/HostileSchema.h"
#include "support/ModalDriver.h"
#include "support/ProcessArguments.h"
#include "support/ScriptedUi.h"
#include "support/SmallDisk.h"
#include "support/TestMain.h"
#include "support/ZipFiles.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <optional>

using testsupport::ModalDriver;
using testsupport::ZipItem;

namespace {

// The competition's folder name, under which backupItems looks up the participant file.
const QString Name = QStringLiteral("Sportfest 2025");
// Written as the ZIP comment of every archive these tests make, matching Prog->PBackupCode set in
// init(); the restore refuses an archive that has no comment or another one.
const QString Code = QStringLiteral("VLK Pistomatikum");
// The message for archives refused before the restore question is asked; it is compared verbatim,
// spelling included.
const QString Unusable =
    QStringLiteral("Die ausgewählte Sicherungsdatei enhält keine verwendbaren Daten.");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so comparing a missing file with
    // expected content fails instead of throwing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // Parent folders are created first. A failed or short write stops the whole run with qFatal,
    // so no test goes on with a half-written file.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray noise(int bytes, quint32 seed)
{
    QByteArray b(bytes, Qt::Uninitialized);
    // The same seed gives the same bytes, so each data row sees one content on every run; the
    // buffer is filled in bytes / 4 whole 32-bit words.
    QRandomGenerator(seed).fillRange(reinterpret_cast<quint32 *>(b.data()), bytes / 4);
    return b;
}

// The archive a backup of the competition makes now, its participant file replaced where given.
QVector<ZipItem> backupItems(const QString &dataDir, const QByteArray *participants = nullptr)
{
    // The entries come from ZipBackupEntries with the program's own patterns, so the items hold
    // the files a real backup of the competition would pack, read as they are now.
    QVector<ZipItem> items;
    for (const archive::NewEntry &e : ZipBackupEntries(dataDir, Name, ZipBackupPatterns())) {
        QByteArray content = readAll(e.sourceFile);
        // Only the entry whose name is the competition folder plus the participant file name, such
        // as "<Name>/wettkampfdaten.dat", gets the given bytes.
        if (participants && e.name == Name + QLatin1Char('/') + WettkampfdatenFile)
            content = *participants;
        items.append({e.name.toUtf8(), content, false, true});
    }
    return items;
}

// What snapshot() of the data folder shows once the items are unpacked over the state `before`.
QStringList unpackedOver(const QStringList &before, const QString &dataDir,
                         const QVector<ZipItem> &items)
{
    QMap<QString, QString> files;
    // Each snapshot line is a path, an '=' and the content in hex. The key is taken up to the
    // first '=' and the rest is kept as the value.
    for (const QString &line : before)
        files.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
    // An archive entry replaces a file of the same path or adds one. A file the archive does not
    // hold, such as the note from changeAfterBackup, keeps its old line.
    for (const ZipItem &item : items)
        files.insert(QDir::cleanPath(dataDir) + QLatin1Char('/') + QString::fromUtf8(item.name),
                     QString::fromLatin1(item.content.toHex()));
    QStringList out;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        out << it.key() + QLatin1Char('=') + it.value();
    // Sorted so the result has a fixed order for the comparison with snapshot().
    out.sort();
    return out;
}

// The competition changes after its backup: a participant more, a changed template and a note
// the archive does not hold.
void changeAfterBackup(const QString &folder)
{
    {
        // The connection closes at the end of the block, before the template and the note are
        // written and before any snapshot is taken.
        db::Connection c;
        c.open(folder + WettkampfdatenFile);
        // The row with start number 77 exists only after the change, so tests look it up to tell
        // the old competition from the restored one.
        c.exec(
            QStringLiteral("INSERT INTO wettkampfdaten (Startnummer, Name) VALUES (77, 'Später')"));
    }
    writeFile(folder + QStringLiteral("Formulare/Wettkampfvorbereitung/Meldeliste.fr3"),
              "<vlreport>geändert</vlreport>");
    writeFile(folder + QStringLiteral("eigene Notiz.txt"), "bleibt");
}

QStringList visibleTabs(const TfrmVLDBBackup &d)
{
    QStringList tabs;
    // Hidden tabs are skipped, so the list holds what the user can reach, in tab order.
    for (int i = 0; i < d.pcBackup->count(); ++i)
        if (d.pcBackup->isTabVisible(i))
            tabs << d.pcBackup->tabText(i);
    return tabs;
}

// The script of a password prompt answered with these entries in turn: every entry that does not
// fit is followed by the warning that says so, which the user confirms.
QVariantList passwordAnswers(const QVariantList &entries)
{
    // For the entries "a", "b" the script is "a", Ok, "b": every entry but the last is followed by
    // an Ok that confirms the warning, and an empty list gives an empty script.
    QVariantList script;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        script << entries.at(i);
        if (i + 1 < entries.size())
            script << int(ui::ResultOk);
    }
    return script;
}

} // namespace

// init() makes a fresh clock, scripted interface and data fixture for each test function.
// cleanup() deletes them in reverse order and fails the test if a driven modal dialog did not
// finish.
class TestVLDBBackup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void backupAndRestoreOverAChangedCompetition();
    void restoreRefusesWithNothingWritten_data();
    void restoreRefusesWithNothingWritten();
    void restoreIsWhollyTheArchiveOrWhollyTheOld_data();
    void restoreIsWhollyTheArchiveOrWhollyTheOld();
    void restoreOfAnEncryptedCompetition_data();
    void restoreOfAnEncryptedCompetition();
    void encryptedCompetitionKeyDerivedOncePerProcess_data();
    void encryptedCompetitionKeyDerivedOncePerProcess();
    void restoreChecksWithATrialStartedWhileItUnpacks();
    void restoreCancelledMidwayKeepsTheOldCompetition();
    void restoreBeyondAnyRealBackupOrTheDiskWritesNothing_data();
    void restoreBeyondAnyRealBackupOrTheDiskWritesNothing();
    void restoreBesideAnUnreadableWriteDownChangesNothing();
    void backupCancelledOpensTheDataFolder();
    void restoreOfSeveralCompetitionsNamesThemAll();
    void engineBackupGoesToTheEngineRestore();
    void tabsFollowWriteProtectionAndFolders_data();
    void tabsFollowWriteProtectionAndFolders();
    void deletingClearsTheCurrentCompetition();
    void repairRunsItsThreeSteps();
    void repairOfAFolderWithoutDatabase();
    void repairOnAFullDiskSaysSo_data();
    void repairOnAFullDiskSaysSo();
    void repairThatCannotMendOffersTheReadableRows_data();
    void repairThatCannotMendOffersTheReadableRows();
    void rescueSaysWhichSettingsAreLost_data();
    void rescueSaysWhichSettingsAreLost();
    void passwordSetThroughTheTab();
    void choosingAnotherDataFolder();
    void screens();

private:
    testsupport::FixedClock *m_clock = nullptr;
    testsupport::ScriptedUi *m_ui = nullptr;
    testsupport::DataFixture *m_fx = nullptr;

    // The competition as the data module leaves it for the dialog: created, closed.
    void makeCompetition()
    {
        // The competition is created and then closed, so the dialog finds no open database;
        // SetAFileName makes it the current competition the dialog works on.
        QVERIFY(m_fx->openNew(Name));
        QVERIFY(dmData->DBClose());
        Prog->SetAFileName(Name);
    }
    // A dialog as execute() prepares it, without running it modally.
    std::unique_ptr<TfrmVLDBBackup> dialog(const QString &current = Name)
    {
        auto d = std::make_unique<TfrmVLDBBackup>();
        // FDataBaseName is set before load(), which uses it: with an empty name the dialog hides
        // the backup tab and opens on the restore tab.
        d->FDataBaseName = current;
        d->load();
        return d;
    }
    // Relies on dataDir() ending in a separator, as every path built from it in these tests does.
    QString backupDir() const { return m_fx->dataDir() + QStringLiteral("Backup/"); }
};

void TestVLDBBackup::init()
{
    // The fixed clock makes the archive name the backup proposes known in advance.
    m_clock = new testsupport::FixedClock(2025, 7, 8, 14, 30);
    m_ui = new testsupport::ScriptedUi;
    m_fx = new testsupport::DataFixture;
    Prog->PBackupCode = Code;
    // The prefix of the proposed archive name, as in the expected "PM_..." file names.
    Prog->PBackupProgCode = QStringLiteral("PM_");
    // The data folder as the program settings give it: the dialog applies the choice on every
    // change of tab.
    Prog->DataDirCode = QStringLiteral("A");
    // Data folder choice A points at the fixture's folder, so the dialog stays inside it on
    // whichever tab change it applies the choice.
    Prog->SetDataDirA(m_fx->dataDir());
}

void TestVLDBBackup::cleanup()
{
    delete m_fx;
    delete m_ui;
    delete m_clock;
    // A failed check here fails the test function that left a scripted modal dialog waiting.
    QVERIFY(ModalDriver::allDone());
}

void TestVLDBBackup::backupAndRestoreOverAChangedCompetition()
{
    makeCompetition();
    const QString folder = m_fx->competitionDir(Name);
    const QByteArray original = readAll(folder + WettkampfdatenFile);
    auto d = dialog();
    // With a current competition the dialog opens on the backup tab.
    QCOMPARE(d->pcBackup->currentWidget(), d->tsSichern);
    QCOMPARE(d->lbDatenbank->text(), QStringLiteral("Datenbank:  ") + Name);

    const QString zipFile = backupDir() + QStringLiteral("PM_Sportfest 2025_20250708_1430.zip");
    // The save prompt is answered with the name it is expected to propose, and its instruction is
    // then compared with that name.
    m_ui->answer(zipFile);
    d->btnSichernClick();
    const testsupport::UiCall *save = m_ui->last(QStringLiteral("save"));
    QVERIFY(save);
    QCOMPARE(save->title, QStringLiteral("Sicherungsdatei speichern unter"));
    QCOMPARE(save->instruction, zipFile); // the proposal, in the backup folder
    const testsupport::UiCall *done = m_ui->last(QStringLiteral("task"));
    QVERIFY(done);
    QCOMPARE(done->instruction, QStringLiteral("Datensicherung durchgeführt"));
    QVERIFY2(
        done->content.endsWith(
            QStringLiteral("(Die Sicherungsdatei enthält %1 Einzeldateien)").arg(d->iZipFileCount)),
        qPrintable(done->content));
    // The file count is read from the dialog, so the done message and the real number of packed
    // files are checked against each other.
    QVERIFY(d->iZipFileCount > 5); // the table and the templates
    QCOMPARE(archive::ZipReader(zipFile).comment(), Code);

    // The competition changes afterwards and gains a file of its own.
    writeFile(folder + WettkampfdatenFile, "überschrieben");
    // The participant file above is now plain text, so only a restore can bring back its original
    // bytes; the note is a file the archive never held.
    writeFile(folder + QStringLiteral("eigene Notiz.txt"), "bleibt");
    m_ui->clear();
    // The answers in turn: the archive to restore, Custom1 for the question's first button,
    // "Datenbank wiederherstellen", and Ok to close the result.
    m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnWiederherstellenClick();
    const QList<testsupport::UiCall> tasks = m_ui->callsOf(QStringLiteral("task"));
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks.at(0).instruction,
             QStringLiteral("Datenbank aus Sicherungsdatei wiederherstellen?"));
    QVERIFY(tasks.at(0).content.contains(
        QStringLiteral("enthält die Datenbank mit dem Namen:<BR><BR><B>") + Name
        + QStringLiteral("</B>")));
    QCOMPARE(tasks.at(0).buttons, (QStringList{QStringLiteral("Datenbank wiederherstellen"),
                                               QStringLiteral("Abbrechen")}));
    QCOMPARE(tasks.at(1).instruction, QStringLiteral("Wiederherstellung durchgeführt"));
    QCOMPARE(readAll(folder + WettkampfdatenFile), original);
    // The restore replaces what the archive holds and leaves the other files of the competition
    // folder in place.
    QCOMPARE(readAll(folder + QStringLiteral("eigene Notiz.txt")), QByteArray("bleibt"));
    archive::waitForRemovals(); // the replaced files go in the background
    // Once the background removals are done, the data folder holds only the backup folder and the
    // competition, so no staging folder of the restore is left.
    QCOMPARE(
        QDir(m_fx->dataDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList{QStringLiteral("Backup"), Name}));
    // Opening afterwards shows that the restored participant file can be used.
    QVERIFY(m_fx->open(Name));
}

void TestVLDBBackup::restoreRefusesWithNothingWritten_data()
{
    QTest::addColumn<QVector<ZipItem>>("items");
    QTest::addColumn<QByteArray>("comment");
    QTest::addColumn<QString>("instruction"); // of the refusal; empty: the plain message
    // A valid first entry, so each data row is refused for its second entry or its comment alone.
    const ZipItem good{"Sportfest 2025/wettkampfdaten.dat", "alt"};
    QTest::newRow("zip slip") << QVector<ZipItem>{good,
                                                  {"Sportfest 2025/../../ausserhalb.txt", "böse"}}
                              << Code.toUtf8() << QString();
    QTest::newRow("zip slip with backslashes")
        << QVector<ZipItem>{good, {"Sportfest 2025\\..\\..\\ausserhalb.txt", "böse"}}
        << Code.toUtf8() << QString();
    QTest::newRow("absolute path")
        << QVector<ZipItem>{good, {"/tmp/pisto-absolut.txt", "böse"}} << Code.toUtf8() << QString();
    QTest::newRow("drive letter") << QVector<ZipItem>{good, {"C:\\Windows\\win.ini", "böse"}}
                                  << Code.toUtf8() << QString();
    // An archive whose first entry lies in no folder names no competition, and it is refused as
    // well.
    QTest::newRow("first entry in no folder")
        << QVector<ZipItem>{{"wettkampfdaten.dat", "x"}, good} << Code.toUtf8() << QString();
    // An empty item list makes the test write a text file under the .zip name instead of an
    // archive.
    QTest::newRow("no archive") << QVector<ZipItem>{} << QByteArray() << QString();
    // A readable archive without the program's comment, or with a foreign one, passes the file
    // check and is refused only after the user has agreed.
    QTest::newRow("without the comment")
        << QVector<ZipItem>{good} << QByteArray() << QStringLiteral("Zurückholen nicht möglich");
    QTest::newRow("another program's comment") << QVector<ZipItem>{good} << QByteArray("VLKDaten")
                                               << QStringLiteral("Zurückholen nicht möglich");
}

void TestVLDBBackup::restoreRefusesWithNothingWritten()
{
    QFETCH(QVector<ZipItem>, items);
    QFETCH(QByteArray, comment);
    QFETCH(QString, instruction);
    makeCompetition();
    // The archive lies in the fixture's root, outside the data folder, and is written before the
    // snapshot, so it is part of "before".
    const QString zipFile = m_fx->root() + QStringLiteral("/fremd.zip");
    if (items.isEmpty())
        writeFile(zipFile, "Name;Vorname\nMeier;Anna\n");
    else
        testsupport::writeZip(zipFile, items, comment);
    // The snapshot covers the whole root, so a file written anywhere beneath it, inside the data
    // folder or not, would show up.
    const QStringList before = testsupport::snapshot(m_fx->root());
    auto d = dialog();
    if (instruction.isEmpty()) {
        m_ui->answer(zipFile);
        d->btnWiederherstellenClick();
        // refused before the question
        QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
        QCOMPARE(m_ui->last(QStringLiteral("message"))->instruction, Unusable);
    } else {
        // The comment check comes after the question, so Custom1 agrees and Ok closes the refusal.
        m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
        d->btnWiederherstellenClick();
        const testsupport::UiCall *refusal = m_ui->last(QStringLiteral("task"));
        QCOMPARE(refusal->title, QStringLiteral("Hinweis"));
        QCOMPARE(refusal->instruction, instruction);
        QCOMPARE(
            refusal->content,
            QStringLiteral("Die ausgewählte Sicherungsdatei enthält keine gültigen Daten, oder "
                           "wurde mit einer anderen Programmversion erstellt."));
    }
    QCOMPARE(testsupport::snapshot(m_fx->root()), before);
    // The entry with the absolute path must not have been written outside the root either.
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/pisto-absolut.txt")));
}

void TestVLDBBackup::restoreIsWhollyTheArchiveOrWhollyTheOld_data()
{
    // A participant content of "good" keeps the backup's own file; only the other data rows swap
    // in different bytes.
    QTest::addColumn<QByteArray>(
        "participants");              // the archive's participant file; "good": the backup's own
    QTest::addColumn<bool>("locked"); // the current participant file cannot be replaced
    QTest::addColumn<QVariantList>("asked"); // answers to the password prompt
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QString>("says"); // what a refusal names besides
    const QVariantList none;
    QTest::newRow("good archive") << QByteArray("good") << false << none << true << QString();
    // random bytes cannot be told from an encrypted file: only a password could open them
    QTest::newRow("random bytes, no password fits")
        << noise(64 * 1024, 7) << false << QVariantList{QStringLiteral("geheim"), QString()}
        << false << QString();
    // An empty participant file and a text file are refused without any password prompt.
    QTest::newRow("empty") << QByteArray() << false << none << false << QString();
    QTest::newRow("text") << QByteArray("Name;Vorname;Verein\nMeier;Anna;TV Musterstadt\n") << false
                          << none << false << QString();
    // The archive is good, but the current participant file is locked, so the swap cannot finish
    // and everything must stay old.
    QTest::newRow("a file that cannot be replaced")
        << QByteArray("good") << true << none << false << QString();
    // "dies": the backup's competition with a row in its schema the engine dies on
    QTest::newRow("a schema the engine dies on") << QByteArray("dies") << false << none << false
                                                 << QStringLiteral("Eintrag im Datenbankschema");
}

void TestVLDBBackup::restoreIsWhollyTheArchiveOrWhollyTheOld()
{
    QFETCH(QByteArray, participants);
    QFETCH(bool, locked);
    QFETCH(QVariantList, asked);
    QFETCH(bool, restored);
    QFETCH(QString, says);
    makeCompetition();
    const QString folder = m_fx->competitionDir(Name);
    if (participants == "dies") {
        // The hostile file is made in a folder of its own and read into the archive's bytes; that
        // folder goes at the end of the block.
        const QTemporaryDir made;
        participants = readAll(testsupport::HostileSchema::write(
            made.filePath(Name), QString(), testsupport::HostileSchema::deadlyRowEdit()));
    }
    const QVector<ZipItem> items =
        backupItems(m_fx->dataDir(), participants == "good" ? nullptr : &participants);
    const QString zipFile = testsupport::writeZip(m_fx->root() + QStringLiteral("/sicherung.zip"),
                                                  items, Code.toUtf8());
    // The changes come after the archive is written, so the old state and the archive differ in
    // the participant row, a template and a note.
    changeAfterBackup(folder);
    // The snapshot is taken after the changes: it is the state a refused restore must leave
    // behind.
    const QStringList before = testsupport::snapshot(QDir::cleanPath(m_fx->dataDir()));
    {
        // With an empty path the guard locks nothing. The lock lasts for this block, so the file
        // is free again for the final snapshot and open.
        const testsupport::Immutable guard(locked ? folder + WettkampfdatenFile : QString());
        // Where the lock cannot be set, the case is skipped instead of passing untested.
        if (locked && !guard.set)
            QSKIP("chattr +i is not available here");
        auto d = dialog();
        // The script: the archive, Custom1 to agree, the prompt answers with their warnings, and
        // Ok for the result.
        m_ui->answers(QVariantList{zipFile, int(ui::ResultCustom1)} + passwordAnswers(asked)
                      + QVariantList{int(ui::ResultOk)});
        d->btnWiederherstellenClick();
        // The prompt appears once per scripted entry, so the random bytes are tried with both
        // entries and the other rows ask nothing.
        QCOMPARE(m_ui->callsOf(QStringLiteral("password")).size(), asked.size());
        const testsupport::UiCall *result = m_ui->last(QStringLiteral("task"));
        QVERIFY(result);
        QCOMPARE(result->instruction, restored ? QStringLiteral("Wiederherstellung durchgeführt")
                                               : QStringLiteral("Wiederherstellung abgebrochen"));
        // a refusal says why and that nothing changed
        if (!restored && asked.isEmpty())
            QVERIFY2(result->content.contains(QStringLiteral("nichts verändert"))
                         && result->content.contains(says),
                     qPrintable(result->content));
    }
    archive::waitForRemovals();
    const QStringList after = testsupport::snapshot(QDir::cleanPath(m_fx->dataDir()));
    // A restore must match the old state overlaid with every archive entry, and a refusal must
    // leave the old state byte for byte.
    QCOMPARE(after, restored ? unpackedOver(before, m_fx->dataDir(), items) : before);
    m_ui->clear();
    QVERIFY(m_fx->open(Name));
    // Opening afterwards shows no task dialog, so neither outcome leaves anything that asks the
    // user when the competition opens.
    QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
    // Row 77 exists in the old competition only, so it is found exactly when the restore was
    // refused.
    QCOMPARE(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), 77), !restored);
}

void TestVLDBBackup::restoreOfAnEncryptedCompetition_data()
{
    QTest::addColumn<QString>("session");    // the session's password when the restore starts
    QTest::addColumn<QVariantList>("asked"); // the answers to the password prompt
    QTest::addColumn<bool>("restored");
    // When the session password fits, no prompt appears; with another one the user is asked until
    // an entry fits or the prompt is cancelled.
    QTest::newRow("the session's password fits") << "geheim" << QVariantList{} << true;
    QTest::newRow("asked until it fits")
        << "anderes" << QVariantList{QStringLiteral("falsch"), QStringLiteral("geheim")} << true;
    QTest::newRow("prompt cancelled") << "anderes" << QVariantList{QString()} << false;
}

void TestVLDBBackup::restoreOfAnEncryptedCompetition()
{
    QFETCH(QString, session);
    QFETCH(QVariantList, asked);
    QFETCH(bool, restored);
    makeCompetition();
    // The password is set before the backup, so the archive holds the encrypted participant file.
    QVERIFY(dmData->DBSetPassword(QStringLiteral("geheim")));
    const QString folder = m_fx->competitionDir(Name);
    const QVector<ZipItem> items = backupItems(m_fx->dataDir());
    const QString zipFile = testsupport::writeZip(m_fx->root() + QStringLiteral("/sicherung.zip"),
                                                  items, Code.toUtf8());
    // A template changed after the backup makes the restore's outcome visible in the snapshot.
    writeFile(folder + QStringLiteral("Formulare/Wettkampfvorbereitung/Meldeliste.fr3"),
              "<vlreport>geändert</vlreport>");
    const QStringList before = testsupport::snapshot(QDir::cleanPath(m_fx->dataDir()));
    // The session password is set just before the dialog is made, as the one the restore tries
    // first.
    Prog->Password = session;
    m_ui->clear();
    auto d = dialog();
    m_ui->answers(QVariantList{zipFile, int(ui::ResultCustom1)} + passwordAnswers(asked)
                  + QVariantList{int(ui::ResultOk)});
    d->btnWiederherstellenClick();
    QCOMPARE(m_ui->callsOf(QStringLiteral("password")).size(), asked.size());
    QCOMPARE(m_ui->last(QStringLiteral("task"))->instruction,
             restored ? QStringLiteral("Wiederherstellung durchgeführt")
                      : QStringLiteral("Wiederherstellung abgebrochen"));
    archive::waitForRemovals();
    QCOMPARE(testsupport::snapshot(QDir::cleanPath(m_fx->dataDir())),
             restored ? unpackedOver(before, m_fx->dataDir(), items) : before);
    // Both outcomes leave the file under the same password, so that password is set again before
    // the open.
    Prog->Password = QStringLiteral("geheim");
    QVERIFY(m_fx->open(Name));
}

void TestVLDBBackup::encryptedCompetitionKeyDerivedOncePerProcess_data()
{
    QTest::addColumn<bool>("restore"); // restored from its ZIP backup before it is opened
    QTest::addColumn<int>("derivations");
    // the trial of the schema and the open itself
    QTest::newRow("open") << false << 2;
    // the restore's check of the staged competition, then the open
    QTest::newRow("restore, then open") << true << 4;
}

void TestVLDBBackup::encryptedCompetitionKeyDerivedOncePerProcess()
{
    // Deriving the key of an encrypted competition is most of the time its open takes: each
    // process that reads the file derives it once, and no check does it twice.
    QFETCH(bool, restore);
    QFETCH(int, derivations);
    makeCompetition();
    QVERIFY(dmData->DBSetPassword(QStringLiteral("geheim")));
    Prog->Password = QStringLiteral("geheim");
    const QString zipFile = testsupport::writeZip(m_fx->root() + QStringLiteral("/sicherung.zip"),
                                                  backupItems(m_fx->dataDir()), Code.toUtf8());
    // The counter covers the whole process, so the value before this test is subtracted.
    const int before = db::trialCounts().keyDerivations;
    if (restore) {
        auto d = dialog();
        // The session password already fits here, so no prompt answer is scripted.
        m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
        d->btnWiederherstellenClick();
        QCOMPARE(m_ui->last(QStringLiteral("task"))->instruction,
                 QStringLiteral("Wiederherstellung durchgeführt"));
    }
    QVERIFY(m_fx->open(Name));
    QCOMPARE(db::trialCounts().keyDerivations - before, derivations);
}

void TestVLDBBackup::restoreChecksWithATrialStartedWhileItUnpacks()
{
    // The trial of the unpacked competition's schema is a program of its own, whose start takes a
    // few milliseconds: the restore starts it while it unpacks, before the file is there, and
    // hands it the file once it is. One trial, which never had the file on its command line.
    makeCompetition();
    const QString zipFile = testsupport::writeZip(m_fx->root() + QStringLiteral("/sicherung.zip"),
                                                  backupItems(m_fx->dataDir()), Code.toUtf8());
    QList<QByteArrayList> arguments;
    // The observer receives the process id of each trial that is started and records that
    // process's command line.
    db::setTrialObserver(
        [&arguments](qint64 pid) { arguments << testsupport::processArguments(pid); });
    // The guard removes the observer when the function returns, also when a check fails early.
    const auto noObserver = qScopeGuard([] { db::setTrialObserver({}); });
    auto d = dialog();
    m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnWiederherstellenClick();
    QCOMPARE(m_ui->last(QStringLiteral("task"))->instruction,
             QStringLiteral("Wiederherstellung durchgeführt"));
    QCOMPARE(arguments.size(), 1);
    // Only one trial runs, and its command line holds just the program path, never the participant
    // file.
    QCOMPARE(arguments.first().size(), 1); // the program alone
    QVERIFY2(arguments.first().first().endsWith("pistomatikum-schematrial"),
             arguments.first().first().constData());
}

void TestVLDBBackup::restoreCancelledMidwayKeepsTheOldCompetition()
{
    // An archive large enough for many progress steps, over a competition of the same name.
    const QString source = m_fx->root() + QStringLiteral("/Quelle/");
    // 16 MB of random bytes hardly compress, so unpacking them takes many progress steps.
    writeFile(source + Name + QLatin1Char('/') + WettkampfdatenFile, noise(16 * 1024 * 1024, 3));
    writeFile(source + Name + QStringLiteral("/wettkampf.ini"), "[WETTKAMPF]");
    const QString zipFile = m_fx->root() + QStringLiteral("/gross.zip");
    // The archive is made from a source folder outside the data folder, holding two files, before
    // the competition exists.
    QCOMPARE(CreateZipBackup(zipFile, source, Name, ZipBackupPatterns(), Code), 2);
    makeCompetition();
    const QStringList before = testsupport::snapshot(m_fx->dataDir());

    auto d = dialog();
    // The cancel button is clicked once the overall bar reaches 30 but not 100, and only while the
    // button is shown, so the handler cannot click it twice.
    QObject::connect(d->pbGesamtWiederherstellen, &QProgressBar::valueChanged, d->btnAbbrechen,
                     [&d](int v) {
                         if (v >= 30 && v < 100 && !d->btnAbbrechen->isHidden())
                             d->btnAbbrechen->click();
                     });
    m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnWiederherstellenClick();
    const testsupport::UiCall *result = m_ui->last(QStringLiteral("task"));
    QCOMPARE(result->instruction, QStringLiteral("Wiederherstellung abgebrochen"));
    QCOMPARE(
        result->content,
        QStringLiteral("Die Datensicherung wurde nicht vollständig wiederhergstellt und kann nicht "
                       "verwendet werden."));
    // The old competition as it was, and no half-unpacked folder beside it.
    QCOMPARE(testsupport::snapshot(m_fx->dataDir()), before);
    // After the cancel the dialog can be closed again, and its cancel button is gone.
    QVERIFY(d->btnSchliessen->isEnabled());
    QVERIFY(d->btnAbbrechen->isHidden());
}

void TestVLDBBackup::restoreBeyondAnyRealBackupOrTheDiskWritesNothing_data()
{
    // Archives of zeros packed a thousand to one (3 GB in 3 MB), all with the program's comment:
    // the sizes their entries declare are checked before anything is written, and an entry that
    // unpacks to more than it declares is stopped there.
    using testsupport::ZeroEntry;
    QTest::addColumn<QVector<ZeroEntry>>("entries");
    QTest::addColumn<qint64>("disk"); // a data folder on a disk of this size; 0: the usual one
    QTest::addColumn<bool>("mayBeginToWrite"); // only a lying entry is found out while read
    QTest::addColumn<QStringList>("says");
    // The sizes are unsigned 64-bit, so 3 * GB does not overflow and 0 - 3 * GB wraps round as a
    // later data row needs.
    constexpr quint64 MB = 1024 * 1024;
    constexpr quint64 GB = 1024 * MB;
    const QByteArray folder = Name.toUtf8() + '/';
    const QString beyond = QStringLiteral("höchstens 2,0 GB");
    // A single entry declaring 3 GB is refused on its declared size alone.
    QTest::newRow("one entry of 3 GB")
        << QVector<ZeroEntry>{{folder + "Ergebnisse.pdf", 3 * GB, 3 * GB}} << qint64(0) << false
        << QStringList{QStringLiteral("zusammen 3,0 GB"), beyond};
    // Three entries of 800 MB each are acceptable alone but add up to 2400 MB, shown as "zusammen
    // 2,3 GB", beyond what a backup may hold.
    QTest::newRow("entries adding up beyond what a backup holds")
        << QVector<ZeroEntry>{{folder + "a.pdf", 800 * MB, 800 * MB},
                              {folder + "b.pdf", 800 * MB, 800 * MB},
                              {folder + "c.pdf", 800 * MB, 800 * MB}}
        << qint64(0) << false << QStringList{QStringLiteral("zusammen 2,3 GB"), beyond};
    // the second size wraps round to minus the first: together they would be nothing
    QTest::newRow("a size beyond any number hiding another")
        << QVector<ZeroEntry>{{folder + "a.pdf", 3 * GB, 3 * GB},
                              {folder + "b.pdf", 0 - 3 * GB, MB}}
        << qint64(0) << false << QStringList{beyond};
    // This entry declares 100000 bytes but unpacks to 3 GB on a 16 MB disk. Its size shows only
    // while it is read, so it may write before it is stopped.
    QTest::newRow("the participants inflating far beyond what they declare")
        << QVector<ZeroEntry>{{folder + WettkampfdatenFile.toUtf8(), 100000, 3 * GB}}
        << qint64(16 * MB) << true
        << QStringList{QStringLiteral("wettkampfdaten.dat"), QStringLiteral("beschädigt")};
    // 64 MB, declared truthfully, is more than the 16 MB disk holds, so it is refused for lack of
    // free space.
    QTest::newRow("more than the disk holds")
        << QVector<ZeroEntry>{{folder + "Ergebnisse.pdf", 64 * MB, 64 * MB}} << qint64(16 * MB)
        << false << QStringList{QStringLiteral("nicht genug Speicherplatz")};
}

void TestVLDBBackup::restoreBeyondAnyRealBackupOrTheDiskWritesNothing()
{
    QFETCH(QVector<testsupport::ZeroEntry>, entries);
    QFETCH(qint64, disk);
    QFETCH(bool, mayBeginToWrite);
    QFETCH(QStringList, says);
    // The small disk is made only for data rows that ask for one, and the row is skipped, with the
    // reason, when it cannot be made here.
    std::optional<testsupport::SmallDisk> small;
    if (disk > 0) {
        small.emplace(disk, QDir::cleanPath(m_fx->dataDir()));
        if (!small->valid())
            QSKIP(qPrintable(small->whyNot()));
    }
    makeCompetition();
    const QString zipFile = testsupport::writeZerosZip(
        m_fx->root() + QStringLiteral("/sicherung.zip"), entries, Code.toUtf8());
    archive::waitForRemovals(); // the unpacked templates' staging folder goes in the background
    const QStringList before = testsupport::snapshot(m_fx->dataDir());

    auto d = dialog();
    // Writing that has begun is cancelled at once, as a user would who sees the bar move: a run
    // that fails must not write gigabytes either. A lying entry may write its first chunk, within
    // what it declares, before its next one gives it away.
    bool wrote = false;
    // Any positive value of the file bar means writing began. For rows that must not write, that
    // is recorded and the restore is cancelled at once.
    QObject::connect(d->pbDateiWiederherstellen, &QProgressBar::valueChanged, d->btnAbbrechen,
                     [&](int v) {
                         if (v <= 0 || mayBeginToWrite)
                             return;
                         wrote = true;
                         if (!d->btnAbbrechen->isHidden())
                             d->btnAbbrechen->click();
                     });
    m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnWiederherstellenClick();
    QVERIFY2(!wrote, "the restore began to write the archive");
    const testsupport::UiCall *result = m_ui->last(QStringLiteral("task"));
    QVERIFY(result);
    QCOMPARE(result->instruction, QStringLiteral("Wiederherstellung abgebrochen"));
    // Each row's phrases must appear in the result, together with the statement that nothing was
    // changed.
    for (const QString &text : says + QStringList{QStringLiteral("nichts verändert")})
        QVERIFY2(result->content.contains(text), qPrintable(result->content));
    // The data folder is unchanged, and the competition still opens.
    QCOMPARE(testsupport::snapshot(m_fx->dataDir()), before);
    QVERIFY(m_fx->open(Name));
}

void TestVLDBBackup::restoreBesideAnUnreadableWriteDownChangesNothing()
{
    // A staging folder of ours whose write-down of an interrupted swap cannot be read, with the
    // participants it once set aside: nothing may touch them, the restore says what it found
    // and waits until the folder is dealt with.
    makeCompetition();
    const QString zipFile = testsupport::writeZip(m_fx->root() + QStringLiteral("/sicherung.zip"),
                                                  backupItems(m_fx->dataDir()), Code.toUtf8());
    // dataDir() ends in a separator, so the staging folder lies inside the data folder, as the
    // expected message says.
    const QString staging = m_fx->dataDir() + QStringLiteral(".pisto-entpacken-Ab12Cd");
    // The folder is marked as one of the restore's own staging folders, and the test fails if that
    // cannot be done.
    QVERIFY(!testsupport::markAsStaging(staging).isEmpty());
    // The write-down stops in the middle of its list, so it cannot be parsed.
    writeFile(staging + QStringLiteral("/umzug.json"), "{\"ziel\": \"\", \"dateien\": [");
    // The participant file under "alt" is what the restore must not touch, as the message warns.
    writeFile(staging + QStringLiteral("/alt/") + Name + QLatin1Char('/') + WettkampfdatenFile,
              "die Teilnehmer von damals");
    archive::waitForRemovals();
    const QStringList before = testsupport::snapshot(m_fx->dataDir());

    auto d = dialog();
    // The script: the archive, Custom1 to agree, Ok for the found-folder message, and Ok for the
    // result.
    m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk), int(ui::ResultOk)});
    d->btnWiederherstellenClick();
    const QList<testsupport::UiCall> tasks = m_ui->callsOf(QStringLiteral("task"));
    QCOMPARE(tasks.size(), 3); // the question, what was found, the result
    QCOMPARE(tasks.at(1).instruction, QStringLiteral("Unterbrochene Wiederherstellung gefunden"));
    QCOMPARE(tasks.at(1).content,
             QStringLiteral("Im Datenordner liegt der Ordner <b>") + QDir::cleanPath(staging)
                 + QStringLiteral(
                     "</b> einer unterbrochenen Wiederherstellung. Seine Aufzeichnung der Dateien "
                     "kann nicht gelesen werden, daher wurde nichts verändert.<br><br>Der Ordner "
                     "kann bisherige Dateien einer Datenbank enthalten: Löschen Sie ihn erst, wenn "
                     "Sie diese nicht mehr benötigen."));
    QCOMPARE(tasks.at(2).instruction, QStringLiteral("Wiederherstellung abgebrochen"));
    QVERIFY2(tasks.at(2).content.contains(QStringLiteral("nicht an ihren Platz zurückgelegt")),
             qPrintable(tasks.at(2).content));
    // Nothing changed: the staging folder, its write-down and the set-aside file are all still
    // there.
    QCOMPARE(testsupport::snapshot(m_fx->dataDir()), before);
}

// The cancelled backup sends the user to the data folder in the file manager, and opens it there.
void TestVLDBBackup::backupCancelledOpensTheDataFolder()
{
    makeCompetition();
    // enough data for many progress steps
    writeFile(m_fx->competitionDir(Name) + QStringLiteral("Bild.jpg"), noise(16 * 1024 * 1024, 5));
    QList<QUrl> opened;
    // The handler records each URL the dialog asks the shell to open and reports success without
    // opening anything.
    os::setShellHandler([&opened](const QUrl &u) {
        opened << u;
        return true;
    });
    const auto shell = qScopeGuard([] { os::setShellHandler(nullptr); });
    auto d = dialog();
    // The cancel is clicked once the overall bar is between 20 and 99 and the button is still
    // shown.
    QObject::connect(d->pbGesamtSichern, &QProgressBar::valueChanged, d->btnAbbrechen, [&d](int v) {
        if (v >= 20 && v < 100 && !d->btnAbbrechen->isHidden())
            d->btnAbbrechen->click();
    });
    m_ui->answer(backupDir() + QStringLiteral("PM_Sportfest 2025_20250708_1430.zip"));
    d->btnSichernClick();
    const testsupport::UiCall *result = m_ui->last(QStringLiteral("task"));
    QVERIFY(result);
    QCOMPARE(result->instruction, QStringLiteral("Fehler: Datensicherung abgebrochen"));
    QCOMPARE(result->icon, ui::Icon::Warning);
    QCOMPARE(result->content,
             QStringLiteral("Die Datensicherung wurde abgebrochen. Es wurde keine vollständige "
                            "Sicherungsdatei erstellt.<br><br>Bitte wiederholen Sie den Vorgang "
                            "oder öffnen Sie den Datenordner im Dateimanager und sichern Sie die "
                            "Dateien von Hand"));
    // The only URL opened is the current data folder as a local file.
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(Prog->DataDir())});
}

void TestVLDBBackup::restoreOfSeveralCompetitionsNamesThemAll()
{
    // The whole data folder packed without a prefix, as older exit backups were made.
    const auto competitionFile = [this](const QString &name) {
        // Each competition is made in a template folder outside the data folder, with one
        // participant under the competition's own name, and its file is returned as bytes.
        const QString dir = m_fx->root() + QStringLiteral("/Vorlage/") + name;
        QDir().mkpath(dir);
        CreateCompetitionTable(dir);
        db::Connection c;
        c.open(dir + QLatin1Char('/') + WettkampfdatenFile);
        c.scalar(QStringLiteral("INSERT INTO wettkampfdaten (Startnummer, Name) VALUES (1, ?)"),
                 {name});
        // The connection is closed before the file is read.
        c.close();
        return readAll(dir + QLatin1Char('/') + WettkampfdatenFile);
    };
    const QByteArray kreis = competitionFile(QStringLiteral("Kreis"));
    const QByteArray schulfest = competitionFile(QStringLiteral("Schulfest"));
    // The entry names use backslashes and no prefix folder. The restore must treat the backslash
    // as a separator, so the files land in Kreis/ and Schulfest/.
    const QString zipFile = testsupport::writeZip(
        m_fx->root() + QStringLiteral("/alt.zip"),
        {{"Kreis\\wettkampfdaten.dat", kreis}, {"Schulfest\\wettkampfdaten.dat", schulfest}},
        Code.toUtf8());
    // The data folder already holds a Kreis competition with other content, which the restore must
    // replace.
    writeFile(m_fx->dataDir() + QStringLiteral("Kreis/wettkampfdaten.dat"), "Kreis neu");
    const QStringList before = testsupport::snapshot(m_fx->dataDir());
    // With no current competition the dialog opens on the restore tab.
    auto d = dialog(QString());
    QCOMPARE(d->pcBackup->currentWidget(), d->tsWiederherstellen);
    // The first run is answered with Custom2, which declines. The question names both
    // competitions, and nothing is written.
    m_ui->answers({zipFile, int(ui::ResultCustom2)});
    d->btnWiederherstellenClick();
    const testsupport::UiCall *question = m_ui->last(QStringLiteral("task"));
    QVERIFY2(question->content.contains(QStringLiteral("<B>Kreis<BR>Schulfest</B>")),
             qPrintable(question->content));
    QCOMPARE(testsupport::snapshot(m_fx->dataDir()), before);

    // The second run agrees, and both participant files come back byte for byte.
    m_ui->answers({zipFile, int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnWiederherstellenClick();
    QCOMPARE(readAll(m_fx->dataDir() + QStringLiteral("Kreis/wettkampfdaten.dat")), kreis);
    QCOMPARE(readAll(m_fx->dataDir() + QStringLiteral("Schulfest/wettkampfdaten.dat")), schulfest);
    // Afterwards the repair list shows both restored competitions.
    QCOMPARE(d->tvRepair->topLevelItemCount(), 2);
}

void TestVLDBBackup::engineBackupGoesToTheEngineRestore()
{
    // An archive ending in .BKP goes to the engine restore. On this file it fails with words of
    // its own instead of the ZIP restore's message, and it asks no question.
    const QString bkp = m_fx->root() + QStringLiteral("/Alt.BKP");
    writeFile(bkp, "keine Sicherung");
    auto d = dialog(QString());
    m_ui->answer(bkp);
    d->btnWiederherstellenClick();
    // the engine restore's own words, not the ZIP restore's
    const testsupport::UiCall *said = m_ui->last(QStringLiteral("message"));
    QVERIFY(said);
    QVERIFY2(said->instruction != Unusable, qPrintable(said->instruction));
    QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
}

void TestVLDBBackup::tabsFollowWriteProtectionAndFolders_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("missing"); // "", "data" or "database"
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("first");
    const QString all = QStringLiteral("Sichern,Wiederherstellen,Reparieren,Kennwort,Speichern");
    // Without a current competition the backup and password tabs are hidden, and write protection
    // hides the restore and password tabs; a missing competition folder counts as none current.
    QTest::newRow("writable, current")
        << false << Name << "" << all.split(QLatin1Char(',')) << "Sichern";
    QTest::newRow("writable, none current")
        << false << ""
        << "" << QStringList{"Wiederherstellen", "Reparieren", "Speichern"} << "Wiederherstellen";
    QTest::newRow("write-protected, current")
        << true << Name << "" << QStringList{"Sichern", "Reparieren", "Speichern"} << "Sichern";
    QTest::newRow("write-protected, none current")
        << true << ""
        << "" << QStringList{"Reparieren", "Speichern"} << "Reparieren";
    QTest::newRow("database folder missing")
        << false << Name << "database" << QStringList{"Wiederherstellen", "Reparieren", "Speichern"}
        << "Wiederherstellen";
    // Without a usable data folder only the save tab remains.
    QTest::newRow("data folder missing")
        << false << Name << "data" << QStringList{"Speichern"} << "Speichern";
}

void TestVLDBBackup::tabsFollowWriteProtectionAndFolders()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, current);
    QFETCH(QString, missing);
    QFETCH(QStringList, tabs);
    QFETCH(QString, first);
    makeCompetition();
    // Write protection is set on the program before the dialog loads its tabs.
    Prog->ReadOnly = readOnly;
    if (missing == u"database")
        QVERIFY(QDir(m_fx->competitionDir(Name)).removeRecursively());
    if (missing == u"data") {
        // a data folder that cannot be created
        Prog->DataDirCode = QStringLiteral("A");
        // A file named Datei sits where a folder must go, so Datei/Daten/ can never be created.
        writeFile(m_fx->root() + QStringLiteral("/Datei"), "x");
        Prog->SetDataDirA(m_fx->root() + QStringLiteral("/Datei/Daten/"));
        // The unusable folder is applied at once, before the dialog is made.
        Prog->SetDataDir(Prog->DataDirA());
    }
    auto d = dialog(current);
    QCOMPARE(visibleTabs(*d), tabs);
    QCOMPARE(d->pcBackup->tabText(d->pcBackup->currentIndex()), first);
    // "Löschen" stays disabled while write-protected, whatever is chosen
    if (d->tvRepair->topLevelItemCount() > 0) {
        // Checked only when the repair list has an entry to select; selecting it always enables
        // repair.
        d->tvRepair->topLevelItem(0)->setSelected(true);
        QVERIFY(d->btnReparieren->isEnabled());
        QCOMPARE(d->btnLoeschen->isEnabled(), !readOnly);
    }
}

void TestVLDBBackup::deletingClearsTheCurrentCompetition()
{
    makeCompetition();
    writeFile(m_fx->dataDir() + QStringLiteral("Kreis/wettkampfdaten.dat"), "x");
    // None of these folders is listed as a competition. Only Kreis, which holds a participant
    // file, and the current competition are listed, in this order.
    for (const char *other : {"_Backup", "Backup", "pdf", "Formulare", ".versteckt"})
        QDir().mkpath(m_fx->dataDir() + QString::fromLatin1(other));
    auto d = dialog();
    QStringList names;
    for (int i = 0; i < d->tvRepair->topLevelItemCount(); ++i)
        names << d->tvRepair->topLevelItem(i)->text(0);
    QCOMPARE(names, (QStringList{QStringLiteral("Kreis"), Name}));
    d->tvRepair->topLevelItem(0)->setSelected(true);
    // Selecting the item sets the name that the delete and repair buttons work on.
    QCOMPARE(d->RepairDataBaseName, QStringLiteral("Kreis"));
    // Custom1 agrees to the deletion question.
    m_ui->answer(int(ui::ResultCustom1));
    d->btnLoeschenClick();
    QCOMPARE(m_ui->last(QStringLiteral("task"))->instruction, QStringLiteral("Datenbank löschen?"));
    QVERIFY(!QFileInfo::exists(m_fx->dataDir() + QStringLiteral("Kreis")));
    // afterwards no competition is current, although another one was deleted
    QVERIFY(Prog->AFileName().isEmpty());
    QVERIFY(QFileInfo::exists(m_fx->competitionDir(Name)));
    // Only the current competition is left in the list, and with no selection the delete button is
    // disabled.
    QCOMPARE(d->tvRepair->topLevelItemCount(), 1);
    QVERIFY(!d->btnLoeschen->isEnabled());
}

void TestVLDBBackup::repairRunsItsThreeSteps()
{
    makeCompetition();
    auto d = dialog();
    d->tvRepair->topLevelItem(0)->setSelected(true);
    // Custom1 agrees to the repair, and Ok closes the result.
    m_ui->answers({int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnReparierenClick();
    const QList<testsupport::UiCall> tasks = m_ui->callsOf(QStringLiteral("task"));
    QCOMPARE(tasks.size(), 2);
    QCOMPARE(tasks.at(0).instruction, QStringLiteral("Datenbank reparieren?"));
    QCOMPARE(tasks.at(1).instruction, QStringLiteral("Datenbankreparatur durchgeführt"));
    QCOMPARE(
        tasks.at(1).content,
        QStringLiteral("Soweit möglich, wurde die Datenbank <i>Sportfest 2025</i> repariert und "
                       "neu geordnet.<br><br>Beenden Sie jetzt das Programm und starten Sie es "
                       "anschließend neu."));
    QVERIFY(!Prog->WaitInfo());
    QVERIFY(m_fx->open(Name));
}

void TestVLDBBackup::repairOfAFolderWithoutDatabase()
{
    makeCompetition();
    // The empty folder Leer is the first item, as the check below confirms.
    QVERIFY(QDir().mkpath(m_fx->competitionDir(QStringLiteral("Leer"))));
    auto d = dialog();
    d->tvRepair->topLevelItem(0)->setSelected(true);
    QCOMPARE(d->RepairDataBaseName, QStringLiteral("Leer"));
    m_ui->answers({int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnReparierenClick();
    // The refusal comes before any question, and no participant file is created in the empty
    // folder.
    QCOMPARE(m_ui->callsOf(QStringLiteral("message")).size(), 1);
    QCOMPARE(
        m_ui->last(QStringLiteral("message"))->instruction,
        QStringLiteral(
            "Die ausgewählte Datenbank existiert nicht und kann daher nicht repariert werden"));
    QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
    QVERIFY(!QFileInfo::exists(m_fx->competitionDir(QStringLiteral("Leer")) + WettkampfdatenFile));
}

// A repair writes the file anew; on a full disk it cannot, and that is no damage of the file: the
// user learns that the disk is full, is offered no rescue that could not work there either, and
// is never told that the repair was done.
void TestVLDBBackup::repairOnAFullDiskSaysSo_data()
{
    QTest::addColumn<int>("room"); // bytes left on the disk
    QTest::newRow("full") << 0;
    QTest::newRow("full during the repair") << 64 * 1024;
}

void TestVLDBBackup::repairOnAFullDiskSaysSo()
{
    QFETCH(int, room);
    const QString folder = m_fx->competitionDir(QStringLiteral("Voll"));
    QVERIFY(QDir().mkpath(folder));
    // A 2 MB disk is set up for the competition's folder; the case is skipped where that cannot be
    // done.
    testsupport::SmallDisk disk(2 * 1024 * 1024, folder);
    if (!disk.valid())
        QSKIP(qPrintable(disk.whyNot()));
    // The 300 participants are generated before the disk is filled, so the hash taken next is of
    // the whole file.
    testsupport::GenerateCompetition(folder, 300);
    const QString file = folder + WettkampfdatenFile;
    const QByteArray hash = testsupport::BrokenFiles::hashOf(file);
    // fill() takes all free space with fuellung.bin. Shrinking that file by room bytes frees
    // exactly room bytes, 0 or 64 KB.
    disk.fill();
    QFile filling(folder + QStringLiteral("fuellung.bin"));
    QVERIFY(filling.resize(filling.size() - room));
    auto d = dialog(QString());
    d->tvRepair->topLevelItem(0)->setSelected(true);
    QCOMPARE(d->RepairDataBaseName, QStringLiteral("Voll"));
    m_ui->answers({int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnReparierenClick();
    const QList<testsupport::UiCall> tasks = m_ui->callsOf(QStringLiteral("task"));
    QStringList said;
    for (const testsupport::UiCall &c : tasks)
        said << c.instruction + QLatin1Char(' ') + c.content;
    // Exactly two tasks are expected, the question and the refusal; on failure the message shows
    // all their texts.
    QVERIFY2(tasks.size() == 2, qPrintable(said.join(u'|')));
    QCOMPARE(tasks.at(1).instruction, QStringLiteral("Datenbankreparatur nicht möglich"));
    QCOMPARE(tasks.at(1).icon, ui::Icon::Warning);
    // No buttons means that no rescue is offered.
    QVERIFY(tasks.at(1).buttons.isEmpty());
    QCOMPARE(tasks.at(1).content,
             QStringLiteral("Die Datenbank <i>Voll</i> kann nicht repariert werden: Der "
                            "Datenträger, auf dem sie liegt, ist voll. Die Reparatur schreibt die "
                            "Datenbankdatei neu und braucht dafür Platz.<br><br>Schaffen Sie auf "
                            "dem Datenträger Platz, zum Beispiel indem Sie nicht mehr benötigte "
                            "Dateien löschen, und starten Sie die Reparatur anschließend erneut."));
    QVERIFY(!Prog->WaitInfo());
    // Nothing lost: untouched where nothing could be written, whole where a step got through.
    if (room == 0)
        QCOMPARE(testsupport::BrokenFiles::hashOf(file), hash);
    // The file is opened read-only and without create, so the check itself cannot change it. It
    // must hold all 300 rows and pass the integrity check.
    db::OpenOptions o;
    o.readOnly = true;
    o.create = false;
    db::Connection c;
    c.open(file, o);
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt(), 300);
    QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    c.close();
    // No other file starting with wettkampfdaten is left beside the participant file.
    QCOMPARE(QDir(folder).entryList({QStringLiteral("wettkampfdaten*")}),
             QStringList{WettkampfdatenFile});
}

void TestVLDBBackup::repairThatCannotMendOffersTheReadableRows_data()
{
    QTest::addColumn<bool>("rescue");
    QTest::newRow("rescued") << true;
    QTest::newRow("left as it is") << false;
}

void TestVLDBBackup::repairThatCannotMendOffersTheReadableRows()
{
    QFETCH(bool, rescue);
    // 2,000 participants, ten bytes flipped: every page passes the open's check, ten rows
    // cannot be read.
    const QString folder = m_fx->competitionDir(QStringLiteral("Kaputt"));
    // The 2000 participants are generated straight into the folder, without a competition made
    // through the fixture.
    testsupport::GenerateCompetition(folder, 2000);
    const QString file = folder + WettkampfdatenFile;
    {
        db::Connection c;
        c.open(file);
        // One settings row is added, so the rescue can be shown to carry settings over.
        testsupport::HostileSchema::createSettingsTable(c);
        c.exec(QStringLiteral(
            "INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('WETTKAMPF', 'Bezeichnung', 0, "
            "'Kreissportfest')"));
    }
    // breakRecords returns how many rows it damaged, ten here.
    QCOMPARE(testsupport::BrokenFiles::breakRecords(file, 10), 10);
    {
        db::Connection c;
        c.open(file);
        // The quick check passes while a full read fails, so the damage lies in rows and not in
        // the page structure.
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA quick_check")).toString(), QStringLiteral("ok"));
        QVERIFY_THROWS_EXCEPTION(db::Error, c.exec(QStringLiteral("SELECT * FROM wettkampfdaten")));
    }
    auto d = dialog(QString());
    d->tvRepair->topLevelItem(0)->setSelected(true);
    QCOMPARE(d->RepairDataBaseName, QStringLiteral("Kaputt"));
    // The answers: agree to the repair, then Custom1 to rescue the readable rows or Custom2 to
    // leave the file, then Ok.
    m_ui->answers({int(ui::ResultCustom1), int(rescue ? ui::ResultCustom1 : ui::ResultCustom2),
                   int(ui::ResultOk)});
    d->btnReparierenClick();
    QStringList instructions;
    for (const testsupport::UiCall &c : m_ui->callsOf(QStringLiteral("task")))
        instructions << c.instruction;
    // never "done" for a file that is still damaged
    QVERIFY2(!instructions.contains(QStringLiteral("Datenbankreparatur durchgeführt")),
             qPrintable(instructions.join(u'|')));
    QVERIFY2(instructions.contains(QStringLiteral("Datenbankreparatur nicht möglich")),
             qPrintable(instructions.join(u'|')));
    // The second task counts the readable rows: 2000 less the ten damaged ones gives 1990.
    QVERIFY(m_ui->callsOf(QStringLiteral("task"))
                .at(1)
                .content.contains(QStringLiteral("1990 von 2000 Teilnehmern")));
    const QStringList kept =
        QDir(folder).entryList({QStringLiteral("wettkampfdaten-beschaedigt-*.dat")});
    // When the file is left as it is, no copy is kept and the competition still fails to open.
    if (!rescue) {
        QVERIFY(kept.isEmpty());
        QVERIFY(!m_fx->open(QStringLiteral("Kaputt")));
        return;
    }
    QCOMPARE(instructions.last(), QStringLiteral("Lesbare Daten gerettet"));
    // The final message names the copy of the damaged file that was kept, and there is exactly one
    // copy.
    QVERIFY(m_ui->last(QStringLiteral("task"))->content.contains(kept.value(0)));
    QCOMPARE(kept.size(), 1);
    // The rescued competition opens whole, with its settings, and the damaged file is kept.
    m_ui->clear();
    QVERIFY(m_fx->open(QStringLiteral("Kaputt")));
    // The rescued file holds the 1990 readable participants and the settings row.
    QCOMPARE(dmData->tbDaten->RecordCount(), 1990);
    QCOMPARE(Options->ReadDBString(QStringLiteral("WETTKAMPF"), QStringLiteral("Bezeichnung"),
                                   QString()),
             QStringLiteral("Kreissportfest"));
    QCOMPARE(dmData->DataBase.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
             QStringLiteral("ok"));
    dmData->DBClose();
    // After closing, DBRepairFault finds nothing to report in the folder.
    QCOMPARE(dmData->DBRepairFault(folder), QString());
}

namespace {

// Every row of the settings table: category, name and value, in the order of their ids.
QStringList settingRows(const QString &file)
{
    db::Connection c;
    c.open(file);
    QStringList rows;
    // coalesce shows the first non-null of the four value columns, and ORDER BY ID gives a fixed
    // order for comparing lists.
    db::Statement st(c, QStringLiteral("SELECT Kategorie, Name, coalesce(VS, VI, VB, VDT) FROM "
                                       "Einstellungen ORDER BY ID"));
    while (st.step())
        rows << st.column(0).toString() + QLatin1Char('/') + st.column(1).toString()
                    + QLatin1Char('=') + st.column(2).toString();
    return rows;
}

} // namespace

void TestVLDBBackup::rescueSaysWhichSettingsAreLost_data()
{
    // A damaged page loses every settings row, while a damaged row loses only itself.
    QTest::addColumn<bool>("wholePage");
    // the row that is damaged, or whose page is
    QTest::addColumn<QString>("kategorie");
    QTest::addColumn<QString>("name");
    // what the end says; %1 stands for the rows of the settings table, %2 for one fewer
    QTest::addColumn<QString>("said");
    // For the whole page the message names the lost settings it knows by name; a row whose setting
    // has no name of its own is only counted.
    QTest::newRow("Seite der Einstellungen")
        << true << "DATEI"
        << "PWAdmin"
        << "20 Teilnehmer und 0 von %1 Einstellungen des Wettkampfs <i>Sportfest 2025</i> wurden "
           "in eine neue Datenbankdatei geschrieben; 0 Teilnehmer und %1 Einstellungen konnten "
           "nicht gelesen werden, darunter die Bezeichnung der Veranstaltung, das "
           "Veranstaltungsdatum, die Punkteberechnung Mehrkampf und das Administratorkennwort.";
    QTest::newRow("Zeile der Bezeichnung")
        << false << "WETTKAMPF"
        << "Bezeichnung"
        << "20 Teilnehmer und %2 von %1 Einstellungen des Wettkampfs <i>Sportfest 2025</i> "
           "wurden in eine neue Datenbankdatei geschrieben; 0 Teilnehmer und 1 Einstellung "
           "konnten nicht gelesen werden: die Bezeichnung der Veranstaltung.";
    QTest::newRow("Zeile des Administratorkennworts")
        << false << "DATEI"
        << "PWAdmin"
        << "20 Teilnehmer und %2 von %1 Einstellungen des Wettkampfs <i>Sportfest 2025</i> "
           "wurden in eine neue Datenbankdatei geschrieben; 0 Teilnehmer und 1 Einstellung "
           "konnten nicht gelesen werden: das Administratorkennwort.";
    QTest::newRow("Zeile ohne eigenen Namen")
        << false << "PROGRAMM"
        << "Farbmuster"
        << "20 Teilnehmer und %2 von %1 Einstellungen des Wettkampfs <i>Sportfest 2025</i> "
           "wurden in eine neue Datenbankdatei geschrieben; 0 Teilnehmer und 1 Einstellung "
           "konnten nicht gelesen werden.";
}

void TestVLDBBackup::rescueSaysWhichSettingsAreLost()
{
    QFETCH(bool, wholePage);
    QFETCH(QString, kategorie);
    QFETCH(QString, name);
    QFETCH(QString, said);
    // A competition as the program keeps it, with the competition's own settings.
    InitializeCompetitionModel();
    // The model is finalized when the function returns, also when a check fails early.
    struct Done {
        ~Done() { FinalizeCompetitionModel(); }
    } model;
    makeCompetition();
    const QString folder = m_fx->competitionDir(Name);
    const QString file = folder + WettkampfdatenFile;
    qint64 id = 0;
    {
        db::Connection c;
        c.open(file);
        // Twenty participants, all of which must survive the rescue.
        for (int i = 1; i <= 20; ++i)
            c.scalar(QStringLiteral("INSERT INTO wettkampfdaten (Startnummer, Name) VALUES (?, ?)"),
                     {i, QStringLiteral("Teilnehmer %1").arg(i)});
        // Both settings get values, so their rows show them and the messages can name them.
        c.exec(QStringLiteral("UPDATE Einstellungen SET VS = 'Geheim-Admin' WHERE Kategorie = "
                              "'DATEI' AND Name = 'PWAdmin'"));
        c.exec(QStringLiteral("UPDATE Einstellungen SET VS = 'Kreissportfest' WHERE Kategorie = "
                              "'WETTKAMPF' AND Name = 'Bezeichnung'"));
        // The id of the row to damage, or of the row whose page is to be damaged.
        id = c.scalar(
                  QStringLiteral("SELECT ID FROM Einstellungen WHERE Kategorie = ? AND Name = ?"),
                  {kategorie, name})
                 .toLongLong();
    }
    QVERIFY(id > 0);
    const QStringList before = settingRows(file);
    for (const QString &row :
         {u"DATEI/PWAdmin=Geheim-Admin"_qs, u"WETTKAMPF/Bezeichnung=Kreissportfest"_qs})
        QVERIFY2(before.contains(row), qPrintable(before.join(u'|')));
    // The settings named in the whole-page message must be in the table before it is damaged.
    for (const QString &setting : {u"WETTKAMPF/Wettkampftag1="_qs, u"WETTKAMPF/Wettkampftag2="_qs,
                                   u"WETTKAMPF/Punkteberechnung1="_qs,
                                   u"WETTKAMPF/Punkteberechnung2="_qs, u"PROGRAMM/Farbmuster="_qs})
        QVERIFY2(!before.filter(setting).isEmpty(), qPrintable(setting));
    // settingRows lines start with "category/name=", so this prefix picks out the damaged row.
    const QString damaged = kategorie + QLatin1Char('/') + name + QLatin1Char('=');
    QStringList after = before;
    if (wholePage) {
        testsupport::BrokenFiles::breakPageOfRow(file, QStringLiteral("Einstellungen"), id);
        after.clear();
    } else {
        testsupport::BrokenFiles::breakRow(file, QStringLiteral("Einstellungen"), id);
        // Only the damaged row is expected to be missing afterwards; all other rows must survive.
        after.removeIf([&](const QString &row) { return row.startsWith(damaged); });
    }
    QCOMPARE(after.size(), wholePage ? 0 : before.size() - 1);

    auto d = dialog(QString());
    d->tvRepair->topLevelItem(0)->setSelected(true);
    QCOMPARE(d->RepairDataBaseName, Name);
    // Agree to the repair, choose the rescue, and close the result.
    m_ui->answers({int(ui::ResultCustom1), int(ui::ResultCustom1), int(ui::ResultOk)});
    d->btnReparierenClick();
    const testsupport::UiCall *done = m_ui->last(QStringLiteral("task"));
    QVERIFY(done);
    QCOMPARE(done->instruction, QStringLiteral("Lesbare Daten gerettet"));
    const QStringList kept =
        QDir(folder).entryList({QStringLiteral("wettkampfdaten-beschaedigt-*.dat")});
    QCOMPARE(kept.size(), 1);
    // With N settings rows before the damage, %1 becomes N and %2 becomes N - 1, the count written
    // when one row is lost.
    said.replace(u"%1"_qs, QString::number(before.size()))
        .replace(u"%2"_qs, QString::number(before.size() - 1));
    QCOMPARE(done->content, said + QStringLiteral("<br><br>Die beschädigte Datei liegt als <i>")
                                + kept.first() + QStringLiteral("</i> im Ordner des Wettkampfs."));
    // The new file holds every settings row that could be read, and the damaged one stays.
    QCOMPARE(settingRows(file), after);
    db::Connection c;
    c.open(file);
    // All twenty participants are in the new file.
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt(), 20);
}

void TestVLDBBackup::passwordSetThroughTheTab()
{
    makeCompetition();
    auto d = dialog();
    ModalDriver drv;
    // The inspector runs on the modal password dialog once it is shown. OK is enabled while both
    // fields are empty and disabled as soon as they differ; then the repeat field is filled to
    // match and OK is pressed.
    drv.inspect([](QWidget *w) {
           auto *ok = testsupport::child<QPushButton>(w, QStringLiteral("btnOK"));
           QVERIFY(ok->isEnabled()); // both empty agree
           testsupport::child<QLineEdit>(w, QStringLiteral("edPassword"))
               ->setText(QStringLiteral("geheim"));
           QVERIFY(!ok->isEnabled());
           QCOMPARE(w->windowTitle(), QStringLiteral("Kennwort ändern"));
       })
        .fill(QStringLiteral("edPasswordWDH"), QStringLiteral("geheim"))
        .press(QStringLiteral("btnOK"));
    d->btnKennwortAendernClick();
    // The test fails with the driver's error text if the dialog was not driven to its end.
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
    QCOMPARE(Prog->Password, QStringLiteral("geheim"));
    // The participant file now probes as encrypted.
    QCOMPARE(db::probeFile(m_fx->competitionDir(Name) + WettkampfdatenFile),
             db::FileKind::Encrypted);
}

void TestVLDBBackup::choosingAnotherDataFolder()
{
    makeCompetition();
    const QString other = m_fx->root() + QStringLiteral("/Anderswo");
    QDir().mkpath(other + QStringLiteral("/Kreis"));
    auto d = dialog();
    // The folder prompt is answered with another folder that holds a competition folder named
    // Kreis.
    m_ui->answer(other);
    d->btnDatenordnerWaehlenClick();
    QVERIFY(d->rbAnderer->isChecked());
    QCOMPARE(Prog->DataDirCode, QStringLiteral("A"));
    // The chosen folder is stored with a trailing separator.
    QCOMPARE(Prog->DataDir(), other + QLatin1Char('/'));
    // the current competition lies in the old folder
    QCOMPARE(visibleTabs(*d), (QStringList{"Wiederherstellen", "Reparieren", "Speichern"}));
    QCOMPARE(d->tvRepair->topLevelItem(0)->text(0), QStringLiteral("Kreis"));
    // "Schließen" takes the choice and the exit-backup box over
    d->cbAutoBackup->setChecked(false);
    // store() carries the folder choice and the exit-backup box over to the program settings.
    d->store();
    QVERIFY(!Prog->AutoBackup);
    QCOMPARE(Prog->DataDir(), other + QLatin1Char('/'));
}

void TestVLDBBackup::screens()
{
    // Skipped unless the environment names a folder for screenshots.
    if (qEnvironmentVariableIsEmpty("PISTO_SCREENSHOT_DIR"))
        QSKIP("screenshots only on request");
    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
    makeCompetition();
    Prog->PName = QStringLiteral("VLK Pistomatikum");
    auto d = dialog();
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
    for (int i = 0; i < d->pcBackup->count(); ++i) {
        d->pcBackup->setCurrentIndex(i);
        QTest::qWait(100);
        // Each tab's frame must fit within 1366 by 768 pixels before its picture is saved.
        QVERIFY(d->frameGeometry().width() <= 1366 && d->frameGeometry().height() <= 768);
        d->grab().save(
            dir + QStringLiteral("/datensicherung_%1.png").arg(d->pcBackup->tabText(i).toLower()));
    }
    // The exit backup dialog is set up by hand with a title and label, then shown and saved like
    // the tabs.
    TfrmVLDirBackupZIP exitBackup;
    exitBackup.FDataBaseName = Name;
    exitBackup.setWindowTitle(QStringLiteral(" ") + Prog->PName
                              + QStringLiteral(" - Datensicherung"));
    exitBackup.lbDatenbank->setText(QStringLiteral("Datenbank:  ") + Name);
    exitBackup.show();
    QVERIFY(QTest::qWaitForWindowExposed(&exitBackup));
    QTest::qWait(100);
    exitBackup.grab().save(dir + QStringLiteral("/datensicherung_programmende.png"));
}

PISTO_TEST_MAIN(TestVLDBBackup)
#include "test_vldbbackup.moc"
