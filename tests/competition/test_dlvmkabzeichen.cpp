// The multi-event badge table: row lookup by sex, age and number of events, and the table's own
// consistency with the discipline catalogue.

#include "competition/vlDLVMKAbzeichen.h"
#include "competition/vlWettkampf.h"
#include "support/TestMain.h"

#include <QSet>

// Each slot builds its own TVLDLVMKAbzeichen and needs no global model.
class TestDLVMKAbzeichen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void lookup_data();
    void lookup();
    void everyRowReachableAndEveryCodeInCatalogue();
};

void TestDLVMKAbzeichen::lookup_data()
{
    QTest::addColumn<QString>("sex");
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("row");             // 0-based, -1 none
    QTest::addColumn<QString>("disciplines"); // empty: not compared beyond "none"

    // disciplines defaults to empty, so those rows check only the row number and the event count.
    auto row = [](const char *name, const QString &sex, int age, int wk, int nr,
                  const QString &disc = QString()) {
        QTest::newRow(name) << sex << age << wk << nr << disc;
    };
    row("W 8 3: first row", u"W"_qs, 8, 3, 0, u"50m,Weit,Ball80"_qs);
    // Age 0 and even negative ages still reach a row: the youngest key for women is row 0, and for
    // men row 22.
    row("W 0 3: youngest key", u"W"_qs, 0, 3, 0);
    row("M -3 3: negative age", u"M"_qs, -3, 3, 22);
    row("M 12 4", u"M"_qs, 12, 4, 57, u"75m,Weit,Hoch,Ball200"_qs);
    // Only an exact "W" selects the women's rows. Lower case, a leading blank and an empty string
    // all fall to row 26.
    row("w 12 3: lower case is a man", u"w"_qs, 12, 3, 26, u"75m,Weit,Ball200"_qs);
    row("' W' 12 3: not trimmed", u" W"_qs, 12, 3, 26);
    row("empty sex 12 3", QString(), 12, 3, 26);
    // A combination of sex, age and event count that no row covers gives -1.
    row("W 9 4: no 4-event row", u"W"_qs, 9, 4, -1);
    row("M 40 7: 7 events women only", u"M"_qs, 40, 7, -1);
    row("W 50 5: women's 5 events end at 45", u"W"_qs, 50, 5, -1);
    row("W 16 10: 10 events men only", u"W"_qs, 16, 10, -1);
    row("M 16 6: no such competition", u"M"_qs, 16, 6, -1);
    row("M 16 10", u"M"_qs, 16, 10, 84,
        u"100m,Weit,Kugel,Hoch,400m,110mHü,Diskus,Stab,Speer,1500m"_qs);
    row("M 16 5", u"M"_qs, 16, 5, 66, u"100m,Weit,Hoch,Kugel,400m"_qs);
    // Within one event, "/" separates alternative disciplines; "," separates the events.
    row("W 47 3: three alternatives", u"W"_qs, 47, 3, 16, u"50m/75m/800m,Weit/Hoch,Kugel"_qs);
    row("W 19 7", u"W"_qs, 19, 7, 80);
    row("W 20 5: Frauen", u"W"_qs, 20, 5, 61, u"100mHü,Kugel,Hoch,Weit,800m"_qs);
    row("W 29 3: Frauen", u"W"_qs, 29, 3, 12);
    row("M 29 3: Männer", u"M"_qs, 29, 3, 34);
    row("W 34 7: W30", u"W"_qs, 34, 7, 82);
    row("M 40 3", u"M"_qs, 40, 3, 37, u"75m/100m,Weit/Hoch,Kugel"_qs);
    row("M 74 3: M70", u"M"_qs, 74, 3, 43);
    row("W 69 3: W65", u"W"_qs, 69, 3, 20);
    // The oldest bands are open-ended: W70+ covers 70 and 75, and M75+ reaches 120.
    row("W 70 3: W70+", u"W"_qs, 70, 3, 21);
    row("W 75 3: W70+", u"W"_qs, 75, 3, 21);
    row("M 75 3: M75+", u"M"_qs, 75, 3, 44, u"50m/1000m,Weit/Hoch,Kugel"_qs);
    row("M 120 3: M75+", u"M"_qs, 120, 3, 44);
}

void TestDLVMKAbzeichen::lookup()
{
    QFETCH(QString, sex);
    QFETCH(int, age);
    QFETCH(int, events);
    QFETCH(int, row);
    QFETCH(QString, disciplines);

    const TVLDLVMKAbzeichen table;
    QCOMPARE(table.GetNr(sex, age, events), row);
    const QString found = table.GetDisziplinen(sex, age, events);
    // When no row matches, GetDisziplinen returns an empty string.
    if (row < 0) {
        QVERIFY(found.isEmpty());
        return;
    }
    // The row found must belong to the requested event count, and its discipline text must be what
    // GetDisziplinen returned.
    QCOMPARE(table.Items(row).WK, events);
    QCOMPARE(found, table.Items(row).Disziplinen);
    if (!disciplines.isEmpty())
        QCOMPARE(found, disciplines);
}

void TestDLVMKAbzeichen::everyRowReachableAndEveryCodeInCatalogue()
{
    // A key no sex and age produce, or a duplicated key, leaves a row unreachable; a code that
    // is not in the catalogue would never be ticked nor scored.
    const TVLDLVMKAbzeichen table;
    // The table holds 93 rows.
    QCOMPARE(table.Count(), 93);
    QSet<int> reached;
    for (const QString &sex : {u"W"_qs, u"M"_qs}) {
        // Ages -1 to 100 with every event count in use cover all keys, so all 93 rows must be
        // reached.
        for (int age = -1; age <= 100; ++age) {
            for (int wk : {3, 4, 5, 7, 10}) {
                const int nr = table.GetNr(sex, age, wk);
                if (nr >= 0)
                    reached.insert(nr);
            }
        }
    }
    QCOMPARE(reached.size(), 93);

    const TVLDisziplinen catalogue;
    for (int i = 0; i < table.Count(); ++i) {
        const TVLDLVMKA &r = table.Items(i);
        // The three point limits must rise strictly (PB < PS < PG). The age class is printed if
        // they do not.
        QVERIFY2(r.PB > 0 && r.PB < r.PS && r.PS < r.PG, qPrintable(r.AK));
        const QStringList items = r.Disziplinen.split(u',');
        // The number of comma-separated items must equal the row's event count WK.
        QCOMPARE(items.size(), r.WK);
        for (const QString &item : items) {
            for (const QString &code : item.split(u'/'))
                QVERIFY2(catalogue.Find(code), qPrintable(r.AK + u": "_qs + code));
        }
    }
}

PISTO_TEST_MAIN(TestDLVMKAbzeichen)
#include "test_dlvmkabzeichen.moc"
