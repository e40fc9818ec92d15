#include "support/HttpServer.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>

namespace testsupport {

namespace {

// Whole request in the buffer: its head and as many body bytes as Content-Length says.
bool parseRequest(const QByteArray &buffer, HttpRequestSeen *out)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    qsizetype length = 0;
    QByteArray agent;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "user-agent")
            agent = value;
    }
    if (buffer.size() < headEnd + 4 + length)
        return false;
    out->method = QString::fromLatin1(first.value(0));
    out->path = QString::fromLatin1(first.value(1));
    out->body = buffer.mid(headEnd + 4, length);
    out->userAgent = agent;
    return true;
}

} // namespace

HttpServer::~HttpServer()
{
    stopServer();
}

bool HttpServer::start()
{
    QSemaphore ready;
    m_ready = &ready;
    QThread::start();
    ready.acquire(); // listening, or not
    m_ready = nullptr;
    return m_listening;
}

void HttpServer::stopServer()
{
    if (isRunning()) {
        quit();
        wait();
    }
}

QString HttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

void HttpServer::serve(const QString &path, const QByteArray &body, int status)
{
    const QMutexLocker lock(&m_mutex);
    m_answers.insert(path, Answer{status, body});
}

QList<HttpRequestSeen> HttpServer::requests() const
{
    const QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<HttpRequestSeen> HttpServer::requestsTo(const QString &path) const
{
    QList<HttpRequestSeen> l;
    for (const HttpRequestSeen &r : requests())
        if (r.path == path)
            l.append(r);
    return l;
}

HttpServer::Answer HttpServer::answerFor(const HttpRequestSeen &request)
{
    const QMutexLocker lock(&m_mutex);
    m_requests.append(request);
    return m_answers.value(request.path, Answer{404, QByteArrayLiteral("not found")});
}

void HttpServer::run()
{
    QTcpServer server;
    m_listening = server.listen(QHostAddress::LocalHost, 0);
    m_port = m_listening ? server.serverPort() : 0;
    m_ready->release();
    if (!m_listening)
        return;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
                socket->setProperty("buffer", buffer);
                HttpRequestSeen request;
                if (!parseRequest(buffer, &request))
                    return;
                const Answer a = answerFor(request);
                QByteArray reply = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(a.status)
                                   + (a.status < 400 ? QByteArrayLiteral(" OK") : QByteArrayLiteral(" Error"))
                                   + QByteArrayLiteral("\r\nContent-Type: application/octet-stream")
                                   + QByteArrayLiteral("\r\nContent-Length: ") + QByteArray::number(a.body.size())
                                   + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") + a.body;
                socket->write(reply);
                socket->disconnectFromHost();
            });
        }
    });
    exec();
}

int closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace testsupport
