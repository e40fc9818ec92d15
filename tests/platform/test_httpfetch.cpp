#include "platform/net/HttpFetch.h"
#include "support/HttpServer.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// An https server on 127.0.0.1 with a certificate of its own: "/a" redirects to the location
// given, "/b" answers "sicher". Python's ssl module serves, openssl makes the certificate.
const char *const HttpsScript = R"(
import http.server, ssl, sys
cert, key, location = sys.argv[1:4]
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/a":
            self.send_response(302)
            self.send_header("Location", location.replace("PORT", str(self.server.server_port)))
            self.send_header("Content-Length", "0")
            self.end_headers()
        else:
            self.send_response(200)
            self.send_header("Content-Length", "6")
            self.end_headers()
            self.wfile.write(b"sicher")
    def log_message(self, *a):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), H)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
print(server.server_port, flush=True)
server.serve_forever()
)";

} // namespace

class TestHttpFetch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A server cannot fill the memory: an answer above the limit ends the transfer with nothing
    // kept, and the caller's progress callback stops one.
    void largeAnswersAndCancelStop()
    {
        testsupport::HttpServer server;
        QVERIFY(server.start());
        server.serve(QStringLiteral("/big"), QByteArray(200000, 'x'));
        net::HttpRequest r;
        r.url = server.url(QStringLiteral("/big"));
        r.maxBytes = 100000;
        net::HttpResult answer = net::httpFetch(r);
        QCOMPARE(answer.outcome, net::HttpOutcome::TooLarge);
        QVERIFY(answer.body.isEmpty());

        r.maxBytes = 300000;
        answer = net::httpFetch(r);
        QCOMPARE(answer.outcome, net::HttpOutcome::Done);
        QCOMPARE(answer.body.size(), 200000);

        answer = net::httpFetch(r, [](const net::HttpProgress &) { return false; });
        QCOMPARE(answer.outcome, net::HttpOutcome::Cancelled);
    }

    // A server that trickles its answer ends the transfer: by the whole transfer's deadline,
    // which grows with the size announced (an answer that announces none gets the fixed part
    // alone, however long the limit would take), by the caller's end of several transfers, and
    // by the minimum speed.
    void deadlineAndMinimumSpeed_data()
    {
        QTest::addColumn<bool>("announce");
        QTest::addColumn<int>("deadline");
        QTest::addColumn<qint64>("bytesPerSecond");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("endByMs"); // -1: none
        QTest::addColumn<bool>("done");
        // 400 bytes, 20 every 100 ms: two seconds.
        QTest::newRow("fixed deadline") << true << 1 << qint64(0) << 30 << -1 << false;
        QTest::newRow("announced size too slow") << true << 1 << qint64(1000) << 30 << -1 << false;
        QTest::newRow("announced size in time") << true << 1 << qint64(50) << 30 << -1 << true;
        QTest::newRow("nothing announced: the fixed part alone")
            << false << 1 << qint64(2000) << 30 << -1 << false;
        // The limit of 1000 bytes would take five seconds.
        QTest::newRow("nothing announced: no time for the limit")
            << false << 1 << qint64(200) << 30 << -1 << false;
        QTest::newRow("nothing announced, within the fixed part")
            << false << 6 << qint64(200) << 30 << -1 << true;
        QTest::newRow("the caller's end comes first")
            << true << 1 << qint64(50) << 30 << 1000 << false;
        QTest::newRow("the caller's end has passed") << true << 1 << qint64(50) << 30 << 0 << false;
        // 200 bytes a second keeps the transfer moving, but below the minimum speed.
        QTest::newRow("below the minimum speed") << true << 0 << qint64(0) << 1 << -1 << false;
    }
    void deadlineAndMinimumSpeed()
    {
        QFETCH(bool, announce);
        QFETCH(int, deadline);
        QFETCH(qint64, bytesPerSecond);
        QFETCH(int, timeout);
        QFETCH(int, endByMs);
        QFETCH(bool, done);
        testsupport::HttpServer server;
        QVERIFY(server.start());
        const QByteArray body(400, 'x');
        server.serveSlowly(QStringLiteral("/slow"), body, 20, 100, announce);
        net::HttpRequest r;
        r.url = server.url(QStringLiteral("/slow"));
        r.maxBytes = 1000;
        r.deadlineSeconds = deadline;
        r.deadlineBytesPerSecond = bytesPerSecond;
        r.timeoutSeconds = timeout;
        if (endByMs >= 0)
            r.endBy = QDeadlineTimer(endByMs);
        const net::HttpResult answer = net::httpFetch(r);
        QCOMPARE(answer.outcome, done ? net::HttpOutcome::Done : net::HttpOutcome::TooSlow);
        QCOMPARE(answer.body, done ? body : QByteArray());
    }

    // A large answer goes piece by piece to the caller, never whole into memory; a piece the
    // caller cannot take ends the transfer.
    void answerHandedOnAsItArrives()
    {
        testsupport::HttpServer server;
        QVERIFY(server.start());
        const qint64 size = 20 * 1024 * 1024;
        server.serveGenerated(QStringLiteral("/big"), size);
        net::HttpRequest r;
        r.url = server.url(QStringLiteral("/big"));
        r.maxBytes = size;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        qint64 largest = 0;
        r.receive = [&](const char *data, qint64 n) {
            hash.addData(QByteArrayView(data, n));
            largest = qMax(largest, n);
            return true;
        };
        net::HttpResult answer = net::httpFetch(r);
        QCOMPARE(answer.outcome, net::HttpOutcome::Done);
        QVERIFY(answer.body.isEmpty());
        QCOMPARE(answer.received, size);
        QVERIFY(largest < 1024 * 1024);
        QCOMPARE(QString::fromLatin1(hash.result().toHex()), testsupport::generatedSha256(size));

        r.receive = [](const char *, qint64) { return false; };
        answer = net::httpFetch(r);
        QCOMPARE(answer.outcome, net::HttpOutcome::WriteFailed);
    }

    // A redirect to another kind of address is refused and named, not taken for a missing server.
    void redirectsToOtherSchemesRefused_data()
    {
        QTest::addColumn<QString>("location");
        QTest::newRow("local file") << "file:///etc/passwd";
        QTest::newRow("ftp") << "ftp://127.0.0.1/x";
    }
    void redirectsToOtherSchemesRefused()
    {
        QFETCH(QString, location);
        testsupport::HttpServer server;
        QVERIFY(server.start());
        server.redirect(QStringLiteral("/a"), location);
        net::HttpRequest r;
        r.url = server.url(QStringLiteral("/a"));
        const net::HttpResult answer = net::httpFetch(r);
        QCOMPARE(answer.outcome, net::HttpOutcome::RedirectRefused);
        QCOMPARE(answer.location, location);
        QVERIFY(answer.body.isEmpty());

        // Between web addresses a redirect is followed.
        server.serve(QStringLiteral("/b"), "angekommen");
        server.redirect(QStringLiteral("/a"), server.url(QStringLiteral("/b")));
        QCOMPARE(net::httpFetch(r).body, QByteArray("angekommen"));
    }

    // From an https address only https is followed: a redirect to http would drop the
    // encryption the address promised.
    void httpsRedirectStaysHttps_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("followed");
        QTest::newRow("to http") << "http://127.0.0.1:%1/b" << false;
        QTest::newRow("to https") << "https://127.0.0.1:PORT/b" << true;
    }
    void httpsRedirectStaysHttps()
    {
        QFETCH(QString, location);
        QFETCH(bool, followed);
        testsupport::HttpServer plain;
        QVERIFY(plain.start());
        plain.serve(QStringLiteral("/b"), "unsicher");
        QTemporaryDir dir;
        const QString cert = dir.filePath("cert.pem"), key = dir.filePath("key.pem");
        QProcess openssl;
        openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                                  "-subj", "/CN=127.0.0.1", "-addext",
                                  "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
        QVERIFY(openssl.waitForFinished(60000) && openssl.exitCode() == 0);
        QProcess server;
        server.start("/usr/bin/python3",
                     {"-c", QString::fromLatin1(HttpsScript), cert, key,
                      location.contains("%1") ? location.arg(plain.port()) : location});
        QVERIFY(server.waitForStarted(10000));
        QVERIFY(server.waitForReadyRead(20000));
        const int port = server.readLine().trimmed().toInt();
        QVERIFY(port > 0);

        net::HttpRequest r;
        r.url = QStringLiteral("https://127.0.0.1:%1/a").arg(port);
        r.caFile = cert;
        const net::HttpResult answer = net::httpFetch(r);
        server.kill();
        server.waitForFinished();
        QVERIFY2(answer.outcome
                     == (followed ? net::HttpOutcome::Done : net::HttpOutcome::RedirectRefused),
                 qPrintable(answer.detail));
        QCOMPARE(answer.body, followed ? QByteArray("sicher") : QByteArray());
        QVERIFY(plain.requests().isEmpty());
    }

    void onlyHttpIsSpoken()
    {
        net::HttpRequest r;
        r.url = QStringLiteral("file:///etc/hostname");
        const net::HttpResult answer = net::httpFetch(r);
        QCOMPARE(answer.outcome, net::HttpOutcome::ConnectFailed);
        QVERIFY(answer.body.isEmpty());
    }
};

PISTO_TEST_MAIN(TestHttpFetch)
#include "test_httpfetch.moc"
