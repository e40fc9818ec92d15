#pragma once
// Points recalculation, start-number renumbering and the helper texts the reports show for one
// participant row. The row routines take any data set over the participant table (the table
// cursor tbDaten or a query over all its columns) and find the discipline columns by scanning
// the fields in physical order from the second field on, so "D<code>_W", "D<code>_M" ... are
// met in the order the table defines them.

#include <QString>
#include <QVector>

namespace db {
class DataSet;
class Field;
class Table;
class Query;
} // namespace db

namespace datacalc {

// Discipline code of a discipline column: the name without its first character, up to the
// first "_" ("D50mHü_M" gives "50mHü").
QString CodeOfColumn(const QString &fieldName);

// The result columns of a data set with what scoring needs of each, in physical order.
struct ResultColumn {
    QString code;
    int w = -1;         // field index of D<code>_W
    int p = -1;         // D<code>_P, -1 when missing
    int m = -1;         // D<code>_M, -1 when missing
    bool time = false;  // measure kind "T"
};
QVector<ResultColumn> ResultColumns(const db::DataSet &ds);

// Computes the points of every result column of the current row (which must be in edit or
// insert state): an entered discipline is scored from its stored result, an unentered one gets
// 0 points and its result emptied. Writes D<code>_P and SUMPunkte; returns the sum.
int CalcRowPoints(db::DataSet &ds, const QVector<ResultColumn> &columns);
int CalcRowPoints(db::DataSet &ds);

// Sum over the comma-separated items of DisziplinenStr of the best points among each item's
// "/"-separated alternatives (at most three); 0 when the data set is closed or on any error.
int GetPunkteDisziplinen(const db::DataSet *DataSet, const QString &DisziplinenStr);
// "Hochsprung: xxxx; Weitsprung: 4,50  m" for the entered disciplines of the current row.
QString GetListeLeistungen(const db::DataSet *ADataSet, const QString &ATrennzeichen);
// "Weitsprung [m]; Kugelstoß 4 kg [m]" (implement weights when the competition asks for them).
QString GetListeDisziplinen(const db::DataSet *ADataSet, const QString &ATrennzeichen);
// "Weit; Kugel 4 kg": the codes instead of the names, without units.
QString GetListeDisziplinenKZ(const db::DataSet *ADataSet, const QString &ATrennzeichen);
// Relay members 1 to 4 by name, empty names skipped.
QString GetListeStaffelteilnehmer(const db::DataSet *ADataSet, const QString &ATrennzeichen);

// A value written as the lists and entry forms show distances: two decimals, the user's
// decimal separator, no group separators.
QString FormatDistance(double value);

} // namespace datacalc
