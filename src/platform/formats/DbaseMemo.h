#pragma once
// Memo files (".dbt") beside dBase tables. A memo field holds the number of the block where its
// text starts. dBase III writes the text up to an end mark 1A hex in blocks of 512 bytes; dBase
// IV starts each text with FF FF 08 00 and its length, in blocks of the size its header names.
// A block number or a length that points past the end of the file is refused, never followed.

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

namespace formats {

class DbaseMemoReader {
public:
    // Reads the whole memo file; throws platform::Error (German, naming the file) when it
    // cannot be read or its header is not sound.
    explicit DbaseMemoReader(const QString &fileName);
    // The bytes of the memo starting at that block; empty for block 0. Throws platform::Error
    // when the block or the memo's length lies outside the file.
    QByteArray memo(quint32 block) const;
    // The length in bytes of that memo, found as memo() finds it but without copying it; 0 for
    // block 0. Throws as memo() does.
    qint64 memoLength(quint32 block) const;
    int blockSize() const { return m_blockSize; }

private:
    struct Span {
        qint64 start = 0;
        qint64 length = 0;
    };
    Span span(quint32 block) const;

    QString m_fileName;
    QByteArray m_bytes;
    int m_blockSize = 512;
};

// Builds a dBase IV memo file in memory, block size 512.
class DbaseMemoWriter {
public:
    DbaseMemoWriter();
    // Adds one memo; the block number for the table's field (0 for empty bytes, no memo).
    quint32 add(const QByteArray &bytes);
    QByteArray finish();

private:
    QByteArray m_bytes;
};

} // namespace formats
