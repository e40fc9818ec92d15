/*
 * Adapts db::TableModel to the participant grid's column list. The constructor passes the fields
 * and headers of the ParticipantColumn list to the base. data and headerData answer alignment and
 * font from that same list and leave all other roles to the base.
 */
#include "ui/ParticipantModel.h"

namespace {
QStringList fieldsOf(const QVector<ParticipantColumn> &cols)
{
    QStringList l;
    for (const ParticipantColumn &c : cols)
        l << c.field;
    return l;
}
QStringList headersOf(const QVector<ParticipantColumn> &cols)
{
    QStringList l;
    for (const ParticipantColumn &c : cols)
        l << c.header;
    return l;
}
} // namespace

ParticipantModel::ParticipantModel(db::Table *table, QVector<ParticipantColumn> columns,
                                   QObject *parent)
    : db::TableModel(table, parent), m_columns(std::move(columns))
{
    // Both lists are built from m_columns in the same order, so base column i is m_columns[i];
    // m_columns is already filled here because member initializers run before the body.
    setColumns(fieldsOf(m_columns), headersOf(m_columns));
}

QVariant ParticipantModel::rawValue(int row, int column) const
{
    return valueAt(row, column);
}

QVariant ParticipantModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return QVariant();
    const ParticipantColumn &c = m_columns.at(index.column());
    switch (role) {
    case Qt::TextAlignmentRole: return QVariant(int(c.alignment));
    // Without hasFont an invalid QVariant lets the view use its own font.
    case Qt::FontRole: return c.hasFont ? QVariant(c.font) : QVariant();
    default: return db::TableModel::data(index, role);
    }
}

QVariant ParticipantModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the column list fall through to the base model.
    if (orientation == Qt::Horizontal && section >= 0 && section < m_columns.size()) {
        if (role == Qt::DisplayRole)
            return m_columns.at(section).header;
        if (role == Qt::TextAlignmentRole)
            return QVariant(int(m_columns.at(section).alignment));
    }
    return db::TableModel::headerData(section, orientation, role);
}
