#pragma once
// A local FTP server for the upload tests: Debian's pyftpdlib on 127.0.0.1, on a port the
// system picks, serving a temporary folder to one user; stopped when the object goes.
//
//   testsupport::FtpServer server("bilder", "geheim");
//   QVERIFY2(server.start(), qPrintable(server.error()));
//   ... upload to 127.0.0.1:server.port() ...
//   server.root() + "/album/a.png"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class FtpServer {
public:
    FtpServer(const QString &user, const QString &password);
    ~FtpServer();
    FtpServer(const FtpServer &) = delete;
    FtpServer &operator=(const FtpServer &) = delete;

    // Before start(): the server takes the login but opens no data connection, passive or active
    // (a firewall between the two, or a server configured for the other mode).
    void refuseDataConnections() { m_refuseData = true; }
    // Starts the server and waits for its port; false (with error()) when it does not come up.
    bool start();
    void stop();
    int port() const { return m_port; }
    QString root() const { return m_root.path(); }
    QString error() const { return m_error; }
    // The commands the server received so far ("<- EPSV", "<- STOR a.png", ...).
    QString log();

private:
    QString m_user, m_password;
    QTemporaryDir m_root;
    QProcess m_proc;
    int m_port = 0;
    bool m_refuseData = false;
    QString m_error;
    QString m_log;
};

// Three small pictures to upload, one of them in the sub-folder "Abend": "Start.png",
// "Ziel.jpg", "Abend/Ehrung.png". Returns their bytes by file name.
QMap<QString, QByteArray> makePictures(const QString &folder);

} // namespace testsupport
