/*
 * Keeps the FTP access data for publishing a picture folder and turns it into what an upload
 * needs. LoadData and SaveData move host, server directory and passive mode between the TVLFtp
 * fields and the settings store under the user's key, and only when MSaveData is on. DLGFTPOptions
 * loads, runs the installed dialog and saves only if that dialog returns true. UploadItems and
 * Account then build the file list and the connection data from the same fields. The global Ftp
 * object exists only between InitWebUnit and DoneWebUnit.
 */
#include "latent/vlWeb.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/Settings.h"

#include <QFileInfo>

// Created by InitWebUnit and deleted by DoneWebUnit; it is null outside that span.
TVLFtp *Ftp = nullptr;

namespace {

QString ftpKey()
{
    // The settings key is the user key followed by "\FTP". Without Prog only "\FTP" remains.
    return (Prog ? Prog->RegKeyUser : QString()) + QStringLiteral("\\FTP");
}

} // namespace

void TVLFtp::LoadData()
{
    // With MSaveData off, the fields keep their current values.
    if (!MSaveData)
        return;
    const os::RegistryKey key(ftpKey());
    FTPHost = key.readString(QStringLiteral("FTPHOST"));
    FTPSubDir = key.readString(QStringLiteral("FTPSUBDIR"));
    // A missing entry reads as "1", so stored settings default to passive mode even though the
    // member itself starts as false.
    FTPPassive = TextToBool(key.readString(QStringLiteral("FTPPASSIV"), QStringLiteral("1")));
}

void TVLFtp::SaveData()
{
    if (!MSaveData)
        return;
    os::RegistryKey key(ftpKey());
    key.writeString(QStringLiteral("FTPHOST"), FTPHost);
    key.writeString(QStringLiteral("FTPSUBDIR"), FTPSubDir);
    key.writeString(QStringLiteral("FTPPASSIV"),
                    FTPPassive ? QStringLiteral("1") : QStringLiteral("0"));
    QString reason;
    // The result of flushing the key, and the reason for any failure, are handed to
    // ReportSettingsSaved.
    ReportSettingsSaved(key.sync(&reason), reason);
}

bool TVLFtp::DLGFTPOptions(const QString &aUploadDir)
{
    // The stored values are loaded before the dialog opens, so it shows them. A missing dialog, or
    // one that returns false, means nothing is saved.
    LoadData();
    if (!OptionsDialog || !OptionsDialog(aUploadDir))
        return false;
    SaveData();
    return true;
}

QList<net::FtpFile> TVLFtp::UploadItems(const QString &uploadDir, const QString &folderName) const
{
    QList<net::FtpFile> items;
    // A blank folder yields no items and no file listing.
    if (uploadDir.trimmed().isEmpty())
        return items;
    QStringList files;
    ListFilesRecursive(uploadDir, QStringLiteral("*.*"), files, false, false);
    // FTPSubDir is expected to end in "/". With "/bilder/" and the folder name "Klasse 3a" the
    // target is "/bilder/Klasse_3a". Each item holds the local path, this one target and the bare
    // file name, so files from sub-folders all land flat in that target.
    const QString target = FTPSubDir + CleanFolderName(folderName).trimmed();
    for (const QString &f : std::as_const(files))
        items.append({f, target, QFileInfo(f).fileName()});
    return items;
}

net::FtpAccount TVLFtp::Account() const
{
    net::FtpAccount a;
    a.host = FTPHost;
    a.port = FTPPort;
    a.user = FTPUserID;
    a.password = FTPPassword;
    a.passive = FTPPassive;
    // The timeout is fixed at 60 seconds and is not among the stored settings.
    a.timeoutSeconds = 60;
    return a;
}

QString NormalizeFTPSubDir(const QString &dir)
{
    QString d = dir.trimmed();
    // A slash is only prepended when the text contains none at all, so "web/bilder" keeps its
    // relative form.
    if (!d.contains(QLatin1Char('/')))
        d.prepend(QLatin1Char('/'));
    if (!d.endsWith(QLatin1Char('/')))
        d.append(QLatin1Char('/'));
    return d;
}

QString CleanFolderName(const QString &text)
{
    static const QString refused = QStringLiteral(" \"#$%&*+,./:;<>?\\{}~§ÄÖÜßäöü");
    QString out = text;
    // Works character by character on a copy, so the result always has the same length as the
    // input.
    for (QChar &c : out)
        if (refused.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    return out;
}

QString UploadOutcomeText(const net::FtpResult &result)
{
    switch (result.outcome) {
    case net::FtpOutcome::Done: return QStringLiteral("Datenübertragung abgeschlossen.");
    case net::FtpOutcome::ConnectFailed:
        return QStringLiteral(
            "Fehler beim Verbindungsaufbau. Bitte kontrollieren Sie die Zugangsdaten.");
    case net::FtpOutcome::DataConnectionFailed:
        return QStringLiteral(
                   "Fehler beim Verbindungsaufbau. Der Server hat die Anmeldung angenommen, "
                   "aber keine Datenverbindung für die Übertragung der Bilder zugelassen. "
                   "Versuchen Sie es %1, oder fragen Sie den Administrator der Homepage.")
            .arg(result.passive ? QStringLiteral("ohne passives FTP")
                                : QStringLiteral("mit passivem FTP"));
    case net::FtpOutcome::TransferFailed: return QStringLiteral("Fehler bei der Datenübertragung");
    // A cancel produces no message.
    case net::FtpOutcome::Cancelled: break;
    }
    return QString();
}

void InitWebUnit()
{
    Ftp = new TVLFtp;
}

void DoneWebUnit()
{
    delete Ftp;
    Ftp = nullptr;
}
