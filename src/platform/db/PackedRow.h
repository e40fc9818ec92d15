#pragma once
// Reading a column of a packed row (see RowCodec), inline for the cursor's walk over the current
// row: a field in its own storage class is read straight from the bytes, field after field,
// without a call into the codec for each.

#include "platform/db/RowCodec.h"

#include <cstring>

namespace db::packed {

// A packed row: (columns + 1) offsets of 32 bits, the last one the end of the row, then per
// column its type tag (ColumnValue::Type) and its value: 8 bytes for a number, the UTF-8 bytes
// of a text or the bytes of a blob, nothing for NULL.
constexpr int OffsetSize = int(sizeof(quint32));

inline quint32 offsetOf(const char *base, int col)
{
    quint32 off;
    std::memcpy(&off, base + col * OffsetSize, sizeof off);
    return off;
}

// A column as stored, text and blobs pointing into the packed row.
inline ColumnValue stored(const char *base, int col)
{
    ColumnValue v{};
    const quint32 off = offsetOf(base, col);
    const char *p = base + off + 1;
    v.type = ColumnValue::Type(base[off]);
    switch (v.type) {
    case ColumnValue::Integer: std::memcpy(&v.integer, p, sizeof v.integer); break;
    case ColumnValue::Float: std::memcpy(&v.real, p, sizeof v.real); break;
    case ColumnValue::Text:
    case ColumnValue::Blob:
        v.data = p;
        v.bytes = int(offsetOf(base, col + 1) - off - 1);
        break;
    case ColumnValue::Null: break;
    }
    return v;
}

// A column as a field of the type reads it: the values stored in the field's own storage class,
// most of a row, straight from the bytes; the rest as RowCodec::convert gives them.
inline QVariant value(const char *base, int col, FieldType t)
{
    const quint32 off = offsetOf(base, col);
    switch (base[off]) {
    case ColumnValue::Null: return t == FieldType::Boolean ? QVariant(false) : QVariant();
    case ColumnValue::Integer: {
        qint64 v;
        std::memcpy(&v, base + off + 1, sizeof v);
        switch (t) {
        case FieldType::Boolean: return QVariant(v != 0);
        case FieldType::AutoInc:
        case FieldType::Integer:
        case FieldType::LargeInt:
        case FieldType::Word:
        case FieldType::Smallint: return QVariant(v);
        default: break;
        }
        break;
    }
    case ColumnValue::Float:
        if (t == FieldType::Float || t == FieldType::Date || t == FieldType::Time
            || t == FieldType::DateTime) {
            double d;
            std::memcpy(&d, base + off + 1, sizeof d);
            return QVariant(d);
        }
        break;
    case ColumnValue::Text:
        if (t == FieldType::String || t == FieldType::Memo) {
            const qsizetype bytes = qsizetype(offsetOf(base, col + 1) - off - 1);
            return bytes == 0 ? QVariant() : QVariant(QString::fromUtf8(base + off + 1, bytes));
        }
        break;
    default: break;
    }
    return RowCodec::convert(stored(base, col), t);
}

} // namespace db::packed
