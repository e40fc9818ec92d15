#include "platform/net/FtpUpload.h"

#include "platform/net/Curl.h"

#include <QFile>
#include <QUrl>

namespace net {

namespace {

bool hasControl(const QString &s)
{
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    return false;
}

// A host name that could carry anything besides a host and a port (a path, credentials, a
// query) would change where the files go.
bool plainHost(const QString &host)
{
    if (host.isEmpty() || hasControl(host))
        return false;
    for (const QChar c : host)
        if (c.isSpace() || QStringLiteral("/\\@?#%").contains(c))
            return false;
    return true;
}

// The path part of the address. An absolute folder starts with "%2F", curl's sign for the
// server's root; every part is percent-encoded, so "#", "?" or "%" in a name stay letters.
// Empty when a part holds a control character: curl would send it inside an FTP command.
QString remotePath(const FtpFile &f)
{
    QStringList parts = f.remoteDir.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    parts.append(f.remoteName);
    QStringList encoded;
    for (const QString &p : std::as_const(parts)) {
        if (p.isEmpty() || hasControl(p))
            return QString();
        encoded.append(QString::fromLatin1(QUrl::toPercentEncoding(p)));
    }
    const QString path = encoded.join(QLatin1Char('/'));
    return f.remoteDir.startsWith(QLatin1Char('/')) ? QStringLiteral("%2F") + path : path;
}

struct Transfer {
    QFile *file = nullptr;
    const std::function<bool(const FtpProgress &)> *callback = nullptr;
    FtpProgress progress;
    bool cancelled = false;
    // The server took the login: the access data were right, and a connection that fails
    // afterwards is the one for the file.
    bool loggedIn = false;
};

size_t replyLine(char *data, size_t size, size_t count, void *user)
{
    const size_t n = size * count;
    if (n >= 3 && qstrncmp(data, "230", 3) == 0)
        static_cast<Transfer *>(user)->loggedIn = true;
    return n;
}

size_t readChunk(char *buffer, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const qint64 n = t->file->read(buffer, qint64(size * count));
    // A read error ends the upload as failed instead of storing a short file.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

int onProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent)
{
    auto *t = static_cast<Transfer *>(user);
    t->progress.sent = qint64(sent);
    if (t->callback && *t->callback && !(*t->callback)(t->progress)) {
        t->cancelled = true;
        return 1;
    }
    return 0;
}

// Failures of the data connection that the server offered or was to open, once logged in.
bool isDataConnectionError(CURLcode rc)
{
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_ACCEPT_TIMEOUT:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_WEIRD_227_FORMAT: return true;
    default: return false;
    }
}

} // namespace

QString ftpHostName(const QString &host)
{
    QString h = host.trimmed();
    if (h.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        h = h.mid(6);
    while (h.endsWith(QLatin1Char('/')))
        h.chop(1);
    return h;
}

FtpResult uploadFiles(const FtpAccount &account, const QList<FtpFile> &files,
                      const std::function<bool(const FtpProgress &)> &progress)
{
    FtpResult result;
    result.passive = account.passive;
    const QString host = ftpHostName(account.host);
    if (!plainHost(host)) {
        result.outcome = FtpOutcome::ConnectFailed;
        result.detail = QStringLiteral("invalid host name");
        return result;
    }
    char errorText[CURL_ERROR_SIZE] = {};
    const long timeout = account.timeoutSeconds > 0 ? account.timeoutSeconds : 60;
    const curl::Easy easy = curl::newEasy(errorText, timeout);
    if (!easy) {
        result.outcome = FtpOutcome::ConnectFailed;
        result.detail = QStringLiteral("curl_easy_init failed");
        return result;
    }
    CURL *c = easy.get();
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    // Active mode: the server connects back to the address this connection came from.
    curl_easy_setopt(c, CURLOPT_FTPPORT,
                     account.passive ? static_cast<const char *>(nullptr) : "-");
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);

    Transfer t;
    t.callback = &progress;
    t.progress.fileCount = int(files.size());
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, replyLine);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    const QString base =
        QStringLiteral("ftp://%1:%2/").arg(host).arg(account.port > 0 ? account.port : 21);

    for (int i = 0; i < files.size(); ++i) {
        const FtpFile &f = files.at(i);
        const QString path = remotePath(f);
        QFile file(f.localPath);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            result.outcome = FtpOutcome::TransferFailed;
            result.detail = path.isEmpty() ? QStringLiteral("unusable remote name: ") + f.remoteName
                                           : QStringLiteral("cannot read ") + f.localPath;
            return result;
        }
        t.file = &file;
        t.progress.fileIndex = i;
        t.progress.localPath = f.localPath;
        t.progress.sent = 0;
        t.progress.total = file.size();
        const QByteArray url = (base + path).toUtf8();
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
        errorText[0] = 0;
        const CURLcode rc = curl_easy_perform(c);
        t.file = nullptr;
        if (rc != CURLE_OK) {
            if (t.cancelled || rc == CURLE_ABORTED_BY_CALLBACK)
                result.outcome = FtpOutcome::Cancelled;
            else if (t.loggedIn && isDataConnectionError(rc))
                result.outcome = FtpOutcome::DataConnectionFailed;
            else if (curl::isConnectError(rc)
                     || (rc == CURLE_OPERATION_TIMEDOUT && result.filesSent == 0))
                result.outcome = FtpOutcome::ConnectFailed;
            else
                result.outcome = FtpOutcome::TransferFailed;
            result.detail = curl::failureText(rc, errorText);
            return result;
        }
        ++result.filesSent;
    }
    return result;
}

} // namespace net
