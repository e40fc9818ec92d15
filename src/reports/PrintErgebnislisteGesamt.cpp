#include "reports/PrintErgebnislisteGesamt.h"

#include "competition/vlWettkampf.h"
#include "frame/VLUtils.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/PrintMemoryTable.h"
#include "reports/PrintState.h"
#include "reports/QRErgebnislisten.h"
#include "reports/SharedPlaces.h"
#include "reports/fPrintErgebnisliste.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>

#include <optional>
#include <QComboBox>
#include <QLabel>

namespace {

const QString Alle = QStringLiteral("<alle>");

const QString Columns = QStringLiteral(
    "Startnummer INTEGER, NameVorname VARCHAR(80), Verein VARCHAR(80), Jahrgang INTEGER, "
    "Altersgruppe VARCHAR(4), Wettkampfklasse VARCHAR(20), Disziplin VARCHAR(10), "
    "DisziplinStatus INTEGER, MStaffel BOOLEAN, N1 INTEGER, N2 INTEGER, N3 INTEGER, N4 INTEGER, "
    "N1Name VARCHAR(80), N2Name VARCHAR(80), N3Name VARCHAR(80), N4Name VARCHAR(80), "
    "Einheit VARCHAR(6), M VARCHAR(1), W VARCHAR(1), Versuche INTEGER, LeistungL FLOAT, "
    "LeistungT TIME, MWG BOOLEAN");

// Discipline columns stand bare in the statements: SQLite reads a double-quoted name it does not
// find as a text, so a table lacking a column would list its name instead of failing.

// The rows of one discipline: every participant entered for it, neither absent nor without
// scoring. The value columns follow the catalogue's measure kind: a time, a length, or nothing
// for any other kind.
QString insertDiscipline(const QString &code, const QString &messart, int wertungsgruppe)
{
    const DisciplineColumns c(code);
    // Only a value above 0 without a striking status is a result; any other row is listed as
    // one without a value: behind the results, with a value of 0, so that a value the status
    // struck out never decides an order or a place.
    const QString ranked = RankingValueSql(code);
    const QString w = QStringLiteral("IFNULL(%1,0)").arg(ranked);
    const bool time = messart == QLatin1String("T");
    const bool length = messart == QLatin1String("L");
    const QString valued =
        time || length
            ? QStringLiteral("CASE WHEN %1 IS NOT NULL THEN 'A' ELSE 'B' END").arg(ranked)
            : QStringLiteral("NULL");
    return QStringLiteral(
               "INSERT INTO %1 (Startnummer, NameVorname, Verein, Jahrgang, Altersgruppe, "
               "Wettkampfklasse, Disziplin, DisziplinStatus, MStaffel, N1, N2, N3, N4, N1Name, "
               "N2Name, N3Name, N4Name, Einheit, M, W, Versuche, LeistungL, LeistungT, MWG) "
               "SELECT Startnummer, %10, Verein, Jahrgang, Altersgruppe, Wettkampfklasse, "
               ":Disziplin, %2, MStaffel, N1, N2, N3, N4, N1Name, N2Name, N3Name, N4Name, "
               ":Einheit, %3, %4, %5, %6, %7, %8 "
               "FROM wettkampfdaten WHERE IFNULL(%9,0)<>0 AND IFNULL(MAbwesend,0)=0 "
               "AND IFNULL(MOhneWertung,0)=0")
        .arg(TPrintMemoryTable::Name, c.status,
             time     ? QStringLiteral("'T'")
             : length ? QStringLiteral("'L'")
                      : QStringLiteral("NULL"),
             valued, c.attempts, length ? w : QStringLiteral("NULL"),
             time ? w : QStringLiteral("NULL"),
             wertungsgruppe > 0 ? QStringLiteral("WG%1").arg(wertungsgruppe)
                                : QStringLiteral("NULL"),
             c.selected, TPrintMemoryTable::NameVorname);
}

// The disciplines that give the list any row: one pass over the participants instead of one per
// discipline of the table, most of which nobody is entered for.
QStringList enteredDisciplines(db::Connection &connection)
{
    const QStringList &codes = WettkampfdatenDisciplineCodes();
    QStringList flags;
    for (const QString &code : codes)
        flags << QStringLiteral("MAX(IFNULL(%1,0)<>0)")
                     .arg(DisciplineColumn(code, DisciplineField::Selected));
    db::Query query(&connection);
    query.setSQL(QStringLiteral("SELECT ") + flags.join(QLatin1Char(','))
                 + QStringLiteral(" FROM wettkampfdaten WHERE IFNULL(MAbwesend,0)=0 "
                                  "AND IFNULL(MOhneWertung,0)=0"));
    query.Open();
    QStringList entered;
    for (int i = 0; i < codes.size(); ++i)
        if (!query.IsEmpty() && query.Fields(i).AsInteger() != 0)
            entered << codes[i];
    query.Close();
    return entered;
}

// "[" + part + "]" after the text, one blank between.
QString addFilterPart(const QString &text, const QString &part)
{
    return JoinNonEmpty(text, QLatin1Char('[') + part + QLatin1Char(']'), QStringLiteral(" "));
}

QString scoringGroupName(int n)
{
    if (!Competition)
        return QString();
    switch (n) {
    case 1: return Competition->WG1;
    case 2: return Competition->WG2;
    case 3: return Competition->WG3;
    case 4: return Competition->WG4;
    case 5: return Competition->WG5;
    default: return QString();
    }
}

} // namespace

std::unique_ptr<TPrintMemoryTable> SelectErgebnislisteGesamt(db::Query &qy,
                                                             const TErgebnislisteGesamtAuswahl &a)
{
    db::Connection &connection = *qy.connection();
    qy.Close();
    auto table = std::make_unique<TPrintMemoryTable>(connection, Columns);
    {
        db::Transaction transaction(connection);
        for (const QString &code : enteredDisciplines(connection)) {
            const QString messart =
                DisciplineCatalog ? DisciplineCatalog->GetMessart(code) : QString();
            db::Query insert(&connection);
            insert.setSQL(insertDiscipline(code, messart, a.Wertungsgruppe));
            insert.ParamByName(QStringLiteral("Disziplin")).SetAsString(code);
            insert.ParamByName(QStringLiteral("Einheit"))
                .SetAsString(DisciplineCatalog ? DisciplineCatalog->GetEinheit(code) : QString());
            insert.ExecSQL();
        }
        transaction.commit();
    }
    qy.SQLClear();
    qy.SQLAdd(QStringLiteral("SELECT * FROM ") + TPrintMemoryTable::Name
              + QStringLiteral(" WHERE Startnummer IS Not Null"));
    if (a.Wertungsgruppe > 0)
        qy.SQLAdd(QStringLiteral("AND (MWG=1)"));
    if (a.Wettkampfklasse != Alle)
        qy.SQLAdd(QStringLiteral("AND (Wettkampfklasse=:Wettkampfklasse)"));
    // Rows equal in all of that keep the participants' order.
    qy.SQLAdd(QStringLiteral("ORDER BY Wettkampfklasse COLLATE DE,Disziplin COLLATE DE,W,"
                             "LeistungT,LeistungL DESC,Versuche,Startnummer"));
    if (a.Wettkampfklasse != Alle)
        qy.ParamByName(QStringLiteral("Wettkampfklasse")).SetAsString(a.Wettkampfklasse);
    qy.Open();
    return table;
}

void SetupErgebnislisteGesamt(TfrmQRErgebnislisteGesamt &list, const TErgebnislisteGesamtAuswahl &a)
{
    list.PlatzMax = a.PlatzMax;
    list.SetCompetitionTitles();
    list.QRFilter = true;
    QString filter;
    if (a.Wertungsgruppe >= 1 && a.Wertungsgruppe <= 5)
        filter = addFilterPart(filter, scoringGroupName(a.Wertungsgruppe));
    if (a.Wettkampfklasse != Alle)
        filter = addFilterPart(filter, a.Wettkampfklasse);
    if (a.PlatzMax > 0)
        filter = addFilterPart(filter, QStringLiteral("Platz 1 bis %1").arg(a.PlatzMax));
    list.lbFilter = filter;
}

void PrintErgebnislisteGesamt()
{
    PrintState.LastTemplateGroup = QStringLiteral("Ergebnislisten");
    QWidget *parent = QApplication::activeWindow();
    TErgebnislisteGesamtAuswahl a;
    const bool chosen = widgets::runModal(
        frmPrintErgebnislisteGesamt, parent, [&](TfrmPrintErgebnislisteGesamt &d) {
            d.lbFormular->setText(QStringLiteral("Ergebnisliste"));
            if (!d.execute())
                return false;
            a.Wertungsgruppe = d.ScoringGroup();
            a.Wettkampfklasse = d.cbWettkampfklasse->currentText();
            a.PlatzMax = d.PlaceLimit();
            return true;
        });
    if (!chosen)
        return;

    db::Query &qy = *dmData->Qy;
    struct CloseQuery {
        db::Query &qy;
        ~CloseQuery() { qy.Close(); }
    } closeQuery{qy};
    std::unique_ptr<TPrintMemoryTable> table;
    {
        std::optional<WaitBox> wait(std::in_place, QStringLiteral("Ergebnisliste wird berechnet"));
        try {
            table = SelectErgebnislisteGesamt(qy, a);
        } catch (const std::exception &e) {
            // An empty list would pass for a competition without results.
            wait.reset();
            ui::showError(QStringLiteral("Fehler bei Auswahl der Druckdaten"), e);
            return;
        }
        if (qy.IsEmpty()) {
            wait.reset();
            dmData->HinweisKeinTeilnehmerMitLeistungenVorhanden();
            return;
        }
    }
    widgets::runModal(frmQRErgebnislisteGesamt, parent, [&](TfrmQRErgebnislisteGesamt &list) {
        SetupErgebnislisteGesamt(list, a);
        list.Execute(&qy);
    });
}
