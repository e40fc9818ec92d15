#pragma once
// Fields of a data set (table cursor or query result): typed access to the current row.

#include "platform/db/Error.h"
#include "platform/os/DateTime.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace db {

enum class FieldType {
    Boolean,
    AutoInc,  // 32-bit integer the table assigns on insert (never reused)
    Integer,  // signed 32-bit
    LargeInt, // signed 64-bit (counts and other computed columns)
    Word,     // unsigned 16-bit
    Smallint, // signed 16-bit
    Float,
    Date,     // whole days since 30.12.1899
    Time,     // fraction of a day, whole milliseconds
    DateTime, // days since 30.12.1899 with fraction
    String,   // text of at most size characters
    Memo,     // long text
    Blob,
};

// Definition of one column, as declared in the DDL.
struct FieldDef {
    QString name;
    FieldType type = FieldType::Integer;
    int size = 0;          // characters of a String column
    bool required = false; // refuses a missing value on posting
};

// The whole numbers a column of an integer type holds; posting refuses a value outside.
struct ValueRange {
    qint64 min = 0;
    qint64 max = 0;
    bool contains(qint64 v) const { return v >= min && v <= max; }
};
// The range of Integer, AutoInc, Word and Smallint; none for the other types.
std::optional<ValueRange> valueRange(FieldType type);

// Declared SQL type of a column ("VARCHAR(40)", "WORD", "BOOLEAN NOT NULL DEFAULT 0", ...).
QString sqlColumnDefinition(const FieldDef &def);
// Field type from a declared SQL type name and the column's size (String).
FieldType fieldTypeFromDecl(const QString &decl, int *size = nullptr);
QString fieldTypeName(FieldType type);

class DataSet;

class Field {
public:
    Field(DataSet *owner, int index, const FieldDef &def, bool calculated);

    const QString &FieldName() const { return m_def.name; }
    FieldType DataType() const { return m_def.type; }
    int Size() const { return m_def.size; }
    bool Required() const { return m_def.required; }
    bool Calculated() const { return m_calculated; }
    int Index() const { return m_index; }
    const FieldDef &Def() const { return m_def; }
    DataSet *DataSetOwner() const { return m_owner; }

    // Reading the current row. A NULL value reads as "", 0, false or 0.0.
    QVariant Value() const; // invalid QVariant for NULL
    bool IsNull() const;
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    QByteArray AsBytes() const;

    // Writing (the data set must be in edit or insert state, or computing calculated fields).
    void SetValue(const QVariant &v); // invalid QVariant = NULL
    void SetAsString(const QString &v);
    void SetAsInteger(qint64 v);
    void SetAsFloat(double v);
    void SetAsBoolean(bool v);
    void SetAsDateTime(TDateTime v);
    void SetAsBytes(const QByteArray &v);
    void Clear();

    // The value as it would be stored for this field's type (cutting, rounding, NULL for "").
    QVariant normalize(const QVariant &v) const;
    // Range and required checks of posting; throws db::Error with the German message.
    void validate(const QVariant &stored) const;
    // Text of a stored value, as AsString gives it.
    static QString displayText(const QVariant &v, FieldType type);

private:
    DataSet *m_owner;
    int m_index;
    FieldDef m_def;
    bool m_calculated;
};

// Base of Table and Query: a list of fields over a current row.
class DataSet : public QObject {
    Q_OBJECT
public:
    enum State { Inactive, Browse, EditState, InsertState, CalcFields };

    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    virtual bool Active() const = 0;
    State GetState() const { return m_state; }

    int FieldCount() const { return int(m_fields.size()); }
    Field &Fields(int i) const { return *m_fields.at(i); }
    Field &FieldByName(const QString &name) const; // throws when missing
    Field *FindField(const QString &name) const;   // nullptr when missing (case-insensitive)
    QStringList FieldNames() const;

    virtual void First() = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void Last() = 0;
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    virtual int RecNo() const = 0; // 1-based; 0 without a current row
    virtual int RecordCount() const = 0;
    bool IsEmpty() const { return RecordCount() == 0; }

    // Storage of field values, implemented by the data set.
    virtual QVariant fieldValue(int index) const = 0;
    virtual void setFieldValue(int index, const QVariant &v) = 0;
    // Whether a field of the current row reads as NULL, and whether it reads true. The base
    // builds the value; a data set that holds rows in stored form answers without building it.
    virtual bool fieldIsNull(int index) const;
    virtual bool fieldAsBoolean(int index) const;

protected:
    void clearFields();
    Field &addField(const FieldDef &def, bool calculated);
    void setState(State s);
    virtual void stateChangedHook() {}

    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_fieldIndex; // upper-case name -> index
    State m_state = Inactive;
    bool m_eof = true;
    bool m_bof = true;
};

} // namespace db
