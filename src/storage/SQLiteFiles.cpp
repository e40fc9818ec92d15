/*
 * Runs built-in SQL scripts on a query, asks the user for an SQLite file's password through the UI
 * services, and looks up table names without regard to case.
 */
#include "storage/SQLiteFiles.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "storage/Data.h"
#include "platform/os/Resources.h"
#include "platform/ui/UiServices.h"

#include <QFile>
#include <QFileInfo>

void RunSQLResource(db::Query &query, const QString &resourceName)
{
    const QString path = os::findResource(resourceName);
    if (path.isEmpty())
        throw EVLError(
            QStringLiteral("Die Ressource \"%1\" wurde nicht gefunden.").arg(resourceName));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EVLError(
            QStringLiteral("Die Ressource \"%1\" kann nicht gelesen werden.").arg(resourceName));
    // The shared query is closed and its SQL cleared first, so nothing of its previous use runs
    // with the script.
    query.Close();
    query.SQLClear();
    try {
        query.setSQL(QString::fromUtf8(f.readAll()));
        query.ExecSQL();
    } catch (...) {
        query.Close();
        throw;
    }
    query.Close();
}

void RunSQLResource(const QString &resourceName)
{
    // Without a data module there is no general query to run on.
    if (!dmData)
        throw EVLError(QStringLiteral("Keine Datenbank geöffnet"));
    RunSQLResource(*dmData->Qy, resourceName);
}

namespace {} // namespace

QString GetSQLiteFilePassword(const QString &fileName)
{
    return GetSQLiteFilePassword(fileName, ProgramName());
}

QString GetSQLiteFilePassword(const QString &fileName, const QString &programName)
{
    ui::PasswordRequest req;
    req.kind = ui::PasswordKind::File;
    req.caption = programName;
    req.heading = QStringLiteral("Dateikennwort");
    req.database = fileName;
    const auto answer = ui::Ui().promptPassword(req);
    // A cancelled prompt yields the marker; an empty password the user confirmed comes back as an
    // empty string, not as the marker.
    if (!answer)
        return SQLiteCancelMarker;
    return *answer;
}

bool UniTableExists(db::Connection &connection, const QString &tableName)
{
    for (const QString &t : connection.tableNames())
        if (t.compare(tableName, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
