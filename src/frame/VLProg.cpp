/*
 * Holds the program's single frame object, Prog, and the free routines around it. InitProgUnit
 * creates Prog, sets its program file and reads the build's identity, then derives portable mode,
 * the data folder and the temporary folder from these, while DoneProgUnit frees it. Folder and
 * file names are computed on each call from the stored F-members and the program file, so a setter
 * takes effect at once. The wait box is one window shared by ShowWaitInfo, WaitInfoSetText,
 * HideWaitInfo and the WaitBox guard.
 */
#include "frame/VLProg.h"

#include "frame/VLDirBackupZIP.h"
#include "frame/VLPInfo.h"
#include "frame/VLUtils.h"
#include "frame/VLWaitInfo.h"
#include "frame/VLZipBackup.h"
#include "platform/os/DateTime.h"
#include "platform/os/Folders.h"
#include "platform/os/IniFile.h"
#include "platform/os/Shell.h"
#include "platform/os/Version.h"
#include "platform/ui/EscapeWatcher.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TVLProg *Prog = nullptr;

namespace {
// Set only by RequestTerminate and cleared only by ResetTerminateRequest; it is not part of Prog,
// so a request stays visible after DoneProgUnit.
bool g_terminate = false;

// Section of the password file.
const QString kPasswordSection = QStringLiteral("Kennwort");

// Replaces the last extension of the name, or appends one when there is none, and keeps the
// absolute folder: /opt/vlk/prog.exe with .vll gives /opt/vlk/prog.vll, /opt/vlk/prog gives the
// same, and a.b.exe keeps a.b.
QString withExtension(const QString &file, const QString &ext)
{
    const QFileInfo fi(file);
    const QString base = fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName();
    return AddPathDelimiter(fi.absolutePath()) + base + ext;
}

struct MessageCode {
    int code;
    const char *instruction;
    const char *content;
};

// Searched front to back by ShowMessageByCode, so a code listed twice would only ever show its
// first entry.
const MessageCode kMessageCodes[] = {
    {111, "Datenbankupdate erforderlich",
     "Nach einem Programmupdate sind zusätzliche Änderungen an den Datenbankdateien "
     "erforderlich. Diese werden im nächsten Schritt automatisch ausgeführt.<br><br> Je nach "
     "Datenmenge kann der Vorgang mehrere Minuten dauern.<br><br>Anschließend können Sie die "
     "Datenbank wieder wie gewohnt über \"Datei>Schule öffnen\" öffnen."},
    {112, "Datenbankupdate ausgeführt",
     "Das automatische Datenbankupdate wurde ausgeführt.<br><br>Sie können die Datenbank jetzt "
     "über \"Datei>Schule öffnen\" öffnen und weiterarbeiten."},
    {510, "Kennwort ungültig",
     "Sie haben ein ungültiges Administratorkennwort eingegeben und dürfen die gewünschte "
     "Funktion nicht ausführen.<br><br>Bitte wenden Sie sich an den Administrator."},
};

} // namespace

// ---- Free routines ----

void RequestTerminate()
{
    g_terminate = true;
    // quit() only ends a running event loop; the flag also tells code that runs afterwards that
    // the program is to end.
    QCoreApplication::quit();
}

bool TerminateRequested()
{
    return g_terminate;
}

void ResetTerminateRequest()
{
    g_terminate = false;
}

void ShowMessageByCode(int code)
{
    for (const MessageCode &m : kMessageCodes) {
        if (m.code != code)
            continue;
        ui::Ui().beep();
        ui::showTask(ProgramName(), QString::fromUtf8(m.instruction), QString::fromUtf8(m.content),
                     ui::Icon::Warning);
        return;
    }
}

QString ProgramName()
{
    return Prog ? Prog->PName : os::productName();
}

QString IfThenText(bool flag, const QString &a, const QString &b)
{
    return flag ? a : b;
}

bool TextToBool(const QString &text)
{
    // Among digits only the exact text 1 counts; X and TRUE match in any case, so x and True are
    // true, while yes, 0, an empty text or 1 with spaces around it are false.
    if (text == QLatin1String("1"))
        return true;
    const QString u = text.toUpper();
    return u == QLatin1String("X") || u == QLatin1String("TRUE");
}

void InitProgUnit(const QString &progFile)
{
    // A second call replaces the previous Prog and everything it owned, including its user record
    // and any wait box it shows.
    delete Prog;
    Prog = new TVLProg;
    // Must come before the calls below, because portable mode and the default data folder are
    // derived from the program file's folder.
    if (!progFile.isEmpty())
        Prog->SetProgFile(progFile);
    Prog->GetVersionInfo();
    // Must run before DefaultDataDir, which returns the program's own Daten folder only when
    // portable mode is set.
    Prog->PPortableVersion = Prog->CheckPPortableVersion();
    // The standard data folder holds pupils' data: what the program makes there is private.
    os::setPrivateDataFolder(Prog->DefaultDataDir());
    Prog->SetBackupDir(QString());
    Prog->ReadOnly = false;
    Prog->TMPDir = GetTempDir() + Prog->PName;
}

void DoneProgUnit()
{
    delete Prog;
    Prog = nullptr;
}

// ---- TVLProg ----

TVLProg::TVLProg() : User(new TVLUser)
{}

TVLProg::~TVLProg()
{
    HideWaitInfo();
    delete User;
}

QString TVLProg::ProgFile() const
{
    // Tests can use SetProgFile to place the program file, and with it setup.ini and the .ini and
    // .vll files, in a folder of their own.
    if (!FProgFile.isEmpty())
        return FProgFile;
    return QCoreApplication::applicationFilePath();
}

QString TVLProg::ProgDir() const
{
    return AddPathDelimiter(QFileInfo(ProgFile()).absolutePath());
}

QString TVLProg::DataDir() const
{
    return AddPathDelimiter(FDataDir);
}

QString TVLProg::DataDirCommon() const
{
    // The program folder's setup.ini wins; the shared one under the common application data folder
    // is read only when the first gives an empty value, and the result is empty when neither has
    // one.
    QString v = os::IniFile(ProgDir() + QStringLiteral("setup.ini"), false)
                    .readString(QStringLiteral("SETUP"), QStringLiteral("DatenordnerF"));
    if (v.isEmpty()) {
        const QString common = os::commonAppDataDir();
        if (!common.isEmpty())
            v = os::IniFile(common + QStringLiteral("/Velka Software/") + PName
                                + QStringLiteral("/setup.ini"),
                            false)
                    .readString(QStringLiteral("SETUP"), QStringLiteral("DatenordnerF"));
    }
    return v;
}

QString TVLProg::DefDataDir() const
{
    return ProgDir() + QStringLiteral("Daten/");
}

QString TVLProg::DefaultDataDir() const
{
    // Portable installs keep data beside the program; otherwise the per-user application data
    // folder is used, and the program's Daten folder only when that folder is unknown.
    if (PPortableVersion)
        return DefDataDir();
    const QString appData = GetAppDataDir();
    if (!appData.isEmpty())
        return AddPathDelimiter(appData) + QStringLiteral("Velka Software/") + PName
               + QLatin1Char('/');
    return DefDataDir();
}

QString TVLProg::DefaultImgDir() const
{
    return DataDir() + QStringLiteral("_Bilder/");
}

void TVLProg::SetBackupDir(const QString &v)
{
    FBackupDir = AddPathDelimiter(v);
}

QString TVLProg::TemplateDir() const
{
    return AddPathDelimiter(FTemplateDir);
}

QString TVLProg::UserDir() const
{
    return AddPathDelimiter(FDataDir + FUser);
}

QString TVLProg::PWFile() const
{
    return withExtension(ProgFile(), QStringLiteral(".vll"));
}

QString TVLProg::ProgIniFile() const
{
    return withExtension(ProgFile(), QStringLiteral(".ini"));
}

QString TVLProg::ADir() const
{
    const QString d = AddPathDelimiter(FADir);
    // An unset or no longer existing folder falls back to the documents folder, so a stale setting
    // is never returned.
    if (!d.isEmpty() && QFileInfo(d).isDir())
        return d;
    return GetMyDocumentsDir();
}

bool TVLProg::CheckDataDir(bool)
{
    // Every caller passes false; a missing folder is handled by the caller without a message.
    ForceFolder(DataDir());
    // ForceFolder's own result is not used: success is judged by looking at the folder afterwards,
    // and an unset data folder always counts as failure.
    return !FDataDir.isEmpty() && QFileInfo(DataDir()).isDir();
}

QString TVLProg::VLGetWinVersion() const
{
    return GetWindowsVersionName();
}

bool TVLProg::VLIsAdmin() const
{
    return os::isAdmin();
}

void TVLProg::GetVersionInfo()
{
    PName = os::productName();
    PVersion = os::programVersion();
    PCopyright = os::legalCopyright();
    PCode = os::internalName();
    POSName = os::operatingSystemName();
    RegKeyUser = QStringLiteral("Software\\Velka Software\\") + PName;
    RegKeyMachine = RegKeyUser;
}

void TVLProg::ShowProgInfo(const QString &aTitle)
{
    TfrmVLPInfoFRM box;
    box.Execute(aTitle);
}

void TVLProg::ShowWaitInfo(const QString &s)
{
    // The Escape state is reset only when a new box appears, not on later calls that merely change
    // the text.
    if (!FWaitInfo) {
        FWaitInfo = new TfrmVLWaitInfo;
        // FWaitInfo is a QPointer, so when the box closes and deletes itself the member becomes
        // null and the next call makes a new one.
        FWaitInfo->setAttribute(Qt::WA_DeleteOnClose);
        ui::resetEscape();
    }
    FWaitInfo->setText(s);
    FWaitInfo->showNow();
}

void TVLProg::HideWaitInfo()
{
    if (!FWaitInfo)
        return;
    TfrmVLWaitInfo *w = FWaitInfo;
    // The member is cleared before hide and delete, so a call reached while the box goes away
    // finds no box and does nothing.
    FWaitInfo = nullptr;
    w->hide();
    delete w;
}

void TVLProg::WaitInfoSetText(const QString &s)
{
    if (!FWaitInfo)
        return;
    FWaitInfo->setText(s);
    // Painting at once lets the new text appear while the caller keeps the event loop busy.
    FWaitInfo->paintNow();
}

WaitBox::WaitBox(const QString &text)
{
    // Override cursors stack; close() pops this one exactly once, keeping pushes and pops
    // balanced.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (Prog)
        Prog->ShowWaitInfo(text);
    // Starting the timer here makes follow() skip updates during the first 40 ms after showing.
    m_shown.start();
}

WaitBox::~WaitBox()
{
    close();
}

void WaitBox::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (Prog)
        Prog->HideWaitInfo();
    QApplication::restoreOverrideCursor();
}

void WaitBox::follow(const QString &text)
{
    // With a record every 5 ms the text changes about every eighth record.
    if (!m_closed && Prog && m_shown.elapsed() >= 40) {
        Prog->WaitInfoSetText(text);
        m_shown.restart();
    }
}

TfrmVLWaitInfo *TVLProg::WaitInfo() const
{
    return FWaitInfo.data();
}

bool TVLProg::EscapePressed()
{
    return ui::escapePressed();
}

QString TVLProg::WebHost()
{
    return QStringLiteral("www.velka-software.de");
}

void TVLProg::UpdatesInternet()
{
    ui::TaskDialogSpec dialogRequest;
    dialogRequest.title = PName;
    dialogRequest.icon = ui::Icon::Question;
    dialogRequest.instruction = QStringLiteral("Verbindung zu ") + WebHost();
    dialogRequest.content =
        QStringLiteral("Möchten Sie im Internet nach aktuellen Informationen und neuen "
                       "Programmversionen suchen?<br><br>(Es wird eine Verbindung zur "
                       "Seite ")
        + WebHost() + QStringLiteral(" aufgebaut)");
    // Only OK and Abbrechen are offered; OK is the default, and only its result opens the site
    // over https.
    dialogRequest.commonButtons = 0;
    dialogRequest.customButtons = {QStringLiteral("OK"), QStringLiteral("Abbrechen")};
    dialogRequest.defaultResult = ui::ResultCustom1;
    if (ui::Ui().taskDialog(dialogRequest) == ui::ResultCustom1)
        StartURL(QStringLiteral("https://") + WebHost() + QLatin1Char('/'));
}

void TVLProg::StartURL(const QString &url)
{
    os::openUrlText(url);
}

QString TVLProg::VLGetKennwort(const QString &aTitel, const QString &aText)
{
    ui::PasswordRequest req;
    req.kind = ui::PasswordKind::Generic;
    req.caption = QStringLiteral("Bitte Kennwort eingeben");
    req.heading = aTitel;
    req.explanation = aText;
    // Cancelling gives an empty text, which callers cannot tell from an empty entry.
    return ui::Ui().promptPassword(req).value_or(QString());
}

void TVLProg::PWLoad()
{
    const os::IniFile ini(PWFile(), false);
    PWAdmin = ini.readString(kPasswordSection, QStringLiteral("PWAdmin"));
    PWProg = ini.readString(kPasswordSection, QStringLiteral("PWProg"));
}

bool TVLProg::PWSave()
{
    // Refused when the folder of the password file is missing; the file itself need not exist yet.
    if (!QFileInfo(QFileInfo(PWFile()).absolutePath()).isDir())
        return false;
    os::IniFile ini(PWFile(), false);
    ini.writeString(kPasswordSection, QStringLiteral("PWAdmin"), PWAdmin);
    ini.writeString(kPasswordSection, QStringLiteral("PWProg"), PWProg);
    return ini.save(); // a write error leaves the passwords as they were on disk
}

bool TVLProg::CheckReadOnly(bool MShowMessage)
{
    if (ReadOnly && MShowMessage) {
        ui::showTask(PName, QStringLiteral("Schreibschutz aktiv"),
                     QStringLiteral("Sie haben keine Berechtigung zum Ändern der Daten."),
                     ui::Icon::Warning);
    }
    return ReadOnly;
}

bool TVLProg::CheckPWAdmin()
{
    if (PWAdmin.isEmpty())
        return true;
    // A correct entry is remembered for the rest of the run, so the prompt appears once; a wrong
    // one is stored too but never matches, so the next call prompts again.
    if (PWAdminTMP == PWAdmin)
        return true;
    // Cancelling stores an empty text, which cannot match the non-empty password, so it ends in
    // message 510.
    PWAdminTMP = VLGetKennwort(QStringLiteral("Administratorkennwort"), QString());
    if (PWAdminTMP == PWAdmin)
        return true;
    ShowMessageByCode(510);
    return false;
}

bool TVLProg::CheckPWProg()
{
    // Reads the file on every call, so a password changed on disk applies, and unlike CheckPWAdmin
    // it prompts every time.
    PWLoad();
    if (PWProg.isEmpty())
        return true;
    const QString entry = VLGetKennwort(QStringLiteral("Programmkennwort"), QString());
    if (entry != PWProg) {
        ui::Ui().message(QStringLiteral("Sie haben ein ungültiges Kennwort eingegeben\rund dürfen "
                                        "das Programm nicht verwenden."));
        return false;
    }
    return true;
}

bool TVLProg::CheckPPortableVersion() const
{
    const os::IniFile ini(ProgDir() + QStringLiteral("setup.ini"), false);
    // Only PV=1 marks a portable install; a missing key reads as 0.
    return ini.readInteger(QStringLiteral("SETUP"), QStringLiteral("PV"), 0) == 1;
}

QString TVLProg::GetDBPassword(const QString &)
{
    QString name = FDataBase;
    if (name.isEmpty()) {
        QString f = FAFileName;
        f.replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (f.endsWith(QLatin1Char('/')))
            f.chop(1);
        name = f.section(QLatin1Char('/'), -1);
    }
    ui::PasswordRequest req;
    req.kind = ui::PasswordKind::Database;
    req.caption = PName;
    req.heading = QStringLiteral("Datenbankkennwort");
    req.database = name;
    return ui::Ui().promptPassword(req).value_or(QString());
}

QString TVLProg::KennwortChange(const QString &ADataBase, const QString &ATitle)
{
    ui::PasswordRequest req;
    req.kind = ui::PasswordKind::NewPassword;
    req.caption = PName;
    req.heading = ATitle;
    req.database = ADataBase;
    return ui::Ui().promptPassword(req).value_or(QString());
}

void TVLProg::ShowInfoVorversion()
{
    ui::showTask(PName, QStringLiteral("Wichtiger Hinweis!"),
                 QStringLiteral("Dies ist eine Vorabversion des Programms, die nur zum Testen "
                                "bestimmt ist.<br><br>Bitte senden Sie Fehlermeldungen und "
                                "Wünsche an <a href=\"mailto:info@velka-software.de\">"
                                "info@velka-software.de</a>."),
                 ui::Icon::Warning);
}

void TVLProg::CreateDesktopIcon()
{
    const bool ok = CreateShellShortcut(ProgFile(), ProgDir(), PName,
                                        QStringLiteral("Velka Software"), SHORTCUT_DESKTOP, true);
    ui::TaskDialogSpec dialogRequest;
    dialogRequest.title = PName;
    dialogRequest.commonButtons = ui::ButtonOk;
    if (ok) {
        dialogRequest.icon = ui::Icon::Information;
        dialogRequest.instruction = QStringLiteral("Programmsymbol angelegt");
        dialogRequest.content =
            QStringLiteral("Auf dem Desktop wurde ein Programmsymbol mit dem Namen <b>") + PName
            + QStringLiteral("</b> angelegt.<br><br>")
            + QStringLiteral("Zukünftig können Sie das Programm durch Klick auf dieses "
                             "Symbol starten.");
    } else {
        dialogRequest.icon = ui::Icon::Error;
        dialogRequest.instruction = QStringLiteral("Fehler");
        dialogRequest.content =
            QStringLiteral("Programmsymbol auf dem Desktop konnte nicht angelegt werden.");
    }
    ui::Ui().taskDialog(dialogRequest);
}

bool TVLProg::RestartAfterUpdate(const QStringList &arguments)
{
    // Both conditions are needed: a start without administrator rights, or an administrator start
    // without the parameter, goes on as usual.
    if (!VLIsAdmin())
        return false;
    // value(1) is empty when no parameter is given; the test is case-sensitive and matches
    // anywhere, so /UPDATE counts and update does not.
    if (!arguments.value(1).contains(QLatin1String("UPDATE"), Qt::CaseSensitive))
        return false;
    ui::Ui().message(QStringLiteral("Programmversion ") + PVersion
                     + QStringLiteral(" wurde installiert.\r\n\r\n")
                     + QStringLiteral("Klicken Sie auf OK, um den Vorgang abzuschließen\r\n")
                     + QStringLiteral("und starten Sie dann das Progamm unter Ihrem gewohnten "
                                      "Windows-Benutzerkonto neu."));
    RequestTerminate();
    return true;
}

bool TVLProg::RestartAfterUpdate()
{
    return RestartAfterUpdate(QCoreApplication::arguments());
}

bool TVLProg::InstallFileExt(const QString &, const QString &, int, const QString &,
                             const QString &, const QString &)
{
    return false;
}

bool TVLProg::BackupZip()
{
    // Each early true lets the program close without offering a backup; otherwise the dialog's
    // result decides.
    if (ReadOnly || AFileName().isEmpty() || !PWAdmin.isEmpty() || !QFileInfo(DataDir()).isDir())
        return true;
    return widgets::runModal(
        frmVLDirBackupZIP, QApplication::activeWindow(), [this](TfrmVLDirBackupZIP &w) {
            w.FDataDir = DataDir();
            w.FDataBaseName = AFileName();
            w.FBackupCode = PBackupCode;
            // The backup file name is built from the program's backup code, the database name and
            // the current time.
            w.FBackupFile = ZipBackupFileName(PBackupProgCode, AFileName(), os::currentDateTime());
            return w.execute();
        });
}
