/*
 * Tests TVLBrief, a letter record whose GetFieldText turns a field name into the text of that
 * field. Dates come out as dd.mm.yyyy, and the address block is assembled from the recipient's
 * parts unless a ready-made Postanschrift is set. Clear empties the letter but keeps some header
 * lines, and a few names then fall back to fixed texts. VLDatenFromDB fills the recipient from an
 * open query's current row and clears the rest. One FrameFixture serves every test in the class.
 */
#include "frame/VLDate.h"
#include "latent/vlBrief.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/FrameFixture.h"
#include "support/TestMain.h"

#include <QTemporaryDir>

namespace {

// A letter with every field set to a text of its own.
TVLBrief filledLetter()
{
    // Every field gets a text of its own, so a name that maps to the wrong field shows up as a
    // mismatch. Postanschrift stays empty, so the address block is built from the parts.
    TVLBrief b;
    b.Datum = EncodeDate(2026, 3, 5);
    b.Versandart = "Einschreiben";
    b.Kopfzeile1 = "Grundschule Am See";
    b.Kopfzeile2 = "Sportfest";
    b.Kopfzeile3 = "2026";
    b.AbsenderPLZ = "54321";
    b.AbsenderOrt = "Seedorf";
    b.AbsenderStrasse = "Seeweg";
    b.AbsenderHausNr = "1a";
    b.AbsenderTelefon = "0123 456";
    b.AbsenderFax = "0123 457";
    b.AbsenderEMail = "schule@example.org";
    b.AbsenderInternet = "www.example.org";
    b.AbsenderAdresszeile = "Grundschule · Seeweg 1a · 54321 Seedorf";
    b.EMPFAnrede = "Herrn";
    b.EMPFName1 = "Max Muster";
    b.EMPFName2 = "Elternvertreter";
    b.EMPFName3 = "Klasse 4b";
    b.EMPFStrasse = "Hauptstr.";
    b.EMPFHausNr = "5";
    b.EMPFStaat = "D";
    b.EMPFPLZ = "12345";
    b.EMPFOrt = "Musterstadt";
    b.EMPFTelefon = "0987";
    b.EMPFFax = "0988";
    b.EMPFEMail = "max@example.org";
    b.EMPFInternet = "max.example.org";
    b.EMPFName = "Muster";
    b.EMPFVorname = "Max";
    b.EMPFGeschlecht = "M";
    b.EMPFGeburtsdatum = EncodeDate(1980, 12, 24);
    b.Bearbeiter = "Frau Lehmann";
    b.IhrZeichen = "IZ-1";
    b.MeinZeichen = "MZ-2";
    b.Betreff = "Bundesjugendspiele";
    b.Briefanrede = "Sehr geehrter Herr Muster";
    b.Grussformel = "Mit sportlichen Grüßen";
    return b;
}

} // namespace

class TestBrief : public QObject {
    Q_OBJECT
    testsupport::FrameFixture *m_fx = nullptr;

private Q_SLOTS:
    // The fixture is created before the first test and deleted after the last, so all tests share
    // it.
    void initTestCase() { m_fx = new testsupport::FrameFixture; }
    void cleanupTestCase() { delete m_fx; }

    void fieldText_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Versandart") << "Versandart"
                                    << "Einschreiben";
        QTest::newRow("Kopfzeile2") << "Kopfzeile2"
                                    << "Sportfest";
        QTest::newRow("Betreff") << "Betreff"
                                 << "Bundesjugendspiele";
        QTest::newRow("Bearbeiter") << "Bearbeiter"
                                    << "Frau Lehmann";
        QTest::newRow("IhrZeichen") << "IhrZeichen"
                                    << "IZ-1";
        QTest::newRow("MeinZeichen") << "MeinZeichen"
                                     << "MZ-2";
        QTest::newRow("Grussformel") << "Grussformel"
                                     << "Mit sportlichen Grüßen";
        QTest::newRow("AbsenderHausNr") << "AbsenderHausNr"
                                        << "1a";
        QTest::newRow("AbsenderInternet") << "AbsenderInternet"
                                          << "www.example.org";
        // "Ort" maps to the sender's town Seedorf, not to the recipient's Musterstadt.
        QTest::newRow("Ort is the sender's") << "Ort"
                                             << "Seedorf";
        QTest::newRow("EMPFName3") << "EMPFName3"
                                   << "Klasse 4b";
        QTest::newRow("EMPFStaat") << "EMPFStaat"
                                   << "D";
        QTest::newRow("EMPFFax") << "EMPFFax"
                                 << "0988";
        QTest::newRow("EMPFVorname") << "EMPFVorname"
                                     << "Max";
        // Both dates are given as EncodeDate values and come back as dd.mm.yyyy.
        QTest::newRow("Datum") << "Datum"
                               << "05.03.2026";
        QTest::newRow("EMPFGeburtsdatum") << "EMPFGeburtsdatum"
                                          << "24.12.1980";
        QTest::newRow("Briefanrede set") << "Briefanrede"
                                         << "Sehr geehrter Herr Muster";
        QTest::newRow("AbsenderAdresszeile set") << "AbsenderAdresszeile"
                                                 << "Grundschule · Seeweg 1a · 54321 Seedorf";
        // The block joins its non-empty lines with "\r\n". Street and house number share a line
        // separated by one space, and postcode and town are separated by two spaces.
        QTest::newRow("address block") << "EMPFPostanschrift"
                                       << "Herrn\r\nMax Muster\r\nElternvertreter\r\nKlasse 4b\r\n"
                                          "Hauptstr. 5\r\n12345  Musterstadt";
        // Names are compared exactly, and the record offers no field for e-mail and sex.
        QTest::newRow("wrong case") << "betreff"
                                    << "alt";
        QTest::newRow("no e-mail field") << "EMPFEMail"
                                         << "alt";
        QTest::newRow("no sex field") << "EMPFGeschlecht"
                                      << "alt";
        // Any name GetFieldText does not serve returns the given default unchanged, here "alt".
        QTest::newRow("unknown") << "Unbekannt"
                                 << "alt";
    }
    void fieldText()
    {
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const TVLBrief b = filledLetter();
        QCOMPARE(b.GetFieldText(field, "alt"), expected);
    }

    void addressBlock_data()
    {
        QTest::addColumn<QStringList>(
            "parts"); // Anrede, Name1..3, Strasse, HausNr, Staat, PLZ, Ort
        QTest::addColumn<QString>("expected");
        const QString nl = "\r\n";
        // "D" is dropped in front of the postcode, while any other country is written before it
        // with one space, as "A 12345  Musterstadt" shows.
        QTest::newRow("domestic") << QStringList{"Herrn", "Max Muster", "",
                                                 "",      "Hauptstr.",  "5",
                                                 "D",     "12345",      "Musterstadt"}
                                  << "Herrn" + nl + "Max Muster" + nl + "Hauptstr. 5" + nl
                                         + "12345  Musterstadt";
        QTest::newRow("abroad") << QStringList{"Herrn", "Max Muster", "", "", "Hauptstr.", "5", "A",
                                               "12345", "Musterstadt"}
                                << "Herrn" + nl + "Max Muster" + nl + "Hauptstr. 5" + nl
                                       + "A 12345  Musterstadt";
        QTest::newRow("no country")
            << QStringList{"", "Verein", "", "", "Weg", "", "", "12345", "Ort"}
            << "Verein" + nl + "Weg" + nl + "12345  Ort";
        // With "Postfach 12" as Name2, the street line is left out. The "address block" row in
        // fieldText keeps the street although Name2 and Name3 are set there.
        QTest::newRow("post box") << QStringList{"Herrn", "Max Muster", "Postfach 12",
                                                 "",      "Hauptstr.",  "5",
                                                 "D",     "12345",      "Musterstadt"}
                                  << "Herrn" + nl + "Max Muster" + nl + "Postfach 12" + nl
                                         + "12345  Musterstadt";
        // Without a street, the house number forms its own line. A domestic town without a
        // postcode stands alone, with no leading spaces.
        QTest::newRow("house number alone")
            << QStringList{"", "Muster", "", "", "", "7", "D", "", "Musterstadt"}
            << "Muster" + nl + "7" + nl + "Musterstadt";
        // Abroad without a postcode, the country and the town are still separated by two spaces:
        // "CH  Bern".
        QTest::newRow("town without postcode abroad")
            << QStringList{"", "Muster", "", "", "", "", "CH", "", "Bern"}
            << "Muster" + nl + "CH  Bern";
        QTest::newRow("postcode alone")
            << QStringList{"", "", "", "", "", "", "", "12345", ""} << "12345";
        // With all parts empty the result is an empty string, not the default "alt".
        QTest::newRow("nothing") << QStringList{"", "", "", "", "", "", "", "", ""} << "";
    }
    void addressBlock()
    {
        QFETCH(QStringList, parts);
        QFETCH(QString, expected);
        TVLBrief b;
        b.EMPFAnrede = parts.at(0);
        b.EMPFName1 = parts.at(1);
        b.EMPFName2 = parts.at(2);
        b.EMPFName3 = parts.at(3);
        b.EMPFStrasse = parts.at(4);
        b.EMPFHausNr = parts.at(5);
        b.EMPFStaat = parts.at(6);
        b.EMPFPLZ = parts.at(7);
        b.EMPFOrt = parts.at(8);
        QCOMPARE(b.GetFieldText("EMPFPostanschrift", "alt"), expected);
        // A ready-made block wins over the fields.
        b.Postanschrift = "Fertig";
        QCOMPARE(b.GetFieldText("EMPFPostanschrift", "alt"), QString("Fertig"));
    }

    void clearedRecord()
    {
        TVLBrief b = filledLetter();
        b.Postanschrift = "Fertig";
        // Clear keeps Kopfzeile1 and Kopfzeile3 but empties the subject, the recipient and the
        // ready-made Postanschrift. Datum becomes Date(), while the birth date becomes
        // TDateTime(0).
        b.Clear();
        QCOMPARE(b.Kopfzeile1, QString("Grundschule Am See"));
        QCOMPARE(b.Kopfzeile3, QString("2026"));
        QCOMPARE(b.Datum, Date());
        QCOMPARE(b.EMPFGeburtsdatum, TDateTime(0));
        QVERIFY(b.Postanschrift.isEmpty() && b.Betreff.isEmpty() && b.EMPFEMail.isEmpty());
        // Briefanrede and AbsenderAdresszeile fall back to fixed texts when empty. A zero birth
        // date and an empty address give empty strings, not the default.
        QCOMPARE(b.GetFieldText("Briefanrede", "alt"), QString("Sehr geehrte Damen und Herren"));
        QCOMPARE(b.GetFieldText("AbsenderAdresszeile", "alt"), QString("*** Adresszeile ***"));
        QCOMPARE(b.GetFieldText("EMPFGeburtsdatum", "alt"), QString());
        QCOMPARE(b.GetFieldText("EMPFPostanschrift", "alt"), QString());
        QCOMPARE(b.GetFieldText("Datum", "alt"), DateToText(Date(), "dd.mm.yyyy"));
    }

    void recipientFromDataSet()
    {
        QTemporaryDir dir;
        db::Connection conn;
        conn.open(dir.filePath("adressen.dat"));
        using db::FieldType;
        // The columns carry the recipient's names without the EMPF prefix. Geburtstag, EMail and
        // Geschlecht feed EMPFGeburtsdatum, EMPFEMail and EMPFGeschlecht.
        conn.createTable("adressen",
                         {{"Anrede", FieldType::String, 20},
                          {"Name1", FieldType::String, 40},
                          {"Strasse", FieldType::String, 40},
                          {"HausNr", FieldType::String, 10},
                          {"PLZ", FieldType::String, 10},
                          {"Ort", FieldType::String, 40},
                          {"EMail", FieldType::String, 60},
                          {"Geburtstag", FieldType::Date},
                          {"Vorname", FieldType::String, 40},
                          {"Name", FieldType::String, 40},
                          {"Geschlecht", FieldType::String, 1}},
                         {}, {"adressen", 1031, 1, 0, true});
        db::Query ins(&conn);
        ins.setSQL("INSERT INTO adressen VALUES ('Frau', 'Erika Muster', 'Ringstr.', '9', '12345', "
                   "'Musterstadt', 'erika@example.org', :g, 'Erika', 'Muster', 'W')");
        // The birth date is bound through the named parameter g rather than written into the SQL
        // text.
        ins.ParamByName("g").SetValue(EncodeDate(1985, 4, 2));
        ins.ExecSQL();

        TVLBrief b = filledLetter();
        db::Query closed(&conn);
        closed.setSQL("SELECT * FROM adressen");
        // This query has its SQL set but was never opened.
        b.VLDatenFromDB(&closed);
        b.VLDatenFromDB(nullptr);
        QCOMPARE(b.Betreff,
                 QString("Bundesjugendspiele")); // a closed or missing set changes nothing

        db::Query qy(&conn);
        qy.setSQL("SELECT * FROM adressen");
        // The open query stands on the single inserted row when VLDatenFromDB reads it.
        qy.Open();
        b.VLDatenFromDB(&qy);
        QCOMPARE(b.EMPFAnrede, QString("Frau"));
        QCOMPARE(b.EMPFName1, QString("Erika Muster"));
        QCOMPARE(b.EMPFEMail, QString("erika@example.org"));
        QCOMPARE(b.EMPFGeschlecht, QString("W"));
        QCOMPARE(b.EMPFGeburtsdatum, EncodeDate(1985, 4, 2));
        QCOMPARE(b.EMPFVorname, QString("Erika"));
        QCOMPARE(b.EMPFName, QString("Muster"));
        // Columns the set does not have leave their fields empty; the rest of the letter is cleared.
        QVERIFY(b.EMPFName2.isEmpty() && b.EMPFStaat.isEmpty() && b.Betreff.isEmpty());
        QCOMPARE(b.Kopfzeile1, QString("Grundschule Am See"));
        // The block is built from the fields just read, so the street line is "Ringstr. 9".
        QCOMPARE(b.GetFieldText("EMPFPostanschrift", ""),
                 QString("Frau\r\nErika Muster\r\nRingstr. 9\r\n12345  Musterstadt"));
        // Even with Anrede "Frau" read from the set, Briefanrede stays empty after the clear and
        // falls back to its fixed text.
        QCOMPARE(b.GetFieldText("Briefanrede", ""), QString("Sehr geehrte Damen und Herren"));
    }
};

PISTO_TEST_MAIN(TestBrief)
#include "test_brief.moc"
