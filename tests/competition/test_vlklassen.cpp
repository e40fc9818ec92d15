/*
 * Checks the competition-class and implement-weight lookups against one table of expected texts.
 * Each row names the lookup to call and gives the sex text, the age and the flag for the under-8
 * classes. The data function builds the rows, and the test function turns each row's name into a
 * callable through the helper and compares the result. The dispatch test checks that the numeric
 * scheme selector reaches the same lookups. The last test shows that the two-argument DLV lookup
 * reads the flag from the global competition, which has to be initialized before the flag can be
 * set and finalized afterwards.
 */
#include "competition/vlKlassen.h"
#include "competition/vlWettkampf.h"
#include "support/TestMain.h"

#include <functional>

// Class names of the three schemes and the implement weights, as one table.
class TestVlKlassen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_data();
    void names();
    void schemeDispatch_data();
    void schemeDispatch();
    void wrapperReadsCompetition();
};

namespace {
using Fn = std::function<QString(const QString &, int)>;

// Maps a lookup name from the table to a callable taking sex text and age. Only DLV takes the
// under-8 flag, so it is bound into a lambda here, and the flag is ignored for every other name.
// An unknown name gives an empty function, which names() rejects with QVERIFY instead of calling
// it.
Fn fn(const QString &name, bool akUnter8)
{
    if (name == QLatin1String("DLV"))
        return
            [akUnter8](const QString &g, int a) { return GetWettkampfklasseDLV(g, a, akUnter8); };
    if (name == QLatin1String("DLVM"))
        return GetWettkampfklasseDLVM;
    if (name == QLatin1String("IAAF"))
        return GetWettkampfklasseIAAF;
    if (name == QLatin1String("Kugel"))
        return GetGewichtKugel;
    if (name == QLatin1String("Diskus"))
        return GetGewichtDiskus;
    if (name == QLatin1String("Hammer"))
        return GetGewichtHammer;
    if (name == QLatin1String("Speer"))
        return GetGewichtSpeer;
    return {};
}
} // namespace

void TestVlKlassen::names_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<int>("age");
    QTest::addColumn<bool>("akUnter8");
    QTest::addColumn<QString>("expected");

    // The row name joins function, sex and age, plus a suffix when the flag is set. Rows that
    // differ only in the flag, such as DLV M 7, therefore still get distinct names. The same
    // function text is later fed to fn().
    auto row = [](const char *fn, const char *sex, int age, bool ak, const QString &exp) {
        QTest::addRow("%s %s %d%s", fn, sex, age, ak ? " AKUnter8" : "")
            << QString::fromLatin1(fn) << QString::fromLatin1(sex) << age << ak << exp;
    };
    // Scheme 1.
    row("DLV", "w", 12, false, u"weibl. Jugend U14"_qs);
    // An empty sex text falls to the female class, and the lowercase m below gives the male one.
    row("DLV", "", 12, false, u"weibl. Jugend U14"_qs);
    row("DLV", "m", 12, false, u"männl. Jugend U14"_qs);
    row("DLV", "M", 7, false, u"männl. Kinder U8"_qs);
    // With the flag set, an under-8 child gets a class made of sex letter and exact age instead of
    // the U8 group: 7 gives Kinder M7 and 0 gives Kinder W0.
    row("DLV", "M", 7, true, u"Kinder M7"_qs);
    row("DLV", "W", 0, true, u"Kinder W0"_qs);
    row("DLV", "W", 0, false, u"weibl. Kinder U8"_qs);
    // A negative age lands in the youngest group rather than giving an empty class.
    row("DLV", "W", -3, false, u"weibl. Kinder U8"_qs);
    // The flag matters only below 8: at 8 the set flag still gives U10.
    row("DLV", "M", 8, true, u"männl. Kinder U10"_qs);
    row("DLV", "W", 9, false, u"weibl. Kinder U10"_qs);
    row("DLV", "M", 11, false, u"männl. Kinder U12"_qs);
    row("DLV", "M", 15, false, u"männl. Jugend U16"_qs);
    row("DLV", "W", 16, false, u"weibl. Jugend U18"_qs);
    row("DLV", "W", 19, false, u"weibl. Jugend U20"_qs);
    row("DLV", "W", 20, false, u"Juniorinnen U23"_qs);
    row("DLV", "M", 22, false, u"Junioren U23"_qs);
    row("DLV", "M", 23, false, u"Männer"_qs);
    row("DLV", "W", 29, false, u"Frauen"_qs);
    row("DLV", "W", 30, false, u"Seniorinnen W30"_qs);
    // Senior classes step in five years, rounding the age down: 44 gives M40 and 79 gives M75.
    row("DLV", "M", 44, false, u"Senioren M40"_qs);
    row("DLV", "M", 79, false, u"Senioren M75"_qs);
    row("DLV", "M", 84, false, u"Senioren M80"_qs);
    // Men go up to M85 while women stop at W80, so age 90 gives M85 but W80.
    row("DLV", "M", 85, false, u"Senioren M85"_qs);
    row("DLV", "M", 90, false, u"Senioren M85"_qs);
    row("DLV", "W", 85, false, u"Seniorinnen W80"_qs);
    row("DLV", "W", 90, false, u"Seniorinnen W80"_qs);
    // Scheme 2.
    row("DLVM", "M", 9, false, u"Schüler D"_qs);
    // Age 0 still falls into the youngest scheme-2 group.
    row("DLVM", "M", 0, false, u"Schüler D"_qs);
    row("DLVM", "W", 10, false, u"Schülerinnen C"_qs);
    row("DLVM", "W", 13, false, u"Schülerinnen B"_qs);
    row("DLVM", "M", 14, false, u"Schüler A"_qs);
    row("DLVM", "M", 16, false, u"Männliche Jugend B"_qs);
    row("DLVM", "W", 19, false, u"Weibliche Jugend A"_qs);
    row("DLVM", "W", 22, false, u"Juniorinnen"_qs);
    row("DLVM", "M", 23, false, u"Männer"_qs);
    row("DLVM", "M", 79, false, u"Senioren M75"_qs);
    // From 80 on, the class carries a plus, and 99 still gives M80+.
    row("DLVM", "W", 80, false, u"Seniorinnen W80+"_qs);
    row("DLVM", "M", 99, false, u"Senioren M80+"_qs);
    // Scheme 3.
    row("IAAF", "M", 5, false, QString());
    row("IAAF", "W", 0, false, QString());
    row("IAAF", "M", 6, false, u"Schüler U08"_qs);
    row("IAAF", "W", 9, false, u"Schülerinnen U10"_qs);
    row("IAAF", "W", 11, false, u"Schülerinnen U12"_qs);
    row("IAAF", "M", 13, false, u"Schüler U14"_qs);
    // 14 and 15 share U16, so the groups here are two years wide.
    row("IAAF", "M", 14, false, u"Schüler U16"_qs);
    row("IAAF", "M", 15, false, u"Schüler U16"_qs);
    row("IAAF", "W", 17, false, u"Weibliche Jugend U18"_qs);
    row("IAAF", "M", 18, false, u"Junioren U20"_qs);
    row("IAAF", "W", 21, false, u"Frauen U23"_qs);
    row("IAAF", "M", 29, false, u"Männer"_qs);
    // From 30 on, scheme 3 gives Seniorinnen or Senioren with no age step, as 70 shows.
    row("IAAF", "W", 30, false, u"Seniorinnen"_qs);
    row("IAAF", "M", 70, false, u"Senioren"_qs);
    // Weights: nothing under 12.
    for (const char *f : {"Kugel", "Diskus", "Hammer", "Speer"}) {
        row(f, "M", 11, false, QString());
        row(f, "W", 0, false, QString());
    }
    row("Kugel", "W", 12, false, u"3 kg"_qs);
    row("Kugel", "M", 15, false, u"4 kg"_qs);
    row("Kugel", "M", 20, false, u"7,26 kg"_qs);
    // The men's shot stays 7,26 kg through 49 and drops to 6 kg at 50. Weights are written with a
    // decimal comma.
    row("Kugel", "M", 49, false, u"7,26 kg"_qs);
    row("Kugel", "M", 50, false, u"6 kg"_qs);
    row("Kugel", "W", 75, false, u"2 kg"_qs);
    row("Kugel", "M", 80, false, u"3 kg"_qs);
    row("Diskus", "M", 13, false, u"0,75 kg"_qs);
    row("Diskus", "M", 17, false, u"1,5 kg"_qs);
    row("Diskus", "M", 19, false, u"1,75 kg"_qs);
    row("Diskus", "M", 30, false, u"2 kg"_qs);
    row("Diskus", "W", 74, false, u"1 kg"_qs);
    row("Diskus", "W", 79, false, u"0,75 kg"_qs);
    row("Hammer", "M", 13, false, u"3 kg"_qs);
    row("Hammer", "W", 13, false, u"2 kg"_qs);
    // Lowercase w is read like W here as well.
    row("Hammer", "w", 18, false, u"4 kg"_qs);
    row("Hammer", "M", 65, false, u"5 kg"_qs);
    row("Speer", "M", 14, false, u"600 g"_qs);
    row("Speer", "W", 16, false, u"500 g"_qs);
    row("Speer", "M", 70, false, u"500 g"_qs);
    row("Speer", "W", 85, false, u"400 g"_qs);
    row("Speer", "M", 85, false, u"400 g"_qs);
}

void TestVlKlassen::names()
{
    QFETCH(QString, function);
    QFETCH(QString, sex);
    QFETCH(int, age);
    QFETCH(bool, akUnter8);
    QFETCH(QString, expected);
    // The flag column is passed for every row, but only the DLV callable uses it.
    const Fn f = fn(function, akUnter8);
    QVERIFY(f);
    QCOMPARE(f(sex, age), expected);
    QCOMPARE(f(sex, age).isEmpty(), expected.isEmpty());
}

void TestVlKlassen::schemeDispatch_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<QString>("expected");
    // Scheme 0 and an unknown number such as 7 both give an empty class.
    QTest::newRow("none") << 0 << QString();
    // Schemes 1 to 3 reuse the lookups above for a 12-year-old female. DLV matches the W 12 row,
    // scheme 2 gives B as the W 13 row does, and IAAF gives the female form of the M 13 row's U14.
    QTest::newRow("DLV") << 1 << u"weibl. Jugend U14"_qs;
    QTest::newRow("DLV M") << 2 << u"Schülerinnen B"_qs;
    QTest::newRow("IAAF") << 3 << u"Schülerinnen U14"_qs;
    // Scheme 4 returns the age-group text passed as fourth argument, unchanged.
    QTest::newRow("age group") << 4 << u"W12"_qs;
    QTest::newRow("unknown") << 7 << QString();
}

void TestVlKlassen::schemeDispatch()
{
    QFETCH(int, scheme);
    QFETCH(QString, expected);
    // Only the scheme varies. Sex, age, age-group text and flag are the same for every row.
    QCOMPARE(WettkampfklasseForScheme(scheme, u"W"_qs, 12, u"W12"_qs, false), expected);
}

void TestVlKlassen::wrapperReadsCompetition()
{
    QCOMPARE(GetWettkampfklasseDLV(u"M"_qs, 7), u"männl. Kinder U8"_qs); // no competition yet
    // Competition exists only after this call, so the flag can be set on it only from here.
    InitializeCompetitionModel();
    Competition->AKUnter8 = true;
    QCOMPARE(GetWettkampfklasseDLV(u"M"_qs, 7), u"Kinder M7"_qs);
    // Clearing the flag changes the result back, so the wrapper reads the flag on each call.
    Competition->AKUnter8 = false;
    QCOMPARE(GetWettkampfklasseDLV(u"M"_qs, 7), u"männl. Kinder U8"_qs);
    // Releases the global competition created above.
    FinalizeCompetitionModel();
}

PISTO_TEST_MAIN(TestVlKlassen)
#include "test_vlklassen.moc"
