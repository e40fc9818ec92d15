// Points of the four tables and climbing, through the catalogue as the entry forms call them,
// and the arithmetic layer on its own where a made-up discipline shows a rule best.

#include "competition/vlWettkampf.h"
#include "support/TestMain.h"

#include <QTemporaryDir>
#include <cmath>

namespace {

TDateTime secs(double seconds)
{
    return double(std::llround(seconds * 1000.0)) / 86400000.0;
}

enum Set { Int = 0, Nat = 1, Swi = 2, Dtb = 3 };

} // namespace

class TestPunkteformeln : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    void configure(int f1, int f2, bool electronic, bool ageFactors)
    {
        Competition->Berechnungsformeln1 = f1;
        Competition->Berechnungsformeln2 = f2;
        Competition->EMessung = electronic;
        Competition->Altersfaktoren = ageFactors;
    }

    // Through the one function the entry windows and the recalculation score with; the rows
    // give times in seconds, stored as fractions of a day.
    int points(const QString &code, const QString &sex, int age, double value)
    {
        const double stored = DisciplineCatalog->IsTime(code) ? secs(value) : value;
        return DisciplineCatalog->GetPunkte(code, sex, age, stored);
    }

    void addColumns()
    {
        QTest::addColumn<int>("f1");
        QTest::addColumn<int>("f2");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("age");
        QTest::addColumn<double>("value"); // seconds or metres
        QTest::addColumn<bool>("electronic");
        QTest::addColumn<bool>("ageFactors");
        QTest::addColumn<int>("expected");
    }

    void runRow()
    {
        QFETCH(int, f1);
        QFETCH(int, f2);
        QFETCH(QString, sex);
        QFETCH(QString, code);
        QFETCH(int, age);
        QFETCH(double, value);
        QFETCH(bool, electronic);
        QFETCH(bool, ageFactors);
        QFETCH(int, expected);
        configure(f1, f2, electronic, ageFactors);
        QCOMPARE(points(code, sex, age, value), expected);
    }

    static void row(const char *name, int set, const char *sex, const char *code, double value,
                    bool electronic, int expected, int age = 20, bool ageFactors = false)
    {
        QTest::newRow(name) << set << set << QString::fromUtf8(sex) << QString::fromUtf8(code)
                            << age << value << electronic << ageFactors << expected;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        InitializeCompetitionModel();
        AgeFactorTable->DataFileAltersfaktoren = m_dir.filePath(AgeFactorFileName);
        AgeFactorTable->LoadData();
    }

    void cleanupTestCase() { FinalizeCompetitionModel(); }

    void workedExamples_data()
    {
        addColumns();
        row("int M 100m 11.50 el", Int, "M", "100m", 11.50, true, 753);
        row("int M 100m 11.5 hand", Int, "M", "100m", 11.5, false, 703);
        row("nat M 100m 12.50 el", Nat, "M", "100m", 12.50, true, 541);
        row("nat M 100m 12.5 hand", Nat, "M", "100m", 12.5, false, 518);
        row("nat W 800m 2:45,0 el", Nat, "W", "800m", 165.0, true, 436);
        row("nat W 800m 2:45,0 hand", Nat, "W", "800m", 165.0, false, 436);
        row("nat M 4x100m 52.0 hand", Nat, "M", "4x100m", 52.0, false, 985);
        row("swiss M 100m 12.00 el", Swi, "M", "100m", 12.00, true, 800);
        row("int M Weit 6.00", Int, "M", "Weit", 6.00, true, 587);
        row("int M Drei 12.50", Int, "M", "Drei", 12.50, true, 518);
        row("int M Standweit 2.20", Int, "M", "Standweit", 2.20, true, 273);
        row("nat M Standweit 2.10", Nat, "M", "Standweit", 2.10, true, 410);
        row("nat M Kugel 8.00", Nat, "M", "Kugel", 8.00, true, 379);
        row("nat M Hammer 30.00", Nat, "M", "Hammer", 30.00, true, 549);
        row("swiss W Hoch 1.40", Swi, "W", "Hoch", 1.40, true, 612);
        row("Klettern 10.0", Int, "M", "Klettern", 10.0, false, 35);
        row("Klettern 3.1", Int, "M", "Klettern", 3.1, false, 98);
        row("Klettern 21.7", Int, "M", "Klettern", 21.7, false, 1);
        row("Klettern 21.8", Int, "M", "Klettern", 21.8, false, 0);
        row("Klettern 3.0", Int, "M", "Klettern", 3.0, false, 100);
        row("dtb M 50m 7.5 hand", Dtb, "M", "50m", 7.5, false, 984);
        row("dtb M 50m 7.5 el", Dtb, "M", "50m", 7.5, true, 1057);
        row("dtb W 1000m 4:00,0", Dtb, "W", "1000m", 240.0, false, 763);
        row("dtb W Weit 3.50", Dtb, "W", "Weit", 3.50, false, 770);
        row("dtb M Ball200 30.00", Dtb, "M", "Ball200", 30.00, false, 1200);
        row("int M47 100m 13.00 el factors", Int, "M", "100m", 13.00, true, 637, 47, true);
        row("int M47 Weit 4.50 factors", Int, "M", "Weit", 4.50, true, 421, 47, true);
    }
    void workedExamples() { runRow(); }

    void boundaries_data()
    {
        addColumns();
        // Age 15 is scored with the table for the young, 16 with the one for the older.
        QTest::newRow("age 15 -> first set")
            << int(Int) << int(Nat) << QStringLiteral("M") << QStringLiteral("100m") << 15 << 12.50
            << true << false << 556;
        QTest::newRow("age 16 -> second set")
            << int(Int) << int(Nat) << QStringLiteral("M") << QStringLiteral("100m") << 16 << 12.50
            << true << false << 541;
        // Relay rows carry age 0 and use the first set.
        QTest::newRow("relay age 0 -> first set")
            << int(Nat) << int(Int) << QStringLiteral("M") << QStringLiteral("4x100m") << 0 << 52.0
            << false << false << 985;
        // Tables without coefficients for a sex give nothing.
        row("nat W 1500m C=0", Nat, "W", "1500m", 300.0, true, 0);
        row("swiss W Diskus C=0", Swi, "W", "Diskus", 30.0, true, 0);
        row("int Cross no coefficients", Int, "M", "Cross", 600.0, false, 0);
        row("nat Cross no coefficients", Nat, "M", "Cross", 600.0, false, 0);
        // At or past B the international table has no points.
        row("int M 100m at B", Int, "M", "100m", 18.00, true, 0);
        row("int M 100m past B", Int, "M", "100m", 19.50, true, 0);
        row("int M 100m hand reaching B", Int, "M", "100m", 17.76, false, 0);
        row("int M Weit at B", Int, "M", "Weit", 2.20, true, 0);
        row("int M Kugel below B", Int, "M", "Kugel", 1.20, true, 0);
        // More than 65000 points store 0.
        row("nat M 100m absurd time", Nat, "M", "100m", 0.01, true, 0);
        row("nat M Kugel absurd distance", Nat, "M", "Kugel", 99999.0, true, 0);
        // Nothing entered: no points.
        row("no time", Int, "M", "100m", 0.0, true, 0);
        row("no distance", Int, "M", "Weit", 0.0, true, 0);
        row("unknown code", Int, "M", "12minLauf", 700.0, true, 0);
        row("formula code outside", 7, "M", "100m", 12.0, true, 0);
        row("formula code outside jump", 7, "M", "Weit", 5.0, true, 0);
        // Sex codes: "w" is a woman, anything but "W" scores with the men's coefficients.
        row("lower-case w", Int, "w", "100m", 12.50, true, 859);
        row("unknown sex -> men", Int, "X", "100m", 11.50, true, 753);
        // Gymnastics federation: runs take no age factor, jumps do.
        row("dtb M50 100m factors ignored", Dtb, "M", "100m", 13.0, true, 1012, 50, true);
        row("dtb M50 100m plain", Dtb, "M", "100m", 13.0, true, 1012, 50, false);
        row("dtb M50 Weit factor 1.2286", Dtb, "M", "Weit", 4.00, true, 983, 50, true);
        row("dtb M50 Weit plain", Dtb, "M", "Weit", 4.00, true, 800, 50, false);
        // A masters hurdler never scores fewer points with age factors than without.
        row("swiss W40 80mHü 14.00 factors", Swi, "W", "80mHü", 14.00, true, 518, 40, true);
        row("swiss W40 80mHü 14.00 plain", Swi, "W", "80mHü", 14.00, true, 518, 40, false);
        row("dtb W 3000m not defined", Dtb, "W", "3000m", 720.0, true, 0);
        row("dtb M Diskus not in table", Dtb, "M", "Diskus", 30.0, true, 0);
        // Climbing ignores every setting: formula set, timing, factors.
        row("Klettern nat hand", Nat, "W", "Klettern", 10.0, false, 35);
        row("Klettern swiss el masters", Swi, "M", "Klettern", 10.0, true, 35, 60, true);
    }
    void boundaries() { runRow(); }

    // Coefficients that contradict the published tables are mended.
    void mendedCoefficients_data()
    {
        addColumns();
        row("int W 100m 12.50", Int, "W", "100m", 12.50, true, 859);
        row("int M 110mHü 14.00", Int, "M", "110mHü", 14.00, true, 975);
        row("int M Hammer 60.00", Int, "M", "Hammer", 60.00, true, 843);
        // Men's 600 m on the scale of the 400 m: 1:40,00 gives 615, not ten times as much.
        row("swiss M 600m 1:40,00", Swi, "M", "600m", 100.0, true, 615);
        row("swiss M 400m 50,00", Swi, "M", "400m", 50.0, true, 955);
        row("swiss W 60m 8.50", Swi, "W", "60m", 8.50, true, 688);
    }
    void mendedCoefficients() { runRow(); }

    // A masters result in a discipline or band without a factor is scored as it stands.
    void missingAgeFactorCountsAsOne_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<int>("age");
        QTest::addColumn<double>("value");
        QTest::newRow("50m has no row")
            << QStringLiteral("50m") << QStringLiteral("M") << 40 << 7.0;
        QTest::newRow("W100 100m empty cell")
            << QStringLiteral("100m") << QStringLiteral("W") << 101 << 20.0;
        QTest::newRow("Drei has no row")
            << QStringLiteral("Drei") << QStringLiteral("M") << 50 << 11.0;
    }
    void missingAgeFactorCountsAsOne()
    {
        QFETCH(QString, code);
        QFETCH(QString, sex);
        QFETCH(int, age);
        QFETCH(double, value);
        configure(Int, Int, true, false);
        const int plain = points(code, sex, age, value);
        QVERIFY(plain > 0);
        configure(Int, Int, true, true);
        QCOMPARE(AgeFactorTable->GetAltersfaktor(code, sex, age), 0.0);
        QCOMPARE(points(code, sex, age, value), plain);
    }

    void masters50mDoesNotScoreForAnyTime()
    {
        configure(Int, Int, true, true);
        const int fast = points(QStringLiteral("50m"), QStringLiteral("M"), 40, 7.0);
        const int slow = points(QStringLiteral("50m"), QStringLiteral("M"), 40, 9.0);
        QCOMPARE(fast, 531);
        QVERIFY(slow < fast);
    }

    // The hand-timing addition depends on the distance run: up to 300 m 0.24 s, up to 400 m
    // 0.14 s, beyond nothing. Shown with a national formula that reveals the time: P = D/t*1024.
    void handTimingByDistance_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("expected");
        QTest::newRow("0 m") << 0 << 0;         // 0/10.74 -> 0
        QTest::newRow("300 m") << 300 << 28603; // 300/10.74*1024
        QTest::newRow("301 m") << 301 << 28968; // 301/10.64*1024
        QTest::newRow("400 m") << 400 << 38496; // 400/10.64*1024
        QTest::newRow("401 m") << 401 << 39107; // 401/10.50*1024
    }
    void handTimingByDistance()
    {
        QFETCH(int, distance);
        QFETCH(int, expected);
        TVLDisziplin d;
        d.Code = QStringLiteral("Test");
        d.Distanz = distance;
        d.NAm = 0;
        d.NCm = 1.0 / 1024.0;
        scoring::Settings s;
        s.formulas1 = s.formulas2 = scoring::National;
        s.electronicTiming = false;
        QCOMPARE(scoring::runPoints(d, QStringLiteral("M"), 20, secs(10.5), s), expected);
        s.electronicTiming = true;
        QCOMPARE(scoring::runPoints(d, QStringLiteral("M"), 20, secs(10.5), s),
                 int(std::trunc(distance / 10.5L * 1024.0L)));
    }

    // The arithmetic layer takes every setting as a parameter, the age factors included.
    void pureLayerTakesSettings()
    {
        const TVLDisziplin *d = DisciplineCatalog->Find(QStringLiteral("100m"));
        QVERIFY(d);
        scoring::Settings s;
        s.formulas2 = scoring::International;
        s.electronicTiming = true;
        s.ageFactors = true;
        int asked = 0;
        s.ageFactor = [&asked](const QString &code, const QString &sex, int age) {
            ++asked;
            return (code == QLatin1String("100m") && sex == QLatin1String("M") && age == 47)
                       ? 0.9287
                       : 0.0;
        };
        QCOMPARE(scoring::runPoints(*d, QStringLiteral("M"), 47, secs(13.0), s), 637);
        QCOMPARE(asked, 1);
        // Under 35 nobody asks for a factor.
        QCOMPARE(scoring::runPoints(*d, QStringLiteral("M"), 34, secs(11.5), s), 753);
        QCOMPARE(asked, 1);
        // A non-finite factor is no factor.
        s.ageFactor = [](const QString &, const QString &, int) { return std::nan(""); };
        QCOMPARE(scoring::runPoints(*d, QStringLiteral("M"), 47, secs(11.5), s), 753);
    }

    void gymnasticsRoundsTiesToEven()
    {
        // 100 * v lands exactly on .5: men's "Ball200" v = x / 2.5 (0.3125 m -> 12.5),
        // women's "Kugel" v = x (0.375 m -> 37.5). Ties go to the even neighbour.
        QCOMPARE(scoring::gymnasticsPoints(QStringLiteral("M"), QStringLiteral("Ball200"), 0.3125,
                                           0, true),
                 12);
        QCOMPARE(
            scoring::gymnasticsPoints(QStringLiteral("W"), QStringLiteral("Kugel"), 0.375, 0, true),
            38);
        // A non-finite time gives 0, not an undefined conversion.
        QCOMPARE(
            scoring::gymnasticsPoints(QStringLiteral("M"), QStringLiteral("1000m"), 0, 0, true), 0);
    }

    // Called directly, the gymnastics table keeps to the stored range as well.
    void gymnasticsDirectCallStaysInRange_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("metres");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("expected");
        QTest::newRow("sprint far too fast") << "M"
                                             << "50m" << 0.0 << 0.001 << 0;
        QTest::newRow("run far too slow") << "W"
                                          << "1000m" << 0.0 << 5000.0 << 0;
        QTest::newRow("negative distance") << "M"
                                           << "Weit" << -3.0 << 0.0 << 0;
        QTest::newRow("distance far too long") << "W"
                                               << "Ball200" << 1000.0 << 0.0 << 0;
        QTest::newRow("upper bound kept") << "M"
                                          << "Weit" << 325.0 << 0.0 << 65000;
        QTest::newRow("ordinary") << "M"
                                  << "Ball200" << 30.0 << 0.0 << 1200;
    }

    void gymnasticsDirectCallStaysInRange()
    {
        QFETCH(QString, sex);
        QFETCH(QString, code);
        QFETCH(double, metres);
        QFETCH(double, seconds);
        QFETCH(int, expected);
        configure(Dtb, Dtb, true, false);
        QCOMPARE(DisciplineCatalog->GetPunkteDTBMehrkampf(sex, code, metres, seconds), expected);
    }

    void climbingThroughCatalogue()
    {
        QCOMPARE(DisciplineCatalog->GetPunkteKlettern(secs(10.0)), 35);
        QCOMPARE(DisciplineCatalog->GetPunkteKlettern(0), 100); // the formula's own lower bound
    }
};

PISTO_TEST_MAIN(TestPunkteformeln)
#include "test_punkteformeln.moc"
