#pragma once
// The main window's participant grid model: the table cursor's own model, with the grid's
// alignment and fonts per column.

#include "platform/db/TableModel.h"

#include <QFont>
#include <QVector>

struct ParticipantColumn {
    QString field;
    QString header;
    int width = 0;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QFont font; // used when hasFont
    bool hasFont = false;
};

class ParticipantModel : public db::TableModel {
    Q_OBJECT
public:
    ParticipantModel(db::Table *table, QVector<ParticipantColumn> columns,
                     QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    const QVector<ParticipantColumn> &columns() const { return m_columns; }
    // Value of a column in a row as stored (booleans as bool); invalid when out of range.
    QVariant rawValue(int row, int column) const;

private:
    QVector<ParticipantColumn> m_columns;
};
