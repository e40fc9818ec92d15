#pragma once
// The participant table wettkampfdaten: its 307 columns in their physical order, its indexes,
// the calculated field NameVorname, and the description of the discipline columns that every
// loop over results uses (D<code>_W result, _P points, _M entered, _S status, _V attempts).

#include "platform/db/Connection.h"
#include "platform/db/Table.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Name of the table and of the file that holds a competition's tables.
inline const QString WettkampfdatenTable = QStringLiteral("wettkampfdaten");
inline const QString WettkampfdatenFile = QStringLiteral("wettkampfdaten.dat");
inline constexpr int WettkampfdatenMajorVersion = 1;
inline constexpr int WettkampfdatenMinorVersion = 13;

// The 307 columns in physical order.
const QVector<db::FieldDef> &WettkampfdatenColumns();
// The named indexes (the primary index is Startnummer).
const QVector<db::IndexDef> &WettkampfdatenIndexes();

// The 51 discipline codes that have columns, in the order of their result columns.
const QStringList &WettkampfdatenDisciplineCodes();
// Whether the result column of the code holds a time (otherwise metres as Float).
bool IsTimeResultCode(const QString &code);

// The five columns every discipline code has, named "D" + code + "_" + the column's letter.
// Nothing else spells these names: every reader and writer of results asks here.
enum class DisciplineField : char {
    Value = 'W',    // the result: a time or metres (IsTimeResultCode)
    Points = 'P',   // points of the stored result
    Selected = 'M', // the participant takes part in the discipline
    Status = 'S',   // result status (StatusTexts)
    Attempts = 'V', // number of attempts
};
inline constexpr DisciplineField DisciplineFields[] = {
    DisciplineField::Value, DisciplineField::Points, DisciplineField::Selected,
    DisciplineField::Status, DisciplineField::Attempts};

// The column of a code: "D50mHü_M" for "50mHü" and DisciplineField::Selected.
QString DisciplineColumn(const QString &code, DisciplineField field);
// The code of a discipline column of that kind ("D50mHü_M" gives "50mHü" for Selected); empty
// when the name is no such column.
QString DisciplineCodeOf(const QString &columnName, DisciplineField field);
// The code of a discipline column: without its first character, up to the first "_"
// ("D50mHü_M" gives "50mHü").
QString DisciplineCodeFromColumn(const QString &columnName);

// The names of one discipline's five columns, built once for its code.
struct DisciplineColumns {
    explicit DisciplineColumns(const QString &code);
    QString value;
    QString points;
    QString selected;
    QString status;
    QString attempts;
};

// Creates the participant table in the database file of the competition folder when it is
// missing; an existing table is left as it is. Engine errors (folder missing or not writable,
// wrong key) are thrown as db::Error.
void CreateCompetitionTable(const QString &databaseDir, const QString &key = QString());
void CreateCompetitionTable(db::Connection &connection);

// What is wrong with the columns of the participant table in the open file against the 307 it
// must have (a missing column, or one of another kind); empty when they fit. Extra columns do
// no harm. German, for the user.
QString CompetitionColumnFaults(db::Connection &connection);
// The same for a list of columns (as an upgrade would leave them).
QString CompetitionColumnFaults(const QVector<db::FieldDef> &columns);

// Name + ", " + Vorname; the one alone when the other is empty.
QString NameVorname(const QString &name, const QString &vorname);
// The calculated field of the participant cursor (String(80)) and its calculation.
db::FieldDef NameVornameField();
void CalcNameVorname(db::Table &table);
