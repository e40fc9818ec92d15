#pragma once
// The utility routines every part of the program uses: texts, gender words, file names,
// folders, files, window placement, built-in resources, programs, shortcuts, sounds, printer.
// Folder paths use "/" and end in "/" where a routine says "with trailing delimiter".

#include "platform/Error.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

class QWidget;

// Sounds are played while this is set; it is set when the program starts and nothing clears it.
extern bool SoundOn;

// Raised by the routines that report failures to their caller (ExtractResourceToFile).
class EVLError : public platform::Error {
public:
    explicit EVLError(const QString &message) : platform::Error(message) {}
};

// ---- Texts ----

// n-th field (from 1) of text split at sep; empty for n <= 0 or when there are fewer fields.
QString GetToken(const QString &text, QChar sep, int n);
// Number of fields: separators + 1; 0 for an empty text.
int CountTokens(const QString &text, QChar sep);
// b empty: a; a empty: label + b; otherwise a + sep + label + b.
QString JoinNonEmpty(const QString &a, const QString &b, const QString &sep,
                     const QString &label = QString());
// b empty: a; a empty: b; otherwise b + sep + a.
QString PrependText(const QString &a, const QString &b, const QString &sep);
QString IntToStrDef(int value, const QString &def);
QString IntToStrMin(int value, int min, const QString &def);
// 1: "1 " + singular; else count + " " + plural (callers pass words with a leading blank).
QString PluralText(int count, const QString &singular, const QString &plural);
// "Lehrer/Lehrerin": field 2 for gender "W", field 1 for others; text without sep unchanged.
QString SelectGenderText(const QString &text, const QString &gender, QChar sep);
// "M" for the male words (M, Junge, Mann, männlich, j, 1, + ...), "W" for everything else.
QString NormalizeGender(const QString &word);
// Removes or replaces the characters a file name must not contain; optionally umlauts too.
QString SanitizeFileName(const QString &text, bool umlauts);
// Whether a text can name one folder on every system a data folder may be carried to: no path
// delimiter or other character Windows refuses (\ / : * ? " < > |), no control character, and
// not made of dots and blanks only.
bool IsValidFolderName(const QString &name);
// Name of the running operating system.
QString GetWindowsVersionName();

// ---- Folders ----

// Shell folder ids the program uses.
enum : int {
    CSIDL_DESKTOP = 0x0000,
    CSIDL_PROGRAMS = 0x0002,
    CSIDL_PERSONAL = 0x0005,
    CSIDL_SENDTO = 0x0009,
    CSIDL_STARTMENU = 0x000b,
    CSIDL_DESKTOPDIRECTORY = 0x0010,
    CSIDL_APPDATA = 0x001a,
    CSIDL_LOCAL_APPDATA = 0x001c,
    CSIDL_COMMON_APPDATA = 0x0023,
};

// Path of a special folder, without trailing "/"; empty when unknown.
QString GetSpecialFolder(int csidl);
QString GetAppDataDir();
QString GetMyDocumentsDir();
// The system folder ("/" here), with trailing delimiter.
QString GetWindowsDir();
// The user's temporary folder, with trailing delimiter.
QString GetTempDir();
// Path with a trailing "/"; an empty path stays empty.
QString AddPathDelimiter(const QString &path);
// The parent folder with trailing "/"; the root stays the root.
QString ParentFolder(const QString &path);
// folder + "/" + name without doubled delimiters; empty name gives the folder without "/".
QString JoinPath(const QString &folder, const QString &name);
// Folder chooser starting at a special folder; empty when cancelled.
QString BrowseForFolder(int rootCsidl, const QString &title);
// Creates the folder with all parents; whether it exists afterwards.
bool ForceFolder(const QString &path);
// Whether a file can be written in the folder; optionally explains a refusal.
bool TestFolderWritable(const QString &folder, bool showMessage);
bool DeleteFolderTree(const QString &folder);
bool MakeFileWritable(const QString &file);
bool MakeFolderWritable(const QString &folder);
// Adds the files below folder that match mask ("*.*", "Formulare/*.fr3") to list, each at the
// top; sub-folders are walked first, so a folder's own files end up above theirs.
void ListFilesRecursive(const QString &folder, const QString &mask, QStringList &list,
                        bool relative, bool noExtension);
// The bytes of a built-in resource; throws EVLError when it does not exist or cannot be read.
QByteArray ReadResource(const QString &resourceName);
// Writes a built-in resource to a file (folder created, file left writable); throws EVLError
// when the resource does not exist or the file cannot be written.
void ExtractResourceToFile(const QString &resourceName, const QString &fileName);
// Starts a program or opens a document or folder; reports failures with a message.
void RunProgram(const QString &file, const QString &parameters);
// Opens a folder in the file manager.
void OpenFolderInShell(const QString &folder);

// ---- Settings, shell, sound, printer ----

// Window placement under a settings key ("Software\Velka Software\<program>\Ansicht"),
// stored as a value named after the window's objectName.
// Says once that the program settings could not be saved (saved: false), with the cause where
// one is known; a later successful save lets the next failure be said again.
void ReportSettingsSaved(bool saved, const QString &reason);
void SaveWindowPlacement(QWidget *form, const QString &key);
// Leaves the window unchanged when nothing is stored; moves a placement that lies off every
// screen back onto the primary screen.
void LoadWindowPlacement(QWidget *form, const QString &key);

// Locations of CreateShellShortcut.
enum : int {
    SHORTCUT_DESKTOP = 0,
    SHORTCUT_QUICKLAUNCH = 1,
    SHORTCUT_SENDTO = 2,
    SHORTCUT_STARTMENU = 3,
    SHORTCUT_PROGRAMS = 4
};
// Writes a .desktop launcher for target; true when one was saved.
bool CreateShellShortcut(const QString &target, const QString &workingFolder, const QString &name,
                         const QString &subFolder, int location, bool quiet);

// The hourglass for the life of the object (only where a GUI exists).
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;

private:
    bool m_on = false;
};

// Plays the built-in sound ("FEHLER", "OK"; found without case); nothing when none exists.
void PlayResourceSound(const QString &name, bool loop = false);

// Makes the named installed printer the program's default for this run; an unknown name
// returns to the system's default. The system setting itself is never changed.
void SetDefaultPrinter(const QString &name);
