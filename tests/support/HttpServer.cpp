/*
 * Serves HTTP on loopback from a thread of its own for tests. start() launches run(), which
 * listens and then wakes the waiting caller through a semaphore. Each connection's bytes gather in
 * a socket property until parseRequest finds a whole request, which is answered once through
 * respond(). respond() records the request and copies the path's Answer under the mutex, then
 * sends it whole, in timed pieces, or generated as the socket drains. The serve methods fill the
 * same map from the test's thread, so they, requests() and answerFor all share m_mutex.
 */
#include "support/HttpServer.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace testsupport {

namespace {

// Whole request in the buffer: its head and as many body bytes as Content-Length says.
bool parseRequest(const QByteArray &buffer, HttpRequestSeen *out)
{
    // Until the blank line that ends the head arrives nothing can be parsed, and false makes the
    // caller wait for more bytes.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // A request line such as "POST /u HTTP/1.1" split on spaces gives the method, then the path;
    // value() gives empty arrays where parts are missing.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    qsizetype length = 0;
    QByteArray agent;
    bool expects = false;
    for (const QByteArray &line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        // Header names are compared lower-cased, so "Content-Length" and "content-length" both
        // count.
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "user-agent")
            agent = value;
        else if (name == "expect")
            expects = true;
    }
    // With the head ending at 50 and Content-Length 10, at least 64 bytes are needed (head, the
    // four CRLF bytes, body); fewer means wait.
    if (buffer.size() < headEnd + 4 + length)
        return false;
    out->method = QString::fromLatin1(first.value(0));
    out->path = QString::fromLatin1(first.value(1));
    // Bytes past the announced body are ignored.
    out->body = buffer.mid(headEnd + 4, length);
    out->userAgent = agent;
    out->expectsContinue = expects;
    return true;
}

} // namespace

// m_ready points at a semaphore on this stack only while start waits. run sets m_listening and
// m_port before it releases, so both are settled once acquire returns.
bool LocalHttpThread::start()
{
    QSemaphore ready;
    m_ready = &ready;
    QThread::start();
    ready.acquire(); // listening, or not
    m_ready = nullptr;
    return m_listening;
}

void LocalHttpThread::stopServer()
{
    // quit ends run's exec(), and wait lets run's QTcpServer be destroyed, closing the port. If
    // listening failed, run has already returned.
    if (isRunning()) {
        quit();
        wait();
    }
}

void LocalHttpThread::run()
{
    QTcpServer server;
    // Port 0 lets the system pick one, which serverPort() then reports.
    m_listening = server.listen(QHostAddress::LocalHost, 0);
    m_port = m_listening ? server.serverPort() : 0;
    m_ready->release();
    if (!m_listening)
        return;
    // The server, its sockets and these lambdas live on this thread, so parsing and respond run
    // here, never on the test's thread.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // Each socket is freed once either side closes the connection.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // A request may come in several reads, so each read is appended to what the socket
                // already holds.
                const QByteArray buffer =
                    socket->property("buffer").toByteArray() + socket->readAll();
                socket->setProperty("buffer", buffer);
                HttpRequestSeen request;
                // After the answer, later bytes are still stored but never parsed, so each
                // connection gets one response.
                if (socket->property("answered").toBool() || !parseRequest(buffer, &request))
                    return;
                socket->setProperty("answered", true);
                respond(socket, request);
            });
        }
    });
    // Runs until stopServer's quit; the server is destroyed on return.
    exec();
}

HttpServer::~HttpServer()
{
    stopServer();
}

QString HttpServer::url(const QString &path) const
{
    // The port is 0 if start failed or was never called.
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void HttpServer::serve(const QString &path, const QByteArray &body, int status)
{
    // The server thread reads m_answers in answerFor at any time, hence the lock; insert replaces
    // an earlier answer for the same path.
    const QMutexLocker lock(&m_mutex);
    Answer a;
    a.status = status;
    a.body = body;
    m_answers.insert(path, a);
}

void HttpServer::serveSlowly(const QString &path, const QByteArray &body, int chunk, int intervalMs,
                             bool announce)
{
    const QMutexLocker lock(&m_mutex);
    Answer a;
    a.body = body;
    // qMax keeps chunk above zero, so respond takes the slow path even when 0 is passed.
    a.chunk = qMax(1, chunk);
    a.intervalMs = intervalMs;
    a.announce = announce;
    m_answers.insert(path, a);
}

void HttpServer::serveGenerated(const QString &path, qint64 size)
{
    const QMutexLocker lock(&m_mutex);
    Answer a;
    // A generated size of 0 or more selects the generated path; body stays empty.
    a.generated = size;
    m_answers.insert(path, a);
}

void HttpServer::redirect(const QString &path, const QString &location)
{
    const QMutexLocker lock(&m_mutex);
    Answer a;
    a.status = 302;
    a.body = QByteArrayLiteral("moved");
    a.location = location.toUtf8();
    m_answers.insert(path, a);
}

QList<HttpRequestSeen> HttpServer::requests() const
{
    const QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<HttpRequestSeen> HttpServer::requestsTo(const QString &path) const
{
    // requests() copies the list under the lock; the filtering runs without it.
    QList<HttpRequestSeen> l;
    for (const HttpRequestSeen &r : requests())
        if (r.path == path)
            l.append(r);
    return l;
}

HttpServer::Answer HttpServer::answerFor(const HttpRequestSeen &request)
{
    const QMutexLocker lock(&m_mutex);
    // Every request is recorded, served or not; returning a copy lets respond send without holding
    // the lock.
    m_requests.append(request);
    Answer missing;
    missing.status = 404;
    missing.body = QByteArrayLiteral("not found");
    return m_answers.value(request.path, missing);
}

void HttpServer::respond(QTcpSocket *socket, const HttpRequestSeen &request)
{
    const Answer a = answerFor(request);
    const qint64 length = a.generated >= 0 ? a.generated : a.body.size();
    // Any status below 400, 302 included, reads " OK"; the rest read " Error".
    QByteArray head = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(a.status)
                      + (a.status < 400 ? QByteArrayLiteral(" OK") : QByteArrayLiteral(" Error"))
                      + QByteArrayLiteral("\r\nContent-Type: application/octet-stream");
    if (a.announce)
        head += QByteArrayLiteral("\r\nContent-Length: ") + QByteArray::number(length);
    if (!a.location.isEmpty())
        head += QByteArrayLiteral("\r\nLocation: ") + a.location;
    // The server closes after every body, which also marks its end when no Content-Length was
    // sent.
    head += QByteArrayLiteral("\r\nConnection: close\r\n\r\n");
    socket->write(head);
    if (a.chunk > 0) {
        // One piece per tick; the socket's end ends the timer with it.
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        // With a 5-byte body and chunk 2, ticks write 2, 2 and 1 bytes; sent reaches 6, so the
        // timer stops and the socket closes. An empty body closes at the first tick.
        QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, a] {
            socket->write(a.body.mid(*sent, a.chunk));
            *sent += a.chunk;
            if (*sent >= a.body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(a.intervalMs);
    } else if (a.generated >= 0) {
        // Made as the socket takes them, a megabyte at a time.
        auto sent = std::make_shared<qint64>(0);
        const auto more = [socket, sent, length] {
            // Tops the socket up in pieces of at most 256 KiB while under 1 MiB waits in it;
            // bytesWritten calls this again as that drains.
            while (*sent < length && socket->bytesToWrite() < (1 << 20)) {
                const qint64 n = qMin<qint64>(256 * 1024, length - *sent);
                socket->write(generatedBytes(*sent, n));
                *sent += n;
            }
            if (*sent >= length && socket->bytesToWrite() == 0)
                socket->disconnectFromHost();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        // The first call starts the flow. With size 0 nothing is added, and the close waits until
        // the head has been written.
        more();
    } else {
        socket->write(a.body);
        socket->disconnectFromHost();
    }
}

QByteArray generatedBytes(qint64 offset, qint64 length)
{
    // Each byte depends only on its absolute position k, so pieces made at any offsets join into
    // one stream: k = 512 gives 67072 + 1 = 67073, whose low byte is 1.
    QByteArray b(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i) {
        const quint64 k = quint64(offset + i);
        b[i] = char((k * 131 + (k >> 9)) & 0xff);
    }
    return b;
}

QString generatedSha256(qint64 size)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    // Hashes 1 MiB at a time, so no more than that is held at once.
    for (qint64 at = 0; at < size; at += 1 << 20)
        h.addData(generatedBytes(at, qMin<qint64>(1 << 20, size - at)));
    return QString::fromLatin1(h.result().toHex());
}

int closedPort()
{
    // The port was free a moment ago; something else may take it before the caller uses it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace testsupport
