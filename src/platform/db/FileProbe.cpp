#include "platform/db/FileProbe.h"

#include "platform/db/Connection.h"
#include "platform/db/SchemaTrial.h"

#include <QFile>
#include <QFileInfo>

#include <sqlcipher/sqlite3.h>

#include <vector>

namespace db {

namespace {

// Whether the engine reads the file's schema with this key: the trial of the schema, which the
// open that follows relies on instead of trying the file again. False when the engine calls it no
// database (which a wrong key looks like); other failures are thrown.
bool opens(const QString &path, const QString &key, bool readOnly)
{
    try {
        trySchema(path, key.toUtf8(), readOnly, OpenOptions().busyTimeoutMs);
        return true;
    } catch (const Error &e) {
        if (e.engineCode() == NotADatabase)
            return false;
        throw;
    }
}

// Whether bytes that do not start with SQLite's header are still a plain SQLite file whose
// first bytes were damaged: its header fields past the magic text (payload fractions 64, 32,
// 32) or the schema's SQL text stay readable, where an encrypted file shows random bytes only.
bool looksLikeDamagedPlain(const QByteArray &start)
{
    if (start.size() >= 24 && quint8(start[21]) == 64 && quint8(start[22]) == 32
        && quint8(start[23]) == 32)
        return true;
    return start.contains(QByteArrayLiteral("CREATE TABLE"))
           || start.contains(QByteArrayLiteral("CREATE INDEX"));
}

// The file's size and its first bytes, read through the engine's own file layer: POSIX locks
// belong to the whole process, and a file this process opened and closed by itself would give up
// the locks a connection of this process holds on it (another program could then write beneath
// that connection). The engine's layer keeps such a handle open until those locks are released.
bool readStart(const QString &path, qint64 most, qint64 &size, QByteArray &start)
{
    sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    if (!vfs)
        return false;
    std::vector<char> handle(size_t(vfs->szOsFile));
    auto *file = reinterpret_cast<sqlite3_file *>(handle.data());
    const QByteArray name = QFile::encodeName(path);
    int flags = 0;
    if (vfs->xOpen(vfs, name.constData(), file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB, &flags)
        != SQLITE_OK) {
        if (file->pMethods)
            file->pMethods->xClose(file);
        return false;
    }
    sqlite3_int64 bytes = 0;
    bool read = file->pMethods->xFileSize(file, &bytes) == SQLITE_OK;
    if (read) {
        size = bytes;
        start.resize(qMin<qint64>(bytes, most));
        read = start.isEmpty()
               || file->pMethods->xRead(file, start.data(), int(start.size()), 0) == SQLITE_OK;
    }
    file->pMethods->xClose(file);
    return read;
}

} // namespace

FileKind probeFile(const QString &path, const QString &key, bool readOnly)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (!info.isFile())
        return FileKind::NotADatabase;
    qint64 size = 0;
    QByteArray start;
    if (!readStart(path, 64 * 1024, size, start))
        throw Error(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path),
                    CannotOpen);
    if (size == 0)
        return FileKind::Empty;
    if (start.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return opens(path, QString(), readOnly) ? FileKind::Plain : FileKind::NotADatabase;
    // An encrypted file starts with random salt and is made of whole pages of at least 512 bytes.
    if (size % 512 != 0 || looksLikeDamagedPlain(start))
        return FileKind::NotADatabase;
    if (key.isEmpty())
        return FileKind::Encrypted;
    return opens(path, key, readOnly) ? FileKind::Readable : FileKind::KeyWrong;
}

} // namespace db
