#pragma once
// Database routines shared by the settings store, the exchange import and the text modules:
// running a built-in SQL script, asking for the password of an encrypted SQLite file, and
// testing whether a table exists.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/widgets/PasswordGetSQLite.h"

#include <QString>

using TfrmVLPasswordGetSQLite = widgets::TfrmVLPasswordGetSQLite;

// The answer of the password prompt when the user cancelled.
inline const QString SQLiteCancelMarker = QStringLiteral("***Cancel***");

// Loads the built-in script (one or more statements separated by ";") and runs it through the
// query; the query is closed afterwards, also on errors. A missing resource or an SQL error is
// thrown to the caller (EVLError, db::Error).
void RunSQLResource(db::Query &query, const QString &resourceName);
// The same on the data module's general query Qy (the open competition database).
void RunSQLResource(const QString &resourceName);

// The password of an SQLite file from the user: the typed password or "***Cancel***", with
// programName (without it the program name of Prog) as the caption. A file that opens without a
// password needs no answer: the caller has probed the file already (OpenForeignDatabase does it
// once) and asks only for an encrypted one, so this routine never touches the file.
QString GetSQLiteFilePassword(const QString &fileName, const QString &programName);
QString GetSQLiteFilePassword(const QString &fileName);

// Whether the connection holds a table of that name (without regard to case).
bool UniTableExists(db::Connection &connection, const QString &tableName);
