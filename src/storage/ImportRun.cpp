#include "storage/ImportRun.h"

#include "storage/DataCalc.h"

namespace importrun {

ImportRun::ImportRun(db::Table &tb)
    : m_tb(tb), m_transaction(*tb.connection(), db::TransactionMode::Immediate), m_sink(tb)
{
    m_tb.DisableControls();
}

ImportRun::~ImportRun()
{
    if (!m_committed) {
        // Dropping an edit buffer and rolling back while an error is on its way out cannot
        // fail in a way worth reporting over that error; the table re-reads what was taken back.
        datacalc::CancelRowEdits(m_tb);
        m_transaction.rollback();
        try {
            m_tb.Refresh();
        } catch (const std::exception &) {
            // The error that ended the run is the one to report; a table that cannot re-read
            // now shows its rows again on the caller's next refresh.
        }
    }
    m_tb.EnableControls();
}

void ImportRun::takeSinkRows()
{
    const QList<RefusedRow> &rows = m_sink.rows();
    for (; m_sinkSeen < rows.size(); ++m_sinkSeen)
        m_refused.append(rows.at(m_sinkSeen));
}

ImportRun::Outcome ImportRun::store(const std::function<void(db::Table &)> &fill)
{
    try {
        fill(m_tb);
        const bool inserting = m_tb.GetState() == db::DataSet::InsertState;
        m_tb.Post();
        ++(inserting ? m_inserted : m_updated);
        return inserting ? Inserted : Updated;
    } catch (const db::Abort &) {
        // Refused by the rules or the engine: the sink has the row and its reason.
        datacalc::CancelRowEdits(m_tb);
        takeSinkRows();
        return Refused;
    } catch (const db::Error &e) {
        // A value the table refuses while it is set, before any save.
        if (!rowrules::faultOfTheRow(e))
            throw;
        m_refused.append(rowrules::refusedRowOf(m_tb, e));
        datacalc::CancelRowEdits(m_tb);
        return Refused;
    }
}

void ImportRun::skip(const QString &name, const QString &reason, int startnummer)
{
    RefusedRow r;
    r.startnummer = startnummer;
    r.name = name;
    r.message = reason;
    m_refused.append(r);
}

void ImportRun::commit()
{
    m_transaction.commit();
    m_committed = true;
}

RowIndex::RowIndex(db::Connection &c, const QString &thirdColumn, const KeyOf &keyOf)
{
    db::Statement st(
        c, QStringLiteral("SELECT rowid, Name, Vorname, %1 FROM wettkampfdaten ORDER BY rowid")
               .arg(db::quoteIdent(thirdColumn)));
    db::Statement::Resetter reset(st);
    while (st.step())
        add(keyOf(st.column(1).toString(), st.column(2).toString(), st.column(3)),
            st.columnInt64(0));
}

void RowIndex::editOrAppend(db::Table &tb, const QString &key) const
{
    const auto it = m_rows.constFind(key);
    const int pos = it == m_rows.constEnd() ? -1 : tb.positionOfRowId(*it);
    if (pos >= 0) {
        tb.setCurrentRow(pos);
        tb.Edit();
    } else {
        tb.Append();
    }
}

void RowIndex::add(const QString &key, qint64 rowId)
{
    if (!m_rows.contains(key))
        m_rows.insert(key, rowId);
}

QString matchKey(const QString &name, const QString &vorname, qint64 third)
{
    return name.toCaseFolded() + QChar(0x1F) + vorname.toCaseFolded() + QChar(0x1F)
           + QString::number(third);
}

QString refusalNote(const QList<RefusedRow> &rows, bool html)
{
    if (rows.isEmpty())
        return QString();
    const QString head =
        rows.size() == 1
            ? QStringLiteral("1 Datensatz wurde nicht übernommen:")
            : QStringLiteral("%1 Datensätze wurden nicht übernommen:").arg(rows.size());
    const QString lines = rowrules::refusalLines(rows, 10);
    if (html)
        return QStringLiteral("<br><br>") + head + QStringLiteral("<br>") + lines;
    QString plain = lines;
    plain.replace(QStringLiteral("<br>"), QStringLiteral("\n"))
        .remove(QStringLiteral("<b>"))
        .remove(QStringLiteral("</b>"))
        .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return QStringLiteral("\n") + head + QLatin1Char('\n') + plain;
}

} // namespace importrun
