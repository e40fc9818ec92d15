#pragma once
// The row codec of the table cursor: a row read from the file is kept packed, one allocation of
// its exact size holding a type tag and the raw value per column, and each column is converted
// to its field's value only when it is read. A cursor over a table of hundreds of columns thus
// reads a row without building hundreds of QVariants.

#include "platform/db/Field.h"
#include "platform/db/Statement.h"

#include <QByteArray>
#include <QVarLengthArray>
#include <QVector>

namespace db {

class RowCodec {
public:
    void setColumns(const QVector<FieldDef> &columns);
    int columnCount() const { return int(m_types.size()); }

    // The statement's current row packed; the table's columns start at statement column first.
    QByteArray read(const Statement &st, int first) const;
    // A copy of a packed row in which the listed columns (ascending) are replaced by the
    // statement's current row: column 0 is skipped, column k + 1 holds the k-th listed column.
    QByteArray patch(const QByteArray &old, const Statement &st, const QVarLengthArray<int, 32> &cols) const;

    // A column of a packed row as stored, text and blobs pointing into the packed row.
    ColumnValue stored(const QByteArray &packed, int col) const;
    // A column of a packed row as its field reads it.
    QVariant value(const QByteArray &packed, int col) const;
    // A stored value as a field of the type reads it: a NULL boolean reads false, an empty
    // text NULL, and a value of another storage class is converted to the field's type.
    static QVariant convert(const ColumnValue &v, FieldType type);

private:
    QVector<FieldType> m_types;
};

} // namespace db
