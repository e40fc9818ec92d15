// The table cursor's rows: read from the file on demand, a block of rows at a time, kept packed in
// a bounded cache, and the field values of the current row, the edit buffer or a row in a model.

#include "platform/db/Table.h"

#include "platform/db/PackedRow.h"

namespace db {

// Loads every row of the block around pos that the cache lacks, using one run of the block
// statement. Were BlockSize 50, pos 130 would cover positions 100 to 149, cut short at the end of
// m_ids.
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
    // The cache is bounded by dropping all of it at once, not row by row. Rows a caller still
    // holds stay alive through their shared pointers.
    if (m_cache.size() + missing.size() > CacheLimit)
        m_cache.clear();
    // This drops the row held for the cursor, so currentRec looks up m_pos again on its next call.
    m_curRec.reset();
    Statement &st = *m_stBlock;
    Statement::Resetter resetter(st);
    // The statement always takes BlockSize ids. Slots past the missing ones repeat the first
    // missing id, so a short block still binds every parameter and asks for no other row.
    for (int i = 0; i < BlockSize; ++i)
        st.bindInt64(i + 1, missing[i < missing.size() ? i : 0]);
    // Column 0 of each result is the row id, which keys the cache.
    while (st.step())
        m_cache.insert(st.columnInt64(0), readRow(st));
}

Table::RecPtr Table::readRowNow(qint64 id) const
{
    Statement &st = *m_stOne;
    Statement::Resetter resetter(st);
    st.bindInt64(1, id);
    return st.step() ? readRow(st) : nullptr;
}

// Reads the row again from the file, bypassing the cache. A row that is gone is removed from both
// caches and from the cursor's row, so no stale copy answers later.
Table::RecPtr Table::fetchRow(qint64 id) const
{
    RecPtr r = readRowNow(id);
    if (!r) {
        m_cache.remove(id);
        m_keyCache.remove(id);
        m_curRec.reset();
        return nullptr;
    }
    cacheRow(id, r);
    return r;
}

void Table::cacheRow(qint64 id, const RecPtr &r) const
{
    if (m_cache.size() >= CacheLimit)
        m_cache.clear();
    m_curRec.reset();
    m_cache.insert(id, r);
}

Table::RecPtr Table::readRow(const Statement &st) const
{
    // column 0 is the row id; the table's columns follow
    auto r = std::make_shared<Rec>();
    r->packed = m_codec.read(st, 1);
    return r;
}

// A row keeps its values in one of three forms. With an overlay, columns marked in isSet come from
// v and the rest from packed. A filled v, or an empty packed, answers alone (value() gives an
// invalid QVariant past its end). Otherwise the value is decoded from packed.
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

// Computes calculated fields once per row. calcValid is set before the callback, so a read of a
// calculated field from inside it returns the blank values instead of recursing. m_calcCtx points
// currentRec at r during the callback and is put back even when it throws, so nested calls unwind
// correctly.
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

// The first match wins: the row being calculated, then the edit or insert buffer, then the
// cursor's row. The cursor's row is kept in m_curRec and refetched only when m_pos moves away from
// m_curPos.
Table::Rec *Table::currentRec() const
{
    if (m_calcCtx)
        return m_calcCtx;
    if ((m_state == EditState || m_state == InsertState) && m_buf)
        return m_buf.get();
    if (m_active && !m_ids.isEmpty()) {
        if (!m_curRec || m_curPos != m_pos) {
            m_curRec = recAt(m_pos);
            m_curPos = m_pos;
        }
        return m_curRec.get();
    }
    return nullptr;
}

bool Table::readsPacked(const Rec &r, int col) const
{
    // as recValue chooses
    if (r.packed.isEmpty() || col < 0 || col >= m_cols.size())
        return false;
    if (r.overlay)
        return !(col < int(r.isSet.size()) && r.isSet[size_t(col)]);
    return r.v.isEmpty();
}

bool Table::fieldIsNull(int index) const
{
    const Rec *r = currentRec();
    // Field indexes 0 to m_nCalc-1 are calculated fields. Stored column c is field c + m_nCalc.
    if (r && index >= m_nCalc && readsPacked(*r, index - m_nCalc))
        return m_codec.isNull(r->packed, index - m_nCalc);
    return DataSet::fieldIsNull(index);
}

bool Table::fieldAsBoolean(int index) const
{
    const Rec *r = currentRec();
    if (r && index >= m_nCalc && readsPacked(*r, index - m_nCalc))
        if (const std::optional<bool> b = m_codec.isTrue(r->packed, index - m_nCalc))
            return *b;
    return DataSet::fieldAsBoolean(index);
}

QVariant Table::fieldValue(int index) const
{
    // A walk reads every field of the current row as read from the file: answered from the
    // packed row at hand, without going through the choice of row and storage below field by
    // field (the same choice currentRec and recValue make for this case).
    if (m_state == Browse && !m_calcCtx && m_curRec && m_curPos == m_pos && index >= m_nCalc
        && m_active && !m_ids.isEmpty()) {
        const Rec &cur = *m_curRec;
        const int col = index - m_nCalc;
        if (!cur.overlay && cur.v.isEmpty() && !cur.packed.isEmpty() && col < m_cols.size())
            return packed::value(cur.packed.constData(), col, m_cols[col].type);
    }
    Rec *r = currentRec();
    // With no row at all, Boolean columns read false, matching the default that newRecord gives
    // them.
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
    // Calculated fields can be written only from inside OnCalcFields, where m_calcCtx is set. The
    // resize covers a calc vector that ensureCalc has not sized.
    if (index < m_nCalc) {
        if (!m_calcCtx)
            throw Error::inField(
                m_fields[size_t(index)]->FieldName(),
                QStringLiteral("Das berechnete Feld '%1' kann nicht geändert werden.")
                    .arg(m_fields[size_t(index)]->FieldName()),
                NoEngineCode);
        if (m_calcCtx->calc.size() < m_nCalc)
            m_calcCtx->calc.resize(m_nCalc);
        m_calcCtx->calc[index] = v;
        return;
    }
    if (m_calcCtx)
        throw Error::inField(
            m_fields[size_t(index)]->FieldName(),
            QStringLiteral("Das Feld '%1' kann beim Berechnen nicht geändert werden.")
                .arg(m_fields[size_t(index)]->FieldName()),
            NoEngineCode);
    if (m_state != EditState && m_state != InsertState)
        throw Error::inField(
            m_fields[size_t(index)]->FieldName(),
            QStringLiteral("Die Datenmenge befindet sich nicht im Bearbeitungs- oder "
                           "Einfügemodus (Feld '%1').")
                .arg(m_fields[size_t(index)]->FieldName()),
            NoEngineCode);
    Rec &b = *m_buf;
    const int c = index - m_nCalc;
    // In an overlay buffer each column is marked set once. setCols lists them in the order they
    // were first written.
    if (b.overlay && !b.isSet[size_t(c)]) {
        b.isSet[size_t(c)] = 1;
        b.setCols.push_back(c);
    }
    b.v[c] = v;
    // Calculated fields are recomputed on their next read, now from the new value.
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

QVariant Table::valueAt(int row, int field)
{
    if (!m_active || field < 0 || field >= FieldCount())
        return QVariant();
    // Only in EditState does the model see the buffer for the cursor's row. In every other state,
    // InsertState included, it reads the stored row at that position.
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

} // namespace db
