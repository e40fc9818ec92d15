#pragma once
// The shapes of the tables the program keeps in a competition file (wettkampfdaten,
// Einstellungen, Tabelleninfo, Textbausteine and SQLite's sqlite_sequence), as this program
// creates them and as its older versions, the upgrade and the repair leave them. A file is
// compared with them before anything reads or writes it: a default expression, a rule, a
// sort order or an index that the program never wrote would run inside every change.

#include "platform/db/Connection.h"

#include <QString>
#include <QStringList>

// What in the file differs from every shape the program knows, one German sentence per object,
// naming it: a virtual table anywhere and the tables it keeps its contents in, each of the
// program's tables whose definition or indexes are not the program's, and an index over an
// expression or of the rows a condition picks on any other table. Ordinary tables the program
// never reads are otherwise left alone. Reads the definitions only; nothing of the file is
// evaluated. Empty when all fit.
QStringList CompetitionSchemaFaults(db::Connection &connection);

// Whether every row of the program's tables can be read whole: each row is read up to its last
// column, which checks the row's header against its length. Empty when all can be read, else a
// German sentence naming the table. A read that fails for another reason than damage (a lock)
// is thrown as db::Error.
QString CompetitionRowFaults(db::Connection &connection);

// Writes each of the program's tables whose shape differs anew in the program's shape, inside
// the caller's transaction: its rows are copied (columns the program does not know are left
// behind, except in the participant table, which keeps them as plain columns), the
// auto-increment counter stays, foreign indexes are gone and the program's own are created
// again. Virtual tables are dropped. Returns the names of the tables written anew.
QStringList RebuildForeignShapes(db::Connection &connection);
