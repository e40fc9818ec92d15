#include "storage/DataCalc.h"

#include "competition/vlKlassen.h"
#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/ui/UiServices.h"
#include "storage/BulkRun.h"
#include "storage/Data.h"
#include "storage/DataRowRules.h"
#include "storage/ResultRow.h"
#include "storage/Wettkampfdaten.h"
#include "platform/db/Connection.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/db/Row.h"
#include "platform/db/Statement.h"
#include "platform/db/Table.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QSet>

QString ResultTableDiscipline;
QString ResultTableClass;
QString ResultTableSquad;

namespace datacalc {

namespace {

QString weightText(const QString &code, const QString &sex, int age)
{
    if (code == QLatin1String("Kugel"))
        return GetGewichtKugel(sex, age);
    if (code == QLatin1String("Diskus"))
        return GetGewichtDiskus(sex, age);
    if (code == QLatin1String("Hammer"))
        return GetGewichtHammer(sex, age);
    if (code == QLatin1String("Speer"))
        return GetGewichtSpeer(sex, age);
    return QString();
}

void appendSeparated(QString &text, const QString &part, const QString &sep)
{
    if (!text.isEmpty())
        text += sep;
    text += part;
}

// Codes of the entered disciplines of the current row, in physical column order.
QStringList enteredCodes(const db::Row &row)
{
    QStringList codes;
    for (int i = 1; i < row.FieldCount(); ++i) {
        const db::RowField f = row.Fields(i);
        if (!f.AsBoolean())
            continue;
        const QString code = DisciplineCodeOf(f.FieldName(), DisciplineField::Selected);
        if (!code.isEmpty())
            codes.append(code);
    }
    return codes;
}

QString disciplineList(const db::Row &row, const QString &sep, bool codes)
{
    if (!row.Active())
        return QString();
    try {
        QString text;
        const std::optional<db::RowField> sexField = row.FindField(QStringLiteral("Geschlecht"));
        const std::optional<db::RowField> ageField = row.FindField(QStringLiteral("Alter"));
        const QString sex = sexField ? sexField->AsString() : QString();
        const int age = ageField ? ageField->AsInteger() : 0;
        for (const QString &code : enteredCodes(row)) {
            QString part = codes ? code : DisciplineCatalog->GetBezeichnung(code);
            if (Competition && Competition->GewichteDLV) {
                const QString weight = weightText(code, sex, age);
                if (!weight.isEmpty())
                    part += QLatin1Char(' ') + weight;
            }
            if (!codes)
                part +=
                    QStringLiteral(" [") + DisciplineCatalog->GetEinheit(code) + QLatin1Char(']');
            appendSeparated(text, part, sep);
        }
        return text;
    } catch (...) {
        // A report shows an empty text for a row it cannot read instead of stopping the print.
        return QString();
    }
}

} // namespace

QString FormatDistance(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 2);
}

QVector<ResultColumn> ResultColumns(const db::DataSet &ds)
{
    QVector<ResultColumn> cols;
    for (int i = 1; i < ds.FieldCount(); ++i) {
        ResultColumn c;
        c.code = DisciplineCodeOf(ds.Fields(i).FieldName(), DisciplineField::Value);
        if (c.code.isEmpty())
            continue;
        c.w = i;
        if (const db::Field *p = ds.FindField(DisciplineColumn(c.code, DisciplineField::Points)))
            c.p = p->Index();
        if (const db::Field *m = ds.FindField(DisciplineColumn(c.code, DisciplineField::Selected)))
            c.m = m->Index();
        cols.append(c);
    }
    return cols;
}

namespace {

// The columns scoring reads and writes besides the result columns, found once for a walk over
// many rows instead of by name in every row.
struct ScoringColumns {
    QVector<ResultColumn> results;
    int sex = -1;
    int age = -1;
    int sum = -1;
};

ScoringColumns scoringColumns(const db::DataSet &ds, QVector<ResultColumn> results)
{
    ScoringColumns sc;
    sc.results = std::move(results);
    sc.sex = ds.FieldByName(QStringLiteral("Geschlecht")).Index();
    sc.age = ds.FieldByName(QStringLiteral("Alter")).Index();
    sc.sum = ds.FieldByName(QStringLiteral("SUMPunkte")).Index();
    return sc;
}

int calcRowPoints(db::DataSet &ds, const ScoringColumns &sc)
{
    const QString sex = ds.Fields(sc.sex).AsString();
    const int age = ds.Fields(sc.age).AsInteger();
    int sum = 0;
    for (const ResultColumn &c : sc.results) {
        db::Field &w = ds.Fields(c.w);
        int points = 0;
        if (c.m >= 0 && ds.Fields(c.m).AsBoolean()) {
            // The status plays no part: a stored result is scored whatever its status says.
            points = StoredPoints(c.code, sex, age, w);
        } else if (!w.IsNull()) {
            w.Clear();
        }
        // An empty points column of a discipline without points stays empty.
        if (c.p >= 0 && (points != 0 || !ds.Fields(c.p).IsNull()))
            ds.Fields(c.p).SetAsInteger(points);
        sum += points;
    }
    ds.Fields(sc.sum).SetAsInteger(sum);
    return sum;
}

} // namespace

int CalcRowPoints(db::DataSet &ds, const QVector<ResultColumn> &columns)
{
    return calcRowPoints(ds, scoringColumns(ds, columns));
}

int CalcRowPoints(db::DataSet &ds)
{
    return CalcRowPoints(ds, ResultColumns(ds));
}

int GetPunkteDisziplinen(const db::Row &row, const QString &DisziplinenStr)
{
    if (!row.Active())
        return 0;
    try {
        int sum = 0;
        for (const QString &item : DisziplinenStr.split(QLatin1Char(','))) {
            const QStringList alternatives = item.split(QLatin1Char('/'));
            int best = 0;
            for (int k = 0; k < alternatives.size() && k < 3; ++k) {
                const std::optional<db::RowField> p = row.FindField(
                    DisciplineColumn(alternatives.at(k).trimmed(), DisciplineField::Points));
                if (p && !p->IsNull())
                    best = qMax(best, p->AsInteger());
            }
            sum += best;
        }
        return sum;
    } catch (...) {
        // As the texts: the badge evaluation counts a row it cannot read as no points.
        return 0;
    }
}

QString GetListeLeistungen(const db::Row &row, const QString &ATrennzeichen)
{
    if (!row.Active())
        return QString();
    try {
        QString text;
        for (const QString &code : enteredCodes(row)) {
            appendSeparated(text, DisciplineCatalog->GetBezeichnung(code) + QLatin1Char(':'),
                            ATrennzeichen);
            const std::optional<db::RowField> w =
                row.FindField(DisciplineColumn(code, DisciplineField::Value));
            const QString value = w ? StoredResultUnitText(code, w->AsFloat()) : QString();
            text += QLatin1Char(' ') + (value.isEmpty() ? QStringLiteral("xxxx") : value);
        }
        return text;
    } catch (...) {
        // A report shows an empty text for a row it cannot read instead of stopping the print.
        return QString();
    }
}

QString GetListeDisziplinen(const db::Row &row, const QString &ATrennzeichen)
{
    return disciplineList(row, ATrennzeichen, false);
}

QString GetListeDisziplinenKZ(const db::Row &row, const QString &ATrennzeichen)
{
    return disciplineList(row, ATrennzeichen, true);
}

QString GetListeStaffelteilnehmer(const db::Row &row, const QString &ATrennzeichen)
{
    if (!row.Active())
        return QString();
    QString text;
    for (int n = 1; n <= 4; ++n) {
        const std::optional<db::RowField> f = row.FindField(QStringLiteral("N%1Name").arg(n));
        const QString name = f ? f->AsString() : QString();
        if (!name.isEmpty())
            appendSeparated(text, name, ATrennzeichen);
    }
    return text;
}

namespace {

// Saves the row with its points. The save rule derives the age anew; when it comes out
// different from the age the points were computed with, they are computed again, so that the
// stored points always belong to the stored age.
void postWithPoints(db::Table &tb, const ScoringColumns &columns)
{
    const int age = tb.Fields(columns.age).AsInteger();
    calcRowPoints(tb, columns);
    tb.Post();
    if (tb.Fields(columns.age).AsInteger() != age) {
        tb.Edit();
        calcRowPoints(tb, columns);
        tb.Post();
    }
}

} // namespace

void CancelRowEdits(db::Table &tb)
{
    if (tb.GetState() == db::DataSet::EditState || tb.GetState() == db::DataSet::InsertState)
        tb.Cancel();
}

namespace {

// Edits and saves every row of the table in its current order inside one transaction, with
// change(tb) between edit and save. After each row afterRow is asked whether to go on; a stop
// keeps what was done. Rows the row rules refuse are recorded and the walk goes on, so that all
// of them are known; then everything is rolled back and rowrules::RowsRefused names them. Any
// other error rolls everything back and is passed on. Returns the number of rows saved.
int changeAllRows(db::Table &tb, const std::function<void(db::Table &)> &change,
                  const std::function<bool(db::Table &)> &afterRow)
{
    bulkrun::BulkRun run(tb);
    int done = 0;
    tb.First();
    while (!tb.Eof()) {
        // A refused row is skipped so that every refused row can be named at the end.
        try {
            tb.Edit();
            change(tb);
            ++done;
        } catch (const db::Abort &) {
            CancelRowEdits(tb);
        }
        tb.Next();
        if (afterRow && !afterRow(tb))
            break;
    }
    if (!run.refused().isEmpty())
        throw rowrules::RowsRefused(run.refused());
    run.commit();
    return done;
}

} // namespace

int CalcAllRows(db::Table &tb, const std::function<bool(db::Table &)> &afterRow)
{
    const ScoringColumns columns = scoringColumns(tb, ResultColumns(tb));
    return changeAllRows(
        tb, [&columns](db::Table &t) { postWithPoints(t, columns); }, afterRow);
}

int ClearAllResults(db::Table &tb)
{
    // Results, points and status of every discipline; the entries and attempts stay.
    QVector<int> cleared;
    for (int i = 1; i < tb.FieldCount(); ++i) {
        const QString name = tb.Fields(i).FieldName();
        for (DisciplineField kind :
             {DisciplineField::Value, DisciplineField::Points, DisciplineField::Status})
            if (!DisciplineCodeOf(name, kind).isEmpty())
                cleared.append(i);
    }
    cleared.append(tb.FieldByName(QStringLiteral("SUMPunkte")).Index());
    return changeAllRows(tb,
                         [&cleared](db::Table &t) {
                             for (int i : cleared)
                                 t.Fields(i).Clear();
                             t.Post();
                         },
                         {});
}

void PostRowWithPoints(db::Table &tb)
{
    postWithPoints(tb, scoringColumns(tb, ResultColumns(tb)));
}

bool UpdateRowPoints(db::Table &tb)
{
    bool begun = false;
    try {
        if (tb.GetState() != db::DataSet::EditState && tb.GetState() != db::DataSet::InsertState) {
            tb.Edit();
            begun = true;
        }
        postWithPoints(tb, scoringColumns(tb, ResultColumns(tb)));
        return true;
    } catch (...) {
        // The result says it; a refused row has been reported by the row rules.
        if (begun)
            tb.Cancel();
        return false;
    }
}

int TemporaryStartNumberBase(int lastAssigned, int firstNumber, int rowCount)
{
    int base = lastAssigned > firstNumber ? lastAssigned + 5000 : firstNumber + 5000;
    // Above every old number and every final number, however many rows there are.
    base = qMax(base, lastAssigned + 1);
    base = qMax(base, firstNumber + rowCount);
    return base;
}

namespace {

int lastAssignedStartNumber(db::Query &qy)
{
    // A number beyond the column's range (a file changed elsewhere) is none the temporary
    // numbers could meet, and the first update gives its row one of them.
    const qint64 top = db::valueRange(db::FieldType::AutoInc)->max;
    int last = 0;
    qy.Close();
    qy.setSQL(QStringLiteral("SELECT MAX(Startnummer) AS Letzte FROM wettkampfdaten "
                             "WHERE Startnummer <= %1")
                  .arg(top));
    qy.Open();
    last = qy.FieldByName(QStringLiteral("Letzte")).AsInteger();
    qy.Close();
    try {
        qy.setSQL(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name='wettkampfdaten' "
                                 "AND seq <= %1")
                      .arg(top));
        qy.Open();
        if (!qy.Eof())
            last = qMax(last, qy.FieldByName(QStringLiteral("seq")).AsInteger());
        qy.Close();
    } catch (const std::exception &) {
        // No sequence table yet (no number was ever assigned automatically): the highest
        // number in the table is the last one.
        qy.Close();
    }
    return last;
}

void runStatement(db::Query &qy, const QStringList &lines)
{
    qy.Close();
    qy.SQLClear();
    for (const QString &line : lines)
        qy.SQLAdd(line);
    qy.ExecSQL();
}

// The first pass: base, base + 1, ... into I1 of the rows in turn, the position in the table's
// order telling the number. A refused row gets none and keeps its start number; its position is
// set in `refusedAt` and its number put into `kept`.
void numberRowsTemporarily(db::Table &tb, int base, QVector<bool> &refusedAt, QSet<int> &kept)
{
    int k = 0;
    tb.First();
    while (!tb.Eof()) {
        refusedAt.append(false);
        try {
            tb.Edit();
            tb.FieldByName(QStringLiteral("I1")).SetAsInteger(base + k);
            tb.Post();
        } catch (const db::Abort &) {
            CancelRowEdits(tb);
            refusedAt[k] = true;
            kept.insert(tb.FieldByName(QStringLiteral("Startnummer")).AsInteger());
        }
        ++k;
        tb.Next();
    }
}

// The final number of every position: consecutive from firstNumber; the number of a refused
// position is not used, and neither is a number a refused row keeps.
QVector<int> finalNumbers(int firstNumber, const QVector<bool> &refusedAt, const QSet<int> &kept)
{
    QVector<int> numbers(refusedAt.size(), 0);
    int n = firstNumber;
    for (int k = 0; k < refusedAt.size(); ++k, ++n) {
        if (refusedAt[k])
            continue;
        while (kept.contains(n))
            ++n;
        numbers[k] = n;
    }
    return numbers;
}

// Every row's start number with the scratch number the first pass gave it (null: the row keeps
// its number).
QHash<int, QVariant> temporaryNumbers(db::Query &qy)
{
    QHash<int, QVariant> numbers;
    qy.Close();
    qy.setSQL(QStringLiteral("SELECT Startnummer, I1 FROM wettkampfdaten"));
    qy.Open();
    for (qy.First(); !qy.Eof(); qy.Next())
        numbers.insert(qy.Fields(0).AsInteger(),
                       qy.Fields(1).IsNull() ? QVariant() : QVariant(qy.Fields(1).AsInteger()));
    qy.Close();
    return numbers;
}

// A relay team names its runners by their start numbers: after renumbering each runner's number
// is the one that runner now has. A number that named nobody cannot name anyone later either
// and goes; the runner's name typed beside it stays.
void followRelayMembers(db::Table &tb, db::Query &qy, const QHash<int, int> &renumbered)
{
    QStringList members;
    for (int k = 1; k <= 6; ++k)
        if (tb.FindField(QStringLiteral("N%1").arg(k)))
            members << QStringLiteral("N%1").arg(k);
    if (members.isEmpty() || !tb.FindField(QStringLiteral("MStaffel")))
        return;
    struct Team {
        qint64 row;
        QVector<QVariant> numbers;
    };
    QVector<Team> teams;
    qy.Close();
    qy.setSQL(QStringLiteral("SELECT rowid AS Zeile, %1 FROM wettkampfdaten WHERE MStaffel=1")
                  .arg(members.join(u',')));
    qy.Open();
    for (qy.First(); !qy.Eof(); qy.Next()) {
        Team t{qy.Fields(0).AsLargeInt(), {}};
        bool changed = false;
        for (int k = 0; k < members.size(); ++k) {
            const db::Field &f = qy.Fields(k + 1);
            QVariant v;
            if (!f.IsNull() && f.AsInteger() > 0) {
                const auto found = renumbered.constFind(f.AsInteger());
                if (found != renumbered.cend())
                    v = *found;
            } else if (!f.IsNull()) {
                v = f.AsInteger(); // 0: no runner, as it was
            }
            changed = changed || v != (f.IsNull() ? QVariant() : QVariant(f.AsInteger()));
            t.numbers.append(v);
        }
        if (changed)
            teams.append(t);
    }
    qy.Close();
    QStringList sets;
    for (const QString &m : members)
        sets << m + QStringLiteral("=?");
    db::Statement update(
        *tb.connection(),
        QStringLiteral("UPDATE wettkampfdaten SET %1 WHERE rowid=?").arg(sets.join(u',')));
    for (const Team &t : teams) {
        for (int k = 0; k < t.numbers.size(); ++k)
            update.bind(k + 1, t.numbers.at(k));
        update.bindInt64(int(t.numbers.size()) + 1, t.row);
        update.execute();
    }
}

// Both passes of the renumbering in one run; the rows the first pass skipped.
QList<rowrules::RefusedRow> renumberInOneRun(db::Table &tb, db::Query &qy, int firstNumber)
{
    QList<rowrules::RefusedRow> skipped;
    bulkrun::BulkRun run(tb);
    try {
        // Final numbers may pass over one refused position and one kept number per row.
        const int base = TemporaryStartNumberBase(lastAssignedStartNumber(qy), firstNumber,
                                                  2 * tb.RecordCount());
        // A scratch value left from elsewhere would count as a number of this run.
        runStatement(qy, {QStringLiteral("UPDATE wettkampfdaten"), QStringLiteral("SET I1=NULL")});
        tb.Refresh();
        QVector<bool> refusedAt;
        QSet<int> kept;
        numberRowsTemporarily(tb, base, refusedAt, kept);
        skipped = run.refused();
        const QHash<int, QVariant> temporary = temporaryNumbers(qy);
        runStatement(qy,
                     {QStringLiteral("UPDATE wettkampfdaten"), QStringLiteral("SET Startnummer=I1"),
                      QStringLiteral("WHERE I1 IS NOT NULL")});
        tb.Refresh();
        // The temporary number tells each row its position, whatever order the table now shows.
        const QVector<int> numbers = finalNumbers(firstNumber, refusedAt, kept);
        for (tb.First(); !tb.Eof(); tb.Next()) {
            const int temporary = tb.FieldByName(QStringLiteral("Startnummer")).AsInteger();
            if (tb.FieldByName(QStringLiteral("I1")).IsNull() || temporary < base)
                continue; // refused in the first pass: keeps its number
            try {
                tb.Edit();
                tb.FieldByName(QStringLiteral("I1")).SetAsInteger(numbers.at(temporary - base));
                tb.Post();
            } catch (const db::Abort &) {
                CancelRowEdits(tb);
            }
        }
        // A row refused only now holds a temporary number: nothing of the run can stay.
        if (run.refused().size() > skipped.size())
            throw rowrules::RowsRefused(run.refused());
        runStatement(qy,
                     {QStringLiteral("UPDATE wettkampfdaten"), QStringLiteral("SET Startnummer=I1"),
                      QStringLiteral(", I1=NULL"), QStringLiteral("WHERE I1 IS NOT NULL")});
        // Old number to new: through the scratch number, which tells the row's position.
        QHash<int, int> renumbered;
        for (auto it = temporary.cbegin(); it != temporary.cend(); ++it)
            renumbered.insert(it.key(), it.value().isValid() ? numbers.at(it.value().toInt() - base)
                                                             : it.key());
        followRelayMembers(tb, qy, renumbered);
        qy.Close();
        run.commit();
    } catch (...) {
        // The query's statement is finished before the run rolls back.
        qy.Close();
        throw;
    }
    return skipped;
}

} // namespace

QList<rowrules::RefusedRow> RenumberStartNumbers(db::Table &tb, db::Query &qy, int firstNumber)
{
    const QList<rowrules::RefusedRow> skipped = renumberInOneRun(tb, qy, firstNumber);
    tb.Refresh();
    tb.Last();
    return skipped;
}

QString StaffelTNDaten(db::Query &qy, int aStartNr)
{
    if (aStartNr <= 0)
        return QString();
    QString result;
    qy.Close();
    qy.SQLClear();
    qy.SQLAdd(QStringLiteral("SELECT Name, Vorname, Startnummer, Jahrgang"));
    qy.SQLAdd(QStringLiteral("FROM Wettkampfdaten"));
    qy.SQLAdd(QStringLiteral("WHERE StartNummer=") + QString::number(aStartNr));
    try {
        qy.Open();
        if (!qy.Eof()) {
            result = qy.FieldByName(QStringLiteral("Name")).AsString();
            result = JoinNonEmpty(result, qy.FieldByName(QStringLiteral("Vorname")).AsString(),
                                  QStringLiteral(", "));
            const db::Field &jg = qy.FieldByName(QStringLiteral("Jahrgang"));
            // A birth year of 0 means none was given.
            if (!jg.IsNull() && jg.AsInteger() > 0)
                result = JoinNonEmpty(result, jg.AsString(), QStringLiteral(", "));
        }
    } catch (...) {
        qy.Close();
        throw;
    }
    qy.Close();
    return result;
}

} // namespace datacalc

namespace {

// The caller's wait box goes before a summary is shown, so that it does not stand over the
// summary until it is answered.
void closeWaitBox()
{
    if (Prog)
        Prog->HideWaitInfo();
}

void notice(const QString &content)
{
    PlayResourceSound(QStringLiteral("FEHLER"));
    ui::showTask(ProgramName(), QStringLiteral("Hinweis"), content, ui::Icon::Information);
}

} // namespace

void TdmData::DBCalcNew()
{
    if ((Prog && Prog->ReadOnly) || !tbDaten->Active() || !tbDaten->CanModify())
        return;
    SetDBFilter(QString());
    WaitCursor cursor;
    QElapsedTimer shown, polled;
    shown.start();
    polled.start();
    bool firstRow = true;
    try {
        datacalc::CalcAllRows(*tbDaten, [&shown, &polled, &firstRow](db::Table &t) {
            // The wait box follows the walk; repainting it for every row would cost more than
            // the row itself, so it shows the row current at most every 40 ms. The name is read
            // on its own: through the cursor it would read a whole block of rows ahead of the walk.
            if (Prog && !t.Eof() && shown.elapsed() >= 40) {
                const QVariant name =
                    t.connection()->scalar(QStringLiteral("SELECT Name FROM %1 WHERE rowid = ?")
                                               .arg(db::quoteIdent(t.TableName())),
                                           {t.currentRowId()});
                Prog->WaitInfoSetText(name.toString());
                shown.restart();
            }
            // Window messages run after the first row and then every few milliseconds: often
            // enough for the window to keep up and for Escape to stop the walk at once, while
            // running them after each of thousands of rows would cost a good part of the row.
            // A press in between waits in the event queue for the next poll.
            if (!firstRow && polled.elapsed() < 5)
                return true;
            firstRow = false;
            polled.restart();
            return !(Prog && Prog->EscapePressed());
        });
    } catch (const rowrules::RowsRefused &e) {
        DBFlushBuffers();
        closeWaitBox();
        rowrules::showRefusals(
            QStringLiteral("Die Punkte wurden nicht neu berechnet"),
            QStringLiteral("Die folgenden Teilnehmer können nicht gespeichert werden. "
                           "Die Neuberechnung wurde deshalb vollständig rückgängig gemacht; "
                           "bitte korrigieren Sie diese Teilnehmer und starten Sie sie erneut."),
            e.rows());
        db::abort();
    } catch (...) {
        DBFlushBuffers();
        throw;
    }
    DBFlushBuffers();
}

bool TdmData::UpdatePunkte()
{
    return datacalc::UpdateRowPoints(*tbDaten);
}

int TdmData::SetStartNummern(int aStartNr)
{
    WaitCursor cursor;
    SetDBFilter(QString());
    QList<rowrules::RefusedRow> skipped;
    try {
        skipped = datacalc::RenumberStartNumbers(*tbDaten, *Qy, aStartNr);
    } catch (const rowrules::RowsRefused &e) {
        DBFlushBuffers();
        closeWaitBox();
        rowrules::showRefusals(
            QStringLiteral("Die Startnummern wurden nicht neu vergeben"),
            QStringLiteral("Die folgenden Teilnehmer können nicht gespeichert werden. "
                           "Alle Startnummern bleiben deshalb, wie sie waren; "
                           "bitte korrigieren Sie diese Teilnehmer und vergeben Sie "
                           "die Startnummern erneut."),
            e.rows());
        db::abort();
    } catch (...) {
        Qy->Close();
        DBFlushBuffers();
        throw;
    }
    DBFlushBuffers();
    if (!skipped.isEmpty()) {
        closeWaitBox();
        rowrules::showRefusals(
            QStringLiteral("Nicht alle Startnummern wurden neu vergeben"),
            QStringLiteral("Die folgenden Teilnehmer können nicht gespeichert werden und "
                           "behalten ihre Startnummer; ihre Nummer in der neuen Reihenfolge "
                           "bleibt frei. Alle anderen Teilnehmer haben neue Startnummern."),
            skipped);
    }
    return tbDaten->RecordCount() - int(skipped.size());
}

QString TdmData::GetStaffelTNDaten(int aStartNr)
{
    if (aStartNr <= 0 || !tbDaten->Active())
        return QString();
    return datacalc::StaffelTNDaten(*Qy, aStartNr);
}

int TdmData::GetPunkteDisziplinen(const db::DataSet *DataSet, const QString &DisziplinenStr)
{
    return DataSet ? datacalc::GetPunkteDisziplinen(db::DataSetRow(*DataSet), DisziplinenStr) : 0;
}

QString TdmData::GetListeLeistungen(const db::DataSet *ADataSet, const QString &ATrennzeichen)
{
    return ADataSet ? datacalc::GetListeLeistungen(db::DataSetRow(*ADataSet), ATrennzeichen)
                    : QString();
}

QString TdmData::GetListeDisziplinen(const db::DataSet *ADataSet, const QString &ATrennzeichen)
{
    return ADataSet ? datacalc::GetListeDisziplinen(db::DataSetRow(*ADataSet), ATrennzeichen)
                    : QString();
}

QString TdmData::GetListeDisziplinenKZ(const db::DataSet *ADataSet, const QString &ATrennzeichen)
{
    return ADataSet ? datacalc::GetListeDisziplinenKZ(db::DataSetRow(*ADataSet), ATrennzeichen)
                    : QString();
}

QString TdmData::GetListeStaffelteilnehmer(const db::DataSet *ADataSet,
                                           const QString &ATrennzeichen)
{
    return ADataSet ? datacalc::GetListeStaffelteilnehmer(db::DataSetRow(*ADataSet), ATrennzeichen)
                    : QString();
}

void TdmData::HinweisKeinTeilnehmerMitEigenschaftenVorhanden()
{
    notice(QStringLiteral("Es sind keine Teilnehmer mit entsprechenden Eigenschaften vorhanden."));
}

void TdmData::HinweisKeinTeilnehmerMitLeistungenVorhanden()
{
    notice(QStringLiteral("Es sind keine Teilnehmer mit entsprechenden Leistungen vorhanden."));
}
