#pragma once
// The question asked before a backup is restored into the data folder, where a database of the
// same name would be replaced: the ZIP restore and the engine restore ask it alike.

#include <QString>
#include <QStringList>

// Shows the confirmation (warning icon, command links "Datenbank wiederherstellen" and the
// default "Abbrechen") naming the backup file, the database and the current data folder. True
// only when the user chose to restore.
bool ConfirmDatabaseRestore(const QString &backupFile, const QString &databaseName);
// The same for an archive that holds several databases (an older exit backup of the whole data
// folder): every one of them is named before anything is replaced.
bool ConfirmDatabaseRestore(const QString &backupFile, const QStringList &databaseNames);
