#include "storage/BulkRun.h"

#include "storage/DataCalc.h"

#include <exception>

namespace bulkrun {

BulkRun::BulkRun(db::Table &tb, const std::optional<QString> &waitText)
    : m_tb(tb), m_wait(waitText), m_transaction(*tb.connection(), db::TransactionMode::Immediate),
      m_controls(tb), m_sink(tb)
{}

BulkRun::~BulkRun()
{
    if (m_committed)
        return;
    // Dropping an edit buffer and rolling back while an error is on its way out cannot fail in
    // a way worth reporting over that error; the table re-reads what was taken back.
    datacalc::CancelRowEdits(m_tb);
    try {
        m_transaction.rollback();
    } catch (const std::exception &) {
        // Only a run left without an error can get here: SQLite ends the transaction all the
        // same, and nothing of it was committed.
    }
    try {
        m_tb.Refresh();
    } catch (const std::exception &) {
        // The error that ended the run is the one to report; a table that cannot re-read now
        // shows its rows again on the caller's next refresh.
    }
}

void BulkRun::commit()
{
    m_transaction.commit();
    m_committed = true;
}

void BulkRun::commitSaved()
{
    datacalc::CancelRowEdits(m_tb);
    try {
        m_transaction.commit();
    } catch (const std::exception &) {
        // Rolled back as a whole; the caller reports the error that ended its job.
    }
}

void BulkRun::closeWaitBox()
{
    if (m_wait.box)
        m_wait.box->close();
}

} // namespace bulkrun
