#pragma once
// The data-backup dialog: ZIP backup of the current competition, restore from a ZIP or engine
// backup, repair and deletion of a competition folder, the database password, and the choice
// of the data folder and the backup folder. The data module runs it with the database closed.

#include "platform/archive/Zip.h"

#include <QDialog>
#include <QString>

// Unpacks a ZIP backup into the data folder, all or nothing (platform/archive): an archive whose
// entries declare more than any real backup holds (ZipBackupSizeRefusal) is refused before
// anything is written; before anything moves, the participant file of every competition it brings must be one the open accepts
// (CheckRestoredCompetition); an archive without one is unpacked as it is. Returns the number of
// files; throws archive::Error (Cancelled also when the user gave up at the password prompt)
// with the data folder unchanged.
int RestoreZipBackup(const archive::ZipReader &reader, const QString &dataDir,
                     archive::Callbacks callbacks = {});

class QAction;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmVLDBBackup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVLDBBackup(QWidget *parent = nullptr);

    // Shows the dialog. True when it was closed with "Schließen": then the data-folder choice
    // and the exit-backup check box are in force.
    bool execute();
    // The two halves of execute around the modal run: the tabs, choices and lists from Prog,
    // and the choices back into Prog.
    void load();
    void store();

    QString FDataBaseName;      // the current database; empty when none
    QString FBackupFile;        // the ZIP file of the last backup or restore
    QString RepairDataBaseName; // the folder chosen on the "Reparieren" tab
    bool mCancel = false;
    int iZipFileCount = 0;

    QTabWidget *pcBackup;
    QWidget *tsSichern;
    QWidget *tsWiederherstellen;
    QWidget *tsReparieren;
    QWidget *tsKennwort;
    QWidget *tsSpeichern;

    // "Sichern"
    QLabel *lbDatenbank;
    QLabel *lbDatenbankPfad;
    QPushButton *btnSichern;
    QPushButton *btnSicherungsordnerSichern; // hidden twin of the backup folder's "..."
    QProgressBar *pbDateiSichern;
    QProgressBar *pbGesamtSichern;
    // "Wiederherstellen"
    QPushButton *btnWiederherstellen;
    QProgressBar *pbDateiWiederherstellen;
    QProgressBar *pbGesamtWiederherstellen;
    // "Reparieren"
    QTreeWidget *tvRepair;
    QPushButton *btnReparieren;
    QPushButton *btnLoeschen;
    // "Kennwort"
    QLabel *lbKennwortDatenbank;
    QPushButton *btnKennwortAendern;
    // "Speichern"
    QRadioButton *rbStandard;
    QRadioButton *rbProgramm;
    QRadioButton *rbDokumente;
    QRadioButton *rbAnderer;
    QLabel *edDatenordner;
    QPushButton *btnDatenordnerWaehlen;
    QAction *actDatenordnerLoeschen;
    QLabel *lbSicherungsordner;
    QLabel *edSicherungsordner;
    QPushButton *btnSicherungsordnerWaehlen;
    QAction *actSicherungsordnerLoeschen;
    QPushButton *btnDatenordnerOeffnen;
    QPushButton *btnSicherungsordnerOeffnen;
    QPushButton *btnHilfe;
    QCheckBox *cbAutoBackup;
    // bottom row
    QPushButton *btnAbbrechen;
    QPushButton *btnSchliessen;

    // The data-folder choice of the radio buttons becomes Prog's data folder (created when
    // missing); the program settings are saved when the program ends.
    void ApplyDataDirChoice();
    void FillRepairTree();
    void RefreshFolderLabels();

public Q_SLOTS:
    void btnSichernClick();
    void btnWiederherstellenClick();
    void btnReparierenClick();
    void btnLoeschenClick();
    void btnKennwortAendernClick();
    void btnDatenordnerWaehlenClick();
    void btnSicherungsordnerWaehlenClick();
    void btnDatenordnerOeffnenClick();
    void btnSicherungsordnerOeffnenClick();
    void btnHilfeClick();
    // While a ZIP job runs, Escape and the close box ask it to stop instead of closing.
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The tabs in their order, each with its controls, and the row below them.
    void addBackupTab();
    void addRestoreTab();
    void addRepairTab();
    void addPasswordTab();
    void addFoldersTab();
    QGroupBox *dataFolderBox();
    QHBoxLayout *backupFolderRow();
    QHBoxLayout *openFolderRow();
    QHBoxLayout *bottomRow();
    void connectControls();

    void restoreZip(const QString &file);
    void tabChanged();
    void updateTabs();
    void nodeSelected(QTreeWidgetItem *item);
    // A repair whose result is still damaged: says so, and offers to rescue the rows that can
    // still be read into a new competition file.
    void repairFailed(const QString &name, const QString &folder, const QString &fault);
    // The repair stopped for want of room on the disk.
    void repairNeedsRoom(const QString &name);
    // The busy state of a ZIP job: only "Abbrechen" usable, the bars of one tab shown.
    void setRunning(bool running, QProgressBar *fileBar, QProgressBar *overallBar);
    void openDataFolder(bool applyChoice);

    bool m_running = false;
    bool m_inTabChange = false;
    bool m_folderChosen = false; // another data folder was chosen with "..."
    QString m_dataDirShown;
    QString m_backupDirShown;
};

extern TfrmVLDBBackup *frmVLDBBackup;
