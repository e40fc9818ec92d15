#include "reports/PrintUrkunden.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/db/Statement.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/PreviewFR.h"
#include "reports/PrintState.h"
#include "reports/SharedPlaces.h"
#include "reports/TemplateFiles.h"
#include "reports/fPrintUrkunden.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>

#include <utility>

namespace {

const QString Mehrkampf = QStringLiteral("<Mehrkampf>");
const QString Alle = QStringLiteral("<Alle>");

// What the dialog hands to the statement.
struct Auswahl {
    int Wertungsgruppe = 0; // 1 to 5, 0 for all
    // The class text: "<Alle>" for all, empty for the participants without a class (the
    // current participant's class when the dialog opened on one without).
    QString Wettkampfklasse;
    QString Disziplin; // a discipline code; empty for the points total
    QString Riege;     // empty for all
    bool OhneLeistung = false;
    int SIDVon = -1; // 0 or less: no bound
    int SIDBis = -1;
    int PlatzVon = -1;
    int PlatzBis = -1;
};

// The certificate table as the statements name it: in the connection's temporary schema, so
// that a participant table of that name could never be meant.
const QString Table = QStringLiteral("temp.") + UrkundenTable;

void dropTable(db::Connection &connection)
{
    connection.exec(QStringLiteral("DROP TABLE IF EXISTS ") + Table);
}

// Closes the print query and drops the certificate table however the run ends.
class TableGuard {
public:
    TableGuard(db::Connection &connection, db::Query &qy) : m_connection(connection), m_qy(qy) {}
    ~TableGuard()
    {
        m_qy.Close();
        try {
            dropTable(m_connection);
        } catch (const std::exception &) {
            // Nothing is lost: the table belongs to this connection alone, goes with it, and the
            // next run drops it before it writes a new one. The error that ended the run, if
            // any, is the one the user hears of.
        }
    }
    TableGuard(const TableGuard &) = delete;
    TableGuard &operator=(const TableGuard &) = delete;

private:
    db::Connection &m_connection;
    db::Query &m_qy;
};

// The statement that writes the chosen participants into the certificate table in ranking
// order. The rows without a value follow all rows with one (for a time as well, where an
// ascending order would put them first), in start-number order like every tie. A stored 0, a
// negative value, a status from "n.a" on or a points total of 0 or less is no value: such a
// row's Leistung is empty, so that it neither ranks nor prints a result.
void selectRows(db::Query &qy, const Auswahl &a)
{
    const bool discipline = !a.Disziplin.isEmpty();
    const QString value = discipline ? RankingValueSql(a.Disziplin) : RankingPointsSql();
    qy.Close();
    qy.SQLClear();
    qy.SQLAdd(QStringLiteral("CREATE TEMP TABLE ") + UrkundenTable + QStringLiteral(" AS"));
    qy.SQLAdd(QStringLiteral("SELECT *, ") + value
              + QStringLiteral(" AS Leistung, SUMPunkte AS Platz"));
    qy.SQLAdd(QStringLiteral("FROM ") + WettkampfdatenTable);
    qy.SQLAdd(QStringLiteral("WHERE (MDruck<>1) AND (MOhneWertung<>1) AND (MAbwesend<>1)"));
    if (!a.OhneLeistung)
        qy.SQLAdd(QStringLiteral("AND (") + value + QStringLiteral(" IS NOT NULL)"));
    if (a.Wertungsgruppe > 0)
        qy.SQLAdd(QStringLiteral("AND (WG%1=1)").arg(a.Wertungsgruppe));
    if (a.Wettkampfklasse.isEmpty())
        qy.SQLAdd(QStringLiteral("AND ((Wettkampfklasse IS NULL) OR (Wettkampfklasse=''))"));
    else if (a.Wettkampfklasse != Alle)
        qy.SQLAdd(QStringLiteral("AND (Wettkampfklasse=") + db::quoteText(a.Wettkampfklasse)
                  + QStringLiteral(")"));
    if (!a.Riege.isEmpty())
        qy.SQLAdd(QStringLiteral("AND (Riege=") + db::quoteText(a.Riege) + QStringLiteral(")"));
    if (a.SIDVon > 0)
        qy.SQLAdd(QStringLiteral("AND (Startnummer>=%1)").arg(a.SIDVon));
    if (a.SIDBis > 0)
        qy.SQLAdd(QStringLiteral("AND (Startnummer<=%1)").arg(a.SIDBis));
    if (!discipline)
        qy.SQLAdd(QStringLiteral("ORDER BY %1 DESC, Startnummer").arg(value));
    else if (DisciplineCatalog->GetMessart(a.Disziplin) == QLatin1String("T"))
        qy.SQLAdd(QStringLiteral("ORDER BY (%1 IS NULL), %1, Startnummer").arg(value));
    else
        qy.SQLAdd(QStringLiteral("ORDER BY %1 DESC, Startnummer").arg(value));
}

// Places in the order the rows were written (their row ids). A row without a value stands
// behind every value and gets place 0, which its certificate prints as no place at all: it
// took part but was not ranked.
void numberPlaces(db::Connection &connection)
{
    QVector<std::pair<qint64, int>> places;
    {
        db::Statement rows(connection, QStringLiteral("SELECT rowid, Leistung FROM ") + Table
                                           + QStringLiteral(" ORDER BY rowid"));
        db::Statement::Resetter done(rows);
        SharedPlaces counter;
        while (rows.step()) {
            const QVariant v = rows.column(1);
            places.append({rows.columnInt64(0), v.isValid() ? counter.next(v.toDouble()) : 0});
        }
    }
    db::Transaction t(connection);
    db::Statement update(connection, QStringLiteral("UPDATE ") + Table
                                         + QStringLiteral(" SET Platz=?1 WHERE rowid=?2"));
    for (const auto &[id, place] : std::as_const(places)) {
        db::Statement::Resetter next(update);
        update.bind(1, place);
        update.bindInt64(2, id);
        update.execute();
    }
    t.commit();
}

// Removes the rows outside the place range; a bound of 0 or less is none. A row without a value
// (place 0) is below every lower bound, so a range with one leaves it out, while an upper bound
// alone keeps it.
void keepPlaces(db::Query &qy, int von, int bis)
{
    QStringList outside;
    if (von > 0)
        outside << QStringLiteral("(Platz<%1)").arg(von);
    if (bis > 0)
        outside << QStringLiteral("(Platz>%1)").arg(bis);
    if (outside.isEmpty())
        return;
    qy.Close();
    qy.SQLClear();
    qy.SQLAdd(QStringLiteral("DELETE FROM ") + Table);
    qy.SQLAdd(QStringLiteral("WHERE ") + outside.join(QStringLiteral(" OR ")));
    qy.ExecSQL();
    qy.Close();
}

} // namespace

QString FindUrkundenTemplate(const QString &name)
{
    const QString root = Prog->TemplateDir();
    for (const QString &folder : {root + QStringLiteral("Urkunden"),
                                  root + QStringLiteral("Wettkampfvorbereitung"), root}) {
        const QString file = FindTemplateFile(folder, name);
        if (!file.isEmpty())
            return file;
    }
    return QString();
}

void PrintUrkunden(const QString &name, const QString &resName)
{
    const QString file = name.isEmpty() ? QString() : FindUrkundenTemplate(name);
    if (file.isEmpty() && resName.isEmpty()) {
        ui::Ui().message(QStringLiteral("Das ausgewählte Formular wurde nicht gefunden."));
        return;
    }
    PrintState.LastTemplateGroup = QStringLiteral("Urkunden");

    Auswahl a;
    QString disziplin;
    const bool chosen = widgets::runModal(
        frmPrintUrkunden, QApplication::activeWindow(), [&](TfrmPrintUrkunden &w) {
            w.cbmUrkundeOhneLeistung->setChecked(PrintState.PrintWithoutResult);
            if (!w.execute())
                return false;
            a.Wertungsgruppe = w.Wertungsgruppe();
            a.Wettkampfklasse = w.Wettkampfklasse();
            disziplin = w.Disziplin();
            a.OhneLeistung = w.cbmUrkundeOhneLeistung->isChecked();
            a.Riege = w.Riege();
            a.SIDVon = TfrmPrintUrkunden::NumberOf(w.eSIDVon);
            a.SIDBis = TfrmPrintUrkunden::NumberOf(w.eSIDBis);
            a.PlatzVon = TfrmPrintUrkunden::NumberOf(w.ePlatzVon);
            a.PlatzBis = TfrmPrintUrkunden::NumberOf(w.ePlatzBis);
            return true;
        });
    if (!chosen)
        return;

    PrintState.PrintDisciplineCode = disziplin;
    PrintState.PrintWithoutResult = a.OhneLeistung;
    a.Disziplin = disziplin == Mehrkampf ? QString() : disziplin;

    db::Connection &connection = dmData->DataBase;
    db::Query &qy = *dmData->QYPrint;
    TableGuard guard(connection, qy);
    // A table left by a run that could not drop it would make the statement fail.
    dropTable(connection);
    selectRows(qy, a);
    qy.ExecSQL();
    qy.Close();
    numberPlaces(connection);
    keepPlaces(qy, a.PlatzVon, a.PlatzBis);

    db::Query tbErgebnisse(&connection);
    tbErgebnisse.setSQL(QStringLiteral("SELECT * FROM ") + Table
                        + QStringLiteral(" ORDER BY rowid"));
    tbErgebnisse.Open();
    if (tbErgebnisse.IsEmpty()) {
        tbErgebnisse.Close();
        ui::Ui().message(QStringLiteral("Keine zur Auswahl passenden Teilnehmer vorhanden."));
        return;
    }
    widgets::runModal(frmPreviewFR, QApplication::activeWindow(), [&](TfrmPreviewFR &w) {
        w.execute(QStringLiteral("Formular "), file, resName, &tbErgebnisse);
    });
    tbErgebnisse.Close();
}
