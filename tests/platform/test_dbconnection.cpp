// Connection, key check, read-only opening, metadata, transactions and queries.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "support/HostileSchema.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace db;

namespace {
// Builds the open options from the three given values; every other field of OpenOptions keeps its
// default.
OpenOptions opts(bool readOnly, bool create, const QString &key = QString())
{
    OpenOptions o;
    o.readOnly = readOnly;
    o.create = create;
    o.key = key;
    return o;
}

// A database file in dir, created and filled by sql and closed again; returns its path.
QString createDatabase(const QTemporaryDir &dir, const QString &name, const QString &sql)
{
    const QString f = dir.filePath(name);
    Connection c;
    // Opened with default options, which create the file, as the tests that open fresh paths in a
    // temporary directory also rely on.
    c.open(f);
    c.exec(sql);
    return f;
}
} // namespace

// A Qt Test case: each private slot runs as one test, and a slot ending in _data supplies the rows
// its namesake is run with, one run per row.
class TestDbConnection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void createAndReopen();
    void missingFileWithoutCreate();
    void textFileIsNoDatabase();
    void encryptedFile();
    void schemaTheEngineDiesOnIsRefused_data();
    void schemaTheEngineDiesOnIsRefused();
    void workBoundEndsLongStatements_data();
    void workBoundEndsLongStatements();
    void readOnlyOpen();
    void metadata();
    void nestedTransactions();
    void queryParametersByType();
    void valueTypesAlikeInQueryAndTable_data();
    void valueTypesAlikeInQueryAndTable();
    void queryScript();
    void queryValuesAsStored_data();
    void queryValuesAsStored();
    void queryOpenWithoutRowsFails();
    void fieldByNameFollowsNewColumns();
    void germanCollationAndUpper();
    void duplicateKeyCode();
};

// Creates a file, then reopens it without create and reads it back through scalar, tableExists and
// tableNames.
void TestDbConnection::createAndReopen()
{
    QTemporaryDir dir;
    const QString f =
        createDatabase(dir, QStringLiteral("a.dat"),
                       QStringLiteral("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (5);"));
    Connection c;
    // Write access without create: the file already exists, so this open must succeed.
    c.open(f, opts(false, false));
    QCOMPARE(c.scalar(QStringLiteral("SELECT x FROM t")).toInt(), 5);
    // The table was created as "t" and is found as "T", so tableExists compares names without
    // case.
    QVERIFY(c.tableExists(QStringLiteral("T")));
    // tableNames gives the name as it was created, in lower case.
    QCOMPARE(c.tableNames(), QStringList{QStringLiteral("t")});
}

// Opening a missing path without create must throw CannotOpen, leave no file behind and leave the
// connection closed.
void TestDbConnection::missingFileWithoutCreate()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("none.dat"));
    Connection c;
    try {
        c.open(f, opts(false, false));
        QFAIL("opened a missing file");
    } catch (const Error &e) {
        QCOMPARE(e.engineCode(), int(CannotOpen));
    }
    // A failed open must not leave an empty file at the path.
    QVERIFY(!QFile::exists(f));
    QVERIFY(!c.isOpen());
}

// A file of plain text lines must be refused as NotADatabase, with a message for the user.
void TestDbConnection::textFileIsNoDatabase()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("text.dat"));
    QFile file(f);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("Dies ist keine Datenbank, sondern nur ein Text.\n").repeated(50));
    file.close();
    Connection c;
    try {
        c.open(f, opts(false, false));
        QFAIL("opened a text file");
    } catch (const Error &e) {
        QCOMPARE(e.engineCode(), int(NotADatabase));
        QVERIFY(!e.message().isEmpty());
    }
}

// A file created with a key must hide its content on disk and open only with that same key.
void TestDbConnection::encryptedFile()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("enc.dat"));
    {
        Connection c;
        c.open(f, opts(false, true, QStringLiteral("geheim")));
        c.exec(
            QStringLiteral("CREATE TABLE t (Name VARCHAR(40)); INSERT INTO t VALUES ('Meier');"));
    }
    QFile raw(f);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Every unencrypted SQLite file starts with this header text, so its absence shows the file is
    // encrypted.
    QVERIFY(!bytes.startsWith("SQLite format 3"));
    QVERIFY(!bytes.contains("Meier"));

    // Both no key and a wrong key are tried; each must give the same code as a file that is no
    // database.
    for (const QString &key : {QString(), QStringLiteral("falsch")}) {
        Connection c;
        try {
            c.open(f, opts(false, false, key));
            QFAIL("opened without the right key");
        } catch (const Error &e) {
            QCOMPARE(e.engineCode(), int(NotADatabase));
        }
    }
    Connection c;
    c.open(f, opts(false, false, QStringLiteral("geheim")));
    QCOMPARE(c.scalar(QStringLiteral("SELECT Name FROM t")).toString(), QStringLiteral("Meier"));
}

void TestDbConnection::schemaTheEngineDiesOnIsRefused_data()
{
    QTest::addColumn<QString>("row");   // a CREATE text put into the schema by hand; empty: none
    QTest::addColumn<QString>("key");   // the file's key
    QTest::addColumn<QString>("given"); // the key the open is given
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<int>("code"); // of the refusal; 0: the file opens
    // Both CREATE texts are put into the schema by hand as a table Kopie with root page 0; the
    // first builds a table from a query, the second a temporary table from a list of values.
    const QString query = QStringLiteral("CREATE TABLE Kopie AS SELECT * FROM t");
    const QString values = QStringLiteral("create temp table Kopie as values (1)");
    const int dies = SchemaKillsEngine;
    QTest::newRow("table made by a query") << query << ""
                                           << "" << false << dies;
    QTest::newRow("table made by a query, read-only") << query << ""
                                                      << "" << true << dies;
    QTest::newRow("table made by a list of values") << values << ""
                                                    << "" << false << dies;
    QTest::newRow("encrypted, the right key") << query << "geheim"
                                              << "geheim" << false << dies;
    QTest::newRow("encrypted, the right key, read-only") << values << "geheim"
                                                         << "geheim" << true << dies;
    // without its key nothing of the schema can be read: the open says what it always said
    QTest::newRow("encrypted, a wrong key") << query << "geheim"
                                            << "falsch" << false << int(NotADatabase);
    // Control rows with no injected row: code 0 means the open succeeds and the data reads back.
    QTest::newRow("plain, no such row") << ""
                                        << ""
                                        << "" << false << 0;
    QTest::newRow("encrypted, no such row") << ""
                                            << "geheim"
                                            << "geheim" << true << 0;
}

void TestDbConnection::schemaTheEngineDiesOnIsRefused()
{
    // The engine dies on such a row as soon as it reads the schema: the open refuses the file,
    // the process goes on, and the file stays as it was.
    QFETCH(QString, row);
    QFETCH(QString, key);
    QFETCH(QString, given);
    QFETCH(bool, readOnly);
    QFETCH(int, code);
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("a.dat"));
    {
        Connection c;
        // The file is created with the row's own key, which may differ from the key the later open
        // is given.
        c.open(f, opts(false, true, key));
        c.exec(
            QStringLiteral("CREATE TABLE t (Name VARCHAR(40)); INSERT INTO t VALUES ('Meier');"));
        // writable_schema lets the INSERT write straight into sqlite_master and is turned off
        // again in the same script; quoteText makes the CREATE text an SQL string literal.
        if (!row.isEmpty())
            c.exec(QStringLiteral("PRAGMA writable_schema = 1; INSERT INTO sqlite_master (type, "
                                  "name, tbl_name, rootpage, sql) VALUES ('table', 'Kopie', "
                                  "'Kopie', 0, %1); PRAGMA writable_schema = 0;")
                       .arg(quoteText(row)));
    }
    // Reads the whole file, or gives an empty array if it cannot be opened; taken before and after
    // the open to show the file is unchanged.
    auto bytes = [&f] {
        QFile file(f);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    Connection c;
    // Stays 0 when the open and the read both succeed, so it can be compared with the row's code
    // directly.
    int refused = 0;
    try {
        c.open(f, opts(readOnly, false, given));
        QCOMPARE(c.scalar(QStringLiteral("SELECT Name FROM t")).toString(),
                 QStringLiteral("Meier"));
    } catch (const Error &e) {
        refused = e.engineCode();
        // Only the schema refusal is checked word for word; other refusals are checked by their
        // code alone.
        if (refused == SchemaKillsEngine)
            QCOMPARE(e.message(),
                     QStringLiteral("Die Datenbank enthält einen Eintrag im Datenbankschema, an "
                                    "dem das Datenbankprogramm scheitert."));
    }
    QCOMPARE(refused, code);
    // A refused open must leave the connection closed; a successful one leaves it open.
    QCOMPARE(c.isOpen(), code == 0);
    // The bytes are compared after close, so anything written while open or on closing would show.
    c.close();
    QCOMPARE(bytes(), before);
}

// A read-only open refuses writes both through exec and through a Table cursor.
void TestDbConnection::readOnlyOpen()
{
    QTemporaryDir dir;
    const QString f = createDatabase(
        dir, QStringLiteral("ro.dat"),
        QStringLiteral("CREATE TABLE t (Name VARCHAR(40)); INSERT INTO t VALUES ('A');"));
    Connection c;
    c.open(f, opts(true, false));
    QVERIFY(c.isReadOnly());
    // A plain INSERT must throw rather than go through.
    QVERIFY_THROWS_EXCEPTION(Error, c.exec(QStringLiteral("INSERT INTO t VALUES ('B')")));
    Table t(&c);
    t.setTableName(QStringLiteral("t"));
    // Opening the cursor only reads, so it is allowed; the refusal comes with Edit.
    t.Open();
    QVERIFY(!t.CanModify());
    try {
        t.Edit();
        QFAIL("edited a read-only table");
    } catch (const Error &e) {
        QCOMPARE(e.engineCode(), int(ReadOnlyData));
    }
}

// Table metadata is stored beside a table when it is created and read back through tableMeta.
void TestDbConnection::metadata()
{
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("m.dat")));
    // Before the table exists tableMeta reports it as not present.
    QVERIFY(!c.tableMeta(QStringLiteral("x")).present);
    // createTable is given the name, the fields (name, type and, for strings, a size), an empty
    // third argument and the metadata record whose description, locale and versions are read back
    // below.
    c.createTable(
        QStringLiteral("x"),
        {{QStringLiteral("ID"), FieldType::AutoInc}, {QStringLiteral("N"), FieldType::String, 10}},
        {}, {QStringLiteral("Test"), 1031, 1, 13, true});
    // Looked up as "X" although created as "x", so the metadata lookup ignores case.
    const TableMeta m = c.tableMeta(QStringLiteral("X"));
    QVERIFY(m.present);
    QCOMPARE(m.description, QStringLiteral("Test"));
    QCOMPARE(m.locale, 1031);
    QCOMPARE(m.majorVersion, 1);
    QCOMPARE(m.minorVersion, 13);
    // the metadata table is not one of the user's tables
    QCOMPARE(c.tableNames(), QStringList{QStringLiteral("x")});
    // creating again changes nothing
    c.createTable(QStringLiteral("x"), {{QStringLiteral("Other"), FieldType::Integer}}, {},
                  {QStringLiteral("Neu"), 1031, 2, 0, true});
    // Still the two fields of the first call: the table that already exists is kept and the Other
    // field is not added.
    QCOMPARE(c.columns(QStringLiteral("x")).size(), 2);
    QCOMPARE(c.tableMeta(QStringLiteral("x")).description, QStringLiteral("Test"));
}

// Transactions nest on one connection; one left without commit rolls back only its own part.
void TestDbConnection::nestedTransactions()
{
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("t.dat")));
    c.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    {
        // The outer transaction keeps the insert of 1; the inner one around the insert of 2 ends
        // without commit.
        Transaction outer(c);
        c.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
        {
            Transaction inner(c);
            c.exec(QStringLiteral("INSERT INTO t VALUES (2)"));
            // no commit: the inner part is rolled back
        }
        // After the inner transaction is gone only the outer one is left open.
        QCOMPARE(c.transactionDepth(), 1);
        outer.commit();
    }
    // group_concat gives just "1": the row of the inner part was rolled back and the outer commit
    // kept the rest.
    QCOMPARE(c.scalar(QStringLiteral("SELECT group_concat(x) FROM t")).toString(),
             QStringLiteral("1"));
    {
        // Destroyed without commit, this transaction rolls back the DELETE, so the one row stays
        // and no transaction is left open.
        Transaction tr(c);
        c.exec(QStringLiteral("DELETE FROM t"));
    }
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt(), 1);
    QCOMPARE(c.transactionDepth(), 0);
}

// Every parameter setter of Query stores a value that the matching field reader gives back
// unchanged.
void TestDbConnection::queryParametersByType()
{
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("q.dat")));
    // "Alter" is quoted because ALTER is an SQL keyword; its declared type WORD is read back below
    // as FieldType::Word.
    c.exec(QStringLiteral(
        "CREATE TABLE e (ID INTEGER PRIMARY KEY AUTOINCREMENT, Kategorie VARCHAR(40), VS VARCHAR(250), "
        "VI INTEGER, VB BOOLEAN NOT NULL DEFAULT 0, VF FLOAT, VDT TIMESTAMP, VBLB BLOB, \"Alter\" WORD)"));
    Query q(&c);
    // SQLAdd appends a line to the statement text; the parameters come from the :names in that
    // text.
    q.SQLAdd(QStringLiteral("INSERT INTO e (Kategorie, VS, VI, VB, VF, VDT, VBLB, \"Alter\")"));
    q.SQLAdd(QStringLiteral("VALUES (:Kategorie, :VS, :VI, :VB, :VF, :VDT, :VBLB, :Alter)"));
    q.ParamByName(QStringLiteral("Kategorie")).SetAsString(QStringLiteral("WETTKAMPF"));
    q.ParamByName(QStringLiteral("VS")).SetAsString(QStringLiteral("Größe"));
    q.ParamByName(QStringLiteral("VI")).SetAsInteger(42);
    q.ParamByName(QStringLiteral("VB")).SetAsBoolean(true);
    q.ParamByName(QStringLiteral("VF")).SetAsFloat(1.25);
    // Date and time travel as a double here; AsDateTime must give back the same double.
    q.ParamByName(QStringLiteral("VDT")).SetAsDateTime(45422.5);
    q.ParamByName(QStringLiteral("VBLB")).SetAsBlob(QByteArray("\x01\x02", 2));
    q.ParamByName(QStringLiteral("Alter")).SetAsInteger(12);
    q.ExecSQL();
    // One INSERT of one row, so one row is affected.
    QCOMPARE(q.RowsAffected(), 1);

    // SQLClear empties the text, so the parameters of the INSERT are gone and the SELECT brings
    // its own.
    q.SQLClear();
    q.SQLAdd(QStringLiteral("SELECT * FROM e WHERE Kategorie = :Kategorie AND VB = 1"));
    // Written in lower case, yet it finds :Kategorie: parameter names are matched without case.
    q.ParamByName(QStringLiteral("kategorie")).SetAsString(QStringLiteral("WETTKAMPF"));
    q.Open();
    QVERIFY(!q.Eof());
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("VS")).AsString(), QStringLiteral("Größe"));
    QCOMPARE(q.FieldByName(QStringLiteral("VI")).AsInteger(), 42);
    QCOMPARE(q.FieldByName(QStringLiteral("VB")).AsBoolean(), true);
    QCOMPARE(q.FieldByName(QStringLiteral("VF")).AsFloat(), 1.25);
    QCOMPARE(q.FieldByName(QStringLiteral("VDT")).AsDateTime(), 45422.5);
    QCOMPARE(q.FieldByName(QStringLiteral("VBLB")).AsBytes(), QByteArray("\x01\x02", 2));
    QCOMPARE(q.FieldByName(QStringLiteral("Alter")).AsInteger(), 12);
    QCOMPARE(q.FieldByName(QStringLiteral("Alter")).DataType(), FieldType::Word);
    // Next past the only row sets Eof; Close then leaves the query inactive.
    q.Next();
    QVERIFY(q.Eof());
    q.Close();
    QVERIFY(!q.Active());
}

void TestDbConnection::valueTypesAlikeInQueryAndTable_data()
{
    // The column is one of those created in the test; bound and stored are SQLite typeof results,
    // and text is what AsString gives.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("bound");  // SQLite's class of the parameter as bound
    QTest::addColumn<QString>("stored"); // and of the column once stored
    QTest::addColumn<QString>("text");   // as both fields read it
    const QString i = QStringLiteral("integer"), r = QStringLiteral("real"),
                  t = QStringLiteral("text");
    QTest::newRow("bool") << "B" << QVariant(true) << i << i << "True";
    QTest::newRow("bool false") << "B" << QVariant(false) << i << i << "False";
    QTest::newRow("int") << "I" << QVariant(42) << i << i << "42";
    QTest::newRow("uint") << "I" << QVariant(7u) << i << i << "7";
    QTest::newRow("short") << "S" << QVariant::fromValue(short(-5)) << i << i << "-5";
    QTest::newRow("ushort") << "W" << QVariant::fromValue(ushort(65535)) << i << i << "65535";
    QTest::newRow("qint64") << "L" << QVariant(qint64(9000000000)) << i << i << "9000000000";
    // Floats are written with a decimal comma, as the German format does.
    QTest::newRow("double") << "F" << QVariant(1.25) << r << r << "1,25";
    QTest::newRow("float") << "F" << QVariant(0.5f) << r << r << "0,5";
    // a whole day number is stored as an integer by the column's numeric affinity
    QTest::newRow("QDate") << "D" << QVariant(QDate(2024, 5, 10)) << r << i << "10.05.2024";
    QTest::newRow("QTime") << "T" << QVariant(QTime(12, 0)) << r << r << "12:00:00";
    QTest::newRow("QDateTime") << "DT" << QVariant(QDateTime(QDate(2024, 5, 10), QTime(12, 0))) << r
                               << r << "10.05.2024 12:00:00";
    QTest::newRow("QString") << "V" << QVariant(QStringLiteral("Größe")) << t << t << "Größe";
    QTest::newRow("memo") << "M" << QVariant(QStringLiteral("Läufer, 2. Lauf")) << t << t
                          << "Läufer, 2. Lauf";
    // The expected text is the two raw bytes taken as Latin-1 characters.
    QTest::newRow("QByteArray") << "X" << QVariant(QByteArray("\x01\x02", 2)) << "blob"
                                << "blob" << QString::fromLatin1("\x01\x02", 2);
    // An invalid QVariant binds as NULL, is stored as NULL and reads as empty text.
    QTest::newRow("null") << "V" << QVariant() << "null"
                          << "null"
                          << "";
}

void TestDbConnection::valueTypesAlikeInQueryAndTable()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(QString, bound);
    QFETCH(QString, stored);
    QFETCH(QString, text);
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("w.dat")));
    // One column per FieldType, so each row of the data can pick its target column by name; the
    // last two arguments are left empty.
    c.createTable(QStringLiteral("w"),
                  {{QStringLiteral("B"), FieldType::Boolean},
                   {QStringLiteral("I"), FieldType::Integer},
                   {QStringLiteral("S"), FieldType::Smallint},
                   {QStringLiteral("W"), FieldType::Word},
                   {QStringLiteral("L"), FieldType::LargeInt},
                   {QStringLiteral("F"), FieldType::Float},
                   {QStringLiteral("D"), FieldType::Date},
                   {QStringLiteral("T"), FieldType::Time},
                   {QStringLiteral("DT"), FieldType::DateTime},
                   {QStringLiteral("V"), FieldType::String, 20},
                   {QStringLiteral("M"), FieldType::Memo},
                   {QStringLiteral("X"), FieldType::Blob}},
                  {}, {});
    // scalar binds the list to the positional ?, and typeof reports the class SQLite received.
    QCOMPARE(c.scalar(QStringLiteral("SELECT typeof(?)"), {value}).toString(), bound);
    Query param(&c);
    // The same value bound through a named Query parameter must arrive in the same class.
    param.setSQL(QStringLiteral("SELECT typeof(:Wert) AS Art"));
    param.ParamByName(QStringLiteral("Wert")).SetValue(value);
    param.Open();
    QCOMPARE(param.FieldByName(QStringLiteral("Art")).AsString(), bound);

    // one row through a query parameter, one through the table cursor
    Query ins(&c);
    // The column name is put into the text with arg; the value goes in as a parameter.
    ins.setSQL(QStringLiteral("INSERT INTO w (%1) VALUES (:Wert)").arg(column));
    ins.ParamByName(QStringLiteral("Wert")).SetValue(value);
    ins.ExecSQL();
    Table tb(&c);
    tb.setTableName(QStringLiteral("w"));
    tb.Open();
    // The second row goes in through the table cursor, so both write paths are compared.
    tb.Append();
    tb.FieldByName(column).SetValue(value);
    tb.Post();

    Query q(&c);
    // ORDER BY rowid puts the query's row first and the cursor's row second.
    q.setSQL(QStringLiteral("SELECT typeof(%1) AS Art, %1 FROM w ORDER BY rowid").arg(column));
    q.Open();
    QCOMPARE(q.RecordCount(), 2);
    // The cursor is moved to its first row so that it and the query step through the same rows
    // side by side.
    tb.First();
    for (; !q.Eof(); q.Next(), tb.Next()) {
        QCOMPARE(q.FieldByName(QStringLiteral("Art")).AsString(), stored);
        QCOMPARE(q.FieldByName(column).AsString(), text);
        QCOMPARE(tb.FieldByName(column).AsString(), text);
    }
    // a parameter of the cursor's own statements finds both rows
    tb.SetFilter(QStringLiteral("rowid > 1"));
    // With rowid > 1 only the row added through the cursor remains, so a match found by Locate is
    // record 1 of the filtered set.
    tb.SetFiltered(true);
    QVERIFY(tb.Locate(column, value));
    QCOMPARE(tb.RecNo(), 1);
}

// One Query text may hold several statements, and ExecSQL runs them all in order.
void TestDbConnection::queryScript()
{
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("s.dat")));
    Query q(&c);
    q.setSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS a (x INTEGER);\n"
                            "CREATE INDEX IF NOT EXISTS ixA ON a (x);\n"
                            "INSERT INTO a VALUES (1); INSERT INTO a VALUES (2);"));
    q.ExecSQL();
    q.ExecSQL(); // the script runs twice: one table, one index, more rows
    // IF NOT EXISTS keeps the second run from failing or making a second table named a.
    QCOMPARE(c.scalar(QStringLiteral(
                          "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='a'"))
                 .toInt(),
             1);
    // Two rows per run, run twice: 4.
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM a")).toInt(), 4);
    // setSQL replaces the script, and the same Query now opens a SELECT; the space in "COUNT (x)"
    // is still accepted.
    q.setSQL(QStringLiteral("SELECT COUNT (x) AS Anzahl FROM a"));
    q.Open();
    QCOMPARE(q.FieldByName(QStringLiteral("Anzahl")).AsInteger(), 4);
    // a faulty statement names what is wrong with it, in German
    q.setSQL(QStringLiteral("SELECT nix FROM a"));
    try {
        q.Open();
        QFAIL("faulty statement ran");
    } catch (const Error &e) {
        // The message names the unknown column it failed on.
        QVERIFY(e.message().contains(QStringLiteral("nix")));
    }
}

void TestDbConnection::queryValuesAsStored_data()
{
    // an expression column: its field takes the type of the first value that is not NULL
    QTest::addColumn<QString>("literal");
    // What valueAt gives for the middle row, including its QVariant type.
    QTest::addColumn<QVariant>("value");
    // The FieldType the expression column v must get.
    QTest::addColumn<int>("type");
    QTest::newRow("whole number") << QStringLiteral("-42") << QVariant(qint64(-42))
                                  << int(FieldType::LargeInt);
    QTest::newRow("large number") << QStringLiteral("9007199254740993")
                                  << QVariant(qint64(9007199254740993)) << int(FieldType::LargeInt);
    QTest::newRow("float") << QStringLiteral("2.5") << QVariant(2.5) << int(FieldType::Float);
    // Text from an expression column is typed as a memo, not a sized string.
    QTest::newRow("text") << QStringLiteral("'Jörg Müller-Lüdenscheidt'")
                          << QVariant(QStringLiteral("Jörg Müller-Lüdenscheidt"))
                          << int(FieldType::Memo);
    QTest::newRow("empty text") << QStringLiteral("''") << QVariant(QString::fromUtf8("", 0))
                                << int(FieldType::Memo);
    // A blob literal must come back as a QByteArray with the same bytes.
    QTest::newRow("blob") << QStringLiteral("x'00ff10'") << QVariant(QByteArray("\x00\xff\x10", 3))
                          << int(FieldType::Blob);
}

void TestDbConnection::queryValuesAsStored()
{
    QFETCH(QString, literal);
    QFETCH(QVariant, value);
    QFETCH(int, type);
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("s.dat")));
    Query q(&c);
    // Rows: NULL, the literal, NULL; column n counts 1, 2, 3, so the type of v can only come from
    // the middle row.
    q.setSQL(
        QStringLiteral("SELECT NULL AS v, 1 AS n UNION ALL SELECT %1, 2 UNION ALL SELECT NULL, 3")
            .arg(literal));
    q.Open();
    QCOMPARE(q.RecordCount(), 3);
    QCOMPARE(int(q.FieldByName(QStringLiteral("v")).DataType()), type);
    // valueAt(row, column) gives an invalid QVariant for a stored NULL.
    QVERIFY(!q.valueAt(0, 0).isValid());
    // The type id is checked on its own, because a QVariant of another type can still compare
    // equal.
    QCOMPARE(q.valueAt(1, 0).typeId(), value.typeId());
    QCOMPARE(q.valueAt(1, 0), value);
    QVERIFY(!q.valueAt(2, 0).isValid());
    // Whole numbers from SQLite come back as qint64.
    QCOMPARE(q.valueAt(2, 1), QVariant(qint64(3)));
    // out of range, row or column
    QVERIFY(!q.valueAt(3, 0).isValid());
    QVERIFY(!q.valueAt(1, 2).isValid());
    QVERIFY(!q.valueAt(-1, 0).isValid());
    // After all the valueAt calls the cursor is still on the first row, so one Next lands on the
    // row where n is 2.
    q.Next();
    QCOMPARE(q.FieldByName(QStringLiteral("n")).AsInteger(), 2);
}

// Open on a statement that yields no rows throws and leaves the query inactive.
void TestDbConnection::queryOpenWithoutRowsFails()
{
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("s.dat")));
    Query q(&c);
    q.setSQL(QStringLiteral("CREATE TABLE a (x INTEGER)"));
    QVERIFY_THROWS_EXCEPTION(Error, q.Open());
    QVERIFY(!q.Active());
}

// A name asked for again with the same text finds the field where the data set has it now,
// after its columns were read anew in another order, or nothing once it has none of that name.
void TestDbConnection::fieldByNameFollowsNewColumns()
{
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("s.dat")));
    Query q(&c);
    // Asks for "b" with the same text on each turn, so each answer must come from the columns as
    // they are now.
    const auto findB = [&q] { return q.FindField(QStringLiteral("b")); };
    // b in second place, then first, then third as upper-case B, and last not present at all.
    for (const char *sql : {"SELECT 1 AS a, 2 AS b", "SELECT 2 AS b, 1 AS a",
                            "SELECT 3 AS c, 4 AS d, 2 AS B", "SELECT 1 AS a"}) {
        // Each turn closes and reopens, so the columns are read anew; the first Close comes before
        // any Open.
        q.Close();
        q.setSQL(QString::fromLatin1(sql));
        q.Open();
        const Field *b = findB();
        // The expectation is taken from the statement's text: a column named b or B must be found,
        // with the value 2.
        if (QByteArray(sql).contains(" b") || QByteArray(sql).contains(" B")) {
            QVERIFY(b);
            QCOMPARE(b->AsInteger(), 2);
        } else {
            QVERIFY(!b);
        }
    }
}

// The DE collation sorts umlauts next to their base letter, and UPPER goes beyond ASCII.
void TestDbConnection::germanCollationAndUpper()
{
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("c.dat")));
    c.exec(QStringLiteral(
        "CREATE TABLE n (Name VARCHAR(40)); INSERT INTO n VALUES ('Berg'),('Ärzte'),('Adler'),('Zorn'),('Öhler');"));
    Query q(&c);
    // The sorted subquery feeds group_concat, so the joined text shows the collation's order.
    q.setSQL(QStringLiteral(
        "SELECT group_concat(Name, ',') AS L FROM (SELECT Name FROM n ORDER BY Name COLLATE DE)"));
    q.Open();
    // Ärzte falls between Adler and Berg and Öhler before Zorn, each next to its base letter.
    QCOMPARE(q.FieldByName(QStringLiteral("L")).AsString(),
             QStringLiteral("Adler,Ärzte,Berg,Öhler,Zorn"));
    // UPPER turns ß into SS and ö into Ö.
    QCOMPARE(c.scalar(QStringLiteral("SELECT UPPER('größe')")).toString(),
             QStringLiteral("GRÖSSE"));
    // UPPER on a stored value matches an upper-case literal with an umlaut.
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM n WHERE UPPER(Name) = 'ÄRZTE'")).toInt(),
             1);
}

// A second row with the same explicit key is refused with KeyViolation.
void TestDbConnection::duplicateKeyCode()
{
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("d.dat")));
    c.exec(QStringLiteral(
        "CREATE TABLE k (Startnummer INTEGER PRIMARY KEY AUTOINCREMENT, Name VARCHAR(40))"));
    c.exec(QStringLiteral("INSERT INTO k VALUES (1, 'A')"));
    try {
        c.exec(QStringLiteral("INSERT INTO k VALUES (1, 'B')"));
        QFAIL("duplicate key accepted");
    } catch (const Error &e) {
        QCOMPARE(e.engineCode(), int(KeyViolation));
    }
}

void TestDbConnection::workBoundEndsLongStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("rtree");      // the file holds an R*Tree walking empty nodes
    QTest::addColumn<bool>("cancelling"); // a cancel check that never cancels is set as well
    QTest::addColumn<bool>("stops");
    // A recursive count from 1 up to the LIMIT put in with arg, answered with its maximum.
    const QString counting =
        QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n LIMIT %1) "
                       "SELECT max(x) FROM n");
    // 10000 steps stay under the bound; 20000000 go past it.
    QTest::newRow("within the bound") << counting.arg(10000) << false << false << false;
    QTest::newRow("past the bound") << counting.arg(20000000) << false << false << true;
    // A cancel check set at the same time must not displace the work bound.
    QTest::newRow("past the bound, beside a cancel check")
        << counting.arg(20000000) << false << true << true;
    // The R*Tree's module reads its nodes with statements of its own on the connection: their
    // steps count.
    QTest::newRow("R*Tree walking empty nodes")
        << QStringLiteral("SELECT count(*) FROM Schueler") << true << false << true;
}

// A bound on the engine's work stops a statement that runs past it, with the message given and
// its engine code; the connection goes on with short statements, and a new open has no bound.
void TestDbConnection::workBoundEndsLongStatements()
{
    QFETCH(QString, sql);
    QFETCH(bool, rtree);
    QFETCH(bool, cancelling);
    QFETCH(bool, stops);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("fremd.db"));
    // Only the R*Tree rows write a file first; the others open a new, empty file.
    if (rtree)
        testsupport::HostileSchema::writeVirtual(file, testsupport::HostileSchema::Virtual::RTree,
                                                 QStringLiteral("Schueler"),
                                                 {QStringLiteral("ID"), QStringLiteral("Name")});
    Connection c;
    c.open(file);
    if (cancelling)
        c.setCancelCheck([] { return false; }, 1000);
    const QString message = QStringLiteral("Die Datei ist zu viel Arbeit.");
    // A bound of 2000000 with the message the thrown error must carry.
    c.setWorkBound(2000000, message);
    // Stays empty when nothing is thrown, which the check below expects when the row does not
    // stop.
    QString result;
    try {
        c.scalar(sql);
    } catch (const Error &e) {
        QCOMPARE(e.engineCode(), int(WorkBoundReached));
        result = e.message();
    }
    QCOMPARE(result, stops ? message : QString());
    // The connection still runs short statements after a stop.
    QCOMPARE(c.scalar(QStringLiteral("SELECT 1")).toInt(), 1);
    // A fresh open has no bound: 20000000 is replaced by 3000000, still above the bound of
    // 2000000, and must finish; the 10000 row has nothing to replace and gives 10000.
    if (!rtree) {
        c.close();
        c.open(file);
        QCOMPARE(
            c.scalar(sql.replace(QStringLiteral("20000000"), QStringLiteral("3000000"))).toInt(),
            stops ? 3000000 : 10000);
    }
}

PISTO_TEST_MAIN(TestDbConnection)
#include "test_dbconnection.moc"
