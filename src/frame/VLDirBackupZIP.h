#pragma once
// The backup offered when the program closes: packs the current competition's folder into a
// ZIP file in the backup folder, or lets the user go on without one.

#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TfrmVLDirBackupZIP : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLDirBackupZIP(QWidget *parent = nullptr);

    // True when the window ended with its OK result: "ohne Sicherung weiter", or after a backup
    // attempt, whatever its outcome. Closing it otherwise gives false.
    bool execute();

    QString FDataDir; // with trailing "/"
    QString FDataBaseName;
    QString FBackupDir;  // the folder the backup went to
    QString FBackupFile; // the proposed file name; after a backup the whole path
    QString FBackupCode; // archive comment
    bool mCancel = false;
    int iZipFileCount = 0;

    QTabWidget *pcBackup;
    QLabel *lbDatenbank;
    QProgressBar *pbDatei;
    QProgressBar *pbGesamt;
    QPushButton *btnSichern;
    QPushButton *btnAbbrechen;
    QPushButton *btnOhneSicherung;

public Q_SLOTS:
    void btnSichernClick();
    // While a backup runs, Escape and the close box ask it to stop instead of closing.
    void reject() override;

private:
    bool m_running = false;
};

extern TfrmVLDirBackupZIP *frmVLDirBackupZIP;
