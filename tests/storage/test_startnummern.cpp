// Renumbering of start numbers and the recalculation walk over the real participant table:
// one transaction, temporary numbers that never collide, complete roll-back on a failure.

#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "storage/DataCalc.h"
#include "storage/Wettkampfdaten.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

using namespace db;

// Each test builds its own Fixture, so no table or folder carries over between tests; only the
// competition model is shared, set up once for the class.
class TestStartnummern : public QObject {
    Q_OBJECT

    struct Fixture {
        // Declared first so it is destroyed last: the query, table and connection are gone before
        // the folder holding their file is removed.
        QTemporaryDir dir;
        Connection conn;
        Table tb;
        Query qy;
        Fixture()
        {
            conn.open(dir.filePath(WettkampfdatenFile));
            CreateCompetitionTable(conn);
            tb.setConnection(&conn);
            tb.setTableName(WettkampfdatenTable);
            // The calculated field and its handler are registered before Open; CalcNameVorname
            // fills the field whenever the table calculates a row.
            tb.AddCalcField(NameVornameField());
            tb.OnCalcFields = [](Table &t) { CalcNameVorname(t); };
            tb.Open();
            qy.setConnection(&conn);
        }
        // A startNr of 0 or less leaves Startnummer unset, so the table assigns one on Post.
        // Either way the number read back after Post is returned, and later tests use it for relay
        // references.
        int add(const QString &name, const QString &vorname = QString(), int startNr = 0)
        {
            tb.Append();
            if (startNr > 0)
                tb.FieldByName(QStringLiteral("Startnummer")).SetAsInteger(startNr);
            tb.FieldByName(QStringLiteral("Name")).SetAsString(name);
            tb.FieldByName(QStringLiteral("Vorname")).SetAsString(vorname);
            tb.Post();
            return tb.FieldByName(QStringLiteral("Startnummer")).AsInteger();
        }
        // Reads straight from the file through the separate query, independent of the table's
        // index and cursor. Names are map keys, so of two rows with one name only the last one
        // read is kept.
        QMap<QString, int> numbers()
        {
            QMap<QString, int> m;
            qy.Close();
            qy.setSQL(QStringLiteral("SELECT Name, Startnummer FROM wettkampfdaten"));
            qy.Open();
            for (qy.First(); !qy.Eof(); qy.Next())
                m.insert(qy.FieldByName(QStringLiteral("Name")).AsString(),
                         qy.FieldByName(QStringLiteral("Startnummer")).AsInteger());
            qy.Close();
            return m;
        }
        // The condition is appended as raw SQL after WHERE, so callers pass text such as "I1 IS
        // NOT NULL", or "1=1" to count all rows.
        int count(const QString &where)
        {
            qy.Close();
            qy.setSQL(QStringLiteral("SELECT COUNT(*) AS Anzahl FROM wettkampfdaten WHERE ")
                      + where);
            qy.Open();
            const int n = qy.FieldByName(QStringLiteral("Anzahl")).AsInteger();
            qy.Close();
            return n;
        }
    };

private Q_SLOTS:
    void initTestCase() { InitializeCompetitionModel(); }
    void cleanupTestCase() { FinalizeCompetitionModel(); }

    void temporaryBase_data()
    {
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("base");
        // In the first row the final numbers are 1 to 40 and the old ones reach 250; base 5250
        // lies above both. With 7000 rows from 1 the final numbers end at 7000, and the base 7001
        // sits right above them.
        QTest::newRow("from 1, highest 250") << 250 << 1 << 40 << 5250;
        QTest::newRow("from 1000, highest 250") << 250 << 1000 << 40 << 6000;
        QTest::newRow("more rows than the distance") << 30 << 1 << 7000 << 7001;
        QTest::newRow("large old numbers") << 9000 << 1 << 7000 << 14000;
    }
    void temporaryBase()
    {
        QFETCH(int, last);
        QFETCH(int, first);
        QFETCH(int, rows);
        QFETCH(int, base);
        QCOMPARE(datacalc::TemporaryStartNumberBase(last, first, rows), base);
        // Temporary numbers lie above every old and every final number.
        QVERIFY(base > last);
        // first + rows - 1 is the last final number, so no temporary number can equal a final one
        // while both kinds are being written.
        QVERIFY(base > first + rows - 1);
    }

    void renumbersInNameOrder()
    {
        Fixture f;
        f.add(QStringLiteral("Carl"), QString(), 17);
        f.add(QStringLiteral("Adam"), QString(), 250);
        const int berta = f.add(QStringLiteral("Berta"), QString(), 3);
        f.tb.Append();
        f.tb.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Dstaffel"));
        f.tb.FieldByName(QStringLiteral("MStaffel")).SetAsBoolean(true);
        f.tb.FieldByName(QStringLiteral("N1")).SetAsInteger(250);
        // N1 and N2 hold the old numbers 250 and 3 of two participants, and the test expects them
        // to follow those participants to 1 and 2.
        f.tb.FieldByName(QStringLiteral("N2")).SetAsInteger(berta);
        f.tb.FieldByName(QStringLiteral("N3")).SetAsInteger(999); // nobody has it
        f.tb.FieldByName(QStringLiteral("N3Name")).SetAsString(QStringLiteral("Gast, Gustav"));
        f.tb.FieldByName(QStringLiteral("Startnummer")).SetAsInteger(40);
        f.tb.Post();
        // The renumbering is expected to follow this name index: the relay row, named Dstaffel,
        // sorts fourth and must end with number 4.
        f.tb.SetIndexName(QStringLiteral("ixName"));

        datacalc::RenumberStartNumbers(f.tb, f.qy, 1);

        const QMap<QString, int> n = f.numbers();
        QCOMPARE(n.value(QStringLiteral("Adam")), 1);
        QCOMPARE(n.value(QStringLiteral("Berta")), 2);
        QCOMPARE(n.value(QStringLiteral("Carl")), 3);
        QCOMPARE(n.value(QStringLiteral("Dstaffel")), 4);
        // Relay members follow their participants to the new numbers; a number that named
        // nobody goes, the name typed beside it stays.
        QVERIFY(f.tb.Locate(QStringLiteral("Name"), QStringLiteral("Dstaffel")));
        QCOMPARE(f.tb.FieldByName(QStringLiteral("N1")).AsInteger(), 1);
        QCOMPARE(f.tb.FieldByName(QStringLiteral("N2")).AsInteger(), 2);
        QVERIFY(f.tb.FieldByName(QStringLiteral("N3")).IsNull());
        QCOMPARE(f.tb.FieldByName(QStringLiteral("N3Name")).AsString(),
                 QStringLiteral("Gast, Gustav"));
        QVERIFY(f.tb.FieldByName(QStringLiteral("N4")).IsNull());
        QCOMPARE(f.count(QStringLiteral("I1 IS NOT NULL")), 0);
        // A participant added afterwards gets a number that no row holds.
        const int next = f.add(QStringLiteral("Emil"));
        QVERIFY(next > 4);
        // Exactly one row, the new one, holds that number, so the table's next assigned number
        // lies beyond the renumbered range.
        QCOMPARE(f.count(QStringLiteral("Startnummer=") + QString::number(next)), 1);
    }

    void moreRowsThanTheTemporaryDistance()
    {
        Fixture f;
        // 5300 rows numbered from 100 need the final numbers 100 to 5399, which must all be
        // distinct and must not meet the temporary ones.
        const int rows = 5300;
        {
            // The inserts share one transaction, which is committed before the renumbering starts.
            Transaction t(f.conn);
            for (int i = 0; i < rows; ++i)
                f.add(QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0')));
            t.commit();
        }
        datacalc::RenumberStartNumbers(f.tb, f.qy, 100);
        // 1=1 counts every row: none was lost or duplicated, and every one lies in the final
        // range.
        QCOMPARE(f.count(QStringLiteral("1=1")), rows);
        QCOMPARE(f.count(QStringLiteral("Startnummer BETWEEN 100 AND ")
                         + QString::number(100 + rows - 1)),
                 rows);
        QCOMPARE(f.count(QStringLiteral("I1 IS NOT NULL")), 0);
        QVERIFY(f.tb.Locate(QStringLiteral("Name"), QStringLiteral("T00000")));
        QCOMPARE(f.tb.FieldByName(QStringLiteral("Startnummer")).AsInteger(), 100);
    }

    void aFailedSaveRollsEverythingBack()
    {
        Fixture f;
        f.add(QStringLiteral("Adam"), QString(), 7);
        f.add(QStringLiteral("Berta"), QString(), 8);
        f.add(QStringLiteral("Carl"), QString(), 9);
        // The row rules refuse Carl's row once the final numbers are being written.
        f.tb.BeforePost = [](Table &t) {
            if (t.FieldByName(QStringLiteral("Name")).AsString() == QLatin1String("Carl")
                && t.FieldByName(QStringLiteral("I1")).AsInteger() < 100)
                throw Error(QStringLiteral("abgelehnt"));
        };
        // The error must reach the caller instead of being caught inside the renumbering.
        bool thrown = false;
        try {
            datacalc::RenumberStartNumbers(f.tb, f.qy, 1);
        } catch (const Error &) {
            thrown = true;
        }
        QVERIFY(thrown);
        f.tb.BeforePost = nullptr;
        // All three keep their old numbers 7, 8 and 9, I1 is empty again and the table is back in
        // browse state with no half-edited row: the whole walk was rolled back.
        const QMap<QString, int> n = f.numbers();
        QCOMPARE(n.value(QStringLiteral("Adam")), 7);
        QCOMPARE(n.value(QStringLiteral("Berta")), 8);
        QCOMPARE(n.value(QStringLiteral("Carl")), 9);
        QCOMPARE(f.count(QStringLiteral("I1 IS NOT NULL")), 0);
        QCOMPARE(f.tb.GetState(), DataSet::Browse);
    }

    void rowRulesRunForEveryRow()
    {
        Fixture f;
        f.add(QStringLiteral("Adam"));
        f.add(QStringLiteral("Berta"));
        int posts = 0;
        // BeforePost counts posts. Two rows in two passes make four, so every number written,
        // temporary or final, goes through Post and its row rules.
        f.tb.BeforePost = [&posts](Table &) { ++posts; };
        datacalc::RenumberStartNumbers(f.tb, f.qy, 1);
        QCOMPARE(posts, 4); // two passes over two rows
    }

    void calcAllRowsStopsAndKeepsWhatWasDone()
    {
        Fixture f;
        Competition->Berechnungsformeln1 = 1;
        Competition->EMessung = true;
        for (const char *name : {"A", "B", "C"}) {
            f.tb.Append();
            f.tb.FieldByName(QStringLiteral("Name")).SetAsString(QString::fromLatin1(name));
            f.tb.FieldByName(QStringLiteral("Geschlecht")).SetAsString(QStringLiteral("M"));
            f.tb.FieldByName(QStringLiteral("Alter")).SetAsInteger(14);
            // Each row gets DWeit_M set and 5.0 in DWeit_W, which the walk scores to 495 in
            // DWeit_P under the settings above.
            f.tb.FieldByName(QStringLiteral("DWeit_M")).SetAsBoolean(true);
            f.tb.FieldByName(QStringLiteral("DWeit_W")).SetAsFloat(5.0);
            f.tb.Post();
        }
        int seen = 0;
        // The callback returns true on its first call and false on its second. The walk stops
        // there with two rows done, keeps both rows' points, and leaves the third row unscored.
        const int done = datacalc::CalcAllRows(f.tb, [&seen](Table &) { return ++seen < 2; });
        QCOMPARE(done, 2);
        QCOMPARE(f.count(QStringLiteral("DWeit_P=495")), 2);
        QCOMPARE(f.count(QStringLiteral("DWeit_P IS NULL")), 1);
        // A walk without a callback does all three rows, and SUMPunkte equals the single
        // discipline's 495.
        QCOMPARE(datacalc::CalcAllRows(f.tb), 3);
        QCOMPARE(f.count(QStringLiteral("DWeit_P=495 AND SUMPunkte=495")), 3);
    }

    // When row B is refused, row A's points are rolled back as well: both stay null and the table
    // is back in browse state.
    void calcAllRowsRollsBackOnError()
    {
        Fixture f;
        for (const char *name : {"A", "B"}) {
            f.tb.Append();
            f.tb.FieldByName(QStringLiteral("Name")).SetAsString(QString::fromLatin1(name));
            f.tb.FieldByName(QStringLiteral("DWeit_M")).SetAsBoolean(true);
            f.tb.FieldByName(QStringLiteral("DWeit_W")).SetAsFloat(5.0);
            f.tb.Post();
        }
        f.tb.BeforePost = [](Table &t) {
            if (t.FieldByName(QStringLiteral("Name")).AsString() == QLatin1String("B"))
                throw Error(QStringLiteral("abgelehnt"));
        };
        QVERIFY_THROWS_EXCEPTION(Error, datacalc::CalcAllRows(f.tb));
        f.tb.BeforePost = nullptr;
        QCOMPARE(f.count(QStringLiteral("DWeit_P IS NULL")), 2);
        QCOMPARE(f.tb.GetState(), DataSet::Browse);
    }

    void staffelTNDaten()
    {
        Fixture f;
        const int a = f.add(QStringLiteral("Müller"), QStringLiteral("Hans"));
        f.tb.Edit();
        f.tb.FieldByName(QStringLiteral("Jahrgang")).SetAsInteger(2012);
        f.tb.Post();
        const int b = f.add(QStringLiteral("Ohnevorname"));
        f.tb.Edit();
        f.tb.FieldByName(QStringLiteral("Jahrgang")).SetAsInteger(2011);
        f.tb.Post();
        // Name, first name and year are joined with ", "; a missing first name drops its part, and
        // an unknown number such as 999 or -1 gives an empty string.
        QCOMPARE(datacalc::StaffelTNDaten(f.qy, a), QStringLiteral("Müller, Hans, 2012"));
        QCOMPARE(datacalc::StaffelTNDaten(f.qy, b), QStringLiteral("Ohnevorname, 2011"));
        QCOMPARE(datacalc::StaffelTNDaten(f.qy, 999), QString());
        QCOMPARE(datacalc::StaffelTNDaten(f.qy, -1), QString());
    }
};

PISTO_TEST_MAIN(TestStartnummern)
#include "test_startnummern.moc"
