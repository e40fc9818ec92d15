/*
 * Runs SQL text through the connection's script runner, binding each statement's named parameters
 * from the query's own parameter table. For Open, every statement that returns columns has its
 * rows packed into byte rows, and its fields are built from the declared column types or from the
 * values. A later statement with columns replaces the rows and fields of an earlier one.
 * Navigation moves an index over the kept rows, values are decoded from the packed bytes, and
 * writing is refused. Writing statements are reported to the connection once the whole script has
 * run.
 */
#include "platform/db/Query.h"

#include "platform/db/PackedRow.h"
#include "platform/db/RowCodec.h"
#include "platform/db/Table.h"

namespace db {

namespace {

// A result column's field: the declared type of a table column; for an expression, the type
// of its first value that is not NULL.
FieldDef resultField(const Statement &st, int c, const QVector<QByteArray> &rows)
{
    FieldDef d;
    d.name = st.columnName(c);
    const QString decl = st.columnDeclType(c);
    if (!decl.isEmpty()) {
        int size = 0;
        d.type = fieldTypeFromDecl(decl, &size);
        d.size = size;
        return d;
    }
    // An expression column takes the storage class of its first non-NULL value: values NULL, 2.5
    // give Float. All NULL or no rows leaves LargeInt, and so does an integer value.
    d.type = FieldType::LargeInt;
    for (const QByteArray &r : rows) {
        const ColumnValue::Type t = packed::stored(r.constData(), c).type;
        if (t == ColumnValue::Null)
            continue;
        if (t == ColumnValue::Float)
            d.type = FieldType::Float;
        else if (t == ColumnValue::Text)
            d.type = FieldType::Memo;
        else if (t == ColumnValue::Blob)
            d.type = FieldType::Blob;
        break;
    }
    return d;
}

} // namespace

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
    // Any open result of the old connection is dropped before switching.
    Close();
    if (m_conn)
        m_conn->detach(this);
    m_conn = c;
    if (m_conn)
        m_conn->attach(this);
}

void Query::connectionGone()
{
    // The connection is going away, so it is not told to detach, and the null m_conn keeps the
    // destructor from doing so.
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
    // A leading colon is dropped and the key is upper-cased, so ":Id" and "ID" name one parameter;
    // a missing one is created.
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
    // The empty callback neither binds nor steps any statement.
    m_conn->runScript(SQLText(), [](Statement &) {});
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
    bool gotRows = false;
    bool schemaChange = false;
    bool dataChange = false;
    m_rowsAffected = 0;
    m_conn->runScript(SQLText(), [&](Statement &st) {
        const int np = st.parameterCount();
        for (int i = 1; i <= np; ++i) {
            const QString name = st.parameterName(i);
            if (name.isEmpty())
                continue;
            // The engine's name keeps its prefix character, which mid(1) drops; a parameter never
            // set binds NULL.
            const auto it = m_params.constFind(name.mid(1).toUpper());
            st.bind(i, it == m_params.constEnd() ? QVariant() : it->Value());
        }
        const bool readOnly = st.isReadOnly();
        if (!readOnly) {
            // Only the first word decides: CREATE, ALTER or DROP marks a schema change, and any
            // other writing statement marks a data change.
            const QString first = st.sql().trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
            if (first == u"CREATE" || first == u"ALTER" || first == u"DROP")
                schemaChange = true;
            else
                dataChange = true;
        }
        const int ncol = st.columnCount();
        const bool collect = wantRows && ncol > 0;
        QVector<QByteArray> rows;
        RowCodec codec;
        if (collect)
            codec.setColumns(QVector<FieldDef>(ncol));
        while (st.step()) {
            if (collect)
                rows.push_back(codec.read(st, 0));
        }
        // Only the count of the last writing statement is kept.
        if (!readOnly)
            m_rowsAffected = m_conn->changes();
        if (collect) {
            clearFields();
            for (int c = 0; c < ncol; ++c)
                addField(resultField(st, c, rows), false);
            m_rows = std::move(rows);
            m_columns = ncol;
            gotRows = true;
        }
    });
    if (schemaChange)
        m_conn->invalidateSchema();
    if (dataChange || schemaChange)
        m_conn->notifyExternalChange(SQLText());
    if (wantRows) {
        // The script has already run in full when this is thrown.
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
    // At the last row Eof is set but m_pos stays put, so the last row can still be read.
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
    // With 3 rows this gives m_pos 2 and Eof true.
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
    // An empty result reads every field as NULL.
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    if (field < 0 || field >= m_columns)
        return QVariant();
    return Statement::asStored(packed::stored(m_rows[row].constData(), field));
}

void Query::setFieldValue(int, const QVariant &)
{
    // Every write throws, whatever the state.
    throw Error(QStringLiteral("Eine schreibgeschützte Datenmenge kann nicht geändert werden."),
                ReadOnlyData);
}

} // namespace db
