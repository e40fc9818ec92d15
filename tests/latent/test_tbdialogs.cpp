/*
 * Drives the text-module dialogs of TVLTextbausteine through Qt Test. Each slot starts from a
 * fresh data fixture and a store holding three modules in collection 1. Before calling a blocking
 * entry point such as GetTB, DLGTBEdit, ShowTBTable or PrintTBListe, the slot arms a ModalDriver
 * with a callback that inspects and operates the dialog once it opens, then checks finished() and
 * error() afterwards. ScriptedUi supplies canned answers to confirmation and save prompts and
 * records every call, which the slots read back through callsOf. The quick-entry grid
 * TfrmTBImportTabelle is built directly and fed clipboard text through PasteText, with no modal
 * loop.
 */
#include "latent/fTBDialogs.h"
#include "latent/fTBImportTabelle.h"
#include "latent/fTBPreviewFR.h"
#include "latent/fTBTabelle.h"
#include "frame/VLProg.h"
#include "platform/os/Shell.h"
#include "platform/report/Preview.h"
#include "platform/widgets/PanelStatusBar.h"
#include "latent/vlTextbausteine.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

using testsupport::ModalDriver;

namespace {

// Finds a descendant by object name through ModalDriver::find and casts it; the result is null
// when nothing has that name or the widget is not a W, since qobject_cast yields null on a type
// mismatch.
template <class W>
W *child(QWidget *root, const char *name)
{
    return qobject_cast<W *>(ModalDriver::find(root, QString::fromLatin1(name)));
}

// Types each character as a key press carrying its text, umlauts included.
void typeText(QWidget *w, const QString &text)
{
    // Key code 0 leaves the event text as the only carrier of the character, so the receiving
    // widget must go by the text; press and release are sent in pairs so each character forms one
    // complete keystroke.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

// Qt Test runs init before and cleanup after every slot, so each slot starts with the same three
// modules in collection 1 and a zero remembered font size.
class TestTBDialogs : public QObject {
    Q_OBJECT
    testsupport::ScriptedUi *m_ui = nullptr;
    testsupport::DataFixture *m_fx = nullptr;
    // The store is also assigned to the global TextModuleStore in init, so code that reads that
    // global sees this instance.
    TVLTextbausteine *tb = nullptr;

    // The id of the module of that code in collection 1.
    int idOf(const QString &code) { return tb->GetBausteinIDFromCode(code, 1); }

private slots:
    void init()
    {
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        // A fixture that cannot be opened aborts the slot before any store is built.
        QVERIFY(m_fx->openNew("Sportfest"));
        tb = new TVLTextbausteine;
        QVERIFY(tb->Setup());
        TextModuleStore = tb;
        // Set before the modules are added, so all three land in collection 1;
        // exportProposesItsName relies on the same order to put a module into collection 2.
        tb->ASammlungID = 1;
        // Codes 3, 5 and 7 with ratings 0, 2 and 0 in the areas Sport and Deutsch; module 7 holds
        // the placeholder that the code dialog resolves when joining.
        tb->AddTBString("3", "Drei.", "Sport", 0);
        tb->AddTBString("5", "Fünf.", "Sport", 2);
        tb->AddTBString("7", "<Er/Sie> läuft.", "Deutsch", 0);
        // Runs after the modules exist; the rename slot expects Bereiche to hold Deutsch and Sport
        // afterwards.
        tb->SetFachbereiche();
        // Zero means no size is remembered, so fontSizeRemembered always starts from the same
        // state whatever an earlier slot chose.
        TextModuleFontSize = 0;
    }
    void cleanup()
    {
        // Cleared before the store is freed, so the global never points at a deleted object.
        TextModuleStore = nullptr;
        delete tb;
        delete m_fx;
        delete m_ui;
    }

    // Keys typed into the code dialog, then Enter: what the dialog hands back.
    void codeDialogJoinsAndConfirms_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        // Each row gives the keys typed, whether Enter closes the dialog as confirmed, and the
        // code and text GetTB then returns.
        QTest::newRow("one code") << "5" << true << "5"
                                  << "Fünf.";
        QTest::newRow("blank joins") << "3 5" << true << "3+5"
                                     << "Drei. Fünf.";
        // Module 7 comes back as "Sie läuft.", so joining replaces <Er/Sie> with its second
        // alternative.
        QTest::newRow("comma, dot, slash, minus join") << "3,5.7" << true << "3+5+7"
                                                       << "Drei. Fünf. Sie läuft.";
        // Leading, trailing and doubled joiners produce no empty codes.
        QTest::newRow("empty parts skipped") << "+3++5+" << true << "3+5"
                                             << "Drei. Fünf.";
        // An unknown code stays in the joined code but contributes no text, so Code lists two
        // parts while Text has only one.
        QTest::newRow("unknown code adds nothing") << "3 99" << true << "3+99"
                                                   << "Drei.";
        // Enter alone on an empty field neither confirms nor adds a code.
        QTest::newRow("nothing typed") << "" << false << ""
                                       << "";
        // Separators alone count as empty input, the same as typing nothing.
        QTest::newRow("only separators") << " ,+" << false << ""
                                         << "";
    }
    void codeDialogJoinsAndConfirms()
    {
        QFETCH(QString, typed);
        QFETCH(bool, confirmed);
        QFETCH(QString, code);
        QFETCH(QString, text);
        // Starts true so that the later check can only pass if the callback really saw a disabled
        // OK button.
        bool okEnabledBefore = true;
        ModalDriver drv;
        // The callback runs once the dialog is open, while GetTB is still blocked in its modal
        // loop.
        drv.inspect([&](QWidget *w) {
            auto *ed = child<QLineEdit>(w, "edTBCode");
            okEnabledBefore = child<QPushButton>(w, "btnOK")->isEnabled();
            QTest::keyClicks(ed, typed);
            QTest::keyClick(ed, Qt::Key_Return);
            // If Enter did not close the dialog, the row must be an unconfirmed one with OK still
            // disabled; rejecting the dialog lets GetTB return instead of blocking.
            if (w->isVisible()) {
                QVERIFY(!confirmed);
                QVERIFY(!child<QPushButton>(w, "btnOK")->isEnabled());
                qobject_cast<QDialog *>(w)->reject();
            }
        });
        // Blocks until the dialog closes; the driver's verdict is read only afterwards.
        const TTBCodeText got = tb->GetTB();
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(!okEnabledBefore);
        QCOMPARE(got.Code, code);
        QCOMPARE(got.Text, text);
        // The recent-modules list gains an entry only for a confirmed input that produced text;
        // the "3 99" row still counts, since module 3 supplies text.
        QCOMPARE(tb->ListeLetzteBausteine.isEmpty(), !confirmed || text.isEmpty());
    }

    void codeDialogShowsCollectionAndHint()
    {
        // Collection 4 holds no modules, yet the dialog's label still names it.
        tb->ASammlungID = 4;
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               QCOMPARE(child<QLabel>(w, "lbSammlungID")->text(),
                        QStringLiteral("Bausteinsammlung Nr. 4"));
               QVERIFY(child<QLabel>(w, "lbHinweis")->text().isEmpty());
               testsupport::screenshot(w, QStringLiteral("tb_code_dialog"));
           })
            .close();
        QCOMPARE(tb->GetTBString(), QString());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
    }

    // A module whose area the list does not hold keeps it when saved.
    void editKeepsAnAreaTheListLacks()
    {
        const int id = idOf("5");
        // The area list is narrowed to Deutsch, so module 5's area Sport is missing from it.
        tb->Bereiche = QStringList{"Deutsch"};
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               // The combo still shows Sport, so saving writes the module's own area back rather
               // than one from the list.
               QCOMPARE(child<QComboBox>(w, "cbBereich")->currentText(), QStringLiteral("Sport"));
               QCOMPARE(child<QComboBox>(w, "cbTBWertung")->currentText(), QStringLiteral("2"));
               QCOMPARE(
                   w->windowTitle(),
                   QStringLiteral("Textbaustein %1 ändern   [Bausteinsammlung Nr. 1]").arg(id));
               child<QPlainTextEdit>(w, "edText")->setPlainText("Fünf, geändert.");
           })
            .press("btnSpeichern");
        // DLGTBEdit returns true when the dialog was left through the save button.
        QVERIFY(tb->DLGTBEdit(id, false));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // Reloads the module from the store, so the checks below see what was written, not what
        // the dialog held.
        tb->ABausteinLoadID(id);
        QCOMPARE(tb->ABaustein.Bereich, QStringLiteral("Sport"));
        QCOMPARE(tb->ABaustein.Text, QStringLiteral("Fünf, geändert."));
        QCOMPARE(tb->ABaustein.Wertung, 2);
    }

    // The code field takes letters, digits, "_" and umlauts and drops everything else; saving
    // needs a code and a text.
    void editCodeFieldAndSaveButton()
    {
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               auto *code = child<QLineEdit>(w, "edCode");
               auto *save = child<QPushButton>(w, "btnSpeichern");
               QVERIFY(code->text().isEmpty());
               QVERIFY(!save->isEnabled());
               // Space, plus and dot are interleaved with accepted characters; only ä, b, ß, _ and
               // 1 remain in the field.
               typeText(code, QStringLiteral("ä b+ß_1."));
               QCOMPARE(code->text(), QStringLiteral("äbß_1"));
               // A code alone does not enable saving; the text is needed as well.
               QVERIFY(!save->isEnabled());
               child<QPlainTextEdit>(w, "edText")->setPlainText("Neu.");
               QVERIFY(save->isEnabled());
               // Typing into the editable combo sets an area that is not in the list yet.
               child<QComboBox>(w, "cbBereich")->setEditText("Ganz neu");
               testsupport::screenshot(w, QStringLiteral("tb_edit_dialog"));
           })
            .press("btnSpeichern");
        // A preset area of Sport is overridden by the typed "Ganz neu", as the check after saving
        // shows.
        tb->ABereich = "Sport";
        // Id -1 opens the dialog for a new module.
        QVERIFY(tb->DLGTBEdit(-1, false));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(tb->GetTBText("äbß_1"), QStringLiteral("Neu."));
        tb->ABausteinLoadID(idOf("äbß_1"));
        QCOMPARE(tb->ABaustein.Bereich, QStringLiteral("Ganz neu"));
    }

    // A copy starts without code; saving it under an existing code overwrites that module.
    void copyUnderAnExistingCodeOverwrites()
    {
        // Kept so the slot can prove that module 7 still has the same id after the copy is saved.
        const int id = idOf("7");
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               QVERIFY(child<QLineEdit>(w, "edCode")->text().isEmpty());
               QCOMPARE(child<QPlainTextEdit>(w, "edText")->toPlainText(),
                        QStringLiteral("Kopie."));
               QCOMPARE(child<QComboBox>(w, "cbBereich")->currentText(), QStringLiteral("Deutsch"));
               QTest::keyClicks(child<QLineEdit>(w, "edCode"), "3");
           })
            .press("btnSpeichern");
        // Although "7" is passed as the code, the dialog opens with an empty code field, and the
        // user enters 3 there.
        QVERIFY(tb->DLGTBNewFromText("7", "Kopie.", "Deutsch", 0, false));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(tb->GetTBText("3"), QStringLiteral("Kopie."));
        QCOMPARE(tb->GetTBText("7"), QStringLiteral("<Er/Sie> läuft."));
        QCOMPARE(tb->GetBausteinIDFromCode("7", 1), id);
        // Still three modules: saving under 3 replaced that module instead of adding a fourth.
        QCOMPARE(tb->TBAnzahl(), 3);
    }

    void placeholderMenuInsertsAtTheCaret()
    {
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               auto *text = child<QPlainTextEdit>(w, "edText");
               QTextCursor c = text->textCursor();
               // The caret is moved to the start, so the placeholder goes in front of the existing
               // text.
               c.setPosition(0);
               text->setTextCursor(c);
               auto *menu = child<QMenu>(w, "pmVariablen");
               QAction *found = nullptr;
               // The placeholder actions sit in submenus of pmVariablen, so every submenu's
               // actions are searched; if several match, the last one found is used.
               for (QMenu *sub : menu->findChildren<QMenu *>())
                   for (QAction *a : sub->actions())
                       if (a->text() == QStringLiteral("<Schülervorname>"))
                           found = a;
               QVERIFY(found);
               found->trigger();
               QCOMPARE(text->toPlainText(), QStringLiteral("<Schülervorname> läuft."));
           })
            .close();
        // Closing without saving makes DLGTBNewFromText return false.
        QVERIFY(!tb->DLGTBNewFromText("", " läuft.", "Sport", 0, false));
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
    }

    void fontSizeRemembered_data()
    {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("next");
        // 14 is kept for the next opening, while 30 and 8 come back as 10; the rows lie on either
        // side of the accepted range without pinning down its exact bounds.
        QTest::newRow("14 kept") << 14 << 14;
        QTest::newRow("30 falls back") << 30 << 10;
        QTest::newRow("8 falls back") << 8 << 10;
    }
    void fontSizeRemembered()
    {
        QFETCH(int, chosen);
        QFETCH(int, next);
        ModalDriver first;
        // The first dialog is only closed, not saved, yet its chosen size is still remembered.
        first.inspect([&](QWidget *w) { child<QSpinBox>(w, "eFontSize")->setValue(chosen); })
            .close();
        tb->DLGTBEdit(idOf("3"), false);
        QVERIFY2(first.finished(), qPrintable(first.error()));
        // Even an out-of-range choice is stored as chosen; the fallback to 10 happens only when
        // the next dialog opens.
        QCOMPARE(TextModuleFontSize, chosen);
        int shown = 0;
        ModalDriver second;
        second
            .inspect([&](QWidget *w) {
                shown = child<QSpinBox>(w, "eFontSize")->value();
                // The editor's font follows the spin box, so the remembered size also applies to
                // the text shown.
                QCOMPARE(child<QPlainTextEdit>(w, "edText")->font().pointSize(), shown);
            })
            .close();
        tb->DLGTBEdit(idOf("3"), false);
        QVERIFY2(second.finished(), qPrintable(second.error()));
        QCOMPARE(shown, next);
    }

    // Spreadsheet text pasted into the quick entry at its first cell, with the grid's columns
    // shown in the order given (logical columns: code, area, text, rating).
    void quickEntryPastesByShownColumn_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<QStringList>("rows");
        // Identity order: each logical column is shown at its own position.
        const QList<int> plain{0, 1, 2, 3};
        // CRLF ends a row, and an empty trailing cell stays empty.
        QTest::newRow("rows and cells")
            << "A\tSport\tText a\t2\r\nB\tDeutsch\tText b\t\r\n"
            << plain << QStringList{"A|Sport|Text a|2", "B|Deutsch|Text b|"};
        // A lone CR ends a row as CRLF does, and a final row without a line break is still taken.
        QTest::newRow("no final line break, lone CR")
            << "A\t\tEins\rB\t\tZwei" << plain << QStringList{"A||Eins|", "B||Zwei|"};
        // A cell that starts with a quote runs to its closing quote across LF and CRLF, both of
        // which come out as LF; the tab after the closing quote ends the cell.
        QTest::newRow("quoted cell with line breaks")
            << "A\tSport\t\"Zeile 1\nZeile 2\r\nZeile 3\"\t1\r\nB\t\tKurz\t\r\n"
            << plain << QStringList{"A|Sport|Zeile 1\nZeile 2\nZeile 3|1", "B||Kurz|"};
        // Inside quotes a tab stays part of the cell and a doubled quote becomes a single one.
        QTest::newRow("quoted cell with a tab and doubled quotes")
            << "A\t\t\"Er sagte \"\"ja\"\"\tund ging\"\t\r\n"
            << plain << QStringList{"A||Er sagte \"ja\"\tund ging|"};
        // When the quote that opens a cell is not followed by the cell's end after its partner,
        // the cell is read as plain text with its quotes kept.
        QTest::newRow("quote that opens a plain text")
            << "A\t\t\"Gut\" gemacht\r\n"
            << plain << QStringList{"A||\"Gut\" gemacht|"};
        // Cells fill the shown columns from left to right, so with the text column first, "Text a"
        // lands in logical column 2 and "A" in column 0.
        QTest::newRow("text column shown first")
            << "Text a\tA\tSport\t3\r\n"
            << QList<int>{2, 0, 1, 3} << QStringList{"A|Sport|Text a|3"};
        // Cells beyond the last shown column are dropped: "mehr" has no column to go to.
        QTest::newRow("rating shown second, extra cells dropped")
            << "A\t4\tSport\tText a\tmehr\r\n"
            << QList<int>{0, 3, 1, 2} << QStringList{"A|Sport|Text a|4"};
        // Known bracket names become placeholders ([Vorname], [Folgeklasse], [Name]), while the
        // unknown [Sonst] only has its square brackets turned into angle brackets.
        QTest::newRow("bracket variables")
            << "A\t\t[Vorname] kommt in [Folgeklasse], [Name] [Sonst]\r\n"
            << plain
            << QStringList{
                   "A||<Schülervorname> kommt in <SchülerNeueStufe>, <Schülername> <Sonst>|"};
    }
    void quickEntryPastesByShownColumn()
    {
        QFETCH(QString, clipboard);
        QFETCH(QList<int>, shown);
        QFETCH(QStringList, rows);
        TfrmTBImportTabelle dlg;
        QHeaderView *head = dlg.sgTB->horizontalHeader();
        // Moves logical column shown[v] from its current visual position to position v; filling
        // positions in order keeps earlier placements fixed. Example: for {2,0,1,3}, column 2
        // moves from 2 to 0, giving 2,0,1,3, and the later moves change nothing.
        for (int v = 0; v < shown.size(); ++v)
            head->moveSection(head->visualIndex(shown.at(v)), v);
        // Pasting starts at the current cell, here row 0 in the first shown column.
        dlg.sgTB->setCurrentCell(0, shown.at(0));
        dlg.PasteText(clipboard);
        QStringList got;
        for (int r = 0; r < dlg.sgTB->rowCount(); ++r) {
            QStringList cells;
            // Reads by logical column, so the comparison does not depend on the visual order.
            for (int c = 0; c < 4; ++c)
                cells << (dlg.sgTB->item(r, c) ? dlg.sgTB->item(r, c)->text() : QString());
            // Rows whose four cells are all empty are left out, so blank grid rows do not count.
            if (!cells.join(QString()).isEmpty())
                got << cells.join('|');
        }
        QCOMPARE(got, rows);
    }

    // Taken over: rows with code and text, an existing code updated; nothing without confirmation.
    void quickEntryTakesOverCompleteRows()
    {
        TfrmTBImportTabelle dlg;
        // Module 3 exists and gets a new text with the non-numeric rating "x"; 9 is new, with a
        // bracket variable and rating 4; 8 has no text.
        dlg.PasteText(
            "3\tSport\tDrei neu.\tx\r\n9\tMathe\t[Vorname] rechnet.\t4\r\n8\tMathe\t\t\r\n");
        auto *take = dlg.findChild<QPushButton *>("btnUebernehmen");
        // Answering ResultCustom2 declines the confirmation, so nothing is written.
        m_ui->answer(int(ui::ResultCustom2));
        take->click();
        QCOMPARE(tb->GetTBText("9"), QString());
        // ResultCustom1 confirms, and the rows are then written.
        m_ui->answer(int(ui::ResultCustom1));
        take->click();
        QCOMPARE(m_ui->callsOf("task").last().instruction,
                 QStringLiteral("Texbausteine übernehmen?"));
        QCOMPARE(tb->GetTBText("3"), QStringLiteral("Drei neu."));
        QCOMPARE(tb->GetTBText("9"), QStringLiteral("<Schülervorname> rechnet."));
        QCOMPARE(tb->GetBausteinIDFromCode("8", 1), -1);
        // Four modules: the three from init plus 9, with 3 updated in place and 8 skipped for lack
        // of text.
        QCOMPARE(tb->TBAnzahl(), 4);
        tb->ABausteinLoadID(tb->GetBausteinIDFromCode("9", 1));
        QCOMPARE(tb->ABaustein.Bereich, QStringLiteral("Mathe"));
        QCOMPARE(tb->ABaustein.Wertung, 4);
    }

    // "Bereich 1. Baustein für alle eintragen" gives every row with a text the first row's area,
    // only once confirmed; rows without a text stay as they are.
    void quickEntryAreaOfTheFirstForAll()
    {
        TfrmTBImportTabelle dlg;
        // Row C has no text, so it must keep Kunst.
        dlg.PasteText("A\tSport\tEins\t\r\nB\tMathe\tZwei\t\r\nC\tKunst\t\t\r\n");
        QAction *forAll = nullptr;
        for (QAction *a : dlg.findChild<QMenu *>("pmTabelle")->actions())
            if (a->text() == QStringLiteral("Bereich 1. Baustein für alle eintragen"))
                forAll = a;
        QVERIFY(forAll);
        // Reads logical column 1, the area, of the three pasted rows.
        const auto areas = [&] {
            QStringList list;
            for (int r = 0; r < 3; ++r)
                list << dlg.sgTB->item(r, 1)->text();
            return list;
        };
        // Declining first leaves every area unchanged.
        m_ui->answer(int(ui::ResultCustom2));
        forAll->trigger();
        QCOMPARE(areas(), (QStringList{"Sport", "Mathe", "Kunst"}));
        m_ui->answer(int(ui::ResultCustom1));
        forAll->trigger();
        QCOMPARE(m_ui->callsOf("task").last().instruction,
                 QStringLiteral("Bereich [Sport] für alle eintragen"));
        // B takes Sport from the first row; C keeps Kunst because it has no text.
        QCOMPARE(areas(), (QStringList{"Sport", "Sport", "Kunst"}));
    }

    void quickEntryOnScreen()
    {
        TfrmTBImportTabelle dlg;
        // The second row's text holds a quoted line break, so the grid shows a cell spanning two
        // lines.
        dlg.PasteText(
            "3\tSport\tDrei neu.\t1\r\n9\tMathe\t\"[Vorname] rechnet\nund zählt.\"\t4\r\n");
        dlg.show();
        // The window must be exposed before its on-screen size can be measured.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(testsupport::sizeOnScreen(&dlg, QStringLiteral("tb_quick_entry")).isValid());
    }

    // Two ticked rows and a double click on a third give the three codes in list order.
    void pickerTakesTickedAndDoubleClicked()
    {
        // An RTF text is listed as "[Textblock]" plus its code instead of the raw markup.
        tb->AddTBString("1", "{\\rtf1 formatiert}", "Sport", 0);
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
            auto *grid = child<QTableWidget>(w, "sgTB");
            QStringList codes;
            for (int r = 0; r < grid->rowCount(); ++r)
                codes << grid->item(r, 1)->text() + '=' + grid->item(r, 2)->text();
            QCOMPARE(codes,
                     (QStringList{"7=<Er/Sie> läuft.", "1=[Textblock] 1", "3=Drei.", "5=Fünf."}));
            // Column 3 joins area and rating with a dot; code 5 has rating 2.
            QCOMPARE(grid->item(3, 3)->text(), QStringLiteral("Sport.2"));
            QCOMPARE(w->windowTitle(),
                     QStringLiteral("Textbausteine auswählen  [Bausteinsammlung Nr. 1]"));
            testsupport::screenshot(w, QStringLiteral("tb_picker"));
            // Ticks code 5 first and code 7 second; the result below comes out in list order
            // regardless.
            grid->item(3, 0)->setCheckState(Qt::Checked);
            grid->item(0, 0)->setCheckState(Qt::Checked);
            const QRect cell = grid->visualItemRect(grid->item(2, 2));
            // Clicks row 2 (code 3) before double-clicking the centre of its text cell.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            // A dialog still open after the double click is rejected so GetTBFromTable can return
            // before the slot fails.
            if (w->isVisible()) {
                qobject_cast<QDialog *>(w)->reject();
                QFAIL("a double click does not take the row");
            }
        });
        const TTBCodeText got = tb->GetTBFromTable(false);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // Codes are joined in list order 7, 3, 5, not in the order the rows were ticked or
        // clicked.
        QCOMPARE(got.Code, QStringLiteral("7+3+5"));
        QCOMPARE(got.Text, QStringLiteral("<Er/Sie> läuft. Drei. Fünf."));
    }

    // The digit keys filter by rating level; 0 shows every level again.
    void pickerDigitsFilterByRating()
    {
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               auto *grid = child<QTableWidget>(w, "sgTB");
               // Three rows, because this slot does not add the RTF module.
               QCOMPARE(grid->rowCount(), 3);
               // A digit key leaves only modules of that rating: 2 matches code 5 alone.
               QTest::keyClick(grid, Qt::Key_2);
               QCOMPARE(grid->rowCount(), 1);
               QCOMPARE(grid->item(0, 1)->text(), QStringLiteral("5"));
               QTest::keyClick(grid, Qt::Key_4);
               // No module has rating 4; with the list empty the take-over button is disabled.
               QCOMPARE(grid->rowCount(), 0);
               QVERIFY(!child<QPushButton>(w, "btnUebernehmen")->isEnabled());
               QTest::keyClick(grid, Qt::Key_0);
               QCOMPARE(grid->rowCount(), 3);
           })
            .close();
        // Closing without taking anything yields an empty code.
        QCOMPARE(tb->GetTBCodeFromTable(), QString());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // The filter level is kept in AWertung, which key 0 set back to 0.
        QCOMPARE(tb->AWertung, 0);
    }

    // Codes of the editor's rows.
    static QStringList codes(QTableWidget *grid)
    {
        QStringList list;
        for (int r = 0; r < grid->rowCount(); ++r)
            list << grid->item(r, 0)->text();
        return list;
    }

    void editorListsFiltersAndDeletes()
    {
        tb->AddTBString("1", "{\\rtf1 formatiert}", "Sport", 0);
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               auto *grid = child<QTableWidget>(w, "sgTB");
               QCOMPARE(w->windowTitle(), QStringLiteral("Textbausteinsammlung bearbeiten"));
               QCOMPARE(codes(grid), (QStringList{"7", "1", "3", "5"}));
               // The editor shows RTF modules as "[Textblock]" with two blanks before the code,
               // where the picker uses one.
               QCOMPARE(grid->item(1, 1)->text(), QStringLiteral("[Textblock]  1"));
               QCOMPARE(grid->item(3, 2)->text(), QStringLiteral("Sport.2"));
               auto *status = child<widgets::PanelStatusBar>(w, "sbStatus");
               // Status panel 0 starts with the count of listed modules and the collection number.
               QVERIFY(status->panel(0)->text().startsWith(
                   QStringLiteral("4  Textbausteine     [Bausteinsammlung Nr. 1]")));
               // The mark shows a star and is stored.
               grid->setCurrentCell(2, 0);
               child<QPushButton>(w, "btnMarkieren")->click();
               testsupport::screenshot(w, QStringLiteral("tb_editor"));
               QTest::keyClick(grid, Qt::Key_2);
               QCOMPARE(codes(grid), QStringList{"5"});
               QVERIFY2(status->panel(0)->text().startsWith(
                            QStringLiteral("1  Textbaustein     [Bausteinsammlung Nr. 1]")),
                        qPrintable(status->panel(0)->text()));
               QTest::keyClick(grid, Qt::Key_0);
               QCOMPARE(grid->rowCount(), 4);
               // Ctrl held on the delete button deletes without asking.
               grid->setCurrentCell(0, 0);
               // Deletes row 0, code 7, without a confirmation prompt, as the empty task list
               // shows.
               QTest::mouseClick(child<QPushButton>(w, "btnLoeschen"), Qt::LeftButton,
                                 Qt::ControlModifier);
               QCOMPARE(codes(grid), (QStringList{"1", "3", "5"}));
               QVERIFY(m_ui->callsOf("task").isEmpty());
               // Without it the question comes first; "Abbrechen" keeps the module.
               m_ui->answer(int(ui::ResultCustom2));
               // Row 0 now holds code 1, named in the prompt text.
               grid->setCurrentCell(0, 0);
               child<QPushButton>(w, "btnLoeschen")->click();
               QCOMPARE(
                   m_ui->callsOf("task").last().content,
                   QStringLiteral(
                       "Baustein <B>\"1\"</B><BR>wird aus der Bausteinsammlung Nr. 1 gelöscht."));
               QCOMPARE(grid->rowCount(), 3);
           })
            .close();
        // Blocks until the driver closes the editor.
        tb->ShowTBTable();
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        tb->ABausteinLoadID(idOf("3"));
        QVERIFY(tb->ABaustein.M);
        // -1 means no module with code 7 remains in collection 1, so the deletion reached the
        // store.
        QCOMPARE(tb->GetBausteinIDFromCode("7", 1), -1);
    }

    void editorReadOnlyStillMarks()
    {
        // Set before opening so the editor starts read-only, and reset once ShowTBTable returns.
        Prog->ReadOnly = true;
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               QCOMPARE(w->windowTitle(),
                        QStringLiteral("Textbausteinsammlung bearbeiten  (schreibgeschützt)"));
               // Every editing button is disabled while read-only.
               for (const char *name : {"btnNeu", "btnBearbeiten", "btnLoeschen", "btnKopieren"})
                   QVERIFY2(!child<QPushButton>(w, name)->isEnabled(), name);
               auto *grid = child<QTableWidget>(w, "sgTB");
               grid->setCurrentCell(0, 0);
               // A letter would open the module; read-only it does nothing.
               QTest::keyClick(grid, Qt::Key_A);
               // Marking is still allowed; row 0 is code 7, whose mark is checked after closing.
               child<QPushButton>(w, "btnMarkieren")->click();
           })
            .close();
        tb->ShowTBTable();
        Prog->ReadOnly = false;
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        tb->ABausteinLoadID(idOf("7"));
        QVERIFY(tb->ABaustein.M);
    }

    void renameNeedsANewName()
    {
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               auto *ok = child<QPushButton>(w, "btnOK");
               auto *neu = child<QLineEdit>(w, "edNeu");
               // OK starts disabled with an empty field.
               QVERIFY(!ok->isEnabled());
               neu->setText("Sport");
               // Entering the old name itself does not enable OK.
               QVERIFY(!ok->isEnabled());
               // Surrounding blanks are accepted, and the stored name comes out trimmed.
               neu->setText(" Leichtathletik ");
               QVERIFY(ok->isEnabled());
           })
            .press("btnOK");
        // An empty second argument leaves the new name to the dialog.
        tb->DLGBereichRename("Sport", QString());
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(tb->Bereiche, (QStringList{"Deutsch", "Leichtathletik"}));
        // The current area follows the rename.
        QCOMPARE(tb->ABereich, QStringLiteral("Leichtathletik"));
        ModalDriver alle;
        alle.inspect([&](QWidget *w) {
                child<QLineEdit>(w, "edNeu")->setText("Neu");
                // With <alle> as the old name, OK stays disabled even for a new name, and ABereich
                // ends empty.
                QVERIFY(!child<QPushButton>(w, "btnOK")->isEnabled());
            })
            .close();
        tb->DLGBereichRename("<alle>", QString());
        QVERIFY2(alle.finished(), qPrintable(alle.error()));
        QCOMPARE(tb->ABereich, QString());
    }

    void exportProposesItsName_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("name");
        // Exporting all collections proposes the plain base name; a single collection appends its
        // number.
        QTest::newRow("all") << "<alle>"
                             << "VLK_Textbausteine.vltbs";
        QTest::newRow("one") << "2"
                             << "VLK_Textbausteine-2.vltbs";
    }
    void exportProposesItsName()
    {
        QFETCH(QString, collection);
        QFETCH(QString, name);
        // The same code 9 goes into collection 1 and, after the switch, into collection 2.
        tb->AddTBString("9", "Neun.", "Sport", 0);
        tb->ASammlungID = 2;
        tb->AddTBString("9", "Neun in zwei.", "Sport", 0);
        // Refreshes the collection list so cbSammlung offers collection 2.
        tb->SetSammlungen();
        const QString file = QDir(m_fx->dataDir()).filePath("export.csv");
        // The scripted save prompt answers with this path, while the name the dialog proposes is
        // recorded as the call's instruction.
        m_ui->answer(file);
        ModalDriver drv;
        drv.fill("cbSammlung", collection).press("btnSpeichern");
        tb->ExportFile();
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        const QList<testsupport::UiCall> saves = m_ui->callsOf("save");
        // Exactly one save prompt is expected per export.
        QCOMPARE(saves.size(), 1);
        QCOMPARE(QFileInfo(saves.first().instruction).fileName(), name);
        QVERIFY(QFileInfo::exists(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QCOMPARE(bytes.contains("Neun in zwei."), true);
        // Module 3 lives only in collection 1, so it appears in the file only when all collections
        // are exported.
        QCOMPARE(bytes.contains("Drei."), collection == "<alle>");
    }

    void importOfOwnFileStartsWithoutCollection()
    {
        tb->ASammlungID = 3;
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               // An own .vltbs file opens the dialog with an empty collection field; the path need
               // not exist for the dialog to be inspected.
               QVERIFY(child<QLineEdit>(w, "eBausteinsammlungID")->text().isEmpty());
               QCOMPARE(child<QLabel>(w, "lbDatei")->text(),
                        QStringLiteral("aus Datei: eigene.vltbs"));
               QCOMPARE(child<QComboBox>(w, "cbFachbereich")->itemText(0),
                        QStringLiteral("<Angaben aus Datei übernehmen>"));
           })
            .close();
        tb->ImportFile("/nirgends/eigene.vltbs");
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        ModalDriver other;
        other
            .inspect([&](QWidget *w) {
                // A .tbs file instead starts with the current collection, 3.
                QCOMPARE(child<QLineEdit>(w, "eBausteinsammlungID")->text(), QStringLiteral("3"));
            })
            .close();
        tb->ImportFile("/nirgends/fremde.tbs");
        QVERIFY2(other.finished(), qPrintable(other.error()));
    }

    // The list of a collection printed as PDF and read back.
    void previewPrintsTheListAsPdf()
    {
        // Rating 3 makes this module print its number in the list.
        tb->AddTBString("1", "{\\rtf1 formatiert}", "Sport", 3);
        QString pdfOpened;
        // Records the URL the preview asks the shell to open and reports success, so no viewer
        // starts.
        os::setShellHandler([&](const QUrl &url) {
            pdfOpened = url.toLocalFile();
            return true;
        });
        const QString file = QDir(m_fx->dataDir()).filePath("Textbausteine.pdf");
        m_ui->answer(file);
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               auto *preview = child<report::Preview>(w, "frxPreview");
               // Four modules fit on one page.
               QCOMPARE(preview->pageCount(), 1);
               QCOMPARE(child<widgets::PanelStatusBar>(w, "sbStatus")->panel(1)->text(),
                        QStringLiteral("4 Textbausteine"));
               QCOMPARE(w->windowTitle(), QStringLiteral(" Textbausteinliste Druckvorschau"));
               QVERIFY(testsupport::sizeOnScreen(w, QStringLiteral("tb_preview")).isValid());
           })
            .press("btnPDF");
        tb->PrintTBListe();
        // Reset before the checks, so a failing check cannot leave the handler capturing later
        // calls.
        os::setShellHandler(nullptr);
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QCOMPARE(QFileInfo(m_ui->callsOf("save").first().instruction).fileName(),
                 QStringLiteral("Textbausteine.pdf"));
        QCOMPARE(pdfOpened, file);
        QProcess p;
        // pdftotext with -layout keeps each table row on one line, so a module's text, area and
        // rating can be found together.
        p.start("pdftotext", {"-layout", file, "-"});
        // Waits up to 30 seconds for the external tool.
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *part : {"Textbausteine", "Kürzel", "Fachbereich", "[Textblock] 1",
                                 "<Er/Sie> läuft.", "Fünf.", "Seite 1", "Bausteinsammlung Nr. 1"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        // Rating 0 prints nothing, 2 and 3 print their number.
        const QStringList lines = text.split('\n');
        // Returns the first line containing the part; simplified collapses the layout's runs of
        // blanks, so endsWith can match "Sport 2".
        auto lineOf = [&](const QString &part) {
            for (const QString &l : lines)
                if (l.contains(part))
                    return l.simplified();
            return QString();
        };
        QVERIFY2(lineOf("Fünf.").endsWith("Sport 2"), qPrintable(lineOf("Fünf.")));
        QVERIFY2(lineOf("[Textblock] 1").endsWith("Sport 3"), qPrintable(lineOf("[Textblock] 1")));
        // Rating 0 prints nothing, so the line ends with the area.
        QVERIFY2(lineOf("Drei.").endsWith("Sport"), qPrintable(lineOf("Drei.")));
    }

    void previewOfAnEmptyCollection()
    {
        // Collection 5 has no modules, so the preview opens with zero pages.
        tb->ASammlungID = 5;
        ModalDriver drv;
        drv.inspect([&](QWidget *w) {
               QCOMPARE(child<report::Preview>(w, "frxPreview")->pageCount(), 0);
               QCOMPARE(child<widgets::PanelStatusBar>(w, "sbStatus")->panel(1)->text(),
                        QStringLiteral("0 Textbausteine"));
               auto *preview = qobject_cast<TfrmTBPreviewFR *>(w);
               // Deleting a page is not offered while there are no pages.
               QVERIFY(!preview->acSeiteLoeschen->isEnabled());
               // Another collection brings its own areas.
               auto *collection = child<QComboBox>(w, "cbSammlung");
               collection->setCurrentIndex(collection->findText("1"));
               // setCurrentIndex does not emit activated, which Qt sends only on user interaction,
               // so the signal is emitted by hand to make the preview reload.
               emit collection->activated(collection->currentIndex());
               // Collection 1 brings its own areas, filling the combo with three entries.
               QCOMPARE(child<QComboBox>(w, "cbBereich")->count(), 3);
               QCOMPARE(child<report::Preview>(w, "frxPreview")->pageCount(), 1);
           })
            .close();
        tb->PrintTBListe();
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
    }
};

// The test class is declared in this source file, so its moc output is included right after the
// generated main.
PISTO_TEST_MAIN(TestTBDialogs)
#include "test_tbdialogs.moc"
