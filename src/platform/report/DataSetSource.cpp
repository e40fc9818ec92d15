/*
 * Exposes a db::DataSet as a report DataSource. It reads the record under the cursor directly and
 * other rows by index when the set is a Query or a Table. It also moves the set's cursor to follow
 * the row being printed. RecNo is 1-based while report rows are 0-based, so every comparison
 * shifts by one.
 */
#include "platform/report/DataSetSource.h"

#include "platform/db/Query.h"
#include "platform/db/Table.h"

namespace report {

DataSetSource::DataSetSource(db::DataSet *dataSet) : m_ds(dataSet)
{}

int DataSetSource::rowCount() const
{
    return m_ds && m_ds->Active() ? m_ds->RecordCount() : 0;
}

QVariant DataSetSource::field(int row, const QString &column) const
{
    if (!m_ds || !m_ds->Active() || row < 0 || row >= m_ds->RecordCount())
        return QVariant();
    db::Field *f = m_ds->FindField(column);
    if (!f)
        return QVariant();
    // The row under the cursor is read from the field itself; other rows need an indexed read, and
    // any other kind of data set gives an empty value.
    if (m_ds->RecNo() - 1 == row)
        return f->Value();
    if (auto *q = qobject_cast<db::Query *>(m_ds))
        return q->valueAt(row, f->Index());
    if (auto *t = qobject_cast<db::Table *>(m_ds))
        return t->valueAt(row, f->Index());
    return QVariant();
}

QStringList DataSetSource::columnNames() const
{
    return m_ds ? m_ds->FieldNames() : QStringList();
}

void DataSetSource::setCurrentRow(int row)
{
    DataSource::setCurrentRow(row);
    if (!m_ds || !m_ds->Active() || row < 0 || row >= m_ds->RecordCount())
        return;
    int cur = m_ds->RecNo() - 1;
    if (cur == row)
        return;
    if (auto *t = qobject_cast<db::Table *>(m_ds)) {
        t->SetRecNo(row + 1);
        return;
    }
    // The engine walks forward one row at a time; steps are cheap, jumps go from the nearer end.
    if (row == 0 || (cur < 0 || row < cur - row)) {
        m_ds->First();
        cur = 0;
    }
    while (cur < row && !m_ds->Eof()) {
        m_ds->Next();
        ++cur;
    }
    while (cur > row && !m_ds->Bof()) {
        m_ds->Prior();
        --cur;
    }
}

} // namespace report
