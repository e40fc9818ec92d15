#include "platform/os/SafeWrite.h"

#include "platform/os/Folders.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <future>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

SafeWriteDeviceWrap &deviceWrap()
{
    static SafeWriteDeviceWrap wrap;
    return wrap;
}

QString reasonFor(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return QStringLiteral("Auf dem Datenträger ist nicht genug Platz.");
    case EACCES:
    case EPERM: return QStringLiteral("Es fehlt die Berechtigung zum Schreiben.");
    case EROFS: return QStringLiteral("Der Datenträger ist schreibgeschützt.");
    case ENOENT:
    case ENOTDIR: return QStringLiteral("Der Ordner ist nicht vorhanden.");
    case EISDIR: return QStringLiteral("Unter diesem Namen gibt es einen Ordner.");
    default: return QString();
    }
}

// Best effort: a rename is only durable once its folder is on the disk.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

QString writeRefusal(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    struct stat st {};
    if (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return reasonFor(ENOENT);
    if (::lstat(target.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return reasonFor(EISDIR);
        // A write-protected file would otherwise be replaced by the rename, unasked.
        if (S_ISREG(st.st_mode) && ::access(target.constData(), W_OK) != 0)
            return reasonFor(errno);
    }
    if (::access(folder.constData(), W_OK | X_OK) != 0)
        return reasonFor(errno);
    return QString();
}

bool diskFull(const QString &folder)
{
    const QByteArray probe = QFile::encodeName(folder) + "/.platz-"
                             + QByteArray::number(QRandomGenerator::global()->generate(), 36)
                             + ".tmp";
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == ENOSPC || errno == EDQUOT;
    // One block, synced: a file system that takes the name may still have no block for it. A
    // short write is followed by another, which says why it came up short.
    const char block[4096] = {};
    size_t done = 0;
    int err = 0;
    while (done < sizeof block && err == 0) {
        const ssize_t n = ::write(fd, block + done, sizeof block - done);
        if (n > 0)
            done += size_t(n);
        else
            err = n < 0 ? errno : ENOSPC;
    }
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    const bool full = err == ENOSPC || err == EDQUOT;
    ::close(fd);
    ::unlink(probe.constData());
    return full;
}

QString withReason(const QString &message, const QString &reason)
{
    return reason.isEmpty() ? message : message + QLatin1Char(' ') + reason;
}

QString writeErrorMessage(const QString &fileName, const QString &reason)
{
    return withReason(
        QStringLiteral("Die Datei \"%1\" konnte nicht gespeichert werden.").arg(fileName), reason);
}

bool replaceFileUnsynced(const QString &completeFile, const QString &fileName, QString *reason)
{
    const QByteArray from = QFile::encodeName(completeFile);
    const QByteArray to = QFile::encodeName(fileName);
    // In the program's own folders the file is the user's alone before anyone can see it there.
    const bool priv = isPrivatePath(fileName);
    if (priv)
        narrowPrivate(completeFile);
    if (::rename(from.constData(), to.constData()) != 0) {
        if (reason)
            *reason = reasonFor(errno);
        return false;
    }
    return true;
}

bool replaceFile(const QString &completeFile, const QString &fileName, QString *reason)
{
    if (!replaceFileUnsynced(completeFile, fileName, reason))
        return false;
    syncFolder(QFile::encodeName(QFileInfo(fileName).absolutePath()));
    return true;
}

void setSafeWriteDeviceWrap(SafeWriteDeviceWrap wrap)
{
    deviceWrap() = std::move(wrap);
}

bool writeFileSafely(const QString &fileName, const std::function<qint64(QIODevice &)> &fill,
                     QString *reason, SyncMode sync, FileOwner owner)
{
    auto fail = [&](const QString &cause) {
        if (reason)
            *reason = cause;
        return false;
    };
    if (fileName.isEmpty())
        return fail(QString());
    const QFileInfo info(fileName);
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());

    struct stat old {};
    const bool exists = ::lstat(target.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return fail(reasonFor(EISDIR));

    // In the program's own folders the program's file is the user's alone from its first byte
    // on; a file the user named is theirs to share, wherever it lies.
    const bool priv = owner == FileOwner::Program && isPrivatePath(info.absoluteFilePath());
    const mode_t createMode = priv ? 0600 : 0666;
    // The temporary file sits beside the target so that the final rename cannot cross disks.
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = folder + '/' + '.' + QFile::encodeName(info.fileName()) + '.'
               + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(reasonFor(errno));
    // A replaced file keeps its permissions (narrowed in the program's own folders); a new one
    // gets the default ones (umask applies).
    if (exists && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & (priv ? 07700 : 07777));

    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        ::unlink(temp.constData());
        return fail(QString());
    }
    // Once writing has begun, a failure without a known cause still means an incomplete file.
    auto discard = [&](int err) {
        file.close();
        ::unlink(temp.constData());
        const QString cause = reasonFor(err);
        return fail(cause.isEmpty()
                        ? QStringLiteral("Die Datei wurde nicht vollständig geschrieben.")
                        : cause);
    };

    std::unique_ptr<QIODevice> wrapped = deviceWrap() ? deviceWrap()(&file) : nullptr;
    QIODevice *device = wrapped ? wrapped.get() : &file;
    errno = 0;
    qint64 size = 0;
    try {
        size = fill(*device);
    } catch (...) {
        // the producer gave up (a damaged source, a cancel): no trace of the file stays
        wrapped.reset();
        file.close();
        ::unlink(temp.constData());
        throw;
    }
    if (size < 0)
        return discard(errno);
    wrapped.reset();
    errno = 0;
    if (!file.flush())
        return discard(errno);
    if (sync != SyncMode::ByCaller && ::fsync(fd) != 0)
        return discard(errno);
    // The caller syncs a whole batch later: the disk starts on this file now, so that the sync
    // finds little left to wait for.
    if (sync == SyncMode::ByCaller)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    // The size on disk is the one thing a buffered write cannot pretend.
    struct stat written {};
    if (::fstat(fd, &written) != 0 || written.st_size != size)
        return discard(0);
    file.close();
    if (file.error() != QFileDevice::NoError) {
        ::unlink(temp.constData());
        return fail(QString());
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        return fail(reasonFor(err));
    }
    if (sync == SyncMode::Now)
        syncFolder(folder);
    if (priv)
        narrowPrivate(info.absoluteFilePath());
    return true;
}

bool syncPaths(const QStringList &paths, QString *failed, QString *reason)
{
    // One thread per path, a few at a time: concurrent syncs share the file system's commits.
    constexpr int Batch = 16;
    for (int from = 0; from < paths.size(); from += Batch) {
        const int to = std::min<int>(int(paths.size()), from + Batch);
        std::vector<std::future<int>> results;
        for (int i = from; i < to; ++i)
            results.push_back(
                std::async(std::launch::async, [path = QFile::encodeName(paths.at(i))] {
                    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
                    if (fd < 0)
                        return errno;
                    const int rc = ::fsync(fd) == 0 ? 0 : errno;
                    ::close(fd);
                    return rc;
                }));
        for (int i = from; i < to; ++i) {
            const int err = results.at(size_t(i - from)).get();
            // a folder that cannot sync on this file system is no loss; a file that cannot is
            if (err != 0 && !(err == EINVAL && QFileInfo(paths.at(i)).isDir())) {
                if (failed)
                    *failed = paths.at(i);
                if (reason)
                    *reason = reasonFor(err);
                for (int j = i + 1; j < to; ++j)
                    results.at(size_t(j - from)).wait();
                return false;
            }
        }
    }
    return true;
}

bool writeFileSafely(const QString &fileName, const QByteArray &bytes, QString *reason,
                     FileOwner owner, SyncMode sync)
{
    return writeFileSafely(
        fileName,
        [&bytes](QIODevice &device) -> qint64 {
            if (bytes.isEmpty())
                return 0;
            return device.write(bytes) == bytes.size() ? bytes.size() : -1;
        },
        reason, sync, owner);
}

} // namespace os
