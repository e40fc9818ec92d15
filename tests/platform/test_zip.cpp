// ZIP archives: hostile and damaged archives are refused with nothing written, a good one
// round-trips with its comment, a cancel leaves nothing behind, a file that cannot be replaced
// puts every old file back, no file moves before the moves are written down, a large entry is
// unpacked without being held in memory, and only our own old leftovers of a killed run are
// cleared away: never a folder that merely looks like ours, nor one a run is still working in.

#include "platform/archive/Zip.h"
#include "support/FailingWriter.h"
#include "support/SmallDisk.h"
#include "support/TestMain.h"
#include "support/ZipFiles.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>
#include <utime.h>
#include <zip.h>

using archive::Error;

namespace {

using Item = testsupport::ZipItem;
using testsupport::writeZip;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

using testsupport::snapshot;

// Sets a file's or folder's modification time `seconds` into the past.
void age(const QString &path, qint64 seconds)
{
    const time_t t = time_t(QDateTime::currentSecsSinceEpoch() - seconds);
    utimbuf times{t, t};
    QCOMPARE(::utime(QFile::encodeName(path).constData(), &times), 0);
}

// The memory a process has held at its peak since the mark was reset, in bytes (/proc).
qint64 statusBytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

const QVector<Item> GoodItems = {
    {"Urkunden/Teilnehmerurkunde.fr3", "<vlreport/>"},
    {"Urkunden/Unterordner/", ""},
    {"Liste.fr3", "Inhalt der Liste"},
};

} // namespace

class TestZip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void refusedWithNothingWritten_data();
    void refusedWithNothingWritten();
    void createListTestExtract();
    void namesFollowTheirFlag_data();
    void namesFollowTheirFlag();
    void extractReplacesNamesakesAndKeepsOthers();
    void fileWhereFolderMustGoIsRefused();
    void failedWriteLeavesNothing();
    void cancelLeavesNothingBehind();
    void cancelledCreateLeavesNoArchive();
    void fileThatCannotBeReplacedPutsEveryOldFileBack_data();
    void fileThatCannotBeReplacedPutsEveryOldFileBack();
    void stagedFilesAreCheckedBeforeAnythingMoves();
    void noFileMovesWithoutItsWriteDown();
    void largeEntryIsStreamed();
    void largePackedEntryIsCheckedAsItUnpacks_data();
    void largePackedEntryIsCheckedAsItUnpacks();
    void sizesAreCheckedBeforeAnythingIsWritten_data();
    void sizesAreCheckedBeforeAnythingIsWritten();
    void onlyOldLeftoversOfOursAreCleared();
    void cleanUpLeavesWhatIsNotOurs_data();
    void cleanUpLeavesWhatIsNotOurs();
};

void TestZip::refusedWithNothingWritten_data()
{
    QTest::addColumn<QVector<Item>>("items");
    QTest::addColumn<QString>("spoil"); // what is done to the written archive
    QTest::addColumn<int>("kind");
    // Each archive holds a good entry before the bad one: the good one must not be written either.
    const Item good{"Urkunden/gut.fr3", "gut"};
    QTest::newRow("zip slip") << QVector<Item>{good, {"../ausserhalb.txt", "böse"}} << ""
                              << int(Error::Refused);
    QTest::newRow("zip slip inside a path")
        << QVector<Item>{good, {"Urkunden/../../ausserhalb.txt", "böse"}} << ""
        << int(Error::Refused);
    QTest::newRow("zip slip with backslashes")
        << QVector<Item>{good, {"..\\ausserhalb.txt", "böse"}} << "" << int(Error::Refused);
    QTest::newRow("absolute path")
        << QVector<Item>{good, {"/tmp/pisto-absolut.txt", "böse"}} << "" << int(Error::Refused);
    QTest::newRow("drive letter") << QVector<Item>{good, {"C:\\Windows\\win.ini", "böse"}} << ""
                                  << int(Error::Refused);
    QTest::newRow("symbolic link")
        << QVector<Item>{good, {"Urkunden/link", "/etc/passwd", true}} << "" << int(Error::Refused);
    QTest::newRow("truncated") << GoodItems << "truncate" << int(Error::Damaged);
    QTest::newRow("checksum wrong in the last entry") << GoodItems << "flip" << int(Error::Damaged);
    QTest::newRow("no archive at all") << GoodItems << "text" << int(Error::Damaged);
    QTest::newRow("empty file") << GoodItems << "empty" << int(Error::Damaged);
}

void TestZip::refusedWithNothingWritten()
{
    QFETCH(QVector<Item>, items);
    QFETCH(QString, spoil);
    QFETCH(int, kind);
    QTemporaryDir root;
    const QString zipFile = writeZip(root.filePath(QStringLiteral("a.zip")), items);
    QByteArray bytes = readAll(zipFile);
    if (spoil == u"truncate") {
        bytes.truncate(bytes.size() - 30);
    } else if (spoil == u"flip") {
        const int at = bytes.indexOf("Inhalt der Liste");
        QVERIFY(at > 0);
        bytes[at + 3] = 'X';
    } else if (spoil == u"text") {
        bytes = "Name;Vorname\nMeier;Anna\n";
    } else if (spoil == u"empty") {
        bytes.clear();
    }
    writeAll(zipFile, bytes);
    const QString target = root.filePath(QStringLiteral("data/Formulare"));
    QVERIFY(QDir().mkpath(target));
    writeAll(target + QStringLiteral("/vorhanden.fr3"), "bleibt");
    const QStringList before = snapshot(root.path());

    if (kind == Error::Refused)
        QCOMPARE(archive::ZipReader(zipFile).refusedEntry(), QString::fromUtf8(items.at(1).name));
    try {
        archive::ZipReader(zipFile).extractAll(target);
        QFAIL("the archive was extracted");
    } catch (const Error &e) {
        QCOMPARE(int(e.kind()), kind);
        QVERIFY(!e.message().isEmpty());
        QVERIFY2(e.message().contains(QStringLiteral("a.zip")), qPrintable(e.message()));
    }
    QCOMPARE(snapshot(root.path()), before);
    QVERIFY(!QFile::exists(QStringLiteral("/tmp/pisto-absolut.txt")));
}

void TestZip::createListTestExtract()
{
    QTemporaryDir root;
    const QString src = root.filePath(QStringLiteral("Sportfest 2025"));
    QVERIFY(QDir().mkpath(src + QStringLiteral("/Formulare")));
    writeAll(src + QStringLiteral("/wettkampfdaten.dat"), QByteArray(300000, 'x'));
    writeAll(src + QStringLiteral("/Formulare/Meldeliste.fr3"), "Meldeliste äöü");
    const QString zipFile = root.filePath(QStringLiteral("PM_Sportfest.zip"));
    QStringList done;
    int lastOverall = -1;
    bool progressFell = false;
    archive::Callbacks cb;
    cb.done = [&](const QString &n) { done << n; };
    cb.progress = [&](int file, int overall) {
        QVERIFY(file >= 0 && file <= 100);
        progressFell |= overall < lastOverall;
        lastOverall = overall;
    };
    archive::createZip(zipFile,
                       {{src + QStringLiteral("/wettkampfdaten.dat"),
                         QStringLiteral("Sportfest 2025/wettkampfdaten.dat")},
                        {src + QStringLiteral("/Formulare/Meldeliste.fr3"),
                         QStringLiteral("Sportfest 2025/Formulare/Meldeliste.fr3")}},
                       QStringLiteral("VLK Pistomatikum"), cb);
    QCOMPARE(done, (QStringList{QStringLiteral("Sportfest 2025/wettkampfdaten.dat"),
                                QStringLiteral("Sportfest 2025/Formulare/Meldeliste.fr3")}));
    QCOMPARE(lastOverall, 100);
    QVERIFY(!progressFell);

    archive::ZipReader r(zipFile);
    QCOMPARE(r.comment(), QStringLiteral("VLK Pistomatikum"));
    QCOMPARE(r.entries().size(), 2);
    QCOMPARE(r.entries().at(0).name, QStringLiteral("Sportfest 2025/wettkampfdaten.dat"));
    QCOMPARE(r.entries().at(0).size, qint64(300000));
    QVERIFY(r.entries().at(0).compressedSize < 10000); // deflated
    r.testAll();

    const QString data = root.filePath(QStringLiteral("Daten"));
    done.clear();
    QCOMPARE(r.extractAll(data, cb), 2);
    QCOMPARE(done.size(), 2);
    QCOMPARE(readAll(data + QStringLiteral("/Sportfest 2025/wettkampfdaten.dat")),
             QByteArray(300000, 'x'));
    QCOMPARE(readAll(data + QStringLiteral("/Sportfest 2025/Formulare/Meldeliste.fr3")),
             QByteArray("Meldeliste äöü"));
    archive::waitForRemovals(); // the replaced files go in the background
    QCOMPARE(QDir(data).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Sportfest 2025")}); // no staging folder left
}

void TestZip::namesFollowTheirFlag_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("utf8Flag");
    QTest::addColumn<QString>("name");
    // Windows archivers write names in the DOS code page without the flag: 0x84 is "ä" in 850.
    QTest::newRow("code page 850") << QByteArray("Sportfest L\x84ufer\\wettkampfdaten.dat") << false
                                   << QStringLiteral("Sportfest Läufer\\wettkampfdaten.dat");
    QTest::newRow("UTF-8 with the flag") << QByteArray("Sportfest L\xc3\xa4ufer/x.dat") << true
                                         << QStringLiteral("Sportfest Läufer/x.dat");
    QTest::newRow("plain ASCII") << QByteArray("Sportfest/x.dat") << false
                                 << QStringLiteral("Sportfest/x.dat");
}

void TestZip::namesFollowTheirFlag()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, utf8Flag);
    QFETCH(QString, name);
    QTemporaryDir root;
    const QString zipFile =
        writeZip(root.filePath(QStringLiteral("a.zip")), {{stored, "x", false, utf8Flag}});
    archive::ZipReader r(zipFile);
    QCOMPARE(r.entries().at(0).name, name);
    QVERIFY(r.refusedEntry().isEmpty());
    // a backslash separates folders on extraction as well
    QCOMPARE(r.extractAll(root.filePath(QStringLiteral("Daten"))), 1);
    QVERIFY(QFileInfo::exists(root.filePath(
        QStringLiteral("Daten/") + QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')))));
}

void TestZip::extractReplacesNamesakesAndKeepsOthers()
{
    QTemporaryDir root;
    const QString zipFile = writeZip(root.filePath(QStringLiteral("a.zip")), GoodItems);
    const QString target = root.filePath(QStringLiteral("Formulare"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/Urkunden")));
    writeAll(target + QStringLiteral("/Liste.fr3"), "alt");
    writeAll(target + QStringLiteral("/Urkunden/eigene.fr3"), "eigene");
    QCOMPARE(archive::ZipReader(zipFile).extractAll(target), 2);
    QCOMPARE(readAll(target + QStringLiteral("/Liste.fr3")), QByteArray("Inhalt der Liste"));
    QCOMPARE(readAll(target + QStringLiteral("/Urkunden/Teilnehmerurkunde.fr3")),
             QByteArray("<vlreport/>"));
    QCOMPARE(readAll(target + QStringLiteral("/Urkunden/eigene.fr3")), QByteArray("eigene"));
    QVERIFY(QFileInfo(target + QStringLiteral("/Urkunden/Unterordner")).isDir());
}

void TestZip::fileWhereFolderMustGoIsRefused()
{
    QTemporaryDir root;
    const QString zipFile = writeZip(root.filePath(QStringLiteral("a.zip")), GoodItems);
    const QString target = root.filePath(QStringLiteral("Formulare"));
    QVERIFY(QDir().mkpath(target));
    writeAll(target + QStringLiteral("/Urkunden"), "eine Datei");
    const QStringList before = snapshot(root.path());
    QVERIFY_THROWS_EXCEPTION(Error, archive::ZipReader(zipFile).extractAll(target));
    QCOMPARE(snapshot(root.path()), before);
}

void TestZip::failedWriteLeavesNothing()
{
    // a full disk in the middle of the second file
    QTemporaryDir root;
    const QString zipFile =
        writeZip(root.filePath(QStringLiteral("a.zip")),
                 {{"Urkunden/a.fr3", "klein"}, {"Urkunden/b.fr3", QByteArray(5000, 'b')}});
    const QString target = root.filePath(QStringLiteral("Formulare"));
    const QStringList before = snapshot(root.path());
    testsupport::FailingSafeWrites full(1000);
    try {
        archive::ZipReader(zipFile).extractAll(target);
        QFAIL("the archive was extracted");
    } catch (const Error &e) {
        QCOMPARE(e.kind(), Error::Io);
        QVERIFY2(e.message().contains(QStringLiteral("b.fr3")), qPrintable(e.message()));
    }
    QCOMPARE(full.attempts(), 2);
    QCOMPARE(snapshot(root.path()), before);
}

void TestZip::cancelLeavesNothingBehind()
{
    QTemporaryDir root;
    QVector<Item> items;
    for (int i = 0; i < 5; ++i)
        items.append({QByteArray("Ordner/datei") + QByteArray::number(i),
                      QByteArray(200000, char('a' + i))});
    const QString zipFile = writeZip(root.filePath(QStringLiteral("a.zip")), items);
    const QString target = root.filePath(QStringLiteral("Ziel"));
    const QStringList before = snapshot(root.path());
    int files = 0;
    archive::Callbacks cb;
    cb.done = [&](const QString &) { ++files; };
    cb.cancel = [&] { return files == 3; };
    try {
        archive::ZipReader(zipFile).extractAll(target, cb);
        QFAIL("not cancelled");
    } catch (const Error &e) {
        QCOMPARE(e.kind(), Error::Cancelled);
        QCOMPARE(e.message(), QStringLiteral("Der Vorgang wurde abgebrochen."));
    }
    QCOMPARE(files, 3);
    QCOMPARE(snapshot(root.path()), before);
    QVERIFY(!QFile::exists(target));
    // the test pass can be cancelled as well
    files = 0;
    QVERIFY_THROWS_EXCEPTION(Error, archive::ZipReader(zipFile).testAll(cb));
}

void TestZip::cancelledCreateLeavesNoArchive()
{
    QTemporaryDir root;
    QVector<archive::NewEntry> entries;
    for (int i = 0; i < 4; ++i) {
        const QString f = root.filePath(QStringLiteral("d%1.dat").arg(i));
        writeAll(f, QByteArray(500000, char('a' + i)));
        entries.append({f, QStringLiteral("d%1.dat").arg(i)});
    }
    const QString zipFile = root.filePath(QStringLiteral("b.zip"));
    int files = 0;
    archive::Callbacks cb;
    cb.done = [&](const QString &) { ++files; };
    cb.cancel = [&] { return files >= 2; };
    try {
        archive::createZip(zipFile, entries, QStringLiteral("VLK Pistomatikum"), cb);
        QFAIL("not cancelled");
    } catch (const Error &e) {
        QCOMPARE(e.kind(), Error::Cancelled);
    }
    QVERIFY(!QFile::exists(zipFile));
    QCOMPARE(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).size(),
             4); // no temporary file of libzip
}

void TestZip::fileThatCannotBeReplacedPutsEveryOldFileBack_data()
{
    // The file or folder that refuses: every other file of the archive must come out old as well,
    // whether it was already set aside or already replaced.
    QTest::addColumn<QString>("locked");
    QTest::newRow("the last file") << "Urkunden/z.fr3";
    QTest::newRow("the first file") << "a.fr3";
    QTest::newRow("a folder that takes a new file") << "Neu";
}

void TestZip::fileThatCannotBeReplacedPutsEveryOldFileBack()
{
    QFETCH(QString, locked);
    QTemporaryDir root;
    const QString zipFile =
        writeZip(root.filePath(QStringLiteral("a.zip")), {{"a.fr3", "neu a"},
                                                          {"Urkunden/m.fr3", "neu m"},
                                                          {"Urkunden/z.fr3", "neu z"},
                                                          {"Neu/n.fr3", "neu n"},
                                                          {"Ganz neu/g.fr3", "neu g"}});
    const QString target = root.filePath(QStringLiteral("Ziel"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/Urkunden")));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/Neu")));
    writeAll(target + QStringLiteral("/a.fr3"), "alt a");
    writeAll(target + QStringLiteral("/Urkunden/m.fr3"), "alt m");
    writeAll(target + QStringLiteral("/Urkunden/z.fr3"), "alt z");
    writeAll(target + QStringLiteral("/eigene.txt"), "eigene");
    const QStringList before = snapshot(target);
    {
        const testsupport::Immutable guard(target + QLatin1Char('/') + locked);
        if (!guard.set)
            QSKIP("chattr +i is not available here");
        try {
            archive::ZipReader(zipFile).extractAll(target);
            QFAIL("extracted over a file that cannot be replaced");
        } catch (const Error &e) {
            QCOMPARE(e.kind(), Error::Io);
        }
    }
    QCOMPARE(snapshot(target), before);
    // nothing of ours left beside the target
    QCOMPARE(QDir(root.path())
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("Ziel"), QStringLiteral("a.zip")}));
    // and the next try, with nothing in the way, brings every file
    QCOMPARE(archive::ZipReader(zipFile).extractAll(target), 5);
    QCOMPARE(readAll(target + QStringLiteral("/Urkunden/z.fr3")), QByteArray("neu z"));
    QCOMPARE(readAll(target + QStringLiteral("/eigene.txt")), QByteArray("eigene"));
}

void TestZip::stagedFilesAreCheckedBeforeAnythingMoves()
{
    QTemporaryDir root;
    const QString zipFile = writeZip(root.filePath(QStringLiteral("a.zip")), GoodItems);
    const QString target = root.filePath(QStringLiteral("Ziel"));
    QVERIFY(QDir().mkpath(target));
    writeAll(target + QStringLiteral("/Liste.fr3"), "alt");
    const QStringList before = snapshot(root.path());
    QString seen;
    archive::Callbacks cb;
    cb.staged = [&](const QString &stage) {
        seen = readAll(stage + QStringLiteral("/Liste.fr3"));
        throw Error(Error::Damaged, QStringLiteral("passt nicht"));
    };
    QVERIFY_THROWS_EXCEPTION(Error, archive::ZipReader(zipFile).extractAll(target, cb));
    QCOMPARE(seen, QStringLiteral("Inhalt der Liste"));
    QCOMPARE(snapshot(root.path()), before);
}

void TestZip::noFileMovesWithoutItsWriteDown()
{
    // The moves are written down before the first of them: when that cannot be written (a full
    // disk once everything is unpacked), the job ends with every file where it was.
    QTemporaryDir root;
    const QString zipFile = writeZip(root.filePath(QStringLiteral("a.zip")), GoodItems);
    const QString target = root.filePath(QStringLiteral("Ziel"));
    QVERIFY(QDir().mkpath(target));
    writeAll(target + QStringLiteral("/Liste.fr3"), "alt");
    const QStringList before = snapshot(root.path());
    std::optional<testsupport::FailingSafeWrites> full;
    archive::Callbacks cb;
    cb.staged = [&full](const QString &) { full.emplace(0); };
    try {
        archive::ZipReader(zipFile).extractAll(target, cb);
        QFAIL("extracted without writing its moves down");
    } catch (const Error &e) {
        QCOMPARE(e.kind(), Error::Io);
        QVERIFY2(e.message().endsWith(QStringLiteral("Es wurde nichts verändert.")),
                 qPrintable(e.message()));
    }
    QCOMPARE(full->attempts(), 1);
    QCOMPARE(snapshot(root.path()), before);
}

void TestZip::largeEntryIsStreamed()
{
    // 400 MB of zeros pack into a few hundred KB; unpacking must not hold them.
    constexpr qint64 Size = 400LL * 1024 * 1024;
    constexpr qint64 Allowed = 100LL * 1024 * 1024;
    QTemporaryDir root;
    const QString big = root.filePath(QStringLiteral("gross.dat"));
    {
        QFile f(big);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(Size));
    }
    const QString zipFile = root.filePath(QStringLiteral("gross.zip"));
    archive::createZip(zipFile, {{big, QStringLiteral("Wettkampf/gross.dat")}},
                       QStringLiteral("x"));
    QVERIFY(QFile::remove(big));
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
            QSKIP("the peak memory mark cannot be reset here");
    }
    const qint64 start = statusBytes("VmRSS:");
    QCOMPARE(archive::ZipReader(zipFile).extractAll(root.filePath(QStringLiteral("Ziel"))), 1);
    const qint64 peak = statusBytes("VmHWM:");
    QVERIFY2(peak - start < Allowed,
             qPrintable(QStringLiteral("%1 MB more at the peak").arg((peak - start) >> 20)));
    QCOMPARE(QFileInfo(root.filePath(QStringLiteral("Ziel/Wettkampf/gross.dat"))).size(), Size);
}

void TestZip::largePackedEntryIsCheckedAsItUnpacks_data()
{
    // A packed entry of several chunks, as a competition's participant file is, spoilt in its
    // packed bytes or in what its headers (the local one and the directory's alike) declare.
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("says"); // empty: the entry is unpacked as it was packed
    const QString damaged = QStringLiteral("\"Wettkampf/wettkampfdaten.dat\" im ZIP-Archiv");
    QTest::newRow("whole") << QString() << QString();
    QTest::newRow("checksum wrong") << "crc" << damaged;
    QTest::newRow("packed bytes damaged") << "bytes" << damaged;
    QTest::newRow("packed bytes cut short") << "packed size" << damaged;
    QTest::newRow("declares more than it holds") << "size" << damaged;
}

void TestZip::largePackedEntryIsCheckedAsItUnpacks()
{
    QFETCH(QString, spoil);
    QFETCH(QString, says);
    QTemporaryDir root;
    QByteArray content;
    for (int i = 0; content.size() < 600000; ++i)
        content += QByteArray("Teilnehmer ") + QByteArray::number(i) + ';'
                   + QByteArray::number(quint32(i) * 2654435761U % 9973) + '\n';
    const QString source = root.filePath(QStringLiteral("quelle.dat"));
    writeAll(source, content);
    const QString zipFile = root.filePath(QStringLiteral("a.zip"));
    archive::createZip(zipFile, {{source, QStringLiteral("Wettkampf/wettkampfdaten.dat")}},
                       QStringLiteral("x"));
    QVERIFY(QFile::remove(source));
    QByteArray bytes = readAll(zipFile);
    const int local = int(bytes.indexOf("PK\x03\x04"));
    const int central = int(bytes.indexOf("PK\x01\x02"));
    QVERIFY(local == 0 && central > 0);
    QCOMPARE(quint8(bytes[8]), quint8(ZIP_CM_DEFLATE)); // packed, not stored
    // little-endian fields: the checksum, the packed and the unpacked size, in both headers
    const auto patch = [&bytes](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((value >> (8 * i)) & 0xff);
    };
    const auto field = [&bytes](int at) {
        quint32 v = 0;
        for (int i = 3; i >= 0; --i)
            v = v << 8 | quint8(bytes[at + i]);
        return v;
    };
    const quint32 crc = field(local + 14);
    const quint32 packed = field(local + 18);
    const quint32 size = field(local + 22);
    QCOMPARE(size, quint32(content.size()));
    QVERIFY(packed > 3 * 64 * 1024 / 10);
    const int data = local + 30 + int(field(local + 26) & 0xffff) + int(field(local + 28) & 0xffff);
    if (spoil == u"crc") {
        patch(local + 14, crc ^ 0x10000);
        patch(central + 16, crc ^ 0x10000);
    } else if (spoil == u"bytes") {
        for (int i = 0; i < 16; ++i)
            bytes[data + int(packed) / 2 + i] = char(0xff);
    } else if (spoil == u"packed size") {
        patch(local + 18, packed / 2);
        patch(central + 20, packed / 2);
    } else if (spoil == u"size") {
        patch(local + 22, size + 1000);
        patch(central + 24, size + 1000);
    }
    writeAll(zipFile, bytes);
    const QString target = root.filePath(QStringLiteral("Daten"));
    QVERIFY(QDir().mkpath(target + QStringLiteral("/Wettkampf")));
    writeAll(target + QStringLiteral("/Wettkampf/wettkampfdaten.dat"), "alt");
    const QStringList before = snapshot(root.path());
    try {
        QCOMPARE(archive::ZipReader(zipFile).extractAll(target), 1);
        QVERIFY2(says.isEmpty(), "a spoilt entry was unpacked");
    } catch (const Error &e) {
        QVERIFY2(!says.isEmpty(), qPrintable(e.message()));
        QCOMPARE(int(e.kind()), int(Error::Damaged));
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
    }
    archive::waitForRemovals(); // the replaced file goes in the background
    if (says.isEmpty())
        QCOMPARE(readAll(target + QStringLiteral("/Wettkampf/wettkampfdaten.dat")), content);
    else
        QCOMPARE(snapshot(root.path()), before);
}

void TestZip::sizesAreCheckedBeforeAnythingIsWritten_data()
{
    // Entries of zeros, packed a thousand to one: what they declare is checked against the free
    // space before the first byte is written, and an entry is never written beyond what it
    // declares.
    QTest::addColumn<QVector<testsupport::ZeroEntry>>("entries");
    QTest::addColumn<qint64>("disk"); // a disk of this size for the target; 0: the usual one
    QTest::addColumn<bool>("mayBeginToWrite"); // only a lying entry is found out while read
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("says");
    constexpr quint64 MB = 1024 * 1024;
    const QString noRoom = QStringLiteral("nicht genug Speicherplatz");
    QTest::newRow("more than the disk holds")
        << QVector<testsupport::ZeroEntry>{{"Wettkampf/gross.dat", 8 * MB, 8 * MB}}
        << qint64(4 * MB) << false << int(Error::Io) << noRoom;
    QTest::newRow("sizes adding up past what a number holds")
        << QVector<testsupport::ZeroEntry>{{"Wettkampf/a.dat", 1ULL << 62, MB},
                                           {"Wettkampf/b.dat", 1ULL << 62, MB}}
        << qint64(0) << false << int(Error::Io) << noRoom;
    // the second entry's size wraps round to minus the first's: together they would be nothing
    QTest::newRow("a size beyond any number hiding another")
        << QVector<testsupport::ZeroEntry>{{"Wettkampf/gross.dat", 8 * MB, 8 * MB},
                                           {"Wettkampf/b.dat", 0 - 8 * MB, MB}}
        << qint64(4 * MB) << false << int(Error::Io) << noRoom;
    QTest::newRow("an entry inflating far beyond what it declares")
        << QVector<testsupport::ZeroEntry>{{"Wettkampf/klein.dat", 100000, 3 * 1024 * MB}}
        << qint64(0) << true << int(Error::Damaged) << QStringLiteral("klein.dat");
}

void TestZip::sizesAreCheckedBeforeAnythingIsWritten()
{
    QFETCH(QVector<testsupport::ZeroEntry>, entries);
    QFETCH(qint64, disk);
    QFETCH(bool, mayBeginToWrite);
    QFETCH(int, kind);
    QFETCH(QString, says);
    QTemporaryDir root;
    const QString zipFile = testsupport::writeZerosZip(root.filePath(QStringLiteral("a.zip")),
                                                       entries, "VLK Pistomatikum");
    const QString data = root.filePath(QStringLiteral("Daten"));
    QVERIFY(QDir().mkpath(data));
    std::optional<testsupport::SmallDisk> small;
    if (disk > 0) {
        small.emplace(disk, data);
        if (!small->valid())
            QSKIP(qPrintable(small->whyNot()));
    }
    QVERIFY(QDir().mkpath(data + QStringLiteral("/Wettkampf")));
    writeAll(data + QStringLiteral("/Wettkampf/gross.dat"), "alt");
    const QStringList before = snapshot(root.path());
    // Whatever writes more than it may is stopped by a cancel: a failing run must not write
    // gigabytes either. A lying entry may write its first chunk (64 KB, within what it declares)
    // before its second one gives it away; a hundred chunks are far beyond.
    int written = 0;
    archive::Callbacks cb;
    cb.progress = [&written](int, int) { ++written; };
    cb.cancel = [&] { return written > (mayBeginToWrite ? 100 : 0); };
    try {
        archive::ZipReader(zipFile).extractAll(data, cb);
        QFAIL("extracted");
    } catch (const Error &e) {
        QVERIFY2(mayBeginToWrite || written == 0, "began to write the archive");
        QCOMPARE(int(e.kind()), kind);
        QVERIFY2(e.message().contains(says) && e.message().contains(QStringLiteral("a.zip")),
                 qPrintable(e.message()));
    }
    QCOMPARE(snapshot(root.path()), before);
}

void TestZip::onlyOldLeftoversOfOursAreCleared()
{
    QTemporaryDir root;
    const QString target = root.filePath(QStringLiteral("Daten"));
    const QString mine = target + QStringLiteral("/.pisto-entpacken-Ab12Cd");
    const QString running =
        target + QStringLiteral("/.pisto-entpacken-Zz99zz"); // another PC at work
    const QString foreign = target + QStringLiteral("/.versteckt");
    for (const QString &d : {mine, running, foreign}) {
        QVERIFY(QDir().mkpath(d + QStringLiteral("/Wettkampf")));
        writeAll(d + QStringLiteral("/Wettkampf/wettkampfdaten.dat"), "halb");
    }
    QStringList marks;
    for (const QString &d : {mine, running}) {
        marks = testsupport::markAsStaging(d);
        QVERIFY(!marks.isEmpty());
    }
    // the age of a folder is that of the newest thing in it
    for (const QString &mark : std::as_const(marks))
        age(mine + QLatin1Char('/') + mark, 2 * 3600);
    for (const QString &d : {mine, foreign}) {
        age(d + QStringLiteral("/Wettkampf/wettkampfdaten.dat"), 2 * 3600);
        age(d + QStringLiteral("/Wettkampf"), 2 * 3600);
        age(d, 2 * 3600);
    }
    age(running + QStringLiteral("/Wettkampf"), 2 * 3600);
    age(running, 2 * 3600);
    const QString zipFile = writeZip(root.filePath(QStringLiteral("a.zip")), GoodItems);
    archive::ZipReader(zipFile).extractAll(target);
    QVERIFY(!QFileInfo::exists(mine));
    QVERIFY(QFileInfo::exists(running + QStringLiteral("/Wettkampf/wettkampfdaten.dat")));
    QVERIFY(QFileInfo::exists(foreign + QStringLiteral("/Wettkampf/wettkampfdaten.dat")));

    // libzip's work file of a killed backup beside the archive
    const QString backup = root.filePath(QStringLiteral("PM_Sportfest.zip"));
    const QString killed = backup + QStringLiteral(".q1W2e3");
    const QString writing = backup + QStringLiteral(".r4T5z6");
    const QString other = backup + QStringLiteral(".bak");
    for (const QString &f : {killed, writing, other})
        writeAll(f, "PK");
    age(killed, 2 * 3600);
    age(other, 2 * 3600);
    writeAll(root.filePath(QStringLiteral("quelle.txt")), "x");
    archive::createZip(
        backup, {{root.filePath(QStringLiteral("quelle.txt")), QStringLiteral("quelle.txt")}},
        QStringLiteral("x"));
    QVERIFY(!QFile::exists(killed));
    QVERIFY(QFile::exists(writing));
    QVERIFY(QFile::exists(other));
}

void TestZip::cleanUpLeavesWhatIsNotOurs_data()
{
    // Each folder is two hours old and holds the participants of a competition.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("marked");     // the marks a real extraction gives its staging folder
    QTest::addColumn<QString>("special"); // "at work", "link" (to the folder), "marker link"
    QTest::addColumn<bool>("removed");
    QTest::newRow("ours") << ".pisto-entpacken-Ab12Cd" << true << "" << true;
    QTest::newRow("ours, a run still at work in it")
        << ".pisto-entpacken-Cd34Ef" << true << "at work" << false;
    QTest::newRow("the user's, a name of its own") << ".pisto-entpacken-x" << false << "" << false;
    QTest::newRow("the user's, in capitals") << ".PISTO-ENTPACKEN-y" << false << "" << false;
    QTest::newRow("in capitals, though marked") << ".PISTO-ENTPACKEN-Gh56Ij" << true << "" << false;
    QTest::newRow("our name without the marker")
        << ".pisto-entpacken-Kl78Mn" << false << "" << false;
    QTest::newRow("a link to a marked folder")
        << ".pisto-entpacken-Op90Qr" << true << "link" << false;
    QTest::newRow("the marker a link")
        << ".pisto-entpacken-St12Uv" << true << "marker link" << false;
}

void TestZip::cleanUpLeavesWhatIsNotOurs()
{
    QFETCH(QString, name);
    QFETCH(bool, marked);
    QFETCH(QString, special);
    QFETCH(bool, removed);
    QTemporaryDir root;
    const QString data = root.filePath(QStringLiteral("Daten"));
    const QString folder = data + QLatin1Char('/') + name;
    // where the folder's content lies: elsewhere when the folder is a link to it
    const QString content = special == u"link" ? root.filePath(QStringLiteral("woanders")) : folder;
    const QString participants = content + QStringLiteral("/alt/Sportfest/wettkampfdaten.dat");
    QVERIFY(QDir().mkpath(QFileInfo(participants).absolutePath()));
    QVERIFY(QDir().mkpath(data));
    writeAll(participants, "Teilnehmer");
    if (marked) {
        const QStringList marks = testsupport::markAsStaging(content);
        QVERIFY(!marks.isEmpty());
        if (special == u"marker link") {
            for (const QString &mark : marks) {
                const QString real = root.filePath(mark);
                QVERIFY(QFile::rename(content + QLatin1Char('/') + mark, real));
                QVERIFY(QFile::link(real, content + QLatin1Char('/') + mark));
            }
        }
    }
    if (special == u"link")
        QVERIFY(QFile::link(content, folder));
    std::optional<testsupport::StagingAtWork> atWork;
    if (special == u"at work") {
        atWork.emplace(folder);
        QVERIFY(atWork->holds());
    }
    QDirIterator it(content, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        age(it.next(), 2 * 3600);
    age(content, 2 * 3600);

    const QString zipFile = writeZip(root.filePath(QStringLiteral("a.zip")), GoodItems);
    archive::ZipReader(zipFile).extractAll(data);
    archive::waitForRemovals();
    QCOMPARE(QFileInfo::exists(folder) || QFileInfo(folder).isSymLink(), !removed);
    if (!removed)
        QCOMPARE(readAll(participants), QByteArray("Teilnehmer"));
}

PISTO_TEST_MAIN(TestZip)
#include "test_zip.moc"
