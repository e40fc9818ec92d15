// The storage engine when things go wrong: a commit refused because another program reads the
// file, a lock answered with retry, two users saving the same row, the engine's error codes in
// German, and a journal left behind by a crash.

#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "support/TestMain.h"

#include <sqlcipher/sqlite3.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

using namespace db;

namespace {

constexpr int BusyMs = 200;

OpenOptions quick(const QString &key = QString())
{
    OpenOptions o;
    o.busyTimeoutMs = BusyMs;
    o.key = key;
    return o;
}

// A file with a table of three rows (x = 1, 2, 3; Name and Riege empty).
QString makeFile(const QTemporaryDir &dir, const QString &key = QString())
{
    const QString f = dir.filePath(QStringLiteral("w.dat"));
    Connection c;
    c.open(f, quick(key));
    c.exec(QStringLiteral(
        "CREATE TABLE t (x INTEGER PRIMARY KEY, Name VARCHAR(40), Riege VARCHAR(20));"
        "INSERT INTO t (x) VALUES (1), (2), (3);"));
    return f;
}

QString column(Connection &c, const QString &sql)
{
    return c.scalar(sql).toString();
}

// Another program reading the file: a read transaction stays open until release().
struct Reader {
    Connection c;
    explicit Reader(const QString &file)
    {
        c.open(file, quick());
        c.exec(QStringLiteral("BEGIN"));
        c.scalar(QStringLiteral("SELECT count(*) FROM t"));
    }
    void release() { c.exec(QStringLiteral("COMMIT")); }
};

// The file of makeFile, opened, with a cursor on its table.
struct Opened {
    QTemporaryDir dir;
    QString file = makeFile(dir);
    Connection c;
    Table t{&c};
    Opened()
    {
        c.open(file, quick());
        t.setTableName(QStringLiteral("t"));
        t.Open();
    }
};

// The engine's own English text of a code, which must not reach the user.
QString englishOf(int code)
{
    return QString::fromUtf8(sqlite3_errstr(code));
}

} // namespace

class TestDbFailures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commitAgainstReaderEndsTheTransaction();
    void retryWaitsTheBusyTimeout();
    void saveComparesTheRowAsRead_data();
    void saveComparesTheRowAsRead();
    void germanMessages_data();
    void germanMessages();
    void engineErrorsCarryTheirColumn_data();
    void engineErrorsCarryTheirColumn();
    void spentCounterIsNoFullDisk_data();
    void spentCounterIsNoFullDisk();
    void rollbackAfterEngineRollbackKeepsTheFirstError();
    void zeroedJournalIsRemoved_data();
    void zeroedJournalIsRemoved();
};

void TestDbFailures::commitAgainstReaderEndsTheTransaction()
{
    QTemporaryDir dir;
    const QString f = makeFile(dir);
    Connection c;
    c.open(f, quick());
    Reader reader(f);
    {
        Transaction tr(c);
        c.exec(QStringLiteral("UPDATE t SET Name = 'Neu'"));
        try {
            tr.commit();
            QFAIL("committed while another program reads");
        } catch (const Error &e) {
            QCOMPARE(e.engineCode(), int(TableLocked));
            QVERIFY(!e.message().contains(QStringLiteral("locked")));
        }
    }
    // Nothing of the failed transaction stays open to swallow later changes.
    QCOMPARE(c.transactionDepth(), 0);
    QVERIFY(sqlite3_get_autocommit(c.handle()) != 0);
    reader.release();
    c.exec(QStringLiteral("UPDATE t SET Riege = 'Später' WHERE x = 2"));
    c.close();
    Connection check;
    check.open(f, quick());
    QCOMPARE(column(check, QStringLiteral("SELECT Riege FROM t WHERE x = 2")),
             QStringLiteral("Später"));
    QCOMPARE(check.scalar(QStringLiteral("SELECT count(Name) FROM t")).toInt(), 0);
    QCOMPARE(column(check, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

void TestDbFailures::retryWaitsTheBusyTimeout()
{
    Opened o;
    Connection &c = o.c;
    Table &t = o.t;
    const QString &f = o.file;
    Connection other;
    other.open(f, quick());
    other.exec(QStringLiteral("BEGIN IMMEDIATE; UPDATE t SET Riege = 'Fremd' WHERE x = 3;"));
    // Inside a transaction that already reads, SQLite refuses the write lock at once.
    Transaction tr(c);
    int questions = 0;
    t.OnPostError = [&](Table &, const Error &e, DataAction &action) {
        QCOMPARE(e.engineCode(), int(TableLocked));
        action = ++questions <= 3 ? DataAction::Retry : DataAction::Abort;
    };
    t.Edit();
    t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Meier"));
    QElapsedTimer timer;
    timer.start();
    QVERIFY_THROWS_EXCEPTION(Abort, t.Post());
    QCOMPARE(questions, 4);
    QVERIFY2(timer.elapsed() >= 3 * BusyMs - 30, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(t.GetState(), DataSet::EditState);
    other.exec(QStringLiteral("ROLLBACK"));
    t.OnPostError = nullptr;
    t.Post();
    tr.commit();
    QCOMPARE(column(c, QStringLiteral("SELECT Name FROM t WHERE x = 1")), QStringLiteral("Meier"));
}

void TestDbFailures::saveComparesTheRowAsRead_data()
{
    QTest::addColumn<QString>("otherSave"); // what the other user saves while the row is edited
    QTest::addColumn<bool>("refused");
    QTest::newRow("same column") << "UPDATE t SET Name = 'Fremd' WHERE x = 1" << true;
    QTest::newRow("other column of the row") << "UPDATE t SET Riege = 'R9' WHERE x = 1" << true;
    QTest::newRow("row deleted") << "DELETE FROM t WHERE x = 1" << true;
    QTest::newRow("another row") << "UPDATE t SET Name = 'Fremd' WHERE x = 2" << false;
    QTest::newRow("saved as it was") << "UPDATE t SET Name = NULL WHERE x = 1" << false;
}

void TestDbFailures::saveComparesTheRowAsRead()
{
    QFETCH(QString, otherSave);
    QFETCH(bool, refused);
    Opened o;
    Connection &c = o.c;
    Table &t = o.t;
    const QString &f = o.file;
    Connection other;
    other.open(f, quick());
    t.Edit();
    t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Meier"));
    other.exec(otherSave);
    if (!refused) {
        t.Post();
        QCOMPARE(column(other, QStringLiteral("SELECT Name FROM t WHERE x = 1")),
                 QStringLiteral("Meier"));
        return;
    }
    try {
        t.Post();
        QFAIL("overwrote the other user's save");
    } catch (const Error &e) {
        QCOMPARE(e.engineCode(), int(RecordChanged));
    }
    // The other user's save stands; the edit is still there for the row rules to handle.
    QCOMPARE(t.GetState(), DataSet::EditState);
    QVERIFY(column(other, QStringLiteral("SELECT Name FROM t WHERE x = 1"))
            != QStringLiteral("Meier"));
    QCOMPARE(c.transactionDepth(), 0);
}

void TestDbFailures::germanMessages_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("BUSY") << SQLITE_BUSY;
    QTest::newRow("LOCKED") << SQLITE_LOCKED;
    QTest::newRow("FULL") << SQLITE_FULL;
    QTest::newRow("READONLY") << SQLITE_READONLY;
    QTest::newRow("CORRUPT") << SQLITE_CORRUPT;
    QTest::newRow("NOTADB") << SQLITE_NOTADB;
    QTest::newRow("CANTOPEN") << SQLITE_CANTOPEN;
    // no way to bring these about here: the text alone
    QTest::newRow("IOERR") << SQLITE_IOERR;
    QTest::newRow("IOERR_WRITE") << SQLITE_IOERR_WRITE;
    QTest::newRow("IOERR_FSYNC") << SQLITE_IOERR_FSYNC;
    QTest::newRow("PERM") << SQLITE_PERM;
    QTest::newRow("ERROR") << SQLITE_ERROR;
    QTest::newRow("INTERRUPT") << SQLITE_INTERRUPT;
}

// Each failure brought about for real where it can be; the message is German and names no English
// engine text.
void TestDbFailures::germanMessages()
{
    QFETCH(int, code);
    const QString text = engineMessage(code);
    QVERIFY(!text.isEmpty());
    QVERIFY2(!text.contains(englishOf(code), Qt::CaseInsensitive), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("Unbekannt")), qPrintable(text));
    QTemporaryDir dir;
    const QString f = makeFile(dir);
    Connection c;
    Connection other;
    std::unique_ptr<Statement> pending;
    std::function<void()> fail;
    switch (code) {
    case SQLITE_BUSY:
        c.open(f, quick());
        other.open(f, quick());
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        fail = [&] { c.scalar(QStringLiteral("SELECT count(*) FROM t")); };
        break;
    case SQLITE_LOCKED:
        // a table dropped while the same connection still reads it
        c.open(f, quick());
        pending = std::make_unique<Statement>(c, QStringLiteral("SELECT x FROM t"));
        pending->step();
        fail = [&] { c.exec(QStringLiteral("DROP TABLE t")); };
        break;
    case SQLITE_FULL:
        c.open(f, quick());
        c.exec(QStringLiteral("PRAGMA max_page_count = 3"));
        fail = [&] {
            c.exec(QStringLiteral(
                "INSERT INTO t (Name) SELECT hex(zeroblob(1000)) FROM t, t AS b, t AS c"));
        };
        break;
    case SQLITE_READONLY: {
        OpenOptions o = quick();
        o.readOnly = true;
        c.open(f, o);
        fail = [&] { c.exec(QStringLiteral("UPDATE t SET Name = 'X'")); };
        break;
    }
    case SQLITE_CORRUPT: {
        // the table's root page (page 2) overwritten
        c.open(f, quick());
        const int pageSize = c.scalar(QStringLiteral("PRAGMA page_size")).toInt();
        c.close();
        QFile raw(f);
        QVERIFY(raw.open(QIODevice::ReadWrite));
        raw.seek(pageSize);
        raw.write(QByteArray(64, '\xff'));
        raw.close();
        c.open(f, quick());
        fail = [&] { c.scalar(QStringLiteral("SELECT count(Name) FROM t")); };
        break;
    }
    case SQLITE_NOTADB: {
        QFile file(dir.filePath(QStringLiteral("text.dat")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("Keine Datenbank, nur ein Text.\n").repeated(100));
        file.close();
        fail = [&] { c.open(dir.filePath(QStringLiteral("text.dat")), quick()); };
        break;
    }
    case SQLITE_CANTOPEN:
        fail = [&] { c.open(dir.filePath(QStringLiteral("fehlt/x.dat")), quick()); };
        break;
    default: return;
    }
    try {
        fail();
        QFAIL("the failure did not happen");
    } catch (const Error &e) {
        QCOMPARE(e.sqliteCode() & 0xff, code);
        const QString english = englishOf(code);
        QVERIFY2(!e.message().contains(english, Qt::CaseInsensitive), qPrintable(e.message()));
        QVERIFY2(e.message().contains(engineMessage(e.sqliteCode())), qPrintable(e.message()));
    }
}

void TestDbFailures::engineErrorsCarryTheirColumn_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("field"); // empty: the error concerns no column
    QTest::newRow("required") << "CREATE TABLE p (Nr INTEGER, Name VARCHAR(20) NOT NULL);"
                                 "INSERT INTO p (Nr) VALUES (1)"
                              << "Name";
    QTest::newRow("duplicate key") << "INSERT INTO t (x) VALUES (2)"
                                   << "x";
    QTest::newRow("missing column read") << "SELECT Verein FROM t"
                                         << "Verein";
    QTest::newRow("missing column written") << "INSERT INTO t (Verein) VALUES ('A')"
                                            << "Verein";
    QTest::newRow("missing table") << "SELECT x FROM fehlt"
                                   << "";
    QTest::newRow("syntax") << "SELEKT x FROM t"
                            << "";
}

// A job that lists refused rows names the column from the error, never from its German text;
// the text names the same column.
void TestDbFailures::engineErrorsCarryTheirColumn()
{
    QFETCH(QString, sql);
    QFETCH(QString, field);
    Opened o;
    try {
        o.c.exec(sql);
        QFAIL("the statement went through");
    } catch (const Error &e) {
        QCOMPARE(e.field(), field);
        if (!field.isEmpty())
            QVERIFY2(e.message().contains(QLatin1Char('\'') + field + QLatin1Char('\'')),
                     qPrintable(e.message()));
    }
}

// SQLite refuses a new row of an AUTOINCREMENT table as if the disk were full when its counter
// is spent or a row already holds the highest row id: the error says which, with the table's key
// as its column, and counts as a fault of the file, which ends a bulk job. The connection tells
// the same before any row is tried, and nothing for a table with room.
void TestDbFailures::spentCounterIsNoFullDisk_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("said");
    QTest::newRow("counter at its end")
        << "INSERT INTO z (N) VALUES ('a'); UPDATE sqlite_sequence SET seq = 9223372036854775807 "
           "WHERE name = 'z'"
        << "Der Zähler für Nr der Tabelle z steht an seinem Ende";
    QTest::newRow("row moved to the top")
        << "INSERT INTO z (N) VALUES ('a'); UPDATE z SET Nr = 9223372036854775807"
        << "Der Zähler für Nr der Tabelle z kann nicht weiterzählen";
    QTest::newRow("row put at the top")
        << "INSERT INTO z (Nr) VALUES (9223372036854775807)"
        << "Der Zähler für Nr der Tabelle z kann nicht weiterzählen";
}

void TestDbFailures::spentCounterIsNoFullDisk()
{
    QFETCH(QString, sql);
    QFETCH(QString, said);
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("z.dat")), quick());
    c.exec(QStringLiteral("CREATE TABLE z (Nr INTEGER PRIMARY KEY AUTOINCREMENT, N TEXT); "
                          "CREATE TABLE y (Nr INTEGER PRIMARY KEY AUTOINCREMENT, N TEXT); "
                          "INSERT INTO y (N) VALUES ('b')"));
    c.exec(sql);
    QVERIFY2(c.newKeyRefusal(QStringLiteral("z")).startsWith(said),
             qPrintable(c.newKeyRefusal(QStringLiteral("z"))));
    QCOMPARE(c.newKeyRefusal(QStringLiteral("y")), QString());
    try {
        c.exec(QStringLiteral("INSERT INTO z (N) VALUES ('neu')"));
        QFAIL("a row was added past the counter's end");
    } catch (const Error &e) {
        QCOMPARE(e.engineCode(), int(CounterAtEnd));
        QCOMPARE(e.field(), QStringLiteral("Nr"));
        QVERIFY(isFileFault(e));
        QVERIFY(!isDiskFull(e));
        QVERIFY2(e.message().startsWith(said) && !e.message().contains(engineMessage(SQLITE_FULL)),
                 qPrintable(e.message()));
        QCOMPARE(e.message(), c.newKeyRefusal(QStringLiteral("z")));
    }
    c.exec(QStringLiteral("INSERT INTO y (N) VALUES ('c')"));
}

void TestDbFailures::rollbackAfterEngineRollbackKeepsTheFirstError()
{
    Opened o;
    Connection &c = o.c;
    // An interrupted write makes SQLite roll the whole transaction back by itself, as a full
    // disk or an I/O error may.
    QString first;
    try {
        Transaction tr(c);
        c.exec(QStringLiteral("UPDATE t SET Name = 'Neu' WHERE x = 1"));
        int calls = 0;
        sqlite3_progress_handler(
            c.handle(), 50, [](void *n) { return ++*static_cast<int *>(n) > 2 ? 1 : 0; }, &calls);
        try {
            c.exec(QStringLiteral(
                "INSERT INTO t (Name) SELECT hex(zeroblob(100)) FROM t, t AS b, t AS c, t AS d"));
            QFAIL("not interrupted");
        } catch (const Error &e) {
            first = e.message();
            QCOMPARE(e.sqliteCode() & 0xff, SQLITE_INTERRUPT);
            tr.rollback();
            throw;
        }
    } catch (const Error &e) {
        QCOMPARE(e.message(), first);
    }
    sqlite3_progress_handler(c.handle(), 0, nullptr, nullptr);
    QCOMPARE(c.transactionDepth(), 0);
    // A commit after SQLite's own rollback says that nothing was saved, in German.
    Transaction outer(c);
    c.exec(QStringLiteral("UPDATE t SET Name = 'Zwei' WHERE x = 2"));
    sqlite3_progress_handler(
        c.handle(), 1, [](void *) { return 1; }, nullptr);
    QVERIFY_THROWS_EXCEPTION(Error, c.exec(QStringLiteral("UPDATE t SET Name = 'Drei'")));
    sqlite3_progress_handler(c.handle(), 0, nullptr, nullptr);
    try {
        outer.commit();
        QFAIL("committed a transaction SQLite had rolled back");
    } catch (const Error &e) {
        QVERIFY2(!e.message().contains(QStringLiteral("savepoint")), qPrintable(e.message()));
    }
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(Name) FROM t")).toInt(), 0);
}

void TestDbFailures::zeroedJournalIsRemoved_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QString();
    QTest::newRow("encrypted") << QStringLiteral("geheim");
}

void TestDbFailures::zeroedJournalIsRemoved()
{
    QFETCH(QString, key);
    QTemporaryDir dir;
    const QString f = makeFile(dir, key);
    const QString journal = f + QStringLiteral("-journal");
    // A program that wrote in exclusive locking mode and died: SQLite keeps the journal of each
    // transaction with a zeroed header while it holds the file, and nobody removes it then.
    const pid_t child = fork();
    if (child == 0) {
        sqlite3 *db = nullptr;
        sqlite3_open(f.toUtf8().constData(), &db);
        if (!key.isEmpty())
            sqlite3_key(db, key.toUtf8().constData(), int(key.toUtf8().size()));
        sqlite3_exec(
            db,
            "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=10; BEGIN;"
            "INSERT INTO t (Name) SELECT hex(randomblob(300)) FROM t, t AS b, t AS c, t AS d, t AS e;"
            "COMMIT; BEGIN; UPDATE t SET Riege = 'Fertig'; COMMIT;",
            nullptr, nullptr, nullptr);
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QFile j(journal);
    QVERIFY(j.open(QIODevice::ReadOnly));
    QVERIFY(j.size() > 100000);
    QCOMPARE(j.read(8), QByteArray(8, '\0'));
    j.close();

    // Read-only, the journal is not touched.
    {
        OpenOptions o = quick(key);
        o.readOnly = true;
        Connection ro;
        ro.open(f, o);
    }
    QVERIFY(QFile::exists(journal));
    {
        Connection c;
        c.open(f, quick(key));
        QVERIFY(!QFile::exists(journal));
        QCOMPARE(column(c, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(column(c, QStringLiteral("SELECT DISTINCT Riege FROM t")),
                 QStringLiteral("Fertig"));
    }
    // A journal another program is writing right now (its header still zero) stays.
    Connection writer;
    writer.open(f, quick(key));
    writer.exec(QStringLiteral("BEGIN; UPDATE t SET Name = 'Schreibt' WHERE x = 1;"));
    QFile live(journal);
    QVERIFY(live.open(QIODevice::ReadOnly));
    QCOMPARE(live.read(8), QByteArray(8, '\0'));
    live.close();
    Connection c;
    c.open(f, quick(key));
    QVERIFY(QFile::exists(journal));
    writer.exec(QStringLiteral("ROLLBACK"));
}

PISTO_TEST_MAIN(TestDbFailures)
#include "test_dbfailures.moc"
