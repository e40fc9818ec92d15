#pragma once
// "Bilder veröffentlichen": asks for the FTP access data and the name of the new picture
// folder, and uploads every file of the picture folder there with a progress window.

#include "platform/net/FtpUpload.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TfrmVLFTPOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLFTPOptions(QWidget *parent = nullptr);

    // Runs the window on the picture folder aUploadDir; true when closed with "Schließen",
    // and the access data are then back in Ftp.
    bool execute(const QString &aUploadDir);

    QString FUploadDir;

    QLineEdit *eFTPHost = nullptr;
    QLineEdit *eFTPSubDir = nullptr;
    QLineEdit *eFTPUserID = nullptr;
    QLineEdit *eFTPPassword = nullptr;
    QCheckBox *eFTPPassive = nullptr;
    QLineEdit *eUploadDir = nullptr;
    QPushButton *btPublish = nullptr;
    QPushButton *btClose = nullptr;

public Q_SLOTS:
    void Publish();

private:
    // The host, directory, user name, password and passive mode into Ftp.
    void storeAccess();
    // The upload on a worker thread while a progress window runs here; Cancel stops it.
    net::FtpResult transfer(const QList<net::FtpFile> &items);
};

extern TfrmVLFTPOptions *frmVLFTPOptions;

// Lets Ftp->DLGFTPOptions run this window (over the main window, when there is one).
void InstallFTPOptionsDialog();
