// The table cursor: index order, filter, locate, editing with events and field rules,
// calculated fields, row positions and change notifications for item models.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RowCodec.h"
#include "platform/db/RowOrder.h"
#include "platform/db/Table.h"
#include "platform/db/TableModel.h"
#include "support/TestMain.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace db;

namespace {

// Column definitions of personen in physical order; the third value is the size, the fourth marks
// the field required. fieldsInPhysicalOrder reads Name back as required and Vorname with size 10.
// Riege's size 8 is what textCutKeepsWholeCharacters cuts to. Alter is a Word (0 to 65535) and
// Versuche a Smallint, the two ranges the refusal cases check.
QVector<FieldDef> personFields()
{
    return {
        {QStringLiteral("M"), FieldType::Boolean},
        {QStringLiteral("Startnummer"), FieldType::AutoInc},
        {QStringLiteral("Name"), FieldType::String, 40, true},
        {QStringLiteral("Vorname"), FieldType::String, 10},
        {QStringLiteral("Alter"), FieldType::Word},
        {QStringLiteral("Versuche"), FieldType::Smallint},
        {QStringLiteral("Weite"), FieldType::Float},
        {QStringLiteral("Zeit"), FieldType::Time},
        {QStringLiteral("Datum"), FieldType::Date},
        {QStringLiteral("Riege"), FieldType::String, 8},
    };
}

// Every test builds its own Fixture, so each starts from an empty file in a fresh temporary
// directory. Members are destroyed in reverse order: the table first, then the connection, then
// the directory with the file, so the table is gone before the connection it uses.
struct Fixture {
    QTemporaryDir dir;
    Connection conn;
    Table tb;
    Fixture()
    {
        // The file lies inside dir, which is why dir is declared first: it must exist before conn
        // opens the file.
        conn.open(dir.filePath(QStringLiteral("wettkampfdaten.dat")));
        // Creates personen with two secondary indexes: ixName on Name, Vorname and ixRiege on
        // Riege, Name, Vorname. Without an index name the table reads rows in its primary order,
        // which germanIndexOrder shows to be the insert order here.
        conn.createTable(
            QStringLiteral("personen"), personFields(),
            {{QStringLiteral("ixName"), {QStringLiteral("Name"), QStringLiteral("Vorname")}},
             {QStringLiteral("ixRiege"),
              {QStringLiteral("Riege"), QStringLiteral("Name"), QStringLiteral("Vorname")}}},
            {QStringLiteral("Personen"), 1031, 1, 0, true});
        // The table is only configured, not opened, so tests can hang their events and calculated
        // fields on it first; calculatedField needs AddCalcField before Open.
        tb.setConnection(&conn);
        tb.setTableName(QStringLiteral("personen"));
    }
    // Appends one row and posts it. Alter defaults to 10, inside the Word range, so a plain add
    // passes the field checks. After Post the new row is the current one, which tests rely on when
    // they read Startnummer or RecNo right after an add.
    void add(const QString &name, const QString &vorname = QString(),
             const QString &riege = QString(), int alter = 10)
    {
        // Append puts the table in insert state; the four sets go into the edit buffer and nothing
        // reaches the file before Post.
        tb.Append();
        tb.FieldByName(QStringLiteral("Name")).SetAsString(name);
        tb.FieldByName(QStringLiteral("Vorname")).SetAsString(vorname);
        tb.FieldByName(QStringLiteral("Riege")).SetAsString(riege);
        tb.FieldByName(QStringLiteral("Alter")).SetAsInteger(alter);
        // Post runs BeforePost and the field rules; on a refused value it throws and the table
        // stays in insert state.
        tb.Post();
    }
    // Collects Name of every visible row in the current index order, honouring an active filter.
    // It moves the cursor from First to Eof, so it leaves the table at Eof, and the navigation
    // posts an edit that is still pending.
    QStringList names()
    {
        QStringList r;
        tb.First();
        while (!tb.Eof()) {
            r << tb.FieldByName(QStringLiteral("Name")).AsString();
            tb.Next();
        }
        return r;
    }
    // Counts rows with SQL on the connection, past the cursor and its filter.
    // filterRestrictsAndClears relies on the gap between this and RecordCount, for example 4
    // stored rows against 2 shown.
    int rows() { return conn.scalar(QStringLiteral("SELECT count(*) FROM personen")).toInt(); }
};

} // namespace

// Qt Test runs each private slot as one test. A slot ending in _data fills the rows that the slot
// of the same name without the suffix reads with QFETCH, once per row.
class TestDbTable : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldsInPhysicalOrder();
    void autoIncNeverReused();
    void germanIndexOrder();
    void primaryOrderOfEveryKey_data();
    void primaryOrderOfEveryKey();
    void unknownIndexKeepsOrder();
    void filterRestrictsAndClears();
    void walkEofBof();
    void locate_data();
    void locate();
    void beforePostRunsOnEveryPost();
    void rangeAndRequiredRefused_data();
    void rangeAndRequiredRefused();
    void postErrorEventSeesMessage();
    void textCutEmptyStoredAsNullTimeRounded();
    void textCutKeepsWholeCharacters_data();
    void textCutKeepsWholeCharacters();
    void editMovesRowInIndexOrder();
    void deleteAndBeforeDeleteAbort();
    void editOfRowDeletedElsewhere();
    void duplicateStartNumber();
    void calculatedField();
    void navigationPostsPendingEdit();
    void beforeCloseRunsOnConnectionClose();
    void modelFollowsChanges();
    void rollbackRereads();
    void statementOnTableRereadsOrder();
    void failingBeforeCloseStillClosesConnection();
    void manyPostsKeepSqlOrder_data();
    void manyPostsKeepSqlOrder();
    void rowOrderAsAPlainList();
    void editWritesEveryChangedColumn();
    void editBufferStartsFromItsOwnRow();
    void editRefusesStoredValueOutOfRange_data();
    void editRefusesStoredValueOutOfRange();
    void postedRowReadsAsStored_data();
    void postedRowReadsAsStored();
    void nullAndBooleanAsTheValueReads_data();
    void nullAndBooleanAsTheValueReads();
    void packedValueAsConverted_data();
    void packedValueAsConverted();
};

// The table exposes the columns in their physical order with type, size and required flag; name
// lookup ignores case, as "startnummer" shows.
void TestDbTable::fieldsInPhysicalOrder()
{
    Fixture f;
    f.tb.Open();
    QCOMPARE(f.tb.FieldCount(), 10);
    QCOMPARE(f.tb.Fields(0).FieldName(), QStringLiteral("M"));
    QCOMPARE(f.tb.Fields(4).FieldName(), QStringLiteral("Alter"));
    QCOMPARE(f.tb.FieldByName(QStringLiteral("startnummer")).DataType(), FieldType::AutoInc);
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Name")).Required(), true);
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Vorname")).Size(), 10);
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Zeit")).DataType(), FieldType::Time);
    // FindField answers an unknown name with nullptr, while FieldByName throws Error for the same
    // name.
    QVERIFY(f.tb.FindField(QStringLiteral("Nix")) == nullptr);
    QVERIFY_THROWS_EXCEPTION(Error, f.tb.FieldByName(QStringLiteral("Nix")));
    // IndexNames lists the secondary indexes by the names given at creation, in that order.
    QCOMPARE(f.tb.IndexNames(), (QStringList{QStringLiteral("ixName"), QStringLiteral("ixRiege")}));
}

// AutoInc numbers count up from 1, and deleting a row does not free its number.
void TestDbTable::autoIncNeverReused()
{
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("Meier"));
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Startnummer")).AsInteger(), 1);
    f.add(QStringLiteral("Huber"));
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Startnummer")).AsInteger(), 2);
    // After the second add the cursor is on Huber, so Delete removes number 2; the next row still
    // gets 3, not 2.
    f.tb.Delete();
    f.add(QStringLiteral("Schulz"));
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Startnummer")).AsInteger(), 3);
}

// Five names in an order that differs from German alphabetical order.
void TestDbTable::germanIndexOrder()
{
    Fixture f;
    f.tb.Open();
    for (const char *n : {"Berg", "Ärzte", "Adler", "Zorn", "Öhler"})
        f.add(QString::fromUtf8(n));
    // With no index name the rows come back in insert order.
    QCOMPARE(f.names(),
             (QStringList{QStringLiteral("Berg"), QStringLiteral("Ärzte"), QStringLiteral("Adler"),
                          QStringLiteral("Zorn"), QStringLiteral("Öhler")}));
    // ixName sorts umlauts next to their base letter: Ärzte follows Adler and comes before Berg,
    // and Öhler sits between Berg and Zorn.
    f.tb.SetIndexName(QStringLiteral("ixName"));
    QCOMPARE(f.names(),
             (QStringList{QStringLiteral("Adler"), QStringLiteral("Ärzte"), QStringLiteral("Berg"),
                          QStringLiteral("Öhler"), QStringLiteral("Zorn")}));
    // An empty name switches back to the primary order.
    f.tb.SetIndexName(QString());
    QCOMPARE(f.names().first(), QStringLiteral("Berg"));
}

// Each row gives a script, an optional filter and the names in the table's primary order. That is
// the order of the key, not that of the index ixN on n, which would give a, b, c, d.
void TestDbTable::primaryOrderOfEveryKey_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("expected");
    const QString byName = QStringLiteral("CREATE INDEX ixN ON t (n);");
    // intKey is shared by the first three rows; only the inserted keys differ.
    const QString intKey =
        QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, n TEXT, notiz VARCHAR(2000));")
        + byName;
    // Each table has an index on n whose order differs from the key's, and a wide column that
    // makes the index the smaller one to read the row ids from.
    QTest::newRow("integer key")
        << intKey
               + QStringLiteral(
                   "INSERT INTO t (k, n) VALUES (5, 'a'), (2, 'b'), (9, 'c'), (1, 'd');")
        << QString()
        << QStringList{QStringLiteral("d"), QStringLiteral("b"), QStringLiteral("a"),
                       QStringLiteral("c")};
    // The filter n <> 'b' drops b from the key order and keeps d, a, c in their places.
    QTest::newRow("integer key, filtered")
        << intKey
               + QStringLiteral(
                   "INSERT INTO t (k, n) VALUES (5, 'a'), (2, 'b'), (9, 'c'), (1, 'd');")
        << QStringLiteral("n <> 'b'")
        << QStringList{QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("c")};
    // Keys sort as numbers, not as text: -7, 5, 42, 1000000000000 give c, b, d, a.
    QTest::newRow("keys far apart and below zero")
        << intKey
               + QStringLiteral(
                   "INSERT INTO t (k, n) VALUES (1000000000000, 'a'), (5, 'b'), (-7, 'c'), (42, 'd');")
        << QString()
        << QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("d"),
                       QStringLiteral("a")};
    // Without a declared key the row id decides: row ids 1, 2, 3 give c, b, a.
    QTest::newRow("no key")
        << QStringLiteral("CREATE TABLE t (n TEXT, notiz VARCHAR(2000));") + byName
               + QStringLiteral("INSERT INTO t (rowid, n) VALUES (3, 'a'), (1, 'c'), (2, 'b');")
        << QString() << QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")};
    // A text key sorts by its values: 'a', 'b', 'c' give y, x, w.
    QTest::newRow("text key")
        << QStringLiteral("CREATE TABLE t (k TEXT PRIMARY KEY, n TEXT, notiz VARCHAR(2000));")
               + byName
               + QStringLiteral("INSERT INTO t (k, n) VALUES ('b', 'x'), ('a', 'y'), ('c', 'w');")
        << QString() << QStringList{QStringLiteral("y"), QStringLiteral("x"), QStringLiteral("w")};
    // a descending INTEGER PRIMARY KEY is a key of its own beside the row id
    QTest::newRow("descending integer key")
        << QStringLiteral(
               "CREATE TABLE t (k INTEGER PRIMARY KEY DESC, n TEXT, notiz VARCHAR(2000));")
               + byName
               + QStringLiteral("INSERT INTO t (k, n) VALUES (3, 'a'), (1, 'b'), (2, 'c');")
        << QString() << QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")};
}

// Builds the table straight from SQL instead of the Fixture, so the kind of key can vary per row.
void TestDbTable::primaryOrderOfEveryKey()
{
    QFETCH(QString, script);
    QFETCH(QString, filter);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    Connection conn;
    conn.open(dir.filePath(QStringLiteral("daten.dat")));
    // Statements are split at ';'. None of the scripts has a ';' inside a literal, and
    // SkipEmptyParts drops the empty piece after the last statement.
    for (const QString &sql : script.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        conn.exec(sql);
    Table t(&conn);
    t.setTableName(QStringLiteral("t"));
    // The filter is switched on only when the row gives one.
    t.SetFilter(filter);
    t.SetFiltered(!filter.isEmpty());
    t.Open();
    QStringList names;
    // First, then Next until Eof, visits every row once in the primary order.
    for (t.First(); !t.Eof(); t.Next())
        names << t.FieldByName(QStringLiteral("n")).AsString();
    QCOMPARE(names, expected);
    // the same order once more, re-read
    t.Refresh();
    QCOMPARE(t.RecordCount(), int(expected.size()));
    // Last lands on the final row of the expected order, for example a for the far-apart keys.
    t.Last();
    QCOMPARE(t.FieldByName(QStringLiteral("n")).AsString(), expected.last());
}

// A failed index switch leaves the table as it was.
void TestDbTable::unknownIndexKeepsOrder()
{
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("B"));
    f.add(QStringLiteral("A"));
    f.tb.SetIndexName(QStringLiteral("ixName"));
    // The name is checked before anything changes, so after the throw ixName and its order A, B
    // remain.
    QVERIFY_THROWS_EXCEPTION(Error, f.tb.SetIndexName(QStringLiteral("ixGibtEsNicht")));
    QCOMPARE(f.tb.IndexName(), QStringLiteral("ixName"));
    QCOMPARE(f.names(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // set before opening: the open falls back to the primary index and reports it
    Table t2(&f.conn);
    t2.setTableName(QStringLiteral("personen"));
    t2.SetIndexName(QStringLiteral("ixGibtEsNicht"));
    // The thrown Error does not undo the open: t2 is active afterwards, on the primary order with
    // an empty index name.
    QVERIFY_THROWS_EXCEPTION(Error, t2.Open());
    QVERIFY(t2.Active());
    QCOMPARE(t2.IndexName(), QString());
}

// A filter is an SQL expression over the columns; setting it and switching it on are separate
// steps.
void TestDbTable::filterRestrictsAndClears()
{
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("A"), QString(), QStringLiteral("R1"));
    f.add(QStringLiteral("B"), QString(), QStringLiteral("R2"));
    f.add(QStringLiteral("C"), QString(), QStringLiteral("R1"));
    f.tb.SetFilter(QStringLiteral("Riege = 'R1'"));
    QCOMPARE(f.tb.RecordCount(), 3); // not yet switched on
    f.tb.SetFiltered(true);
    // Switched on, A and C in R1 remain, and B in R2 is hidden.
    QCOMPARE(f.tb.RecordCount(), 2);
    QCOMPARE(f.names(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // a new row outside the filter is stored but not shown
    f.add(QStringLiteral("D"), QString(), QStringLiteral("R3"));
    QCOMPARE(f.tb.RecordCount(), 2);
    // rows() counts past the filter: 4 stored rows against 2 shown.
    QCOMPARE(f.rows(), 4);
    // a faulty expression is refused and the old filter stays
    QVERIFY_THROWS_EXCEPTION(Error, f.tb.SetFilter(QStringLiteral("Riege = ")));
    QCOMPARE(f.tb.Filter(), QStringLiteral("Riege = 'R1'"));
    // The refused expression changed nothing: still 2 rows are shown.
    QCOMPARE(f.tb.RecordCount(), 2);
    // Switching the filter off first and then clearing the expression brings all 4 rows back.
    f.tb.SetFiltered(false);
    f.tb.SetFilter(QString());
    QCOMPARE(f.tb.RecordCount(), 4);
}

// RecNo counts from 1 and is 0 on an empty table, where Eof and Bof are both true.
void TestDbTable::walkEofBof()
{
    Fixture f;
    f.tb.Open();
    QVERIFY(f.tb.Eof());
    QVERIFY(f.tb.Bof());
    QCOMPARE(f.tb.RecNo(), 0);
    f.add(QStringLiteral("A"));
    f.add(QStringLiteral("B"));
    f.tb.First();
    // First sets Bof while a row is current.
    QVERIFY(f.tb.Bof());
    QVERIFY(!f.tb.Eof());
    QCOMPARE(f.tb.RecNo(), 1);
    f.tb.Next();
    QCOMPARE(f.tb.RecNo(), 2);
    QVERIFY(!f.tb.Eof());
    // Next past the last row sets Eof but keeps the last row current, so RecNo stays 2.
    f.tb.Next();
    QVERIFY(f.tb.Eof());
    QCOMPARE(f.tb.RecNo(), 2);
    f.tb.Prior();
    QCOMPARE(f.tb.RecNo(), 1);
    // Prior on the first row sets Bof instead of moving.
    f.tb.Prior();
    QVERIFY(f.tb.Bof());
    // Last sets Eof and makes the final row, B, current.
    f.tb.Last();
    QVERIFY(f.tb.Eof());
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("B"));
}

// Each row gives the field, the value, the case-insensitive flag, the partial (prefix) flag and
// the Name expected to become current.
void TestDbTable::locate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("ci");
    QTest::addColumn<bool>("partial");
    QTest::addColumn<QString>("expected"); // empty = not found
    QTest::newRow("exact") << "Name" << QVariant(QStringLiteral("Müller")) << false << false
                           << "Müller";
    // An exact search compares case: müller misses Müller.
    QTest::newRow("exact case differs")
        << "Name" << QVariant(QStringLiteral("müller")) << false << false << "";
    // Ignoring case covers non-ASCII letters: MÜLLER finds Müller.
    QTest::newRow("ignore case unicode")
        << "Name" << QVariant(QStringLiteral("MÜLLER")) << true << false << "Müller";
    // A partial key matches a prefix: öh, with case ignored, finds Öhler.
    QTest::newRow("prefix ignore case")
        << "Name" << QVariant(QStringLiteral("öh")) << true << true << "Öhler";
    // Without ignoring case the prefix öh misses Öhler.
    QTest::newRow("prefix case") << "Name" << QVariant(QStringLiteral("öh")) << false << true << "";
    // Startnummer follows the add order (1 Adler, 2 Müller, 3 Öhler), so 2 finds Müller.
    QTest::newRow("number") << "Startnummer" << QVariant(2) << false << false << "Müller";
    // The text "3" is converted to the column's number and finds Öhler.
    QTest::newRow("number as text")
        << "Startnummer" << QVariant(QStringLiteral("3")) << false << false << "Öhler";
    // No row has 99, so the search fails.
    QTest::newRow("missing number") << "Startnummer" << QVariant(99) << false << false << "";
}

// The cursor sits on Adler before the search, so a failed Locate shows as the cursor staying on
// Adler.
void TestDbTable::locate()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, ci);
    QFETCH(bool, partial);
    QFETCH(QString, expected);
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("Adler"));
    f.add(QStringLiteral("Müller"));
    f.add(QStringLiteral("Öhler"));
    f.tb.First();
    LocateOptions o;
    o.caseInsensitive = ci;
    o.partialKey = partial;
    // Locate returns whether it found a row, and in these cases moves the cursor only when it did.
    const bool found = f.tb.Locate(field, value, o);
    QCOMPARE(found, !expected.isEmpty());
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Name")).AsString(),
             expected.isEmpty() ? QStringLiteral("Adler") : expected);
}

// BeforePost runs for inserts and edits alike, and what it writes is stored with the row.
void TestDbTable::beforePostRunsOnEveryPost()
{
    Fixture f;
    int calls = 0;
    // The handler numbers the posts: A gets 1, B gets 2, and the edit of A gets 3.
    f.tb.BeforePost = [&](Table &t) {
        ++calls;
        t.FieldByName(QStringLiteral("Versuche")).SetAsInteger(calls);
    };
    f.tb.Open();
    f.add(QStringLiteral("A"));
    f.add(QStringLiteral("B"));
    f.tb.First();
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("x"));
    f.tb.Post();
    // Two appends and one edit make 3 calls.
    QCOMPARE(calls, 3);
    // The edit's post overwrote A's 1 with 3, so the handler's write reached the file on an edit
    // too.
    QCOMPARE(f.conn.scalar(QStringLiteral("SELECT Versuche FROM personen WHERE Name='A'")).toInt(),
             3);
}

// Each row sets one field to a refused value; the message gives the value, the field and the
// allowed range of its type.
void TestDbTable::rangeAndRequiredRefused_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("word above")
        << "Alter" << QVariant(70000)
        << "70000 ist kein gültiger Wert für das Feld 'Alter'. Erlaubt ist der Bereich 0 bis 65535.";
    QTest::newRow("word negative")
        << "Alter" << QVariant(-3)
        << "-3 ist kein gültiger Wert für das Feld 'Alter'. Erlaubt ist der Bereich 0 bis 65535.";
    QTest::newRow("smallint")
        << "Versuche" << QVariant(40000)
        << "40000 ist kein gültiger Wert für das Feld 'Versuche'. Erlaubt ist der Bereich -32768 bis 32767.";
    // An empty string counts as no value for a required field.
    QTest::newRow("required") << "Name" << QVariant(QString())
                              << "Feld 'Name' muss einen Wert haben.";
}

// A refused Post throws an Error that names the field, and it leaves the row in the buffer for
// correction.
void TestDbTable::rangeAndRequiredRefused()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, message);
    Fixture f;
    f.tb.Open();
    f.tb.Append();
    // Name is filled first so that only the field under test can be refused; for the required case
    // the next line empties it again.
    f.tb.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Meier"));
    f.tb.FieldByName(field).SetValue(value);
    try {
        f.tb.Post();
        QFAIL("post accepted");
    } catch (const Error &e) {
        QCOMPARE(e.message(), message);
        QCOMPARE(e.field(), field);
    }
    QCOMPARE(f.tb.GetState(), DataSet::InsertState); // still editing: the user can correct
    QCOMPARE(f.rows(), 0);
    // 7 lies inside both the Word and the Smallint range; the required case gets its name back.
    f.tb.FieldByName(field).SetValue(field == u"Name" ? QVariant(QStringLiteral("Meier"))
                                                      : QVariant(7));
    // The same insert now posts, and the file holds one row.
    f.tb.Post();
    QCOMPARE(f.rows(), 1);
}

// OnPostError receives the Error of a refused Post and chooses what happens next through the
// DataAction it sets.
void TestDbTable::postErrorEventSeesMessage()
{
    Fixture f;
    QString seen;
    f.tb.OnPostError = [&](Table &, const Error &e, DataAction &a) {
        seen = e.message();
        // Abort turns the failure into an Abort exception instead of the Error, and the row stays
        // in insert state.
        a = DataAction::Abort;
    };
    f.tb.Open();
    f.tb.Append();
    // Append without a Name fails the required rule, and that message is what the handler records.
    QVERIFY_THROWS_EXCEPTION(Abort, f.tb.Post());
    QCOMPARE(seen, QStringLiteral("Feld 'Name' muss einen Wert haben."));
    QCOMPARE(f.tb.GetState(), DataSet::InsertState);
    // retry after the handler corrected the row
    int tries = 0;
    // Retry makes Post try again after the handler has corrected the buffer.
    f.tb.OnPostError = [&](Table &t, const Error &, DataAction &a) {
        ++tries;
        t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Korrigiert"));
        a = DataAction::Retry;
    };
    f.tb.Post();
    // The second try succeeds, so the handler runs only once.
    QCOMPARE(tries, 1);
    QCOMPARE(f.rows(), 1);
}

// Posts one row that exercises the conversions applied on storing, then reads the row back.
void TestDbTable::textCutEmptyStoredAsNullTimeRounded()
{
    Fixture f;
    f.tb.Open();
    f.tb.Append();
    f.tb.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Meier"));
    // 20 characters go into a field of size 10.
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Maximilian-Alexander"));
    f.tb.FieldByName(QStringLiteral("Riege")).SetAsString(QString());
    // The time is given as a fraction of a day: 12.3456789 seconds.
    f.tb.FieldByName(QStringLiteral("Zeit")).SetAsFloat(12.3456789 / 86400.0);
    // A date that carries a fraction of a day, 0.75.
    f.tb.FieldByName(QStringLiteral("Datum")).SetAsDateTime(45422.75);
    // Text with a decimal comma, parsed as 4.56.
    f.tb.FieldByName(QStringLiteral("Weite")).SetAsString(QStringLiteral("4,56"));
    f.tb.Post();
    // Cut to the field size: Maximilian, the first 10 characters.
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Vorname")).AsString(), QStringLiteral("Maximilian"));
    // The empty Riege is stored as NULL, not as an empty string.
    QCOMPARE(
        f.conn.scalar(QStringLiteral("SELECT count(*) FROM personen WHERE Riege IS NULL")).toInt(),
        1);
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Riege")).AsString(), QString());
    QVERIFY(f.tb.FieldByName(QStringLiteral("Riege")).IsNull());
    // Times are kept to whole milliseconds: 12345.6789 ms rounds to 12346.
    QCOMPARE(qRound64(f.tb.FieldByName(QStringLiteral("Zeit")).AsFloat() * 86400000.0),
             qint64(12346));
    // The stored value is exactly that millisecond count expressed as a fraction of a day.
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Zeit")).AsFloat(), 12346.0 / 86400000.0);
    // A Date field drops the time of day: 45422.75 becomes 45422.
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Datum")).AsDateTime(), 45422.0);
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Datum")).AsString(), QStringLiteral("10.05.2024"));
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Weite")).AsFloat(), 4.56);
    // AsString formats the number with the decimal comma again.
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Weite")).AsString(), QStringLiteral("4,56"));
    // The Boolean M, never set, reads false and is not NULL.
    QCOMPARE(f.tb.FieldByName(QStringLiteral("M")).AsBoolean(), false);
    QVERIFY(!f.tb.FieldByName(QStringLiteral("M")).IsNull());
}

void TestDbTable::textCutKeepsWholeCharacters_data()
{
    // Riege holds 8 UTF-16 units; characters beyond the basic plane take two.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // "Team 12" is 7 units. The pair would need units 8 and 9, so it is dropped whole, and the x
    // after it too.
    QTest::newRow("pair across the limit")
        << QStringLiteral("Team 12\U0001F3C3x") << QStringLiteral("Team 12");
    // 5 + 2 + 1 = 8 units: Team1, the pair and x fit, and y is cut.
    QTest::newRow("pair just inside")
        << QStringLiteral("Team1\U0001F3C3xy") << QStringLiteral("Team1\U0001F3C3x");
    // 6 + 2 = 8: the pair fills the last two units, and x is cut.
    QTest::newRow("pair ends at the limit")
        << QStringLiteral("Team 1\U0001F3C3x") << QStringLiteral("Team 1\U0001F3C3");
    // Five pairs are 10 units; four fit.
    QTest::newRow("only pairs") << QStringLiteral(
        "\U0001D11E\U0001D11E\U0001D11E\U0001D11E\U0001D11E")
                                << QStringLiteral("\U0001D11E\U0001D11E\U0001D11E\U0001D11E");
}

// The cut value must be the same in the cursor and in the file.
void TestDbTable::textCutKeepsWholeCharacters()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("Meier"), QString(), typed);
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Riege")).AsString(), stored);
    QCOMPARE(f.conn.scalar(QStringLiteral("SELECT Riege FROM personen")).toString(), stored);
}

// With ixName active, posting an edit or an insert places the row again in index order.
void TestDbTable::editMovesRowInIndexOrder()
{
    Fixture f;
    f.tb.Open();
    f.tb.SetIndexName(QStringLiteral("ixName"));
    for (const char *n : {"A", "C", "E"})
        f.add(QString::fromLatin1(n));
    f.tb.First();
    // Editing A into D moves it from the first place to between C and E.
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("D"));
    f.tb.Post();
    QCOMPARE(f.tb.RecNo(), 2); // the edited row stays current at its new place
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("D"));
    QCOMPARE(f.names(),
             (QStringList{QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E")}));
    f.add(QStringLiteral("B"));
    // The new row B lands in front and stays current, at RecNo 1.
    QCOMPARE(f.tb.RecNo(), 1);
    QCOMPARE(f.names(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"),
                                     QStringLiteral("E")}));
}

// BeforeDelete can stop a delete by calling db::abort, which throws Abort out of Delete.
void TestDbTable::deleteAndBeforeDeleteAbort()
{
    Fixture f;
    f.tb.BeforeDelete = [](Table &t) {
        if (t.IsEmpty())
            db::abort();
    };
    f.tb.Open();
    // On the empty table the handler aborts, so Delete throws Abort.
    QVERIFY_THROWS_EXCEPTION(Abort, f.tb.Delete());
    f.add(QStringLiteral("A"));
    f.add(QStringLiteral("B"));
    f.add(QStringLiteral("C"));
    f.tb.First();
    // The loop ends only once every row is gone: after each Delete another row is current, until
    // the last one is removed and Eof is set.
    while (!f.tb.Eof())
        f.tb.Delete();
    QCOMPARE(f.rows(), 0);
    QCOMPARE(f.tb.RecordCount(), 0);
}

// The row is deleted behind the cursor through the connection, so the cursor still shows it.
void TestDbTable::editOfRowDeletedElsewhere()
{
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("A"));
    f.conn.exec(QStringLiteral("DELETE FROM personen"));
    int code = 0;
    // OnEditError receives the engine's code; this handler re-reads the table and aborts.
    f.tb.OnEditError = [&](Table &t, const Error &e, DataAction &a) {
        code = e.engineCode();
        t.Refresh();
        a = DataAction::Abort;
    };
    // Edit finds the row changed in the file and reports RecordChanged; on Abort it throws Abort.
    QVERIFY_THROWS_EXCEPTION(Abort, f.tb.Edit());
    QCOMPARE(code, int(RecordChanged));
    // After the handler's Refresh the cursor shows no rows.
    QCOMPARE(f.tb.RecordCount(), 0);
}

// An explicit Startnummer that is already taken is refused by the engine.
void TestDbTable::duplicateStartNumber()
{
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("A"));
    f.tb.Append();
    f.tb.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("B"));
    // AutoInc accepts a value set by hand; 1 already belongs to A.
    f.tb.FieldByName(QStringLiteral("Startnummer")).SetAsInteger(1);
    try {
        f.tb.Post();
        QFAIL("duplicate accepted");
    } catch (const Error &e) {
        // The engine code KeyViolation is carried in the Error.
        QCOMPARE(e.engineCode(), int(KeyViolation));
    }
    // As with other refused posts the insert stays open; Cancel drops it, and A remains the only
    // row.
    QCOMPARE(f.tb.GetState(), DataSet::InsertState);
    f.tb.Cancel();
    QCOMPARE(f.rows(), 1);
}

// A calculated field has no column in the file; OnCalcFields fills it from the row's other fields
// whenever they change.
void TestDbTable::calculatedField()
{
    Fixture f;
    // Added before Open, it becomes field 0, ahead of the physical columns.
    f.tb.AddCalcField({QStringLiteral("NameVorname"), FieldType::String, 80});
    int calcs = 0;
    f.tb.OnCalcFields = [&](Table &t) {
        ++calcs;
        const QString n = t.FieldByName(QStringLiteral("Name")).AsString();
        const QString v = t.FieldByName(QStringLiteral("Vorname")).AsString();
        // An empty Vorname gives the Name alone, otherwise "Name, Vorname", here Meier, Anna.
        t.FieldByName(QStringLiteral("NameVorname"))
            .SetAsString(v.isEmpty() ? n : n + QStringLiteral(", ") + v);
    };
    f.tb.Open();
    QCOMPARE(f.tb.Fields(0).FieldName(), QStringLiteral("NameVorname"));
    QVERIFY(f.tb.Fields(0).Calculated());
    f.add(QStringLiteral("Meier"), QStringLiteral("Anna"));
    QCOMPARE(f.tb.FieldByName(QStringLiteral("NameVorname")).AsString(),
             QStringLiteral("Meier, Anna"));
    f.tb.Edit();
    // Setting Vorname in the edit buffer runs OnCalcFields again at once, giving Meier.
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QString());
    QCOMPARE(f.tb.FieldByName(QStringLiteral("NameVorname")).AsString(), QStringLiteral("Meier"));
    // Outside OnCalcFields the calculated field refuses a value.
    QVERIFY_THROWS_EXCEPTION(
        Error, f.tb.FieldByName(QStringLiteral("NameVorname")).SetAsString(QStringLiteral("x")));
    f.tb.Cancel();
    // After Cancel the stored row is read by position: row 0, column 0 is the calculated field,
    // back to Meier, Anna.
    QCOMPARE(f.tb.valueAt(0, 0).toString(), QStringLiteral("Meier, Anna"));
    // At least the calculation after the add and the one after the change to Vorname.
    QVERIFY(calcs >= 2);
}

// Moving away from a row in edit state posts the edit first.
void TestDbTable::navigationPostsPendingEdit()
{
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("A"));
    f.add(QStringLiteral("B"));
    f.tb.First();
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("neu"));
    // Next posts Vorname neu for A before moving to B.
    f.tb.Next();
    QCOMPARE(f.tb.GetState(), DataSet::Browse);
    QCOMPARE(
        f.conn.scalar(QStringLiteral("SELECT Vorname FROM personen WHERE Name='A'")).toString(),
        QStringLiteral("neu"));
    // an insert nobody filled in is dropped
    f.tb.Append();
    // Posting this insert would fail on the required Name; First moves on without storing it,
    // leaving 2 rows in the file.
    f.tb.First();
    QCOMPARE(f.rows(), 2);
}

// Closing the connection closes its open tables and runs their BeforeClose before that.
void TestDbTable::beforeCloseRunsOnConnectionClose()
{
    Fixture f;
    // CheckBrowseMode posts a pending edit, so closing saves it.
    f.tb.BeforeClose = [](Table &t) { t.CheckBrowseMode(); };
    f.tb.Open();
    f.add(QStringLiteral("A"));
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("gesichert"));
    const QString path = f.conn.path();
    // The edit is still pending when the connection closes.
    f.conn.close();
    QVERIFY(!f.tb.Active());
    // A second connection on the same file shows the saved value.
    Connection c2;
    c2.open(path);
    QCOMPARE(c2.scalar(QStringLiteral("SELECT Vorname FROM personen")).toString(),
             QStringLiteral("gesichert"));
}

// A TableModel over the table follows inserts, edits, filters and bulk changes.
void TestDbTable::modelFollowsChanges()
{
    Fixture f;
    f.tb.Open();
    f.tb.SetIndexName(QStringLiteral("ixName"));
    TableModel model(&f.tb);
    // Three columns: Name, Vorname and the Boolean M.
    model.setColumns({QStringLiteral("Name"), QStringLiteral("Vorname"), QStringLiteral("M")});
    // QAbstractItemModelTester checks the model's signals and indexes against the item model rules
    // and reports any breach as a Qt Test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Inserted as D, B, F; ixName shows them as B, D, F.
    for (const char *n : {"D", "B", "F"})
        f.add(QString::fromLatin1(n));
    // One rowsInserted for each add.
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("B"));
    QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("F"));
    // A Boolean column answers CheckStateRole, and M false is Unchecked.
    QCOMPARE(model.data(model.index(0, 2), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // First is B; renamed to G it moves to the end, giving D, F, G.
    f.tb.First();
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("G"));
    f.tb.Post();
    QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("G"));
    f.tb.SetFilter(QStringLiteral("Name <> 'D'"));
    f.tb.SetFiltered(true);
    // The filter hides D, and F and G remain.
    QCOMPARE(model.rowCount(), 2);
    // Between DisableControls and EnableControls the filter is switched off and D, first again, is
    // deleted; after EnableControls the model shows F and G.
    f.tb.DisableControls();
    f.tb.SetFiltered(false);
    f.tb.First();
    f.tb.Delete();
    f.tb.EnableControls();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("F"));
}

// A Transaction that leaves its scope without a commit call rolls back, and the table re-reads
// what stays in the file.
void TestDbTable::rollbackRereads()
{
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("A"));
    {
        Transaction tr(f.conn);
        f.add(QStringLiteral("B"));
        f.add(QStringLiteral("C"));
        // Inside the transaction the table shows the uncommitted rows.
        QCOMPARE(f.tb.RecordCount(), 3);
    }
    // After the rollback only A remains.
    QCOMPARE(f.tb.RecordCount(), 1);
    QCOMPARE(f.names(), QStringList{QStringLiteral("A")});
}

// Statements run through a Query on the same connection are seen by the table without a Refresh.
void TestDbTable::statementOnTableRereadsOrder()
{
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("A"));
    f.add(QStringLiteral("B"));
    f.add(QStringLiteral("C"));
    // The cursor is put on B.
    f.tb.Locate(QStringLiteral("Name"), QStringLiteral("B"));
    // renumbering through a statement moves every row id
    Query q(&f.conn);
    q.setSQL(QStringLiteral("UPDATE personen SET Startnummer = Startnummer + 100"));
    q.ExecSQL();
    // Still 3 rows, and the cursor stays on B, now numbered 102.
    QCOMPARE(f.tb.RecordCount(), 3);
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("B"));
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Startnummer")).AsInteger(), 102);
    q.setSQL(QStringLiteral("DELETE FROM personen WHERE Name = 'A'"));
    q.ExecSQL();
    // A deletion through SQL shows up in the order as well.
    QCOMPARE(f.names(), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
}

// A table that cannot save its pending row refuses to close, but closing the connection still goes
// through.
void TestDbTable::failingBeforeCloseStillClosesConnection()
{
    Fixture f;
    f.tb.BeforeClose = [](Table &t) { t.CheckBrowseMode(); };
    f.tb.Open();
    f.tb.Append();
    // Without a Name the pending insert cannot be posted.
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("ohne Namen"));
    // the table alone stays open when its pending row cannot be saved
    QVERIFY_THROWS_EXCEPTION(Error, f.tb.Close());
    // Close threw from BeforeClose, and the table is still active.
    QVERIFY(f.tb.Active());
    // the connection closes all the same and reports the error
    QVERIFY_THROWS_EXCEPTION(Error, f.conn.close());
    QVERIFY(!f.conn.isOpen());
    QVERIFY(!f.tb.Active());
    // Reopening the connection does not reopen the table; it needs its own Open.
    f.conn.open(f.dir.filePath(QStringLiteral("wettkampfdaten.dat")));
    // The handler is removed, so the reopened table closes without it.
    f.tb.BeforeClose = nullptr;
    f.tb.Open();
    // The unsaved insert never reached the file.
    QCOMPARE(f.tb.RecordCount(), 0);
}

void TestDbTable::manyPostsKeepSqlOrder_data()
{
    QTest::addColumn<bool>("controlsDisabled");
    QTest::newRow("watched") << false;
    QTest::newRow("bulk, controls disabled") << true;
}

void TestDbTable::manyPostsKeepSqlOrder()
{
    // rows placed one by one after each post end up exactly where a fresh read puts them, both
    // while a model watches each move and in a bulk run that nobody watches
    QFETCH(bool, controlsDisabled);
    Fixture f;
    f.tb.Open();
    f.tb.SetIndexName(QStringLiteral("ixRiege"));
    if (controlsDisabled)
        f.tb.DisableControls();
    const QStringList names = {
        QStringLiteral("Müller"), QStringLiteral("Muller"), QStringLiteral("Mueller"),
        QStringLiteral("Ärzte"),  QStringLiteral("Arzt"),   QStringLiteral("adler"),
        QStringLiteral("Adler"),  QStringLiteral("Zorn"),   QStringLiteral("Öhler"),
        QStringLiteral("Ohler"),  QStringLiteral("Berg")};
    // 300 inserts. 7 and 11 share no factor, so (i * 7) % 11 walks through all 11 names, including
    // the variants in case and umlaut.
    for (int i = 0; i < 300; ++i) {
        f.tb.Append();
        f.tb.FieldByName(QStringLiteral("Name")).SetAsString(names[(i * 7) % names.size()]);
        // Every third row leaves Vorname empty and every fourth leaves Riege empty, so the index
        // meets empty values among filled ones.
        if (i % 3)
            f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(names[(i * 5) % names.size()]);
        if (i % 4)
            f.tb.FieldByName(QStringLiteral("Riege")).SetAsString(QStringLiteral("R%1").arg(i % 5));
        f.tb.Post();
    }
    // edits move rows as well, towards the end and towards the start; the edited row stays the
    // current one
    f.tb.First();
    for (int i = 0; i < 100; ++i) {
        // RecNo counts from 1; the steps of 37 spread the edits over the 300 rows.
        f.tb.SetRecNo(1 + (i * 37) % f.tb.RecordCount());
        const qint64 edited = f.tb.currentRowId();
        f.tb.Edit();
        f.tb.FieldByName(QStringLiteral("Riege"))
            .SetAsString(QStringLiteral("%1%2").arg(i % 2 ? u'S' : u'A').arg(i % 3));
        f.tb.Post();
        // The current row keeps its row id after the move, and that id sits at RecNo - 1 in the
        // row order, because rowIdAt counts from 0.
        QCOMPARE(f.tb.currentRowId(), edited);
        QCOMPARE(f.tb.rowIdAt(f.tb.RecNo() - 1), edited);
    }
    // a statement changes the order of rows probed before (rows not read whole since the
    // re-read); rows placed afterwards see that
    auto appendSome = [&](int from, int count) {
        for (int i = from; i < from + count; ++i) {
            f.tb.Append();
            f.tb.FieldByName(QStringLiteral("Name")).SetAsString(names[(i * 3) % names.size()]);
            f.tb.FieldByName(QStringLiteral("Riege"))
                .SetAsString(QStringLiteral("%1%2").arg(i % 2 ? u'Q' : u'R').arg(i % 4));
            f.tb.Post();
        }
    };
    // A re-read, so the rows that follow are placed against a freshly read order.
    f.tb.Refresh();
    appendSome(0, 20);
    Query q(&f.conn);
    // Prefixes Q to the Riege of every row with an even row id, which changes where those rows
    // sort in ixRiege.
    q.setSQL(
        QStringLiteral("UPDATE personen SET Riege = 'Q' || IFNULL(Riege, '') WHERE rowid % 2 = 0"));
    q.ExecSQL();
    appendSome(20, 60);
    if (controlsDisabled)
        f.tb.EnableControls();
    // The order as built by placing rows one at a time.
    QVector<qint64> placed;
    for (int i = 0; i < f.tb.RecordCount(); ++i)
        placed << f.tb.rowIdAt(i);
    f.tb.Refresh();
    QVector<qint64> fresh;
    for (int i = 0; i < f.tb.RecordCount(); ++i)
        fresh << f.tb.rowIdAt(i);
    // A fresh read must give the same row ids in the same order.
    QCOMPARE(placed, fresh);
}

// RowOrder is checked, step by step, against a QVector holding the same ids.
void TestDbTable::rowOrderAsAPlainList()
{
    // The pieces of a long row order split, empty and shift their starts; every reading must
    // stay that of one plain list doing the same, also after a walk over piece bounds.
    RowOrder order;
    QVector<qint64> plain;
    // 2100 ids, the multiples of 3 from 0 to 6297.
    for (qint64 i = 0; i < 2100; ++i)
        plain << i * 3;
    order.assign(plain);
    quint32 seed = 12345;
    // A linear congruential generator with a fixed seed, so every run takes the same steps. The
    // shift drops the low bits, which repeat with a short period in such a generator.
    auto next = [&seed](int bound) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % quint32(bound));
    };
    // New ids start above every initial id and count up with each use, so all ids stay distinct
    // and indexOf has exactly one right answer.
    qint64 fresh = 1000000;
    auto same = [&] {
        QCOMPARE(order.size(), int(plain.size()));
        for (int i = 0; i < plain.size(); ++i)
            QCOMPARE(order[i], plain[i]);
    };
    for (int step = 0; step < 20000; ++step) {
        const int n = int(plain.size());
        // In the first half next(6) picks an insert for 0 to 2, then a move, a set or a remove, so
        // the list grows. In the second half 2 + next(5) gives 2 to 6: one insert, a move, a set
        // and two removes (5 and 6 fall to default), so it shrinks.
        switch (step < 10000 ? next(6) : 2 + next(5)) {
        case 0:
        case 1:
        case 2: { // inserts, at the end too; the first half grows the list past several splits
            // There are n + 1 positions, so position n appends at the end.
            const int p = next(n + 1);
            order.insert(p, fresh);
            plain.insert(p, fresh++);
            break;
        }
        case 3: {
            const int from = next(n), to = next(n);
            // QVector::move on the plain list is the reference for RowOrder::move.
            order.move(from, to);
            plain.move(from, to);
            break;
        }
        case 4: {
            const int p = next(n);
            // set replaces the id at a position, so the old id must no longer be found.
            order.set(p, fresh);
            plain[p] = fresh++;
            break;
        }
        default: { // removes; the second half takes the list back down
            const int p = next(n);
            order.remove(p);
            plain.remove(p);
            break;
        }
        }
        // A full comparison every 2500 steps; each step still checks one random position through
        // indexOf.
        if (step % 2500 == 0)
            same();
        const int probe = next(int(plain.size()));
        QCOMPARE(order.indexOf(plain[probe]), probe);
    }
    same();
    // An id that was never stored is not found and gives -1.
    QCOMPARE(order.indexOf(-1), -1);
    // read afresh: positions are first found by a scan, then through the ids' pieces
    order.assign(plain);
    // Checks every seventh position.
    for (int i = 0; i < plain.size(); i += 7)
        QCOMPARE(order.indexOf(plain[i]), i);
    QCOMPARE(order.indexOf(-1), -1);
    // emptied completely and filled again from nothing
    while (!plain.isEmpty()) {
        order.remove(0);
        plain.remove(0);
    }
    QVERIFY(order.isEmpty());
    // Starting from empty: 7 at 0, 9 at 1, then 8 between them.
    order.insert(0, 7);
    order.insert(1, 9);
    order.insert(1, 8);
    QCOMPARE(order.size(), 3);
    QCOMPARE(order[0], 7);
    QCOMPARE(order[1], 8);
    QCOMPARE(order[2], 9);
}

// An edit writes every column changed in the buffer, including columns set by BeforePost, and
// leaves the other columns alone.
void TestDbTable::editWritesEveryChangedColumn()
{
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("Adler"), QStringLiteral("Anna"), QStringLiteral("R1"), 11);
    f.add(QStringLiteral("Berg"), QStringLiteral("Bert"), QStringLiteral("R2"), 12);
    f.add(QStringLiteral("Zorn"), QStringLiteral("Zoe"), QStringLiteral("R3"), 13);
    // Switched to ixName after the adds, the order is Adler, Berg, Zorn.
    f.tb.SetIndexName(QStringLiteral("ixName"));
    int before = 0, after = 0;
    f.tb.BeforePost = [&before](Table &t) {
        ++before;
        // a rule that writes a column the caller did not touch, and one that sets a value again
        t.FieldByName(QStringLiteral("Versuche")).SetAsInteger(before);
        // Sets Alter to the value it already holds.
        t.FieldByName(QStringLiteral("Alter"))
            .SetAsInteger(t.FieldByName(QStringLiteral("Alter")).AsInteger());
    };
    // AfterPost counts the posts that went through.
    f.tb.AfterPost = [&after](Table &) { ++after; };
    // rowsChanged reports a row changed in its place; rowsInserted reports a row that moved to a
    // new place.
    QSignalSpy changed(&f.tb, &Table::rowsChanged);
    QSignalSpy moved(&f.tb, &Table::rowsInserted);

    // Row after row with different sets of columns, then the first set again: every value
    // lands in its own column.
    f.tb.First();
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("Weite")).SetAsFloat(4.25);
    // Clear empties Riege, which is stored as NULL.
    f.tb.FieldByName(QStringLiteral("Riege")).Clear();
    f.tb.Post();
    // No change to the order, so the row stays first.
    QCOMPARE(f.tb.RecNo(), 1);
    f.tb.Next();
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Berta"));
    f.tb.FieldByName(QStringLiteral("Weite")).SetAsFloat(3.5);
    f.tb.FieldByName(QStringLiteral("Weite")).SetAsFloat(3.75); // set twice, written once
    f.tb.Post();
    QCOMPARE(f.tb.RecNo(), 2);
    f.tb.Next();
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("Weite")).SetAsFloat(5.5);
    f.tb.FieldByName(QStringLiteral("Riege")).Clear();
    f.tb.Post();
    QCOMPARE(f.tb.RecNo(), 3);

    QCOMPARE(before, 3);
    QCOMPARE(after, 3);
    // No edit changed a row's place, not even Berta, although Vorname is part of ixName; each edit
    // gave one rowsChanged.
    QCOMPARE(moved.count(), 0);
    QCOMPARE(changed.count(), 3);
    // printf joins the columns with |, and ifnull writes NULL as the text NULL.
    auto row = [&f](const char *name) {
        return f.conn
            .scalar(QStringLiteral(
                        "SELECT printf('%s|%s|%d|%d|%s', Vorname, ifnull(Riege,'NULL'), "
                        "\"Alter\", Versuche, ifnull(Weite,'NULL')) FROM personen WHERE Name=?"),
                    {QString::fromLatin1(name)})
            .toString();
    };
    // Adler: Riege NULL, Weite 4.25, Versuche 1 from the first post, and Alter 11 kept by the
    // rewrite.
    QCOMPARE(row("Adler"), QStringLiteral("Anna|NULL|11|1|4.25"));
    // Berg gets the last of its two Weite values, and its Riege is kept.
    QCOMPARE(row("Berg"), QStringLiteral("Berta|R2|12|2|3.75"));
    QCOMPARE(row("Zorn"), QStringLiteral("Zoe|NULL|13|3|5.5"));
    // the cursor shows what was stored
    f.tb.First();
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Weite")).AsFloat(), 4.25);
    QVERIFY(f.tb.FieldByName(QStringLiteral("Riege")).IsNull());
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Versuche")).AsInteger(), 1);

    // Changing an ordering column still moves the row.
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Mahler"));
    f.tb.Post();
    // Renaming Adler to Mahler moves the row between Berg and Zorn; this is reported as one
    // rowsInserted, and the row stays current at 2.
    QCOMPARE(moved.count(), 1);
    QCOMPARE(f.tb.RecNo(), 2);
    QCOMPARE(f.names(), (QStringList{QStringLiteral("Berg"), QStringLiteral("Mahler"),
                                     QStringLiteral("Zorn")}));
}

// Each Edit fills its buffer from the current row, and Cancel throws the buffer away.
void TestDbTable::editBufferStartsFromItsOwnRow()
{
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("Adler"), QStringLiteral("Anna"), QStringLiteral("R1"), 11);
    f.add(QStringLiteral("Berg"), QStringLiteral("Bert"), QStringLiteral("R2"), 12);
    f.tb.First();
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Xaver"));
    f.tb.FieldByName(QStringLiteral("Alter")).SetAsInteger(50);
    // Cancel drops Xaver and 50.
    f.tb.Cancel();
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Vorname")).AsString(), QStringLiteral("Anna"));
    f.tb.Next();
    f.tb.Edit();
    // nothing of the cancelled edit shows in the next one
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Vorname")).AsString(), QStringLiteral("Bert"));
    // Alter is Berg's own 12, not the 50 of the cancelled edit.
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Alter")).AsInteger(), 12);
    f.tb.FieldByName(QStringLiteral("Riege")).SetAsString(QStringLiteral("R9"));
    f.tb.Post();
    // Berg changed in Riege only.
    QCOMPARE(f.conn
                 .scalar(QStringLiteral(
                     "SELECT Vorname || \"Alter\" || Riege FROM personen WHERE Name='Berg'"))
                 .toString(),
             QStringLiteral("Bert12R9"));
    // Adler's row in the file is untouched by the cancelled edit.
    QCOMPARE(f.conn
                 .scalar(QStringLiteral(
                     "SELECT Vorname || \"Alter\" || Riege FROM personen WHERE Name='Adler'"))
                 .toString(),
             QStringLiteral("Anna11R1"));
    // a post without a change writes nothing and keeps the row where it is
    f.tb.First();
    f.tb.Edit();
    // Sets Vorname to the value it already holds.
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Anna"));
    f.tb.Post();
    QCOMPARE(f.tb.RecNo(), 1);
    QCOMPARE(f.tb.FieldByName(QStringLiteral("Vorname")).AsString(), QStringLiteral("Anna"));
}

// Each row writes, past the cursor with SQL, a value that the field rules would refuse.
void TestDbTable::editRefusesStoredValueOutOfRange_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("message");
    QTest::newRow("word")
        << "UPDATE personen SET \"Alter\"=70000"
        << "70000 ist kein gültiger Wert für das Feld 'Alter'. Erlaubt ist der Bereich 0 bis 65535.";
    // Stored as text; the check converts it to the number 40000.
    QTest::newRow("smallint as text")
        << "UPDATE personen SET Versuche='40000'"
        << "40000 ist kein gültiger Wert für das Feld 'Versuche'. Erlaubt ist der Bereich -32768 bis 32767.";
    // An empty text counts as no value for the required Name.
    QTest::newRow("required, empty text") << "UPDATE personen SET Name=''"
                                          << "Feld 'Name' muss einen Wert haben.";
}

void TestDbTable::editRefusesStoredValueOutOfRange()
{
    // A value that came into the file some other way is checked on the next post of its row,
    // also when the edit changed other columns only.
    QFETCH(QString, sql);
    QFETCH(QString, message);
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("Meier"), QStringLiteral("Max"));
    // The bad value enters the file directly, and Refresh makes the cursor read it.
    f.conn.exec(sql);
    f.tb.Refresh();
    f.tb.First();
    f.tb.Edit();
    // Only Vorname changes, yet the check on Post still covers the stored value.
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Moritz"));
    try {
        f.tb.Post();
        QFAIL("post accepted");
    } catch (const Error &e) {
        QCOMPARE(e.message(), message);
    }
    // The edit stays open; Cancel then leaves the file as it was, with Vorname Max.
    QCOMPARE(f.tb.GetState(), DataSet::EditState);
    f.tb.Cancel();
    QCOMPARE(f.conn.scalar(QStringLiteral("SELECT Vorname FROM personen")).toString(),
             QStringLiteral("Max"));
}

void TestDbTable::postedRowReadsAsStored_data()
{
    // column name -> new value (invalid = empty); the other columns keep what they hold
    QTest::addColumn<QVariantMap>("changes");
    // M is set true before, so false is a change to the first column.
    QTest::newRow("first column") << QVariantMap{{"M", false}};
    QTest::newRow("last column, longer") << QVariantMap{{"Riege", "R12345"}};
    // An invalid value empties the column.
    QTest::newRow("last column emptied") << QVariantMap{{"Riege", QVariant()}};
    QTest::newRow("adjacent, text shorter") << QVariantMap{{"Name", "Ei"}, {"Vorname", "B"}};
    // Versuche is empty and Weite is set before; here the two swap.
    QTest::newRow("empty to number and back")
        << QVariantMap{{"Versuche", 3}, {"Weite", QVariant()}};
    // Alter 65535 is the top of the Word range and is still accepted.
    QTest::newRow("scattered") << QVariantMap{
        {"M", false}, {"Alter", 65535}, {"Zeit", 0.25}, {"Riege", "X"}};
}

// After a save the cursor shows the row exactly as a fresh read of the file does, whichever
// columns the save wrote.
void TestDbTable::postedRowReadsAsStored()
{
    QFETCH(QVariantMap, changes);
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("Adler"), QStringLiteral("Anna"), QStringLiteral("R1"), 11);
    f.add(QStringLiteral("Berg"), QStringLiteral("Bert"), QStringLiteral("R2"), 12);
    // A first edit gives the row a mix: M true, Versuche empty, Weite 4.25, Zeit 0.5, Datum 45000.
    // Each row's changes start from there.
    f.tb.First();
    f.tb.Edit();
    f.tb.FieldByName(QStringLiteral("M")).SetAsBoolean(true);
    f.tb.FieldByName(QStringLiteral("Versuche")).Clear();
    f.tb.FieldByName(QStringLiteral("Weite")).SetAsFloat(4.25);
    f.tb.FieldByName(QStringLiteral("Zeit")).SetAsFloat(0.5);
    f.tb.FieldByName(QStringLiteral("Datum")).SetAsFloat(45000);
    f.tb.Post();
    f.tb.Edit();
    // QVariantMap iterates in key order, so the changes are set in alphabetical order of column
    // name.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        f.tb.FieldByName(it.key()).SetValue(it.value());
    f.tb.Post();
    // A second table opened on the same file reads the row afresh, found by its Startnummer.
    Table fresh;
    fresh.setConnection(&f.conn);
    fresh.setTableName(QStringLiteral("personen"));
    fresh.Open();
    QVERIFY(fresh.Locate(QStringLiteral("Startnummer"),
                         f.tb.FieldByName(QStringLiteral("Startnummer")).Value()));
    // Every field, taken by position, must match the fresh read.
    for (int i = 0; i < f.tb.FieldCount(); ++i)
        QCOMPARE(f.tb.Fields(i).Value(), fresh.Fields(i).Value());
    // An invalid value reads back as empty, and any other value as not empty.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        QCOMPARE(f.tb.FieldByName(it.key()).IsNull(), !it.value().isValid());
}

void TestDbTable::nullAndBooleanAsTheValueReads_data()
{
    // a value of any storage class in a column of any type, put there by another program
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    // Eleven stored values: NULL, integers, reals, texts and a blob.
    const QStringList stored{"NULL", "0",   "1",    "7",   "2.5",  "0.0",
                             "''",   "'0'", "'ja'", "'T'", "x'01'"};
    // 5 columns times 11 values, less M = NULL, make 54 rows, named like "Alter = 7".
    for (const char *column : {"M", "Alter", "Weite", "Datum", "Riege"})
        for (const QString &v : stored)
            if (!(v == u"NULL" && qstrcmp(column, "M") == 0)) // booleans are declared NOT NULL
                QTest::newRow(qPrintable(QStringLiteral("%1 = %2").arg(QLatin1String(column), v)))
                    << QString::fromLatin1(column) << v;
}

// The cursor tells empty and true from the row as it holds it; the answer is the one the
// field's value gives (the data set's general reading, which builds the value).
void TestDbTable::nullAndBooleanAsTheValueReads()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    Fixture f;
    f.tb.Open();
    f.add(QStringLiteral("Adler"));
    // The value goes in raw through SQL, with no field rule checking it.
    f.conn.exec(QStringLiteral("UPDATE personen SET \"%1\"=%2").arg(column, stored));
    f.tb.Refresh();
    f.tb.First();
    const Field &field = f.tb.FieldByName(column);
    const int i = field.Index();
    // The qualified calls run DataSet's own fieldIsNull and fieldAsBoolean, not versions that
    // Table might override.
    const bool isNull = f.tb.DataSet::fieldIsNull(i);
    const bool isTrue = f.tb.DataSet::fieldAsBoolean(i);
    // Empty means that Value gives an invalid or a null QVariant.
    QCOMPARE(isNull, !field.Value().isValid() || field.Value().isNull());
    QCOMPARE(field.IsNull(), isNull);
    QCOMPARE(field.AsBoolean(), isTrue);
    // the same from the edit buffer, for a column as read and for one set
    f.tb.Edit();
    // In the edit buffer a column that was not touched must read the same.
    QCOMPARE(field.IsNull(), isNull);
    QCOMPARE(field.AsBoolean(), isTrue);
    // A column set in the buffer: Anna is not empty and reads false.
    f.tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Anna"));
    QVERIFY(!f.tb.FieldByName(QStringLiteral("Vorname")).IsNull());
    QVERIFY(f.tb.FieldByName(QStringLiteral("Vorname")).AsBoolean() == false);
    f.tb.Cancel();
}

void TestDbTable::packedValueAsConverted_data()
{
    QTest::addColumn<int>("type");
    // Walks the FieldType values from Boolean to Blob by number, one row per type, named by
    // fieldTypeName.
    for (int t = int(FieldType::Boolean); t <= int(FieldType::Blob); ++t)
        QTest::newRow(qPrintable(fieldTypeName(FieldType(t)))) << t;
}

// A field reads a packed column as the general conversion of the stored value gives it, for a
// value of every storage class, whichever short way the reading takes.
void TestDbTable::packedValueAsConverted()
{
    QFETCH(int, type);
    Fixture f;
    // One row with a value of each storage class: NULL, integers, reals, texts (one non-ASCII, one
    // empty) and blobs, one of them empty.
    Statement st(
        f.conn,
        QStringLiteral("SELECT NULL, 0, 1, -7, 2.5, 0.0, '', '0', 'ja', 'Größe', x'01', x''"));
    QVERIFY(st.step());
    RowCodec codec;
    // Every column gets the type under test, size 10, not required.
    codec.setColumns(QVector<FieldDef>(st.columnCount(),
                                       FieldDef{QStringLiteral("c"), FieldType(type), 10, false}));
    // Packs the current row into bytes.
    const QByteArray packed = codec.read(st, 0);
    for (int c = 0; c < st.columnCount(); ++c) {
        // The packed reading must equal the general conversion in type, in nullness and in value.
        const QVariant got = codec.value(packed, c);
        const QVariant want = RowCodec::convert(st.value(c), FieldType(type));
        QCOMPARE(got.typeId(), want.typeId());
        QCOMPARE(got.isNull(), want.isNull());
        QCOMPARE(got, want);
    }
    st.reset();
}

PISTO_TEST_MAIN(TestDbTable)
#include "test_dbtable.moc"
