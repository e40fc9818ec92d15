#pragma once
// The table cursor the program's algorithms are written against: a table of a connection seen
// in the order of one of its indexes, optionally restricted by a filter (an SQL WHERE
// expression), with a current row, edit and insert buffers, the data-set events, calculated
// fields and change notifications with row positions for item models.
//
// The row order is a list of row ids, re-read on Open, Refresh, a new index or filter; rows are
// read on demand in blocks and kept in a bounded buffer.

#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/RowCodec.h"
#include "platform/db/RowOrder.h"

#include <QVarLengthArray>

#include <functional>
#include <memory>

namespace db {

// Reaction of an error event: Fail passes the error on, Abort ends silently (db::Abort),
// Retry runs the operation again.
enum class DataAction { Fail, Abort, Retry };

struct LocateOptions {
    bool caseInsensitive = false; // Unicode case-insensitive comparison of texts
    bool partialKey = false;      // a text matches when it begins with the value
};

class Table : public DataSet {
    Q_OBJECT
public:
    using Event = std::function<void(Table &)>;
    using ErrorEvent = std::function<void(Table &, const Error &, DataAction &)>;

    explicit Table(Connection *connection = nullptr, QObject *parent = nullptr);
    ~Table() override;

    void setConnection(Connection *c);
    Connection *connection() const { return m_conn; }
    void setTableName(const QString &name);
    const QString &TableName() const { return m_tableName; }

    // Read-only is asked for before Open; CanModify also reflects a read-only connection.
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool ro);
    bool CanModify() const;
    bool Exclusive() const { return m_exclusive; }
    void SetExclusive(bool ex) { m_exclusive = ex; }

    // Calculated fields (defined before Open) come first in the field list, in the order added,
    // followed by the table's columns in physical order. OnCalcFields fills them per row.
    void AddCalcField(const FieldDef &def);
    void ClearCalcFields();
    int CalcFieldCount() const { return int(m_calcDefs.size()); }

    void Open();
    void Close();
    // Closes without the BeforeClose event (the connection closes underneath).
    void closeSilently();
    bool Active() const override { return m_active; }

    // "" = primary index; otherwise a named index of the table (ORDER BY its columns).
    const QString &IndexName() const { return m_indexName; }
    void SetIndexName(const QString &name); // throws Error for an unknown index
    QStringList IndexNames();               // named indexes of the table

    const QString &Filter() const { return m_filter; }
    void SetFilter(const QString &expr);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool on);

    void First() override;
    void Next() override;
    void Prior() override;
    void Last() override;
    int MoveBy(int distance);
    int RecNo() const override;
    void SetRecNo(int recNo);
    int RecordCount() const override { return int(m_ids.size()); }
    // Moves to the first row (in index order, under the filter) whose fields (";"-separated
    // names) equal the values; false leaves the cursor where it was.
    bool Locate(const QString &fields, const QVariant &values, LocateOptions options = {});

    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return m_modified; }
    void CheckBrowseMode(); // posts a modified row, cancels an unmodified one
    void Refresh();
    // Everything is written through at once; kept for the callers that flush explicitly.
    void FlushBuffers() {}

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    qint64 currentRowId() const; // -1 without a current row
    // Row positions for item models (0-based, under index and filter).
    int currentRow() const { return m_ids.isEmpty() ? -1 : m_pos; }
    void setCurrentRow(int row);
    qint64 rowIdAt(int row) const;
    int positionOfRowId(qint64 rowId) const;
    QVariant valueAt(int row, int field); // calculated fields included
    QString textAt(int row, int field);

    // Events.
    Event OnNewRecord, BeforeInsert, BeforeEdit, BeforePost, AfterPost, BeforeDelete, AfterDelete,
        BeforeClose, AfterOpen, OnCalcFields, AfterScroll;
    ErrorEvent OnPostError, OnEditError, OnDeleteError;

    QVariant fieldValue(int index) const override;
    void setFieldValue(int index, const QVariant &v) override;
    bool fieldIsNull(int index) const override;
    bool fieldAsBoolean(int index) const override;

    // Called by the connection.
    void connectionGone();
    void dataRolledBack();
    void invalidateRows(bool reorder = false);

Q_SIGNALS:
    void aboutToReset();
    void reset();
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsChanged(int first, int last); // values changed, order unchanged
    void currentChanged(int row);
    void stateChanged();

protected:
    void stateChangedHook() override;

private:
    struct Rec {
        // A row read from the file is kept packed (type tag and raw value per column) and
        // converted field by field when read; insert buffers hold converted values in v.
        QByteArray packed;
        QVector<QVariant> v;
        QVector<QVariant> calc;
        bool calcValid = false;
        // An edit buffer keeps the row packed as read and holds in v only the columns set
        // since the edit began (flagged in isSet, listed in setCols): a row of hundreds of
        // columns where a handful change is neither converted as a whole nor compared as one.
        bool overlay = false;
        std::vector<char> isSet;
        QVarLengthArray<int, 32> setCols;
    };
    using RecPtr = std::shared_ptr<Rec>;

    // Rows are read BlockSize at a time; at most CacheLimit of them are kept.
    static constexpr int BlockSize = 128;
    static constexpr int CacheLimit = 8192;

    void checkActive() const;
    void checkCanModify() const;
    void buildOrder();
    void readIds();
    void reread(qint64 keepRowId, bool keepPositionFallback);
    RecPtr recAt(int pos) const;
    RecPtr fetchRow(qint64 id) const;
    // The row as it is now in the file, not put into the cache (null when it is gone).
    RecPtr readRowNow(qint64 id) const;
    RecPtr readRow(const Statement &st) const;
    void cacheRow(qint64 id, const RecPtr &r) const;
    QVariant recValue(const Rec &r, int col) const;
    // The row the fields read now: the one being calculated, the edit buffer or the current row.
    Rec *currentRec() const;
    // Whether every listed column of the edit buffer is stored exactly as it is bound; the
    // values as the file then holds them.
    bool storedAsBound(const Rec &b, const QVarLengthArray<int, 32> &cols,
                       QVarLengthArray<ColumnValue, 32> &values) const;
    // Whether a column of the row is read from its packed form.
    bool readsPacked(const Rec &r, int col) const;
    void validateStored(const Rec &r, int col) const;
    void releaseBuffer();
    void fetchBlock(int pos) const;
    void ensureCalc(Rec *r) const;
    RecPtr newRecord() const;
    bool rowMatchesFilter(qint64 id) const;
    // The place of a row among the others in the index order; `skip` (a position) is left out
    // of the comparison, as for a row that is placed anew.
    int insertPosition(qint64 id, const Rec &r, int skip = -1) const;
    QVector<QVariant> keyOf(const Rec &r) const;
    QVector<QVariant> keyAt(int pos) const;
    int compareKeys(const QVector<QVariant> &a, qint64 ida, const QVector<QVariant> &b,
                    qint64 idb) const;
    void internalPost();
    // The steps of a post: the field rules, then the insert of a new row or the write of an
    // edit's changed columns, then the row's place in the order.
    void checkFieldRules() const;
    void postInsert();
    qint64 insertBufferedRow();
    std::shared_ptr<Statement> insertStatementFor(const QByteArray &filled);
    void showInsertedRow(qint64 id, const Rec &stored);
    void postEdit();
    QVarLengthArray<int, 32> changedColumns(const Rec &b) const;
    struct UpdateStatements;
    UpdateStatements updateStatementsFor(const QVarLengthArray<int, 32> &changed);
    void writeChangedColumns(qint64 id, const Rec &b, const QVarLengthArray<int, 32> &changed,
                             Statement &update);
    qint64 rowIdAfterEdit(qint64 id, const Rec &b) const;
    bool ordersBy(const QVarLengthArray<int, 32> &cols) const;
    // The edited row as the file now holds it, put into the cache (null when it is gone);
    // readBack is null when nothing was written.
    RecPtr cacheRowAsWritten(qint64 id, const Rec &b, const QVarLengthArray<int, 32> &changed,
                             Statement *readBack) const;
    // Moves, keeps or drops the edited row in the order list (stored null: the row is gone).
    void placeEditedRow(qint64 id, qint64 newId, const Rec *stored, bool orderMayChange);
    // Throws RecordChanged unless the row in the file is still the one the edit began with.
    void checkRowAsRead(qint64 id, const QByteArray &asRead) const;
    // Marks the write of the table's own edit, which a rollback of it must not cancel.
    struct PostGuard {
        Table &t;
        explicit PostGuard(Table &table) : t(table) { t.m_posting = true; }
        ~PostGuard() { t.m_posting = false; }
        PostGuard(const PostGuard &) = delete;
        PostGuard &operator=(const PostGuard &) = delete;
    };
    void runWithErrorEvent(const ErrorEvent &onError, const std::function<void()> &step);
    void internalEdit();
    void internalDelete();
    void startInsert();
    void moveTo(int pos);
    QString whereClause() const;
    bool signalsOn();
    void emitReset();

    Connection *m_conn = nullptr;
    QString m_tableName;
    bool m_readOnly = false;
    bool m_exclusive = false;
    bool m_active = false;
    QVector<FieldDef> m_calcDefs;
    QVector<FieldDef> m_cols;
    RowCodec m_codec;
    int m_nCalc = 0;

    QString m_indexName;
    QString m_orderBy;
    struct OrderCol {
        int col;       // column index, -1 = rowid
        int collation; // 0 binary, 1 DE, 2 nocase
        bool desc;
    };
    QVector<OrderCol> m_orderCols;
    // The order is the row ids' own (the primary index of a table whose key is the row id):
    // the ids are read from whichever index is smallest and sorted here, instead of walking
    // every page of the table for them.
    bool m_rowidOrder = false;

    QString m_filter;
    bool m_filtered = false;

    RowOrder m_ids;
    int m_pos = 0;
    mutable QHash<qint64, RecPtr> m_cache;
    mutable std::unique_ptr<Statement> m_stBlock;
    mutable std::unique_ptr<Statement> m_stOne;
    mutable std::unique_ptr<Statement> m_stKey;
    // The ordering columns of rows probed when a posted row is placed: the first steps of every
    // search probe the same rows, which are then read once. Dropped with the row cache whenever
    // rows may have changed, and for each row written or deleted.
    static constexpr int KeyCacheLimit = 4096;
    mutable QHash<qint64, QVector<QVariant>> m_keyCache;
    // Insert statements by the set of columns a new row fills, reused by later rows (bulk
    // inserts through the cursor would otherwise prepare one statement per row).
    QHash<QByteArray, std::shared_ptr<Statement>> m_stInsert;
    // Update statements by the set of columns a post writes (a bulk recalculation changes the
    // same few columns row after row).
    // Each with the statement that reads those columns back after the write.
    struct UpdateStatements {
        std::shared_ptr<Statement> update;
        std::shared_ptr<Statement> readBack;
    };
    QHash<QByteArray, UpdateStatements> m_stUpdate;

    RecPtr m_buf;   // edit or insert buffer
    RecPtr m_orig;  // row as read when the edit began
    RecPtr m_spare; // a released edit buffer, reused by the next edit
    qint64 m_editId = -1;
    qint64 m_editVersion = 0; // the file's data version when the edit began
    bool m_posting = false;
    bool m_modified = false;
    mutable Rec *m_calcCtx = nullptr;
    // the current row, kept at hand for field reads; dropped whenever rows or positions change
    mutable RecPtr m_curRec;
    mutable int m_curPos = -1;

    int m_disableCount = 0;
    bool m_pendingReset = false;
};

// Keeps a table's views quiet while it lives (DisableControls): they are told once, when it ends,
// of everything that changed meanwhile, also when an error ends the work early.
class ControlsOff {
public:
    explicit ControlsOff(Table &tb) : m_tb(tb) { m_tb.DisableControls(); }
    ~ControlsOff() { m_tb.EnableControls(); }
    ControlsOff(const ControlsOff &) = delete;
    ControlsOff &operator=(const ControlsOff &) = delete;

private:
    Table &m_tb;
};

} // namespace db
