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

} // namespace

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
        // Every object as the engine builds it from its text, before any table is read: a view
        // or trigger under a table's name would run its own query in place of the rows.
        const QStringList rows = db::schemaRowFaultMessages(connection);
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
        throw platform::Error(rules.refusal);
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
