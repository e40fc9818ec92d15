// The settings store: typed reads and writes, no database, counts, deletes, look-ups,
// pick-list fillers and the two imports.

#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QtTest>

namespace {
// Counts rows of Einstellungen straight from the database, bypassing Options. A non-empty
// condition is appended after WHERE; an empty one counts every row.
int count(const QString &where = QString())
{
    return dmData->DataBase
        .scalar(QStringLiteral("SELECT count(*) FROM Einstellungen")
                + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where))
        .toInt();
}
} // namespace

class TestVLEinstellungen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noDatabaseGivesDefaults();
    void typedRoundTrip();
    void textThenIntegerKeepsOneRow();
    void stringReadAsIntegerIsZero();
    void duplicateRowsUseTheFirst();
    void countIgnoresCaseDeleteDoesNot();
    void alleCountsAndDeletesAll();
    void lookups();
    void fillers();
    void resourceImport();
    void stringListImport();
};

// Without an open database, reads return the given default and writes neither fail nor store
// anything.
void TestVLEinstellungen::noDatabaseGivesDefaults()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(!Prog->DBOpen);
    QCOMPARE(Options->ReadDBInteger(QStringLiteral("WETTKAMPF"), QStringLiteral("ZuordnungWK"), 1),
             1);
    QCOMPARE(Options->ReadDBString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x")),
             QStringLiteral("x"));
    Options->WriteDBString(QStringLiteral("A"), QStringLiteral("B"),
                           QStringLiteral("y")); // no effect, no error
    // The new database holds no category A row, so the write made before opening left nothing
    // behind.
    QVERIFY(fx.openNew(QStringLiteral("S")));
    QCOMPARE(count(QStringLiteral("Kategorie='A'")), 0);
    // after closing, reads are defaults again and writes do nothing
    dmData->DBClose();
    QCOMPARE(
        Options->ReadDBInteger(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampfjahr"), 7), 7);
}

// Each typed writer pairs with its reader. Umlauts and line breaks come back unchanged, and a
// missing name returns the default.
void TestVLEinstellungen::typedRoundTrip()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    const QString k = QStringLiteral("TEST");
    Options->WriteDBString(k, QStringLiteral("S"), QStringLiteral("Größe"));
    Options->WriteDBInteger(k, QStringLiteral("I"), -42);
    Options->WriteDBBool(k, QStringLiteral("B"), true);
    Options->WriteDBFloat(k, QStringLiteral("F"), 2.5);
    Options->WriteDBDateTime(k, QStringLiteral("D"), 45422.5);
    Options->WriteDBTXT(k, QStringLiteral("T"), QStringLiteral("Zeile 1\nZeile 2"));
    Options->WriteDBBLB(k, QStringLiteral("L"), QStringLiteral("Bytes äöü"));
    QCOMPARE(Options->ReadDBString(k, QStringLiteral("S"), QString()), QStringLiteral("Größe"));
    QCOMPARE(Options->ReadDBInteger(k, QStringLiteral("I"), 0), -42);
    QCOMPARE(Options->ReadDBBool(k, QStringLiteral("B"), false), true);
    QCOMPARE(Options->ReadDBFloat(k, QStringLiteral("F"), 0), 2.5);
    QCOMPARE(Options->ReadDBDateTime(k, QStringLiteral("D"), 0), 45422.5);
    QCOMPARE(Options->ReadDBTXT(k, QStringLiteral("T"), QString()),
             QStringLiteral("Zeile 1\nZeile 2"));
    QCOMPARE(Options->ReadDBBLB(k, QStringLiteral("L"), QString()), QStringLiteral("Bytes äöü"));
    // BLB and TXT rows are stored with different TYP values, 7 and 6 here.
    QCOMPARE(dmData->DataBase.scalar(QStringLiteral("SELECT TYP FROM Einstellungen WHERE Name='L'"))
                 .toInt(),
             7);
    QCOMPARE(dmData->DataBase.scalar(QStringLiteral("SELECT TYP FROM Einstellungen WHERE Name='T'"))
                 .toInt(),
             6);
    QCOMPARE(Options->ReadDBInteger(k, QStringLiteral("fehlt"), 9), 9);
}

// Writing an integer to a name that holds a string updates the same row: TYP becomes 1 and VI 17,
// while the earlier VS value "abc" stays in the row.
void TestVLEinstellungen::textThenIntegerKeepsOneRow()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    Options->WriteDBString(QStringLiteral("TEST"), QStringLiteral("A"), QStringLiteral("abc"));
    Options->WriteDBInteger(QStringLiteral("TEST"), QStringLiteral("A"), 17);
    QCOMPARE(count(QStringLiteral("Kategorie='TEST' AND Name='A'")), 1);
    QCOMPARE(dmData->DataBase.scalar(QStringLiteral("SELECT TYP FROM Einstellungen WHERE Name='A'"))
                 .toInt(),
             1);
    QCOMPARE(dmData->DataBase.scalar(QStringLiteral("SELECT VI FROM Einstellungen WHERE Name='A'"))
                 .toInt(),
             17);
    QCOMPARE(dmData->DataBase.scalar(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='A'"))
                 .toString(),
             QStringLiteral("abc"));
}

// The default applies only when there is no row or no database. A string row read as an integer
// gives 0, not 5, and read as a bool gives false, not true.
void TestVLEinstellungen::stringReadAsIntegerIsZero()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    Options->WriteDBString(QStringLiteral("TEST"), QStringLiteral("A"), QStringLiteral("abc"));
    QCOMPARE(Options->ReadDBInteger(QStringLiteral("TEST"), QStringLiteral("A"), 5), 0);
    QCOMPARE(Options->ReadDBBool(QStringLiteral("TEST"), QStringLiteral("A"), true), false);
}

void TestVLEinstellungen::duplicateRowsUseTheFirst()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    // Inserted directly, because the Options writers would not create a second row with the same
    // category and name.
    dmData->DataBase.exec(QStringLiteral(
        "INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('K','N',0,'erste');"
        "INSERT INTO Einstellungen (Kategorie, Name, TYP, VS) VALUES ('K','N',0,'zweite');"));
    QCOMPARE(Options->ReadDBString(QStringLiteral("K"), QStringLiteral("N"), QString()),
             QStringLiteral("erste"));
    // The write updates only the first row: two rows remain and "zweite" is untouched, yet the
    // next read sees "neu".
    Options->WriteDBString(QStringLiteral("K"), QStringLiteral("N"), QStringLiteral("neu"));
    QCOMPARE(count(QStringLiteral("Kategorie='K'")), 2);
    QCOMPARE(count(QStringLiteral("VS='zweite'")), 1);
    QCOMPARE(Options->ReadDBString(QStringLiteral("K"), QStringLiteral("N"), QString()),
             QStringLiteral("neu"));
}

void TestVLEinstellungen::countIgnoresCaseDeleteDoesNot()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    // the new database holds Wettkampfjahr and Wettkampftag1
    QCOMPARE(Options->CountEinstellungenKategorie(QStringLiteral("wettkampf")), 2);
    Options->DeleteEinstellungenKategorie(QStringLiteral("wettkampf"));
    QCOMPARE(Options->CountEinstellungenKategorie(QStringLiteral("WETTKAMPF")), 2);
    QVERIFY(
        Options->DeleteEinstellung(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampfjahr")));
    QCOMPARE(Options->CountEinstellungenKategorie(QStringLiteral("WETTKAMPF")), 1);
    // GetIDFromName gives -1 for a deleted or missing name, and a positive id for an existing one.
    QCOMPARE(Options->GetIDFromName(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampfjahr")),
             -1);
    QVERIFY(Options->GetIDFromName(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampftag1"))
            > 0);
}

void TestVLEinstellungen::alleCountsAndDeletesAll()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    Options->AuswahldatenImportFromStringList({QStringLiteral("a=A"), QStringLiteral("b=B")},
                                              QStringLiteral("BERUF"), 0);
    // The category "<ALLE>" counts every row: 2 from the new database plus 2 imported gives 4.
    QCOMPARE(Options->CountEinstellungenKategorie(QStringLiteral("<ALLE>")), 4);
    Options->DeleteEinstellungenKategorie(QStringLiteral("<alle>")); // exact comparison: nothing
    QCOMPARE(Options->CountEinstellungenKategorie(QStringLiteral("<ALLE>")), 4);
    Options->DeleteEinstellungenKategorie(QStringLiteral("<ALLE>"));
    QCOMPARE(Options->CountEinstellungenKategorie(QStringLiteral("<ALLE>")), 0);
}

// GetBezeichnungFromName returns the VS of the row, or the name itself when no row matches. A row
// whose VS is NULL gives empty text. GetNameFromBezeichnung works the other way and returns its
// input when no label matches.
void TestVLEinstellungen::lookups()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    dmData->DataBase.exec(QStringLiteral(
        "INSERT INTO Einstellungen (Kategorie, Name, VS, \"POS\") VALUES ('BERUF','TI','Tischler',1);"
        "INSERT INTO Einstellungen (Kategorie, Name, VS, \"POS\") VALUES ('BERUF','LE',NULL,0);"));
    QCOMPARE(Options->GetBezeichnungFromName(QStringLiteral("BERUF"), QStringLiteral("TI")),
             QStringLiteral("Tischler"));
    QCOMPARE(Options->GetBezeichnungFromName(QStringLiteral("BERUF"), QStringLiteral("XX")),
             QStringLiteral("XX"));
    QCOMPARE(Options->GetBezeichnungFromName(QStringLiteral("BERUF"), QStringLiteral("LE")),
             QString());
    QCOMPARE(Options->GetNameFromBezeichnung(QStringLiteral("BERUF"), QStringLiteral("Tischler")),
             QStringLiteral("TI"));
    QCOMPARE(Options->GetNameFromBezeichnung(QStringLiteral("BERUF"), QStringLiteral("Maler")),
             QStringLiteral("Maler"));
}

void TestVLEinstellungen::fillers()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    dmData->DataBase.exec(QStringLiteral(
        "INSERT INTO Einstellungen (Kategorie, Name, VS, \"POS\") VALUES ('AG','Z','Zeichnen',0);"
        "INSERT INTO Einstellungen (Kategorie, Name, VS, \"POS\") VALUES ('AG','C','Chor',1);"
        "INSERT INTO Einstellungen (Kategorie, Name, VS, \"POS\") VALUES ('AG','B','Bio',1);"));
    QStringList l{QStringLiteral("alt")};
    // The old content "alt" is replaced. Codes are ordered by POS, and among equal POS, B comes
    // before C. An empty third argument puts an empty entry first.
    Options->AuswahldatenSetStringsKZ(l, QStringLiteral("AG"), QString());
    QCOMPARE(
        l, (QStringList{QString(), QStringLiteral("Z"), QStringLiteral("B"), QStringLiteral("C")}));
    // This value leaves out the extra entry; "B" below is not added a second time because the list
    // already holds it.
    Options->AuswahldatenSetStringsKZ(l, QStringLiteral("AG"), QStringLiteral("<Kein Leerstring>"));
    QCOMPARE(l, (QStringList{QStringLiteral("Z"), QStringLiteral("B"), QStringLiteral("C")}));
    Options->AuswahldatenSetStringsKZ(l, QStringLiteral("AG"), QStringLiteral("B"));
    QCOMPARE(l.size(), 3); // already in the list
    // The same order, but with the labels from VS; KZName joins code and label as "code=label".
    Options->AuswahldatenSetStringsName(l, QStringLiteral("AG"), QString());
    QCOMPARE(l, (QStringList{QStringLiteral("Zeichnen"), QStringLiteral("Bio"),
                             QStringLiteral("Chor")}));
    Options->AuswahldatenSetStringsKZName(l, QStringLiteral("AG"), QString());
    QCOMPARE(l.first(), QStringLiteral("Z=Zeichnen"));
}

void TestVLEinstellungen::resourceImport()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    Options->AuswahldatenImportFromStringList({QStringLiteral("alt=Alt")}, QStringLiteral("HS"), 0);
    // In "MSA;Mittlerer Abschluss#x#12" the whole rest after the code stays in VS, and the number
    // after the last '#' becomes Statistik 12. "LANGERCODE" is stored as "LANG" when 4 is passed.
    // POS follows the line index counted from 0: MSA 1, LANG 4.
    Options->AuswahldatenImportFromText(QStringLiteral("ABC;Abitur;7\n"
                                                       "MSA;Mittlerer Abschluss#x#12\n"
                                                       "OHNE\n"
                                                       "GL;GL\n"
                                                       "LANGERCODE;Lang\n"),
                                        QStringLiteral("HS"), 4);
    // The category holds 3 rows after the import, and beep is called once for each.
    QCOMPARE(Options->CountEinstellungenKategorie(QStringLiteral("HS")), 3);
    QCOMPARE(dmData->DataBase
                 .scalar(QStringLiteral("SELECT Statistik FROM Einstellungen WHERE Name='ABC'"))
                 .toInt(),
             0);
    QCOMPARE(
        dmData->DataBase.scalar(QStringLiteral("SELECT VS FROM Einstellungen WHERE Name='MSA'"))
            .toString(),
        QStringLiteral("Mittlerer Abschluss#x#12"));
    QCOMPARE(dmData->DataBase
                 .scalar(QStringLiteral("SELECT Statistik FROM Einstellungen WHERE Name='MSA'"))
                 .toInt(),
             12);
    QCOMPARE(dmData->DataBase
                 .scalar(QStringLiteral("SELECT \"POS\" FROM Einstellungen WHERE Name='MSA'"))
                 .toInt(),
             1);
    QCOMPARE(dmData->DataBase
                 .scalar(QStringLiteral("SELECT \"POS\" FROM Einstellungen WHERE Name='LANG'"))
                 .toInt(),
             4);
    QCOMPARE(
        dmData->DataBase.scalar(QStringLiteral("SELECT Aktiv FROM Einstellungen WHERE Name='LANG'"))
            .toInt(),
        1);
    QCOMPARE(ui.callsOf(QStringLiteral("beep")).size(), 3); // one per stored entry
    // A resource name that does not exist throws.
    QVERIFY_THROWS_EXCEPTION(
        std::exception, Options->AuswahldatenImportFromResTXT(QStringLiteral("TXT_GibtEsNicht"),
                                                              QStringLiteral("HS"), 0));
}

void TestVLEinstellungen::stringListImport()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("S")));
    // "=leer" with an empty code is not stored, which leaves 3 rows. "AT" without '=' and "CH=CH"
    // are stored with an empty label. POS is the list index, skipped entries included, so AT gets
    // 2.
    Options->AuswahldatenImportFromStringList({QStringLiteral("DE=Deutschland"),
                                               QStringLiteral("=leer"), QStringLiteral("AT"),
                                               QStringLiteral("CH=CH")},
                                              QStringLiteral("STAAT"), 0);
    QCOMPARE(Options->CountEinstellungenKategorie(QStringLiteral("STAAT")), 3);
    QCOMPARE(
        dmData->DataBase.scalar(QStringLiteral("SELECT \"POS\" FROM Einstellungen WHERE Name='AT'"))
            .toInt(),
        2);
    QCOMPARE(Options->GetBezeichnungFromName(QStringLiteral("STAAT"), QStringLiteral("AT")),
             QString());
    QCOMPARE(Options->GetBezeichnungFromName(QStringLiteral("STAAT"), QStringLiteral("CH")),
             QString());
}

PISTO_TEST_MAIN(TestVLEinstellungen)
#include "test_vleinstellungen.moc"
