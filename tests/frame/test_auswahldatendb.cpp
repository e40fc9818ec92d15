// The pick-list windows of the settings store: the settings print, the editor and the picker.

#include "frame/DLGAuswahldatenDBEdit.h"
#include "frame/DLGAuswahldatenDBSelect.h"
#include "frame/VLAuswahldatenDBPrint.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "platform/report/Preview.h"
#include "storage/Data.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/PrintQueues.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using testsupport::child;
using testsupport::ModalDriver;

namespace {

void sql(const QString &statement)
{
    dmData->DataBase.exec(statement);
}

// The texts of the prepared pages in print order: "Kategorie:<text>" for a group heading,
// "<code>=<label>" for a row.
QStringList printedLines(const report::PreparedReport &r)
{
    QStringList out;
    for (const report::PreparedPage &p : r.pages) {
        for (const report::PreparedItem &it : p.items) {
            // Memo3 items are group headings and Memo6 items are codes. Each Memo7 label is joined
            // onto the line before it, so a Memo6 "GY" followed by a Memo7 "Gymnasium" gives
            // "GY=Gymnasium".
            if (it.name == QLatin1String("Memo3"))
                out << QStringLiteral("Kategorie:") + it.text;
            else if (it.name == QLatin1String("Memo6"))
                out << it.text;
            else if (it.name == QLatin1String("Memo7"))
                out.last() += QLatin1Char('=') + it.text;
        }
    }
    return out;
}

// Collects every text item on all pages, headers and footers included, so the tests can look for
// the title, file name and page counter, and check that DATEI never shows up.
QStringList allTexts(const report::PreparedReport &r)
{
    QStringList out;
    for (const report::PreparedPage &p : r.pages)
        for (const report::PreparedItem &it : p.items)
            if (it.kind == report::ItemKind::Text)
                out << it.text;
    return out;
}

// The stored list of a category: "<code>=<label>@<pos>" ordered as the program reads it, with
// the type and active flag checked on the way.
QStringList storedList(const QString &kategorie)
{
    // Rows are ordered by POS and then by Name, so rows with the same position come out
    // alphabetically.
    db::Query q(&dmData->DataBase);
    q.setSQL(QStringLiteral(
        "SELECT Name, VS, \"POS\", TYP, Aktiv FROM Einstellungen WHERE Kategorie=:K ORDER BY \"POS\", Name"));
    q.ParamByName(QStringLiteral("K")).SetAsString(kategorie);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
        QString line = q.FieldByName("Name").AsString() + '=' + q.FieldByName("VS").AsString() + '@'
                       + q.FieldByName("POS").AsString();
        // The type and active flag are added only when TYP is not "0" or the row is inactive, so
        // an ordinary row stays short, as in "GY=Gymnasium@1".
        if (q.FieldByName("TYP").AsString() != "0" || !q.FieldByName("Aktiv").AsBoolean())
            line += QStringLiteral(" (Typ %1, Aktiv %2)")
                        .arg(q.FieldByName("TYP").AsString(), q.FieldByName("Aktiv").AsString());
        out << line;
    }
    return out;
}

// Reads column 1 as the code and column 2 as the label and skips column 0. A cell without an item
// reads as empty, so a blank row comes out as "=".
QStringList gridRows(QTableWidget *sg)
{
    QStringList out;
    for (int r = 0; r < sg->rowCount(); ++r)
        out << (sg->item(r, 1) ? sg->item(r, 1)->text() : QString()) + '='
                   + (sg->item(r, 2) ? sg->item(r, 2)->text() : QString());
    return out;
}

// Fills the SCHULFORM category with three code=label lines, which later appear in the grids in the
// order GY, RS, HS.
void schulformen()
{
    Options->AuswahldatenImportFromStringList({"GY=Gymnasium", "RS=Realschule", "HS=Hauptschule"},
                                              "SCHULFORM", 0);
}

// Clicks the centre of the cell's rectangle on the viewport. With twice set, the single click
// comes first and the double click follows, as a real double click delivers them.
void clickCell(QTableWidget *sg, int row, int column, bool twice = false)
{
    const QPoint at = sg->visualRect(sg->model()->index(row, column)).center();
    QTest::mouseClick(sg->viewport(), Qt::LeftButton, {}, at);
    if (twice)
        QTest::mouseDClick(sg->viewport(), Qt::LeftButton, {}, at);
}

} // namespace

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix.
// QtTest runs that slot once per row.
class TestAuswahldatenDB : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsPrint_data();
    void settingsPrint();
    void settingsPrintWithoutRows();
    void settingsPrintSaysWhatTheQueueDid_data();
    void settingsPrintSaysWhatTheQueueDid();
    void settingsPrintOfATableWithoutLabels();
    void picker_data();
    void picker();
    void pickerClicks();
    void editorSaves();
    void editorWithoutChangeWritesNothing();
    void editorFailedSaveKeepsTheEdits_data();
    void editorFailedSaveKeepsTheEdits();
};

// The kategorie column is the category to print, and an empty one means all of them. The lines
// column is the expected output of printedLines, and rows is the entry count shown in the status
// label.
void TestAuswahldatenDB::settingsPrint_data()
{
    QTest::addColumn<QString>("kategorie");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("rows");
    // HS is imported without a label, so its printed row has an empty label.
    const QStringList schulform = {QStringLiteral("Kategorie:SCHULFORM"),
                                   QStringLiteral("GY=Gymnasium"), QStringLiteral("RS=Realschule"),
                                   QStringLiteral("HS=")};
    QTest::newRow("one category") << "SCHULFORM" << schulform << 3;
    // ANZEIGE rows print sorted by name. A false bool prints empty and a true one prints X. A zero
    // date prints empty, and a TXT value prints X rather than its text. The count 11 is 7 ANZEIGE
    // rows, 1 "Ohne Typ" row and 3 SCHULFORM rows; headings are not counted.
    QStringList all = QStringList{QStringLiteral("Kategorie:ANZEIGE"),
                                  QStringLiteral("Aus="),
                                  QStringLiteral("Ein=X"),
                                  QStringLiteral("Faktor=2,5"),
                                  QStringLiteral("Leer="),
                                  QStringLiteral("Notiz=X"),
                                  QStringLiteral("Stand=13.05.2024 08:30:00"),
                                  QStringLiteral("Zahl=42"),
                                  QStringLiteral("Kategorie:Ohne Typ"),
                                  QStringLiteral("a=Text ohne Typ")}
                      + schulform;
    QTest::newRow("every category but DATEI") << "" << all << 11;
}

void TestAuswahldatenDB::settingsPrint()
{
    QFETCH(QString, kategorie);
    QFETCH(QStringList, lines);
    QFETCH(int, rows);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    // Clears every category first, so the print holds exactly the rows written below.
    Options->DeleteEinstellungenKategorie(QStringLiteral("<ALLE>"));
    Options->AuswahldatenImportFromStringList({"GY=Gymnasium", "RS=Realschule", "HS"}, "SCHULFORM",
                                              0);
    Options->WriteDBString("DATEI", "Datenordner", "/daten");
    // Inserted raw, without TYP or Aktiv. The lower-case "datei" category must be left out of the
    // print just like DATEI.
    sql("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('datei', 'klein', 'auch nicht')");
    // A row stored without a type must still print its stored text.
    sql("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('Ohne Typ', 'a', 'Text ohne Typ')");
    Options->WriteDBBool("ANZEIGE", "Aus", false);
    Options->WriteDBBool("ANZEIGE", "Ein", true);
    Options->WriteDBFloat("ANZEIGE", "Faktor", 2.5);
    Options->WriteDBDateTime("ANZEIGE", "Leer", 0);
    // The expected "Stand" line in the data table shows how this stored value is printed.
    Options->WriteDBDateTime("ANZEIGE", "Stand", 45425.0 + 8.5 / 24);
    Options->WriteDBTXT("ANZEIGE", "Notiz", "lang");
    Options->WriteDBInteger("ANZEIGE", "Zahl", 42);

    // The driver inspects the print preview when it opens modally, then presses btClose so that
    // AuswahldatenPrint can return.
    ModalDriver drv;
    drv.inspect([&](QWidget *w) {
           auto *print = qobject_cast<TfrmVLAuswahldatenDBPrint *>(w);
           QVERIFY(print);
           QCOMPARE(w->windowTitle(), QString(" Druckvorschau"));
           const report::PreparedReport &r = print->frxPreview1->report();
           QCOMPARE(printedLines(r), lines);
           const QStringList texts = allTexts(r);
           QVERIFY(!texts.join('|').contains("DATEI", Qt::CaseInsensitive));
           QVERIFY(texts.contains("Einstellungen " + Prog->PName));
           QVERIFY(texts.contains("Sportfest"));
           QVERIFY(texts.contains("Seite 1 von 1"));
           // The status counts data rows only: 3 for SCHULFORM and 11 for all categories.
           QCOMPARE(child<QLabel>(w, "pnStatus1")->text(), QString("%1 Einträge").arg(rows));
           QCOMPARE(child<QLabel>(w, "pnStatus0")->text(), QString());
           QVERIFY(!print->miDeletePage->isEnabled());
           // the closing line under a group is left out for a group of one row
           int closingLines = 0;
           for (const report::PreparedItem &it : r.pages.front().items)
               closingLines += it.name == QLatin1String("Line2");
           QCOMPARE(closingLines, kategorie.isEmpty() ? 2 : 1);
           testsupport::screenshot(w, "settingsprint");
       })
        .press("btClose");
    // Returns true once the preview has been closed. The query QY must be closed again afterwards.
    QVERIFY(Options->AuswahldatenPrint(kategorie));
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
    QVERIFY(!Options->QY.Active());
}

// The settings print's own preview says what the queue did with the job, and stays open for
// another try when nothing was printed.
void TestAuswahldatenDB::settingsPrintSaysWhatTheQueueDid_data()
{
    using Queue = testsupport::PrintQueues::Queue;
    // queue is the simulated print queue state. said is the instruction expected in the last task
    // message. stays tells whether the preview is still visible right after btPrint.
    QTest::addColumn<Queue>("queue");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("stays");
    QTest::newRow("refusing") << Queue::Refusing << "Der Drucker nimmt keine Druckaufträge an"
                              << true;
    // A stopped printer still gets its message, but the preview is expected to close.
    QTest::newRow("stopped") << Queue::Stopped << "Der Drucker ist angehalten" << false;
    QTest::newRow("service stops while sending")
        << Queue::DownOnSend << "Der Druckdienst antwortet nicht" << true;
}

void TestAuswahldatenDB::settingsPrintSaysWhatTheQueueDid()
{
    QFETCH(testsupport::PrintQueues::Queue, queue);
    QFETCH(QString, said);
    QFETCH(bool, stays);
    testsupport::ScriptedUi ui;
    testsupport::PrintQueues queues(queue);
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    Options->AuswahldatenImportFromStringList({"GY=Gymnasium"}, "SCHULFORM", 0);
    // The print dialog is answered with a PDF path inside this temporary directory.
    QTemporaryDir dir;
    bool open = false;
    ModalDriver drv;
    drv.inspect([&](QWidget *w) {
        testsupport::answerPrintDialog(w, dir.filePath("Einstellungen.pdf"));
        child<QToolButton>(w, "btPrint")->click();
        // Visibility is sampled right after printing. A preview left open is closed here so that
        // the modal call returns.
        open = w->isVisible();
        if (open)
            child<QToolButton>(w, "btClose")->click();
    });
    QVERIFY(Options->AuswahldatenPrint(QStringLiteral("SCHULFORM")));
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
    QCOMPARE(open, stays);
    // Takes the most recent task message; its instruction must name what the queue did.
    const auto *task = ui.last(QStringLiteral("task"));
    QVERIFY(task);
    QCOMPARE(task->instruction, said);
}

void TestAuswahldatenDB::settingsPrintWithoutRows()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    // no window: a driver waiting for one would reject it and fail
    QVERIFY(Options->AuswahldatenPrint(QStringLiteral("GIBTESNICHT")));
    QVERIFY(!Options->QY.Active());
}

void TestAuswahldatenDB::settingsPrintOfATableWithoutLabels()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    // a table without the label column cannot be listed
    sql("DROP TABLE Einstellungen");
    // The recreated table has no VS column, so there are no labels to list. The print fails before
    // any dialog or message, which is why ui.calls stays empty.
    sql("CREATE TABLE Einstellungen (ID INTEGER PRIMARY KEY, Kategorie VARCHAR(40), Name VARCHAR(150))");
    QVERIFY(!Options->AuswahldatenPrint(QString()));
    QVERIFY(!Options->QY.Active());
    QVERIFY(ui.calls.isEmpty());
}

void TestAuswahldatenDB::picker_data()
{
    QTest::addColumn<bool>("entries");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<bool>("multiple");
    // Besides "Escape", this column holds the name of a push button to click before closing with
    // Return.
    QTest::addColumn<QString>("button"); // pressed to leave; "Escape" cancels
    QTest::addColumn<QString>("result");
    // The preset order is ignored: the ticked codes come back in grid order, and "zz", which is
    // not in the list, is dropped.
    QTest::newRow("multiple in grid order") << true << "RS,GY,zz" << true << "BitBtn1"
                                            << "GY,RS";
    // In single mode only the first preset code that is in the list stays ticked, in grid order.
    QTest::newRow("single gives the first") << true << "RS,GY,zz" << false << "BitBtn1"
                                            << "GY";
    // An empty category confirmed with OK gives the literal "{EMPTY}".
    QTest::newRow("empty list") << false << "RS" << true << "BitBtn1"
                                << "{EMPTY}";
    // Cancelling returns the preset unchanged, unknown codes included.
    QTest::newRow("cancel gives the preset") << true << "RS,GY,zz" << true << "Escape"
                                             << "RS,GY,zz";
    QTest::newRow("cancel on an empty list") << false << "RS" << false << "Escape"
                                             << "RS";
    QTest::newRow("nothing ticked") << true << "" << true << "BitBtn1"
                                    << "";
    // Codes are matched by exact case, so "gy" and "Rs" tick nothing.
    QTest::newRow("other case does not match") << true << "gy,Rs" << true << "BitBtn1"
                                               << "";
    QTest::newRow("alle") << true << "" << true << "btAuswahlAlle"
                          << "GY,RS,HS";
    QTest::newRow("kein") << true << "RS,GY" << true << "btAuswahlKeiner"
                          << "";
}

void TestAuswahldatenDB::picker()
{
    QFETCH(bool, entries);
    QFETCH(QString, preset);
    QFETCH(bool, multiple);
    QFETCH(QString, button);
    QFETCH(QString, result);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    if (entries)
        schulformen();
    ModalDriver drv;
    drv.inspect([&](QWidget *w) {
        auto *picker = qobject_cast<TfrmDLGAuswahldatenDBSelect *>(w);
        QVERIFY(picker);
        QCOMPARE(w->windowTitle(), QString("Auswahl SCHULFORM  (Bitte ankreuzen)"));
        // The all/none buttons are shown only when the list has entries. All is enabled only in
        // multiple mode.
        QCOMPARE(picker->btAuswahlAlle->isVisibleTo(w), entries);
        QCOMPARE(picker->btAuswahlKeiner->isVisibleTo(w), entries);
        QCOMPARE(picker->btAuswahlAlle->isEnabled(), multiple);
        QCOMPARE(picker->pmnuPrintListe->isEnabled(), entries);
        if (button == "Escape") {
            // Escape on the grid cancels, so no Return is sent.
            QTest::keyClick(picker->sg, Qt::Key_Escape);
            return;
        }
        if (button != "BitBtn1") {
            child<QPushButton>(w, button)->click();
            // After All or None, row 0's box holds "J" or "N" in its UserRole data.
            QCOMPARE(picker->sg->item(0, 0)->data(Qt::UserRole).toString(),
                     QString(button == "btAuswahlAlle" ? "J" : "N"));
        }
        // Enter closes with OK as the button does
        QTest::keyClick(picker->sg, Qt::Key_Return);
    });
    // Opens the picker modally and returns its result string, either the ticked codes joined by
    // commas or one of the special cases above.
    QCOMPARE(Options->DLGAuswahldatenToString("SCHULFORM", preset, multiple), result);
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
}

void TestAuswahldatenDB::pickerClicks()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    schulformen();
    // single choice: each click on a box keeps one tick; the codes show ticked rows
    ModalDriver single;
    single
        .inspect([](QWidget *w) {
            auto *p = qobject_cast<TfrmDLGAuswahldatenDBSelect *>(w);
            // The preset "RS" ticks row 1, because the grid order is GY, RS, HS.
            QVERIFY(p->Ticked(1));
            testsupport::screenshot(w, "auswahldatenselect");
            // Column 0 holds the tick box. Clicking row 2's box moves the single tick from RS to
            // HS.
            clickCell(p->sg, 2, 0);
            QVERIFY(!p->Ticked(1) && p->Ticked(2));
            // The code of a ticked row is bold, and an unticked code is not.
            QCOMPARE(p->sg->item(2, 1)->font().bold(), true);
            QCOMPARE(p->sg->item(1, 1)->font().bold(), false);
            clickCell(p->sg, 0, 1); // not on the box: nothing changes
            QVERIFY(!p->Ticked(0) && p->Ticked(2));
            // Ticks GY, so OK returns "GY" instead of the preset "RS".
            clickCell(p->sg, 0, 0);
        })
        .press("BitBtn1");
    QCOMPARE(Options->DLGAuswahldatenToString("SCHULFORM", "RS", false), QString("GY"));
    QVERIFY2(single.finished(), qPrintable(single.error()));

    // multiple choice: clicks toggle; a double click on a row ticks it and closes
    ModalDriver multiple;
    // The preset ticks GY and RS. Clicking row 0's box unticks GY. The double click lands on the
    // HS label: its single click there changes nothing, and the double click then ticks HS and
    // closes, giving "RS,HS".
    multiple.inspect([](QWidget *w) {
        auto *p = qobject_cast<TfrmDLGAuswahldatenDBSelect *>(w);
        clickCell(p->sg, 0, 0);
        QVERIFY(!p->Ticked(0));
        clickCell(p->sg, 2, 2, true);
    });
    QCOMPARE(Options->DLGAuswahldatenToString("SCHULFORM", "GY,RS", true), QString("RS,HS"));
    QVERIFY2(multiple.finished(), qPrintable(multiple.error()));
}

void TestAuswahldatenDB::editorSaves()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    schulformen();
    // This second category must come through the SCHULFORM save unchanged.
    Options->AuswahldatenImportFromStringList({"X=andere Liste"}, "BERUF", 0);
    const QStringList beruf = storedList("BERUF");
    // Answers yes to the question asked by the clear action.
    ui.answer(true); // "Komplette Liste löschen"
    ModalDriver drv;
    drv.inspect([&](QWidget *w) {
           auto *e = qobject_cast<TfrmDLGAuswahldatenDBEdit *>(w);
           QVERIFY(e);
           QCOMPARE(w->windowTitle(), QString("Liste mit Auswahldaten bearbeiten"));
           QCOMPARE(e->lbBezeichnung->text(), QString("Schulformen"));
           QCOMPARE(e->lbKategorie->text(), QString("SCHULFORM"));
           QCOMPARE(gridRows(e->sgDaten),
                    QStringList({"GY=Gymnasium", "RS=Realschule", "HS=Hauptschule"}));
           QCOMPARE(e->sgDaten->horizontalHeaderItem(0)->text(), QString("-"));
           testsupport::screenshot(w, "auswahldatenedit");
           QVERIFY(testsupport::sizeOnScreen(w, "auswahldatenedit_screen").isValid());
           // A freshly opened editor counts as unmodified.
           QVERIFY(!e->FModified);

           // clearing asks first, then leaves one empty row
           e->mnuClear->trigger();
           QCOMPARE(ui.last("yesno")->instruction,
                    QString("Möchten Sie die komplette Liste löschen?"));
           QCOMPARE(ui.last("yesno")->title, QString("Auswahldaten"));
           QCOMPARE(gridRows(e->sgDaten), QStringList({"="}));
           // deleting the only row empties it
           testsupport::typeIntoCell(e->sgDaten, 0, 1, "weg");
           e->DeleteRow();
           QCOMPARE(gridRows(e->sgDaten), QStringList({"="}));

           // row 1 stays empty; the rows below keep their numbers as positions
           e->sgDaten->setCurrentCell(0, 1);
           e->btAdd->click();
           e->btAdd->click();
           QCOMPARE(e->sgDaten->rowCount(), 3);
           testsupport::typeIntoCell(e->sgDaten, 1, 1, "RS");
           // typeIntoCell ends with Enter, which moves the current cell from the code column to
           // the label column.
           QCOMPARE(e->sgDaten->currentColumn(), 2); // Enter moved on
           testsupport::typeIntoCell(e->sgDaten, 1, 2, "Realschule");
           testsupport::typeIntoCell(e->sgDaten, 2, 1, "GS");
           testsupport::typeIntoCell(e->sgDaten, 2, 2, "Grundschule");
           e->btAdd->click(); // below row 3
           testsupport::typeIntoCell(e->sgDaten, 3, 1, "AA");
           testsupport::typeIntoCell(e->sgDaten, 3, 2, "Zuletzt");
           // Moves the last row to index 1 and pushes RS and GS down one place.
           e->MoveRow(3, 1);
           QCOMPARE(gridRows(e->sgDaten),
                    QStringList({"=", "AA=Zuletzt", "RS=Realschule", "GS=Grundschule"}));
           // Sorting by label orders Grundschule, Realschule, Zuletzt, with the empty row ahead of
           // them.
           e->SortBy(2);
           QCOMPARE(gridRows(e->sgDaten),
                    QStringList({"=", "GS=Grundschule", "RS=Realschule", "AA=Zuletzt"}));
           e->SortBy(1);
           QCOMPARE(gridRows(e->sgDaten),
                    QStringList({"=", "AA=Zuletzt", "GS=Grundschule", "RS=Realschule"}));
           QVERIFY(e->FModified);
       })
        .press("btClose");
    Options->DLGAuswahldatenEdit("SCHULFORM", "Schulformen");
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
    // The empty first row is not stored. The other rows keep their 1-based grid row numbers as
    // positions, so AA is stored at 2.
    QCOMPARE(storedList("SCHULFORM"),
             QStringList({"AA=Zuletzt@2", "GS=Grundschule@3", "RS=Realschule@4"}));
    QCOMPARE(storedList("BERUF"), beruf);
    // A successful save shows no task message.
    QVERIFY(ui.callsOf("task").isEmpty());

    // the close box saves as well, and the editor says it was not closed through "Schließen"
    ModalDriver box;
    // This time the window is closed through its close box. That still saves, but execute returns
    // false.
    box.inspect([](QWidget *w) {
           auto *e = qobject_cast<TfrmDLGAuswahldatenDBEdit *>(w);
           QCOMPARE(gridRows(e->sgDaten),
                    QStringList({"AA=Zuletzt", "GS=Grundschule", "RS=Realschule"}));
           e->sgDaten->setCurrentCell(0, 1);
           // Deletes AA; the saved positions are renumbered from 1 to match the grid.
           e->btDelete->click();
       })
        .close();
    TfrmDLGAuswahldatenDBEdit editor;
    QVERIFY(!editor.execute("SCHULFORM", QString()));
    QVERIFY2(box.finished(), qPrintable(box.error()));
    QCOMPARE(storedList("SCHULFORM"), QStringList({"GS=Grundschule@1", "RS=Realschule@2"}));
}

void TestAuswahldatenDB::editorWithoutChangeWritesNothing()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    schulformen();
    // Joins the row IDs of the category. An unchanged value proves that no rows were deleted or
    // rewritten.
    const QString ids =
        QStringLiteral("SELECT group_concat(ID) FROM Einstellungen WHERE Kategorie='SCHULFORM'");
    const QString before = dmData->DataBase.scalar(ids).toString();
    ModalDriver drv;
    drv.inspect([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    TfrmDLGAuswahldatenDBEdit editor;
    // Escape closes the editor as "Schließen" would, so execute returns true.
    QVERIFY(editor.execute("SCHULFORM", QString())); // Escape closes as "Schließen"
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
    QCOMPARE(dmData->DataBase.scalar(ids).toString(), before);
    // "Liste drucken" writes even without a change, then prints
    ModalDriver::when("frmVLAuswahldatenDBPrint", [](QWidget *w) {
        QCOMPARE(child<QLabel>(w, "pnStatus1")->text(), QString("3 Einträge"));
        child<QToolButton>(w, "btClose")->click();
    });
    ModalDriver print;
    print
        .inspect(
            [](QWidget *w) { qobject_cast<TfrmDLGAuswahldatenDBEdit *>(w)->mnuPrint->trigger(); })
        .press("btClose");
    Options->DLGAuswahldatenEdit("SCHULFORM", QString());
    QVERIFY2(print.finished(), qPrintable(print.error()));
    QVERIFY(ModalDriver::allDone());
    // Changed IDs show that printing rewrote the list even though nothing was edited; the
    // positions come out as 1 to 3.
    QVERIFY(dmData->DataBase.scalar(ids).toString() != before);
    QCOMPARE(storedList("SCHULFORM"),
             QStringList({"GY=Gymnasium@1", "RS=Realschule@2", "HS=Hauptschule@3"}));
}

void TestAuswahldatenDB::editorFailedSaveKeepsTheEdits_data()
{
    QTest::addColumn<bool>("locked");
    // Another connection holds the write lock, so the save cannot start.
    QTest::newRow("database locked by another program") << true;
    QTest::newRow("an entry cannot be stored") << false;
}

void TestAuswahldatenDB::editorFailedSaveKeepsTheEdits()
{
    QFETCH(bool, locked);
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Sportfest")));
    schulformen();
    const QStringList before = storedList("SCHULFORM");
    db::Connection other;
    if (locked) {
        other.open(dmData->DataBase.path());
        // An immediate transaction takes the write lock at once and keeps it until the rollback
        // below.
        other.begin(db::TransactionMode::Immediate);
    } else {
        // the second new entry fails after the old list was deleted and the first one written
        sql("CREATE TRIGGER boom BEFORE INSERT ON Einstellungen WHEN NEW.Name = 'ZZ' "
            "BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    }
    // Answers no to the question after the failed save, so the editor stays open with its edits.
    ui.answer(false); // do not give the edits up
    ModalDriver drv;
    drv.inspect([](QWidget *w) {
           auto *e = qobject_cast<TfrmDLGAuswahldatenDBEdit *>(w);
           // Row 2 is HS, so Add puts the new row at index 3 and the next Add puts one at index 4.
           e->sgDaten->setCurrentCell(2, 1);
           e->btAdd->click();
           testsupport::typeIntoCell(e->sgDaten, 3, 1, "FS");
           testsupport::typeIntoCell(e->sgDaten, 3, 2, "Sonderschule");
           e->btAdd->click();
           testsupport::typeIntoCell(e->sgDaten, 4, 1, "ZZ");
       })
        .press("btClose")
        .inspect([&](QWidget *w) {
            // still open, with what the user typed; the list is as it was
            auto *e = qobject_cast<TfrmDLGAuswahldatenDBEdit *>(w);
            QVERIFY(w->isVisible());
            QVERIFY(e->FModified);
            QCOMPARE(gridRows(e->sgDaten),
                     QStringList({"GY=Gymnasium", "RS=Realschule", "HS=Hauptschule",
                                  "FS=Sonderschule", "ZZ="}));
            // The stored list equals the state before the edit, so the partial save was undone as
            // a whole.
            QCOMPARE(storedList("SCHULFORM"), before);
            const testsupport::UiCall *error = ui.last("task");
            QVERIFY(error);
            QCOMPARE(error->icon, ui::Icon::Error);
            QCOMPARE(error->instruction,
                     QString("Die Auswahlliste \"SCHULFORM\" konnte nicht gespeichert werden."));
            // The error message carries the cause in its content as well as the instruction.
            QVERIFY(!error->content.isEmpty());
            QVERIFY(ui.last("yesno")->instruction.startsWith(
                "Die Änderungen wurden nicht gespeichert."));
            // the cause goes away; closing again saves
            if (locked)
                other.rollback();
            else
                sql("DROP TRIGGER boom");
        })
        .press("btClose");
    Options->DLGAuswahldatenEdit("SCHULFORM", QString());
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
    // The row with an empty label is saved too, at position 5.
    QCOMPARE(storedList("SCHULFORM"),
             QStringList({"GY=Gymnasium@1", "RS=Realschule@2", "HS=Hauptschule@3",
                          "FS=Sonderschule@4", "ZZ=@5"}));
    // Only the first, failed save produced a task message.
    QCOMPARE(ui.callsOf("task").size(), 1);
}

PISTO_TEST_MAIN(TestAuswahldatenDB)
#include "test_auswahldatendb.moc"
