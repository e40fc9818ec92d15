// The ranking rule of the result lists: equal values share a place, the next value gets its row
// number, every group counts from 1 again, and a place limit hides rows that still count.

#include "reports/SharedPlaces.h"
#include "support/TestMain.h"

#include <QtTest>

class TestSharedPlaces : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void places_data()
    {
        QTest::addColumn<QString>("limit");        // the text of the dialog's place box
        QTest::addColumn<QStringList>("groups");   // group of each row, in the query's order
        QTest::addColumn<QList<double>>("values"); // ranking value of each row
        QTest::addColumn<QList<int>>("places");
        // One character per row, in the same order as groups and values.
        QTest::addColumn<QString>("shown"); // "1" prints, "0" hidden by the limit

        // The third row gets its row number, 3, not 2: tied rows use up places.
        QTest::newRow("ties share the place of the first")
            << "<alle>" << QStringList(3, "M14") << QList<double>{5.20, 5.20, 5.10}
            << QList<int>{1, 1, 3} << "111";
        QTest::newRow("a new class starts at 1")
            << "<alle>" << QStringList{"M14", "M14", "M14", "W12", "W12"}
            << QList<double>{5.20, 5.20, 5.10, 4.0, 3.9} << QList<int>{1, 1, 3, 1, 2} << "11111";
        QTest::newRow("a new class starts at 1 even with the same value")
            << "<alle>" << QStringList{"M14", "W12"} << QList<double>{4.0, 4.0} << QList<int>{1, 1}
            << "11";
        // The three 900 rows share place 2 and are all shown, even though one is the fourth row.
        // The place, not the row count, is checked against the limit, so 800 at place 5 is hidden.
        QTest::newRow("limit 3, ties crossing it")
            << "3" << QStringList(5, "M14") << QList<double>{1000, 900, 900, 900, 800}
            << QList<int>{1, 2, 2, 2, 5} << "11110";
        // Four tied rows at place 1 stay within the limit 3, while the fourth M14 row, at place 4,
        // is hidden.
        QTest::newRow("the limit counts in each class")
            << "3" << QStringList{"M14", "M14", "M14", "M14", "W12", "W12", "W12", "W12"}
            << QList<double>{10, 9, 8, 7, 10, 10, 10, 10} << QList<int>{1, 2, 3, 4, 1, 1, 1, 1}
            << "11101111";
        // Times are compared as stored day fractions, without rounding, so 12.341 s does not tie
        // with 12.34 s.
        QTest::newRow("times: the same day fraction ties, a millisecond more does not")
            << "<alle>" << QStringList(3, "M14")
            << QList<double>{12.34 / 86400.0, 12.34 / 86400.0, 12.341 / 86400.0}
            << QList<int>{1, 1, 3} << "111";
        // Only the value just before counts as a tie, so the second 900 gets its row number 3.
        QTest::newRow("only consecutive equal values share")
            << "<alle>" << QStringList(3, "M14") << QList<double>{900, 800, 900}
            << QList<int>{1, 2, 3} << "111";
        QTest::newRow("a limit text that is no number is no limit")
            << "drei" << QStringList(4, "M14") << QList<double>{4, 3, 2, 1}
            << QList<int>{1, 2, 3, 4} << "1111";
        QTest::newRow("limit 0 is no limit")
            << "0" << QStringList(4, "M14") << QList<double>{4, 3, 2, 1} << QList<int>{1, 2, 3, 4}
            << "1111";
        QTest::newRow("a negative limit is no limit")
            << "-2" << QStringList(2, "M14") << QList<double>{4, 3} << QList<int>{1, 2} << "11";
    }
    void places()
    {
        QFETCH(QString, limit);
        QFETCH(QStringList, groups);
        QFETCH(QList<double>, values);
        QFETCH(QList<int>, places);
        QFETCH(QString, shown);

        // One rule serves all rows. It is restarted only when the group differs from the row
        // before, so the rows must arrive grouped, as the query delivers them.
        SharedPlaces rule(PlaceLimitFromText(limit));
        QList<int> got;
        QString printed;
        for (int i = 0; i < values.size(); ++i) {
            if (i == 0 || groups[i] != groups[i - 1])
                rule.restart();
            got << rule.next(values[i]);
            // place() repeats the place that the last next() returned.
            QCOMPARE(rule.place(), got.back());
            printed += rule.shown() ? QLatin1Char('1') : QLatin1Char('0');
        }
        QCOMPARE(got, places);
        QCOMPARE(printed, shown);
    }

    void limitTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        // The dialog's "<alle>" maps to 0, which the places cases treat as no limit.
        QTest::newRow("<alle>") << "<alle>" << 0;
        QTest::newRow("3") << "3" << 3;
        QTest::newRow("100") << "100" << 100;
        // Blanks around the number are ignored: " 10 " gives 10.
        QTest::newRow("blanks") << " 10 " << 10;
        QTest::newRow("empty") << "" << 0;
        // A decimal text is no whole number and gives 0, which means no limit.
        QTest::newRow("decimal") << "2,5" << 0;
    }
    void limitTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QCOMPARE(PlaceLimitFromText(text), limit);
    }
};

PISTO_TEST_MAIN(TestSharedPlaces)
#include "test_sharedplaces.moc"
