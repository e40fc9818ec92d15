#include "platform/db/Connection.h"

#include "platform/os/Folders.h"

#include "platform/db/SchemaTrial.h"
#include "platform/db/Table.h"

#include <sqlcipher/sqlite3.h>

#include <QCollator>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <cstring>
#include <optional>

namespace db {

namespace {

// How often a bound on the engine's work is counted, in steps of the engine.
constexpr int WorkBoundSteps = 1000;

QString fromUtf8(const void *p, int n)
{
    return QString::fromUtf8(static_cast<const char *>(p), n);
}

int collateDE(void *, int n1, const void *p1, int n2, const void *p2)
{
    // A sort by a column meets the same text over and over: equal bytes are equal texts.
    if (n1 == n2 && std::memcmp(p1, p2, size_t(n1)) == 0)
        return 0;
    return compareDE(fromUtf8(p1, n1), fromUtf8(p2, n2));
}

void resultText(sqlite3_context *ctx, const QString &s)
{
    const QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), int(u.size()), SQLITE_TRANSIENT);
}

void fnUpper(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *t = sqlite3_value_text(argv[0]);
    resultText(ctx, fromUtf8(t, sqlite3_value_bytes(argv[0])).toUpper());
}

void fnLower(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *t = sqlite3_value_text(argv[0]);
    resultText(ctx, fromUtf8(t, sqlite3_value_bytes(argv[0])).toLower());
}

// pisto_match(value, pattern, flags): flags 1 = ignore case, 2 = prefix match.
void fnMatch(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        // NULL matches only the empty pattern
        const int n = sqlite3_value_type(argv[1]) == SQLITE_NULL ? 0 : sqlite3_value_bytes(argv[1]);
        sqlite3_result_int(ctx, n == 0 ? 1 : 0);
        return;
    }
    const QString v = fromUtf8(sqlite3_value_text(argv[0]), sqlite3_value_bytes(argv[0]));
    const QString p = sqlite3_value_type(argv[1]) == SQLITE_NULL
                          ? QString()
                          : fromUtf8(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]));
    const int flags = sqlite3_value_int(argv[2]);
    const Qt::CaseSensitivity cs = (flags & 1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    bool ok;
    if (flags & 2)
        ok = v.startsWith(p, cs);
    else
        ok = v.compare(p, cs) == 0;
    sqlite3_result_int(ctx, ok ? 1 : 0);
}

// SQLite's highest row id: an AUTOINCREMENT table gives a new row one above the larger of its
// counter and its largest row id, and refuses the row as if the disk were full beyond this.
constexpr sqlite3_int64 HighestRowId = 9223372036854775807LL;

// The one value a statement gives (with `text` bound to its parameter, where it has one); empty
// when it gives none, a NULL, or cannot run.
std::optional<sqlite3_int64> singleValue(sqlite3 *db, const QByteArray &sql,
                                         const QString &text = QString())
{
    std::optional<sqlite3_int64> value;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
        const QByteArray bound = text.toUtf8();
        if (sqlite3_bind_parameter_count(st) > 0)
            sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
            value = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
    return value;
}

// A table numbered by AUTOINCREMENT that can number no new row, the table's key and why.
struct SpentKey {
    QString table;
    QString column;
    KeyAtEnd why = KeyAtEnd::Counter;
};

// The first AUTOINCREMENT table (or only the one named) whose counter or largest row id stands
// at SQLite's highest row id; empty when there is none.
std::optional<SpentKey> spentKey(sqlite3 *db, const QString &only = QString())
{
    // Whether SQLite numbers a table by AUTOINCREMENT is said by its CREATE text.
    QStringList tables;
    {
        const QByteArray sql =
            QByteArray("SELECT name FROM main.sqlite_master WHERE type = 'table' AND sql LIKE "
                       "'%AUTOINCREMENT%'")
            + (only.isEmpty() ? QByteArray() : QByteArray(" AND name = ?1 COLLATE NOCASE"));
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            const QByteArray bound = only.toUtf8();
            if (!only.isEmpty())
                sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                tables << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    }
    for (const QString &table : std::as_const(tables)) {
        std::optional<KeyAtEnd> why;
        // A row at the top leaves the counter nowhere to go, wherever it stands itself.
        if (singleValue(db, ("SELECT max(rowid) FROM main." + quoteIdent(table)).toUtf8())
                .value_or(0)
            >= HighestRowId)
            why = KeyAtEnd::Row;
        else if (singleValue(db, "SELECT seq FROM main.sqlite_sequence WHERE name = ?1", table)
                     .value_or(0)
                 >= HighestRowId)
            why = KeyAtEnd::Counter;
        if (!why)
            continue;
        SpentKey found{table, QString(), *why};
        const QByteArray info = ("PRAGMA main.table_info(" + quoteIdent(table) + ")").toUtf8();
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, info.constData(), -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                if (sqlite3_column_int(st, 5) != 0)
                    found.column = QString::fromUtf8(
                        reinterpret_cast<const char *>(sqlite3_column_text(st, 1)));
        sqlite3_finalize(st);
        return found;
    }
    return std::nullopt;
}

} // namespace

int compareDE(const QString &a, const QString &b)
{
    // Case-sensitive German order: "Ärzte" between "Adler" and "Berg".
    static thread_local QCollator collator = [] {
        QCollator c{QLocale(QLocale::German, QLocale::Germany)};
        c.setCaseSensitivity(Qt::CaseSensitive);
        c.setNumericMode(false);
        return c;
    }();
    int r = collator.compare(a, b);
    if (r == 0 && a != b)
        r = a < b ? -1 : 1; // keep distinct texts distinct, so the order is total
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

QString quoteIdent(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString quoteText(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// ---------------------------------------------------------------------------------------------

Connection::Connection() = default;

Connection::~Connection()
{
    try {
        close();
    } catch (...) {
        // A destructor cannot pass the error on. close() has closed the file all the same, and
        // whoever needs to know how closing went closes the connection before destroying it.
    }
    for (DataSet *ds : std::as_const(m_attached)) {
        if (auto *t = qobject_cast<Table *>(ds))
            t->connectionGone();
        else if (auto *q = qobject_cast<Query *>(ds))
            q->connectionGone();
    }
}

void Connection::throwLastError(int rc, const QString &context) const
{
    int ext = rc;
    QString engineText;
    if (m_db) {
        ext = sqlite3_extended_errcode(m_db);
        if ((ext & 0xff) != (rc & 0xff))
            ext = rc;
        engineText = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    // A function that runs statements of its own (sqlcipher_export) hands their failure on as a
    // plain error carrying only the engine's text: the text tells the real cause (a full disk).
    if ((ext & 0xff) == SQLITE_ERROR) {
        for (const int cause : {SQLITE_FULL, SQLITE_IOERR, SQLITE_CORRUPT, SQLITE_NOTADB,
                                SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_NOMEM, SQLITE_BUSY}) {
            if (engineText == QLatin1String(sqlite3_errstr(cause))) {
                ext = cause;
                break;
            }
        }
    }
    // SQLite refuses a new row of an AUTOINCREMENT table whose counter or largest key stands at
    // its highest value as if the disk were full; then that is what is wrong, not the disk.
    if ((ext & 0xff) == SQLITE_FULL && m_db) {
        if (const std::optional<SpentKey> spent = spentKey(m_db))
            throw Error(counterAtEndMessage(spent->table, spent->column, spent->why), CounterAtEnd,
                        ext, spent->column);
    }
    // Whatever a statement stopped at its bound says (a module hands on its own code), the bound
    // is what ended it.
    if (m_workBound > 0 && m_work > m_workBound)
        throw Error(m_workBoundMessage, WorkBoundReached, ext);
    // A statement stopped on the user's wish is no failure to report.
    if ((ext & 0xff) == SQLITE_INTERRUPT && m_cancelled) {
        m_cancelled = false;
        throw Abort();
    }
    QString msg = engineMessage(ext, engineText);
    if (!context.isEmpty())
        msg = context + QStringLiteral(": ") + msg;
    throw Error(msg, engineCodeFor(ext), ext, engineField(ext, engineText));
}

QString Connection::newKeyRefusal(const QString &table) const
{
    if (!m_db)
        return QString();
    const std::optional<SpentKey> spent = spentKey(m_db, table);
    return spent ? counterAtEndMessage(spent->table, spent->column, spent->why) : QString();
}

void Connection::setCancelCheck(std::function<bool()> cancel, int steps)
{
    m_cancel = std::move(cancel);
    m_cancelSteps = steps > 0 ? steps : 100000;
    installCancelCheck();
}

void Connection::setWorkBound(qint64 steps, const QString &message)
{
    m_workBound = steps > 0 ? steps : 0;
    m_work = 0;
    m_workBoundMessage = message;
    installCancelCheck();
}

void Connection::installCancelCheck()
{
    if (!m_db)
        return;
    if (m_cancel)
        sqlite3_progress_handler(m_db, m_cancelSteps, &Connection::progress, this);
    else if (m_workBound > 0)
        sqlite3_progress_handler(m_db, WorkBoundSteps, &Connection::progress, this);
    else
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
}

int Connection::progress(void *connection)
{
    auto *c = static_cast<Connection *>(connection);
    if (c->m_workBound > 0) {
        c->m_work += c->m_cancel ? c->m_cancelSteps : WorkBoundSteps;
        if (c->m_work > c->m_workBound)
            return 1;
    }
    if (c->m_checkingCancel || !c->m_cancel)
        return 0;
    c->m_checkingCancel = true;
    bool stop = false;
    try {
        stop = c->m_cancel();
    } catch (...) {
        // An error cannot cross SQLite's C frames; a check that fails asks for nothing, and
        // the statement goes on as if no key had been pressed.
        stop = false;
    }
    c->m_checkingCancel = false;
    if (stop)
        c->m_cancelled = true;
    return stop ? 1 : 0;
}

void Connection::open(const QString &path, const OpenOptions &o)
{
    close();
    // One connection is used by one thread only: no per-call locking.
    int flags = (o.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (!o.readOnly && o.create)
        flags |= SQLITE_OPEN_CREATE;
    const QByteArray p = path.toUtf8();
    const QByteArray k = o.key.toUtf8();
    // The first statement below reads the file's schema, and a schema the engine dies on would
    // end the program with it: a trial process reads it first and dies in its place. A probe just
    // before has tried the file already and, with a key, opened it and derived the key (the slow
    // part of opening an encrypted file): that connection is gone on with.
    sqlite3 *db = takeTriedConnection(path, k, o.readOnly);
    int keyRc = SQLITE_OK;
    if (!db) {
        const int rc = sqlite3_open_v2(p.constData(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            const int ext = db ? sqlite3_extended_errcode(db) : rc;
            if (db)
                sqlite3_close(db);
            throw Error(QStringLiteral("Datenbank %1 kann nicht geöffnet werden: %2")
                            .arg(path, engineMessage(ext)),
                        engineCodeFor(ext) ? engineCodeFor(ext) : CannotOpen, ext);
        }
        try {
            keyRc = applyKey(db, k);
            // While the trial runs, this connection derives the key from the file's header; it
            // reads nothing of the schema before the trial has passed it.
            trySchemaOnce(path, k, o.readOnly, o.busyTimeoutMs, [db, &k, &o] {
                if (!k.isEmpty())
                    readKeyedHeader(db, o.busyTimeoutMs);
            });
        } catch (...) {
            sqlite3_close(db);
            throw;
        }
    }
    m_db = db;
    m_path = path;
    m_readOnlyRequested = o.readOnly;
    m_columns.clear();
    try {
        if (keyRc != SQLITE_OK)
            throwLastError(keyRc, QStringLiteral("Schlüssel"));
        m_busyTimeoutMs = o.busyTimeoutMs;
        sqlite3_busy_timeout(m_db, o.busyTimeoutMs);
        // A competition of 100,000 participants (some 60 MB) fits into the page cache, and a
        // report's sort of all its rows stays in memory instead of spilling into temporary
        // files; the cache takes only what the file uses.
        sqlite3_exec(m_db, "PRAGMA cache_size=-131072", nullptr, nullptr, nullptr);
        sqlite3_extended_result_codes(m_db, 1);
        sqlite3_create_collation_v2(m_db, "DE", SQLITE_UTF8, nullptr, collateDE, nullptr);
        sqlite3_create_function_v2(m_db, "UPPER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   fnUpper, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "LOWER", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   fnLower, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(m_db, "pisto_match", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, fnMatch, nullptr, nullptr, nullptr);
        // The read check: a wrong key or a file that is no database fails here.
        scalar(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        installCancelCheck();
        if (!o.readOnly) {
            removeStaleJournal();
            // A competition in the program's own folders is the user's alone; the journals
            // SQLite makes beside it take the file's rights.
            os::narrowPrivate(path);
        }
        if (o.exclusive) {
            exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
            if (!o.readOnly)
                exec(QStringLiteral("BEGIN IMMEDIATE; COMMIT;"));
        }
    } catch (const Error &e) {
        sqlite3_close(m_db);
        m_db = nullptr;
        m_path.clear();
        int code = e.engineCode();
        if (code == NoEngineCode)
            code = NotADatabase;
        throw Error(
            QStringLiteral("Datenbank %1 kann nicht geöffnet werden: %2").arg(path, e.message()),
            code, e.sqliteCode());
    }
}

void Connection::close()
{
    if (!m_db)
        return;
    // Tables post pending edits in BeforeClose; a failure there still closes the file.
    std::exception_ptr firstError;
    const QList<DataSet *> attached = m_attached;
    for (DataSet *ds : attached) {
        try {
            if (auto *t = qobject_cast<Table *>(ds))
                t->Close();
            else if (auto *q = qobject_cast<Query *>(ds))
                q->Close();
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
            if (auto *t = qobject_cast<Table *>(ds))
                t->closeSilently();
        }
    }
    // What is still open was never committed; closing would roll it back just the same.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_depth = 0;
    m_changeMarks.clear();
    m_stDataVersion.reset();
    const int rc = sqlite3_close(m_db);
    if (rc != SQLITE_OK) {
        // statements still open somewhere: finalize by force
        sqlite3_close_v2(m_db);
    }
    m_db = nullptr;
    m_path.clear();
    m_columns.clear();
    m_workBound = 0;
    m_work = 0;
    m_workBoundMessage.clear();
    if (firstError)
        std::rethrow_exception(firstError);
}

bool Connection::isReadOnly() const
{
    if (!m_db)
        return true;
    return m_readOnlyRequested || sqlite3_db_readonly(m_db, "main") == 1;
}

void Connection::exec(const QString &sql)
{
    bool ddl = false;
    runScript(sql, [&](Statement &st) {
        if (!st.isReadOnly())
            ddl = true;
        st.execute();
    });
    if (ddl)
        m_columns.clear();
}

void Connection::runScript(const QString &sql, const std::function<void(Statement &)> &each)
{
    if (!m_db)
        throw Error(QStringLiteral("Keine Datenbank geöffnet"));
    const QByteArray u = sql.toUtf8();
    const char *tail = u.constData();
    const char *const end = tail + u.size();
    while (tail && tail < end) {
        const char *next = nullptr;
        Statement st(*this, tail, end, &next);
        tail = next;
        if (!st.isNull()) // blanks or a comment make no statement
            each(st);
    }
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    Statement st(*this, sql);
    for (int i = 0; i < params.size(); ++i)
        st.bind(i + 1, params[i]);
    if (st.step())
        return st.column(0);
    return QVariant();
}

qint64 Connection::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Connection::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

QStringList Connection::tableNames() const
{
    QStringList r;
    if (!m_db)
        return r;
    Statement st(const_cast<Connection &>(*this),
                 QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT "
                                "LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"));
    while (st.step()) {
        const QString n = st.column(0).toString();
        if (n.compare(QLatin1String(MetaTableName), Qt::CaseInsensitive) != 0)
            r << n;
    }
    return r;
}

bool Connection::tableExists(const QString &name) const
{
    if (!m_db)
        return false;
    Statement st(const_cast<Connection &>(*this),
                 QStringLiteral(
                     "SELECT 1 FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"));
    st.bind(1, name);
    if (st.step())
        return true;
    // non-ASCII names: compare in Unicode
    for (const QString &t : tableNames())
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Connection::invalidateSchema()
{
    m_columns.clear();
}

QVector<FieldDef> Connection::columns(const QString &table)
{
    const QString key = table.toUpper();
    auto it = m_columns.constFind(key);
    if (it != m_columns.constEnd())
        return *it;
    QVector<FieldDef> cols;
    QString createSql;
    {
        Statement st(
            *this,
            QStringLiteral(
                "SELECT sql FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"));
        st.bind(1, table);
        if (!st.step())
            throw Error(QStringLiteral("Tabelle '%1' nicht gefunden").arg(table), CannotOpen);
        createSql = st.column(0).toString();
    }
    const bool autoinc = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    Statement st(*this, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(table)));
    while (st.step()) {
        FieldDef d;
        d.name = st.column(1).toString();
        const QString decl = st.column(2).toString();
        const bool notNull = st.column(3).toLongLong() != 0;
        const bool hasDefault = st.column(4).isValid();
        const bool pk = st.column(5).toLongLong() != 0;
        int size = 0;
        d.type = fieldTypeFromDecl(decl, &size);
        d.size = size;
        if (pk && autoinc && d.type == FieldType::Integer)
            d.type = FieldType::AutoInc;
        d.required = notNull && !hasDefault && !pk && d.type != FieldType::Boolean;
        cols.push_back(d);
    }
    m_columns.insert(key, cols);
    return cols;
}

QVector<IndexInfo> Connection::indexes(const QString &table)
{
    QVector<IndexInfo> r;
    // primary index: the INTEGER PRIMARY KEY (rowid) or a declared primary key
    IndexInfo primary;
    primary.primary = true;
    primary.unique = true;
    {
        Statement st(*this, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdent(table)));
        QVector<QPair<int, QString>> pk;
        while (st.step())
            if (st.column(5).toLongLong() > 0)
                pk.push_back({int(st.column(5).toLongLong()), st.column(1).toString()});
        std::sort(pk.begin(), pk.end());
        for (const auto &p : pk)
            primary.columns.push_back({p.second, QStringLiteral("BINARY"), false});
    }
    Statement list(*this, QStringLiteral("PRAGMA index_list(%1)").arg(quoteIdent(table)));
    QVector<IndexInfo> named;
    // A declared key SQLite does not keep as the row id has an index of its own.
    bool keyIndexed = false;
    while (list.step()) {
        IndexInfo ii;
        ii.name = list.column(1).toString();
        ii.unique = list.column(2).toLongLong() != 0;
        const QString origin =
            list.columnCount() > 3 ? list.column(3).toString() : QStringLiteral("c");
        if (origin == u"pk") {
            keyIndexed = true;
            continue;
        }
        if (ii.name.startsWith(QLatin1String("sqlite_autoindex")))
            continue;
        named.push_back(ii);
    }
    primary.rowid = primary.columns.size() <= 1 && !keyIndexed;
    r.push_back(primary);
    // in the order of their creation
    QStringList created;
    {
        Statement so(
            *this,
            QStringLiteral(
                "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name = ? COLLATE NOCASE ORDER BY rowid"));
        so.bind(1, table);
        while (so.step())
            created << so.column(0).toString();
    }
    std::stable_sort(named.begin(), named.end(), [&](const IndexInfo &a, const IndexInfo &b) {
        return created.indexOf(a.name) < created.indexOf(b.name);
    });
    for (IndexInfo &ii : named) {
        Statement xi(*this, QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoteIdent(ii.name)));
        while (xi.step()) {
            if (xi.column(5).toLongLong() == 0)
                continue; // not a key column
            IndexColumn c;
            c.name = xi.column(2).toString();
            c.descending = xi.column(3).toLongLong() != 0;
            c.collation = xi.column(4).toString();
            ii.columns.push_back(c);
        }
        r.push_back(ii);
    }
    return r;
}

bool Connection::metaTableExists() const
{
    Statement st(const_cast<Connection &>(*this),
                 QStringLiteral(
                     "SELECT 1 FROM sqlite_master WHERE type='table' AND name = ? COLLATE NOCASE"));
    st.bind(1, QLatin1String(MetaTableName));
    return st.step();
}

void Connection::ensureMetaTable()
{
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (TableName VARCHAR(128) PRIMARY KEY COLLATE "
                        "NOCASE, Description VARCHAR(250), Locale INTEGER, MajorVersion INTEGER, "
                        "MinorVersion INTEGER)")
             .arg(quoteIdent(QLatin1String(MetaTableName))));
}

void Connection::createTable(const QString &table, const QVector<FieldDef> &fields,
                             const QVector<IndexDef> &indexes, const TableMeta &meta)
{
    if (tableExists(table))
        return;
    Transaction tr(*this);
    QStringList cols;
    for (const FieldDef &f : fields)
        cols << quoteIdent(f.name) + QLatin1Char(' ') + sqlColumnDefinition(f);
    exec(QStringLiteral("CREATE TABLE %1 (%2)")
             .arg(quoteIdent(table), cols.join(QStringLiteral(", "))));
    createIndexes(table, indexes);
    setTableMeta(table, meta);
    tr.commit();
    invalidateSchema();
}

void Connection::createIndexes(const QString &table, const QVector<IndexDef> &indexes)
{
    m_columns.remove(table.toUpper());
    const QVector<FieldDef> fields = columns(table);
    for (const IndexDef &ix : indexes) {
        QStringList parts;
        for (const QString &fn : ix.fields) {
            QString part = quoteIdent(fn);
            for (const FieldDef &f : fields)
                if (f.name.compare(fn, Qt::CaseInsensitive) == 0
                    && (f.type == FieldType::String || f.type == FieldType::Memo))
                    part += QStringLiteral(" COLLATE DE");
            parts << part;
        }
        exec(QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2 ON %3 (%4)")
                 .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), quoteIdent(ix.name),
                      quoteIdent(table), parts.join(QStringLiteral(", "))));
    }
}

void Connection::dropIndexes(const QString &table)
{
    QStringList names;
    {
        Statement st(
            *this,
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name = ? "
                           "COLLATE NOCASE AND sql IS NOT NULL"));
        st.bind(1, table);
        while (st.step())
            names << st.column(0).toString();
    }
    for (const QString &n : names)
        exec(QStringLiteral("DROP INDEX %1").arg(quoteIdent(n)));
}

TableMeta Connection::tableMeta(const QString &table) const
{
    TableMeta m;
    if (!m_db || !metaTableExists())
        return m;
    Statement st(
        const_cast<Connection &>(*this),
        QStringLiteral("SELECT Description, Locale, MajorVersion, MinorVersion FROM %1 WHERE "
                       "TableName = ?")
            .arg(quoteIdent(QLatin1String(MetaTableName))));
    st.bind(1, table);
    if (st.step()) {
        m.description = st.column(0).toString();
        m.locale = int(st.column(1).toLongLong());
        m.majorVersion = int(st.column(2).toLongLong());
        m.minorVersion = int(st.column(3).toLongLong());
        m.present = true;
    }
    return m;
}

void Connection::setTableMeta(const QString &table, const TableMeta &meta)
{
    ensureMetaTable();
    Statement st(*this, QStringLiteral("INSERT OR REPLACE INTO %1 (TableName, Description, Locale, "
                                       "MajorVersion, MinorVersion) VALUES (?, ?, ?, ?, ?)")
                            .arg(quoteIdent(QLatin1String(MetaTableName))));
    st.bind(1, table);
    st.bind(2, meta.description);
    st.bind(3, meta.locale);
    st.bind(4, meta.majorVersion);
    st.bind(5, meta.minorVersion);
    st.step();
}

void Connection::removeStaleJournal()
{
    // A journal whose header is zero is no hot journal: SQLite leaves one behind after a
    // transaction in exclusive locking mode, and keeps finding it at every open without ever
    // removing it (the recovery of an encrypted file was seen to leave megabytes of it).
    // While another connection writes, its journal starts with a zeroed header as well, so a
    // zeroed journal is known to be a leftover only under the write lock; when another program
    // holds that lock, the journal is its own and stays.
    const QString journal = m_path + QStringLiteral("-journal");
    QFile f(journal);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return;
    const auto zeroed = [&f] {
        f.seek(0);
        const QByteArray magic = f.read(8);
        return magic.count('\0') == magic.size();
    };
    if (!zeroed())
        return;
    sqlite3_busy_timeout(m_db, 0);
    const bool locked =
        sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    if (!locked)
        return;
    if (zeroed()) {
        f.close();
        QFile::remove(journal);
    }
    sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr); // nothing was written
}

qint64 Connection::dataVersion()
{
    if (!m_stDataVersion)
        m_stDataVersion = std::make_unique<Statement>(*this, QStringLiteral("PRAGMA data_version"));
    Statement::Resetter resetter(*m_stDataVersion);
    return m_stDataVersion->step() ? m_stDataVersion->columnInt64(0) : 0;
}

int Connection::transactionDepth() const
{
    return m_db && !sqlite3_get_autocommit(m_db) ? m_depth : 0;
}

bool Connection::transactionEndedByEngine()
{
    // SQLite rolls a whole transaction back by itself after some errors (a full disk, an I/O
    // error, an interrupted write); the savepoints of its levels are gone with it.
    if (m_depth == 0 || (m_db && !sqlite3_get_autocommit(m_db)))
        return false;
    const int mark = m_changeMarks.isEmpty() ? -1 : m_changeMarks.first();
    m_depth = 0;
    m_changeMarks.clear();
    afterRollback(mark);
    return true;
}

void Connection::abandonTransaction()
{
    const int mark = m_changeMarks.isEmpty() ? -1 : m_changeMarks.first();
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_depth = 0;
    m_changeMarks.clear();
    afterRollback(mark);
}

namespace {
Error transactionLost()
{
    return Error(
        QStringLiteral("Die Änderungen wurden nicht gespeichert: die Datenbank hat den Vorgang "
                       "nach einem Fehler vollständig zurückgenommen."));
}
} // namespace

void Connection::begin(TransactionMode mode)
{
    transactionEndedByEngine();
    if (m_depth == 0) {
        exec(mode == TransactionMode::Immediate ? QStringLiteral("BEGIN IMMEDIATE")
                                                : QStringLiteral("BEGIN"));
        ++m_serial;
    } else {
        exec(QStringLiteral("SAVEPOINT pisto_tr%1").arg(m_depth + 1));
    }
    m_changeMarks.push_back(sqlite3_total_changes(m_db));
    ++m_depth;
}

void Connection::commit()
{
    if (transactionEndedByEngine())
        throw transactionLost();
    if (m_depth <= 0)
        throw Error(QStringLiteral("Keine Transaktion aktiv"));
    try {
        exec(m_depth == 1 ? QStringLiteral("COMMIT")
                          : QStringLiteral("RELEASE SAVEPOINT pisto_tr%1").arg(m_depth));
    } catch (const Error &) {
        // Left open, the transaction would keep the write lock and swallow every later change
        // until the file is closed, when SQLite discards it all.
        abandonTransaction();
        throw;
    }
    --m_depth;
    m_changeMarks.pop_back();
}

void Connection::rollback()
{
    if (transactionEndedByEngine())
        return;
    if (m_depth <= 0)
        throw Error(QStringLiteral("Keine Transaktion aktiv"));
    const int mark = m_changeMarks.last();
    try {
        exec(m_depth == 1
                 ? QStringLiteral("ROLLBACK")
                 : QStringLiteral("ROLLBACK TO SAVEPOINT pisto_tr%1; RELEASE SAVEPOINT pisto_tr%1;")
                       .arg(m_depth));
    } catch (const Error &) {
        abandonTransaction();
        throw;
    }
    --m_depth;
    m_changeMarks.pop_back();
    afterRollback(mark);
}

void Connection::afterRollback(int changesMark)
{
    m_columns.clear();
    // A level that changed no row leaves nothing for the tables to re-read (a single write
    // refused by a rule has been taken back by SQLite already).
    if (m_db && changesMark >= 0 && sqlite3_total_changes(m_db) == changesMark)
        return;
    for (DataSet *ds : std::as_const(m_attached))
        if (auto *t = qobject_cast<Table *>(ds))
            t->dataRolledBack();
}

void Connection::notifyExternalChange(const QString &sql)
{
    for (DataSet *ds : std::as_const(m_attached))
        if (auto *t = qobject_cast<Table *>(ds))
            t->invalidateRows(!sql.isEmpty() && sql.contains(t->TableName(), Qt::CaseInsensitive));
}

void Connection::attach(DataSet *ds)
{
    if (!m_attached.contains(ds))
        m_attached.append(ds);
}

void Connection::detach(DataSet *ds)
{
    m_attached.removeAll(ds);
}

// ---------------------------------------------------------------------------------------------

Transaction::Transaction(Connection &c, TransactionMode mode) : m_conn(&c)
{
    c.begin(mode);
    m_level = c.transactionDepth();
    m_serial = c.transactionSerial();
}

Transaction::~Transaction()
{
    if (!m_done) {
        try {
            rollback();
        } catch (...) {
            // Reached only while an error is already on its way out of the transaction's scope:
            // rolling back is all that can be tried, and a second error must not replace the first.
        }
    }
}

void Transaction::commit()
{
    if (m_done)
        return;
    m_done = true; // a failed commit has rolled the transaction back
    if (!m_conn->levelOpen(m_level, m_serial))
        throw transactionLost();
    m_conn->commit();
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_conn->levelOpen(m_level, m_serial))
        return; // rolled back with the whole transaction after an earlier error
    const bool handlingError = std::current_exception() != nullptr;
    try {
        m_conn->rollback();
    } catch (const Error &) {
        if (!handlingError)
            throw;
        // The error being handled caused the rollback and is the one the caller reports; the
        // connection has ended the transaction all the same.
    }
}

} // namespace db
