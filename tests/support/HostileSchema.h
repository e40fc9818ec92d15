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

#include <QMetaType>
#include <QString>
#include <QStringList>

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
    // Schema rows the engine dies on while it builds the file's objects (a CREATE TABLE ... AS
    // SELECT or AS VALUES, which SQLite never stores itself): a process that reads such a schema
    // ends with a segmentation fault.
    Crashes = 4,
};

// Adds the columns "sql" (statements run on the file), "edit" (a change of the stored
// definitions, run with writable_schema), "named" (the object a refusal must name; for a schema
// the engine dies on, of which nothing can be read, the schema) and a row per kind of the given
// kinds to the current test's data table.
void addRows(int kinds = Shapes);

// The settings table as the program's script creates it.
void createSettingsTable(db::Connection &c);

// Runs sql, then edit as a change of the stored definitions: what a file made elsewhere may bring
// along, whatever the engine would have let it create. key opens an encrypted file.
void change(const QString &file, const QString &sql, const QString &edit,
            const QString &key = QString());

// A competition folder with `participants` generated participants and the settings table, changed
// by sql and edit; the path of its file. With a key the file is encrypted.
QString write(const QString &folder, const QString &sql, const QString &edit, int participants = 30,
              const QString &key = QString());

// The edit of the first row of Crashes: a table made by a query, which the engine dies on.
QString deadlyRowEdit();

// SQLite files of another program whose tables are virtual: the engine hands each read of such a
// table to a module of its own, which walks what the file says in place of rows.
enum class Virtual {
    // The table an import reads is an R*Tree whose node table names one child node fifty times
    // in every node, twelve levels deep: 50^12 empty nodes to walk, with not one row to show.
    RTree,
    // The table an import reads is a full-text table (FTS4) of a few rows.
    FullText,
    // The same, declared with compress=zeroblob, uncompress=zeroblob: each cell is unpacked by
    // zeroblob(), so a cell holding "300000000" reads as 300 MB (here 1 MB).
    Unpacking,
    // The table an import reads is a plain one; an R*Tree sits beside it, under a name the
    // import never reads.
    RTreeBeside,
};

// Every virtual kind, its row name, and one row per kind in the columns "virtualKind" and "named"
// (the table a refusal must name).
QList<Virtual> allVirtual();
QString name(Virtual kind);
void addVirtualRows(const QString &table);

// An SQLite file `file` made by `sql`, holding the table `table` with the given columns (an
// R*Tree takes up to eleven; the first holds its row id) in the given virtual kind, with a few
// rows.
void writeVirtual(const QString &file, Virtual kind, const QString &table,
                  const QStringList &columns, const QString &sql = QString());

} // namespace HostileSchema

} // namespace testsupport

Q_DECLARE_METATYPE(testsupport::HostileSchema::Virtual)
