// The folder swap: a staged tree moves into place wholly and leaves nothing behind; a swap cut
// short at each of its steps is finished or undone by the next look, from what its write-down
// and the disk say; a write-down that is damaged or forged (not readable, leaving its folders,
// through a link, leaving out what it moved, denying a set-aside file) never costs a file; a
// run still at work is left alone, and where the file system keeps no locks the hour decides.
//
// A swap cut short is made by a real one: at the step the row names, the whole data folder is
// copied as the end of the process would leave it, and the swap is stopped; the copy then takes
// the data folder's place.

#include "platform/archive/FolderSwap.h"
#include "support/FailingWriter.h"
#include "support/TestMain.h"
#include "support/ZipFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <optional>
#include <utime.h>

using archive::InterruptedSwap;
using archive::SwapStep;

namespace {

const QString RecordName = QStringLiteral("umzug.json");

void writeAll(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Copies a folder with everything below it, hidden files included, links as links.
void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString dest = to + path.mid(from.size());
        if (it.fileInfo().isSymLink())
            QFile::link(it.fileInfo().symLinkTarget(), dest);
        else if (it.fileInfo().isDir())
            QDir().mkpath(dest);
        else if (!QFile::copy(path, dest))
            qFatal("cannot copy %s", qPrintable(path));
    }
}

// Every entry below the folder and everything in it dated `seconds` into the past.
void ageTree(const QString &folder, qint64 seconds)
{
    const time_t t = time_t(QDateTime::currentSecsSinceEpoch() - seconds);
    const utimbuf times{t, t};
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::utime(QFile::encodeName(it.next()).constData(), &times);
    ::utime(QFile::encodeName(folder).constData(), &times);
}

// The competition before the swap, and the tree the swap brings: a file it replaces, one in a
// folder, a new file and a new folder; the user's note stays out of it.
const QVector<QPair<QString, QByteArray>> OldFiles = {
    {QStringLiteral("Sportfest/wettkampfdaten.dat"), "alte Teilnehmer"},
    {QStringLiteral("Sportfest/Formulare/Liste.fr3"), "alte Liste"},
    {QStringLiteral("Sportfest/Notiz.txt"), "eigene Notiz"},
};
const QVector<QPair<QString, QByteArray>> NewFiles = {
    {QStringLiteral("Sportfest/wettkampfdaten.dat"), "neue Teilnehmer"},
    {QStringLiteral("Sportfest/Formulare/Liste.fr3"), "neue Liste"},
    {QStringLiteral("Sportfest/Formulare/Urkunden/Sieger.fr3"), "neue Urkunde"},
    {QStringLiteral("Sportfest/wettkampf.ini"), "[WETTKAMPF]"},
};

// The competition's files as a sorted list of "path=content" (staging folders left out).
QStringList competition(const QString &data)
{
    QStringList files;
    QDirIterator it(data + QStringLiteral("/Sportfest"), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files << QDir(data).relativeFilePath(path) + QLatin1Char('=')
                     + QString::fromUtf8(readAll(path));
    }
    files.sort();
    return files;
}

QStringList expected(bool withNew)
{
    QMap<QString, QByteArray> files;
    for (const auto &f : OldFiles)
        files.insert(f.first, f.second);
    if (withNew)
        for (const auto &f : NewFiles)
            files.insert(f.first, f.second);
    QStringList out;
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        out << it.key() + QLatin1Char('=') + QString::fromUtf8(it.value());
    return out;
}

void writeOld(const QString &data)
{
    for (const auto &f : OldFiles)
        writeAll(data + QLatin1Char('/') + f.first, f.second);
}

// Runs a real swap of the new tree over the old competition in data and stops it at the step
// (the done-th time it is told); returns the data folder as the process would have left it,
// in `frozen`.
void swapCutShortAt(const QString &data, SwapStep at, int done, const QString &frozen)
{
    writeOld(data);
    archive::setSwapStepHook([&](SwapStep step, int count, int) {
        if (step != at || count != done)
            return;
        copyTree(data, frozen);
        throw archive::Error(archive::Error::Cancelled, QStringLiteral("angehalten"));
    });
    try {
        archive::FolderSwap swap(data, data);
        for (const auto &f : NewFiles)
            writeAll(swap.stage() + QLatin1Char('/') + f.first, f.second);
        swap.commit();
        qFatal("the swap was not stopped");
    } catch (const archive::Error &) {
        // stopped on purpose; the frozen copy is what counts
    }
    archive::setSwapStepHook({});
    archive::waitForRemovals();
}

// The data folder in root as a swap stopped at the step leaves it; returns its staging folder.
QString dataCutShortAt(const QTemporaryDir &root, SwapStep at, int done)
{
    const QString data = root.filePath(QStringLiteral("Daten"));
    const QString frozen = root.filePath(QStringLiteral("Angehalten"));
    swapCutShortAt(data, at, done, frozen);
    if (!QDir(data).removeRecursively() || !QFile::rename(frozen, data))
        qFatal("cannot put the stopped swap in place");
    const QStringList found = testsupport::stagingFolders(data);
    return found.size() == 1 ? found.first() : QString();
}

// The staging folder's run as a row names it: "held" (at work, its lock held), "none" (a file
// system without locks), else gone; and nothing in the folder changed for `age` seconds.
class RunState {
public:
    RunState(const QString &staging, const QString &locks, qint64 age)
    {
        if (locks == u"held")
            m_atWork.emplace(staging);
        else if (locks == u"none")
            archive::setLockCall([](int, int) {
                errno = ENOLCK;
                return -1;
            });
        if (age > 0)
            ageTree(staging, age);
    }
    ~RunState() { archive::setLockCall({}); }
    RunState(const RunState &) = delete;
    RunState &operator=(const RunState &) = delete;
    bool ready() const { return !m_atWork || m_atWork->holds(); }

private:
    std::optional<testsupport::StagingAtWork> m_atWork;
};

// The write-down's own shape, changed as a row says.
QByteArray damagedRecord(const QByteArray &record, const QString &damage)
{
    QJsonObject o = QJsonDocument::fromJson(record).object();
    QJsonArray files = o.value(QStringLiteral("dateien")).toArray();
    const auto withPath = [&files](const QJsonValue &path, bool old) {
        files.append(QJsonObject{{QStringLiteral("pfad"), path}, {QStringLiteral("alt"), old}});
    };
    if (damage == u"not json")
        return "\x01\x02 kein JSON \xff";
    if (damage == u"cut short")
        return record.left(record.size() / 2);
    if (damage == u"empty")
        return QByteArray();
    if (damage == u"an array")
        return QJsonDocument(files).toJson();
    if (damage == u"no list") {
        o.remove(QStringLiteral("dateien"));
        return QJsonDocument(o).toJson();
    }
    if (damage == u"target outside")
        o.insert(QStringLiteral("ziel"), QStringLiteral("../anderswo"));
    else if (damage == u"target absolute")
        o.insert(QStringLiteral("ziel"), QStringLiteral("/tmp"));
    else if (damage == u"path with ..")
        withPath(QStringLiteral("Sportfest/../../draussen/fremd.dat"), true);
    else if (damage == u"path with a drive letter")
        withPath(QStringLiteral("C:/Windows/win.ini"), true);
    else if (damage == u"path not text")
        withPath(42, true);
    else if (damage == u"path through a link")
        withPath(QStringLiteral("Sportfest/Verweis/fremd.dat"), true);
    else if (damage == u"nothing listed")
        files = QJsonArray();
    else if (damage == u"a moved file left out" || damage == u"a set-aside file denied") {
        for (int i = 0; i < files.size(); ++i) {
            QJsonObject f = files.at(i).toObject();
            if (f.value(QStringLiteral("pfad")).toString() != u"Sportfest/wettkampfdaten.dat")
                continue;
            if (damage == u"a moved file left out") {
                files.removeAt(i);
            } else {
                f.insert(QStringLiteral("alt"), false);
                files.replace(i, f);
            }
            break;
        }
    }
    o.insert(QStringLiteral("dateien"), files);
    return QJsonDocument(o).toJson();
}

} // namespace

class TestFolderSwap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void stagedTreeMovesInWhole();
    void swapLeftUnusedLeavesNothing();
    void swapCutShortIsFinishedOrUndone_data();
    void swapCutShortIsFinishedOrUndone();
    void placesThatCannotBePutBackAreTriedAgain();
    void leftoversWithoutLocksGoAfterAnHour_data();
    void leftoversWithoutLocksGoAfterAnHour();
};

void TestFolderSwap::cleanup()
{
    archive::setSwapStepHook({});
    archive::setLockCall({});
}

void TestFolderSwap::stagedTreeMovesInWhole()
{
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("Daten"));
    writeOld(data);
    {
        archive::FolderSwap swap(archive::stagingAnchor(data), data);
        QVERIFY(swap.stage().startsWith(data + QStringLiteral("/.pisto-entpacken-")));
        for (const auto &f : NewFiles)
            writeAll(swap.stage() + QLatin1Char('/') + f.first, f.second);
        swap.commit();
    }
    archive::waitForRemovals();
    QCOMPARE(competition(data), expected(true));
    QCOMPARE(testsupport::stagingFolders(data), QStringList());
}

void TestFolderSwap::swapLeftUnusedLeavesNothing()
{
    // A target that does not exist yet: the staging folder goes into its nearest parent.
    QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("Daten/Neu/Sportfest"));
    const QString anchor = archive::stagingAnchor(target);
    QCOMPARE(anchor, root.path());
    {
        archive::FolderSwap swap(anchor, target);
        writeAll(swap.stage() + QStringLiteral("/a.dat"), "nie verwendet");
    }
    QCOMPARE(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestFolderSwap::swapCutShortIsFinishedOrUndone_data()
{
    QTest::addColumn<int>("step"); // SwapStep where the process ended
    QTest::addColumn<int>("done"); // at its done-th file
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("locks"); // "kept", "held" (a run at work), "none" (no locks here)
    QTest::addColumn<qint64>("age");    // seconds since anything in the staging folder changed
    QTest::addColumn<int>("outcome");   // -1: left alone
    QTest::addColumn<QString>("after"); // "old", "new" or "untouched" (as the process left it)
    const int Recorded = int(SwapStep::Recorded);
    const int SetAside = int(SwapStep::SetAside);
    const int MovedIn = int(SwapStep::MovedIn);
    const int AllMovedIn = int(SwapStep::AllMovedIn);
    const int OldPutBack = InterruptedSwap::OldPutBack;
    const int NewKept = InterruptedSwap::NewKept;
    const int Unusable = InterruptedSwap::Unusable;
    // As the program leaves it, the process ended at each step.
    QTest::newRow("the moves written down") << Recorded << 0 << ""
                                            << "kept" << qint64(0) << OldPutBack << "old";
    QTest::newRow("one old file set aside") << SetAside << 1 << ""
                                            << "kept" << qint64(0) << OldPutBack << "old";
    QTest::newRow("every old file set aside") << SetAside << 2 << ""
                                              << "kept" << qint64(0) << OldPutBack << "old";
    QTest::newRow("two new files in place") << MovedIn << 2 << ""
                                            << "kept" << qint64(0) << OldPutBack << "old";
    QTest::newRow("every new file in place") << AllMovedIn << 4 << ""
                                             << "kept" << qint64(0) << NewKept << "new";
    // A run still at work is never disturbed; without locks only the hour tells.
    QTest::newRow("a run at work") << MovedIn << 2 << ""
                                   << "held" << qint64(7200) << -1 << "untouched";
    QTest::newRow("no locks, touched ten minutes ago")
        << MovedIn << 2 << ""
        << "none" << qint64(600) << -1 << "untouched";
    QTest::newRow("no locks, untouched for two hours")
        << MovedIn << 2 << ""
        << "none" << qint64(7200) << OldPutBack << "old";
    QTest::newRow("no locks, every new file in place, untouched for two hours")
        << AllMovedIn << 4 << ""
        << "none" << qint64(7200) << NewKept << "new";
    // Damaged and forged write-downs touch nothing.
    for (const char *damage :
         {"not json", "cut short", "empty", "an array", "no list", "target outside",
          "target absolute", "path with ..", "path with a drive letter", "path not text",
          "path through a link", "set-aside folder a link", "larger than any write-down"})
        QTest::newRow(damage) << MovedIn << 2 << damage << "kept" << qint64(0) << Unusable
                              << "untouched";
    // A write-down that does not account for every file waiting in the staging folder would
    // have the unlisted ones removed with it: the user's participants among them.
    QTest::newRow("a moved file left out") << SetAside << 2 << "a moved file left out"
                                           << "kept" << qint64(0) << Unusable << "untouched";
    QTest::newRow("nothing listed") << SetAside << 2 << "nothing listed"
                                    << "kept" << qint64(0) << Unusable << "untouched";
    // What lies on the disk counts: an old file waiting aside goes back, whatever the
    // write-down says of it.
    QTest::newRow("a set-aside file denied") << SetAside << 2 << "a set-aside file denied"
                                             << "kept" << qint64(0) << OldPutBack << "old";
}

void TestFolderSwap::swapCutShortIsFinishedOrUndone()
{
    QFETCH(int, step);
    QFETCH(int, done);
    QFETCH(QString, damage);
    QFETCH(QString, locks);
    QFETCH(qint64, age);
    QFETCH(int, outcome);
    QFETCH(QString, after);
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("Daten"));
    const QString staging = dataCutShortAt(root, SwapStep(step), done);
    QVERIFY(!staging.isEmpty());
    const QString record = staging + QLatin1Char('/') + RecordName;
    QVERIFY(QFileInfo(record).isFile());

    // Outside the data folder, where a forged write-down would reach through a link.
    const QString outside = root.filePath(QStringLiteral("draussen"));
    writeAll(outside + QStringLiteral("/fremd.dat"), "fremd");
    if (damage == u"path through a link")
        QVERIFY(QFile::link(outside, data + QStringLiteral("/Sportfest/Verweis")));
    if (damage == u"set-aside folder a link") {
        QVERIFY(QDir(staging + QStringLiteral("/alt")).removeRecursively());
        QVERIFY(QFile::link(outside, staging + QStringLiteral("/alt")));
    } else if (damage == u"larger than any write-down") {
        QFile f(record);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(300LL * 1024 * 1024)); // sparse: nothing is written
    } else if (!damage.isEmpty()) {
        writeAll(record, damagedRecord(readAll(record), damage));
    }
    QVector<InterruptedSwap> found;
    QStringList before;
    {
        const RunState run(staging, locks, age);
        QVERIFY(run.ready());
        before = testsupport::hashedSnapshot(root.path());
        found = archive::finishInterruptedSwaps(data);
    }
    QCOMPARE(found.size(), outcome < 0 ? 0 : 1);
    if (outcome >= 0) {
        QCOMPARE(int(found.first().outcome), outcome);
        QCOMPARE(found.first().stagingFolder, staging);
        if (outcome != InterruptedSwap::Unusable) {
            QCOMPARE(found.first().target, data);
            QVERIFY(found.first().paths.contains(QStringLiteral("Sportfest/wettkampfdaten.dat")));
            QVERIFY(found.first().stuck.isEmpty());
        }
    }
    if (after == u"untouched") {
        QCOMPARE(testsupport::hashedSnapshot(root.path()), before);
        return;
    }
    QCOMPARE(competition(data), expected(after == u"new"));
    QCOMPARE(testsupport::stagingFolders(data), QStringList());
    QCOMPARE(readAll(outside + QStringLiteral("/fremd.dat")), QByteArray("fremd"));
}

void TestFolderSwap::placesThatCannotBePutBackAreTriedAgain()
{
    // A folder whose files cannot move (immutable) keeps its places as they are: the old files
    // wait in the staging folder with the write-down until a later look can put them back.
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("Daten"));
    const QString staging = dataCutShortAt(root, SwapStep::MovedIn, 2);
    {
        const testsupport::Immutable guard(data + QStringLiteral("/Sportfest/Formulare"));
        if (!guard.set)
            QSKIP("chattr +i is not available here");
        const QVector<InterruptedSwap> found = archive::finishInterruptedSwaps(data);
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().outcome, InterruptedSwap::NotPutBack);
        QCOMPARE(found.first().stuck,
                 (QStringList{data + QStringLiteral("/Sportfest/Formulare/Urkunden"),
                              data + QStringLiteral("/Sportfest/Formulare/Liste.fr3")}));
        QVERIFY(QFileInfo(staging + QLatin1Char('/') + RecordName).isFile());
        QCOMPARE(readAll(staging + QStringLiteral("/alt/Sportfest/Formulare/Liste.fr3")),
                 QByteArray("alte Liste"));
    }
    const QVector<InterruptedSwap> again = archive::finishInterruptedSwaps(data);
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.first().outcome, InterruptedSwap::OldPutBack);
    QCOMPARE(competition(data), expected(false));
    QCOMPARE(testsupport::stagingFolders(data), QStringList());
}

void TestFolderSwap::leftoversWithoutLocksGoAfterAnHour_data()
{
    // A staging folder of ours without unfinished moves (a run killed while it unpacked).
    QTest::addColumn<QString>("locks");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("removed");
    QTest::newRow("locks, its run gone") << "kept" << qint64(0) << false;
    QTest::newRow("locks, its run gone, two hours old") << "kept" << qint64(7200) << true;
    QTest::newRow("locks, its run at work, two hours old") << "held" << qint64(7200) << false;
    QTest::newRow("no locks, ten minutes old") << "none" << qint64(600) << false;
    QTest::newRow("no locks, two hours old") << "none" << qint64(7200) << true;
}

void TestFolderSwap::leftoversWithoutLocksGoAfterAnHour()
{
    QFETCH(QString, locks);
    QFETCH(qint64, age);
    QFETCH(bool, removed);
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("Daten"));
    const QString staging = dataCutShortAt(root, SwapStep::Recorded, 0);
    QVERIFY(QFile::remove(staging + QLatin1Char('/') + RecordName));
    {
        const RunState run(staging, locks, age);
        QVERIFY(run.ready());
        archive::removeStaleStaging(data);
    }
    QCOMPARE(QFileInfo::exists(staging), !removed);
    QCOMPARE(competition(data), expected(false));
}

PISTO_TEST_MAIN(TestFolderSwap)
#include "test_folderswap.moc"
