/*
 * Tests the date unit: parsing date text into TDateTime day numbers, checking typed date text, and
 * the quick-entry parser that remembers the last accepted date. It also covers formatting with
 * d/m/y/h/n tokens and German names, and the age and school-year helpers. init resets the German
 * format defaults and the default format before each test. FixedClock pins today for the tests
 * whose results depend on the current date. Dates are day numbers in which 31 Dec 1899 is 1 and 0
 * stands for no date.
 */
#include "frame/VLDate.h"
#include "support/Clock.h"
#include "support/TestMain.h"

class TestVLDate : public QObject {
    Q_OBJECT
    static TDateTime d(int y, int m, int day) { return EncodeDate(y, m, day); }
private Q_SLOTS:
    // QtTest runs init before every test function. defaultFormat changes and then clears
    // DefaultDateFormat, so without this reset later tests would format with another default.
    void init()
    {
        ApplyGermanFormatDefaults();
        DefaultDateFormat = "dd.mm.yyyy";
    }

    // A bare year gives 1 January of that year. Two-digit years map to 2025 for "25" and 1980 for
    // "80". Impossible days, letters, empty text and text with a time all give 0.
    void textToDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::newRow("iso") << "2025-07-08" << d(2025, 7, 8);
        QTest::newRow("year") << "2025" << d(2025, 1, 1);
        QTest::newRow("german") << "08.07.2025" << d(2025, 7, 8);
        QTest::newRow("short german") << "8.7.2025" << d(2025, 7, 8);
        QTest::newRow("two-digit year") << "8.7.25" << d(2025, 7, 8);
        QTest::newRow("two-digit year last century") << "8.7.80" << d(1980, 7, 8);
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("no such day") << "31.02.2025" << 0.0;
        QTest::newRow("iso no such day") << "2025-02-30" << 0.0;
        QTest::newRow("with time") << "08.07.2025 10:00" << 0.0;
    }
    void textToDate()
    {
        // Today is pinned, so any dependency of parsing on the current date gives the same result
        // whenever the test runs.
        testsupport::FixedClock clock(2026, 3, 1);
        QFETCH(QString, text);
        QFETCH(double, expected);
        QCOMPARE(TextToDate(text), expected);
    }

    // Validity is wider than TextToDate: day and month without a year, and a trailing hh:mm, are
    // accepted. Hour 25, month 13, slashes and month names are not.
    void isValidDateText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("date") << "1.8.2026" << true;
        QTest::newRow("day and month") << "1.8" << true;
        QTest::newRow("date and time") << "01.08.2026 13:45" << true;
        QTest::newRow("bad time") << "01.08.2026 25:00" << false;
        QTest::newRow("month 13") << "1.13.2026" << false;
        QTest::newRow("slashes") << "1/8/2026" << false;
        QTest::newRow("letters") << "1.Aug.2026" << false;
        QTest::newRow("empty") << "" << false;
    }
    void isValidDateText()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(IsValidDateText(text), valid);
    }

    // Each step parses relative to the date remembered from the step before. Starting at
    // 15.3.2025, "20" gives 20.3.2025, "0107" gives 1.7.2025, and "010824" takes a two-digit year
    // to 2024. "+" and "-" move one day, "0" and " " repeat the remembered date, and commas work
    // as separators.
    void parseDateEntrySequence()
    {
        SetRememberedDate(QDate(2025, 3, 15));
        const struct {
            const char *entry;
            QDate expected;
        } steps[] = {
            {"20", QDate(2025, 3, 20)},      {"0107", QDate(2025, 7, 1)},
            {"15", QDate(2025, 7, 15)}, // month and year carry over from the entry before
            {"010824", QDate(2024, 8, 1)},   {"01082026", QDate(2026, 8, 1)},
            {"+", QDate(2026, 8, 2)},        {"+", QDate(2026, 8, 3)},
            {"-", QDate(2026, 8, 2)},        {"0", QDate(2026, 8, 2)},
            {" ", QDate(2026, 8, 2)},        {"1,8,2026", QDate(2026, 8, 1)},
            {"3.9.2026", QDate(2026, 9, 3)},
        };
        // Each step checks both the returned value and that the remembered date moved to it, which
        // the next step relies on.
        for (const auto &s : steps) {
            const TDateTime v = ParseDateEntry(QString::fromLatin1(s.entry));
            QVERIFY2(v > 0, s.entry);
            QCOMPARE(os::toQDate(v), s.expected);
            QCOMPARE(RememberedDate(), s.expected);
        }
    }

    // "+" and "-" do not cross a month boundary: "+" on 31.1.2025 fails instead of giving 1
    // February. Day or month 00, one or three digits, day 32 and non-digits fail too.
    void parseDateEntryInvalid_data()
    {
        QTest::addColumn<QDate>("remembered");
        QTest::addColumn<QString>("entry");
        QTest::newRow("+ after month end") << QDate(2025, 1, 31) << "+";
        QTest::newRow("- before month start") << QDate(2025, 3, 1) << "-";
        QTest::newRow("00") << QDate(2025, 3, 15) << "00";
        QTest::newRow("six digits ending in 00") << QDate(2025, 3, 15) << "010800";
        QTest::newRow("month 00") << QDate(2025, 3, 15) << "1500";
        QTest::newRow("one digit") << QDate(2025, 3, 15) << "5";
        QTest::newRow("three digits") << QDate(2025, 3, 15) << "123";
        QTest::newRow("letters") << QDate(2025, 3, 15) << "ab";
        QTest::newRow("day 32") << QDate(2025, 3, 15) << "32";
        QTest::newRow("dotted nonsense") << QDate(2025, 3, 15) << "1.x";
        QTest::newRow("empty") << QDate(2025, 3, 15) << "";
    }
    void parseDateEntryInvalid()
    {
        QFETCH(QDate, remembered);
        QFETCH(QString, entry);
        SetRememberedDate(remembered);
        QCOMPARE(ParseDateEntry(entry), 0.0);
        // A failed entry leaves the remembered date untouched.
        QCOMPARE(RememberedDate(), remembered);
    }

    // InitDateUnit sets the remembered date to today from the clock, so "12" takes month and year
    // from 9.5.2027 and gives 12.5.2027.
    void initRemembersToday()
    {
        testsupport::FixedClock clock(2027, 5, 9);
        InitDateUnit();
        QCOMPARE(RememberedDate(), QDate(2027, 5, 9));
        QCOMPARE(os::toQDate(ParseDateEntry("12")), QDate(2027, 5, 12));
    }

    // d/dd and m/mm give day and month; ddd/dddd and mmm/mmmm give German weekday and month names.
    // yy gives two digits and yyy four. hh and nn give hour and minute, and mm after h means
    // minutes. Quoted text is copied, and "/" becomes the "." separator. Dates of 0 or below give
    // empty text. Worked example: 13/24 + 5/1440 of a day is 13:05.
    void dateToText_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << d(2025, 7, 8) << ""
                                 << "08.07.2025";
        QTest::newRow("short") << d(2025, 7, 8) << "d.m.yyyy"
                               << "8.7.2025";
        QTest::newRow("three y") << d(2025, 7, 8) << "d.m.yyy"
                                 << "8.7.2025";
        QTest::newRow("two y") << d(2025, 7, 8) << "dd.mm.yy"
                               << "08.07.25";
        QTest::newRow("names") << d(2025, 7, 8) << "dddd, d. mmmm yyyy"
                               << "Dienstag, 8. Juli 2025";
        QTest::newRow("short names") << d(2025, 3, 2) << "ddd dd mmm"
                                     << "So 02 Mrz";
        QTest::newRow("zero") << 0.0 << "dd.mm.yyyy"
                              << "";
        QTest::newRow("negative") << -5.0 << ""
                                  << "";
        QTest::newRow("with time") << d(2025, 7, 8) + 13.0 / 24 + 5.0 / 1440 << "yyyymmdd_hhnn"
                                   << "20250708_1305";
        QTest::newRow("minutes after hour") << d(2025, 7, 8) + 9.0 / 24 + 7.0 / 1440 << "h:mm 'Uhr'"
                                            << "9:07 Uhr";
        QTest::newRow("separator") << d(2025, 7, 8) << "dd/mm/yyyy"
                                   << "08.07.2025";
    }
    void dateToText()
    {
        QFETCH(double, date);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(DateToText(date, format), expected);
    }

    // After DoneDateUnit clears DefaultDateFormat, an empty default formats as dd.mm.yyyy.
    void defaultFormat()
    {
        DefaultDateFormat = "d.m.yyyy";
        QCOMPARE(DateToText(d(2025, 7, 8)), QString("8.7.2025"));
        DoneDateUnit();
        QCOMPARE(DefaultDateFormat, QString());
        QCOMPARE(DateToText(d(2025, 7, 8)), QString("08.07.2025"));
    }

    // Completed years: 24 the day before the birthday, 25 on it. A person born 29.2.2008 is 17 on
    // 1.3.2025. No birth date gives "###".
    void ageText_data()
    {
        QTest::addColumn<double>("birth");
        QTest::addColumn<double>("ref");
        QTest::addColumn<QString>("expected");
        QTest::newRow("day before birthday") << d(2000, 3, 15) << d(2025, 3, 14) << "24";
        QTest::newRow("birthday") << d(2000, 3, 15) << d(2025, 3, 15) << "25";
        QTest::newRow("leap day born") << d(2008, 2, 29) << d(2025, 3, 1) << "17";
        QTest::newRow("same day") << d(2020, 5, 5) << d(2020, 5, 5) << "0";
        QTest::newRow("no birth date") << 0.0 << d(2025, 1, 1) << "###";
    }
    void ageText()
    {
        QFETCH(double, birth);
        QFETCH(double, ref);
        QFETCH(QString, expected);
        QCOMPARE(AgeText(birth, ref), expected);
    }

    // The age reached within the given year, regardless of the birth day: 2025 - 2012 = 13 for any
    // day in 2012. Year 0 uses the clock's year, 2026 - 2012 = 14. No birth date gives empty text.
    void ageInYearText()
    {
        testsupport::FixedClock clock(2026, 3, 1);
        QCOMPARE(AgeInYearText(2025, d(2012, 12, 31)), QString("13"));
        QCOMPARE(AgeInYearText(2025, d(2012, 1, 1)), QString("13"));
        QCOMPARE(AgeInYearText(2025, d(2012, 1, 31)), QString("13")); // month end as any other day
        QCOMPARE(AgeInYearText(0, d(2012, 6, 1)), QString("14"));
        QCOMPARE(AgeInYearText(2025, 0), QString());
    }

    // The school year starts on 1 August. Half year 1 runs from August to January, half year 2
    // from February to July. Values below 1 give empty text and half year 0.
    void schoolYear_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<QString>("schoolYear");
        QTest::addColumn<int>("halfYear");
        QTest::newRow("31 July") << d(2025, 7, 31) << "2024/2025" << 2;
        QTest::newRow("1 August") << d(2025, 8, 1) << "2025/2026" << 1;
        QTest::newRow("31 January") << d(2026, 1, 31) << "2025/2026" << 1;
        QTest::newRow("1 February") << d(2026, 2, 1) << "2025/2026" << 2;
        QTest::newRow("December") << d(2025, 12, 31) << "2025/2026" << 1;
        QTest::newRow("no date") << 0.0 << "" << 0;
        QTest::newRow("below 1") << 0.5 << "" << 0;
    }
    void schoolYear()
    {
        QFETCH(double, date);
        QFETCH(QString, schoolYear);
        QFETCH(int, halfYear);
        QCOMPARE(SchoolYearText("/", date), schoolYear);
        QCOMPARE(HalfYearOf(date), halfYear);
    }

    void encodeAndParts()
    {
        // An impossible date encodes to 0, the value that means no date elsewhere in this unit.
        QCOMPARE(EncodeDate(2025, 2, 29), 0.0);
        QCOMPARE(EncodeDate(1899, 12, 31), 1.0);
        const TDateTime v = d(2024, 2, 29);
        QCOMPARE(YearOf(v), 2024);
        QCOMPARE(MonthOf(v), 2);
        QCOMPARE(DayOf(v), 29);
    }
};

PISTO_TEST_MAIN(TestVLDate)
#include "test_vldate.moc"
