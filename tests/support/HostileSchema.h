#pragma once
// Competition files whose own tables carry what the program never writes: a default expression,
// a rule, a sort order, a reference, a foreign or partial index, a virtual table; and schemas
// whose rows disguise what the engine builds from their texts. One row per kind for data-driven
// tests of the open, the repair and the opener of foreign files.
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

// The kinds of hostile schema.
enum Kinds {
    // The program's own tables in shapes the program never writes: a default expression, a
    // rule, a sort order, a reference, a foreign or partial index, a virtual table.
    Shapes = 1,
    // Schema rows whose type, name or tbl_name disagree with the CREATE text the engine builds
    // the object from, and triggers and views under any row type. A trigger on the participant
    // table empties it at the first new participant, or rewrites every other participant's club
    // at the first changed one.
    Disguises = 2,
};

// Adds the columns "sql" (statements run on the file), "edit" (a change of the stored
// definitions, run with writable_schema), "named" (the object a refusal must name) and a row
// per kind of the given kinds to the current test's data table.
void addRows(int kinds = Shapes);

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
