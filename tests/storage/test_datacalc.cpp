// The row routines of the recalculation and the report helper texts, on a small participant
// table whose discipline columns stand in the table's physical order (results first, then the
// entry marks, then the four late disciplines with all their columns).

#include "competition/vlKlassen.h"
#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "platform/db/Row.h"
#include "platform/db/Table.h"
#include "storage/DataCalc.h"
#include "storage/Wettkampfdaten.h"
#include "support/TestMain.h"

#include <QTemporaryDir>
#include <cmath>

using namespace db;

namespace {

// Converts seconds to the day fraction a TDateTime holds. Rounding to whole milliseconds first
// keeps binary error out, so 12.50 s becomes 12500 ms and then 12500 / 86400000 of a day, the same
// value on every call.
TDateTime secs(double seconds)
{
    return double(std::llround(seconds * 1000.0)) / 86400000.0;
}

QVector<FieldDef> fields()
{
    // The participant columns come first, then a value and a points column per discipline, then
    // the entry marks, then every column of the 30 m sprint, so the sprint stands after the other
    // four disciplines in the file.
    QVector<FieldDef> f = {
        {QStringLiteral("M"), FieldType::Boolean},
        {QStringLiteral("Startnummer"), FieldType::AutoInc},
        {QStringLiteral("Name"), FieldType::String, 40, true},
        {QStringLiteral("Geschlecht"), FieldType::String, 1},
        {QStringLiteral("Alter"), FieldType::Word},
        {QStringLiteral("SUMPunkte"), FieldType::Integer},
        {QStringLiteral("N1Name"), FieldType::String, 80},
        {QStringLiteral("N2Name"), FieldType::String, 80},
        {QStringLiteral("N3Name"), FieldType::String, 80},
        {QStringLiteral("N4Name"), FieldType::String, 80},
        {QStringLiteral("N5Name"), FieldType::String, 80},
    };
    // The later set() calls reach these columns as D100m_W, D100m_P and so on. A timed discipline
    // such as 100m gets a Time value column, the others a Float.
    for (const char *c : {"100m", "Hoch", "Weit", "Kugel"}) {
        const QString code = QString::fromUtf8(c);
        f.append({DisciplineColumn(code, DisciplineField::Value),
                  IsTimeResultCode(code) ? FieldType::Time : FieldType::Float});
        f.append({DisciplineColumn(code, DisciplineField::Points), FieldType::Word});
    }
    // A second loop puts all entry marks behind all value and points columns instead of beside
    // their discipline.
    for (const char *c : {"100m", "Hoch", "Weit", "Kugel"})
        f.append({DisciplineColumn(QString::fromUtf8(c), DisciplineField::Selected),
                  FieldType::Boolean});
    // The 30 m sprint is written column by column, with a fourth column _S that the loops give no
    // other discipline.
    f.append({QStringLiteral("D30m_W"), FieldType::Time});
    f.append({QStringLiteral("D30m_P"), FieldType::Word});
    f.append({QStringLiteral("D30m_M"), FieldType::Boolean});
    f.append({QStringLiteral("D30m_S"), FieldType::Word});
    return f;
}

} // namespace

class TestDataCalc : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    Connection m_conn;
    Table m_tb;

    // Writes one field of the current record by name; the table must be in append or edit state,
    // which each test sets with Append() before the first call.
    void set(const char *field, const QVariant &v)
    {
        m_tb.FieldByName(QString::fromUtf8(field)).SetValue(v);
    }

private Q_SLOTS:
    // Runs once before every slot. The formula settings and the EMessung flag live in the global
    // Competition model and decide what CalcRowPoints computes, so they are set before any row is
    // calculated.
    void initTestCase()
    {
        InitializeCompetitionModel();
        Competition->Berechnungsformeln1 = 1; // national up to 15
        Competition->Berechnungsformeln2 = 0; // international above
        Competition->EMessung = true;
        // The file lives in a temporary folder, so each run starts with an empty table.
        m_conn.open(m_dir.filePath(QStringLiteral("wettkampfdaten.dat")));
        m_conn.createTable(QStringLiteral("wettkampfdaten"), fields(), {},
                           {QStringLiteral("Wettkampfdaten"), 1031, 1, 13, true});
        m_tb.setConnection(&m_conn);
        m_tb.setTableName(QStringLiteral("wettkampfdaten"));
        m_tb.Open();
    }
    void cleanupTestCase()
    {
        m_tb.Close();
        FinalizeCompetitionModel();
    }

    // Only disciplines with both an entry mark and a result get points: 541 + 495 = 1036, returned
    // and also written to SUMPunkte. Shot put has a result and points but no mark, so the routine
    // clears the result and sets the points to 0 rather than null.
    void rowPointsScoreEnteredAndEmptyTheOthers()
    {
        m_tb.Append();
        set("Name", QStringLiteral("Adam"));
        set("Geschlecht", QStringLiteral("M"));
        set("Alter", 14);
        set("D100m_M", true);
        set("D100m_W", secs(12.50));
        set("DWeit_M", true);
        set("DWeit_W", 5.00);
        set("DKugel_W", 9.0); // a result without the entry mark
        set("DKugel_P", 400);
        const int sum = datacalc::CalcRowPoints(m_tb);
        QCOMPARE(m_tb.FieldByName(QStringLiteral("D100m_P")).AsInteger(), 541);
        QCOMPARE(m_tb.FieldByName(QStringLiteral("DWeit_P")).AsInteger(), 495);
        QCOMPARE(sum, 1036);
        QCOMPARE(m_tb.FieldByName(QStringLiteral("SUMPunkte")).AsInteger(), 1036);
        QVERIFY(m_tb.FieldByName(QStringLiteral("DKugel_W")).IsNull());
        QCOMPARE(m_tb.FieldByName(QStringLiteral("DKugel_P")).AsInteger(), 0);
        QVERIFY(m_tb.FieldByName(QStringLiteral("DHoch_P")).IsNull()); // empty stays empty
        // Posted rows stay in the table; the slots after this one append rows of their own beside
        // it.
        m_tb.Post();
    }

    // Result columns come back in the table's physical order, not in the order the loops in
    // fields() suggest, so 30m comes last because its columns follow the entry marks.
    void resultColumnsInPhysicalOrder()
    {
        QStringList codes;
        for (const auto &c : datacalc::ResultColumns(m_tb))
            codes << c.code;
        QCOMPARE(codes, QStringList({"100m", "Hoch", "Weit", "Kugel", "30m"}));
    }

    // Only marked disciplines appear. High jump marked without a result shows xxxx, the 4.5 m jump
    // gives "4,50  m" with a decimal comma and two spaces before the unit, and the 5.67 s sprint
    // gives "5,67  sec". 100m and shot put, unmarked, are left out.
    void listeLeistungen()
    {
        m_tb.Append();
        set("Name", QStringLiteral("Berta"));
        set("Geschlecht", QStringLiteral("W"));
        set("Alter", 12);
        set("DHoch_M", true);
        set("DWeit_M", true);
        set("DWeit_W", 4.5);
        set("D30m_M", true);
        set("D30m_W", secs(5.67));
        m_tb.Post();
        QCOMPARE(datacalc::GetListeLeistungen(db::DataSetRow(m_tb), QStringLiteral("; ")),
                 QStringLiteral("Hochsprung: xxxx; Weitsprung: 4,50  m; 30 m Sprint: 5,67  sec"));
        QCOMPARE(datacalc::GetListeDisziplinen(db::DataSetRow(m_tb), QStringLiteral(", ")),
                 QStringLiteral("Hochsprung [m], Weitsprung [m], 30 m Sprint [sec]"));
        QCOMPARE(datacalc::GetListeDisziplinenKZ(db::DataSetRow(m_tb), QStringLiteral(", ")),
                 QStringLiteral("Hoch, Weit, 30m"));
        // A default-constructed table that was never opened yields an empty text instead of
        // failing.
        const db::Table closed;
        QCOMPARE(datacalc::GetListeLeistungen(db::DataSetRow(closed), QStringLiteral("; ")),
                 QString());
    }

    // GewichteDLV is global. With it set, the shot put name and code carry the weight
    // GetGewichtKugel gives for a 14-year-old male, which is checked non-empty first so the
    // comparison proves something. The flag is set back so later slots see the plain names.
    void implementWeightsWhenAsked()
    {
        m_tb.Append();
        set("Name", QStringLiteral("Carl"));
        set("Geschlecht", QStringLiteral("M"));
        set("Alter", 14);
        set("DKugel_M", true);
        m_tb.Post();
        Competition->GewichteDLV = true;
        const QString weight = GetGewichtKugel(QStringLiteral("M"), 14);
        QVERIFY(!weight.isEmpty());
        QCOMPARE(datacalc::GetListeDisziplinen(db::DataSetRow(m_tb), QStringLiteral(", ")),
                 QStringLiteral("Kugelstoß ") + weight + QStringLiteral(" [m]"));
        QCOMPARE(datacalc::GetListeDisziplinenKZ(db::DataSetRow(m_tb), QStringLiteral(", ")),
                 QStringLiteral("Kugel ") + weight);
        Competition->GewichteDLV = false;
        QCOMPARE(datacalc::GetListeDisziplinen(db::DataSetRow(m_tb), QStringLiteral(", ")),
                 QStringLiteral("Kugelstoß [m]"));
    }

    void punkteDisziplinen()
    {
        m_tb.Append();
        set("Name", QStringLiteral("Dora"));
        set("D100m_P", 500);
        set("DWeit_P", 300);
        set("DHoch_P", 420);
        set("DKugel_P", 250);
        m_tb.Post();
        // Item 2 names long jump and high jump as alternatives: the better one counts; an
        // alternative without a column counts 0.
        QCOMPARE(datacalc::GetPunkteDisziplinen(db::DataSetRow(m_tb),
                                                QStringLiteral("100m,Weit/Hoch/Drei,Kugel")),
                 500 + 420 + 250);
        // An unknown code standing alone in its item also counts 0, so only long jump's 300
        // remains. The earlier sum is 500 + max(300, 420, 0) + 250 = 1170.
        QCOMPARE(
            datacalc::GetPunkteDisziplinen(db::DataSetRow(m_tb), QStringLiteral("Gibtsnicht,Weit")),
            300);
        // A never-opened table sums to 0.
        const db::Table closed;
        QCOMPARE(datacalc::GetPunkteDisziplinen(db::DataSetRow(closed), QStringLiteral("Weit")), 0);
    }

    // Members are joined in column order with empty names skipped: the unset N2Name leaves no
    // empty entry, and N5Name's Emil is not part of the expected list.
    void staffelteilnehmer()
    {
        m_tb.Append();
        set("Name", QStringLiteral("Staffel 1"));
        set("N1Name", QStringLiteral("Adam"));
        set("N3Name", QStringLiteral("Carl"));
        set("N4Name", QStringLiteral("Dora"));
        set("N5Name", QStringLiteral("Emil"));
        m_tb.Post();
        QCOMPARE(datacalc::GetListeStaffelteilnehmer(db::DataSetRow(m_tb), QStringLiteral(", ")),
                 QStringLiteral("Adam, Carl, Dora"));
    }

    // Distances get two decimals, a decimal comma and no thousands separator, so 1234.5 gives
    // "1234,50".
    void distanceFormat()
    {
        QCOMPARE(datacalc::FormatDistance(4.5), QStringLiteral("4,50"));
        QCOMPARE(datacalc::FormatDistance(1234.5), QStringLiteral("1234,50"));
    }
};

PISTO_TEST_MAIN(TestDataCalc)
#include "test_datacalc.moc"
