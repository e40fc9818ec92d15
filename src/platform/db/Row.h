#pragma once
// One row of named columns, whatever holds it: the current row of a table or query, the row a
// report is printing, or values put together in code. Columns are found by name without regard
// to letter case and keep the order of the select (or the table), so a walk over the columns
// meets a participant's discipline columns in their physical order. Reading follows the fields'
// rules: a NULL reads as "", 0, false or 0.0.

#include "platform/os/DateTime.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace db {

class DataSet;
class Row;

// One column of a row, read like a field.
class RowField {
public:
    RowField(const Row &row, int index) : m_row(&row), m_index(index) {}
    int Index() const { return m_index; }
    QString FieldName() const;
    QVariant Value() const; // invalid or null for NULL
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;

private:
    const Row *m_row;
    int m_index;
};

class Row {
public:
    virtual ~Row() = default;

    // False when there is no row to read (a closed data set).
    virtual bool Active() const { return true; }
    virtual int FieldCount() const = 0;
    virtual QString fieldName(int i) const = 0;
    virtual QVariant fieldValue(int i) const = 0;
    // Index of the column, without regard to letter case; -1 when the row has none.
    virtual int indexOf(const QString &name) const;

    RowField Fields(int i) const { return RowField(*this, i); }
    // The column by name; throws db::Error (FieldError) when the row has none.
    RowField FieldByName(const QString &name) const;
    std::optional<RowField> FindField(const QString &name) const;

    // Typed reading of a column; the base reads the plain value, a data set's row reads it as
    // its field does (dates and times as days, booleans from 1/0).
    virtual QString asString(int i) const;
    virtual int asInteger(int i) const;
    virtual double asFloat(int i) const;
    virtual bool asBoolean(int i) const;
    virtual TDateTime asDateTime(int i) const;
};

// The current row of a table cursor or query; inactive while the data set is closed.
class DataSetRow final : public Row {
public:
    explicit DataSetRow(const DataSet &dataSet) : m_ds(&dataSet) {}
    const DataSet &dataSet() const { return *m_ds; }

    bool Active() const override;
    int FieldCount() const override;
    QString fieldName(int i) const override;
    QVariant fieldValue(int i) const override;
    int indexOf(const QString &name) const override;
    QString asString(int i) const override;
    int asInteger(int i) const override;
    double asFloat(int i) const override;
    bool asBoolean(int i) const override;
    TDateTime asDateTime(int i) const override;

private:
    const DataSet *m_ds;
};

// Values put together in code, one per named column.
class ValueRow final : public Row {
public:
    ValueRow() = default;
    ValueRow(const QStringList &names, const QVariantList &values)
        : m_names(names), m_values(values)
    {}
    void set(const QString &name, const QVariant &value);

    int FieldCount() const override { return int(m_names.size()); }
    QString fieldName(int i) const override { return m_names.at(i); }
    QVariant fieldValue(int i) const override
    {
        return i < m_values.size() ? m_values.at(i) : QVariant();
    }

private:
    QStringList m_names;
    QVariantList m_values;
};

} // namespace db
