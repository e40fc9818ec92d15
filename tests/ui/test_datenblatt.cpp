// The participant data sheet: new participants and relay teams, the discipline check list,
// relay members by start number, the class reset, the header colours and the save question.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/PrintState.h"
#include "reports/PreviewFR.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ParticipantRows.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fDatenblatt.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

using testsupport::stored;

// Appends one participant through the shared table's own Append and Post, so the row is stored the
// same way the sheet stores it. The start number is read only after Post, which means the caller
// gets the number the save assigned. Sex defaults to "M", and a year of 0 is accepted: the relay
// test uses it for a member shown without a year.
int add(const QString &name, const QString &vorname, int jahrgang,
        const QString &sex = QStringLiteral("M"))
{
    db::Table &t = *dmData->tbDaten;
    t.Append();
    t.FieldByName(QStringLiteral("Name")).SetAsString(name);
    t.FieldByName(QStringLiteral("Vorname")).SetAsString(vorname);
    t.FieldByName(QStringLiteral("Jahrgang")).SetAsInteger(jahrgang);
    t.FieldByName(QStringLiteral("Geschlecht")).SetAsString(sex);
    t.Post();
    // Read after Post, so this is the saved row's number and not a value set beforehand.
    return t.FieldByName(QStringLiteral("Startnummer")).AsInteger();
}

// The list must hold exactly one item whose text equals code, and that item must be enabled. A
// test therefore cannot tick a discipline the sheet has greyed out; it fails first. Passing
// on=false unticks the item, as the Kugel step in the single-participant test does.
void tick(QListWidget *list, const QString &code, bool on = true)
{
    const auto items = list->findItems(code, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    QVERIFY(items.first()->flags() & Qt::ItemIsEnabled);
    items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool enabled(QListWidget *list, const QString &code)
{
    // Reads the enabled flag of the first item whose text equals code; the tests ask this only for
    // codes they expect in the list, such as 4x100m and 100m.
    return list->findItems(code, Qt::MatchExactly).first()->flags() & Qt::ItemIsEnabled;
}

QColor headerColour(QWidget *f)
{
    // The header frame pnKopf carries its state in its Window palette colour. The tests expect red
    // on a girl's row, grey 128,128,128 while a new row is being inserted, and 0,0,128 on a boy's
    // row while browsing.
    return f->findChild<QFrame *>(QStringLiteral("pnKopf"))->palette().color(QPalette::Window);
}

// Collects, in field order, the columns of row nr that DisciplineCodeOf recognises as discipline
// selections and whose stored value is 1. Example: ticking 100m, Weit and Kugel, then unticking
// Kugel, yields {"D100m_M", "DWeit_M"}.
QStringList enteredColumns(int nr)
{
    QStringList ticked;
    const db::Table &t = *dmData->tbDaten;
    // The walk starts at field 1, so field 0 is never examined.
    for (int i = 1; i < t.FieldCount(); ++i) {
        const QString name = t.Fields(i).FieldName();
        if (!DisciplineCodeOf(name, DisciplineField::Selected).isEmpty()
            && stored(nr, name).toInt() == 1)
            ticked << name;
    }
    return ticked;
}

// A mouse click on the widget, through the window it stands in, as a user gives it: in its
// middle, or on the box of a check box.
void clickOn(QWidget *window, const char *name)
{
    auto *target = testsupport::child<QWidget>(window, QString::fromLatin1(name));
    // By default the click lands in the middle of the target.
    QPoint at = target->rect().center();
    // For a check box, the point moves to the indicator rectangle that the widget's style reports,
    // so the click falls on the box itself and not on its label.
    if (auto *box = qobject_cast<QCheckBox *>(target)) {
        QStyleOptionButton option;
        option.initFrom(box);
        at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    }
    // The press goes to the window handle at the target's position mapped into window coordinates.
    // It is therefore delivered through the window like a real click, with the focus change and
    // any event filters it brings, rather than being handed straight to the widget.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      target->mapTo(window, at));
    // Lets queued reactions to the click run before the caller checks anything.
    QCoreApplication::processEvents();
}

// The participant table's counter of start numbers at SQLite's highest row id: SQLite refuses
// every new row as if the disk were full.
void spendTheCounter()
{
    // Only inserts that need a new number are refused after this; rows already stored keep their
    // numbers. For that reason the tests add their participants before they call it.
    dmData->DataBase.exec(QStringLiteral("UPDATE sqlite_sequence SET seq = 9223372036854775807 "
                                         "WHERE name = 'wettkampfdaten'"));
}

// Messages, questions and prompts the user saw (beeps and sounds aside).
QList<testsupport::UiCall> shown(const testsupport::ScriptedUi &ui)
{
    QList<testsupport::UiCall> said;
    // Keeps every call whose kind is neither beep nor sound, in the order the calls were made.
    for (const testsupport::UiCall &c : ui.calls)
        if (c.kind != QLatin1String("beep") && c.kind != QLatin1String("sound"))
            said << c;
    return said;
}

// How many of them carry the text.
int saying(const QList<testsupport::UiCall> &said, const QString &text)
{
    int n = 0;
    // A call counts once even when both its instruction and its content carry the text.
    for (const testsupport::UiCall &c : said)
        if (c.instruction.contains(text) || c.content.contains(text))
            ++n;
    return n;
}

int participantRows()
{
    // Counts the stored rows in SQL, apart from whatever the table still holds unsaved in its
    // buffer.
    return dmData->DataBase.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt();
}

// What a user does with a new participant before closing the sheet: nothing, or one of the ways
// that save it.
enum class Attempt { None, Tick, F4, Insert, PageDown, Card };
// How the sheet is closed.
enum class Closing { Button, Escape, CloseBox };

// Each way of saving is driven as key presses or clicks on the sheet's window, the way a user
// gives them. None sends nothing, so the close that follows meets the unsaved new row untouched.
void attemptToSave(QWidget *sheet, Attempt attempt)
{
    QWindow *win = sheet->windowHandle();
    switch (attempt) {
    case Attempt::None: break;
    case Attempt::Tick: clickOn(sheet, "btnPost"); break;
    case Attempt::F4: QTest::keyClick(win, Qt::Key_F4); break;
    case Attempt::Insert: clickOn(sheet, "btnInsert"); break;
    case Attempt::PageDown: QTest::keyClick(win, Qt::Key_PageDown); break;
    case Attempt::Card: clickOn(sheet, "btnWettkampfkarte"); break;
    }
    QCoreApplication::processEvents();
}

void closeSheet(QWidget *sheet, Closing closing)
{
    switch (closing) {
    case Closing::Button: clickOn(sheet, "btnSchliessen"); break;
    case Closing::Escape: QTest::keyClick(sheet->windowHandle(), Qt::Key_Escape); break;
    // Closing the window handle stands for the title bar's close box; unlike the other two ways,
    // no key or click reaches the sheet.
    case Closing::CloseBox: sheet->windowHandle()->close(); break;
    }
    QCoreApplication::processEvents();
}

} // namespace

// Each test gets a fresh scripted UI and a freshly created data set from init, and loses both
// again in cleanup.
class TestDatenblatt : public QObject {
    Q_OBJECT

    std::unique_ptr<testsupport::ScriptedUi> ui;
    // Cleanup resets fx before ui, so the fixture's teardown still runs while the scripted UI
    // exists.
    std::unique_ptr<testsupport::DataFixture> fx;

    template <typename T>
    static T *w(QWidget *f, const char *name)
    {
        // Finds a child widget of the given type by object name; testsupport::child does the
        // lookup.
        return testsupport::child<T>(f, QString::fromLatin1(name));
    }

    // Opens the sheet without a modal loop, so a test can drive it and read its widgets directly.
    // The returned pointer owns the sheet, which is destroyed when the test ends.
    std::unique_ptr<TfrmDatenblatt> open()
    {
        auto f = std::make_unique<TfrmDatenblatt>();
        f->prepare();
        f->show();
        return f;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The competition model is built once and then shared by every test.
        if (!Competition)
            InitializeCompetitionModel();
    }
    void init()
    {
        ui = std::make_unique<testsupport::ScriptedUi>();
        fx = std::make_unique<testsupport::DataFixture>();
        QVERIFY(fx->openNew(QStringLiteral("Sportfest")));
        Competition->ZuordnungWK = 4; // class = age group
        // Age groups follow from this year: 2024 − 2010 = 14 gives M14 and 2024 − 2012 = 12 gives
        // M12 in the tests below.
        Competition->Wettkampfjahr = 2024;
        // Reset on every test because readOnlyShowsOnly switches it on.
        Prog->ReadOnly = false;
    }
    void cleanup()
    {
        fx.reset();
        ui.reset();
    }

    void newSingleParticipantWithTickedDisciplines()
    {
        // An existing girl makes the sheet open on a W row, hence the red header checked next.
        add(QStringLiteral("Vorhanden"), QStringLiteral("Vera"), 2012, QStringLiteral("W"));
        auto f = open();
        QCOMPARE(headerColour(f.get()), QColor(Qt::red)); // a girl is shown
        // Inserting switches the table to InsertState and turns the header grey before anything is
        // typed.
        f->InsertRow();
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::InsertState);
        QCOMPARE(headerColour(f.get()), QColor(128, 128, 128));
        QTest::keyClicks(w<QLineEdit>(f.get(), "edName"), QStringLiteral("Neumann"));
        QTest::keyClicks(w<QLineEdit>(f.get(), "edVorname"), QStringLiteral("Nils"));
        QTest::keyClicks(w<QLineEdit>(f.get(), "edJahrgang"), QStringLiteral("2010"));
        QListWidget *list = f->checkList();
        // A relay discipline stays disabled for a single participant.
        QVERIFY(!enabled(list, QStringLiteral("4x100m")));
        tick(list, QStringLiteral("100m"));
        tick(list, QStringLiteral("Weit"));
        tick(list, QStringLiteral("Kugel"));
        // Ticked and then unticked, Kugel must leave no stored column.
        tick(list, QStringLiteral("Kugel"), false);
        QVERIFY(f->PostRow());
        // After PostRow the table stands on the new row, so its start number is read from the
        // table.
        const int nr = dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger();
        QCOMPARE(stored(nr, QStringLiteral("Name")).toString(), QStringLiteral("Neumann"));
        QCOMPARE(stored(nr, QStringLiteral("Jahrgang")).toInt(), 2010);
        // Born 2010 in competition year 2024 and male gives M14; with ZuordnungWK 4 the class
        // takes the same value.
        QCOMPARE(stored(nr, QStringLiteral("Altersgruppe")).toString(), QStringLiteral("M14"));
        QCOMPARE(stored(nr, QStringLiteral("Wettkampfklasse")).toString(), QStringLiteral("M14"));
        QCOMPARE(enteredColumns(nr), QStringList({"D100m_M", "DWeit_M"}));
        QCOMPARE(headerColour(f.get()), QColor(0, 0, 128)); // a boy, browsing
        testsupport::screenshot(f.get(), QStringLiteral("datenblatt_einzel"));
    }

    void newRelayWithMembersByStartNumber()
    {
        const int a = add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        const int b = add(QStringLiteral("Bauer"), QString(), 2012);
        const int c = add(QStringLiteral("Cerny"), QStringLiteral("Carl"), 2011);
        // Year 0 and an empty first name let the test check how the member names leave out missing
        // parts.
        const int d = add(QStringLiteral("Dorn"), QStringLiteral("Dirk"), 0);
        auto f = open();
        // The relay panel is shown: the navigator's insert makes a relay row.
        w<QCheckBox>(f.get(), "chkMStaffel")->setChecked(true);
        f->UpdatePanels();
        f->InsertRow();
        QVERIFY(dmData->tbDaten->FieldByName(QStringLiteral("MStaffel")).AsBoolean());
        QVERIFY(w<QWidget>(f.get(), "pnStaffel")->isVisible());
        QVERIFY(!w<QWidget>(f.get(), "pnEinzel")->isVisible());
        QTest::keyClicks(w<QLineEdit>(f.get(), "edStaffelName"),
                         QStringLiteral("TV Musterstadt 1"));
        const int members[4] = {a, b, c, d};
        // With the sheet installed as an application-wide event filter, its filter sees the Return
        // pressed in each member box; the name boxes checked below are filled only after that.
        qApp->installEventFilter(f.get());
        for (int n = 0; n < 4; ++n) {
            auto *box =
                w<QLineEdit>(f.get(), QStringLiteral("edN%1").arg(n + 1).toLatin1().constData());
            QTest::keyClicks(box, QString::number(members[n]));
            QTest::keyClick(box, Qt::Key_Return);
        }
        qApp->removeEventFilter(f.get());
        // Member names read "Name, Vorname, Jahrgang". Bauer has no first name and shows "Bauer,
        // 2012"; Dorn, born in year 0, shows "Dorn, Dirk".
        QCOMPARE(w<QLineEdit>(f.get(), "edN1Name")->text(), QStringLiteral("Adam, Anton, 2011"));
        QCOMPARE(w<QLineEdit>(f.get(), "edN2Name")->text(), QStringLiteral("Bauer, 2012"));
        QCOMPARE(w<QLineEdit>(f.get(), "edN4Name")->text(), QStringLiteral("Dorn, Dirk"));
        QListWidget *list = f->checkList();
        // On a relay row the single disciplines are disabled and the relay ones enabled.
        QVERIFY(!enabled(list, QStringLiteral("100m")));
        tick(list, QStringLiteral("4x100m"));
        testsupport::screenshot(f.get(), QStringLiteral("datenblatt_staffel"));
        QVERIFY(f->PostRow());
        const int nr = dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger();
        QCOMPARE(stored(nr, QStringLiteral("MStaffel")).toInt(), 1);
        // A saved relay row carries TArt 1 and "(Staffel)" as its first name, and keeps both the
        // member numbers and their name texts.
        QCOMPARE(stored(nr, QStringLiteral("TArt")).toInt(), 1);
        QCOMPARE(stored(nr, QStringLiteral("Vorname")).toString(), QStringLiteral("(Staffel)"));
        for (int n = 0; n < 4; ++n)
            QCOMPARE(stored(nr, QStringLiteral("N%1").arg(n + 1)).toInt(), members[n]);
        QCOMPARE(stored(nr, QStringLiteral("N3Name")).toString(),
                 QStringLiteral("Cerny, Carl, 2011"));
        QCOMPARE(enteredColumns(nr), QStringList({"D4x100m_M"}));
    }

    void unknownMemberNumberGivesAnEmptyName()
    {
        add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        auto f = open();
        w<QCheckBox>(f.get(), "chkMStaffel")->setChecked(true);
        f->UpdatePanels();
        f->InsertRow();
        // 999 is no start number here, and "x" is no number at all; in both cases the name box
        // stays empty.
        w<QLineEdit>(f.get(), "edN1")->setText(QStringLiteral("999"));
        f->LookUpMember(1);
        QCOMPARE(w<QLineEdit>(f.get(), "edN1Name")->text(), QString());
        w<QLineEdit>(f.get(), "edN1")->setText(QStringLiteral("x"));
        f->LookUpMember(1);
        QCOMPARE(w<QLineEdit>(f.get(), "edN1Name")->text(), QString());
        // Cancel drops the inserted relay row, so nothing is left in the buffer.
        dmData->tbDaten->Cancel();
    }

    void birthYearOrSexResetsTheClass()
    {
        const int nr = add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        // The class is set directly in SQL, and Refresh reloads it, so the sheet opens showing
        // U14.
        dmData->DataBase.exec(QStringLiteral("UPDATE wettkampfdaten SET Wettkampfklasse='U14'"));
        dmData->tbDaten->Refresh();
        auto f = open();
        QCOMPARE(w<QComboBox>(f.get(), "cbWettkampfklasse")->currentText(), QStringLiteral("U14"));
        QLineEdit *year = w<QLineEdit>(f.get(), "edJahrgang");
        // The cursor is put at the end, so Backspace removes the last digit and 2011 becomes 201.
        year->end(false);
        QTest::keyClick(year, Qt::Key_Backspace); // one key is enough
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::EditState);
        // That single change puts the table into EditState and replaces the stored class with
        // "<automatisch>", both in the field and in the combo box.
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Wettkampfklasse")).AsString(),
                 QStringLiteral("<automatisch>"));
        QCOMPARE(w<QComboBox>(f.get(), "cbWettkampfklasse")->currentText(),
                 QStringLiteral("<automatisch>"));
        QLineEdit *jg = w<QLineEdit>(f.get(), "edJahrgang");
        // Selecting everything first makes the typed 2012 replace the year; saving then gives 2024
        // − 2012 = 12, that is M12.
        jg->selectAll();
        QTest::keyClicks(jg, QStringLiteral("2012"));
        QVERIFY(f->PostRow());
        QCOMPARE(stored(nr, QStringLiteral("Wettkampfklasse")).toString(), QStringLiteral("M12"));
    }

    // A new participant for whom no start number is left is said once why; the row stays in the
    // sheet for as long as the sheet is open. Closing then asks no question whose "Ja" could
    // only fail again: the row is dropped, and one message says so (with the reason, unless a
    // save of the row has said it already). Nothing is said when the competition closes later.
    void newParticipantWithoutANumberIsSaidOnce_data()
    {
        // The enums travel as int columns. Six attempts times three closings make eighteen
        // single-participant rows; two relay rows are added on top.
        QTest::addColumn<bool>("relay");
        QTest::addColumn<int>("attempt");
        QTest::addColumn<int>("closing");
        const QList<QPair<const char *, Attempt>> attempts = {
            {"no save", Attempt::None},  {"tick", Attempt::Tick},        {"F4", Attempt::F4},
            {"insert", Attempt::Insert}, {"Bild Ab", Attempt::PageDown}, {"card", Attempt::Card}};
        const QList<QPair<const char *, Closing>> closings = {{"Schließen", Closing::Button},
                                                              {"Escape", Closing::Escape},
                                                              {"close box", Closing::CloseBox}};
        for (const auto &a : attempts)
            for (const auto &c : closings)
                QTest::addRow("%s, %s", a.first, c.first)
                    << false << int(a.second) << int(c.second);
        QTest::newRow("relay: tick, Escape") << true << int(Attempt::Tick) << int(Closing::Escape);
        QTest::newRow("relay: no save, Schließen")
            << true << int(Attempt::None) << int(Closing::Button);
    }
    void newParticipantWithoutANumberIsSaidOnce()
    {
        QFETCH(bool, relay);
        QFETCH(int, attempt);
        QFETCH(int, closing);
        // Both rows exist before the counter is spent and keep their numbers; only the new
        // participant has none left.
        add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        add(QStringLiteral("Berta"), QStringLiteral("Britta"), 2012, QStringLiteral("W"));
        spendTheCounter();
        const QString name = relay ? QStringLiteral("TV Nord") : QStringLiteral("Neu");
        // Clears the UI record so that only what the sheet says is counted.
        ui->clear();
        bool closedByIt = false;
        QList<testsupport::UiCall> afterTheAttempt;
        // The handler runs once the sheet appears as a modal window. runModal blocks until the
        // sheet closes, so all of the user's steps happen inside it.
        testsupport::ModalDriver::when(QStringLiteral("frmDatenblatt"), [&](QWidget *w) {
            testsupport::activate(w);
            clickOn(w, "btnInsert");
            if (relay) {
                // For a relay, the box is ticked after the insert, and the click into the team
                // name box makes the typed name land there.
                clickOn(w, "chkMStaffel");
                clickOn(w, "edStaffelName");
            }
            testsupport::typeKeys(w, name);
            attemptToSave(w, Attempt(attempt));
            // A snapshot of what was said after the save attempt and before closing, for the
            // per-attempt count below.
            afterTheAttempt = shown(*ui);
            // Asked whether to save, the user says yes: the participant is wanted.
            ui->answer(true);
            closeSheet(w, Closing(closing));
            closedByIt = !w->isVisible();
            // A sheet that is still open is answered no and closed, so runModal returns and the
            // checks can report; the closedByIt check then fails the row.
            if (w->isVisible()) {
                ui->answer(false);
                w->close();
            }
        });
        widgets::runModal(frmDatenblatt, nullptr);
        dmData->DBFlushBuffers();
        QVERIFY(testsupport::ModalDriver::allDone());

        const QList<testsupport::UiCall> said = shown(*ui);
        const QString why = QStringLiteral("Es kann keine neue Startnummer vergeben werden");
        // Each attempt that saves says the reason once; None says nothing before closing.
        QCOMPARE(saying(afterTheAttempt, why), Attempt(attempt) == Attempt::None ? 0 : 1);
        // Exactly once in total. With None the drop message carries the reason; after an attempt
        // that already said it, the drop message leaves it out, giving two messages against one.
        QCOMPARE(saying(said, why), 1);
        QCOMPARE(ui->callsOf(QStringLiteral("yesno")).size(), 0);
        QVERIFY(closedByIt);
        QCOMPARE(said.size(), Attempt(attempt) == Attempt::None ? 1 : 2);
        const testsupport::UiCall &dropped = said.last();
        QCOMPARE(dropped.instruction,
                 relay ? QStringLiteral("Die neue Staffel kann nicht gespeichert werden")
                       : QStringLiteral("Der neue Teilnehmer kann nicht gespeichert werden"));
        QVERIFY2(dropped.content.contains(QStringLiteral("Die Eingaben für <b>") + name
                                          + QStringLiteral("</b> werden beim Schließen verworfen")),
                 qPrintable(dropped.content));
        QCOMPARE(dropped.icon, ui::Icon::Warning);
        // After closing, the table is back in Browse and only the two earlier rows are stored.
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::Browse);
        QCOMPARE(participantRows(), 2);

        ui->clear();
        // Closing the data later must show nothing: the dropped row leaves no question or message
        // behind.
        dmData->DBClose();
        QCOMPARE(shown(*ui).size(), 0);
    }

    // A participant already there needs no new start number: closing with a change still asks,
    // and "Ja" saves it.
    void changedParticipantIsSavedWhileNoNumberIsLeft()
    {
        const int nr = add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        spendTheCounter();
        ui->clear();
        testsupport::ModalDriver::when(QStringLiteral("frmDatenblatt"), [&](QWidget *w) {
            testsupport::activate(w);
            // The click puts the cursor in the first-name box, End moves it to the end, and "ia"
            // turns Anton into Antonia.
            clickOn(w, "edVorname");
            QTest::keyClick(w->windowHandle(), Qt::Key_End);
            testsupport::typeKeys(w, QStringLiteral("ia"));
            ui->answer(true);
            closeSheet(w, Closing::Button);
            if (w->isVisible())
                w->close();
        });
        widgets::runModal(frmDatenblatt, nullptr);
        // Exactly one yes/no question, and nothing else shown; the yes saves the change although
        // no new number is left.
        QCOMPARE(ui->callsOf(QStringLiteral("yesno")).size(), 1);
        QCOMPARE(shown(*ui).size(), 1);
        QCOMPARE(stored(nr, QStringLiteral("Vorname")).toString(), QStringLiteral("Antonia"));
    }

    // A participant holding the highest start number there is leaves none for the next one:
    // that is said, with what mends it, and not as a full disk or as a counter the repair
    // sets back. Moved there by hand, the counter stands below; put there as a new row, the
    // counter stands at its end as well.
    void highestStartNumberTakenIsNamed_data()
    {
        QTest::addColumn<QString>("sql");
        // Berta's number is moved to the maximum while the counter stays below it; the second row
        // puts a new row at the maximum, so the counter ends there as well.
        QTest::newRow("moved to the top")
            << "UPDATE wettkampfdaten SET Startnummer = 9223372036854775807 WHERE Name = 'Berta'";
        QTest::newRow("put at the top")
            << "INSERT INTO wettkampfdaten (Startnummer, Name, Geschlecht) VALUES "
               "(9223372036854775807, 'Carl', 'M')";
    }
    void highestStartNumberTakenIsNamed()
    {
        QFETCH(QString, sql);
        add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        add(QStringLiteral("Berta"), QStringLiteral("Britta"), 2012, QStringLiteral("W"));
        dmData->DataBase.exec(sql);
        dmData->tbDaten->Refresh();
        // Counted after the SQL has run, since "put at the top" adds a third row.
        const int rows = participantRows();
        ui->clear();
        QList<testsupport::UiCall> afterTheTick;
        testsupport::ModalDriver::when(QStringLiteral("frmDatenblatt"), [&](QWidget *w) {
            testsupport::activate(w);
            clickOn(w, "btnInsert");
            testsupport::typeKeys(w, QStringLiteral("Neu"));
            attemptToSave(w, Attempt::Tick);
            afterTheTick = shown(*ui);
            ui->answer(true);
            closeSheet(w, Closing::Button);
            if (w->isVisible()) {
                ui->answer(false);
                w->close();
            }
        });
        widgets::runModal(frmDatenblatt, nullptr);
        // The tick produces exactly one message. Its text must name the taken highest number and
        // the "Startnummern neu verteilen" remedy, say that the repair cannot help, and mention
        // neither a disk nor a counter set back.
        QCOMPARE(afterTheTick.size(), 1);
        const QString said = afterTheTick.first().content;
        QVERIFY2(said.startsWith(QStringLiteral(
                     "Es kann keine neue Startnummer vergeben werden: ein Teilnehmer hat bereits "
                     "die höchste Startnummer, die es gibt (9223372036854775807)"))
                     && said.contains(QStringLiteral("Die Reparatur kann daran nichts ändern."))
                     && said.contains(QStringLiteral("Startnummern neu verteilen"))
                     && !said.contains(QStringLiteral("Datenträger"))
                     && !said.contains(QStringLiteral("zurück")),
                 qPrintable(said));
        // Once in total: the drop message at closing does not repeat the reason.
        QCOMPARE(saying(shown(*ui), QStringLiteral("Es kann keine neue Startnummer")), 1);
        // No row was added.
        QCOMPARE(participantRows(), rows);
    }

    void closingAsksAndNoDiscards()
    {
        const int nr = add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        auto f = open();
        QTest::keyClicks(w<QLineEdit>(f.get(), "edVorname"), QStringLiteral("xyz"));
        // The answer is queued before reject, which asks whether to save under the title
        // "Datenbank".
        ui->answer(false);
        f->reject();
        QCOMPARE(ui->last(QStringLiteral("yesno"))->title, QStringLiteral("Datenbank"));
        QCOMPARE(ui->last(QStringLiteral("yesno"))->instruction,
                 QStringLiteral("Möchten Sie die geänderten Daten speichern?"));
        QVERIFY(!f->isVisible());
        // No discards the typed "xyz": the stored first name stays Anton, and the table returns to
        // Browse.
        QCOMPARE(stored(nr, QStringLiteral("Vorname")).toString(), QStringLiteral("Anton"));
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::Browse);
    }

    void closingAsksAndYesSaves()
    {
        const int nr = add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        auto f = open();
        tick(f->checkList(), QStringLiteral("Hoch"));
        // Ticking a discipline alone is enough to put the row into EditState, so closing asks, and
        // yes stores DHoch_M.
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::EditState);
        ui->answer(true);
        f->reject();
        QVERIFY(!f->isVisible());
        QCOMPARE(enteredColumns(nr), QStringList({"DHoch_M"}));
    }

    // The competition card prints the row as saved: a pending change is saved first. Confirmed
    // with its preset option, the card dialog prints the card of the participant shown.
    void competitionCardSavesThePendingChange()
    {
        // Adam is added last; the card option read below shows " Adam, Anton", which is the row
        // the sheet opens on.
        add(QStringLiteral("Berta"), QStringLiteral("Britta"), 2012);
        const int nr = add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        auto f = open();
        tick(f->checkList(), QStringLiteral("Weit"));
        QPushButton *card = w<QPushButton>(f.get(), "btnWettkampfkarte");
        QVERIFY(card->isEnabled());
        // Set false before the click, so the check afterwards shows that the card path switches
        // preview on.
        PrintState.PrintPreview = false;
        QString option;
        QStringList printed;
        QTimer answer;
        // Every 50 ms the timer looks at the active modal dialog; it can fire while the click
        // below blocks in nested modal loops.
        connect(&answer, &QTimer::timeout, [&] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // Nothing to do when there is no modal dialog, or when it is the sheet itself.
            if (!d || d == f.get())
                return;
            if (d->objectName() == QLatin1String("frmPrintWettkampfkarten")) {
                auto *preset = d->findChild<QRadioButton *>("rbTeilnehmer");
                // Records the preset option's text only if it is checked, then confirms with
                // Weiter.
                option = preset->isChecked() ? preset->text() : QString();
                d->findChild<QPushButton *>("btnWeiter")->click();
                return;
            }
            // From the preview, the Memo4 texts of every prepared page are collected before the
            // dialog is rejected like any other.
            if (auto *preview = qobject_cast<TfrmPreviewFR *>(d))
                for (const report::PreparedPage &page : preview->frxPreview1->report().pages)
                    for (const report::PreparedItem &item : page.items)
                        if (item.name == QLatin1String("Memo4"))
                            printed << item.text;
            d->reject();
        });
        answer.start(50);
        // The click returns only once the timer has closed every dialog it opened.
        card->click();
        answer.stop();
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::Browse);
        QCOMPARE(enteredColumns(nr), QStringList({"DWeit_M"}));
        QVERIFY(PrintState.PrintPreview);
        QCOMPARE(option, QStringLiteral(" Adam, Anton"));
        // Memo4 holds the start number, and exactly one card was prepared: Adam's.
        QCOMPARE(printed, QStringList{QString::number(nr)});
    }

    void f9DoesNotPostANewRow()
    {
        auto f = open();
        f->InsertRow();
        QTest::keyClicks(w<QLineEdit>(f.get(), "edName"), QStringLiteral("Neu"));
        qApp->installEventFilter(f.get());
        // F9 leaves the new row unsaved in InsertState; the no given at closing then discards it,
        // and the table ends with no rows.
        QTest::keyClick(w<QLineEdit>(f.get(), "edName"), Qt::Key_F9);
        qApp->removeEventFilter(f.get());
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::InsertState);
        ui->answer(false);
        f->reject();
        QCOMPARE(dmData->tbDaten->RecordCount(), 0);
    }

    void f4PostsAndInsertsASingleParticipant()
    {
        auto f = open();
        f->InsertRow();
        QTest::keyClicks(w<QLineEdit>(f.get(), "edName"), QStringLiteral("Erster"));
        qApp->installEventFilter(f.get());
        // F4 saves the new row and starts another single row at once: InsertState, no relay flag,
        // and one row stored. Cancel drops the second, empty row.
        QTest::keyClick(w<QLineEdit>(f.get(), "edName"), Qt::Key_F4);
        qApp->removeEventFilter(f.get());
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::InsertState);
        QVERIFY(!dmData->tbDaten->FieldByName(QStringLiteral("MStaffel")).AsBoolean());
        QCOMPARE(
            dmData->DataBase.scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten")).toInt(),
            1);
        dmData->tbDaten->Cancel();
    }

    void typedClubJoinsTheList()
    {
        add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        add(QStringLiteral("Berta"), QStringLiteral("B"), 2011, QStringLiteral("W"));
        // First moves to Adam, so the sheet opens on him and NextRow moves to Berta.
        dmData->tbDaten->First();
        auto f = open();
        QComboBox *verein = w<QComboBox>(f.get(), "cbVerein");
        QTest::keyClicks(verein->lineEdit(), QStringLiteral("TV Neustadt"));
        QVERIFY(f->PostRow());
        f->NextRow();
        // The newly saved club joins the drop-down list, while Berta, who has no club, shows an
        // empty box.
        QVERIFY(verein->findText(QStringLiteral("TV Neustadt")) >= 0);
        QCOMPARE(verein->currentText(), QString());
    }

    // A club or squad typed new, saved with the tick and then left: the sheet has nothing
    // unsaved, so closing asks nothing.
    void newChoiceSavedWithTheTickLeavesNothingToAsk_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("insert");
        // Each choice is tried both on the existing participant and on a newly inserted one.
        QTest::newRow("club") << "cbVerein"
                              << "Verein"
                              << "TV Neustadt" << false;
        QTest::newRow("squad") << "cbRiege"
                               << "Riege"
                               << "R7" << false;
        QTest::newRow("club of a new participant") << "cbVerein"
                                                   << "Verein"
                                                   << "TV Neustadt" << true;
        QTest::newRow("squad of a new participant") << "cbRiege"
                                                    << "Riege"
                                                    << "R7" << true;
    }
    void newChoiceSavedWithTheTickLeavesNothingToAsk()
    {
        QFETCH(QString, combo);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(bool, insert);
        int nr = add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        // Storing "Alt" first gives the box an existing entry that the typed text then replaces.
        dmData->tbDaten->Edit();
        dmData->tbDaten->FieldByName(field).SetAsString(QStringLiteral("Alt"));
        dmData->tbDaten->Post();
        auto f = open();
        f->activateWindow();
        // The window is made active so focus changes behave as they do for a user.
        QVERIFY(QTest::qWaitForWindowActive(f.get()));
        if (insert) {
            f->InsertRow();
            QTest::keyClicks(w<QLineEdit>(f.get(), "edName"), QStringLiteral("Neumann"));
        }
        auto *c = testsupport::child<QComboBox>(f.get(), combo);
        c->lineEdit()->setFocus();
        c->lineEdit()->selectAll();
        QTest::keyClicks(c->lineEdit(), text);
        // A real mouse click on the tick button saves the row, which must leave the table in
        // Browse.
        QTest::mouseClick(w<QToolButton>(f.get(), "btnPost"), Qt::LeftButton);
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::Browse);
        // Read again because, when a new participant was inserted, the saved row is that one and
        // not Adam.
        nr = dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger();
        QCOMPARE(stored(nr, field).toString(), text);
        // The focus leaves the box, as when " Schließen" is clicked.
        w<QPushButton>(f.get(), "btnSchliessen")->setFocus();
        QCoreApplication::processEvents();
        // Moving the focus out of the box must not reopen an edit; closing then asks no question,
        // and the typed text stays stored.
        QCOMPARE(dmData->tbDaten->GetState(), db::DataSet::Browse);
        f->reject();
        QVERIFY(ui->callsOf(QStringLiteral("yesno")).isEmpty());
        QCOMPARE(stored(nr, field).toString(), text);
    }

    // Text boxes hold one line and no more than their column: what is pasted is what is stored.
    void pastedTextFitsItsColumn_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("field");
        QTest::newRow("Vorname") << "edVorname"
                                 << "Vorname";
        QTest::newRow("Name") << "edName"
                              << "Name";
        QTest::newRow("Ort") << "edOrt"
                             << "Ort";
        QTest::newRow("Verein") << "cbVerein"
                                << "Verein";
        QTest::newRow("Riege") << "cbRiege"
                               << "Riege";
    }
    void pastedTextFitsItsColumn()
    {
        QFETCH(QString, box);
        QFETCH(QString, field);
        const int nr = add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        // Column width from the field definition; it has to exceed 2 so that "A B" fits.
        const int size = dmData->tbDaten->FieldByName(field).Size();
        QVERIFY(size > 2);
        auto f = open();
        QWidget *wgt = testsupport::child<QWidget>(f.get(), box);
        auto *combo = qobject_cast<QComboBox *>(wgt);
        QLineEdit *edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(wgt);
        QVERIFY(edit);
        // Two words on two lines, as copied from a table cell.
        edit->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("A\r\nB\r\n"));
        edit->paste();
        // Both line breaks collapse: the inner one becomes a space and the trailing one is
        // dropped.
        QCOMPARE(edit->text(), QStringLiteral("A B"));
        QVERIFY(f->PostRow());
        QCOMPARE(stored(nr, field).toString(), QStringLiteral("A B"));
        // A text far longer than the column: the box takes what the column holds.
        edit->selectAll();
        const QString longText = QString(200, QLatin1Char('x'));
        QApplication::clipboard()->setText(longText);
        edit->paste();
        // 200 x's are cut to the column size in the box itself, so what is stored equals what the
        // box shows.
        QCOMPARE(edit->text(), longText.left(size));
        QVERIFY(f->PostRow());
        QCOMPARE(stored(nr, field).toString(), longText.left(size));
    }

    // The sheet fits a 1366 x 768 screen with its title bar and opens wholly on the screen, also
    // when the main window stands at the screen's top edge.
    void opensWhollyOnTheScreen()
    {
        add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        QWidget main;
        QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = screen->availableGeometry();
        // The main window spans the top of the available area, 200 pixels high; the sheet, as its
        // child, would centre over it and could reach above the screen.
        main.setGeometry(area.left(), area.top(), area.width(), 200);
        main.show();
        TfrmDatenblatt f(&main);
        QRect placed, frame;
        testsupport::ModalDriver::when(QStringLiteral("frmDatenblatt"), [&](QWidget *w) {
            QCoreApplication::processEvents();
            // Both the inner geometry and the frame with its title bar are recorded while the
            // sheet is up, then it is closed so execute returns.
            placed = w->geometry();
            frame = w->frameGeometry();
            // The whole screen, to see where the sheet stands on it.
            const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
            if (!dir.isEmpty() && w->screen())
                w->screen()->grabWindow(0).save(dir + QStringLiteral("/datenblatt_bildschirm.png"));
            w->close();
        });
        QVERIFY(f.execute());
        QVERIFY(testsupport::ModalDriver::allDone());
        // Room for a title bar of 30 pixels and a task bar of 40 on a 768-pixel screen.
        QVERIFY2(placed.height() <= 768 - 30 - 40, qPrintable(QString::number(placed.height())));
        QVERIFY2(placed.width() <= 1366, qPrintable(QString::number(placed.width())));
        // Whole containment is checked only where the sheet fits the available area; a smaller
        // screen cannot hold it whole.
        if (placed.height() <= area.height() && placed.width() <= area.width()) {
            QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                          .arg(frame.x())
                                                          .arg(frame.y())
                                                          .arg(frame.width())
                                                          .arg(frame.height())
                                                          .arg(area.width())
                                                          .arg(area.height())));
        }
    }

    void readOnlyShowsOnly()
    {
        add(QStringLiteral("Adam"), QStringLiteral("Anton"), 2011);
        Prog->ReadOnly = true;
        auto f = open();
        // In read-only mode the title says so, the data panel and the check list are disabled, and
        // the insert button is hidden. The navigator then keeps a width of 98.
        QCOMPARE(f->windowTitle(), QStringLiteral(" Teilnehmerdaten  (schreibgeschützt)"));
        QVERIFY(!w<QWidget>(f.get(), "pnDaten")->isEnabled());
        QVERIFY(!f->checkList()->isEnabled());
        QVERIFY(!w<QToolButton>(f.get(), "btnInsert")->isVisible());
        QCOMPARE(w<QWidget>(f.get(), "DBNavigator")->width(), 98);
        // Switched back here as well as in init, so a later test never starts read-only.
        Prog->ReadOnly = false;
    }

    void sampleCompetitionScreenshot()
    {
        // Runs only when a screenshot directory is given.
        if (qEnvironmentVariableIsEmpty("PISTO_SCREENSHOT_DIR"))
            QSKIP("screenshots only on request");
        QVERIFY(dmData->DBCreateMusterdaten());
        QVERIFY(fx->open(QStringLiteral("Musterdaten")));
        // First and then Next puts the sheet on the sample data's second row.
        dmData->tbDaten->First();
        dmData->tbDaten->Next();
        auto f = open();
        testsupport::screenshot(f.get(), QStringLiteral("datenblatt_musterdaten"));
    }
};

PISTO_TEST_MAIN(TestDatenblatt)
#include "test_datenblatt.moc"
