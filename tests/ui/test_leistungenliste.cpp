// The result table of one discipline: who is listed, typing with live points and the filled
// mask moving on, saving values, statuses, points and totals, the remembered choices, and the
// failures that must not lose what was typed.

#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "platform/report/Preview.h"
#include "platform/widgets/TaskDialog.h"
#include "reports/PreviewFR.h"
#include "reports/QRErgebnislisten.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/ResultDelegate.h"
#include "ui/fLeistungenListe.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <cmath>

namespace {

using testsupport::msOf;
using testsupport::secs;
using testsupport::stored;

// Adds one participant through testsupport::appendParticipant and returns what it returns, which
// these tests use as the start number. The lambda, captured by reference, fills the squad and
// absence fields on the new row. By default a participant is present and in no squad. Several
// tests rely on the absent flag to keep someone off the list even though they are entered in the
// discipline.
int add(const QString &name, const QString &sex, int age, const QStringList &codes,
        const QString &klasse, bool absent = false, const QString &riege = QString())
{
    // The callback gets the table positioned on the new participant, so the two extra fields land
    // on the same row as name, sex, age, codes and class.
    return testsupport::appendParticipant(name, sex, age, codes, klasse, [&](db::Table &t) {
        t.FieldByName(QStringLiteral("Riege")).SetAsString(riege);
        t.FieldByName(QStringLiteral("MAbwesend")).SetAsBoolean(absent);
    });
}

// Writes one column of one participant straight into wettkampfdaten with SQL, behind the window's
// back, to set up a state before the window opens. An invalid QVariant becomes SQL NULL, and any
// other value goes in as its toString text. Every caller here passes a number, for example
// secs(12.5) or 541.
void setStored(int nr, const QString &field, const QVariant &v)
{
    // The column name is double-quoted as an identifier, so names such as D100m_W are used exactly
    // as written.
    dmData->DataBase.exec(QStringLiteral("UPDATE wettkampfdaten SET \"%1\"=%2 WHERE Startnummer=%3")
                              .arg(field, v.isValid() ? v.toString() : QStringLiteral("NULL"))
                              .arg(nr));
    // Without the refresh the shared table would keep its old buffer and the window would list the
    // values from before the UPDATE.
    dmData->tbDaten->Refresh();
}

// Anna, Bernd and Carl, 14, in the hand-timed 100 m, which the window lists; their start numbers.
QVector<int> sprinters()
{
    // init turns electronic timing on, so this switches the three sprinters to hand timing. The
    // leaving and asked-once tests depend on that: "98" reads as 98,0 s and 9,8 s is offered.
    Competition->EMessung = false;
    QVector<int> numbers;
    for (const char *name : {"Anna", "Bernd", "Carl"})
        numbers << add(QString::fromUtf8(name), QStringLiteral("M"), 14, {"100m"},
                       QStringLiteral("M14"));
    // A window that is prepared afterwards starts on this remembered discipline, as
    // choicesRememberedForTheRun shows, so the tests that call execute() need not pick it
    // themselves.
    ResultTableDiscipline = QStringLiteral("100m");
    return numbers;
}

// Collects the surname of each listed row in grid order. Rows with an empty start-number cell are
// skipped. The name cell reads "Name, Vorname", so for "Adam, Vorname" only "Adam" is kept.
QStringList listedNames(QTableWidget *sg)
{
    QStringList names;
    for (int r = 0; r < sg->rowCount(); ++r)
        if (!sg->item(r, TfrmLeistungenListe::ColStartNr)->text().isEmpty())
            names << sg->item(r, TfrmLeistungenListe::ColName)
                         ->text()
                         .section(QLatin1Char(','), 0, 0);
    // The result holds one entry per row that has a start number, so an empty list means nobody is
    // listed.
    return names;
}

} // namespace

// A Qt Test class whose private slots run as test cases. init() gives each case a freshly opened
// "Sportfest" file and a new ScriptedUi that records beeps and dialogs and hands out answers
// queued by the test. cleanup() drops both again, so no participant, queued answer or recorded
// call carries over from one case to the next.
class TestLeistungenListe : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    // The data fixture that owns the open competition file. cleanup resets it before ui.
    std::unique_ptr<testsupport::DataFixture> fx;

    // Creates, prepares and shows a window, then selects the class and only then the discipline,
    // so the list is built for that class. If findText finds no such entry it returns -1, and
    // setCurrentIndex(-1) leaves the combo box with no current item. The caller owns the returned
    // window, and every use here wraps it in a unique_ptr.
    TfrmLeistungenListe *openWith(const QString &code,
                                  const QString &klasse = QStringLiteral("<alle>"))
    {
        auto *f = new TfrmLeistungenListe;
        // prepare() is called before show(), and in choicesRememberedForTheRun on its own, to fill
        // the boxes from the remembered choices.
        f->prepare();
        f->show();
        f->classBox()->setCurrentIndex(f->classBox()->findText(klasse));
        f->disciplineBox()->setCurrentIndex(f->disciplineBox()->findText(code));
        return f;
    }

private Q_SLOTS:
    // Builds the competition model only once per run, and only if the global Competition is still
    // null.
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }
    // Resets the shared state every test case depends on.
    void init()
    {
        // Clears the remembered discipline, class and squad, so a window starts from its defaults
        // unless the test sets one of these itself.
        ResultTableDiscipline.clear();
        ResultTableClass.clear();
        ResultTableSquad.clear();
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        // The case stops here if the new "Sportfest" file cannot be created, since every later
        // step reads or writes through it.
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        // Fixes both calculation-formula settings, so the point values the tests compare against,
        // such as 495 for 5,00 m and 541 for 12,5 s, come from the same formulas on every run.
        Competition->Berechnungsformeln1 = 1;
        Competition->Berechnungsformeln2 = 0;
        // Electronic timing is the default. Tests that need hand timing set EMessung to false
        // after init.
        Competition->EMessung = true;
        ShowAttempts = true;
        // readOnlySavesNothing sets ReadOnly to true, and this reset keeps that from leaking into
        // the next case.
        Prog->ReadOnly = false;
    }
    // Drops the fixture first and the scripted UI after it.
    void cleanup()
    {
        fx.reset();
        ui.reset();
    }

    // Adam is entered in Weit and 100m, and Bernd only in Weit. Carl is absent, Dirk is not
    // entered in Weit and Emma is in W12. With M14 chosen, only Adam and Bernd are listed.
    void listsEnteredPresentParticipantsAndSavesEveryRow()
    {
        const int a = add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"Weit", "100m"},
                          QStringLiteral("M14"));
        const int b =
            add(QStringLiteral("Bernd"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        add(QStringLiteral("Carl"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"),
            true); // absent
        add(QStringLiteral("Dirk"), QStringLiteral("M"), 14, {"100m"},
            QStringLiteral("M14")); // not entered
        add(QStringLiteral("Emma"), QStringLiteral("W"), 12, {"Weit"},
            QStringLiteral("W12")); // other class
        // Gives Adam an existing 100 m result with 541 points, so the saved total has two parts.
        setStored(a, QStringLiteral("D100m_W"), secs(12.5));
        setStored(a, QStringLiteral("D100m_P"), 541);
        std::unique_ptr<TfrmLeistungenListe> f(
            openWith(QStringLiteral("Weit"), QStringLiteral("M14")));
        QTableWidget *sg = f->grid();
        // Carl is left out because he is absent, Dirk because he is not entered in Weit, and Emma
        // because she is in another class.
        QCOMPARE(listedNames(sg), QStringList({"Adam", "Bernd"}));
        QCOMPARE(f->findChild<QLabel *>(QStringLiteral("lbDisziplin"))->text(),
                 QStringLiteral("Weitsprung"));
        // The group label is the class followed by a space and the squad. Here the squad is empty,
        // which leaves the trailing space; with squad R1 it reads "M14 R1".
        QCOMPARE(f->findChild<QLabel *>(QStringLiteral("lbGruppe"))->text(),
                 QStringLiteral("M14 "));
        // A completely filled value moves on to the next row by itself.
        testsupport::typeIntoCell(sg, 0, TfrmLeistungenListe::ColValue, QStringLiteral("500"),
                                  false);
        // "500" fills the mask completely as 5,00 m, so the cursor is already on Bernd's row
        // without a confirming key.
        QCOMPARE(sg->currentRow(), 1);
        // Points appear while typing, before any save: 495 for 5,00 m in the Weit jump for a
        // 14-year-old boy.
        QCOMPARE(sg->item(0, TfrmLeistungenListe::ColPoints)->text(), QStringLiteral("495"));
        testsupport::typeIntoCell(sg, 1, TfrmLeistungenListe::ColValue, QStringLiteral("4,5"),
                                  true);
        // "4,5" is confirmed and shown with the mask's two decimals.
        QCOMPARE(sg->item(1, TfrmLeistungenListe::ColValue)->text(), QStringLiteral("4,50"));
        testsupport::screenshot(f.get(), QStringLiteral("leistungenliste_eingabe"));
        // SaveList returns true when every row was written.
        QVERIFY(f->SaveList());
        QCOMPARE(stored(a, QStringLiteral("DWeit_W")).toDouble(), 5.0);
        QCOMPARE(stored(a, QStringLiteral("DWeit_P")).toInt(), 495);
        // The total adds up every discipline: 495 for Weit plus the stored 541 for 100m gives
        // 1036.
        QCOMPARE(stored(a, QStringLiteral("SUMPunkte")).toInt(), 1036);
        QCOMPARE(stored(b, QStringLiteral("DWeit_W")).toDouble(), 4.5);
        // Bernd's points are checked against the catalog itself, not a fixed number.
        QCOMPARE(stored(b, QStringLiteral("DWeit_P")).toInt(),
                 DisciplineCatalog->GetPunkteSprungWurf(QStringLiteral("Weit"), QStringLiteral("M"),
                                                        14, 4.5));
        // Bernd has only this discipline, so his total equals his Weit points.
        QCOMPARE(stored(b, QStringLiteral("SUMPunkte")).toInt(),
                 stored(b, QStringLiteral("DWeit_P")).toInt());
        // After a complete save nothing counts as changed any more.
        QVERIFY(!f->DataChanged());
    }

    // By default the three are listed in the order they were added. Choosing the second entry of
    // the order box sorts them by name, and "Ährens" then comes before "Berg" and "Zander".
    void ordersByName()
    {
        add(QStringLiteral("Zander"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        add(QStringLiteral("Ährens"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        add(QStringLiteral("Berg"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("Weit")));
        QCOMPARE(listedNames(f->grid()), QStringList({"Zander", "Ährens", "Berg"}));
        f->orderBox()->setCurrentIndex(1);
        QCOMPARE(listedNames(f->grid()), QStringList({"Ährens", "Berg", "Zander"}));
    }

    // Typing 4,5 and then changing the sort order writes the value before any explicit SaveList.
    // The discipline box then relists for Hoch.
    void switchingSavesFirst()
    {
        const int a = add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"Weit", "Hoch"},
                          QStringLiteral("M14"));
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("Weit")));
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungenListe::ColValue,
                                  QStringLiteral("4,5"), true);
        f->orderBox()->setCurrentIndex(1);
        // The value is already in the table although SaveList was never called; the order change
        // saved it.
        QCOMPARE(stored(a, QStringLiteral("DWeit_W")).toDouble(), 4.5);
        f->disciplineBox()->setCurrentIndex(f->disciplineBox()->findText(QStringLiteral("Hoch")));
        QCOMPARE(f->findChild<QLabel *>(QStringLiteral("lbDisziplin"))->text(),
                 QStringLiteral("Hochsprung"));
        // Adam is entered in Hoch too, so the new list holds him alone.
        QCOMPARE(listedNames(f->grid()), QStringList({"Adam"}));
    }

    // Adam has 495 points in Weit and 541 in 100m, 1036 in all. Setting status 7 on his Weit cell
    // removes the Weit value and points on saving, and the total drops to 541.
    void statusDisqualified()
    {
        const int a = add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"Weit", "100m"},
                          QStringLiteral("M14"));
        setStored(a, QStringLiteral("DWeit_W"), 5.0);
        setStored(a, QStringLiteral("DWeit_P"), 495);
        setStored(a, QStringLiteral("D100m_W"), secs(12.5));
        setStored(a, QStringLiteral("D100m_P"), 541);
        setStored(a, QStringLiteral("SUMPunkte"), 1036);
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("Weit")));
        QTableWidget *sg = f->grid();
        // SetStatus acts on the current cell, so the value cell of row 0 is selected first.
        sg->setCurrentCell(0, TfrmLeistungenListe::ColValue);
        f->SetStatus(7);
        // The status is kept on the item under ResultDelegate::StatusRole, which the delegate
        // reads to draw it.
        QCOMPARE(
            sg->item(0, TfrmLeistungenListe::ColValue)->data(ResultDelegate::StatusRole).toInt(),
            7);
        testsupport::screenshot(f.get(), QStringLiteral("leistungenliste_disq"));
        QVERIFY(f->SaveList());
        // The value is set to NULL, the status goes into DWeit_S and the points into DWeit_P as 0.
        QVERIFY(stored(a, QStringLiteral("DWeit_W")).isNull());
        QCOMPARE(stored(a, QStringLiteral("DWeit_S")).toInt(), 7);
        QCOMPARE(stored(a, QStringLiteral("DWeit_P")).toInt(), 0);
        // 1036 - 495 = 541: only the 100 m points are left in the total.
        QCOMPARE(stored(a, QStringLiteral("SUMPunkte")).toInt(), 541);
    }

    // Under hand timing a stored 12,34 s is shown as "12,3". Saving does not round it down: the
    // untouched row keeps 12340 ms and status 1, and its points come from 12,34 s. Bernd's typed
    // 13,0 is stored as 13000 ms.
    void statusValidAndUntouchedValuesStayAsStored()
    {
        const int a =
            add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"100m"}, QStringLiteral("M14"));
        const int b =
            add(QStringLiteral("Bernd"), QStringLiteral("M"), 14, {"100m"}, QStringLiteral("M14"));
        // Stored before the window opens. secs() gives the value in the stored form, and msOf
        // turns it back into milliseconds.
        setStored(a, QStringLiteral("D100m_W"), secs(12.34));
        setStored(a, QStringLiteral("D100m_S"), 1);
        // Set after init and before the window opens, so the list shows the times with the
        // hand-timing mask.
        Competition->EMessung = false;
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("100m")));
        QTableWidget *sg = f->grid();
        QCOMPARE(sg->item(0, TfrmLeistungenListe::ColValue)->text(), QStringLiteral("12,3"));
        testsupport::typeIntoCell(sg, 1, TfrmLeistungenListe::ColValue, QStringLiteral("13,0"),
                                  false);
        QVERIFY(f->SaveList());
        // Compared in milliseconds, so 12,34 s and 12,3 s are told apart.
        QCOMPARE(msOf(stored(a, QStringLiteral("D100m_W")).toDouble()), 12340.0);
        QCOMPARE(stored(a, QStringLiteral("D100m_S")).toInt(), 1);
        QCOMPARE(stored(a, QStringLiteral("D100m_P")).toInt(),
                 DisciplineCatalog->GetPunkteLauf(QStringLiteral("100m"), QStringLiteral("M"), 14,
                                                  secs(12.34)));
        QCOMPARE(msOf(stored(b, QStringLiteral("D100m_W")).toDouble()), 13000.0);
    }

    // Each row has a group code and the sex and age it should split into. A code without digits
    // gives age 0, and an empty code gives an empty sex and age 0.
    void agesOfTheAgeGroup_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<int>("age");
        QTest::newRow("W12") << "W12"
                             << "W" << 12;
        QTest::newRow("M9") << "M9"
                            << "M" << 9;
        QTest::newRow("M100") << "M100"
                              << "M" << 100;
        QTest::newRow("no age") << "M"
                                << "M" << 0;
        QTest::newRow("empty") << ""
                               << "" << 0;
    }
    // SexAndAgeOfGroup is static and runs without a window.
    void agesOfTheAgeGroup()
    {
        QFETCH(QString, group);
        QFETCH(QString, sex);
        QFETCH(int, age);
        QString s;
        // Starts at -1, so a row that expects 0 only passes if the call writes the 0.
        int a = -1;
        TfrmLeistungenListe::SexAndAgeOfGroup(group, s, a);
        QCOMPARE(s, sex);
        QCOMPARE(a, age);
    }

    // A hundred-year-old without age factors. The live points must equal the catalog's value for
    // 2,50 m; when the catalog gives 0 or less, the points cell stays empty instead of showing 0.
    void livePointsOfAHundredYearOld()
    {
        Competition->Berechnungsformeln2 = 0;
        Competition->Altersfaktoren = false;
        add(QStringLiteral("Opa"), QStringLiteral("M"), 100, {"Weit"}, QStringLiteral("M100"));
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("Weit")));
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungenListe::ColValue,
                                  QStringLiteral("2,5"), true);
        const int expected = DisciplineCatalog->GetPunkteSprungWurf(QStringLiteral("Weit"),
                                                                    QStringLiteral("M"), 100, 2.5);
        const QString shown = f->grid()->item(0, TfrmLeistungenListe::ColPoints)->text();
        // The expected text depends on the catalog's value, so the test holds whichever way the
        // table treats this age.
        QCOMPARE(shown, expected > 0 ? QString::number(expected) : QString());
    }

    // Delete on a row with a stored value, attempts and points clears all three cells. The row
    // counts as changed, and saving writes NULL for the value and for DWeit_V.
    void gridKeysClearTheRow()
    {
        const int a =
            add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        setStored(a, QStringLiteral("DWeit_W"), 5.0);
        setStored(a, QStringLiteral("DWeit_P"), 495);
        setStored(a, QStringLiteral("DWeit_V"), 2);
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("Weit")));
        QTableWidget *sg = f->grid();
        // The window is activated and the grid focused so that the key click reaches the grid as
        // typed keys would.
        f->activateWindow();
        sg->setFocus();
        sg->setCurrentCell(0, TfrmLeistungenListe::ColValue);
        // The form is installed as an application-wide event filter for just this one key and
        // removed right after. The Delete is then handled by the form's eventFilter, as it is in
        // the running program.
        qApp->installEventFilter(f.get());
        QTest::keyClick(sg, Qt::Key_Delete);
        qApp->removeEventFilter(f.get());
        QCOMPARE(sg->item(0, TfrmLeistungenListe::ColValue)->text(), QString());
        QCOMPARE(sg->item(0, TfrmLeistungenListe::ColAttempts)->text(), QString());
        QCOMPARE(sg->item(0, TfrmLeistungenListe::ColPoints)->text(), QString());
        // The cleared row is still unsaved until SaveList runs.
        QVERIFY(f->DataChanged());
        QVERIFY(f->SaveList());
        QVERIFY(stored(a, QStringLiteral("DWeit_W")).isNull());
        QVERIFY(stored(a, QStringLiteral("DWeit_V")).isNull());
    }

    // The discipline, class and squad chosen in one window are remembered in globals when it is
    // closed with reject and finish. A window prepared later preselects all three. If the
    // remembered class no longer exists, it falls back to "<alle>".
    void choicesRememberedForTheRun()
    {
        add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"), false,
            QStringLiteral("R1"));
        {
            std::unique_ptr<TfrmLeistungenListe> f(
                openWith(QStringLiteral("Weit"), QStringLiteral("M14")));
            // Adam's squad R1 appears in the squad box only because the class M14 was chosen
            // first.
            f->squadBox()->setCurrentIndex(f->squadBox()->findText(QStringLiteral("R1")));
            f->reject();
            // finish() is called by hand after reject(), and the three globals are checked only
            // after that.
            f->finish();
        }
        QCOMPARE(ResultTableDiscipline, QStringLiteral("Weit"));
        QCOMPARE(ResultTableClass, QStringLiteral("M14"));
        QCOMPARE(ResultTableSquad, QStringLiteral("R1"));
        {
            std::unique_ptr<TfrmLeistungenListe> f(new TfrmLeistungenListe);
            f->prepare();
            // The window is only prepared, not shown: restoring the choices needs nothing else.
            QCOMPARE(f->disciplineBox()->currentText(), QStringLiteral("Weit"));
            QCOMPARE(f->classBox()->currentText(), QStringLiteral("M14"));
            QCOMPARE(f->squadBox()->currentText(), QStringLiteral("R1"));
            QCOMPARE(f->findChild<QLabel *>(QStringLiteral("lbGruppe"))->text(),
                     QStringLiteral("M14 R1"));
        }
        // A class that no longer exists falls back to "<alle>".
        dmData->DataBase.exec(QStringLiteral("UPDATE wettkampfdaten SET Wettkampfklasse='U16'"));
        dmData->tbDaten->Refresh();
        std::unique_ptr<TfrmLeistungenListe> f(new TfrmLeistungenListe);
        f->prepare();
        QCOMPARE(f->classBox()->currentText(), QStringLiteral("<alle>"));
        // The class list starts with "<alle>" at index 0, followed by the classes that still
        // exist, here only U16.
        QCOMPARE(f->classBox()->itemText(1), QStringLiteral("U16"));
    }

    // Nobody is entered in Kugel. The grid and the save button are hidden, and the hint label says
    // that no participant exists for the chosen discipline.
    void nobodyListedShowsTheHint()
    {
        add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("Kugel")));
        // isVisible is meaningful here because openWith showed the window.
        QVERIFY(!f->grid()->isVisible());
        auto *memo = f->findChild<QLabel *>(QStringLiteral("memoHinweis"));
        QVERIFY(memo->isVisible());
        QVERIFY(memo->text().contains(
            QStringLiteral("Kein Teilnehmer für die ausgewählte Disziplin vorhanden.")));
        QVERIFY(!f->findChild<QPushButton *>(QStringLiteral("btnSpeichern"))->isVisible());
    }

    // A save that fails on one row writes no row at all and keeps both typed values in the grid,
    // still marked as changed. Switching the discipline after that is refused, so the values stay.
    // Once the failure is gone, the next save writes both.
    void failedSaveRollsBackAndKeepsTheEdits()
    {
        const int a =
            add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        const int b =
            add(QStringLiteral("Bernd"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("Weit")));
        QTableWidget *sg = f->grid();
        testsupport::typeIntoCell(sg, 0, TfrmLeistungenListe::ColValue, QStringLiteral("500"),
                                  false);
        testsupport::typeIntoCell(sg, 1, TfrmLeistungenListe::ColValue, QStringLiteral("450"),
                                  false);
        // The table's own checks are kept so they can be put back before the second save.
        auto rules = dmData->tbDaten->BeforePost;
        // Replaces the checks with one that throws for Bernd, the second row. Adam's row comes
        // before it and would otherwise be written.
        dmData->tbDaten->BeforePost = [](db::Table &t) {
            if (t.FieldByName(QStringLiteral("Name")).AsString() == QLatin1String("Bernd"))
                throw db::Error(QStringLiteral("Datensatz gesperrt"));
        };
        QVERIFY(!f->SaveList());
        // The error reaches the user through a task dialog, which ScriptedUi records, and its
        // content carries the text of the db::Error.
        const testsupport::UiCall *task = ui->last(QStringLiteral("task"));
        QVERIFY(task);
        QVERIFY(task->content.contains(QStringLiteral("Datensatz gesperrt")));
        // Nothing half written; the grid still holds both values.
        QVERIFY(stored(a, QStringLiteral("DWeit_W")).isNull());
        QVERIFY(stored(b, QStringLiteral("DWeit_W")).isNull());
        QCOMPARE(sg->item(0, TfrmLeistungenListe::ColValue)->text(), QStringLiteral("5,00"));
        QVERIFY(f->DataChanged());
        // Switching the discipline would lose them: the list stays.
        ui->answer(int(ui::ResultOk));
        f->disciplineBox()->setCurrentIndex(f->disciplineBox()->findText(QStringLiteral("Hoch")));
        // The discipline box goes back to Weit, and Bernd's 4,50 is still on its row.
        QCOMPARE(f->disciplineBox()->currentText(), QStringLiteral("Weit"));
        QCOMPARE(sg->item(1, TfrmLeistungenListe::ColValue)->text(), QStringLiteral("4,50"));
        // With the original checks back, the same grid contents save in full.
        dmData->tbDaten->BeforePost = rules;
        QVERIFY(f->SaveList());
        QCOMPARE(stored(a, QStringLiteral("DWeit_W")).toDouble(), 5.0);
        QCOMPARE(stored(b, QStringLiteral("DWeit_W")).toDouble(), 4.5);
    }

    // The rules refuse three of twenty rows. The save writes the other seventeen and reports all
    // three in one error summary. Each refused row keeps its value and stays marked as edited, and
    // the cursor goes to the first refused row. Once the birth years are corrected, the next save
    // writes those three and no dialog appears.
    void refusedRowsAreNamedOnceAndKeepTheirEntries()
    {
        // Twenty participants; the rules refuse three of them (a birth year after the
        // competition year gives a negative age).
        QVector<int> numbers;
        // Names T01 to T20 are built with two digits, so the expected messages can rebuild them
        // with the same format.
        for (int i = 1; i <= 20; ++i)
            numbers << add(QStringLiteral("T%1").arg(i, 2, 10, QLatin1Char('0')),
                           QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        // Indexes into numbers, so these are T04, T10 and T17; the arg(r + 1, ...) below gives the
        // same names.
        const QVector<int> refusedRows{3, 9, 16};
        // Six years after the competition year, so these participants get a negative age, which
        // the table's checks refuse.
        const int future = Competition->Wettkampfjahr + 6;
        for (int r : refusedRows)
            setStored(numbers[r], QStringLiteral("Jahrgang"), future);
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("Weit")));
        QTableWidget *sg = f->grid();
        QCOMPARE(sg->rowCount(), 20);
        for (int r = 0; r < 20; ++r)
            testsupport::typeIntoCell(sg, r, TfrmLeistungenListe::ColValue, QStringLiteral("450"),
                                      false);
        // Drops the calls recorded while typing, so the count below covers only the save.
        ui->clear();

        QVERIFY(!f->SaveList());

        // One summary, no dialog per row.
        QCOMPARE(ui->calls.size(), 2); // the beep and the summary
        const testsupport::UiCall *task = ui->last(QStringLiteral("task"));
        QVERIFY(task);
        QCOMPARE(task->instruction, QStringLiteral("Nicht alle Leistungen wurden gespeichert"));
        QCOMPARE(task->icon, ui::Icon::Error);
        // 20 rows minus 3 refused = 17 saved.
        QVERIFY(task->content.contains(QStringLiteral("17 von 20 Teilnehmern wurden gespeichert")));
        // Each refused participant with the reason, which names the birth year.
        for (int r : refusedRows)
            QVERIFY2(task->content.contains(
                         QStringLiteral("Startnummer %1 – T%2, Vorname</b>: Der Jahrgang %3 "
                                        "liegt nach dem Wettkampfjahr %4.")
                             .arg(numbers[r])
                             .arg(r + 1, 2, 10, QLatin1Char('0'))
                             .arg(future)
                             .arg(Competition->Wettkampfjahr)),
                     qPrintable(task->content));
        // The seventeen are saved with points and total; the three are not touched.
        const int points = DisciplineCatalog->GetPunkteSprungWurf(QStringLiteral("Weit"),
                                                                  QStringLiteral("M"), 14, 4.5);
        // Every participant is entered only in Weit, so a saved row's total equals the points for
        // 4,50 m.
        for (int r = 0; r < 20; ++r) {
            const bool refused = refusedRows.contains(r);
            QCOMPARE(stored(numbers[r], QStringLiteral("DWeit_W")).isNull(), refused);
            if (!refused) {
                QCOMPARE(stored(numbers[r], QStringLiteral("DWeit_W")).toDouble(), 4.5);
                QCOMPARE(stored(numbers[r], QStringLiteral("SUMPunkte")).toInt(), points);
            }
            // Every entry stays in the grid; only the saved ones count as stored.
            QTableWidgetItem *value = sg->item(r, TfrmLeistungenListe::ColValue);
            QCOMPARE(value->text(), QStringLiteral("4,50"));
            // EditedRole stays set only on the three rows that were not written, which keeps
            // DataChanged true.
            QCOMPARE(value->data(ResultDelegate::EditedRole).toBool(), refused);
        }
        QVERIFY(f->DataChanged());
        // The cursor ends on the first refused row, row 3.
        QCOMPARE(sg->currentRow(), refusedRows.first());
        {
            // Rebuilds the recorded summary as a real TaskDialog only to take a picture of it;
            // nothing is checked on it.
            ui::TaskDialogSpec shown;
            shown.title = task->title;
            shown.instruction = task->instruction;
            shown.content = task->content;
            shown.icon = task->icon;
            widgets::TaskDialog summary(shown);
            summary.show();
            testsupport::screenshot(&summary, QStringLiteral("leistungenliste_abgelehnt"));
        }

        // Corrected, the next save writes the rest.
        for (int r : refusedRows)
            setStored(numbers[r], QStringLiteral("Jahrgang"), 2010);
        ui->clear();
        QVERIFY(f->SaveList());
        // A complete save shows no task dialog.
        QVERIFY(ui->callsOf(QStringLiteral("task")).isEmpty());
        for (int r : refusedRows)
            QCOMPARE(stored(numbers[r], QStringLiteral("DWeit_W")).toDouble(), 4.5);
        // With all twenty written, nothing is left unsaved.
        QVERIFY(!f->DataChanged());
    }

    // The window opens ready for typing: a digit starts a time in the grid and does not pick
    // a discipline from the list ("8" would jump to "800m").
    void opensWithTheFocusInTheGrid()
    {
        add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"100m"}, QStringLiteral("M14"));
        ResultTableDiscipline = QStringLiteral("100m");
        // The window is run modally by execute(). ModalDriver calls the lambda once the window
        // named frmLeistungenListe is up.
        TfrmLeistungenListe f;
        QWidget *focused = nullptr;
        QString discipline;
        bool editing = false;
        // The lambda records which widget had focus, whether "8" changed the discipline and
        // whether it opened a cell editor.
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
            // The window's own focus child: it gets the keys once the window is active, which a
            // busy machine may not have made it yet.
            focused = w->focusWidget();
            // Without a focus widget there is nothing to type into. The window is closed at once,
            // and the comparison of focused after execute() reports the failure.
            if (!focused) {
                w->close();
                return;
            }
            QTest::keyClick(focused, Qt::Key_8);
            discipline = f.disciplineBox()->currentText();
            editing = testsupport::cellEditor(f.grid()) != nullptr;
            // Escape leaves the opened editor before the window is closed.
            if (QWidget *editor = testsupport::cellEditor(f.grid()))
                QTest::keyClick(editor, Qt::Key_Escape);
            w->close();
        });
        QVERIFY(f.execute());
        // allDone confirms the driver really ran the lambda, so the comparisons below are not made
        // on unset values.
        QVERIFY(testsupport::ModalDriver::allDone());
        QCOMPARE(focused, static_cast<QWidget *>(f.grid()));
        QCOMPARE(discipline, QStringLiteral("100m"));
        QVERIFY(editing);
    }

    // A squad's results typed from the paper list as the menu runs the window: every entry,
    // complete or not, ends one row further down, and each value lands on its own row. A filled
    // mask moves on by itself; the Return, Enter or Down the user presses after it only confirms.
    // A time typed as seconds into a minutes mask stays seconds.
    void typingASquadMovesOneRowPerEntry_data()
    {
        // Each row gives a discipline, the timing, the key that ends each entry, the entries as
        // typed and the values expected per participant.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("electronic");
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QList<double>>("expected"); // seconds or metres; -1 for nothing stored

        // Electronic sprint times with two decimals. "8,4" is incomplete, and the empty entry is
        // only the ending key, which moves on with nothing stored.
        const QStringList sprint{"8,42", "8,4", "", "9,05", "10,1"};
        const QList<double> sprintValues{8.42, 8.4, -1, 9.05, 10.1};
        // Under hand timing "8," ends an entry after the separator and stores 8,0 s.
        const QStringList hand{"8,4", "9,1", "", "8,"};
        const QList<double> handValues{8.4, 9.1, -1, 8.0};
        const QStringList jump{"3,45", "3,4", "", "4,05"};
        const QList<double> jumpValues{3.45, 3.4, -1, 4.05};
        // "28,50" and "28,5" both store 28,5 m.
        const QStringList ball{"28,50", "28,5", "", "31,75"};
        const QList<double> ballValues{28.5, 28.5, -1, 31.75};
        // Each of the three keys gives its own row for all four disciplines, twelve rows from this
        // loop.
        const struct {
            const char *name;
            int key;
        } keys[] = {{"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}, {"Down", Qt::Key_Down}};
        for (const auto &k : keys) {
            QTest::addRow("50m hand, %s", k.name) << "50m" << false << k.key << hand << handValues;
            QTest::addRow("50m electronic, %s", k.name)
                << "50m" << true << k.key << sprint << sprintValues;
            QTest::addRow("long jump, %s", k.name)
                << "Weit" << false << k.key << jump << jumpValues;
            QTest::addRow("ball throw, %s", k.name)
                << "Ball80" << false << k.key << ball << ballValues;
        }
        // 400 m takes minutes. "49,00" typed as seconds stays 49 s, "0:52,10" is 52,1 s and
        // "1:05,3" is 60 + 5,3 = 65,3 s.
        QTest::newRow("400m as seconds") << "400m" << true << int(Qt::Key_Return)
                                         << QStringList{"49,00", "0:52,10", "1:05,3", "58,7"}
                                         << QList<double>{49.0, 52.1, 65.3, 58.7};
        // The relay likewise: "1:02,30" is 60 + 2,3 = 62,3 s, and "51," is 51,0 s.
        QTest::newRow("relay as seconds")
            << "4x100m" << true << int(Qt::Key_Return) << QStringList{"42,50", "1:02,30", "51,"}
            << QList<double>{42.5, 62.3, 51.0};
        // Stopwatch readings with hundredths under hand timing: the mask is full at the tenths,
        // and the last digit must not become the next participant's time.
        const QStringList stopwatch{"8,45", "9,12", "", "8,4"};
        const QList<double> stopwatchValues{8.4, 9.1, -1, 8.4};
        for (const auto &k : keys)
            QTest::addRow("50m hand with hundredths, %s", k.name)
                << "50m" << false << k.key << stopwatch << stopwatchValues;
        QTest::newRow("400m as seconds, hand")
            << "400m" << false << int(Qt::Key_Return) << QStringList{"49,00", "0:52,10", "58,7"}
            << QList<double>{49.0, 52.1, 58.7};
        QTest::newRow("relay as seconds, hand")
            << "4x100m" << false << int(Qt::Key_Return) << QStringList{"42,50", "1:02,30"}
            << QList<double>{42.5, 62.3};
    }
    // Types each entry key by key into the window, then the row's ending key, and records the
    // current row after each one. The cursor must be one row further down after every entry,
    // complete or not, and every participant must hold exactly the value meant for them.
    void typingASquadMovesOneRowPerEntry()
    {
        QFETCH(QString, code);
        QFETCH(bool, electronic);
        QFETCH(int, key);
        QFETCH(QStringList, entries);
        QFETCH(QList<double>, expected);
        // The timing mode is set before the window is built, since the value masks depend on it.
        Competition->EMessung = electronic;
        // For n entries, n + 1 participants, so row n is the one the last entry moves to.
        QVector<int> numbers;
        // One participant more than entries, so that the last entry has a row to move to.
        for (int i = 0; i <= entries.size(); ++i)
            numbers << add(QStringLiteral("T%1").arg(i), QStringLiteral("M"), 14, {code},
                           QStringLiteral("M14"));
        ResultTableDiscipline = code;
        TfrmLeistungenListe f;
        QList<int> rows;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
            // Keys go to the window handle with a 40 ms delay, as a user's keys would reach the
            // active window, not one chosen widget.
            QWindow *window = w->windowHandle();
            for (const QString &entry : entries) {
                for (const QChar c : entry)
                    QTest::keyClick(window, c.toLatin1(), Qt::NoModifier, 40);
                QTest::keyClick(window, Qt::Key(key), Qt::NoModifier, 40);
                // Waits for the row change caused by the ending key before the current row is
                // read.
                QTest::qWait(40);
                rows << f.grid()->currentRow();
            }
            w->close();
        });
        // The test fails if Qt prints any warning matching "commitData".
        QTest::failOnWarning(QRegularExpression(QStringLiteral("commitData")));
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        // Entry i, counting from 0, ends on row i + 1, so the recorded rows must be 1 to n.
        QList<int> oneRowEach;
        for (int i = 1; i <= entries.size(); ++i)
            oneRowEach << i;
        QCOMPARE(rows, oneRowEach);
        // The result column is built from the code, for example D50m_W for "50m".
        const QString column = QStringLiteral("D") + code + QStringLiteral("_W");
        // Only disciplines whose Messart is "T" are stored as times. They are compared in
        // milliseconds: 8,42 s gives round(8420.0) = 8420.
        const bool time = DisciplineCatalog->GetMessart(code) == QLatin1String("T");
        for (int i = 0; i <= entries.size(); ++i) {
            const QVariant v = stored(numbers[i], column);
            // value(i, -1) gives -1 for the extra last participant, so that row, too, must stay
            // empty.
            const double want = expected.value(i, -1);
            if (want < 0) {
                // An empty row may hold NULL or 0.
                QVERIFY2(v.isNull() || v.toDouble() == 0,
                         qPrintable(QStringLiteral("row %1").arg(i)));
                continue;
            }
            if (time)
                QCOMPARE(msOf(v.toDouble()), std::round(want * 1000));
            else
                QCOMPARE(v.toDouble(), want);
        }
    }

    // Results typed into every kind of mask and ended every way are stored as typed on their own
    // participant; the next one stays empty.
    void typedResultsAreStoredAsTyped_data() { testsupport::typedResultRows(); }
    // The rows come from testsupport::typedResultRows. typeIntoWindow reports whether the window
    // was closed by the way the entry ended, and that must match EntryEnd::Close. Only the first
    // participant may hold a value.
    void typedResultsAreStoredAsTyped()
    {
        QFETCH(QString, code);
        QFETCH(bool, electronic);
        QFETCH(QString, keys);
        QFETCH(int, end);
        QFETCH(double, stored);
        Competition->EMessung = electronic;
        const int first =
            add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {code}, QStringLiteral("M14"));
        const int second =
            add(QStringLiteral("Bernd"), QStringLiteral("M"), 14, {code}, QStringLiteral("M14"));
        ResultTableDiscipline = code;
        TfrmLeistungenListe f;
        const bool closedByTheEnd = testsupport::typeIntoWindow(
            QStringLiteral("frmLeistungenListe"), [&] { QVERIFY(f.execute()); }, keys,
            testsupport::EntryEnd(end));
        QVERIFY(testsupport::ModalDriver::allDone());
        QCOMPARE(closedByTheEnd, testsupport::EntryEnd(end) == testsupport::EntryEnd::Close);
        QCOMPARE(testsupport::storedResult(first, code), stored);
        QCOMPARE(testsupport::storedResult(second, code), -1.0);
    }

    // As the results were met: "4.30,00" in the 1500 m, "9" and Return in the sprint, "2" in the
    // ball throw and the window closed.
    void runSprintAndThrowTypedAsTheyWereMet()
    {
        const QStringList codes{QStringLiteral("50m"), QStringLiteral("1500m"),
                                QStringLiteral("Ball80")};
        const int first =
            add(QStringLiteral("Adam"), QStringLiteral("M"), 14, codes, QStringLiteral("M14"));
        const int second =
            add(QStringLiteral("Bernd"), QStringLiteral("M"), 14, codes, QStringLiteral("M14"));
        const struct {
            const char *code;
            const char *keys;
            testsupport::EntryEnd end;
        } typed[] = {{"1500m", "4.30,00", testsupport::EntryEnd::Return},
                     {"50m", "9", testsupport::EntryEnd::Return},
                     {"Ball80", "2", testsupport::EntryEnd::Close}};
        for (const auto &t : typed) {
            // The remembered discipline decides which list each new window opens on.
            ResultTableDiscipline = QString::fromUtf8(t.code);
            TfrmLeistungenListe f;
            testsupport::ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
                const QString picture =
                    QStringLiteral("leistungenliste_") + QString::fromUtf8(t.code);
                testsupport::typeKeys(w, QString::fromUtf8(t.keys));
                testsupport::screenshot(w, picture + QStringLiteral("_getippt"));
                testsupport::endEntry(w, t.end);
                // After Close the window is already gone. Only a window that is still open gets
                // the second picture and is closed by the test.
                if (w->isVisible()) {
                    testsupport::screenshot(w, picture + QStringLiteral("_beendet"));
                    w->close();
                }
            });
            QVERIFY(f.execute());
            QVERIFY(testsupport::ModalDriver::allDone());
        }
        QCOMPARE(testsupport::storedResult(first, QStringLiteral("1500m")), 270.0);
        QCOMPARE(testsupport::storedResult(first, QStringLiteral("50m")), 9.0);
        QCOMPARE(testsupport::storedResult(first, QStringLiteral("Ball80")), 2.0);
        for (const QString &code : codes)
            QCOMPARE(testsupport::storedResult(second, code), -1.0);
        // The 1500 m and 50 m results must earn points, and pointsMatchStoredResults checks all
        // three codes against their stored values.
        QVERIFY(stored(first, QStringLiteral("D1500m_P")).toInt() > 0);
        QVERIFY(stored(first, QStringLiteral("D50m_P")).toInt() > 0);
        QVERIFY(testsupport::pointsMatchStoredResults(first, codes));
    }

    // Keys typed on after a full box, or past the last row, never put a value on a pupil they
    // were not typed for: each pupil ends with the value meant, or with nothing, and then the
    // keys that went nowhere are said by a beep and a marked cell. Where the keys cannot tell
    // whose a digit typed right after a full box is ("3,456" then "24" are the keys of "3,45"
    // then "624"), the value is kept as read and its cell is marked as doubtful, with a beep,
    // when the full box was typed with a separator and the new entry without one; whoever types
    // digits alone throughout, or separators throughout, meets no mark.
    void surplusKeysLandOnNoOtherPupil_data()
    {
        // Each row gives a discipline, the number of pupils, the keys as one string with "\n" for
        // Return, the value expected per pupil, and the rows whose cell ends marked as refused or
        // as doubtful.
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("pupils");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<double>>("expected"); // -1: nothing stored
        QTest::addColumn<QList<int>>("marked");      // rows whose cell is marked: keys refused
        QTest::addColumn<QList<int>>("doubted");     // rows whose cell is marked: whose keys?
        // "11,4512,3": "11,4" fills the hand-timed mask, the 5 is dropped, and "12,3" goes to the
        // second pupil.
        QTest::newRow("stopwatch hundredth, then the next time")
            << "100m" << 3 << "11,4512,3\n"
            << QList<double>{11.4, 12.3, -1} << QList<int>{} << QList<int>{};
        QTest::newRow("third decimal, then the next jump")
            << "Weit" << 3 << "3,4563,12\n"
            << QList<double>{3.45, 3.12, -1} << QList<int>{} << QList<int>{};
        // Two pupils: 12 and 13 are stored. The further keys typed past the last row are refused
        // and mark row 1.
        QTest::newRow("last row, Down, then another time")
            << "100m" << 2 << "12\n13\u219312,4\n"
            << QList<double>{12.0, 13.0} << QList<int>{1} << QList<int>{};
        // After "3,45", the 6 starts a new entry typed without a separator. "624" reads as 6,24
        // and is marked as doubtful.
        QTest::newRow("third decimal, then digits alone")
            << "Weit" << 3 << "3,45624\n"
            << QList<double>{3.45, 6.24, -1} << QList<int>{} << QList<int>{1};
        QTest::newRow("third decimal, then digits alone, then the next jump")
            << "Weit" << 3 << "3,456245,12\n"
            << QList<double>{3.45, 6.24, 5.12} << QList<int>{} << QList<int>{1};
        // After "3,45", the lone 6 then Return stores 6,0 on the second pupil, marked as doubtful.
        QTest::newRow("third decimal, then Return")
            << "Weit" << 3 << "3,456\n"
            << QList<double>{3.45, 6.0, -1} << QList<int>{} << QList<int>{1};
        // "11,4" fills the mask, and "5123" reads as 51,2 for the next pupil, marked as doubtful.
        QTest::newRow("stopwatch hundredth, then digits alone")
            << "100m" << 3 << "11,45123\n"
            << QList<double>{11.4, 51.2, -1} << QList<int>{} << QList<int>{1};
        // Digits alone for every entry: 345, 624 and 512 give 3,45, 6,24 and 5,12, with no mark.
        QTest::newRow("digits alone throughout")
            << "Weit" << 3 << "345624512\n"
            << QList<double>{3.45, 6.24, 5.12} << QList<int>{} << QList<int>{};
        QTest::newRow("digits alone throughout, stopwatch")
            << "100m" << 3 << "114123\n"
            << QList<double>{11.4, 12.3, -1} << QList<int>{} << QList<int>{};
        QTest::newRow("separators throughout")
            << "Weit" << 3 << "3,456,245,12\n"
            << QList<double>{3.45, 6.24, 5.12} << QList<int>{} << QList<int>{};
    }
    // Types the whole key string in one go, closes the window, then checks every pupil's stored
    // value and the refused and doubtful marks on its cell. A beep is expected exactly when some
    // cell is marked. The test fails on any task dialog.
    void surplusKeysLandOnNoOtherPupil()
    {
        QFETCH(QString, code);
        QFETCH(int, pupils);
        QFETCH(QString, keys);
        QFETCH(QList<double>, expected);
        QFETCH(QList<int>, marked);
        QFETCH(QList<int>, doubted);
        // Hand timing for all rows, so the sprint masks end at the tenths.
        Competition->EMessung = false;
        QVector<int> numbers;
        for (int i = 0; i < pupils; ++i)
            numbers << add(QStringLiteral("T%1").arg(i), QStringLiteral("M"), 14, {code},
                           QStringLiteral("M14"));
        ResultTableDiscipline = code;
        TfrmLeistungenListe f;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
            testsupport::typeKeys(w, keys);
            // The picture name is built from the data row's tag.
            testsupport::screenshot(w, QStringLiteral("leistungenliste_ueberzaehlig_")
                                           + testsupport::pictureName(QTest::currentDataTag()));
            w->close();
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        for (int i = 0; i < pupils; ++i) {
            const QTableWidgetItem *value = f.grid()->item(i, TfrmLeistungenListe::ColValue);
            QCOMPARE(testsupport::storedResult(numbers[i], code), expected[i]);
            QCOMPARE(value->data(ResultDelegate::RefusedRole).toBool(), marked.contains(i));
            QCOMPARE(value->data(ResultDelegate::DoubtRole).toBool(), doubted.contains(i));
        }
        QCOMPARE(ui->callsOf(QStringLiteral("beep")).isEmpty(),
                 marked.isEmpty() && doubted.isEmpty());
        QVERIFY(ui->callsOf(QStringLiteral("task")).isEmpty());
    }

    // A typed result nobody can have made is asked about once, before it is stored or the row is
    // left, naming the value, the discipline and the pupil. Another reading of the same keys that
    // lies in range is offered first and is the default; "Wie eingegeben übernehmen" stores what
    // the mask read; "Korrigieren" goes back into the cell with the keys as typed.
    void implausibleResultsAreAskedAbout_data() { testsupport::implausibleResultRows(); }
    // Takes the current data row from testsupport::implausibleRow. One question must name the
    // discipline, "Adam, Vorname", the value as read and the value offered. The answer queued by
    // scriptAnswer decides what is stored. With "Korrigieren", the editor on row 0 must hold the
    // keys as typed.
    void implausibleResultsAreAskedAbout()
    {
        const testsupport::ImplausibleRow r = testsupport::implausibleRow();
        Competition->EMessung = r.electronic;
        // Builds the class from the row's age, for example "M14" for age 14.
        const QString group = QStringLiteral("M%1").arg(r.age);
        const int first = add(QStringLiteral("Adam"), QStringLiteral("M"), r.age, {r.code}, group);
        const int second =
            add(QStringLiteral("Bernd"), QStringLiteral("M"), r.age, {r.code}, group);
        ResultTableDiscipline = r.code;
        // The answer is queued before the window opens, since the question comes up while the keys
        // are typed.
        testsupport::scriptAnswer(*ui, r);
        TfrmLeistungenListe f;
        testsupport::CorrectedEntry back;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
            back = testsupport::typeOrCorrect(w, f.grid(), r.keys, r.correction);
            w->close();
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        const QString mismatch = testsupport::questionMismatch(
            ui->callsOf(QStringLiteral("task")), DisciplineCatalog->GetBezeichnung(r.code),
            QStringLiteral("Adam, Vorname"), r.asRead, r.offered);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // Only rows with a correction go back into the cell; for the others back is not checked.
        if (!r.correction.isEmpty()) {
            QCOMPARE(back.row, 0);
            QCOMPARE(back.editorText, r.typedText);
        }
        QCOMPARE(testsupport::storedResult(first, r.code), r.stored);
        // The second participant must stay empty whatever the answer.
        QCOMPARE(testsupport::storedResult(second, r.code), -1.0);
    }

    // Every way of leaving a cell that holds a typed value nobody can have made asks first, while
    // the cell is still the current one. "Korrigieren" stays in the cell, with the keys as typed
    // in its editor; the other two answers go on to where the user was going. "98" for the
    // second pupil in a hand-timed 100 m reads 98,0 s; 9,8 s is offered.
    void leavingAnImplausibleValueAsksFirst_data()
    {
        // Each entry gives a row name, the user action and the cell expected afterwards as
        // "row/column", or "closed". The last argument, "1/4", is the cell where the question must
        // be asked. From "1/4", Down goes to "2/4", Up to "0/4", Tab to "1/5" and Shift+Tab to
        // "1/3".
        testsupport::leavingRows(
            {
                {"Return", "Return", "2/4"},
                {"Down", "Down", "2/4"},
                {"Up", "Up", "0/4"},
                {"Tab", "Tab", "1/5"},
                {"Shift+Tab", "Shift+Tab", "1/3"},
                {"Page Down", "Page Down", "2/4"},
                {"Page Up", "Page Up", "0/4"},
                {"a click on the next pupil", "click 2/4", "2/4"},
                {"a click on the name of another pupil", "click 0/1", "0/1"},
                {"Speichern", "click btnSpeichern", "0/4"},
                {"closing the window", "click btnSchliessen", "closed"},
            },
            "1/4");
    }
    // The question must be asked once, at "1/4", before the cell is left in any of these ways. The
    // cell reached afterwards must match the row. With "Korrigieren" the editor keeps "98,_" and
    // has the focus. Only the second sprinter may hold a value, the one the answer chose.
    void leavingAnImplausibleValueAsksFirst()
    {
        QFETCH(QString, leave);
        QFETCH(int, answer);
        QFETCH(QString, after);
        QFETCH(double, stored);
        const QVector<int> numbers = sprinters();
        const testsupport::Answer given = testsupport::Answer(answer);
        // The default answer needs nothing queued. The others are queued before the window opens.
        if (given != testsupport::Answer::Default)
            ui->answer(testsupport::scriptedAnswer(given, true));
        TfrmLeistungenListe f;
        testsupport::LeftCell met;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
            met = testsupport::leaveImplausibleSprint(
                *ui, w, f.grid(), leave, given == testsupport::Answer::Correct,
                [&f, w] { return testsupport::currentCell(w, f.grid()); });
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        QCOMPARE(met.askedAt, QStringList{QStringLiteral("1/4")});
        QCOMPARE(met.after, after);
        if (given == testsupport::Answer::Correct) {
            QCOMPARE(met.editorText, QStringLiteral("98,_"));
            QVERIFY(met.editorFocused);
        }
        QCOMPARE(testsupport::storedResult(numbers[0], QStringLiteral("100m")), -1.0);
        QCOMPARE(testsupport::storedResult(numbers[1], QStringLiteral("100m")), stored);
        QCOMPARE(testsupport::storedResult(numbers[2], QStringLiteral("100m")), -1.0);
    }

    // As the user sees it: "98" for the second pupil in a hand-timed 100 m, then a click on the
    // third pupil's cell. The real question shows while the second pupil's cell is still the
    // current one (a picture of the screen); Return takes the offered 9,8 s and the click goes on
    // to the third pupil.
    void questionComesBeforeAClickLeavesTheRow()
    {
        // Drops the scripted UI so the real question dialog comes up and is answered by the key
        // press.
        ui.reset();
        const QVector<int> numbers = sprinters();
        testsupport::ClickedAway met;
        TfrmLeistungenListe f;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
            testsupport::clickAwayFromImplausibleSprint(w, f.grid(), TfrmLeistungenListe::ColValue,
                                                        QStringLiteral("leistungenliste"), met);
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        // One question, asked while "1/4" was current. The click then lands on "2/4", and the
        // offered 9,8 s is stored on the second sprinter.
        QCOMPARE(met.asked, 1);
        QCOMPARE(met.whileAsked, QStringLiteral("1/4"));
        QCOMPARE(met.afterwards, QStringLiteral("2/4"));
        QCOMPARE(testsupport::storedResult(numbers[0], QStringLiteral("100m")), -1.0);
        QCOMPARE(testsupport::storedResult(numbers[1], QStringLiteral("100m")), 9.8);
        QCOMPARE(testsupport::storedResult(numbers[2], QStringLiteral("100m")), -1.0);
    }

    // A typed value is asked about once per typing. After "Wie eingegeben übernehmen" it is not
    // asked about again when its row is passed over by keys or clicks, its editor opened and
    // left without a key, the list saved and listed again, or the window closed. After
    // "Korrigieren" the same keys ended again are asked about again: the user chose to correct
    // them. "98" for the second pupil in a hand-timed 100 m each time.
    void aTypedValueIsAskedAboutOncePerTyping_data()
    {
        // The data rows come from testsupport::askedOnceRows, with one added row that answers with
        // Return, saves and then moves Down twice.
        testsupport::askedOnceRows(TfrmLeistungenListe::ColValue, "saved and listed again",
                                   QStringLiteral("Return; click btnSpeichern; Down; Down"));
    }
    // The answers for all the questions expected are queued at the start. pendingAnswers must then
    // be 0: no question fewer was asked than expected, and the count of task calls shows none more
    // was. In every row the second sprinter ends with the 98,0 s read from the keys.
    void aTypedValueIsAskedAboutOncePerTyping()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QString, steps);
        QFETCH(int, questions);
        const QVector<int> numbers = sprinters();
        for (const int a : answers)
            ui->answer(testsupport::scriptedAnswer(testsupport::Answer(a), true));
        TfrmLeistungenListe f;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
            // Types the implausible "98" on the second sprinter, then runs the row's steps.
            // closeAll closes whatever is still open.
            testsupport::typeKeys(w, testsupport::implausibleSprintKeys());
            testsupport::userSteps(w, f.grid(), steps);
            testsupport::closeAll(w);
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        QCOMPARE(ui->callsOf(QStringLiteral("task")).size(), questions);
        QCOMPARE(ui->pendingAnswers(), 0);
        QCOMPARE(testsupport::storedResult(numbers[0], QStringLiteral("100m")), -1.0);
        QCOMPARE(testsupport::storedResult(numbers[1], QStringLiteral("100m")), 98.0);
        QCOMPARE(testsupport::storedResult(numbers[2], QStringLiteral("100m")), -1.0);
    }

    // As a user types from the sheet, one discipline at a time, hand timing: "925" in the shot,
    // "11,45" then "12,3" in the sprint, "42.5" in the 4x100 m and "98" in the 50 m. The
    // questions are the real dialog, answered by Return; pictures of the screen with each
    // question and of the list afterwards.
    void resultsTypedAsAUserTypesThem()
    {
        // Four disciplines, one window each, under hand timing and with the real dialog. "925" in
        // the shot gives 9,25 m without a question. "11,4512,3" gives 11,4 and 12,3. "42.5" in the
        // relay is asked about once and gives 42,5 s. "98" in the 50 m is asked about once, and
        // Return takes the offered 9,8 s.
        Competition->EMessung = false;
        ui.reset();
        const struct {
            const char *code;
            const char *keys;
            QList<double> stored;
            int questions;
        } runs[] = {
            {"Kugel", "925\n", {9.25, -1}, 0},
            {"100m", "11,4512,3\n", {11.4, 12.3, -1}, 0},
            {"4x100m", "42.5\n", {42.5, -1}, 1},
            {"50m", "98\n", {9.8, -1}, 1},
        };
        for (const auto &run : runs) {
            const QString code = QString::fromUtf8(run.code);
            QVector<int> numbers;
            // Each run adds one participant per expected value. The last one expects -1 and must
            // stay empty.
            for (int i = 0; i < run.stored.size(); ++i)
                numbers << add(QStringLiteral("%1 %2").arg(code).arg(i + 1), QStringLiteral("M"),
                               14, {code}, QStringLiteral("M14"));
            ResultTableDiscipline = code;
            int asked = 0;
            TfrmLeistungenListe f;
            testsupport::ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
                // The Return for the question is set up before typing starts, since the question
                // appears in the middle of the keys.
                if (run.questions > 0)
                    testsupport::answerNextQuestionByReturn(
                        asked, QStringLiteral("leistungenliste_frage_") + code);
                testsupport::typeKeys(w, QString::fromUtf8(run.keys));
                testsupport::screenshot(w, QStringLiteral("leistungenliste_lauf_") + code);
                w->close();
            });
            QVERIFY(f.execute());
            QVERIFY(testsupport::ModalDriver::allDone());
            QCOMPARE(asked, run.questions);
            for (int i = 0; i < numbers.size(); ++i)
                QCOMPARE(testsupport::storedResult(numbers[i], code), run.stored[i]);
            // The points of the first participant must match the value just stored.
            QVERIFY(testsupport::pointsMatchStoredResults(numbers.first(), {code}));
        }
    }

    // On the last row the filled mask has nowhere to go: the digit after it must not start the
    // row anew over the time just typed.
    void lastRowKeepsItsTimeAfterASurplusDigit()
    {
        // One relay team, so the only row is also the last. Under hand timing "42,5" fills the
        // mask and the surplus 0 has no next row. The stored time must still be 42,5 s, 42500 ms.
        Competition->EMessung = false;
        const int relay = add(QStringLiteral("Staffel"), QStringLiteral("M"), 14, {"4x100m"},
                              QStringLiteral("M14"));
        ResultTableDiscipline = QStringLiteral("4x100m");
        TfrmLeistungenListe f;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
            QWindow *window = w->windowHandle();
            // Iterates over the characters of "42,50". The trailing zero byte of the string
            // literal is not part of the QByteArray's size.
            for (const char c : QByteArray("42,50"))
                QTest::keyClick(window, c, Qt::NoModifier, 40);
            QTest::keyClick(window, Qt::Key_Return, Qt::NoModifier, 40);
            QTest::qWait(40);
            w->close();
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        QCOMPARE(msOf(stored(relay, QStringLiteral("D4x100m_W")).toDouble()), 42500.0);
    }

    // In read-only mode the grid is disabled, the save button hidden and the title marked.
    // SaveList still reports success, but nothing is written.
    void readOnlySavesNothing()
    {
        const int a =
            add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        Prog->ReadOnly = true;
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("Weit")));
        QVERIFY(!f->grid()->isEnabled());
        QVERIFY(!f->findChild<QPushButton *>(QStringLiteral("btnSpeichern"))->isVisible());
        QCOMPARE(f->windowTitle(), QStringLiteral(" Leistungen  (schreibgeschützt)"));
        QVERIFY(f->SaveList());
        // ReadOnly is switched back before the table is read, and init resets it once more for the
        // next case.
        Prog->ReadOnly = false;
        QVERIFY(stored(a, QStringLiteral("DWeit_W")).isNull());
    }

    // The print button saves what was typed first, then shows the entered values of the shown
    // selection on the single-discipline sheet, absent participants included, in the preview.
    void printShowsTheSheetOfTheSelection()
    {
        // Adam is present, Carl absent, and Emma in W12, so she is outside the M14 selection. The
        // typed 5,00 m must be saved by the print button before the preview opens.
        const int a =
            add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        add(QStringLiteral("Carl"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"), true);
        add(QStringLiteral("Emma"), QStringLiteral("W"), 12, {"Weit"}, QStringLiteral("W12"));
        std::unique_ptr<TfrmLeistungenListe> f(
            openWith(QStringLiteral("Weit"), QStringLiteral("M14")));
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungenListe::ColValue,
                                  QStringLiteral("500"), false);
        QStringList texts;
        QString status;
        report::Preview::ZoomMode zoom = report::Preview::ZoomMode::Factor;
        // The preview is modal. The lambda reads the prepared first page, the zoom mode and the
        // form label, then rejects the preview.
        testsupport::ModalDriver::when(QStringLiteral("frmPreviewFR"), [&](QWidget *w) {
            auto *preview = static_cast<TfrmPreviewFR *>(w);
            for (const report::PreparedItem &item :
                 preview->frxPreview1->report().pages.front().items)
                texts << item.text;
            zoom = preview->frxPreview1->zoomMode();
            status = preview->pnFormular->text();
            preview->reject();
        });
        QPushButton *print = f->findChild<QPushButton *>(QStringLiteral("btnDrucken"));
        QVERIFY(print->isVisible() && print->isEnabled());
        // The click returns only after the modal preview has been rejected, so the values captured
        // in the lambda are set by then.
        print->click();
        QVERIFY(testsupport::ModalDriver::allDone());
        QCOMPARE(stored(a, QStringLiteral("DWeit_W")).toDouble(), 5.0);
        QVERIFY2(texts.contains(QStringLiteral("Leistungen - Weitsprung [M14]")),
                 qPrintable(texts.join('|')));
        QVERIFY(texts.contains(QStringLiteral("5,00  m")));
        // The absent participant appears with the birth year in brackets, while Emma from W12 does
        // not appear at all.
        QVERIFY(texts.contains(QStringLiteral("Carl, Vorname  (2010)")));
        QVERIFY(!texts.join('|').contains(QStringLiteral("Emma")));
        QCOMPARE(zoom, report::Preview::ZoomMode::WholePage);
        QCOMPARE(status, QStringLiteral("Formular:  Leistungen Einzeldisziplin"));
        // After printing, the print query is closed and both report windows are gone: their global
        // pointers are null again.
        QVERIFY(!dmData->Qy->Active());
        QVERIFY(!frmQRErgebnislisteDZ && !frmPreviewFR);
    }

    // A selection that cannot be read is said as such and prints nothing, never an empty sheet.
    void printSelectionFailureIsReported()
    {
        // Adam is listed, but printing fails. An error task dialog is expected and no preview may
        // open.
        add(QStringLiteral("Adam"), QStringLiteral("M"), 14, {"Weit"}, QStringLiteral("M14"));
        // The participant table as an older competition left it: without the relay members'
        // names, which only the print reads.
        QStringList columns;
        // Copies every column except the two that only the print reads.
        for (const QString &c : dmData->tbDaten->FieldNames())
            if (c != QLatin1String("N4Name") && c != QLatin1String("NameVorname"))
                columns << QLatin1Char('"') + c + QLatin1Char('"');
        // The copy lives in the temp schema, which SQLite searches before main, so the unqualified
        // name wettkampfdaten now reaches the reduced table.
        dmData->DataBase.exec(
            QStringLiteral("CREATE TEMP TABLE wettkampfdaten AS SELECT %1 FROM main.wettkampfdaten")
                .arg(columns.join(QLatin1Char(','))));
        std::unique_ptr<TfrmLeistungenListe> f(openWith(QStringLiteral("Weit")));
        QCOMPARE(listedNames(f->grid()), QStringList({"Adam"}));
        bool previewShown = false;
        // If a preview did open modally, this timer notes it and closes it, so the test cannot
        // hang on it.
        QTimer::singleShot(0, [&] {
            if (QWidget *w = QApplication::activeModalWidget();
                w && w->objectName() == QLatin1String("frmPreviewFR")) {
                previewShown = true;
                w->close();
            }
        });
        ui->clear();
        f->findChild<QPushButton *>(QStringLiteral("btnDrucken"))->click();
        // Lets the pending timer run before previewShown is checked.
        QCoreApplication::processEvents();
        QVERIFY(!previewShown);
        const testsupport::UiCall *task = ui->last(QStringLiteral("task"));
        QVERIFY(task);
        QCOMPARE(task->instruction, QStringLiteral("Fehler bei Auswahl der Druckdaten"));
        // The failed print leaves the query closed.
        QVERIFY(!dmData->Qy->Active());
        // With the temp table dropped, the name wettkampfdaten reaches the main table again.
        dmData->DataBase.exec(QStringLiteral("DROP TABLE temp.wettkampfdaten"));
    }

    // Only runs when the screenshot directory is set. It builds the sample competition and takes a
    // picture of its Weit list at 760 × 600.
    void sampleCompetitionScreenshot()
    {
        if (qEnvironmentVariableIsEmpty("PISTO_SCREENSHOT_DIR"))
            QSKIP("screenshots only on request");
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(fx->open(QStringLiteral("Musterdaten")));
        std::unique_ptr<TfrmLeistungenListe> f(new TfrmLeistungenListe);
        f->prepare();
        f->resize(760, 600);
        f->show();
        f->disciplineBox()->setCurrentIndex(f->disciplineBox()->findText(QStringLiteral("Weit")));
        testsupport::screenshot(f.get(), QStringLiteral("leistungenliste_musterdaten"));
    }
};

// Expands to the test program's entry point for this class.
PISTO_TEST_MAIN(TestLeistungenListe)
#include "test_leistungenliste.moc"
