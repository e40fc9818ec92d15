/*
 * Checks the TVLSchule record without its dialog. It covers saving and loading the INI file
 * (encoding, key order, per-year date sections, defaults and failed saves), the smaller subset
 * kept in the settings store, and the XML export. It also covers the text lookups StateNameText,
 * SchoolBranchText, GetFieldText and StufenToSrings. filledSchool sets the stored fields to
 * distinct values and storedFields lists them as text, so one QCOMPARE checks a whole round trip.
 * DoneSchuleUnit and InitSchuleUnit recreate the global records between writing and reading, so
 * nothing read back can come from memory.
 */
#include "frame/VLDate.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "latent/vlSchule.h"
#include "platform/Error.h"
#include "platform/os/Settings.h"
#include "support/SchoolFixture.h"
#include "support/FailingWriter.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QXmlStreamReader>

namespace {

// Raw file contents, or empty when the file cannot be opened; tests compare bytes to check
// encoding and line ends exactly.
QByteArray readBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file with the given bytes. A QVERIFY failure inside this void helper only returns
// from the helper, and the calling test goes on.
void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

TDateTime D(int y, int m, int d)
{
    return EncodeDate(y, m, d);
}

// A school with every stored field set to a value of its own.
TVLSchule filledSchool(const QString &datafile)
{
    // A default-constructed record with its own datafile, so saving it does not touch the global
    // School's file.
    TVLSchule s;
    s.datafile = datafile;
    s.schulname1 = "Grundschule Am Mühlenteich";
    s.schulname2 = "Offene Ganztagsschule";
    s.schulname3 = "Außenstelle Süd";
    s.strasse = "Schulweg 3";
    s.plz = "31134";
    s.ort = "Hildesheim";
    s.ortsteil = "Moritzberg";
    s.telefon = "05121 1234";
    s.fax = "05121 1235";
    s.email = "gs@example.org";
    s.internet = "www.gs.example.org";
    s.schultraeger = "Stadt Hildesheim";
    s.Landkreis = "Hildesheim";
    s.bezirksregierung = "RLSB Hannover";
    s.bundesland = "NI";
    s.Unfallverband = "GUV Hannover";
    s.UnfallverbandMitgliedsNr = "4711";
    s.schulformen = "GS,HS";
    s.schulnummer = "12345";
    s.StufeVon = 1;
    s.StufeBis = 4;
    s.Gruppenbezeichnung = "Lerngruppe";
    s.LeitungName = "Frau Jänicke";
    s.LeitungUnterschrift = "gez. Jänicke";
    s.BriefkopfZ1 = "Kopf 1";
    s.BriefkopfZ2 = "Kopf 2";
    s.BriefkopfZ3 = "Kopf 3";
    s.BriefkopfArt = 2;
    s.BriefBearbeitet = "Bearbeitet von Frau Ott";
    s.BriefUnterschrift = "Die Rektorin";
    s.BriefAdresszeile = "GS Am Mühlenteich · Schulweg 3 · 31134 Hildesheim";
    s.BriefPostanschrift = "Grundschule\r\nSchulweg 3\r\n31134 Hildesheim";
    s.KontoInhaber = "Förderverein";
    s.KontoNr = "998877";
    s.KontoBLZ = "25050180";
    s.KontoBank = "Sparkasse";
    s.KontoIBAN = "DE02250501800000998877";
    s.KontoBIC = "SPKHDE2HXXX";
    s.Schuljahr = "2024/2025";
    // Half-year 2, so the current dates derived below come from the HJ2 fields.
    s.Halbjahr = 2;
    s.DatErsterSchultagHJ1 = D(2024, 8, 15);
    s.DatLetzterSchultagHJ1 = D(2025, 1, 31);
    s.DatErsterSchultagHJ2 = D(2025, 2, 3);
    s.DatLetzterSchultagHJ2 = D(2025, 7, 2);
    s.DatEinschulung = D(2024, 8, 17);
    s.DatZeugniskonferenzHJ1 = D(2025, 1, 20);
    s.DatZeugnisAusgabeHJ1 = D(2025, 1, 29);
    s.DatZeugniskonferenzHJ2 = D(2025, 6, 20);
    s.DatZeugnisAusgabeHJ2 = D(2025, 7, 2);
    s.DatZeugnisausgabeAbgaenger = D(2025, 6, 27);
    s.DatSLEKonferenz = 0; // no date
    s.DatSLEAusgabe = D(2025, 2, 14);
    // Fills DatErsterSchultagHJ and the other current fields from Halbjahr 2 before the record is
    // returned.
    s.SetCurrentHalfYearDates();
    s.Elternsprechtag = "12. März";
    s.Unterrichtsbeginn = "14. August, 8 Uhr";
    s.SLESchuleHS = "HS Nord";
    s.SLESchuleRS = "RS Mitte";
    s.SLESchuleGY = "Gymnasium Andreanum";
    s.SLESchuleGE = "IGS Süd";
    // Single letters make each SLE date text easy to tell apart in the GetFieldText checks.
    s.SLEDatumHJAusgabe = "a";
    s.SLEDatumHJRueckgabe = "b";
    s.SLEDatumEMKonferenz = "c";
    s.SLEDatumEMAusgabe = "d";
    s.SLEDatumASAusgabe = "e";
    s.SLEDatumASAnmeldung = "f";
    s.SLEDatumASRueckgabe = "g";
    return s;
}

// Every stored field, as text, for a whole-record comparison.
QStringList storedFields(const TVLSchule &s, bool withAccountAndYear = true)
{
    // These fields, the current dates and the SLE texts are the part the settings store also
    // holds; registryRoundTrip compares only this part.
    QStringList f{s.schulname1,
                  s.schulname2,
                  s.schulname3,
                  s.strasse,
                  s.plz,
                  s.ort,
                  s.ortsteil,
                  s.telefon,
                  s.fax,
                  s.email,
                  s.internet,
                  s.schultraeger,
                  s.Landkreis,
                  s.bezirksregierung,
                  s.bundesland,
                  s.Unfallverband,
                  s.UnfallverbandMitgliedsNr,
                  s.schulformen,
                  s.schulnummer,
                  QString::number(s.StufeVon),
                  QString::number(s.StufeBis),
                  s.Gruppenbezeichnung,
                  s.LeitungName,
                  s.LeitungUnterschrift,
                  s.BriefkopfZ1,
                  s.BriefkopfZ2,
                  s.BriefkopfZ3,
                  QString::number(s.BriefkopfArt),
                  s.BriefBearbeitet,
                  s.BriefUnterschrift,
                  s.BriefAdresszeile,
                  s.BriefPostanschrift};
    // Dates go through DateToText, so a date of 0 compares as its text and a mismatch prints
    // readably.
    for (TDateTime d : {s.DatErsterSchultagHJ, s.DatLetzterSchultagHJ, s.DatZeugnisausgabe,
                        s.DatZeugniskonferenz})
        f << DateToText(d);
    f << s.SLESchuleHS << s.SLESchuleRS << s.SLESchuleGY << s.SLESchuleGE << s.SLEDatumHJAusgabe
      << s.SLEDatumHJRueckgabe << s.SLEDatumEMKonferenz << s.SLEDatumEMAusgabe
      << s.SLEDatumASAusgabe << s.SLEDatumASAnmeldung << s.SLEDatumASRueckgabe;
    // Account data, school year, half-year and the per-half-year dates are kept only in the INI
    // file; registryRoundTrip checks that KontoIBAN and Schuljahr are not in the store.
    if (withAccountAndYear) {
        f << s.KontoInhaber << s.KontoNr << s.KontoBLZ << s.KontoBank << s.KontoIBAN << s.KontoBIC
          << s.Schuljahr << QString::number(s.Halbjahr) << s.Elternsprechtag << s.Unterrichtsbeginn;
        for (TDateTime d :
             {s.DatErsterSchultagHJ1, s.DatLetzterSchultagHJ1, s.DatErsterSchultagHJ2,
              s.DatLetzterSchultagHJ2, s.DatEinschulung, s.DatZeugniskonferenzHJ1,
              s.DatZeugnisAusgabeHJ1, s.DatZeugniskonferenzHJ2, s.DatZeugnisAusgabeHJ2,
              s.DatZeugnisausgabeAbgaenger, s.DatSLEKonferenz, s.DatSLEAusgabe})
            f << DateToText(d);
    }
    return f;
}

} // namespace

class TestSchule : public QObject {
    Q_OBJECT
    testsupport::SchoolFixture *m_fx = nullptr;
    // The INI path inside the fixture's root; its schule folder does not exist until SaveData
    // makes it.
    QString m_ini;

private Q_SLOTS:
    void init()
    {
        m_fx = new testsupport::SchoolFixture;
        m_ini = m_fx->frame().root() + "/schule/pistomatikum.ini";
    }
    void cleanup()
    {
        delete m_fx;
        // Clears the user-scope settings store the registry tests write, so each test starts from
        // the store's defaults.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velka Software", "Schule")
            .clear();
    }

    void unitCreatesTheRecords()
    {
        // The fixture's unit setup creates all four global records.
        QVERIFY(GradeSettings && ReportCard && School && Pupil);
        // Without another setting, the school is stored in the program's INI file.
        QCOMPARE(School->datafile, Prog->ProgIniFile());
        // The default school year is that of the current date, and ReportCard takes the same year.
        QCOMPARE(School->Schuljahr, QString("2026/2027"));
        QCOMPARE(School->Halbjahr, 1);
        QCOMPARE(ReportCard->Schuljahr, QString("2026/2027"));
        QCOMPARE(Pupil->Geschlecht, QString("m"));
    }

    // Every field of the INI file comes back as it was written, in windows-1252 as the other
    // programs of the family read it, with the postal address on one line and a missing date as
    // the text of day 0.
    void iniRoundTrip()
    {
        TVLSchule s = filledSchool(m_ini);
        // The grade settings are saved into the same file. Array index 49 is written as Note_DX50
        // and index 0 as Note_DX1, so a key's number is the index plus one.
        GradeSettings->DNotenFormat = 2;
        GradeSettings->DNotenBerechnungsmethode = 1;
        GradeSettings->NoteDX[0] = "sehr gut";
        GradeSettings->NoteDX[49] = "ungenügend";
        QVERIFY(s.SaveData()); // the folder is made
        const QByteArray bytes = readBytes(m_ini);
        // Umlauts take one byte each in this file, and every line ends in CRLF.
        QVERIFY(bytes.contains("Schulname1=Grundschule Am M\xfchlenteich\r\n"));
        // The address's CRLF is written as # so the value fits on one INI line.
        QVERIFY(bytes.contains("BriefPostanschrift=Grundschule#Schulweg 3#31134 Hildesheim\r\n"));
        // A year's dates go into TERMINE_SJ plus the first year of Schuljahr (2024 for 2024/2025).
        // The keys there drop the Dat prefix of the field names.
        QVERIFY(bytes.contains("[TERMINE_SJ2024]\r\nErsterSchultagHJ1=15.08.2024\r\n"));
        QVERIFY(bytes.contains("SLEKonferenz=30.12.1899\r\n"));
        // TERMINE holds the current half-year dates, here taken from HJ2.
        QVERIFY(bytes.contains(
            "[TERMINE]\r\nDatErsterSchultagHJ=03.02.2025\r\nDatLetzterSchultagHJ=02.07.2025\r\n"));
        QVERIFY(bytes.contains("Note_DX50=ungen\xfcgend\r\n"));
        // The order of the file is the order of the other programs.
        QVERIFY(bytes.indexOf("Schulname1=") < bytes.indexOf("StufeVon="));
        QVERIFY(bytes.indexOf("BriefPostanschrift=") < bytes.indexOf("KontoInhaber="));
        QVERIFY(bytes.indexOf("KontoBIC=") < bytes.indexOf("Schuljahr="));
        QVERIFY(bytes.indexOf("[TERMINE]") < bytes.indexOf("[TERMINE_SJ2024]"));
        QVERIFY(bytes.indexOf("[SLE]") < bytes.indexOf("[Zeugnis]"));

        // Recreating the unit resets GradeSettings and the other globals, so the values checked
        // below must have come from the file.
        DoneSchuleUnit();
        InitSchuleUnit();
        TVLSchule back;
        back.datafile = m_ini;
        back.LoadData();
        // One comparison of the whole record; any differing field shows as a mismatch in the list.
        QCOMPARE(storedFields(back), storedFields(s));
        // The day-0 text reads back as 0.0 and not as a real date.
        QCOMPARE(back.DatSLEKonferenz, 0.0);
        QCOMPARE(GradeSettings->DNotenFormat, 2);
        QCOMPARE(GradeSettings->DNotenBerechnungsmethode, 1);
        // The grade texts are read back, so loading and saving again keeps them.
        QCOMPARE(GradeSettings->NoteDX[0], QString("sehr gut"));
        QCOMPARE(GradeSettings->NoteDX[49], QString("ungenügend"));
        QVERIFY(back.SaveData());
        QVERIFY(readBytes(m_ini).contains("Note_DX1=sehr gut\r\n"));
    }

    // The school's file beside the program may hold the portable program settings too: they
    // stay, and a file of the other programs written in UTF-8 with a byte-order mark is read so.
    void otherSectionsAndEncodings()
    {
        QDir().mkpath(QFileInfo(m_ini).path());
        // A file in UTF-8 with a byte-order mark, a foreign Datei section first, and only Ort in
        // the SCHULE section.
        writeBytes(m_ini, "\xef\xbb\xbf[Datei]\r\nDO=S\r\n[SCHULE]\r\nOrt=K\xc3\xb6ln\r\n");
        School->datafile = m_ini;
        School->LoadData();
        // Ort is decoded as UTF-8 because of the byte-order mark.
        QCOMPARE(School->ort, QString("Köln"));
        QVERIFY(School->SaveData());
        // The file is rewritten without the mark and in the single-byte encoding. Datei stays in
        // front, and SCHULE keys that were missing are added after the existing ones; Schulname1
        // gets its default.
        const QByteArray bytes = readBytes(m_ini);
        // Keys already there keep their place.
        QVERIFY(bytes.startsWith(
            "[Datei]\r\nDO=S\r\n[SCHULE]\r\nOrt=K\xf6ln\r\nSchulname1=Schulzentrum Musterhausen\r\n"));
    }

    void missingFileGivesDefaults()
    {
        School->datafile = m_ini;
        // Loading a file that does not exist fills in the defaults below.
        School->LoadData();
        QCOMPARE(School->schulname1, QString("Schulzentrum Musterhausen"));
        QCOMPARE(School->schulname2, QString("Grundschule"));
        QCOMPARE(School->plz, QString("0000"));
        QCOMPARE(School->ort, QString("Musterhausen"));
        QCOMPARE(School->bundesland, QString("NI"));
        QCOMPARE(School->schulformen, QString("GS"));
        QCOMPARE(School->StufeVon, 1);
        QCOMPARE(School->StufeBis, 13);
        QCOMPARE(School->Gruppenbezeichnung, QString("Klasse"));
        // The default school year depends on the current date, as in unitCreatesTheRecords.
        QCOMPARE(School->Schuljahr, QString("2026/2027"));
        QCOMPARE(School->Halbjahr, 1);
        // Dates default to 0, meaning no date.
        QCOMPARE(School->DatEinschulung, 0.0);
        QCOMPARE(GradeSettings->DNotenFormat, 1);
        // Loading a missing file did not create it.
        QVERIFY(!QFile::exists(m_ini));
    }

    // A file with several school years: the stored year chooses its section, a year asked for
    // chooses its own, and without the section of the current dates those of the stored
    // half-year are taken.
    void schoolYearSections_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("schuljahr");
        QTest::addColumn<QString>("einschulung");
        QTest::addColumn<QString>("letzterSchultag");
        // An empty asked year means the Schuljahr stored in SCHULE chooses the section.
        QTest::newRow("stored year") << ""
                                     << "2024/2025"
                                     << "17.08.2024"
                                     << "02.07.2025";
        QTest::newRow("year asked for") << "2023/2024"
                                        << "2023/2024"
                                        << "19.08.2023"
                                        << "03.07.2024";
        // A year with no section is still taken as Schuljahr, but its dates stay empty.
        QTest::newRow("year without section") << "2030/2031"
                                              << "2030/2031"
                                              << ""
                                              << "";
    }
    void schoolYearSections()
    {
        QFETCH(QString, asked);
        QDir().mkpath(QFileInfo(m_ini).path());
        // Two year sections and no TERMINE section, so the current dates must come from the stored
        // Halbjahr=2.
        writeBytes(m_ini,
                   "[SCHULE]\r\nSchuljahr=2024/2025\r\nHalbjahr=2\r\n"
                   "[TERMINE_SJ2023]\r\nEinschulung=19.08.2023\r\nLetzterSchultagHJ2=03.07.2024\r\n"
                   "Elternsprechtag=alt\r\n"
                   "[TERMINE_SJ2024]\r\nEinschulung=17.08.2024\r\nLetzterSchultagHJ2=02.07.2025\r\n"
                   "Elternsprechtag=neu\r\n");
        School->datafile = m_ini;
        // A non-empty year passed to LoadData takes the place of the stored one.
        School->LoadData(asked);
        QTEST(School->Schuljahr, "schuljahr");
        QTEST(DateToText(School->DatEinschulung), "einschulung");
        QTEST(DateToText(School->DatLetzterSchultagHJ2), "letzterSchultag");
        // No "TERMINE": the current dates are those of half-year 2, the last school day included.
        QCOMPARE(School->DatLetzterSchultagHJ, School->DatLetzterSchultagHJ2);
    }

    // FailingDisk supplies the rows, one per kind of disk failure.
    void saveFailures_data() { testsupport::FailingDisk::addRows(); }
    void saveFailures()
    {
        testsupport::FailingDisk disk;
        // Skipped where the helper cannot set up a failing folder on this system.
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        const QString file = disk.folder() + "/schule.ini";
        TVLSchule s = filledSchool(file);
        QVERIFY(s.SaveData());
        const QByteArray before = readBytes(file);
        // From here on, writes into the folder fail in the way of the current row.
        disk.fail();
        s.ort = "Anderswo";
        QVERIFY(!s.SaveData());
        // A failed save must leave the earlier file byte for byte as it was.
        QCOMPARE(readBytes(file), before);
    }

    void saveRefusals()
    {
        TVLSchule s;
        s.datafile.clear();
        // An empty datafile is refused.
        QVERIFY(!s.SaveData());
        s.datafile = "/proc/keine-schule/schule.ini"; // a folder nobody can make
        // A folder that cannot be made also makes SaveData return false instead of throwing.
        QVERIFY(!s.SaveData());
    }

    // The settings store: its own subset, its own defaults, the address with its line breaks.
    void registryRoundTrip()
    {
        // Nothing stored yet: the store's own defaults, the four dates today.
        School->LoadDataReg();
        // Angle-bracket placeholders are the store's defaults for unset text fields; schulname3
        // defaults to empty.
        QCOMPARE(School->schulname1, QString("<Schulname1>"));
        QCOMPARE(School->schulname2, QString("<Schulname2>"));
        QCOMPARE(School->schulname3, QString());
        QCOMPARE(School->strasse, QString("<Strasse>"));
        QCOMPARE(School->plz, QString("<PLZ>"));
        QCOMPARE(School->ort, QString("<Ort>"));
        QCOMPARE(School->BriefkopfZ1, QString("<Briefkopf1>"));
        QCOMPARE(School->BriefkopfZ2, QString("<Briefkopf2>"));
        QCOMPARE(School->BriefAdresszeile, QString("<Adresszeile>"));
        QCOMPARE(School->BriefUnterschrift, QString("<Briefunterschrift>"));
        QCOMPARE(School->bundesland, QString("NI"));
        QCOMPARE(School->schulformen, QString("GS"));
        QCOMPARE(School->StufeBis, 13);
        QCOMPARE(School->Gruppenbezeichnung, QString("Klasse"));
        // In the store, the current dates default to today's Date(), not to the 0 the INI file
        // uses.
        QCOMPARE(School->DatErsterSchultagHJ, Date());
        QCOMPARE(School->DatZeugnisausgabe, Date());

        TVLSchule s = filledSchool(m_ini);
        // A zero date is written to the store as empty text, as the readString check shows.
        s.DatZeugniskonferenz = 0;
        GradeSettings->DNotenFormat = 3;
        GradeSettings->NoteDX[9] = "zehn";
        GradeSettings->NoteDX[10] = "elf";
        QVERIFY(s.SaveDataReg());
        const os::RegistryKey key("Software\\Velka Software\\Schule\\Schule");
        QCOMPARE(key.organisation(), QString("Velka Software"));
        // Unlike the INI file, the store keeps the address with its CRLF.
        QCOMPARE(key.readString("BriefPostanschrift"), s.BriefPostanschrift);
        QCOMPARE(key.readString("DatZeugniskonferenz"), QString());
        // Account and school-year fields are not written to the store.
        QVERIFY(!key.valueExists("KontoIBAN"));
        QVERIFY(!key.valueExists("Schuljahr"));

        DoneSchuleUnit();
        InitSchuleUnit();
        School->LoadDataReg();
        QCOMPARE(storedFields(*School, false), storedFields(s, false));
        // The empty text reads back as 0.0.
        QCOMPARE(School->DatZeugniskonferenz, 0.0);
        QCOMPARE(School->KontoIBAN, QString()); // not in the store
        QCOMPARE(GradeSettings->DNotenFormat, 3);
        QCOMPARE(GradeSettings->NoteDX[9], QString("zehn"));
        QCOMPARE(GradeSettings->NoteDX[10], QString()); // only ten grade texts in the store
    }

    // The three sections are saved whole or not at all; a failed save says so.
    void registryStoreFailureKeepsTheFile_data()
    {
        QTest::addColumn<int>("failure");
        // The three ways FailingWriter can make a write fail: an error, a short write, and a write
        // that reports success but is lost.
        QTest::newRow("Fehler") << int(testsupport::FailingWriter::Error);
        QTest::newRow("zu kurz") << int(testsupport::FailingWriter::ShortWrite);
        QTest::newRow("verschluckt") << int(testsupport::FailingWriter::SilentLoss);
    }
    void registryStoreFailureKeepsTheFile()
    {
        QFETCH(int, failure);
        TVLSchule s = filledSchool(m_ini);
        QVERIFY(s.SaveDataReg());
        // The file behind the native user settings store; the test reads it directly to compare
        // its bytes before and after.
        const QString file =
            QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velka Software", "Schule")
                .fileName();
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // Makes sure a real, filled file is compared and not an empty one.
        QVERIFY(before.size() > 200);
        s.ort = "Anderswo";
        {
            // Within this block the store's safe writes fail in the chosen way; leaving the block
            // ends that.
            testsupport::FailingSafeWrites failing(100,
                                                   testsupport::FailingWriter::Failure(failure));
            // Every failure kind, the silent loss included, must make SaveDataReg return false.
            QVERIFY(!s.SaveDataReg());
        }
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        f.close();
        // Once writes work again, the changed Ort is saved, so a failed save does not block later
        // ones.
        QVERIFY(s.SaveDataReg());
        QCOMPARE(os::RegistryKey("Software\\Velka Software\\Schule\\Schule").readString("Ort"),
                 QString("Anderswo"));
    }

    void registryStateSetsDateFormat()
    {
        TVLSchule s = filledSchool(m_ini);
        s.bundesland = "MV";
        s.DatEinschulung = D(2024, 8, 1);
        QVERIFY(s.SaveDataReg());
        // Loading from the store sets the global DefaultDateFormat from the state: MV gives day
        // and month without leading zeros, and NI gives two digits each.
        School->LoadDataReg();
        QCOMPARE(DefaultDateFormat, QString("d.m.yyyy"));
        School->DatEinschulung = D(2024, 8, 1);
        // GetFieldText formats dates with DefaultDateFormat, so 1 August shows as 1.8.2024.
        QCOMPARE(School->GetFieldText("DatEinschulung", "", "\r\n"), QString("1.8.2024"));
        School->bundesland = "NI";
        QVERIFY(School->SaveDataReg());
        School->LoadDataReg();
        QCOMPARE(DefaultDateFormat, QString("dd.mm.yyyy"));
    }

    // The XML file of the school, read back element by element.
    void xmlStructure()
    {
        TVLSchule s = filledSchool(m_ini);
        s.DatZeugniskonferenz = 0; // left out
        const QString file = m_fx->frame().root() + "/schule.xml";
        // Old content in the target must be replaced, since leftover bytes would make the XML
        // reader fail.
        writeBytes(file, "alt");
        s.SaveDataXML(file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Walks the file and records each element's slash-joined path in document order. Text and
        // attributes are stored under the same path, with attributes as path@name.
        QXmlStreamReader xml(&f);
        QStringList paths;
        QStringList path;
        QMap<QString, QString> values;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                path << xml.name().toString();
                paths << path.join('/');
                for (const QXmlStreamAttribute &a : xml.attributes())
                    values[path.join('/') + "@" + a.name().toString()] = a.value().toString();
            } else if (xml.isCharacters() && !xml.isWhitespace()) {
                values[path.join('/')] = xml.text().toString();
            } else if (xml.isEndElement()) {
                path.removeLast();
            }
        }
        // A read error would mean the element list below is incomplete.
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        // The UTF-8 declaration, then the root element on the next line.
        QVERIFY(readBytes(file).startsWith(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VLK-Schuldaten>\n"));
        const QString r = "VLK-Schuldaten";
        const QString sch = r + "/Schule/";
        // Exact order of the elements. Only one Schuljahr element appears, and it has no
        // conference date because DatZeugniskonferenz was set to 0.
        const QStringList expected{r,
                                   r + "/Programm",
                                   r + "/Programmversion",
                                   r + "/Datum",
                                   r + "/Schuljahr",
                                   r + "/Halbjahr",
                                   r + "/Schule",
                                   sch + "Schulname1",
                                   sch + "Schulname2",
                                   sch + "Schulname3",
                                   sch + "Strasse",
                                   sch + "PLZ",
                                   sch + "Ort",
                                   sch + "Telefon",
                                   sch + "Fax",
                                   sch + "E-Mail",
                                   sch + "Internet",
                                   sch + "Schulformen",
                                   sch + "Land",
                                   sch + "Schulbehoerde",
                                   sch + "Landkreis",
                                   sch + "Schultraeger",
                                   sch + "Schulleitung",
                                   sch + "SchulleitungUnterschrift",
                                   r + "/Schullaufbahnempfehlung",
                                   r + "/Schullaufbahnempfehlung/SLEStandardschuleHS",
                                   r + "/Schullaufbahnempfehlung/SLEStandardschuleRS",
                                   r + "/Schullaufbahnempfehlung/SLEStandardschuleGY",
                                   r + "/Schullaufbahnempfehlung/SLEStandardschuleGE",
                                   r + "/Schuljahre",
                                   r + "/Schuljahre/Schuljahr",
                                   r + "/Schuljahre/Schuljahr/DatumZeugnisausgabe",
                                   r + "/Schuljahre/Schuljahr/DatumErsterSchultag",
                                   r + "/Schuljahre/Schuljahr/DatumLetzterSchultag",
                                   r + "/Schuljahre/Schuljahr/Elternsprechtag",
                                   r + "/Schuljahre/Schuljahr/Unterrichtsbeginn"};
        QCOMPARE(paths, expected);
        QCOMPARE(values[r + "/Programm"], Prog->PName);
        // The export date is the current time in ISO form, and the tests expect a fixed value for
        // it.
        QCOMPARE(values[r + "/Datum"], QString("2026-12-12T12:00:00"));
        QCOMPARE(values[r + "/Halbjahr"], QString("2"));
        QCOMPARE(values[sch + "Schulname1"], QString("Grundschule Am Mühlenteich"));
        QCOMPARE(values[sch + "Land"], QString("NI"));
        QCOMPARE(values[sch + "Schulbehoerde"], QString("RLSB Hannover"));
        QCOMPARE(values[sch + "Schulleitung"], QString("Frau Jänicke"));
        QCOMPARE(values[r + "/Schullaufbahnempfehlung/SLEStandardschuleGE"], QString("IGS Süd"));
        // The year element carries the school year and the half-year as attributes SJ and HJ.
        QCOMPARE(values[r + "/Schuljahre/Schuljahr@SJ"], QString("2024/2025"));
        QCOMPARE(values[r + "/Schuljahre/Schuljahr@HJ"], QString("2"));
        // Dates in the year element are ISO date-times at midnight.
        QCOMPARE(values[r + "/Schuljahre/Schuljahr/DatumZeugnisausgabe"],
                 QString("2025-07-02T00:00:00"));
        QCOMPARE(values[r + "/Schuljahre/Schuljahr/Elternsprechtag"], QString("12. März"));

        // Unlike SaveData, SaveDataXML throws platform::Error when the target cannot be written.
        QVERIFY_THROWS_EXCEPTION(platform::Error, s.SaveDataXML("/proc/keine-schule/schule.xml"));
    }

    void stateAndBranchNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("branch");
        QTest::newRow("NI") << "NI"
                            << "Niedersachsen"
                            << "";
        QTest::newRow("HH keeps its spelling") << "HH"
                                               << "Hambug"
                                               << "";
        QTest::newRow("TH") << "TH"
                            << "Thüringen"
                            << "";
        QTest::newRow("A") << "A"
                           << "Österreich"
                           << "";
        // The code -- gives an empty state name.
        QTest::newRow("--") << "--"
                            << ""
                            << "";
        // Codes are matched case-sensitively, and any code not known as a state gives Sonstiges.
        QTest::newRow("small letters") << "ni"
                                       << "Sonstiges"
                                       << "";
        // School-form codes are not states, but SchoolBranchText names their branch; OBS maps to
        // the Gymnasialzweig.
        QTest::newRow("GS") << "GS"
                            << "Sonstiges"
                            << "Grundschulzweig";
        QTest::newRow("OBS") << "OBS"
                             << "Sonstiges"
                             << "Gymnasialzweig";
        QTest::newRow("FÖS") << "FÖS"
                             << "Sonstiges"
                             << "Förderschulzweig";
    }
    void stateAndBranchNames()
    {
        QFETCH(QString, code);
        QTEST(StateNameText(code), "state");
        QTEST(SchoolBranchText(code), "branch");
    }

    void schoolFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        // Rows call GetFieldText(field, "alt", "|"). Field names match with A-Z case ignored, and
        // an unknown name returns the default alt.
        QTest::newRow("Schulname") << "Schulname"
                                   << "Grundschule Am Mühlenteich";
        QTest::newRow("case of A-Z ignored") << "SCHULNAME2"
                                             << "Offene Ganztagsschule";
        QTest::newRow("Straße") << "Straße"
                                << "Schulweg 3";
        QTest::newRow("STRAßE") << "STRAßE"
                                << "Schulweg 3";
        // Ä and ä are not matched as the same letter, so this name misses and the default comes
        // back.
        QTest::newRow("umlaut case counts") << "SCHULTRÄGER"
                                            << "alt";
        QTest::newRow("Schulträger") << "schulträger"
                                     << "Stadt Hildesheim";
        QTest::newRow("E-Mail") << "E-Mail"
                                << "gs@example.org";
        // Composite fields join stored parts: PLZOrt is plz and ort; StrasseOrt adds the street
        // and a comma.
        QTest::newRow("PLZOrt") << "PLZOrt"
                                << "31134 Hildesheim";
        QTest::newRow("StrasseOrt") << "StrasseOrt"
                                    << "Schulweg 3, 31134 Hildesheim";
        // OrtDatum adds the current date, so it depends on the fixed current time.
        QTest::newRow("OrtDatum") << "OrtDatum"
                                  << "Hildesheim, den 12.12.2026";
        QTest::newRow("Schulbehoerde") << "Schulbehoerde"
                                       << "RLSB Hannover";
        // Schulform1 is the first code of schulformen, while Schulform returns the whole list.
        QTest::newRow("Schulform1") << "Schulform1"
                                    << "GS";
        QTest::newRow("Schulformen") << "Schulform"
                                     << "GS,HS";
        QTest::newRow("StufeBis") << "StufeBis"
                                  << "4";
        QTest::newRow("UnterschriftSL") << "UnterschriftSL"
                                        << "gez. Jänicke";
        // Half-year 2 is written as 2. with a dot.
        QTest::newRow("Halbjahr") << "Halbjahr"
                                  << "2.";
        QTest::newRow("KontoNummer") << "KontoNummer"
                                     << "998877";
        QTest::newRow("DatZeugnisausgabe") << "DatZeugnisausgabe"
                                           << "02.07.2025";
        QTest::newRow("DatEinschulung") << "DatEinschulung"
                                        << "17.08.2024";
        // A date of 0 gives empty text.
        QTest::newRow("missing date") << "DatSLEKonferenz"
                                      << "";
        // EM_KDatum is another name for SLEDatumEMKonferenz.
        QTest::newRow("EM_KDatum") << "EM_KDatum"
                                   << "c";
        QTest::newRow("SLEDatumEMAusgabe") << "SLEDatumEMAusgabe"
                                           << "d";
        QTest::newRow("Unterrichtsbeginn") << "Unterrichtsbeginn"
                                           << "14. August, 8 Uhr";
        QTest::newRow("BriefBearbeitet") << "BriefBearbeitet"
                                         << "Bearbeitet von Frau Ott";
        // Postanschrift returns the stored address with its CRLF; the separator argument is not
        // used here.
        QTest::newRow("BriefPostanschrift") << "Postanschrift"
                                            << "Grundschule\r\nSchulweg 3\r\n31134 Hildesheim";
        // The parts are joined with the separator passed in, each with its label.
        QTest::newRow("BriefTelFaxMail") << "Brief_TelFaxMail"
                                         << "Tel. 05121 1234|Fax 05121 1235|E-Mail gs@example.org";
        QTest::newRow("unknown") << "Schulhund"
                                 << "alt";
    }
    void schoolFields()
    {
        QFETCH(QString, field);
        const TVLSchule s = filledSchool(m_ini);
        QTEST(s.GetFieldText(field, "alt", "|"), "expected");
    }

    void schoolFieldsFromEmptyParts()
    {
        // With BriefPostanschrift and BriefAdresszeile empty, GetFieldText builds them from the
        // name and address parts.
        TVLSchule s;
        s.schulname1 = "GS Nord";
        s.schulname3 = "Außenstelle";
        s.strasse = "Weg 1";
        s.plz = "12345";
        s.ort = "Dorf";
        s.email = "a@b.de";
        s.Halbjahr = 3;
        // The empty schulname2 is skipped; name lines, street, and plz with ort are joined by the
        // separator.
        QCOMPARE(s.GetFieldText("BriefPostanschrift", "", "|"),
                 QString("GS Nord|Außenstelle|Weg 1|12345 Dorf"));
        // The address line holds the first name line and plz with ort, separated by spaces,
        // without the street.
        QCOMPARE(s.GetFieldText("BriefAdresszeile", "", "|"), QString("GS Nord 12345 Dorf"));
        // Only the parts that are set appear: no telephone or fax entry here.
        QCOMPARE(s.GetFieldText("BriefTelFaxMail", "", "|"), QString("E-Mail a@b.de"));
        // Half-year 3 reads as both halves.
        QCOMPARE(s.GetFieldText("Halbjahr", "", "|"), QString("1. und 2."));
        QStringList grades;
        s.StufeVon = 5;
        s.StufeBis = 10;
        // StufenToSrings puts each grade from StufeVon to StufeBis into the list and returns the
        // count: 5 to 10 gives 6 entries.
        QCOMPARE(s.StufenToSrings(grades), 6);
        QCOMPARE(grades, (QStringList{"5", "6", "7", "8", "9", "10"}));
        s.StufeBis = 4;
        // With StufeBis below StufeVon, the count is 0.
        QCOMPARE(s.StufenToSrings(grades), 0);
    }
};

PISTO_TEST_MAIN(TestSchule)
#include "test_schule.moc"
