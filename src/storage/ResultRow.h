#pragma once
// One discipline's result in a participant row, as the result windows, the recalculation and
// the report texts read and write it: the points of a stored or typed result, its display text,
// and saving a typed entry into the row.

#include <QString>

namespace db {
class DataSet;
class Field;
} // namespace db

// A discipline's entry as a result window hands it over for saving.
struct TypedResult {
    int tries = 0;       // attempts; below 1 stores none
    QString text;        // the typed value, blanks already read as zeros
    bool edited = false; // false: the stored value stays exactly as it is
    int status = 0;      // result status; a "no value" status empties the value
};

// Points of the result stored in a value column.
int StoredPoints(const QString &code, const QString &sex, int age, const db::Field &value);
// Points of a typed value.
int TypedPoints(const QString &code, const QString &sex, int age, const QString &text);
// The display text of a stored result, empty for none: a time by the discipline's display
// mask, metres with two decimals.
QString StoredResultText(const QString &code, const db::Field &value);
QString StoredResultText(const QString &code, double stored);
// The same followed by two blanks and the discipline's unit ("4,50  m", "12,4  s"); empty for
// no result.
QString StoredResultUnitText(const QString &code, double stored);

// Writes attempts, status and value of a discipline into the row being edited, and the points
// of what is stored now, which it returns. An untouched value stays exactly as stored (its
// display text is not read back); an empty or zero entry stores no result.
int WriteResult(db::DataSet &row, const QString &code, db::Field &value, const TypedResult &entry,
                const QString &sex, int age);
// Scores the stored result of the value column anew into the discipline's points column and
// returns the points.
int WriteStoredPoints(db::DataSet &row, const QString &code, const db::Field &value,
                      const QString &sex, int age);
