#pragma once
// A connection to one SQLite file of the competition database (SQLCipher: AES-256 when a key is
// given). Registers the German collation "DE", Unicode UPPER/LOWER, and keeps table metadata
// (description, locale, version) in a small table of the same file.

#include "platform/db/Error.h"
#include "platform/db/Field.h"
#include "platform/db/Statement.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

struct sqlite3;

namespace db {

class DataSet;

enum class TransactionMode { Deferred, Immediate };

struct OpenOptions {
    bool readOnly = false; // open for reading only
    bool create = true;    // create a missing file (false: a missing file fails)
    QString key;           // database password; empty = plain file
    int busyTimeoutMs = 2000;
    bool exclusive = false; // hold the file's lock for the whole connection
};

struct IndexColumn {
    QString name;
    QString collation; // "BINARY", "DE", "NOCASE"
    bool descending = false;
};

struct IndexInfo {
    QString name; // empty for the primary index
    QVector<IndexColumn> columns;
    bool unique = false;
    bool primary = false;
    // The primary index is the row id itself: no declared key, or an INTEGER PRIMARY KEY
    // (which SQLite keeps as the row id, without an index of its own).
    bool rowid = false;
};

struct IndexDef {
    QString name;       // e.g. "ixName"
    QStringList fields; // text columns are ordered with COLLATE DE
    bool unique = false;
};

struct TableMeta {
    QString description;
    int locale = 1031;
    int majorVersion = 1;
    int minorVersion = 0;
    bool present = false; // a metadata row exists
};

// Name of the metadata table kept in every database file.
inline constexpr const char *MetaTableName = "Tabelleninfo";

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Opens the file; the key is checked by a read at once (a wrong key or a file that is no
    // database throws Error with engine code NotADatabase). The schema is tried first in a
    // process of its own (trySchemaOnce): a schema the engine dies on, one whose trial does not
    // end in time and one far larger than any the program writes are refused before this process
    // reads it, with engine code SchemaKillsEngine; a file another program holds longer than the
    // busy timeout throws TableLocked after one wait. Closes a connection open before.
    void open(const QString &path, const OpenOptions &options = {});
    // Closes every table and query on this connection first (their BeforeClose events run).
    void close();
    bool isOpen() const { return m_db != nullptr; }
    bool isReadOnly() const;
    const QString &path() const { return m_path; }
    sqlite3 *handle() const { return m_db; }

    // Runs one or several statements without parameters.
    void exec(const QString &sql);
    // The script runner: prepares the statements of a text one after another, each once the
    // one before has been handled, so that a script may create a table and then fill it.
    void runScript(const QString &sql, const std::function<void(Statement &)> &each);
    // Value of the first column of the first row (invalid when there is no row).
    QVariant scalar(const QString &sql, const QVariantList &params = {});
    qint64 lastInsertRowId() const;
    int changes() const;

    QStringList tableNames() const;                   // user tables, metadata table excluded
    bool tableExists(const QString &name) const;      // case-insensitive
    QVector<FieldDef> columns(const QString &table);  // physical order (cached)
    QVector<IndexInfo> indexes(const QString &table); // primary first
    void invalidateSchema();

    // Creates a table with the given columns and indexes and its metadata; does nothing when
    // the table exists. Runs in one transaction.
    void createTable(const QString &table, const QVector<FieldDef> &fields,
                     const QVector<IndexDef> &indexes, const TableMeta &meta);
    // Creates the named indexes on an existing table (text columns ordered with COLLATE DE);
    // an index of that name that exists already stays.
    void createIndexes(const QString &table, const QVector<IndexDef> &indexes);
    // Drops every index declared on the table (the primary key stays).
    void dropIndexes(const QString &table);
    TableMeta tableMeta(const QString &table) const;
    void setTableMeta(const QString &table, const TableMeta &meta);

    // Transactions, nestable (savepoints inside the outermost one). Prefer the Transaction
    // guard. Immediate takes the write lock at once, waiting for it up to the busy timeout as a
    // single write would; it matters for the outermost level only.
    void begin(TransactionMode mode = TransactionMode::Deferred);
    // A level whose commit fails (another program still reads the file when the outermost level
    // is written, a disk error) is not left open: the whole transaction is rolled back, the
    // tables re-read, and the error is thrown. A transaction SQLite has already rolled back after
    // an error of its own throws too: nothing of it was saved.
    void commit();
    // Rolls back the innermost level; when SQLite has already rolled the whole transaction back
    // after an error, there is nothing left to do and nothing is thrown.
    void rollback();
    // Levels open, as SQLite sees it: a transaction SQLite has ended after an error counts as
    // closed.
    int transactionDepth() const;
    // Whether the level a guard began (its depth and the serial of its outermost transaction)
    // is still open as far as this connection knows.
    bool levelOpen(int level, quint64 serial) const
    {
        return m_serial == serial && m_depth >= level;
    }
    quint64 transactionSerial() const { return m_serial; }
    int busyTimeout() const { return m_busyTimeoutMs; }
    // SQLite's data version of the file: it changes whenever another connection commits.
    qint64 dataVersion();

    // A long statement asks cancel() now and then (every `steps` steps of SQLite's engine);
    // when it answers true the statement stops, nothing of it stays, and it throws db::Abort.
    // Empty = statements run to their end. Kept over close() and open().
    void setCancelCheck(std::function<bool()> cancel, int steps = 100000);
    // True while cancel() runs: no statement may run on this connection then (a repaint that
    // reads rows must wait for the next one).
    bool checkingCancel() const { return m_checkingCancel; }
    // A bound on the engine's work for a file nobody vouches for: once the statements on this
    // connection have run more than `steps` steps of SQLite's engine together (the statements
    // SQLite's own modules run for them included), the statement running stops, and it and every
    // later one that runs long enough to be counted throw db::Error with `message` and engine
    // code WorkBoundReached. 0 = no bound. Ends with close().
    void setWorkBound(qint64 steps, const QString &message);

    // Throws the error of the last failed call on this connection.
    [[noreturn]] void throwLastError(int rc, const QString &context = QString()) const;
    // Why the table, numbered by AUTOINCREMENT, can give no new row its key (its counter or a
    // row at SQLite's highest row id), in the words a refused row gets (counterAtEndMessage);
    // empty when a new row can be numbered.
    QString newKeyRefusal(const QString &table) const;

    // Tables and queries on this connection register themselves.
    void attach(DataSet *ds);
    // A statement outside the tables changed rows: tables drop their buffered rows, and a table
    // named in the statement re-reads its row order (keeping its current row where it can).
    void notifyExternalChange(const QString &sql = QString());
    void detach(DataSet *ds);

private:
    void ensureMetaTable();
    bool metaTableExists() const;
    // Tables re-read what a rollback took back (only when rows had changed since the mark).
    void afterRollback(int changesMark);
    // Ends whatever transaction SQLite still has open and tells the tables.
    void abandonTransaction();
    // Forgets levels SQLite no longer has; true when there were some.
    bool transactionEndedByEngine();
    void removeStaleJournal();

    static int progress(void *connection);
    void installCancelCheck();

    sqlite3 *m_db = nullptr;
    QString m_path;
    std::function<bool()> m_cancel;
    int m_cancelSteps = 100000;
    qint64 m_workBound = 0;
    qint64 m_work = 0;
    QString m_workBoundMessage;
    bool m_checkingCancel = false;
    mutable bool m_cancelled = false;
    bool m_readOnlyRequested = false;
    int m_busyTimeoutMs = 0;
    int m_depth = 0;
    quint64 m_serial = 0;
    // sqlite3_total_changes when each open level began
    QVector<int> m_changeMarks;
    std::unique_ptr<Statement> m_stDataVersion;
    QHash<QString, QVector<FieldDef>> m_columns;
    QList<DataSet *> m_attached;
};

// Rolls back unless committed; nests through savepoints.
class Transaction {
public:
    explicit Transaction(Connection &c, TransactionMode mode = TransactionMode::Deferred);
    ~Transaction();
    // Throws when the commit fails (the whole transaction is rolled back then) and when the
    // level was already rolled back after an earlier error.
    void commit();
    // Called while an error is being handled, a rollback that fails itself does not throw: the
    // error being handled is the one to report, and the connection is left as SQLite has it.
    void rollback();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

private:
    Connection *m_conn;
    int m_level;
    quint64 m_serial;
    bool m_done = false;
};

// Compares two texts in the German collation "DE" (the order of the named indexes).
int compareDE(const QString &a, const QString &b);

// Quotes an identifier for SQL ("Alter" -> "\"Alter\"").
QString quoteIdent(const QString &name);
// Quotes a text as SQL string literal.
QString quoteText(const QString &text);

} // namespace db
