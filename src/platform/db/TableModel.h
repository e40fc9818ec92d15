#pragma once
// A read-only item model over a table cursor. It reads only the rows a view asks for, so a
// grid over 10,000 participants stays fast; it follows the cursor's change notifications.
// Its reads run inside paint events, where an error must not escape: a row that cannot be read
// shows empty, and the first failure is announced once (readFailed, delivered after the paint).

#include "platform/db/Table.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace db {

class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TableModel(Table *table, QObject *parent = nullptr);

    // Field names shown as columns, in this order; empty = all fields.
    void setColumns(const QStringList &fieldNames, const QStringList &titles = {});
    int fieldIndexOfColumn(int column) const;
    Table *table() const { return m_table; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The stored value of a column in a row (booleans as bool); invalid when out of range or
    // when the row cannot be read.
    QVariant valueAt(int row, int column) const;

Q_SIGNALS:
    // The first row that could not be read since the table was opened; queued, so that whoever
    // shows it does so outside the paint that met it.
    void readFailed(const QString &message) const;

private:
    void rebuildColumns();
    template <class Read>
    QVariant guardedRead(Read read) const;

    QPointer<Table> m_table;
    QStringList m_wanted;
    QStringList m_titles;
    QVector<int> m_fieldIdx;
    int m_rows = 0;
    mutable bool m_failureReported = false;
};

} // namespace db
