/*
 * Tests the update feature with Qt Test. ConvertPrefix and currentFolders turn placeholders such
 * as {APP} and {DATADIR} into real folders, and parseControl checks a control file before anything
 * is fetched. TfrmUpdates runs a whole update against a local HttpServer: a backup question when a
 * competition is open, the control file, the version comparison, the offer, each file downloaded
 * and checked against its SHA-256, and then all files stored or none. init gives each test a fresh
 * ScriptedUi, DataFixture and HttpServer and makes that server the update server; tests then
 * compare task instructions, files on disk and requests the server saw.
 */
#include "frame/VLProg.h"
#include "frame/VLUpdateControl.h"
#include "frame/VLUpdates.h"
#include "platform/os/Settings.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/HttpServer.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTimer>

namespace {

// The control file's path on the update server; the files it lists are served under the same
// "/updates/" folder.
const QString ControlPath = QStringLiteral("/updates/Pistomatikum_update.inf");

// Lowercase hex SHA-256 of the bytes, 64 characters, in the form a control file's "SHA256" entry
// holds.
QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A file that cannot be opened yields "<missing>" instead of empty bytes, so a comparison with an
// expected empty file still fails and the failure message is readable.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Folders of fixed names for the tables of prefixes and targets.
update::Folders fixedFolders()
{
    // app and parentApp end without '/', data and templates with one, so "{DATADIR}Liste.txt"
    // needs no separator while "{APP}\\Hilfe" brings its own.
    update::Folders f;
    f.app = QStringLiteral("/opt/pisto");
    f.parentApp = QStringLiteral("/opt");
    f.data = QStringLiteral("/home/u/Daten/");
    f.templates = QStringLiteral("/home/u/Daten/Sportfest/Formulare/");
    return f;
}

// Builds a control file with CRLF line ends: an [Update] section with Version, Dateien set to the
// number of files and Neuigkeiten, then one section [Datei1], [Datei2], … per file. Each inner
// list must hold source, target and checksum in that order; one file gives "Dateien=1" and a
// single [Datei1] section.
QByteArray controlFile(const QString &version, const QList<QStringList> &files)
{
    QString s =
        QStringLiteral("[Update]\r\nVersion=%1\r\nDateien=%2\r\nNeuigkeiten=Neue Urkunden\r\n")
            .arg(version)
            .arg(files.size());
    for (int i = 0; i < files.size(); ++i)
        s += QStringLiteral("[Datei%1]\r\nQuelle=%2\r\nZiel=%3\r\nSHA256=%4\r\n")
                 .arg(i + 1)
                 .arg(files.at(i).at(0), files.at(i).at(1), files.at(i).at(2));
    return s.toUtf8();
}

// The peak resident memory of this process in KB; `reset` first starts the peak anew from now.
qint64 memoryPeakKb(bool reset)
{
    // Writing to clear_refs resets the peak, so a later read measures only what happens after this
    // point; any failure returns -1.
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return -1;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   51234 kB" gives 51234: the text after the six-character key is
    // trimmed and its first blank-separated word parsed.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

} // namespace

// The fixture pointers are created in init and deleted in cleanup, so every test function starts
// with an empty call record, fresh data folders and a new server.
class TestVLUpdates : public QObject {
    Q_OBJECT
    testsupport::ScriptedUi *m_ui = nullptr;
    testsupport::DataFixture *m_fx = nullptr;
    testsupport::HttpServer *m_server = nullptr;

    // Stores the update server address under the user's "Programm" key; sync writes it out so the
    // update window reads the new address.
    void useServer(const QString &address)
    {
        os::RegistryKey key(Prog->RegKeyUser + QStringLiteral("\\Programm"));
        key.writeString(QStringLiteral("Updateserver"), address);
        key.sync();
    }
    // Runs " Ausführen" of a window that is not shown: every dialog goes to the scripted UI.
    void runUpdate(const std::function<void(TfrmUpdates &)> &setUp = {})
    {
        // The backup hook goes straight to the data module's backup, as used when a competition is
        // open.
        TfrmUpdates w;
        w.OnDataBaseBackup = [] { return dmData->DataBaseBackup(); };
        // setUp can change the window, for instance its deadlines, before the click starts the
        // run.
        if (setUp)
            setUp(w);
        // The click runs the whole update before it returns; the button being enabled again shows
        // that the window went back to its idle state.
        w.btnAusfuehren->click();
        QVERIFY(w.btnAusfuehren->isEnabled());
    }
    // Every file of a folder, hidden ones too: what an update left behind.
    static QStringList filesIn(const QString &folder)
    {
        // Only files are listed, sorted by name, so a leftover folder is not included and is
        // checked separately where it matters.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    // The instructions of every task dialog in the order they were shown: the sequence most tests
    // compare.
    QStringList instructions() const
    {
        QStringList l;
        for (const testsupport::UiCall &c : m_ui->callsOf(QStringLiteral("task")))
            l << c.instruction;
        return l;
    }

private Q_SLOTS:
    // Runs before each test: the server is started and its root address becomes the update server,
    // so every run fetches from it.
    void init()
    {
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        m_server = new testsupport::HttpServer;
        QVERIFY(m_server->start());
        useServer(m_server->url(QStringLiteral("/")));
    }
    // Deletes the fixtures in reverse order of creation.
    void cleanup()
    {
        delete m_server;
        delete m_fx;
        delete m_ui;
    }

    // Placeholders match in any letter case and each is replaced only at its first place;
    // {FORMULARDIR} gives the template folder, and backslashes stay as written.
    void prefixes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("program folder in small letters") << "{app}\\Hilfe"
                                                         << "/opt/pisto\\Hilfe";
        // The second {APP} stays as text because only the first one is replaced.
        QTest::newRow("only the first of two") << "{APP}/a{APP}"
                                               << "/opt/pisto/a{APP}";
        QTest::newRow("program folder, long name") << "{AppDir}/b"
                                                   << "/opt/pisto/b";
        QTest::newRow("parent folder") << "{PARENTAPPDIR}/c"
                                       << "/opt/c";
        QTest::newRow("data folder ends in its delimiter") << "{DATADIR}Liste.txt"
                                                           << "/home/u/Daten/Liste.txt";
        QTest::newRow("template folder") << "{TEMPLATEDIR}a.fr3"
                                         << "/home/u/Daten/Sportfest/Formulare/a.fr3";
        QTest::newRow("form folder") << "{formulardir}Urkunden/u.fr3"
                                     << "/home/u/Daten/Sportfest/Formulare/Urkunden/u.fr3";
        // Different placeholders in one path are each replaced once.
        QTest::newRow("every prefix once")
            << "{DATADIR}|{APP}|{TEMPLATEDIR}"
            << "/home/u/Daten/|/opt/pisto|/home/u/Daten/Sportfest/Formulare/";
        QTest::newRow("no prefix") << "Hilfe/x"
                                   << "Hilfe/x";
    }
    void prefixes()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(update::ConvertPrefix(path, fixedFolders()), expected);
    }

    // Folders taken from the running program follow the same rule: app and parentApp end without
    // '/', data with one, and parentApp is the folder above the program folder.
    void foldersOfTheRunningProgram()
    {
        const update::Folders f = update::currentFolders();
        QCOMPARE(f.app + QLatin1Char('/'), m_fx->progDir());
        QCOMPARE(f.data, m_fx->dataDir());
        QVERIFY(!f.parentApp.endsWith(QLatin1Char('/')));
        QVERIFY(m_fx->progDir().startsWith(f.parentApp + QLatin1Char('/')));
        // With "/" as the program folder, "{APP}x" gives "/x", not "//x".
        update::Folders root = fixedFolders();
        root.app = QStringLiteral("/");
        QCOMPARE(update::ConvertPrefix(QStringLiteral("{APP}x"), root), QStringLiteral("/x"));
    }

    // Every control file that is not whole and sound is refused with its reason, before any
    // file is fetched.
    void hostileControlFilesRefused_data()
    {
        // Each row holds the control file bytes and a part of the expected reason; the reason only
        // has to contain that part.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QString sum = sha("x");
        // A valid one-file control file that the rows below cut short or alter.
        const QByteArray good = controlFile("2.0", {{"a.bin", "{APP}\\a.bin", sum}});
        QTest::newRow("empty") << QByteArray() << "Die Update-Steuerdatei ist leer.";
        QTest::newRow("blanks only") << QByteArray(" \r\n") << "Die Update-Steuerdatei ist leer.";
        // Removing the last 12 bytes takes the CRLF and 10 hex digits, leaving a checksum of 54
        // characters instead of 64.
        QTest::newRow("cut in the checksum")
            << good.left(good.size() - 12) << "ist keine SHA-256-Prüfsumme";
        // Cutting before the section leaves "Dateien=1" with no [Datei1] section to match.
        QTest::newRow("cut before the file")
            << good.left(good.indexOf("[Datei1]")) << "fehlt der Abschnitt [Datei1]";
        // The explicit length of 11 keeps the zero bytes, which would otherwise end the string
        // early.
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11)
                                << "ist keine Update-Steuerdatei";
        QTest::newRow("no update section")
            << QByteArray("[Datei1]\r\nQuelle=a\r\n") << "fehlt der Abschnitt [Update]";
        QTest::newRow("no version")
            << QByteArray(good).replace("Version=2.0", "") << "der Eintrag „Version“";
        QTest::newRow("odd version")
            << QByteArray(good).replace("Version=2.0", "Version=neu") << "Die Versionsangabe „neu“";
        QTest::newRow("no file count")
            << QByteArray(good).replace("Dateien=1", "") << "der Eintrag „Dateien“";
        QTest::newRow("no checksum")
            << QByteArray(good).replace(sum.toLatin1(), "") << "der Eintrag „SHA256“";
        QTest::newRow("no target")
            << QByteArray(good).replace("{APP}\\a.bin", "") << "der Eintrag „Ziel“";
        // A source that is a local file is refused; only web server addresses are taken.
        QTest::newRow("local file as source")
            << QByteArray(good).replace("=a.bin", "=file:///etc/passwd")
            << "keine Adresse auf einem Webserver";
        // Each target below must land inside an allowed folder: stepping up with "..", absolute
        // and drive paths, a path with no placeholder, the bare data folder with no file name, two
        // placeholders in a row and even a "./" step are all refused.
        const QString outside = QStringLiteral("liegt außerhalb der erlaubten Ordner");
        const QList<QString> targets = {"{APP}\\..\\..\\etc\\cron.d\\x",
                                        "{DATADIR}a/../../x",
                                        "/etc/passwd",
                                        "C:\\Windows\\x.exe",
                                        "Daten\\x",
                                        "{DATADIR}",
                                        "{APP}{DATADIR}x",
                                        "{DATADIR}a/./b"};
        for (const QString &t : targets)
            QTest::newRow(qPrintable(QStringLiteral("target ") + t))
                << controlFile("2.0", {{"a.bin", t, sum}}) << outside;
        // Two targets that differ only in placeholder spelling and separator name the same file
        // and are refused.
        QTest::newRow("two files, one target") << controlFile(
            "2.0", {{"a.bin", "{APP}/a.bin", sum}, {"b.bin", "{appdir}\\a.bin", sum}})
                                               << "dasselbe Ziel";
    }
    // parseControl returns false and writes the reason into why; the control file's own URL is
    // given so relative sources such as "a.bin" can be resolved against it.
    void hostileControlFilesRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        update::Control c;
        QString why;
        QVERIFY(!update::parseControl(bytes, QUrl("http://127.0.0.1/updates/x.inf"), fixedFolders(),
                                      &c, &why));
        QVERIFY2(why.contains(reason), qPrintable(why));
    }

    // The whole run without an open competition: no backup question, the check posted, the
    // offer, every file fetched and checked, the running program left alone.
    void newVersionFetchedCheckedAndStored()
    {
        // This test needs no open competition, so the backup question must not appear.
        QVERIFY(!Prog->DBOpen);
        const QByteArray list("Neue Liste\r\n");
        // The literal is split so the hex escape ends after \x7f and does not take the following
        // "E" and "F" as hex digits.
        const QByteArray program("\x7f"
                                 "ELF neue Version",
                                 20);
        // The program file gets known content so the test can show it is left as it was.
        QFile old(m_fx->progFile());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alte Version");
        old.close();
        m_server->serve(QStringLiteral("/updates/liste.txt"), list);
        m_server->serve(QStringLiteral("/updates/pisto.bin"), program);

        // The version in use is no update.
        m_server->serve(
            ControlPath,
            controlFile(Prog->PVersion, {{"liste.txt", "{DATADIR}Listen\\liste.txt", sha(list)}}));
        runUpdate();
        QCOMPARE(instructions(), QStringList{"Keine neue Version verfügbar."});
        QVERIFY(!QFile::exists(m_fx->dataDir() + "Listen/liste.txt"));

        m_ui->clear();
        m_server->serve(ControlPath,
                        controlFile("99.0", {{"liste.txt", "{DATADIR}Listen\\liste.txt", sha(list)},
                                             {"pisto.bin", "{APP}\\pistomatikum", sha(program)}}));
        // ResultCustom1 takes the first custom button of the offer, "Update".
        m_ui->answer(int(ui::ResultCustom1)); // "Update"
        runUpdate();
        QCOMPARE(instructions(),
                 (QStringList{"Neue Version verfügbar", "Update ist komplett ..."}));
        const testsupport::UiCall offer = m_ui->callsOf("task").at(0);
        QCOMPARE(offer.buttons, (QStringList{"Update", "Abbruch"}));
        QVERIFY(offer.content.contains("Neue Version: <b>99.0</b><br>Aktuelle Version: "
                                       + Prog->PVersion));
        QVERIFY(offer.content.contains("Neue Urkunden"));
        // The data file is written, but the running program file keeps its old bytes; the new
        // program is stored next to it with ".neu" appended and the final message names it.
        QCOMPARE(readAll(m_fx->dataDir() + "Listen/liste.txt"), list);
        QCOMPARE(readAll(m_fx->progFile()), QByteArray("alte Version"));
        QCOMPARE(readAll(m_fx->progFile() + ".neu"), program);
        QVERIFY(m_ui->last("task")->content.contains("<b>pistomatikum.neu</b> daneben"));

        // Two requests reach the download script over the two runs, and the first is a POST with
        // the program name percent-encoded and the installed version.
        const QList<testsupport::HttpRequestSeen> posted =
            m_server->requestsTo("/download_update.php");
        QCOMPARE(posted.size(), 2);
        QCOMPARE(posted.at(0).method, QString("POST"));
        QCOMPARE(posted.at(0).body,
                 "PG=" + QUrl::toPercentEncoding(Prog->PName) + "&PV=" + Prog->PVersion.toLatin1());
        // The control file is requested with the user agent "TWebUpdate".
        QCOMPARE(m_server->requestsTo(ControlPath).at(0).userAgent, QByteArray("TWebUpdate"));
    }

    // A file that does not match its checksum stops the update before anything is stored, also
    // the files that were fine.
    void wrongChecksumStoresNothing()
    {
        // The first file matches its checksum and the second does not; since every file is checked
        // before anything is stored, neither file is written and one beep sounds.
        const QByteArray good("gut"), bad("verändert");
        m_server->serve(QStringLiteral("/updates/a.txt"), good);
        m_server->serve(QStringLiteral("/updates/b.txt"), bad);
        m_server->serve(ControlPath,
                        controlFile("99.0", {{"a.txt", "{DATADIR}a.txt", sha(good)},
                                             {"b.txt", "{DATADIR}b.txt", sha("original")}}));
        m_ui->answer(int(ui::ResultCustom1));
        runUpdate();
        QCOMPARE(instructions(),
                 (QStringList{"Neue Version verfügbar", "Fehler beim Download des Updates"}));
        QVERIFY(m_ui->last("task")->content.contains(
            "Die Prüfsumme der Datei <b>b.txt</b> stimmt nicht"));
        QVERIFY(m_ui->last("task")->content.contains("Es wurde nichts gespeichert."));
        QVERIFY(!QFile::exists(m_fx->dataDir() + "a.txt"));
        QVERIFY(!QFile::exists(m_fx->dataDir() + "b.txt"));
        QCOMPARE(m_ui->callsOf("beep").size(), 1);
    }

    void serverMissingOrWithoutUpdate()
    {
        // A port with no listener gives the "cannot reach" task asking the user to check the
        // connection.
        useServer(QStringLiteral("http://127.0.0.1:%1/").arg(testsupport::closedPort()));
        runUpdate();
        QCOMPARE(instructions(), QStringList{"Konnte den Updateserver nicht erreichen"});
        QVERIFY(m_ui->last("task")->content.contains("Prüfen Sie die Internetverbindung"));

        m_ui->clear();
        useServer(m_server->url(QStringLiteral("/")));
        // With nothing served the server answers 404, which is reported as no update on the server
        // rather than as a missing server.
        runUpdate(); // nothing served: 404
        QCOMPARE(instructions(), QStringList{"Kein Update vorhanden auf Server ..."});
    }

    // A hostile control file ends the run: the offer is not made, no file is fetched or written.
    void targetOutsideTheAllowedFoldersRefused()
    {
        // No answer is queued because the offer must never appear: the target is refused while the
        // control file is checked, so the file is not even requested.
        m_server->serve(QStringLiteral("/updates/evil"), "boese");
        m_server->serve(ControlPath,
                        controlFile("99.0", {{"evil", "{DATADIR}..\\..\\evil", sha("boese")}}));
        runUpdate();
        QCOMPARE(instructions(), QStringList{"Ungültige Update-Steuerdatei"});
        QVERIFY(m_ui->last("task")->content.contains("liegt außerhalb der erlaubten Ordner"));
        QVERIFY(m_server->requestsTo("/updates/evil").isEmpty());
        QVERIFY(!QFile::exists(QDir(m_fx->dataDir()).absoluteFilePath("../../evil")));
    }

    // A folder on the way that is a link leading out of the allowed folder is refused before
    // anything is fetched, whether the rest of the path exists or not.
    void linkLeadingOutRefused_data()
    {
        // Three places for a link: the target's own folder is a link, a new folder is to be
        // created below a link, and a link sits below a real folder.
        QTest::addColumn<QString>("target");
        QTest::newRow("file in the linked folder") << "{DATADIR}link\\x.txt";
        QTest::newRow("new folder below the link") << "{DATADIR}link\\neu\\x.txt";
        QTest::newRow("link below a real folder") << "{DATADIR}Listen\\aussen\\x.txt";
    }
    void linkLeadingOutRefused()
    {
        // Both links are made for every row, and QTemporaryDir removes the outside folder when the
        // test ends.
        QFETCH(QString, target);
        QTemporaryDir outside;
        QVERIFY(QFile::link(outside.path(), m_fx->dataDir() + "link"));
        QVERIFY(QDir().mkpath(m_fx->dataDir() + "Listen"));
        QVERIFY(QFile::link(outside.path(), m_fx->dataDir() + "Listen/aussen"));
        m_server->serve(QStringLiteral("/updates/x.txt"), "boese");
        m_server->serve(ControlPath, controlFile("99.0", {{"x.txt", target, sha("boese")}}));
        // The "Update" answer is queued on purpose: had the check let the target through, the
        // update would go ahead and the assertions below would catch it.
        m_ui->answer(int(ui::ResultCustom1));
        runUpdate();
        QCOMPARE(instructions(), QStringList{"Ungültige Update-Steuerdatei"});
        QVERIFY(m_ui->last("task")->content.contains("liegt außerhalb der erlaubten Ordner"));
        QVERIFY(m_server->requestsTo("/updates/x.txt").isEmpty());
        // Nothing was written outside, neither a file nor the new folder below the link.
        QCOMPARE(filesIn(outside.path()), QStringList());
        QVERIFY(!QFileInfo::exists(outside.path() + "/neu"));
    }

    // A data folder that is itself reached through a link stays allowed; a link in the place of
    // the file is replaced by the file, and what it pointed to stays as it was.
    void linkedDataFolderAndLinkedFile()
    {
        // The data folder is a link to a real folder; targets keep the linked path as written and
        // are compared against it.
        QTemporaryDir real;
        const QString linked = m_fx->dataDir() + "../verknuepft";
        QVERIFY(QFile::link(real.path(), linked));
        update::Folders folders = fixedFolders();
        folders.data = linked + "/";
        QString why;
        QCOMPARE(update::resolveTarget("{DATADIR}a/b.txt", folders, &why),
                 QDir::cleanPath(linked + "/a/b.txt"));
        QVERIFY(update::staysInside(linked + "/a/b.txt", linked));
        // A path that climbs out of the real folder is outside the linked data folder.
        QVERIFY(!update::staysInside(real.path() + "/../x.txt", linked));
        // The link is removed here so the second part starts with a plain data folder.
        QFile::remove(linked);

        QTemporaryDir outside;
        const QString victim = outside.filePath("wichtig.txt");
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("unberührt");
        v.close();
        // The target file is itself a link to a file outside.
        QVERIFY(QFile::link(victim, m_fx->dataDir() + "liste.txt"));
        const QByteArray list("Neue Liste");
        m_server->serve(QStringLiteral("/updates/liste.txt"), list);
        m_server->serve(ControlPath,
                        controlFile("99.0", {{"liste.txt", "{DATADIR}liste.txt", sha(list)}}));
        m_ui->answer(int(ui::ResultCustom1));
        runUpdate();
        QCOMPARE(instructions(),
                 (QStringList{"Neue Version verfügbar", "Update ist komplett ..."}));
        // The link is replaced by a regular file holding the new bytes, the outside file keeps its
        // text, and no staging file remains.
        QVERIFY(!QFileInfo(m_fx->dataDir() + "liste.txt").isSymLink());
        QCOMPARE(readAll(m_fx->dataDir() + "liste.txt"), list);
        QCOMPARE(readAll(victim), QByteArray("unberührt"));
        QCOMPARE(filesIn(m_fx->dataDir()), QStringList{"liste.txt"});
    }

    // Files far larger than the memory the program should take go to the disk as they arrive:
    // the peak memory of the process grows by a small part of them.
    void largeFilesStreamedToTheDisk()
    {
        // Two files of 160 MiB each, 320 MiB in all; the peak may grow by less than 64 MiB, so
        // neither file can be held whole in memory.
        const qint64 size = 160LL * 1024 * 1024;
        m_server->serveGenerated(QStringLiteral("/updates/a.bin"), size);
        m_server->serveGenerated(QStringLiteral("/updates/b.bin"), size);
        m_server->serve(
            ControlPath,
            controlFile("99.0", {{"a.bin", "{DATADIR}a.bin", testsupport::generatedSha256(size)},
                                 {"b.bin", "{DATADIR}b.bin", testsupport::generatedSha256(size)}}));
        m_ui->answer(int(ui::ResultCustom1));
        // The peak is reset just before the run, so the growth counts only the update.
        const qint64 before = memoryPeakKb(true);
        QVERIFY(before > 0);
        runUpdate();
        const qint64 growth = memoryPeakKb(false) - before;
        QCOMPARE(instructions(),
                 (QStringList{"Neue Version verfügbar", "Update ist komplett ..."}));
        // Growth is in KB, so dividing by 1024 gives MB for the message.
        QVERIFY2(growth < 64 * 1024, qPrintable(QString("peak grew by %1 MB").arg(growth / 1024)));
        for (const char *name : {"a.bin", "b.bin"}) {
            QFile f(m_fx->dataDir() + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCryptographicHash h(QCryptographicHash::Sha256);
            // The stored file is read from disk in one stream to compare its hash.
            QVERIFY(h.addData(&f));
            QCOMPARE(QString::fromLatin1(h.result().toHex()), testsupport::generatedSha256(size));
        }
    }

    // When a later file cannot take its place, the earlier ones go back to what they were: the
    // update is all or nothing, and nothing staged is left behind.
    void failingSecondFileLeavesEverythingAsItWas()
    {
        // "a.txt" starts with known content, so its restoration can be checked.
        QFile old(m_fx->dataDir() + "a.txt");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        // A folder with content where the second file should go cannot be replaced by a file.
        QVERIFY(QDir().mkpath(m_fx->dataDir() + "b.txt/inhalt"));
        m_server->serve(QStringLiteral("/updates/a.txt"), "neu");
        m_server->serve(QStringLiteral("/updates/b.txt"), "auch neu");
        m_server->serve(QStringLiteral("/updates/c.txt"), "drittes");
        // Files are listed as a, then c in a new folder "Neu", then b; when b fails, a must get
        // its old content back and both c and its folder must vanish.
        m_server->serve(ControlPath,
                        controlFile("99.0", {{"a.txt", "{DATADIR}a.txt", sha("neu")},
                                             {"c.txt", "{DATADIR}Neu\\c.txt", sha("drittes")},
                                             {"b.txt", "{DATADIR}b.txt", sha("auch neu")}}));
        m_ui->answer(int(ui::ResultCustom1));
        runUpdate();
        QCOMPARE(instructions(),
                 (QStringList{"Neue Version verfügbar", "Update konnte nicht gespeichert werden"}));
        const QString content = m_ui->last("task")->content;
        QVERIFY2(content.contains("b.txt") && content.contains("Es wurde nichts gespeichert."),
                 qPrintable(content));
        // The message does not report any file as already stored.
        QVERIFY(!content.contains("Bereits gespeichert"));
        QCOMPARE(readAll(m_fx->dataDir() + "a.txt"), QByteArray("alt"));
        QCOMPARE(filesIn(m_fx->dataDir()), QStringList{"a.txt"});
        QVERIFY(!QFileInfo::exists(m_fx->dataDir() + "Neu"));
    }

    // A server that trickles ends the download at its deadline, for the control file and for a
    // file of the update, also one whose length the server does not announce (the largest file
    // allowed would take minutes at the slowest speed); the user is told the server sent too
    // slowly, and nothing is stored.
    void tricklingServerEndsAtTheDeadline_data()
    {
        // Rows choose whether the control file or a listed file trickles and whether the server
        // announces the length of the slow file.
        QTest::addColumn<bool>("controlFile");
        QTest::addColumn<bool>("announce");
        QTest::newRow("control file") << true << true;
        QTest::newRow("file of the update") << false << true;
        QTest::newRow("file of the update without its length") << false << false;
    }
    void tricklingServerEndsAtTheDeadline()
    {
        QFETCH(bool, controlFile);
        QFETCH(bool, announce);
        // At the rate the last row of wholeUpdateEndsAtItsBound gives, 20 bytes a second, these
        // 400 bytes would take about 20 seconds, far past the one-second deadlines.
        const QByteArray body(400, 'x');
        // The leading :: is needed because the local bool controlFile hides the function of the
        // same name.
        const QByteArray control = ::controlFile("99.0", {{"x.txt", "{DATADIR}x.txt", sha(body)}});
        if (controlFile) {
            m_server->serveSlowly(ControlPath, control, 2, 100);
        } else {
            m_server->serve(ControlPath, control);
            m_server->serveSlowly(QStringLiteral("/updates/x.txt"), body, 2, 100, announce);
        }
        m_ui->answer(int(ui::ResultCustom1));
        // The deadlines are cut to one second so the test ends quickly.
        runUpdate([](TfrmUpdates &w) {
            w.Deadlines.controlSeconds = 1;
            w.Deadlines.fileSeconds = 1;
            w.Deadlines.slowestBytesPerSecond = 1024 * 1024;
        });
        const QString content = m_ui->last("task")->content;
        // The user is told the server sent too slowly, and nothing reaches the data folder.
        QVERIFY2(content.contains("zu langsam"), qPrintable(content));
        QCOMPARE(instructions().last(), QString("Fehler beim Download des Updates"));
        QCOMPARE(filesIn(m_fx->dataDir()), QStringList());
    }

    // Files that each arrive within their own deadline still end when the update as a whole
    // takes longer than it may; the user is told so, and nothing is stored.
    void wholeUpdateEndsAtItsBound()
    {
        // Three files of about a second each take about three seconds, more than the 2-second
        // bound for the whole update, though each file alone stays within its own deadline.
        const QByteArray body(20, 'x'); // a second each
        QList<QStringList> files;
        for (const QString name : {"a.txt", "b.txt", "c.txt"}) {
            m_server->serveSlowly("/updates/" + name, body, 2, 100);
            files.append({name, "{DATADIR}" + name, sha(body)});
        }
        m_server->serve(ControlPath, controlFile("99.0", files));
        m_ui->answer(int(ui::ResultCustom1));
        runUpdate([](TfrmUpdates &w) { w.Deadlines.updateSeconds = 2; });
        QCOMPARE(instructions(),
                 (QStringList{"Neue Version verfügbar", "Fehler beim Download des Updates"}));
        QCOMPARE(m_ui->last("task")->content,
                 QString("Das Herunterladen der Dateien des Updates wurde nach 2 Sekunden "
                         "beendet: länger darf ein Update nicht dauern. Versuchen Sie es später "
                         "noch einmal.<br><br>Es wurde nichts gespeichert."));
        QCOMPARE(filesIn(m_fx->dataDir()), QStringList());
    }

    // "Abbruch" beside the progress bar stops the download under way; the window says so, and
    // nothing is stored. A click on the window reaches it while the download runs.
    void cancelButtonStopsTheDownload()
    {
        const QByteArray body(400, 'x');
        m_server->serve(ControlPath, controlFile("99.0", {{"x.txt", "{DATADIR}x.txt", sha(body)}}));
        m_server->serveSlowly(QStringLiteral("/updates/x.txt"), body, 2, 100);
        m_ui->answer(int(ui::ResultCustom1));
        // The window is really shown here so a mouse click can reach it while the download runs.
        TfrmUpdates w;
        // The size before showing is kept to check that the progress row does not make the window
        // grow.
        w.adjustSize();
        const QSize before = w.size();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool shown = false;
        // After 500 ms the download is under way; the timer callback can run only because the
        // download keeps events flowing.
        QTimer::singleShot(500, &w, [&] {
            // Beside the progress bar, in a window that did not have to grow for them.
            shown = w.btnAbbruch->isVisible() && w.pbDownload->isVisible()
                    && w.btnAbbruch->y() == w.pbDownload->y() && w.btnAbbruch->text() == "Abbruch"
                    && w.size() == before
                    && w.lbErklaerung->height()
                           >= w.lbErklaerung->heightForWidth(w.lbErklaerung->width());
            testsupport::screenshot(&w, QStringLiteral("updates-download"));
            // The click goes to the centre of the cancel button, mapped into window coordinates.
            QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {},
                              w.btnAbbruch->mapTo(&w, w.btnAbbruch->rect().center()));
        });
        QElapsedTimer t;
        t.start();
        w.btnAusfuehren->click();
        QVERIFY(shown);
        // The whole download would take about 20 seconds, so returning within 10 shows the click
        // stopped it.
        QVERIFY(t.elapsed() < 10000);
        QCOMPARE(instructions(), (QStringList{"Neue Version verfügbar", "Abbruch"}));
        QCOMPARE(m_ui->last("task")->content,
                 QString("Das Update wurde abgebrochen.<br><br>Es wurde nichts gespeichert."));
        QCOMPARE(filesIn(m_fx->dataDir()), QStringList());
        // After the run the cancel button is hidden again.
        QVERIFY(!w.btnAbbruch->isVisible());
    }

    // A redirect to a local file is named as such, not reported as a missing server.
    void redirectToALocalFileNamed()
    {
        // The server redirects the control file to a local file; the error names that address
        // instead of claiming no server answered.
        m_server->redirect(ControlPath, QStringLiteral("file:///etc/passwd"));
        runUpdate();
        QCOMPARE(instructions(), QStringList{"Fehler beim Download des Updates"});
        const QString content = m_ui->last("task")->content;
        QVERIFY2(content.contains("auf die Adresse <b>file:///etc/passwd</b> um"),
                 qPrintable(content));
        QVERIFY(!content.contains("antwortet kein Server"));
    }

    // With a competition open the backup is asked first; the engine backup is written on "yes",
    // and "Ohne Datensicherung weiter" goes on without one.
    void backupOfferedFirstWhenACompetitionIsOpen()
    {
        // Opening a competition makes the window ask for a backup first; ResultCustom1 takes
        // "Datensicherung anlegen", which writes one ".bkp" file.
        QVERIFY(m_fx->openNew(QStringLiteral("Sportfest")));
        const QDir backups(m_fx->dataDir() + "_Backup");
        m_ui->answer(int(ui::ResultCustom1));
        // No control file is served, so after the backup the run ends with no update on the
        // server.
        runUpdate();
        QCOMPARE(instructions(),
                 (QStringList{"Datensicherung anlegen?", "Kein Update vorhanden auf Server ..."}));
        const testsupport::UiCall ask = m_ui->callsOf("task").at(0);
        QCOMPARE(
            ask.content,
            QString(
                "Vor dem Start des Programmupdates wird eine automatische Datensicherung angelegt."));
        QCOMPARE(ask.buttons,
                 (QStringList{"Datensicherung anlegen", "Ohne Datensicherung weiter"}));
        QCOMPARE(backups.entryList({"*.bkp"}, QDir::Files).size(), 1);

        m_ui->clear();
        // ResultCustom2 takes "Ohne Datensicherung weiter", so the backup count stays at one.
        m_ui->answer(int(ui::ResultCustom2));
        runUpdate();
        QCOMPARE(instructions(),
                 (QStringList{"Datensicherung anlegen?", "Kein Update vorhanden auf Server ..."}));
        QCOMPARE(backups.entryList({"*.bkp"}, QDir::Files).size(), 1);
    }

    // execute shows the window modally; the driver checks the title and the installed version
    // label, measures the size on screen and closes with "Schliessen", after which execute returns
    // true.
    void windowOnScreen()
    {
        TfrmUpdates w;
        testsupport::ModalDriver drv;
        QSize size;
        drv.inspect([&](QWidget *d) {
               QCOMPARE(d->windowTitle(), Prog->PName);
               QCOMPARE(testsupport::child<QLabel>(d, "lbAktuelleVersion")->text(),
                        "installierte Version:    " + Prog->PVersion);
               size = testsupport::sizeOnScreen(d, QStringLiteral("updates"));
           })
            .press("btnSchliessen");
        QVERIFY(w.execute());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(size.isValid());
        // The window must fit on a 1366 by 768 screen.
        QVERIFY(size.width() <= 1366 && size.height() <= 768);
    }
};

PISTO_TEST_MAIN(TestVLUpdates)
#include "test_vlupdates.moc"
