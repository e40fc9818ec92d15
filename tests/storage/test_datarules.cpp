/*
 * Tests the database-free half of the participant rules: deriving age, age group and class from a
 * row and the competition facts, the relay switch, the "all" argument and case rules, the count
 * statements, and how filter texts are rewritten so that empty numeric columns count as zero.
 */
#include "storage/DataRules.h"
#include "support/TestMain.h"

using namespace rowrules;

// The database-free half of the participant row rules.
class TestDataRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void derive_data();
    void derive();
    void firstClassIsKept();
    void relay();
    void alleArgument_data();
    void alleArgument();
    void unicodeCase();
    void countStatements();
    void filterEmptyAsZero_data();
    void filterEmptyAsZero();
};

// Competition year 2025 throughout; age is 2025 minus the birth year, 0 when none is given, and
// the age group is the sex followed by the age.
void TestDataRules::derive_data()
{
    QTest::addColumn<int>("scheme");
    QTest::addColumn<bool>("akUnter8");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<int>("jahrgang");
    QTest::addColumn<QString>("klasse");
    QTest::addColumn<int>("alter");
    QTest::addColumn<QString>("altersgruppe");
    QTest::addColumn<QString>("expectedKlasse");

    const QString aut = automatischMarker();
    QTest::newRow("scheme 1, W 2013")
        << 1 << false << "W" << 2013 << aut << 12 << "W12" << u"weibl. Jugend U14"_qs;
    // Birth year 0 means none: age 0 and age group "M0", and scheme 1 still gives a class.
    QTest::newRow("no birth year")
        << 1 << false << "M" << 0 << aut << 0 << "M0" << u"männl. Kinder U8"_qs;
    // With akUnter8 the same age-0 boy gets a different class.
    QTest::newRow("no birth year, AKUnter8")
        << 1 << true << "M" << 0 << aut << 0 << "M0" << u"Kinder M0"_qs;
    QTest::newRow("scheme 2") << 2 << false << "M" << 2016 << aut << 9 << "M9" << u"Schüler D"_qs;
    // 2025 - 2020 = 5: too young for scheme 3, so the class is empty.
    QTest::newRow("scheme 3 too young") << 3 << false << "M" << 2020 << aut << 5 << "M5"
                                        << "";
    // Scheme 4 uses the age group as the class.
    QTest::newRow("scheme 4 age group") << 4 << false << "M" << 0 << aut << 0 << "M0"
                                        << "M0";
    QTest::newRow("scheme 0 none") << 0 << false << "M" << 2000 << aut << 25 << "M25"
                                   << "";
    // An unknown scheme number behaves like scheme 0 and gives no class.
    QTest::newRow("unknown scheme none") << 9 << false << "W" << 2000 << aut << 25 << "W25"
                                         << "";
    QTest::newRow("typed class stays") << 1 << false << "W" << 2013 << "U14" << 12 << "W12"
                                       << "U14";
    // The marker is recognised only in its exact case; "<Automatisch>" is kept as typed text.
    QTest::newRow("marker in other case stays")
        << 4 << false << "W" << 2013 << "<Automatisch>" << 12 << "W12"
        << "<Automatisch>";
    // 2025 - 2027 = -2 gives age group "W-2"; deriveRow computes this without refusing, the
    // refusal comes from the row rules.
    QTest::newRow("birth year after competition year")
        << 1 << false << "W" << 2027 << "U14" << -2 << "W-2"
        << "U14";
}

void TestDataRules::derive()
{
    QFETCH(int, scheme);
    QFETCH(bool, akUnter8);
    QFETCH(QString, sex);
    QFETCH(int, jahrgang);
    QFETCH(QString, klasse);
    QFETCH(int, alter);
    QFETCH(QString, altersgruppe);
    QFETCH(QString, expectedKlasse);
    CompetitionFacts c;
    c.wettkampfjahr = 2025;
    c.zuordnungWK = scheme;
    c.akUnter8 = akUnter8;
    RowInput in;
    in.geschlecht = sex;
    in.jahrgang = jahrgang;
    in.wettkampfklasse = klasse;
    const RowDerived d = deriveRow(in, c);
    QCOMPARE(d.alter, alter);
    QCOMPARE(d.altersgruppe, altersgruppe);
    QCOMPARE(d.wettkampfklasse, expectedKlasse);
    // The input has no first class, so WettkampfklasseM takes the class of this derivation.
    QCOMPARE(d.wettkampfklasseM, expectedKlasse);
    // Without the relay flag TArt is 0 and the first name stays as typed.
    QCOMPARE(d.tArt, 0);
    QVERIFY(!d.setStaffelVorname);
}

// Mirrors two saves: feeding back the stored class keeps it when the birth year changes, while the
// marker derives the class anew and WettkampfklasseM keeps the first one.
void TestDataRules::firstClassIsKept()
{
    CompetitionFacts c;
    c.wettkampfjahr = 2025;
    c.zuordnungWK = 1;
    RowInput in;
    in.geschlecht = QStringLiteral("W");
    in.jahrgang = 2013;
    in.wettkampfklasse = automatischMarker();
    RowDerived d = deriveRow(in, c);
    // The next save: the class is now a plain text, the birth year changes.
    in.wettkampfklasse = d.wettkampfklasse;
    in.wettkampfklasseM = d.wettkampfklasseM;
    in.jahrgang = 2009;
    d = deriveRow(in, c);
    QCOMPARE(d.alter, 16);
    QCOMPARE(d.wettkampfklasse, u"weibl. Jugend U14"_qs);
    // Asking again for the automatic class gives the new one, the first class stays.
    in.wettkampfklasse = automatischMarker();
    d = deriveRow(in, c);
    QCOMPARE(d.wettkampfklasse, u"weibl. Jugend U18"_qs);
    QCOMPARE(d.wettkampfklasseM, u"weibl. Jugend U14"_qs);
}

// The relay flag alone decides TArt and whether the first name is to be replaced.
void TestDataRules::relay()
{
    CompetitionFacts c;
    c.wettkampfjahr = 2025;
    RowInput in;
    in.mStaffel = true;
    RowDerived d = deriveRow(in, c);
    QCOMPARE(d.tArt, 1);
    QVERIFY(d.setStaffelVorname);
    in.mStaffel = false;
    d = deriveRow(in, c);
    QCOMPARE(d.tArt, 0);
    QVERIFY(!d.setStaffelVorname);
}

// Only an empty text and "<ALLE>" in any case mean all; the bare word and class names do not.
void TestDataRules::alleArgument_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<bool>("all");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("<ALLE>") << "<ALLE>" << true;
    QTest::newRow("<alle>") << "<alle>" << true;
    QTest::newRow("ALLE") << "ALLE" << false;
    QTest::newRow("class") << "U14" << false;
}

void TestDataRules::alleArgument()
{
    QFETCH(QString, arg);
    QFETCH(bool, all);
    QCOMPARE(isAlleArgument(arg), all);
}

// Case is compared across umlauts, but letters with and without umlaut stay different.
void TestDataRules::unicodeCase()
{
    QVERIFY(sameTextIgnoringCase(u"MÜLLER"_qs, u"Müller"_qs));
    QVERIFY(sameTextIgnoringCase(u"ÄRZTE"_qs, u"ärzte"_qs));
    QVERIFY(!sameTextIgnoringCase(u"Muller"_qs, u"Müller"_qs));
}

void TestDataRules::countStatements()
{
    // A single quote is doubled inside the quoted literal.
    QCOMPARE(sqlLiteral(u"O'Brien"_qs), u"'O''Brien'"_qs);
    // "<alle>" and an empty argument build the same statement, one without a WHERE clause.
    QCOMPARE(sqlTeilnehmerzahlWK(u"<alle>"_qs), sqlTeilnehmerzahlWK(QString()));
    QVERIFY(!sqlTeilnehmerzahlWK(QString()).contains(u"WHERE"_qs));
    QVERIFY(sqlTeilnehmerzahlAG(u"W12"_qs).endsWith(u"WHERE Altersgruppe='W12'"_qs));
    // An empty discipline code counts all rows instead of naming a column "D_M".
    QVERIFY(!sqlTeilnehmerzahlDisziplin(QString()).contains(u"D_M"_qs));
    QVERIFY(!sqlTeilnehmerzahlDisziplin(QString()).contains(u"WHERE"_qs));
    // The discipline code is put into the column name "D" + code + "_M" in brackets and compared
    // with 1.
    QVERIFY(sqlTeilnehmerzahlDisziplin(u"50mHü"_qs).contains(u"[D50mHü_M] = 1"_qs));
}

// Column names from the numeric set get wrapped in IFNULL(...,0), so null values compare as zero;
// anything else is left as written.
void TestDataRules::filterEmptyAsZero_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("points range") << "(SUMPunkte>=0) AND (SUMPunkte<=0)"
                                  << "(IFNULL(SUMPunkte,0)>=0) AND (IFNULL(SUMPunkte,0)<=0)";
    QTest::newRow("any case") << "sumpunkte > 5"
                              << "IFNULL(sumpunkte,0) > 5";
    QTest::newRow("quoted column") << "\"Alter\"=12"
                                   << "IFNULL(\"Alter\",0)=12";
    // Inside a string literal the name is text, not a column, and stays as it is.
    QTest::newRow("text column untouched") << "Verein='SUMPunkte'"
                                           << "Verein='SUMPunkte'";
    // A doubled quote does not end the literal, so only the SUMPunkte after AND is wrapped.
    QTest::newRow("literal with quote") << "Verein='O''SUMPunkte' AND SUMPunkte=1"
                                        << "Verein='O''SUMPunkte' AND IFNULL(SUMPunkte,0)=1";
    // Explicit null tests are kept, since wrapping them would make them always false.
    QTest::newRow("null test kept") << "SUMPunkte IS NULL"
                                    << "SUMPunkte IS NULL";
    QTest::newRow("not null kept") << "SUMPunkte NOT NULL"
                                   << "SUMPunkte NOT NULL";
    QTest::newRow("umlaut column") << "D50mHü_P>0"
                                   << "IFNULL(D50mHü_P,0)>0";
    // Only whole names match; a longer name that starts with a numeric one is left alone.
    QTest::newRow("longer name untouched") << "SUMPunkteX>0"
                                           << "SUMPunkteX>0";
    // Columns outside the numeric set are never wrapped.
    QTest::newRow("booleans untouched") << "WG1=1 AND (MStaffel=1)"
                                        << "WG1=1 AND (MStaffel=1)";
}

void TestDataRules::filterEmptyAsZero()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The set holds upper-case names, and matching ignores case, as the lower-case and umlaut rows
    // show.
    const QSet<QString> numeric{u"SUMPUNKTE"_qs, u"ALTER"_qs, u"D50MHÜ_P"_qs, u"STARTNUMMER"_qs};
    QCOMPARE(filterWithEmptyAsZero(in, numeric), out);
}

PISTO_TEST_MAIN(TestDataRules)
#include "test_datarules.moc"
