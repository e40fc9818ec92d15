// The plausible range of every discipline: complete over the catalogue, ordered the way the
// discipline is measured, and the results typed in the entry windows that nobody can have made.

#include "competition/PlausibleRanges.h"
#include "competition/vlWettkampf.h"
#include "support/TestMain.h"

// Uses the global catalogue, created in initTestCase and freed in cleanupTestCase.
class TestPlausibleRanges : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InitializeCompetitionModel(); }
    void cleanupTestCase() { FinalizeCompetitionModel(); }

    void everyDisciplineHasARange()
    {
        for (int i = 0; i < DisciplineCatalog->Count(); ++i) {
            const TVLDisziplin &d = DisciplineCatalog->Items(i);
            const std::optional<TPlausibleRange> range = PlausibleRange(d.Code);
            QVERIFY2(range.has_value(), qPrintable(d.Code));
            // For times a smaller value is better, so best < worst. For jumps and throws a larger
            // value is better, so best > worst.
            if (d.Messart == QLatin1String("T")) {
                QVERIFY2(range->best > 0 && range->best < range->worst, qPrintable(d.Code));
                // A run with a distance may be walked at 4,5 km/h; the pole climb's distance is
                // its height, and cross-country has none.
                if (d.Distanz > 0 && d.Code != QLatin1String("Klettern"))
                    QCOMPARE(range->worst, d.Distanz / 1.25);
            } else {
                QVERIFY2(range->worst > 0 && range->best > range->worst, qPrintable(d.Code));
            }
        }
        // Range lookup is case-sensitive, and an empty code has no range.
        QVERIFY(!PlausibleRange(QStringLiteral("100M")).has_value());
        QVERIFY(!PlausibleRange(QString()).has_value());
    }

    void typedResults_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("plausible");
        QTest::newRow("sprint 0,1 s") << "100m" << 0.1 << false;
        QTest::newRow("sprint 0,3 s") << "100m" << 0.3 << false;
        QTest::newRow("100 m in 9,00 s") << "100m" << 9.0 << false;
        // 9,58 passes and 9,57 fails, so the fast end of the 100 m range includes 9,58.
        QTest::newRow("100 m at the record") << "100m" << 9.58 << true;
        QTest::newRow("100 m just under the record") << "100m" << 9.57 << false;
        QTest::newRow("100 m hand-timed 12,3") << "100m" << 12.3 << true;
        QTest::newRow("shot 98,50 m") << "Kugel" << 98.5 << false;
        QTest::newRow("shot 9,25 m") << "Kugel" << 9.25 << true;
        QTest::newRow("relay 42:05,00") << "4x100m" << 2525.0 << false;
        QTest::newRow("relay 42,5 s") << "4x100m" << 42.5 << true;
        QTest::newRow("50 m in 9,8 s") << "50m" << 9.8 << true;
        QTest::newRow("1500 m in 43:55") << "1500m" << 2635.0 << false;
        QTest::newRow("1500 m in 4:35,5") << "1500m" << 275.5 << true;
        QTest::newRow("400 m in 5:23") << "400m" << 323.0 << false;
        QTest::newRow("400 m in 52,3 s") << "400m" << 52.3 << true;
        // 600 s passes because the slow end for 800 m is 800 / 1,25 = 640 s.
        QTest::newRow("800 m walked in 10:00") << "800m" << 600.0 << true;
        QTest::newRow("long jump 0,10 m") << "Weit" << 0.1 << false;
        // 0,5 m passes while 0,1 m fails, so the worst end of the long-jump range lies between
        // them.
        QTest::newRow("long jump at its worst end") << "Weit" << 0.5 << true;
        QTest::newRow("ball 80 g 24,5 m") << "Ball80" << 24.5 << true;
        // A code with no range accepts any value.
        QTest::newRow("code outside the catalogue") << "Seilspringen" << 0.01 << true;
    }
    void typedResults()
    {
        QFETCH(QString, code);
        QFETCH(double, value);
        QFETCH(bool, plausible);
        QCOMPARE(IsPlausibleResult(code, value), plausible);
    }

    void timeBackFromAFractionOfADayStaysInside()
    {
        // 9,58 s stored as a fraction of a day does not come back as exactly 9,58.
        const double days = 9.58 / 86400.0;
        // Converting 9,58 s to a day fraction and back may fall just below 9,58; 9,5796 shows that
        // such values still pass.
        QVERIFY(IsPlausibleResult(QStringLiteral("100m"), days * 86400.0));
        QVERIFY(IsPlausibleResult(QStringLiteral("100m"), 9.5796));
    }
};

PISTO_TEST_MAIN(TestPlausibleRanges)
#include "test_plausibleranges.moc"
