#pragma once
// The frame of every bulk job that writes participant rows through the table cursor (an import,
// an assignment, a recalculation, the renumbering, a list of results): one transaction, taken
// with the write lock at once so that another program holding the file is met before the first
// row rather than midway; the table's views told once, when the run ends; the rows the row rules
// refuse collected instead of a dialog per row; and, where the job asks for it, the wait box
// with the hourglass.
//
// A run that ends without commit() takes everything back: the row being edited is dropped, the
// transaction rolled back and the table re-read, so that a retry starts from where the job
// began. An error on its way out of the run is the one the caller reports. The job decides what
// its refused rows mean (skipped, or everything rolled back) and says so in one summary, after
// the wait box has gone.

#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/DataRowRules.h"

#include <QList>
#include <QString>
#include <optional>

namespace bulkrun {

class BulkRun {
public:
    // Shows the wait box with waitText (none: the job's caller shows its own, or none), begins
    // the transaction on the table's connection and turns the table's controls off. A lock
    // another program holds longer than the busy timeout throws here, with nothing begun.
    explicit BulkRun(db::Table &tb, const std::optional<QString> &waitText = std::nullopt);
    // Rolls back unless committed, re-reads the table, turns its controls on again, gives the
    // table its own error events back and closes the wait box.
    ~BulkRun();
    BulkRun(const BulkRun &) = delete;
    BulkRun &operator=(const BulkRun &) = delete;

    // Commits; throws (after the roll-back) when the commit fails.
    void commit();
    // For a job whose rows stand each on their own: called while the error that ended the job
    // is being handled, keeps the rows saved before it. When even that commit fails (the engine
    // may have given up the transaction on a full disk) nothing stays and nothing is thrown: the
    // job's own error is the one to report. The table is re-read when the run ends.
    void commitSaved();
    // Takes the wait box away now, before the job's result or error is said.
    void closeWaitBox();

    // The rows the row rules and the engine refused so far, in turn.
    const QList<rowrules::RefusedRow> &refused() const { return m_sink.rows(); }
    db::Table &table() const { return m_tb; }

private:
    // The wait box goes up before the transaction begins, which may wait for another program's
    // lock, and goes last.
    struct Wait {
        explicit Wait(const std::optional<QString> &text)
        {
            if (text)
                box.emplace(*text);
        }
        std::optional<WaitBox> box;
    };

    db::Table &m_tb;
    Wait m_wait;
    db::Transaction m_transaction;
    db::ControlsOff m_controls;
    rowrules::RefusalSink m_sink;
    bool m_committed = false;
};

} // namespace bulkrun
