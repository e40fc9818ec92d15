/*
 * Runs the program update from a modal dialog. A click fetches the control file, reports the check
 * to the server, parses the file and compares versions, then asks before installing. Each file is
 * downloaded into a hidden temporary file beside its place and its size and SHA-256 are checked;
 * the staged set then goes to update::installStaged. Progress updates pbDownload and polls Escape
 * and the Abbruch button during every transfer. The Discard guard removes staged files and new
 * folders on each early return, the Enable guard turns the run button back on, and each failure is
 * reported through showFetchFailure or showFailure.
 */
#include "frame/VLUpdates.h"

#include "frame/VLProg.h"
#include "frame/VLUpdateControl.h"
#include "frame/VLUtils.h"
#include "platform/net/HttpFetch.h"
#include "platform/os/SafeWrite.h"
#include "platform/ui/EscapeWatcher.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ScreenPlacement.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include <unistd.h>

TfrmUpdates *frmUpdates = nullptr;

namespace {

// The user agent sent with every request of an update.
const QString AgentName = QStringLiteral("TWebUpdate");
// The program with its libraries is a few dozen megabytes; a larger answer is no file of ours.
constexpr qint64 MaxFileBytes = 512LL * 1024 * 1024;

QLabel *label(const QString &text, QWidget *parent, const char *name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QPushButton *button(const QString &text, const QString &hint, QWidget *parent, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    return b;
}

// Beeps and shows an error dialog titled with the program name; content is rich text, so callers
// pass server and file texts through html().
void showFailure(const QString &instruction, const QString &content)
{
    ui::Ui().beep();
    ui::showTask(Prog->PName, instruction, content, ui::Icon::Error);
}

QString html(const QString &s)
{
    return s.toHtmlEscaped();
}

// "60 Minuten", "90 Sekunden": a span of time as the user reads it.
QString durationText(int seconds)
{
    // Whole minutes read as minutes, anything else as seconds: 3600 gives 60 minutes, 90 gives 90
    // seconds, 0 gives 0 seconds.
    return seconds > 0 && seconds % 60 == 0
               ? PluralText(seconds / 60, QStringLiteral("Minute"), QStringLiteral("Minuten"))
               : PluralText(seconds, QStringLiteral("Sekunde"), QStringLiteral("Sekunden"));
}

// What the user is told when an address gave no usable answer.
void showFetchFailure(const net::HttpResult &r, const QUrl &url, const QString &notFound,
                      const QString &suffix)
{
    // The address is escaped before it goes into bold markup, as is r.location below.
    const QString address = QStringLiteral("<b>") + html(url.toString()) + QStringLiteral("</b>");
    // Only a 404 uses the caller's own heading. The other outcomes have fixed texts, and any
    // outcome not listed falls to the final message about an unreachable server.
    if (r.outcome == net::HttpOutcome::HttpError && r.status == 404)
        showFailure(notFound, QStringLiteral("Adresse: ") + address + suffix);
    else if (r.outcome == net::HttpOutcome::HttpError)
        showFailure(QStringLiteral("Konnte den Updateserver nicht erreichen"),
                    QStringLiteral("Der Server antwortete auf ") + address
                        + QStringLiteral(" mit dem Fehler %1.").arg(r.status) + suffix);
    else if (r.outcome == net::HttpOutcome::Cancelled)
        showFailure(QStringLiteral("Abbruch"),
                    QStringLiteral("Das Update wurde abgebrochen.") + suffix);
    else if (r.outcome == net::HttpOutcome::TooSlow)
        showFailure(
            QStringLiteral("Fehler beim Download des Updates"),
            QStringLiteral("Der Server sendete ") + address
                + QStringLiteral(" zu langsam: der Download wurde nach der dafür vorgesehenen "
                                 "Zeit beendet. Versuchen Sie es später noch einmal.")
                + suffix);
    else if (r.outcome == net::HttpOutcome::RedirectRefused)
        showFailure(
            QStringLiteral("Fehler beim Download des Updates"),
            QStringLiteral("Der Server leitet ") + address + QStringLiteral(" auf die Adresse <b>")
                + html(r.location)
                + QStringLiteral("</b> um. Dieser Umleitung folgt das Update nicht: es lädt nur "
                                 "von Webservern (http, https), und von einer sicheren Adresse "
                                 "(https) nur von einer sicheren.")
                + suffix);
    else if (r.outcome == net::HttpOutcome::TooLarge)
        showFailure(QStringLiteral("Fehler beim Download des Updates"),
                    QStringLiteral("Die Antwort auf ") + address
                        + QStringLiteral(" ist zu groß für eine Datei des Updates.") + suffix);
    else
        showFailure(
            QStringLiteral("Konnte den Updateserver nicht erreichen"),
            QStringLiteral("Unter der Adresse ") + address
                + QStringLiteral(" antwortet kein Server, oder die Verbindung brach ab.<br><br>"
                                 "Prüfen Sie die Internetverbindung und die Adresse des "
                                 "Updateservers in den Programmeinstellungen.")
                + suffix);
}

} // namespace

TfrmUpdates::TfrmUpdates(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUpdates"));
    // A dialog border without the buttons of the system menu: " Schließen" ends it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    auto *outer = new QVBoxLayout(this);

    auto *heading = new QFrame(this);
    heading->setObjectName(QStringLiteral("pnlTitel"));
    heading->setFrameShape(QFrame::StyledPanel);
    heading->setAutoFillBackground(true);
    heading->setBackgroundRole(QPalette::Base);
    auto *headRow = new QHBoxLayout(heading);
    imgUpdates = label(QString(), heading, "imgUpdates");
    imgUpdates->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(48, 48));
    headRow->addWidget(imgUpdates);
    lbTitel = label(QStringLiteral("Softwareupdates"), heading, "lbTitel");
    QFont big = lbTitel->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    lbTitel->setFont(big);
    headRow->addWidget(lbTitel, 1);
    outer->addWidget(heading);

    lbAktuelleVersion = label(QString(), this, "lbAktuelleVersion");
    outer->addWidget(lbAktuelleVersion);

    pcUpdates = new QTabWidget(this);
    pcUpdates->setObjectName(QStringLiteral("pcUpdates"));
    tsProgrammupdate = new QWidget(pcUpdates);
    tsProgrammupdate->setObjectName(QStringLiteral("tsProgrammupdate"));
    auto *tab = new QVBoxLayout(tsProgrammupdate);
    lbOnlineUpdate = label(QStringLiteral("Online-Update"), tsProgrammupdate, "lbOnlineUpdate");
    QFont bold = lbOnlineUpdate->font();
    bold.setBold(true);
    lbOnlineUpdate->setFont(bold);
    tab->addWidget(lbOnlineUpdate);
    lbInternet = label(QStringLiteral("Die neuesten Programme und Informationen finden Sie unter ")
                           + TVLProg::WebHost(),
                       tsProgrammupdate, "lbInternet");
    // Plain text, so the host name is never read as markup.
    lbInternet->setTextFormat(Qt::PlainText);
    tab->addWidget(lbInternet);
    tab->addSpacing(8);
    const QString explanation = QStringLiteral(
        "Hier können Sie Programmupdates direkt über das Internet herunterladen und automatisch "
        "installieren.\r\n\r\nKlicken Sie auf [Ausführen], um zu prüfen, ob ein neues Updates "
        "verfügar ist.\r\nAnschließend können Sie entscheiden, ob Sie dieses installieren "
        "möchten.\r\n\r\nNach dem Update wird das Programm einmal automatisch neu gestartet.\r\n\r\n"
        "Zur Installation von Updates muss das Programm von einem Windows-Administrator gestartet "
        "werden.");
    // The text is written with CRLF breaks, which are turned into "\n" for the label.
    lbErklaerung = label(QString(explanation).replace(QLatin1String("\r\n"), QLatin1String("\n")),
                         tsProgrammupdate, "lbErklaerung");
    lbErklaerung->setTextFormat(Qt::PlainText);
    lbErklaerung->setWordWrap(true);
    tab->addWidget(lbErklaerung);
    auto *runRow = new QHBoxLayout;
    btnAusfuehren =
        button(QStringLiteral(" Ausführen"), QStringLiteral("Automatisches Online-Update starten"),
               tsProgrammupdate, "btnAusfuehren");
    btnAusfuehren->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    runRow->addWidget(btnAusfuehren);
    runRow->addStretch(1);
    tab->addLayout(runRow);
    lbStatus = label(QString(), tsProgrammupdate, "lbStatus");
    lbStatus->setTextFormat(Qt::PlainText);
    tab->addWidget(lbStatus);
    pbDownload = new QProgressBar(tsProgrammupdate);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setToolTip(QStringLiteral("Verlauf Dateidownload"));
    btnAbbruch = button(QStringLiteral("Abbruch"), QStringLiteral("Download abbrechen"),
                        tsProgrammupdate, "btnAbbruch");
    auto *progressRow = new QHBoxLayout;
    progressRow->addWidget(pbDownload, 1);
    progressRow->addWidget(btnAbbruch);
    // The row keeps its place while hidden, so that the window need not grow when a download
    // starts and nothing above it is squeezed.
    for (QWidget *w : {static_cast<QWidget *>(pbDownload), static_cast<QWidget *>(btnAbbruch)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
        w->setVisible(false);
    }
    // Keeps the status row from collapsing while its text is empty.
    lbStatus->setMinimumHeight(lbStatus->fontMetrics().height());
    tab->addLayout(progressRow);
    tab->addStretch(1);
    pcUpdates->addTab(tsProgrammupdate, QStringLiteral("Programmupdate"));
    outer->addWidget(pcUpdates, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnSchliessen = button(QStringLiteral(" Schließen"), QStringLiteral("Fenster schließen"), this,
                           "btnSchliessen");
    btnSchliessen->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    bottom->addWidget(btnSchliessen);
    outer->addLayout(bottom);

    connect(btnAusfuehren, &QPushButton::clicked, this, &TfrmUpdates::btnAusfuehrenClick);
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    // Abbruch only sets the flag; Progress reads it in the next progress call of the running
    // fetch.
    connect(btnAbbruch, &QPushButton::clicked, this, [this] { FCancelled = true; });
    setMinimumWidth(560);
}

bool TfrmUpdates::execute()
{
    // Title and installed version are set on each call, from Prog at that time.
    setWindowTitle(Prog->PName);
    lbAktuelleVersion->setText(QStringLiteral("installierte Version:    ") + Prog->PVersion);
    adjustSize();
    widgets::centreOnMainWindow(this);
    // True only when the dialog ends through accept, which is wired to "Schließen".
    return exec() == QDialog::Accepted;
}

void TfrmUpdates::btnAusfuehrenClick()
{
    btnAusfuehren->setEnabled(false);
    // Turns the run button back on along every way out of this method, including the early returns
    // after the backup question.
    struct Enable {
        QPushButton *b;
        ~Enable() { b->setEnabled(true); }
    } enable{btnAusfuehren};

    // With a database open the user must choose to back up first or to go on without; closing the
    // question in any other way ends here.
    if (Prog->DBOpen) {
        ui::TaskDialogSpec ask;
        ask.title = Prog->PName;
        ask.icon = ui::Icon::Question;
        ask.commonButtons = 0;
        ask.commandLinks = true;
        ask.instruction = QStringLiteral("Datensicherung anlegen?");
        ask.content = QStringLiteral("Vor dem Start des Programmupdates wird eine automatische "
                                     "Datensicherung angelegt.");
        ask.customButtons = {QStringLiteral("Datensicherung anlegen"),
                             QStringLiteral("Ohne Datensicherung weiter")};
        ask.defaultResult = ui::ResultCustom1;
        const int answer = ui::Ui().taskDialog(ask);
        if (answer == ui::ResultCustom1) {
            // The engine backup names its own failure; without the backup asked for, no update.
            if (!OnDataBaseBackup || !OnDataBaseBackup())
                return;
        } else if (answer != ui::ResultCustom2) {
            return;
        }
    }
    // btnAbbruch serves as the cancel button only while the run lasts.
    ui::setCancelButton(btnAbbruch);
    RunUpdate();
    ui::setCancelButton(nullptr);
    // Whatever the outcome, status and progress row are cleared and hidden again.
    lbStatus->clear();
    pbDownload->setVisible(false);
    btnAbbruch->setVisible(false);
}

bool TfrmUpdates::Progress(qint64 received, qint64 total)
{
    if (total > 0) {
        pbDownload->setMaximum(1000);
        // Scaled to 0 to 1000 so that large files fit an int: 30 MB of 120 MB gives 250. An
        // unknown total (0 or less) leaves the bar as it is.
        pbDownload->setValue(int(qMin<qint64>(1000, received * 1000 / total)));
    }
    // Lets the window repaint and notices Escape or "Abbruch", which stop the transfer.
    const bool escape = Prog->EscapePressed();
    return !escape && !FCancelled;
}

void TfrmUpdates::RunUpdate()
{
    const QString server = update::UpdateServer();
    const update::Folders folders = update::currentFolders();
    // Shared by every fetch with a progress display; false from Progress asks the fetch to stop.
    const auto progress = [this](const net::HttpProgress &p) {
        return Progress(p.received, p.total);
    };

    lbStatus->setText(QStringLiteral("Verbindung zum Updateserver ..."));
    Prog->EscapePressed(); // an Escape from before does not stop this run
    FCancelled = false;
    pbDownload->setValue(0);
    pbDownload->setVisible(true);
    btnAbbruch->setVisible(true);
    net::HttpRequest control;
    const QUrl controlUrl = update::controlFileUrl(server);
    control.url = controlUrl.toString();
    control.userAgent = AgentName;
    // Anything larger is refused by the check of the control file itself.
    control.maxBytes = 1024 * 1024;
    control.deadlineSeconds = Deadlines.controlSeconds;
    const net::HttpResult answer = net::httpFetch(control, progress);
    // Any outcome other than Done, a cancel included, ends the run with a message before anything
    // is written.
    if (answer.outcome != net::HttpOutcome::Done) {
        showFetchFailure(answer, controlUrl, QStringLiteral("Kein Update vorhanden auf Server ..."),
                         QString());
        return;
    }

    // The server counts the checks by program and version; whether it took the note changes
    // nothing for the update itself.
    net::HttpRequest note;
    note.url = update::postUrl(server).toString();
    note.post = true;
    note.postData = update::postData(Prog->PName, Prog->PVersion);
    note.userAgent = AgentName;
    note.maxBytes = 64 * 1024;
    note.timeoutSeconds = 10;
    note.deadlineSeconds = 10;
    // Its result is ignored, and its 10-second bounds keep it from holding up the run.
    net::httpFetch(note);

    update::Control c;
    QString why;
    // The note has already gone out, so it is sent even when the file is then refused.
    if (!update::parseControl(answer.body, controlUrl, folders, &c, &why)) {
        showFailure(QStringLiteral("Ungültige Update-Steuerdatei"),
                    html(why) + QStringLiteral("<br><br>Es wurde nichts geändert."));
        return;
    }
    if (update::compareVersions(c.version, Prog->PVersion) <= 0) {
        ui::showTask(Prog->PName, QStringLiteral("Keine neue Version verfügbar."),
                     QStringLiteral("Aktuelle Version: ") + html(Prog->PVersion),
                     ui::Icon::Information);
        return;
    }

    ui::TaskDialogSpec offer;
    offer.title = Prog->PName;
    offer.icon = ui::Icon::Question;
    offer.commonButtons = 0;
    offer.instruction = QStringLiteral("Neue Version verfügbar");
    offer.content = QStringLiteral("Neue Version: <b>") + html(c.version)
                    + QStringLiteral("</b><br>Aktuelle Version: ") + html(Prog->PVersion);
    if (!c.news.isEmpty())
        offer.content += QStringLiteral("<br><br><b>Was ist neu?</b><br>") + html(c.news);
    offer.customButtons = {QStringLiteral("Update"), QStringLiteral("Abbruch")};
    // Only "Update" goes on; "Abbruch" or closing the question ends the run.
    if (ui::Ui().taskDialog(offer) != ui::ResultCustom1)
        return;

    // Every file is fetched beside its place and checked before the first one takes its place.
    lbStatus->setText(QStringLiteral("Lade Dateien"));
    pbDownload->setValue(0);
    // Reset so that a press made before the offer does not stop the downloads.
    FCancelled = false;
    const QString nothingStored = QStringLiteral("<br><br>Es wurde nichts gespeichert.");
    const QString programFile = Prog->ProgFile();
    QList<update::StagedFile> staged;
    QStringList madeFolders;
    // Whatever ends the run early takes the staged files and the folders made for them away.
    struct Discard {
        QList<update::StagedFile> *files;
        QStringList *folders;
        bool keep = false;
        ~Discard()
        {
            if (keep)
                return;
            for (const update::StagedFile &f : std::as_const(*files))
                QFile::remove(f.stagedPath);
            // Folders go last-recorded first, so deeper ones go before their parents; rmdir
            // removes only empty folders, so one that holds other files stays.
            for (qsizetype i = folders->size() - 1; i >= 0; --i)
                QDir().rmdir(folders->at(i));
        }
    } discard{&staged, &madeFolders};
    const auto storeFailure = [&](const QString &path, const QString &reason) {
        showFailure(QStringLiteral("Update konnte nicht gespeichert werden"),
                    html(os::writeErrorMessage(path, reason)) + nothingStored);
    };

    // Set when a file is the running program and went to its ".neu" path; it adds the hint to the
    // final message.
    QString programCopy;
    // From here on the files share one bound, however many the control file names.
    const QDeadlineTimer updateEnd(std::chrono::seconds(Deadlines.updateSeconds));
    for (const update::File &f : std::as_const(c.files)) {
        // For the running program this is the ".neu" path beside it; otherwise the target itself.
        const QString path = update::storagePath(f.targetPath, programFile);
        // Checked again just before writing: a folder may have become a link since the check.
        if (!update::staysInside(path, f.folder)) {
            showFailure(QStringLiteral("Update konnte nicht gespeichert werden"),
                        QStringLiteral("Das Ziel <b>") + html(f.target)
                            + QStringLiteral("</b> liegt außerhalb der erlaubten Ordner.")
                            + nothingStored);
            return;
        }
        const QString folder = QFileInfo(path).absolutePath();
        QStringList missing;
        // Collects each folder on the way that does not exist yet, outermost first: for ".../a/b"
        // with only "..." present, missing is [".../a", ".../a/b"].
        for (QString d = folder; !QFileInfo(d).exists() && QFileInfo(d).path() != d;
             d = QFileInfo(d).path())
            missing.prepend(d);
        // A failing mkpath passes an empty reason to writeErrorMessage.
        if (!QDir().mkpath(folder)) {
            storeFailure(path, QString());
            return;
        }
        // The new folders are recorded for Discard only once mkpath has made them.
        madeFolders += missing;
        // A hidden name in the target's own folder with six random characters, such as
        // ".x.so.ab12Cd.download" for "x.so", so the later move stays within that folder.
        QTemporaryFile file(folder + QLatin1Char('/') + QLatin1Char('.')
                            + QFileInfo(path).fileName() + QStringLiteral(".XXXXXX.download"));
        // The file must outlive this loop pass to be installed; Discard or installStaged removes
        // it instead.
        file.setAutoRemove(false);
        if (!file.open()) {
            storeFailure(path, QString());
            return;
        }
        // Recorded right after opening, so Discard removes it even when the download then fails.
        staged.append(update::StagedFile{file.fileName(), path});
        QCryptographicHash sum(QCryptographicHash::Sha256);
        QString writeReason;
        net::HttpRequest get;
        get.url = f.url.toString();
        get.userAgent = AgentName;
        get.maxBytes = MaxFileBytes;
        get.timeoutSeconds = 60;
        get.deadlineSeconds = Deadlines.fileSeconds;
        get.deadlineBytesPerSecond = Deadlines.slowestBytesPerSecond;
        get.endBy = updateEnd;
        // Each chunk is hashed and written as it arrives. A short write stops the transfer, the
        // WriteFailed outcome below reports it, and a full disk gets its own reason.
        get.receive = [&](const char *data, qint64 n) {
            sum.addData(QByteArrayView(data, n));
            if (file.write(data, n) == n)
                return true;
            if (file.error() == QFileDevice::ResourceError)
                writeReason = QStringLiteral("Auf dem Datenträger ist nicht genug Platz.");
            return false;
        };
        const net::HttpResult r = net::httpFetch(get, progress);
        if (r.outcome == net::HttpOutcome::WriteFailed) {
            storeFailure(path, writeReason);
            return;
        }
        // A failure after the shared deadline has passed is blamed on the update's overall time
        // limit rather than on this one file.
        if (r.outcome != net::HttpOutcome::Done && r.outcome != net::HttpOutcome::Cancelled
            && updateEnd.hasExpired()) {
            showFailure(QStringLiteral("Fehler beim Download des Updates"),
                        QStringLiteral("Das Herunterladen der Dateien des Updates wurde nach ")
                            + durationText(Deadlines.updateSeconds)
                            + QStringLiteral(" beendet: länger darf ein Update nicht dauern. "
                                             "Versuchen Sie es später noch einmal.")
                            + nothingStored);
            return;
        }
        if (r.outcome != net::HttpOutcome::Done) {
            showFetchFailure(r, f.url,
                             QStringLiteral("Auf dem Server wurden keine Dateien gefunden"),
                             nothingStored);
            return;
        }
        // On the disk whole before it may take its place.
        if (!file.flush() || ::fsync(file.handle()) != 0 || file.size() != r.received) {
            storeFailure(path, QString());
            return;
        }
        file.close();
        // Compared as raw 32-byte digests; parseControl already turned the hex text into bytes.
        if (sum.result() != f.sha256) {
            showFailure(QStringLiteral("Fehler beim Download des Updates"),
                        QStringLiteral("Die Prüfsumme der Datei <b>") + html(f.source)
                            + QStringLiteral("</b> stimmt nicht: die Datei ist beschädigt oder "
                                             "nicht die des Updates.")
                            + nothingStored);
            return;
        }
        // path differs from targetPath only for the running program, whose new version went to
        // ".neu".
        if (path != f.targetPath) {
            // The new program must be startable like the old one once it takes its place.
            QFile::setPermissions(file.fileName(), QFile::permissions(programFile));
            programCopy = path;
        }
    }

    lbStatus->setText(QStringLiteral("Verlauf Update"));
    QString moveFailure;
    // On failure installStaged has already undone its moves and removed the staged files; Discard
    // then only removes the new folders.
    if (!update::installStaged(staged, &moveFailure)) {
        showFailure(QStringLiteral("Update konnte nicht gespeichert werden"),
                    html(moveFailure) + nothingStored);
        return;
    }
    // After a complete install nothing is removed: the staged names are gone and the new folders
    // hold the new files.
    discard.keep = true;
    QStringList stored;
    for (const update::StagedFile &f : std::as_const(staged))
        stored.append(html(QDir::toNativeSeparators(f.targetPath)));

    QString content = QStringLiteral("Version <b>") + html(c.version)
                      + QStringLiteral("</b> wurde gespeichert:<br>")
                      + stored.join(QStringLiteral("<br>"));
    // Only when the running program was part of the update does the message tell the user to swap
    // in the ".neu" file by hand.
    if (!programCopy.isEmpty())
        content += QStringLiteral(
                       "<br><br>Das laufende Programm kann sich nicht selbst ersetzen: die neue "
                       "Programmdatei liegt als <b>")
                   + html(QFileInfo(programCopy).fileName())
                   + QStringLiteral("</b> daneben. Beenden Sie das Programm und ersetzen Sie <b>")
                   + html(QFileInfo(programFile).fileName())
                   + QStringLiteral("</b> durch diese Datei; danach startet die neue Version.");
    ui::showTask(Prog->PName, QStringLiteral("Update ist komplett ..."), content,
                 ui::Icon::Information);
}
