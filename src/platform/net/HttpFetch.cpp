#include "platform/net/HttpFetch.h"

#include "platform/net/Curl.h"

namespace net {

namespace {

struct Receive {
    QByteArray *body = nullptr;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    const std::function<bool(const HttpProgress &)> *callback = nullptr;
    bool cancelled = false;
};

size_t writeChunk(char *data, size_t size, size_t count, void *user)
{
    auto *r = static_cast<Receive *>(user);
    const size_t n = size * count;
    if (qint64(r->body->size()) + qint64(n) > r->maxBytes) {
        r->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    r->body->append(data, qsizetype(n));
    return n;
}

int onProgress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    auto *r = static_cast<Receive *>(user);
    if (r->callback && *r->callback && !(*r->callback)(HttpProgress{qint64(received), qint64(total)})) {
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
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    if (!agent.isEmpty())
        curl_easy_setopt(c, CURLOPT_USERAGENT, agent.constData());
    if (request.post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.postData.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.postData.size()));
    }
    Receive r;
    r.body = &result.body;
    r.maxBytes = request.maxBytes > 0 ? request.maxBytes : 64 * 1024 * 1024;
    r.callback = &progress;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeChunk);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &r);
    // The answer's own length is judged before its first byte is kept.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(r.maxBytes));

    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
    if (rc != CURLE_OK) {
        if (r.cancelled || rc == CURLE_ABORTED_BY_CALLBACK)
            result.outcome = HttpOutcome::Cancelled;
        else if (r.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
            result.outcome = HttpOutcome::TooLarge;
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
