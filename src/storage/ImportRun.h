#pragma once
// The one way every import of participants writes: the import first reads and checks the whole
// file (a file it refuses leaves the competition untouched), then opens an ImportRun on the
// table it writes through and stores record after record inside one transaction.
//
// A record the import itself cannot use, and a row that the row rules or the engine refuse, is
// skipped and remembered with its reason; the import's end message is followed by
// refusalNote(). An error that is no fault of the row (a lock, a full disk, a damaged file found
// midway) leaves the run with the exception: the run then rolls back whole, so that a retry
// starts from where the import began. An import that must stop at a refused record throws
// itself; that rolls back as well.

#include "storage/BulkRun.h"
#include "storage/DataRowRules.h"

#include <QHash>

#include <functional>
#include <optional>

namespace importrun {

using rowrules::RefusedRow;

// The participants an import may meet again, by key: read once with the import's key of every
// row, so that a record needs no search of its own.
class RowIndex {
public:
    using KeyOf =
        std::function<QString(const QString &name, const QString &vorname, const QVariant &third)>;
    // Every row of wettkampfdaten under keyOf(Name, Vorname, thirdColumn); the first row of a key
    // in start-number order is the one found.
    RowIndex(db::Connection &c, const QString &thirdColumn, const KeyOf &keyOf);
    // Puts the row of the key into edit, or appends a new row when there is none (or the table
    // does not show it).
    void editOrAppend(db::Table &tb, const QString &key) const;
    // A row stored by the import, found by its key from now on.
    void add(const QString &key, qint64 rowId);

private:
    QHash<QString, qint64> m_rows;
};

// How an import finds a participant it has met before: by keyOf of the row's name, given name
// and third column.
struct Matching {
    QString thirdColumn;
    RowIndex::KeyOf keyOf;
};

class ImportRun {
public:
    enum Outcome { Inserted, Updated, Refused };

    // Runs in a bulkrun::BulkRun on the table: one transaction (taking the write lock at once),
    // the table's refused rows collected instead of asking per row, views of the table told
    // once at the end; rolled back and re-read unless committed.
    explicit ImportRun(db::Table &tb) : m_run(tb) {}
    // A run that finds the participants its records meet again. They are read, and the table
    // anew, only under the run's write lock, at the first record stored by key: a participant
    // another program stored before the lock is then found and updated, not added a second
    // time, and whatever the import does first under the lock (emptying the table) is seen.
    ImportRun(db::Table &tb, Matching matching) : m_run(tb), m_matching(std::move(matching)) {}

    // Stores one record: fill puts the table into edit on a found row or appends a new one and
    // sets the fields; the row is then saved. A row the rules or the engine refuse is cancelled
    // and remembered; any other error leaves with its exception.
    Outcome store(const std::function<void(db::Table &)> &fill);
    // Stores the record of the key (a run with Matching): the participant of the key is put into
    // edit, otherwise a row appended, which the key finds from then on; fill sets the fields.
    Outcome store(const QString &key, const std::function<void(db::Table &)> &fill);
    // A record the import does not take for a reason of its own (startnummer 0 when none).
    void skip(const QString &name, const QString &reason, int startnummer = 0);
    // Commits; throws (after the roll-back) when the commit fails.
    void commit();

    int inserted() const { return m_inserted; }
    int updated() const { return m_updated; }
    const QList<RefusedRow> &refused() const { return m_refused; }
    db::Table &table() const { return m_run.table(); }

private:
    void takeSinkRows();
    RowIndex &rows();

    bulkrun::BulkRun m_run;
    std::optional<Matching> m_matching;
    std::optional<RowIndex> m_rows;
    qsizetype m_sinkSeen = 0;
    QList<RefusedRow> m_refused;
    int m_inserted = 0;
    int m_updated = 0;
};

// The key by which an import finds a participant it has met before: name and given name without
// regard to case, and a third value (a year, a day number).
QString matchKey(const QString &name, const QString &vorname, qint64 third);

// The start of an import's end message for a message box: "Datenimport abgeschlossen:", then how
// many participants were inserted and how many updated, each line ended by CR LF.
QString countsMessage(int inserted, int updated);

// What follows an import's end message when records were not taken: "<br><br>" + how many and
// the first ten of them with their reasons (HTML); empty when every record was taken. With
// html false the same as plain text lines for a message box, after an end message whose last
// line ends with its line break: "\n" leaves one empty line between.
QString refusalNote(const QList<RefusedRow> &rows, bool html = true);

} // namespace importrun
