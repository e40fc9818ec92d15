/*
 * Reads and writes dBase tables through shapelib, with every file kept in a QByteArray instead of
 * on disk. The hook functions below turn shapelib's file calls into reads and writes on that
 * array. OpenTarget hands the array to memOpen for the length of one DBFOpenLL or DBFCreateLL
 * call. DbaseFile reads the file whole and checks its header and descriptors itself before
 * shapelib parses it, then checks shapelib's view against its own. DbaseWriter collects records in
 * memory and returns the finished table, and memo file, from finish().
 */
#include "platform/formats/Dbase.h"

#include "platform/os/ImportFile.h"

#include <QDir>
#include <QFileInfo>
#include <QVariant>

#include <shapefil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace formats {

namespace {

// shapelib reaches its files through hooks; ours keep the file in a QByteArray, so the bytes
// shapelib reads are the ones checked before, and a new table is written to disk as one whole
// file by the caller. The hooks carry no context: the buffer for the next open is handed over
// in this variable for the length of one open or create call.
thread_local QByteArray *openTarget = nullptr;

struct MemFile {
    QByteArray *buf;
    qint64 pos = 0;
};

// SAFile is shapelib's opaque handle; each one here is a MemFile created by memOpen and freed by
// memClose.
MemFile *mem(SAFile f)
{
    return reinterpret_cast<MemFile *>(f);
}

SAFile memOpen(const char *name, const char *access)
{
    const QByteArray n(name);
    // Only the table itself lives here; a code-page side file (".cpg") does not exist.
    if (!openTarget || !n.endsWith(".dbf"))
        return nullptr;
    // Opening for writing starts the buffer empty, as a file opened with "w" would be.
    if (access && access[0] == 'w')
        openTarget->clear();
    return reinterpret_cast<SAFile>(new MemFile{openTarget, 0});
}

SAOffset memRead(void *p, SAOffset size, SAOffset nmemb, SAFile f)
{
    MemFile *m = mem(f);
    if (size == 0 || m->pos >= m->buf->size())
        return 0;
    const qint64 avail = m->buf->size() - m->pos;
    // Only whole items are copied. With size 4, nmemb 10 and 9 bytes left, two items (8 bytes) are
    // returned and one byte stays unread.
    const SAOffset items = std::min<SAOffset>(nmemb, SAOffset(avail) / size);
    std::memcpy(p, m->buf->constData() + m->pos, items * size);
    m->pos += qint64(items * size);
    return items;
}

SAOffset memWrite(void *p, SAOffset size, SAOffset nmemb, SAFile f)
{
    MemFile *m = mem(f);
    const qint64 bytes = qint64(size * nmemb);
    // Writing past the end grows the buffer, and any gap left by an earlier seek beyond the end
    // fills with zero bytes.
    if (m->pos + bytes > m->buf->size())
        m->buf->resize(m->pos + bytes, '\0');
    std::memcpy(m->buf->data() + m->pos, p, size_t(bytes));
    m->pos += bytes;
    return nmemb;
}

SAOffset memSeek(SAFile f, SAOffset offset, int whence)
{
    MemFile *m = mem(f);
    qint64 base = 0;
    if (whence == SEEK_CUR)
        base = m->pos;
    else if (whence == SEEK_END)
        base = m->buf->size();
    const qint64 to = base + qint64(offset);
    // Seeking to a negative position fails; a position past the end is accepted and only takes
    // effect on the next write.
    if (to < 0)
        return SAOffset(-1);
    m->pos = to;
    return 0;
}

SAOffset memTell(SAFile f)
{
    return SAOffset(mem(f)->pos);
}

int memFlush(SAFile)
{
    return 0;
}

int memClose(SAFile f)
{
    delete mem(f);
    return 0;
}

// The buffer is the only file, so there is nothing on disk to remove.
int memRemove(const char *)
{
    return 0;
}

void memError(const char *)
{}

// Numbers are read by us, but shapelib's default would follow the process's locale.
double memAtof(const char *s)
{
    return QByteArray(s).trimmed().toDouble();
}

SAHooks memoryHooks()
{
    SAHooks h{};
    h.FOpen = memOpen;
    h.FRead = memRead;
    h.FWrite = memWrite;
    h.FSeek = memSeek;
    h.FTell = memTell;
    h.FFlush = memFlush;
    h.FClose = memClose;
    h.Remove = memRemove;
    h.Error = memError;
    h.Atof = memAtof;
    return h;
}

// Sets openTarget for one scope and clears it on leaving, even on a throw, so a later open outside
// that scope finds no buffer and fails.
struct OpenTarget {
    explicit OpenTarget(QByteArray *b) { openTarget = b; }
    ~OpenTarget() { openTarget = nullptr; }
};

quint16 le16(const QByteArray &b, qsizetype at)
{
    return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8;
}

quint32 le32(const QByteArray &b, qsizetype at)
{
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

// Version bytes of dBase III and IV tables (with or without memo) and of FoxPro's.
bool knownVersion(quint8 v)
{
    // The low three bits equal to 3 accept, for example, 0x03 and 0x8B (0x8B & 0x07 is 3). The
    // other bytes are compared exactly.
    return (v & 0x07) == 0x03 || v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5;
}

QString refused(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Die Datei \"%1\" ist keine lesbare dBase-Datei: %2")
        .arg(QFileInfo(fileName).fileName(), reason);
}

constexpr int HeaderSize = 32;
constexpr int DescriptorSize = 32;
// Larger files are no participant lists; reading them whole would only exhaust the memory.
constexpr qint64 MaxFileSize = qint64(512) * 1024 * 1024;

} // namespace

os::CodePage codePageOfLanguageDriver(quint8 languageDriver)
{
    switch (languageDriver) {
    case 0x01: return os::CodePage::Ibm437;
    case 0x02:
    case 0x10: return os::CodePage::Ibm850;
    default: return os::CodePage::Windows1252;
    }
}

struct DbaseFile::Shp {
    DBFHandle h = nullptr;
    ~Shp()
    {
        if (h)
            DBFClose(h);
    }
};

DbaseFile::DbaseFile(const QString &fileName) : m_shp(std::make_unique<Shp>()), m_fileName(fileName)
{
    m_bytes = os::readImportFile(fileName, MaxFileSize);
    const qint64 size = m_bytes.size();
    if (size < HeaderSize)
        throw platform::Error(
            refused(fileName, QStringLiteral("sie ist kürzer als der Kopf einer dBase-Datei.")));
    if (!knownVersion(quint8(m_bytes[0])))
        throw platform::Error(
            refused(fileName, QStringLiteral("ihr Dateikopf ist der keiner dBase-Tabelle.")));

    const quint32 records = le32(m_bytes, 4);
    const int headerLength = le16(m_bytes, 8);
    const int recordLength = le16(m_bytes, 10);
    m_languageDriver = quint8(m_bytes[29]);
    m_codePage = codePageOfLanguageDriver(m_languageDriver);
    // A header of 65 bytes is the least that holds the 32-byte header, one descriptor and the end
    // mark.
    if (headerLength < HeaderSize + DescriptorSize + 1)
        throw platform::Error(refused(fileName, QStringLiteral("ihr Dateikopf ist beschädigt.")));
    if (headerLength > size)
        throw platform::Error(
            refused(fileName, QStringLiteral("die Datei ist abgeschnitten, sie endet "
                                             "schon im Dateikopf.")));

    // The field descriptors, up to their end mark, all inside the header.
    int widths = 0;
    // Each pass checks that the descriptor start lies inside the header before reading its first
    // byte, and that the whole descriptor fits before reading the rest.
    for (qsizetype at = HeaderSize;; at += DescriptorSize) {
        if (at >= headerLength)
            throw platform::Error(
                refused(fileName, QStringLiteral("die Feldbeschreibungen reichen über "
                                                 "den Dateikopf hinaus.")));
        if (quint8(m_bytes[at]) == 0x0D)
            break;
        if (at + DescriptorSize > headerLength)
            throw platform::Error(
                refused(fileName, QStringLiteral("die Feldbeschreibungen reichen über "
                                                 "den Dateikopf hinaus.")));
        DbaseField fd;
        const QByteArray raw = m_bytes.mid(at, 11);
        // The name runs to the first NUL, or all 11 bytes when there is none, and is read as
        // Latin-1.
        fd.name =
            QString::fromLatin1(raw.left(raw.indexOf('\0') < 0 ? 11 : raw.indexOf('\0'))).trimmed();
        fd.type = m_bytes[at + 11];
        fd.width = quint8(m_bytes[at + 16]);
        fd.decimals = quint8(m_bytes[at + 17]);
        // A zero width would leave the record layout without that field's bytes, so the file is
        // refused.
        if (fd.width == 0)
            throw platform::Error(
                refused(fileName, QStringLiteral("das Feld \"%1\" hat die Länge 0.").arg(fd.name)));
        widths += fd.width;
        m_fields.append(fd);
    }
    if (m_fields.isEmpty())
        throw platform::Error(refused(fileName, QStringLiteral("sie enthält keine Felder.")));
    // A record is its fields plus one leading byte, which in dBase is the deletion flag. Widths of
    // 10 and 20 need a record length of 31.
    if (widths + 1 != recordLength)
        throw platform::Error(refused(fileName, QStringLiteral("die Feldlängen passen nicht zur "
                                                               "Satzlänge im Dateikopf.")));
    // Counts the whole records that fit after the header. A size of 1000 with a 97-byte header and
    // 30-byte records leaves room for 30; a header naming 31 is refused.
    const qint64 room = (size - headerLength) / recordLength;
    if (qint64(records) > room)
        throw platform::Error(
            refused(fileName, QStringLiteral("der Dateikopf nennt %1 Datensätze, die Datei "
                                             "enthält aber nur %2; sie ist abgeschnitten "
                                             "oder beschädigt.")
                                  .arg(records)
                                  .arg(room)));
    m_recordCount = int(records);

    SAHooks hooks = memoryHooks();
    {
        OpenTarget target(&m_bytes);
        // The name only has to end in ".dbf" for memOpen. Any other file shapelib tries to open
        // gets a null handle, because openTarget is null outside this scope.
        m_shp->h = DBFOpenLL("memory.dbf", "rb", &hooks);
    }
    // shapelib's reading of the header must agree with the one checked above, field count, record
    // count and every width, or the file is refused.
    if (!m_shp->h || DBFGetFieldCount(m_shp->h) != m_fields.size()
        || DBFGetRecordCount(m_shp->h) != m_recordCount)
        throw platform::Error(refused(fileName, QStringLiteral("ihr Dateikopf ist beschädigt.")));
    for (int i = 0; i < m_fields.size(); ++i) {
        int width = 0;
        DBFGetFieldInfo(m_shp->h, i, nullptr, &width, nullptr);
        if (width != m_fields[i].width)
            throw platform::Error(
                refused(fileName, QStringLiteral("ihr Dateikopf ist beschädigt.")));
    }
}

DbaseFile::~DbaseFile() = default;

int DbaseFile::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool DbaseFile::isDeleted(int record) const
{
    return DBFIsRecordDeleted(m_shp->h, record) != 0;
}

QString DbaseFile::text(int record, int field) const
{
    // Memo fields are not text here; their block numbers are read through memo().
    if (field < 0 || field >= m_fields.size() || m_fields[field].type == 'M')
        return QString(); // memo texts live in a side file that is not read
    const char *s = DBFReadStringAttribute(m_shp->h, record, field);
    if (!s)
        throw platform::Error(
            QStringLiteral("Der Datensatz %1 der Datei \"%2\" kann nicht gelesen werden.")
                .arg(record + 1)
                .arg(QFileInfo(m_fileName).fileName()));
    // Blanks are trimmed after decoding with the file's code page.
    return decode(m_codePage, QByteArray(s)).trimmed();
}

QDate DbaseFile::date(int record, int field) const
{
    const QString t = text(record, field);
    if (t.size() != 8)
        return QDate();
    bool ok = true;
    int parts[3];
    const int from[3] = {0, 4, 6}, len[3] = {4, 2, 2};
    // The year comes from characters 0 to 3, the month from 4 and 5, the day from 6 and 7. The
    // loop stops at the first part that is not a number. Numbers that form no calendar date give
    // an invalid QDate.
    for (int i = 0; i < 3 && ok; ++i)
        parts[i] = t.mid(from[i], len[i]).toInt(&ok);
    return ok ? QDate(parts[0], parts[1], parts[2]) : QDate();
}

QString DbaseFile::memo(int record, int field) const
{
    if (field < 0 || field >= m_fields.size() || m_fields[field].type != 'M')
        return QString();
    const char *s = DBFReadStringAttribute(m_shp->h, record, field);
    if (!s)
        throw platform::Error(
            QStringLiteral("Der Datensatz %1 der Datei \"%2\" kann nicht gelesen werden.")
                .arg(record + 1)
                .arg(QFileInfo(m_fileName).fileName()));
    // The field holds a block number padded with blanks. A blank field, or block 0, means no memo.
    const QByteArray ref = QByteArray(s).trimmed();
    if (ref.isEmpty())
        return QString();
    bool ok = false;
    const quint32 block = ref.toUInt(&ok);
    if (!ok)
        throw platform::Error(refused(m_fileName, QStringLiteral("das Memofeld des Datensatzes %1 "
                                                                 "nennt keinen Block.")
                                                      .arg(record + 1)));
    if (block == 0)
        return QString();
    // The memo file is read once, on the first memo asked for, and kept for later calls. The
    // lowercase extension is tried first, then the uppercase one.
    if (!m_memo) {
        const QFileInfo fi(m_fileName);
        QString dbt = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".dbt"));
        if (!QFileInfo::exists(dbt))
            dbt = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".DBT"));
        m_memo = std::make_unique<DbaseMemoReader>(dbt);
    }
    // The length is taken from the memo's span before any bytes are copied, so an oversized memo
    // is refused without a copy.
    if (m_memo->memoLength(block) > MaxMemoBytes)
        throw platform::Error(
            QStringLiteral("Der Datensatz %1 der Datei \"%2\" hat ein Memo von mehr als %3 MB; "
                           "so lange Texte werden nicht eingelesen.")
                .arg(record + 1)
                .arg(QFileInfo(m_fileName).fileName())
                .arg(MaxMemoBytes / (1024 * 1024)));
    return decode(m_codePage, m_memo->memo(block));
}

// ---- writing ----

struct DbaseWriter::Shp {
    QByteArray buf;
    DBFHandle h = nullptr;
    int records = 0;
    ~Shp()
    {
        if (h)
            DBFClose(h);
    }
};

DbaseWriter::DbaseWriter(const QVector<DbaseFieldDef> &fields, quint8 languageDriver)
    : m_shp(std::make_unique<Shp>()), m_fields(fields),
      m_codePage(codePageOfLanguageDriver(languageDriver))
{
    SAHooks hooks = memoryHooks();
    // The language driver is passed to DBFCreateLL in shapelib's "LDID/n" code-page form.
    const QByteArray ldid = "LDID/" + QByteArray::number(languageDriver);
    {
        OpenTarget target(&m_shp->buf);
        m_shp->h = DBFCreateLL("memory.dbf", ldid.constData(), &hooks);
    }
    if (!m_shp->h)
        throw platform::Error(QStringLiteral("Die dBase-Tabelle kann nicht angelegt werden."));
    for (DbaseFieldDef &fd : m_fields) {
        // Dates, logicals and memos get fixed widths of 8, 1 and 10, whatever the definition says.
        // A memo field creates the memo writer on first use.
        if (fd.type == 'D')
            fd.width = 8;
        else if (fd.type == 'L')
            fd.width = 1;
        else if (fd.type == 'M') {
            fd.width = 10;
            if (!m_memoWriter)
                m_memoWriter = std::make_unique<DbaseMemoWriter>();
        }
        const QByteArray name = fd.name.toLatin1();
        if (DBFAddNativeFieldType(m_shp->h, name.constData(), fd.type, fd.width, 0) < 0)
            throw platform::Error(
                QStringLiteral("Das Feld \"%1\" der dBase-Tabelle kann nicht angelegt werden.")
                    .arg(fd.name));
    }
}

DbaseWriter::~DbaseWriter() = default;

int DbaseWriter::recordCount() const
{
    return m_shp->records;
}

bool DbaseWriter::append(const QVector<QVariant> &values, QString *reason)
{
    if (!m_shp->h)
        throw platform::Error(QStringLiteral("Die dBase-Tabelle ist bereits geschlossen."));
    // Every field's bytes first, so that a record is written whole or not at all.
    QVector<QByteArray> cells(m_fields.size());
    // Pass one converts every value and can return false before anything is written. Pass two
    // assigns memo blocks. Pass three writes the cells. So a value that does not fit leaves both
    // the table and the memo file untouched.
    for (int i = 0; i < m_fields.size(); ++i) {
        const DbaseFieldDef &fd = m_fields[i];
        const QVariant v = i < values.size() ? values[i] : QVariant();
        const bool empty = !v.isValid() || v.isNull();
        QByteArray cell;
        switch (fd.type) {
        case 'N':
            if (!empty) {
                bool ok = false;
                const qlonglong n = v.toLongLong(&ok);
                cell = QByteArray::number(n);
                // A number must fit its width as decimal text, sign included. Width 3 holds -12
                // but refuses 1234.
                if (!ok || cell.size() > fd.width) {
                    if (reason)
                        *reason = QStringLiteral("Der Wert %1 passt nicht in das Feld \"%2\".")
                                      .arg(v.toString(), fd.name);
                    return false;
                }
            }
            // Numbers are right-aligned in blanks; an empty value becomes a field of blanks only.
            cell = cell.rightJustified(fd.width, ' ');
            break;
        case 'D':
            cell =
                empty ? QByteArray() : v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
            cell = cell.leftJustified(fd.width, ' ', true);
            break;
        // An empty logical is written as "?".
        case 'L': cell = empty ? QByteArray("?") : QByteArray(v.toBool() ? "T" : "F"); break;
        case 'M':
            // Kept aside until the record is known to fit; its block is filled in below.
            cell = empty ? QByteArray() : encode(m_codePage, v.toString());
            break;
        default:
            cell = encode(m_codePage, empty ? QString() : v.toString()).left(fd.width);
            cell = cell.leftJustified(fd.width, ' ');
            break;
        }
        cells[i] = cell;
    }
    for (int i = 0; i < cells.size(); ++i)
        if (m_fields[i].type == 'M') {
            const quint32 block = m_memoWriter->add(cells[i]);
            // A memo's field gets its block number right-aligned in 10 characters. An empty memo,
            // block 0, gets 10 blanks.
            cells[i] = (block ? QByteArray::number(block) : QByteArray()).rightJustified(10, ' ');
        }
    const int rec = m_shp->records;
    for (int i = 0; i < cells.size(); ++i)
        if (!DBFWriteAttributeDirectly(m_shp->h, rec, i, cells[i].data()))
            throw platform::Error(
                QStringLiteral("Die dBase-Tabelle kann nicht geschrieben werden."));
    ++m_shp->records;
    return true;
}

QByteArray DbaseWriter::finish()
{
    if (!m_shp->h)
        throw platform::Error(QStringLiteral("Die dBase-Tabelle ist bereits geschlossen."));
    const QDate today = QDate::currentDate();
    // shapelib takes the year as years since 1900.
    DBFSetLastModifiedDate(m_shp->h, today.year() - 1900, today.month(), today.day());
    // Closing the handle makes shapelib write the header and the records into buf. After this,
    // append and finish throw.
    DBFClose(m_shp->h);
    m_shp->h = nullptr;
    if (m_shp->buf.size() < HeaderSize)
        throw platform::Error(QStringLiteral("Die dBase-Tabelle kann nicht angelegt werden."));
    if (m_memoWriter) {
        // Byte 0 is set after the close, so the header shapelib wrote carries the memo version
        // byte.
        m_shp->buf[0] = char(0x8B); // dBase IV with a memo file
        m_memoFile = m_memoWriter->finish();
    }
    return m_shp->buf;
}

} // namespace formats
