#pragma once
// The frame object of the program: identity, folders, the open database's name and state,
// passwords, the wait box and the numbered messages. One instance, the global Prog, lives from
// the start of the program to its end.

#include "platform/os/DateTime.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

class TfrmVLWaitInfo;

// The user record; the program has no user management, so its operations do nothing.
class TVLUser {
public:
    QString UserName, Password, Kategorie, Name, Vorname, Gruppe, UserDir, userInIFile;
    bool GetUserData(const QString &) { return false; }
    bool SetUserData(const QString &) { return false; }
    bool DeleteUser(const QString &) { return false; }
};

class TVLProg {
public:
    TVLProg();
    ~TVLProg();
    TVLProg(const TVLProg &) = delete;
    TVLProg &operator=(const TVLProg &) = delete;

    // ---- Identity ----
    QString PName = QStringLiteral("VLK-Programm");
    QString PCode;
    QString PVersion;
    QString POSName;
    QString PCopyright;
    QString PBackupCode = QStringLiteral("VLKDaten");
    QString PBackupProgCode = QStringLiteral("VLK_");
    bool PPortableVersion = false;
    QString RegKeyUser;
    QString RegKeyMachine;

    // ---- Passwords ----
    QString Password;   // of the open competition database, as typed
    QString PWAdmin;    // administrator password; empty = none
    QString PWAdminTMP; // the administrator password last entered in this run
    QString PWProg;     // program password; empty = none
    QString DefaultPW;

    // ---- Database state ----
    int ProgFarbID = 0;
    bool DBOpen = false;
    QString DBSessionTyp, DBDataBase, DBHost, DBAdress;
    int DBPort = 0;
    QString DBUser, DBPassword;
    int DBMajorVersion = 1;
    int DBMinorVersion = 0;
    QString DBSessionName;
    QString DBDataBaseName;
    TDateTime DatumLastProgStart = 0, DatumLastDBOpen = 0, DatumLastUpdateCheck = 0;
    QString TMPDir;
    QString DataDirCode; // "" or "S" standard, "P" program folder, "E" documents, "A" other
    bool ReadOnly = false;
    QString DBIndex;
    bool AutoBackup = false;
    bool Sound = false;
    int Farben = 0;

    TVLUser *User = nullptr;

    // ---- Folders and names (trailing "/" where stated) ----
    QString user() const { return FUser; }
    void SetUser(const QString &v) { FUser = v; }
    // The program file; the running executable unless set (tests place it in a temporary folder).
    QString ProgFile() const;
    void SetProgFile(const QString &file) { FProgFile = file; }
    QString ProgDir() const; // with "/"
    QString DataBase() const { return FDataBase; }
    void SetDataBase(const QString &v) { FDataBase = v; }
    QString DataDir() const; // with "/"
    void SetDataDir(const QString &v) { FDataDir = v; }
    QString DataDirA() const { return FDataDirA; }
    void SetDataDirA(const QString &v) { FDataDirA = v; }
    QString DataDirCommon() const;
    QString DefDataDir() const;     // ProgDir + "Daten/"
    QString DefaultDataDir() const; // the standard data folder, with "/"
    QString DefaultImgDir() const;  // DataDir + "_Bilder/"
    QString BackupDir() const { return FBackupDir; }
    void SetBackupDir(const QString &v); // stored with "/" (empty stays empty)
    QString TemplateDir() const;         // with "/"
    void SetTemplateDir(const QString &v) { FTemplateDir = v; }
    QString ProofDir() const { return FProofDir; }
    void SetProofDir(const QString &v) { FProofDir = v; }
    QString UserDir() const;
    QString PWFile() const;      // program file with extension ".vll"
    QString ProgIniFile() const; // program file with extension ".ini"
    QString ADir() const;        // with "/"; the documents folder when missing
    void SetADir(const QString &v) { FADir = v; }
    QString AFileName() const { return FAFileName; }
    void SetAFileName(const QString &v) { FAFileName = v; }
    QString AFileSignatur() const { return FAFileSignatur; }
    void SetAFileSignatur(const QString &v) { FAFileSignatur = v; }

    // The program settings (entry of section "Datei" -> value) as this instance last read or
    // wrote them: a save writes only what differs, so another instance's save stays.
    QHash<QString, QString> ProgSettingsKnown;

    // ---- Operations ----
    // Creates the data folder with its parents; whether it exists.
    bool CheckDataDir(bool ShowErrorMessage = false);
    QString VLGetWinVersion() const;
    // Administrator rights: the process runs as root.
    bool VLIsAdmin() const;
    // Program name, version, copyright and code from the build; the settings key.
    void GetVersionInfo();
    // The about box, shown modally (aTitle empty = the program name).
    void ShowProgInfo(const QString &aTitle = QString());
    // The wait box: shown with a text, text changed, hidden. Each call paints at once.
    void ShowWaitInfo(const QString &s);
    void HideWaitInfo();
    void WaitInfoSetText(const QString &s);
    TfrmVLWaitInfo *WaitInfo() const;
    // Whether Escape was pressed since the last call (for long operations).
    bool EscapePressed();
    void UpdatesInternet();
    void StartURL(const QString &url);
    // Password prompt; the entry on OK, empty otherwise.
    QString VLGetKennwort(const QString &aTitel, const QString &aText);
    void PWLoad();
    bool PWSave(); // false when the file could not be written
    bool CheckReadOnly(bool MShowMessage);
    bool CheckPWAdmin();
    bool CheckPWProg();
    bool CheckPPortableVersion() const;
    QString GetDBPassword(const QString &ATitle);
    QString KennwortChange(const QString &ADataBase, const QString &ATitle);
    void ShowInfoVorversion();
    void CreateDesktopIcon();
    // True (after its message) when the program must end at once after an update: only with
    // administrator rights and a first parameter containing "UPDATE".
    bool RestartAfterUpdate(const QStringList &arguments);
    bool RestartAfterUpdate();
    // The backup offered when the program closes; true when the program may close: the backup
    // was made or declined, or none is offered (write-protected or no database, an
    // administrator password set, no data folder).
    bool BackupZip();
    bool InstallFileExt(const QString &Extension, const QString &ExtDescription, int IconIndex,
                        const QString &ParamString, const QString &OpenWith,
                        const QString &FileDescription);

    // The maker's web site.
    static QString WebHost();

private:
    QString FUser, FDataBase, FDataDir, FDataDirA, FDataDirCommon, FBackupDir, FTemplateDir,
        FProofDir, FADir, FAFileName, FAFileSignatur;
    QString FProgFile;
    QPointer<TfrmVLWaitInfo> FWaitInfo;
};

extern TVLProg *Prog;

// The program's name for titles and messages: Prog's, or the product's where no Prog is made
// (the start before it, a unit test of one window).
QString ProgramName();

// Prog's wait box, with the hourglass, for the life of a bulk operation; both go when it ends,
// before any message the operation shows. follow() names the record at hand at most every
// 40 ms: a repaint per record would cost more than the record.
class WaitBox {
public:
    explicit WaitBox(const QString &text);
    ~WaitBox();
    WaitBox(const WaitBox &) = delete;
    WaitBox &operator=(const WaitBox &) = delete;
    void follow(const QString &text);
    // Takes the box and the hourglass away now, before the operation's result is shown; the
    // end of the object then does nothing more.
    void close();

private:
    QElapsedTimer m_shown;
    bool m_closed = false;
};

// Start of the frame unit: creates Prog, reads the identity, detects portable mode.
// progFile places the program file elsewhere (tests); empty = the running executable.
void InitProgUnit(const QString &progFile = QString());
// End of the frame unit: frees Prog.
void DoneProgUnit();

// The program was told to end (wrong program password, restart after an update).
void RequestTerminate();
bool TerminateRequested();
void ResetTerminateRequest();

// The numbered messages (111, 112, 510): beep, then a task dialog; unknown codes show nothing.
void ShowMessageByCode(int code);
// a when the flag is set, else b.
QString IfThenText(bool flag, const QString &a, const QString &b);
// True for "1" and, in any case, "X" and "TRUE".
bool TextToBool(const QString &text);
