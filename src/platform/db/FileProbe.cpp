#include "platform/db/FileProbe.h"

#include "platform/db/Connection.h"

#include <QFile>
#include <QFileInfo>

namespace db {

namespace {

// Whether the file opens with these options; false when the engine calls it no database (which
// a wrong key looks like); other failures are thrown.
bool opens(const QString &path, const QString &key, bool readOnly)
{
    OpenOptions o;
    o.readOnly = readOnly;
    o.create = false;
    o.key = key;
    try {
        Connection c;
        c.open(path, o); // reads the schema, so a wrong key or a damaged first page shows here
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

} // namespace

FileKind probeFile(const QString &path, const QString &key, bool readOnly)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (!info.isFile())
        return FileKind::NotADatabase;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path),
                    CannotOpen);
    const qint64 size = f.size();
    if (size == 0)
        return FileKind::Empty;
    const QByteArray start = f.read(64 * 1024);
    f.close();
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
