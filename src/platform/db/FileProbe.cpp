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
        throw Error(QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(path), CannotOpen);
    const qint64 size = f.size();
    if (size == 0)
        return FileKind::Empty;
    const QByteArray head = f.read(16);
    f.close();
    if (head == QByteArrayLiteral("SQLite format 3\0"))
        return opens(path, QString(), readOnly) ? FileKind::Plain : FileKind::NotADatabase;
    // An encrypted file starts with random salt and is made of whole pages of at least 512 bytes.
    if (size % 512 != 0)
        return FileKind::NotADatabase;
    if (key.isEmpty())
        return FileKind::Encrypted;
    return opens(path, key, readOnly) ? FileKind::Readable : FileKind::KeyWrong;
}

} // namespace db
