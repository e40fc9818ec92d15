#pragma once
// The memory table "TB_tmp" of the two print jobs that turn participant rows into rows of their
// own (the overall result list and the badge evaluation). It lives in the connection's temporary
// schema, so only this connection sees it and nothing of it reaches the competition's file, and
// it is writable on a write-protected competition too. The guard creates it anew (a table of
// that name left over is dropped first) and drops it when it goes out of scope, on every path:
// after the report, on an empty selection, and when an error ends the job midway.

#include <QString>

namespace db {
class Connection;
}

class TPrintMemoryTable {
public:
    // columns: the column definitions of CREATE TABLE, "Startnummer INTEGER, ...".
    TPrintMemoryTable(db::Connection &connection, const QString &columns);
    ~TPrintMemoryTable();
    TPrintMemoryTable(const TPrintMemoryTable &) = delete;
    TPrintMemoryTable &operator=(const TPrintMemoryTable &) = delete;

    // The table's qualified name for the jobs' statements.
    static const QString Name;
    // Whether a table of that name exists on the connection now.
    static bool Exists(db::Connection &connection);
    // The rows' NameVorname, as an expression over the participant table: Name + ", " + Vorname.
    static const QString NameVorname;

private:
    db::Connection &m_connection;
};
