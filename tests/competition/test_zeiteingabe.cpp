// Typed times, edit masks, units and time texts.

#include "competition/vlWettkampf.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <cmath>

namespace {
// Turns milliseconds into a TDateTime, which counts days. One day is 86400000 ms, so 12300 ms
// become about 0.000142 of a day.
TDateTime ms(long long millis)
{
    return double(millis) / 86400000.0;
}
} // namespace

class TestZeiteingabe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Competition and DisciplineCatalog exist only between these two calls, and the tests below
    // change EMessung on the shared Competition object.
    void initTestCase() { InitializeCompetitionModel(); }
    void cleanupTestCase() { FinalizeCompetitionModel(); }

    void parseTimeEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qlonglong>("millis"); // expected time in milliseconds, 0 for none
        QTest::addColumn<bool>("sound");
        // Decimals after the comma are tenths and hundredths, and anything further is cut: 12,349
        // gives 12340 ms, not 12350.
        QTest::newRow("tenths") << "12,3" << 12300LL << false;
        QTest::newRow("hundredths") << "12,34" << 12340LL << false;
        QTest::newRow("third decimal cut") << "12,345" << 12340LL << false;
        QTest::newRow("third decimal not rounded") << "12,349" << 12340LL << false;
        QTest::newRow("minutes") << "1:05,2" << 65200LL << false;
        // Colon fields count from the right as seconds, minutes and hours: 1:02:03,45 is 3600 +
        // 120 + 3.45 s, which is 3723450 ms.
        QTest::newRow("hours") << "1:02:03,45" << 3723450LL << false;
        QTest::newRow("leading blank") << " 9,8" << 9800LL << false;
        // Blanks left by the edit mask are skipped, so an empty minute field before the colon
        // still reads as 12,3.
        QTest::newRow("blanks of the mask") << "  :12,3 " << 12300LL << false;
        QTest::newRow("whole seconds") << "12" << 12000LL << false;
        QTest::newRow("latest time of day") << "23:59:59,99" << 86399990LL << false;
        // A non-digit in the tenths place counts as 0, giving 12.04 s.
        QTest::newRow("non-digit decimal") << "12,x4" << 12040LL << false;
        // Zero stands for no time. Empty text, a point as separator, letters and a fourth colon
        // field all give zero without any sound.
        QTest::newRow("empty") << "" << 0LL << false;
        QTest::newRow("point instead of comma") << "12.34" << 0LL << false;
        QTest::newRow("letters") << "abc" << 0LL << false;
        QTest::newRow("four colon fields") << "1:2:3:4" << 0LL << false;
        // A field that is out of range or negative also gives zero, but plays the FEHLER sound
        // once.
        QTest::newRow("75 seconds") << "75" << 0LL << true;
        QTest::newRow("75 seconds after minutes") << "1:75,0" << 0LL << true;
        QTest::newRow("60 minutes") << "1:60:00,0" << 0LL << true;
        QTest::newRow("24 hours") << "24:00:00,0" << 0LL << true;
        QTest::newRow("negative seconds") << "-5,0" << 0LL << true;
        // Beyond a 16-bit field: refused, not wrapped round to 1 second.
        QTest::newRow("65537 seconds") << "65537" << 0LL << true;
    }
    void parseTimeEntry()
    {
        QFETCH(QString, text);
        QFETCH(qlonglong, millis);
        QFETCH(bool, sound);
        // Records sounds and messages instead of showing them, so the counts below can be checked.
        testsupport::ScriptedUi sui;
        const TDateTime t = ParseTimeEntry(text);
        QCOMPARE(t, ms(millis));
        QCOMPARE(sui.callsOf("sound").size(), sound ? 1 : 0);
        if (sound)
            QCOMPARE(sui.last("sound")->sound, QStringLiteral("FEHLER"));
        QCOMPARE(sui.calls.size(), sound ? 1 : 0); // never a message
    }

    void parsedTimesScoreAsTyped()
    {
        // 12,345 keeps its hundredths: 12.34 s on the clock.
        QCOMPARE(scoring::secondsOfDay(ParseTimeEntry(QStringLiteral("12,345"))), 12.34);
        // 2:45,0 is 2 × 60 + 45 = 165 seconds.
        QCOMPARE(scoring::secondsOfDay(ParseTimeEntry(QStringLiteral("2:45,0"))), 165.0);
    }

    void editMask_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("electronic");
        QTest::addColumn<QString>("mask");
        // For runs, electronic timing gives two decimals and hand timing one. Jumps and Gewicht
        // keep the same mask either way, and an unknown code has none.
        QTest::newRow("100m electronic") << "100m" << true << "!99,99;1;_";
        QTest::newRow("100m hand") << "100m" << false << "!99,9;1;_";
        QTest::newRow("Weit electronic") << "Weit" << true << "!9,99;1;_";
        QTest::newRow("Weit hand") << "Weit" << false << "!9,99;1;_";
        QTest::newRow("4x100m hand") << "4x100m" << false << "99:99,9;1;_";
        QTest::newRow("10000m electronic") << "10000m" << true << "!9:99:99,99;1;_";
        QTest::newRow("Gewicht") << "Gewicht" << true << "99,99;1;_";
        QTest::newRow("unknown") << "12minLauf" << true << "";
    }
    void editMask()
    {
        QFETCH(QString, code);
        QFETCH(bool, electronic);
        QFETCH(QString, mask);
        Competition->EMessung = electronic;
        QCOMPARE(DisciplineCatalog->GetEMask(code), mask);
    }

    void unit_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("unit");
        // A code's unit follows its display format: n:ss and nn:ss give min, h:nn:ss gives h and
        // s,zx gives sec. Kugel and a code without a time format give m.
        QTest::newRow("Cross") << "Cross"
                               << "min";
        QTest::newRow("Kugel") << "Kugel"
                               << "m";
        QTest::newRow("10000m") << "10000m"
                                << "h";
        QTest::newRow("100m") << "100m"
                              << "sec";
        QTest::newRow("60mHü") << "60mHü"
                               << "min";
        QTest::newRow("unknown") << "12minLauf"
                                 << "m";
        // unitText gives an empty unit for a mask shape it does not know. No discipline carries
        // this shape, so the test calls unitText directly.
        QTest::newRow("odd mask") << "odd"
                                  << "";
    }
    void unit()
    {
        QFETCH(QString, code);
        QFETCH(QString, unit);
        if (code == QLatin1String("odd"))
            QCOMPARE(timeentry::unitText(QStringLiteral("x:ss")), unit);
        else
            QCOMPARE(DisciplineCatalog->GetEinheit(code), unit);
    }

    void timeString_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<qlonglong>("millis");
        QTest::addColumn<QString>("electronic");
        QTest::addColumn<QString>("hand");
        // Row names are the display format each code uses. The same milliseconds are shown once
        // with electronic and once with hand timing.
        QTest::newRow("s,zx") << "100m" << 12340LL << "12,34"
                              << "12,3";
        QTest::newRow("n:ss,zx") << "400m" << 65400LL << "1:05,40"
                                 << "1:05,4";
        QTest::newRow("nn:ss,zx") << "Cross" << 725100LL << "12:05,10"
                                  << "12:05,1";
        // 2112340 ms is 2112.34 s, that is 35 min 12.34 s, shown with a zero hour field.
        QTest::newRow("h:nn:ss,zx") << "10000m" << 2112340LL << "0:35:12,34"
                                    << "0:35:12,3";
        // The last shown digit is cut, not rounded: 12.349 s shows as 12,34 and as 12,3.
        QTest::newRow("cut not rounded") << "100m" << 12349LL << "12,34"
                                         << "12,3";
        // n:ss keeps its zero minute field for a time under one minute.
        QTest::newRow("n:ss under a minute") << "60mHü" << 8990LL << "0:08,99"
                                             << "0:08,9";
        // Too long for the mask: the missing minutes or hours come in front.
        QTest::newRow("65.4 s in s,zx") << "100m" << 65400LL << "1:05,40"
                                        << "1:05,4";
        QTest::newRow("hours in s,zx") << "Klettern" << 3723400LL << "1:02:03,40"
                                       << "1:02:03,4";
        QTest::newRow("hours in n:ss,zx") << "800m" << 3723400LL << "1:02:03,40"
                                          << "1:02:03,4";
        QTest::newRow("hours in nn:ss,zx") << "Cross" << 3723400LL << "1:02:03,40"
                                           << "1:02:03,4";
        // Codes without a time format give an empty text for any time.
        QTest::newRow("jump") << "Weit" << 12340LL << ""
                              << "";
        QTest::newRow("unknown") << "12minLauf" << 12340LL << ""
                                 << "";
    }
    void timeString()
    {
        QFETCH(QString, code);
        QFETCH(qlonglong, millis);
        QFETCH(QString, electronic);
        QFETCH(QString, hand);
        Competition->EMessung = true;
        QCOMPARE(DisciplineCatalog->GetDTimeString(code, ms(millis)), electronic);
        Competition->EMessung = false;
        QCOMPARE(DisciplineCatalog->GetDTimeString(code, ms(millis)), hand);
    }

    void timeUnitString()
    {
        Competition->EMessung = true;
        QCOMPARE(DisciplineCatalog->GetDTimeEinheitString(QStringLiteral("100m"), ms(12340)),
                 QStringLiteral("12,34  sec"));
        Competition->EMessung = false;
        // 245600 ms is 245.6 s, or 4 min 5.6 s, and hand timing shows one decimal.
        QCOMPARE(DisciplineCatalog->GetDTimeEinheitString(QStringLiteral("1500m"), ms(245600)),
                 QStringLiteral("4:05,6  min"));
    }

    void roundTripOfTypedTimes()
    {
        // What the display shows can be typed again and gives the same time.
        Competition->EMessung = true;
        for (const char *code : {"100m", "400m", "1500m", "Cross", "10000m"}) {
            // Five codes times four times give 20 checks. They include times too long for a code's
            // format, which are then shown with the extra fields in front.
            for (qlonglong m : {9870LL, 65400LL, 725100LL, 2112340LL}) {
                const QString text =
                    DisciplineCatalog->GetDTimeString(QString::fromUtf8(code), ms(m));
                QCOMPARE(ParseTimeEntry(text), ms(m));
            }
        }
    }
};

PISTO_TEST_MAIN(TestZeiteingabe)
#include "test_zeiteingabe.moc"
