#pragma once
// What both result entry windows (one participant, one discipline) do alike with a result row:
// the grid cells, reading a typed value, live and stored points, and writing the attempts,
// status, value and points of one discipline into the participant row.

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
class DataSet;
class Field;
}

namespace resultentry {

// The stored result of a value cell (invalid for none), kept so that a value the user did not
// edit is written back exactly as it was stored.
constexpr int StoredValueRole = Qt::UserRole + 10;

// A text in the German number format, 0 when it is none.
double germanNumber(const QString &text);

// A grid cell; only editable cells take input.
QTableWidgetItem *cell(const QString &text, Qt::Alignment align, bool editable);
// The value cell of a loaded row: status, edit mask and the stored result, not yet edited.
QTableWidgetItem *valueCell(const QString &text, int status, const QString &mask, const QVariant &stored);

// The result status attached to a value cell (0 without a cell); setting it on no cell does nothing.
int statusOf(const QTableWidgetItem *value);
void setStatusOf(QTableWidgetItem *value, int status);

// Whether the discipline is measured as a time.
bool isTime(const QString &code);
// The display text of a stored result (empty for none).
QString storedValueText(const QString &code, const db::Field &w);
// Points of a stored result.
int storedPoints(const QString &code, const QString &sex, int age, const db::Field &w);
// Points of a typed value (blanks already read as zeros).
int typedPoints(const QString &code, const QString &sex, int age, const QString &text);

// Masked entries keep unfilled positions as blanks; they count as zeros. Writes the filled text
// back into the cell when it had blanks and returns it.
QString fillBlanks(QTableWidgetItem *value);

// The entry of one grid row as it is to be saved. A typed value replaces a status (the cell's
// status is reset to 0).
struct Entry {
    int tries = 0;
    QString text;
    bool edited = false;
    int status = 0;
};
Entry takeEntry(const QTableWidgetItem *attempts, QTableWidgetItem *value);

// Writes attempts, status and value of a discipline into the row being edited and returns the
// points of what is stored now (written to the _P column as well). An untouched value stays
// exactly as stored (no re-reading of its display text).
int writeEntry(db::DataSet &t, const QString &code, db::Field &w, const Entry &e,
               const QString &sex, int age);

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
