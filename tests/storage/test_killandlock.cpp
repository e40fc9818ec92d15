// A recalculation of 2,000 participants killed at several moments, and one that meets another
// program reading the file when it commits and another holding the write lock: the file stays
// whole, holds the old or the new points, and what the user saves afterwards is on disk.
//
// The killed recalculation runs in a child process: this test program started again with
// "--recalculate <data folder> <competition>".

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "storage/Data.h"
#include "storage/DataCalc.h"
#include "storage/Wettkampfdaten.h"
#include "support/CompetitionGenerator.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <sqlcipher/sqlite3.h>

#include <QProcess>
#include <QtTest>

#include <cstdio>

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

int main(int argc, char **argv)
{
    QTemporaryDir pistoTestHome;
    testsupport::prepareTestEnvironment(pistoTestHome);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    if (argc == 4 && qstrcmp(argv[1], "--recalculate") == 0)
        return recalculate(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestKillAndLock tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_killandlock.moc"
