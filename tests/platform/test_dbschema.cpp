// What a schema row's CREATE text makes, read as the engine reads it: the kind and the name from
// the text's head, whatever quotes, comments and blanks stand in it; names compared as SQLite
// compares them.

#include "platform/db/Schema.h"
#include "support/TestMain.h"

#include <QtTest>

using namespace db;

class TestDbSchema : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createHead_data();
    void createHead();
    void sameName_data();
    void sameName();
};

void TestDbSchema::createHead_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("table");
    const int table = CreateHead::Table;
    const int index = CreateHead::Index;
    const int trigger = CreateHead::Trigger;
    const int unreadable = CreateHead::Unreadable;
    QTest::newRow("table") << "CREATE TABLE wettkampfdaten (Name VARCHAR(40))" << table
                           << "wettkampfdaten"
                           << "wettkampfdaten";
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
    QTest::newRow("comments name another table")
        << "CREATE /* TABLE wettkampfdaten */ TABLE -- wettkampfdaten\n\tArchiv(a)" << table
        << "Archiv"
        << "Archiv";
    QTest::newRow("comment marks inside quotes are the name")
        << "CREATE TABLE \"/*x*/\" (a)" << table << "/*x*/"
        << "/*x*/";
    QTest::newRow("if not exists, qualified, lower case")
        << "create table if not exists main.Archiv(a)" << table << "Archiv"
        << "Archiv";
    QTest::newRow("virtual table")
        << "CREATE VIRTUAL TABLE suche USING fts4(Name)" << int(CreateHead::VirtualTable) << "suche"
        << "suche";
    QTest::newRow("view") << "CREATE TEMP VIEW IF NOT EXISTS Liste AS SELECT 1"
                          << int(CreateHead::View) << "Liste"
                          << "Liste";
    QTest::newRow("unique index") << "CREATE UNIQUE INDEX IF NOT EXISTS \"ixName\" ON [Tab] (a)"
                                  << index << "ixName"
                                  << "Tab";
    QTest::newRow("index, comment before its table")
        << "CREATE INDEX ixVerein ON/* Einstellungen */wettkampfdaten(Verein)" << index
        << "ixVerein"
        << "wettkampfdaten";
    QTest::newRow("trigger after an update of columns")
        << "create temp trigger \"leeren\" after update of \"on\", Verein ON wettkampfdaten "
           "BEGIN SELECT 1; END"
        << trigger << "leeren"
        << "wettkampfdaten";
    QTest::newRow("trigger instead of a delete")
        << "CREATE TRIGGER t INSTEAD OF DELETE ON Liste BEGIN SELECT 1; END" << trigger << "t"
        << "Liste";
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
    const CreateHead head = parseCreateHead(sql);
    QCOMPARE(int(head.kind), kind);
    QCOMPARE(head.name, name);
    QCOMPARE(head.table, table);
}

void TestDbSchema::sameName_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("ASCII letters in another case") << "Wettkampfdaten"
                                                   << "WETTKAMPFDATEN" << true;
    QTest::newRow("umlauts in another case") << "Schüler"
                                             << "SCHÜLER" << false;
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
