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
class QLabel;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
class QWidget;
class ResultDelegate;

namespace db {
class Field;
}

namespace resultentry {

// The stored result of a value cell (invalid for none), kept so that a value the user did not
// edit is written back exactly as it was stored.
constexpr int StoredValueRole = Qt::UserRole + 10;

// A grid cell; only editable cells take input.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align, bool editable);
// The value cell of a loaded row: status, edit mask and the stored result, not yet edited.
QTableWidgetItem *valueCell(const QString &text, int status, const QString &mask,
                            const QVariant &stored);

// The result status attached to a value cell (0 without a cell); setting it on no cell does nothing.
int statusOf(const QTableWidgetItem *value);
void setStatusOf(QTableWidgetItem *value, int status);

// Masked entries keep unfilled positions as blanks; they count as zeros. Writes the filled text
// back into the cell when it had blanks and returns it.
QString fillBlanks(QTableWidgetItem *value);

// The entry of one grid row as it is to be saved. A typed value replaces a status (the cell's
// status is reset to 0).
TypedResult takeEntry(const QTableWidgetItem *attempts, QTableWidgetItem *value);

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

// The columns of the result grid and what the window does when a value is left or changed.
struct GridWiring {
    int colAttempts;
    int colValue;
    int colPoints;
    std::function<void()> changed;
    std::function<void(int row)> leaveValueCell;
};
// Attempts hint, leaving a value cell, typing (clears the live points) and Enter moving down.
void wireGrid(QObject *context, QTableWidget *sg, ResultDelegate *value, ResultDelegate *attempts,
              QLabel *lbVersuche, const GridWiring &w);

} // namespace resultentry
