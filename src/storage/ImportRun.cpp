/*
 * Writes an import's records into the participant table inside one bulkrun::BulkRun. store() fills
 * and posts one row and sorts the result into inserted, updated or refused. The keyed store()
 * first finds the participant through a RowIndex, which is read only at the first keyed record.
 * Refused rows reach m_refused from two places, in the order they happen: the BulkRun's sink, for
 * rows refused on save, and errors raised while a field is set. matchKey, countsMessage and
 * refusalNote build the key and the end message.
 */
#include "storage/ImportRun.h"

#include "storage/DataCalc.h"

namespace importrun {

void ImportRun::takeSinkRows()
{
    // m_sinkSeen counts the sink rows already copied, so each call appends only the rows refused
    // since the last call; the sink's list is read as one that only grows.
    const QList<RefusedRow> &rows = m_run.refused();
    for (; m_sinkSeen < rows.size(); ++m_sinkSeen)
        m_refused.append(rows.at(m_sinkSeen));
}

ImportRun::Outcome ImportRun::store(const std::function<void(db::Table &)> &fill)
{
    db::Table &tb = m_run.table();
    try {
        fill(tb);
        // Read before Post, which leaves the insert state: an appended row counts as inserted, a
        // row put into edit as updated.
        const bool inserting = tb.GetState() == db::DataSet::InsertState;
        tb.Post();
        ++(inserting ? m_inserted : m_updated);
        return inserting ? Inserted : Updated;
    } catch (const db::Abort &) {
        // Refused by the rules or the engine: the sink has the row and its reason.
        datacalc::CancelRowEdits(tb);
        takeSinkRows();
        return Refused;
    } catch (const db::Error &e) {
        // A value the table refuses while it is set, before any save.
        if (!rowrules::faultOfTheRow(e))
            throw;
        // The refused row is taken from the table while it still holds the values set, before the
        // cancel discards them.
        m_refused.append(rowrules::refusedRowOf(tb, e));
        datacalc::CancelRowEdits(tb);
        return Refused;
    }
}

ImportRun::Outcome ImportRun::store(const QString &key,
                                    const std::function<void(db::Table &)> &fill)
{
    // Fetched before the store, so the table is refreshed and the index read before editOrAppend
    // moves the table to a row.
    RowIndex &index = rows();
    const Outcome outcome = store([&](db::Table &t) {
        index.editOrAppend(t, key);
        fill(t);
    });
    // Only a new row needs adding: an updated one is in the index already, and a refused append
    // was cancelled and has no row id. currentRowId is read after Post, on the row just saved.
    if (outcome == Inserted)
        index.add(key, m_run.table().currentRowId());
    return outcome;
}

RowIndex &ImportRun::rows()
{
    // Built once per run, at the first keyed record; add() keeps it current from then on.
    if (!m_rows) {
        // A run built without Matching finds its rows itself; a keyed record on it is a slip of
        // the program, said rather than stored as new.
        Q_ASSERT(m_matching);
        if (!m_matching)
            throw platform::Error(QStringLiteral("Interner Fehler: Der Datenimport hat keinen "
                                                 "Schlüssel, um vorhandene Teilnehmer zu finden."));
        // The run holds the write lock: the participants as they are now, with those another
        // program stored while this import read its file, and the table showing all of them.
        db::Table &tb = m_run.table();
        tb.Refresh();
        m_rows.emplace(*tb.connection(), m_matching->thirdColumn, m_matching->keyOf);
    }
    return *m_rows;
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
    m_run.commit();
}

// Rows come in rowid order and add() keeps the first row id of a key, so of two rows with one key
// the lower rowid is found. The third column's name goes into the SQL through db::quoteIdent.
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
    // A key that is unknown, or whose row the table cannot place (a negative position), leads to a
    // new row.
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
    // The case-folded names and the number are joined by the control character 0x1F. So "Meier",
    // "Anna", 2010 and "MEIER", "anna", 2010 give the same key, while "Ab"+"c" and "A"+"bc" stay
    // apart.
    return name.toCaseFolded() + QChar(0x1F) + vorname.toCaseFolded() + QChar(0x1F)
           + QString::number(third);
}

QString countsMessage(int inserted, int updated)
{
    return QStringLiteral("Datenimport abgeschlossen:\r\n\r\n") + QString::number(inserted)
           + QStringLiteral("  Datensätze eingefügt\r\n") + QString::number(updated)
           + QStringLiteral("  Datensätze aktualisiert\r\n");
}

QString refusalNote(const QList<RefusedRow> &rows, bool html)
{
    if (rows.isEmpty())
        return QString();
    // One record takes the singular sentence; 3 records read "3 Datensätze wurden nicht
    // übernommen:".
    const QString head =
        rows.size() == 1
            ? QStringLiteral("1 Datensatz wurde nicht übernommen:")
            : QStringLiteral("%1 Datensätze wurden nicht übernommen:").arg(rows.size());
    const QString lines = rowrules::refusalLines(rows, 10);
    if (html)
        return QStringLiteral("<br><br>") + head + QStringLiteral("<br>") + lines;
    // The plain form turns the HTML lines back into text: <br> becomes a line break, bold tags are
    // dropped, and the four entities are decoded with &amp; last. An escaped "&amp;lt;" so ends as
    // "&lt;", not as "<".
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
