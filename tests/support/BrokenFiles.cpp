/*
 * Builds damaged inputs for tests in a temporary folder owned by the fixture. These are byte-level
 * damage of a good file, special names that are not regular files, SQLite files whose table yields
 * rows without end, and in-place damage to pages or single rows of a real SQLite file. The
 * page-level helpers read the SQLite file header for the page size and walk table b-trees by hand
 * to find a row's page and record header. The static all/name/add*Rows functions feed QTest data
 * tables: a test's _data function registers one row per kind, and the test function fetches it.
 * Failures to create a file end the run with qFatal, while the in-place damage helpers report
 * through QVERIFY/QFAIL and so belong inside a test function.
 */
#include "support/BrokenFiles.h"

#include "platform/db/Connection.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>

namespace testsupport {

namespace {

// Every call restarts the same generator, so two calls return the same bytes, and a shorter call
// returns a prefix of a longer one.
QByteArray randomBytes(qint64 size)
{
    // A fixed seed: a failure found with these bytes comes back on the next run.
    QRandomGenerator gen(20240510u);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

} // namespace

// Every file below is written into this folder, so a folder that cannot be made ends the run at
// once.
BrokenFiles::BrokenFiles()
{
    if (!m_dir.isValid())
        qFatal("BrokenFiles: no temporary folder");
}

QList<Damage> BrokenFiles::all()
{
    return {Damage::Empty, Damage::Truncated, Damage::WrongHeader, Damage::RandomBytes};
}

QString BrokenFiles::name(Damage damage)
{
    switch (damage) {
    case Damage::Empty: return QStringLiteral("empty");
    case Damage::Truncated: return QStringLiteral("truncated");
    case Damage::WrongHeader: return QStringLiteral("wrong header");
    case Damage::RandomBytes: return QStringLiteral("random bytes");
    }
    // Reached only for a value outside the enum, since the switch returns for each listed kind.
    return QString();
}

void BrokenFiles::addRows(const QList<Damage> &kinds)
{
    QTest::addColumn<Damage>("damage");
    for (Damage d : kinds)
        QTest::newRow(qPrintable(name(d))) << d;
}

QByteArray BrokenFiles::damaged(const QByteArray &good, Damage damage)
{
    switch (damage) {
    case Damage::Empty: return QByteArray();
    // Integer halving: a 4096-byte file keeps 2048 bytes, and a 1-byte file keeps none.
    case Damage::Truncated: return good.left(good.size() / 2);
    case Damage::WrongHeader: {
        QByteArray bytes = good;
        // An XOR with a fixed nonzero value changes each byte it touches. A file shorter than 16
        // bytes is changed throughout.
        for (qsizetype i = 0; i < qMin<qsizetype>(16, bytes.size()); ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        return bytes;
    }
    // The result has the good file's length, but its content does not depend on the good file.
    case Damage::RandomBytes: return randomBytes(good.size());
    }
    return QByteArray();
}

QString BrokenFiles::from(const QString &goodFile, Damage damage, const QString &fileName)
{
    QFile f(goodFile);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("BrokenFiles: cannot read %s", qPrintable(goodFile));
    const QByteArray good = f.readAll();
    // With no good bytes, Truncated, WrongHeader and RandomBytes would all give an empty file, the
    // same as Empty, so the run stops instead.
    if (good.isEmpty() && damage != Damage::Empty)
        qFatal("BrokenFiles: %s is empty, nothing to damage", qPrintable(goodFile));
    return write(fileName.isEmpty() ? QFileInfo(goodFile).fileName() : fileName,
                 damaged(good, damage));
}

QString BrokenFiles::make(const QString &fileName, Damage damage, qint64 size)
{
    if (damage == Damage::Empty)
        return write(fileName, QByteArray());
    if (damage == Damage::RandomBytes)
        return write(fileName, randomBytes(size));
    // Truncated and WrongHeader have nothing to work on without good bytes. qFatal ends the
    // process, so the return below is never reached.
    qFatal("BrokenFiles: %s needs a good file to damage", qPrintable(name(damage)));
    return QString();
}

QList<Special> BrokenFiles::allSpecial()
{
    return {Special::LinkToDevZero, Special::Fifo, Special::Folder};
}

QString BrokenFiles::name(Special kind)
{
    switch (kind) {
    case Special::LinkToDevZero: return QStringLiteral("link to /dev/zero");
    case Special::Fifo: return QStringLiteral("fifo");
    case Special::Folder: return QStringLiteral("folder");
    }
    return QString();
}

void BrokenFiles::addSpecialRows()
{
    QTest::addColumn<Special>("special");
    for (const Special kind : allSpecial())
        QTest::newRow(qPrintable(name(kind))) << kind;
}

QList<Endless> BrokenFiles::allEndless()
{
    return {Endless::ViewAsTable, Endless::RowsBesideTheFile};
}

QString BrokenFiles::name(Endless kind)
{
    switch (kind) {
    case Endless::ViewAsTable: return QStringLiteral("endless view in a row of a table");
    case Endless::RowsBesideTheFile: return QStringLiteral("rows beside the file");
    }
    return QString();
}

void BrokenFiles::addEndlessRows()
{
    QTest::addColumn<Endless>("endless");
    for (const Endless kind : allEndless())
        QTest::newRow(qPrintable(name(kind))) << kind;
}

QString BrokenFiles::endless(const QString &fileName, Endless kind, const QString &table,
                             const QStringList &columns, const QString &sql, int rows)
{
    const QString path = m_dir.filePath(fileName);
    QStringList values;
    for (int i = 0; i < columns.size(); ++i)
        values << QStringLiteral("'x' || i AS %1").arg(db::quoteIdent(columns.at(i)));
    // The recursive query counts i from 1 upward. Its first placeholder is an optional stop
    // condition, so without one it never ends. Each column yields 'x' followed by i.
    const QString endless =
        QStringLiteral("WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r%1) SELECT "
                       "%2 FROM r");
    if (kind == Endless::ViewAsTable) {
        db::Connection c;
        c.open(path);
        if (!sql.isEmpty())
            c.exec(sql);
        c.exec(QStringLiteral("CREATE VIEW %1 AS ").arg(db::quoteIdent(table))
               + endless.arg(QString(), values.join(QStringLiteral(", "))));
        // With writable_schema on, the view's schema row is rewritten to say 'table' while its
        // stored SQL stays a CREATE VIEW. The setting is switched off again right after.
        c.scalar(QStringLiteral("PRAGMA writable_schema = 1"));
        c.scalar(QStringLiteral("UPDATE sqlite_master SET type = 'table' WHERE name = ?"), {table});
        c.scalar(QStringLiteral("PRAGMA writable_schema = 0"));
        return path;
    }
    // The rows are written to the log of a file of its own; file and log are copied while its
    // connection is still open, before a checkpoint could take the rows into the file.
    const QString source = m_dir.filePath(fileName + QStringLiteral(".quelle"));
    db::Connection c;
    c.open(source);
    // WAL mode with automatic checkpoints off keeps the inserted rows in the -wal file and not in
    // the main file.
    c.exec(QStringLiteral("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0"));
    if (!sql.isEmpty())
        c.exec(sql);
    QStringList names;
    for (const QString &column : columns)
        names << db::quoteIdent(column);
    c.exec(QStringLiteral("CREATE TABLE %1 (%2); INSERT INTO %1 ")
               .arg(db::quoteIdent(table), names.join(QStringLiteral(", ")))
           + endless.arg(QStringLiteral(" WHERE i < %1").arg(rows + 1),
                         values.join(QStringLiteral(", "))));
    // Old copies of the file and of its log are removed first, because QFile::copy does not
    // overwrite an existing target.
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-wal"));
    if (!QFile::copy(source, path)
        || !QFile::copy(source + QStringLiteral("-wal"), path + QStringLiteral("-wal")))
        qFatal("BrokenFiles: the log cannot be copied");
    return path;
}

QString BrokenFiles::special(const QString &fileName, Special kind)
{
    const QString path = m_dir.filePath(fileName);
    // Removes a leftover regular file or link of the same name, so that the link, FIFO or folder
    // below is created new.
    QFile::remove(path);
    switch (kind) {
    case Special::LinkToDevZero: return linkTo(fileName, QStringLiteral("/dev/zero"));
    case Special::Fifo:
        // 0600 gives read and write to the owner only.
        if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
            qFatal("BrokenFiles: no FIFO %s", qPrintable(path));
        break;
    case Special::Folder:
        if (!QDir().mkpath(path))
            qFatal("BrokenFiles: no folder %s", qPrintable(path));
        break;
    }
    return path;
}

QString BrokenFiles::linkTo(const QString &fileName, const QString &target)
{
    const QString path = m_dir.filePath(fileName);
    // QFile::link fails when the name already exists, which is why the name is removed first.
    QFile::remove(path);
    if (!QFile::link(target, path))
        qFatal("BrokenFiles: no link %s", qPrintable(path));
    return path;
}

QByteArray BrokenFiles::hashOf(const QString &file)
{
    QFile f(file);
    // An unreadable file yields an empty array instead of a 32-byte digest.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

int BrokenFiles::pageSize(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The SQLite header stores the page size as a big-endian 16-bit value at offset 16. The value
    // 1 stands for 65536, which does not fit in 16 bits.
    const QByteArray head = f.read(18);
    if (head.size() < 18)
        return 0;
    const int size = qFromBigEndian<quint16>(head.constData() + 16);
    return size == 1 ? 65536 : size;
}

void BrokenFiles::breakPage(const QString &file, qint64 page)
{
    const int size = pageSize(file);
    QVERIFY2(size > 0, qPrintable(file));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    // The whole page must lie inside the file. For example, page 3 of 4096-byte pages needs at
    // least 16384 bytes.
    QVERIFY(page >= 0 && (page + 1) * size <= f.size());
    // Page 0 starts with the 100-byte database header, so its b-tree header begins at offset 100.
    // The eight 0xFF bytes cover the page type, first freeblock, cell count, content start and
    // fragment count.
    QVERIFY(f.seek(page * size + (page == 0 ? 100 : 0)));
    f.write(QByteArray(8, '\xff'));
    // the change counter of the header
    QVERIFY(f.seek(24));
    const QByteArray counter = f.read(4);
    // The counter is read as a big-endian 32-bit value and written back one higher, for example 41
    // becomes 42.
    quint32 n = qFromBigEndian<quint32>(counter.constData()) + 1;
    QVERIFY(f.seek(24));
    char bytes[4];
    qToBigEndian(n, bytes);
    f.write(bytes, 4);
}

namespace {

// A varint of an SQLite page at pos; pos moves past it.
quint64 readVarint(const QByteArray &p, int &pos)
{
    // Each of the first eight bytes adds its low 7 bits and continues while its high bit is set,
    // and a ninth byte adds all 8 bits. For example, bytes 0x81 0x00 give (1 << 7) | 0 = 128.
    // Running off the page returns what was read so far.
    quint64 v = 0;
    for (int i = 0; i < 9 && pos < p.size(); ++i) {
        const quint8 b = quint8(p.at(pos++));
        if (i == 8)
            return (v << 8) | b;
        v = (v << 7) | (b & 0x7f);
        if (!(b & 0x80))
            break;
    }
    return v;
}

// Cell i of a table's leaf page p (its b-tree header at hdr): the row id, how many columns its
// record names, and where in the page the last column's type is, when that is one byte after
// another one-byte type (-1 otherwise): a byte that can be changed to claim more than the row
// holds.
struct LeafCell {
    qint64 rowid = 0;
    int types = 0;
    int lastType = -1;
};
LeafCell leafCell(const QByteArray &p, int hdr, int i)
{
    LeafCell cell;
    // The cell pointer array follows the leaf's 8-byte b-tree header. Entry i is a big-endian
    // offset from the start of the page.
    int pos = qFromBigEndian<quint16>(p.constData() + hdr + 8 + 2 * i);
    readVarint(p, pos); // payload size
    cell.rowid = qint64(readVarint(p, pos));
    const int start = pos;
    // The record header size counts its own varint, so the column types end exactly at start +
    // headerSize.
    const int headerSize = int(readVarint(p, pos));
    while (pos < start + headerSize && pos < p.size()) {
        readVarint(p, pos);
        ++cell.types;
    }
    // The last type is counted as a lone byte only when it and the type before it are below 0x80.
    // Overwriting it then changes that column's type alone.
    if (pos == start + headerSize && quint8(p.at(pos - 1)) < 0x80 && quint8(p.at(pos - 2)) < 0x80)
        cell.lastType = pos - 1;
    return cell;
}

// The page (0-based) and the file offset of the last column's type byte of a row of a table,
// found by walking the table's b-tree from its root; page -1 when the row is not found.
struct RowPlace {
    qint64 page = -1;
    qint64 lastType = -1;
};
RowPlace findRow(const QString &file, const QString &table, qint64 rowid)
{
    RowPlace place;
    qint64 root = 0;
    {
        db::Connection c;
        c.open(file);
        // NOCASE, because SQLite matches table names without regard to case.
        root = c.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE type = 'table' "
                                       "AND name = ? COLLATE NOCASE"),
                        {table})
                   .toLongLong();
    }
    const int size = BrokenFiles::pageSize(file);
    QFile f(file);
    if (root <= 0 || size <= 0 || !f.open(QIODevice::ReadOnly))
        return place;
    // Pages are visited breadth-first from the root, and child pages are queued as they are met.
    QList<qint64> pages{root}; // numbered from 1, as SQLite numbers them
    while (!pages.isEmpty()) {
        const qint64 page = pages.takeFirst();
        f.seek((page - 1) * size);
        const QByteArray p = f.read(size);
        // Only page 1 carries the 100-byte database header before its b-tree header.
        const int hdr = page == 1 ? 100 : 0;
        // A page cut short at the end of the file is skipped.
        if (p.size() != size)
            continue;
        const int count = qFromBigEndian<quint16>(p.constData() + hdr + 3);
        if (quint8(p.at(hdr)) == 0x05) { // interior: a child per cell, and the right-most one
            for (int i = 0; i < count; ++i) {
                // An interior page's cell pointers follow its 12-byte header. Each cell starts
                // with its child's 4-byte page number, and the right-most child sits at header
                // offset 8.
                const int cell = qFromBigEndian<quint16>(p.constData() + hdr + 12 + 2 * i);
                pages << qFromBigEndian<quint32>(p.constData() + cell);
            }
            pages << qFromBigEndian<quint32>(p.constData() + hdr + 8);
        } else if (quint8(p.at(hdr)) == 0x0d) {
            for (int i = 0; i < count; ++i) {
                const LeafCell cell = leafCell(p, hdr, i);
                if (cell.rowid != rowid)
                    continue;
                place.page = page - 1;
                // The type byte's offset is made absolute. For example, SQLite page 3 of 4096-byte
                // pages with the byte at 500 gives 2 * 4096 + 500 = 8692.
                place.lastType = cell.lastType < 0 ? -1 : (page - 1) * size + cell.lastType;
                return place;
            }
        }
    }
    return place;
}

} // namespace

void BrokenFiles::breakPageOfRow(const QString &file, const QString &table, qint64 rowid)
{
    const RowPlace place = findRow(file, table, rowid);
    // QVERIFY2 returns from this function on failure, so breakPage is reached only for a row that
    // was found.
    QVERIFY2(place.page >= 0, qPrintable(QStringLiteral("%1: Zeile %2").arg(table).arg(rowid)));
    breakPage(file, place.page);
}

void BrokenFiles::breakRow(const QString &file, const QString &table, qint64 rowid)
{
    const RowPlace place = findRow(file, table, rowid);
    // lastType stays -1 both for a missing row and for a last type that is not a lone byte, and
    // either case fails the test.
    QVERIFY2(place.lastType >= 0, qPrintable(QStringLiteral("%1: Zeile %2").arg(table).arg(rowid)));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(place.lastType));
    f.write("\x7f", 1); // a text of 57 bytes
}

int BrokenFiles::breakRecords(const QString &file, int rows)
{
    const int size = pageSize(file);
    QFile f(file);
    if (size <= 0 || !f.open(QIODevice::ReadWrite))
        return 0;
    // A trailing partial page is not scanned.
    const qint64 pages = f.size() / size;
    // the leaf pages of tables whose rows have as many columns as the participant table
    QList<QPair<qint64, int>> cells; // file offset of the byte to flip, page
    for (qint64 page = 0; page < pages; ++page) {
        f.seek(page * size);
        const QByteArray p = f.read(size);
        const int hdr = page == 0 ? 100 : 0;
        if (quint8(p.at(hdr)) != 0x0d)
            continue;
        const int count = qFromBigEndian<quint16>(p.constData() + hdr + 3);
        for (int i = 0; i < count; ++i) {
            const LeafCell cell = leafCell(p, hdr, i);
            // Rows whose last type could not be isolated are left out, so only rows that can
            // really be damaged are counted.
            if (cell.types >= 300 && cell.lastType >= 0)
                cells << qMakePair(page * size + cell.lastType, int(page));
        }
    }
    if (cells.isEmpty() || rows <= 0)
        return 0;
    // Spreads the damage over the candidates. With 1200 candidates and 4 rows the step is 300, so
    // cells 0, 300, 600 and 900 are touched. With more rows than candidates the step is 1, and
    // each candidate is damaged once.
    const int step = qMax(1, int(cells.size()) / rows);
    int done = 0;
    for (int i = 0; i < cells.size() && done < rows; i += step, ++done) {
        f.seek(cells.at(i).first);
        f.write("\x7f", 1); // a text of 57 bytes
    }
    return done;
}

void BrokenFiles::breakClubIndexPage(const QString &file)
{
    {
        db::Connection c;
        c.open(file);
        // Club and street marker are written into the same row. A table page then holds both
        // markers, while an index page on the club holds only the club.
        c.exec(QStringLiteral(
            "UPDATE wettkampfdaten SET Verein = 'KAPUTTVEREIN', Strasse = 'KAPUTTMARKE' "
            "WHERE Startnummer = (SELECT max(Startnummer) FROM wettkampfdaten)"));
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const int size = pageSize(file);
    for (qint64 at = bytes.indexOf("KAPUTTVEREIN"); at >= 0;
         at = bytes.indexOf("KAPUTTVEREIN", at + 1)) {
        // A match belongs to the page that holds its first byte. The first such page without the
        // street marker is the one damaged.
        const qint64 page = at / size;
        if (!bytes.mid(page * size, size).contains("KAPUTTMARKE")) {
            breakPage(file, page);
            return;
        }
    }
    // Reached only when every page holding the club also holds the street marker.
    QFAIL("no index page holds the club");
}

QString BrokenFiles::dir() const
{
    // The trailing slash lets callers append a file name directly, as write does.
    return m_dir.path() + QLatin1Char('/');
}

QString BrokenFiles::write(const QString &fileName, const QByteArray &bytes)
{
    const QString path = dir() + fileName;
    QFile f(path);
    // A short write counts as a failure just as an open error does, and either ends the run.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("BrokenFiles: cannot write %s", qPrintable(path));
    return path;
}

} // namespace testsupport
