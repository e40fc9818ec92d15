// The data module's recalculation, renumbering, relay lookup and notices on real competitions:
// the sample competition, Escape in the middle of the walk, a write-protected database.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QKeyEvent>
#include <QtTest>

namespace {

// Points from each entered discipline's stored value, with the row's stored sex and age.
QMap<int, QMap<QString, int>> handPoints()
{
    // Builds the expected points for every row, keyed by Startnummer and then by discipline code,
    // by scoring each selected discipline's stored value through DisciplineCatalog. The tests
    // compare these against what DBCalcNew stored. If two rows shared a Startnummer, insert would
    // keep only the later row's map.
    QMap<int, QMap<QString, int>> all;
    // Moves the cursor of the shared data module's table, so it ends at Eof. A caller that walks
    // the table again has to start with First, as the tests below do.
    db::Table &t = *dmData->tbDaten;
    for (t.First(); !t.Eof(); t.Next()) {
        const QString sex = t.FieldByName(QStringLiteral("Geschlecht")).AsString();
        const int age = t.FieldByName(QStringLiteral("Alter")).AsInteger();
        QMap<QString, int> row;
        // Column 0 is skipped. Every other column is offered to DisciplineCodeOf as a possible
        // "selected" flag, and any column that is not one gives an empty code and is passed over.
        for (int i = 1; i < t.FieldCount(); ++i) {
            const QString code =
                DisciplineCodeOf(t.Fields(i).FieldName(), DisciplineField::Selected);
            // Only selected disciplines get an entry, so a value stored under an unselected
            // discipline is neither scored nor checked later.
            if (code.isEmpty() || !t.Fields(i).AsBoolean())
                continue;
            // The value column of the same discipline is found by name and read as a float. It is
            // scored with the row's stored sex and age, not with an age worked out from the birth
            // year, because that is the age the stored points were saved with.
            const db::Field &w = t.FieldByName(DisciplineColumn(code, DisciplineField::Value));
            row.insert(code, DisciplineCatalog->GetPunkte(code, sex, age, w.AsFloat()));
        }
        all.insert(t.FieldByName(QStringLiteral("Startnummer")).AsInteger(), row);
    }
    return all;
}

// Runs a query that returns one value on the open competition database and converts it with
// QVariant::toInt. A NULL or non-numeric result therefore reads as 0.
int scalar(const QString &sql)
{
    return dmData->DataBase.scalar(sql).toInt();
}

} // namespace

class TestDBCalcNew : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before all tests of the class. It creates the competition model only if none
    // exists, because the tests read and change Competition's settings.
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }

    // Wipes every stored point column and the sum with SQL, recalculates with DBCalcNew, then
    // checks each selected discipline's points and SUMPunkte row by row against handPoints.
    void sampleCompetitionGivesTheHandEnteredPoints()
    {
        // Both objects are scoped to the test: the scripted UI collects the dialog calls that
        // callsOf and last report, and the fixture provides the data folder the sample is opened
        // from.
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(fx.open(QStringLiteral("Musterdaten")));
        // Forget every stored point first.
        dmData->DataBase.exec(QStringLiteral("UPDATE wettkampfdaten SET DWeit_P=NULL, D50m_P=NULL, "
                                             "D75m_P=NULL, DBall80_P=NULL, SUMPunkte=NULL"));
        // The UPDATE above went straight to the database, past the table. Without Refresh the
        // table would still hold the old points, and the check could pass on values DBCalcNew
        // never wrote.
        dmData->tbDaten->Refresh();
        dmData->DBCalcNew();
        // Every stored point fits the stored result and the age the save rule stored with it
        // (some sample rows carry an age of an earlier competition year).
        const auto expected = handPoints();
        // Requires at least 40 rows, so that an empty or truncated sample cannot pass the walk
        // below without comparing anything.
        QVERIFY(expected.size() >= 40);
        db::Table &t = *dmData->tbDaten;
        int checked = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            const int nr = t.FieldByName(QStringLiteral("Startnummer")).AsInteger();
            int sum = 0;
            // Only disciplines present in handPoints are compared, so an unselected discipline's
            // points column is not examined here.
            for (auto it = expected[nr].cbegin(); it != expected[nr].cend(); ++it) {
                QCOMPARE(
                    t.FieldByName(DisciplineColumn(it.key(), DisciplineField::Points)).AsInteger(),
                    it.value());
                sum += it.value();
                ++checked;
            }
            // The sum must equal the selected disciplines' expected points added up. For example,
            // 320 for one discipline and 280 for another must be stored as 600.
            QCOMPARE(t.FieldByName(QStringLiteral("SUMPunkte")).AsInteger(), sum);
        }
        // checked counts single point comparisons. Demanding more than 40 shows the loop really
        // compared values instead of meeting empty maps.
        QVERIFY(checked > 40);
        // Also needs more than 20 rows with a positive sum. Otherwise stored zeros that matched
        // expected zeros would pass the comparisons above.
        QVERIFY(scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE SUMPunkte > 0"))
                > 20);
    }

    // The sample is written as files only; its first open, with its own scoring settings read,
    // fills in the points, and later opens leave them to the user.
    void samplePointsOnItsFirstOpen()
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        // The competition open before scores differently: its settings must not be used.
        QVERIFY(fx.openNew(QStringLiteral("Vorher")));
        // The competition open before the sample is given formula setting 3. Reading 1 after
        // opening the sample proves the sample's own settings replaced these in-memory ones.
        Competition->Berechnungsformeln1 = 3;
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(fx.open(QStringLiteral("Musterdaten")));
        QCOMPARE(Competition->Berechnungsformeln1, 1);
        const auto expected = handPoints();
        db::Table &t = *dmData->tbDaten;
        int checked = 0;
        for (t.First(); !t.Eof(); t.Next()) {
            const int nr = t.FieldByName(QStringLiteral("Startnummer")).AsInteger();
            for (auto it = expected[nr].cbegin(); it != expected[nr].cend(); ++it, ++checked)
                QCOMPARE(
                    t.FieldByName(DisciplineColumn(it.key(), DisciplineField::Points)).AsInteger(),
                    it.value());
        }
        QVERIFY(checked > 40);
        QVERIFY(scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE SUMPunkte > 0"))
                > 20);
        // No task dialog may appear: filling in the points on first open tells the user nothing.
        QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());

        // Opened again, a point the user changed stays as it is.
        dmData->DataBase.exec(QStringLiteral("UPDATE wettkampfdaten SET SUMPunkte = 1"));
        // Closes and reopens the sample. If the points were recalculated on this second open,
        // SUMPunkte would no longer be 1 everywhere.
        QVERIFY(dmData->DBClose());
        QVERIFY(fx.open(QStringLiteral("Musterdaten")));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE SUMPunkte <> 1")),
                 0);
    }

    // Appends five rows, each with one selected discipline and a value of 4.0, and queues an
    // Escape key press before DBCalcNew. The test then checks that the run stops after the first
    // row and that a second run finishes the rest.
    void escapeStopsAndKeepsWhatWasDone()
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Esc")));
        db::Table &t = *dmData->tbDaten;
        for (int i = 0; i < 5; ++i) {
            t.Append();
            t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("T%1").arg(i));
            t.FieldByName(QStringLiteral("Jahrgang")).SetAsInteger(2010);
            t.FieldByName(QStringLiteral("DWeit_M")).SetAsBoolean(true);
            t.FieldByName(QStringLiteral("DWeit_W")).SetAsFloat(4.0);
            t.Post();
        }
        // Post alone stores no points for these rows, so any positive DWeit_P afterwards was
        // written by DBCalcNew.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE DWeit_P > 0")),
                 0);
        // The widget only receives the key event. postEvent queues the event instead of delivering
        // it now, so DBCalcNew meets it only when it processes pending events during its walk.
        QWidget target;
        // The wait info is shown before the recalculation and hidden after it, so the run takes
        // place under it with the Escape already queued.
        Prog->ShowWaitInfo(QStringLiteral("Punkte werden berechnet"));
        QCoreApplication::postEvent(
            &target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        dmData->DBCalcNew();
        Prog->HideWaitInfo();
        // The first row was recalculated before Escape was read; the others are unchanged.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE DWeit_P > 0")),
                 1);
        // The one row with points is Startnummer 1, and its sum equals its single discipline's
        // points. The interrupted run therefore left a complete row, not a half-written one.
        QCOMPARE(
            scalar(QStringLiteral(
                "SELECT count(*) FROM wettkampfdaten WHERE DWeit_P > 0 AND SUMPunkte = DWeit_P "
                "AND Startnummer = 1")),
            1);
        // With no Escape queued, a second run reaches all five rows.
        dmData->DBCalcNew();
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE DWeit_P > 0")),
                 5);
    }

    // Stores a value for a discipline that is not selected; a recalculation empties such a value.
    // With ReadOnly set DBCalcNew must leave it at 4.0, and once ReadOnly is cleared the next run
    // empties it.
    void readOnlyIsLeftUntouched()
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("RO")));
        db::Table &t = *dmData->tbDaten;
        t.Append();
        t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Adam"));
        t.FieldByName(QStringLiteral("DWeit_W")).SetAsFloat(4.0); // not entered: would be emptied
        t.Post();
        // ReadOnly is cleared again before the comparison, so a failed QCOMPARE cannot leave the
        // program write-protected for the tests that follow.
        Prog->ReadOnly = true;
        dmData->DBCalcNew();
        Prog->ReadOnly = false;
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE DWeit_W = 4.0")),
                 1);
        dmData->DBCalcNew();
        QCOMPARE(
            scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE DWeit_W IS NULL")), 1);
    }

    // Appends Carl, Adam and Berta in that order, so they get numbers 1, 2 and 3, then a relay
    // numbered 4 whose N1 refers to Adam's 2. Renumbering from 1 in name order must give Adam 1,
    // Berta 2, Carl 3 and the relay 4, and must rewrite N1 to 1.
    void renumberThroughTheModule()
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Nr")));
        db::Table &t = *dmData->tbDaten;
        for (const char *n : {"Carl", "Adam", "Berta"}) {
            t.Append();
            t.FieldByName(QStringLiteral("Name")).SetAsString(QString::fromLatin1(n));
            t.Post();
        }
        t.Append();
        t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Staffel"));
        t.FieldByName(QStringLiteral("MStaffel")).SetAsBoolean(true);
        t.FieldByName(QStringLiteral("N1")).SetAsInteger(2);
        t.Post();
        // The table's current index sets the order SetStartNummern numbers in. With ixName the
        // order is Adam, Berta, Carl, Staffel.
        t.SetIndexName(QStringLiteral("ixName"));
        dmData->SetStartNummern(1);
        QCOMPARE(scalar(QStringLiteral("SELECT Startnummer FROM wettkampfdaten WHERE Name='Adam'")),
                 1);
        QCOMPARE(
            scalar(QStringLiteral("SELECT Startnummer FROM wettkampfdaten WHERE Name='Berta'")), 2);
        QCOMPARE(scalar(QStringLiteral("SELECT Startnummer FROM wettkampfdaten WHERE Name='Carl'")),
                 3);
        QCOMPARE(
            scalar(QStringLiteral("SELECT Startnummer FROM wettkampfdaten WHERE Name='Staffel'")),
            4);
        // The relay's runner was Adam (number 2) and still is, under his new number.
        QCOMPARE(scalar(QStringLiteral("SELECT N1 FROM wettkampfdaten WHERE Name='Staffel'")), 1);
        // Renumbering must not leave any I1 column filled.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE I1 IS NOT NULL")),
                 0);
        // After renumbering, the cursor is at the end of the table: either past it or on the last
        // record.
        QVERIFY(t.Eof() || t.RecNo() == t.RecordCount()); // positioned at the end
        // Looking up Startnummer 1 gives Adam's name, so the new numbers are in place for the
        // relay lookup.
        QCOMPARE(dmData->GetStaffelTNDaten(1), QStringLiteral("Adam"));
    }

    // Both bulk jobs with rows the row rules refuse (a birth year after the competition year),
    // one summary naming every refused row. The recalculation rolls everything back and tells
    // the caller by db::Abort; the renumbering skips the refused rows, which keep their numbers,
    // and gives neither their places nor their numbers to another row.
    void refusedRowsGiveOneSummary_data()
    {
        QTest::addColumn<bool>("renumber");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("numbers");
        // DBCalcNew rolls everything back, so the numbers entered, 10 to 13, are unchanged.
        QTest::newRow("DBCalcNew") << false << 0 << "Die Punkte wurden nicht neu berechnet"
                                   << "Adam=10,Berta=11,Carl=12,Dora=13";
        // Renumbering from 1 in entry order: Adam gets 1 and Carl gets 3. Berta keeps 11 and Dora
        // keeps 13, and Berta's place, 2, is given to nobody.
        QTest::newRow("SetStartNummern")
            << true << 1 << "Nicht alle Startnummern wurden neu vergeben"
            << "Adam=1,Berta=11,Carl=3,Dora=13";
        // Renumbering from 11: 11 stays Berta's and 13 stays Dora's. Adam therefore gets 12 and
        // Carl 14, and no number ends up on two rows.
        QTest::newRow("SetStartNummern over kept numbers")
            << true << 11 << "Nicht alle Startnummern wurden neu vergeben"
            << "Adam=12,Berta=11,Carl=14,Dora=13";
    }
    void refusedRowsGiveOneSummary()
    {
        QFETCH(bool, renumber);
        QFETCH(int, first);
        QFETCH(QString, instruction);
        QFETCH(QString, numbers);
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Abgelehnt")));
        db::Table &t = *dmData->tbDaten;
        // Numbers are set by hand, from 10 upward, so the expected strings above can tell kept
        // numbers from new ones.
        int nr = 10;
        for (const char *name : {"Adam", "Berta", "Carl", "Dora"}) {
            t.Append();
            t.FieldByName(QStringLiteral("Startnummer")).SetAsInteger(nr++);
            t.FieldByName(QStringLiteral("Name")).SetAsString(QString::fromLatin1(name));
            t.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Vorname"));
            t.FieldByName(QStringLiteral("Jahrgang")).SetAsInteger(2010);
            t.FieldByName(QStringLiteral("DWeit_M")).SetAsBoolean(true);
            t.FieldByName(QStringLiteral("DWeit_W")).SetAsFloat(4.0);
            t.Post();
        }
        // Moves Berta's and Dora's birth year six years past the competition year with SQL,
        // bypassing the row rules that Post would apply. Refresh then loads the changed rows into
        // the table.
        dmData->DataBase.exec(
            QStringLiteral("UPDATE wettkampfdaten SET Jahrgang=%1 WHERE Name IN ('Berta','Dora')")
                .arg(Competition->Wettkampfjahr + 6));
        t.Refresh();
        // Drops the dialog calls made while setting up, so the count below covers only the bulk
        // job.
        ui.clear();
        {
            // Under the wait box, as the extra functions run both.
            WaitBox wait(QStringLiteral("Bitte warten"));
            if (renumber)
                dmData->SetStartNummern(first);
            else
                QVERIFY_THROWS_EXCEPTION(db::Abort, dmData->DBCalcNew());
        }
        // Exactly one task dialog for the whole job, even though two rows were refused.
        QCOMPARE(ui.callsOf(QStringLiteral("task")).size(), 1);
        const testsupport::UiCall *task = ui.last(QStringLiteral("task"));
        // The wait box had already been closed when the summary dialog was shown.
        QVERIFY(!task->waitBoxShown); // closed before the summary
        QCOMPARE(task->instruction, instruction);
        QCOMPARE(task->icon, ui::Icon::Error);
        // Each refused row is named in bold by number, name and first name. Adam's row is valid
        // and must not appear.
        QVERIFY(task->content.contains(QStringLiteral("<b>Startnummer 11 – Berta, Vorname</b>: ")));
        QVERIFY(task->content.contains(QStringLiteral("<b>Startnummer 13 – Dora, Vorname</b>: ")));
        QVERIFY(!task->content.contains(QStringLiteral("Adam")));
        // No row has points: the renumbering computes none, and the recalculation's points were
        // rolled back.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE DWeit_P > 0")),
                 0);
        // Names in alphabetical order joined with their numbers, compared with the expected
        // "Name=Nr" string of the data row.
        QCOMPARE(dmData->DataBase
                     .scalar(QStringLiteral(
                         "SELECT group_concat(Name || '=' || Startnummer) FROM "
                         "(SELECT Name, Startnummer FROM wettkampfdaten ORDER BY Name)"))
                     .toString(),
                 numbers);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE I1 IS NOT NULL")),
                 0);
        // The bulk job leaves the table in Browse state, with no row still being edited.
        QCOMPARE(t.GetState(), db::DataSet::Browse);
        // The row rules answer a single row with their dialog again afterwards.
        t.First();
        t.Edit();
        t.FieldByName(QStringLiteral("Jahrgang")).SetAsInteger(Competition->Wettkampfjahr + 6);
        ui.clear();
        QVERIFY_THROWS_EXCEPTION(db::Abort, t.Post());
        QCOMPARE(ui.callsOf(QStringLiteral("task")).size(), 1);
        // Cancel discards the refused edit so the fixture's teardown finds no pending change.
        t.Cancel();
    }

    void notices_data()
    {
        QTest::addColumn<bool>("results");
        QTest::addColumn<QString>("content");
        QTest::newRow("Eigenschaften")
            << false << "Es sind keine Teilnehmer mit entsprechenden Eigenschaften vorhanden.";
        QTest::newRow("Leistungen")
            << true << "Es sind keine Teilnehmer mit entsprechenden Leistungen vorhanden.";
    }
    // Calls one of the two notices and checks the task dialog it shows: program name as title,
    // "Hinweis" as instruction, an information icon, only the OK button, no extra buttons, and a
    // sound call.
    void notices()
    {
        QFETCH(bool, results);
        QFETCH(QString, content);
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        // A conditional expression used as a statement, so each data row calls exactly one of the
        // two notices.
        results ? dmData->HinweisKeinTeilnehmerMitLeistungenVorhanden()
                : dmData->HinweisKeinTeilnehmerMitEigenschaftenVorhanden();
        const testsupport::UiCall *task = ui.last(QStringLiteral("task"));
        QVERIFY(task);
        QCOMPARE(task->title, Prog->PName);
        QCOMPARE(task->instruction, QStringLiteral("Hinweis"));
        QCOMPARE(task->content, content);
        QCOMPARE(task->icon, ui::Icon::Information);
        QCOMPARE(task->commonButtons, int(ui::ButtonOk));
        QVERIFY(task->buttons.isEmpty());
        QVERIFY(ui.last(QStringLiteral("sound")));
    }
};

PISTO_TEST_MAIN(TestDBCalcNew)
#include "test_dbcalcnew.moc"
