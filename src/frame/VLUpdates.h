#pragma once
// The update window: the installed version, and " Ausführen", which offers the engine backup of
// the open competition, fetches the update-control file from the update server, reports the
// check there, and on the user's word fetches, checks and stores the new files
// (frame/VLUpdateControl.h says what the control file holds).

#include "frame/VLUpdateControl.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

class TfrmUpdates : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUpdates(QWidget *parent = nullptr);

    // Shows the window modally; true when it was closed with " Schließen".
    bool execute();

    // The engine backup of the open competition, made when the user asks for it before the
    // update; true when it was written. The caller sets it (the data module lies above this
    // folder); unset, the update stops where a backup was asked for.
    std::function<bool()> OnDataBaseBackup;
    // How long the downloads may take.
    update::Deadlines Deadlines;

    QLabel *imgUpdates;
    QLabel *lbTitel;
    QLabel *lbAktuelleVersion;
    QTabWidget *pcUpdates;
    QWidget *tsProgrammupdate;
    QLabel *lbOnlineUpdate;
    QLabel *lbInternet;
    QLabel *lbErklaerung;
    QPushButton *btnAusfuehren;
    QLabel *lbStatus;
    QProgressBar *pbDownload;
    // Stops the download under way; shown with the progress bar.
    QPushButton *btnAbbruch;
    QPushButton *btnSchliessen;

private:
    void btnAusfuehrenClick();
    // The steps after the backup question; the button is enabled again whatever they end with.
    void RunUpdate();
    bool Progress(qint64 received, qint64 total);
    bool FCancelled = false;
};

extern TfrmUpdates *frmUpdates;
