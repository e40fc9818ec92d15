/*
 * Packs a statement's current row into one byte array and reads single columns back from it. The
 * array starts with a table of per-column offsets and then holds a tag byte and the raw value for
 * each column. read and patch build such rows. stored, value, isNull and isTrue find a column
 * through its offset and convert it to its field's type only when asked. setColumns must run
 * before any of these, since the column count, the column types and the columns to check all come
 * from it.
 */
#include "platform/db/RowCodec.h"

#include "platform/db/PackedRow.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace db {

// The layout of a packed row is described in PackedRow.h.

namespace {

using packed::offsetOf;
using packed::OffsetSize;

// Must match what pack writes, because patch sizes its result from this: the tag plus 8 bytes for
// a number, the tag plus the byte count for a text or blob, and the tag alone for NULL.
qsizetype packedSize(const ColumnValue &v)
{
    switch (v.type) {
    case ColumnValue::Integer:
    case ColumnValue::Float: return 1 + 8;
    case ColumnValue::Text:
    case ColumnValue::Blob: return 1 + v.bytes;
    case ColumnValue::Null: break;
    }
    return 1;
}

char *pack(char *p, const ColumnValue &v)
{
    *p++ = v.type;
    switch (v.type) {
    case ColumnValue::Integer:
        std::memcpy(p, &v.integer, sizeof v.integer);
        return p + sizeof v.integer;
    case ColumnValue::Float: std::memcpy(p, &v.real, sizeof v.real); return p + sizeof v.real;
    case ColumnValue::Text:
    case ColumnValue::Blob:
        // A zero-length text or blob writes only its tag.
        if (v.bytes > 0)
            std::memcpy(p, v.data, size_t(v.bytes));
        return p + v.bytes;
    case ColumnValue::Null: break;
    }
    return p;
}

void setOffset(char *base, int col, const char *p)
{
    // Offsets count from the start of the packed row, header included, as 32-bit values. Slot
    // ncols holds the end, so a column's length is the next offset minus its own.
    const quint32 off = quint32(p - base);
    std::memcpy(base + col * OffsetSize, &off, sizeof off);
}

// The conversions of values stored in another storage class than the field's own.
QVariant fromOtherClass(const QVariant &raw, FieldType type)
{
    switch (type) {
    case FieldType::Boolean:
        // After trimming and upper-casing, "1", "TRUE", "T" and "J" read true and any other text
        // reads false; a number reads true when it is not zero.
        if (raw.typeId() == QMetaType::QString) {
            const QString s = raw.toString().trimmed().toUpper();
            return QVariant(s == u"1" || s == u"TRUE" || s == u"T" || s == u"J");
        }
        return QVariant(raw.toDouble() != 0.0);
    case FieldType::AutoInc:
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Word:
    case FieldType::Smallint:
        // A float rounds half away from zero (2.5 gives 3). Anything else must read as a
        // whole-number text, so "2.5" or "abc" becomes an invalid QVariant, that is NULL.
        if (raw.typeId() == QMetaType::Double)
            return QVariant(qint64(std::llround(raw.toDouble())));
        {
            bool ok = false;
            const qint64 v = raw.toString().trimmed().toLongLong(&ok);
            return ok ? QVariant(v) : QVariant();
        }
    case FieldType::Float:
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime: {
        bool ok = false;
        const double v = raw.toString().trimmed().toDouble(&ok);
        return ok ? QVariant(v) : QVariant();
    }
    case FieldType::String:
    case FieldType::Memo:
        // A float shows as a Float field's display text, and a blob's bytes are taken as UTF-8.
        if (raw.typeId() == QMetaType::Double)
            return QVariant(Field::displayText(raw, FieldType::Float));
        if (raw.typeId() == QMetaType::QByteArray)
            return QVariant(QString::fromUtf8(raw.toByteArray()));
        return QVariant(raw.toString());
    case FieldType::Blob:
        if (raw.typeId() == QMetaType::QByteArray)
            return raw;
        return QVariant(raw.toString().toUtf8());
    }
    return raw;
}

} // namespace

void RowCodec::setColumns(const QVector<FieldDef> &columns)
{
    // m_checked is rebuilt in ascending column order, which the binary search in nextToCheck
    // relies on. A required column with no range gets min 1 and max 0, so no stored number passes
    // its range test.
    m_types.resize(columns.size());
    m_checked.clear();
    for (int c = 0; c < columns.size(); ++c) {
        m_types[c] = columns[c].type;
        const std::optional<ValueRange> range = valueRange(columns[c].type);
        if (range || columns[c].required)
            m_checked.push_back(
                {c, columns[c].required, range ? range->min : 1, range ? range->max : 0});
    }
}

int RowCodec::nextToCheck(const QByteArray &packed, const std::vector<char> &isSet, int from) const
{
    const char *const base = packed.constData();
    // Binary search for the first checked column at or after from.
    const auto it = std::lower_bound(m_checked.cbegin(), m_checked.cend(), from,
                                     [](const Checked &k, int c) { return k.col < c; });
    for (auto k = it; k != m_checked.cend(); ++k) {
        const int c = k->col;
        // isSet may be shorter than the row; columns beyond its end count as unset.
        if (c < int(isSet.size()) && isSet[size_t(c)])
            continue;
        // With an empty packed row there is nothing stored to vouch for a column, so each checked
        // column is returned.
        if (packed.isEmpty())
            return c;
        const quint32 off = offsetOf(base, c);
        const char tag = base[off];
        // A NULL passes only in a column that is not required.
        if (tag == ColumnValue::Null && !k->required)
            continue;
        if (tag == ColumnValue::Integer) {
            qint64 v;
            std::memcpy(&v, base + off + 1, sizeof v);
            // Only an integer within the range passes: with a range of 0 to 255, a stored 300 is
            // returned. A stored text or float is always returned for the full check.
            if (v >= k->min && v <= k->max)
                continue;
        }
        return c;
    }
    return -1;
}

QByteArray RowCodec::read(const Statement &st, int first) const
{
    // Packed in one pass into a buffer at hand, then copied in one piece into an allocation of
    // the row's exact size: a row of hundreds of columns, mostly NULL or small numbers, fits
    // the buffer on the stack, and its columns are gone through once instead of twice.
    const int ncols = columnCount();
    QVarLengthArray<ColumnValue, 512> values(ncols);
    // The extra offset marks the row's end.
    const int header = (ncols + 1) * OffsetSize;
    st.values(first, ncols, values.data());
    // room for a tag and at most 8 bytes per column; a text or blob makes room for itself
    QVarLengthArray<char, 8192> buf(header + qsizetype(ncols) * 9);
    char *base = buf.data();
    char *p = base + header;
    for (int c = 0; c < ncols; ++c) {
        const ColumnValue &v = values[c];
        // The buffer reserves 9 bytes per column, so a text of up to 8 bytes fits its share. A
        // longer one makes need cover the bytes used so far, this value, and 9 for each column
        // still to come. base and p are recomputed because the resize may move the buffer.
        if ((v.type == ColumnValue::Text || v.type == ColumnValue::Blob) && v.bytes > 8) {
            const qsizetype at = p - base;
            const qsizetype need = at + 1 + v.bytes + qsizetype(ncols - c - 1) * 9;
            if (need > buf.size()) {
                buf.resize(need);
                base = buf.data();
                p = base + at;
            }
        }
        setOffset(base, c, p);
        p = pack(p, v);
    }
    setOffset(base, ncols, p);
    return QByteArray(base, p - base);
}

QByteArray RowCodec::patch(const QByteArray &old, const Statement &st,
                           const QVarLengthArray<int, 32> &cols) const
{
    // Statement column 0 is skipped, and column k + 1 feeds the k-th listed column.
    QVarLengthArray<ColumnValue, 32> values(cols.size());
    for (int k = 0; k < cols.size(); ++k)
        values[k] = st.value(k + 1);
    return patch(old, values.constData(), cols);
}

QByteArray RowCodec::patch(const QByteArray &old, const ColumnValue *values,
                           const QVarLengthArray<int, 32> &cols) const
{
    // The columns between two replaced ones keep their bytes: each such run is copied in one
    // piece and its offsets shifted by how far it moved, so that a save of a few columns of a
    // row of hundreds does not copy the row column by column.
    const int ncols = columnCount();
    const char *const ob = old.constData();
    const int header = (ncols + 1) * OffsetSize;
    // The old total plus, for each replaced column, its new size minus its old. Replacing a 5-byte
    // text (6 packed bytes) with an integer (9 bytes) grows the row by 3.
    qsizetype size = qsizetype(offsetOf(ob, ncols));
    for (int k = 0; k < cols.size(); ++k) {
        const int c = cols[k];
        size += packedSize(values[k]) - qsizetype(offsetOf(ob, c + 1) - offsetOf(ob, c));
    }
    QByteArray packed(size, Qt::Uninitialized);
    char *const base = packed.data();
    char *p = base + header;
    int c = 0;
    auto copyRun = [&](int end) { // the unchanged columns c .. end - 1
        if (c >= end)
            return;
        const quint32 from = offsetOf(ob, c);
        const quint32 len = offsetOf(ob, end) - from;
        // shift is how far the run moved, so each of its offsets becomes the old offset plus
        // shift.
        const qint64 shift = qint64(p - base) - qint64(from);
        for (; c < end; ++c)
            setOffset(base, c, base + (qint64(offsetOf(ob, c)) + shift));
        std::memcpy(p, ob + from, len);
        p += len;
    };
    for (int k = 0; k < cols.size(); ++k) {
        copyRun(cols[k]);
        setOffset(base, c, p);
        p = pack(p, values[k]);
        // The next unchanged run starts after the replaced column. This assumes cols ascends.
        c = cols[k] + 1;
    }
    // The unchanged tail after the last replaced column.
    copyRun(ncols);
    setOffset(base, ncols, p);
    return packed;
}

ColumnValue RowCodec::stored(const QByteArray &packed, int col) const
{
    if (col < 0 || col >= columnCount() || packed.isEmpty())
        return ColumnValue{};
    return packed::stored(packed.constData(), col);
}

bool RowCodec::isNull(const QByteArray &packed, int col) const
{
    if (col < 0 || col >= columnCount() || packed.isEmpty())
        return true;
    // the type tag alone answers for the plain cases
    const char *const base = packed.constData();
    const char tag = base[offsetOf(base, col)];
    const FieldType t = m_types[col];
    if (tag == ColumnValue::Null)
        return t != FieldType::Boolean; // a NULL boolean reads false
    if (tag == ColumnValue::Integer)
        return false; // every type reads a whole number as a value
    if (tag == ColumnValue::Float
        && (t == FieldType::Float || t == FieldType::Date || t == FieldType::Time
            || t == FieldType::DateTime))
        return false;
    // The remaining cases convert in full: an empty text in a String column, or "abc" in an
    // Integer column, reads as NULL.
    const QVariant x = convert(stored(packed, col), t);
    return !x.isValid() || x.isNull();
}

std::optional<bool> RowCodec::isTrue(const QByteArray &packed, int col) const
{
    // Out of range or on an empty row this answers false, not nullopt.
    if (col < 0 || col >= columnCount() || packed.isEmpty())
        return false;
    const char *const base = packed.constData();
    const quint32 off = offsetOf(base, col);
    const FieldType t = m_types[col];
    if (base[off] == ColumnValue::Null)
        return false;
    // For an integer in a column that is not a text or blob, the answer v != 0 follows convert's
    // rule for a Boolean. Stored texts, floats and blobs are left to the caller.
    if (base[off] == ColumnValue::Integer && t != FieldType::String && t != FieldType::Memo
        && t != FieldType::Blob) {
        qint64 v;
        std::memcpy(&v, base + off + 1, sizeof v);
        return v != 0;
    }
    return std::nullopt;
}

QVariant RowCodec::value(const QByteArray &packed, int col) const
{
    if (col < 0 || col >= columnCount() || packed.isEmpty())
        return QVariant();
    return packed::value(packed.constData(), col, m_types[col]);
}

QVariant RowCodec::convert(const ColumnValue &v, FieldType t)
{
    switch (v.type) {
    case ColumnValue::Integer:
        switch (t) {
        case FieldType::Boolean: return QVariant(v.integer != 0);
        case FieldType::Float:
        case FieldType::Date:
        case FieldType::Time:
        // An integer in a date or time column counts as that many days.
        case FieldType::DateTime: return QVariant(double(v.integer));
        case FieldType::String:
        case FieldType::Memo: return QVariant(QString::number(v.integer));
        case FieldType::Blob: return QVariant(QByteArray::number(v.integer));
        // The integer types and any other type keep the integer as it is.
        default: return QVariant(v.integer);
        }
    case ColumnValue::Float:
        switch (t) {
        case FieldType::Float:
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime: return QVariant(v.real);
        default: return fromOtherClass(QVariant(v.real), t);
        }
    case ColumnValue::Text:
        if (t == FieldType::String || t == FieldType::Memo)
            return v.bytes == 0 ? QVariant() : QVariant(QString::fromUtf8(v.data, v.bytes));
        return fromOtherClass(QVariant(QString::fromUtf8(v.data, v.bytes)), t);
    case ColumnValue::Blob: return fromOtherClass(QVariant(QByteArray(v.data, v.bytes)), t);
    case ColumnValue::Null: break;
    }
    // A NULL reads false for a boolean and as an invalid QVariant for every other type.
    return t == FieldType::Boolean ? QVariant(false) : QVariant();
}

} // namespace db
