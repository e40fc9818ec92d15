#pragma once
// Typing into the cells of the entry grids as a user does: the cell becomes current, its
// editor opens, the keys go to the editor, and Enter (or a filled mask) commits the value.

#include <QList>
#include <QStringList>
#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>

class QTableWidget;
class QWidget;

namespace testsupport {

class ScriptedUi;
struct UiCall;

// Opens the editor of the cell and types the text into it; with enter, presses Enter
// afterwards. Pending queued calls (moving on to the next row) have run when it returns.
void typeIntoCell(QTableWidget *grid, int row, int column, const QString &text, bool enter = true);
// The open cell editor of the grid, or nullptr.
QWidget *cellEditor(QTableWidget *grid);
// How a result typed into an entry window ends.
enum class EntryEnd { Return, Enter, Tab, Down, Close };
// The table both entry windows run: results typed as keys into the discipline's mask, each entry
// ended every way, with the stored result. Columns: code (QString), electronic (bool: the timing),
// keys (QString), end (int, EntryEnd), stored (double: seconds or metres).
void typedResultRows();
// The table both entry windows run for results nobody can have made: the keys typed (and ended
// by Return) into the discipline's mask, which of the question's answers is given (Answer), the
// button that offers another reading of the keys (empty: none), the value the question names as
// the mask read it, the editor's text when "Korrigieren" goes back into the cell, the keys then
// typed over it, and the stored result (seconds or metres). Columns: code, electronic, age, keys,
// answer (int), offered, asRead, typedText, correction, stored.
enum class Answer { Default, AsTyped, Correct };
void implausibleResultRows();
// The answer a scripted dialog gives for the row's choice; -1 for none (the default button).
int scriptedAnswer(Answer answer, bool offered);
// The running test's row of implausibleResultRows().
struct ImplausibleRow {
    QString code;
    bool electronic = false;
    int age = 0;
    QString keys;
    Answer answer = Answer::Default;
    QString offered;
    QString asRead;
    QString typedText;
    QString correction;
    double stored = 0;
};
ImplausibleRow implausibleRow();
// Scripts the row's answer to the question; the default button needs none.
void scriptAnswer(ScriptedUi &ui, const ImplausibleRow &row);
// Types the row's keys and Return into the window; with a correction, notes the cell that
// "Korrigieren" went back into (its row and editor text), selects all of it and types the
// correction and Return.
struct CorrectedEntry {
    int row = -1;
    QString editorText;
};
CorrectedEntry typeOrCorrect(QWidget *window, QTableWidget *grid, const QString &keys,
                             const QString &correction);
// Empty when exactly one question was asked about the typed result, as the table row expects it
// (title, instruction, the value as read, the discipline, who, the buttons and the default);
// otherwise what differs.
QString questionMismatch(const QList<UiCall> &asked, const QString &discipline, const QString &who,
                         const QString &asRead, const QString &offered);
// The value both windows type to be left every way: "98" in the second row of a hand-timed
// 100 m, read as 98,0 s, with 9,8 s offered. The keys (Down to the second row first).
QString implausibleSprintKeys();
// The table both entry windows run for leaving its cell: each way (a userStep) with each answer.
// Columns: leave (QString), answer (int, Answer), after (QString: where the window is once
// answered; the typed cell after "Korrigieren"), stored (double: 9,8 offered, 98 as typed, and
// 12,3 typed over it after "Korrigieren").
struct LeaveWay {
    const char *name;
    const char *leave;
    const char *after;
};
void leavingRows(std::initializer_list<LeaveWay> ways, const char *typedCell);
// What the user met leaving the cell: where (by the window's own account) each question was
// asked and the window was once answered, and after "Korrigieren" the editor's text and whether
// it had the focus.
struct LeftCell {
    QStringList askedAt;
    QString after;
    QString editorText;
    bool editorFocused = false;
};
// Types the value, leaves its cell by the step; after "Korrigieren" types "12,3" and Return over
// what the editor holds. Closes the window (closeAll).
LeftCell leaveImplausibleSprint(ScriptedUi &ui, QWidget *window, QTableWidget *grid,
                                const QString &leave, bool correct,
                                const std::function<QString()> &where);
// What the user met clicking another row's cell after typing the value: how many questions, and
// the current cell while the question showed and once it was answered.
struct ClickedAway {
    int asked = 0;
    QString whileAsked;
    QString afterwards;
};
// Types the value, clicks the third row's cell in the column and answers the real question by
// Return; pictures of the screen with the question (picture + "_frage_nach_klick") and of the
// window afterwards (picture + "_nach_klick"). Closes the window.
void clickAwayFromImplausibleSprint(QWidget *window, QTableWidget *grid, int column,
                                    const QString &picture, ClickedAway &met);
// The table both entry windows run for a value asked about once per typing: the answers given,
// in order (QList<int> of Answer), the steps after the keys (userSteps) and how many questions.
// valueColumn is the grid's value column; comeBack names the steps, and gives them, that save
// the value and come back to it.
void askedOnceRows(int valueColumn, const char *comeBackName, const QString &comeBack);
// Closes the window; one kept open by a question answered "Korrigieren" is closed by a second
// try, which takes the question's default answer, so that a failing run ends.
void closeAll(QWidget *window);
// Sends the keys to the window, as the keyboard does: they reach its focus widget. "\n" is the
// Return key, "↓" the Down key.
void typeKeys(QWidget *window, const QString &keys);
// One step of a user through the window, named in words: a key ("Return", "Down", "Up", "Tab",
// "Shift+Tab", "Page Down", "Page Up", "F2", "F9"), "click R/C" (the mouse on the grid's cell in
// row R, column C) or "click <objectName>" (the mouse on that button of the window). Steps joins
// several with "; ".
void userStep(QWidget *window, QTableWidget *grid, const QString &how);
void userSteps(QWidget *window, QTableWidget *grid, const QString &steps);
// Clicks the grid's cell with the mouse, as the user does, through the window.
void clickCell(QWidget *window, QTableWidget *grid, int row, int column);
// The grid's current cell as "row/column"; "closed" once the window is no longer shown.
QString currentCell(QWidget *window, QTableWidget *grid);
// Makes the window the active one again (after a dialog of its own has closed) and waits for it.
void activate(QWidget *window);
// Ends the entry by a key sent to the window; Close clicks the window's " Schließen"
// ("btnSchliessen") with the mouse.
void endEntry(QWidget *window, EntryEnd end);
// Types the keys, as a user does, into the modal window with that objectName while run shows it,
// and ends the entry; a window the end left open is then closed by its close box. True when the
// end itself closed the window.
bool typeIntoWindow(const QString &objectName, const std::function<void()> &run,
                    const QString &keys, EntryEnd end);
// A file name made of a test's row name: letters and digits, the rest as "_".
QString pictureName(const char *rowName);
// Saves a picture of the widget when PISTO_SCREENSHOT_DIR is set; the file name is name + ".png".
// screenshotOfQuestion shows a task dialog as a scripted dialog recorded it and saves its picture.
void screenshot(QWidget *widget, const QString &name);
void screenshotOfQuestion(const UiCall &asked, const QString &name);
// Saves a picture of the whole screen when PISTO_SCREENSHOT_DIR is set (a window with the
// question over it, as the user sees them).
void screenshotOfScreen(const QString &name);
// Answers the next question the program asks (the real task dialog, shown while run shows it) by
// the Return key, which presses its default button, after a picture of the screen; counts it.
// whileShown runs first, with the question on the screen.
void answerNextQuestionByReturn(int &asked, const QString &pictureName,
                                const std::function<void()> &whileShown = {});
// The frame size of a shown window when it lies wholly within its screen's available area, an
// invalid size otherwise; takes its picture as screenshot() does.
QSize sizeOnScreen(QWidget *window, const QString &name);

} // namespace testsupport
