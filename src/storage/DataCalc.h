#pragma once
// Points recalculation, start-number renumbering and the helper texts the reports show for one
// participant row. The row routines take any data set over the participant table (the table
// cursor tbDaten or a query over all its columns) and find the discipline columns by scanning
// the fields in physical order from the second field on, so "D<code>_W", "D<code>_M" ... are
// met in the order the table defines them.

#include "storage/DataRowRules.h"

#include <QString>
#include <QVector>
#include <functional>

namespace db {
class DataSet;
class Row;
class Field;
class Table;
class Query;
} // namespace db

namespace datacalc {

// The result columns of a data set with what scoring needs of each, in physical order.
struct ResultColumn {
    QString code;
    int w = -1; // field index of the value column
    int p = -1; // the points column, -1 when missing
    int m = -1; // the selected column, -1 when missing
};
QVector<ResultColumn> ResultColumns(const db::DataSet &ds);

// Computes the points of every result column of the current row (which must be in edit or
// insert state): an entered discipline is scored from its stored result, an unentered one gets
// 0 points and its result emptied. Writes D<code>_P and SUMPunkte; returns the sum.
int CalcRowPoints(db::DataSet &ds, const QVector<ResultColumn> &columns);
int CalcRowPoints(db::DataSet &ds);

// The texts the reports show for one participant row: a data set's current row
// (db::DataSetRow), the row a report prints or values put together in code. The discipline
// columns are met in the row's column order. An inactive row gives an empty text (0).
//
// Sum over the comma-separated items of DisziplinenStr of the best points among each item's
// "/"-separated alternatives (at most three); 0 on any error.
int GetPunkteDisziplinen(const db::Row &row, const QString &DisziplinenStr);
// "Hochsprung: xxxx; Weitsprung: 4,50  m" for the entered disciplines of the row.
QString GetListeLeistungen(const db::Row &row, const QString &ATrennzeichen);
// "Weitsprung [m]; Kugelstoß 4 kg [m]" (implement weights when the competition asks for them).
QString GetListeDisziplinen(const db::Row &row, const QString &ATrennzeichen);
// "Weit; Kugel 4 kg": the codes instead of the names, without units.
QString GetListeDisziplinenKZ(const db::Row &row, const QString &ATrennzeichen);
// Relay members 1 to 4 by name, empty names skipped.
QString GetListeStaffelteilnehmer(const db::Row &row, const QString &ATrennzeichen);

// Drops the edits of the current row when it is being edited or inserted (dropping only
// releases the edit buffer and cannot fail).
void CancelRowEdits(db::Table &tb);

// Recalculates every row of the table in its current order inside one transaction: edit,
// points of every discipline and SUMPunkte, post (the row rules run). After each row
// afterRow is asked whether to go on; a stop keeps what was done. Rows the row rules refuse
// are recorded (rowrules::RefusalSink) and the walk goes on, so that all of them are known; then
// everything is rolled back and rowrules::RowsRefused names them. Any other error rolls
// everything back and is passed on. Returns the number of rows recalculated.
int CalcAllRows(db::Table &tb, const std::function<bool(db::Table &)> &afterRow = {});
// Recalculates the current row (put into edit unless it already is) and saves it. False on any
// error; an edit begun here is then cancelled.
bool UpdateRowPoints(db::Table &tb);
// Computes the points of every discipline and SUMPunkte of the row being edited and saves it
// (once more when the save rule changed the age the points were computed with). Errors reach
// the caller; a refused row stays in editing.
void PostRowWithPoints(db::Table &tb);
// Gives every row of the table consecutive start numbers from firstNumber in the table's
// current order, in one transaction: the rows first get temporary numbers above every old and
// every new number (whatever the number of rows), then their final ones; every row is saved
// through the table so that the row rules run; the scratch column I1 is empty afterwards. A row
// the row rules refuse in the first pass is skipped: it keeps its start number, and neither its
// place in the order nor its kept number is given to another row; the skipped rows are returned.
// A row refused only in the second pass (when every row holds its temporary number) is reported
// as rowrules::RowsRefused; that and any other failure roll back completely. In the same
// transaction the runners of every relay team (N1 to N6) get their runners' new numbers; a
// number that named nobody is emptied, the name beside it kept.
QList<rowrules::RefusedRow> RenumberStartNumbers(db::Table &tb, db::Query &qy, int firstNumber);
// Clears the results, points and status of every discipline and SUMPunkte of every row, saving
// each through the table, in one transaction as CalcAllRows (refused rows: everything rolled
// back and rowrules::RowsRefused). Entries and attempts stay. Returns the number of rows.
int ClearAllResults(db::Table &tb);
// The temporary base of the renumbering: 5000 above the last assigned number (or above the
// first new number when that is higher), and higher still when the table holds so many rows
// that the temporary numbers would meet the final ones.
int TemporaryStartNumberBase(int lastAssigned, int firstNumber, int rowCount);
// "Name, Vorname, Jahrgang" of the participant with that start number, empty parts left out;
// empty when there is none.
QString StaffelTNDaten(db::Query &qy, int aStartNr);

// A value written as the lists and entry forms show distances: two decimals, the user's
// decimal separator, no group separators.
QString FormatDistance(double value);

} // namespace datacalc
