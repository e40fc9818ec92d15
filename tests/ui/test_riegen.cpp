// The squad window: squads class by class with the maximum typed as a user types it, whatever
// the main window's filter and order; deleting all squads; a refused row; a write-protected
// competition; the window on a 1366 x 768 screen.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "storage/DataAssign.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fRiegen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

namespace {

using Classes = QList<QPair<QString, int>>;

// The participants of the classes, their start numbers dealt out in turn, so that the classes
// interleave in start-number order. A class "-" stands for none; every row has squad "alt".
void addClasses(const Classes &classes)
{
    // left counts the rows still to insert; the loop ends once every class has reached its count.
    int left = 0;
    for (const auto &c : classes)
        left += c.second;
    // added[i] counts the rows inserted for class i and also numbers the names, M121, M122 and so
    // on.
    QList<int> added(classes.size(), 0);
    int nr = 0;
    while (left > 0) {
        // Each pass gives one start number to every class that still has rows, so with M13 x 3 and
        // M12 x 10 the numbers 1 to 6 alternate M13, M12, and 7 to 13 all go to M12.
        for (int i = 0; i < classes.size(); ++i) {
            if (added[i] == classes[i].second)
                continue;
            ++added[i];
            --left;
            const QString klasse = classes[i].first;
            // Class "-" is stored as NULL and every other name, "" included, as text; squads()
            // shows both as the empty class.
            dmData->DataBase.scalar(
                QStringLiteral("INSERT INTO wettkampfdaten (Startnummer, Name, Wettkampfklasse, "
                               "Riege) VALUES (?, ?, ?, 'alt')"),
                {++nr, klasse + QString::number(added[i]),
                 klasse == QLatin1String("-") ? QVariant() : QVariant(klasse)});
        }
    }
    // The rows were inserted past tbDaten, so the table must reload them before a window reads it.
    dmData->tbDaten->Refresh();
}

// "M12:R01x40,M12:R02x5,M13:R03x12": class (empty for none), squad and how many, by squad.
QString squads()
{
    // Rows are grouped by class, with NULL and "" merged, and by squad; groups are sorted by the
    // squad's length first, so R100 follows R99. A NULL squad shows as an empty name, for example
    // M12:x2 after deleting.
    return dmData->DataBase
        .scalar(QStringLiteral(
            "SELECT group_concat(Gruppe) FROM (SELECT IFNULL(Wettkampfklasse, '') || ':' || "
            "IFNULL(Riege, '') || 'x' || count(*) AS Gruppe FROM wettkampfdaten "
            "GROUP BY IFNULL(Wettkampfklasse, ''), Riege ORDER BY length(Riege), Riege)"))
        .toString();
}

// Pairs of one class whose squads do not follow their start numbers.
int outOfOrder()
{
    // A self-join of each class with itself, NULL and "" counting as one class: it counts pairs
    // where the lower start number has the later squad, comparing length before text so R99 comes
    // before R100. Zero means squads rise with start numbers in every class.
    return dmData->DataBase
        .scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten a JOIN wettkampfdaten b ON "
                               "IFNULL(a.Wettkampfklasse, '') = IFNULL(b.Wettkampfklasse, '') "
                               "AND a.Startnummer < b.Startnummer "
                               "AND (length(a.Riege) > length(b.Riege) OR "
                               "(length(a.Riege) = length(b.Riege) AND a.Riege > b.Riege))"))
        .toInt();
}

// Expected instruction of the yes/no question asked before squads are assigned, line breaks
// included.
const QString Question =
    QStringLiteral("Möchten Sie die automatische Riegeneinteilung jetzt durchführen?\r\n\r\n"
                   "(Klicken Sie auf NEIN, wenn Sie abbrechen möchten)");
// Expected text of the one message shown after a successful run.
const QString Done = QStringLiteral("Riegen wurden in die Datenbank eingetragen");

} // namespace

// Each test gets a fresh ScriptedUi and a fresh competition; cleanup tears them down in the
// reverse order of init.
class TestRiegen : public QObject {
    Q_OBJECT
    testsupport::ScriptedUi *m_ui = nullptr;
    testsupport::DataFixture *m_fx = nullptr;

private Q_SLOTS:
    // The competition model exists before the fixture opens a new competition; m_ui->clear() drops
    // what was recorded while opening, so later call counts start with the squad window.
    void init()
    {
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        InitializeCompetitionModel();
        QVERIFY(m_fx->openNew(QStringLiteral("Riegen")));
        m_ui->clear();
    }
    // allDone is checked after everything is torn down; a failing QVERIFY in cleanup fails the
    // test that just ran.
    void cleanup()
    {
        delete m_fx;
        FinalizeCompetitionModel();
        delete m_ui;
        QVERIFY(testsupport::ModalDriver::allDone());
    }

    // MaxSquadSizeOf trims blanks, takes zero and negative numbers as typed, and falls back to 40
    // for an empty or non-numeric entry.
    void maximum_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("max");
        QTest::newRow("10") << "10" << 10;
        QTest::newRow("blanks") << " 7 " << 7;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("negative") << "-3" << -3;
        QTest::newRow("empty") << "" << 40;
        QTest::newRow("no number") << "zehn" << 40;
    }
    void maximum()
    {
        QFETCH(QString, entry);
        QFETCH(int, max);
        QCOMPARE(MaxSquadSizeOf(entry), max);
    }

    // Numbers up to 99 are padded to two digits; from 100 on they are written in full.
    void squadNames()
    {
        QCOMPARE(dataassign::SquadName(1), QStringLiteral("R01"));
        QCOMPARE(dataassign::SquadName(99), QStringLiteral("R99"));
        QCOMPARE(dataassign::SquadName(100), QStringLiteral("R100"));
    }

    void byClasses_data()
    {
        QTest::addColumn<Classes>("classes");
        QTest::addColumn<QString>("max");
        QTest::addColumn<QString>("after");
        // M13 holds start numbers 1, 3 and 5, M12 the rest; M12 comes first and fills R01 with all
        // 10, and M13 then starts at R03, not R02.
        QTest::newRow("10 + 3, max 10: the full squad leaves a number out")
            << Classes{{"M13", 3}, {"M12", 10}} << "10"
            << "M12:R01x10,M13:R03x3";
        QTest::newRow("45 + 12, max 40") << Classes{{"M12", 45}, {"M13", 12}} << "40"
                                         << "M12:R01x40,M12:R02x5,M13:R03x12";
        QTest::newRow("empty box: 40") << Classes{{"M12", 45}, {"M13", 12}} << ""
                                       << "M12:R01x40,M12:R02x5,M13:R03x12";
        // Classes sort in German order, Äpfel before Birnen; the empty class and the class with
        // none merge into one group that sorts first and takes R01 for both rows.
        QTest::newRow("German order; empty and none are one class, first")
            << Classes{{"Zwerge", 1}, {"Äpfel", 1}, {"", 1}, {"-", 1}, {"Birnen", 1}} << "40"
            << ":R01x2,Äpfel:R02x1,Birnen:R03x1,Zwerge:R04x1";
        // With maximum 0 every participant gets a squad of his own, R01 and R02 for M12; M13 then
        // starts at R04, one number past its predecessor as after a full squad.
        QTest::newRow("max 0: a squad each") << Classes{{"M12", 2}, {"M13", 1}} << "0"
                                             << "M12:R01x1,M12:R02x1,M13:R04x1";
    }
    // Under a filter and another sort order, with old squads everywhere: every row gets its new
    // squad, and the participants are shown in start-number order afterwards.
    void byClasses()
    {
        QFETCH(Classes, classes);
        QFETCH(QString, max);
        QFETCH(QString, after);
        addClasses(classes);
        dmData->tbDaten->SetIndexName(QStringLiteral("ixName"));
        dmData->SetDBFilter(QStringLiteral("Name LIKE 'M13%'"));
        TfrmRiegen w;
        // An empty max leaves the box untouched, so the default of 40 applies; rbKlassen is still
        // checked after rbLoeschen is, so the two buttons are not in one exclusive group.
        if (!max.isEmpty()) {
            w.rbLoeschen->setChecked(true);
            QTest::keyClicks(w.edMaxTeilnehmer, max);
        }
        QVERIFY(w.rbKlassen->isChecked());
        // Scripts a yes for the question the run asks.
        m_ui->answer(true);
        w.btnAusfuehren->click();
        QCOMPARE(squads(), after);
        QCOMPARE(outOfOrder(), 0);
        QCOMPARE(m_ui->last(QStringLiteral("yesno"))->instruction, Question);
        QCOMPARE(m_ui->last(QStringLiteral("yesno"))->title, QStringLiteral("VLK Pistomatikum"));
        QCOMPARE(m_ui->callsOf(QStringLiteral("message")).size(), 1);
        QCOMPARE(m_ui->last(QStringLiteral("message"))->instruction, Done);
        QVERIFY(m_ui->callsOf(QStringLiteral("task")).isEmpty());
        QVERIFY(dmData->DBFilter().isEmpty());
        QCOMPARE(dmData->tbDaten->IndexName(), QString());
        QVERIFY(w.btnAusfuehren->isEnabled());
    }

    // Yes clears every squad to NULL, shown as an empty name; No leaves all rows at "alt".
    void deleting_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("after");
        QTest::newRow("Ja") << true << "M12:x2,M13:x1";
        QTest::newRow("Nein") << false << "M12:altx2,M13:altx1";
    }
    // The filter shows only M13, but a yes still clears all three rows, and only a yes leads to
    // the closing message.
    void deleting()
    {
        QFETCH(bool, yes);
        QFETCH(QString, after);
        addClasses({{"M12", 2}, {"M13", 1}});
        dmData->SetDBFilter(QStringLiteral("Wettkampfklasse='M13'"));
        TfrmRiegen w;
        w.rbLoeschen->setChecked(true);
        m_ui->answer(yes);
        w.btnAusfuehren->click();
        QCOMPARE(squads(), after);
        QCOMPARE(m_ui->callsOf(QStringLiteral("message")).size(), yes ? 1 : 0);
        QCOMPARE(dmData->DataBase
                     .scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten "
                                            "WHERE Riege IS NULL"))
                     .toInt(),
                 yes ? 3 : 0);
    }

    // The second participant of the class cannot be saved: the first keeps his new squad, the
    // others their old one, and one summary names him.
    void refusedRowEndsTheRun()
    {
        // Three M12 rows with start numbers 1 to 3; birth year 2030 on number 2 makes that row
        // refused when it is saved.
        addClasses({{"M12", 3}});
        dmData->DataBase.exec(
            QStringLiteral("UPDATE wettkampfdaten SET Jahrgang=2030 WHERE Startnummer=2"));
        dmData->tbDaten->Refresh();
        TfrmRiegen w;
        m_ui->answer(true);
        w.btnAusfuehren->click();
        // Start number 1 kept R01 from before the refusal; numbers 2 and 3 still have "alt".
        QCOMPARE(squads(), QStringLiteral("M12:R01x1,M12:altx2"));
        QCOMPARE(dmData->DataBase
                     .scalar(QStringLiteral("SELECT Riege FROM wettkampfdaten "
                                            "WHERE Startnummer=1"))
                     .toString(),
                 QStringLiteral("R01"));
        const QList<testsupport::UiCall> tasks = m_ui->callsOf(QStringLiteral("task"));
        QCOMPARE(tasks.size(), 1);
        QCOMPARE(tasks.first().instruction,
                 QStringLiteral("Die Riegen wurden nicht allen Teilnehmern zugeordnet"));
        QVERIFY2(tasks.first().content.contains(QStringLiteral("Startnummer 2")),
                 qPrintable(tasks.first().content));
        QVERIFY(m_ui->callsOf(QStringLiteral("message")).isEmpty());
        QVERIFY(w.btnAusfuehren->isEnabled());
        // After the refused save the table is back in Browse, not left in editing.
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::Browse);
    }

    // With ReadOnly set the squad window opens with its run button disabled; the handler records
    // that state while the window is modal, calls Ausfuehren directly past the button, and closes
    // the window. No UI call and no change of squad may follow.
    void writeProtected()
    {
        addClasses({{"M12", 2}});
        Prog->ReadOnly = true; // the fixture's Prog ends with the test
        TfrmRiegen w;
        bool enabled = true;
        testsupport::ModalDriver::when(QStringLiteral("frmRiegen"), [&](QWidget *dlg) {
            enabled = w.btnAusfuehren->isEnabled();
            w.Ausfuehren();
            dlg->findChild<QPushButton *>(QStringLiteral("btnSchliessen"))->click();
        });
        QVERIFY(w.execute());
        QVERIFY(!enabled);
        QVERIFY(m_ui->calls.isEmpty());
        QCOMPARE(squads(), QStringLiteral("M12:altx2"));
    }

    // The title is a leading blank followed by the competition's Bezeichnung; the size is taken
    // while the window is shown modally.
    void fitsTheScreen()
    {
        Competition->Bezeichnung = QStringLiteral("Sportfest der Goethe-Schule");
        TfrmRiegen w;
        QSize size;
        testsupport::ModalDriver::when(QStringLiteral("frmRiegen"), [&](QWidget *dlg) {
            size = testsupport::sizeOnScreen(dlg, QStringLiteral("riegen"));
            dlg->findChild<QPushButton *>(QStringLiteral("btnSchliessen"))->click();
        });
        QVERIFY(w.execute());
        QCOMPARE(w.windowTitle(), QStringLiteral(" Sportfest der Goethe-Schule"));
        // Room for a title bar and a task bar on a 1366 x 768 screen.
        QVERIFY2(size.isValid() && size.width() <= 1366 && size.height() <= 768 - 70,
                 qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }
};

PISTO_TEST_MAIN(TestRiegen)
#include "test_riegen.moc"
