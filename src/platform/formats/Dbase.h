#pragma once
// dBase IV tables over shapelib's DBF functions. A file a user picks is hostile until checked:
// DbaseFile reads it whole, checks the header (its length, the field descriptors, the record
// length and the record count against the size of the file) before shapelib sees a byte of it,
// and refuses a file that fails with a German message naming the fault. Text is decoded by the
// file's language-driver byte; 'D' fields become dates; deleted records are marked.
// DbaseWriter builds a new table in memory, so that the caller writes it as one whole file.

#include "platform/Error.h"
#include "platform/formats/DbaseMemo.h"
#include "platform/os/CodePages.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace formats {

// The code page of a language-driver byte (byte 29 of the header): 0x01 IBM437; 0x02 and 0x10
// IBM850; 0x03, 0x57 and every byte not known here windows-1252.
os::CodePage codePageOfLanguageDriver(quint8 languageDriver);

struct DbaseField {
    QString name;    // as stored (up to 11 characters)
    char type = 'C'; // 'C' character, 'N' number, 'F' float, 'D' date, 'L' logical, 'M' memo ...
    int width = 0;
    int decimals = 0;
};

class DbaseFile {
public:
    // No text a program keeps in a memo comes near this; a longer one is refused before it is
    // copied out of the memo file.
    static constexpr qint64 MaxMemoBytes = qint64(64) * 1024 * 1024;

    // Reads and checks the file; throws platform::Error with a German message (naming the file)
    // when it cannot be read or is no sound dBase table.
    explicit DbaseFile(const QString &fileName);
    ~DbaseFile();
    DbaseFile(const DbaseFile &) = delete;
    DbaseFile &operator=(const DbaseFile &) = delete;

    quint8 languageDriver() const { return m_languageDriver; }
    os::CodePage codePage() const { return m_codePage; }
    const QVector<DbaseField> &fields() const { return m_fields; }
    // The field of that name, compared without regard to case; -1 when there is none.
    int fieldIndex(const QString &name) const;
    // All records, deleted ones included.
    int recordCount() const { return m_recordCount; }
    bool isDeleted(int record) const;

    // The field's text, decoded and without leading and trailing blanks. A record that cannot
    // be read throws platform::Error.
    QString text(int record, int field) const;
    // A 'D' field ("YYYYMMDD") as a date; invalid when empty or no date.
    QDate date(int record, int field) const;
    // An 'M' field's text from the memo file beside the table (same name, ".dbt"), decoded;
    // empty when the field names no block. A missing memo file, a block outside it or a memo
    // longer than MaxMemoBytes throws platform::Error naming the record.
    QString memo(int record, int field) const;

private:
    struct Shp;
    mutable std::unique_ptr<DbaseMemoReader> m_memo;
    QByteArray m_bytes;
    std::unique_ptr<Shp> m_shp;
    QVector<DbaseField> m_fields;
    QString m_fileName;
    int m_recordCount = 0;
    quint8 m_languageDriver = 0;
    os::CodePage m_codePage = os::CodePage::Windows1252;
};

// A field of a new table. Character fields are cut to their width after conversion into the
// code page; number fields hold whole numbers.
struct DbaseFieldDef {
    QString name;    // up to 10 ASCII characters
    char type = 'C'; // 'C', 'N' (whole numbers), 'D', 'L' or 'M' (text in the memo file)
    int width = 0;
};

class DbaseWriter {
public:
    DbaseWriter(const QVector<DbaseFieldDef> &fields, quint8 languageDriver);
    ~DbaseWriter();
    DbaseWriter(const DbaseWriter &) = delete;
    DbaseWriter &operator=(const DbaseWriter &) = delete;

    // One record; values in the order of the fields (QString for 'C', a whole number for 'N',
    // QDate for 'D', bool for 'L', QString for 'M'; a missing or null value leaves the field empty). False, with
    // *reason in German, when a value does not fit its field: the record is then not written.
    bool append(const QVector<QVariant> &values, QString *reason = nullptr);
    int recordCount() const;
    // The whole file, header with the record count and today's date included. Throws
    // platform::Error when the table could not be built.
    QByteArray finish();
    // The memo file (".dbt") to write beside the table; empty when no field is a memo. Valid
    // after finish().
    QByteArray memoFile() const { return m_memoFile; }

private:
    struct Shp;
    std::unique_ptr<Shp> m_shp;
    std::unique_ptr<DbaseMemoWriter> m_memoWriter;
    QByteArray m_memoFile;
    QVector<DbaseFieldDef> m_fields;
    os::CodePage m_codePage;
};

} // namespace formats
