#pragma once
// Competition files whose own tables carry what the program never writes: a default expression,
// a rule, a sort order, a reference, a foreign or partial index, a virtual table. One row per
// kind for data-driven tests of the open and the repair.
//
//   void refused_data() { testsupport::HostileSchema::addRows(); }
//   void refused()
//   {
//       QFETCH(QString, sql); QFETCH(QString, edit); QFETCH(QString, named);
//       testsupport::HostileSchema::write(folder, sql, edit);   // 30 participants and settings
//       ...
//   }

#include <QString>

namespace db {
class Connection;
}

namespace testsupport {

namespace HostileSchema {

// Adds the columns "sql" (statements run on the file), "edit" (a change of the stored
// definitions, run with writable_schema), "named" (the object a refusal must name) and a row
// per kind to the current test's data table.
void addRows();

// The settings table as the program's script creates it.
void createSettingsTable(db::Connection &c);

// Runs sql, then edit as a change of the stored definitions: what a file made elsewhere may bring
// along, whatever the engine would have let it create.
void change(const QString &file, const QString &sql, const QString &edit);

// A competition folder with `participants` generated participants and the settings table, changed
// by sql and edit; the path of its file.
QString write(const QString &folder, const QString &sql, const QString &edit,
              int participants = 30);

} // namespace HostileSchema

} // namespace testsupport
