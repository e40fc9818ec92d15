// Competition settings: the settings table of a competition database and the old
// wettkampf.ini of earlier competition folders.

#include "competition/vlWettkampf.h"
#include "frame/VLDate.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "storage/Data.h"
#include "support/TestMain.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Writes the bytes exactly as given, with no encoding or line-ending change. It succeeds only if
// the file opened and every byte was written. The QFile closes when it leaves scope, so the data
// is complete on disk before the loader opens the path.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns the whole file, or an empty array if it cannot be opened, so a missing file fails the
// comparison instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// One temporary directory serves the tests that need only plain files. Tests with a database get
// their folders from the fixture instead.
class TestWettkampf : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A fixed clock makes the day returned by Date() and the current year the same on every
        // run, and the default checks below compare against them.
        os::setClock([] { return QDateTime(QDate(2026, 6, 15), QTime(9, 0)); });
        // The INI day texts below are written day, month, year, and the checks expect them to be
        // read in that order after this call.
        ApplyGermanFormatDefaults();
    }
    // Clears the fixed clock once all tests have run.
    void cleanupTestCase() { os::setClock(nullptr); }

    void iniWithEveryKey()
    {
        const QString path = m_dir.filePath(QStringLiteral("voll/wettkampf.ini"));
        // The path lies inside a subfolder, so the folder must exist before the file can be
        // written.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // Written by an older Windows version: windows-1252, CR LF.
        const QByteArray ini = "[Wettkampf]\r\n"
                               "Bezeichnung=Sportfest 2019\r\n"
                               "Veranstalter=TSV Beispiel\r\n"
                               "Strasse=Hauptstra\xDF"
                               "e 1\r\n"
                               "PLZ=12345\r\n"
                               "Ort=M\xFCnchen\r\n"
                               "Bundesland=Bayern\r\n"
                               "Wettkampfleiter=Frau Muster\r\n"
                               "Berechnungsformeln1=2\r\n"
                               "Berechnungsformeln2=3\r\n"
                               "ZuordnungWK=4\r\n"
                               "EMessung=1\r\n"
                               "GewichteDLV=0\r\n"
                               "Altersfaktoren=X\r\n"
                               "AKUnter8=true\r\n"
                               "Wettkampftag1=08.07.2019\r\n"
                               "Wettkampftag2=09.07.2019\r\n"
                               "MindestpunktzahlTU=250\r\n"
                               "Barcode=0\r\n"
                               "[Wettkampfgruppen]\r\n"
                               "WG1=Jungen\r\nWG2=M\xE4"
                               "dchen\r\nWG3=Staffeln\r\nWG4=\r\nWG5=Gaeste\r\n";
        QVERIFY(writeFile(path, ini));
        // A freshly constructed object, so every value checked below must come from the file or
        // from the loader itself.
        TVLWettkampf w;
        w.DataFile = path;
        w.LoadDataINI();
        QCOMPARE(w.Bezeichnung, QStringLiteral("Sportfest 2019"));
        QCOMPARE(w.VAName, QStringLiteral("TSV Beispiel"));
        // The non-ASCII bytes must come back as ß and ü, so the reader decodes the file as
        // windows-1252 rather than as UTF-8.
        QCOMPARE(w.VAStrasse, QStringLiteral("Hauptstraße 1"));
        QCOMPARE(w.VAPLZ, QStringLiteral("12345"));
        QCOMPARE(w.VAOrt, QStringLiteral("München"));
        QCOMPARE(w.VABundesland, QStringLiteral("Bayern"));
        QCOMPARE(w.Wettkampfleiter, QStringLiteral("Frau Muster"));
        QCOMPARE(w.Berechnungsformeln1, 2);
        QCOMPARE(w.Berechnungsformeln2, 3);
        QCOMPARE(w.ZuordnungWK, 4);
        // Flag texts other than 0 and 1 are accepted: EMessung=1, Altersfaktoren=X and
        // AKUnter8=true read as true, while GewichteDLV=0 reads as false.
        QVERIFY(w.EMessung);
        QVERIFY(!w.GewichteDLV);
        QVERIFY(w.Altersfaktoren);
        QVERIFY(w.AKUnter8);
        // The competition's own day, although today's date was there before.
        QCOMPARE(w.Wettkampfdatum, EncodeDate(2019, 7, 8));
        QCOMPARE(w.Wettkampfdatum2, EncodeDate(2019, 7, 9));
        QCOMPARE(w.MindestpunktzahlTU, 250);
        QVERIFY(w.Barcode); // not read from the file
        QCOMPARE(w.WG1, QStringLiteral("Jungen"));
        QCOMPARE(w.WG3, QStringLiteral("Staffeln"));
        // A key with nothing after the equals sign gives an empty name.
        QCOMPARE(w.WG4, QString());
        // The file is only read.
        QCOMPARE(readFile(path), ini);
    }

    void missingFileGivesDefaults()
    {
        TVLWettkampf w;
        // Non-default values are set first. Each comparison below then shows that the loader
        // resets the field when the file is missing, instead of keeping the old value.
        w.Bezeichnung = QStringLiteral("alt");
        w.Berechnungsformeln1 = 3;
        w.EMessung = true;
        w.Wettkampfdatum2 = 5;
        w.MindestpunktzahlTU = 7;
        w.DataFile = m_dir.filePath(QStringLiteral("fehlt/wettkampf.ini"));
        w.LoadDataINI();
        // The loader does not create the missing file.
        QVERIFY(!QFile::exists(w.DataFile));
        QCOMPARE(w.Bezeichnung, QString());
        // Among the defaults, the second day becomes 0 although it was 5 before, so it is cleared
        // rather than kept.
        QCOMPARE(w.Berechnungsformeln1, 1);
        QCOMPARE(w.Berechnungsformeln2, 0);
        QCOMPARE(w.ZuordnungWK, 1);
        QVERIFY(!w.EMessung);
        QVERIFY(w.GewichteDLV);
        QVERIFY(!w.Altersfaktoren);
        QVERIFY(!w.AKUnter8);
        QCOMPARE(w.Wettkampfdatum, Date()); // no day in the file: today stays
        QCOMPARE(w.Wettkampfdatum2, 0.0);
        QCOMPARE(w.MindestpunktzahlTU, 0); // the file's default "0"
    }

    void oddValues_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<double>("day1");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<bool>("electronic");
        // Each row writes only the section header and one line. All other keys are missing, so
        // their expected values are the defaults from the test above.
        QTest::newRow("unreadable day keeps today")
            << QByteArray("Wettkampftag1=kein Datum\r\n") << Date() << 0 << false;
        QTest::newRow("ISO day") << QByteArray("Wettkampftag1=2025-07-08\r\n")
                                 << EncodeDate(2025, 7, 8) << 0 << false;
        // A missing key gives a minimum of 0, while a value that is not a number gives 1.
        QTest::newRow("minimum not a number")
            << QByteArray("MindestpunktzahlTU=viele\r\n") << Date() << 1 << false;
        // Not every non-empty flag text is true: ja gives false, while x gives true.
        QTest::newRow("flag ja is false") << QByteArray("EMessung=ja\r\n") << Date() << 0 << false;
        QTest::newRow("flag x is true") << QByteArray("EMessung=x\r\n") << Date() << 0 << true;
    }
    void oddValues()
    {
        QFETCH(QByteArray, lines);
        QFETCH(double, day1);
        QFETCH(int, minimum);
        QFETCH(bool, electronic);
        // Each row gets its own temporary directory, so no row reads a file left by another.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("wettkampf.ini"));
        QVERIFY(writeFile(path, "[Wettkampf]\r\n" + lines));
        TVLWettkampf w;
        w.DataFile = path;
        w.LoadDataINI();
        QCOMPARE(w.Wettkampfdatum, day1);
        QCOMPARE(w.MindestpunktzahlTU, minimum);
        QCOMPARE(w.EMessung, electronic);
    }
    // A new database holds "Wettkampfjahr" and "Wettkampftag1": no INI is needed.
    void newDatabaseLoadsItsTwoRows()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        // A fresh database holds exactly two WETTKAMPF rows, and with two rows the loader takes
        // its values from the table.
        QVERIFY(fx.openNew(QStringLiteral("Sportfest 2024")));
        QCOMPARE(Options->CountEinstellungenKategorie(QStringLiteral("WETTKAMPF")), 2);
        TVLWettkampf w;
        // The INI path is set, but no file is written there. With two rows the loader does not
        // need it.
        w.DataFile =
            fx.competitionDir(QStringLiteral("Sportfest 2024")) + QStringLiteral("wettkampf.ini");
        w.Barcode = false;
        w.LoadData();
        QCOMPARE(w.Bezeichnung, QStringLiteral("Sportfest 2024")); // the database's name
        // The year differs from the fixed clock's year, so it is not taken from today.
        QCOMPARE(w.Wettkampfjahr, 2024);
        QCOMPARE(w.Wettkampfdatum, 45422.0);
        QCOMPARE(w.Wettkampfdatum2, 0.0);
        QCOMPARE(w.Berechnungsformeln1, 1);
        QCOMPARE(w.Berechnungsformeln2, 0);
        QCOMPARE(w.ZuordnungWK, 1);
        QVERIFY(!w.EMessung);
        QVERIFY(w.GewichteDLV);
        QVERIFY(!w.Altersfaktoren);
        // Read from the table, the minimum defaults to 1, whereas the INI default in the tests
        // above is 0.
        QCOMPARE(w.MindestpunktzahlTU, 1);
        QVERIFY(!w.Barcode); // kept in memory, never read
    }

    void roundTripThroughTheSettingsTable()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Kreismeisterschaft")));
        // Nearly every field gets a value different from the loader's defaults. Each comparison
        // after reloading then shows that the field was written and read back.
        TVLWettkampf a;
        a.Bezeichnung = QStringLiteral("Kreismeisterschaft Süd");
        a.Wettkampfjahr = 1999; // loaded only, never saved
        a.Wettkampfdatum = EncodeDate(2024, 9, 14);
        a.Wettkampfdatum2 = EncodeDate(2024, 9, 15);
        a.VAName = QStringLiteral("LG Musterstadt");
        a.VAStrasse = QStringLiteral("Am Sportplatz 3");
        a.VAPLZ = QStringLiteral("01234");
        a.VAOrt = QStringLiteral("Musterstadt");
        a.VABundesland = QStringLiteral("Sachsen");
        a.Wettkampfleiter = QStringLiteral("Herr Beispiel");
        a.Berechnungsformeln1 = 3;
        a.Berechnungsformeln2 = 2;
        a.ZuordnungWK = 4;
        a.EMessung = true;
        a.Barcode = false;
        a.MindestpunktzahlTU = 0;
        a.AKUnter8 = true;
        a.WG1 = QStringLiteral("Schule A");
        a.WG2 = QStringLiteral("Schule B");
        a.WG3 = QStringLiteral("Verein");
        a.WG4 = QString();
        a.WG5 = QStringLiteral("Gäste");
        a.GewichteDLV = false;
        a.Altersfaktoren = true;
        // SaveData writes into the settings table of the open database. The two direct reads below
        // check rows without going through LoadData.
        a.SaveData();
        // A missing row would read as the default 0, so 2024 shows the year row is still there and
        // was left as it was.
        QCOMPARE(
            Options->ReadDBInteger(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampfjahr"), 0),
            2024);
        // Barcode is read with default true, so getting false shows that a row was written.
        QCOMPARE(Options->ReadDBBool(QStringLiteral("WETTKAMPF"), QStringLiteral("Barcode"), true),
                 false);

        // A second, fresh object, so nothing can carry over in memory from the first.
        TVLWettkampf b;
        b.DataFile = fx.competitionDir(QStringLiteral("Kreismeisterschaft"))
                     + QStringLiteral("wettkampf.ini");
        b.LoadData();
        // The saved name wins over the database name that a fresh database otherwise gives.
        QCOMPARE(b.Bezeichnung, a.Bezeichnung);
        QCOMPARE(b.Wettkampfjahr, 2024);
        QCOMPARE(b.Wettkampfdatum, a.Wettkampfdatum);
        QCOMPARE(b.Wettkampfdatum2, a.Wettkampfdatum2);
        QCOMPARE(b.VAName, a.VAName);
        QCOMPARE(b.VAStrasse, a.VAStrasse);
        QCOMPARE(b.VAPLZ, a.VAPLZ);
        QCOMPARE(b.VAOrt, a.VAOrt);
        QCOMPARE(b.VABundesland, a.VABundesland);
        QCOMPARE(b.Wettkampfleiter, a.Wettkampfleiter);
        QCOMPARE(b.Berechnungsformeln1, 3);
        QCOMPARE(b.Berechnungsformeln2, 2);
        QCOMPARE(b.ZuordnungWK, 4);
        QCOMPARE(b.EMessung, true);
        // A stored 0 is kept as 0 rather than replaced by the table default of 1.
        QCOMPARE(b.MindestpunktzahlTU, 0);
        QCOMPARE(b.AKUnter8, true);
        QCOMPARE(b.WG1, a.WG1);
        QCOMPARE(b.WG2, a.WG2);
        QCOMPARE(b.WG3, a.WG3);
        // An empty group name comes back as empty.
        QCOMPARE(b.WG4, QString());
        QCOMPARE(b.WG5, a.WG5);
        QCOMPARE(b.GewichteDLV, false);
        QCOMPARE(b.Altersfaktoren, true);
        QVERIFY(b.Barcode); // written, not read back
    }

    // An old competition folder: the settings table holds fewer than two WETTKAMPF rows, the
    // values and the day come from wettkampf.ini.
    void oldFolderLoadsItsIni_data()
    {
        QTest::addColumn<int>("rows"); // WETTKAMPF rows left in the table
        QTest::addColumn<bool>("fromIni");
        QTest::newRow("no row") << 0 << true;
        QTest::newRow("one row") << 1 << true;
        QTest::newRow("two rows") << 2 << false;
    }
    void oldFolderLoadsItsIni()
    {
        QFETCH(int, rows);
        QFETCH(bool, fromIni);
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Altes Sportfest")));
        // Removes the rows the fresh database was created with, then writes back as many as the
        // row asks for.
        Options->DeleteEinstellungenKategorie(QStringLiteral("WETTKAMPF"));
        if (rows >= 1)
            Options->WriteDBInteger(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampfjahr"),
                                    2012);
        if (rows >= 2)
            Options->WriteDBDateTime(QStringLiteral("WETTKAMPF"), QStringLiteral("Wettkampftag1"),
                                     EncodeDate(2012, 5, 2));
        // Confirms the setup before loading, since the row count alone decides where the values
        // come from.
        QCOMPARE(Options->CountEinstellungenKategorie(QStringLiteral("WETTKAMPF")), rows);
        const QString ini =
            fx.competitionDir(QStringLiteral("Altes Sportfest")) + QStringLiteral("wettkampf.ini");
        // The INI values differ from the table defaults, such as formula 0 against 1 and minimum
        // 100 against 1. Its day is one day after the table's day, so each check shows which
        // source was used.
        QVERIFY(writeFile(ini,
                          "[Wettkampf]\r\nBezeichnung=Sportfest 2012\r\nBerechnungsformeln1=0\r\n"
                          "Berechnungsformeln2=2\r\nEMessung=1\r\nWettkampftag1=03.05.2012\r\n"
                          "MindestpunktzahlTU=100\r\n"));
        TVLWettkampf w;
        w.DataFile = ini;
        w.LoadData();
        if (fromIni) {
            QCOMPARE(w.Bezeichnung, QStringLiteral("Sportfest 2012"));
            QCOMPARE(w.Berechnungsformeln1, 0);
            QCOMPARE(w.Berechnungsformeln2, 2);
            QVERIFY(w.EMessung);
            QCOMPARE(w.Wettkampfdatum, EncodeDate(2012, 5, 3)); // not today
            QCOMPARE(w.MindestpunktzahlTU, 100);
            // The year still comes from the table when its row exists. With no row it is the fixed
            // clock's year.
            QCOMPARE(w.Wettkampfjahr, rows >= 1 ? 2012 : 2026);
            // Saved, the old day stays the competition's day.
            w.SaveData();
            QCOMPARE(Options->ReadDBDateTime(QStringLiteral("WETTKAMPF"),
                                             QStringLiteral("Wettkampftag1"), 0),
                     EncodeDate(2012, 5, 3));
        } else {
            // With both rows present the INI is ignored: the name comes from the database, the
            // values are table defaults and the day is the table's.
            QCOMPARE(w.Bezeichnung, QStringLiteral("Altes Sportfest"));
            QCOMPARE(w.Berechnungsformeln1, 1);
            QVERIFY(!w.EMessung);
            QCOMPARE(w.Wettkampfdatum, EncodeDate(2012, 5, 2));
            QCOMPARE(w.MindestpunktzahlTU, 1);
        }
    }

    // Without an INI file and with too few rows: INI defaults, the database name.
    void tooFewRowsWithoutIni()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Ohne INI")));
        Options->DeleteEinstellungenKategorie(QStringLiteral("WETTKAMPF"));
        TVLWettkampf w;
        // No file is written at this path, so neither the table nor the INI holds values.
        w.DataFile =
            fx.competitionDir(QStringLiteral("Ohne INI")) + QStringLiteral("wettkampf.ini");
        w.LoadData();
        // With no name stored anywhere, the database name fills in.
        QCOMPARE(w.Bezeichnung, QStringLiteral("Ohne INI"));
        QCOMPARE(w.Berechnungsformeln1, 1);
        QCOMPARE(w.Berechnungsformeln2, 0);
        QCOMPARE(w.ZuordnungWK, 1);
        QVERIFY(!w.EMessung);
        QVERIFY(w.GewichteDLV);
        QVERIFY(!w.Altersfaktoren);
        QCOMPARE(w.Wettkampfdatum, Date());
        QCOMPARE(w.Wettkampfdatum2, 0.0);
        QCOMPARE(w.MindestpunktzahlTU, 0); // the INI default "0" wins over the table default 1
    }

    void nothingWrittenWithoutOpenDatabase()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Zu")));
        // Closing the database leaves no table to write to.
        dmData->DBClose();
        TVLWettkampf w;
        w.Bezeichnung = QStringLiteral("neu");
        // Must return without writing and without stopping the test.
        w.SaveData();
        // Reopening the same database shows what, if anything, SaveData stored.
        QVERIFY(fx.open(QStringLiteral("Zu")));
        // The sentinel "-" tells a missing row from an empty one. A fresh database holds no
        // Bezeichnung row, so any other value could only come from the save above.
        QCOMPARE(Options->ReadDBString(QStringLiteral("WETTKAMPF"), QStringLiteral("Bezeichnung"),
                                       QStringLiteral("-")),
                 QStringLiteral("-"));
    }
};

PISTO_TEST_MAIN(TestWettkampf)
#include "test_wettkampf.moc"
