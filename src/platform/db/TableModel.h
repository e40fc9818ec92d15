#pragma once
// A read-only item model over a table cursor. It reads only the rows a view asks for, so a
// grid over 10,000 participants stays fast; it follows the cursor's change notifications.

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
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void rebuildColumns();

    QPointer<Table> m_table;
    QStringList m_wanted;
    QStringList m_titles;
    QVector<int> m_fieldIdx;
    int m_rows = 0;
};

} // namespace db
