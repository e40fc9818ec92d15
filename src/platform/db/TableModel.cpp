/*
 * Presents a table cursor's rows as a flat Qt item model with one column per chosen field. The
 * constructor ties the cursor's reset, insert, remove and change signals to the model's begin/end
 * calls, and keeps m_rows in step with them, so row counts need no query. rebuildColumns maps each
 * model column to a field index. Every cell read goes through guardedRead, which returns an empty
 * value instead of letting an exception escape, and posts readFailed once until the table is
 * closed.
 */
#include "platform/db/TableModel.h"

#include "platform/Error.h"
#include "platform/db/Connection.h"

#include <QMetaObject>

namespace db {

TableModel::TableModel(Table *table, QObject *parent) : QAbstractTableModel(parent), m_table(table)
{
    rebuildColumns();
    // Counted once here, then changed only by the insert and remove signals below.
    m_rows = table->Active() ? table->RecordCount() : 0;
    connect(table, &Table::aboutToReset, this, [this] { beginResetModel(); });
    connect(table, &Table::reset, this, [this] {
        rebuildColumns();
        m_rows = m_table->Active() ? m_table->RecordCount() : 0;
        // a closed table starts over: the next file opened may fail on its own
        if (!m_table->Active())
            m_failureReported = false;
        endResetModel();
    });
    connect(table, &Table::rowsAboutToBeInserted, this,
            [this](int f, int l) { beginInsertRows(QModelIndex(), f, l); });
    connect(table, &Table::rowsInserted, this, [this](int f, int l) {
        // The range is inclusive: f = 3, l = 5 adds three rows.
        m_rows += l - f + 1;
        endInsertRows();
    });
    connect(table, &Table::rowsAboutToBeRemoved, this,
            [this](int f, int l) { beginRemoveRows(QModelIndex(), f, l); });
    connect(table, &Table::rowsRemoved, this, [this](int f, int l) {
        m_rows -= l - f + 1;
        endRemoveRows();
    });
    connect(table, &Table::rowsChanged, this, [this](int f, int l) {
        // An empty or reversed range, or a model without columns, would make index() invalid, so
        // nothing is announced.
        if (f < 0 || l < f || m_fieldIdx.isEmpty())
            return;
        Q_EMIT dataChanged(index(f, 0), index(l, int(m_fieldIdx.size()) - 1));
    });
}

void TableModel::setColumns(const QStringList &fieldNames, const QStringList &titles)
{
    beginResetModel();
    m_wanted = fieldNames;
    m_titles = titles;
    rebuildColumns();
    endResetModel();
}

void TableModel::rebuildColumns()
{
    m_fieldIdx.clear();
    if (!m_table || m_table->FieldCount() == 0)
        return;
    if (m_wanted.isEmpty()) {
        for (int i = 0; i < m_table->FieldCount(); ++i)
            m_fieldIdx << i;
        return;
    }
    for (const QString &n : std::as_const(m_wanted)) {
        Field *f = m_table->FindField(n);
        // A name with no field keeps its column with -1: data shows it empty and headerData falls
        // back to the wanted name.
        m_fieldIdx << (f ? f->Index() : -1);
    }
}

int TableModel::fieldIndexOfColumn(int column) const
{
    // -1 marks a column with no field, both here and for a name that was not found.
    return column >= 0 && column < m_fieldIdx.size() ? m_fieldIdx[column] : -1;
}

int TableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int TableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fieldIdx.size());
}

template <class Read>
QVariant TableModel::guardedRead(Read read) const
{
    // While a long statement asks whether to stop, the connection may run no other one: the
    // cell stays empty until the next repaint.
    if (m_table->connection() && m_table->connection()->checkingCancel())
        return QVariant();
    try {
        return read();
    } catch (...) {
        // Inside a paint nobody could answer an error: the cell stays empty, and the user
        // learns of the damage once, after the paint.
        if (!m_failureReported) {
            m_failureReported = true;
            const QString message = platform::messageOfCurrent();
            // Queued, so the signal is delivered after the paint; the message is captured by value
            // because the exception is gone by then.
            QMetaObject::invokeMethod(
                const_cast<TableModel *>(this), [this, message] { Q_EMIT readFailed(message); },
                Qt::QueuedConnection);
        }
        return QVariant();
    }
}

QVariant TableModel::valueAt(int row, int column) const
{
    const int fi = fieldIndexOfColumn(column);
    // Checked against m_rows first, so a row outside the model is answered without touching the
    // cursor; the cursor's own count is checked again inside the guarded read.
    if (!m_table || fi < 0 || row < 0 || row >= m_rows)
        return QVariant();
    return guardedRead([&] {
        if (!m_table->Active() || row >= m_table->RecordCount())
            return QVariant();
        return m_table->valueAt(row, fi);
    });
}

QVariant TableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_table || !m_table->Active() || index.row() >= m_table->RecordCount())
        return QVariant();
    const int fi = fieldIndexOfColumn(index.column());
    if (fi < 0)
        return QVariant();
    const Field &f = m_table->Fields(fi);
    // A boolean shows as a check box: its check state comes from the stored value, and DisplayRole
    // stays empty so no text appears beside it.
    if (f.DataType() == FieldType::Boolean && role == Qt::CheckStateRole)
        return valueAt(index.row(), index.column()).toBool() ? Qt::Checked : Qt::Unchecked;
    if (role == Qt::DisplayRole) {
        if (f.DataType() == FieldType::Boolean)
            return QVariant();
        return guardedRead([&] { return QVariant(m_table->textAt(index.row(), fi)); });
    }
    if (role == Qt::EditRole)
        return valueAt(index.row(), index.column());
    return QVariant();
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows are numbered from 1: section 0 shows 1.
    if (orientation == Qt::Vertical)
        return section + 1;
    // A column's header is its given title, then its field's name, then the name that was asked
    // for.
    if (section < m_titles.size() && !m_titles[section].isEmpty())
        return m_titles[section];
    const int fi = fieldIndexOfColumn(section);
    if (fi >= 0 && m_table)
        return m_table->Fields(fi).FieldName();
    return section < m_wanted.size() ? QVariant(m_wanted[section]) : QVariant();
}

} // namespace db
