// The settings store in place of the registry: the file QSettings keeps, read and written alike
// by both, saved whole or not at all, and for the user alone.

#include "platform/os/Settings.h"
#include "support/FailingWriter.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Builds the folder where QSettings keeps native user-scope files on Unix: XDG_CONFIG_HOME plus
// the organisation. The tests then add the application name and ".conf" to reach the file itself.
QString configFolder(const QString &organisation)
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QLatin1Char('/') + organisation;
}

QByteArray readBytes(const QString &file)
{
    QFile f(file);
    // A missing or unreadable file yields the marker "fehlt" rather than empty bytes, so a file
    // that vanished never compares equal to content read earlier.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("fehlt");
}

QString modeOf(const QString &path)
{
    struct stat st {};
    // lstat reports a symbolic link itself, not its target. A failed call gives the marker
    // "fehlt", so the mode comparison fails.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("fehlt");
    // Only the permission bits (07777) are kept and printed in octal, so mode 0700 comes out as
    // "700".
    return QString::number(st.st_mode & 07777, 8);
}

// The organisation's settings folder lies in the given folder while this lives.
struct ConfigIn {
    QString link;
    // A leftover file or link is removed first, so removeRecursively only meets a real folder from
    // an earlier run. Then the organisation's folder becomes a symbolic link to the given folder.
    ConfigIn(const QString &organisation, const QString &folder) : link(configFolder(organisation))
    {
        QFile::remove(link);
        QDir(link).removeRecursively();
        QFile::link(folder, link);
    }
    // Removes only the link; whatever the settings wrote stays in the linked folder.
    ~ConfigIn() { QFile::remove(link); }
};

} // namespace

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsAndWritesLikeQSettings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("Text") << "Datenbank" << QVariant("Sportfest 2026");
        QTest::newRow("leer") << "Datenbank" << QVariant(QString(""));
        QTest::newRow("Semikolon") << "Datenbank" << QVariant("Sport;fest");
        QTest::newRow("Komma") << "Datenbank" << QVariant("Lahr, Baden");
        QTest::newRow("Gleichheitszeichen") << "Formel" << QVariant("a=b");
        QTest::newRow("Leerzeichen außen") << "Name" << QVariant("  mit Rand  ");
        QTest::newRow("Anführungszeichen") << "Name" << QVariant("SV \"Blau-Weiß\"");
        QTest::newRow("Ordner") << "Backupordner" << QVariant("C:\\Daten\\Sicherung\\");
        QTest::newRow("Umlaute") << "Größe" << QVariant("Übungsleiterin Jürgen-Straße");
        QTest::newRow("Steuerzeichen") << "Notiz" << QVariant("a\tb\nc\r0");
        QTest::newRow("Klammeraffe") << "Notiz" << QVariant("@ByteArray(kein)");
        QTest::newRow("Läufer") << "Zeichen" << QVariant(QStringLiteral("\U0001F3C3 Lauf"));
        QTest::newRow("Bytes") << "frmMain"
                               << QVariant(QByteArray("\x01\xd9\xd0\xcb\x00\x03"
                                                      "0a\xff\x7f",
                                                      12));
        QTest::newRow("Liste") << "Liste" << QVariant(QStringList{"a", "b, c", "@d"});
    }
    void readsAndWritesLikeQSettings()
    {
        QFETCH(QString, name);
        QFETCH(QVariant, value);
        const QString tag = QString::fromUtf8(QTest::currentDataTag());
        {
            // Each data row uses its own application name, built from the tag, so rows never read
            // one another's values. The backslash path is read as organisation Prüfstand,
            // application "Hin <tag>" and group Teil, as the QSettings lookup below shows.
            os::RegistryKey ours(QStringLiteral("Software\\Prüfstand\\Hin ") + tag
                                 + QStringLiteral("\\Teil"));
            ours.write(name, value);
            // The block ends before QSettings reads, so the key is gone after its sync returned
            // true.
            QVERIFY(ours.sync());
        }
        QSettings theirs(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Prüfstand"),
                         QStringLiteral("Hin ") + tag);
        QCOMPARE(theirs.value(QStringLiteral("Teil/") + name), value);

        {
            // QSettings writes its changes in its destructor at the latest, so this block must end
            // before the key reads the file.
            QSettings back(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("Prüfstand"), QStringLiteral("Zurück ") + tag);
            back.setValue(QStringLiteral("Teil/") + name, value);
            // A value in another group checks that valueNames lists only the names under Teil.
            back.setValue(QStringLiteral("Anderes/Wert"), 7);
        }
        const os::RegistryKey read(QStringLiteral("Software\\Prüfstand\\Zurück ") + tag
                                   + QStringLiteral("\\Teil"));
        QCOMPARE(read.read(name), value);
        QCOMPARE(read.valueNames(), QStringList{name});
    }

    // On a full disk the file stays as it was, and the save says it failed.
    void failedSaveKeepsTheFile_data() { testsupport::FailingDisk::addRows(); }
    void failedSaveKeepsTheFile()
    {
        testsupport::FailingDisk disk;
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        // Through the link, the key "Software\Prüfdisk\Programm\Datei" lands in the disk folder as
        // Programm.conf.
        const ConfigIn in(QStringLiteral("Prüfdisk"), disk.folder());
        const QString key = QStringLiteral("Software\\Prüfdisk\\Programm\\Datei");
        {
            os::RegistryKey k(key);
            k.writeString(QStringLiteral("DO"), QStringLiteral("A"));
            k.writeString(QStringLiteral("DatenordnerA"), QStringLiteral("/home/lehrer/Sport"));
            k.writeString(QStringLiteral("Datenbank"), QStringLiteral("Sportfest"));
            QVERIFY(k.sync());
        }
        const QString file = disk.folder() + QStringLiteral("/Programm.conf");
        const QByteArray before = readBytes(file);
        // The first save must have reached the file, or the later comparison would prove nothing.
        QVERIFY(before.contains("Sportfest"));
        disk.fail();
        os::RegistryKey k(key);
        // The new values are longer than the old ones, so the file written after fail() needs more
        // bytes than the one before.
        k.writeString(QStringLiteral("Datenbank"),
                      QStringLiteral("Kreissportfest der Grundschulen 2026"));
        k.writeString(QStringLiteral("Backupordner"), QString(300, QLatin1Char('x')));
        // sync reports the failed write by returning false, and the old bytes stay untouched.
        QVERIFY(!k.sync());
        QCOMPARE(readBytes(file), before);
    }

    // The settings folder and file are the user's alone; an older file is narrowed when written.
    void settingsAreTheUsersAlone()
    {
        ::umask(022);
        // With umask 022 a plain create would give 755 and 644, so the checks below show that the
        // store sets 700 and 600 itself. Removing the folder first makes the first save create it.
        const QString folder = configFolder(QStringLiteral("Privat"));
        QDir(folder).removeRecursively();
        {
            os::RegistryKey k(QStringLiteral("Software\\Privat\\Programm\\Datei"));
            k.writeString(QStringLiteral("Datenbank"), QStringLiteral("Sportfest"));
            QVERIFY(k.sync());
        }
        const QString file = folder + QStringLiteral("/Programm.conf");
        QCOMPARE(modeOf(folder), QStringLiteral("700"));
        QCOMPARE(modeOf(file), QStringLiteral("600"));
        ::chmod(QFile::encodeName(folder).constData(), 0755);
        ::chmod(QFile::encodeName(file).constData(), 0644);
        {
            // The modes widened just above are those of a folder and file made before; writing
            // again must narrow both back.
            os::RegistryKey k(QStringLiteral("Software\\Privat\\Programm\\Datei"));
            k.writeString(QStringLiteral("Datenbank"), QStringLiteral("Kreissportfest"));
            QVERIFY(k.sync());
        }
        QCOMPARE(modeOf(folder), QStringLiteral("700"));
        QCOMPARE(modeOf(file), QStringLiteral("600"));
    }
};

PISTO_TEST_MAIN(TestSettings)
#include "test_settings.moc"
