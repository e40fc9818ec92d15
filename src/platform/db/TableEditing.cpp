// Editing through the table cursor: insert, edit, post, cancel and delete with their events and
// field rules, and the new place of a posted row in the index order.

#include "platform/db/Table.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <optional>

namespace db {

void Table::CheckBrowseMode()
{
    if (!m_active)
        return;
    if (m_state == EditState || m_state == InsertState) {
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void Table::startInsert()
{
    checkCanModify();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    m_buf = newRecord();
    m_orig.reset();
    m_editId = -1;
    setState(InsertState);
    m_modified = false;
    try {
        if (OnNewRecord)
            OnNewRecord(*this);
    } catch (...) {
        m_buf.reset();
        setState(Browse);
        throw;
    }
    m_modified = false;
}

void Table::Insert()
{
    startInsert();
}

void Table::Append()
{
    startInsert();
}

void Table::runWithErrorEvent(const ErrorEvent &onError, const std::function<void()> &step)
{
    // The error event decides: retry the step (a lock released meanwhile), abort quietly, or fail.
    for (;;) {
        QElapsedTimer timer;
        timer.start();
        try {
            step();
            return;
        } catch (const Error &e) {
            const qint64 waited = timer.elapsed();
            DataAction action = DataAction::Fail;
            if (onError)
                onError(*this, e, action);
            if (action == DataAction::Retry) {
                // A write inside a transaction that already reads is refused at once, without
                // SQLite's wait for the lock: the retry waits instead, so that each answer to
                // the lock question gives the other program the busy timeout to finish.
                const bool lock = e.engineCode() == TableLocked || e.engineCode() == RecordLocked;
                if (lock && m_conn && waited < m_conn->busyTimeout())
                    QThread::msleep(static_cast<unsigned long>(m_conn->busyTimeout() - waited));
                continue;
            }
            if (action == DataAction::Abort)
                throw Abort();
            throw;
        }
    }
}

void Table::Edit()
{
    checkActive();
    if (m_state == EditState || m_state == InsertState)
        return;
    if (m_ids.isEmpty()) {
        Insert();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    runWithErrorEvent(OnEditError, [this] { internalEdit(); });
}

void Table::internalEdit()
{
    checkCanModify();
    if (m_ids.isEmpty())
        throw Error(QStringLiteral("Operation bei leerer Datenmenge nicht möglich"));
    const qint64 id = m_ids[m_pos];
    // Read before the row, so that a change saved in between makes the save compare the row.
    m_editVersion = m_conn->dataVersion();
    // The row as it is now in the file. It goes into the cache only when the edit is
    // cancelled: a save puts the saved row there, and a walk saving row after row would
    // otherwise cache every row twice.
    RecPtr fresh = readRowNow(id);
    if (!fresh) {
        m_cache.remove(id);
        m_curRec.reset();
        throw Error(QStringLiteral(
                        "Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht."),
                    RecordChanged);
    }
    m_orig = fresh;
    RecPtr buf = std::move(m_spare);
    if (!buf || buf.use_count() != 1)
        buf = std::make_shared<Rec>();
    const int n = int(m_cols.size());
    if (!buf->overlay || buf->v.size() != n) {
        buf->v = QVector<QVariant>(n);
        buf->isSet.assign(size_t(n), 0);
        buf->setCols.clear();
        buf->overlay = true;
    } else {
        for (int c : std::as_const(buf->setCols)) {
            buf->v[c] = QVariant();
            buf->isSet[size_t(c)] = 0;
        }
        buf->setCols.clear();
    }
    buf->packed = fresh->packed;
    buf->calc.clear();
    buf->calcValid = false;
    m_buf = std::move(buf);
    m_editId = id;
    m_modified = false;
    setState(EditState);
}

void Table::Cancel()
{
    if (m_state != EditState && m_state != InsertState)
        return;
    const bool wasEdit = m_state == EditState;
    // the row as read when the edit began is the one to show again
    if (wasEdit && m_orig && m_editId >= 0)
        cacheRow(m_editId, m_orig);
    releaseBuffer();
    m_orig.reset();
    m_editId = -1;
    m_modified = false;
    setState(Browse);
    if (wasEdit && signalsOn())
        Q_EMIT rowsChanged(currentRow(), currentRow());
}

void Table::Post()
{
    checkActive();
    if (m_state != EditState && m_state != InsertState)
        return;
    if (BeforePost)
        BeforePost(*this);
    runWithErrorEvent(OnPostError, [this] { internalPost(); });
    if (AfterPost)
        AfterPost(*this);
}

void Table::validateStored(const Rec &r, int col) const
{
    // Same checks as Field::validate on the converted value; the common cases (a NULL without
    // a required value, an integer within its range) are answered from the packed row.
    const FieldDef &d = m_cols[col];
    const std::optional<ValueRange> range = valueRange(d.type);
    if (!range && !d.required)
        return; // nothing to refuse
    if (!r.packed.isEmpty() && !(r.overlay && r.isSet[size_t(col)])) {
        const ColumnValue v = m_codec.stored(r.packed, col);
        if (v.type == ColumnValue::Null && !d.required)
            return;
        if (v.type == ColumnValue::Integer && range && range->contains(v.integer))
            return;
    }
    m_fields[size_t(col + m_nCalc)]->validate(recValue(r, col));
}

void Table::releaseBuffer()
{
    // An edit buffer nobody else holds is kept for the next edit, with its allocations.
    if (m_buf && m_buf->overlay && m_buf.use_count() == 1)
        m_spare = std::move(m_buf);
    m_buf.reset();
}

void Table::checkRowAsRead(qint64 id, const QByteArray &asRead) const
{
    // Only when another connection has saved anything since the edit began can the row differ.
    if (m_conn->dataVersion() == m_editVersion)
        return;
    Statement &st = *m_stOne;
    Statement::Resetter resetter(st);
    st.bindInt64(1, id);
    if (!st.step() || m_codec.read(st, 1) != asRead)
        throw Error(QStringLiteral(
                        "Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht."),
                    RecordChanged);
}

bool Table::rowMatchesFilter(qint64 id) const
{
    if (!(m_filtered && !m_filter.trimmed().isEmpty()))
        return true;
    Statement st(*m_conn, QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ? AND (%2)")
                              .arg(quoteIdent(m_tableName), m_filter));
    st.bindInt64(1, id);
    return st.step();
}

QVector<QVariant> Table::keyOf(const Rec &r) const
{
    QVector<QVariant> k;
    k.reserve(m_orderCols.size());
    for (const OrderCol &oc : m_orderCols)
        if (oc.col >= 0)
            k.push_back(recValue(r, oc.col));
    return k;
}

QVector<QVariant> Table::keyAt(int pos) const
{
    const qint64 id = m_ids[pos];
    const auto it = m_cache.constFind(id);
    if (it != m_cache.constEnd())
        return keyOf(**it);
    const auto known = m_keyCache.constFind(id);
    if (known != m_keyCache.constEnd())
        return *known;
    // only the ordering columns of that one row
    if (!m_stKey) {
        QStringList cols;
        for (const OrderCol &oc : m_orderCols)
            if (oc.col >= 0)
                cols << quoteIdent(m_cols[oc.col].name);
        cols << QStringLiteral("rowid");
        m_stKey = std::make_unique<Statement>(
            *m_conn, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                         .arg(cols.join(QLatin1Char(',')), quoteIdent(m_tableName)));
    }
    Statement &st = *m_stKey;
    Statement::Resetter resetter(st);
    st.bindInt64(1, id);
    QVector<QVariant> k;
    if (st.step()) {
        int i = 0;
        for (const OrderCol &oc : m_orderCols)
            if (oc.col >= 0)
                k.push_back(RowCodec::convert(st.value(i++), m_cols[oc.col].type));
    } else {
        k.resize(m_orderCols.size() - 1);
        return k; // gone meanwhile: nothing to keep
    }
    if (m_keyCache.size() >= KeyCacheLimit)
        m_keyCache.clear();
    m_keyCache.insert(id, k);
    return k;
}

int Table::compareKeys(const QVector<QVariant> &a, qint64 ida, const QVector<QVariant> &b,
                       qint64 idb) const
{
    int i = 0;
    for (const OrderCol &oc : m_orderCols) {
        int r = 0;
        if (oc.col < 0) {
            r = ida < idb ? -1 : (ida > idb ? 1 : 0);
        } else {
            const QVariant &x = a[i];
            const QVariant &y = b[i];
            ++i;
            const bool xn = !x.isValid() || x.isNull();
            const bool yn = !y.isValid() || y.isNull();
            if (xn || yn) {
                r = xn && yn ? 0 : (xn ? -1 : 1);
            } else {
                const bool xs =
                    x.typeId() == QMetaType::QString || x.typeId() == QMetaType::QByteArray;
                const bool ys =
                    y.typeId() == QMetaType::QString || y.typeId() == QMetaType::QByteArray;
                if (!xs && !ys) {
                    const double dx = x.toDouble(), dy = y.toDouble();
                    r = dx < dy ? -1 : (dx > dy ? 1 : 0);
                } else if (xs != ys) {
                    r = xs ? 1 : -1; // numbers sort before texts
                } else if (oc.collation == 1) {
                    r = compareDE(x.toString(), y.toString());
                } else if (oc.collation == 2) {
                    r = QString::compare(x.toString(), y.toString(), Qt::CaseInsensitive);
                } else {
                    const QByteArray ux = x.toString().toUtf8(), uy = y.toString().toUtf8();
                    r = ux < uy ? -1 : (ux > uy ? 1 : 0);
                }
            }
            if (oc.desc)
                r = -r;
        }
        if (r != 0)
            return r;
    }
    return 0;
}

int Table::insertPosition(qint64 id, const Rec &r, int skip) const
{
    // binary search over the order list without the skipped position; probes read only the
    // ordering columns
    const QVector<QVariant> key = keyOf(r);
    const bool skipping = skip >= 0 && skip < m_ids.size();
    int lo = 0, hi = int(m_ids.size()) - (skipping ? 1 : 0);
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int at = skipping && mid >= skip ? mid + 1 : mid;
        if (compareKeys(keyAt(at), m_ids[at], key, id) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

bool Table::storedAsBound(const Rec &b, const QVarLengthArray<int, 32> &cols,
                          QVarLengthArray<ColumnValue, 32> &values) const
{
    // A NULL, and a whole number in a column of a whole-number type (whose declared type gives
    // it integer or numeric affinity), are stored exactly as bound; anything else may be
    // converted by the file and is read back.
    values.resize(cols.size());
    for (int k = 0; k < cols.size(); ++k) {
        const QVariant &v = b.v[cols[k]];
        ColumnValue &out = values[k];
        out = ColumnValue{};
        if (!v.isValid() || v.isNull())
            continue;
        switch (m_cols[cols[k]].type) {
        case FieldType::Boolean:
        case FieldType::Integer:
        case FieldType::LargeInt:
        case FieldType::Word:
        case FieldType::Smallint: break;
        default: return false;
        }
        if (!wholeNumberOf(v, out.integer))
            return false;
        out.type = ColumnValue::Integer;
    }
    return true;
}

void Table::internalPost()
{
    checkCanModify();
    checkFieldRules();
    if (m_state == InsertState)
        postInsert();
    else
        postEdit();
}

void Table::checkFieldRules() const
{
    // required values and ranges
    if (m_buf->overlay) {
        // The columns as read when the edit began that pass the codec's quick check need no
        // more; the others and the set ones get the field's rules, in column order.
        const Rec &r = *m_buf;
        QVarLengthArray<int, 32> full = r.setCols;
        for (int c = m_codec.nextToCheck(r.packed, r.isSet, 0); c >= 0;
             c = m_codec.nextToCheck(r.packed, r.isSet, c + 1))
            full.push_back(c);
        std::sort(full.begin(), full.end());
        for (int c : std::as_const(full)) {
            if (m_state == InsertState && m_cols[c].type == FieldType::AutoInc)
                continue;
            // The key is SQLite's row id, which an edit that does not set it does not write: a
            // row whose key lies beyond the column's range (a file changed elsewhere) can still
            // be saved, so that a renumbering gives it one within.
            if (!r.isSet[size_t(c)] && m_cols[c].type == FieldType::AutoInc)
                continue;
            if (!r.isSet[size_t(c)])
                validateStored(r, c);
            else
                m_fields[size_t(c + m_nCalc)]->validate(r.v[c]);
        }
    } else {
        for (int c = 0; c < m_cols.size(); ++c) {
            if (m_state == InsertState && m_cols[c].type == FieldType::AutoInc)
                continue;
            m_fields[size_t(c + m_nCalc)]->validate(m_buf->v[c]);
        }
    }
}

void Table::postInsert()
{
    const qint64 id = insertBufferedRow();
    m_keyCache.remove(id);
    RecPtr stored = fetchRow(id);
    m_buf.reset();
    m_orig.reset();
    m_modified = false;
    setState(Browse);
    if (stored && rowMatchesFilter(id))
        showInsertedRow(id, *stored);
}

qint64 Table::insertBufferedRow()
{
    // Only the columns given a value are listed: the others get the table's defaults.
    QByteArray filled(m_cols.size(), '0');
    QVariantList vals;
    for (int c = 0; c < m_cols.size(); ++c) {
        const QVariant &v = m_buf->v[c];
        if (v.isValid() && !v.isNull()) {
            filled[c] = '1';
            vals << v;
        }
    }
    const std::shared_ptr<Statement> insert = insertStatementFor(filled);
    {
        Statement &st = *insert;
        // released after every row, also after a refused one
        Statement::Resetter resetter(st);
        for (int i = 0; i < vals.size(); ++i)
            st.bind(i + 1, vals[i]);
        st.step();
    }
    return m_conn->lastInsertRowId();
}

std::shared_ptr<Statement> Table::insertStatementFor(const QByteArray &filled)
{
    std::shared_ptr<Statement> insert = m_stInsert.value(filled);
    if (insert)
        return insert;
    QStringList cols, marks;
    for (int c = 0; c < m_cols.size(); ++c) {
        if (filled[c] != '1')
            continue;
        cols << quoteIdent(m_cols[c].name);
        marks << QStringLiteral("?");
    }
    const QString sql =
        cols.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(m_tableName))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteIdent(m_tableName), cols.join(QLatin1Char(',')),
                       marks.join(QLatin1Char(',')));
    insert = std::make_shared<Statement>(*m_conn, sql);
    if (m_stInsert.size() >= 64)
        m_stInsert.clear();
    m_stInsert.insert(filled, insert);
    return insert;
}

void Table::showInsertedRow(qint64 id, const Rec &stored)
{
    const int p = insertPosition(id, stored);
    const bool on = signalsOn();
    if (on)
        Q_EMIT rowsAboutToBeInserted(p, p);
    m_curRec.reset();
    m_ids.insert(p, id);
    if (on)
        Q_EMIT rowsInserted(p, p);
    m_bof = m_eof = false;
    moveTo(p);
}

void Table::postEdit()
{
    // The buffer is used by reference: a second owner would keep releaseBuffer from keeping it
    // for the next edit.
    Rec &b = *m_buf;
    const qint64 id = m_editId;
    const QVarLengthArray<int, 32> changed = changedColumns(b);
    UpdateStatements statements;
    if (!changed.isEmpty()) {
        statements = updateStatementsFor(changed);
        writeChangedColumns(id, b, changed, *statements.update);
    }
    const qint64 newId = rowIdAfterEdit(id, b);
    const bool orderMayChange = newId != id || ordersBy(changed);
    m_cache.remove(id);
    m_keyCache.remove(id);
    m_keyCache.remove(newId);
    m_curRec.reset();
    const RecPtr stored = newId == id && !b.packed.isEmpty()
                              ? cacheRowAsWritten(id, b, changed, statements.readBack.get())
                              : fetchRow(newId);
    releaseBuffer();
    m_orig.reset();
    m_editId = -1;
    m_modified = false;
    setState(Browse);
    placeEditedRow(id, newId, stored.get(), orderMayChange);
}

QVarLengthArray<int, 32> Table::changedColumns(const Rec &b) const
{
    // Only columns set since the edit began can differ from the row as read; one set back to
    // its old value is not written.
    QVarLengthArray<int, 32> changed;
    QVarLengthArray<int, 32> setCols = b.setCols;
    std::sort(setCols.begin(), setCols.end()); // in column order, as the statement lists them
    for (int c : std::as_const(setCols)) {
        const QVariant &v = b.v[c];
        const QVariant o = m_codec.value(b.packed, c);
        const bool vn = !v.isValid() || v.isNull(), on = !o.isValid() || o.isNull();
        if (vn && on)
            continue;
        if (vn == on && v == o)
            continue;
        changed.push_back(c);
    }
    return changed;
}

Table::UpdateStatements Table::updateStatementsFor(const QVarLengthArray<int, 32> &changed)
{
    QByteArray written(m_cols.size(), '0');
    for (int c : std::as_const(changed))
        written[c] = '1';
    UpdateStatements statements = m_stUpdate.value(written);
    if (statements.update)
        return statements;
    QStringList sets, names;
    for (int c : std::as_const(changed)) {
        sets << quoteIdent(m_cols[c].name) + QStringLiteral("=?");
        names << quoteIdent(m_cols[c].name);
    }
    statements.update = std::make_shared<Statement>(
        *m_conn, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                     .arg(quoteIdent(m_tableName), sets.join(QLatin1Char(','))));
    statements.readBack = std::make_shared<Statement>(
        *m_conn, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?")
                     .arg(names.join(QLatin1Char(',')), quoteIdent(m_tableName)));
    if (m_stUpdate.size() >= 64)
        m_stUpdate.clear();
    m_stUpdate.insert(written, statements);
    return statements;
}

void Table::writeChangedColumns(qint64 id, const Rec &b, const QVarLengthArray<int, 32> &changed,
                                Statement &update)
{
    // At the outermost level the write gets a transaction of its own, so that nobody can
    // save the row between the comparison and the write.
    PostGuard guard(*this);
    std::optional<Transaction> write;
    if (m_conn->transactionDepth() == 0)
        write.emplace(*m_conn, TransactionMode::Immediate);
    checkRowAsRead(id, b.packed);
    int changes = 0;
    {
        // released after every row, also after a refused one
        Statement::Resetter resetter(update);
        int i = 1;
        for (int c : std::as_const(changed))
            update.bind(i++, b.v[c]);
        update.bindInt64(i, id);
        update.step();
        changes = m_conn->changes();
    }
    if (changes == 0)
        throw Error(QStringLiteral(
                        "Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht."),
                    RecordChanged);
    if (write)
        write->commit();
}

qint64 Table::rowIdAfterEdit(qint64 id, const Rec &b) const
{
    // the row id itself may have changed (a new primary key value)
    qint64 newId = id;
    for (int c = 0; c < m_cols.size(); ++c) {
        if (m_cols[c].type != FieldType::AutoInc)
            continue;
        const QVariant v = recValue(b, c);
        if (v.isValid())
            newId = v.toLongLong();
    }
    if (newId != id && !fetchRow(newId))
        newId = id;
    return newId;
}

bool Table::ordersBy(const QVarLengthArray<int, 32> &cols) const
{
    for (const OrderCol &oc : std::as_const(m_orderCols))
        if (oc.col >= 0 && std::find(cols.begin(), cols.end(), oc.col) != cols.end())
            return true;
    return false;
}

Table::RecPtr Table::cacheRowAsWritten(qint64 id, const Rec &b,
                                       const QVarLengthArray<int, 32> &changed,
                                       Statement *readBack) const
{
    // The other columns are as read when the edit began: only the written ones are read
    // back, as the file stores them.
    RecPtr stored;
    QVarLengthArray<ColumnValue, 32> values;
    if (changed.isEmpty()) {
        stored = std::make_shared<Rec>();
        stored->packed = b.packed;
    } else if (storedAsBound(b, changed, values)) {
        stored = std::make_shared<Rec>();
        stored->packed = m_codec.patch(b.packed, values.constData(), changed);
    } else {
        Statement &st = *readBack;
        Statement::Resetter resetter(st);
        st.bindInt64(1, id);
        if (st.step()) {
            stored = std::make_shared<Rec>();
            stored->packed = m_codec.patch(b.packed, st, changed);
        }
    }
    if (stored)
        cacheRow(id, stored);
    return stored;
}

void Table::placeEditedRow(qint64 id, qint64 newId, const Rec *stored, bool orderMayChange)
{
    const int oldPos = positionOfRowId(id);
    if (oldPos < 0)
        return;
    const bool on = signalsOn();
    if (!stored || !rowMatchesFilter(newId)) {
        if (on)
            Q_EMIT rowsAboutToBeRemoved(oldPos, oldPos);
        m_curRec.reset();
        m_ids.remove(oldPos);
        if (on)
            Q_EMIT rowsRemoved(oldPos, oldPos);
        m_pos = qBound(0, oldPos, qMax(0, int(m_ids.size()) - 1));
        m_eof = m_bof = m_ids.isEmpty();
        moveTo(m_pos);
        return;
    }
    if (!orderMayChange) {
        if (on)
            Q_EMIT rowsChanged(oldPos, oldPos);
        m_bof = m_eof = false;
        moveTo(oldPos);
        return;
    }
    // find the new place among the other rows
    m_curRec.reset();
    const int p = insertPosition(newId, *stored, oldPos);
    if (p == oldPos) {
        m_ids.set(p, newId);
        if (on)
            Q_EMIT rowsChanged(p, p);
        m_bof = m_eof = false;
        moveTo(p);
        return;
    }
    if (on) {
        // the row moves: announced as removal and insertion, each over the list as it is then
        Q_EMIT rowsAboutToBeRemoved(oldPos, oldPos);
        m_curRec.reset();
        m_ids.remove(oldPos);
        Q_EMIT rowsRemoved(oldPos, oldPos);
        Q_EMIT rowsAboutToBeInserted(p, p);
        m_curRec.reset();
        m_ids.insert(p, newId);
        Q_EMIT rowsInserted(p, p);
    } else {
        // Nobody watches: the row moves in one step, without the announcements.
        m_ids.set(oldPos, newId);
        m_ids.move(oldPos, p);
    }
    m_bof = m_eof = false;
    moveTo(p);
}

void Table::Delete()
{
    checkActive();
    if (m_state == InsertState) {
        Cancel();
        return;
    }
    if (m_state == EditState)
        Cancel();
    if (BeforeDelete)
        BeforeDelete(*this);
    if (m_ids.isEmpty())
        throw Error(QStringLiteral("Operation bei leerer Datenmenge nicht möglich"));
    runWithErrorEvent(OnDeleteError, [this] { internalDelete(); });
    if (AfterDelete)
        AfterDelete(*this);
}

void Table::internalDelete()
{
    checkCanModify();
    if (m_ids.isEmpty())
        throw Error(QStringLiteral("Operation bei leerer Datenmenge nicht möglich"));
    const qint64 id = m_ids[m_pos];
    Statement st(*m_conn,
                 QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(m_tableName)));
    st.bindInt64(1, id);
    st.step();
    if (m_conn->changes() == 0)
        throw Error(QStringLiteral(
                        "Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht."),
                    RecordChanged);
    m_cache.remove(id);
    m_keyCache.remove(id);
    m_curRec.reset();
    const int p = m_pos;
    const bool wasLast = p == m_ids.size() - 1;
    const bool on = signalsOn();
    if (on)
        Q_EMIT rowsAboutToBeRemoved(p, p);
    m_curRec.reset();
    m_ids.remove(p);
    if (on)
        Q_EMIT rowsRemoved(p, p);
    m_pos = qBound(0, p, qMax(0, int(m_ids.size()) - 1));
    m_bof = m_ids.isEmpty();
    m_eof = m_ids.isEmpty() || wasLast;
    moveTo(m_pos);
}

} // namespace db
