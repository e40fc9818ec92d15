#pragma once
// What both result entry windows (one participant, one discipline) do alike with a result row:
// the grid cells, the status menu and taking a row's entry for saving; the row itself is
// scored and written by storage/ResultRow.h.

#include "storage/ResultRow.h"

#include <QPoint>
#include <QString>
#include <QVariant>
#include <Qt>

#include <functional>

class QLabel;
class QMenu;
class QTableWidget;
class QTableWidgetItem;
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
QTableWidgetItem *valueCell(const QString &text, int status, const QString &mask, const QVariant &stored);

// The result status attached to a value cell (0 without a cell); setting it on no cell does nothing.
int statusOf(const QTableWidgetItem *value);
void setStatusOf(QTableWidgetItem *value, int status);

// Masked entries keep unfilled positions as blanks; they count as zeros. Writes the filled text
// back into the cell when it had blanks and returns it.
QString fillBlanks(QTableWidgetItem *value);

// The entry of one grid row as it is to be saved. A typed value replaces a status (the cell's
// status is reset to 0).
TypedResult takeEntry(const QTableWidgetItem *attempts, QTableWidgetItem *value);

// After a successful save the value cell holds what is stored, unedited.
void markStored(QTableWidgetItem *value, const QVariant &stored);
QVariant storedOf(const db::Field *w);

// Asked when the entries could not be saved and the window is to close: true discards them.
bool askDiscardUnsaved();

// Grid look and the two delegates shared by both windows; stretchColumn takes the spare width.
void setUpGrid(QTableWidget *sg, int stretchColumn);
ResultDelegate *valueDelegate(QTableWidget *sg, QPoint statusTextOffset);
ResultDelegate *attemptsDelegate(QTableWidget *sg);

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
