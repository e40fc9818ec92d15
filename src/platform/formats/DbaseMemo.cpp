/*
 * Reads and writes the ".dbt" memo files beside dBase tables, in fixed-size blocks addressed by
 * number. The reader loads the file whole, takes its block size from the header, and answers both
 * length and text through span. span recognises a dBase IV memo, with its 8-byte head and stored
 * length, and otherwise reads to the dBase III end mark. The writer appends each memo at the next
 * free block after a header block, and finish stores the count of blocks used.
 */
#include "platform/formats/DbaseMemo.h"

#include "platform/os/ImportFile.h"

#include <QFileInfo>
#include <QtEndian>

namespace formats {

namespace {

constexpr int BlockSize = 512;
constexpr qint64 MaxMemoFileSize = qint64(512) * 1024 * 1024;
const QByteArray Dbase4MemoMark("\xFF\xFF\x08\x00", 4);

QString refused(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Die Memodatei \"%1\" ist nicht lesbar: %2")
        .arg(QFileInfo(fileName).fileName(), reason);
}

} // namespace

DbaseMemoReader::DbaseMemoReader(const QString &fileName) : m_fileName(fileName)
{
    m_bytes = os::readImportFile(fileName, MaxMemoFileSize);
    if (m_bytes.size() < 24)
        throw platform::Error(
            refused(fileName, QStringLiteral("sie ist kürzer als ihr Dateikopf.")));
    // dBase IV names its block size in the header; dBase III leaves it 0 and always uses 512.
    const int named = qFromLittleEndian<quint16>(m_bytes.constData() + 20);
    // A header value that is zero or not a multiple of 64 is ignored, and the default block size
    // applies.
    if (named != 0 && named % 64 == 0)
        m_blockSize = named;
}

// Where the memo of a block starts in the file and how long it is.
DbaseMemoReader::Span DbaseMemoReader::span(quint32 block) const
{
    if (block == 0)
        return {};
    const qint64 start = qint64(block) * m_blockSize;
    if (start >= m_bytes.size())
        throw platform::Error(refused(m_fileName, QStringLiteral("ein Memo verweist auf Block %1, "
                                                                 "die Datei endet vorher.")
                                                      .arg(block)));
    if (m_bytes.mid(start, 4) == Dbase4MemoMark) {
        if (start + 8 > m_bytes.size())
            throw platform::Error(refused(m_fileName, QStringLiteral("sie ist abgeschnitten.")));
        const quint32 length = qFromLittleEndian<quint32>(m_bytes.constData() + start + 4);
        // The stored length counts the 8-byte head. Length 20 gives 12 bytes of text from start +
        // 8.
        if (length < 8 || start + qint64(length) > m_bytes.size())
            throw platform::Error(
                refused(m_fileName, QStringLiteral("die Länge eines Memos reicht über "
                                                   "das Ende der Datei hinaus.")));
        // Some writers end the text with the dBase III mark as well.
        const qsizetype mark =
            QByteArrayView(m_bytes.constData() + start + 8, qsizetype(length) - 8).indexOf('\x1A');
        return {start + 8, mark < 0 ? qint64(length) - 8 : qint64(mark)};
    }
    const qsizetype end = m_bytes.indexOf('\x1A', start);
    return {start, (end < 0 ? m_bytes.size() : end) - start};
}

qint64 DbaseMemoReader::memoLength(quint32 block) const
{
    return span(block).length;
}

QByteArray DbaseMemoReader::memo(quint32 block) const
{
    const Span s = span(block);
    return s.length > 0 ? m_bytes.mid(s.start, s.length) : QByteArray();
}

DbaseMemoWriter::DbaseMemoWriter() : m_bytes(BlockSize, '\0')
{
    qToLittleEndian<quint16>(BlockSize, m_bytes.data() + 20);
}

quint32 DbaseMemoWriter::add(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return 0;
    // Block 0 is the header, so the first memo goes to block 1.
    const quint32 block = quint32(m_bytes.size() / BlockSize);
    QByteArray head = Dbase4MemoMark;
    head.resize(8);
    qToLittleEndian<quint32>(quint32(bytes.size() + 8), head.data() + 4);
    m_bytes += head;
    m_bytes += bytes;
    // Pads to whole blocks. 600 bytes of text plus the 8-byte head take two blocks, and the next
    // memo starts two blocks later.
    m_bytes.resize((m_bytes.size() + BlockSize - 1) / BlockSize * BlockSize, '\0');
    return block;
}

QByteArray DbaseMemoWriter::finish()
{
    // The header's first four bytes hold the number of blocks in use, which is also the next free
    // block.
    qToLittleEndian<quint32>(quint32(m_bytes.size() / BlockSize), m_bytes.data());
    return m_bytes;
}

} // namespace formats
