/*
 * Makes libcurl easy handles that all carry the same error buffer, signal and timeout options, and
 * turns a failed transfer's code into a category or a text. The process-wide curl set-up runs
 * before the first handle is made.
 */
#include "platform/net/Curl.h"

#include <mutex>

namespace net::curl {

Easy newEasy(char *errorBuffer, long timeoutSeconds)
{
    static std::once_flag once;
    // std::call_once runs the global init exactly once, even when several threads make their first
    // handle at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Easy easy(curl_easy_init());
    if (!easy)
        return easy;
    CURL *c = easy.get();
    // A timeout of 0 or below falls back to 60 seconds.
    const long timeout = timeoutSeconds > 0 ? timeoutSeconds : 60;
    // Cleared so that an empty buffer means curl wrote nothing, and failureText() falls back to
    // the code's own text.
    errorBuffer[0] = 0;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeout);
    // A server that stops sending, or sends a trickle that would take days, ends the transfer
    // after the same time, however large the file.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, MinBytesPerSecond);
    // With a timeout of 60, a transfer that moves fewer than 1024 bytes a second for 60 seconds in
    // a row is ended.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, timeout);
    return easy;
}

bool isConnectError(CURLcode rc)
{
    switch (rc) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_GOT_NOTHING: return true;
    default: return false;
    }
}

QString failureText(CURLcode rc, const char *errorBuffer)
{
    return QString::fromUtf8(errorBuffer && errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
}

} // namespace net::curl
