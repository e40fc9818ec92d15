/*
 * Tests the web unit's upload path: normalising the upload directory, folder and host names,
 * storing the settings, and sending pictures to a local test FTP server. Each test fills the
 * shared Ftp settings, turns a picture folder into upload items with UploadItems, and passes those
 * items to net::uploadFiles. The tests then check the returned FtpResult, the text
 * UploadOutcomeText makes of it, the files on the server and the server's command log. A fresh
 * fixture and web unit are set up around every test.
 */
#include "frame/VLProg.h"
#include "latent/vlWeb.h"
#include "platform/os/Settings.h"
#include "support/FrameFixture.h"
#include "support/FtpServer.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString User = QStringLiteral("verein");
// Characters that would change the address if the password went into it.
const QString Password = QStringLiteral("p@ss:w/rd#1?");

// Returns an empty array when the file cannot be opened, so a missing upload shows up as a content
// mismatch.
QByteArray readBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestVLWeb : public QObject {
    Q_OBJECT
    testsupport::FrameFixture *m_fx = nullptr;

private Q_SLOTS:
    // The fixture is built before InitWebUnit runs, and cleanup tears them down in the reverse
    // order.
    void init()
    {
        m_fx = new testsupport::FrameFixture;
        InitWebUnit();
    }
    void cleanup()
    {
        DoneWebUnit();
        delete m_fx;
    }

    // A name with no slash gets one in front and one behind, and an empty name becomes the root. A
    // name with a slash inside keeps its start as typed and only gains the trailing slash.
    void subDir_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("plain") << "bilder"
                               << "/bilder/";
        QTest::newRow("with a slash inside") << "web/bilder"
                                             << "web/bilder/";
        QTest::newRow("empty") << ""
                               << "/";
        QTest::newRow("complete") << "/bilder/"
                                  << "/bilder/";
        QTest::newRow("leading only") << "/bilder"
                                      << "/bilder/";
    }
    void subDir()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(NormalizeFTPSubDir(typed), kept);
    }

    // Each character that is not an ASCII letter, digit or one of -_()! becomes exactly one
    // underscore, so "../../etc" keeps three letters behind six underscores. Each umlaut, ß, § and
    // blank also maps to a single underscore.
    void folderName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("clean");
        QTest::newRow("blank and dot") << "Fotos Mai.2024"
                                       << "Fotos_Mai_2024";
        QTest::newRow("path up") << "../../etc"
                                 << "______etc";
        QTest::newRow("absolute") << "/var/www"
                                  << "_var_www";
        QTest::newRow("backslash and colon") << "C:\\Bilder"
                                             << "C__Bilder";
        QTest::newRow("umlauts") << "Schüler Größe ÄÖÜ §"
                                 << "Sch_ler_Gr__e______";
        QTest::newRow("specials") << "a\"#$%&*+,:;<>?{}~b"
                                  << "a________________b";
        // The carriage return and line feed each become an underscore, so a typed name cannot
        // carry a second FTP command.
        QTest::newRow("line break") << "a\r\nDELE x"
                                    << "a__DELE_x";
        QTest::newRow("others pass") << "Sportfest-2024_(1)!"
                                     << "Sportfest-2024_(1)!";
    }
    void folderName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, clean);
        QCOMPARE(CleanFolderName(typed), clean);
    }

    void hostName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host");
        QTest::newRow("plain") << "ftp.example.org"
                               << "ftp.example.org";
        QTest::newRow("scheme and slash") << "ftp://ftp.example.org/"
                                          << "ftp.example.org";
        QTest::newRow("capital scheme") << " FTP://example.org// "
                                        << "example.org";
    }
    void hostName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, host);
        QCOMPARE(net::ftpHostName(typed), host);
    }

    // With MSaveData on, SaveData writes the host, directory and passive flag, but neither the
    // user name nor the password. A second TVLFtp therefore loads the host back with an empty
    // password.
    void settingsInTheRegistry()
    {
        // Nothing stored yet: passive mode is on.
        Ftp->LoadData();
        QVERIFY(Ftp->FTPPassive);
        QVERIFY(Ftp->FTPHost.isEmpty());

        Ftp->FTPHost = "ftp.example.org";
        Ftp->FTPSubDir = "/bilder/";
        Ftp->FTPPassive = false;
        Ftp->FTPUserID = User;
        Ftp->FTPPassword = Password;
        Ftp->SaveData();
        const os::RegistryKey key(Prog->RegKeyUser + "\\FTP");
        QCOMPARE(key.readString("FTPPASSIV"), QString("0"));
        // Exactly three values are written, so adding a stored setting changes this count.
        QCOMPARE(key.valueNames().size(), 3); // never the user name or the password

        TVLFtp other;
        other.LoadData();
        QCOMPARE(other.FTPHost, QString("ftp.example.org"));
        QCOMPARE(other.FTPSubDir, QString("/bilder/"));
        QCOMPARE(other.FTPPassive, false);
        QVERIFY(other.FTPPassword.isEmpty());

        // Without MSaveData neither direction touches the store.
        other.MSaveData = false;
        other.FTPHost = "anders";
        other.SaveData();
        Ftp->FTPHost.clear();
        Ftp->MSaveData = false;
        Ftp->LoadData();
        QVERIFY(Ftp->FTPHost.isEmpty());
        // The stored host is still the one saved above, so the SaveData of 'other' with MSaveData
        // off wrote nothing.
        QCOMPARE(key.readString("FTPHOST"), QString("ftp.example.org"));
    }

    void uploadThreePictures_data()
    {
        QTest::addColumn<bool>("passive");
        QTest::addColumn<QString>("dataCommand");
        QTest::newRow("passive") << true << "<- EPSV";
        QTest::newRow("active") << false << "<- EPRT";
    }
    // Runs once in passive and once in active mode, and checks the data command the server
    // received for each.
    void uploadThreePictures()
    {
        QFETCH(bool, passive);
        QFETCH(QString, dataCommand);
        testsupport::FtpServer server(User, Password);
        QVERIFY2(server.start(), qPrintable(server.error()));
        QTemporaryDir pictures;
        const QMap<QString, QByteArray> sent = testsupport::makePictures(pictures.path());

        // The host is given with a scheme and a trailing slash, which the upload accepts because
        // the host name is cleaned first.
        Ftp->FTPHost = "ftp://127.0.0.1/";
        Ftp->FTPPort = server.port();
        Ftp->FTPSubDir = NormalizeFTPSubDir("bilder");
        Ftp->FTPUserID = User;
        Ftp->FTPPassword = Password;
        Ftp->FTPPassive = passive;
        const QList<net::FtpFile> items = Ftp->UploadItems(pictures.path(), " Sportfest 2026 ");
        QCOMPARE(items.size(), 3);
        // The remote folder is the normalised directory followed by the cleaned album name. Here
        // the blanks at both ends of " Sportfest 2026 " become the underscores around
        // "_Sportfest_2026_".
        QCOMPARE(items.first().remoteDir, QString("/bilder/_Sportfest_2026_"));

        int calls = 0;
        const net::FtpResult r =
            net::uploadFiles(Ftp->Account(), items, [&](const net::FtpProgress &p) {
                ++calls;
                return p.fileCount == 3;
            });
        QVERIFY2(r.outcome == net::FtpOutcome::Done, qPrintable(r.detail));
        QCOMPARE(r.filesSent, 3);
        QVERIFY(calls > 0);
        QCOMPARE(UploadOutcomeText(r), QString("Datenübertragung abgeschlossen."));
        // The folder was made below the directory, and the sub-folder's picture landed in it too.
        const QString target = server.root() + "/bilder/_Sportfest_2026_";
        // All three pictures, including the one from the sub-folder, sit directly in the one album
        // folder.
        QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name),
                 (QStringList{"Ehrung.png", "Start.png", "Ziel.jpg"}));
        for (auto it = sent.begin(); it != sent.end(); ++it)
            QCOMPARE(readBytes(target + "/" + it.key()), it.value());
        // Log lines starting with "<- " are the commands the server received.
        const QString log = server.log();
        QVERIFY2(log.contains("<- MKD _Sportfest_2026_"), qPrintable(log));
        QVERIFY2(log.contains(dataCommand), qPrintable(log));
        QVERIFY2(log.contains("<- USER " + User), qPrintable(log));
    }

    // Every case ends in ConnectFailed with the same message asking to check the access data, and
    // no album folder may appear on the server.
    void failures_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QString>("message");
        const QString connect =
            "Fehler beim Verbindungsaufbau. Bitte kontrollieren Sie die Zugangsdaten.";
        QTest::newRow("wrong password") << "127.0.0.1" << User << "falsch" << false << connect;
        QTest::newRow("wrong user") << "127.0.0.1"
                                    << "fremd" << Password << false << connect;
        // Here the server is stopped before the upload starts, so nothing listens on the port.
        QTest::newRow("no server") << "127.0.0.1" << User << Password << true << connect;
        // A host that carries a path or credentials is refused before anything is sent.
        QTest::newRow("host with credentials")
            << "x:y@127.0.0.1" << User << Password << false << connect;
        QTest::newRow("host with path")
            << "127.0.0.1/anders" << User << Password << false << connect;
    }
    void failures()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, stopped);
        QFETCH(QString, message);
        testsupport::FtpServer server(User, Password);
        QVERIFY2(server.start(), qPrintable(server.error()));
        QTemporaryDir pictures;
        testsupport::makePictures(pictures.path());
        Ftp->FTPHost = host;
        Ftp->FTPPort = server.port();
        Ftp->FTPSubDir = "/";
        Ftp->FTPUserID = user;
        Ftp->FTPPassword = password;
        Ftp->FTPPassive = true;
        // Stopping after start keeps the port number already taken from the server.
        if (stopped)
            server.stop();
        const net::FtpResult r =
            net::uploadFiles(Ftp->Account(), Ftp->UploadItems(pictures.path(), "album"));
        QVERIFY2(r.outcome == net::FtpOutcome::ConnectFailed, qPrintable(r.detail));
        QCOMPARE(r.filesSent, 0);
        QCOMPARE(UploadOutcomeText(r), message);
        QVERIFY(!QFileInfo::exists(server.root() + "/album"));
    }

    // The login was taken, but the server opened no data connection: the access data are fine,
    // and the message says what went wrong instead of asking to check them.
    void refusedDataConnectionNamed_data()
    {
        QTest::addColumn<bool>("passive");
        QTest::newRow("passive") << true;
        QTest::newRow("active") << false;
    }
    // The data connection is refused in both modes. The text must name the data connection and
    // suggest the opposite mode instead of mentioning the access data.
    void refusedDataConnectionNamed()
    {
        QFETCH(bool, passive);
        testsupport::FtpServer server(User, Password);
        server.refuseDataConnections();
        QVERIFY2(server.start(), qPrintable(server.error()));
        QTemporaryDir pictures;
        testsupport::makePictures(pictures.path());
        Ftp->FTPHost = "127.0.0.1";
        Ftp->FTPPort = server.port();
        Ftp->FTPSubDir = "/";
        Ftp->FTPUserID = User;
        Ftp->FTPPassword = Password;
        Ftp->FTPPassive = passive;
        const net::FtpResult r =
            net::uploadFiles(Ftp->Account(), Ftp->UploadItems(pictures.path(), "album"));
        QCOMPARE(r.filesSent, 0);
        const QString text = UploadOutcomeText(r);
        QVERIFY2(!text.contains("Zugangsdaten"), qPrintable(text + " / " + r.detail));
        QVERIFY2(text.contains("Datenverbindung"), qPrintable(text + " / " + r.detail));
        QVERIFY2(text.contains(passive ? "ohne passives FTP" : "mit passivem FTP"),
                 qPrintable(text));
    }

    // The second item's local file is deleted after the item list is made. The first file still
    // goes out, so filesSent is 1 and the outcome is TransferFailed.
    void stopsAtAFileThatWentAway()
    {
        testsupport::FtpServer server(User, Password);
        QVERIFY2(server.start(), qPrintable(server.error()));
        QTemporaryDir pictures;
        testsupport::makePictures(pictures.path());
        Ftp->FTPHost = "127.0.0.1";
        Ftp->FTPPort = server.port();
        Ftp->FTPSubDir = "/";
        Ftp->FTPUserID = User;
        Ftp->FTPPassword = Password;
        QList<net::FtpFile> items = Ftp->UploadItems(pictures.path(), "album");
        QVERIFY(QFile::remove(items.at(1).localPath));
        const net::FtpResult r = net::uploadFiles(Ftp->Account(), items);
        QCOMPARE(r.outcome, net::FtpOutcome::TransferFailed);
        QCOMPARE(r.filesSent, 1);
        QCOMPARE(UploadOutcomeText(r), QString("Fehler bei der Datenübertragung"));

        // Cancelled from the progress: no message at all.
        testsupport::makePictures(pictures.path());
        const net::FtpResult c =
            net::uploadFiles(Ftp->Account(), items, [](const net::FtpProgress &) { return false; });
        QCOMPARE(c.outcome, net::FtpOutcome::Cancelled);
        QVERIFY(UploadOutcomeText(c).isEmpty());
    }
};

PISTO_TEST_MAIN(TestVLWeb)
#include "test_vlweb.moc"
