#pragma once
// What both result entry windows (one participant, one discipline) do alike: their head band and
// what they build around the grid, and with a result row the grid cells, the status menu and
// taking a row's entry for saving; the row itself is scored and written by storage/ResultRow.h.

#include "storage/ResultRow.h"

#include <QPoint>
#include <QString>
#include <QVariant>
#include <Qt>

#include <functional>

class QFrame;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class QWidget;
class ResultDelegate;
class ResultGrid;

namespace db {
class Field;
}

namespace resultentry {

// The stored result of a value cell (invalid for none), kept so that a value the user did not
// edit is written back exactly as it was stored.
constexpr int StoredValueRole = Qt::UserRole + 10;

// A grid cell; only editable cells take input.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align, bool editable);
// The value cell of a loaded row of the discipline: status, edit mask, whole-number places and the
// stored result, not yet edited.
QTableWidgetItem *valueCell(const QString &code, const QString &text, int status,
                            const QVariant &stored);

// The whole-number places a result of the discipline can fill in its mask (0: all of the mask's):
// fewer where the discipline's plausible range never reaches the first place of the mask's
// minutes or hours, as a 4x100 m relay never takes ten minutes.
int wholePlacesOf(const QString &code);

// The text a typed value is stored from: blanks read as zeros, and a time whose seconds or
// minutes run past 59 carried into the next unit ("98,0" in a sprint is 1:38,0), so that what the
// cell shows is what is stored.
QString storableText(const QString &code, const QString &text);

// A window's typed values as they are compared with what is possible in their discipline: the
// grid, its delegates and value column, and per row the discipline (empty: no data row), who the
// result is for, and what the window does once a value was replaced by another reading.
struct TypedValues {
    ResultGrid *sg = nullptr;
    ResultDelegate *value = nullptr;
    int colValue = 0;
    std::function<QString(int row)> code;
    std::function<QString(int row)> who;
    std::function<void(int row)> replaced;
};
// A value typed into the row's cell and not yet compared with its discipline's plausible range is
// compared now; outside it, the user is asked once, naming the value, the discipline and who:
// another reading of the same keys that lies in range is offered first and is the default, "Wie
// eingegeben übernehmen" keeps the value as the mask read it, and "Korrigieren" opens the cell
// again with the keys as typed. False when the user went back to correct it.
bool checkRow(const TypedValues &v, int row);
// Every typed value not yet compared, in grid order; false at the first one being corrected.
bool checkAll(const TypedValues &v);
// Before the grid's current cell is left, whichever way: an entry still open in it is taken, and
// a typed value not yet compared is compared now, while its cell is the current one. False when
// the user went back into the cell to correct it; the cell stays current.
bool mayLeave(const TypedValues &v, int row, int column);
// Return, Enter or Down ending an entry, and every other way of leaving its cell, compare its
// value before the grid moves on.
void checkBeforeLeaving(const TypedValues &v);
// True while the cell holds a typed value not yet compared with its range.
bool isUnchecked(const QTableWidgetItem *value);

// The result status attached to a value cell (0 without a cell); setting it on no cell does nothing.
int statusOf(const QTableWidgetItem *value);
void setStatusOf(QTableWidgetItem *value, int status);

// Masked entries keep unfilled positions as blanks; they count as zeros. Writes the filled text
// back into the cell when it had blanks and returns it.
QString fillBlanks(QTableWidgetItem *value);

// The entry of one grid row of the discipline as it is to be saved. A typed value replaces a
// status (the cell's status is reset to 0).
TypedResult takeEntry(const QString &code, const QTableWidgetItem *attempts,
                      QTableWidgetItem *value);

// Empties a value cell and gives it the status; it counts as edited, so that the save writes the
// empty value over the stored one.
void clearValue(QTableWidgetItem *value, int status);

// After a successful save the value cell holds what is stored, unedited.
void markStored(QTableWidgetItem *value, const QVariant &stored);
QVariant storedOf(const db::Field *w);

// Asked when the entries could not be saved and the window is to close: true discards them.
bool askDiscardUnsaved();

// The head band of the window ("pnKopf"): white text on navy, a large bold title over a second
// line at the left; the window adds its own controls to the row at the right.
struct Head {
    QFrame *panel = nullptr;
    QLabel *title = nullptr;
    QLabel *line = nullptr;
    QHBoxLayout *row = nullptr;
};
Head buildHead(QWidget *window, const QString &titleName, const QString &lineName);

// The note shown in place of the grid when it has nothing to enter ("memoHinweis"), hidden until
// then.
QLabel *hintLabel(QWidget *parent, const QString &text);

// A grid left without rows gets one row of empty fixed cells, so that it still has a current
// cell; its first cell tells it from a participant's row by being empty.
void addEmptyRowIfNone(QTableWidget *sg);
// The attempts column is there only while attempts are entered.
void showAttemptsColumn(QTableWidget *sg, int column, bool show);

// Grid look and the two delegates shared by both windows, each installed on its column;
// stretchColumn takes the spare width.
void setUpGrid(QTableWidget *sg, int stretchColumn);
ResultDelegate *valueDelegate(QTableWidget *sg, int column, QPoint statusTextOffset);
ResultDelegate *attemptsDelegate(QTableWidget *sg, int column);

// Adds the status entries (with their keys) to the menu and the grid.
void addStatusActions(QMenu *menu, QTableWidget *sg, const std::function<void(int)> &setStatus);

// A key that is part of typing a result: a digit or a separator (",", ":", ".").
bool isResultKey(const QKeyEvent *event);
// Keys typed into the cell went nowhere: the system beep, and the cell marked, with a note, until
// a new entry is typed there.
void refuseKeys(QTableWidgetItem *value);
// The value of the cell was taken as read, but its first key may belong to the full value above
// it: the system beep, and the cell marked, with a note, until a new entry is typed there.
void doubtFirstKey(QTableWidgetItem *value);
// A new entry in the cell (or none) takes away both marks.
void clearMarks(QTableWidgetItem *value);
// A separator a result may be typed with (",", ":", ".").
bool isSeparator(QChar c);
// True when the keys hold a separator.
bool hasSeparator(const QString &keys);

// The entry on the last row was ended by a key that moves on, or by its box filling up: a key
// typed now belongs to no row. With a full box one digit more is a further decimal.
struct PastEnd {
    int row = -1;
    bool furtherDecimal = false;
};
// For a key pressed on the grid with its editor closed: true when the key was typed past the end
// and is not taken (a further decimal without a word, any other result key refused).
bool takeKeyPastEnd(PastEnd &pastEnd, QTableWidget *sg, int colValue, const QKeyEvent *event);

// The columns of the result grid and what the window does when a value is left or changed.
struct GridWiring {
    int colAttempts;
    int colValue;
    int colPoints;
    std::function<void()> changed;
    std::function<void(int row)> leaveValueCell;
    // Set when Return, Enter or Down ended the entry on the last row; cleared when the current
    // cell changes.
    PastEnd *pastEnd;
    // A separator kept only the last of the digits typed in front of it in the row's cell.
    std::function<void(int row, int count)> digitsDropped;
};
// Attempts hint, leaving a value cell, typing (clears the live points and a refusal mark), keys
// refused by the mask, and Enter moving down.
void wireGrid(QObject *context, QTableWidget *sg, ResultDelegate *value, ResultDelegate *attempts,
              QLabel *lbVersuche, const GridWiring &w);

} // namespace resultentry
