// The trial of a file's schema: loaded by the engine in a process of its own before the program's
// process loads it, refusing what it cannot vouch for, once per open.

#include "platform/db/Connection.h"
#include "platform/db/FileProbe.h"
#include "platform/db/SchemaTrial.h"
#include "frame/VLProg.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/HostileSchema.h"
#include "support/LockAttempts.h"
#include "support/ProcessArguments.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace db;

namespace {

const QString Key = QStringLiteral("Kennwort-7f3a9c");

// A database file with one table of one row, changed by edit through the stored definitions.
QString writeFile(const QTemporaryDir &dir, const QString &key, const QString &edit)
{
    const QString f = dir.filePath(QStringLiteral("wettkampfdaten.dat"));
    Connection c;
    OpenOptions o;
    o.key = key;
    c.open(f, o);
    c.exec(QStringLiteral("CREATE TABLE t (Name VARCHAR(40)); INSERT INTO t VALUES ('Meier');"));
    if (!edit.isEmpty())
        c.exec(QStringLiteral("PRAGMA writable_schema = 1; ") + edit
               + QStringLiteral("; PRAGMA writable_schema = 0"));
    return f;
}

QByteArray bytesOf(const QString &f)
{
    QFile file(f);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

OpenOptions options(const QString &key, bool readOnly, int busyTimeoutMs = 2000)
{
    OpenOptions o;
    o.key = key;
    o.readOnly = readOnly;
    o.create = false;
    o.busyTimeoutMs = busyTimeoutMs;
    return o;
}

// The time limit of the trials for one test, put back afterwards.
struct TimeLimit {
    explicit TimeLimit(int ms) : before(setTrialTimeLimitMs(ms)) {}
    ~TimeLimit() { setTrialTimeLimitMs(before); }
    int before;
};

struct Observer {
    explicit Observer(std::function<void(qint64)> o) { setTrialObserver(std::move(o)); }
    ~Observer() { setTrialObserver({}); }
};

// Another program writing the file, in a process of its own: it holds the file's write lock
// until it is let go.
class OtherWriter {
public:
    OtherWriter(const QString &file, const QString &key)
    {
        m_child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold"), file});
        m_child.write(key.toUtf8() + '\n');
        m_holds = m_child.waitForReadyRead(120000) && m_child.readLine().trimmed() == "gehalten";
    }
    ~OtherWriter()
    {
        m_child.closeWriteChannel();
        m_child.waitForFinished(120000);
    }
    bool holds() const { return m_holds; }

private:
    QProcess m_child;
    bool m_holds = false;
};

// The other program: takes the write lock, says so and keeps it until its input ends.
int holdWriteLock(const QString &file)
{
    QTextStream in(stdin);
    const QString key = in.readLine();
    Connection c;
    c.open(file, options(key, false));
    c.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    std::printf("gehalten\n");
    std::fflush(stdout);
    while (!in.readLine().isNull()) {
    }
    c.exec(QStringLiteral("ROLLBACK"));
    return 0;
}

// A program without its trial beside it: opens the file and says how that went.
int openWithoutTrial(const QString &file)
{
    Connection c;
    try {
        c.open(file, options(QString(), true));
        std::printf("geöffnet\n");
    } catch (const Error &e) {
        std::printf("%d %s\n", e.engineCode(), e.message().toUtf8().constData());
    }
    return 0;
}

QByteArray procFile(qint64 pid, const char *name)
{
    QFile f(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSchemaTrial : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void untimelyTrialRefusesTheFile_data();
    void untimelyTrialRefusesTheFile();
    void oversizedSchemaRefusedBeforeTheProgramLoadsIt_data();
    void oversizedSchemaRefusedBeforeTheProgramLoadsIt();
    void plainSchemaBeyondTheBoundsReachesNoEngine();
    void lockedFileIsWaitedForOnce_data();
    void lockedFileIsWaitedForOnce();
    void lockedCompetitionIsWaitedForOnce();
    void trialRunsInAFreshProcessWithoutTheKey();
    void withoutItsTrialNoFileIsOpened();
    void probeAndOpenTryTheFileOnce_data();
    void probeAndOpenTryTheFileOnce();
    void trialStartedAheadTriesTheFileItIsGiven_data();
    void trialStartedAheadTriesTheFileItIsGiven();
    void trialStartedAheadAndNotTakenEnds();
};

void TestSchemaTrial::untimelyTrialRefusesTheFile_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("plain") << QString() << false;
    QTest::newRow("plain, read-only") << QString() << true;
    QTest::newRow("encrypted") << Key << false;
    QTest::newRow("encrypted, read-only") << Key << true;
}

void TestSchemaTrial::untimelyTrialRefusesTheFile()
{
    // A schema the engine needs a while for, and dies on at its last row: a trial that has not
    // ended when its time is up vouches for nothing, and the file is refused rather than loaded
    // here, where it would end the program.
    QFETCH(QString, key);
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    const QString f = writeFile(dir, key, testsupport::HostileSchema::slowDeadlySchemaEdit());
    const QByteArray before = bytesOf(f);
    const TimeLimit noTime(0);
    Connection c;
    try {
        c.open(f, options(key, readOnly));
        QFAIL("a schema whose trial did not end was loaded");
    } catch (const Error &e) {
        QCOMPARE(e.engineCode(), int(SchemaKillsEngine));
        QCOMPARE(e.message(),
                 QStringLiteral("Das Datenbankschema der Datei \"%1\" konnte nicht rechtzeitig "
                                "geprüft werden. Eine Datei, deren Schema sich nicht prüfen "
                                "lässt, wird nicht geöffnet.")
                     .arg(QDir::toNativeSeparators(f)));
    }
    QVERIFY(!c.isOpen());
    QCOMPARE(bytesOf(f), before);
}

void TestSchemaTrial::oversizedSchemaRefusedBeforeTheProgramLoadsIt_data()
{
    testsupport::HostileSchema::addRows(testsupport::HostileSchema::Oversized);
}

void TestSchemaTrial::oversizedSchemaRefusedBeforeTheProgramLoadsIt()
{
    // Far more rows or text than any file of the program: refused before this process loads it,
    // plain or encrypted.
    QFETCH(QString, sql);
    QFETCH(QString, edit);
    QFETCH(QString, named);
    for (const QString &key : {QString(), Key}) {
        QTemporaryDir dir;
        const QString f = writeFile(dir, key, edit);
        const QByteArray before = bytesOf(f);
        Connection c;
        try {
            c.open(f, options(key, false));
            QFAIL(qPrintable(QStringLiteral("opened with key '%1'").arg(key)));
        } catch (const Error &e) {
            QCOMPARE(e.engineCode(), int(SchemaKillsEngine));
            QVERIFY2(e.message().contains(named)
                         && e.message().contains(QDir::toNativeSeparators(f)),
                     qPrintable(e.message()));
        }
        QVERIFY(!c.isOpen());
        QCOMPARE(bytesOf(f), before);
    }
}

void TestSchemaTrial::plainSchemaBeyondTheBoundsReachesNoEngine()
{
    // The engine dies on the first of five thousand extra rows: an engine that loaded any of this
    // schema, even the trial's, would have died. A plain file is measured from its pages instead.
    QTemporaryDir dir;
    const QString f = writeFile(dir, QString(),
                                testsupport::HostileSchema::deadlyRowEdit() + QStringLiteral("; ")
                                    + testsupport::HostileSchema::extraRowsEdit(5000));
    Connection c;
    try {
        c.open(f, options(QString(), true));
        QFAIL("opened");
    } catch (const Error &e) {
        QCOMPARE(e.engineCode(), int(SchemaKillsEngine));
        QCOMPARE(e.message(),
                 QStringLiteral("Das Datenbankschema der Datei \"%1\" ist weit größer als das "
                                "jeder Datenbank, die das Programm schreibt (mehr als 1000 "
                                "Einträge oder 4 MB Text). Die Datei wird nicht geöffnet.")
                     .arg(QDir::toNativeSeparators(f)));
    }
}

void TestSchemaTrial::lockedFileIsWaitedForOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("probe"); // the file probed first, as the program's opens do
    QTest::newRow("plain") << QString() << false << false;
    QTest::newRow("plain, read-only") << QString() << true << false;
    QTest::newRow("encrypted") << Key << false << false;
    QTest::newRow("plain, probed first") << QString() << false << true;
    QTest::newRow("encrypted, probed first") << Key << false << true;
}

void TestSchemaTrial::lockedFileIsWaitedForOnce()
{
    // Another program writes the file for longer than the busy timeout: the trial waits for it
    // once, and its answer is the answer; the program's own process does not wait a second time.
    QFETCH(QString, key);
    QFETCH(bool, readOnly);
    QFETCH(bool, probe);
    QTemporaryDir dir;
    const QString f = writeFile(dir, key, QString());
    const OtherWriter other(f, key);
    QVERIFY(other.holds());
    const testsupport::LockAttempts attempts;
    const int trials = trialCounts().trials;
    int code = 0;
    try {
        if (probe)
            probeFile(f, key, readOnly);
        else {
            Connection c;
            c.open(f, options(key, readOnly, 300));
        }
    } catch (const Error &e) {
        code = e.engineCode();
    }
    QCOMPARE(code, int(TableLocked));
    QCOMPARE(trialCounts().trials - trials, 1);
    QCOMPARE(attempts.refused(), 0);
}

void TestSchemaTrial::lockedCompetitionIsWaitedForOnce()
{
    // The user opens a competition another PC is writing: one wait, by the trial, then the open
    // says it could not open the competition, as it always did.
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    const QString name = QStringLiteral("Sportfest");
    QVERIFY(fx.openNew(name));
    QVERIFY(dmData->DBClose());
    const OtherWriter other(fx.competitionDir(name) + QStringLiteral("wettkampfdaten.dat"),
                            QString());
    QVERIFY(other.holds());
    const testsupport::LockAttempts attempts;
    const int trials = trialCounts().trials;
    ui.clear();
    QVERIFY(!fx.open(name));
    QCOMPARE(trialCounts().trials - trials, 1);
    QCOMPARE(attempts.refused(), 0);
    const QList<testsupport::UiCall> tasks = ui.callsOf(QStringLiteral("task"));
    QCOMPARE(tasks.size(), 1);
    QCOMPARE(tasks.first().instruction,
             QStringLiteral("Datenbank konnte nicht geöffnet werden (Fehler 200)"));
}

void TestSchemaTrial::trialRunsInAFreshProcessWithoutTheKey()
{
    // The trial is a program of its own, started afresh: nothing of this process's memory goes
    // with it, and the key reaches it neither on its command line nor in its environment.
    QTemporaryDir dir;
    const QString f = writeFile(dir, Key, QString());
    QByteArray exe, cmdline, environ;
    int seen = 0;
    const Observer observer([&](qint64 pid) {
        ++seen;
        exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath().toUtf8();
        // its arguments and its environment are shown once it has become the trial program
        cmdline = testsupport::processArguments(pid).join('\0');
        environ = procFile(pid, "environ");
    });
    Connection c;
    c.open(f, options(Key, true));
    QCOMPARE(c.scalar(QStringLiteral("SELECT Name FROM t")).toString(), QStringLiteral("Meier"));
    QCOMPARE(seen, 1);
    QVERIFY(!exe.isEmpty());
    QVERIFY2(exe != QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toUtf8(),
             exe.constData());
    QVERIFY2(cmdline.contains(QFile::encodeName(f)), cmdline.constData());
    QVERIFY(!cmdline.contains(Key.toUtf8()));
    QVERIFY(!environ.contains(Key.toUtf8()));
}

void TestSchemaTrial::withoutItsTrialNoFileIsOpened()
{
    // A copy of the program without its trial beside it (nor installed) opens no file it could
    // not try: it says which program is missing instead.
    QTemporaryDir dir;
    const QString f = writeFile(dir, QString(), QString());
    const QString copy = dir.filePath(QStringLiteral("ohne-pruefung"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess program;
    program.start(copy, {QStringLiteral("--open"), f});
    QVERIFY(program.waitForFinished(120000));
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()).trimmed(),
             QStringLiteral("%1 Die Datei \"%2\" kann nicht geprüft werden, weil das Prüfprogramm "
                            "\"%3\" fehlt oder nicht gestartet werden kann. Die Datei wird nicht "
                            "geöffnet.")
                 .arg(int(SchemaKillsEngine))
                 .arg(QDir::toNativeSeparators(f),
                      QDir::toNativeSeparators(
                          dir.filePath(QStringLiteral("pistomatikum-schematrial")))));
}

void TestSchemaTrial::probeAndOpenTryTheFileOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("probe");   // the file probed with the key first
    QTest::addColumn<bool>("changed"); // the file written to between the probe and the open
    QTest::addColumn<int>("trials");
    QTest::addColumn<int>("derivations"); // of the key, in this process and in trials
    QTest::newRow("plain, open") << QString() << false << false << 1 << 0;
    QTest::newRow("plain, probe and open") << QString() << true << false << 1 << 0;
    QTest::newRow("encrypted, open") << Key << false << false << 1 << 2;
    QTest::newRow("encrypted, probe and open") << Key << true << false << 1 << 2;
    // what was tried is not what is opened: tried again
    QTest::newRow("plain, probe, changed, open") << QString() << true << true << 2 << 0;
    QTest::newRow("encrypted, probe, changed, open") << Key << true << true << 2 << 4;
}

void TestSchemaTrial::probeAndOpenTryTheFileOnce()
{
    // Each trial derives an encrypted file's key afresh, the slow part of opening it: the open
    // that follows its probe relies on the probe's trial, as long as the file is the one tried.
    QFETCH(QString, key);
    QFETCH(bool, probe);
    QFETCH(bool, changed);
    QFETCH(int, trials);
    QFETCH(int, derivations);
    QTemporaryDir dir;
    const QString f = writeFile(dir, key, QString());
    // another program, with the file open already, writes while the user looks at the password
    // prompt
    std::unique_ptr<Connection> writer;
    if (changed) {
        writer = std::make_unique<Connection>();
        writer->open(f, options(key, false));
    }
    const TrialCounts before = trialCounts();
    if (probe)
        QCOMPARE(probeFile(f, key, false), key.isEmpty() ? FileKind::Plain : FileKind::Readable);
    if (writer)
        writer->exec(QStringLiteral("INSERT INTO t VALUES (zeroblob(100000))"));
    Connection c;
    c.open(f, options(key, false));
    QVERIFY(c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt() >= 1);
    QCOMPARE(trialCounts().trials - before.trials, trials);
    QCOMPARE(trialCounts().keyDerivations - before.keyDerivations, derivations);
}

void TestSchemaTrial::trialStartedAheadTriesTheFileItIsGiven_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("deadly"); // a row in the schema the engine dies on
    QTest::newRow("plain") << QString() << false;
    QTest::newRow("encrypted") << Key << false;
    QTest::newRow("plain, a schema the engine dies on") << QString() << true;
    QTest::newRow("encrypted, a schema the engine dies on") << Key << true;
}

void TestSchemaTrial::trialStartedAheadTriesTheFileItIsGiven()
{
    // A trial started before its file is there (a restore starts it while it unpacks) is given the
    // file and the key when the open comes, and judges that file as any trial does: the one
    // started ahead is taken, not a second one, and it never saw the file on its command line.
    QFETCH(QString, key);
    QFETCH(bool, deadly);
    QTemporaryDir dir;
    const db::TrialAhead ahead;
    const QString f =
        writeFile(dir, key, deadly ? testsupport::HostileSchema::deadlyRowEdit() : QString());
    QByteArrayList arguments;
    const Observer observer([&](qint64 pid) { arguments = testsupport::processArguments(pid); });
    const TrialCounts before = trialCounts();
    Connection c;
    try {
        c.open(f, options(key, true));
        QVERIFY2(!deadly, "a schema the engine dies on was loaded");
        QCOMPARE(c.scalar(QStringLiteral("SELECT Name FROM t")).toString(),
                 QStringLiteral("Meier"));
    } catch (const Error &e) {
        QVERIFY2(deadly, qPrintable(e.message()));
        QCOMPARE(e.engineCode(), int(SchemaKillsEngine));
    }
    QCOMPARE(trialCounts().trials - before.trials, 1);
    QCOMPARE(arguments.size(), 1); // the program alone
    QVERIFY2(arguments.first().endsWith("pistomatikum-schematrial"), arguments.first().constData());
}

void TestSchemaTrial::trialStartedAheadAndNotTakenEnds()
{
    // A trial started ahead that no open takes goes with its object: no process stays behind.
    const auto trialsRunning = [] {
        int running = 0;
        const QString trialName = QStringLiteral("pistomatikum-schematrial");
        for (const QString &pid :
             QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
            const QList<QByteArray> stat = procFile(pid.toLongLong(), "stat").split(' ');
            if (stat.size() > 3 && stat.at(3).toLongLong() == QCoreApplication::applicationPid()
                && QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)))
                           .fileName()
                       == trialName)
                ++running;
        }
        return running;
    };
    const int before = trialsRunning();
    {
        const db::TrialAhead ahead;
        QTRY_COMPARE(trialsRunning(), before + 1);
    }
    QCOMPARE(trialsRunning(), before);
}

int main(int argc, char **argv)
{
    QTemporaryDir pistoTestHome;
    testsupport::prepareTestEnvironment(pistoTestHome);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return holdWriteLock(QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--open") == 0)
        return openWithoutTrial(QString::fromLocal8Bit(argv[2]));
    TestSchemaTrial tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_schematrial.moc"
