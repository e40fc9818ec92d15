// The participant table: columns in physical order with their types, indexes, metadata,
// creation that leaves an existing table alone, NameVorname and the discipline-column codes.

#include "competition/vlWettkampf.h"
#include "platform/db/Table.h"
#include "storage/Wettkampfdaten.h"
#include "support/TestMain.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace db;

namespace {

// A new competition table in a temporary folder, the connection to it and a cursor on it, not
// yet open (a test sets its index or calculated fields first).
struct NewTable {
    // Declared first, so it is built before the connection and destroyed after it and the cursor,
    // which is after they let go of the file inside the folder.
    QTemporaryDir dir;
    Connection c;
    // Built in the constructor body only once the connection is open; being declared after c, it
    // is destroyed before the Connection it points to.
    std::unique_ptr<Table> t;
    NewTable()
    {
        // The table is created from the folder path alone; the test then opens the file named
        // wettkampfdaten.dat inside that folder.
        CreateCompetitionTable(dir.path());
        c.open(dir.filePath(QStringLiteral("wettkampfdaten.dat")));
        t = std::make_unique<Table>(&c);
        t->setTableName(QStringLiteral("wettkampfdaten"));
    }
};

} // namespace

class TestWettkampfdaten : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnCountAndPositions_data();
    void columnCountAndPositions();
    void columnsAsStoredInFile();
    void indexesAndMeta();
    void createLeavesExistingTable();
    void firstStartNumberIsOne();
    void nameVorname_data();
    void nameVorname();
    void codeFromColumn_data();
    void codeFromColumn();
    void notADisciplineColumn_data();
    void notADisciplineColumn();
    void fiveColumnsOfOneCode();
    void resultTypeMatchesCatalogue();
    void germanOrderThroughIxName();
};

// The rows pin the layout at its seams: value/points pairs from 53 to 146 (53+2k for the k-th
// discipline), entered flags 147 to 193, status 194 to 240, then 241 to 256 for four more
// disciplines laid out four columns each, and attempts 257 to 307. Hoch sits at k=26 and 12minLauf
// at k=45 in the pairs, yet the flags put D12minLauf_M (147+26) before DHoch_M, so the blocks do
// not share one order.
void TestWettkampfdaten::columnCountAndPositions_data()
{
    QTest::addColumn<int>("position"); // 1-based
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::newRow("1") << 1 << "M" << int(FieldType::Boolean) << 0;
    QTest::newRow("2") << 2 << "Startnummer" << int(FieldType::AutoInc) << 0;
    QTest::newRow("18") << 18 << "Name" << int(FieldType::String) << 40;
    QTest::newRow("30") << 30 << "Alter" << int(FieldType::Word) << 0;
    QTest::newRow("40") << 40 << "SUMPunkte" << int(FieldType::Integer) << 0;
    QTest::newRow("52") << 52 << "N6Name" << int(FieldType::String) << 80;
    QTest::newRow("53") << 53 << "D50m_W" << int(FieldType::Time) << 0;
    QTest::newRow("54") << 54 << "D50m_P" << int(FieldType::Word) << 0;
    QTest::newRow("hoch W") << 53 + 2 * 26 << "DHoch_W" << int(FieldType::Float) << 0;
    QTest::newRow("2000mHi W") << 53 + 2 * 24 << "D2000mHi_W" << int(FieldType::Time) << 0;
    QTest::newRow("12min W") << 53 + 2 * 45 << "D12minLauf_W" << int(FieldType::Float) << 0;
    QTest::newRow("146") << 146 << "DCross_P" << int(FieldType::Word) << 0;
    QTest::newRow("147") << 147 << "D50m_M" << int(FieldType::Boolean) << 0;
    QTest::newRow("173") << 173 << "D12minLauf_M" << int(FieldType::Boolean) << 0;
    QTest::newRow("174") << 174 << "DHoch_M" << int(FieldType::Boolean) << 0;
    QTest::newRow("193") << 193 << "DCross_M" << int(FieldType::Boolean) << 0;
    QTest::newRow("194") << 194 << "D50m_S" << int(FieldType::Word) << 0;
    QTest::newRow("240") << 240 << "DCross_S" << int(FieldType::Word) << 0;
    QTest::newRow("241") << 241 << "D30m_W" << int(FieldType::Time) << 0;
    QTest::newRow("245") << 245 << "DMedBall_W" << int(FieldType::Float) << 0;
    QTest::newRow("256") << 256 << "DKlettern_S" << int(FieldType::Word) << 0;
    QTest::newRow("257") << 257 << "D50m_V" << int(FieldType::Smallint) << 0;
    QTest::newRow("307") << 307 << "DKlettern_V" << int(FieldType::Smallint) << 0;
}

void TestWettkampfdaten::columnCountAndPositions()
{
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, size);
    const auto &cols = WettkampfdatenColumns();
    // Checked on every row, so each data row also guards the total of 307 columns.
    QCOMPARE(cols.size(), 307);
    QCOMPARE(cols[position - 1].name, name);
    QCOMPARE(int(cols[position - 1].type), type);
    QCOMPARE(cols[position - 1].size, size);
    // Because this runs on every row, it asserts that Name is required and that none of the other
    // sampled columns are.
    QCOMPARE(cols[position - 1].required, name == u"Name");
}

// Reads the schema back from the written file rather than the definition list, so a column created
// with another type, size or required flag fails here.
void TestWettkampfdaten::columnsAsStoredInFile()
{
    QTemporaryDir dir;
    CreateCompetitionTable(dir.path());
    Connection c;
    c.open(dir.filePath(QStringLiteral("wettkampfdaten.dat")));
    const QVector<FieldDef> stored = c.columns(QStringLiteral("wettkampfdaten"));
    const auto &want = WettkampfdatenColumns();
    QCOMPARE(stored.size(), 307);
    for (int i = 0; i < 307; ++i) {
        QCOMPARE(stored[i].name, want[i].name);
        QCOMPARE(int(stored[i].type), int(want[i].type));
        QCOMPARE(stored[i].size, want[i].size);
        QCOMPARE(stored[i].required, want[i].required);
    }
    // a table scan over the entered flags meets the 300 m column and finds it false
    c.exec(QStringLiteral("INSERT INTO wettkampfdaten (Name) VALUES ('X')"));
    QCOMPARE(c.scalar(QStringLiteral("SELECT D300m_M FROM wettkampfdaten")).toInt(), 0);
}

void TestWettkampfdaten::indexesAndMeta()
{
    NewTable fresh;
    Connection &c = fresh.c;
    Table &t = *fresh.t;
    t.Open();
    // The cursor's list leaves out the primary key, which Connection::indexes lists first; so
    // ix[0] is the Startnummer key, ix[1] is ixName and ix[2] is ixVerein.
    QCOMPARE(t.IndexNames(),
             (QStringList{QStringLiteral("ixName"), QStringLiteral("ixVerein"),
                          QStringLiteral("ixRiege"), QStringLiteral("ixWettkampfklasse"),
                          QStringLiteral("ixAltersgruppe")}));
    const QVector<IndexInfo> ix = c.indexes(QStringLiteral("wettkampfdaten"));
    QCOMPARE(ix[0].columns.size(), 1);
    QCOMPARE(ix[0].columns[0].name, QStringLiteral("Startnummer"));
    QCOMPARE(ix[2].name, QStringLiteral("ixVerein"));
    QCOMPARE(ix[2].columns.size(), 3);
    // Only the first of the three ixVerein columns has its collation checked.
    QCOMPARE(ix[2].columns[0].collation, QStringLiteral("DE"));
    const TableMeta m = c.tableMeta(QStringLiteral("wettkampfdaten"));
    QCOMPARE(m.description, QStringLiteral("Wettkampfdaten"));
    QCOMPARE(m.locale, 1031);
    QCOMPARE(m.majorVersion, 1);
    QCOMPARE(m.minorVersion, 13);
}

void TestWettkampfdaten::createLeavesExistingTable()
{
    QTemporaryDir dir;
    {
        Connection c;
        c.open(dir.filePath(QStringLiteral("wettkampfdaten.dat")));
        c.exec(QStringLiteral(
            "CREATE TABLE wettkampfdaten (Startnummer INTEGER PRIMARY KEY, Name VARCHAR(20));"
            "INSERT INTO wettkampfdaten VALUES (7, 'Alt');"));
    }
    CreateCompetitionTable(dir.path());
    Connection c;
    c.open(dir.filePath(QStringLiteral("wettkampfdaten.dat")));
    // Still two columns and the old row survives, so creation neither adds the missing columns nor
    // replaces the table.
    QCOMPARE(c.columns(QStringLiteral("wettkampfdaten")).size(), 2);
    QCOMPARE(c.scalar(QStringLiteral("SELECT Name FROM wettkampfdaten WHERE Startnummer = 7"))
                 .toString(),
             QStringLiteral("Alt"));
    // a folder that does not exist is an error for the caller
    QVERIFY_THROWS_EXCEPTION(Error, CreateCompetitionTable(dir.filePath(QStringLiteral("fehlt"))));
}

// Startnummer is the AutoInc column; its value is read from the cursor right after Post, with no
// reopen.
void TestWettkampfdaten::firstStartNumberIsOne()
{
    NewTable fresh;
    Table &t = *fresh.t;
    t.Open();
    t.Append();
    t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Meier"));
    t.Post();
    QCOMPARE(t.FieldByName(QStringLiteral("Startnummer")).AsInteger(), 1);
}

void TestWettkampfdaten::nameVorname_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("vorname");
    QTest::addColumn<QString>("expected");
    // The separator ", " appears only when both parts are non-empty; an empty given name or family
    // name yields the other part alone.
    QTest::newRow("no given name") << "Meier"
                                   << ""
                                   << "Meier";
    QTest::newRow("no family name") << ""
                                    << "Anna"
                                    << "Anna";
    QTest::newRow("both") << "Meier"
                          << "Anna"
                          << "Meier, Anna";
}

void TestWettkampfdaten::nameVorname()
{
    QFETCH(QString, name);
    QFETCH(QString, vorname);
    QFETCH(QString, expected);
    QCOMPARE(NameVorname(name, vorname), expected);
    // the same through the calculated field of a cursor, on the insert buffer
    NewTable fresh;
    Table &t = *fresh.t;
    // The calculated field and its handler are set before Open; the check below shows the field is
    // placed at index 0, ahead of every stored column.
    t.AddCalcField(NameVornameField());
    t.OnCalcFields = CalcNameVorname;
    t.Open();
    QCOMPARE(t.Fields(0).FieldName(), QStringLiteral("NameVorname"));
    t.Append();
    t.FieldByName(QStringLiteral("Name")).SetAsString(name);
    t.FieldByName(QStringLiteral("Vorname")).SetAsString(vorname);
    QCOMPARE(t.FieldByName(QStringLiteral("NameVorname")).AsString(), expected);
}

void TestWettkampfdaten::codeFromColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<DisciplineField>("field");
    QTest::addColumn<QString>("code");
    // Column names follow D + code + _ + a letter that picks the field: M for Selected, W for
    // Value, V for Attempts (P and S are Points and Status). The codes include a non-ASCII letter
    // and leading digits.
    QTest::newRow("hurdles") << "D50mHü_M" << DisciplineField::Selected << "50mHü";
    QTest::newRow("relay") << "D4x100m_W" << DisciplineField::Value << "4x100m";
    QTest::newRow("12min") << "D12minLauf_V" << DisciplineField::Attempts << "12minLauf";
}

void TestWettkampfdaten::codeFromColumn()
{
    QFETCH(QString, column);
    QFETCH(DisciplineField, field);
    QFETCH(QString, code);
    // DisciplineCodeFromColumn takes no field, while DisciplineCodeOf must also match the suffix
    // to the field, and DisciplineColumn rebuilds the name from the code.
    QCOMPARE(DisciplineCodeFromColumn(column), code);
    QCOMPARE(DisciplineCodeOf(column, field), code);
    QCOMPARE(DisciplineColumn(code, field), column);
    QVERIFY(WettkampfdatenDisciplineCodes().contains(code));
}

void TestWettkampfdaten::notADisciplineColumn_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<DisciplineField>("field");
    // DWeit_W is a real column, but its W suffix does not fit Selected, so the result is empty;
    // D_M has the right shape but an empty code.
    QTest::newRow("other kind") << "DWeit_W" << DisciplineField::Selected;
    QTest::newRow("flag ending in M") << "WettkampfklasseM" << DisciplineField::Selected;
    QTest::newRow("no code") << "D_M" << DisciplineField::Selected;
    QTest::newRow("personal column") << "Name" << DisciplineField::Value;
    QTest::newRow("points total") << "SUMPunkte" << DisciplineField::Points;
}

void TestWettkampfdaten::notADisciplineColumn()
{
    QFETCH(QString, column);
    QFETCH(DisciplineField, field);
    QCOMPARE(DisciplineCodeOf(column, field), QString());
}

void TestWettkampfdaten::fiveColumnsOfOneCode()
{
    const DisciplineColumns c(QStringLiteral("Weit"));
    QCOMPARE(QStringList({c.value, c.points, c.selected, c.status, c.attempts}),
             QStringList({"DWeit_W", "DWeit_P", "DWeit_M", "DWeit_S", "DWeit_V"}));
    // Every column the struct and the scan name is one the table has.
    QSet<QString> names;
    for (const db::FieldDef &f : WettkampfdatenColumns())
        names.insert(f.name);
    // Every code crossed with every field, about 51 × 5 names, must exist in the definition list.
    for (const QString &code : WettkampfdatenDisciplineCodes())
        for (DisciplineField field : DisciplineFields)
            QVERIFY2(names.contains(DisciplineColumn(code, field)), qPrintable(code));
}

void TestWettkampfdaten::resultTypeMatchesCatalogue()
{
    // The column type (Time or Float) and the catalogue's measure kind, which picks the points
    // formula and the entry parser, must agree for every discipline that has columns.
    const TVLDisziplinen catalogue;
    int known = 0;
    for (const QString &code : WettkampfdatenDisciplineCodes()) {
        if (!catalogue.Find(code))
            continue;
        ++known;
        QVERIFY2(catalogue.IsTime(code) == IsTimeResultCode(code), qPrintable(code));
    }
    // Codes missing from the catalogue are skipped above; this count covers the other direction,
    // since a catalogue discipline without table columns would leave known below Count.
    QCOMPARE(known, catalogue.Count());
}

void TestWettkampfdaten::germanOrderThroughIxName()
{
    NewTable fresh;
    Table &t = *fresh.t;
    // The index is chosen before Open, so the walk below follows ixName.
    t.SetIndexName(QStringLiteral("ixName"));
    t.Open();
    // Inserted out of order; a comparison by code unit would put Ä (U+00C4) after B, while the DE
    // collation sorts it between Adler and Berg.
    for (const char *n : {"Berg", "Ärzte", "Adler"}) {
        t.Append();
        t.FieldByName(QStringLiteral("Name")).SetAsString(QString::fromUtf8(n));
        t.Post();
    }
    QStringList seen;
    for (t.First(); !t.Eof(); t.Next())
        seen << t.FieldByName(QStringLiteral("Name")).AsString();
    QCOMPARE(seen, (QStringList{QStringLiteral("Adler"), QStringLiteral("Ärzte"),
                                QStringLiteral("Berg")}));
}

PISTO_TEST_MAIN(TestWettkampfdaten)
#include "test_wettkampfdaten.moc"
