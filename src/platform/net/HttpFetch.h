#pragma once
// Fetching one address over HTTP or HTTPS with libcurl, by GET or by POST of form data. Only
// these two protocols are spoken, redirects included, so an address or a redirect naming
// "file:" or another scheme is refused; the answer is kept in memory up to a limit, and a
// larger one ends the transfer instead of filling the memory.

#include <QByteArray>
#include <QString>

#include <functional>

namespace net {

struct HttpRequest {
    QString url;           // "http://" or "https://"
    bool post = false;     // POST postData instead of GET
    QByteArray postData;   // application/x-www-form-urlencoded
    QString userAgent;     // empty = curl's own
    qint64 maxBytes = 64 * 1024 * 1024;
    // Seconds to wait for the connection, or without any bytes moving.
    int timeoutSeconds = 30;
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
    TransferFailed, // the connection broke or stalled during the answer
    Cancelled,      // the progress callback asked to stop
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Done;
    long status = 0;   // the HTTP status of the last answer; 0 when none came
    QByteArray body;
    QString detail;    // curl's own description of a failure, for tests and diagnostics
};

// Fetches the address. The callback (optional) is called while bytes move, from the calling
// thread; returning false cancels. Safe to run on a worker thread.
HttpResult httpFetch(const HttpRequest &request,
                     const std::function<bool(const HttpProgress &)> &progress = {});

} // namespace net
