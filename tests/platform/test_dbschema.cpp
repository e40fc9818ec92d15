// What a schema row's CREATE text makes, read as the engine reads it: the kind and the name from
// the text's head, whatever quotes, comments and blanks stand in it; names compared as SQLite
// compares them.

#include "platform/db/Schema.h"
#include "platform/db/Statement.h"
#include "support/TestMain.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace db;

class TestDbSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createHead_data();
    void createHead();
    void engineRecords_data();
    void engineRecords();
    void virtualTables_data();
    void virtualTables();
    void computedIndexes_data();
    void computedIndexes();
    void sameName_data();
    void sameName();
};

// Each row gives a CREATE text and the expected kind, name and table. A table or view names itself
// as its table; an index or trigger names the table that follows its ON.
void TestDbSchema::createHead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("table");
    // The kinds are kept as int to fit the int data column; createHead casts head.kind the same
    // way before comparing.
    const int table = CreateHead::Table;
    const int index = CreateHead::Index;
    const int trigger = CreateHead::Trigger;
    const int unreadable = CreateHead::Unreadable;
    QTest::newRow("table") << "CREATE TABLE wettkampfdaten (Name VARCHAR(40))" << table
                           << "wettkampfdaten"
                           << "wettkampfdaten";
    // Inside double quotes a doubled quote stands for a single quote in the name.
    QTest::newRow("double quotes, doubled inside")
        << "CREATE TABLE \"Wett\"\"kampf\" (a)" << table << "Wett\"kampf"
        << "Wett\"kampf";
    QTest::newRow("brackets") << "CREATE TABLE [Notizen alt] (a)" << table << "Notizen alt"
                              << "Notizen alt";
    QTest::newRow("backticks") << "CREATE TABLE `Archiv` (a)" << table << "Archiv"
                               << "Archiv";
    QTest::newRow("single quotes") << "CREATE TABLE 'Archiv' (a)" << table << "Archiv"
                                   << "Archiv";
    QTest::newRow("beyond ASCII") << "CREATE TABLE Schüler (a)" << table << "Schüler"
                                  << "Schüler";
    // Comments are skipped, so the table names inside them never count, and the name ends at the
    // "(" even with no blank before it.
    QTest::newRow("comments name another table")
        << "CREATE /* TABLE wettkampfdaten */ TABLE -- wettkampfdaten\n\tArchiv(a)" << table
        << "Archiv"
        << "Archiv";
    // Inside quotes the comment marks are ordinary characters of the name.
    QTest::newRow("comment marks inside quotes are the name")
        << "CREATE TABLE \"/*x*/\" (a)" << table << "/*x*/"
        << "/*x*/";
    // Keywords match regardless of case, and both IF NOT EXISTS and the schema prefix drop out of
    // the table name.
    QTest::newRow("if not exists, qualified, lower case")
        << "create table if not exists main.Archiv(a)" << table << "Archiv"
        << "Archiv";
    QTest::newRow("virtual table")
        << "CREATE VIRTUAL TABLE suche USING fts4(Name)" << int(CreateHead::VirtualTable) << "suche"
        << "suche";
    QTest::newRow("view") << "CREATE TEMP VIEW IF NOT EXISTS Liste AS SELECT 1"
                          << int(CreateHead::View) << "Liste"
                          << "Liste";
    // UNIQUE is accepted before INDEX only; the unique table row further down is unreadable.
    QTest::newRow("unique index") << "CREATE UNIQUE INDEX IF NOT EXISTS \"ixName\" ON [Tab] (a)"
                                  << index << "ixName"
                                  << "Tab";
    QTest::newRow("index, comment before its table")
        << "CREATE INDEX ixVerein ON/* Einstellungen */wettkampfdaten(Verein)" << index
        << "ixVerein"
        << "wettkampfdaten";
    // The quoted "on" in the column list is a column name, not the keyword; the table is what
    // follows the unquoted ON.
    QTest::newRow("trigger after an update of columns")
        << "create temp trigger \"leeren\" after update of \"on\", Verein ON wettkampfdaten "
           "BEGIN SELECT 1; END"
        << trigger << "leeren"
        << "wettkampfdaten";
    QTest::newRow("trigger instead of a delete")
        << "CREATE TRIGGER t INSTEAD OF DELETE ON Liste BEGIN SELECT 1; END" << trigger << "t"
        << "Liste";
    QTest::newRow("trigger on a table named with its schema")
        << "CREATE TRIGGER t AFTER INSERT ON main.Basis BEGIN SELECT 1; END" << trigger << "t"
        << "Basis";
    // The schema and the dot are passed over even with quotes and a comment around the dot,
    // leaving Basis as the table.
    QTest::newRow("trigger on a quoted schema and table, a comment between")
        << "CREATE TRIGGER \"t\" BEFORE DELETE ON \"main\" /* . Archiv */ . [Basis] BEGIN "
           "SELECT 1; END"
        << trigger << "t"
        << "Basis";
    // An index on a table named together with its schema is unreadable, unlike a trigger on one.
    QTest::newRow("index on a table named with its schema")
        << "CREATE INDEX ix ON main.Basis (a)" << unreadable << ""
        << "";
    // Every unreadable text yields an empty name and an empty table.
    QTest::newRow("no create") << "SELECT 1" << unreadable << ""
                               << "";
    QTest::newRow("unique table") << "CREATE UNIQUE TABLE x (a)" << unreadable << ""
                                  << "";
    QTest::newRow("index without its table") << "CREATE INDEX ix (a)" << unreadable << ""
                                             << "";
    QTest::newRow("no name") << "CREATE TABLE" << unreadable << ""
                             << "";
    QTest::newRow("trigger without its table")
        << "CREATE TRIGGER t AFTER INSERT BEGIN SELECT 1; END" << unreadable << ""
        << "";
}

void TestDbSchema::createHead()
{
    QFETCH(QString, sql);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, table);
    // Only the text's head is parsed; no database is involved here.
    const CreateHead head = parseCreateHead(sql);
    QCOMPARE(int(head.kind), kind);
    QCOMPARE(head.name, name);
    QCOMPARE(head.table, table);
}

void TestDbSchema::engineRecords_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("table and index in quotes")
        << "CREATE TABLE \"Notizen alt\" (a); CREATE INDEX [ix alt] ON 'Notizen alt' (a)";
    QTest::newRow("names in another case")
        << "CREATE TABLE Basis (a); CREATE INDEX IXBASIS ON BASIS (a)";
    QTest::newRow("trigger on a table named with its schema")
        << "CREATE TABLE Basis (a); "
           "CREATE TRIGGER t AFTER INSERT ON main.Basis BEGIN SELECT 1; END";
    QTest::newRow("trigger on a quoted schema and table, comments between")
        << "CREATE TABLE Basis (a); CREATE TRIGGER \"t\" AFTER UPDATE OF a ON \"main\" /* x */ . "
           "-- y\n [Basis] BEGIN SELECT 1; END";
    QTest::newRow("triggers on a view and on a table named in backticks")
        << "CREATE TABLE Basis (a); CREATE VIEW Liste AS SELECT a FROM Basis; "
           "CREATE TRIGGER t INSTEAD OF DELETE ON main.Liste BEGIN SELECT 1; END; "
           "CREATE TRIGGER u BEFORE INSERT ON `main`.`Basis` BEGIN SELECT 1; END";
    QTest::newRow("view and virtual table")
        << "CREATE VIEW \"Liste\" AS SELECT 1; CREATE VIRTUAL TABLE suche USING fts4(Name)";
}

// Each row the engine writes for the statements is read as the engine recorded it.
void TestDbSchema::engineRecords()
{
    QFETCH(QString, sql);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("schema.db"));
    {
        Connection c;
        c.open(file);
        c.exec(sql);
    }
    Connection c;
    c.open(file);
    Statement st(c, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE "
                                   "sql IS NOT NULL"));
    int rows = 0;
    while (st.step()) {
        ++rows;
        const CreateHead head = parseCreateHead(st.column(3).toString());
        // The engine keeps an index's table under the table's own name, whatever case its
        // text writes: names compare as the engine compares them.
        QCOMPARE(head.type(), st.column(0).toString());
        QVERIFY2(db::sameName(head.name, st.column(1).toString()), qPrintable(head.name));
        QVERIFY2(db::sameName(head.table, st.column(2).toString()), qPrintable(head.table));
    }
    // Without this check, a script that recorded nothing would pass with an empty loop.
    QVERIFY(rows > 0);
    // What the engine wrote agrees with itself: a trigger or view is named for what it is,
    // never for a row that disagrees with its text.
    for (const SchemaRowFault &f : schemaRowFaults(c)) {
        // Any fault the engine's own records raise may only be mended by dropping the row.
        QCOMPARE(int(f.mend), int(SchemaRowFault::Drop));
        QVERIFY2(!f.message.contains(QStringLiteral("eingetragen als")), qPrintable(f.message));
    }
}

void TestDbSchema::virtualTables_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("named"); // the tables the messages name, in their order
    // SQLite backs an R*Tree with the _node, _rowid and _parent tables and an FTS4 table with
    // _content, _segments, _segdir, _docsize and _stat; the messages follow in that order.
    QTest::newRow("R*Tree and the tables of its nodes")
        << "CREATE TABLE Basis (a); CREATE VIRTUAL TABLE Orte USING rtree(id, x0, x1)"
        << QStringList{"Orte", "Orte_node", "Orte_rowid", "Orte_parent"};
    QTest::newRow("full-text table and the tables of its contents")
        << "CREATE VIRTUAL TABLE suche USING fts4(Name, compress=zeroblob, uncompress=zeroblob)"
        << QStringList{"suche",        "suche_content", "suche_segments",
                       "suche_segdir", "suche_docsize", "suche_stat"};
    // SUCHE_alt begins with suche in another case, so it counts as named after the virtual table
    // and comes after its backing tables.
    QTest::newRow("a table named after it in another case")
        << "CREATE VIRTUAL TABLE suche USING fts4(Name); CREATE TABLE SUCHE_alt (a)"
        << QStringList{"suche",         "suche_content", "suche_segments", "suche_segdir",
                       "suche_docsize", "suche_stat",    "SUCHE_alt"};
    // Without a virtual table, tables with backing-table names draw no messages.
    QTest::newRow("plain tables named like the tables of one")
        << "CREATE TABLE Orte_node (nodeno, data); CREATE TABLE suche_content (a)" << QStringList{};
}

// Each virtual table is named, and after it each table named after it; nothing else.
void TestDbSchema::virtualTables()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, named);
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("schema.db")));
    c.exec(sql);
    const QStringList messages = virtualTableMessages(c);
    // Comparing the counts first keeps the indexed reads below within range.
    QCOMPARE(messages.size(), named.size());
    for (int i = 0; i < named.size(); ++i) {
        // The first message reports the virtual table itself; each later one reports a table and
        // the virtual table it stores data for.
        const QString expected =
            i == 0 ? QStringLiteral("Die Datenbank enthält die virtuelle Tabelle %1, die nicht von "
                                    "diesem Programm stammt.")
                         .arg(named.at(0))
                   : QStringLiteral("Die Datenbank enthält die Tabelle %1, in der die virtuelle "
                                    "Tabelle %2 ihre Daten ablegt.")
                         .arg(named.at(i), named.at(0));
        QCOMPARE(messages.at(i), expected);
    }
}

void TestDbSchema::computedIndexes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("computed");
    // The UNIQUE column makes SQLite add an automatic index, which the listing of index names
    // includes and which must survive the drop.
    const QString notes = QStringLiteral("CREATE TABLE Notizen (a TEXT, b INTEGER UNIQUE); ");
    QTest::newRow("over an expression")
        << notes + "CREATE INDEX ixNotiz ON Notizen (hex(zeroblob(1000 + length(a))))"
        << QStringList{"ixNotiz"};
    QTest::newRow("a column, then an expression")
        << notes + "CREATE INDEX ixZwei ON Notizen (a, b + 1)" << QStringList{"ixZwei"};
    QTest::newRow("of the rows a condition picks")
        << notes + "CREATE INDEX ixTeil ON Notizen (b) WHERE length(a) > 0"
        << QStringList{"ixTeil"};
    QTest::newRow("names in quotes") << "CREATE TABLE \"Notizen alt\" (a); "
                                        "CREATE UNIQUE INDEX \"ix alt\" ON \"Notizen alt\" (abs(a))"
                                     << QStringList{"ix alt"};
    // COLLATE and DESC on plain columns still make an ordinary index, so nothing counts as
    // computed.
    QTest::newRow("columns with their order and sort order, and a key")
        << notes + "CREATE INDEX ixSpalten ON Notizen (a COLLATE NOCASE, b DESC)" << QStringList{};
}

// An index over an expression or of the rows a condition picks is found as the engine has read
// it, and dropped with no other index.
void TestDbSchema::computedIndexes()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, computed);
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("schema.db")));
    // The plain ixBasis is added to every case, so each run has an index that the drop has to
    // leave in place.
    c.exec(sql + QStringLiteral("; CREATE TABLE Basis (x); CREATE INDEX ixBasis ON Basis (x)"));
    QStringList found;
    for (const ComputedIndex &ix : db::computedIndexes(c))
        found << ix.name;
    QCOMPARE(found, computed);
    // Lists every index by name, the automatic ones included, so the same list can be taken before
    // and after the drop.
    const auto indexes = [&c] {
        QStringList names;
        Statement st(c, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' "
                                       "ORDER BY name"));
        while (st.step())
            names << st.column(0).toString();
        return names;
    };
    // The indexes expected to remain are all the current ones minus those found as computed.
    QStringList left = indexes();
    for (const QString &name : computed)
        left.removeAll(name);
    // The return value is the number dropped; computed.size() is cast because it is not an int.
    QCOMPARE(dropComputedIndexes(c), int(computed.size()));
    QCOMPARE(indexes(), left);
    // After the drop, a second search finds nothing.
    QVERIFY(db::computedIndexes(c).isEmpty());
}

void TestDbSchema::sameName_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // Only ASCII letters compare regardless of case, as in SQLite's built-in NOCASE, so Schüler
    // and SCHÜLER differ.
    QTest::newRow("ASCII letters in another case") << "Wettkampfdaten"
                                                   << "WETTKAMPFDATEN" << true;
    QTest::newRow("umlauts in another case") << "Schüler"
                                             << "SCHÜLER" << false;
    // Sharing a prefix is not enough; the names must match in full.
    QTest::newRow("a longer name") << "Archiv"
                                   << "Archiv2" << false;
}

void TestDbSchema::sameName()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(db::sameName(a, b), same);
}

PISTO_TEST_MAIN(TestDbSchema)
#include "test_dbschema.moc"
