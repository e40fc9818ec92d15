/*
 * Wraps SQLite's prepare, bind, step and column calls for one statement of a Connection, and turns
 * each failing return code into the error that Connection::throwLastError throws. A statement is
 * prepared once, then bound, stepped until step returns false, and reset; execute runs that whole
 * cycle under a Resetter. Values read through value or values point into the statement's own
 * buffers, while column and asStored copy them into a QVariant. Dates and times travel as doubles
 * through the os conversions in both bind directions' counterparts.
 */
#include "platform/db/Statement.h"

#include "platform/db/Connection.h"
#include "platform/os/DateTime.h"

#include <sqlcipher/sqlite3.h>

namespace db {

Statement::Statement(Connection &c, const QString &sql) : m_conn(&c)
{
    // Checked before preparing, so that a closed connection gets its own message rather than
    // whatever the engine reports for a null handle.
    if (!c.handle())
        throw Error(QStringLiteral("Keine Datenbank geöffnet"));
    const QByteArray u = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(c.handle(), u.constData(), int(u.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        c.throwLastError(rc);
    }
    // Text that holds only blanks or a comment prepares with SQLITE_OK but yields no statement,
    // for example "-- note", so that case is caught here.
    if (!m_stmt)
        throw Error(QStringLiteral("Leere SQL-Anweisung"));
}

Statement::Statement(Connection &c, const char *sql, const char *end, const char **tail)
    : m_conn(&c)
{
    // The length end - sql bounds the prepare, and tail is set to the start of the next statement.
    // An empty statement leaves m_stmt null without throwing, so the Connection caller checks
    // isNull.
    const int rc = sqlite3_prepare_v2(c.handle(), sql, int(end - sql), &m_stmt, tail);
    if (rc != SQLITE_OK) {
        m_stmt = nullptr;
        c.throwLastError(rc);
    }
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const QVariant &v)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else if (qint64 whole; wholeNumberOf(v, whole)) {
        rc = sqlite3_bind_int64(m_stmt, index, whole);
    } else {
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(m_stmt, index, v.toDouble()); break;
        case QMetaType::QDate:
            rc = sqlite3_bind_double(m_stmt, index, os::fromQDate(v.toDate()));
            break;
        case QMetaType::QTime:
            rc = sqlite3_bind_double(m_stmt, index, os::fromQTime(v.toTime()));
            break;
        case QMetaType::QDateTime:
            rc = sqlite3_bind_double(m_stmt, index, os::fromQDateTime(v.toDateTime()));
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b (and u
            // below) are locals that are gone when the case ends.
            rc = sqlite3_bind_blob(m_stmt, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray u = v.toString().toUtf8();
            rc = sqlite3_bind_text(m_stmt, index, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        m_conn->throwLastError(rc);
}

void Statement::bindInt64(int index, qint64 v)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, v);
    if (rc != SQLITE_OK)
        m_conn->throwLastError(rc);
}

int Statement::parameterIndex(const QString &name) const
{
    QString n = name;
    // A name given without its colon is matched with one, so "id" and ":id" both find ":id".
    // Parameters written as "?" have no name and are skipped, and names starting with "@" or "$"
    // never match, since n always starts with ":".
    if (!n.startsWith(QLatin1Char(':')))
        n.prepend(QLatin1Char(':'));
    const int count = sqlite3_bind_parameter_count(m_stmt);
    for (int i = 1; i <= count; ++i) {
        const char *pn = sqlite3_bind_parameter_name(m_stmt, i);
        if (pn && QString::fromUtf8(pn).compare(n, Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

int Statement::parameterCount() const
{
    return sqlite3_bind_parameter_count(m_stmt);
}

QString Statement::parameterName(int index) const
{
    const char *pn = sqlite3_bind_parameter_name(m_stmt, index);
    return pn ? QString::fromUtf8(pn) : QString();
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The reset comes before the throw so that a failed statement does not stay pending on the
    // connection. Its bindings are left in place.
    sqlite3_reset(m_stmt);
    m_conn->throwLastError(rc);
}

void Statement::execute()
{
    // The Resetter resets the statement and clears its bindings when it leaves scope, including
    // when step throws partway through.
    Resetter resetter(*this);
    while (step()) {
    }
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Clearing sets every parameter back to NULL, so a kept statement never reuses a value bound
    // for an earlier use.
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, i));
}

QString Statement::columnDeclType(int i) const
{
    const char *d = sqlite3_column_decltype(m_stmt, i);
    return d ? QString::fromUtf8(d) : QString();
}

ColumnValue Statement::value(int i) const
{
    ColumnValue v{};
    switch (sqlite3_column_type(m_stmt, i)) {
    case SQLITE_INTEGER:
        v.type = ColumnValue::Integer;
        v.integer = sqlite3_column_int64(m_stmt, i);
        break;
    case SQLITE_FLOAT:
        v.type = ColumnValue::Float;
        v.real = sqlite3_column_double(m_stmt, i);
        break;
    case SQLITE_TEXT:
        v.type = ColumnValue::Text;
        // the text first, so that the byte count is the UTF-8 one
        v.data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, i));
        v.bytes = sqlite3_column_bytes(m_stmt, i);
        break;
    case SQLITE_BLOB:
        v.type = ColumnValue::Blob;
        v.data = static_cast<const char *>(sqlite3_column_blob(m_stmt, i));
        v.bytes = sqlite3_column_bytes(m_stmt, i);
        break;
    default: break;
    }
    return v;
}

void Statement::values(int first, int count, ColumnValue *out) const
{
    // One call into the statement per column: the value's own accessors need no lock, as a
    // connection serves one thread only (it is opened without SQLite's mutex).
    for (int k = 0; k < count; ++k) {
        ColumnValue &v = out[k];
        v = ColumnValue{};
        sqlite3_value *cv = sqlite3_column_value(m_stmt, first + k);
        switch (sqlite3_value_type(cv)) {
        case SQLITE_INTEGER:
            v.type = ColumnValue::Integer;
            v.integer = sqlite3_value_int64(cv);
            break;
        case SQLITE_FLOAT:
            v.type = ColumnValue::Float;
            v.real = sqlite3_value_double(cv);
            break;
        case SQLITE_TEXT:
            v.type = ColumnValue::Text;
            // the text first, so that the byte count is the UTF-8 one
            v.data = reinterpret_cast<const char *>(sqlite3_value_text(cv));
            v.bytes = sqlite3_value_bytes(cv);
            break;
        case SQLITE_BLOB:
            v.type = ColumnValue::Blob;
            v.data = static_cast<const char *>(sqlite3_value_blob(cv));
            v.bytes = sqlite3_value_bytes(cv);
            break;
        default: break;
        }
    }
}

QVariant Statement::column(int i) const
{
    return asStored(value(i));
}

QVariant Statement::asStored(const ColumnValue &v)
{
    switch (v.type) {
    case ColumnValue::Integer: return QVariant(v.integer);
    case ColumnValue::Float: return QVariant(v.real);
    case ColumnValue::Text: return QVariant(QString::fromUtf8(v.data, v.bytes));
    case ColumnValue::Blob: return QVariant(QByteArray(v.data, v.bytes));
    case ColumnValue::Null: break;
    }
    // Null, and any type not listed, gives an invalid QVariant, which bind turns back into NULL.
    return QVariant();
}

qint64 Statement::columnInt64(int i) const
{
    // There is no type check here: SQLite converts the stored value, so a NULL reads as 0.
    return sqlite3_column_int64(m_stmt, i);
}

bool Statement::isReadOnly() const
{
    return sqlite3_stmt_readonly(m_stmt) != 0;
}

QString Statement::sql() const
{
    return QString::fromUtf8(sqlite3_sql(m_stmt));
}

} // namespace db
