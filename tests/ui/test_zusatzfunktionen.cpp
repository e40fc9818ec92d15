// The extra functions: recalculation, renumbering, deleting a class or an age group, deleting
// all results and clearing the print marks, each from its button with the confirmation and the
// answers scripted; a write-protected competition and refused rows.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fZusatzfunktionen.h"

#include <QPushButton>
#include <QtTest>

namespace {

// Returns the first column of the first row the query yields, as text.
QString text(const QString &sql)
{
    return dmData->DataBase.scalar(sql).toString();
}

// The condition is appended as it stands; "1" or "1=1" counts every row.
int count(const QString &where)
{
    return dmData->DataBase
        .scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE ") + where)
        .toInt();
}

// "Adam=21,Berta=22,..." in name order.
QString numbers()
{
    return text(QStringLiteral("SELECT group_concat(Name || '=' || Startnummer) FROM "
                               "(SELECT Name, Startnummer FROM wettkampfdaten ORDER BY Name)"));
}

QString names()
{
    return text(QStringLiteral(
        "SELECT group_concat(Name) FROM (SELECT Name FROM wettkampfdaten ORDER BY Name)"));
}

// Four participants numbered 21 to 24 in name order, long jump entered with a result, status
// and attempts, printed; Berta's class has an apostrophe, Carl's is empty and Dora has none.
void addFour()
{
    // Gives each row a long-jump result of 4.0 with the `S` field set to 1 and the `V` field set
    // to 3. The results tests expect the `V` value to survive a clear.
    const auto withResult = [](db::Table &t) {
        t.FieldByName(QStringLiteral("DWeit_W")).SetAsFloat(4.0);
        t.FieldByName(QStringLiteral("DWeit_S")).SetAsInteger(1);
        t.FieldByName(QStringLiteral("DWeit_V")).SetAsInteger(3);
    };
    testsupport::appendParticipant(QStringLiteral("Adam"), QStringLiteral("M"), 12,
                                   {QStringLiteral("Weit")}, QStringLiteral("M12"), withResult);
    testsupport::appendParticipant(QStringLiteral("Berta"), QStringLiteral("W"), 12,
                                   {QStringLiteral("Weit")}, QStringLiteral("O'Neill"), withResult);
    testsupport::appendParticipant(QStringLiteral("Carl"), QStringLiteral("M"), 13,
                                   {QStringLiteral("Weit")}, QString(), withResult);
    testsupport::appendParticipant(QStringLiteral("Dora"), QStringLiteral("M"), 13,
                                   {QStringLiteral("Weit")}, QString(), withResult);
    // Adds 20 to every start number, marks every row as printed and gives each a sum of 7. Carl's
    // class is set to an empty string and Dora's to NULL, so both kinds of "no class" exist. Age
    // groups are M12, W12 and M13 twice.
    for (const char *sql :
         {"UPDATE wettkampfdaten SET Startnummer=Startnummer+20, MDruck=1, SUMPunkte=7",
          "UPDATE wettkampfdaten SET Wettkampfklasse='' WHERE Name='Carl'",
          "UPDATE wettkampfdaten SET Wettkampfklasse=NULL WHERE Name='Dora'",
          "UPDATE wettkampfdaten SET Altersgruppe='M12' WHERE Name='Adam'",
          "UPDATE wettkampfdaten SET Altersgruppe='W12' WHERE Name='Berta'",
          "UPDATE wettkampfdaten SET Altersgruppe='M13' WHERE Name IN ('Carl','Dora')"})
        dmData->DataBase.exec(QString::fromLatin1(sql));
    // The rows were changed by SQL behind the table, so it must be reread before any window uses
    // it.
    dmData->tbDaten->Refresh();
}

// Berta's birth year after the competition year: the row rules refuse to save her row.
void makeBertaRefused()
{
    // Six years after the competition year; `Refresh` makes the table see the changed row.
    dmData->DataBase.exec(QStringLiteral("UPDATE wettkampfdaten SET Jahrgang=%1 WHERE Name='Berta'")
                              .arg(Competition->Wettkampfjahr + 6));
    dmData->tbDaten->Refresh();
}

// Returns the instruction of each "task" dialog in call order: the question first, then any
// summary or error.
QStringList instructions(const testsupport::ScriptedUi &ui)
{
    QStringList list;
    for (const testsupport::UiCall &c : ui.callsOf(QStringLiteral("task")))
        list << c.instruction;
    return list;
}

// Sets the write protection for the scope of a test. The destructor resets it to false even when a
// `QCOMPARE` leaves the test early.
struct ReadOnlyFlag {
    explicit ReadOnlyFlag(bool on) { Prog->ReadOnly = on; }
    ~ReadOnlyFlag() { Prog->ReadOnly = false; }
};

} // namespace

class TestZusatzfunktionen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The competition model is created only once for the whole class, and only if none exists yet.
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }

    // Entries are trimmed, then accepted from 0 to 99999; anything else gives 1. For example, " 7
    // " gives 7, while "100000", "-3", "zehn" and "" give 1.
    void firstStartNumber_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("first");
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("99999") << "99999" << 99999;
        QTest::newRow("100000") << "100000" << 1;
        QTest::newRow("negative") << "-3" << 1;
        QTest::newRow("no number") << "zehn" << 1;
        QTest::newRow("empty") << "" << 1;
        QTest::newRow("blanks") << " 7 " << 7;
    }
    void firstStartNumber()
    {
        QFETCH(QString, entry);
        QFETCH(int, first);
        QCOMPARE(FirstStartNumberOf(entry), first);
    }

    // The answers to the question and the prompt, and the numbers afterwards.
    void renumbering_data()
    {
        // `ResultCustom1` answers the question with "Ausführen" and `ResultCustom2` with
        // "Abbrechen", in the order of the buttons checked below. A null `QVariant` cancels the
        // number prompt.
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("said"); // what the end says; empty: nothing
        const QString unchanged = QStringLiteral("Adam=21,Berta=22,Carl=23,Dora=24");
        QTest::newRow("Abbrechen in the question")
            << QVariantList{int(ui::ResultCustom2)} << unchanged << QString();
        QTest::newRow("Abbrechen in the prompt")
            << QVariantList{int(ui::ResultCustom1), QVariant()} << unchanged << QString();
        // Numbers are handed out in name order from the first number on: 7, 8, 9, 10 for four
        // rows.
        QTest::newRow("from 7") << QVariantList{int(ui::ResultCustom1), QStringLiteral("7")}
                                << "Adam=7,Berta=8,Carl=9,Dora=10"
                                << "4 Teilnehmer haben neue Startnummern von 7 bis 10 erhalten.";
        QTest::newRow("from 0") << QVariantList{int(ui::ResultCustom1), QStringLiteral("0")}
                                << "Adam=0,Berta=1,Carl=2,Dora=3"
                                << "4 Teilnehmer haben neue Startnummern von 0 bis 3 erhalten.";
        QTest::newRow("no number") << QVariantList{int(ui::ResultCustom1), QStringLiteral("abc")}
                                   << "Adam=1,Berta=2,Carl=3,Dora=4"
                                   << "4 Teilnehmer haben neue Startnummern von 1 bis 4 erhalten.";
        QTest::newRow("above 99999")
            << QVariantList{int(ui::ResultCustom1), QStringLiteral("100000")}
            << "Adam=1,Berta=2,Carl=3,Dora=4"
            << "4 Teilnehmer haben neue Startnummern von 1 bis 4 erhalten.";
    }
    void renumbering()
    {
        QFETCH(QVariantList, answers);
        QFETCH(QString, after);
        QFETCH(QString, said);
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Nummern")));
        addFour();
        TfrmZusatzfunktionen w;
        // Cleared after the window is built, so only the dialogs caused by the click are counted.
        ui.clear();
        ui.answers(answers);
        w.btnStartnummern->click();
        QCOMPARE(ui.pendingAnswers(), 0);
        QCOMPARE(numbers(), after);
        const QList<testsupport::UiCall> tasks = ui.callsOf(QStringLiteral("task"));
        const testsupport::UiCall *question = &tasks.first();
        QCOMPARE(question->instruction, QStringLiteral("Startnummern neu verteilen"));
        QCOMPARE(question->buttons, QStringList({"Ausführen", "Abbrechen"}));
        QCOMPARE(question->icon, ui::Icon::Question);
        // The prompt only appears when the question was answered with "Ausführen", and it proposes
        // 1.
        if (answers.size() > 1) {
            const testsupport::UiCall *prompt = ui.last(QStringLiteral("text"));
            QCOMPARE(prompt->title, QStringLiteral("Startnummern neu verteilen"));
            QCOMPARE(prompt->instruction, QStringLiteral("1. Nummer"));
            QCOMPARE(prompt->content, QStringLiteral("1"));
        }
        QCOMPARE(ui.callsOf(QStringLiteral("message")).size(), 0);
        // On success there are exactly two task dialogs, the question and the summary, and never a
        // plain message.
        QCOMPARE(tasks.size(), said.isEmpty() ? 1 : 2);
        if (!said.isEmpty()) {
            QCOMPARE(tasks.last().instruction, QStringLiteral("Startnummern neu verteilt"));
            QCOMPARE(tasks.last().content, said);
            QCOMPARE(tasks.last().icon, ui::Icon::Information);
        }
    }

    // A participant holding a start number beyond what the column takes (from a file changed
    // elsewhere; here the highest SQLite has) gets a consecutive one like everyone else, so that
    // new participants can be numbered again. Put there as a new row, the counter stood at its
    // end too: the repair then sets it back to the highest number in use.
    void startNumberBeyondTheColumnIsRenumbered_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("counterSpent");
        QTest::newRow("moved to the top")
            << "UPDATE wettkampfdaten SET Startnummer = 9223372036854775807 WHERE Name = 'Carl'"
            << false;
        QTest::newRow("put at the top")
            << "INSERT INTO wettkampfdaten (Startnummer, Name, Geschlecht, Altersgruppe) VALUES "
               "(9223372036854775807, 'Emil', 'M', 'M13')"
            << true;
    }
    void startNumberBeyondTheColumnIsRenumbered()
    {
        QFETCH(QString, sql);
        QFETCH(bool, counterSpent);
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Nummern")));
        addFour();
        dmData->DataBase.exec(sql);
        dmData->tbDaten->Refresh();
        // Four rows, or five after the insert.
        const int rows = count(QStringLiteral("1"));
        TfrmZusatzfunktionen w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ui.clear();
        ui.answers({int(ui::ResultCustom1), QStringLiteral("1")});
        // A real mouse click through the window system, not `QAbstractButton::click`, so the
        // button must be reachable in the exposed window.
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          w.btnStartnummern->mapTo(&w, w.btnStartnummern->rect().center()));
        QCOMPARE(ui.pendingAnswers(), 0);
        QCOMPARE(instructions(ui),
                 QStringList({"Startnummern neu verteilen", "Startnummern neu verteilt"}));
        QCOMPARE(ui.last(QStringLiteral("task"))->content,
                 QStringLiteral("%1 Teilnehmer haben neue Startnummern von 1 bis %1 erhalten.")
                     .arg(rows));
        // Every row now lies in 1 to `rows`, so no number at the column's limit remains.
        QCOMPARE(count(QStringLiteral("Startnummer BETWEEN 1 AND %1").arg(rows)), rows);
        w.close();

        // After the insert the counter stood at the limit, so the competition is closed, repaired
        // and reopened before the next append.
        if (counterSpent) {
            dmData->DBClose();
            dmData->DBRepair(fx.competitionDir(QStringLiteral("Nummern")));
            QVERIFY(fx.open(QStringLiteral("Nummern")));
        }
        ui.clear();
        db::Table &t = *dmData->tbDaten;
        t.Append();
        t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu"));
        t.Post();
        // The next row continues the sequence: with five rows it gets 6.
        QCOMPARE(t.FieldByName(QStringLiteral("Startnummer")).AsInteger(), rows + 1);
        QVERIFY(ui.callsOf(QStringLiteral("task")).isEmpty());
    }

    // The dialogs after confirming the recalculation: the success message only when it ran.
    void recalculation_data()
    {
        // A write-protected competition shows no dialog at all, not even the question. A refused
        // row shows the question and an error and leaves every sum as it was.
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("tasks");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("recalculated");
        QTest::newRow("done") << false << false << QStringList{"Neuberechnung Punkte?"}
                              << "Neuberechnung der Punkte wurde durchgeführt." << 4;
        QTest::newRow("write-protected") << true << false << QStringList{} << "" << 0;
        QTest::newRow("refused row")
            << false << true
            << QStringList{"Neuberechnung Punkte?", "Die Punkte wurden nicht neu berechnet"} << ""
            << 0;
    }
    void recalculation()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, refused);
        QFETCH(QStringList, tasks);
        QFETCH(QString, message);
        QFETCH(int, recalculated);
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Neuberechnung")));
        addFour();
        if (refused)
            makeBertaRefused();
        // Declared before the window, so the protection is already set when the window is built.
        ReadOnlyFlag ro(readOnly);
        TfrmZusatzfunktionen w;
        ui.clear();
        ui.answer(int(ui::ResultCustom1));
        w.btnNeuberechnung->click();
        QCOMPARE(instructions(ui), tasks);
        const testsupport::UiCall *shown = ui.last(QStringLiteral("message"));
        QCOMPARE(shown ? shown->instruction : QString(), message);
        // Counts the rows whose sum now equals their long-jump points.
        QCOMPARE(count(QStringLiteral("DWeit_P > 0 AND SUMPunkte = DWeit_P")), recalculated);
    }

    // Deleting the class or age group of the current participant.
    void deleting_data()
    {
        // An empty class deletes every row without a class, both the empty string (Carl) and NULL
        // (Dora). Age group M13 takes Carl and Dora together.
        QTest::addColumn<bool>("ageGroup");
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("left");
        const int yes = ui::ResultCustom1;
        QTest::newRow("class") << false << "Adam" << yes << false << "\"M12\""
                               << "Berta,Carl,Dora";
        QTest::newRow("class with apostrophe") << false << "Berta" << yes << false << "\"O'Neill\""
                                               << "Adam,Carl,Dora";
        QTest::newRow("empty class: all without class") << false << "Carl" << yes << false << "\"\""
                                                        << "Adam,Berta";
        QTest::newRow("age group") << true << "Dora" << yes << false << "\"M13\""
                                   << "Adam,Berta";
        QTest::newRow("Abbrechen")
            << false << "Adam" << int(ui::ResultCustom2) << false << "\"M12\""
            << "Adam,Berta,Carl,Dora";
        QTest::newRow("write-protected") << true << "Adam" << yes << true << ""
                                         << "Adam,Berta,Carl,Dora";
    }
    void deleting()
    {
        QFETCH(bool, ageGroup);
        QFETCH(QString, current);
        QFETCH(int, answer);
        QFETCH(bool, readOnly);
        QFETCH(QString, quoted);
        QFETCH(QString, left);
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Loeschen")));
        addFour();
        // Whatever the main window shows, every matching row goes, and the filter is cleared.
        dmData->SetDBFilter(QStringLiteral("Name='") + current + QLatin1Char('\''));
        // The current row decides which class or age group is deleted.
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Name"), current));
        ReadOnlyFlag ro(readOnly);
        TfrmZusatzfunktionen w;
        ui.clear();
        ui.answer(answer);
        (ageGroup ? w.btnAltersgruppe : w.btnWettkampfklasse)->click();
        QCOMPARE(names(), left);
        // Write protection: nothing is asked and nothing is deleted.
        if (readOnly) {
            QVERIFY(ui.calls.isEmpty());
            return;
        }
        const testsupport::UiCall *question = ui.last(QStringLiteral("task"));
        QCOMPARE(question->instruction, ageGroup ? QStringLiteral("Altersgruppe löschen?")
                                                 : QStringLiteral("Wettkampfklasse löschen?"));
        // The question quotes the value to be deleted; for an empty class the quotes are empty.
        QVERIFY2(question->content.contains(quoted), qPrintable(question->content));
        QCOMPARE(ui.callsOf(QStringLiteral("task")).size(), 1);
        if (answer == ui::ResultCustom1)
            QVERIFY(dmData->DBFilter().isEmpty());
    }

    void deletingAllResults_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("cleared");
        QTest::newRow("done") << false << false << 4;
        QTest::newRow("write-protected") << true << false << 0;
        QTest::newRow("refused row: nothing cleared") << false << true << 0;
    }
    void deletingAllResults()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, refused);
        QFETCH(int, cleared);
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Leistungen")));
        addFour();
        if (refused)
            makeBertaRefused();
        // The filter shows only one row while all four are cleared.
        dmData->SetDBFilter(QStringLiteral("Name='Adam'"));
        ReadOnlyFlag ro(readOnly);
        TfrmZusatzfunktionen w;
        ui.clear();
        ui.answer(int(ui::ResultCustom1));
        w.btnLeistungen->click();
        // Results are cleared, but rows are never deleted.
        QCOMPARE(count(QStringLiteral("1=1")), 4);
        QCOMPARE(
            count(QStringLiteral(
                "DWeit_W IS NULL AND DWeit_P IS NULL AND DWeit_S IS NULL AND SUMPunkte IS NULL")),
            cleared);
        // Entries and attempts stay in every case.
        QCOMPARE(count(QStringLiteral("DWeit_M = 1 AND DWeit_V = 3")), 4);
        // One refused row leaves every row uncleared, and the error names that row.
        if (refused) {
            QCOMPARE(instructions(ui), QStringList({"Alle Leistungen löschen?",
                                                    "Die Leistungen wurden nicht gelöscht"}));
            QVERIFY(ui.last(QStringLiteral("task"))
                        ->content.contains(QStringLiteral("Berta, Vorname")));
        }
        // After clearing, the filter is removed and the table shows all four rows again.
        if (cleared) {
            QVERIFY(dmData->DBFilter().isEmpty());
            QCOMPARE(dmData->tbDaten->RecordCount(), 4);
            QCOMPARE(instructions(ui),
                     QStringList({"Alle Leistungen löschen?", "Leistungen gelöscht"}));
            QCOMPARE(ui.last(QStringLiteral("task"))->content,
                     QStringLiteral("Die Leistungen von 4 Teilnehmern wurden gelöscht."));
        }
    }

    void clearingPrintMarks_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("marked");
        QTest::newRow("done") << false << int(ui::ResultCustom1) << 0;
        // Write protection does not stop this button: after "Ausführen" the marks are cleared
        // anyway.
        QTest::newRow("write-protected: cleared regardless") << true << int(ui::ResultCustom1) << 0;
        QTest::newRow("Abbrechen") << false << int(ui::ResultCustom2) << 4;
    }
    void clearingPrintMarks()
    {
        QFETCH(bool, readOnly);
        QFETCH(int, answer);
        QFETCH(int, marked);
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        QVERIFY(fx.openNew(QStringLiteral("Druck")));
        addFour();
        ReadOnlyFlag ro(readOnly);
        TfrmZusatzfunktionen w;
        ui.clear();
        ui.answer(answer);
        w.btnDruckmarkierungen->click();
        QCOMPARE(ui.last(QStringLiteral("task"))->instruction,
                 QStringLiteral("Alle Druckmarkierungen löschen?"));
        // No print sets a mark: the question says where the marks come from.
        QCOMPARE(
            ui.last(QStringLiteral("task"))->content,
            QStringLiteral(
                "Druckmarkierungen werden nicht beim Drucken gesetzt, sondern von Hand: Klicken "
                "Sie im Hauptfenster den betreffenden Teilnehmer mit der rechten Maustaste an und "
                "wählen Sie <i>Druckmarkierung setzen</i>.<br>In der Teilnehmerliste erscheint in "
                "der rechten Spalte ein kleines Druckersymbol. Bei nachfolgenden Urkundendrucken "
                "wird dieser Teilnehmer nicht mehr berücksichtigt.<br><br>Nach Entfernen der "
                "Druckmarkierungen, lassen sich Urkunden erneut drucken.<br><br>"
                "(Druckmarkierungen einzelner Teilnehmer lassen sich auch entferen, indem der "
                "betreffende Teilnehmer im Hauptfenster mit der rechten Maustaste angeklickt "
                "wird.)"));
        // `marked` is 0 after clearing and 4 after cancelling.
        QCOMPARE(count(QStringLiteral("MDruck = 1")), marked);
        // Read through the table as well, to show that the table was reread after the clear.
        dmData->tbDaten->First();
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("MDruck")).AsBoolean(), marked > 0);
    }
};

PISTO_TEST_MAIN(TestZusatzfunktionen)
#include "test_zusatzfunktionen.moc"
