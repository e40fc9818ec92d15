#include "storage/DataAssign.h"

#include "competition/vlDLVMKAbzeichen.h"
#include "competition/vlKlassen.h"
#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "storage/BulkRun.h"
#include "storage/DataCalc.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>
#include <QHash>
#include <algorithm>
#include <functional>

namespace dataassign {

namespace {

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
    bulkrun::BulkRun run(tb);
    try {
        tb.Refresh();
        const QVector<qint64> ids = rowsToSave();
        for (int k = 0; k < ids.size(); ++k) {
            const qint64 id = ids.at(k);
            // looked up row by row: a saved row may push others aside when the order follows a
            // column being changed
            const int p = tb.positionOfRowId(id);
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
        outcome.refused = run.refused();
        run.commit();
    } catch (...) {
        // The rows saved before the failure stay, as after a refused row.
        run.commitSaved();
        throw;
    }
    return outcome;
}

// Reads the row id and the given columns (as written in SQL) of every participant with one
// query, which is much cheaper than moving the table's cursor over every column of every row;
// row is called with the id and the query on that row. The query is closed afterwards.
void readEveryRow(db::Query &qy, const QString &columns,
                  const std::function<void(qint64, const db::Query &)> &row)
{
    qy.Close();
    qy.ClearParams();
    qy.setSQL(QStringLiteral("SELECT rowid AS Zeile, %1 FROM wettkampfdaten").arg(columns));
    struct Close {
        db::Query &q;
        ~Close() { q.Close(); }
    } close{qy};
    qy.Open();
    const db::Field &zeile = qy.FieldByName(QStringLiteral("Zeile"));
    for (qy.First(); !qy.Eof(); qy.Next())
        row(zeile.AsLargeInt(), qy);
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
    rowrules::runStatement(
        qy,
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
        classOf.reserve(tb.RecordCount());
        readEveryRow(qy, QStringLiteral("Wettkampfklasse"), [&](qint64 id, const db::Query &q) {
            classOf.insert(id, q.Fields(1).AsString());
        });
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
    rowrules::runStatement(
        qy, {QStringLiteral("UPDATE wettkampfdaten"), QStringLiteral("SET Riege= NULL")});
}

namespace {

// The disciplines of a badge row as the columns to tick: every alternative of every item, codes
// without a column left out.
QVector<db::Field *> badgeTicks(const db::Table &tb, const QString &disziplinen)
{
    QVector<db::Field *> ticks;
    for (const QString &item : disziplinen.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        for (const QString &code : item.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            if (db::Field *f = tb.FindField(DisciplineColumn(code, DisciplineField::Selected)))
                ticks.append(f);
        }
    }
    return ticks;
}

// The "entered" columns of every discipline the table has columns for.
QVector<db::Field *> selectedColumns(const db::Table &tb)
{
    QVector<db::Field *> columns;
    // From the second column on (the first is the start number): every column named like a
    // discipline's, whatever its kind, stands for the code whose "entered" column is unticked.
    for (int i = 1; i < tb.FieldCount(); ++i) {
        const QString name = tb.Fields(i).FieldName();
        if (!name.contains(QLatin1String("_M")))
            continue;
        db::Field *f = tb.FindField(
            DisciplineColumn(DisciplineCodeFromColumn(name), DisciplineField::Selected));
        if (f && !columns.contains(f))
            columns.append(f);
    }
    return columns;
}

WalkOutcome badgePass(db::Table &tb, db::Query &qy, int events,
                      const std::function<void(const QString &)> &shown)
{
    const QVector<db::Field *> untick = selectedColumns(tb);
    // Rows of one age class share their disciplines: each text is split once.
    QHash<QString, int> listOf;
    QVector<QVector<db::Field *>> lists;
    QVector<int> ticks; // the list of each row to save
    const auto plan = [&]() {
        QHash<qint64, QString> disciplinesOf;
        disciplinesOf.reserve(tb.RecordCount());
        readEveryRow(qy, QStringLiteral("Geschlecht, \"Alter\", MStaffel"),
                     [&](qint64 id, const db::Query &q) {
                         // A relay team earns no badge; its relay stays ticked.
                         if (q.Fields(3).AsBoolean())
                             return;
                         const QString d = BadgeTable->GetDisziplinen(
                             q.Fields(1).AsString(), q.Fields(2).AsInteger(), events);
                         if (!d.isEmpty())
                             disciplinesOf.insert(id, d);
                     });
        QVector<qint64> ids;
        ids.reserve(disciplinesOf.size());
        ticks.clear();
        ticks.reserve(disciplinesOf.size());
        for (qint64 id : rowsInOrder(tb)) {
            const auto it = disciplinesOf.constFind(id);
            if (it == disciplinesOf.cend())
                continue; // no such badge for this age class: the row keeps its ticks
            auto l = listOf.constFind(*it);
            if (l == listOf.cend()) {
                l = listOf.insert(*it, int(lists.size()));
                lists.append(badgeTicks(tb, *it));
            }
            ids.append(id);
            ticks.append(*l);
        }
        return ids;
    };
    const db::Field &name = tb.FieldByName(QStringLiteral("Name"));
    return saveInTurn(tb, plan, [&](db::Table &, int k) {
        if (shown)
            shown(name.AsString());
        for (db::Field *f : untick)
            f->SetAsBoolean(false);
        for (db::Field *f : lists.at(ticks.at(k)))
            f->SetAsBoolean(true);
    });
}

} // namespace

WalkOutcome AssignBadgeDisciplines(db::Table &tb, db::Query &qy, const QList<int> &passes,
                                   const std::function<void(const QString &)> &shown)
{
    WalkOutcome outcome;
    for (int events : passes) {
        const WalkOutcome pass = badgePass(tb, qy, events, shown);
        outcome.saved += pass.saved;
        outcome.refused = pass.refused;
        if (!outcome.refused.isEmpty())
            break;
    }
    return outcome;
}

void AssignClassDisciplines(db::Query &qy, const std::optional<QString> &klasse,
                            const QList<std::pair<QString, bool>> &codes)
{
    QStringList lines{QStringLiteral("UPDATE wettkampfdaten"),
                      QStringLiteral("SET SUMPunkte=NULL")};
    for (const auto &[code, ticked] : codes) {
        const DisciplineColumns c(code);
        lines << QStringLiteral(", %1=%2").arg(db::quoteIdent(c.selected),
                                               ticked ? u"1"_qs : u"0"_qs)
              << QStringLiteral(", %1=NULL").arg(db::quoteIdent(c.value))
              << QStringLiteral(", %1=NULL").arg(db::quoteIdent(c.points));
    }
    if (klasse)
        lines << QStringLiteral("WHERE (Wettkampfklasse=:Wettkampfklasse)");
    rowrules::runStatement(qy, lines, [&](db::Query &q) {
        if (klasse)
            q.ParamByName(QStringLiteral("Wettkampfklasse")).SetAsString(*klasse);
    });
}

} // namespace dataassign
