#pragma once
// The participant row rules as events of a table cursor over wettkampfdaten, the German
// dialogs for the engine's errors, the participant filter, the distinct-value lists and the
// counts. The data module attaches them to tbDaten; they hold for every window and import that
// writes through it.

#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "storage/DataRules.h"

#include <QStringList>
#include <functional>

namespace rowrules {

// Where the save rule gets the competition values from (read anew for every save).
using FactsProvider = std::function<CompetitionFacts()>;

// The values of the open competition (Competition); defaults when none exists.
CompetitionFacts factsFromCompetition();

// Sets OnNewRecord, BeforePost, BeforeDelete, BeforeClose and the three error events.
void attachRowRules(db::Table &tb, FactsProvider facts);

// The single rules, for callers that need one of them alone.
void newRecordRule(db::Table &tb);
void beforePostRule(db::Table &tb, const CompetitionFacts &facts);
void beforeDeleteRule(db::Table &tb);
void beforeCloseRule(db::Table &tb);
void postErrorRule(db::Table &tb, const db::Error &e, db::DataAction &action);
void editErrorRule(db::Table &tb, const db::Error &e, db::DataAction &action);

// The message of the save-error dialog for an engine error.
QString postErrorText(const db::Error &e);

// Applies a participant filter to an open table: controls suspended, filtering off, the
// expression set (empty values of numeric columns counting as 0), filtering on only for a
// non-empty expression, first row, re-read, controls resumed.
void applyFilter(db::Table &tb, const QString &expression);
// The upper-case names of the numeric columns of a table (integer, float, date and time).
QSet<QString> numericColumnsOf(db::Connection &c, const QString &table);

// Fills `list` with the distinct non-empty values of a participant column, in the German
// collation, over the whole table. Jahrgang lists only values above 0.
void fillDistinctList(db::Query &qy, const QString &column, QStringList &list);

// Runs a count statement and returns its column "Anzahl"; the query is closed afterwards, also
// when an error reaches the caller.
int runCount(db::Query &qy, const QString &sql);

} // namespace rowrules
