#include "platform/db/Table.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace db {

namespace {
constexpr int BlockSize = 128;
constexpr int CacheLimit = 8192;

const char *readOnlyMessage()
{
    return "Die Datenmenge ist schreibgeschützt und kann nicht geändert werden.";
}
} // namespace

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
    if (m_conn)
        m_conn->detach(this);
}

void Table::setConnection(Connection *c)
{
    if (c == m_conn)
        return;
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
    m_stBlock.reset();
    m_stOne.reset();
    m_stKey.reset();
    m_stInsert.clear();
    m_stUpdate.clear();
    m_spare.reset();
    m_active = false;
    m_ids.clear();
    m_cache.clear();
    m_curRec.reset();
    m_conn = nullptr;
    setState(Inactive);
}

void Table::setTableName(const QString &name)
{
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
    if (m_active)
        throw Error(QStringLiteral("Berechnete Felder können nur bei geschlossener Tabelle angelegt werden"));
    m_calcDefs.push_back(def);
}

void Table::ClearCalcFields()
{
    if (m_active)
        throw Error(QStringLiteral("Berechnete Felder können nur bei geschlossener Tabelle entfernt werden"));
    m_calcDefs.clear();
}

bool Table::signalsOn()
{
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
    m_cols = m_conn->columns(m_tableName);
    m_codec.setColumns(m_cols);
    clearFields();
    m_nCalc = int(m_calcDefs.size());
    for (const FieldDef &d : std::as_const(m_calcDefs))
        addField(d, true);
    for (const FieldDef &d : std::as_const(m_cols))
        addField(d, false);
    m_cache.clear();
    m_curRec.reset();
    {
        QStringList marks;
        for (int i = 0; i < BlockSize; ++i)
            marks << QStringLiteral("?");
        m_stBlock = std::make_unique<Statement>(
            *m_conn, QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid IN (%2)")
                         .arg(quoteIdent(m_tableName), marks.join(QLatin1Char(','))));
        m_stOne = std::make_unique<Statement>(
            *m_conn, QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid = ?").arg(quoteIdent(m_tableName)));
    }
    try {
        buildOrder();
    } catch (const Error &) {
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
    if (m_state == EditState || m_state == InsertState) {
        m_buf.reset();
        m_orig.reset();
        m_modified = false;
    }
    m_active = false;
    m_ids.clear();
    m_cache.clear();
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
    for (const IndexInfo &ii : m_conn->indexes(m_tableName))
        if (!ii.primary)
            r << ii.name;
    return r;
}

void Table::buildOrder()
{
    m_stKey.reset();
    m_orderCols.clear();
    QStringList parts;
    auto colIndex = [&](const QString &name) {
        for (int i = 0; i < m_cols.size(); ++i)
            if (m_cols[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const QVector<IndexInfo> idx = m_conn->indexes(m_tableName);
    const IndexInfo *chosen = nullptr;
    for (const IndexInfo &ii : idx) {
        if (m_indexName.isEmpty() ? ii.primary : (!ii.primary && ii.name.compare(m_indexName, Qt::CaseInsensitive) == 0)) {
            chosen = &ii;
            break;
        }
    }
    if (!chosen)
        throw Error(QStringLiteral("Index '%1' für Tabelle '%2' nicht gefunden").arg(m_indexName, m_tableName));
    if (!chosen->primary)
        m_indexName = chosen->name;
    for (const IndexColumn &c : chosen->columns) {
        const int ci = colIndex(c.name);
        if (ci < 0)
            continue;
        const QString coll = c.collation.toUpper();
        int collation = coll == u"DE" ? 1 : (coll == u"NOCASE" ? 2 : 0);
        parts << quoteIdent(m_cols[ci].name) + (collation == 1 ? QStringLiteral(" COLLATE DE")
                                                : collation == 2 ? QStringLiteral(" COLLATE NOCASE")
                                                                 : QString())
                     + (c.descending ? QStringLiteral(" DESC") : QString());
        m_orderCols.push_back({ci, collation, c.descending});
    }
    parts << QStringLiteral("rowid");
    m_orderCols.push_back({-1, 0, false});
    m_orderBy = parts.join(QStringLiteral(", "));
}

QString Table::whereClause() const
{
    if (m_filtered && !m_filter.trimmed().isEmpty())
        return QStringLiteral(" WHERE (") + m_filter + QStringLiteral(")");
    return QString();
}

void Table::readIds()
{
    Statement st(*m_conn, QStringLiteral("SELECT rowid FROM %1%2 ORDER BY %3")
                              .arg(quoteIdent(m_tableName), whereClause(), m_orderBy));
    QVector<qint64> ids;
    ids.reserve(m_ids.size());
    while (st.step())
        ids.push_back(st.columnInt64(0));
    m_ids = std::move(ids);
    m_curRec.reset();
}

void Table::reread(qint64 keepRowId, bool keepPositionFallback)
{
    const int oldPos = m_pos;
    readIds();
    m_cache.clear();
    m_curRec.reset();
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
    CheckBrowseMode();
    const QString old = m_indexName;
    m_indexName = name;
    try {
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
    if (expr == m_filter)
        return;
    const QString old = m_filter;
    m_filter = expr;
    if (m_active && m_filtered) {
        CheckBrowseMode();
        try {
            reread(currentRowId(), false);
        } catch (const Error &) {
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
    if (reorder && m_active && m_state != EditState && m_state != InsertState) {
        reread(currentRowId(), true);
        return;
    }
    m_cache.clear();
    m_curRec.reset();
    if (m_active && !m_ids.isEmpty() && signalsOn())
        Q_EMIT rowsChanged(0, int(m_ids.size()) - 1);
}

// ---------------------------------------------------------------------------------------------
// Row buffer

void Table::fetchBlock(int pos) const
{
    const int n = int(m_ids.size());
    const int start = (pos / BlockSize) * BlockSize;
    const int end = qMin(n, start + BlockSize);
    QVector<qint64> missing;
    for (int i = start; i < end; ++i)
        if (!m_cache.contains(m_ids[i]))
            missing.push_back(m_ids[i]);
    if (missing.isEmpty())
        return;
    if (m_cache.size() + missing.size() > CacheLimit)
        m_cache.clear();
    m_curRec.reset();
    Statement &st = *m_stBlock;
    Statement::Resetter resetter(st);
    for (int i = 0; i < BlockSize; ++i)
        st.bindInt64(i + 1, missing[i < missing.size() ? i : 0]);
    while (st.step())
        m_cache.insert(st.columnInt64(0), readRow(st));
}

Table::RecPtr Table::fetchRow(qint64 id) const
{
    Statement &st = *m_stOne;
    RecPtr r;
    {
        Statement::Resetter resetter(st);
        st.bindInt64(1, id);
        if (st.step())
            r = readRow(st);
    }
    if (!r) {
        m_cache.remove(id);
        m_curRec.reset();
        return nullptr;
    }
    if (m_cache.size() >= CacheLimit)
        m_cache.clear();
    m_curRec.reset();
    m_cache.insert(id, r);
    m_curRec.reset();
    return r;
}

Table::RecPtr Table::readRow(const Statement &st) const
{
    // column 0 is the row id; the table's columns follow
    auto r = std::make_shared<Rec>();
    r->packed = m_codec.read(st, 1);
    return r;
}

QVariant Table::recValue(const Rec &r, int col) const
{
    if (r.overlay) {
        if (col >= 0 && col < int(r.isSet.size()) && r.isSet[size_t(col)])
            return r.v[col];
    } else if (!r.v.isEmpty() || r.packed.isEmpty()) {
        return r.v.value(col);
    }
    return m_codec.value(r.packed, col);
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

Table::RecPtr Table::recAt(int pos) const
{
    if (pos < 0 || pos >= m_ids.size())
        return nullptr;
    const qint64 id = m_ids[pos];
    auto it = m_cache.constFind(id);
    if (it != m_cache.constEnd())
        return *it;
    fetchBlock(pos);
    it = m_cache.constFind(id);
    if (it != m_cache.constEnd())
        return *it;
    // deleted by someone else since the order was read: an empty row
    return newRecord();
}

void Table::ensureCalc(Rec *r) const
{
    if (!r || r->calcValid || m_nCalc == 0)
        return;
    r->calc = QVector<QVariant>(m_nCalc);
    r->calcValid = true;
    if (!OnCalcFields)
        return;
    Rec *saved = m_calcCtx;
    m_calcCtx = r;
    try {
        OnCalcFields(const_cast<Table &>(*this));
    } catch (...) {
        m_calcCtx = saved;
        throw;
    }
    m_calcCtx = saved;
}

QVariant Table::fieldValue(int index) const
{
    Rec *r = nullptr;
    if (m_calcCtx)
        r = m_calcCtx;
    else if ((m_state == EditState || m_state == InsertState) && m_buf)
        r = m_buf.get();
    else if (m_active && !m_ids.isEmpty()) {
        if (!m_curRec || m_curPos != m_pos) {
            m_curRec = recAt(m_pos);
            m_curPos = m_pos;
        }
        r = m_curRec.get();
    }
    if (!r)
        return index >= m_nCalc && index - m_nCalc < m_cols.size()
                       && m_cols[index - m_nCalc].type == FieldType::Boolean
                   ? QVariant(false)
                   : QVariant();
    if (index < m_nCalc) {
        ensureCalc(r);
        return r->calc.value(index);
    }
    return recValue(*r, index - m_nCalc);
}

void Table::setFieldValue(int index, const QVariant &v)
{
    if (index < m_nCalc) {
        if (!m_calcCtx)
            throw Error(QStringLiteral("Das berechnete Feld '%1' kann nicht geändert werden.")
                            .arg(m_fields[size_t(index)]->FieldName()));
        if (m_calcCtx->calc.size() < m_nCalc)
            m_calcCtx->calc.resize(m_nCalc);
        m_calcCtx->calc[index] = v;
        return;
    }
    if (m_calcCtx)
        throw Error(QStringLiteral("Das Feld '%1' kann beim Berechnen nicht geändert werden.")
                        .arg(m_fields[size_t(index)]->FieldName()));
    if (m_state != EditState && m_state != InsertState)
        throw Error(QStringLiteral("Die Datenmenge befindet sich nicht im Bearbeitungs- oder "
                                   "Einfügemodus (Feld '%1').")
                        .arg(m_fields[size_t(index)]->FieldName()));
    Rec &b = *m_buf;
    const int c = index - m_nCalc;
    if (b.overlay && !b.isSet[size_t(c)]) {
        b.isSet[size_t(c)] = 1;
        b.setCols.push_back(c);
    }
    b.v[c] = v;
    b.calcValid = false;
    m_modified = true;
}

Table::RecPtr Table::newRecord() const
{
    auto r = std::make_shared<Rec>();
    r->v.resize(m_cols.size());
    for (int c = 0; c < m_cols.size(); ++c)
        if (m_cols[c].type == FieldType::Boolean)
            r->v[c] = QVariant(false);
    return r;
}

// ---------------------------------------------------------------------------------------------
// Navigation

void Table::moveTo(int pos)
{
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
    if (m_state == InsertState)
        return 0;
    return m_pos + 1;
}

void Table::SetRecNo(int recNo)
{
    setCurrentRow(recNo - 1);
}

void Table::setCurrentRow(int row)
{
    checkActive();
    CheckBrowseMode();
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
    return int(m_ids.indexOf(rowId));
}

QVariant Table::valueAt(int row, int field)
{
    if (!m_active || field < 0 || field >= FieldCount())
        return QVariant();
    if (row == m_pos && (m_state == EditState) && m_buf) {
        if (field < m_nCalc) {
            ensureCalc(m_buf.get());
            return m_buf->calc.value(field);
        }
        return recValue(*m_buf, field - m_nCalc);
    }
    RecPtr r = recAt(row);
    if (!r)
        return QVariant();
    if (field < m_nCalc) {
        ensureCalc(r.get());
        return r->calc.value(field);
    }
    return recValue(*r, field - m_nCalc);
}

QString Table::textAt(int row, int field)
{
    if (field < 0 || field >= FieldCount())
        return QString();
    return Field::displayText(valueAt(row, field), m_fields[size_t(field)]->DataType());
}

bool Table::Locate(const QString &fields, const QVariant &values, LocateOptions options)
{
    checkActive();
    CheckBrowseMode();
    const QStringList names = fields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList vals;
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
            if (s.isEmpty()) {
                if (!options.partialKey)
                    conds << QStringLiteral("(%1 IS NULL OR %1 = '')").arg(col);
                continue;
            }
            const int flags = (options.caseInsensitive ? 1 : 0) | (options.partialKey ? 2 : 0);
            if (flags) {
                conds << QStringLiteral("pisto_match(%1, ?, %2)").arg(col).arg(flags);
            } else {
                conds << QStringLiteral("%1 = ?").arg(col);
            }
            binds << s;
        } else {
            const QVariant v = f.normalize(vals[i]);
            if (!v.isValid() || v.isNull()) {
                conds << QStringLiteral("%1 IS NULL").arg(col);
            } else {
                conds << QStringLiteral("%1 = ?").arg(col);
                binds << v;
            }
        }
    }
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
    if (p < 0)
        return false;
    m_bof = m_eof = false;
    moveTo(p);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Editing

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
        try {
            step();
            return;
        } catch (const Error &e) {
            DataAction action = DataAction::Fail;
            if (onError)
                onError(*this, e, action);
            if (action == DataAction::Retry)
                continue;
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
    RecPtr fresh = fetchRow(id); // the row as it is now in the file
    if (!fresh)
        throw Error(QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht."),
                    RecordChanged);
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
    // only the ordering columns of that one row
    if (!m_stKey) {
        QStringList cols;
        for (const OrderCol &oc : m_orderCols)
            if (oc.col >= 0)
                cols << quoteIdent(m_cols[oc.col].name);
        cols << QStringLiteral("rowid");
        m_stKey = std::make_unique<Statement>(
            *m_conn, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(cols.join(QLatin1Char(',')), quoteIdent(m_tableName)));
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
    }
    return k;
}

int Table::compareKeys(const QVector<QVariant> &a, qint64 ida, const QVector<QVariant> &b, qint64 idb) const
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
                const bool xs = x.typeId() == QMetaType::QString || x.typeId() == QMetaType::QByteArray;
                const bool ys = y.typeId() == QMetaType::QString || y.typeId() == QMetaType::QByteArray;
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

int Table::insertPosition(qint64 id, const Rec &r) const
{
    // binary search over the order list; probes read only the ordering columns
    const QVector<QVariant> key = keyOf(r);
    int lo = 0, hi = int(m_ids.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareKeys(keyAt(mid), m_ids[mid], key, id) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void Table::internalPost()
{
    checkCanModify();
    // field rules: required values and ranges
    for (int c = 0; c < m_cols.size(); ++c) {
        if (m_state == InsertState && m_cols[c].type == FieldType::AutoInc)
            continue;
        if (m_buf->overlay && !m_buf->isSet[size_t(c)])
            validateStored(*m_buf, c); // as read when the edit began
        else
            m_fields[size_t(c + m_nCalc)]->validate(m_buf->v[c]);
    }
    if (m_state == InsertState) {
        QByteArray filled(m_cols.size(), '0');
        QVariantList vals;
        for (int c = 0; c < m_cols.size(); ++c) {
            const QVariant &v = m_buf->v[c];
            if (v.isValid() && !v.isNull()) {
                filled[c] = '1';
                vals << v;
            }
        }
        std::shared_ptr<Statement> insert = m_stInsert.value(filled);
        if (!insert) {
            QStringList cols, marks;
            for (int c = 0; c < m_cols.size(); ++c) {
                if (filled[c] != '1')
                    continue;
                cols << quoteIdent(m_cols[c].name);
                marks << QStringLiteral("?");
            }
            const QString sql = cols.isEmpty()
                                    ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(m_tableName))
                                    : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                          .arg(quoteIdent(m_tableName), cols.join(QLatin1Char(',')),
                                               marks.join(QLatin1Char(',')));
            insert = std::make_shared<Statement>(*m_conn, sql);
            if (m_stInsert.size() >= 64)
                m_stInsert.clear();
            m_stInsert.insert(filled, insert);
        }
        {
            Statement &st = *insert;
            // released after every row, also after a refused one
            Statement::Resetter resetter(st);
            for (int i = 0; i < vals.size(); ++i)
                st.bind(i + 1, vals[i]);
            st.step();
        }
        const qint64 id = m_conn->lastInsertRowId();
        RecPtr stored = fetchRow(id);
        m_buf.reset();
        m_orig.reset();
        m_modified = false;
        setState(Browse);
        if (stored && rowMatchesFilter(id)) {
            const int p = insertPosition(id, *stored);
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
        return;
    }
    // edit: write the changed columns only. Only columns set since the edit began can differ
    // from the row as read; one set back to its old value is not written.
    Rec &b = *m_buf;
    QVarLengthArray<int, 32> changed;
    {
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
    }
    const qint64 id = m_editId;
    UpdateStatements stUpdate;
    if (!changed.isEmpty()) {
        QByteArray written(m_cols.size(), '0');
        for (int c : std::as_const(changed))
            written[c] = '1';
        stUpdate = m_stUpdate.value(written);
        if (!stUpdate.update) {
            QStringList sets, names;
            for (int c : std::as_const(changed)) {
                sets << quoteIdent(m_cols[c].name) + QStringLiteral("=?");
                names << quoteIdent(m_cols[c].name);
            }
            stUpdate.update = std::make_shared<Statement>(
                *m_conn, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                             .arg(quoteIdent(m_tableName), sets.join(QLatin1Char(','))));
            stUpdate.readBack = std::make_shared<Statement>(
                *m_conn, QStringLiteral("SELECT rowid, %1 FROM %2 WHERE rowid = ?")
                             .arg(names.join(QLatin1Char(',')), quoteIdent(m_tableName)));
            if (m_stUpdate.size() >= 64)
                m_stUpdate.clear();
            m_stUpdate.insert(written, stUpdate);
        }
        const std::shared_ptr<Statement> &update = stUpdate.update;
        int changes = 0;
        {
            Statement &st = *update;
            // released after every row, also after a refused one
            Statement::Resetter resetter(st);
            int i = 1;
            for (int c : std::as_const(changed))
                st.bind(i++, b.v[c]);
            st.bindInt64(i, id);
            st.step();
            changes = m_conn->changes();
        }
        if (changes == 0)
            throw Error(QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht."),
                        RecordChanged);
    }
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
    // the place in the order can only change with an ordering column
    bool orderMayChange = newId != id;
    for (const OrderCol &oc : std::as_const(m_orderCols))
        if (oc.col >= 0 && std::find(changed.begin(), changed.end(), oc.col) != changed.end())
            orderMayChange = true;
    m_cache.remove(id);
    m_curRec.reset();
    RecPtr stored;
    if (newId == id && !b.packed.isEmpty()) {
        // The other columns are as read when the edit began: only the written ones are read
        // back, as the file stores them.
        if (changed.isEmpty()) {
            stored = std::make_shared<Rec>();
            stored->packed = b.packed;
        } else {
            Statement &st = *stUpdate.readBack;
            Statement::Resetter resetter(st);
            st.bindInt64(1, id);
            if (st.step()) {
                stored = std::make_shared<Rec>();
                stored->packed = m_codec.patch(b.packed, st, changed);
            }
        }
        if (stored) {
            if (m_cache.size() >= CacheLimit)
                m_cache.clear();
            m_cache.insert(id, stored);
        }
    } else {
        stored = fetchRow(newId);
    }
    releaseBuffer();
    m_orig.reset();
    m_editId = -1;
    m_modified = false;
    setState(Browse);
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
    m_ids.remove(oldPos);
    const int p = insertPosition(newId, *stored);
    if (p == oldPos) {
    m_curRec.reset();
    m_ids.insert(p, newId);
        if (on)
            Q_EMIT rowsChanged(p, p);
        m_bof = m_eof = false;
        moveTo(p);
        return;
    }
    // the row moves: announce it as removal and insertion
    m_curRec.reset();
    m_ids.insert(oldPos, id);
    if (on)
        Q_EMIT rowsAboutToBeRemoved(oldPos, oldPos);
    m_curRec.reset();
    m_ids.remove(oldPos);
    if (on) {
        Q_EMIT rowsRemoved(oldPos, oldPos);
        Q_EMIT rowsAboutToBeInserted(p, p);
    }
    m_curRec.reset();
    m_ids.insert(p, newId);
    if (on)
        Q_EMIT rowsInserted(p, p);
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
    Statement st(*m_conn, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(m_tableName)));
    st.bindInt64(1, id);
    st.step();
    if (m_conn->changes() == 0)
        throw Error(QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert oder gelöscht."),
                    RecordChanged);
    m_cache.remove(id);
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

void Table::DisableControls()
{
    ++m_disableCount;
}

void Table::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_pendingReset) {
        m_pendingReset = false;
        Q_EMIT aboutToReset();
        Q_EMIT reset();
        Q_EMIT currentChanged(currentRow());
        Q_EMIT stateChanged();
    }
}

} // namespace db
