/*
 * Exercises the sports-day settings object Bundesjugendspiele, its three certificate layouts and
 * the rule tables against an INI file on disk. Each test runs between init, which builds a fresh
 * frame fixture and then the unit's globals, and cleanup, which tears them down in the reverse
 * order. A layout keeps its fields as lines of the form Name=x#y#w#h#align#font, which are read
 * and written through GetUField and SetUField. Settings and layouts are saved into the one file
 * named by Bundesjugendspiele->DataFile, each in its own section. The tests therefore check both
 * what is written and which other content of that file survives.
 */
#include "frame/VLDate.h"
#include "latent/vlbundesjugendspiele.h"
#include "platform/os/IniFile.h"
#include "support/FailingWriter.h"
#include "support/FrameFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

// Registers TUfield with Qt's meta-type system so it can be a column type in the _data tables and
// be read back with QFETCH.
Q_DECLARE_METATYPE(TUfield)

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one.
QByteArray readBytes(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates before writing so the test replaces the whole file; a failed open is recorded as a
// test failure and returns from this helper, not from the calling test.
void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Builds a field in the order x, y, width, height, alignment, font; the two strings are taken as
// Latin-1.
TUfield ufield(int x, int y, int w, int h, const char *align, const char *font)
{
    return TUfield{x, y, w, h, QString::fromLatin1(align), QString::fromLatin1(font)};
}

} // namespace

// m_fx provides the temporary root folder the INI files are written under and lives from init to
// cleanup.
class TestBundesjugendspiele : public QObject {
    Q_OBJECT
    testsupport::FrameFixture *m_fx = nullptr;

private Q_SLOTS:
    void init()
    {
        // The fixture is created before the unit's globals, and cleanup deletes it after them.
        m_fx = new testsupport::FrameFixture;
        InitBundesjugendspieleUnit();
    }
    void cleanup()
    {
        DoneBundesjugendspieleUnit();
        delete m_fx;
        m_fx = nullptr;
    }

    void startState()
    {
        // A fresh unit sets the competition year to the current year, leaves the date empty, turns
        // barcodes on and electronic measurement off.
        QCOMPARE(Bundesjugendspiele->Wettkampfjahr, QDate::currentDate().year());
        QCOMPARE(Bundesjugendspiele->Wettkampfdatum, Date());
        QVERIFY(Bundesjugendspiele->Barcode);
        QVERIFY(!Bundesjugendspiele->EMessung);
        // The layouts start empty and carry their names; the rule tables are full.
        QVERIFY(Siegerurkunde->Lines.isEmpty());
        QCOMPARE(Ehrenurkunde->Name, QString("Ehrenurkunde"));
        QCOMPARE(Teilnehmerurkunde->Name, QString("Teilnehmerurkunde"));
        // Each of the four rule tables has 24 rows: M8 to M19 as the first twelve, then W8 to W19.
        for (const QStringList *list : {BJSPunktgrenzen, BJSSprint, BJSWurf, BJSLauf}) {
            QCOMPARE(list->size(), 24);
            QVERIFY(list->first().startsWith("M8="));
            QVERIFY(list->last().startsWith("W19="));
        }
        // Index 12 is therefore the first female row, W8; index 6 is M8 plus six years, M14; and
        // index 23 is W19.
        QCOMPARE(BJSPunktgrenzen->at(12), QString("W8=475,625"));
        QCOMPARE(BJSWurf->at(6), QString("M14=200,1000,4"));
        QCOMPARE(BJSLauf->at(23), QString("W19=800,3000"));
    }

    // Expected defaults per layout and field. The Teilnehmerurkunde row checks a field of the
    // layout it shares with Siegerurkunde. A field missing from a layout gives a
    // default-constructed TUfield, and a layout name outside the three known ones gets no fields
    // at all.
    void defaultFields_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("field");
        QTest::addColumn<TUfield>("expected");
        QTest::newRow("Sieger Punkte")
            << "Siegerurkunde"
            << "Punkte" << ufield(640, 1031, 0, 0, "Z", "Arial,0,0,12,1");
        QTest::newRow("Sieger Jahr") << "Siegerurkunde"
                                     << "Jahr" << ufield(1100, 600, 0, 0, "L", "Arial,0,0,10,0");
        QTest::newRow("Sieger Veranstalter")
            << "Siegerurkunde"
            << "Veranstalter" << ufield(531, 1825, 0, 0, "L", "Arial,0,0,8,0");
        QTest::newRow("Teilnehmer as Sieger")
            << "Teilnehmerurkunde"
            << "XXX-SW" << ufield(720, 925, 0, 0, "L", "Arial,0,0,10,0");
        QTest::newRow("Ehren Name") << "Ehrenurkunde"
                                    << "Name" << ufield(2050, 1250, 0, 0, "Z", "Arial,0,0,12,1");
        QTest::newRow("Ehren Jahr") << "Ehrenurkunde"
                                    << "Jahr" << ufield(2645, 605, 0, 0, "L", "Arial,0,0,10,0");
        QTest::newRow("missing field") << "Siegerurkunde"
                                       << "Unterschrift" << TUfield{};
        QTest::newRow("other layout empty") << "Sonderurkunde"
                                            << "Punkte" << TUfield{};
    }
    void defaultFields()
    {
        QFETCH(QString, layout);
        QFETCH(QString, field);
        QFETCH(TUfield, expected);
        // Uses a standalone layout rather than the globals, so only SetDefaultValues decides its
        // lines.
        TBJSUrkunde u(layout);
        u.SetDefaultValues();
        QCOMPARE(u.GetUField(field), expected);
    }

    void defaultLinesPerLayout()
    {
        TBJSUrkunde sieger(QStringLiteral("Siegerurkunde")),
            teilnehmer(QStringLiteral("Teilnehmerurkunde")),
            sonder(QStringLiteral("Sonderurkunde"));
        sieger.SetDefaultValues();
        teilnehmer.SetDefaultValues();
        sonder.SetDefaultValues();
        // Teilnehmerurkunde gets exactly Siegerurkunde's defaults: eight lines, Jahr first and
        // Datum last. An unknown layout name gets none.
        QCOMPARE(teilnehmer.Lines, sieger.Lines);
        QCOMPARE(sieger.Lines.size(), 8);
        QVERIFY(sieger.Lines.first().startsWith("Jahr="));
        QVERIFY(sieger.Lines.last().startsWith("Datum="));
        QVERIFY(sonder.Lines.isEmpty());
    }

    // These field values are short or partly non-numeric. Parts missing at the end come back as 0
    // or empty, and a part that is not a whole number (x, 7y) reads as 0. The value -5 is kept,
    // the alignment word Rechts comes back as R, and the font keeps its comma because only #
    // splits parts.
    void fieldsReadBrokenValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<TUfield>("expected");
        QTest::newRow("short") << "12#34" << ufield(12, 34, 0, 0, "", "");
        QTest::newRow("not numbers")
            << "x#-5#7y#3#Rechts#Times,1" << ufield(0, -5, 0, 3, "R", "Times,1");
        QTest::newRow("empty") << "" << TUfield{};
    }
    void fieldsReadBrokenValues()
    {
        QFETCH(QString, value);
        QFETCH(TUfield, expected);
        TBJSUrkunde u(QStringLiteral("Siegerurkunde"));
        // The layout holds one raw line, so GetUField parses exactly the tested value.
        u.Lines = QStringList{"Punkte=" + value};
        QCOMPARE(u.GetUField("Punkte"), expected);
        // Writing gives the six parts joined back, in place.
        u.SetUField("Punkte", ufield(1, 2, 3, 4, "Z", "Arial,0,0,9,0"));
        QCOMPARE(u.Lines, QStringList{"Punkte=1#2#3#4#Z#Arial,0,0,9,0"});
    }

    // Saves the settings and two layouts into a file that already holds foreign content, then
    // checks the file's sections, key order and formats. It reloads everything after tearing the
    // unit down and checks that values and line order survive a second, unchanged save.
    void settingsAndLayoutsRoundTrip()
    {
        const QString file = m_fx->root() + "/bjs.ini";
        // A file the user keeps other things in: its sections, comments and key order stay.
        writeBytes(file,
                   "; eigene Notiz\n[Andere]\nk=v\n[Bundesjugendspiele LA]\nOrt=Alt\nEMessung=0\n");
        TBundesjugendspiele &b = *Bundesjugendspiele;
        b.DataFile = file;
        b.EMessung = true;
        b.Barcode = false;
        b.NoLauf = true;
        b.Wettkampfdatum = EncodeDate(2026, 6, 19);
        b.VAName = "Grundschule Am See";
        b.VAStrasse = "Seeweg 1";
        b.VAPLZ = "12345";
        b.VAOrt = "Musterstadt";
        b.VABundesland = "Brandenburg";
        b.MindestpunktzahlTU = 275;
        QVERIFY(b.SaveData());

        TUfield punkte = ufield(700, 1100, 50, 20, "Z", "Arial,0,0,14,1");
        // Defaults first, so the saved section carries every default field and Punkte is the only
        // one changed.
        Siegerurkunde->SetDefaultValues();
        Siegerurkunde->SetUField("Punkte", punkte);
        Siegerurkunde->Formular = "Sieger.fr3";
        Siegerurkunde->Printer = "Laser 2";
        Siegerurkunde->ro = 12;
        Siegerurkunde->rl = -3;
        // The layouts are given no file name; they save into the file set on
        // Bundesjugendspiele->DataFile.
        QVERIFY(Siegerurkunde->SaveToFile());
        Ehrenurkunde->SetDefaultValues();
        QVERIFY(Ehrenurkunde->SaveToFile());

        const os::IniFile ini(file, false);
        // Sections keep their order: the foreign one and the existing settings section first, then
        // the layouts in the order they were saved.
        QCOMPARE(ini.sections(),
                 (QStringList{"Andere", "Bundesjugendspiele LA", "Siegerurkunde", "Ehrenurkunde"}));
        // The existing keys Ort and EMessung keep their places, so VAOrt goes into Ort, and the
        // new keys follow in save order. VAName and VAStrasse are stored as Veranstalter and
        // Strasse.
        QCOMPARE(ini.sectionKeys("Bundesjugendspiele LA"),
                 (QStringList{"Ort", "EMessung", "Barcode", "NoHochsprung", "NoLauf",
                              "WertungUnter8", "Wettkampfdatum", "Veranstalter", "Strasse", "PLZ",
                              "Bundesland", "MindestpunktzahlTU"}));
        // The date goes out as day.month.year with leading zeros, and the flag as 1.
        QCOMPARE(ini.readString("Bundesjugendspiele LA", "Wettkampfdatum"), QString("19.06.2026"));
        QCOMPARE(ini.readString("Bundesjugendspiele LA", "EMessung"), QString("1"));
        QCOMPARE(ini.readString("Andere", "k"), QString("v"));
        QVERIFY(readBytes(file).startsWith("; eigene Notiz\n"));
        QCOMPARE(ini.readString("Siegerurkunde", "Punkte"),
                 QString("700#1100#50#20#Z#Arial,0,0,14,1"));
        // The printer is stored under the key Drucker.
        QCOMPARE(ini.readString("Siegerurkunde", "Drucker"), QString("Laser 2"));

        // A fresh run reads the same back.
        const QStringList siegerLines = Siegerurkunde->Lines;
        // Done followed by Init resets every global to its start state, so DataFile must be set
        // again before LoadData.
        DoneBundesjugendspieleUnit();
        InitBundesjugendspieleUnit();
        Bundesjugendspiele->DataFile = file;
        Bundesjugendspiele->LoadData();
        QCOMPARE(Bundesjugendspiele->EMessung, true);
        QCOMPARE(Bundesjugendspiele->Barcode, false);
        QCOMPARE(Bundesjugendspiele->NoLauf, true);
        QCOMPARE(Bundesjugendspiele->NoHochsprung, false);
        QCOMPARE(Bundesjugendspiele->Wettkampfdatum, EncodeDate(2026, 6, 19));
        QCOMPARE(Bundesjugendspiele->VAName, QString("Grundschule Am See"));
        QCOMPARE(Bundesjugendspiele->VAOrt, QString("Musterstadt"));
        QCOMPARE(Bundesjugendspiele->VABundesland, QString("Brandenburg"));
        QCOMPARE(Bundesjugendspiele->MindestpunktzahlTU, 275);
        Siegerurkunde->LoadFromFile();
        QCOMPARE(Siegerurkunde->GetUField("Punkte"), punkte);
        // Name was never changed, so it still holds the default it had before the save.
        QCOMPARE(Siegerurkunde->GetUField("Name"), ufield(550, 1240, 0, 0, "Z", "Arial,0,0,12,1"));
        QCOMPARE(Siegerurkunde->Formular, QString("Sieger.fr3"));
        QCOMPARE(Siegerurkunde->Printer, QString("Laser 2"));
        QCOMPARE(Siegerurkunde->ro, 12);
        QCOMPARE(Siegerurkunde->rl, -3);
        // The field lines come back in their order (the section's other keys after them).
        QCOMPARE(Siegerurkunde->Lines.mid(0, siegerLines.size()), siegerLines);
        // Saved again unchanged, both sections keep every line in its order.
        const os::IniFile before(file, false);
        QVERIFY(Siegerurkunde->SaveToFile());
        QVERIFY(Bundesjugendspiele->SaveData());
        const os::IniFile after(file, false);
        for (const char *section : {"Siegerurkunde", "Bundesjugendspiele LA", "Andere"})
            QCOMPARE(after.sectionValues(section), before.sectionValues(section));
        // A section never written gives the defaults.
        Teilnehmerurkunde->LoadFromFile();
        // Teilnehmerurkunde's default Punkte equals Siegerurkunde's, 640#1031.
        QCOMPARE(Teilnehmerurkunde->GetUField("Punkte"),
                 ufield(640, 1031, 0, 0, "Z", "Arial,0,0,12,1"));
    }

    // Loads a settings section with bad values and then one with missing values, to show what
    // LoadData falls back to.
    void readDefaults()
    {
        const QString file = m_fx->root() + "/bjs.ini";
        writeBytes(file,
                   "[Bundesjugendspiele LA]\nMindestpunktzahlTU=viel\nWettkampfdatum=kein Datum\n");
        Bundesjugendspiele->DataFile = file;
        Bundesjugendspiele->LoadData();
        // Non-numeric text reads as 0, and an unreadable date reads as the zero date.
        QCOMPARE(Bundesjugendspiele->MindestpunktzahlTU, 0);
        QCOMPARE(Bundesjugendspiele->Wettkampfdatum, TDateTime(0));
        // A missing key reads "0", also for the barcode that starts on.
        QCOMPARE(Bundesjugendspiele->Barcode, false);
        writeBytes(file, "[Bundesjugendspiele LA]\n");
        Bundesjugendspiele->LoadData();
        // A missing date key gives 1 January 2000, not the zero date that unreadable text gives.
        QCOMPARE(Bundesjugendspiele->Wettkampfdatum, EncodeDate(2000, 1, 1));
    }

    // Points DataFile into a folder that does not exist. Neither save creates the folder or the
    // file, and the scripted UI records no dialog.
    void missingFolderWritesNothing()
    {
        testsupport::ScriptedUi ui;
        const QString file = m_fx->root() + "/fehlt/bjs.ini";
        Bundesjugendspiele->DataFile = file;
        Siegerurkunde->SetDefaultValues();
        Bundesjugendspiele->SaveData();
        Siegerurkunde->SaveToFile();
        QVERIFY(!QFile::exists(file));
        QVERIFY(!QFile::exists(m_fx->root() + "/fehlt"));
        QVERIFY(ui.calls.isEmpty());
    }

    void failedWriteIsReported_data() { testsupport::FailingDisk::addRows(); }
    void failedWriteIsReported()
    {
        testsupport::FailingDisk disk;
        // Without a folder that can be made to fail on this system, the test is skipped with the
        // reason FailingDisk gives.
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        testsupport::ScriptedUi ui;
        const QString file = disk.folder() + "/bjs.ini";
        // The file holds foreign content first, so the check can show that a failed save leaves
        // its bytes untouched.
        writeBytes(file, "[Andere]\nk=v\n");
        const QByteArray old = readBytes(file);
        Bundesjugendspiele->DataFile = file;
        Siegerurkunde->SetDefaultValues();
        // Writes fail only from here on; the setup above wrote normally.
        disk.fail();
        QVERIFY(!Siegerurkunde->SaveToFile());
        QVERIFY(!Bundesjugendspiele->SaveData());
        QCOMPARE(readBytes(file), old);
        // The two failed saves produce a single message, carrying the certificate-settings
        // instruction text.
        QCOMPARE(ui.callsOf("message").size(), 1);
        QCOMPARE(ui.last("message")->instruction,
                 QString("Urkundeneinstellungen konnten nicht gespeichert werden."));
    }
};

PISTO_TEST_MAIN(TestBundesjugendspiele)
#include "test_bundesjugendspiele.moc"
