// The table cursor: opening a table of a connection, its index order and filter, moving through
// its rows and finding one, and the row positions item models ask for.

#include "platform/db/Table.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace db {

namespace {
const char *readOnlyMessage()
{
    return "Die Datenmenge ist schreibgeschützt und kann nicht geändert werden.";
}
} // namespace

// Attaching through setConnection registers the table with the connection, which then calls
// connectionGone, dataRolledBack and invalidateRows on it.
Table::Table(Connection *connection, QObject *parent) : DataSet(parent)
{
    setConnection(connection);
}

Table::~Table()
{
    try {
        if (m_active && m_conn && m_conn->isOpen())
            Close();
    } catch (...) {
        // A destructor cannot pass the error on; closing fails only when BeforeClose cannot
        // save a pending edit, which the program's close rules report themselves.
    }
    // Detaching keeps the connection from calling back into a table that no longer exists; it runs
    // even when the close above failed.
    if (m_conn)
        m_conn->detach(this);
}

void Table::setConnection(Connection *c)
{
    // The same connection again is a no-op, so an open table is not closed by it.
    if (c == m_conn)
        return;
    // Closing first drops the statements prepared on the old connection before the pointer is
    // replaced.
    if (m_active)
        Close();
    if (m_conn)
        m_conn->detach(this);
    m_conn = c;
    if (m_conn)
        m_conn->attach(this);
}

void Table::connectionGone()
{
    // Statements prepared on the connection are released before the pointer is cleared; unlike
    // Close, no BeforeClose runs and a pending edit is dropped with the rest.
    m_stBlock.reset();
    m_stOne.reset();
    m_stKey.reset();
    m_stInsert.clear();
    m_stUpdate.clear();
    m_spare.reset();
    m_active = false;
    m_ids.clear();
    m_cache.clear();
    m_keyCache.clear();
    m_curRec.reset();
    m_conn = nullptr;
    setState(Inactive);
}

void Table::setTableName(const QString &name)
{
    // A new table name closes an open table; Open must be called again to see the new table.
    if (m_active)
        Close();
    m_tableName = name;
}

void Table::SetReadOnly(bool ro)
{
    m_readOnly = ro;
}

bool Table::CanModify() const
{
    return m_active && !m_readOnly && m_conn && !m_conn->isReadOnly();
}

void Table::AddCalcField(const FieldDef &def)
{
    // Calculated fields must be fixed before Open, because Open numbers them as the first m_nCalc
    // fields ahead of the columns.
    if (m_active)
        throw Error(QStringLiteral(
            "Berechnete Felder können nur bei geschlossener Tabelle angelegt werden"));
    m_calcDefs.push_back(def);
}

void Table::ClearCalcFields()
{
    if (m_active)
        throw Error(QStringLiteral(
            "Berechnete Felder können nur bei geschlossener Tabelle entfernt werden"));
    m_calcDefs.clear();
}

bool Table::signalsOn()
{
    // While controls are disabled every held-back signal turns into one pending reset, which
    // EnableControls emits later in place of all of them.
    if (m_disableCount > 0) {
        m_pendingReset = true;
        return false;
    }
    return true;
}

void Table::emitReset()
{
    if (signalsOn()) {
        Q_EMIT aboutToReset();
        Q_EMIT reset();
    }
}

void Table::stateChangedHook()
{
    // A state change alone does not set m_pendingReset; while controls are disabled it is only
    // emitted again if some other signal was held back.
    if (m_disableCount == 0)
        Q_EMIT stateChanged();
}

void Table::checkActive() const
{
    if (!m_active)
        throw Error(QStringLiteral("Die Tabelle %1 ist nicht geöffnet").arg(m_tableName));
}

void Table::checkCanModify() const
{
    checkActive();
    if (!CanModify())
        throw Error(QString::fromUtf8(readOnlyMessage()), ReadOnlyData);
}

// ---------------------------------------------------------------------------------------------
// Open, close, order

void Table::Open()
{
    if (m_active)
        return;
    if (!m_conn || !m_conn->isOpen())
        throw Error(QStringLiteral("Keine Datenbank geöffnet"));
    if (!m_conn->tableExists(m_tableName))
        throw Error(QStringLiteral("Tabelle '%1' nicht gefunden").arg(m_tableName), CannotOpen);
    // Columns are read anew on each Open, so the codec and the field list follow the table's
    // current layout.
    m_cols = m_conn->columns(m_tableName);
    m_codec.setColumns(m_cols);
    clearFields();
    // Field indexes 0 to m_nCalc-1 are the calculated fields; the table's columns follow from
    // m_nCalc onward.
    m_nCalc = int(m_calcDefs.size());
    for (const FieldDef &d : std::as_const(m_calcDefs))
        addField(d, true);
    for (const FieldDef &d : std::as_const(m_cols))
        addField(d, false);
    m_cache.clear();
    m_keyCache.clear();
    m_curRec.reset();
    {
        QStringList marks;
        // With BlockSize 128 this yields "rowid IN (?,?,…)" with 128 markers, one statement reused
        // for every block read.
        for (int i = 0; i < BlockSize; ++i)
            marks << QStringLiteral("?");
        m_stBlock = std::make_unique<Statement>(
            *m_conn, QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid IN (%2)")
                         .arg(quoteIdent(m_tableName), marks.join(QLatin1Char(','))));
        m_stOne = std::make_unique<Statement>(
            *m_conn,
            QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid = ?").arg(quoteIdent(m_tableName)));
    }
    try {
        buildOrder();
    } catch (const Error &) {
        // An unknown index does not stop the open: the table opens in primary order with an empty
        // index name, and the error is rethrown afterwards. AfterOpen is not called on this path.
        m_indexName.clear();
        buildOrder();
        m_active = true;
        readIds();
        m_pos = 0;
        m_bof = true;
        m_eof = m_ids.isEmpty();
        setState(Browse);
        emitReset();
        throw;
    }
    // m_active is set before readIds. An empty table ends up with Bof and Eof both true at
    // position 0.
    m_active = true;
    readIds();
    m_pos = 0;
    m_bof = true;
    m_eof = m_ids.isEmpty();
    setState(Browse);
    emitReset();
    if (AfterOpen)
        AfterOpen(*this);
}

void Table::Close()
{
    if (!m_active)
        return;
    if (BeforeClose)
        BeforeClose(*this); // an error here keeps the table open
    closeSilently();
}

void Table::closeSilently()
{
    if (!m_active)
        return;
    // An unsaved edit or insert is discarded here without being posted.
    if (m_state == EditState || m_state == InsertState) {
        m_buf.reset();
        m_orig.reset();
        m_modified = false;
    }
    m_active = false;
    m_ids.clear();
    m_cache.clear();
    m_keyCache.clear();
    m_curRec.reset();
    m_stBlock.reset();
    m_stOne.reset();
    m_stKey.reset();
    m_stInsert.clear();
    m_stUpdate.clear();
    m_spare.reset();
    m_pos = 0;
    m_eof = m_bof = true;
    setState(Inactive);
    emitReset();
}

QStringList Table::IndexNames()
{
    QStringList r;
    if (!m_conn || !m_conn->isOpen())
        return r;
    // The primary index is left out because it is selected by the empty name, not by a name of its
    // own.
    for (const IndexInfo &ii : m_conn->indexes(m_tableName))
        if (!ii.primary)
            r << ii.name;
    return r;
}

void Table::buildOrder()
{
    m_stKey.reset();
    m_keyCache.clear();
    m_orderCols.clear();
    QStringList parts;
    // Index columns are matched to table columns without regard to case; a column that is not
    // found gives -1 and is skipped below.
    auto colIndex = [&](const QString &name) {
        for (int i = 0; i < m_cols.size(); ++i)
            if (m_cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const QVector<IndexInfo> idx = m_conn->indexes(m_tableName);
    const IndexInfo *chosen = nullptr;
    for (const IndexInfo &ii : idx) {
        // With an empty name the primary index is taken. Otherwise the first non-primary index
        // whose name matches, ignoring case, is taken.
        if (m_indexName.isEmpty()
                ? ii.primary
                : (!ii.primary && ii.name.compare(m_indexName, Qt::CaseInsensitive) == 0)) {
            chosen = &ii;
            break;
        }
    }
    // Throwing here leaves m_orderCols and m_orderBy incomplete; both callers rebuild the order
    // before going on.
    if (!chosen)
        throw Error(QStringLiteral("Index '%1' für Tabelle '%2' nicht gefunden")
                        .arg(m_indexName, m_tableName));
    // The index's own spelling of the name replaces the caller's spelling.
    if (!chosen->primary)
        m_indexName = chosen->name;
    for (const IndexColumn &c : chosen->columns) {
        const int ci = colIndex(c.name);
        if (ci < 0)
            continue;
        const QString coll = c.collation.toUpper();
        // Only DE and NOCASE, in any case, get a COLLATE clause. Any other collation compares as
        // binary (0). For example, a descending NOCASE column Name becomes quoted Name + " COLLATE
        // NOCASE DESC".
        int collation = coll == u"DE" ? 1 : (coll == u"NOCASE" ? 2 : 0);
        parts << quoteIdent(m_cols[ci].name)
                     + (collation == 1   ? QStringLiteral(" COLLATE DE")
                        : collation == 2 ? QStringLiteral(" COLLATE NOCASE")
                                         : QString())
                     + (c.descending ? QStringLiteral(" DESC") : QString());
        m_orderCols.push_back({ci, collation, c.descending});
    }
    // Rows are read unordered and sorted in memory only for the primary index of a rowid table.
    m_rowidOrder = chosen->primary && chosen->rowid;
    // rowid is appended as the last key, so rows with equal index values always keep one fixed
    // order. In m_orderCols it appears as column -1.
    parts << QStringLiteral("rowid");
    m_orderCols.push_back({-1, 0, false});
    m_orderBy = parts.join(QStringLiteral(", "));
}

QString Table::whereClause() const
{
    // The filter goes into the SQL text as written. A blank filter counts as none. The parentheses
    // keep an OR inside it from escaping the AND that Locate appends.
    if (m_filtered && !m_filter.trimmed().isEmpty())
        return QStringLiteral(" WHERE (") + m_filter + QStringLiteral(")");
    return QString();
}

namespace {

// Row ids are unique and mostly close together (a table's rows are numbered from 1): marked in a
// bit set over their range they come out in order in a few linear passes, where a comparison
// sort of a hundred thousand of them takes several times as long. Ids spread far apart are
// sorted the ordinary way.
void sortRowIds(QVector<qint64> &ids)
{
    // ids is never empty here: readIds calls this only when the list is unsorted, which needs at
    // least two ids.
    const auto [lo, hi] = std::minmax_element(ids.cbegin(), ids.cend());
    const quint64 span = quint64(*hi) - quint64(*lo);
    // Example: 1000 ids spanning 5000 give 625 ≤ 1000, so the bit set is used (5000/64+1 = 79
    // words). A span of 10000 gives 1250 > 1000, so std::sort is used.
    if (span / 8 > quint64(ids.size())) {
        std::sort(ids.begin(), ids.end());
        return;
    }
    const qint64 base = *lo;
    std::vector<quint64> bits(size_t(span / 64 + 1), 0);
    for (const qint64 id : std::as_const(ids)) {
        // The offset is taken in unsigned arithmetic, so ranges that include negative ids still
        // come out right.
        const quint64 off = quint64(id) - quint64(base);
        bits[size_t(off / 64)] |= quint64(1) << (off % 64);
    }
    qsizetype out = 0;
    for (size_t w = 0; w < bits.size(); ++w) {
        // word &= word - 1 clears the lowest set bit, and countr_zero gives that bit's index. For
        // example, base 5 with word 0b1010 writes 6, then 8.
        for (quint64 word = bits[w]; word; word &= word - 1)
            ids[out++] = qint64(quint64(base) + w * 64 + quint64(std::countr_zero(word)));
    }
}

} // namespace

void Table::readIds()
{
    // Ordered by row id, SQLite walks the table itself, every page of every row; without an
    // order it takes the ids from a covering index a fraction of that size.
    Statement st(
        *m_conn,
        m_rowidOrder
            ? QStringLiteral("SELECT rowid FROM %1%2").arg(quoteIdent(m_tableName), whereClause())
            : QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3")
                  .arg(quoteIdent(m_tableName), whereClause(), m_orderBy));
    QVector<qint64> ids;
    // The previous count serves as a size estimate for the new list.
    ids.reserve(m_ids.size());
    while (st.step())
        ids.push_back(st.columnInt64(0));
    // A list the query already returned in order is not sorted again.
    if (m_rowidOrder && !std::is_sorted(ids.cbegin(), ids.cend()))
        sortRowIds(ids);
    m_ids.assign(ids);
    m_curRec.reset();
}

void Table::reread(qint64 keepRowId, bool keepPositionFallback)
{
    const int oldPos = m_pos;
    readIds();
    m_cache.clear();
    m_keyCache.clear();
    m_curRec.reset();
    // A kept row is found again by its id. Otherwise the old position is clamped (old position 50
    // with 30 rows gives 29) or the cursor goes back to the first row.
    int p = keepRowId >= 0 ? positionOfRowId(keepRowId) : -1;
    if (p >= 0) {
        m_pos = p;
        m_bof = m_eof = false;
    } else if (keepPositionFallback) {
        m_pos = qBound(0, oldPos, qMax(0, int(m_ids.size()) - 1));
        m_bof = m_eof = m_ids.isEmpty();
    } else {
        m_pos = 0;
        m_bof = true;
        m_eof = m_ids.isEmpty();
    }
    emitReset();
    // currentChanged follows the reset so that views select the current row again.
    if (signalsOn())
        Q_EMIT currentChanged(currentRow());
}

void Table::SetIndexName(const QString &name)
{
    if (!m_active) {
        // checked on Open
        m_indexName = name;
        return;
    }
    // A pending edit is posted or cancelled before the order changes under it.
    CheckBrowseMode();
    const QString old = m_indexName;
    m_indexName = name;
    try {
        // On an unknown index the old order is restored and the error passed on. The ids are not
        // reread, so the position stays.
        buildOrder();
    } catch (const Error &) {
        m_indexName = old;
        buildOrder();
        throw;
    }
    reread(currentRowId(), true);
}

void Table::SetFilter(const QString &expr)
{
    // Setting the same text again does nothing. An inactive or unfiltered table only stores the
    // text, which takes effect with the next read.
    if (expr == m_filter)
        return;
    const QString old = m_filter;
    m_filter = expr;
    if (m_active && m_filtered) {
        CheckBrowseMode();
        try {
            // The current row is kept if it passes the filter; otherwise the cursor goes to the
            // first row. A position under another filter would name a different row.
            reread(currentRowId(), false);
        } catch (const Error &) {
            // An expression the database rejects fails in readIds. The old filter is put back and
            // read again before the error is rethrown.
            m_filter = old;
            reread(currentRowId(), false);
            throw;
        }
    }
}

void Table::SetFiltered(bool on)
{
    if (on == m_filtered)
        return;
    m_filtered = on;
    if (m_active) {
        CheckBrowseMode();
        try {
            reread(currentRowId(), false);
        } catch (const Error &) {
            // The rollback puts back the previous filtered state and reads it again before
            // rethrowing.
            m_filtered = !on;
            reread(currentRowId(), false);
            throw;
        }
    }
}

void Table::Refresh()
{
    checkActive();
    CheckBrowseMode();
    reread(currentRowId(), true);
}

void Table::dataRolledBack()
{
    if (!m_active)
        return;
    // m_posting is set by PostGuard only while this table writes its own edit.
    if (m_posting) {
        // The write of this table's own edit was taken back: the edit stays for the user to
        // save again, and the file holds the row as it was read.
        m_cache.clear();
        m_keyCache.clear();
        m_curRec.reset();
        return;
    }
    // Edits of a table that is not posting are discarded, since the rows they were based on may
    // have been taken back.
    if (m_state == EditState || m_state == InsertState) {
        m_buf.reset();
        m_orig.reset();
        m_modified = false;
        setState(Browse);
    }
    reread(currentRowId(), true);
}

void Table::invalidateRows(bool reorder)
{
    // While an edit or insert is under way the order is not reread; only the caches are dropped,
    // so the buffer keeps its position.
    if (reorder && m_active && m_state != EditState && m_state != InsertState) {
        reread(currentRowId(), true);
        return;
    }
    m_cache.clear();
    m_keyCache.clear();
    m_curRec.reset();
    if (m_active && !m_ids.isEmpty() && signalsOn())
        Q_EMIT rowsChanged(0, int(m_ids.size()) - 1);
}

// ---------------------------------------------------------------------------------------------
// Navigation

void Table::moveTo(int pos)
{
    // The position is not checked here; every caller has already bounded it. AfterScroll is
    // skipped while controls are disabled and is not replayed later.
    m_pos = pos;
    if (signalsOn())
        Q_EMIT currentChanged(currentRow());
    if (AfterScroll && m_disableCount == 0)
        AfterScroll(*this);
}

void Table::First()
{
    checkActive();
    CheckBrowseMode();
    m_bof = true;
    m_eof = m_ids.isEmpty();
    moveTo(0);
}

void Table::Last()
{
    checkActive();
    CheckBrowseMode();
    m_eof = true;
    m_bof = m_ids.isEmpty();
    moveTo(qMax(0, int(m_ids.size()) - 1));
}

void Table::Next()
{
    checkActive();
    CheckBrowseMode();
    // At the last row, Next only sets Eof. It neither moves nor signals.
    if (m_pos + 1 < m_ids.size()) {
        m_bof = m_eof = false;
        moveTo(m_pos + 1);
    } else {
        m_eof = true;
    }
}

void Table::Prior()
{
    checkActive();
    CheckBrowseMode();
    if (m_pos > 0 && !m_ids.isEmpty()) {
        m_bof = m_eof = false;
        moveTo(m_pos - 1);
    } else {
        m_bof = true;
    }
}

int Table::MoveBy(int distance)
{
    int moved = 0;
    // The count covers only real moves. From 0-based position 7 of 10 rows, MoveBy(5) reaches 9
    // and returns 2, because the next Next sets Eof and ends the loop.
    while (distance > 0 && !Eof()) {
        const int p = m_pos;
        Next();
        if (m_pos != p)
            ++moved;
        --distance;
    }
    while (distance < 0 && !Bof()) {
        const int p = m_pos;
        Prior();
        if (m_pos != p)
            --moved;
        ++distance;
    }
    return moved;
}

int Table::RecNo() const
{
    if (!m_active || m_ids.isEmpty())
        return 0;
    // A row being inserted has no place in the order yet, so its record number is 0.
    if (m_state == InsertState)
        return 0;
    return m_pos + 1;
}

void Table::SetRecNo(int recNo)
{
    // Record numbers are 1-based and rows 0-based; a number out of range is ignored without an
    // error.
    setCurrentRow(recNo - 1);
}

void Table::setCurrentRow(int row)
{
    checkActive();
    CheckBrowseMode();
    // An out-of-range row is ignored, but CheckBrowseMode has already posted or cancelled any edit
    // by then.
    if (row < 0 || row >= m_ids.size())
        return;
    m_bof = m_eof = false;
    moveTo(row);
}

qint64 Table::currentRowId() const
{
    if (!m_active || m_ids.isEmpty() || m_pos < 0 || m_pos >= m_ids.size())
        return -1;
    return m_ids[m_pos];
}

qint64 Table::rowIdAt(int row) const
{
    return row >= 0 && row < m_ids.size() ? m_ids[row] : -1;
}

int Table::positionOfRowId(qint64 rowId) const
{
    // mostly asked for the current row
    if (m_pos >= 0 && m_pos < m_ids.size() && m_ids[m_pos] == rowId)
        return m_pos;
    // This is a linear search of the order list; it returns -1 when the id is not in the list.
    return int(m_ids.indexOf(rowId));
}

bool Table::Locate(const QString &fields, const QVariant &values, LocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList vals;
    // Several fields need a QVariantList of values. A single field takes the value as given, even
    // if that value is a list.
    if (names.size() > 1 && values.typeId() == QMetaType::QVariantList)
        vals = values.toList();
    else
        vals << values;
    if (vals.size() != names.size())
        throw Error(QStringLiteral("Locate: Anzahl der Felder und Werte verschieden"));
    QStringList conds;
    QVariantList binds;
    for (int i = 0; i < names.size(); ++i) {
        Field &f = FieldByName(names[i].trimmed());
        if (f.Calculated())
            throw Error(QStringLiteral("Locate über berechnete Felder ist nicht möglich"));
        const QString col = quoteIdent(f.FieldName());
        const bool text = f.DataType() == FieldType::String || f.DataType() == FieldType::Memo;
        if (text) {
            const QString s = vals[i].isValid() ? vals[i].toString() : QString();
            // An empty or invalid text matches NULL or '' in the column. With partialKey it adds
            // no condition at all, since every text begins with an empty prefix.
            if (s.isEmpty()) {
                if (!options.partialKey)
                    conds << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
                continue;
            }
            // Bit 1 asks for a case-insensitive match and bit 2 for a prefix match. The flags go
            // into the SQL as the third argument of pisto_match.
            const int flags = (options.caseInsensitive ? 1 : 0) | (options.partialKey ? 2 : 0);
            if (flags) {
                conds << QStringLiteral("pisto_match(%1, ?, %2)").arg(col).arg(flags);
            } else {
                conds << QStringLiteral("%1 = ?").arg(col);
            }
            binds << s;
        } else {
            // Other values are first converted by the field; a null then matches with IS NULL
            // rather than with = ?.
            const QVariant v = f.normalize(vals[i]);
            if (!v.isValid() || v.isNull()) {
                conds << QStringLiteral("%1 IS NULL").arg(col);
            } else {
                conds << QStringLiteral("%1 = ?").arg(col);
                binds << v;
            }
        }
    }
    // The active filter is combined with the conditions, and ORDER BY with LIMIT 1 picks the first
    // match in the current index order.
    QString where = whereClause();
    if (!conds.isEmpty())
        where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND "))
                 + conds.join(QStringLiteral(" AND "));
    Statement st(*m_conn, QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3 LIMIT 1")
                              .arg(quoteIdent(m_tableName), where, m_orderBy));
    for (int i = 0; i < binds.size(); ++i)
        st.bind(i + 1, binds[i]);
    if (!st.step())
        return false;
    const int p = positionOfRowId(st.column(0).toLongLong());
    // A matching row missing from the id list (written since the last read) gives false, and the
    // cursor does not move.
    if (p < 0)
        return false;
    m_bof = m_eof = false;
    moveTo(p);
    return true;
}

void Table::DisableControls()
{
    // Calls nest: each DisableControls needs its own EnableControls.
    ++m_disableCount;
}

void Table::EnableControls()
{
    if (m_disableCount == 0)
        return;
    // Only the outermost EnableControls emits anything, and only if something was held back: then
    // one reset, the current row and the state, in that order. An unmatched call is ignored.
    if (--m_disableCount == 0 && m_pendingReset) {
        m_pendingReset = false;
        Q_EMIT aboutToReset();
        Q_EMIT reset();
        Q_EMIT currentChanged(currentRow());
        Q_EMIT stateChanged();
    }
}

} // namespace db
