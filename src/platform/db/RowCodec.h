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

#include <optional>
#include <vector>

namespace db {

class RowCodec {
public:
    void setColumns(const QVector<FieldDef> &columns);
    int columnCount() const { return int(m_types.size()); }

    // The statement's current row packed; the table's columns start at statement column first.
    QByteArray read(const Statement &st, int first) const;
    // A copy of a packed row in which the listed columns (ascending) are replaced by the
    // statement's current row: column 0 is skipped, column k + 1 holds the k-th listed column.
    QByteArray patch(const QByteArray &old, const Statement &st,
                     const QVarLengthArray<int, 32> &cols) const;
    // The same with the new values given: values[k] is the k-th listed column.
    QByteArray patch(const QByteArray &old, const ColumnValue *values,
                     const QVarLengthArray<int, 32> &cols) const;

    // A column of a packed row as stored, text and blobs pointing into the packed row.
    ColumnValue stored(const QByteArray &packed, int col) const;
    // A column of a packed row as its field reads it.
    QVariant value(const QByteArray &packed, int col) const;
    // The first column from `from` on that a save has to check with its field's full rules: one
    // not set in the edit (isSet[c] == 0) that is required or has a value range and whose
    // stored value is neither an allowed NULL nor a whole number within the range. -1 when no
    // column is left. Spares a save of a row of hundreds of columns a call per column.
    int nextToCheck(const QByteArray &packed, const std::vector<char> &isSet, int from) const;

    // Whether a column of a packed row reads as NULL (as value() would give it).
    bool isNull(const QByteArray &packed, int col) const;
    // Whether a column of a packed row reads true, where that follows from the stored value
    // alone (NULL, or a whole number in a column that is not a text); nullopt otherwise.
    std::optional<bool> isTrue(const QByteArray &packed, int col) const;

    // A stored value as a field of the type reads it: a NULL boolean reads false, an empty
    // text NULL, and a value of another storage class is converted to the field's type.
    static QVariant convert(const ColumnValue &v, FieldType type);

private:
    QVector<FieldType> m_types;
    // The columns with a value range or a required value, with that range (none: min > max).
    struct Checked {
        int col;
        bool required;
        qint64 min;
        qint64 max;
    };
    QVector<Checked> m_checked;
};

} // namespace db
