#pragma once
// A small HTTP server for the tests of the program update, in-process on 127.0.0.1 on a port the
// system picks. It runs on a thread of its own, so code under test may fetch from it with a
// blocking call on the test's thread. Each path answers with a status and a body; every request
// is recorded.
//
//   testsupport::HttpServer server;
//   QVERIFY(server.start());
//   server.serve("/updates/x.inf", "[Update]...");
//   server.url("/")                          // "http://127.0.0.1:<port>/"
//   server.requests()                        // method, path, body
//   server.serveSlowly("/x", body, 2, 1000)  // 2 bytes a second
//   server.serveGenerated("/big", 300 << 20) // 300 MB made while they are sent
//   server.redirect("/a", "file:///etc/passwd")

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>

class QSemaphore;
class QTcpSocket;

namespace testsupport {

struct HttpRequestSeen {
    QString method;
    QString path;
    QByteArray body;
    QByteArray userAgent;
    bool expectsContinue = false; // the client waits for "100 Continue" before its body
};

// A server on 127.0.0.1, on a port the system picks, on a thread of its own: it reads one whole
// request from each connection and hands it to respond() on that thread; what comes after it on
// the connection is not read. A server class derived from it stops the thread (stopServer) in
// its own destructor, before its answers go.
class LocalHttpThread : public QThread {
public:
    // Listens; false when no port could be taken.
    bool start();
    // Stops listening and ends the thread; the port then refuses connections.
    void stopServer();
    int port() const { return m_port; }

protected:
    LocalHttpThread() = default;
    void run() override;
    virtual void respond(QTcpSocket *socket, const HttpRequestSeen &request) = 0;

private:
    QSemaphore *m_ready = nullptr;
    int m_port = 0;
    bool m_listening = false;
};

class HttpServer : public LocalHttpThread {
public:
    HttpServer() = default;
    ~HttpServer() override;

    QString url(const QString &path) const;

    // The answer for a path; paths not served answer 404.
    void serve(const QString &path, const QByteArray &body, int status = 200);
    // The answer sent a few bytes at a time: `chunk` bytes every `intervalMs`. Without `announce`
    // no Content-Length is sent (the end of the connection ends the body).
    void serveSlowly(const QString &path, const QByteArray &body, int chunk, int intervalMs,
                     bool announce = true);
    // An answer of `size` bytes of generatedBytes(), made while they are sent, so that the server
    // holds no more than a few of them at a time.
    void serveGenerated(const QString &path, qint64 size);
    // A redirect (302) to `location`.
    void redirect(const QString &path, const QString &location);
    QList<HttpRequestSeen> requests() const;
    QList<HttpRequestSeen> requestsTo(const QString &path) const;

    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray location;
        int chunk = 0; // > 0: sent slowly
        int intervalMs = 0;
        bool announce = true;
        qint64 generated = -1; // >= 0: this many bytes of generatedBytes()
    };

protected:
    void respond(QTcpSocket *socket, const HttpRequestSeen &request) override;

private:
    Answer answerFor(const HttpRequestSeen &request);

    mutable QMutex m_mutex;
    QMap<QString, Answer> m_answers;
    QList<HttpRequestSeen> m_requests;
};

// The bytes serveGenerated() sends, from offset on; the same for every call.
QByteArray generatedBytes(qint64 offset, qint64 length);
// Their SHA-256, in hex, for the first `size` bytes.
QString generatedSha256(qint64 size);

// A port on 127.0.0.1 where nothing listens.
int closedPort();

} // namespace testsupport
