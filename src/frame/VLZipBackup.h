#pragma once
// ZIP backups of a competition: which files of its folder go in and under which names, the
// file name, and what a restore reads from an archive before it writes anything.
//
// A backup names its entries "<database>/<path>" with "/" between folders and UTF-8 names, as
// other ZIP tools expect. Older backups from Windows use "\" and the DOS code page; the archive
// layer reads both, and every name is judged before anything is extracted.

#include "platform/archive/Zip.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// The file patterns of a backup, in the order their files are added; matched without case.
const QStringList &ZipBackupPatterns();
// The exit backup's patterns: the same without pictures ("*.png").
const QStringList &ExitBackupPatterns();

// prefix + database name + "_" + the moment as yyyymmdd_hhnn + ".zip".
QString ZipBackupFileName(const QString &prefix, const QString &databaseName, const QDateTime &at);

// The files below dataDir/databaseName (its sub-folders included, links not followed) whose
// names match a pattern, in pattern order, each named "<databaseName>/<path below it>".
QVector<archive::NewEntry> ZipBackupEntries(const QString &dataDir, const QString &databaseName,
                                            const QStringList &patterns);

// Packs those files into zipFile with the comment. Returns the number of files stored; 0 when
// none matched, and then no archive is written. A failure or a cancel throws archive::Error and
// leaves no archive of that name (an older file of the name stays as it was).
int CreateZipBackup(const QString &zipFile, const QString &dataDir, const QString &databaseName,
                    const QStringList &patterns, const QString &comment,
                    const archive::Callbacks &callbacks = {});

// The database an archive restores: the first path element of its first entry's folder, with
// "\" and "/" stripped; empty when the first entry lies in no folder.
QString ZipBackupDatabaseName(const archive::ZipReader &reader);
// Every folder directly below the data folder that the archive writes into, in the order of
// their first entries.
QStringList ZipBackupFolders(const archive::ZipReader &reader);
// Whether a restore may use the archive at all: it names a database and no entry would leave
// the data folder.
bool ZipBackupUsable(const archive::ZipReader &reader);

// The most the files of a backup may take unpacked, all together: no backup of a real
// competition comes near it, while an archive of zeros packs a thousand to one (3 GB in 3 MB).
// A competition's participant file takes some 570 bytes a participant, and 5.7 KB when every
// field is filled to its width with characters of three bytes each: even 100,000 participants,
// ten times the competitions the program is measured with, stay under 600 MB. A template holds
// at most 8 MB (the program opens no larger one), the built-in ones 120 KB together. 2 GB leave
// room for that and for the lists and pictures a user keeps in the folder.
inline constexpr qint64 ZipBackupMostBytes = 2LL * 1024 * 1024 * 1024;
// Why a restore refuses the archive before writing anything: its entries declare more than
// ZipBackupMostBytes together (the message names the sum and the bound, in German); empty when
// they fit.
QString ZipBackupSizeRefusal(const archive::ZipReader &reader);

class QProgressBar;

// The callbacks of a ZIP job shown in a window: the per-file and overall per cent in the two
// bars, each step lets the message loop run once (so that "Abbrechen" can be clicked) and
// answers the cancel question with *cancel; every stored or extracted file adds one to *files
// (when given).
archive::Callbacks ZipProgressCallbacks(QProgressBar *fileBar, QProgressBar *overallBar,
                                        const bool *cancel, int *files = nullptr);

// The message of a backup that stored nothing, was cancelled or failed (warning icon, title the
// program name); a failure adds its reason below the text.
void ShowZipBackupCancelled(const QString &reason = QString());

// Finishes or undoes every restore into the data folder that was cut short while it moved its
// files (the program or the PC went down), and says for each what was found and done. A restore
// still at work, on this PC or another one, is left alone.
void FinishInterruptedRestores(const QString &dataDir);
// What finishing one such restore found and did, said in a task dialog titled with the program
// name: the competitions it touched, and whether their old files are back or the archive's kept.
void ReportInterruptedRestore(const archive::InterruptedSwap &swap, const QString &dataDir);
