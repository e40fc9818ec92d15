// The frame of the bulk jobs on its own: what stays of the rows saved in a run, which error
// reaches the caller, and that the table's views, the wait box and the transaction are back as
// before however the run ends.

#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/BulkRun.h"
#include "storage/Wettkampfdaten.h"
#include "support/FrameFixture.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

namespace {

enum Ending {
    Committed,
    ErrorMidway,
    SavedKeptOnError,
    SavedKeptButCommitRefused,
    CommitRefused,
    LockedAtStart,
};

const QString JobError = QStringLiteral("Die Datei ist beschädigt.");

void append(db::Table &tb, const QString &name)
{
    tb.Append();
    tb.FieldByName(QStringLiteral("Name")).SetAsString(name);
    tb.Post();
}

// Another program reading the file until it is closed: a commit cannot write meanwhile.
void startReading(db::Connection &other)
{
    other.exec(QStringLiteral("BEGIN"));
    other.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten"));
}

} // namespace

class TestBulkRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void endings_data();
    void endings();
};

void TestBulkRun::endings_data()
{
    QTest::addColumn<int>("ending");
    QTest::addColumn<int>("rows"); // in the file afterwards; one was there before the run
    QTest::addColumn<int>("code"); // of the error reaching the caller; -1 for none
    QTest::newRow("committed") << int(Committed) << 2 << -1;
    QTest::newRow("error midway") << int(ErrorMidway) << 1 << 0;
    QTest::newRow("saved rows kept on error") << int(SavedKeptOnError) << 2 << 0;
    // The job's own error is still the one said.
    QTest::newRow("saved rows kept, commit refused") << int(SavedKeptButCommitRefused) << 1 << 0;
    QTest::newRow("commit refused") << int(CommitRefused) << 1 << int(db::TableLocked);
    QTest::newRow("locked at the start") << int(LockedAtStart) << 1 << int(db::TableLocked);
}

void TestBulkRun::endings()
{
    QFETCH(int, ending);
    QFETCH(int, rows);
    QFETCH(int, code);
    testsupport::FrameFixture fx; // Prog, whose wait box the run shows
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("wettkampfdaten.dat"));
    db::OpenOptions quick;
    quick.busyTimeoutMs = 200;
    db::Connection conn;
    conn.open(file, quick);
    CreateCompetitionTable(conn);
    db::Table tb(&conn);
    tb.setTableName(WettkampfdatenTable);
    tb.Open();
    append(tb, QStringLiteral("Vorher"));
    db::Connection other;
    other.open(file, quick);
    if (ending == LockedAtStart)
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));

    int caught = -1;
    try {
        bulkrun::BulkRun run(tb, QStringLiteral("Daten werden gespeichert"));
        QVERIFY(Prog->WaitInfo());
        QVERIFY(tb.ControlsDisabled());
        append(tb, QStringLiteral("Neu"));
        if (ending == CommitRefused || ending == SavedKeptButCommitRefused)
            startReading(other);
        if (ending == Committed || ending == CommitRefused) {
            run.commit();
        } else {
            try {
                throw platform::Error(JobError);
            } catch (...) {
                if (ending != ErrorMidway)
                    run.commitSaved();
                throw;
            }
        }
    } catch (const platform::Error &e) {
        // The wait box is gone before the error can be said.
        QVERIFY(!Prog->WaitInfo());
        caught = e.code();
        if (code == 0)
            QCOMPARE(e.message(), JobError);
    }
    other.close();

    QCOMPARE(caught, code);
    QCOMPARE(conn.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt(), rows);
    QCOMPARE(tb.RecordCount(), rows);
    QVERIFY(!tb.ControlsDisabled());
    QVERIFY(!Prog->WaitInfo());
    QCOMPARE(conn.transactionDepth(), 0);
}

PISTO_TEST_MAIN(TestBulkRun)
#include "test_bulkrun.moc"
