#pragma once
// The program update without its window: the update-control file, the folder prefixes its
// targets start with, and the files it names fetched, checked and stored.
//
// The update-control file is an INI file of our own that lies on the update server in the
// folder "updates" under the name "Pistomatikum_update.inf":
//
//   [Update]
//   Version=1.14.0.0
//   Dateien=2
//   Neuigkeiten=Neue Urkundenvorlagen
//   [Datei1]
//   Quelle=pistomatikum-1.14.0.0
//   Ziel={APP}\pistomatikum
//   SHA256=3a7bd3e2360a3d29eea436fcfb7e44c735d117c42d1c1835420b6b9942dd4f1b
//   [Datei2]
//   Quelle=https://www.velka-software.de/updates/Urkunde.fr3
//   Ziel={FORMULARDIR}Urkunden\Urkunde.fr3
//   SHA256=...
//
// "Version" is the offered version (two to four numbers); "Dateien" the number of [DateiN]
// sections, each naming its file on the server ("Quelle": an http or https address, or a name
// relative to the control file), its place ("Ziel": a folder prefix and a path below it,
// "\" or "/" between folders) and the SHA-256 checksum of its bytes; "Neuigkeiten" is optional.
// A target must start with one of the prefixes and stay inside that folder: no "..", no
// absolute path, no second prefix, and no folder on the way that is a link leading out of it.
// Every file is fetched into a file beside its place and checked before the first one takes
// its place, and either all of them take their places or none: a wrong checksum, a slow
// server or a file that cannot be moved leaves everything as it was.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

namespace update {

// The folders the prefixes stand for. The program folder and its parent without a trailing
// "/" (the root keeps it), the data and template folders with one.
struct Folders {
    QString app;
    QString parentApp;
    QString data;
    QString templates;
};
// The folders of the running program (Prog).
Folders currentFolders();

// The prefixes replaced in a control-file path: each looked up without regard to case, only its
// first occurrence replaced, in the order "{APP}", "{APPDIR}", "{PARENTAPPDIR}", "{DATADIR}",
// "{TEMPLATEDIR}", "{FORMULARDIR}".
QString ConvertPrefix(const QString &path, const Folders &folders);

// The place a control-file target names: an absolute path inside the folder of its leading
// prefix. Empty, with the German reason in *error, for a target outside the allowed folders.
// *folder (optional) gets that folder.
QString resolveTarget(const QString &target, const Folders &folders, QString *error,
                      QString *folder = nullptr);

// Whether the real place of the folder that holds path (links resolved as far as the folders
// exist) lies inside the real place of folder. The file itself is not resolved: a link there is
// replaced, never written through. A folder reached through a link is allowed as itself.
bool staysInside(const QString &path, const QString &folder);

struct File {
    QString source;     // as written
    QUrl url;           // where it is fetched
    QString target;     // as written
    QString targetPath; // resolved
    QString folder;     // the folder of its prefix, which it must not leave
    QByteArray sha256;  // 32 bytes
};

struct Control {
    QString version;
    QString news;
    QList<File> files;
};

// Reads and checks a whole control file fetched from controlUrl. False, with the German reason
// in *error, for an empty, truncated, damaged or hostile file.
bool parseControl(const QByteArray &bytes, const QUrl &controlUrl, const Folders &folders,
                  Control *control, QString *error);

// Compares dotted version numbers ("1.13.0.1"); missing parts count as 0. <0, 0 or >0.
int compareVersions(const QString &a, const QString &b);

// The address of the update server from the program settings (section "Programm", key
// "Updateserver"; in portable mode the program's INI file), with a trailing "/".
QString UpdateServer();
QUrl controlFileUrl(const QString &server);
QUrl postUrl(const QString &server);
// "PG=" + program name + "&PV=" + version, each value form-encoded.
QByteArray postData(const QString &programName, const QString &version);

// How long the downloads may take. The control file is small: it arrives within a fixed time
// or not at all. A file may take a fixed time plus its size, as the server announces it, at the
// slowest speed still accepted; a file whose size the server does not announce gets the fixed
// time alone. All files of one update together end after updateSeconds: even at the slowest
// speed an hour brings more than a hundred megabytes, several times the program with its
// libraries, while a hundred files each trickled near that speed would keep the window for days.
struct Deadlines {
    int controlSeconds = 60;
    int fileSeconds = 60;
    qint64 slowestBytesPerSecond = 32 * 1024;
    int updateSeconds = 60 * 60;
};

// A downloaded and checked file beside the place it goes to.
struct StagedFile {
    QString stagedPath;
    QString targetPath;
};

// Moves every staged file to its place, setting each old file (or link) there aside first.
// When one cannot be moved, every file moved so far is taken back, every old file put back and
// the staged files removed; false with the German reason naming the file in *error.
bool installStaged(const QList<StagedFile> &files, QString *error);

// Where a file is stored: its target, except the running program itself, which is never
// overwritten; its new version goes beside it with the extension ".neu".
QString storagePath(const QString &targetPath, const QString &programFile);

} // namespace update
