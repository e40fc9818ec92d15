// Writing a discipline's entry into a participant row and scoring it, on the real participant
// table without any window: typed times and distances, untouched values, statuses and attempts.

#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/ResultRow.h"
#include "storage/Wettkampfdaten.h"
#include "support/TestMain.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

namespace {

// Converts seconds to the fraction of a day that the time columns hold. It rounds to whole
// milliseconds first, so a typed time and a time set here give the same double; secs(12.5) is
// 12500 / 86400000, about 0.00014468.
double secs(double s)
{
    return double(std::llround(s * 1000.0)) / 86400000.0;
}

} // namespace

class TestResultRow : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    db::Connection m_conn;
    db::Table m_tb;

    // A new row of a 14-year-old boy in insert state.
    void newRow()
    {
        // The sex and age set here are the "M" and 14 that WriteResult, TypedPoints and
        // StoredPoints are given below. The row stays unposted in insert state for the test to
        // fill.
        m_tb.Append();
        m_tb.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Adam"));
        m_tb.FieldByName(QStringLiteral("Geschlecht")).SetAsString(QStringLiteral("M"));
        m_tb.FieldByName(QStringLiteral("Alter")).SetAsInteger(14);
    }

private Q_SLOTS:
    void initTestCase()
    {
        InitializeCompetitionModel();
        Competition->Berechnungsformeln1 = 1; // national up to 15
        Competition->EMessung = true;
        // The table file is created in the temporary folder and then opened by its path, so every
        // test works on the real participant schema.
        CreateCompetitionTable(m_dir.path());
        m_conn.open(m_dir.filePath(WettkampfdatenFile));
        m_tb.setConnection(&m_conn);
        m_tb.setTableName(WettkampfdatenTable);
        m_tb.Open();
    }
    void cleanupTestCase()
    {
        m_tb.Close();
        FinalizeCompetitionModel();
    }
    // Runs after each test function and after each data row. It discards the row newRow() appended
    // if it is still pending, so rows do not pile up between cases.
    void cleanup() { m_tb.Cancel(); }

    void writeResult_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("before"); // stored value before the entry
        QTest::addColumn<int>("tries");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("value"); // invalid: no result stored
        QTest::addColumn<int>("points");
        QTest::addColumn<QVariant>("attempts");

        // An invalid QVariant in "before" means no stored value; in "value" and "attempts" it
        // means the column must be null afterwards.
        const QVariant none;
        QTest::newRow("typed time")
            << "100m" << none << 0 << "12,50" << true << 0 << QVariant(secs(12.5)) << 541 << none;
        QTest::newRow("typed distance with attempts")
            << "Weit" << none << 3 << "5,00" << true << 0 << QVariant(5.0) << 495 << QVariant(3);
        // The display text of an untouched value is never read back.
        QTest::newRow("untouched value stays")
            << "Weit" << QVariant(5.0) << 0 << "4,99" << false << 0 << QVariant(5.0) << 495 << none;
        // The no-value status 7 empties the stored 5.0 and gives 0 points although the text reads
        // 5,00, while the 2 tries are still written as attempts.
        QTest::newRow("no-value status empties")
            << "Weit" << QVariant(5.0) << 2 << "5,00" << true << 7 << none << 0 << QVariant(2);
        QTest::newRow("gültig keeps the value")
            << "Weit" << QVariant(5.0) << 0 << "5,00" << false << 1 << QVariant(5.0) << 495 << none;
        // A typed 0,00 is not stored as a result of zero: the stored 5.0 is cleared and the points
        // drop to 0.
        QTest::newRow("zero entry is no result")
            << "Weit" << QVariant(5.0) << 0 << "0,00" << true << 0 << none << 0 << none;
        QTest::newRow("unreadable time is no result")
            << "100m" << QVariant(secs(12.5)) << 0 << "abc" << true << 0 << none << 0 << none;
    }
    void writeResult()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, before);
        QFETCH(int, tries);
        QFETCH(QString, text);
        QFETCH(bool, edited);
        QFETCH(int, status);
        QFETCH(QVariant, value);
        QFETCH(int, points);
        QFETCH(QVariant, attempts);

        newRow();
        const DisciplineColumns columns(code);
        db::Field &w = m_tb.FieldByName(columns.value);
        w.SetValue(before);
        // Every data row expects either its tries or null here, so tries 0 empties the column: the
        // "typed time" row ends with null attempts instead of this 9.
        m_tb.FieldByName(columns.attempts).SetAsInteger(9); // replaced or emptied
        TypedResult entry;
        entry.tries = tries;
        entry.text = text;
        entry.edited = edited;
        entry.status = status;
        // WriteResult returns the points it wrote. The same expected number is checked as the
        // return value, in the points column and from StoredPoints, so all three must agree.
        QCOMPARE(WriteResult(m_tb, code, w, entry, QStringLiteral("M"), 14), points);

        if (value.isValid())
            QCOMPARE(w.AsFloat(), value.toDouble());
        else
            QVERIFY(w.IsNull());
        QCOMPARE(m_tb.FieldByName(columns.points).AsInteger(), points);
        QCOMPARE(m_tb.FieldByName(columns.status).AsInteger(), status);
        const db::Field &v = m_tb.FieldByName(columns.attempts);
        if (attempts.isValid())
            QCOMPARE(v.AsInteger(), attempts.toInt());
        else
            QVERIFY(v.IsNull());
        // StoredPoints scores from the value field alone, so it must give 0 for a null value and
        // the written points otherwise.
        QCOMPARE(StoredPoints(code, QStringLiteral("M"), 14, w), points);
    }

    // TypedPoints scores the text as typed, and StoredPoints scores the stored fraction of a day.
    // The same 12,50 must score alike both ways, and the typed 5,00 distance scores 495 as in
    // writeResult.
    void typedAndStoredPointsAgree()
    {
        newRow();
        db::Field &w =
            m_tb.FieldByName(DisciplineColumn(QStringLiteral("100m"), DisciplineField::Value));
        w.SetAsFloat(secs(12.5));
        QCOMPARE(
            TypedPoints(QStringLiteral("100m"), QStringLiteral("M"), 14, QStringLiteral("12,50")),
            StoredPoints(QStringLiteral("100m"), QStringLiteral("M"), 14, w));
        QCOMPARE(
            TypedPoints(QStringLiteral("Weit"), QStringLiteral("M"), 14, QStringLiteral("5,00")),
            495);
    }

    void storedText()
    {
        newRow();
        db::Field &t =
            m_tb.FieldByName(DisciplineColumn(QStringLiteral("100m"), DisciplineField::Value));
        db::Field &d =
            m_tb.FieldByName(DisciplineColumn(QStringLiteral("Weit"), DisciplineField::Value));
        // StoredResultText shows a null value as an empty string and a set value with two decimals
        // and a decimal comma: secs(12.5) reads back as 12,50 and 4.5 as 4,50.
        QCOMPARE(StoredResultText(QStringLiteral("100m"), t), QString()); // none stored
        t.SetAsFloat(secs(12.5));
        d.SetAsFloat(4.5);
        QCOMPARE(StoredResultText(QStringLiteral("100m"), t), QStringLiteral("12,50"));
        QCOMPARE(StoredResultText(QStringLiteral("Weit"), d), QStringLiteral("4,50"));
    }
};

PISTO_TEST_MAIN(TestResultRow)
#include "test_resultrow.moc"
