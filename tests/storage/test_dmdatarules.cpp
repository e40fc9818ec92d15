/*
 * Tests the participant table's save rules, filtering, value lists, counts and per-database
 * options, all reached through the data module dmData and its table tbDaten. Each test slot runs
 * between init and cleanup, opens or creates a database through DataFixture and, where ages
 * matter, fixes the competition to 2025 first, since the save rule derives age fields from the
 * competition year. ScriptedUi records the dialogs and tasks shown and supplies scripted answers,
 * so a test can check both what was stored and what the user was told.
 */
#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "storage/Data.h"
#include "support/Clock.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QDate>

// The row rules, filter, lists, counts and per-database options as the data module offers them.
class TestDmDataRules : public QObject {
    Q_OBJECT
private:
    // Fixes the year and date the save rule reads; with year 2025 a birth year of 2013 yields age
    // 12.
    static void setCompetition2025()
    {
        Competition->Wettkampfjahr = 2025;
        Competition->Wettkampfdatum = os::fromQDate(QDate(2025, 6, 21));
        Competition->ZuordnungWK = 1;
        Competition->AKUnter8 = false;
    }
    // Looks up a field of tbDaten by name; reads and writes go to the row the table currently
    // stands on.
    static db::Field &f(const char *name)
    {
        return dmData->tbDaten->FieldByName(QLatin1String(name));
    }
    // Appends and posts one row; a points value of 0 leaves SUMPunkte untouched rather than
    // writing 0.
    static void add(const QString &name, const QString &sex, int jahrgang, const QString &verein,
                    int punkte = 0)
    {
        db::Table &tb = *dmData->tbDaten;
        tb.Append();
        f("Name").SetAsString(name);
        f("Geschlecht").SetAsString(sex);
        f("Jahrgang").SetAsInteger(jahrgang);
        f("Verein").SetAsString(verein);
        if (punkte)
            f("SUMPunkte").SetAsInteger(punkte);
        tb.Post();
    }

private Q_SLOTS:
    // Builds a fresh competition model before every test slot, and cleanup tears it down again, so
    // no settings carry over between tests.
    void init() { InitializeCompetitionModel(); }
    void cleanup() { FinalizeCompetitionModel(); }

    // The sample stores the ages of its own year: saving a row in a later year keeps them.
    void sampleKeepsItsAgesInALaterYear()
    {
        testsupport::ScriptedUi sui;
        // The clock stands two years after the sample's year 2025, so ages derived from today
        // rather than from the stored competition year would differ.
        testsupport::FixedClock clock(2027, 3, 1);
        testsupport::DataFixture fx;
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(fx.open(u"Musterdaten"_qs));
        QCOMPARE(Competition->Wettkampfjahr, 2025);
        QCOMPARE(Competition->Bezeichnung, u"Sportfest der Goethe-Schule"_qs);
        db::Table &tb = *dmData->tbDaten;
        int saved = 0;
        // Setting MDruck and posting forces every row through the save rule; the sample has 40
        // rows that are not relays.
        for (tb.First(); !tb.Eof(); tb.Next()) {
            const QString group = f("Altersgruppe").AsString();
            const QString klasse = f("Wettkampfklasse").AsString();
            tb.Edit();
            f("MDruck").SetAsBoolean(true);
            tb.Post();
            if (f("MStaffel").AsBoolean())
                continue; // relay rows carry no age
            QCOMPARE(f("Altersgruppe").AsString(), group);
            QCOMPARE(f("Wettkampfklasse").AsString(), klasse);
            ++saved;
        }
        QCOMPARE(saved, 40);
        QVERIFY(sui.callsOf(u"message"_qs).isEmpty());
        QVERIFY(sui.callsOf(u"task"_qs).isEmpty());
    }

    void saveRuleThroughTbDaten()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(u"Sportfest"_qs));
        setCompetition2025();
        db::Table &tb = *dmData->tbDaten;
        tb.Append();
        // A fresh row holds this placeholder class until Post derives the real one.
        QCOMPARE(f("Wettkampfklasse").AsString(), u"<automatisch>"_qs);
        f("Name").SetAsString(u"Muster"_qs);
        f("Vorname").SetAsString(u"Eva"_qs);
        f("Geschlecht").SetAsString(u"W"_qs);
        f("Jahrgang").SetAsInteger(2013);
        tb.Post();
        // 2025 − 2013 = 12, giving group W12 and the U14 class.
        QCOMPARE(f("Alter").AsInteger(), 12);
        QCOMPARE(f("Altersgruppe").AsString(), u"W12"_qs);
        QCOMPARE(f("Wettkampfklasse").AsString(), u"weibl. Jugend U14"_qs);
        QCOMPARE(f("WettkampfklasseM").AsString(), u"weibl. Jugend U14"_qs);
        QCOMPARE(f("Wettkampfdatum").AsDateTime(), os::fromQDate(QDate(2025, 6, 21)));
        QCOMPARE(f("TArt").AsInteger(), 0);
        QVERIFY(sui.callsOf(u"task"_qs).isEmpty());

        // Refused: birth year after the competition year; nothing is stored.
        tb.Append();
        f("Name").SetAsString(u"Zukunft"_qs);
        f("Jahrgang").SetAsInteger(2026);
        // The refused Post throws db::Abort and reports once as an error task; Cancel then drops
        // the appended row, so the count below stays at 1.
        QVERIFY_THROWS_EXCEPTION(db::Abort, tb.Post());
        QCOMPARE(sui.callsOf(u"task"_qs).size(), 1);
        QCOMPARE(sui.last(u"task"_qs)->icon, ui::Icon::Error);
        tb.Cancel();
        // An empty class name counts every row.
        QCOMPARE(dmData->GetTeilnehmerzahlWK(QString()), 1);
        QVERIFY(dmData->DBClose());
    }

    void lockedByAnotherProgram()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(u"Gesperrt"_qs));
        setCompetition2025();
        // A second connection on the same file takes the write lock, so the data module's insert
        // meets a locked table.
        db::Connection other;
        other.open(dmData->DBFile());
        other.exec(u"BEGIN IMMEDIATE"_qs);
        other.exec(u"INSERT INTO wettkampfdaten (Name) VALUES ('Fremd')"_qs);
        // Answers No to the retry question, so Post gives up with db::Abort instead of asking
        // again.
        sui.answer(int(ui::ResultNo));
        db::Table &tb = *dmData->tbDaten;
        tb.Append();
        f("Name").SetAsString(u"Muster"_qs);
        QVERIFY_THROWS_EXCEPTION(db::Abort, tb.Post());
        QCOMPARE(
            sui.last(u"task"_qs)->content,
            u"Datenbankfehler:\nDie Tabelle ist zur Zeit gesperrt. Möchten Sie es erneut versuchen."_qs);
        other.exec(u"COMMIT"_qs);
        tb.Post(); // the row waited in the insert buffer
        // The count is 2 because it includes the 'Fremd' row the other connection committed.
        QCOMPARE(dmData->GetTeilnehmerzahlWK(u"<ALLE>"_qs), 2);
        QVERIFY(dmData->DBClose());
    }

    void filterListsAndCounts()
    {
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(u"Listen"_qs));
        setCompetition2025();
        add(u"A"_qs, u"M"_qs, 2013, u"Berg"_qs);
        add(u"B"_qs, u"W"_qs, 2013, u"Ärzte"_qs, 250);
        add(u"C"_qs, u"W"_qs, 2012, u"Adler"_qs);
        add(u"D"_qs, u"M"_qs, 2010, u"TV Nord"_qs, 40);
        add(u"E"_qs, u"M"_qs, 2010, u"tv Nord"_qs);
        add(u"F"_qs, u"M"_qs, 2010, QString());

        // Matches A, C, E and F: rows added without points pass the 0-to-0 test, while B (250) and
        // D (40) do not.
        dmData->SetDBFilter(u"(SUMPunkte>=0) AND (SUMPunkte<=0)"_qs);
        QCOMPARE(dmData->DBFilter(), u"(SUMPunkte>=0) AND (SUMPunkte<=0)"_qs);
        QCOMPARE(dmData->tbDaten->RecordCount(), 4);
        dmData->DBFilter(u"Verein='Berg'"_qs); // the other name of the same routine
        QCOMPARE(dmData->tbDaten->RecordCount(), 1);

        // Lists and counts look at the whole table, whatever the filter.
        dmData->SetVereine();
        // Ärzte sorts between Adler and Berg, so the order is not plain byte order.
        QCOMPARE(ClubList->mid(0, 3), (QStringList{u"Adler"_qs, u"Ärzte"_qs, u"Berg"_qs}));
        // The five names are Adler, Ärzte, Berg, TV Nord and tv Nord: names differing only in case
        // stay separate, and F's empty club is left out.
        QCOMPARE(ClubList->size(), 5);
        QVERIFY(ClubList->contains(u"TV Nord"_qs) && ClubList->contains(u"tv Nord"_qs));
        QVERIFY(!ClubList->contains(QString()));
        dmData->SetJahrgangstufen();
        QCOMPARE(*BirthYearList, (QStringList{u"2010"_qs, u"2012"_qs, u"2013"_qs}));
        dmData->SetAltersgruppen();
        // A → M12, B → W12, C (2012) → W13, and D, E, F (2010) → M15; each group appears once,
        // sorted.
        QCOMPARE(*AgeGroupList, (QStringList{u"M12"_qs, u"M15"_qs, u"W12"_qs, u"W13"_qs}));
        dmData->SetWettkampfklassen();
        // The six rows fall into three distinct classes.
        QCOMPARE(ClassList->size(), 3);
        dmData->SetRiegen();
        QVERIFY(SquadList->isEmpty());

        // The bounds are inclusive: A at 12 and D, E, F at 15 give 4.
        QCOMPARE(dmData->GetTeilnehmerzahlAlter(u"M"_qs, 12, 15), 4);
        QCOMPARE(dmData->GetAnzahlStaffeln(), 0);
        // The lowercase mark counts all six rows, just as "<ALLE>" did above.
        QCOMPARE(dmData->GetTeilnehmerzahlWK(u"<alle>"_qs), 6);
        // D, E and F, born 2010, make up the U16 count.
        QCOMPARE(dmData->GetTeilnehmerzahlWK(u"männl. Jugend U16"_qs), 3);
        QCOMPARE(dmData->GetTeilnehmerzahlAG(u"W12"_qs), 1);
        // An empty age group counts every row.
        QCOMPARE(dmData->GetTeilnehmerzahlAG(QString()), 6);
        // An empty discipline code counts every row.
        QCOMPARE(dmData->GetTeilnehmerzahlDisziplin(QString()), 6);
        QCOMPARE(dmData->GetTeilnehmerzahlDisziplin(u"Weit"_qs), 0);

        dmData->SetDBFilter(QString());
        QCOMPARE(dmData->tbDaten->RecordCount(), 6);
        QVERIFY(!dmData->tbDaten->Filtered());
        QVERIFY(dmData->DBClose());
    }

    void deleteInEmptyTableIsSilent()
    {
        testsupport::ScriptedUi sui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(u"Leer"_qs));
        // Deleting with no current row aborts without showing an error task.
        QVERIFY_THROWS_EXCEPTION(db::Abort, dmData->tbDaten->Delete());
        QVERIFY(sui.calls.isEmpty() || sui.callsOf(u"task"_qs).isEmpty());
        QVERIFY(dmData->DBClose());
    }

    void closeSavesPendingRow()
    {
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(u"Offen"_qs));
        setCompetition2025();
        dmData->tbDaten->Append();
        f("Name").SetAsString(u"Ungespeichert"_qs);
        // DBClose posts the row still being appended, so reopening finds it.
        QVERIFY(dmData->DBClose());
        QVERIFY(fx.open(u"Offen"_qs));
        QCOMPARE(dmData->tbDaten->RecordCount(), 1);
        // With no sex or birth year set, the saved row gets age group M0.
        QCOMPARE(f("Altersgruppe").AsString(), u"M0"_qs);
        QVERIFY(dmData->DBClose());
    }

    void databaseOptions()
    {
        testsupport::DataFixture fx;
        // Values preset before opening show which ones the new database overrides.
        Prog->PWAdmin = u"ausDerDatei"_qs;
        ShowAttempts = false;
        QVERIFY(fx.openNew(u"Optionen"_qs));
        // A database without an administrator password clears the one of the password file.
        QVERIFY(Prog->PWAdmin.isEmpty());
        QVERIFY(ShowAttempts);
        QVERIFY(Prog->AutoBackup);
        QVERIFY(LastImportFile.isEmpty());
        QCOMPARE(Competition->DataFile, fx.competitionDir(u"Optionen"_qs) + u"wettkampf.ini"_qs);
        // The competition settings come with the database: the year stored at its creation.
        QCOMPARE(Competition->Wettkampfjahr, 2024);
        Competition->Bezeichnung = u"Kreissportfest"_qs;
        QCOMPARE(AgeFactorTable->DataFileAltersfaktoren,
                 fx.competitionDir(u"Optionen"_qs) + u"Punkteberechung_Altersfaktoren.dat"_qs);

        // These changes made while the database is open are written into it when it closes.
        LastImportFile = u"/tmp/teilnehmer.dbf"_qs;
        ShowAttempts = false;
        Prog->PWAdmin = u"Geheim"_qs;
        Prog->ProgFarbID = 3;
        QVERIFY(dmData->DBClose());
        // Once the database is closed, DB reads return the given default.
        QCOMPARE(Options->ReadDBString(u"DATEI"_qs, u"Programm"_qs, QString()),
                 QString()); // closed

        // Clearing the globals first proves the values below come back from the database on
        // reopening.
        LastImportFile.clear();
        ShowAttempts = true;
        Prog->PWAdmin.clear();
        Prog->ProgFarbID = 0;
        Competition->Bezeichnung.clear();
        QVERIFY(fx.open(u"Optionen"_qs));
        QCOMPARE(LastImportFile, u"/tmp/teilnehmer.dbf"_qs);
        QCOMPARE(Competition->Bezeichnung, u"Kreissportfest"_qs); // saved on closing
        QVERIFY(!ShowAttempts);
        QCOMPARE(Prog->PWAdmin, u"Geheim"_qs);
        QCOMPARE(Prog->ProgFarbID, 3);
        // Closing stamps the file's DATEI section with the program name, version and current date.
        QCOMPARE(Options->ReadDBString(u"DATEI"_qs, u"Programm"_qs, QString()), Prog->PName);
        QCOMPARE(Options->ReadDBString(u"DATEI"_qs, u"Programmversion"_qs, QString()),
                 Prog->PVersion);
        QCOMPARE(Options->ReadDBDateTime(u"DATEI"_qs, u"Datum"_qs, 0), Date());

        // "Datensicherung" decides over "Backupmeldung".
        Options->WriteDBBool(u"PROGRAMM"_qs, u"Backupmeldung"_qs, false);
        Options->WriteDBBool(u"PROGRAMM"_qs, u"Datensicherung"_qs, true);
        Prog->AutoBackup = false;
        // LoadDBOptions rereads the stored options into the globals; AutoBackup follows
        // Datensicherung whatever Backupmeldung says.
        LoadDBOptions();
        QVERIFY(Prog->AutoBackup);
        Options->WriteDBBool(u"PROGRAMM"_qs, u"Backupmeldung"_qs, true);
        Options->WriteDBBool(u"PROGRAMM"_qs, u"Datensicherung"_qs, false);
        LoadDBOptions();
        QVERIFY(!Prog->AutoBackup);
        QVERIFY(dmData->DBClose());
    }
};

PISTO_TEST_MAIN(TestDmDataRules)
#include "test_dmdatarules.moc"
