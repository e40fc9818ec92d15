/*
 * Builds test archives and inspects folders for the extraction tests. writeZip lets libzip write
 * stored entries with names and flags exactly as given, while writeZerosZip assembles a ZIP byte
 * by byte, pairing a hand-made deflate stream from deflatedZeros with a CRC from crcOfZeros and
 * little-endian fields from put16, put32 and put64. snapshot and hashedSnapshot list a folder's
 * whole tree in sorted order, so that two listings compare equal only if nothing changed.
 * stagingFolders, markAsStaging and StagingAtWork find, recreate and occupy the staging folders
 * that an extraction makes.
 */
#include "support/ZipFiles.h"

#include "platform/archive/Zip.h"

#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

QString writeZip(const QString &path, const QVector<ZipItem> &items, const QByteArray &comment)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        qFatal("cannot create %s", qPrintable(path));
    for (const ZipItem &it : items) {
        // With freep 0 libzip does not free the buffer and reads it only at zip_close, so each
        // content must live until then, which the caller's items do.
        zip_source_t *src =
            zip_source_buffer(z, it.content.constData(), zip_uint64_t(it.content.size()), 0);
        const zip_int64_t idx = zip_file_add(z, it.name.constData(), src,
                                             it.utf8Flag ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW);
        if (idx < 0)
            qFatal("cannot add %s", it.name.constData());
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
        // A symlink is marked by the Unix file type in the upper 16 bits of the external
        // attributes; the entry's content is what readers take as the link target.
        if (it.symlink)
            zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    if (!comment.isEmpty())
        zip_set_archive_comment(z, comment.constData(), zip_uint16_t(comment.size()));
    // qFatal ends the process, so any failure here stops the whole test binary rather than a
    // single test.
    if (zip_close(z) != 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

namespace {

// Bits in deflate's order: fields from their lowest bit, Huffman codes from their highest.
class BitWriter {
public:
    // Writes count bits of value from the lowest up, the order deflate uses for header fields and
    // extra bits.
    void bits(quint32 value, int count)
    {
        for (int i = 0; i < count; ++i)
            bit((value >> i) & 1);
    }
    // Writes length bits of value from the highest down, as Huffman codes are packed; e.g. code(2,
    // 2) emits 1 and then 0.
    void code(quint32 value, int length)
    {
        for (int i = length - 1; i >= 0; --i)
            bit((value >> i) & 1);
    }
    // Many zero bits at once: whole bytes appended as they are.
    void zeros(quint64 count)
    {
        // Single bits first until the current byte is full, so that the whole bytes appended next
        // land on a byte boundary; since bits fill each byte from its low end, eight zero bits are
        // just '\0'. E.g. 3 bits used and count 21: 5 bits close the byte, then 2 whole zero
        // bytes, and 0 bits remain.
        while (count > 0 && m_used != 0) {
            bit(0);
            --count;
        }
        m_out.append(qsizetype(count / 8), '\0');
        for (quint64 i = 0; i < count % 8; ++i)
            bit(0);
    }
    QByteArray finish()
    {
        // A partly filled last byte goes out with its unused high bits zero.
        if (m_used != 0)
            m_out.append(char(m_byte));
        m_used = 0;
        m_byte = 0;
        return m_out;
    }

private:
    void bit(quint32 b)
    {
        // Bit positions fill from 0 upwards; m_used counts the bits already in m_byte and is below
        // 8 between calls.
        m_byte |= quint8(b << m_used);
        if (++m_used == 8) {
            m_out.append(char(m_byte));
            m_byte = 0;
            m_used = 0;
        }
    }
    QByteArray m_out;
    quint8 m_byte = 0;
    int m_used = 0;
};

// One final dynamic block over three symbols: a run of 258 (code "0", distance code "0"), the
// literal zero ("10") and the end ("11"). Code lengths go by the code-length alphabet 18 ("0",
// a run of zero lengths), 1 ("10") and 2 ("11").
QByteArray deflatedZeros(quint64 count)
{
    BitWriter w;
    w.bits(1, 1);  // last block
    w.bits(2, 2);  // dynamic Huffman codes
    w.bits(29, 5); // 286 literal and length codes
    w.bits(0, 5);  // 1 distance code
    w.bits(14, 4); // 18 code-length code lengths
    // in deflate's order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1
    for (int length : {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2})
        w.bits(quint32(length), 3);
    // Code-length symbol 18 repeats a zero length 11 to 138 times, its 7 extra bits holding n -
    // 11, so 138 and 117 together cover the 255 unused literals 1 to 255.
    const auto zeroLengths = [&w](int n) {
        w.code(0, 1);
        w.bits(quint32(n - 11), 7);
    };
    // Canonical codes follow from the lengths above: the one length-1 symbol, 18, gets "0", then 1
    // and 2 get "10" and "11", so code(3, 2) writes a length of 2 and code(2, 2) a length of 1.
    w.code(3, 2); // literal 0: length 2
    zeroLengths(138);
    zeroLengths(117); // literals 1 to 255 unused
    w.code(3, 2);     // end of block: length 2
    zeroLengths(28);  // lengths 3 to 257 unused
    w.code(2, 2);     // length 258: length 1
    w.code(2, 2);     // distance 1: length 1
    // With these lengths, literal 0 is "10", end of block "11", length 258 "0" and distance 1 "0";
    // for count 0 only the end code is written, which unpacks to nothing.
    if (count > 0) {
        w.code(2, 2); // one zero to repeat
        // The first zero must be a literal because a copy at distance 1 needs one byte before it;
        // the rest is cut into runs of 258 and single literals. E.g. count 600: 1 literal, 599 /
        // 258 = 2 runs written as 4 zero bits, then 599 % 258 = 83 more literals.
        const quint64 runs = (count - 1) / 258;
        // Each run is the length code "0" and the distance code "0", with no extra bits, since
        // neither length 258 nor distance 1 has any.
        w.zeros(2 * runs);
        for (quint64 i = 0; i < (count - 1) % 258; ++i)
            w.code(2, 2);
    }
    w.code(3, 2);
    return w.finish();
}

// CRC-32 of count zero bytes, by squaring the register's step over a zero bit (as zlib combines
// checksums): gigabytes in microseconds.
quint32 gf2Times(const quint32 *matrix, quint32 vector)
{
    // Multiplies a 32 by 32 matrix over GF(2), one word per column, by vector: the XOR of the
    // columns whose bit is set in vector.
    quint32 sum = 0;
    for (int i = 0; vector; vector >>= 1, ++i)
        if (vector & 1)
            sum ^= matrix[i];
    return sum;
}

void gf2Square(quint32 *square, const quint32 *matrix)
{
    // Applying matrix to each of its own columns gives the operator for two of its steps.
    for (int i = 0; i < 32; ++i)
        square[i] = gf2Times(matrix, matrix[i]);
}

quint32 crcOfZeros(quint64 count)
{
    quint32 odd[32];
    quint32 even[32];
    // The operator for one zero bit: the reflected CRC-32 polynomial for the lowest bit, and a
    // shift right by one for the others.
    odd[0] = 0xEDB88320u;
    for (int i = 1; i < 32; ++i)
        odd[i] = 1u << (i - 1);
    gf2Square(even, odd); // two zero bits
    gf2Square(odd, even); // four
    // CRC-32 starts its register at all ones and complements the result, so count 0 returns 0, the
    // CRC of no data.
    quint32 reg = 0xFFFFFFFFu;
    // Walks count's bits from the lowest while the operator doubles in size on each step (1, 2, 4
    // … bytes), alternating between the two arrays; e.g. count 3 applies the one-byte operator and
    // then the two-byte one.
    while (count) {
        gf2Square(even, odd); // first a byte, then each square doubles
        if (count & 1)
            reg = gf2Times(even, reg);
        count >>= 1;
        if (!count)
            break;
        gf2Square(odd, even);
        if (count & 1)
            reg = gf2Times(odd, reg);
        count >>= 1;
    }
    return ~reg;
}

void put16(QByteArray &b, quint32 v)
{
    // ZIP fields are little-endian, low byte first.
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void put64(QByteArray &b, quint64 v)
{
    put32(b, quint32(v & 0xFFFFFFFFu));
    put32(b, quint32(v >> 32));
}

} // namespace

QString writeZerosZip(const QString &path, const QVector<ZeroEntry> &entries,
                      const QByteArray &comment)
{
    // Local headers and data go into archive, while the matching central records collect in
    // directory, which is appended once all offsets are known.
    QByteArray archive;
    QByteArray directory;
    for (const ZeroEntry &e : entries) {
        const QByteArray data = deflatedZeros(e.unpacked);
        const quint32 crc = crcOfZeros(std::min(e.declared, e.unpacked));
        // From 0xFFFFFFFF on, a size no longer fits a 32-bit field, which then holds 0xFFFFFFFF
        // and sends readers to the ZIP64 extra field.
        const bool zip64 = e.declared >= 0xFFFFFFFFu;
        QByteArray extra;
        if (zip64) {
            // ZIP64 extra field: id 1 and 16 bytes of data, the uncompressed size and then the
            // compressed size.
            put16(extra, 0x0001);
            put16(extra, 16);
            put64(extra, e.declared);
            put64(extra, quint64(data.size()));
        }
        const quint32 unpacked = zip64 ? 0xFFFFFFFFu : quint32(e.declared);
        const quint32 packed = zip64 ? 0xFFFFFFFFu : quint32(data.size());
        // Version 4.5 is needed for ZIP64, 2.0 for deflate.
        const quint32 version = zip64 ? 45 : 20;
        const quint32 offset = quint32(archive.size());
        // the local header, then the same fields in the central directory
        put32(archive, 0x04034b50);
        put16(archive, version);
        put16(archive, 0);      // flags
        put16(archive, 8);      // deflate
        put16(archive, 0);      // time
        put16(archive, 0x0021); // 1 January 1980
        put32(archive, crc);
        put32(archive, packed);
        put32(archive, unpacked);
        put16(archive, quint32(e.name.size()));
        put16(archive, quint32(extra.size()));
        archive += e.name + extra + data;

        put32(directory, 0x02014b50);
        put16(directory, version); // made by: MS-DOS
        put16(directory, version);
        put16(directory, 0);
        put16(directory, 8);
        put16(directory, 0);
        put16(directory, 0x0021);
        put32(directory, crc);
        put32(directory, packed);
        put32(directory, unpacked);
        put16(directory, quint32(e.name.size()));
        put16(directory, quint32(extra.size()));
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += e.name + extra;
    }
    const quint32 directoryAt = quint32(archive.size());
    archive += directory;
    // End of central directory: this disk and the directory's disk, both 0, the entry counts on
    // this disk and in all, the directory's size and offset, and the comment length.
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, quint32(entries.size()));
    put16(archive, quint32(entries.size()));
    put32(archive, quint32(directory.size()));
    put32(archive, directoryAt);
    put16(archive, quint32(comment.size()));
    archive += comment;
    // Written with QFile and not libzip, so that the headers can carry sizes that differ from the
    // data.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(archive) != archive.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList snapshot(const QString &folder)
{
    QStringList out;
    // Hidden and system entries are included, so that files left behind with a leading dot still
    // show.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        // An entry that cannot be opened for reading is listed with empty content.
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        out << p + QLatin1Char('=') + QString::fromLatin1(bytes.toHex());
    }
    // Sorted because QDirIterator gives no fixed order, so that equal trees give equal lists.
    out.sort();
    return out;
}

QStringList hashedSnapshot(const QString &folder)
{
    QStringList out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QFile f(p);
        // Folders and unreadable files keep the hash of no data and are still listed by their
        // path.
        if (!it.fileInfo().isDir() && f.open(QIODevice::ReadOnly))
            hash.addData(&f);
        // Relative paths let the listings of two different folders be compared.
        out << root.relativeFilePath(p) + QLatin1Char('=')
                   + QString::fromLatin1(hash.result().toHex());
    }
    out.sort();
    return out;
}

QStringList stagingFolders(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    // Only the folder's own entries are checked, not those in its subfolders.
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (name.startsWith(QLatin1String(".pisto-entpacken-"), Qt::CaseInsensitive))
            found << dir.absoluteFilePath(name);
    return found;
}

QStringList markAsStaging(const QString &folder)
{
    QTemporaryDir work;
    // A one-entry archive is enough to make the extraction create its staging folder.
    const QString zipFile = writeZip(work.filePath(QStringLiteral("m.zip")), {{"x.txt", "x"}});
    QDir().mkpath(folder);
    QStringList copied;
    archive::Callbacks cb;
    // Called once the extraction has staged; the staging folder is the one that holds the path it
    // gets. QFile::copy does not overwrite, so a name already present in folder is not counted.
    // The throw then stops the extraction.
    cb.staged = [&](const QString &stage) {
        const QDir staging(QFileInfo(stage).absolutePath());
        for (const QString &name : staging.entryList(QDir::Files | QDir::Hidden))
            if (QFile::copy(staging.filePath(name), folder + QLatin1Char('/') + name))
                copied << name;
        throw archive::Error(archive::Error::Cancelled, QStringLiteral("kopiert"));
    };
    // The Cancelled error thrown above ends extractAll; it and any other archive::Error are
    // swallowed, so the result is only the list of copied names.
    try {
        archive::ZipReader(zipFile).extractAll(work.filePath(QStringLiteral("Ziel")), cb);
    } catch (const archive::Error &) {
        // stopped on purpose once the marks were copied
    }
    return copied;
}

StagingAtWork::StagingAtWork(const QString &stagingFolder)
{
    const QDir dir(stagingFolder);
    // Symlinks are left out, so that locks are taken only on files in the folder itself.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const int fd =
            ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A flock lock belongs to the open file and lasts until the descriptor is closed; with
        // LOCK_NB a file that another process already locks is skipped instead of waited on.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            m_fds << fd;
        else
            ::close(fd);
    }
}

// Closing each descriptor drops its lock; clearing the list makes a later call, such as the
// destructor's, do nothing.
void StagingAtWork::release()
{
    for (int fd : std::as_const(m_fds))
        ::close(fd);
    m_fds.clear();
}

} // namespace testsupport
