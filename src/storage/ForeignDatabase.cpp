#include "storage/ForeignDatabase.h"

#include "platform/db/FileProbe.h"
#include "platform/db/Schema.h"
#include "platform/os/ImportFile.h"
#include "storage/SQLiteFiles.h"

#include <QFileInfo>
#include <QSet>

namespace {

bool holdsColumns(db::Connection &c, const ForeignTable &table)
{
    if (!UniTableExists(c, table.name))
        return false;
    QSet<QString> have;
    for (const db::FieldDef &d : c.columns(table.name))
        have.insert(d.name.toUpper());
    for (const QString &column : table.columns)
        if (!have.contains(column.toUpper()))
            return false;
    return true;
}

QString workBoundMessage(const QString &fileName)
{
    return QStringLiteral("Das Lesen der Datei \"%1\" verlangt dem Datenbankprogramm weit mehr "
                          "Arbeit ab, als eine Datei ihrer Größe verlangen kann; es wurde "
                          "abgebrochen, und die Datei wird nicht eingelesen.")
        .arg(QFileInfo(fileName).fileName());
}

// The most steps of the engine the statements on a foreign file of that size may take together.
qint64 workBound(qint64 fileBytes)
{
    // Reading a table costs the engine a step for each column of each row it yields and two more
    // for the row, and every row takes bytes of the file: 10,000 registrations (0.8 MB) read
    // whole take 160,000 steps, 0.2 a byte; 100,000 empty ones (1.8 MB) 1.3 million, 0.7 a byte;
    // 100,000 rows that store a single empty column, read with eleven (0.8 MB), 1.3 million, 1.6
    // a byte. 32 steps a byte is twenty times the densest table of a dozen columns, and the
    // million besides covers the checks' statements on a small file. What needs more is no table
    // of rows but something that walks what the file says, as a crafted R*Tree does: in a file of
    // 100 KB it is stopped within a second.
    return qint64(1000000) + 32 * qMax<qint64>(fileBytes, 0);
}

} // namespace

platform::Error ForeignReadRefusal(const db::Error &error, const QString &refusal)
{
    if (error.engineCode() == db::WorkBoundReached)
        return platform::Error(error.message());
    return platform::Error(refusal);
}

bool OpenForeignDatabase(db::Connection &connection, const QString &fileName,
                         const ForeignFileRules &rules)
{
    os::checkImportFile(fileName, rules.maxBytes);
    try {
        // The one look at the file before SQLite sees it: the prompt only asks, and the open
        // proves the password with its first read.
        const db::FileKind kind = db::probeFile(fileName);
        db::OpenOptions o;
        o.readOnly = true;
        o.create = false;
        if (rules.mayBeEncrypted && kind == db::FileKind::Encrypted) {
            o.key = GetSQLiteFilePassword(fileName);
            if (o.key == SQLiteCancelMarker)
                return false;
        } else if (kind != db::FileKind::Plain) {
            throw platform::Error(rules.refusal);
        }
        connection.open(fileName, o);
        connection.setWorkBound(workBound(QFileInfo(fileName).size()), workBoundMessage(fileName));
        // Every object as the engine builds it from its text, before any table is read: a view
        // or trigger under a table's name would run its own query in place of the rows, a
        // virtual table the code of a module over whatever the file says.
        const QStringList rows =
            db::schemaRowFaultMessages(connection) + db::virtualTableMessages(connection);
        if (!rows.isEmpty())
            throw platform::Error(rules.refusal + QLatin1Char(' ') + rows.first());
        for (const ForeignTable &table : rules.tables)
            if (!holdsColumns(connection, table))
                throw platform::Error(rules.refusal);
        return true;
    } catch (const db::Error &e) {
        // The engine's words on other failures are no help to the user; a schema the engine
        // dies on is named like the schema rows above.
        if (e.engineCode() == db::SchemaKillsEngine)
            throw platform::Error(rules.refusal + QLatin1Char(' ') + e.message());
        throw ForeignReadRefusal(e, rules.refusal);
    }
}

ForeignRowBound::ForeignRowBound(const QString &fileName)
    : m_fileName(fileName), m_limit(QFileInfo(fileName).size() / 4)
{}

void ForeignRowBound::count(qint64 rows)
{
    m_read += rows;
    if (m_read > m_limit)
        throw platform::Error(
            QStringLiteral("Die Datei \"%1\" liefert mehr Datensätze, als eine Datei ihrer Größe "
                           "enthalten kann; sie wird nicht eingelesen.")
                .arg(QFileInfo(m_fileName).fileName()));
}
