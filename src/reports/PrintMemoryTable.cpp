#include "reports/PrintMemoryTable.h"

#include "platform/db/Connection.h"

#include <exception>

const QString TPrintMemoryTable::Name = QStringLiteral("temp.\"TB_tmp\"");
const QString TPrintMemoryTable::NameVorname =
    QStringLiteral("IFNULL(Name,'') || ', ' || IFNULL(Vorname,'')");

namespace {

void dropMemoryTable(db::Connection &connection)
{
    connection.exec(QStringLiteral("DROP TABLE IF EXISTS ") + TPrintMemoryTable::Name);
}

} // namespace

TPrintMemoryTable::TPrintMemoryTable(db::Connection &connection, const QString &columns)
    : m_connection(connection)
{
    dropMemoryTable(connection);
    connection.exec(QStringLiteral("CREATE TABLE ") + Name + QStringLiteral(" (") + columns
                    + QLatin1Char(')'));
}

TPrintMemoryTable::~TPrintMemoryTable()
{
    if (!m_connection.isOpen())
        return;
    try {
        dropMemoryTable(m_connection);
    } catch (const std::exception &) {
        // Safe to leave: the table is in the connection's temporary schema, gone when the
        // connection closes, and the next run of either job drops it before creating its own.
    }
}

bool TPrintMemoryTable::Exists(db::Connection &connection)
{
    return connection
               .scalar(QStringLiteral(
                   "SELECT COUNT(*) FROM sqlite_temp_master WHERE type='table' AND name='TB_tmp'"))
               .toInt()
           > 0;
}
