#pragma once
// Uploading files to an FTP server over libcurl. The user name and password go to curl as
// options of their own, never into the address, so no character of theirs can change where the
// files go; the remote path is percent-encoded part by part, and missing folders are created.

#include <QList>
#include <QString>

#include <functional>

namespace net {

struct FtpAccount {
    QString host; // a leading "ftp://" and trailing "/" are dropped
    int port = 21;
    QString user;
    QString password;
    bool passive = true;
    // Seconds to wait for the connection, for a server reply, or without any bytes moving.
    int timeoutSeconds = 60;
};

struct FtpFile {
    QString localPath;
    QString remoteDir;  // "/bilder/album/" (absolute) or "web/album" (below the login folder)
    QString remoteName; // file name on the server
};

struct FtpProgress {
    int fileIndex = 0; // from 0
    int fileCount = 0;
    QString localPath;
    qint64 sent = 0; // bytes of this file
    qint64 total = 0;
};

enum class FtpOutcome {
    Done,                 // every file was sent
    ConnectFailed,        // server not reached, or the login refused
    DataConnectionFailed, // logged in, but no data connection came about (passive or active)
    TransferFailed,       // a file could not be read or stored
    Cancelled,            // the progress callback asked to stop
};

struct FtpResult {
    FtpOutcome outcome = FtpOutcome::Done;
    int filesSent = 0;
    bool passive = true; // the mode the upload used
    QString detail;      // curl's own description of a failure, for tests and diagnostics
};

// The host without a leading "ftp://" (any case), surrounding blanks and trailing "/".
QString ftpHostName(const QString &host);

// Sends the files in their order over one connection and stops at the first failure. The
// callback (optional) is called while bytes move, from the calling thread; returning false
// cancels. Safe to run on a worker thread.
FtpResult uploadFiles(const FtpAccount &account, const QList<FtpFile> &files,
                      const std::function<bool(const FtpProgress &)> &progress = {});

} // namespace net
