/*
 * A modal window that edits the FTP access data held by Ftp and uploads the files of a picture
 * folder into a newly named folder on the server. execute() copies the access data from Ftp into
 * the edits, runs the window and writes them back on OK. Publish() checks the host and the folder
 * name, stores the access data, asks Ftp for the file list and hands it to transfer(). transfer()
 * runs net::uploadFiles on a worker thread and polls its progress from the GUI thread through a
 * mutex-guarded struct, with atomic flags for cancel and completion. InstallFTPOptionsDialog()
 * makes this window Ftp's options dialog.
 */
#include "ui/VLFTPOptions.h"

#include "latent/vlWeb.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "platform/widgets/ScreenPlacement.h"
#include "platform/widgets/TitleLabel.h"
#include "ui/fmain.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <mutex>
#include <thread>

// Global instance slot, handed to widgets::runModal in InstallFTPOptionsDialog.
TfrmVLFTPOptions *frmVLFTPOptions = nullptr;

TfrmVLFTPOptions::TfrmVLFTPOptions(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVLFTPOptions"));
    setWindowTitle(QStringLiteral("Bilder veröffentlichen"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(widgets::titleLabel(QStringLiteral("  Bilder auf Homepage hochladen"), this));

    auto *group = new QGroupBox(QStringLiteral(" FTP-Zugangsdaten "), this);
    group->setObjectName(QStringLiteral("gbFTP"));
    auto *form = new QFormLayout(group);
    // Every line edit gets the object name given and a minimum width of 260.
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(260);
        return e;
    };
    eFTPHost = edit("eFTPHost");
    eFTPSubDir = edit("eFTPSubDir");
    eFTPUserID = edit("eFTPUserID");
    eFTPPassword = edit("eFTPPassword");
    eFTPPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("FTP-Host"), eFTPHost);
    form->addRow(QStringLiteral("Verzeichnis"), eFTPSubDir);
    form->addRow(QStringLiteral("FTP-Benutzername"), eFTPUserID);
    form->addRow(QStringLiteral("FTP-Kennwort"), eFTPPassword);
    eFTPPassive = new QCheckBox(QStringLiteral(" Passiven FTP verwenden"), group);
    eFTPPassive->setObjectName(QStringLiteral("eFTPPassive"));
    eFTPPassive->setChecked(true);
    form->addRow(QString(), eFTPPassive);
    layout->addWidget(group);

    auto *folderRow = new QFormLayout;
    eUploadDir = edit("eUploadDir");
    eUploadDir->setToolTip(QStringLiteral(
        "Name für Bilderordner eintragen\n\n(Keine Umlaute, Leer- und Sonderzeichen)"));
    auto *folderLabel = new QLabel(QStringLiteral("Name für\nBilderordner"), this);
    folderLabel->setBuddy(eUploadDir);
    folderRow->addRow(folderLabel, eUploadDir);
    layout->addLayout(folderRow);
    // Every change is cleaned, whether typed, pasted or dropped: a "/" or ".." must never
    // reach the server path.
    connect(eUploadDir, &QLineEdit::textChanged, this, [this](const QString &text) {
        const QString clean = CleanFolderName(text);
        if (clean != text) {
            // setText moves the cursor to the end, so the old position is put back and an edit in
            // the middle of the name stays where it was. The textChanged raised by setText sees
            // the cleaned text and stops here as long as cleaning it again changes nothing.
            const int pos = eUploadDir->cursorPosition();
            eUploadDir->setText(clean);
            eUploadDir->setCursorPosition(pos);
        }
    });

    auto *info = new QLabel(
        QStringLiteral(
            "Das Programm legt auf dem Server einen neuen Bilderordner mit dem angegebenen Namen an "
            "und lädt alle verkleinerten Bilder dort hinein. Für jedes Fotoalbum sollte ein eigener "
            "Ordner angelgt werden. Die FTP-Zugangsdaten erhalten Sie vom Administrator der Homepage."),
        this);
    info->setObjectName(QStringLiteral("lbInfo"));
    info->setWordWrap(true);
    layout->addWidget(info);

    auto *buttons = new QHBoxLayout;
    btPublish = new QPushButton(QStringLiteral(" Bilder hochladen"), this);
    btPublish->setObjectName(QStringLiteral("btPublish"));
    btPublish->setToolTip(QStringLiteral("Datenübertragung starten"));
    btClose = new QPushButton(QStringLiteral(" Schließen"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    btClose->setToolTip(QStringLiteral("Übertragung beenden"));
    // Neither button becomes the default, so Return in an edit neither starts an upload nor closes
    // the window.
    btPublish->setAutoDefault(false);
    btClose->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btPublish);
    buttons->addWidget(btClose);
    layout->addLayout(buttons);

    connect(btPublish, &QPushButton::clicked, this, &TfrmVLFTPOptions::Publish);
    // Schließen accepts, which is the only way execute() stores the access data after the window
    // closes; Escape rejects.
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    // A fixed dialog border.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TfrmVLFTPOptions::execute(const QString &aUploadDir)
{
    // The edits are filled from Ftp on every call, so changes from a cancelled run are dropped
    // unless Publish already stored them.
    FUploadDir = aUploadDir;
    eFTPHost->setText(Ftp->FTPHost);
    eFTPSubDir->setText(Ftp->FTPSubDir);
    eFTPUserID->setText(Ftp->FTPUserID);
    eFTPPassword->setText(Ftp->FTPPassword);
    eFTPPassive->setChecked(Ftp->FTPPassive);
    adjustSize();
    // Centred over the parent's frame, or with an empty rectangle when the window has no parent.
    widgets::centreOnScreen(this, parentWidget() ? parentWidget()->frameGeometry() : QRect());
    if (exec() != QDialog::Accepted)
        return false;
    storeAccess();
    return true;
}

void TfrmVLFTPOptions::storeAccess()
{
    Ftp->FTPHost = eFTPHost->text();
    // The directory is normalised on its way into Ftp; host, user name and password are stored as
    // typed.
    Ftp->FTPSubDir = NormalizeFTPSubDir(eFTPSubDir->text());
    Ftp->FTPUserID = eFTPUserID->text();
    Ftp->FTPPassword = eFTPPassword->text();
    Ftp->FTPPassive = eFTPPassive->isChecked();
}

void TfrmVLFTPOptions::Publish()
{
    // Only the host is checked; a host of blanks alone counts as missing.
    if (eFTPHost->text().trimmed().isEmpty()) {
        ui::Ui().message(QStringLiteral("Bitte kontrollieren Sie die Zugangsdaten."));
        eFTPHost->setFocus();
        return;
    }
    // Cleaned once more: the text may have been set without passing the edit's cleaning.
    const QString folder = CleanFolderName(eUploadDir->text()).trimmed();
    if (folder.isEmpty()) {
        ui::Ui().message(
            QStringLiteral("Bitte geben Sie zunächst einen Namen für den neuen Bilderordner ein."));
        eUploadDir->setFocus();
        return;
    }
    // The access data go into Ftp before the upload because transfer() reads the account from Ftp;
    // they stay there even when the window is later closed with Escape.
    storeAccess();
    // UploadItems builds the file list from FUploadDir and the folder; an empty list ends here,
    // which also keeps transfer() from reading the first item of an empty list.
    const QList<net::FtpFile> items = Ftp->UploadItems(FUploadDir, folder);
    if (items.isEmpty()) {
        ui::Ui().message(QStringLiteral("Keine Dateien zum Übertragen ausgewählt."));
        return;
    }
    const net::FtpResult result = transfer(items);
    const QString text = UploadOutcomeText(result);
    if (text.isEmpty())
        return; // cancelled by the user in the progress window
    // Any outcome other than Done beeps before its message; Done shows the message alone.
    if (result.outcome != net::FtpOutcome::Done)
        ui::Ui().beep();
    ui::Ui().message(text);
}

net::FtpResult TfrmVLFTPOptions::transfer(const QList<net::FtpFile> &items)
{
    // State shared with the worker: progress under the mutex, the two flags as atomics, and result
    // written by the worker and read here only after the join.
    struct Shared {
        std::mutex lock;
        net::FtpProgress progress;
        std::atomic<bool> cancel{false};
        std::atomic<bool> finished{false};
        net::FtpResult result;
    } shared;

    QProgressDialog window(this);
    window.setObjectName(QStringLiteral("frmFTPProgress"));
    window.setWindowTitle(QStringLiteral("Hochladen"));
    window.setCancelButtonText(QStringLiteral("Abbrechen"));
    // Window-modal over this dialog and kept on top; with autoClose and autoReset off, reaching
    // the maximum value neither hides nor resets the window before the loop ends.
    window.setWindowModality(Qt::WindowModal);
    window.setWindowFlag(Qt::WindowStaysOnTopHint);
    window.setAutoClose(false);
    window.setAutoReset(false);
    window.setMinimumDuration(0);
    // One step per file; the label shows the first file's name before any progress arrives.
    window.setRange(0, int(items.size()));
    window.setMinimumWidth(420);
    window.setLabelText(QStringLiteral("Datei : ") + QFileInfo(items.first().localPath).fileName());

    // The account is copied into the lambda by value, so the worker never touches Ftp; shared and
    // items are captured by reference and stay alive because the worker is joined before this
    // function returns.
    const net::FtpAccount account = Ftp->Account();
    std::thread worker([&shared, &items, account] {
        // The callback stores each progress report and returns false once cancel is set, which is
        // how Cancel reaches the upload.
        shared.result = net::uploadFiles(account, items, [&shared](const net::FtpProgress &p) {
            {
                std::lock_guard<std::mutex> g(shared.lock);
                shared.progress = p;
            }
            return !shared.cancel.load();
        });
        // Set after result is written, so the GUI side sees the upload as finished only once its
        // result is in place.
        shared.finished = true;
    });

    QEventLoop loop;
    QTimer poll;
    // Progress is polled every 50 ms on the GUI thread instead of being signalled from the worker.
    poll.setInterval(50);
    bool polling = false;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        // The window's setValue runs events itself; a tick arriving meanwhile waits its turn.
        if (polling)
            return;
        polling = true;
        // Clears polling when the tick returns, on every path out of it.
        const struct Done {
            bool &flag;
            ~Done() { flag = false; }
        } done{polling};
        // Cancel only raises the flag; the loop keeps running until the worker sees it and
        // returns.
        if (window.wasCanceled())
            shared.cancel = true;
        net::FtpProgress p;
        {
            std::lock_guard<std::mutex> g(shared.lock);
            p = shared.progress;
        }
        // An empty localPath means no report has arrived yet, so the first label stays. Example:
        // fileIndex 2 with fileCount 5 sets the value to 2 and shows "(3 von: 5)".
        if (!p.localPath.isEmpty()) {
            window.setValue(p.fileIndex);
            window.setLabelText(QStringLiteral("Datei : %1 (%2 von: %3)")
                                    .arg(QFileInfo(p.localPath).fileName())
                                    .arg(p.fileIndex + 1)
                                    .arg(p.fileCount));
        }
        // Quitting only on finished means the loop, and with it the window, outlasts a cancel
        // until the upload call returns.
        if (shared.finished)
            loop.quit();
    });
    poll.start();
    window.show();
    loop.exec();
    // join waits for the thread, whose last step set finished.
    worker.join();
    window.hide();
    return shared.result;
}

void InstallFTPOptionsDialog()
{
    // Without an Ftp object nothing is installed.
    if (!Ftp)
        return;
    // The installed callback runs this window through widgets::runModal over frmMain, using the
    // frmVLFTPOptions slot, and returns what execute() returns; uploadDir is captured by reference
    // and used only during that call.
    Ftp->OptionsDialog = [](const QString &uploadDir) {
        return widgets::runModal(frmVLFTPOptions, frmMain, [&uploadDir](TfrmVLFTPOptions &w) {
            return w.execute(uploadDir);
        });
    };
}
