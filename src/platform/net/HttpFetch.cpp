#include "platform/net/HttpFetch.h"

#include "platform/net/Curl.h"

#include <QElapsedTimer>
#include <QUrl>

namespace net {

namespace {

struct Receive {
    const HttpRequest *request = nullptr;
    HttpResult *result = nullptr;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    const std::function<bool(const HttpProgress &)> *callback = nullptr;
    bool cancelled = false;
    QElapsedTimer clock;
    bool tooSlow = false;
};

size_t writeChunk(char *data, size_t size, size_t count, void *user)
{
    auto *r = static_cast<Receive *>(user);
    const size_t n = size * count;
    if (r->result->received + qint64(n) > r->maxBytes) {
        r->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (r->request->receive) {
        if (!r->request->receive(data, qint64(n))) {
            r->writeFailed = true;
            return CURL_WRITEFUNC_ERROR;
        }
    } else {
        r->result->body.append(data, qsizetype(n));
    }
    r->result->received += qint64(n);
    return n;
}

// Remembers where a redirect points, so that a refused one can be named.
size_t headerLine(char *data, size_t size, size_t count, void *user)
{
    auto *r = static_cast<Receive *>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray::fromRawData(data, qsizetype(n)).trimmed();
    if (line.startsWith("HTTP/"))
        r->result->location.clear();
    else if (line.size() > 9 && line.left(9).toLower() == "location:")
        r->result->location = QString::fromUtf8(line.mid(9).trimmed());
    return n;
}

// The whole transfer's deadline in ms from its start: the fixed part, and the size announced at
// the slowest speed still accepted; -1 for none. Without an announced size (0) the fixed part
// stands alone.
qint64 deadlineMs(const HttpRequest &request, qint64 announced)
{
    if (request.deadlineSeconds <= 0 && request.deadlineBytesPerSecond <= 0)
        return -1;
    qint64 ms = qint64(request.deadlineSeconds) * 1000;
    if (request.deadlineBytesPerSecond > 0 && announced > 0)
        ms += announced * 1000 / request.deadlineBytesPerSecond;
    return ms;
}

int onProgress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *r = static_cast<Receive *>(user);
    // Until the answer's header has come, nothing is announced and the fixed part holds.
    const qint64 limit = deadlineMs(*r->request, qint64(total));
    if ((limit >= 0 && r->clock.elapsed() > limit) || r->request->endBy.hasExpired()) {
        r->tooSlow = true;
        return 1;
    }
    if (r->callback && *r->callback
        && !(*r->callback)(HttpProgress{qint64(received), qint64(total)})) {
        r->cancelled = true;
        return 1;
    }
    return 0;
}

} // namespace

HttpResult httpFetch(const HttpRequest &request,
                     const std::function<bool(const HttpProgress &)> &progress)
{
    HttpResult result;
    if (request.endBy.hasExpired()) {
        result.outcome = HttpOutcome::TooSlow;
        result.detail = QStringLiteral("the caller's end had passed before the transfer began");
        return result;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    const curl::Easy easy = curl::newEasy(errorText, request.timeoutSeconds);
    if (!easy) {
        result.outcome = HttpOutcome::ConnectFailed;
        result.detail = QStringLiteral("curl_easy_init failed");
        return result;
    }
    CURL *c = easy.get();
    const QByteArray url = request.url.trimmed().toUtf8();
    const QByteArray agent = request.userAgent.toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // From a secure address only to another secure one: a redirect must not drop the encryption
    // that the address promised.
    const bool secure =
        QUrl(request.url.trimmed()).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive)
        == 0;
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    if (!agent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    const QByteArray caFile = request.caFile.toUtf8();
    if (!caFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.constData());
    if (request.post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.postData.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.postData.size()));
    }
    Receive r;
    r.request = &request;
    r.result = &result;
    r.maxBytes = request.maxBytes > 0 ? request.maxBytes : 64 * 1024 * 1024;
    r.callback = &progress;
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, headerLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &r);
    // The longest the transfer may take whatever size the server announces (no more than
    // maxBytes is taken); the progress function ends it earlier by the size it announced.
    qint64 limit = deadlineMs(request, r.maxBytes);
    if (!request.endBy.isForever()) {
        const qint64 left = qMax<qint64>(1, request.endBy.remainingTime());
        limit = limit < 0 ? left : qMin(limit, left);
    }
    if (limit > 0)
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(limit));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeChunk);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &r);
    // The answer's own length is judged before its first byte is kept.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.maxBytes));

    r.clock.start();
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    if (rc != CURLE_OK) {
        const bool redirected =
            result.status >= 300 && result.status < 400 && !result.location.isEmpty();
        if (r.tooSlow || (rc == CURLE_OPERATION_TIMEDOUT && result.status != 0))
            result.outcome = HttpOutcome::TooSlow;
        else if (r.cancelled || rc == CURLE_ABORTED_BY_CALLBACK)
            result.outcome = HttpOutcome::Cancelled;
        else if (r.writeFailed)
            result.outcome = HttpOutcome::WriteFailed;
        else if (r.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            result.outcome = HttpOutcome::TooLarge;
        else if (redirected && rc == CURLE_UNSUPPORTED_PROTOCOL)
            result.outcome = HttpOutcome::RedirectRefused;
        else if (curl::isConnectError(rc) || (rc == CURLE_OPERATION_TIMEDOUT && result.status == 0))
            result.outcome = HttpOutcome::ConnectFailed;
        else
            result.outcome = HttpOutcome::TransferFailed;
        result.detail = curl::failureText(rc, errorText);
        result.body.clear();
        return result;
    }
    if (result.status >= 400) {
        result.outcome = HttpOutcome::HttpError;
        result.detail = QStringLiteral("HTTP status %1").arg(result.status);
    } else if (result.status < 200 || result.status >= 300) {
        // A redirect that was not followed, or an answer without a status line.
        result.outcome = HttpOutcome::TransferFailed;
        result.detail = QStringLiteral("HTTP status %1").arg(result.status);
        result.body.clear();
    }
    return result;
}

} // namespace net
