/*
 * Runs an FTP server as a child python3 process from an inline script, reads the port from the
 * first line the script prints, and collects its debug log from standard error.
 * refuseDataConnections() only takes effect before start(), because the flag is passed as a script
 * argument. stop() does nothing when the process is not running, so the destructor can call it
 * after an explicit stop. makePictures writes three small images for uploads and returns their
 * bytes.
 */
#include "support/FtpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QFileInfo>

namespace testsupport {

namespace {

// Port 0: the system picks a free one, and the server says which on its first line.
const char *const Script = R"(
import logging, socket, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
root, user, password, refuse = sys.argv[1:5]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elradfmwMT")
Handler = FTPHandler
if refuse == "1":
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    dead = probe.getsockname()[1]
    probe.close()
    class Handler(FTPHandler):
        # A passive port where nothing listens; no connection back for active mode.
        def ftp_EPSV(self, line):
            self.respond("229 Entering extended passive mode (|||%d|)." % dead)
        def ftp_PASV(self, line):
            self.respond("227 Entering passive mode (127,0,0,1,%d,%d)." % (dead >> 8, dead & 0xff))
        def ftp_EPRT(self, line):
            self.respond("425 Can't open data connection.")
        def ftp_PORT(self, line):
            self.respond("425 Can't open data connection.")
Handler.authorizer = authorizer
logging.basicConfig(stream=sys.stderr, level=logging.DEBUG)
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)";

} // namespace

FtpServer::FtpServer(const QString &user, const QString &password)
    : m_user(user), m_password(password)
{}

FtpServer::~FtpServer()
{
    stop();
}

bool FtpServer::start()
{
    // Debian's own interpreter, where python3-pyftpdlib lives, even when another python3
    // comes first on the PATH.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                               ? QStringLiteral("/usr/bin/python3")
                               : QStringLiteral("python3");
    // The arguments after the script are in the order the script reads from sys.argv[1:5]: root
    // folder, user, password, refuse flag.
    m_proc.start(python, {QStringLiteral("-c"), QString::fromLatin1(Script), m_root.path(), m_user,
                          m_password, m_refuseData ? QStringLiteral("1") : QStringLiteral("0")});
    if (!m_proc.waitForStarted(10000)) {
        m_error = QStringLiteral("python3 does not start: ") + m_proc.errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    // Waits up to 30 s for a whole line, in steps of 200 ms, and stops early if the process exits.
    while (!m_proc.canReadLine() && m_proc.state() == QProcess::Running && t.elapsed() < 30000)
        m_proc.waitForReadyRead(200);
    bool ok = false;
    // No line, or a line that is not a number, makes ok false; a port of 0 is rejected as well.
    m_port = QString::fromLatin1(m_proc.readLine()).trimmed().toInt(&ok);
    if (!ok || m_port <= 0) {
        // Standard error then holds Python's own message, such as a failed import.
        m_error = QStringLiteral("FTP server did not start (python3-pyftpdlib installed?): ")
                  + QString::fromLocal8Bit(m_proc.readAllStandardError());
        stop();
        return false;
    }
    return true;
}

void FtpServer::stop()
{
    // Returns at once when the process was never started or has already ended.
    if (m_proc.state() == QProcess::NotRunning)
        return;
    // Asks the process to end first and kills it only if it is still running after 5 s.
    m_proc.terminate();
    if (!m_proc.waitForFinished(5000)) {
        m_proc.kill();
        m_proc.waitForFinished(5000);
    }
}

QString FtpServer::log()
{
    // The server writes each command as it arrives; give a last line a moment to come through.
    m_proc.waitForReadyRead(100);
    // Reading standard error drains it, so the output is appended to m_log and each call returns
    // everything received so far.
    m_log += QString::fromLocal8Bit(m_proc.readAllStandardError());
    return m_log;
}

QMap<QString, QByteArray> makePictures(const QString &folder)
{
    QMap<QString, QByteArray> bytes;
    // The sub-folder must exist before Abend/Ehrung.png is saved into it.
    QDir().mkpath(folder + QStringLiteral("/Abend"));
    const struct {
        const char *path;
        Qt::GlobalColor colour;
    } pictures[] = {
        {"Start.png", Qt::red}, {"Ziel.jpg", Qt::green}, {"Abend/Ehrung.png", Qt::blue}};
    for (const auto &p : pictures) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(p.colour);
        const QString file = folder + QLatin1Char('/') + QString::fromLatin1(p.path);
        // The format comes from the file suffix, so Ziel.jpg is written as JPEG.
        img.save(file);
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            bytes.insert(QFileInfo(file).fileName(), f.readAll());
    }
    return bytes;
}

} // namespace testsupport
