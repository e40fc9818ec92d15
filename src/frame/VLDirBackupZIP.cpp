/*
 * Runs the dialog offered before a data backup. It names the database and lets the user back up
 * into a ZIP file or go on without one, showing per-file and overall progress while
 * CreateZipBackup works. It reads FDataDir, FDataBaseName, FBackupFile and FBackupCode, which it
 * does not set before use. btnSichernClick chooses the target, writes the archive and then accepts
 * the dialog, whether or not the backup succeeded. While a backup runs, m_running makes closing
 * only set mCancel, which the progress callbacks receive by pointer.
 */
#include "frame/VLDirBackupZIP.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "frame/VLZipBackup.h"
#include "platform/ui/UiServices.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmVLDirBackupZIP *frmVLDirBackupZIP = nullptr;

TfrmVLDirBackupZIP::TfrmVLDirBackupZIP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVLDirBackupZIP"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    auto *outer = new QVBoxLayout(this);

    pcBackup = new QTabWidget(this);
    pcBackup->setObjectName(QStringLiteral("pcBackup"));
    // A single page with its tab bar hidden, so the tab widget serves only as a container.
    pcBackup->tabBar()->hide();
    auto *page = new QWidget(pcBackup);
    page->setObjectName(QStringLiteral("tsBackup"));
    pcBackup->addTab(page, QStringLiteral("Datensicherung"));
    auto *pageLayout = new QVBoxLayout(page);
    lbDatenbank = new QLabel(page);
    lbDatenbank->setObjectName(QStringLiteral("lbDatenbank"));
    lbDatenbank->setTextFormat(Qt::PlainText);
    pageLayout->addWidget(lbDatenbank);
    pageLayout->addStretch(1);
    pbDatei = new QProgressBar(page);
    pbDatei->setObjectName(QStringLiteral("pbDatei"));
    pbGesamt = new QProgressBar(page);
    pbGesamt->setObjectName(QStringLiteral("pbGesamt"));
    // Both bars count from 0 to 100 and stay hidden until a backup runs.
    for (QProgressBar *bar : {pbDatei, pbGesamt}) {
        bar->setRange(0, 100);
        bar->setVisible(false);
        pageLayout->addWidget(bar);
    }
    outer->addWidget(pcBackup, 1);

    auto *buttons = new QHBoxLayout;
    btnSichern = new QPushButton(QStringLiteral(" Sichern"), this);
    btnSichern->setObjectName(QStringLiteral("btnSichern"));
    btnSichern->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    // Shown only while a backup runs; clicking it just sets mCancel.
    btnAbbrechen->setVisible(false);
    btnOhneSicherung = new QPushButton(QStringLiteral("ohne Sicherung weiter"), this);
    btnOhneSicherung->setObjectName(QStringLiteral("btnOhneSicherung"));
    buttons->addWidget(btnSichern);
    buttons->addWidget(btnAbbrechen);
    buttons->addStretch(1);
    buttons->addWidget(btnOhneSicherung);
    outer->addLayout(buttons);

    connect(btnSichern, &QPushButton::clicked, this, &TfrmVLDirBackupZIP::btnSichernClick);
    connect(btnAbbrechen, &QPushButton::clicked, this, [this] { mCancel = true; });
    // Going on without a backup also accepts, so execute gives true for it as for a finished
    // backup; Esc or the close box while idle give false.
    connect(btnOhneSicherung, &QPushButton::clicked, this, &QDialog::accept);
    resize(480, 220);
}

bool TfrmVLDirBackupZIP::execute()
{
    setWindowTitle(QStringLiteral(" ") + Prog->PName + QStringLiteral(" - Datensicherung"));
    lbDatenbank->setText(QStringLiteral("Datenbank:  ") + FDataBaseName);
    // Resets mCancel so that a cancel from an earlier run does not stop the next one.
    mCancel = false;
    return exec() == QDialog::Accepted;
}

void TfrmVLDirBackupZIP::reject()
{
    // Esc or the close box during a backup only request a stop; the dialog stays until the archive
    // code returns.
    if (m_running)
        mCancel = true;
    else
        QDialog::reject();
}

void TfrmVLDirBackupZIP::btnSichernClick()
{
    if (m_running)
        return;
    // The configured backup folder is used when it exists; otherwise FDataDir + "Backup/". The
    // folder must differ from the program folder and be creatable and writable, or the user picks
    // a file in a save dialog.
    QString dir = Prog->BackupDir();
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        dir = FDataDir + QStringLiteral("Backup/");
    dir = AddPathDelimiter(dir);
    // The program's own folder is no place for backups (it may be replaced by an update).
    const bool usable =
        QDir(dir) != QDir(Prog->ProgDir()) && ForceFolder(dir) && QFileInfo(dir).isWritable();
    QString file;
    if (usable) {
        file = dir + FBackupFile;
    } else {
        ui::FileDialogSpec dialogRequest;
        dialogRequest.title = QStringLiteral("VLK Sicherungsdatei speichern unter");
        dialogRequest.directory = FBackupFile;
        dialogRequest.filter = QStringLiteral("VLK Sicherungsdatei (*.zip)");
        dialogRequest.defaultSuffix = QStringLiteral("zip");
        file = ui::Ui().saveFileName(dialogRequest);
        // Cancelling the save dialog ends here with a message, and the backup dialog stays open.
        if (file.isEmpty()) {
            ui::Ui().message(QStringLiteral("Datensicherung kann nicht angelegt werden"));
            return;
        }
        dir = AddPathDelimiter(QFileInfo(file).absolutePath());
    }
    // FBackupFile now holds the full archive path, used for writing and for the success message.
    FBackupDir = dir;
    FBackupFile = file;

    mCancel = false;
    iZipFileCount = 0;
    bool cancelled = false;
    QString failure;
    {
        m_running = true;
        btnSichern->setEnabled(false);
        btnOhneSicherung->setEnabled(false);
        btnAbbrechen->setVisible(true);
        pbDatei->setValue(0);
        pbGesamt->setValue(0);
        pbDatei->setVisible(true);
        pbGesamt->setVisible(true);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The guard restores cursor, buttons, progress bars and m_running when the block is left,
        // also when something other than archive::Error is thrown.
        struct Restore {
            TfrmVLDirBackupZIP *w;
            ~Restore()
            {
                QApplication::restoreOverrideCursor();
                w->btnSichern->setEnabled(true);
                w->btnOhneSicherung->setEnabled(true);
                w->btnAbbrechen->setVisible(false);
                w->pbDatei->setVisible(false);
                w->pbGesamt->setVisible(false);
                w->m_running = false;
            }
        } restore{this};
        try {
            CreateZipBackup(FBackupFile, FDataDir, FDataBaseName, ExitBackupPatterns(), FBackupCode,
                            ZipProgressCallbacks(pbDatei, pbGesamt, &mCancel, &iZipFileCount));
        } catch (const archive::Error &e) {
            // A cancel carries no message text, but it leads to ShowZipBackupCancelled just as a
            // failure does.
            cancelled = e.kind() == archive::Error::Cancelled;
            if (!cancelled)
                failure = e.message();
        }
    }
    // An archive that received no files also counts as not done.
    if (cancelled || !failure.isEmpty() || iZipFileCount == 0) {
        ShowZipBackupCancelled(failure);
    } else {
        // The file and folder names are HTML-escaped because the task text is rich text.
        ui::showTask(
            Prog->PName, QStringLiteral("Datensicherung durchgeführt"),
            QStringLiteral("Eine Sicherungsdatei mit dem Namen<br><br><b>")
                + QFileInfo(FBackupFile).fileName().toHtmlEscaped() + QStringLiteral("</b><br><br>")
                + QStringLiteral("wurde im Sicherungsordner gespeichert:<br><br><b>")
                + QDir::toNativeSeparators(FBackupDir).toHtmlEscaped()
                + QStringLiteral("</b><br><br>") + QStringLiteral("(Die Sicherungsdatei enthält ")
                + QString::number(iZipFileCount) + QStringLiteral(" Einzeldateien)"),
            ui::Icon::Information);
    }
    // The dialog closes after every attempt that reached the archive step, successful or not.
    accept();
}
