#include "platform/net/HttpFetch.h"
#include "support/HttpServer.h"
#include "support/TestMain.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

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
    // which grows with the size announced (or the limit, when none is), and by the minimum speed.
    void deadlineAndMinimumSpeed_data()
    {
        QTest::addColumn<bool>("announce");
        QTest::addColumn<int>("deadline");
        QTest::addColumn<qint64>("bytesPerSecond");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<bool>("done");
        // 400 bytes, 20 every 100 ms: two seconds.
        QTest::newRow("fixed deadline") << true << 1 << qint64(0) << 30 << false;
        QTest::newRow("announced size too slow") << true << 1 << qint64(1000) << 30 << false;
        QTest::newRow("announced size in time") << true << 1 << qint64(50) << 30 << true;
        QTest::newRow("nothing announced: from the limit") << false << 1 << qint64(2000) << 30 << false;
        QTest::newRow("nothing announced, limit allows") << false << 1 << qint64(200) << 30 << true;
        // 200 bytes a second keeps the transfer moving, but below the minimum speed.
        QTest::newRow("below the minimum speed") << true << 0 << qint64(0) << 1 << false;
    }
    void deadlineAndMinimumSpeed()
    {
        QFETCH(bool, announce);
        QFETCH(int, deadline);
        QFETCH(qint64, bytesPerSecond);
        QFETCH(int, timeout);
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
