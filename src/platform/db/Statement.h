#pragma once
// The one statement type of the storage engine: a prepared SQLite statement of a connection.
// Every parameter the engine binds and every column it reads goes through this class, so that
// the table cursor, queries and the connection's own calls treat each type alike.
//
// A kept statement is used again after a reset; a Resetter guards each use, so that a statement
// is released after its last row and after a failed step alike and never stays pending.

#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace db {

class Connection;

// A column of the current row as SQLite holds it. Text and blob point into the statement and
// stay valid until the next step or reset. A plain aggregate, so that a row's worth of them is
// set up without a cost; "ColumnValue v{}" is a NULL.
struct ColumnValue {
    enum Type : char { Null, Integer, Float, Text, Blob };
    Type type;
    qint64 integer;
    double real;
    const char *data; // UTF-8 text or blob bytes
    int bytes;
};

// The whole number a boolean or integer value holds (true is 1); false for a value of any other
// type, which the file may store in another form.
inline bool wholeNumberOf(const QVariant &v, qint64 &out)
{
    switch (v.typeId()) {
    case QMetaType::Bool: out = v.toBool() ? 1 : 0; return true;
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: out = v.toLongLong(); return true;
    default: return false;
    }
}

class Statement {
public:
    Statement(Connection &c, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Resets the statement (and clears its parameters) when it goes out of scope.
    class Resetter {
    public:
        explicit Resetter(Statement &s) : m_statement(s) {}
        ~Resetter() { m_statement.reset(); }
        Resetter(const Resetter &) = delete;
        Resetter &operator=(const Resetter &) = delete;

    private:
        Statement &m_statement;
    };

    // Parameters are 1-based. An invalid or null QVariant binds NULL; whole numbers of any
    // width bind as integers; dates and times as days since 30.12.1899; anything else as text.
    void bind(int index, const QVariant &v);
    void bindInt64(int index, qint64 v);           // row ids and counts, without a QVariant
    int parameterIndex(const QString &name) const; // ":name", case-insensitive; 0 when unknown
    int parameterCount() const;
    QString parameterName(int index) const; // with its ":"; empty for "?"

    bool step();    // true when a row is available; a failure resets and throws db::Error
    void execute(); // steps through every row and resets
    void reset();   // also clears the parameters

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const; // empty for an expression
    ColumnValue value(int i) const;
    // Columns first .. first + count - 1 of the current row into out, as value() gives each;
    // one call for a whole row of a wide table.
    void values(int first, int count, ColumnValue *out) const;
    QVariant column(int i) const; // as stored (qint64, double, QString, QByteArray, invalid)
    static QVariant asStored(const ColumnValue &v); // the same for a value at hand
    qint64 columnInt64(int i) const;

    bool isReadOnly() const;
    QString sql() const;

private:
    friend class Connection;
    // A statement from the front of a script; tail is set to the text after it. An empty
    // statement (blanks, a comment) leaves the statement null.
    Statement(Connection &c, const char *sql, const char *end, const char **tail);
    bool isNull() const { return m_stmt == nullptr; }

    Connection *m_conn;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace db
