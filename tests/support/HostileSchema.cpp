/*
 * Builds competition database files whose stored schema has been altered, together with the QTest
 * tables that describe each alteration. Each row holds SQL run normally (sql), a statement list
 * run against sqlite_master while writable_schema is on (edit), and a name (named). write
 * generates a competition, adds the settings table, and then applies change to the closed file.
 * writeVirtual adds FTS4 or R*Tree tables shaped so that reading them costs much memory or many
 * steps. craftedRTree writes the R*Tree's node blobs directly instead of inserting rows.
 */
#include "support/HostileSchema.h"

#include "support/CompetitionGenerator.h"
#include "storage/Wettkampfdaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Statement.h"
#include "platform/os/Resources.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>

#include <cstring>

namespace testsupport::HostileSchema {

namespace {

void addShapeRows()
{
    // A template that replaces %1 with %2 inside the stored CREATE text of wettkampfdaten, so the
    // table gains a clause without being rebuilt.
    const QString participants = QStringLiteral(
        "UPDATE sqlite_master SET sql = replace(sql, '%1', '%2') WHERE name = 'wettkampfdaten'");
    QTest::newRow("default expression")
        << ""
        << participants.arg(
               QStringLiteral("\"Vorname\" VARCHAR(40)"),
               QStringLiteral("\"Vorname\" VARCHAR(40) DEFAULT (hex(zeroblob(400000000)))"))
        << "Vorname";
    QTest::newRow("index on an unknown function")
        << "CREATE INDEX boese ON wettkampfdaten (lower(Name))"
        << "UPDATE sqlite_master SET sql = replace(sql, 'lower', 'evil_fn') WHERE name = 'boese'"
        << "boese";
    // The quotes around nie are doubled because the replacement text sits inside a quoted literal
    // of the UPDATE.
    QTest::newRow("rule of a column")
        << ""
        << participants.arg(
               QStringLiteral("\"Name\" VARCHAR(40) NOT NULL"),
               QStringLiteral("\"Name\" VARCHAR(40) NOT NULL CHECK (\"Name\" = ''nie'')"))
        << "Name";
    // substr drops the final ")" of the stored text, and a table-level CHECK plus a new ")" are
    // appended.
    QTest::newRow("rule of the table")
        << ""
        << "UPDATE sqlite_master SET sql = substr(sql, 1, length(sql) - 1) || ', CHECK (length(Name) < 0))' WHERE name = 'wettkampfdaten'"
        << "CHECK";
    QTest::newRow("partial index")
        << "CREATE INDEX gross ON wettkampfdaten (Name) WHERE length(zeroblob(1000)) > 0"
        << ""
        << "gross";
    QTest::newRow("sort order") << ""
                                << participants.arg(
                                       QStringLiteral("\"Verein\" VARCHAR(60)"),
                                       QStringLiteral("\"Verein\" VARCHAR(60) COLLATE NOCASE"))
                                << "Verein";
    QTest::newRow("reference")
        << ""
        << participants.arg(QStringLiteral("\"Riege\" VARCHAR(8)"),
                            QStringLiteral("\"Riege\" VARCHAR(8) REFERENCES Riegen(Name)"))
        << "Riege";
    // Duplicates by Name and Vorname are deleted first, otherwise the unique index could not be
    // built over the generated participants.
    QTest::newRow("unique index under the program's name")
        << "DELETE FROM wettkampfdaten WHERE rowid NOT IN (SELECT min(rowid) FROM wettkampfdaten GROUP BY Name, Vorname); "
           "DROP INDEX ixName; CREATE UNIQUE INDEX ixName ON wettkampfdaten (Name COLLATE DE, Vorname COLLATE DE)"
        << ""
        << "ixName";
    QTest::newRow("foreign index of the settings") << "CREATE INDEX fremd ON Einstellungen (VS)"
                                                   << ""
                                                   << "fremd";
    QTest::newRow("default of a setting")
        << ""
        << "UPDATE sqlite_master SET sql = replace(sql, 'VS VARCHAR(250)', 'VS VARCHAR(250) DEFAULT (zeroblob(1000))') WHERE name = 'Einstellungen'"
        << "VS";
    QTest::newRow("foreign index of the table versions")
        << "CREATE INDEX ixBeschreibung ON Tabelleninfo (Description)"
        << ""
        << "ixBeschreibung";
    QTest::newRow("rule of the text modules")
        << "CREATE TABLE Textbausteine (ID INTEGER PRIMARY KEY AUTOINCREMENT, SammlungID INTEGER CHECK (SammlungID < 0), "
           "GruppeID INTEGER, Nummer INTEGER, M BOOLEAN NOT NULL DEFAULT 0, Fachbereich VARCHAR(100), KZ VARCHAR(40), "
           "Text TEXT, Format VARCHAR(8), Wertung INTEGER, \"Pos\" INTEGER, Titel VARCHAR(200))"
        << ""
        << "SammlungID";
    QTest::newRow("virtual table") << "CREATE VIRTUAL TABLE suche USING fts4(Name)"
                                   << ""
                                   << "suche";
    // A table the program never reads, with an index the engine evaluates for each row whenever
    // it builds or checks it: 800 MB of text per row with 400000000 in place of 1000.
    const QString notes = QStringLiteral(
        "CREATE TABLE Notizen (a TEXT, b INTEGER); "
        "INSERT INTO Notizen VALUES ('eins', 1), ('zwei', 2), ('drei', 3), ('vier', 4); ");
    // Each of the four rows gets a blob of its own size, since length(a) differs from row to row.
    QTest::newRow("expression index of a table the program does not own")
        << notes + "CREATE INDEX ixNotiz ON Notizen (hex(zeroblob(1000 + length(a))))"
        << ""
        << "ixNotiz";
    QTest::newRow("partial index of a table the program does not own")
        << notes + "CREATE INDEX ixTeil ON Notizen (b) WHERE length(hex(zeroblob(1000 + b))) > 0"
        << ""
        << "ixTeil";
}

// Each edit rewrites the type, name or text of one sqlite_master row, so an object is stored under
// a different kind or name than the one it really is.
void addDisguiseRows()
{
    // Empties the participant table at the first new participant, and rewrites every other
    // participant's club at the first changed one.
    const QString emptying =
        QStringLiteral("CREATE TRIGGER leeren AFTER INSERT ON wettkampfdaten BEGIN "
                       "DELETE FROM wettkampfdaten WHERE Startnummer <> NEW.Startnummer; END");
    const QString rewriting = QStringLiteral(
        "CREATE TRIGGER vereine AFTER UPDATE ON wettkampfdaten BEGIN "
        "UPDATE wettkampfdaten SET Verein = 'Fremd' WHERE Startnummer <> NEW.Startnummer; END");
    // The trigger's own text stays as it is; only the row's type claims it is an index.
    QTest::newRow("trigger in a row of an index")
        << emptying << "UPDATE sqlite_master SET type = 'index' WHERE name = 'leeren'"
        << "leeren";
    QTest::newRow("trigger in a row of a table the program never reads")
        << rewriting
        << "UPDATE sqlite_master SET type = 'table', name = 'Notizen', tbl_name = 'Notizen' "
           "WHERE name = 'vereine'"
        << "vereine";
    // The text no longer starts with CREATE TRIGGER in that spelling: it uses lower case, has a
    // comment in between, and quotes the name.
    QTest::newRow("trigger behind a comment in a row of a view")
        << emptying
        << "UPDATE sqlite_master SET type = 'view', "
           "sql = replace(sql, 'CREATE TRIGGER leeren', 'create /* view */ trigger \"leeren\"') "
           "WHERE name = 'leeren'"
        << "leeren";
    QTest::newRow("view in a row of a table")
        << "CREATE VIEW Liste AS SELECT * FROM wettkampfdaten"
        << "UPDATE sqlite_master SET type = 'table' WHERE name = 'Liste'"
        << "Liste";
    // The row named wettkampfdaten holds the program's text of a decoy table; the participants
    // sit in a row named Archiv whose text makes wettkampfdaten with a club of 2 MB by default.
    QTest::newRow("participant table under another name")
        << "CREATE TABLE Archiv (x)"
        << "UPDATE sqlite_master SET sql = (SELECT replace(sql, 'CREATE TABLE \"wettkampfdaten\"', "
           "'CREATE TABLE \"Archiv\"') FROM sqlite_master WHERE name = 'wettkampfdaten') "
           "WHERE name = 'Archiv'; "
           "UPDATE sqlite_master SET sql = replace(sql, '\"Verein\" VARCHAR(60)', "
           "'\"Verein\" VARCHAR(60) DEFAULT (hex(zeroblob(1000000)))') WHERE name = 'wettkampfdaten'; "
           "UPDATE sqlite_master SET name = CASE name WHEN 'Archiv' THEN 'wettkampfdaten' ELSE 'Archiv' END, "
           "tbl_name = CASE name WHEN 'Archiv' THEN 'wettkampfdaten' ELSE 'Archiv' END "
           "WHERE name IN ('wettkampfdaten', 'Archiv')"
        << "Archiv";
    // The text names "Notizen alt" in brackets, while the row's name stays Notizen and the comment
    // repeats Notizen.
    QTest::newRow("table named behind a comment and in quotes")
        << "CREATE TABLE Notizen (x)"
        << "UPDATE sqlite_master SET sql = 'CREATE TABLE /* Notizen */ [Notizen alt] (x)' "
           "WHERE name = 'Notizen'"
        << "Notizen alt";
    QTest::newRow("index of the participants in a row of the settings")
        << ""
        << "UPDATE sqlite_master SET tbl_name = 'Einstellungen' WHERE name = 'ixVerein'"
        << "ixVerein";
    QTest::newRow("settings table in a row of an index")
        << ""
        << "UPDATE sqlite_master SET type = 'index' WHERE name = 'Einstellungen'"
        << "Einstellungen";
    // A table row with no text and root page 0.
    QTest::newRow("row without a text")
        << ""
        << "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) "
           "VALUES ('table', 'Anmeldungen', 'Anmeldungen', 0, NULL)"
        << "Anmeldungen";
}

void addCrashRows()
{
    // Both rows share this text as their name instead of an object name.
    const QString named = QStringLiteral("Eintrag im Datenbankschema");
    QTest::newRow("table made by a query") << QString() << deadlyRowEdit() << named;
    QTest::newRow("temporary table made by a list of values, in a row of an index")
        << ""
        << "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) VALUES ('index', "
           "'ixKopie', 'wettkampfdaten', 0, 'create temp table Kopie as values (1)')"
        << named;
}

} // namespace

void addRows(int kinds)
{
    // kinds is a bit set of Shapes, Disguises and Crashes. Zero adds the columns and no rows, and
    // groups are always added in this order.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("named");
    if (kinds & Shapes)
        addShapeRows();
    if (kinds & Disguises)
        addDisguiseRows();
    if (kinds & Crashes)
        addCrashRows();
}

void createSettingsTable(db::Connection &c)
{
    QFile f(os::findResource(QStringLiteral("SQL_DBISAM_CreateTables_Einstellungen")));
    // QVERIFY returns from this void function on failure, recording the test failure, and the
    // statements are not run.
    QVERIFY(f.open(QIODevice::ReadOnly));
    c.exec(QString::fromUtf8(f.readAll()));
}

void change(const QString &file, const QString &sql, const QString &edit, const QString &key)
{
    // Opens its own connection with the key, so it can run after the connection that wrote the
    // file has closed.
    db::Connection c;
    db::OpenOptions o;
    o.key = key;
    c.open(file, o);
    if (!sql.isEmpty())
        c.exec(sql);
    // writable_schema is switched on for the edit only and off again in the same exec.
    if (!edit.isEmpty())
        c.exec(QStringLiteral("PRAGMA writable_schema = 1; ") + edit
               + QStringLiteral("; PRAGMA writable_schema = 0"));
}

QString write(const QString &folder, const QString &sql, const QString &edit, int participants,
              const QString &key)
{
    GenerateCompetition(folder, participants, 20240510, key);
    const QString file = folder + QLatin1Char('/') + WettkampfdatenFile;
    {
        db::Connection c;
        db::OpenOptions o;
        o.key = key;
        c.open(file, o);
        createSettingsTable(c);
    }
    change(file, sql, edit, key);
    return file;
}

namespace {

// An R*Tree of the given columns (padded to an odd number of at least three) whose node table
// holds a chain of `depth` inner nodes, each naming the next one fifty times, above one empty
// leaf: a read walks fifty to the power of depth paths down to nothing.
void craftedRTree(db::Connection &c, const QString &table, QStringList columns, int depth = 12)
{
    // Pads the column list: 2 columns gain "x2" to make 3, and 4 gain "x4" to make 5, since the
    // table needs an id followed by pairs of bounds.
    while (columns.size() < 3 || columns.size() % 2 == 0)
        columns << QStringLiteral("x%1").arg(columns.size());
    c.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING rtree(%2)")
               .arg(db::quoteIdent(table), columns.join(QStringLiteral(", "))));
    const QString nodes = db::quoteIdent(table + QStringLiteral("_node"));
    // The node size is taken from the root node the module created, so every rewritten blob keeps
    // that size.
    const int nodeSize =
        c.scalar(QStringLiteral("SELECT length(data) FROM %1 WHERE nodeno = 1").arg(nodes)).toInt();
    const int dimensions = int(columns.size() - 1) / 2;
    // 8 bytes of child id plus two 4-byte floats per dimension. With 3 columns that is one
    // dimension and 16 bytes, so 50 cells need 4 + 50 × 16 = 804 bytes.
    const int cellSize = 8 + 8 * dimensions;
    const int fanOut = 50;
    QVERIFY(4 + fanOut * cellSize <= nodeSize);
    // All nodes are removed and nodes 1 to depth + 1 are written again; the default depth of 12
    // gives 13 blobs.
    c.exec(QStringLiteral("DELETE FROM %1").arg(nodes));
    db::Statement insert(c,
                         QStringLiteral("INSERT INTO %1 (nodeno, data) VALUES (?, ?)").arg(nodes));
    for (int node = 1; node <= depth + 1; ++node) {
        QByteArray data(nodeSize, '\0');
        uchar *d = reinterpret_cast<uchar *>(data.data());
        if (node == 1)
            qToBigEndian<quint16>(quint16(depth), d); // the tree's depth, kept by its root
        // The last node, depth + 1, is the leaf with zero cells.
        const int cells = node <= depth ? fanOut : 0;
        qToBigEndian<quint16>(quint16(cells), d + 2);
        for (int cell = 0; cell < cells; ++cell) {
            uchar *at = d + 4 + cell * cellSize;
            qToBigEndian<qint64>(node + 1, at); // every cell names the next node
            for (int k = 0; k < dimensions; ++k) {
                // Each dimension's bounds are 0 and 1, written as the floats' raw bits in
                // big-endian order.
                const float low = 0, high = 1;
                quint32 bits;
                std::memcpy(&bits, &low, 4);
                qToBigEndian(bits, at + 8 + 8 * k);
                std::memcpy(&bits, &high, 4);
                qToBigEndian(bits, at + 12 + 8 * k);
            }
        }
        // The node number is the row key, so cell pointers of node + 1 find the next blob.
        insert.bindInt64(1, node);
        insert.bind(2, data);
        insert.execute();
    }
}

QString quotedList(const QStringList &names)
{
    QStringList quoted;
    for (const QString &n : names)
        quoted << db::quoteIdent(n);
    return quoted.join(QStringLiteral(", "));
}

} // namespace

QList<Virtual> allVirtual()
{
    // This order also sets the order of the rows in addVirtualRows.
    return {Virtual::RTree, Virtual::FullText, Virtual::Unpacking, Virtual::RTreeBeside};
}

QString name(Virtual kind)
{
    switch (kind) {
    case Virtual::RTree: return QStringLiteral("R*Tree walking empty nodes");
    case Virtual::FullText: return QStringLiteral("full-text table");
    case Virtual::Unpacking: return QStringLiteral("full-text table unpacking with zeroblob");
    case Virtual::RTreeBeside: return QStringLiteral("R*Tree beside the table");
    }
    // Reached only for a value outside the enumerators.
    return QString();
}

void addVirtualRows(const QString &table)
{
    QTest::addColumn<Virtual>("virtualKind");
    QTest::addColumn<QString>("named");
    // Each kind's display text is its row name. RTreeBeside names Orte, the separate R*Tree, and
    // every other kind names the given table.
    for (const Virtual kind : allVirtual())
        QTest::newRow(qPrintable(name(kind)))
            << kind << (kind == Virtual::RTreeBeside ? QStringLiteral("Orte") : table);
}

void writeVirtual(const QString &file, Virtual kind, const QString &table,
                  const QStringList &columns, const QString &sql)
{
    // Opened without OpenOptions, unlike write and change.
    db::Connection c;
    c.open(file);
    if (!sql.isEmpty())
        c.exec(sql);
    const QString t = db::quoteIdent(table);
    QStringList values;
    // One literal per column: 'Wert 0', 'Wert 1', and so on.
    for (int i = 0; i < columns.size(); ++i)
        values << QStringLiteral("'Wert %1'").arg(i);
    switch (kind) {
    case Virtual::RTree: craftedRTree(c, table, columns); break;
    case Virtual::FullText:
        c.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts4(%2)")
                   .arg(t, columns.join(QStringLiteral(", "))));
        // Three identical rows, each naming its columns.
        for (int row = 0; row < 3; ++row)
            c.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(t, quotedList(columns), values.join(QStringLiteral(", "))));
        break;
    case Virtual::Unpacking: {
        c.exec(QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts4(%2, compress=zeroblob, "
                              "uncompress=zeroblob)")
                   .arg(t, columns.join(QStringLiteral(", "))));
        // The cells as the full-text table keeps them, each unpacked by zeroblob() when read:
        // the number in the first becomes that many bytes.
        values[0] = QStringLiteral("'1000000'");
        // The rows go straight into the _content table, with docids 1 to 3 followed by the column
        // values, bypassing compress.
        for (int row = 1; row <= 3; ++row)
            c.exec(QStringLiteral("INSERT INTO %1 VALUES (%2, %3)")
                       .arg(db::quoteIdent(table + QStringLiteral("_content")))
                       .arg(row)
                       .arg(values.join(QStringLiteral(", "))));
        break;
    }
    case Virtual::RTreeBeside:
        // A plain table with one row, with the R*Tree Orte beside it, using one dimension (id, x0,
        // x1).
        c.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(t, quotedList(columns)));
        c.exec(
            QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(t, values.join(QStringLiteral(", "))));
        craftedRTree(c, QStringLiteral("Orte"),
                     {QStringLiteral("id"), QStringLiteral("x0"), QStringLiteral("x1")});
        break;
    }
}

QString deadlyRowEdit()
{
    // A table row with root page 0 whose text creates Kopie from a query over wettkampfdaten.
    return QStringLiteral(
        "INSERT INTO sqlite_master (type, name, tbl_name, rootpage, sql) VALUES ('table', "
        "'Kopie', 'Kopie', 0, 'CREATE TABLE Kopie AS SELECT * FROM wettkampfdaten')");
}

} // namespace testsupport::HostileSchema
