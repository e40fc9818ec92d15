/*
 * Evaluates the multi-event badge for every scored participant into a temporary memory table and
 * prints the result. SelectDLVMehrkampfabzeichen reads the participants once. For each of five
 * event counts it rates every participant against BadgeTable and inserts one row, all inside one
 * transaction, then reopens qy on the rows that reached a badge. PrintDLVMehrkampfabzeichen runs
 * this under a wait box, handles errors and an empty result, and shows qy in the report window
 * with the built-in template while the returned table is still held.
 */
#include "reports/PrintDLVMehrkampfabzeichen.h"

#include "competition/vlDLVMKAbzeichen.h"
#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/PreviewFR.h"
#include "reports/PrintMemoryTable.h"
#include "reports/PrintState.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>

#include <optional>

namespace {

// The twelve placeholders of the insert follow this column order.
const QString Columns = QStringLiteral(
    "Startnummer INTEGER, NameVorname VARCHAR(80), Verein VARCHAR(80), Geschlecht VARCHAR(1), "
    "Jahrgang INTEGER, Altersgruppe VARCHAR(4), Wettkampfklasse VARCHAR(20), MStaffel BOOLEAN, "
    "PSUM INTEGER, PDiff INTEGER, WK INTEGER, Abzeichen INTEGER");

// The participant columns copied into every row, in the order of the table above.
const char *const Copied[] = {"Startnummer", "NameVorname",  "Verein",          "Geschlecht",
                              "Jahrgang",    "Altersgruppe", "Wettkampfklasse", "MStaffel"};

// The participants the evaluation reads: those neither absent nor without scoring, with the
// copied columns, sex and age, and every discipline's points.
QString participantSelect()
{
    // "Alter" is quoted because ALTER is an SQL keyword. It is read only for the badge-table
    // lookup and is not copied into the table.
    QString sql = QStringLiteral("SELECT Startnummer, %1 AS NameVorname, Verein, Geschlecht, "
                                 "Jahrgang, Altersgruppe, Wettkampfklasse, MStaffel, \"Alter\"")
                      .arg(TPrintMemoryTable::NameVorname);
    // Bare names: SQLite would read a double-quoted name it does not find as a text.
    for (const QString &code : WettkampfdatenDisciplineCodes())
        sql += QStringLiteral(", ") + DisciplineColumn(code, DisciplineField::Points)
               + QStringLiteral(", ") + DisciplineColumn(code, DisciplineField::Value)
               + QStringLiteral(", ") + DisciplineColumn(code, DisciplineField::Status);
    // Ordering by Startnummer fixes the insert order, which the final sort keeps for rows that are
    // otherwise equal.
    return sql
           + QStringLiteral(" FROM wettkampfdaten WHERE IFNULL(MAbwesend,0)=0 "
                            "AND IFNULL(MOhneWertung,0)=0 ORDER BY Startnummer");
}

// PSUM stays -1 when no badge-table row matches; Abzeichen 0 means no badge.
struct Evaluation {
    int PSUM = -1;
    int PDiff = 0;
    int Abzeichen = 0;
};

// True when the discipline was done: a value above 0 that no status such as "n.a." or "disq."
// takes away.
bool done(const db::Query &participant, const QString &code)
{
    // A missing column counts as not done, and a missing status column does not strike the value.
    const db::Field *value = participant.FindField(DisciplineColumn(code, DisciplineField::Value));
    const db::Field *status =
        participant.FindField(DisciplineColumn(code, DisciplineField::Status));
    return value && !value->IsNull() && value->AsFloat() > 0
           && (!status || status->AsInteger() < 2);
}

// The badge asks for every event of its set: each item of the list done, one of an item's
// alternatives ("Weit/Hoch") being enough.
bool completeSet(const db::Query &participant, const QString &disziplinen)
{
    // For example, "100m,Weit/Hoch" needs 100m and at least one of Weit or Hoch. Once one
    // alternative is done the rest are not checked. An empty list counts as complete.
    for (const QString &item : disziplinen.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool any = false;
        for (const QString &code : item.split(QLatin1Char('/'), Qt::SkipEmptyParts))
            any = any || done(participant, code.trimmed());
        if (!any)
            return false;
    }
    return true;
}

// Worked case: gold 3000, silver 2500, bronze 2000, a complete set and PSUM 2600 give PDiff -400
// and Abzeichen 2. Without a matching row, PSUM -1 falls below the zero limits, giving Abzeichen 0
// and PDiff -1.
Evaluation evaluate(const db::Query &participant, int wk)
{
    const QString sex = participant.FieldByName(QStringLiteral("Geschlecht")).AsString();
    const int age = participant.FieldByName(QStringLiteral("Alter")).AsInteger();
    // A missing BadgeTable is handled the same way as no matching row.
    const int nr = BadgeTable ? BadgeTable->GetNr(sex, age, wk) : -1;
    int bronze = 0, silver = 0, gold = 0;
    bool complete = true;
    Evaluation e;
    if (nr >= 0) {
        const TVLDLVMKA &row = BadgeTable->Items(nr);
        e.PSUM = dmData->GetPunkteDisziplinen(&participant, row.Disziplinen);
        complete = completeSet(participant, row.Disziplinen);
        bronze = row.PB;
        silver = row.PS;
        gold = row.PG;
    }
    e.PDiff = e.PSUM - gold;
    // The limits are tested from gold down and the first one reached wins; an incomplete set gets
    // nothing whatever the points.
    e.Abzeichen = !complete          ? 0
                  : e.PSUM >= gold   ? 1
                  : e.PSUM >= silver ? 2
                  : e.PSUM >= bronze ? 3
                                     : 0;
    return e;
}

} // namespace

std::unique_ptr<TPrintMemoryTable> SelectDLVMehrkampfabzeichen(
    db::Query &qy, const std::function<void(const QString &)> &pass)
{
    // The memory table is created on qy's own connection; qy is reopened on it at the end.
    db::Connection &connection = *qy.connection();
    qy.Close();
    auto table = std::make_unique<TPrintMemoryTable>(connection, Columns);

    db::Query participants(&connection);
    participants.setSQL(participantSelect());
    participants.Open();
    // Column positions are looked up once by name, so each row binds by position.
    std::vector<int> copied;
    for (const char *column : Copied)
        copied.push_back(participants.FieldByName(QString::fromLatin1(column)).Index());
    {
        // A single transaction covers all five passes; an exception leaves before commit.
        db::Transaction transaction(connection);
        db::Statement insert(
            connection,
            QStringLiteral("INSERT INTO %1 (Startnummer, NameVorname, Verein, Geschlecht, "
                           "Jahrgang, Altersgruppe, Wettkampfklasse, MStaffel, PSUM, PDiff, WK, "
                           "Abzeichen) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(TPrintMemoryTable::Name));
        // Every participant gets five rows, one per number of events.
        for (const int wk : {3, 4, 5, 7, 10}) {
            if (pass)
                pass(QStringLiteral("Berechnung %1-Kampf").arg(wk));
            for (participants.First(); !participants.Eof(); participants.Next()) {
                const Evaluation e = evaluate(participants, wk);
                // Parameters 1 to 8 take the copied columns and 9 to 12 the evaluation.
                int p = 1;
                for (const int i : copied)
                    insert.bind(p++, participants.fieldValue(i));
                insert.bind(p++, e.PSUM);
                insert.bind(p++, e.PDiff);
                insert.bind(p++, wk);
                insert.bind(p++, e.Abzeichen);
                insert.execute();
            }
        }
        transaction.commit();
    }

    qy.SQLClear();
    qy.SQLAdd(QStringLiteral("SELECT * FROM ") + TPrintMemoryTable::Name
              + QStringLiteral(" WHERE (Abzeichen>0)"));
    // Rows equal in all of that keep the participants' order.
    qy.SQLAdd(QStringLiteral("ORDER BY Abzeichen,WK DESC,Geschlecht,PDiff DESC,Startnummer"));
    // Ascending Abzeichen puts gold (1) first.
    qy.Open();
    return table;
}

void PrintDLVMehrkampfabzeichen()
{
    PrintState.LastTemplateGroup = QStringLiteral("Ergebnislisten");
    db::Query &qy = *dmData->Qy;
    // Closes both queries on every way out of the function, including the early returns.
    struct CloseQueries {
        db::Query &qy;
        ~CloseQueries()
        {
            dmData->QYPrint->Close();
            qy.Close();
        }
    } closeQueries{qy};
    std::unique_ptr<TPrintMemoryTable> table;
    {
        // Held in an optional so the wait box can close before a message appears.
        std::optional<WaitBox> wait(std::in_place, QStringLiteral("Berechnung läuft"));
        try {
            table = SelectDLVMehrkampfabzeichen(qy, [](const QString &text) {
                if (Prog)
                    Prog->WaitInfoSetText(text);
            });
        } catch (const std::exception &e) {
            // An empty list would pass for a competition in which nobody reached a badge.
            wait.reset();
            ui::showError(QStringLiteral("Fehler bei Auswahl der Druckdaten"), e);
            return;
        }
        // An empty result means nobody reached any badge.
        if (qy.IsEmpty()) {
            wait.reset();
            dmData->HinweisKeinTeilnehmerMitLeistungenVorhanden();
            return;
        }
    }
    PrintState.PrintTitle.clear();
    PrintState.PrintFilter.clear();
    widgets::runModal(frmPreviewFR, QApplication::activeWindow(), [&](TfrmPreviewFR &w) {
        // The empty file name makes the built-in template the source, and qy supplies both the
        // report's rows and the row its variables read.
        w.execute(QStringLiteral("Formular "), QString(), DLVMehrkampfabzeichenTemplate, &qy);
    });
}
