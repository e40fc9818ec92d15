#pragma once
// The platform's one way to libcurl: the process-wide set-up made once, an easy handle freed on
// every path, and the options every transfer shares (no signals, an error buffer, timeouts for
// the connection and for a transfer that stops moving). The FTP upload and the HTTP fetch both
// start from here.

#include <QString>

#include <curl/curl.h>

#include <memory>

namespace net::curl {

struct EasyFree {
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
};
using Easy = std::unique_ptr<CURL, EasyFree>;

// The slowest a transfer may run for the whole of its timeout: a kilobyte a second is slower than
// any connection a school or club works with, and a server that sends less is stuck or hostile.
constexpr long MinBytesPerSecond = 1024;

// A new easy handle with the shared options; errorBuffer (CURL_ERROR_SIZE bytes) receives curl's
// description of a failure. Null when curl cannot make a handle.
Easy newEasy(char *errorBuffer, long timeoutSeconds);

// Whether a failed transfer never reached a server that would talk to us (name, connection,
// refused login or handshake, an address curl cannot use), as against one that broke later.
bool isConnectError(CURLcode rc);

// curl's description of a failed transfer: the error buffer when it says something, else the
// text of the code. For tests and diagnostics, never for the user.
QString failureText(CURLcode rc, const char *errorBuffer);

} // namespace net::curl
