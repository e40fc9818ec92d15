#include "platform/net/HttpFetch.h"
#include "support/HttpServer.h"
#include "support/TestMain.h"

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
