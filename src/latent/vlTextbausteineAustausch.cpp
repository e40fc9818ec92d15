// The exchange formats of the text modules: the TBS stream, SQLite files, dBase tables with
// their memo file, semicolon text and Excel workbooks. Every import reads and checks its whole
// file before the first row is written, and writes in one transaction.

#include "latent/vlTextbausteine.h"

#include "frame/VLUtils.h"
#include "platform/formats/Dbase.h"
#include "platform/formats/SemicolonText.h"
#include "platform/os/CodePages.h"
#include "platform/os/ImportFile.h"
#include "platform/os/SafeWrite.h"
#include "platform/ui/UiServices.h"
#include "platform/xlsx/Workbook.h"
#include "storage/ForeignDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// Every malformed TBS stream is reported with this one message, whatever the reader found wrong.
const QString kBadTbs = QStringLiteral("Ungültiges Format der Textbausteindatei");
// The stream must open with this text. Written through putText it is pure ASCII of 18 bytes, so it
// goes out as KindString: 0x06, then 0x12, then the 18 characters. TBS_Read compares the decoded
// text with it exactly.
const QByteArray kTbsHead = QByteArrayLiteral("Textbausteine - V1");
// Larger files are no module collections; reading them whole would only exhaust the memory. The
// texts of the other formats are bounded alike.
constexpr qint64 MaxTbsSize = qint64(64) * 1024 * 1024;

// Each value in the stream is preceded by one of these tag bytes. The reader accepts only these
// tags: an integer must carry one of the three integer tags and a text one of the four text tags,
// or the whole file is refused.
enum Kind : quint8 {
    KindEndOfList = 0x00,
    KindList = 0x01,
    KindInt8 = 0x02,
    KindInt16 = 0x03,
    KindInt32 = 0x04,
    KindString = 0x06,
    KindLString = 0x0C,
    KindWString = 0x12,
    KindUtf8String = 0x14,
};

// Uses the smallest of the three integer widths that holds the value, little-endian and signed.
// Examples: 100 gives 0x02 0x64, 300 gives 0x03 0x2C 0x01, and 40000 gives 0x04 followed by four
// bytes.
void putInt(QByteArray &out, int v)
{
    if (v >= -128 && v <= 127) {
        out += char(KindInt8);
        out += char(qint8(v));
    } else if (v >= -32768 && v <= 32767) {
        out += char(KindInt16);
        char b[2];
        qToLittleEndian<qint16>(qint16(v), b);
        out.append(b, 2);
    } else {
        out += char(KindInt32);
        char b[4];
        qToLittleEndian<qint32>(v, b);
        out.append(b, 4);
    }
}

// A four-byte little-endian count with no tag of its own. It is written only directly after the
// tag of one of the long text kinds.
void putLength(QByteArray &out, quint32 n)
{
    char b[4];
    qToLittleEndian<quint32>(n, b);
    out.append(b, 4);
}

// Picks the text encoding from the UTF-8 form. If UTF-8 needs at least two bytes per character,
// the text goes out as UTF-16 code units. Otherwise any byte of 0x80 or more selects UTF-8 with a
// byte count. Pure ASCII under 256 bytes gets a one-byte length, and longer ASCII a four-byte
// length. "Größe", for example, has 5 characters and 7 UTF-8 bytes; since 7 < 10 and it has
// non-ASCII bytes, it is written as KindUtf8String with length 7.
void putText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // An empty text satisfies 0 >= 0, so it is written as KindWString with a count of 0. The count
    // here is in UTF-16 units, not in bytes.
    if (utf8.size() >= 2 * text.size()) {
        out += char(KindWString);
        putLength(out, quint32(text.size()));
        for (const QChar c : text) {
            char b[2];
            qToLittleEndian<quint16>(c.unicode(), b);
            out.append(b, 2);
        }
    } else if (std::any_of(utf8.begin(), utf8.end(), [](char c) { return quint8(c) >= 0x80; })) {
        out += char(KindUtf8String);
        putLength(out, quint32(utf8.size()));
        out += utf8;
    } else if (utf8.size() < 256) {
        out += char(KindString);
        out += char(quint8(utf8.size()));
        out += utf8;
    } else {
        out += char(KindLString);
        putLength(out, quint32(utf8.size()));
        out += utf8;
    }
}

// Reads the stream's values; every length is checked against what is left of the stream, and
// anything unexpected refuses the whole file.
class TbsReader {
public:
    // Keeps only a reference to the bytes, so the array must outlive the reader. In TBS_Read it is
    // the caller's argument.
    explicit TbsReader(const QByteArray &bytes) : m_b(bytes) {}

    // Consumes one tag byte. peek below reads the same byte without advancing, which is how
    // TBS_Read detects the end of the list.
    quint8 kind()
    {
        need(1);
        return quint8(m_b[m_pos++]);
    }
    quint8 peek()
    {
        need(1);
        return quint8(m_b[m_pos]);
    }
    // Sign-extends each width back to int, so putInt's output round-trips. A non-integer tag
    // refuses the stream.
    int integer()
    {
        switch (kind()) {
        case KindInt8: need(1); return qint8(m_b[m_pos++]);
        case KindInt16:
            need(2);
            m_pos += 2;
            return qFromLittleEndian<qint16>(m_b.constData() + m_pos - 2);
        case KindInt32:
            need(4);
            m_pos += 4;
            return qFromLittleEndian<qint32>(m_b.constData() + m_pos - 4);
        default: throw platform::Error(kBadTbs);
        }
    }
    // Decodes whichever text kind the tag announces. Short and long strings are read as
    // Windows-1252, wide strings as little-endian UTF-16 units, and KindUtf8String as UTF-8.
    QString text()
    {
        switch (kind()) {
        case KindString: {
            need(1);
            const int n = quint8(m_b[m_pos++]);
            return os::decode(os::CodePage::Windows1252, bytes(n));
        }
        case KindLString: return os::decode(os::CodePage::Windows1252, bytes(length()));
        case KindWString: {
            // The count is in UTF-16 units, two bytes each. With 10 bytes left, for example, a
            // count of 6 exceeds 5 and is refused before any string is built.
            const qint64 n = length();
            if (n > (m_b.size() - m_pos) / 2)
                throw platform::Error(kBadTbs);
            const QByteArray raw = bytes(2 * n);
            // Left uninitialized because the loop below fills every one of the n positions.
            QString s(qsizetype(n), Qt::Uninitialized);
            for (qint64 i = 0; i < n; ++i)
                s[qsizetype(i)] = QChar(qFromLittleEndian<quint16>(raw.constData() + 2 * i));
            return s;
        }
        case KindUtf8String: return QString::fromUtf8(bytes(length()));
        default: throw platform::Error(kBadTbs);
        }
    }

private:
    // Compares n with what remains instead of computing m_pos + n, so a huge declared length
    // cannot overflow the sum and slip through.
    void need(qint64 n) const
    {
        if (n < 0 || n > m_b.size() - m_pos)
            throw platform::Error(kBadTbs);
    }
    // An unsigned 32-bit count widened to qint64, so it is never negative. Up to 4294967295 can be
    // declared, but bytes() refuses any count larger than what remains.
    qint64 length()
    {
        need(4);
        m_pos += 4;
        return qFromLittleEndian<quint32>(m_b.constData() + m_pos - 4);
    }
    // Checks the length, advances, then copies exactly n bytes from the old position.
    QByteArray bytes(qint64 n)
    {
        need(n);
        m_pos += n;
        return m_b.mid(m_pos - n, n);
    }

    const QByteArray &m_b;
    qint64 m_pos = 0;
};

// Only the file name, without its folder, goes into the message.
QString noModules(const QString &fileName)
{
    return QStringLiteral("Die Datei \"%1\" enthält keine verwendbaren Textbausteine.")
        .arg(QFileInfo(fileName).fileName());
}

// Takes the part after the last dot, upper-cased: "a.Old.tbs" gives "TBS". A name without a dot
// gives an empty suffix, which both the import and the export dispatch send to their last branch,
// SQLite.
QString upperSuffix(const QString &fileName)
{
    return QFileInfo(fileName).suffix().toUpper();
}

// The selection's rows as the exports write them.
struct ExportRow {
    TVLTextbaustein b;
    int Nummer = 0;
    QString Titel;
};

// Reads every row of q from the first one on, leaving the cursor at Eof. A column the result lacks
// reads as empty text or 0, so the same code serves both the own table and foreign SQLite files.
QVector<ExportRow> selectedRows(db::Query &q)
{
    QVector<ExportRow> rows;
    auto text = [&](const char *name) {
        const db::Field *f = q.FindField(QLatin1String(name));
        return f ? f->AsString() : QString();
    };
    auto number = [&](const char *name) {
        const db::Field *f = q.FindField(QLatin1String(name));
        return f ? f->AsInteger() : 0;
    };
    for (q.First(); !q.Eof(); q.Next()) {
        ExportRow r;
        r.b.ID = number("ID");
        // M is only read through FieldByName after FindField has confirmed the column exists.
        // Without it the mark is false.
        r.b.M = q.FindField(QStringLiteral("M")) && q.FieldByName(QStringLiteral("M")).AsBoolean();
        r.b.SammlungID = number("SammlungID");
        r.b.GruppeID = number("GruppeID");
        r.b.Code = text("KZ");
        r.b.Text = text("Text");
        r.b.Format = text("Format");
        r.b.Bereich = text("Fachbereich");
        r.b.Wertung = number("Wertung");
        r.Nummer = number("Nummer");
        r.Titel = text("Titel");
        rows.append(r);
    }
    return rows;
}

// Writes the bytes through os::writeFileSafely. On failure the message is raised with the reported
// reason appended after a blank line, or alone when no reason was given.
void writeWhole(const QString &fileName, const QByteArray &bytes, const QString &message)
{
    QString reason;
    if (!os::writeFileSafely(fileName, bytes, &reason))
        throw platform::Error(reason.isEmpty() ? message
                                               : message + QStringLiteral("\n\n") + reason);
}

} // namespace

// ---- TBS stream ----

QByteArray TBS_Stream(const std::vector<std::unique_ptr<TVLTextbaustein>> &items)
{
    // Layout: the header text, a list tag, six values per module (code, text, area, Wertung,
    // GruppeVon, GruppeBis), an end-of-list tag and the trailer text "ENDE".
    QByteArray out;
    putText(out, QString::fromLatin1(kTbsHead));
    out += char(KindList);
    for (const auto &b : items) {
        // Modules whose area is "*DEL*" are left out of the stream.
        if (b->Bereich == QLatin1String("*DEL*"))
            continue;
        putText(out, b->Code);
        putText(out, b->Text);
        putText(out, b->Bereich);
        putInt(out, b->Wertung);
        putInt(out, b->GruppeVon);
        putInt(out, b->GruppeBis);
    }
    out += char(KindEndOfList);
    putText(out, QStringLiteral("ENDE"));
    return out;
}

std::vector<TVLTextbaustein> TBS_Read(const QByteArray &bytes)
{
    // The whole stream is parsed into memory before anything is returned, so a fault anywhere
    // refuses all of it. An empty or truncated input fails in need() with kBadTbs.
    TbsReader r(bytes);
    if (r.text() != QString::fromLatin1(kTbsHead) || r.kind() != KindList)
        throw platform::Error(kBadTbs);
    std::vector<TVLTextbaustein> items;
    // Each module starts with a text tag, which is never 0x00. Peeking at 0x00 therefore
    // unambiguously ends the list.
    while (r.peek() != KindEndOfList) {
        TVLTextbaustein b;
        b.Code = r.text();
        b.Text = r.text();
        b.Bereich = r.text();
        b.Wertung = r.integer();
        b.GruppeVon = r.integer();
        b.GruppeBis = r.integer();
        items.push_back(b);
    }
    // Consumes the end-of-list tag that peek saw. The trailer must still be a valid text, and any
    // bytes after it are ignored.
    r.kind();
    r.text(); // the trailer, whatever it says
    return items;
}

// Serialises Items in full before writing. On failure the reason from writeFileSafely is dropped
// in favour of the fixed access-rights message, after a beep.
void TVLTextbausteine::TBS_SaveToFile(const QString &aFileName)
{
    ForceFolder(QFileInfo(aFileName).absolutePath());
    QString reason;
    if (!os::writeFileSafely(aFileName, TBS_Stream(Items), &reason)) {
        ui::Ui().beep();
        throw platform::Error(
            QStringLiteral("Die Textbausteindatei konnte nicht gespeichert werden!\r\r"
                           "Vermutlich besitzen Sie nicht die erforderlichen Zugriffsrechte.\r"
                           "Wenden Sie sich an den Administrator."));
    }
}

// ---- imports ----

void TVLTextbausteine::importModules(std::vector<TVLTextbaustein> modules, int aSammlungID,
                                     int aGruppeID, const QString &aFachbereich, bool withMark,
                                     bool withFormat)
{
    // All modules are added inside one transaction that is committed only after the last
    // addByCode. An exception from any module leaves it uncommitted.
    db::Transaction t(*QY.connection());
    for (TVLTextbaustein &m : modules) {
        // addByCode works on the shared ABaustein, so each module is copied there first. A
        // positive collection or group id, or a non-empty area, then replaces the module's own
        // value.
        ABaustein = m;
        if (aSammlungID > 0)
            ABaustein.SammlungID = aSammlungID;
        if (aGruppeID > 0)
            ABaustein.GruppeID = aGruppeID;
        if (!aFachbereich.isEmpty())
            ABaustein.Bereich = aFachbereich;
        addByCode(withMark, withFormat);
    }
    t.commit();
    // Cleared only after a successful commit. If an exception is thrown, ABaustein keeps the
    // module that failed.
    ABaustein.Clear();
}

void TVLTextbausteine::ImportTBS(const QString &aFilename, int aSammlungID, int aGruppeID,
                                 const QString &aFachbereich)
{
    // A missing file is ignored without a message.
    if (!QFileInfo::exists(aFilename))
        return;
    // The file is read whole, bounded by MaxTbsSize, and parsed before the wait cursor and any
    // writing.
    const QByteArray bytes = os::readImportFile(aFilename, MaxTbsSize);
    WaitCursor wait;
    std::vector<TVLTextbaustein> modules = TBS_Read(bytes);
    // The stream carries neither collection, group, mark nor format.
    for (TVLTextbaustein &m : modules) {
        // Keeps just the four values the stream is meant to carry and resets every other field
        // through Clear, including GruppeVon and GruppeBis read from the stream.
        const TVLTextbaustein read = m;
        m.Clear();
        m.Code = read.Code;
        m.Text = read.Text;
        m.Bereich = read.Bereich;
        m.Wertung = read.Wertung;
    }
    // Both flags are passed as true for TBS, while the SQLite and dBase imports pass false for the
    // first and differ in the second.
    importModules(std::move(modules), aSammlungID, aGruppeID, aFachbereich, true, true);
}

bool TVLTextbausteine::ImportSQLite(const QString &aFilename, int aSammlungID, int aGruppeID,
                                    const QString &aFachbereich)
{
    // A missing file counts as nothing to do and returns true. false means only that
    // OpenForeignDatabase refused the file, which makes ImportFileWith return without committing.
    if (!QFileInfo::exists(aFilename))
        return true;
    ForeignFileRules rules;
    rules.maxBytes = MaxTbsSize;
    rules.mayBeEncrypted = true;
    // The file must contain a Textbausteine table with a KZ column. The other columns are optional
    // because selectedRows reads a missing one as empty or 0.
    rules.tables = {{QStringLiteral("Textbausteine"), {QStringLiteral("KZ")}}};
    rules.refusal = noModules(aFilename);
    db::Connection src;
    if (!OpenForeignDatabase(src, aFilename, rules))
        return false;
    std::vector<TVLTextbaustein> modules;
    ForeignRowBound bound(aFilename);
    try {
        // One row more than the file can hold tells a file that yields more.
        db::Query q(&src);
        // If the bound's limit is 1000, for example, up to 1001 rows are asked for. Receiving 1001
        // lets bound.count see that the file has more rows than allowed.
        q.SQLAdd(QStringLiteral("SELECT * FROM Textbausteine LIMIT %1").arg(bound.limit() + 1));
        q.Open();
        bound.count(q.RecordCount());
        for (const ExportRow &r : selectedRows(q))
            modules.push_back(r.b);
        // The mark is not taken over.
        for (TVLTextbaustein &m : modules)
            m.M = false;
    } catch (const db::Error &e) {
        // Any database error while reading the foreign file is turned into the refusal message for
        // this file.
        throw ForeignReadRefusal(e, noModules(aFilename));
    }
    WaitCursor wait;
    // The format column is taken over but the mark is not, which is why withMark is false here.
    importModules(std::move(modules), aSammlungID, aGruppeID, aFachbereich, false, true);
    return true;
}

void TVLTextbausteine::ImportDBF(const QString &aFilename, int aSammlungID, int aGruppeID,
                                 const QString &aFachbereich)
{
    // As with TBS, a missing file is ignored silently. Without a KZ field the file is refused.
    if (!QFileInfo::exists(aFilename))
        return;
    const formats::DbaseFile dbf(aFilename);
    const int kz = dbf.fieldIndex(QStringLiteral("KZ"));
    if (kz < 0)
        throw platform::Error(noModules(aFilename));
    const int sammlung = dbf.fieldIndex(QStringLiteral("SammlungID"));
    const int gruppe = dbf.fieldIndex(QStringLiteral("GruppeID"));
    const int bereich = dbf.fieldIndex(QStringLiteral("Fachbereich"));
    const int text = dbf.fieldIndex(QStringLiteral("Text"));
    // Every field except KZ may be absent. A negative index makes value() return empty text, which
    // toInt turns into 0.
    const int wertung = dbf.fieldIndex(QStringLiteral("Wertung"));
    // Each memo is read on its own, so a file of many records naming one large memo would hold
    // it once per record: what the records bring is bounded as a TBS file is.
    qint64 held = 0;
    // Memo fields are read from the memo file and other fields as text. held adds up the
    // characters, not the bytes, of everything read so far. The message counts records from 1, so
    // the first record is reported as "Datensatz 1".
    auto value = [&](int record, int field) {
        if (field < 0)
            return QString();
        QString v =
            dbf.fields()[field].type == 'M' ? dbf.memo(record, field) : dbf.text(record, field);
        held += v.size();
        if (held > MaxTbsSize)
            throw platform::Error(
                QStringLiteral("Die Texte der Datei \"%1\" sind zusammen länger als %2 MB (beim "
                               "Datensatz %3); so große Textbausteinsammlungen werden nicht "
                               "eingelesen.")
                    .arg(QFileInfo(aFilename).fileName())
                    .arg(MaxTbsSize / (1024 * 1024))
                    .arg(record + 1));
        return v;
    };
    std::vector<TVLTextbaustein> modules;
    for (int rec = 0; rec < dbf.recordCount(); ++rec) {
        // Records marked deleted in the table are skipped.
        if (dbf.isDeleted(rec))
            continue;
        TVLTextbaustein m;
        // The search for an existing module always uses the import's own collection.
        m.SammlungID = aSammlungID > 0 ? aSammlungID : 1;
        // The group comes from the file. A positive aGruppeID passed to importModules replaces it.
        m.GruppeID = value(rec, gruppe).toInt();
        m.Code = value(rec, kz);
        m.Text = value(rec, text);
        m.Bereich = value(rec, bereich);
        m.Wertung = value(rec, wertung).toInt();
        // The file's own collection is used only when the import names none and the file's value
        // is positive. With aSammlungID 0 and a file value of 5 the module gets 5; with a file
        // value of 0 it keeps 1.
        if (sammlung >= 0 && aSammlungID <= 0 && value(rec, sammlung).toInt() > 0)
            m.SammlungID = value(rec, sammlung).toInt();
        modules.push_back(m);
    }
    WaitCursor wait;
    // Passes false for both flags: neither mark nor format is taken from a dBase file.
    importModules(std::move(modules), aSammlungID, aGruppeID, aFachbereich, false, false);
}

void TVLTextbausteine::ImportFileWith(const QString &AFile, int aSammlungID,
                                      const QString &aBereich, bool deleteOwnFirst)
{
    // An area containing "<", such as the "<alle>" choice, means that no area is imposed on the
    // imported modules.
    const QString area = aBereich.contains(QLatin1Char('<')) ? QString() : aBereich;
    ASammlungID = aSammlungID;
    const QString ext = upperSuffix(AFile);
    // Deleting first and importing belong together: a refused file leaves the collection whole.
    db::Transaction t(*QY.connection());
    // DeleteAll runs inside the same transaction as the import. A refused file throws, or returns
    // before the commit, so the deletion is never committed.
    if (deleteOwnFirst)
        DeleteAll(aSammlungID);
    if (ext == QLatin1String("TBS"))
        ImportTBS(AFile, aSammlungID, AGruppeID, area);
    else if (ext == QLatin1String("DBF"))
        ImportDBF(AFile, aSammlungID, AGruppeID, area);
    else if (!ImportSQLite(AFile, aSammlungID, AGruppeID, area))
        return;
    // Only after the commit are the beep given and the collection and area lists rebuilt. The
    // remembered area and Wertung are then reset.
    t.commit();
    ui::Ui().beep();
    SetSammlungen();
    SetFachbereiche();
    ABereich.clear();
    AWertung = 0;
}

// ---- exports ----

int TVLTextbausteine::SelectForExport(int aSammlungID, const QString &aBereich, int aWertung,
                                      bool onlyMarked)
{
    // An empty area or "<alle>", in any case, selects all areas.
    const bool allAreas =
        aBereich.isEmpty() || aBereich.compare(QLatin1String("<alle>"), Qt::CaseInsensitive) == 0;
    QY.SQLClear();
    // "ID IS NOT NULL" holds for every row and gives the statement a WHERE clause, so each
    // optional filter can simply be appended with AND.
    QY.SQLAdd(QStringLiteral("SELECT * FROM Textbausteine WHERE ID IS NOT NULL"));
    if (aSammlungID > 0) {
        QY.SQLAdd(QStringLiteral("AND SammlungID = :SammlungID"));
        QY.ParamByName(QStringLiteral("SammlungID")).SetAsInteger(aSammlungID);
    }
    if (!allAreas) {
        QY.SQLAdd(QStringLiteral("AND Fachbereich = :Fachbereich"));
        QY.ParamByName(QStringLiteral("Fachbereich")).SetAsString(aBereich);
    }
    // A Wertung of 0 or less, a collection id of 0 or less, and onlyMarked false each mean that
    // this filter is not applied.
    if (aWertung > 0) {
        QY.SQLAdd(QStringLiteral("AND Wertung = :Wertung"));
        QY.ParamByName(QStringLiteral("Wertung")).SetAsInteger(aWertung);
    }
    if (onlyMarked) {
        QY.SQLAdd(QStringLiteral("AND M =:Mark"));
        QY.ParamByName(QStringLiteral("Mark")).SetAsBoolean(true);
    }
    QY.SQLAdd(QStringLiteral("ORDER BY Fachbereich,KZ,\"Pos\""));
    QY.Open();
    // QY is left open on the selection because the Export* methods read it through selectedRows.
    return QY.RecordCount();
}

bool TVLTextbausteine::ExportFileWith(const QString &AExportFile, int aSammlungID,
                                      const QString &aBereich, int aWertung, bool onlyMarked)
{
    // Closes QY on every way out of this method, including exceptions thrown by an export.
    struct Closer {
        db::Query &q;
        ~Closer() { q.Close(); }
    } closer{QY};
    // With nothing selected the user gets a message and no file is written.
    if (SelectForExport(aSammlungID, aBereich, aWertung, onlyMarked) == 0) {
        ui::Ui().message(QStringLiteral("Keine Textbausteine für den Export ausgewählt."));
        return false;
    }
    WaitCursor wait;
    const QString ext = upperSuffix(AExportFile);
    // The format is chosen by suffix alone; any suffix not listed below, an empty one included,
    // produces a SQLite file.
    if (ext == QLatin1String("TBS"))
        ExportTBS(AExportFile);
    else if (ext == QLatin1String("XLS") || ext == QLatin1String("XLSX"))
        ExportXLS(AExportFile);
    else if (ext == QLatin1String("TXT") || ext == QLatin1String("CSV"))
        ExportCSV(AExportFile);
    else if (ext == QLatin1String("DBF"))
        ExportDBF(AExportFile);
    else
        ExportSQLite(AExportFile);
    ui::Ui().beep();
    return true;
}

void TVLTextbausteine::ExportTBS(const QString &AExportFile)
{
    // Items is filled from the selection only for the save and emptied again afterwards. Only
    // code, text, area and Wertung are carried, so GruppeVon and GruppeBis keep the values of a
    // new TVLTextbaustein.
    Items.clear();
    for (const ExportRow &r : selectedRows(QY)) {
        auto b = std::make_unique<TVLTextbaustein>();
        b->Code = r.b.Code;
        b->Text = r.b.Text;
        b->Bereich = r.b.Bereich;
        b->Wertung = r.b.Wertung;
        Items.push_back(std::move(b));
    }
    if (!Items.empty())
        TBS_SaveToFile(AExportFile);
    Items.clear();
}

void TVLTextbausteine::ExportSQLite(const QString &AExportFile)
{
    const QString failed = QStringLiteral("Fehler beim Exportieren der Textbausteinsammlung");
    // The rows are read from QY before the database is built. The database is first built in a
    // temporary folder and only copied to the target afterwards, so the target receives the
    // finished file in a single write.
    const QVector<ExportRow> rows = selectedRows(QY);
    QTemporaryDir tmp;
    if (!tmp.isValid())
        throw platform::Error(failed);
    const QString built = tmp.filePath(QStringLiteral("export.db"));
    try {
        db::Connection c;
        c.open(built);
        db::Query q(&c);
        // The ID and M columns are declared but never filled below. ID is SQLite's INTEGER PRIMARY
        // KEY, so each insert receives a new id, and M stays NULL.
        q.SQLAdd(QStringLiteral("CREATE TABLE IF NOT EXISTS \"Textbausteine\" ("));
        q.SQLAdd(QStringLiteral("\"ID\" INTEGER PRIMARY KEY"));
        q.SQLAdd(QStringLiteral(", \"M\" BOOLEAN"));
        q.SQLAdd(QStringLiteral(", \"SammlungID\" INTEGER"));
        q.SQLAdd(QStringLiteral(", \"GruppeID\" INTEGER"));
        q.SQLAdd(QStringLiteral(", \"Nummer\" INTEGER"));
        q.SQLAdd(QStringLiteral(", \"Fachbereich\" VARCHAR(100)"));
        q.SQLAdd(QStringLiteral(", \"Text\" TEXT"));
        q.SQLAdd(QStringLiteral(", \"KZ\" VARCHAR(40)"));
        q.SQLAdd(QStringLiteral(", \"Format\" VARCHAR(8)"));
        q.SQLAdd(QStringLiteral(", \"Wertung\" INTEGER"));
        q.SQLAdd(QStringLiteral(")"));
        q.ExecSQL();
        // All inserts are committed together.
        db::Transaction t(c);
        for (const ExportRow &r : rows) {
            q.SQLClear();
            q.SQLAdd(QStringLiteral("INSERT INTO Textbausteine ("));
            q.SQLAdd(QStringLiteral(
                "SammlungID, GruppeID, Nummer, KZ, Text, Format, Fachbereich, Wertung"));
            q.SQLAdd(QStringLiteral(") VALUES ("));
            q.SQLAdd(QStringLiteral(
                ":SammlungID, :GruppeID, :Nummer, :KZ, :Text, :Format, :Fachbereich, :Wertung"));
            q.SQLAdd(QStringLiteral(")"));
            q.ParamByName(QStringLiteral("SammlungID")).SetAsInteger(r.b.SammlungID);
            q.ParamByName(QStringLiteral("GruppeID")).SetAsInteger(r.b.GruppeID);
            q.ParamByName(QStringLiteral("Nummer")).SetAsInteger(r.Nummer);
            q.ParamByName(QStringLiteral("KZ")).SetAsString(r.b.Code);
            q.ParamByName(QStringLiteral("Text")).SetAsString(r.b.Text);
            q.ParamByName(QStringLiteral("Format")).SetAsString(r.b.Format);
            q.ParamByName(QStringLiteral("Fachbereich")).SetAsString(r.b.Bereich);
            q.ParamByName(QStringLiteral("Wertung")).SetAsInteger(r.b.Wertung);
            q.ExecSQL();
        }
        t.commit();
        // The connection is closed before the database file is read back below.
        q.Close();
        c.close();
    } catch (const db::Error &) {
        ui::Ui().beep();
        throw platform::Error(failed);
    }
    QFile f(built);
    if (!f.open(QIODevice::ReadOnly))
        throw platform::Error(failed);
    writeWhole(AExportFile, f.readAll(), failed);
}

void TVLTextbausteine::ExportDBF(const QString &AExportFile)
{
    const QString failed = QStringLiteral("Fehler beim Anlegen der DBF-Datei");
    const QVector<ExportRow> rows = selectedRows(QY);
    QByteArray table, memo;
    try {
        // Each field is given as name, dBase type and width. The area field's name is cut to
        // "FACHBEREIC" because dBase field names hold at most ten characters. The text goes into a
        // memo field.
        formats::DbaseWriter w({{QStringLiteral("M"), 'L', 1},
                                {QStringLiteral("SAMMLUNG"), 'N', 9},
                                {QStringLiteral("GRUPPE"), 'N', 9},
                                {QStringLiteral("NUMMER"), 'N', 9},
                                {QStringLiteral("FACHBEREIC"), 'C', 100},
                                {QStringLiteral("KZ"), 'C', 20},
                                {QStringLiteral("WERTUNG"), 'N', 9},
                                {QStringLiteral("TITEL"), 'C', 200},
                                {QStringLiteral("TEXT"), 'M', 10}},
                               0x10);
        // A record whose values do not fit is left out, as a record that cannot be posted.
        for (const ExportRow &r : rows)
            w.append({r.b.M, r.b.SammlungID, r.b.GruppeID, r.Nummer, r.b.Bereich, r.b.Code,
                      r.b.Wertung, r.Titel, r.b.Text});
        // The table and its memo file are built completely in memory before anything is written.
        table = w.finish();
        memo = w.memoFile();
    } catch (const platform::Error &) {
        throw platform::Error(failed);
    }
    const QFileInfo fi(AExportFile);
    // The memo file is written next to the table under the same base name with ".dbt", and before
    // the table. If it cannot be written, the table is not written either.
    writeWhole(fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".dbt")), memo, failed);
    writeWhole(AExportFile, table, failed);
}

void TVLTextbausteine::ExportCSV(const QString &AExportFile)
{
    // The first record holds the column heads. The third column, headed "Gruppe", holds the
    // module's area.
    formats::SemicolonWriter all(formats::SemicolonWriter::Texts::SeparatorAsComma);
    for (const char *head : {"Kürzel", "Text", "Gruppe", "Wertung"})
        all.text(QString::fromUtf8(head));
    all.endRecord();
    for (const ExportRow &r : selectedRows(QY)) {
        all.text(r.b.Code);
        all.text(r.b.Text);
        all.text(r.b.Bereich);
        all.number(r.b.Wertung);
        all.endRecord();
    }
    // The whole text is encoded as Windows-1252 and written in a single write.
    writeWhole(AExportFile, os::encode(os::CodePage::Windows1252, all.result()),
               QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.")
                   .arg(QFileInfo(AExportFile).fileName()));
}

void TVLTextbausteine::ExportXLS(const QString &AExportFile)
{
    // The first row holds the heads, and rows are counted from 0, so the modules start in row 1.
    xlsx::SheetWriter w(QStringLiteral("Textbausteine"));
    const QStringList heads = {QStringLiteral("KZ"), QStringLiteral("Text"),
                               QStringLiteral("Fachbereich"), QStringLiteral("Wertung")};
    for (int c = 0; c < heads.size(); ++c)
        w.text(0, c, heads[c]);
    // 100 pixels for code and text, 80 for the rest, in Excel's character units.
    w.columnWidth(0, 13.57);
    w.columnWidth(1, 13.57);
    int row = 1;
    for (const ExportRow &r : selectedRows(QY)) {
        w.text(row, 0, r.b.Code);
        w.text(row, 1, r.b.Text);
        w.text(row, 2, r.b.Bereich);
        // The Wertung goes into the sheet as text, not as a number.
        w.text(row, 3, QString::number(r.b.Wertung));
        ++row;
    }
    w.save(AExportFile);
}
