#include "storage/DataAssign.h"

#include "competition/vlKlassen.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "storage/DataCalc.h"

#include <QApplication>
#include <QHash>
#include <algorithm>
#include <exception>
#include <functional>

namespace dataassign {

namespace {

// Commits what a walk saved before it failed. When the commit fails as well (the engine may
// have given up the transaction on a full disk), nothing stays, and the error that ended the
// walk is still the one to report.
void keepSaved(db::Transaction &transaction)
{
    try {
        transaction.commit();
    } catch (const std::exception &) {
        // Rolled back as a whole; the caller reports the walk's own error.
    }
}

// Saves rows through the table in one transaction, the row rules running for each. rowsToSave
// names the rows (by row id, in the order to save them) once the transaction has begun;
// change sets the values of the k-th of them, which is being edited.
WalkOutcome saveInTurn(db::Table &tb, const std::function<QVector<qint64>()> &rowsToSave,
                       const std::function<void(db::Table &, int)> &change)
{
    WalkOutcome outcome;
    struct Hourglass {
        Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~Hourglass() { QApplication::restoreOverrideCursor(); }
    } busy;
    db::Transaction transaction(*tb.connection());
    // Attached views are told once at the end instead of after every row.
    tb.DisableControls();
    struct Enable {
        db::Table &t;
        ~Enable() { t.EnableControls(); }
    } enable{tb};
    rowrules::RefusalSink refused(tb);
    try {
        tb.Refresh();
        const QVector<qint64> ids = rowsToSave();
        // Where each row stood when the walk began; a row that a saved row pushed aside (the
        // order may follow a column being changed) is looked for anew.
        QHash<qint64, int> positionOf;
        positionOf.reserve(tb.RecordCount());
        for (int p = 0; p < tb.RecordCount(); ++p)
            positionOf.insert(tb.rowIdAt(p), p);
        for (int k = 0; k < ids.size(); ++k) {
            const qint64 id = ids.at(k);
            int p = positionOf.value(id, -1);
            if (tb.rowIdAt(p) != id)
                p = tb.positionOfRowId(id);
            if (p < 0)
                continue; // not there any more
            tb.setCurrentRow(p);
            try {
                tb.Edit();
                change(tb, k);
                tb.Post();
            } catch (const db::Abort &) {
                datacalc::CancelRowEdits(tb);
                break;
            }
            ++outcome.saved;
        }
        outcome.refused = refused.rows();
        transaction.commit();
    } catch (...) {
        datacalc::CancelRowEdits(tb);
        keepSaved(transaction);
        tb.Refresh();
        throw;
    }
    return outcome;
}

// The rows of the table in its current order.
QVector<qint64> rowsInOrder(const db::Table &tb)
{
    QVector<qint64> ids;
    ids.reserve(tb.RecordCount());
    for (int p = 0; p < tb.RecordCount(); ++p)
        ids.append(tb.rowIdAt(p));
    return ids;
}

} // namespace

int NumberOf(const QString &entry, int fallback)
{
    bool ok = false;
    const int n = entry.trimmed().toInt(&ok);
    return ok ? n : fallback;
}

WalkOutcome AssignFederationClasses(db::Table &tb)
{
    db::Field &klasse = tb.FieldByName(QStringLiteral("Wettkampfklasse"));
    const db::Field &geschlecht = tb.FieldByName(QStringLiteral("Geschlecht"));
    const db::Field &alter = tb.FieldByName(QStringLiteral("Alter"));
    return saveInTurn(
        tb, [&tb] { return rowsInOrder(tb); },
        [&](db::Table &, int) {
            klasse.SetAsString(GetWettkampfklasseDLV(geschlecht.AsString(), alter.AsInteger()));
        });
}

void AssignAgeGroupClasses(db::Query &qy)
{
    rowrules::runStatement(qy, {QStringLiteral("UPDATE wettkampfdaten"),
                      QStringLiteral("SET Wettkampfklasse=Altersgruppe")});
}

void AssignOwnClass(db::Query &qy, const QString &sex, int ageFrom, int ageTo, const QString &name)
{
    rowrules::runStatement(qy,
                 {QStringLiteral("UPDATE wettkampfdaten"),
                  QStringLiteral("SET Wettkampfklasse=:Wettkampfklasse"),
                  QStringLiteral("WHERE (Geschlecht=:Geschlecht)"),
                  QStringLiteral("AND (\"Alter\">=%1) AND (\"Alter\"<=%2)").arg(ageFrom).arg(ageTo)},
                 [&](db::Query &q) {
                     // The column holds 20 characters; an empty text is stored as none.
                     const QString klasse = name.left(20);
                     if (klasse.isEmpty())
                         q.ParamByName(QStringLiteral("Wettkampfklasse")).Clear();
                     else
                         q.ParamByName(QStringLiteral("Wettkampfklasse")).SetAsString(klasse);
                     q.ParamByName(QStringLiteral("Geschlecht")).SetAsString(sex);
                 });
}

QString SquadName(int number)
{
    return QStringLiteral("R%1").arg(number, 2, 10, QLatin1Char('0'));
}

WalkOutcome AssignSquads(db::Table &tb, db::Query &qy, int maxPerSquad)
{
    tb.SetIndexName(QString());
    QStringList squads;
    const auto plan = [&]() {
        QHash<qint64, QString> classOf;
        qy.Close();
        qy.ClearParams();
        qy.setSQL(QStringLiteral("SELECT rowid AS Zeile, Wettkampfklasse FROM wettkampfdaten"));
        try {
            qy.Open();
            classOf.reserve(qy.RecordCount());
            const db::Field &zeile = qy.FieldByName(QStringLiteral("Zeile"));
            const db::Field &klasse = qy.FieldByName(QStringLiteral("Wettkampfklasse"));
            for (qy.First(); !qy.Eof(); qy.Next())
                classOf.insert(zeile.AsLargeInt(), klasse.AsString());
        } catch (...) {
            qy.Close();
            throw;
        }
        qy.Close();
        // The members of each class in start-number order, the order of the table.
        QHash<QString, QVector<qint64>> members;
        QStringList classes;
        for (int p = 0; p < tb.RecordCount(); ++p) {
            const qint64 id = tb.rowIdAt(p);
            const QString klasse = classOf.value(id);
            auto it = members.find(klasse);
            if (it == members.end()) {
                classes.append(klasse);
                it = members.insert(klasse, {});
            }
            it->append(id);
        }
        std::sort(classes.begin(), classes.end(),
                  [](const QString &a, const QString &b) { return db::compareDE(a, b) < 0; });
        QVector<qint64> ids;
        ids.reserve(tb.RecordCount());
        squads.reserve(tb.RecordCount());
        int number = 0;
        for (const QString &klasse : std::as_const(classes)) {
            ++number;
            int count = 0;
            for (qint64 id : std::as_const(members[klasse])) {
                ids.append(id);
                squads.append(SquadName(number));
                if (++count >= maxPerSquad) {
                    ++number;
                    count = 0;
                }
            }
        }
        return ids;
    };
    db::Field &riege = tb.FieldByName(QStringLiteral("Riege"));
    return saveInTurn(tb, plan, [&](db::Table &, int k) { riege.SetAsString(squads.at(k)); });
}

void DeleteSquads(db::Query &qy)
{
    rowrules::runStatement(qy, {QStringLiteral("UPDATE wettkampfdaten"), QStringLiteral("SET Riege= NULL")});
}

} // namespace dataassign
