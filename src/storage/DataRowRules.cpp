#include "storage/DataRowRules.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/ui/UiServices.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <QCoreApplication>
#include <QVector>
#include <memory>

namespace rowrules {

namespace {

// Where the columns the rules touch sit in the cursor's field list. Looked up once per layout:
// a repaired table may carry further columns, so the lookup is redone when the count changes.
struct RuleFields {
    int fieldCount = -1;
    int wettkampfdatum = -1, geschlecht = -1, jahrgang = -1, wettkampfklasse = -1,
        wettkampfklasseM = -1, mStaffel = -1, alter = -1, altersgruppe = -1, sumPunkte = -1,
        tArt = -1, vorname = -1;
    QVector<int> results; // the value columns of the disciplines
    QVector<int> falseOnNew;

    void resolve(const db::Table &tb)
    {
        if (tb.FieldCount() == fieldCount)
            return;
        auto idx = [&tb](const char *name) { return tb.FieldByName(QLatin1String(name)).Index(); };
        wettkampfdatum = idx("Wettkampfdatum");
        geschlecht = idx("Geschlecht");
        jahrgang = idx("Jahrgang");
        wettkampfklasse = idx("Wettkampfklasse");
        wettkampfklasseM = idx("WettkampfklasseM");
        mStaffel = idx("MStaffel");
        alter = idx("Alter");
        altersgruppe = idx("Altersgruppe");
        sumPunkte = idx("SUMPunkte");
        tArt = idx("TArt");
        vorname = idx("Vorname");
        falseOnNew.clear();
        for (const char *name : {"MStaffel", "MFertig", "MDruck", "MBezahlt", "MAbwesend",
                                 "MOhneWertung", "WG1", "WG2", "WG3", "WG4", "WG5"})
            falseOnNew.append(idx(name));
        results.clear();
        for (int i = 0; i < tb.FieldCount(); ++i) {
            const db::Field &f = tb.Fields(i);
            if (!f.Calculated()
                && !DisciplineCodeOf(f.FieldName(), DisciplineField::Value).isEmpty())
                results.append(i);
        }
        fieldCount = tb.FieldCount();
    }
};

void newRecordWith(db::Table &tb, RuleFields &rf)
{
    rf.resolve(tb);
    for (int i : rf.falseOnNew)
        tb.Fields(i).SetAsBoolean(false);
    tb.Fields(rf.geschlecht).SetAsString(QStringLiteral("M"));
    tb.Fields(rf.wettkampfklasse).SetAsString(automatischMarker());
}

void beforePostWith(db::Table &tb, const CompetitionFacts &facts, RuleFields &rf)
{
    rf.resolve(tb);
    tb.Fields(rf.wettkampfdatum).SetAsDateTime(facts.wettkampfdatum);

    RowInput in;
    in.geschlecht = tb.Fields(rf.geschlecht).AsString();
    in.jahrgang = tb.Fields(rf.jahrgang).AsInteger();
    in.wettkampfklasse = tb.Fields(rf.wettkampfklasse).AsString();
    in.wettkampfklasseM = tb.Fields(rf.wettkampfklasseM).AsString();
    in.mStaffel = tb.Fields(rf.mStaffel).AsBoolean();
    const RowDerived d = deriveRow(in, facts);
    // A birth year after the competition year would only meet the age column's range check,
    // whose text ("-6 ist kein gültiger Wert für das Feld 'Alter'") names neither year. The row
    // is refused here like one the engine refuses; the save-error handler in force reports it
    // (a bulk job's sink names the participant and the field the error carries).
    if (d.alter < 0)
        throw db::Error::inField(QStringLiteral("Jahrgang"),
                                 QStringLiteral("Der Jahrgang %1 liegt nach dem Wettkampfjahr %2.\n"
                                                "Bitte korrigieren Sie das Feld 'Jahrgang'.")
                                     .arg(in.jahrgang)
                                     .arg(facts.wettkampfjahr));

    tb.Fields(rf.alter).SetAsInteger(d.alter);
    tb.Fields(rf.altersgruppe).SetAsString(d.altersgruppe);
    if (d.wettkampfklasse != in.wettkampfklasse)
        tb.Fields(rf.wettkampfklasse).SetAsString(d.wettkampfklasse);
    if (d.wettkampfklasseM != in.wettkampfklasseM)
        tb.Fields(rf.wettkampfklasseM).SetAsString(d.wettkampfklasseM);

    db::Field &sum = tb.Fields(rf.sumPunkte);
    if (!sum.IsNull() && sum.AsInteger() == 0)
        sum.Clear();

    for (int i : rf.results) {
        db::Field &f = tb.Fields(i);
        if (!f.IsNull() && !(f.AsFloat() > 0))
            f.Clear();
    }

    tb.Fields(rf.tArt).SetAsInteger(d.tArt);
    if (d.setStaffelVorname)
        tb.Fields(rf.vorname).SetAsString(staffelVorname());
}

int askRetry(const QString &text)
{
    ui::TaskDialogSpec dialogRequest;
    dialogRequest.title = ProgramName();
    dialogRequest.content = text;
    dialogRequest.icon = ui::Icon::Warning;
    dialogRequest.commonButtons = ui::ButtonYes | ui::ButtonNo;
    dialogRequest.customButtons.clear();
    return ui::Ui().taskDialog(dialogRequest);
}

void showError(const QString &text)
{
    ui::Ui().beep();
    ui::showTask(ProgramName(), QString(), text, ui::Icon::Error);
}

} // namespace

bool lockRetry(int engineCode)
{
    if (engineCode == db::RecordLocked)
        return askRetry(QStringLiteral("Datenbankfehler:\nDer Datensatz ist zur Zeit gesperrt. "
                                       "Möchten Sie es erneut versuchen."))
               == ui::ResultYes;
    return askRetry(QStringLiteral("Datenbankfehler:\nDie Tabelle ist zur Zeit gesperrt. "
                                   "Möchten Sie es erneut versuchen."))
           == ui::ResultYes;
}

namespace {

// Another user saved the row since it was read: it is shown as they saved it.
void rowChanged(db::Table &tb)
{
    ui::showTask(ProgramName(), QString(),
                 QStringLiteral("Der Datensatz wurde von einem anderen Benutzer geändert. "
                                "Die Daten werden jetzt aktualisiert."),
                 ui::Icon::Warning);
    tb.Cancel();
    tb.Refresh();
}

} // namespace

CompetitionFacts factsFromCompetition()
{
    CompetitionFacts f;
    if (Competition) {
        f.wettkampfdatum = Competition->Wettkampfdatum;
        f.wettkampfjahr = Competition->Wettkampfjahr;
        f.zuordnungWK = Competition->ZuordnungWK;
        f.akUnter8 = Competition->AKUnter8;
    }
    return f;
}

void newRecordRule(db::Table &tb)
{
    RuleFields rf;
    newRecordWith(tb, rf);
}

void beforePostRule(db::Table &tb, const CompetitionFacts &facts)
{
    RuleFields rf;
    beforePostWith(tb, facts, rf);
}

void beforeDeleteRule(db::Table &tb)
{
    // Deleting in an empty data set is nothing to report.
    if (tb.IsEmpty())
        db::abort();
}

void beforeCloseRule(db::Table &tb)
{
    if (tb.GetState() == db::DataSet::EditState || tb.GetState() == db::DataSet::InsertState) {
        if (!tb.Modified()) {
            // A row opened but not touched holds nothing of the user's; saving it would only
            // add an empty row or fail on the missing name.
            tb.Cancel();
        } else {
            try {
                tb.Post();
            } catch (const db::Abort &) {
                // The save-error rule has shown why; at closing there is no form left to correct
                // the row in, and a table that cannot close would keep the database open.
                tb.Cancel();
            } catch (const db::Error &e) {
                showError(e.message());
                tb.Cancel();
            }
        }
    }
    tb.FlushBuffers();
}

QString postErrorText(const db::Error &e)
{
    if (e.engineCode() == db::KeyViolation)
        return QStringLiteral("Datenbankfehler: Doppelter Eintrag im Feld \"Startnummer\"!\n"
                              "Ein Datensatz mit diesem Eintrag ist bereits vorhanden.\n"
                              "Bitte ändern Sie die Daten und speichern Sie erneut.");
    return e.message();
}

void postErrorRule(db::Table &tb, const db::Error &e, db::DataAction &action)
{
    action = db::DataAction::Abort;
    // Our engine takes its locks when the row is written, not when editing starts, so a lock
    // held by another program shows up here; it gets the same question with retry.
    if (e.engineCode() == db::RecordLocked || e.engineCode() == db::TableLocked) {
        if (lockRetry(e.engineCode()))
            action = db::DataAction::Retry;
        return;
    }
    // Saving now would overwrite what the other user saved: the edit is dropped and the row
    // shown as it is stored.
    if (e.engineCode() == db::RecordChanged) {
        rowChanged(tb);
        return;
    }
    showError(postErrorText(e));
}

void editErrorRule(db::Table &tb, const db::Error &e, db::DataAction &action)
{
    // A write-protected data set is refused before any lock is tried; the caller reports it
    // (the entry forms check the read-only flag first).
    if (e.engineCode() == db::ReadOnlyData) {
        action = db::DataAction::Fail;
        return;
    }
    action = db::DataAction::Abort;
    switch (e.engineCode()) {
    case db::RecordLocked:
    case db::TableLocked:
        if (lockRetry(e.engineCode()))
            action = db::DataAction::Retry;
        return;
    case db::RecordChanged: {
        rowChanged(tb);
        // A row deleted by the other user is gone after the re-read; nothing left to retry.
        action = tb.IsEmpty() ? db::DataAction::Abort : db::DataAction::Retry;
        return;
    }
    default: showError(e.message()); return;
    }
}

void attachRowRules(db::Table &tb, FactsProvider facts)
{
    auto fields = std::make_shared<RuleFields>();
    tb.OnNewRecord = [fields](db::Table &t) { newRecordWith(t, *fields); };
    tb.BeforePost = [facts, fields](db::Table &t) {
        for (;;) {
            try {
                beforePostWith(t, facts ? facts() : CompetitionFacts{}, *fields);
                return;
            } catch (const db::Error &e) {
                db::DataAction action = db::DataAction::Fail;
                if (t.OnPostError)
                    t.OnPostError(t, e, action);
                if (action == db::DataAction::Retry)
                    continue;
                if (action == db::DataAction::Abort)
                    db::abort();
                throw;
            }
        }
    };
    tb.BeforeDelete = beforeDeleteRule;
    tb.BeforeClose = beforeCloseRule;
    tb.OnPostError = postErrorRule;
    tb.OnEditError = editErrorRule;
    tb.OnDeleteError = editErrorRule;
}

// ---------------------------------------------------------------------------------------------
// Refused rows of bulk jobs

namespace {

QString textOf(const db::Table &tb, const char *column)
{
    const db::Field *f = tb.FindField(QLatin1String(column));
    return f ? f->AsString() : QString();
}

} // namespace

bool faultOfTheRow(const db::Error &e)
{
    // A full disk, a failing device or a damaged file ends the whole job: a retry of the same
    // rows must start from where the job began.
    if (db::isFileFault(e))
        return false;
    switch (e.engineCode()) {
    case db::RecordLocked:
    case db::TableLocked:
    case db::RecordChanged:
    case db::ReadOnlyData: return false;
    default: return true;
    }
}

RefusedRow refusedRowOf(const db::Table &tb, const db::Error &e)
{
    RefusedRow r;
    if (const db::Field *nr = tb.FindField(QStringLiteral("Startnummer")); nr && !nr->IsNull())
        r.startnummer = nr->AsInteger();
    r.name = textOf(tb, "Name");
    const QString vorname = textOf(tb, "Vorname");
    if (!vorname.isEmpty())
        r.name += QStringLiteral(", ") + vorname;
    r.field = refusedField(e);
    r.message = postErrorText(e);
    return r;
}

RefusalSink::RefusalSink(db::Table &tb)
    : m_tb(tb), m_onPostError(tb.OnPostError), m_onEditError(tb.OnEditError),
      m_onDeleteError(tb.OnDeleteError)
{
    auto record = [this](db::Table &t, const db::Error &e, db::DataAction &action) {
        if (!faultOfTheRow(e)) {
            action = db::DataAction::Fail;
            return;
        }
        m_rows.append(refusedRowOf(t, e));
        action = db::DataAction::Abort;
    };
    tb.OnPostError = record;
    tb.OnEditError = record;
    tb.OnDeleteError = record;
}

RefusalSink::~RefusalSink()
{
    m_tb.OnPostError = m_onPostError;
    m_tb.OnEditError = m_onEditError;
    m_tb.OnDeleteError = m_onDeleteError;
}

RowsRefused::RowsRefused(QList<RefusedRow> rows)
    : platform::Error(
        rows.size() == 1
            ? QStringLiteral("1 Datensatz wurde nicht gespeichert.")
            : QStringLiteral("%1 Datensätze wurden nicht gespeichert.").arg(rows.size())),
      m_rows(std::move(rows))
{}

QString refusedField(const db::Error &e)
{
    if (e.engineCode() == db::KeyViolation)
        return QStringLiteral("Startnummer");
    return e.field();
}

QString refusalLines(const QList<RefusedRow> &rows, int limit)
{
    QStringList lines;
    for (const RefusedRow &r : rows) {
        if (lines.size() == limit)
            break;
        QString who =
            r.startnummer > 0 ? QStringLiteral("Startnummer %1").arg(r.startnummer) : QString();
        if (!r.name.isEmpty())
            who += (who.isEmpty() ? QString() : QStringLiteral(" – ")) + r.name;
        QString reason = r.message;
        reason.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!r.field.isEmpty() && !reason.contains(r.field))
            reason = QStringLiteral("Feld \"%1\": ").arg(r.field) + reason;
        lines.append(QStringLiteral("<b>") + who.toHtmlEscaped() + QStringLiteral("</b>: ")
                     + reason.toHtmlEscaped());
    }
    if (rows.size() > lines.size()) {
        const int more = int(rows.size() - lines.size());
        lines.append(more == 1 ? QStringLiteral("… und 1 weiterer Datensatz")
                               : QStringLiteral("… und %1 weitere Datensätze").arg(more));
    }
    return lines.join(QStringLiteral("<br>"));
}

void showRefusals(const QString &instruction, const QString &lead, const QList<RefusedRow> &rows)
{
    ui::Ui().beep();
    ui::showTask(ProgramName(), instruction, lead + QStringLiteral("<br><br>") + refusalLines(rows),
                 ui::Icon::Error);
}

QSet<QString> numericColumnsOf(db::Connection &c, const QString &table)
{
    QSet<QString> out;
    for (const db::FieldDef &d : c.columns(table)) {
        switch (d.type) {
        case db::FieldType::Integer:
        case db::FieldType::LargeInt:
        case db::FieldType::Word:
        case db::FieldType::Smallint:
        case db::FieldType::Float:
        case db::FieldType::Date:
        case db::FieldType::Time:
        case db::FieldType::DateTime:
        case db::FieldType::AutoInc: out.insert(d.name.toUpper()); break;
        default: break;
        }
    }
    return out;
}

void applyFilter(db::Table &tb, const QString &expression)
{
    if (!tb.Active())
        return;
    const db::ControlsOff quiet(tb);
    const bool wasFiltered = tb.Filtered();
    const bool filtered = !expression.trimmed().isEmpty();
    tb.SetFiltered(false);
    QString prepared = expression;
    if (filtered && tb.connection())
        prepared =
            filterWithEmptyAsZero(expression, numericColumnsOf(*tb.connection(), tb.TableName()));
    tb.SetFilter(prepared);
    if (filtered)
        tb.SetFiltered(true);
    tb.First();
    // Switching the filter on or off has just read the rows anew; reading a hundred thousand
    // of them a second time would double the wait for nothing.
    if (!wasFiltered && !filtered)
        tb.Refresh();
}

void fillDistinctList(db::Query &qy, const QString &column, QStringList &list)
{
    list.clear();
    qy.Close();
    qy.setSQL(sqlDistinctValues(column));
    const bool years = column == QLatin1String("Jahrgang");
    try {
        qy.Open();
        for (qy.First(); !qy.Eof(); qy.Next()) {
            const db::Field &f = qy.Fields(0);
            if (years) {
                if (f.AsInteger() > 0)
                    list.append(QString::number(f.AsInteger()));
            } else {
                const QString v = f.AsString();
                if (!v.isEmpty())
                    list.append(v);
            }
        }
    } catch (...) {
        qy.Close();
        throw;
    }
    qy.Close();
}

int runCount(db::Query &qy, const QString &sql)
{
    qy.Close();
    qy.setSQL(sql);
    int n = 0;
    try {
        qy.Open();
        if (!qy.IsEmpty()) {
            qy.First();
            n = qy.FieldByName(QStringLiteral("Anzahl")).AsInteger();
        }
    } catch (...) {
        qy.Close();
        throw;
    }
    qy.Close();
    return n;
}

void runStatement(db::Query &qy, const QStringList &lines,
                  const std::function<void(db::Query &)> &bind)
{
    qy.Close();
    qy.SQLClear();
    qy.ClearParams();
    for (const QString &line : lines)
        qy.SQLAdd(line);
    if (bind)
        bind(qy);
    struct Close {
        db::Query &q;
        ~Close() { q.Close(); }
    } close{qy};
    qy.ExecSQL();
}

} // namespace rowrules

// ---------------------------------------------------------------------------------------------
// The data module's operations built on the rules above.

void TdmData::SetDBFilter(const QString &expression)
{
    FDBFilter = expression;
    rowrules::applyFilter(*tbDaten, expression);
}

namespace {

void fillGlobalList(db::Query &qy, const QString &column, QStringList *list)
{
    QStringList values;
    rowrules::fillDistinctList(qy, column, values);
    if (list)
        *list = values;
}

} // namespace

void TdmData::SetVereine()
{
    fillGlobalList(*Qy, QStringLiteral("Verein"), ClubList);
}

void TdmData::SetRiegen()
{
    fillGlobalList(*Qy, QStringLiteral("Riege"), SquadList);
}

void TdmData::SetWettkampfklassen()
{
    fillGlobalList(*Qy, QStringLiteral("Wettkampfklasse"), ClassList);
}

void TdmData::SetAltersgruppen()
{
    fillGlobalList(*Qy, QStringLiteral("Altersgruppe"), AgeGroupList);
}

void TdmData::SetJahrgangstufen()
{
    fillGlobalList(*Qy, QStringLiteral("Jahrgang"), BirthYearList);
}

int TdmData::GetTeilnehmerzahlAlter(const QString &aGeschlecht, int aAlterVon, int aAlterBis)
{
    return rowrules::runCount(*Qy,
                              rowrules::sqlTeilnehmerzahlAlter(aGeschlecht, aAlterVon, aAlterBis));
}

int TdmData::GetAnzahlStaffeln()
{
    return rowrules::runCount(*Qy, rowrules::sqlAnzahlStaffeln());
}

int TdmData::GetTeilnehmerzahlWK(const QString &aWettkampfklasse)
{
    return rowrules::runCount(*Qy, rowrules::sqlTeilnehmerzahlWK(aWettkampfklasse));
}

int TdmData::GetTeilnehmerzahlAG(const QString &aAltersgruppe)
{
    return rowrules::runCount(*Qy, rowrules::sqlTeilnehmerzahlAG(aAltersgruppe));
}

int TdmData::GetTeilnehmerzahlDisziplin(const QString &aDisziplin)
{
    return rowrules::runCount(*Qy, rowrules::sqlTeilnehmerzahlDisziplin(aDisziplin));
}
