#pragma once
// Fetching one address over HTTP or HTTPS with libcurl, by GET or by POST of form data. Only
// these two protocols are spoken, redirects included, so an address or a redirect naming
// "file:" or another scheme is refused, and from an https address only https is followed. The
// answer is kept in memory up to a limit, or handed on piece by piece as it arrives; a larger one
// ends the transfer instead of filling the memory or the disk.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <functional>

namespace net {

struct HttpRequest {
    QString url;         // "http://" or "https://"
    bool post = false;   // POST postData instead of GET
    QByteArray postData; // application/x-www-form-urlencoded
    QString userAgent;   // empty = curl's own
    qint64 maxBytes = 64 * 1024 * 1024;
    // Seconds to wait for the connection, or while the answer comes slower than the minimum
    // speed of every transfer (net/Curl.h).
    int timeoutSeconds = 30;
    // The whole transfer ends within this many seconds, plus the time the size the server
    // announces takes at deadlineBytesPerSecond; 0 and 0: no deadline. An answer that announces
    // no size gets the seconds alone, as a small file would: nothing says how long it has to
    // take, and a server trickling it must not hold the caller for hours.
    int deadlineSeconds = 0;
    qint64 deadlineBytesPerSecond = 0;
    // The transfer ends (TooSlow) at this moment at the latest, whatever the deadline above
    // still allows: a caller's bound over several transfers.
    QDeadlineTimer endBy = QDeadlineTimer(QDeadlineTimer::Forever);
    // Certificates to trust in place of the system's (a PEM file); empty: the system's.
    QString caFile;
    // Where the answer goes as it arrives, instead of into the body; false from it ends the
    // transfer (WriteFailed).
    std::function<bool(const char *data, qint64 size)> receive;
};

struct HttpProgress {
    qint64 received = 0;
    qint64 total = 0; // 0 while the server has not said
};

enum class HttpOutcome {
    Done,           // a 2xx answer, whole
    ConnectFailed,  // the server was not reached (name, connection, refused address)
    HttpError,      // the server answered with a status of 400 or more
    TooLarge,       // the answer is larger than maxBytes
    TransferFailed, // the connection broke during the answer
    TooSlow,        // the answer did not arrive within the deadline, or came too slowly
    RedirectRefused, // the server sent us on to an address of another kind (file:, ftp:, or http: from https:)
    WriteFailed, // the receive function refused a piece
    Cancelled,   // the progress callback asked to stop
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Done;
    long status = 0;     // the HTTP status of the last answer; 0 when none came
    QByteArray body;     // empty when the request had a receive function
    qint64 received = 0; // bytes of the answer's body
    QString location;    // where the last redirect pointed
    QString detail;      // curl's own description of a failure, for tests and diagnostics
};

// Fetches the address. The callback (optional) is called while bytes move, from the calling
// thread; returning false cancels. Safe to run on a worker thread.
HttpResult httpFetch(const HttpRequest &request,
                     const std::function<bool(const HttpProgress &)> &progress = {});

} // namespace net
