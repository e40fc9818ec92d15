// A recalculation of 2,000 participants killed at several moments, and one that meets another
// program reading the file when it commits and another holding the write lock: the file stays
// whole, holds the old or the new points, and what the user saves afterwards is on disk.
//
// A ZIP restore killed at each step of moving its files into place, and the next start, open or
// restore: the competition is exactly the old one or exactly the archive's, never empty, and the
// user is told once what was found and done; a restore still at work, or the copy an older
// program set aside, keeps the open from creating a new, empty competition in its place.
//
// The killed runs are child processes: this test program started again with
// "--recalculate <data folder> <competition>", "--restore <data folder> <archive> <step>" or
// "--recover <data folder> <step>".

#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLProg.h"
#include "frame/VLZipBackup.h"
#include "platform/archive/Zip.h"
#include "platform/db/Connection.h"
#include "storage/Data.h"
#include "storage/DataCalc.h"
#include "storage/VLDBBackup.h"
#include "storage/Wettkampfdaten.h"
#include "support/CompetitionGenerator.h"
#include "support/DataFixture.h"
#include "support/FailingWriter.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "support/ZipFiles.h"
#include "ui/Startup.h"

#include <sqlcipher/sqlite3.h>

#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

constexpr int Participants = 2000;
const QString Name = QStringLiteral("Sportfest");

// The child: opens the competition as the program does and recalculates every row, telling
// the parent each row it has done. A small page cache makes the file change before the commit,
// as a competition larger than the cache does.
int recalculate(const QString &dataDir, const QString &name)
{
    testsupport::ScriptedUi ui; // a question would wait for an answer forever
    InitializeCompetitionModel();
    testsupport::DataFixture fx;
    Prog->SetDataDir(dataDir);
    if (!fx.open(name))
        return 2;
    dmData->DataBase.exec(QStringLiteral("PRAGMA cache_size=20"));
    int row = 0;
    datacalc::CalcAllRows(*dmData->tbDaten, [&row](db::Table &t) {
        std::printf("%s %d\n", t.Eof() ? "commit" : "row", ++row);
        std::fflush(stdout);
        return true;
    });
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

const QString Code = QStringLiteral("VLK Pistomatikum");

// Whether the swap has reached the named point, where a child ends itself.
bool atPoint(const QString &point, archive::SwapStep step, int done, int total)
{
    using S = archive::SwapStep;
    const int half = std::max(1, total / 2);
    if (point == u"recorded")
        return step == S::Recorded;
    if (point == u"some set aside")
        return step == S::SetAside && done == half;
    if (point == u"all set aside")
        return step == S::SetAside && done == total;
    if (point == u"some moved in")
        return step == S::MovedIn && done == half;
    if (point == u"all moved in")
        return step == S::AllMovedIn;
    if (point == u"some put back")
        return step == S::PutBack && done == half;
    return false;
}

// Ends the process without a word at the point, as a power cut or a killed program would.
void endAt(const QString &point)
{
    archive::setSwapStepHook([point](archive::SwapStep step, int done, int total) {
        if (atPoint(point, step, done, total))
            ::kill(::getpid(), SIGKILL);
    });
}

// The child: restores the archive into the data folder as the data-backup dialog does, and ends
// itself at the point. Exit code 3 when the point was never reached.
int restore(const QString &dataDir, const QString &zipFile, const QString &point)
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    Prog->SetDataDir(dataDir);
    endAt(point);
    try {
        RestoreZipBackup(archive::ZipReader(zipFile), dataDir);
    } catch (const archive::Error &e) {
        std::printf("%s\n", qPrintable(e.message()));
        return 2;
    }
    return 3;
}

// The child: a start that finishes the interrupted restore, and ends itself at the point.
int recover(const QString &dataDir, const QString &point)
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    Prog->SetDataDir(dataDir);
    endAt(point);
    FinishInterruptedRestores(dataDir);
    return 3;
}

// Runs this program again with the arguments; true when the child ended itself at its point.
bool endedAtItsPoint(const QStringList &args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), args);
    return child.waitForFinished(300000) && child.exitStatus() == QProcess::CrashExit;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

int participantsIn(const QString &file)
{
    db::Connection c;
    c.open(file);
    return c.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt();
}

// A competition as the program leaves it (created, opened once, closed) with generated
// participants and templates of its own; `tag` sets its content apart.
void makeCompetition(testsupport::DataFixture &fx, const QString &name, int participants,
                     unsigned seed, const QByteArray &tag)
{
    QVERIFY(fx.openNew(name));
    QVERIFY(dmData->DBClose());
    testsupport::GenerateCompetition(fx.competitionDir(name), participants, seed);
    for (int i = 0; i < 60; ++i)
        writeFile(fx.competitionDir(name) + QStringLiteral("Formulare/Eigene/Liste %1.fr3").arg(i),
                  "<vlreport>" + tag + QByteArray::number(i) + "</vlreport>");
}

// The competition of a restore: its folder before (old), as the archive has it (the archive's:
// the old files with the archive's over them), and their participant counts.
struct RestoreCase {
    QString zipFile;
    QString otherZipFile; // a backup of another competition
    QStringList old;
    QStringList archives;
    int oldCount = 0;
    int archiveCount = 0;
};

RestoreCase prepareRestore(testsupport::DataFixture &fx)
{
    RestoreCase c;
    const QString folder = fx.competitionDir(Name);
    makeCompetition(fx, QStringLiteral("Kreis"), 20, 3, "Kreis");
    c.otherZipFile = fx.root() + QStringLiteral("/Kreis.zip");
    CreateZipBackup(c.otherZipFile, fx.dataDir(), QStringLiteral("Kreis"), ZipBackupPatterns(),
                    Code);
    QDir(fx.competitionDir(QStringLiteral("Kreis"))).removeRecursively();
    // The archive: the competition with 300 participants, its own templates and a folder the
    // old one lacks.
    makeCompetition(fx, Name, 300, 1, "Sicherung");
    writeFile(folder + QStringLiteral("Formulare/Nur gesichert/Urkunde.fr3"), "<vlreport/>");
    c.archiveCount = participantsIn(folder + WettkampfdatenFile);
    const QStringList archived = testsupport::hashedSnapshot(folder);
    c.zipFile = fx.root() + QStringLiteral("/Sportfest.zip");
    CreateZipBackup(c.zipFile, fx.dataDir(), Name, ZipBackupPatterns(), Code);
    QDir(folder).removeRecursively();
    // The old competition: 200 others, changed templates and a note the archive does not hold.
    makeCompetition(fx, Name, 200, 2, "bisher");
    writeFile(folder + QStringLiteral("eigene Notiz.doc"), "bleibt");
    c.oldCount = participantsIn(folder + WettkampfdatenFile);
    c.old = testsupport::hashedSnapshot(folder);
    // what the folder holds after the restore: every archived file over the old ones
    QMap<QString, QString> files;
    for (const QStringList *state : {static_cast<const QStringList *>(&c.old), &archived})
        for (const QString &line : *state)
            files.insert(line.section(QLatin1Char('='), 0, 0), line);
    c.archives = files.values();
    c.archives.sort();
    return c;
}

// Rows with points; the competition starts with none stored.
int rowsWithPoints(db::Connection &c)
{
    return c
        .scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE SUMPunkte IS NOT NULL"))
        .toInt();
}

void forgetPoints(const QString &file)
{
    db::Connection c;
    c.open(file);
    c.exec(QStringLiteral("UPDATE wettkampfdaten SET SUMPunkte = NULL"));
}

} // namespace

class TestKillAndLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { InitializeCompetitionModel(); }
    void killedRecalculation();
    void recalculationMeetsAnotherProgram_data();
    void recalculationMeetsAnotherProgram();
    void killedRestore_data();
    void killedRestore();
    void openCreatesNoCompetitionBesideASetAsideCopy_data();
    void openCreatesNoCompetitionBesideASetAsideCopy();
    void restoreThatCannotBePutBackIsTriedAgain();

private:
    // A fresh competition with no points stored; its file.
    QString prepare(testsupport::DataFixture &fx)
    {
        testsupport::GenerateCompetition(fx.competitionDir(Name), Participants);
        const QString file = fx.competitionDir(Name) + WettkampfdatenFile;
        forgetPoints(file);
        return file;
    }
    // Opened as the program opens it afterwards: whole, and with the old or the new points.
    void checkOldOrNew(const QString &file, int newCount)
    {
        db::Connection c;
        c.open(file);
        QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt(),
                 Participants);
        const int n = rowsWithPoints(c);
        QVERIFY2(n == 0 || n == newCount, qPrintable(QStringLiteral("%1 rows with points").arg(n)));
    }
};

void TestKillAndLock::killedRecalculation()
{
    testsupport::DataFixture fx;
    const QString file = prepare(fx);
    const auto run = [&](const QString &killAt) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--recalculate"), fx.dataDir(), Name});
        if (!child.waitForStarted())
            return false;
        QByteArray line;
        while (child.state() == QProcess::Running) {
            if (!child.canReadLine() && !child.waitForReadyRead(30000))
                break;
            while (child.canReadLine()) {
                line = child.readLine().trimmed();
                if (!killAt.isEmpty() && line == killAt.toUtf8()) {
                    child.kill();
                    child.waitForFinished();
                    return true;
                }
            }
        }
        child.waitForFinished();
        return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    };
    // Run through once, the recalculation stores the points of the participants with results.
    QVERIFY(run(QString()));
    int newCount = 0;
    {
        db::Connection c;
        c.open(file);
        newCount = rowsWithPoints(c);
    }
    QVERIFY(newCount > Participants / 2);
    // Then killed at a few moments of the walk and as the commit begins.
    for (const QString &moment :
         {QStringLiteral("row 1"), QStringLiteral("row 700"), QStringLiteral("row 1400"),
          QStringLiteral("row 1999"), QStringLiteral("commit %1").arg(Participants)}) {
        forgetPoints(file);
        QVERIFY2(run(moment), qPrintable(moment));
        checkOldOrNew(file, newCount);
    }
}

void TestKillAndLock::recalculationMeetsAnotherProgram_data()
{
    QTest::addColumn<QString>("hold");    // what the other program does before the recalculation
    QTest::addColumn<QString>("release"); // and after it
    // The read keeps the recalculation from writing the file when it commits.
    QTest::newRow("reading at the commit") << "BEGIN; SELECT count(*) FROM wettkampfdaten;"
                                           << "COMMIT";
    QTest::newRow("write lock")
        << "BEGIN IMMEDIATE; UPDATE wettkampfdaten SET Riege = 'Fremd' WHERE Startnummer = 1;"
        << "ROLLBACK";
}

void TestKillAndLock::recalculationMeetsAnotherProgram()
{
    QFETCH(QString, hold);
    QFETCH(QString, release);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString file = prepare(fx);
    QVERIFY(fx.open(Name));
    db::Connection other;
    other.open(file);
    other.exec(hold);
    try {
        dmData->DBCalcNew();
        QFAIL("the recalculation saved while another program held the file");
    } catch (const db::Error &e) {
        QCOMPARE(e.engineCode(), int(db::TableLocked));
        QVERIFY2(!e.message().contains(QStringLiteral("locked")), qPrintable(e.message()));
    }
    // Nothing stays open that would swallow the next change.
    QCOMPARE(dmData->DataBase.transactionDepth(), 0);
    QVERIFY(sqlite3_get_autocommit(dmData->DataBase.handle()) != 0);
    other.exec(release);
    // The user saves a participant afterwards; it is on disk after closing, and the file holds
    // the old points.
    db::Table &t = *dmData->tbDaten;
    t.First();
    t.Edit();
    t.FieldByName(QStringLiteral("Riege")).SetAsString(QStringLiteral("Nachher"));
    t.Post();
    const int nr = t.FieldByName(QStringLiteral("Startnummer")).AsInteger();
    QVERIFY(dmData->DBClose());
    db::Connection c;
    c.open(file);
    QCOMPARE(
        c.scalar(QStringLiteral("SELECT Riege FROM wettkampfdaten WHERE Startnummer = ?"), {nr})
            .toString(),
        QStringLiteral("Nachher"));
    QCOMPARE(rowsWithPoints(c), 0);
    QCOMPARE(c.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void TestKillAndLock::killedRestore_data()
{
    QTest::addColumn<QString>("point");         // where the restore ends
    QTest::addColumn<QString>("recoveryPoint"); // where a first recovery ends too; empty: none
    QTest::addColumn<QString>("next");          // what comes next: "start", "open", "restore"
    QTest::addColumn<bool>("archives");         // the competition ends as the archive has it
    const struct {
        const char *point;
        bool archives;
    } points[] = {{"recorded", false},
                  {"some set aside", false},
                  {"all set aside", false},
                  {"some moved in", false},
                  {"all moved in", true}};
    for (const auto &p : points)
        for (const char *next : {"start", "open", "restore"})
            QTest::addRow("%s, next %s", p.point, next) << QString::fromLatin1(p.point) << QString()
                                                        << QString::fromLatin1(next) << p.archives;
    // The first recovery is cut short itself: the next run finishes it.
    QTest::newRow("some moved in, its recovery cut short, next start") << "some moved in"
                                                                       << "some put back"
                                                                       << "start" << false;
    QTest::newRow("some moved in, its recovery cut short, next open") << "some moved in"
                                                                      << "some put back"
                                                                      << "open" << false;
}

void TestKillAndLock::killedRestore()
{
    QFETCH(QString, point);
    QFETCH(QString, recoveryPoint);
    QFETCH(QString, next);
    QFETCH(bool, archives);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const RestoreCase c = prepareRestore(fx);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(endedAtItsPoint({QStringLiteral("--restore"), fx.dataDir(), c.zipFile, point}));
    QCOMPARE(testsupport::stagingFolders(fx.dataDir()).size(), 1);
    if (!recoveryPoint.isEmpty())
        QVERIFY(endedAtItsPoint({QStringLiteral("--recover"), fx.dataDir(), recoveryPoint}));

    ui.clear();
    QStringList after;
    int count = -1;
    if (next == u"start") {
        // The program starts on this data folder without a competition to open: the start
        // itself finishes what it finds.
        Prog->DataDirCode = QStringLiteral("A");
        Prog->SetDataDirA(fx.dataDir());
        Prog->SetAFileName(QString());
        SaveProgSettings();
        delete dmData;
        dmData = nullptr;
        QVERIFY(startup::CreateModules());
        QVERIFY(!Prog->DBOpen);
        startup::FreeModules();
        after = testsupport::hashedSnapshot(fx.competitionDir(Name));
        count = participantsIn(fx.competitionDir(Name) + WettkampfdatenFile);
    } else if (next == u"open") {
        QVERIFY(fx.open(Name));
        after = testsupport::hashedSnapshot(fx.competitionDir(Name));
        count = dmData->tbDaten->RecordCount();
    } else {
        // A restore of another competition.
        QCOMPARE(RestoreZipBackup(archive::ZipReader(c.otherZipFile), fx.dataDir()),
                 int(archive::ZipReader(c.otherZipFile).entries().size()));
        archive::waitForRemovals();
        after = testsupport::hashedSnapshot(fx.competitionDir(Name));
        QVERIFY(fx.open(Name));
        count = dmData->tbDaten->RecordCount();
    }
    QCOMPARE(after, archives ? c.archives : c.old);
    QCOMPARE(count, archives ? c.archiveCount : c.oldCount);
    QVERIFY(testsupport::stagingFolders(fx.dataDir()).isEmpty());

    // Said once: which competition, what was found and what was done.
    const QString found =
        QStringLiteral("Datenbank: <b>Sportfest</b><br><br>Eine Wiederherstellung aus einer "
                       "Sicherungsdatei wurde unterbrochen, ");
    const QString instruction =
        archives ? QStringLiteral("Unterbrochene Wiederherstellung abgeschlossen")
                 : QStringLiteral("Unterbrochene Wiederherstellung rückgängig gemacht");
    const QString content =
        found
        + (archives
               ? QStringLiteral("als alle Dateien der Sicherungsdatei schon an ihrem Platz waren. "
                                "Sie wurde jetzt abgeschlossen: Die Datenbank enthält die Daten "
                                "der Sicherungsdatei, die ersetzten bisherigen Dateien wurden "
                                "gelöscht.")
               : QStringLiteral("bevor alle Dateien der Sicherungsdatei an ihrem Platz waren. Sie "
                                "wurde rückgängig gemacht: Alle bisherigen Dateien sind wieder an "
                                "ihrem Platz, die Datenbank ist so wie vor der Wiederherstellung."
                                "<br><br>Wiederholen Sie die Wiederherstellung, wenn Sie die Daten "
                                "der Sicherungsdatei benötigen."));
    const QList<testsupport::UiCall> told = ui.callsOf(QStringLiteral("task"));
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.at(0).title, QStringLiteral("VLK Pistomatikum"));
    QCOMPARE(told.at(0).instruction, instruction);
    QCOMPARE(told.at(0).content, content);
    QCOMPARE(told.at(0).icon, archives ? ui::Icon::Information : ui::Icon::Warning);
    // At a start the message is not hidden under the start's splash.
    QVERIFY(!told.at(0).splashShown);
}

void TestKillAndLock::openCreatesNoCompetitionBesideASetAsideCopy_data()
{
    QTest::addColumn<QString>("kind");
    // another PC's restore has set the participant file aside and is still at work
    QTest::newRow("a restore still at work") << "at work";
    // the staging folder of an older program, which wrote nothing down
    QTest::newRow("set aside by an older program") << "older";
}

void TestKillAndLock::openCreatesNoCompetitionBesideASetAsideCopy()
{
    QFETCH(QString, kind);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const RestoreCase c = prepareRestore(fx);
    QVERIFY(!QTest::currentTestFailed());
    const QString file = fx.competitionDir(Name) + WettkampfdatenFile;
    QString copy;
    std::optional<testsupport::StagingAtWork> atWork;
    if (kind == u"at work") {
        QVERIFY(endedAtItsPoint({QStringLiteral("--restore"), fx.dataDir(), c.zipFile,
                                 QStringLiteral("all set aside")}));
        const QStringList staging = testsupport::stagingFolders(fx.dataDir());
        QCOMPARE(staging.size(), 1);
        atWork.emplace(staging.first());
        QVERIFY(atWork->holds());
        copy = staging.first() + QStringLiteral("/alt/") + Name + QLatin1Char('/')
               + WettkampfdatenFile;
    } else {
        copy = fx.dataDir() + QStringLiteral(".pisto-entpacken-Ab12Cd/alt/") + Name
               + QLatin1Char('/') + WettkampfdatenFile;
        QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
        QVERIFY(QFile::rename(file, copy));
    }
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(QFileInfo::exists(copy));

    ui.clear();
    QVERIFY(!fx.open(Name));
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!Prog->DBOpen);
    QCOMPARE(Prog->AFileName(), Name); // tried again at the next start
    const QList<testsupport::UiCall> told = ui.callsOf(QStringLiteral("task"));
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.at(0).instruction, QStringLiteral("Datenbank konnte nicht geöffnet werden"));
    QCOMPARE(told.at(0).content,
             QStringLiteral("Im Ordner der Datenbank <b>Sportfest</b> fehlt die Datei "
                            "wettkampfdaten.dat. Eine Wiederherstellung aus einer Sicherungsdatei "
                            "hat sie beiseitegelegt:<br><br><b>")
                 + QDir::toNativeSeparators(QDir::cleanPath(copy)).toHtmlEscaped()
                 + QStringLiteral(
                     "</b><br><br>Die Wiederherstellung läuft noch, auch an einem anderen PC, "
                     "oder konnte nicht abgeschlossen werden. Damit keine Teilnehmer verloren "
                     "gehen, wird keine neue, leere Datenbank angelegt.<br><br>Öffnen Sie die "
                     "Datenbank erneut, sobald die Wiederherstellung beendet ist."));
    QCOMPARE(participantsIn(copy), c.oldCount);

    if (kind == u"at work") {
        // The run is gone: the next open puts the old competition back and opens it.
        atWork->release();
        ui.clear();
        QVERIFY(fx.open(Name));
        QCOMPARE(dmData->tbDaten->RecordCount(), c.oldCount);
        QCOMPARE(ui.callsOf(QStringLiteral("task")).size(), 1);
        QCOMPARE(ui.last(QStringLiteral("task"))->instruction,
                 QStringLiteral("Unterbrochene Wiederherstellung rückgängig gemacht"));
    }
}

void TestKillAndLock::restoreThatCannotBePutBackIsTriedAgain()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const RestoreCase c = prepareRestore(fx);
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(endedAtItsPoint(
        {QStringLiteral("--restore"), fx.dataDir(), c.zipFile, QStringLiteral("all set aside")}));
    const QString templates = fx.competitionDir(Name) + QStringLiteral("Formulare/Eigene");
    {
        // The folder of the competition's own templates takes nothing back for now.
        const testsupport::Immutable guard(templates);
        if (!guard.set)
            QSKIP("chattr +i is not available here");
        ui.clear();
        FinishInterruptedRestores(fx.dataDir());
        const testsupport::UiCall *told = ui.last(QStringLiteral("task"));
        QVERIFY(told);
        QCOMPARE(ui.callsOf(QStringLiteral("task")).size(), 1);
        QCOMPARE(told->instruction,
                 QStringLiteral("Unterbrochene Wiederherstellung nicht rückgängig gemacht"));
        QVERIFY2(told->content.startsWith(
                     QStringLiteral("Datenbank: <b>Sportfest</b><br><br>Eine Wiederherstellung "
                                    "aus einer Sicherungsdatei wurde unterbrochen, bevor alle "
                                    "Dateien der Sicherungsdatei an ihrem Platz waren. An diesen "
                                    "Stellen konnte der bisherige Stand nicht wiederhergestellt "
                                    "werden:<br><br>")),
                 qPrintable(told->content));
        QVERIFY2(told->content.contains(QDir::toNativeSeparators(templates)
                                        + QStringLiteral("/Liste 0.fr3<br>")),
                 qPrintable(told->content));
        QVERIFY2(told->content.endsWith(
                     QStringLiteral("</b>. Beim nächsten Start des Programms und beim nächsten "
                                    "Öffnen der Datenbank wird es erneut versucht.")),
                 qPrintable(told->content));
        // The participants are back already.
        QCOMPARE(participantsIn(fx.competitionDir(Name) + WettkampfdatenFile), c.oldCount);
        // Meanwhile no other restore mixes its moves in.
        ui.clear();
        try {
            RestoreZipBackup(archive::ZipReader(c.otherZipFile), fx.dataDir());
            QFAIL("restored over an interrupted restore that was not undone");
        } catch (const archive::Error &e) {
            QVERIFY2(e.message().endsWith(QStringLiteral("Es wurde nichts verändert.")),
                     qPrintable(e.message()));
        }
        QCOMPARE(ui.last(QStringLiteral("task"))->instruction,
                 QStringLiteral("Unterbrochene Wiederherstellung nicht rückgängig gemacht"));
        QVERIFY(!QFileInfo::exists(fx.competitionDir(QStringLiteral("Kreis"))));
    }
    // Once the folder takes them again, the next open puts every old file back.
    ui.clear();
    QVERIFY(fx.open(Name));
    QCOMPARE(testsupport::hashedSnapshot(fx.competitionDir(Name)), c.old);
    QCOMPARE(ui.callsOf(QStringLiteral("task")).size(), 1);
    QCOMPARE(ui.last(QStringLiteral("task"))->instruction,
             QStringLiteral("Unterbrochene Wiederherstellung rückgängig gemacht"));
    QVERIFY(testsupport::stagingFolders(fx.dataDir()).isEmpty());
}

int main(int argc, char **argv)
{
    QTemporaryDir pistoTestHome;
    testsupport::prepareTestEnvironment(pistoTestHome);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    if (argc == 4 && qstrcmp(argv[1], "--recalculate") == 0)
        return recalculate(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 5 && qstrcmp(argv[1], "--restore") == 0) {
        InitializeCompetitionModel();
        return restore(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       QString::fromLocal8Bit(argv[4]));
    }
    if (argc == 4 && qstrcmp(argv[1], "--recover") == 0) {
        InitializeCompetitionModel();
        return recover(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    TestKillAndLock tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_killandlock.moc"
