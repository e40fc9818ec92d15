#pragma once
// Competition classes, squads and disciplines for every participant at once. The class of the
// federation scheme, the squads and the disciplines of the multi-event badge are saved row by
// row through the participant table, so the row rules run for each row; the class from the age
// group, a class of the user's own and the disciplines of one class are one statement straight
// on the table, without the row rules, relay rows included.

#include "storage/DataRowRules.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace db {
class Query;
class Table;
} // namespace db

namespace dataassign {

// What a walk through the participant table saved. The first row the row rules refuse ends
// the walk: it is named in `refused`, the rows saved before it stay saved, the rest keep
// their old values.
struct WalkOutcome {
    int saved = 0;
    QList<rowrules::RefusedRow> refused;
};

// Gives every row of the table, in its current order, the class of the federation scheme for
// its sex and age (the age as stored when the row is read). The table's filter must be off.
// Any failure other than a refused row also ends the walk with the rows before it kept, and
// reaches the caller.
WalkOutcome AssignFederationClasses(db::Table &tb);

// Every row's class := its age group.
void AssignAgeGroupClasses(db::Query &qy);
// The rows of that sex with an age from ageFrom to ageTo get the class name (its first 20
// characters; an empty name empties the class). Sex and name are bound, never written into the
// statement.
void AssignOwnClass(db::Query &qy, const QString &sex, int ageFrom, int ageTo, const QString &name);

// A whole number typed into one of the assignment windows; fallback for any other text.
int NumberOf(const QString &entry, int fallback);

// "R01", "R02", ..., "R99", "R100".
QString SquadName(int number);

// Divides the participants into squads of at most maxPerSquad, class by class in the German
// order of the class names (an empty class and none are one class, first), each class in
// start-number order; the squad numbers run on across classes, and a class whose last squad
// filled up exactly leaves one number out. A maximum of 0 or less gives every participant a
// squad of its own. The table is switched to start-number order and its filter must be off;
// a refused row and any failure end the walk as in AssignFederationClasses.
WalkOutcome AssignSquads(db::Table &tb, db::Query &qy, int maxPerSquad);
// Empties the squad of every row.
void DeleteSquads(db::Query &qy);

// Ticks the disciplines of the multi-event badge (BadgeTable) for every row, one pass per number
// of events in `passes`, in that order, so that a participant whose age class has both
// competitions of "4, 5" ends with those of the larger one. A row whose sex and age have a
// badge of that many events gets exactly its disciplines, both alternatives of an item such as
// "Weit/Hoch" ticked and every other discipline unticked; any other row, and every relay team
// (`MStaffel`), is left untouched. Each
// pass walks the rows in the table's order (its filter must be off) and ends as
// AssignFederationClasses does; a refused row or a failure also leaves the later passes undone.
// `shown` is told the name of each row being saved.
WalkOutcome AssignBadgeDisciplines(db::Table &tb, db::Query &qy, const QList<int> &passes,
                                   const std::function<void(const QString &)> &shown = {});

// Gives every row of the class (every row when `klasse` is none) the ticks of `codes` (code,
// ticked) and deletes their results, their points and their points total; statuses and attempts
// stay. A code without columns in the table makes the statement fail, and nothing is changed.
void AssignClassDisciplines(db::Query &qy, const std::optional<QString> &klasse,
                            const QList<std::pair<QString, bool>> &codes);

} // namespace dataassign
