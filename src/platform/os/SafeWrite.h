#pragma once
// Writing a whole file so that it is either complete or not there at all. On a full disk
// QSaveFile of this Qt can commit a small buffered write and report success while the target is
// left short or empty, so every whole-file write of the program goes through here instead: the
// bytes go to a temporary file beside the target, are flushed, synced to the disk and their size
// checked, and only then is the temporary file renamed over the target. Any short write is an
// error; on an error the old file stays exactly as it was and the temporary file is removed.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;

namespace os {

// Whose file a safe write makes. What the program writes for itself into its own folders is the
// user's alone (isPrivatePath); a file the user named in a save dialog (a PDF, an export) is the
// user's to share as any other program's output: it keeps the mode of the file it replaces, and
// a new one gets the mode the umask gives, wherever it lies.
enum class FileOwner { Program, User };

// When a safe write reaches the disk: at once; when the caller syncs a whole batch of files
// with syncPaths (a job writing many files, which moves them on only after that sync succeeded);
// or the content at once, before the rename, and the folder's entry of the new name when the
// caller syncs the folder with syncPaths, side by side with other folders it needs on the disk.
enum class SyncMode { Now, ByCaller, FolderByCaller };

// Writes bytes as the whole content of fileName. False when the file could not be written
// completely; *reason then gets the German cause where one is known ("Auf dem Datenträger ist
// nicht genug Platz."), else stays empty. A symbolic link at fileName is replaced by the file,
// never followed: a planted link must not redirect a write elsewhere.
bool writeFileSafely(const QString &fileName, const QByteArray &bytes, QString *reason = nullptr,
                     FileOwner owner = FileOwner::Program, SyncMode sync = SyncMode::Now);

// The same for content too large to hold at once: fill writes it piece by piece into the device
// and returns how many bytes it wrote, or -1 when a write came up short; the file on disk must
// have exactly that size. Whatever fill throws removes the temporary file and goes on to the
// caller, the old file untouched.
bool writeFileSafely(const QString &fileName, const std::function<qint64(QIODevice &)> &fill,
                     QString *reason = nullptr, SyncMode sync = SyncMode::Now,
                     FileOwner owner = FileOwner::Program);

// Syncs the files and folders to the disk all at once (in parallel, so that the file system
// commits them together instead of one by one). False when one failed, with *failed its path
// and *reason the German cause where one is known: then their content must not be relied on.
bool syncPaths(const QStringList &paths, QString *failed = nullptr, QString *reason = nullptr);

// Moves a complete file over fileName in one step (rename within one folder) and syncs the
// folder: readers see the old file or the new one, never a mix. False with *reason as above
// when the rename failed; the new file then stays where it was.
bool replaceFile(const QString &completeFile, const QString &fileName, QString *reason = nullptr);
// The same, its folder synced by the caller (syncPaths) once a whole batch has moved.
bool replaceFileUnsynced(const QString &completeFile, const QString &fileName,
                         QString *reason = nullptr);

// Why fileName cannot be written now, for a check before a long job makes the bytes: its folder
// is missing, a folder has that name, the file or the folder may not be written (German, as the
// causes above); empty when nothing speaks against it. A full disk shows only when writing.
QString writeRefusal(const QString &fileName);

// Whether the disk that holds folder has no room left for the user: a small file written there
// (and removed again) is refused for want of space or quota.
bool diskFull(const QString &folder);

// A caller's German message with the cause added where one is known.
QString withReason(const QString &message, const QString &reason);
// The plain message for a failed write of fileName, cause included.
QString writeErrorMessage(const QString &fileName, const QString &reason);

// Test seam: every safe write sends its bytes through the device this returns, which must pass
// them on to `file` (the temporary file). Tests put a device there that fails or writes short,
// to show that no such failure is ever reported as success. An empty function writes directly.
using SafeWriteDeviceWrap = std::function<std::unique_ptr<QIODevice>(QIODevice *file)>;
void setSafeWriteDeviceWrap(SafeWriteDeviceWrap wrap);

} // namespace os
