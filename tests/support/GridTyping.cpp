/*
 * Drives the program's entry grids the way a user would, by sending QTest key and mouse events to
 * the window handle, and builds the data tables that the data-driven entry tests share. The table
 * builders add QTest columns and rows, and implausibleRow reads the running row back by column
 * name. The step helpers (typeKeys, userStep, clickCell, endEntry) process pending events after
 * each event, so the next step sees what the window did. Questions the program asks are answered
 * or watched through ModalDriver::when handlers and ScriptedUi, which must be set up before the
 * step that raises the question. Pictures are written only when PISTO_SCREENSHOT_DIR is set.
 */
#include "support/GridTyping.h"

#include "platform/widgets/DialogTypes.h"
#include "platform/widgets/MaskEdit.h"
#include "platform/widgets/TaskDialog.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <iterator>

namespace testsupport {

QWidget *cellEditor(QTableWidget *grid)
{
    // Editors from an earlier edit that are only queued for deletion still sit in the viewport, so
    // deferred deletes run first to keep a stale QLineEdit from being returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto edits = grid->viewport()->findChildren<QLineEdit *>();
    // A hidden grid shows no child as visible, so in that case the first line edit found counts as
    // the open one; in a shown grid only a visible editor counts.
    for (QLineEdit *e : edits)
        if (e->isVisible() || !grid->isVisible())
            return e;
    return nullptr;
}

void typeIntoCell(QTableWidget *grid, int row, int column, const QString &text, bool enter)
{
    // The cell is made current before editItem, so the editor opens on the current cell, as it
    // does when a user types there.
    grid->setCurrentCell(row, column);
    grid->editItem(grid->item(row, column));
    QWidget *editor = cellEditor(grid);
    // qFatal ends the whole test run, because nothing after this could type into the cell.
    if (!editor)
        qFatal("no cell editor at %d/%d", row, column);
    // The cast holds because cellEditor only returns children found as QLineEdit. Selecting all
    // makes the keys replace the cell's text instead of being inserted at the cursor.
    static_cast<QLineEdit *>(editor)->selectAll();
    QTest::keyClicks(editor, text);
    // A mask that commits itself once it is filled may already have closed this editor. Return is
    // sent only while the same editor is still open, so it cannot reach the next row's editor.
    if (enter && cellEditor(grid) == editor)
        QTest::keyClick(editor, Qt::Key_Return);
    // Events run twice, so events posted during the first pass (such as queued calls after the
    // commit) have also run when this returns.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Crosses every entry with every way of ending it, which gives 5 ends × 35 entries = 175 rows.
// Stored values are seconds for runs and metres for throws and jumps: "4.35,50" is 4 min 35,50 s =
// 240 + 35.5 = 275.5, and hand-timed "12345" reads as 12:34,5 = 720 + 34.5 = 754.5.
void typedResultRows()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("electronic");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("end");
    QTest::addColumn<double>("stored");
    // One literal per typed result. The same struct serves every end, so each entry is written
    // once.
    const struct {
        const char *code;
        bool electronic;
        const char *keys;
        double stored;
    } entries[] = {
        {"1500m", true, "4.35,50", 275.5},
        {"1500m", true, "4.30,00", 270.0},
        {"1500m", true, "435,00", 275.0},
        {"1500m", false, "435", 275.0},
        {"800m", true, "2.28,40", 148.4},
        {"400m", false, "49", 49.0},
        {"400m", true, "58,7", 58.7},
        {"400m", true, "1.05", 65.0},
        {"50m", false, "9", 9.0},
        {"100m", false, "12.5", 12.5},
        {"50m", true, "9", 9.0},
        {"100m", true, "9,8", 9.8},
        {"10000m", true, "35.12,3", 2112.3},
        {"4x100m", false, "42,5", 42.5},
        {"Weit", false, "4", 4.0},
        {"Weit", false, "4.5", 4.5},
        {"Ball80", false, "2", 2.0},
        {"Ball80", false, "2.5", 2.5},
        // Digits alone beyond the whole-number places read as a till reads them.
        {"Kugel", false, "925", 9.25},
        {"Kugel", false, "1234", 12.34},
        {"1500m", true, "43550", 275.5},
        {"1500m", false, "12345", 754.5},
        {"800m", true, "21530", 135.3},
        {"400m", true, "5234", 52.34},
        {"400m", false, "1052", 65.2},
        {"100m", true, "1234", 12.34},
        {"100m", false, "114", 11.4},
        {"100m", false, "12", 12.0},
        {"Weit", false, "345", 3.45},
        {"Ball80", false, "2450", 24.5},
        // A relay that never takes ten minutes has one minute place to fill.
        {"4x100m", true, "4250", 42.5},
        {"4x100m", false, "1052", 65.2},
        // A zero in front of the first significant digit takes no place.
        {"100m", false, "012,1", 12.1},
        {"Ball80", false, "024,5", 24.5},
        {"Kugel", false, "0925", 9.25},
    };
    // The end's display name goes into the row name. The enumerator is added to the int column
    // "end".
    const struct {
        const char *name;
        EntryEnd end;
    } ends[] = {{"Return", EntryEnd::Return},
                {"Enter", EntryEnd::Enter},
                {"Tab", EntryEnd::Tab},
                {"Down", EntryEnd::Down},
                {"closing the window", EntryEnd::Close}};
    // Ends form the outer loop, so the rows are grouped by end. A row name reads, for example,
    // 1500m electronic "4.35,50", Return.
    for (const auto &e : ends)
        for (const auto &r : entries)
            QTest::addRow("%s %s \"%s\", %s", r.code, r.electronic ? "electronic" : "hand", r.keys,
                          e.name)
                << QString::fromUtf8(r.code) << r.electronic << QString::fromUtf8(r.keys)
                << int(e.end) << r.stored;
}

// Each literal row yields three test rows when it has an offered reading and two when it does not,
// so the six literals give 4 × 3 + 2 × 2 = 16 rows. For "1500m hand without separators" the mask
// reads "4355" as 43:55,0 = 2635 s (as typed), while the offered 4:35,5 gives 275.5 s.
void implausibleResultRows()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("electronic");
    QTest::addColumn<int>("age");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("asRead");
    QTest::addColumn<QString>("typedText");
    QTest::addColumn<QString>("correction");
    QTest::addColumn<double>("stored");
    const struct {
        const char *name;
        const char *code;
        bool electronic;
        int age;
        const char *keys;
        const char *offered;
        const char *asRead;
        const char *typedText;
        const char *correction;
        // meant is stored both by the offered row and by the corrected row. The corrected row
        // reaches that value through the correction keys.
        double meant;   // the offered reading, or the corrected value
        double asTyped; // what the mask read
    } rows[] = {
        {"relay, point", "4x100m", true, 14, "42.5", "0:42,50 min übernehmen", "42:05,00",
         "42:5_,__", "42,50", 42.5, 2525.0},
        {"50m without comma", "50m", false, 14, "98", "9,8 sec übernehmen", "98,0", "98,_", "9,8",
         9.8, 98.0},
        {"1500m hand without separators", "1500m", false, 14, "4355", "4:35,5 min übernehmen",
         "43:55,0", "43:55,_", "4.35,5", 275.5, 2635.0},
        {"400m hand without separators", "400m", false, 14, "523", "0:52,3 min übernehmen",
         "5:23,0", "5:23,_", "52,3", 52.3, 323.0},
        {"100m for a 52-year-old", "100m", false, 52, "9", "", "9,0", "9_,_", "13,2", 13.2, 9.0},
        {"sprint, tenths alone", "100m", true, 14, ",1", "", "0,10", "__,1_", "12,1", 12.1, 0.1},
    };
    for (const auto &r : rows) {
        // An empty offered literal means the question has no button with another reading, so that
        // row is skipped.
        const bool offered = *r.offered != 0;
        // Taking the offered reading types nothing more, so typedText and correction stay empty.
        if (offered)
            QTest::addRow("%s \"%s\", the offered reading", r.name, r.keys)
                << QString::fromUtf8(r.code) << r.electronic << r.age << QString::fromUtf8(r.keys)
                << int(Answer::Default) << QString::fromUtf8(r.offered)
                << QString::fromUtf8(r.asRead) << QString() << QString() << r.meant;
        // Keeping the value as typed stores what the mask read. For the 52-year-old's "9", that is
        // 9.0 s, even though 13,2 is the correction.
        QTest::addRow("%s \"%s\", as typed", r.name, r.keys)
            << QString::fromUtf8(r.code) << r.electronic << r.age << QString::fromUtf8(r.keys)
            << int(Answer::AsTyped) << QString::fromUtf8(r.offered) << QString::fromUtf8(r.asRead)
            << QString() << QString() << r.asTyped;
        // Only this row carries the editor's expected text after "Korrigieren" and the keys typed
        // over it.
        QTest::addRow("%s \"%s\", corrected", r.name, r.keys)
            << QString::fromUtf8(r.code) << r.electronic << r.age << QString::fromUtf8(r.keys)
            << int(Answer::Correct) << QString::fromUtf8(r.offered) << QString::fromUtf8(r.asRead)
            << QString::fromUtf8(r.typedText) << QString::fromUtf8(r.correction) << r.meant;
    }
}

// The question's buttons are the offered reading (if any), then "Wie eingegeben übernehmen", then
// "Korrigieren", numbered from ResultCustom1. With an offer, as typed is Custom2 and correct is
// Custom3; without one they are Custom1 and Custom2.
int scriptedAnswer(Answer answer, bool offered)
{
    switch (answer) {
    // -1 tells callers not to script anything, so the dialog's own default button decides.
    case Answer::Default: return -1;
    case Answer::AsTyped: return ui::ResultCustom1 + (offered ? 1 : 0);
    case Answer::Correct: return ui::ResultCustom1 + (offered ? 2 : 1);
    }
    // Reached only for an int cast into Answer that matches no enumerator.
    return -1;
}

namespace {

// What QFETCH gives, for a column named at run time.
template <class T>
T fetched(const char *column)
{
    // qData returns the running row's value for the column, looked up by the column's meta type.
    // The column must exist in the current data table with that exact type, and the value is
    // copied out.
    return *static_cast<T *>(QTest::qData(column, qMetaTypeId<T>()));
}

} // namespace

// Reads each column of implausibleResultRows by name. The answer comes back from the int column it
// was stored as.
ImplausibleRow implausibleRow()
{
    ImplausibleRow r;
    r.code = fetched<QString>("code");
    r.electronic = fetched<bool>("electronic");
    r.age = fetched<int>("age");
    r.keys = fetched<QString>("keys");
    r.answer = Answer(fetched<int>("answer"));
    r.offered = fetched<QString>("offered");
    r.asRead = fetched<QString>("asRead");
    r.typedText = fetched<QString>("typedText");
    r.correction = fetched<QString>("correction");
    r.stored = fetched<double>("stored");
    return r;
}

void scriptAnswer(ScriptedUi &ui, const ImplausibleRow &row)
{
    // Whether an offer exists is derived from the offered text, which matches the button numbering
    // in scriptedAnswer.
    const int scripted = scriptedAnswer(row.answer, !row.offered.isEmpty());
    if (scripted >= 0)
        ui.answer(scripted);
}

// With an empty correction, back keeps row -1 and an empty editorText, and only the keys and
// Return are typed.
CorrectedEntry typeOrCorrect(QWidget *window, QTableWidget *grid, const QString &keys,
                             const QString &correction)
{
    CorrectedEntry back;
    // The appended "\n" becomes a Return key in typeKeys, which ends the entry and raises the
    // question.
    typeKeys(window, keys + QLatin1Char('\n'));
    if (correction.isEmpty())
        return back;
    // After "Korrigieren" the cell's editor is open again. Its text is captured before the
    // correction overwrites it.
    if (auto *e = qobject_cast<QLineEdit *>(cellEditor(grid)))
        back.editorText = e->text();
    back.row = grid->currentRow();
    // Ctrl+A goes to the window's focus widget, the reopened editor, so the correction replaces
    // its whole text.
    QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    typeKeys(window, correction + QLatin1Char('\n'));
    return back;
}

QString questionMismatch(const QList<UiCall> &asked, const QString &discipline, const QString &who,
                         const QString &asRead, const QString &offered)
{
    // Any count other than one is reported on its own, since the remaining checks compare a single
    // question.
    if (asked.size() != 1)
        return QStringLiteral("%1 questions asked").arg(asked.size());
    const UiCall &q = asked.first();
    QStringList buttons;
    if (!offered.isEmpty())
        buttons << offered;
    // Builds the expected button texts in the order the dialog should show them, which is the same
    // order scriptedAnswer numbers.
    buttons << QStringLiteral("Wie eingegeben übernehmen") << QStringLiteral("Korrigieren");
    // The offered reading is the default; without one, going back to correct it is.
    const int defaultResult = offered.isEmpty() ? ui::ResultCustom2 : ui::ResultCustom1;
    QStringList differs;
    if (q.title != QLatin1String("VLK Pistomatikum"))
        differs << QStringLiteral("title \"%1\"").arg(q.title);
    if (q.instruction != QLatin1String("Ist diese Leistung richtig?"))
        differs << QStringLiteral("instruction \"%1\"").arg(q.instruction);
    // Each of the value as read, the discipline and who must appear in the question's content, and
    // each one missing adds its own entry.
    for (const QString &named : {asRead, discipline, who})
        if (!q.content.contains(named))
            differs << QStringLiteral("\"%1\" not named in \"%2\"").arg(named, q.content);
    if (q.buttons != buttons)
        differs << QStringLiteral("buttons %1").arg(q.buttons.join(QStringLiteral(" | ")));
    if (q.defaultResult != defaultResult)
        differs << QStringLiteral("default %1").arg(q.defaultResult);
    // Joining an empty list gives an empty string, which is what tells callers that nothing
    // differs.
    return differs.join(QStringLiteral("; "));
}

QString implausibleSprintKeys()
{
    // U+2193 is turned into a Down key by typeKeys, so "98" is typed into the row below the
    // current one.
    return QStringLiteral("\u219398");
}

// Each way gets three rows: the offered 9,8 s, the typed 98 s, and 12,3 after "Korrigieren". The
// corrected row expects the window back at typedCell, the cell that was typed into.
void leavingRows(std::initializer_list<LeaveWay> ways, const char *typedCell)
{
    QTest::addColumn<QString>("leave");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("after");
    QTest::addColumn<double>("stored");
    for (const LeaveWay &w : ways) {
        const QString leave = QString::fromUtf8(w.leave);
        const QString after = QString::fromUtf8(w.after);
        QTest::addRow("%s, the offered reading", w.name)
            << leave << int(Answer::Default) << after << 9.8;
        QTest::addRow("%s, as typed", w.name) << leave << int(Answer::AsTyped) << after << 98.0;
        QTest::addRow("%s, corrected", w.name)
            << leave << int(Answer::Correct) << QString::fromUtf8(typedCell) << 12.3;
    }
}

LeftCell leaveImplausibleSprint(ScriptedUi &ui, QWidget *window, QTableWidget *grid,
                                const QString &leave, bool correct,
                                const std::function<QString()> &where)
{
    LeftCell met;
    // The handler captures met by reference, so it is cleared before met goes out of scope. Only
    // task dialogs are recorded, and each one records where the window stood when asked.
    ui.onCall = [&](const UiCall &call) {
        if (call.kind == QLatin1String("task"))
            met.askedAt << where();
    };
    typeKeys(window, implausibleSprintKeys());
    userStep(window, grid, leave);
    // Read after the step has returned, which means after any question has been answered.
    met.after = where();
    if (correct) {
        QWidget *editor = cellEditor(grid);
        if (auto *e = qobject_cast<QLineEdit *>(editor))
            met.editorText = e->text();
        // editorFocused is true only when an editor is open and it holds the window's focus.
        met.editorFocused = editor && window->focusWidget() == editor;
        QTest::keyClick(window->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        // These keys match the 12,3 that leavingRows expects after "Korrigieren".
        typeKeys(window, QStringLiteral("12,3\n"));
    }
    // An answer of "Korrigieren" may keep the window open, so closeAll's second try is needed.
    closeAll(window);
    ui.onCall = nullptr;
    return met;
}

void clickAwayFromImplausibleSprint(QWidget *window, QTableWidget *grid, int column,
                                    const QString &picture, ClickedAway &met)
{
    // The handler is registered before the keys are typed, so it is in place when the click raises
    // the question. Row 2 in the click below is the grid's third row.
    answerNextQuestionByReturn(
        met.asked, picture + QStringLiteral("_frage_nach_klick"),
        [&met, window, grid] { met.whileAsked = currentCell(window, grid); });
    typeKeys(window, implausibleSprintKeys());
    clickCell(window, grid, 2, column);
    // The question's dialog took activation from the window, so the window is activated again
    // before its current cell is read.
    activate(window);
    met.afterwards = currentCell(window, grid);
    screenshot(window, picture + QStringLiteral("_nach_klick"));
    window->close();
}

// Builds eight rows. "answers" is used in order, one per question; after Correct, the value asked
// about again is kept as typed, so those rows expect two questions.
void askedOnceRows(int valueColumn, const char *comeBackName, const QString &comeBack)
{
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("questions");
    const QList<int> asTyped{int(Answer::AsTyped)};
    const QList<int> correctedThenAsTyped{int(Answer::Correct), int(Answer::AsTyped)};
    // "%1" is the value column.
    auto steps = [valueColumn](const char *text) {
        // Fills the value column in; with valueColumn 3, "click 1/%1" becomes "click 1/3".
        return QString::fromUtf8(text).arg(valueColumn);
    };
    QTest::newRow("as typed, passed over by keys")
        << asTyped << steps("Return; Up; Up; Down; Down; F9") << 1;
    QTest::newRow("as typed, passed over by clicks")
        << asTyped << steps("Return; click 1/%1; click 0/%1; click 1/1; click 2/%1; F9") << 1;
    QTest::newRow("as typed, its editor opened and left")
        << asTyped << steps("Return; Up; F2; Return; Up; F2; Tab; F9") << 1;
    QTest::addRow("as typed, %s", comeBackName) << asTyped << comeBack << 1;
    QTest::newRow("as typed after a click, passed over")
        << asTyped << steps("click 2/%1; click 1/%1; click 0/%1; F9") << 1;
    QTest::newRow("corrected unchanged, ended again")
        << correctedThenAsTyped << steps("Return; Return") << 2;
    QTest::newRow("corrected unchanged, left again by a click")
        << correctedThenAsTyped << steps("click 2/%1; click 2/%1") << 2;
    QTest::newRow("corrected unchanged, saved")
        << correctedThenAsTyped << steps("Return; F9; Down") << 2;
}

void closeAll(QWidget *window)
{
    // At most two tries, and it stops as soon as the window is hidden, so a window that closes on
    // the first try is not closed again.
    for (int tries = 0; tries < 2 && window->isVisible(); ++tries)
        window->close();
}

void typeKeys(QWidget *window, const QString &keys)
{
    for (const QChar c : keys) {
        // "\n" and U+2193 are mapped to keys. Any other character is sent as its Latin-1 code,
        // which toLatin1 gives as 0 outside Latin-1.
        if (c == QLatin1Char('\n'))
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        else if (c == QChar(0x2193))
            QTest::keyClick(window->windowHandle(), Qt::Key_Down);
        else
            QTest::keyClick(window->windowHandle(), c.toLatin1());
        // Events run after each key, so the mask and the grid react before the next key arrives.
        QCoreApplication::processEvents();
    }
}

void userStep(QWidget *window, QTableWidget *grid, const QString &how)
{
    QWindow *w = window->windowHandle();
    const QString click = QStringLiteral("click ");
    // A "click " target naming two integers, such as "click 2/3", is a grid cell. Anything else,
    // including an unparsable "2/x", is looked up as a button's objectName.
    if (how.startsWith(click)) {
        const QString target = how.mid(click.size());
        const QStringList cell = target.split(QLatin1Char('/'));
        bool row = false;
        bool column = false;
        if (cell.size() == 2) {
            const int r = cell.at(0).toInt(&row);
            const int c = cell.at(1).toInt(&column);
            if (row && column) {
                clickCell(window, grid, r, c);
                return;
            }
        }
        auto *button = window->findChild<QPushButton *>(target);
        if (!button)
            qFatal("no button %s in %s", qPrintable(target), qPrintable(window->objectName()));
        // The mouse event goes to the window handle, so the button's centre is mapped into window
        // coordinates.
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier,
                          button->mapTo(window, button->rect().center()));
    } else {
        const struct {
            const char *name;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {
            {"Return", Qt::Key_Return, Qt::NoModifier},
            {"Down", Qt::Key_Down, Qt::NoModifier},
            {"Up", Qt::Key_Up, Qt::NoModifier},
            {"Tab", Qt::Key_Tab, Qt::NoModifier},
            // The keyboard gives Shift+Tab as the back tab key.
            {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier},
            {"Page Down", Qt::Key_PageDown, Qt::NoModifier},
            {"Page Up", Qt::Key_PageUp, Qt::NoModifier},
            {"F2", Qt::Key_F2, Qt::NoModifier},
            {"F9", Qt::Key_F9, Qt::NoModifier},
        };
        // Matches the whole step name exactly. An unknown name ends the run through qFatal.
        const auto *k = std::find_if(std::cbegin(keys), std::cend(keys),
                                     [&](const auto &k) { return how == QLatin1String(k.name); });
        if (k == std::cend(keys))
            qFatal("no step %s", qPrintable(how));
        QTest::keyClick(w, k->key, k->modifiers);
    }
    QCoreApplication::processEvents();
}

void userSteps(QWidget *window, QTableWidget *grid, const QString &steps)
{
    // Empty parts are skipped, so a trailing "; " adds no step.
    for (const QString &step : steps.split(QStringLiteral("; "), Qt::SkipEmptyParts))
        userStep(window, grid, step);
}

void clickCell(QWidget *window, QTableWidget *grid, int row, int column)
{
    // A cell that has no item, or lies out of range, ends the run, since there is no rectangle to
    // click.
    QTableWidgetItem *item = grid->item(row, column);
    if (!item)
        qFatal("no cell %d/%d", row, column);
    // visualItemRect is in viewport coordinates. It is mapped from the viewport to the window
    // because the click goes to the window handle.
    const QPoint centre = grid->visualItemRect(item).center();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      grid->viewport()->mapTo(window, centre));
    QCoreApplication::processEvents();
}

QString currentCell(QWidget *window, QTableWidget *grid)
{
    if (!window->isVisible())
        return QStringLiteral("closed");
    // Reads, for example, "1/3" for row 1, column 3.
    return QStringLiteral("%1/%2").arg(grid->currentRow()).arg(grid->currentColumn());
}

void activate(QWidget *window)
{
    window->activateWindow();
    // A window that never becomes active only produces a warning, and the test goes on.
    if (!QTest::qWaitForWindowActive(window))
        qWarning("the window %s did not become active", qPrintable(window->objectName()));
}

void endEntry(QWidget *window, EntryEnd end)
{
    QWindow *w = window->windowHandle();
    switch (end) {
    case EntryEnd::Return: QTest::keyClick(w, Qt::Key_Return); break;
    // The keypad's Enter is sent with KeypadModifier, which tells it apart from Return.
    case EntryEnd::Enter: QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier); break;
    case EntryEnd::Tab: QTest::keyClick(w, Qt::Key_Tab); break;
    case EntryEnd::Down: QTest::keyClick(w, Qt::Key_Down); break;
    case EntryEnd::Close: {
        auto *close = window->findChild<QPushButton *>(QStringLiteral("btnSchliessen"));
        if (!close)
            qFatal("no btnSchliessen in %s", qPrintable(window->objectName()));
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier,
                          close->mapTo(window, close->rect().center()));
        break;
    }
    }
    QCoreApplication::processEvents();
}

bool typeIntoWindow(const QString &objectName, const std::function<void()> &run,
                    const QString &keys, EntryEnd end)
{
    bool closedByTheEnd = false;
    // The handler is registered before run shows the window. closedByTheEnd is captured by
    // reference and read once run has returned.
    ModalDriver::when(objectName, [&](QWidget *w) {
        typeKeys(w, keys);
        endEntry(w, end);
        closedByTheEnd = !w->isVisible();
        // A window the end left open is closed here, so run can return.
        if (w->isVisible())
            w->close();
    });
    run();
    return closedByTheEnd;
}

QString pictureName(const char *rowName)
{
    QString name = QString::fromUtf8(rowName);
    // Every character that is not an ASCII letter or digit becomes "_". For example, 1500m
    // electronic "4.35,50", Return becomes 1500m_electronic__4_35_50___Return.
    for (QChar &c : name)
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            c = QLatin1Char('_');
    return name;
}

void screenshot(QWidget *widget, const QString &name)
{
    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // mkpath creates the folder and any missing parents. Pending events run so the grab shows the
    // latest paint.
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    widget->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void screenshotOfQuestion(const UiCall &asked, const QString &name)
{
    if (qEnvironmentVariableIsEmpty("PISTO_SCREENSHOT_DIR"))
        return;
    // Rebuilds the task dialog from what the scripted call recorded, so a question that was never
    // really shown can still be pictured.
    ui::TaskDialogSpec shown;
    shown.title = asked.title;
    shown.instruction = asked.instruction;
    shown.content = asked.content;
    shown.icon = asked.icon;
    shown.customButtons = asked.buttons;
    // Common buttons are used only when the recorded call had no custom buttons.
    shown.commonButtons = asked.buttons.isEmpty() ? asked.commonButtons : 0;
    shown.defaultResult = asked.defaultResult;
    widgets::TaskDialog dialog(shown);
    dialog.show();
    // The wait gives the dialog time to show and paint before it is grabbed.
    QTest::qWait(50);
    screenshot(&dialog, name);
}

void screenshotOfScreen(const QString &name)
{
    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
    if (dir.isEmpty() || !QGuiApplication::primaryScreen())
        return;
    QDir().mkpath(dir);
    QCoreApplication::processEvents();
    // grabWindow(0) grabs the whole primary screen, so the picture includes a dialog above the
    // window.
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + name
                                                         + QStringLiteral(".png"));
}

void answerNextQuestionByReturn(int &asked, const QString &pictureName,
                                const std::function<void()> &whileShown)
{
    // asked is captured by reference, so it must outlive the dialog. pictureName and whileShown
    // are copied, because the handler runs later.
    ModalDriver::when(QStringLiteral("TaskDialog"),
                      [&asked, pictureName, whileShown](QWidget *dialog) {
                          ++asked;
                          if (whileShown)
                              whileShown();
                          QTest::qWait(50);
                          screenshotOfScreen(pictureName);
                          // Return presses the dialog's default button.
                          QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
                      });
}

QSize sizeOnScreen(QWidget *window, const QString &name)
{
    QCoreApplication::processEvents();
    screenshot(window, name);
    // frameGeometry includes the window frame. A missing screen, or a frame reaching past the
    // screen's available area, gives an invalid QSize.
    const QRect frame = window->frameGeometry();
    if (!window->screen() || !window->screen()->availableGeometry().contains(frame))
        return QSize();
    return frame.size();
}

} // namespace testsupport
