#include "platform/db/Query.h"

#include "platform/db/Table.h"

#include <sqlcipher/sqlite3.h>

namespace db {

Query::Query(Connection *connection, QObject *parent) : DataSet(parent)
{
    setConnection(connection);
}

Query::~Query()
{
    if (m_conn)
        m_conn->detach(this);
}

void Query::setConnection(Connection *c)
{
    if (c == m_conn)
        return;
    Close();
    if (m_conn)
        m_conn->detach(this);
    m_conn = c;
    if (m_conn)
        m_conn->attach(this);
}

void Query::connectionGone()
{
    m_active = false;
    m_rows.clear();
    m_conn = nullptr;
    setState(Inactive);
}

void Query::SQLClear()
{
    Close();
    m_sql.clear();
    m_params.clear();
}

void Query::SQLAdd(const QString &line)
{
    m_sql << line;
}

void Query::setSQL(const QString &text)
{
    Close();
    m_sql = QStringList{text};
    m_params.clear();
}

Param &Query::ParamByName(const QString &name)
{
    QString n = name;
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    const QString key = n.toUpper();
    auto it = m_params.find(key);
    if (it == m_params.end())
        it = m_params.insert(key, Param(n));
    return *it;
}

void Query::ClearParams()
{
    m_params.clear();
}

void Query::Close()
{
    m_active = false;
    m_rows.clear();
    m_pos = 0;
    m_eof = m_bof = true;
    clearFields();
    setState(Inactive);
}

void Query::Prepare()
{
    if (!m_conn || !m_conn->handle())
        throw Error(QStringLiteral("Keine Datenbank geöffnet"));
    const QByteArray u = SQLText().toUtf8();
    const char *tail = u.constData();
    const char *end = tail + u.size();
    while (tail < end) {
        sqlite3_stmt *st = nullptr;
        const char *next = nullptr;
        const int rc = sqlite3_prepare_v2(m_conn->handle(), tail, int(end - tail), &st, &next);
        if (rc != SQLITE_OK)
            m_conn->throwLastError(rc);
        if (st)
            sqlite3_finalize(st);
        tail = next;
        if (!st)
            break;
    }
}

void Query::Open()
{
    Close();
    run(true);
}

void Query::ExecSQL()
{
    Close();
    run(false);
}

void Query::run(bool wantRows)
{
    if (!m_conn || !m_conn->handle())
        throw Error(QStringLiteral("Keine Datenbank geöffnet"));
    sqlite3 *db = m_conn->handle();
    const QByteArray u = SQLText().toUtf8();
    const char *tail = u.constData();
    const char *end = tail + u.size();
    bool gotRows = false;
    bool schemaChange = false;
    bool dataChange = false;
    m_rowsAffected = 0;
    while (tail < end) {
        sqlite3_stmt *st = nullptr;
        const char *next = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &st, &next);
        if (rc != SQLITE_OK)
            m_conn->throwLastError(rc);
        tail = next;
        if (!st)
            continue;
        struct Fin {
            sqlite3_stmt *s;
            ~Fin() { sqlite3_finalize(s); }
        } fin{st};
        const int np = sqlite3_bind_parameter_count(st);
        for (int i = 1; i <= np; ++i) {
            const char *pn = sqlite3_bind_parameter_name(st, i);
            if (!pn)
                continue;
            QString n = QString::fromUtf8(pn + 1).toUpper();
            const auto it = m_params.constFind(n);
            QVariant v = it == m_params.constEnd() ? QVariant() : it->Value();
            // bind through a throwaway Statement-free path
            if (!v.isValid() || v.isNull())
                rc = sqlite3_bind_null(st, i);
            else if (v.typeId() == QMetaType::Bool)
                rc = sqlite3_bind_int(st, i, v.toBool() ? 1 : 0);
            else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
                     || v.typeId() == QMetaType::UInt || v.typeId() == QMetaType::ULongLong)
                rc = sqlite3_bind_int64(st, i, v.toLongLong());
            else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
                rc = sqlite3_bind_double(st, i, v.toDouble());
            else if (v.typeId() == QMetaType::QByteArray) {
                const QByteArray b = v.toByteArray();
                rc = sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            } else if (v.typeId() == QMetaType::QDate)
                rc = sqlite3_bind_double(st, i, os::fromQDate(v.toDate()));
            else if (v.typeId() == QMetaType::QDateTime)
                rc = sqlite3_bind_double(st, i, os::fromQDateTime(v.toDateTime()));
            else {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            }
            if (rc != SQLITE_OK)
                m_conn->throwLastError(rc);
        }
        const bool readOnly = sqlite3_stmt_readonly(st) != 0;
        if (!readOnly) {
            const QString first = QString::fromUtf8(sqlite3_sql(st)).trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
            if (first == u"CREATE" || first == u"ALTER" || first == u"DROP")
                schemaChange = true;
            else
                dataChange = true;
        }
        const int ncol = sqlite3_column_count(st);
        const bool collect = wantRows && ncol > 0;
        QVector<QVector<QVariant>> rows;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!collect)
                continue;
            QVector<QVariant> row(ncol);
            for (int c = 0; c < ncol; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: row[c] = QVariant(qint64(sqlite3_column_int64(st, c))); break;
                case SQLITE_FLOAT: row[c] = QVariant(sqlite3_column_double(st, c)); break;
                case SQLITE_TEXT:
                    row[c] = QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                                        sqlite3_column_bytes(st, c)));
                    break;
                case SQLITE_BLOB:
                    row[c] = QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)),
                                                 sqlite3_column_bytes(st, c)));
                    break;
                default: break;
                }
            }
            rows.push_back(std::move(row));
        }
        if (rc != SQLITE_DONE)
            m_conn->throwLastError(rc);
        if (!readOnly)
            m_rowsAffected = sqlite3_changes(db);
        if (collect) {
            clearFields();
            for (int c = 0; c < ncol; ++c) {
                FieldDef d;
                d.name = QString::fromUtf8(sqlite3_column_name(st, c));
                const char *decl = sqlite3_column_decltype(st, c);
                if (decl) {
                    int size = 0;
                    d.type = fieldTypeFromDecl(QString::fromUtf8(decl), &size);
                    d.size = size;
                } else {
                    d.type = FieldType::LargeInt;
                    for (const auto &r : rows) {
                        const QVariant &v = r[c];
                        if (!v.isValid())
                            continue;
                        if (v.typeId() == QMetaType::Double)
                            d.type = FieldType::Float;
                        else if (v.typeId() == QMetaType::QString)
                            d.type = FieldType::Memo;
                        else if (v.typeId() == QMetaType::QByteArray)
                            d.type = FieldType::Blob;
                        break;
                    }
                }
                addField(d, false);
            }
            m_rows = std::move(rows);
            gotRows = true;
        }
    }
    if (schemaChange)
        m_conn->invalidateSchema();
    if (dataChange || schemaChange)
        m_conn->notifyExternalChange(SQLText());
    if (wantRows) {
        if (!gotRows)
            throw Error(QStringLiteral("Die SQL-Anweisung liefert keine Ergebnismenge"));
        m_active = true;
        setState(Browse);
        First();
    }
}

void Query::First()
{
    m_pos = 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void Query::Next()
{
    if (m_pos + 1 < m_rows.size()) {
        ++m_pos;
        m_bof = false;
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void Query::Prior()
{
    if (m_pos > 0) {
        --m_pos;
        m_bof = false;
        m_eof = false;
    } else {
        m_bof = true;
    }
}

void Query::Last()
{
    m_pos = m_rows.isEmpty() ? 0 : int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

QVariant Query::fieldValue(int index) const
{
    return valueAt(m_pos, index);
}

QVariant Query::valueAt(int row, int field) const
{
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    const auto &r = m_rows[row];
    if (field < 0 || field >= r.size())
        return QVariant();
    return r[field];
}

void Query::setFieldValue(int, const QVariant &)
{
    throw Error(QStringLiteral("Eine schreibgeschützte Datenmenge kann nicht geändert werden."),
                ReadOnlyData);
}

} // namespace db
