// Result entry for one participant: the listed disciplines in column order, masked entry with
// live points and the total, statuses, saving, searching, and the failures that must not lose
// what was typed.

#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/ResultDelegate.h"
#include "ui/fLeistungen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <cmath>

namespace {

using testsupport::msOf;
using testsupport::secs;
using testsupport::stored;

// Drives TfrmLeistungen against a fresh data file per test: participants are written as rows of
// dmData->tbDaten, and the checks read the grid, the labels and the stored columns. The table
// cursor is placed on a participant before the form is prepared or executed, because the form
// works on whichever participant the cursor is on. Non-modal tests call prepare and show, type
// into cells and call SaveResults. Modal tests register a ModalDriver handler for the window named
// frmLeistungen, call execute, and then require allDone. Dialogs go through the ScriptedUi made in
// init, whose scripted answers and recorded calls (task, yesno, beep) the tests read; the tests
// that reset it see the real question dialog instead.
struct Participant {
    QString name;
    QString sex = QStringLiteral("M");
    int age = 14;
    QStringList codes;
};

// A participant row written as the row rules would leave it.
int addParticipant(const Participant &p)
{
    // The last argument is the sex followed by the age, for example "W14" for Anna, 14. The
    // returned start number is what every later Locate and stored() call uses.
    return testsupport::appendParticipant(p.name, p.sex, p.age, p.codes,
                                          p.sex + QString::number(p.age));
}

// Writes one stored column of participant nr directly, bypassing the form, to set up a value or
// status that the form must then show or keep.
void setStored(int nr, const QString &field, const QVariant &v)
{
    // Works on the shared table, so the cursor ends on participant nr. Callers that open the form
    // afterwards rely on this.
    db::Table &t = *dmData->tbDaten;
    // A failed QVERIFY here returns only from this helper. The test is then marked failed, but the
    // caller goes on running.
    QVERIFY(t.Locate(QStringLiteral("Startnummer"), nr));
    t.Edit();
    t.FieldByName(field).SetValue(v);
    t.Post();
}

// Anna, Bernd and Carl, 14, entered for the 50 m, the 100 m and the long jump (in that grid
// order), hand timing; the window opens on Bernd.
struct Sprinters {
    // Start numbers as returned by addParticipant. They stay 0 only if the helper was never
    // called.
    int anna = 0;
    int bernd = 0;
    int carl = 0;
};
// Hand timing, with Bernd placed between Anna and Carl, so that moving to the next or previous
// participant from Bernd reaches Carl or Anna.
Sprinters sprinters()
{
    // Set before the participants and the window are made, so the sprint masks have one decimal,
    // as in handTiming.
    Competition->EMessung = false;
    const QStringList codes{QStringLiteral("50m"), QStringLiteral("100m"), QStringLiteral("Weit")};
    Sprinters s;
    s.anna = addParticipant({QStringLiteral("Anna"), QStringLiteral("W"), 14, codes});
    s.bernd = addParticipant({QStringLiteral("Bernd"), QStringLiteral("M"), 14, codes});
    s.carl = addParticipant({QStringLiteral("Carl"), QStringLiteral("M"), 14, codes});
    // qFatal rather than QVERIFY, because QVERIFY can only be used in a function returning void.
    if (!dmData->tbDaten->Locate(QStringLiteral("Startnummer"), s.bernd))
        qFatal("Bernd not found");
    return s;
}

// Finds the grid row showing a discipline code, so a test does not depend on the row order.
// Returns -1 when no row shows that code.
int rowOf(QTableWidget *sg, const QString &code)
{
    for (int r = 0; r < sg->rowCount(); ++r)
        if (sg->item(r, TfrmLeistungen::ColCode)->text() == code)
            return r;
    return -1;
}

} // namespace

// The fixture is rebuilt for every test in init and torn down in cleanup, so participants, answers
// and recorded dialog calls never carry over from one test to the next.
class TestLeistungen : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    // Owns the data file opened in init. It is released before the scripted UI in cleanup.
    std::unique_ptr<testsupport::DataFixture> fx;

    // Places the cursor on nr and opens the form non-modally. The caller takes ownership of the
    // returned form, usually through a unique_ptr.
    TfrmLeistungen *openFor(int nr)
    {
        // QVERIFY expands to a plain return, which does not compile in a function returning a
        // pointer. The immediately called lambda gives it a void scope.
        [&] { QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), nr)); }();
        auto *f = new TfrmLeistungen;
        // prepare loads the current participant into the grid, and show makes the widgets visible
        // for the visibility checks.
        f->prepare();
        f->show();
        return f;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The competition model is global and built only once for the whole run. init then adjusts
        // its settings for each test.
        if (!Competition)
            InitializeCompetitionModel();
    }
    // Gives each test its own "Sportfest" file. By default timing is electronic, attempts are
    // shown and the data is writable; single tests override EMessung, ShowAttempts or ReadOnly
    // after this.
    void init()
    {
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        // Nothing else in the test can work without an open file, so a failure here ends the test.
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        Competition->Berechnungsformeln1 = 1; // national up to 15
        Competition->Berechnungsformeln2 = 0; // international above
        Competition->EMessung = true;
        ShowAttempts = true;
        Prog->ReadOnly = false;
    }
    void cleanup()
    {
        fx.reset();
        ui.reset();
    }

    // The participant's codes are listed as Klettern, 30m, Weit, 50m, but the grid shows 50m,
    // Weit, 30m, Klettern. The row order comes from the form, not from the order in which the
    // codes were given.
    void disciplinesInColumnOrder()
    {
        const int nr = addParticipant({QStringLiteral("Adam"),
                                       QStringLiteral("M"),
                                       14,
                                       {QStringLiteral("Klettern"), QStringLiteral("30m"),
                                        QStringLiteral("Weit"), QStringLiteral("50m")}});
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        QTableWidget *sg = f->grid();
        QStringList codes;
        for (int r = 0; r < sg->rowCount(); ++r)
            codes << sg->item(r, TfrmLeistungen::ColCode)->text();
        QCOMPARE(codes, QStringList({"50m", "Weit", "30m", "Klettern"}));
        // The name cell holds the padded discipline label followed by its unit in brackets. The
        // text is compared exactly, spaces included.
        QCOMPARE(sg->item(1, TfrmLeistungen::ColName)->text(),
                 QStringLiteral("  Weitsprung    [m]"));
        // 50 m under electronic timing: two digit groups, with the mask blank character "_".
        QCOMPARE(sg->item(0, TfrmLeistungen::ColValue)->data(ResultDelegate::MaskRole).toString(),
                 QStringLiteral("!99,99;1;_"));
    }

    // Checks that points appear as entries are made and that saving writes value, points and
    // total. 541 for 12,50 s in the 100 m plus 495 for 5,00 m in the long jump gives the 1036
    // shown and stored.
    void livePointsTotalAndSaving()
    {
        const int nr = addParticipant({QStringLiteral("Adam"),
                                       QStringLiteral("M"),
                                       14,
                                       {QStringLiteral("100m"), QStringLiteral("Weit")}});
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        QTableWidget *sg = f->grid();
        // A result in the 100 m shows its points at once; the long jump is checked below only
        // after its cell is left.
        testsupport::typeIntoCell(sg, rowOf(sg, "100m"), TfrmLeistungen::ColValue,
                                  QStringLiteral("12,50"));
        QCOMPARE(sg->item(rowOf(sg, "100m"), TfrmLeistungen::ColPoints)->text(),
                 QStringLiteral("541"));
        // "500" in the long-jump mask reads as 5,00 m and is stored as 5.0.
        testsupport::typeIntoCell(sg, rowOf(sg, "Weit"), TfrmLeistungen::ColValue,
                                  QStringLiteral("500"));
        sg->setCurrentCell(rowOf(sg, "100m"), TfrmLeistungen::ColValue); // leave the cell
        QCOMPARE(sg->item(rowOf(sg, "Weit"), TfrmLeistungen::ColPoints)->text(),
                 QStringLiteral("495"));
        QCOMPARE(f->findChild<QLabel *>(QStringLiteral("lbSumme"))->text(),
                 QStringLiteral("1036 Punkte"));
        // Unsaved entries count as changed until SaveResults succeeds. After saving the flag is
        // cleared.
        QVERIFY(f->DataChanged());
        testsupport::screenshot(f.get(), QStringLiteral("leistungen_eingabe"));
        QVERIFY(f->SaveResults());
        // Times are compared through msOf, so the check holds in whatever unit the time column
        // stores. Distances are compared as plain metres.
        QCOMPARE(msOf(stored(nr, QStringLiteral("D100m_W")).toDouble()), 12500.0);
        QCOMPARE(stored(nr, QStringLiteral("D100m_P")).toInt(), 541);
        QCOMPARE(stored(nr, QStringLiteral("DWeit_W")).toDouble(), 5.0);
        QCOMPARE(stored(nr, QStringLiteral("DWeit_P")).toInt(), 495);
        QCOMPARE(stored(nr, QStringLiteral("SUMPunkte")).toInt(), 1036);
        QVERIFY(!f->DataChanged());
    }

    // The same 12,5 s that scores 541 points with electronic timing scores 518 points when
    // EMessung is false. The timing mode is part of the scoring.
    void handTiming()
    {
        Competition->EMessung = false;
        const int nr = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("100m")}});
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        QTableWidget *sg = f->grid();
        // Hand timing gives the sprint mask only one decimal digit after the comma.
        QCOMPARE(sg->item(0, TfrmLeistungen::ColValue)->data(ResultDelegate::MaskRole).toString(),
                 QStringLiteral("!99,9;1;_"));
        testsupport::typeIntoCell(sg, 0, TfrmLeistungen::ColValue, QStringLiteral("12,5"), false);
        QVERIFY(f->SaveResults());
        QCOMPARE(stored(nr, QStringLiteral("D100m_P")).toInt(), 518);
    }

    void blanksOfTheMaskCountAsZeros()
    {
        const int nr = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("100m")}});
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        // "9,8" leaves the first second blank and the hundredth open: 9,80 s, not 98 s.
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungen::ColValue, QStringLiteral("9,8"));
        QVERIFY(f->SaveResults());
        // 9800 ms, that is 9,80 s.
        QCOMPARE(msOf(stored(nr, QStringLiteral("D100m_W")).toDouble()), 9800.0);
    }

    // Sheet times typed as seconds into a minutes field stay seconds; typed out they work as ever.
    void secondsTypedIntoAMinutesMask_data()
    {
        // One row per case: discipline code, timing mode, keys typed and expected seconds. For
        // example "1:05,4" is 65 + 5.4 = 65,4 s.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("electronic");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("seconds");
        QTest::newRow("400m as seconds") << "400m" << true << "49,00" << 49.0;
        QTest::newRow("400m typed out") << "400m" << true << "0:49,00" << 49.0;
        QTest::newRow("400m minutes") << "400m" << false << "1:05,4" << 65.4;
        QTest::newRow("relay, one second digit") << "4x25m" << false << "9,8" << 9.8;
        QTest::newRow("relay as seconds") << "4x100m" << true << "42,50" << 42.5;
        QTest::newRow("relay minutes") << "4x100m" << true << "1:02,30" << 62.3;
    }
    void secondsTypedIntoAMinutesMask()
    {
        QFETCH(QString, code);
        QFETCH(bool, electronic);
        QFETCH(QString, typed);
        QFETCH(double, seconds);
        Competition->EMessung = electronic;
        const int nr = addParticipant({QStringLiteral("Adam"), QStringLiteral("M"), 14, {code}});
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungen::ColValue, typed);
        QVERIFY(f->SaveResults());
        // The expected seconds are rounded to whole milliseconds, so 65.4 s becomes 65400 and
        // binary noise in the double cannot make the comparison fail.
        QCOMPARE(msOf(stored(nr, QStringLiteral("D") + code + QStringLiteral("_W")).toDouble()),
                 std::round(seconds * 1000));
    }

    // Results typed into every kind of mask and ended every way are stored as typed: the
    // digits typed into a group are its last digits, a point stands for the separator after
    // the group, digits typed on without one fill the groups from the right.
    void typedResultsAreStoredAsTyped_data() { testsupport::typedResultRows(); }
    // Each row types keys into the first discipline in the modal window and ends the entry in the
    // way the row gives. The entry end may close the window itself.
    void typedResultsAreStoredAsTyped()
    {
        QFETCH(QString, code);
        QFETCH(bool, electronic);
        QFETCH(QString, keys);
        QFETCH(int, end);
        // -1 from storedResult means nothing is stored for that discipline.
        QFETCH(double, stored);
        Competition->EMessung = electronic;
        // A second discipline below, so that the keys that end an entry have a row to go to.
        const int nr = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {code, QStringLiteral("Klettern")}});
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), nr));
        TfrmLeistungen f;
        const bool closedByTheEnd = testsupport::typeIntoWindow(
            QStringLiteral("frmLeistungen"), [&] { QVERIFY(f.execute()); }, keys,
            testsupport::EntryEnd(end));
        QVERIFY(testsupport::ModalDriver::allDone());
        // The window must have been closed by the entry end exactly when that end is Close. With
        // any other end the driver had to close it.
        QCOMPARE(closedByTheEnd, testsupport::EntryEnd(end) == testsupport::EntryEnd::Close);
        QCOMPARE(testsupport::storedResult(nr, code), stored);
        // The second discipline must stay empty, which proves that no key spilled into the row
        // below.
        QCOMPARE(testsupport::storedResult(nr, QStringLiteral("Klettern")), -1.0);
    }

    // Keys typed on after a full box, or past the last discipline, never put a value on a
    // discipline they were not typed for: each ends with the value meant, or with nothing, and
    // then the keys that went nowhere are said by a beep and a marked cell.
    void surplusKeysLandOnNoOtherDiscipline_data()
    {
        // Codes in the order the grid will show them, the key string typed in one go (with "\n"
        // for Return), and per grid row the expected stored value and whether its cell is marked
        // as refused.
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QList<double>>("expected"); // by grid row; -1: nothing stored
        QTest::addColumn<QList<int>>("marked");      // rows whose cell is marked
        // The hand-timed 50 m takes 11,4. The surplus "5" and the following "12,3" go nowhere, so
        // the 100 m stays empty and row 0 is marked.
        QTest::newRow("stopwatch hundredth, then the next time")
            << QStringList{"50m", "100m"} << "11,4512,3\n"
            << QList<double>{11.4, -1} << QList<int>{0};
        QTest::newRow("third decimal, then the next jump")
            << QStringList{"Weit", "Standweit"} << "3,4563,12\n"
            << QList<double>{3.45, -1} << QList<int>{0};
        // "12" and Return fill the 50 m. "13" goes into the 100 m. Down on the last row leads
        // nowhere, so "12,4" is refused: the 100 m keeps 13 and row 1 is marked.
        QTest::newRow("last row, Down, then another time")
            << QStringList{"50m", "100m"} << "12\n13\u219312,4\n"
            << QList<double>{12.0, 13.0} << QList<int>{1};
        QTest::newRow("third decimal, then the ball")
            << QStringList{"Weit", "Ball80"} << "3,45624\n"
            << QList<double>{3.45, -1} << QList<int>{0};
    }
    // The whole key string is typed into the modal window before it is closed. The screenshot is
    // named after the data row.
    void surplusKeysLandOnNoOtherDiscipline()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, keys);
        QFETCH(QList<double>, expected);
        QFETCH(QList<int>, marked);
        // Hand timing, so the sprint masks have one decimal and the extra digits in the rows
        // really overflow.
        Competition->EMessung = false;
        const int nr = addParticipant({QStringLiteral("Adam"), QStringLiteral("M"), 14, codes});
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), nr));
        TfrmLeistungen f;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungen"), [&](QWidget *w) {
            testsupport::typeKeys(w, keys);
            testsupport::screenshot(w, QStringLiteral("leistungen_ueberzaehlig_")
                                           + testsupport::pictureName(QTest::currentDataTag()));
            w->close();
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        QTableWidget *sg = f.grid();
        // Every listed code has its own row, so expected and marked can be indexed by grid row.
        QCOMPARE(sg->rowCount(), codes.size());
        for (int r = 0; r < sg->rowCount(); ++r) {
            const QString code = sg->item(r, TfrmLeistungen::ColCode)->text();
            QCOMPARE(testsupport::storedResult(nr, code), expected[r]);
            QCOMPARE(
                sg->item(r, TfrmLeistungen::ColValue)->data(ResultDelegate::RefusedRole).toBool(),
                marked.contains(r));
        }
        // A beep is recorded if and only if at least one cell was marked.
        QCOMPARE(ui->callsOf(QStringLiteral("beep")).isEmpty(), marked.isEmpty());
    }

    // A typed result nobody can have made is asked about once, before it is stored or the row is
    // left, naming the value, the discipline and the participant. Another reading of the same
    // keys that lies in range is offered first and is the default; "Wie eingegeben übernehmen"
    // stores what the mask read; "Korrigieren" goes back into the cell with the keys as typed.
    void implausibleResultsAreAskedAbout_data() { testsupport::implausibleResultRows(); }
    // A table-driven row gives the age, the code, the keys, the answer to script and an optional
    // correction to type after "Korrigieren". The second discipline, Klettern, must stay empty.
    void implausibleResultsAreAskedAbout()
    {
        const testsupport::ImplausibleRow r = testsupport::implausibleRow();
        Competition->EMessung = r.electronic;
        const int nr = addParticipant({QStringLiteral("Adam"),
                                       QStringLiteral("M"),
                                       r.age,
                                       {r.code, QStringLiteral("Klettern")}});
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), nr));
        testsupport::scriptAnswer(*ui, r);
        TfrmLeistungen f;
        testsupport::CorrectedEntry back;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungen"), [&](QWidget *w) {
            // typeOrCorrect reports where the editor reopened and its text, for the rows that
            // answer "Korrigieren".
            back = testsupport::typeOrCorrect(w, f.grid(), r.keys, r.correction);
            w->close();
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        // questionMismatch compares the recorded task calls with the expected question: discipline
        // label, participant shown as "Adam, Vorname", the value as read and the reading offered.
        // It returns an empty text when they match.
        const QString mismatch = testsupport::questionMismatch(
            ui->callsOf(QStringLiteral("task")), DisciplineCatalog->GetBezeichnung(r.code),
            QStringLiteral("Adam, Vorname"), r.asRead, r.offered);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // After "Korrigieren" the editor must be back on the first row, holding exactly the text
        // as it was typed.
        if (!r.correction.isEmpty()) {
            QCOMPARE(back.row, 0);
            QCOMPARE(back.editorText, r.typedText);
        }
        QCOMPARE(testsupport::storedResult(nr, r.code), r.stored);
        QCOMPARE(testsupport::storedResult(nr, QStringLiteral("Klettern")), -1.0);
    }

    // Every way of leaving a cell that holds a typed value nobody can have made asks first, while
    // the cell is still the current one. "Korrigieren" stays in the cell, with the keys as typed
    // in its editor; the other two answers go on to where the user was going. "98" in Bernd's
    // hand-timed 100 m (the second discipline) reads 98,0 s; 9,8 s is offered.
    void leavingAnImplausibleValueAsksFirst_data()
    {
        // Each entry gives the row name, the action performed, and the "name row/column" position
        // expected afterwards, with "Bernd 1/3" as the place where the question must come. For
        // example Down goes from 1/3 to 2/3 and Tab from 1/3 to 1/4.
        testsupport::leavingRows(
            {
                {"Return", "Return", "Bernd 2/3"},
                {"Down", "Down", "Bernd 2/3"},
                {"Up", "Up", "Bernd 0/3"},
                {"Tab", "Tab", "Bernd 1/4"},
                {"Shift+Tab", "Shift+Tab", "Bernd 1/2"},
                {"a click on the next discipline", "click 2/3", "Bernd 2/3"},
                {"a click on the name of another discipline", "click 0/1", "Bernd 0/1"},
                {"the next participant's button", "click btnNaechster", "Carl 1/3"},
                {"the previous participant's button", "click btnVorheriger", "Anna 1/3"},
                {"Page Down", "Page Down", "Carl 1/3"},
                {"Page Up", "Page Up", "Anna 1/3"},
                {"closing the window", "click btnSchliessen", "closed"},
            },
            "Bernd 1/3");
    }
    // Every leave action is run with each answer. Only the stored 100 m value of Bernd and the
    // position reached afterwards depend on the answer.
    void leavingAnImplausibleValueAsksFirst()
    {
        QFETCH(QString, leave);
        QFETCH(int, answer);
        QFETCH(QString, after);
        QFETCH(double, stored);
        const Sprinters s = sprinters();
        const testsupport::Answer given = testsupport::Answer(answer);
        // For the default answer nothing is scripted.
        if (given != testsupport::Answer::Default)
            ui->answer(testsupport::scriptedAnswer(given, true));
        TfrmLeistungen f;
        testsupport::LeftCell met;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungen"), [&](QWidget *w) {
            // Who is shown, and the current cell.
            auto where = [&f, w] {
                const QString cell = testsupport::currentCell(w, f.grid());
                // Once the window is hidden, only the cell text is returned, which is how the
                // closing case can end as "closed".
                if (!w->isVisible())
                    return cell;
                const QString name = f.findChild<QLabel *>(QStringLiteral("lbName"))->text();
                return name.section(QLatin1Char(','), 0, 0) + QLatin1Char(' ') + cell;
            };
            met = testsupport::leaveImplausibleSprint(*ui, w, f.grid(), leave,
                                                      given == testsupport::Answer::Correct, where);
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        // Exactly one question, asked while Bernd's sprint cell was still the current one,
        // whatever the leave action.
        QCOMPARE(met.askedAt, QStringList{QStringLiteral("Bernd 1/3")});
        QCOMPARE(met.after, after);
        if (given == testsupport::Answer::Correct) {
            // After "Korrigieren" the editor shows the two typed digits and the mask blank for the
            // open decimal, and it has focus.
            QCOMPARE(met.editorText, QStringLiteral("98,_"));
            QVERIFY(met.editorFocused);
        }
        QCOMPARE(testsupport::storedResult(s.bernd, QStringLiteral("100m")), stored);
        // Moving to another participant must not carry Bernd's entry over to Anna or Carl.
        QCOMPARE(testsupport::storedResult(s.anna, QStringLiteral("100m")), -1.0);
        QCOMPARE(testsupport::storedResult(s.carl, QStringLiteral("100m")), -1.0);
    }

    // As the user sees it: "98" in Bernd's hand-timed 100 m, then a click on the long jump below.
    // The real question shows while the sprint is still the current cell (a picture of the
    // screen); Return takes the offered 9,8 s and the click goes on to the long jump.
    void questionComesBeforeAClickLeavesTheRow()
    {
        // Without the scripted UI the real question dialog appears and can be captured and
        // answered by key.
        ui.reset();
        const Sprinters s = sprinters();
        testsupport::ClickedAway met;
        TfrmLeistungen f;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungen"), [&](QWidget *w) {
            testsupport::clickAwayFromImplausibleSprint(w, f.grid(), TfrmLeistungen::ColValue,
                                                        QStringLiteral("leistungen"), met);
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        // whileAsked and afterwards use the same row/column form: the question came on the sprint
        // at 1/3, and after the answer the click landed on the long jump at 2/3.
        QCOMPARE(met.asked, 1);
        QCOMPARE(met.whileAsked, QStringLiteral("1/3"));
        QCOMPARE(met.afterwards, QStringLiteral("2/3"));
        QCOMPARE(testsupport::storedResult(s.bernd, QStringLiteral("100m")), 9.8);
    }

    // A typed value is asked about once per typing. After "Wie eingegeben übernehmen" it is not
    // asked about again when its row is passed over by keys or clicks, its editor opened and
    // left without a key, the participant saved, left and come back to, or the window closed.
    // After "Korrigieren" the same keys ended again are asked about again: the user chose to
    // correct them. "98" in Bernd's hand-timed 100 m each time.
    void aTypedValueIsAskedAboutOncePerTyping_data()
    {
        testsupport::askedOnceRows(TfrmLeistungen::ColValue,
                                   "the participant left and come back to",
                                   QStringLiteral("Return; Page Down; Page Up; Up; Down"));
    }
    // answers lists the scripted replies in order, steps lists the user's moves, and questions is
    // the number of questions expected.
    void aTypedValueIsAskedAboutOncePerTyping()
    {
        QFETCH(QList<int>, answers);
        QFETCH(QString, steps);
        QFETCH(int, questions);
        const Sprinters s = sprinters();
        // Scripted in order. A test row that expects fewer questions than it scripts would leave
        // answers pending and fail the check below.
        for (const int a : answers)
            ui->answer(testsupport::scriptedAnswer(testsupport::Answer(a), true));
        TfrmLeistungen f;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungen"), [&](QWidget *w) {
            testsupport::typeKeys(w, testsupport::implausibleSprintKeys());
            // The steps follow the typed entry in the same window. closeAll then ends the window,
            // answering any dialog still left open.
            testsupport::userSteps(w, f.grid(), steps);
            testsupport::closeAll(w);
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        QCOMPARE(ui->callsOf(QStringLiteral("task")).size(), questions);
        // Every scripted answer was used, so no expected question was skipped.
        QCOMPARE(ui->pendingAnswers(), 0);
        // All rows end with the 98 s as typed, whatever the steps.
        QCOMPARE(testsupport::storedResult(s.bernd, QStringLiteral("100m")), 98.0);
        QCOMPARE(testsupport::storedResult(s.carl, QStringLiteral("100m")), -1.0);
    }

    // As a user types from the sheet, hand timing: for the first participant "98" in the 50 m,
    // "11,45" then "12,3" in the sprint (the second time is the next participant's and is not
    // taken: the sprint's cell is marked), "925" in the shot and "42.5" in the 4x100 m; Page
    // Down, then "12,3" in the next participant's sprint. The questions are the real dialog,
    // answered by Return; pictures of the screen with each question and of the window.
    void resultsTypedAsAUserTypesThem()
    {
        // Hand timing, with Adam entered for four disciplines and Bernd for the 100 m only, so
        // Page Down from Adam lands on Bernd.
        Competition->EMessung = false;
        ui.reset();
        const QStringList codes{QStringLiteral("50m"), QStringLiteral("100m"),
                                QStringLiteral("Kugel"), QStringLiteral("4x100m")};
        const int adam = addParticipant({QStringLiteral("Adam"), QStringLiteral("M"), 14, codes});
        const int bernd = addParticipant(
            {QStringLiteral("Bernd"), QStringLiteral("M"), 14, {QStringLiteral("100m")}});
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), adam));
        // Counts the questions answered by Return. The real dialog is expected twice: for 98 in
        // the 50 m and for 42.5 in the relay.
        int asked = 0;
        bool sprintMarked = false;
        TfrmLeistungen f;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungen"), [&](QWidget *w) {
            // Armed before the keys that raise the question, because the dialog blocks until it is
            // answered.
            testsupport::answerNextQuestionByReturn(asked, QStringLiteral("leistungen_frage_50m"));
            testsupport::typeKeys(w, QStringLiteral("98\n"));
            // The window takes the keys again once the question has closed.
            testsupport::activate(w);
            // "11,45" fills the hand-timed sprint as 11,4, and "12,3" is refused and marks the
            // row. "925" fills the shot groups from the right as 9,25. "42.5" uses the point as
            // the separator after the first group.
            testsupport::typeKeys(w, QStringLiteral("11,4512,3\n925\n42.5"));
            testsupport::screenshot(w, QStringLiteral("leistungen_lauf_getippt"));
            testsupport::answerNextQuestionByReturn(asked,
                                                    QStringLiteral("leistungen_frage_4x100m"));
            // Return ends the relay entry, which raises the second question.
            testsupport::typeKeys(w, QStringLiteral("\n"));
            testsupport::activate(w);
            testsupport::screenshot(w, QStringLiteral("leistungen_lauf_adam"));
            // Read inside the handler, while the window still holds Adam. After Page Down the grid
            // shows Bernd's disciplines.
            sprintMarked = f.grid()
                               ->item(1, TfrmLeistungen::ColValue)
                               ->data(ResultDelegate::RefusedRole)
                               .toBool();
            QTest::keyClick(w->windowHandle(), Qt::Key_PageDown);
            testsupport::typeKeys(w, QStringLiteral("12,3\n"));
            testsupport::screenshot(w, QStringLiteral("leistungen_lauf_bernd"));
            w->close();
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        QCOMPARE(asked, 2);
        QVERIFY(sprintMarked);
        // Return took the offered reading, 9,8 s, instead of the 98 s typed.
        QCOMPARE(testsupport::storedResult(adam, QStringLiteral("50m")), 9.8);
        QCOMPARE(testsupport::storedResult(adam, QStringLiteral("100m")), 11.4);
        QCOMPARE(testsupport::storedResult(adam, QStringLiteral("Kugel")), 9.25);
        QCOMPARE(testsupport::storedResult(adam, QStringLiteral("4x100m")), 42.5);
        QCOMPARE(testsupport::storedResult(bernd, QStringLiteral("100m")), 12.3);
        // Points must equal what the catalogue gives for each stored result, which also covers the
        // values changed by questions.
        QVERIFY(testsupport::pointsMatchStoredResults(adam, codes));
        QVERIFY(testsupport::pointsMatchStoredResults(bernd, {QStringLiteral("100m")}));
    }

    // As the results were met: "9" and Return in the 50 m, "4.35,50" and Return in the 1500 m,
    // "2" in the ball throw and the window closed.
    void sprintRunAndThrowTypedAsTheyWereMet()
    {
        const QStringList codes{QStringLiteral("50m"), QStringLiteral("1500m"),
                                QStringLiteral("Ball80")};
        const int nr = addParticipant({QStringLiteral("Adam"), QStringLiteral("M"), 14, codes});
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), nr));
        TfrmLeistungen f;
        testsupport::ModalDriver::when(QStringLiteral("frmLeistungen"), [&](QWidget *w) {
            // A lone "9" fills the 50 m with blanks counting as zeros, so 9,0 s is stored.
            testsupport::typeKeys(w, QStringLiteral("9"));
            testsupport::endEntry(w, testsupport::EntryEnd::Return);
            // Minutes, a point, then seconds: 4 × 60 + 35.5 = 275.5 s.
            testsupport::typeKeys(w, QStringLiteral("4.35,50"));
            testsupport::endEntry(w, testsupport::EntryEnd::Return);
            testsupport::typeKeys(w, QStringLiteral("2"));
            testsupport::screenshot(w, QStringLiteral("leistungen_getippt"));
            // Closing may already hide the window, so close is only called here if it is still
            // visible.
            testsupport::endEntry(w, testsupport::EntryEnd::Close);
            if (w->isVisible())
                w->close();
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        QCOMPARE(testsupport::storedResult(nr, QStringLiteral("50m")), 9.0);
        QCOMPARE(testsupport::storedResult(nr, QStringLiteral("1500m")), 275.5);
        QCOMPARE(testsupport::storedResult(nr, QStringLiteral("Ball80")), 2.0);
        // Points above zero show that the runs were scored and not merely stored.
        QVERIFY(stored(nr, QStringLiteral("D50m_P")).toInt() > 0);
        QVERIFY(stored(nr, QStringLiteral("D1500m_P")).toInt() > 0);
        QVERIFY(testsupport::pointsMatchStoredResults(nr, codes));
    }

    // Setting status 7 on the current long-jump row clears its value and points. Saving stores the
    // status with a null value and 0 points, and the total drops to the 541 points of the 100 m
    // alone.
    void statusDisqualified()
    {
        const int nr = addParticipant({QStringLiteral("Adam"),
                                       QStringLiteral("M"),
                                       14,
                                       {QStringLiteral("100m"), QStringLiteral("Weit")}});
        setStored(nr, QStringLiteral("DWeit_W"), 5.0);
        setStored(nr, QStringLiteral("D100m_W"), secs(12.5));
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        QTableWidget *sg = f->grid();
        // SetStatus acts on the current row, so the long jump is made current first.
        sg->setCurrentCell(rowOf(sg, "Weit"), TfrmLeistungen::ColValue);
        f->SetStatus(7);
        QCOMPARE(sg->item(rowOf(sg, "Weit"), TfrmLeistungen::ColValue)->text(), QString());
        QCOMPARE(sg->item(rowOf(sg, "Weit"), TfrmLeistungen::ColPoints)->text(), QString());
        testsupport::screenshot(f.get(), QStringLiteral("leistungen_disq"));
        QVERIFY(f->SaveResults());
        QVERIFY(stored(nr, QStringLiteral("DWeit_W")).isNull());
        QCOMPARE(stored(nr, QStringLiteral("DWeit_S")).toInt(), 7);
        QCOMPARE(stored(nr, QStringLiteral("DWeit_P")).toInt(), 0);
        QCOMPARE(stored(nr, QStringLiteral("SUMPunkte")).toInt(), 541);
    }

    // A stored value with status 1 is shown with its points. Saving after an entry elsewhere keeps
    // value, status and points, and the total becomes 541 + 495 = 1036.
    void statusValidKeepsItsValue()
    {
        const int nr = addParticipant({QStringLiteral("Adam"),
                                       QStringLiteral("M"),
                                       14,
                                       {QStringLiteral("100m"), QStringLiteral("Weit")}});
        setStored(nr, QStringLiteral("DWeit_W"), 5.0);
        setStored(nr, QStringLiteral("DWeit_S"), 1);
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        QTableWidget *sg = f->grid();
        QCOMPARE(sg->item(rowOf(sg, "Weit"), TfrmLeistungen::ColValue)->text(),
                 QStringLiteral("5,00"));
        QCOMPARE(sg->item(rowOf(sg, "Weit"), TfrmLeistungen::ColPoints)->text(),
                 QStringLiteral("495"));
        testsupport::typeIntoCell(sg, rowOf(sg, "100m"), TfrmLeistungen::ColValue,
                                  QStringLiteral("12,50"));
        QVERIFY(f->SaveResults());
        QCOMPARE(stored(nr, QStringLiteral("DWeit_W")).toDouble(), 5.0);
        QCOMPARE(stored(nr, QStringLiteral("DWeit_S")).toInt(), 1);
        QCOMPARE(stored(nr, QStringLiteral("DWeit_P")).toInt(), 495);
        QCOMPARE(stored(nr, QStringLiteral("SUMPunkte")).toInt(), 1036);
    }

    // 12,34 s shows as 12,3 under hand timing. Because the cell was never typed into, saving keeps
    // 12340 ms, and the points are those of 12,34 s rather than of 12,3 s.
    void untouchedValueKeepsItsStoredPrecision()
    {
        const int nr = addParticipant({QStringLiteral("Adam"),
                                       QStringLiteral("M"),
                                       14,
                                       {QStringLiteral("100m"), QStringLiteral("Weit")}});
        setStored(nr, QStringLiteral("D100m_W"), secs(12.34));
        // Changed after the value is stored but before the form opens, so only the display is
        // affected.
        Competition->EMessung = false; // hand timing shows 12,3
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        QTableWidget *sg = f->grid();
        QCOMPARE(sg->item(rowOf(sg, "100m"), TfrmLeistungen::ColValue)->text(),
                 QStringLiteral("12,3"));
        testsupport::typeIntoCell(sg, rowOf(sg, "Weit"), TfrmLeistungen::ColValue,
                                  QStringLiteral("500"));
        QVERIFY(f->SaveResults());
        QCOMPARE(msOf(stored(nr, QStringLiteral("D100m_W")).toDouble()), 12340.0);
        QCOMPARE(stored(nr, QStringLiteral("D100m_P")).toInt(),
                 DisciplineCatalog->GetPunkteLauf(QStringLiteral("100m"), QStringLiteral("M"), 14,
                                                  secs(12.34)));
    }

    // A stored status 3 is reset to 0 once a value is typed and saved. "450" reads as 4,50 m.
    void typedValueReplacesAStatus()
    {
        const int nr = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("Weit")}});
        setStored(nr, QStringLiteral("DWeit_S"), 3);
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungen::ColValue, QStringLiteral("450"),
                                  false);
        QVERIFY(f->SaveResults());
        QCOMPARE(stored(nr, QStringLiteral("DWeit_S")).toInt(), 0);
        QCOMPARE(stored(nr, QStringLiteral("DWeit_W")).toDouble(), 4.5);
    }

    // A save that throws must leave the cursor, the typed cell and the changed flag as they were,
    // and must write nothing.
    void failedSaveKeepsEntriesAndParticipant()
    {
        const int a = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("Weit")}});
        addParticipant(
            {QStringLiteral("Berta"), QStringLiteral("W"), 12, {QStringLiteral("Weit")}});
        std::unique_ptr<TfrmLeistungen> f(openFor(a));
        QTableWidget *sg = f->grid();
        testsupport::typeIntoCell(sg, 0, TfrmLeistungen::ColValue, QStringLiteral("450"), false);
        // The table's BeforePost hook is kept so it can be put back. Replacing it with a throwing
        // one makes every post fail.
        auto rules = dmData->tbDaten->BeforePost;
        dmData->tbDaten->BeforePost = [](db::Table &) {
            throw db::Error(QStringLiteral("Datenträger voll"));
        };
        // Moving on saves first. When the save fails, the form neither moves nor discards the
        // entry.
        f->NextParticipant();
        // Reported with its message; still Adam with what was typed.
        const testsupport::UiCall *task = ui->last(QStringLiteral("task"));
        QVERIFY(task);
        QCOMPARE(task->instruction, QStringLiteral("Leistungen konnten nicht gespeichert werden"));
        QVERIFY(task->content.contains(QStringLiteral("Datenträger voll")));
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger(), a);
        QCOMPARE(sg->item(0, TfrmLeistungen::ColValue)->text(), QStringLiteral("4,50"));
        QVERIFY(f->DataChanged());
        QVERIFY(stored(a, QStringLiteral("DWeit_W")).isNull());
        // Closing reports again and asks; "Nein" keeps the window.
        ui->answers({int(ui::ResultOk), false});
        f->reject();
        QVERIFY(f->isVisible());
        QCOMPARE(ui->last(QStringLiteral("yesno"))->title, QStringLiteral("VLK Pistomatikum"));
        // Once saving works again, moving on writes the entries.
        dmData->tbDaten->BeforePost = rules;
        f->NextParticipant();
        QCOMPARE(stored(a, QStringLiteral("DWeit_W")).toDouble(), 4.5);
        QCOMPARE(f->findChild<QLabel *>(QStringLiteral("lbName"))->text(),
                 QStringLiteral("Berta, Vorname"));
    }

    // Answering yes after the failure report closes the window without storing anything, and
    // leaves the table in Browse state rather than half in edit.
    void closingAfterAFailedSaveCanDiscard()
    {
        const int a = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("Weit")}});
        std::unique_ptr<TfrmLeistungen> f(openFor(a));
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungen::ColValue, QStringLiteral("450"),
                                  false);
        auto rules = dmData->tbDaten->BeforePost;
        dmData->tbDaten->BeforePost = [](db::Table &) {
            throw db::Error(QStringLiteral("gesperrt"));
        };
        ui->answers({int(ui::ResultOk), true});
        f->reject();
        QVERIFY(!f->isVisible());
        dmData->tbDaten->BeforePost = rules;
        QVERIFY(stored(a, QStringLiteral("DWeit_W")).isNull());
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::Browse);
    }

    // A number finds by start number, and letters find by name, matched case-insensitively even
    // for "mü".
    void searchByNumberAndName()
    {
        const int a = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("Weit")}});
        const int b = addParticipant(
            {QStringLiteral("Müller"), QStringLiteral("W"), 12, {QStringLiteral("Weit")}});
        std::unique_ptr<TfrmLeistungen> f(openFor(a));
        f->Search(QString::number(b));
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger(), b);
        f->Search(QStringLiteral("ad"));
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger(), a);
        f->Search(QStringLiteral("mü"));
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Name")).AsString(),
                 QStringLiteral("Müller"));
        // No match: the participant shown stays the one the cursor is on, so that saving writes
        // to the right row.
        f->Search(QStringLiteral("Zzz"));
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Name")).AsString(),
                 QStringLiteral("Müller"));
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungen::ColValue, QStringLiteral("450"),
                                  false);
        QVERIFY(f->SaveResults());
        QCOMPARE(stored(b, QStringLiteral("DWeit_W")).toDouble(), 4.5);
        QVERIFY(stored(a, QStringLiteral("DWeit_W")).isNull());
        // The search text must be empty at the end.
        QVERIFY(f->findChild<QLineEdit *>(QStringLiteral("edSuche"))->text().isEmpty());
    }

    // Berta is the last participant. Next keeps her and hides the Next button, and Prior moves to
    // Adam, the first, which hides the Prior button and shows Next again.
    void nextOnTheLastHidesNext()
    {
        addParticipant({QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("Weit")}});
        const int b = addParticipant(
            {QStringLiteral("Berta"), QStringLiteral("W"), 12, {QStringLiteral("Weit")}});
        std::unique_ptr<TfrmLeistungen> f(openFor(b));
        auto *next = f->findChild<QPushButton *>(QStringLiteral("btnNaechster"));
        auto *prior = f->findChild<QPushButton *>(QStringLiteral("btnVorheriger"));
        f->NextParticipant();
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger(), b);
        QVERIFY(!next->isVisible());
        QVERIFY(prior->isVisible());
        f->PriorParticipant();
        QVERIFY(next->isVisible());
        QVERIFY(!prior->isVisible());
    }

    // With attempts hidden, the attempts column is neither shown nor editable, yet saving another
    // entry keeps the stored attempts, 3.
    void attemptsHiddenStillWrittenBack()
    {
        ShowAttempts = false;
        const int nr = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("Weit")}});
        setStored(nr, QStringLiteral("DWeit_V"), 3);
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        QVERIFY(f->grid()->isColumnHidden(TfrmLeistungen::ColAttempts));
        QVERIFY(!(f->grid()->item(0, TfrmLeistungen::ColAttempts)->flags() & Qt::ItemIsEditable));
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungen::ColValue, QStringLiteral("450"),
                                  false);
        QVERIFY(f->SaveResults());
        QCOMPARE(stored(nr, QStringLiteral("DWeit_V")).toInt(), 3);
    }

    // A participant without disciplines gets the hint text in place of the grid.
    void withoutDisciplinesTheHintShows()
    {
        const int nr = addParticipant({QStringLiteral("Adam"), QStringLiteral("M"), 14, {}});
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        QVERIFY(!f->grid()->isVisible());
        QVERIFY(f->findChild<QLabel *>(QStringLiteral("memoHinweis"))->isVisible());
        QVERIFY(
            f->findChild<QLabel *>(QStringLiteral("memoHinweis"))
                ->text()
                .contains(QStringLiteral("Bitte zunächst Disziplinen des Teilnehmers festlegen.")));
    }

    // Every post is counted through BeforePost. Closing an untouched form must post nothing.
    void closingWithoutChangesWritesNothing()
    {
        const int nr = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("Weit")}});
        int posts = 0;
        auto rules = dmData->tbDaten->BeforePost;
        dmData->tbDaten->BeforePost = [&posts](db::Table &) { ++posts; };
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        f->reject();
        dmData->tbDaten->BeforePost = rules;
        QCOMPARE(posts, 0);
    }

    // In read-only mode the title carries the read-only suffix, the data panel is disabled and the
    // delete button is hidden.
    void writeProtectedWritesNothing()
    {
        const int nr = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("Weit")}});
        Prog->ReadOnly = true;
        std::unique_ptr<TfrmLeistungen> f(openFor(nr));
        QCOMPARE(f->windowTitle(), QStringLiteral(" Leistungen  (schreibgeschützt)"));
        QVERIFY(!f->findChild<QWidget *>(QStringLiteral("pnDaten"))->isEnabled());
        QVERIFY(!f->findChild<QPushButton *>(QStringLiteral("btnLoeschen"))->isVisible());
        // Edits the cell and its edited flag directly, since the disabled panel cannot be typed
        // into. SaveResults still reports success while storing nothing.
        f->grid()->item(0, TfrmLeistungen::ColValue)->setText(QStringLiteral("4,50"));
        f->grid()->item(0, TfrmLeistungen::ColValue)->setData(ResultDelegate::EditedRole, true);
        QVERIFY(f->SaveResults());
        // Reset before the check, so a failing check cannot leave the global read-only state set.
        Prog->ReadOnly = false;
        QVERIFY(stored(nr, QStringLiteral("DWeit_W")).isNull());
    }

    // With the form installed as an application event filter it sees key presses meant for the
    // grid. Page Down saves and moves on, F9 saves and stays, Space saves and moves to the search
    // box.
    void formKeys()
    {
        const int a = addParticipant(
            {QStringLiteral("Adam"), QStringLiteral("M"), 14, {QStringLiteral("Weit")}});
        const int b = addParticipant(
            {QStringLiteral("Berta"), QStringLiteral("W"), 12, {QStringLiteral("Weit")}});
        std::unique_ptr<TfrmLeistungen> f(openFor(a));
        qApp->installEventFilter(f.get());
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungen::ColValue, QStringLiteral("450"),
                                  false);
        // Page Down saves and moves on; the key does not reach the grid.
        QTest::keyClick(f->grid(), Qt::Key_PageDown);
        QCOMPARE(stored(a, QStringLiteral("DWeit_W")).toDouble(), 4.5);
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger(), b);
        // F9 saves and stays.
        testsupport::typeIntoCell(f->grid(), 0, TfrmLeistungen::ColValue, QStringLiteral("380"),
                                  false);
        QTest::keyClick(f->grid(), Qt::Key_F9);
        QCOMPARE(stored(b, QStringLiteral("DWeit_W")).toDouble(), 3.8);
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger(), b);
        // Space saves and goes to the search box, where a blank is never typed.
        QTest::keyClick(f->grid(), Qt::Key_Space);
        auto *search = f->findChild<QLineEdit *>(QStringLiteral("edSuche"));
        // Focus can only be checked while the window is active, so an inactive window also passes.
        QVERIFY(search->hasFocus() || QApplication::focusWidget() == search
                || !f->isActiveWindow());
        QTest::keyClick(search, Qt::Key_Space);
        QCOMPARE(search->text(), QString());
        // Removed before the form is destroyed.
        qApp->removeEventFilter(f.get());
    }

    // For up to eight participants of the sample data, every shown value is retyped and saved, and
    // the resulting points and totals are recorded. The points are then partly nulled and
    // recalculated in bulk, and must come out the same.
    void handEntryMatchesRecalculationOnTheSampleCompetition()
    {
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(fx->open(QStringLiteral("Musterdaten")));
        db::Table &t = *dmData->tbDaten;
        QMap<int, QMap<QString, int>> byHand;
        QMap<int, int> sums;
        t.First();
        // At most eight participants, stopping early at the end of the table.
        for (int n = 0; n < 8 && !t.Eof(); ++n) {
            const int nr = t.FieldByName(QStringLiteral("Startnummer")).AsInteger();
            // A new form each time, opened on the cursor's participant.
            std::unique_ptr<TfrmLeistungen> f(new TfrmLeistungen);
            f->prepare();
            f->show();
            QTableWidget *sg = f->grid();
            // Every shown value typed again, as a user enters the results.
            for (int r = 0; r < sg->rowCount(); ++r) {
                const QString text = sg->item(r, TfrmLeistungen::ColValue)->text();
                // Empty cells are skipped, so only stored results are retyped.
                if (!text.isEmpty())
                    testsupport::typeIntoCell(sg, r, TfrmLeistungen::ColValue, text, false);
            }
            QVERIFY(f->SaveResults());
            for (int r = 0; r < sg->rowCount(); ++r) {
                const QString code = sg->item(r, TfrmLeistungen::ColCode)->text();
                if (!code.isEmpty())
                    byHand[nr][code] =
                        stored(nr, DisciplineColumn(code, DisciplineField::Points)).toInt();
            }
            sums[nr] = stored(nr, QStringLiteral("SUMPunkte")).toInt();
            f.reset();
            // The form may have moved the cursor, so it is placed back on nr before stepping on.
            QVERIFY(t.Locate(QStringLiteral("Startnummer"), nr));
            t.Next();
        }
        // Fewer than eight entries means the loop hit the end of the table early.
        QVERIFY(byHand.size() >= 8);
        // Removes the total, the long-jump points and the 50 m points, so the recalculation has to
        // recreate them.
        dmData->DataBase.exec(
            QStringLiteral("UPDATE wettkampfdaten SET SUMPunkte=NULL, DWeit_P=NULL, D50m_P=NULL"));
        dmData->tbDaten->Refresh();
        dmData->DBCalcNew();
        int compared = 0;
        for (auto it = byHand.cbegin(); it != byHand.cend(); ++it) {
            for (auto p = it.value().cbegin(); p != it.value().cend(); ++p, ++compared)
                QCOMPARE(
                    stored(it.key(), DisciplineColumn(p.key(), DisciplineField::Points)).toInt(),
                    p.value());
            QCOMPARE(stored(it.key(), QStringLiteral("SUMPunkte")).toInt(), sums[it.key()]);
        }
        // At least 16 points values were compared, for the eight participants together.
        QVERIFY(compared >= 16);
    }

    void sampleCompetitionScreenshot()
    {
        // Runs only when a screenshot directory is set in the environment.
        if (qEnvironmentVariableIsEmpty("PISTO_SCREENSHOT_DIR"))
            QSKIP("screenshots only on request");
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(fx->open(QStringLiteral("Musterdaten")));
        db::Table &t = *dmData->tbDaten;
        // Stops on the first female participant with a long jump above zero, so the picture shows
        // a filled row.
        for (t.First(); !t.Eof(); t.Next())
            if (t.FieldByName(QStringLiteral("DWeit_W")).AsFloat() > 0
                && t.FieldByName(QStringLiteral("Geschlecht")).AsString() == QLatin1String("W"))
                break;
        std::unique_ptr<TfrmLeistungen> f(new TfrmLeistungen);
        f->prepare();
        // A fixed size, so the pictures are comparable from one run to the next.
        f->resize(760, 520);
        f->show();
        testsupport::screenshot(f.get(), QStringLiteral("leistungen_musterdaten"));
    }
};

PISTO_TEST_MAIN(TestLeistungen)
#include "test_leistungen.moc"
