#pragma once
// The participant row rules as events of a table cursor over wettkampfdaten, the German
// dialogs for the engine's errors, the participant filter, the distinct-value lists and the
// counts. The data module attaches them to tbDaten; they hold for every window and import that
// writes through it.

#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "storage/DataRules.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace rowrules {

// Where the save rule gets the competition values from (read anew for every save).
using FactsProvider = std::function<CompetitionFacts()>;

// The values of the open competition (Competition); defaults when none exists.
CompetitionFacts factsFromCompetition();

// Sets OnNewRecord, BeforePost, BeforeDelete, BeforeClose and the three error events. A row the
// save rule itself refuses (it throws db::Error) is answered by the save-error event like a
// row the engine refuses, so that whoever handles the table's errors sees both.
void attachRowRules(db::Table &tb, FactsProvider facts);

// The single rules, for callers that need one of them alone.
void newRecordRule(db::Table &tb);
void beforePostRule(db::Table &tb, const CompetitionFacts &facts);
void beforeDeleteRule(db::Table &tb);
void beforeCloseRule(db::Table &tb);
void postErrorRule(db::Table &tb, const db::Error &e, db::DataAction &action);
void editErrorRule(db::Table &tb, const db::Error &e, db::DataAction &action);

// The lock question of editing, deleting, saving and of reading a competition's settings
// (record or table locked by another user): true when the user wants to retry.
bool lockRetry(int engineCode);

// The message of the save-error dialog for an engine error.
QString postErrorText(const db::Error &e);

// ---- Refused rows of bulk jobs ----
//
// The error events above answer one row typed by the user: a dialog, and a retry where a lock
// may pass. A bulk job (recalculation, renumbering, a list of results, an import) must not show
// a dialog per row: it installs a RefusalSink on the table for its run, which records every row
// the rules refuse, then decides to skip those rows or to roll everything back, and shows one
// summary (showRefusals).

// A row the rules refused.
struct RefusedRow {
    int startnummer = 0; // 0 for a new row that has none yet
    QString name;        // "Name, Vorname"
    QString field;       // the column that refused the row; empty when the error names none
    QString message;     // the German reason
};

// While it lives, the table's error events record each refused row instead of asking; the
// refused save or edit ends with db::Abort as after the dialog, so the job skips the row.
// Locks, rows changed by another user and a write-protected table are no fault of a row: they
// pass on to the job as db::Error, which ends it as a whole. The table's own events are back
// when the sink ends.
class RefusalSink {
public:
    explicit RefusalSink(db::Table &tb);
    ~RefusalSink();
    RefusalSink(const RefusalSink &) = delete;
    RefusalSink &operator=(const RefusalSink &) = delete;

    const QList<RefusedRow> &rows() const { return m_rows; }
    bool isEmpty() const { return m_rows.isEmpty(); }

private:
    db::Table &m_tb;
    db::Table::ErrorEvent m_onPostError, m_onEditError, m_onDeleteError;
    QList<RefusedRow> m_rows;
};

// Whether a job may skip the row an error refused: locks, rows changed by another user, a
// write-protected table and faults of the file or the device are no fault of the row and end
// the job as a whole.
bool faultOfTheRow(const db::Error &e);
// The refused row as the table holds it now (its start number and name) with the reason.
RefusedRow refusedRowOf(const db::Table &tb, const db::Error &e);

// Thrown by a bulk job that rolled everything back because of refused rows; the job's caller
// shows them with showRefusals.
class RowsRefused : public platform::Error {
public:
    explicit RowsRefused(QList<RefusedRow> rows);
    const QList<RefusedRow> &rows() const { return m_rows; }

private:
    QList<RefusedRow> m_rows;
};

// The column an engine error names: Startnummer for a duplicate key, else the field the error
// carries; empty when it names none.
QString refusedField(const db::Error &e);
// One line per refused row: "Startnummer 12 – Müller, Anna: <reason>" (HTML, escaped); at most
// `limit` rows, then how many more there are.
QString refusalLines(const QList<RefusedRow> &rows, int limit = 20);
// The one summary of a bulk job: error sound, then a task dialog with the program name as
// title, the instruction, the lead text and the lines of the refused rows.
void showRefusals(const QString &instruction, const QString &lead, const QList<RefusedRow> &rows);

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
// Runs a statement of the given lines on the query, bind setting its parameters first; the query
// is closed afterwards, also when an error reaches the caller.
void runStatement(db::Query &qy, const QStringList &lines,
                  const std::function<void(db::Query &)> &bind = {});

} // namespace rowrules
