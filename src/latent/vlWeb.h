#pragma once
// Publishing pictures: every file of a local picture folder goes by FTP into a new folder below
// a server directory. TVLFtp keeps the access data; host, directory and passive mode are kept
// in the settings store, the user name and password only for the run.

#include "platform/net/FtpUpload.h"

#include <QList>
#include <QString>

#include <functional>

class TVLFtp {
public:
    TVLFtp() = default;

    bool MSaveData = true;
    QString FTPHost;
    QString FTPSubDir;   // kept ending in "/"
    QString FTPUserID;   // for the run only
    QString FTPPassword; // for the run only, never stored
    bool FTPPassive = false;
    // The server's port; the options window offers none, tests reach a server elsewhere.
    int FTPPort = 21;

    // Read or write host, directory and passive mode under <RegKeyUser>\FTP; nothing when
    // MSaveData is off.
    void LoadData();
    void SaveData();

    // Runs the options window on the picture folder aUploadDir and keeps the settings when it
    // was closed with "Schließen".
    bool DLGFTPOptions(const QString &aUploadDir);
    // The window itself belongs to a later layer; start-up installs it here.
    std::function<bool(const QString &aUploadDir)> OptionsDialog;

    // One item per file below uploadDir (sub-folders included), all into FTPSubDir + the
    // cleaned, trimmed folder name.
    QList<net::FtpFile> UploadItems(const QString &uploadDir, const QString &folderName) const;
    net::FtpAccount Account() const;
};

// "bilder" -> "/bilder/", "web/bilder" -> "web/bilder/", "" -> "/".
QString NormalizeFTPSubDir(const QString &dir);
// A name for the new server folder: blanks, quotes, umlauts, path and other special
// characters (control characters too) become "_", so that no typed or pasted text can leave
// the folder ("/", "..") or break the FTP command it goes into.
QString CleanFolderName(const QString &text);
// The message after an upload: "Datenübertragung abgeschlossen." only when every file went,
// else the error; nothing after a cancel.
QString UploadOutcomeText(const net::FtpResult &result);

extern TVLFtp *Ftp;

void InitWebUnit();
void DoneWebUnit();
