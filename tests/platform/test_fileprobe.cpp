// The probe of a database file: every kind told apart, the file never created nor changed.

#include "platform/db/Connection.h"
#include "platform/db/FileProbe.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using db::FileKind;

// Registering FileKind with Qt's metatype system lets it serve as a QTest column type and be read
// back with QFETCH.
Q_DECLARE_METATYPE(db::FileKind)

class TestFileProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kinds_data();
    void kinds();
    void lockedFileIsNoKind();
};

// Each row gives how the file is made, the key handed to the probe, and the kind expected; a key
// changes nothing for a missing or plain file.
void TestFileProbe::kinds_data()
{
    QTest::addColumn<QString>("content"); // how the file is made
    QTest::addColumn<QString>("key");     // the key handed to the probe
    QTest::addColumn<FileKind>("kind");
    QTest::newRow("missing") << "missing"
                             << "" << FileKind::Missing;
    QTest::newRow("missing, with key") << "missing"
                                       << "geheim" << FileKind::Missing;
    QTest::newRow("empty") << "empty"
                           << "" << FileKind::Empty;
    QTest::newRow("text") << "text"
                          << "" << FileKind::NotADatabase;
    QTest::newRow("folder") << "folder"
                            << "" << FileKind::NotADatabase;
    // The 16 bytes of SQLite's magic string, NUL included, followed by 4080 bytes of 0x7f: one
    // 4096-byte file whose header claims SQLite but whose rest is not.
    QTest::newRow("SQLite header, then garbage") << "badheader"
                                                 << "" << FileKind::NotADatabase;
    // whole pages without SQLite's header, but the rest of a plain file: damaged, no password
    QTest::newRow("plain, first 16 bytes damaged") << "plainbadmagic"
                                                   << "" << FileKind::NotADatabase;
    // 100 bytes is the length of SQLite's database header, so this row wipes the whole header and
    // not just the magic string.
    QTest::newRow("plain, first 100 bytes damaged") << "plainbadheader"
                                                    << "" << FileKind::NotADatabase;
    QTest::newRow("plain") << "plain"
                           << "" << FileKind::Plain;
    QTest::newRow("plain, key not needed") << "plain"
                                           << "geheim" << FileKind::Plain;
    QTest::newRow("encrypted, no key") << "encrypted"
                                       << "" << FileKind::Encrypted;
    QTest::newRow("encrypted, wrong key") << "encrypted"
                                          << "falsch" << FileKind::KeyWrong;
    QTest::newRow("encrypted, right key") << "encrypted"
                                          << "geheim" << FileKind::Readable;
}

void TestFileProbe::kinds()
{
    QFETCH(QString, content);
    QFETCH(QString, key);
    QFETCH(FileKind, kind);
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("wettkampfdaten.dat"));
    if (content == u"folder") {
        QVERIFY(QDir().mkdir(f));
    } else if (content == u"plain" || content == u"encrypted" || content.startsWith(u"plainbad")) {
        {
            // The inner braces end the connection before the file is measured, damaged or read.
            db::Connection c;
            db::OpenOptions o;
            if (content == u"encrypted")
                o.key = QStringLiteral("geheim");
            c.open(f, o);
            c.exec(QStringLiteral("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (1);"));
        }
        if (content.startsWith(u"plainbad")) {
            QFile io(f);
            QVERIFY(io.open(QIODevice::ReadWrite));
            // The file must be whole 512-byte pages, so that only its leading bytes, and not its
            // length, set it apart from a good database.
            QVERIFY(io.size() % 512 == 0);
            // A freshly opened file writes at offset 0, overwriting the first 16 or 100 bytes with
            // 0xa5.
            io.write(QByteArray(content == u"plainbadmagic" ? 16 : 100, '\xa5'));
        }
    } else if (content != u"missing") {
        QFile out(f);
        QVERIFY(out.open(QIODevice::WriteOnly));
        if (content == u"text")
            out.write("Name;Vorname\nMeier;Anna\n");
        else if (content == u"badheader")
            out.write(QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\x7f'));
    }
    QFile before(f);
    // The bytes before probing; when the file cannot be opened (missing, folder) this is an empty
    // array.
    const QByteArray bytes = before.open(QIODevice::ReadOnly) ? before.readAll() : QByteArray();
    before.close();

    QCOMPARE(db::probeFile(f, key), kind);
    // read-write as well, for the caller that will write
    QCOMPARE(db::probeFile(f, key, false), kind);

    // Neither probe may create the file, change a byte of it, or leave any other file beside it,
    // such as a journal.
    QCOMPARE(QFile::exists(f), content != u"missing");
    QFile after(f);
    QCOMPARE(after.open(QIODevice::ReadOnly) ? after.readAll() : QByteArray(), bytes);
    // A folder is not counted by QDir::Files, so the missing and folder rows expect no file at
    // all.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
             content == u"missing" || content == u"folder" ? 0 : 1);
}

void TestFileProbe::lockedFileIsNoKind()
{
    // Another program writing the file: the probe cannot tell what it is and says so, instead of
    // calling a good competition "no database".
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("wettkampfdaten.dat"));
    db::Connection writer;
    db::OpenOptions o;
    // The exclusive writer keeps holding the file while the probe runs.
    o.exclusive = true;
    writer.open(f, o);
    writer.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    // Here the probe must throw rather than return a kind.
    QVERIFY_THROWS_EXCEPTION(db::Error, db::probeFile(f));
}

PISTO_TEST_MAIN(TestFileProbe)
#include "test_fileprobe.moc"
