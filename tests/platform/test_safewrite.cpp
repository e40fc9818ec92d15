/*
 * Checks os::writeFileSafely against the disk. A new file is written, and an old one is replaced
 * with its permissions kept. A link at the target is replaced rather than written through. Every
 * failed write, whether injected through FailingSafeWrites or caused by a full disk, leaves the
 * old content and no extra file behind. The German messages in the optional error string are
 * compared word for word, and each check reads the result back with plain QFile and QDir calls.
 */
#include "platform/os/SafeWrite.h"
#include "support/FailingWriter.h"
#include "support/SmallDisk.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using testsupport::FailingSafeWrites;
using testsupport::FailingWriter;

class TestSafeWrite : public QObject {
    Q_OBJECT
    static QByteArray readBytes(const QString &file)
    {
        QFile f(file);
        // A file that cannot be opened reads as the marker "<fehlt>", so a missing file never
        // matches expected content, not even the empty content of an empty write.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
    }
    // Only the files the test made: no temporary file of a write is left behind.
    static QStringList entries(const QString &folder)
    {
        // Hidden and system entries are listed too, so a leftover temporary file is seen whatever
        // its name; sorting by name keeps the comparison with fixed lists stable.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

private Q_SLOTS:
    void writesNewAndReplacesOld()
    {
        QTemporaryDir tmp;
        const QString file = tmp.path() + "/a.ini";
        QString error;
        QVERIFY(os::writeFileSafely(file, "eins", &error));
        QCOMPARE(readBytes(file), QByteArray("eins"));
        // The mode is set by hand before the replacement, so the check below shows the new file
        // takes over the old file's permissions.
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ReadUser | QFileDevice::WriteUser));
        QVERIFY(os::writeFileSafely(file, "zwei, länger", &error));
        QCOMPARE(readBytes(file), QByteArray("zwei, länger"));
        QCOMPARE(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QVERIFY(os::writeFileSafely(file, QByteArray(), &error)); // an empty file is a file too
        // A size of zero shows the old content was replaced, not left in place.
        QCOMPARE(QFileInfo(file).size(), 0);
        QCOMPARE(entries(tmp.path()), QStringList({"a.ini"}));
    }

    void failureLeavesOldFile_data()
    {
        QTest::addColumn<int>("failure");
        QTest::addColumn<qint64>("failAfter");
        // Each failure kind is tried with failAfter 0 and 7, so the write fails before any content
        // and also partway through it.
        QTest::newRow("error at once") << int(FailingWriter::Error) << qint64(0);
        QTest::newRow("error midway") << int(FailingWriter::Error) << qint64(7);
        QTest::newRow("short write") << int(FailingWriter::ShortWrite) << qint64(7);
        QTest::newRow("nothing written") << int(FailingWriter::ShortWrite) << qint64(0);
        QTest::newRow("silent loss") << int(FailingWriter::SilentLoss) << qint64(7);
        QTest::newRow("silent loss of all") << int(FailingWriter::SilentLoss) << qint64(0);
    }
    void failureLeavesOldFile()
    {
        QFETCH(int, failure);
        QFETCH(qint64, failAfter);
        QTemporaryDir tmp;
        const QString file = tmp.path() + "/Formular.fr3";
        QVERIFY(os::writeFileSafely(file, "alter Inhalt"));
        QString error;
        {
            // The injected failures last only for this block; attempts() of 1 shows the write is
            // tried once and not retried.
            FailingSafeWrites failing(failAfter, FailingWriter::Failure(failure));
            QVERIFY(!os::writeFileSafely(file, "neuer, längerer Inhalt", &error));
            QCOMPARE(failing.attempts(), 1);
        }
        // Every failure kind, silent loss included, ends in the same message, so the loss is
        // noticed by writeFileSafely itself.
        QCOMPARE(error, QString("Die Datei wurde nicht vollständig geschrieben."));
        QCOMPARE(readBytes(file), QByteArray("alter Inhalt"));
        QCOMPARE(entries(tmp.path()), QStringList({"Formular.fr3"}));
        // A new file that fails is not there at all.
        const QString fresh = tmp.path() + "/neu.ini";
        {
            FailingSafeWrites failing(failAfter, FailingWriter::Failure(failure));
            QVERIFY(!os::writeFileSafely(fresh, "neue Datei"));
        }
        QVERIFY(!QFile::exists(fresh));
    }

    void linkIsReplacedNotFollowed()
    {
        QTemporaryDir tmp;
        const QString victim = tmp.path() + "/fremd.txt";
        QVERIFY(os::writeFileSafely(victim, "fremd"));
        const QString link = tmp.path() + "/Formular.fr3";
        QVERIFY(QFile::link(victim, link));
        QVERIFY(os::writeFileSafely(link, "eigen"));
        // The linked file keeps its content, and the link itself has become a regular file with
        // the new content.
        QCOMPARE(readBytes(victim), QByteArray("fremd"));
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(readBytes(link), QByteArray("eigen"));
    }

    void unwritablePlacesFailInGerman()
    {
        QTemporaryDir tmp;
        QString error;
        QVERIFY(QDir(tmp.path()).mkdir("ordner"));
        QVERIFY(!os::writeFileSafely(tmp.path() + "/ordner", "x", &error));
        QCOMPARE(error, QString("Unter diesem Namen gibt es einen Ordner."));
        QVERIFY(!os::writeFileSafely(tmp.path() + "/fehlt/a.ini", "x", &error));
        QCOMPARE(error, QString("Der Ordner ist nicht vorhanden."));
        // An empty name fails too; only the failure is checked, not its message.
        QVERIFY(!os::writeFileSafely(QString(), "x", &error));
        QCOMPARE(os::writeErrorMessage("/a/b.ini", "Grund."),
                 QString("Die Datei \"/a/b.ini\" konnte nicht gespeichert werden. Grund."));
    }

    void fullDisk()
    {
        // A disk of 64 KiB; where one cannot be set up, the test is skipped.
        testsupport::SmallDisk disk(64 * 1024);
        if (!disk.valid())
            QSKIP(qPrintable("full-disk test skipped (the failing-writer cases cover it): "
                             + disk.whyNot()));
        const QString file = disk.path() + "/passwort.ini";
        QVERIFY(os::writeFileSafely(file, "[Passwort]\nWert=alt\n"));
        // The disk is filled after the first write, so every write below runs out of space.
        disk.fill();
        QString error;
        // Small writes are the ones a buffered writer loses: the kernel refuses them only later.
        for (const int size : {1, 100, 5000, 100000}) {
            QVERIFY2(!os::writeFileSafely(file, QByteArray(size, 'n'), &error),
                     qPrintable(QString::number(size)));
            QCOMPARE(error, QString("Auf dem Datenträger ist nicht genug Platz."));
            QCOMPARE(readBytes(file), QByteArray("[Passwort]\nWert=alt\n"));
        }
        // Only the file SmallDisk filled the disk with and the target remain.
        QCOMPARE(entries(disk.path()), QStringList({"fuellung.bin", "passwort.ini"}));
    }
};

PISTO_TEST_MAIN(TestSafeWrite)
#include "test_safewrite.moc"
