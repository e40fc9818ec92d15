/*
 * Runs the three template lists. Each job records "Wettkampfvorbereitung" as the last template
 * group and finds the template; a missing file ends the job. It then reads the dialog's choices
 * into a TListenAuswahl and builds the statement on dmData's QYPrint with the matching Select
 * function. It opens the statement with openSelection and hands the rows, title and filter text to
 * showList, which sets PrintState and opens the template in frmPreviewFR. A scope guard made
 * before the statement is built closes QYPrint on every later return. The Select and Filter
 * functions read only the choice and need no dialog.
 */
#include "reports/PrintListen.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/db/Query.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/PreviewFR.h"
#include "reports/PrintState.h"
#include "reports/TemplateFiles.h"
#include "reports/fPrintListen.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScopeGuard>

#include <initializer_list>
#include <optional>

namespace {

// The participant list's value for every discipline; it is treated like no discipline chosen.
const QString Alle = QStringLiteral("<alle>");

// The list's template, or empty after telling the user that it is missing. The folder is the
// user's, so the letter case of the file's name does not matter.
QString existingTemplate(const QString &name)
{
    const QString file =
        FindTemplateFile(Prog->TemplateDir() + QStringLiteral("Wettkampfvorbereitung"), name);
    if (!file.isEmpty())
        return file;
    // The empty answer is the caller's signal to end the job; the user has already been told.
    ui::Ui().message(QStringLiteral("Das ausgewählte Formular wurde nicht gefunden."));
    return QString();
}

// "ORDER BY" and the columns; texts in German order, as the lists of the choice dialogs are.
QString orderBy(std::initializer_list<const char *> columns)
{
    // Example: orderBy({"Verein","Startnummer"}) gives "ORDER BY Verein COLLATE DE,Startnummer".
    // The numeric start number and the relay flag are sorted as stored, without the German
    // collation.
    QStringList parts;
    for (const char *c : columns) {
        const QString column = QString::fromLatin1(c);
        parts << (column == QLatin1String("Startnummer") || column == QLatin1String("MStaffel")
                      ? column
                      : column + QStringLiteral(" COLLATE DE"));
    }
    return QStringLiteral("ORDER BY ") + parts.join(QLatin1Char(','));
}

// The order of the participant and the competition list; "Wettkampfklassen trennen" puts the
// class in front.
QString listOrder(int sort, bool byClass)
{
    // The numbers are TListenAuswahl::Sortierung. Case 2 already leads with the class, so byClass
    // changes nothing there, and any number outside 1 to 4 sorts by start number. Example:
    // listOrder(4, true) gives "ORDER BY Wettkampfklasse COLLATE DE,Riege COLLATE DE,Name COLLATE
    // DE,Vorname COLLATE DE".
    switch (sort) {
    case 1:
        return byClass ? orderBy({"Wettkampfklasse", "Name", "Vorname"})
                       : orderBy({"Name", "Vorname"});
    case 2: return orderBy({"Wettkampfklasse", "Name", "Vorname"});
    case 3:
        return byClass ? orderBy({"Wettkampfklasse", "Verein", "Name", "Vorname"})
                       : orderBy({"Verein", "Name", "Vorname"});
    case 4:
        return byClass ? orderBy({"Wettkampfklasse", "Riege", "Name", "Vorname"})
                       : orderBy({"Riege", "Name", "Vorname"});
    default:
        return byClass ? orderBy({"Wettkampfklasse", "Startnummer"}) : orderBy({"Startnummer"});
    }
}

// The conditions and parameters of the chosen class, club and squad, in the order given.
enum class Filter { Class, Club, Squad };
// Empty choices add nothing. Each condition names a parameter after its column, e.g. "AND
// (Riege=:Riege)", and the chosen text is bound to it rather than written into the statement. The
// order only changes the statement's text.
void addFilters(db::Query &qy, const TListenAuswahl &a, std::initializer_list<Filter> order)
{
    for (Filter f : order) {
        const QString *value = f == Filter::Class  ? &a.Wettkampfklasse
                               : f == Filter::Club ? &a.Verein
                                                   : &a.Riege;
        if (value->isEmpty())
            continue;
        const QString column = f == Filter::Class  ? QStringLiteral("Wettkampfklasse")
                               : f == Filter::Club ? QStringLiteral("Verein")
                                                   : QStringLiteral("Riege");
        qy.SQLAdd(QStringLiteral("AND (%1=:%1)").arg(column));
        qy.ParamByName(column).SetAsString(*value);
    }
}

// Every Select function starts here, so a query left open or holding an earlier statement's text
// and parameters is reset before the new text is added.
void startStatement(db::Query &qy)
{
    qy.Close();
    qy.SQLClear();
    qy.ClearParams();
}

// "U14" becomes "[U14]" and an empty part stays empty, so an unchosen filter adds nothing to the
// joined filter text.
QString bracketed(const QString &part)
{
    return part.isEmpty() ? QString() : QLatin1Char('[') + part + QLatin1Char(']');
}

// The name of a scoring group, 1 to 5.
QString scoringGroupName(int n)
{
    // With no competition loaded, or a number outside 1 to 5, the group has no name and its
    // bracket is left out.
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

// Dialogs and previews belong to whatever window is active at the moment of the call.
QWidget *callingWindow()
{
    return QApplication::activeWindow();
}

// Opens the statement on QYPrint; on an error tells the user under errorText and answers false.
bool openSelection(const QString &errorText)
{
    try {
        dmData->QYPrint->Open();
        return true;
    } catch (...) {
        dmData->QYPrint->Close();
        ui::showCurrentError(errorText);
        return false;
    }
}

// The end of every list: the notice when nothing was selected, else the report inputs and the
// template with the selected rows. Errors of the template are told under errorText.
void showList(const QString &file, const QString &title, const QString &filter,
              std::optional<bool> classHeader, const QString &errorText)
{
    db::Query *qy = dmData->QYPrint;
    // With no rows, PrintState keeps its earlier title and filter and nothing is shown.
    if (qy->RecordCount() == 0) {
        dmData->HinweisKeinTeilnehmerMitEigenschaftenVorhanden();
        return;
    }
    PrintState.PrintTitle = title;
    PrintState.PrintFilter = filter;
    // No value leaves ShowClassHeader as the job's dialog set it.
    if (classHeader)
        PrintState.ShowClassHeader = *classHeader;
    // Errors raised while preparing or previewing the template are reported under errorText and
    // end the job without leaving this function.
    try {
        widgets::runModal(frmPreviewFR, callingWindow(), [&](TfrmPreviewFR &w) {
            w.execute(QStringLiteral("Formular "), file, QString(), qy);
        });
    } catch (...) {
        ui::showCurrentError(errorText);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Statements and filter texts

void SelectMeldeliste(db::Query &qy, const TListenAuswahl &a)
{
    startStatement(qy);
    qy.SQLAdd(QStringLiteral("SELECT * "));
    // Only participants with a start number are listed.
    qy.SQLAdd(QStringLiteral("FROM wettkampfdaten WHERE Startnummer IS Not Null"));
    addFilters(qy, a, {Filter::Club, Filter::Class});
    if (a.Wertungsgruppe > 0)
        qy.SQLAdd(QStringLiteral("AND (WG%1=1)").arg(a.Wertungsgruppe));
    qy.SQLAdd(orderBy({"Verein", "Wettkampfklasse", "MStaffel", "Geschlecht", "Name", "Vorname"}));
}

void SelectTeilnehmerliste(db::Query &qy, const TListenAuswahl &a)
{
    startStatement(qy);
    qy.SQLAdd(QStringLiteral("SELECT * "));
    qy.SQLAdd(
        QStringLiteral("FROM wettkampfdaten WHERE Startnummer IS Not Null AND (MAbwesend<>1)"));
    addFilters(qy, a, {Filter::Club, Filter::Squad, Filter::Class});
    // Only a real discipline code adds a condition, on the column DisciplineColumns gives as
    // selected for it.
    if (!a.Disziplin.isEmpty() && a.Disziplin != Alle)
        qy.SQLAdd(QStringLiteral("AND (%1 =1) ").arg(DisciplineColumns(a.Disziplin).selected));
    qy.SQLAdd(listOrder(a.Sortierung, a.KlassenTrennen));
}

void SelectWettkampflisteDisziplin(db::Query &qy, const TListenAuswahl &a)
{
    startStatement(qy);
    qy.SQLAdd(QStringLiteral("SELECT Name,Vorname,Geschlecht,Altersgruppe,Jahrgang,Riege,Verein,"
                             "Wettkampfklasse,Startnummer,MOhneWertung"));
    qy.SQLAdd(QStringLiteral("FROM wettkampfdaten"));
    // a.Disziplin must name a discipline; the job checks for an empty code before calling.
    qy.SQLAdd(QStringLiteral("WHERE (%1 =1) AND (MAbwesend <> 1) ")
                  .arg(DisciplineColumns(a.Disziplin).selected));
    addFilters(qy, a, {Filter::Class, Filter::Club, Filter::Squad});
    // A year of 0 selects every year; any other value is bound as an integer parameter.
    if (a.Jahrgang > 0) {
        qy.SQLAdd(QStringLiteral("AND (Jahrgang=:Jahrgang)"));
        qy.ParamByName(QStringLiteral("Jahrgang")).SetAsInteger(a.Jahrgang);
    }
    // This list never separates the classes, so byClass is always false here.
    qy.SQLAdd(listOrder(a.Sortierung, false));
}

QString FilterMeldeliste(const TListenAuswahl &a)
{
    QString f;
    // The group's name is looked up only for a group from 1 to 5; with no group the text begins
    // with the club. Club and class are joined with two blanks.
    if (a.Wertungsgruppe > 0)
        f = JoinNonEmpty(f, bracketed(scoringGroupName(a.Wertungsgruppe)), QStringLiteral(" "));
    f = JoinNonEmpty(f, bracketed(a.Verein), QStringLiteral("  "));
    return JoinNonEmpty(f, bracketed(a.Wettkampfklasse), QStringLiteral("  "));
}

QString FilterTeilnehmerliste(const TListenAuswahl &a)
{
    static const char *const orders[] = {"nach Start-Nr. ", "nach Namen ", "nach Wettkampfklassen ",
                                         "nach Vereinen ", "nach Riegen "};
    // The order text is picked by Sortierung; a value outside 0 to 4 gives none. Example: 3 with
    // class "M12" gives "nach Vereinen " followed by "[M12]".
    QString f = a.Sortierung >= 0 && a.Sortierung < 5 ? QString::fromLatin1(orders[a.Sortierung])
                                                      : QString();
    const QString sep = QStringLiteral(" ");
    f = JoinNonEmpty(f, bracketed(a.Wettkampfklasse), sep);
    f = JoinNonEmpty(f, bracketed(a.Verein), sep);
    f = JoinNonEmpty(f, bracketed(a.Riege), sep);
    // The discipline's name is added only when a catalogue is loaded.
    if (!a.Disziplin.isEmpty() && a.Disziplin != Alle && DisciplineCatalog)
        f = JoinNonEmpty(f, bracketed(DisciplineCatalog->GetBezeichnung(a.Disziplin)), sep);
    return f;
}

// ---------------------------------------------------------------------------------------------
// Jobs

void PrintMeldeliste()
{
    // The group is recorded before the template is looked up, so it changes even when the template
    // is missing.
    PrintState.LastTemplateGroup = QStringLiteral("Wettkampfvorbereitung");
    const QString file = existingTemplate(QStringLiteral("Meldeliste.fr3"));
    if (file.isEmpty())
        return;
    TListenAuswahl a;
    const bool confirmed =
        widgets::runModal(frmPrintMeldeliste, callingWindow(), [&](TfrmPrintMeldeliste &d) {
            d.lbFormular->setText(QStringLiteral("Meldeliste"));
            // A cancelled dialog leaves the choices unread and ends the job.
            if (!d.execute())
                return false;
            a.Wertungsgruppe = d.ScoringGroup();
            a.Wettkampfklasse = TfrmPrintDialog::chosen(d.cbWettkampfklasse);
            a.Verein = TfrmPrintDialog::chosen(d.cbVerein);
            return true;
        });
    if (!confirmed)
        return;

    const QString error = QStringLiteral("Fehler beim Drucken der Meldeliste");
    // Made before the statement is built, so QYPrint is closed after the preview, after an empty
    // result and after an error alike.
    const auto close = qScopeGuard([] { dmData->QYPrint->Close(); });
    SelectMeldeliste(*dmData->QYPrint, a);
    if (!openSelection(error))
        return;
    // The registration list always prints with class headers.
    showList(file, QString(), FilterMeldeliste(a), true, error);
}

void PrintTeilnehmerliste()
{
    PrintState.LastTemplateGroup = QStringLiteral("Wettkampfvorbereitung");
    const QString file = existingTemplate(QStringLiteral("Teilnehmerliste.fr3"));
    if (file.isEmpty())
        return;
    TListenAuswahl a;
    const bool confirmed = widgets::runModal(
        frmPrintTeilnehmerliste, callingWindow(), [&](TfrmPrintTeilnehmerliste &d) {
            d.lbFormular->setText(QStringLiteral("Teilnehmerliste"));
            const bool ok = d.execute();
            // The class headers follow the option however the dialog was closed.
            PrintState.ShowClassHeader = d.cbTrennWK->isChecked();
            a.Wettkampfklasse = d.AuswahlWettkampfklasse;
            a.Verein = d.AuswahlVerein;
            a.Riege = d.AuswahlRiege;
            a.Disziplin = d.AuswahlDisziplin;
            a.Sortierung = d.SortOrder();
            a.KlassenTrennen = d.cbTrennWK->isChecked();
            // The choices are read before the dialog's answer is returned, even when it was
            // cancelled; the job still stops on false.
            return ok;
        });
    if (!confirmed)
        return;

    const QString error = QStringLiteral("Fehler beim Drucken der Teilnehmerliste");
    const auto close = qScopeGuard([] { dmData->QYPrint->Close(); });
    SelectTeilnehmerliste(*dmData->QYPrint, a);
    if (!openSelection(error))
        return;
    // The class-header setting comes from the dialog, already stored while it ran.
    showList(file, QString(), FilterTeilnehmerliste(a), std::nullopt, error);
}

void PrintWettkampflisteDisziplin()
{
    PrintState.LastTemplateGroup = QStringLiteral("Wettkampfvorbereitung");
    const QString file = existingTemplate(QStringLiteral("Wettkampfliste Einzeldisziplin.fr3"));
    if (file.isEmpty())
        return;
    TListenAuswahl a;
    const bool confirmed = widgets::runModal(
        frmPrintWettkampflisteDisziplin, callingWindow(), [&](TfrmPrintWettkampflisteDisziplin &d) {
            d.lbFormular->setText(QStringLiteral("Wettkampfliste Einzeldisziplin"));
            if (!d.execute())
                return false;
            a.Disziplin = d.AuswahlDisziplin;
            a.Wettkampfklasse = d.AuswahlWettkampfklasse;
            a.Verein = d.AuswahlVerein;
            a.Riege = d.AuswahlRiege;
            a.Jahrgang = d.AuswahlJahrgang;
            a.Sortierung = d.SortOrder();
            return true;
        });
    if (!confirmed)
        return;
    // A catalogue without disciplines offers none to choose: nobody can take part.
    if (a.Disziplin.isEmpty()) {
        dmData->HinweisKeinTeilnehmerMitEigenschaftenVorhanden();
        return;
    }

    const auto close = qScopeGuard([] { dmData->QYPrint->Close(); });
    SelectWettkampflisteDisziplin(*dmData->QYPrint, a);
    // An empty list printed as if all were well would hide the failure.
    if (!openSelection(QStringLiteral("Fehler bei Auswahl der Druckdaten")))
        return;
    // The discipline code serves as the title. The filter text reuses the participant list's, so
    // the order, class, club, squad and discipline name all appear.
    showList(file, a.Disziplin, FilterTeilnehmerliste(a), std::nullopt,
             QStringLiteral("Fehler beim Drucken der Wettkampfliste"));
}
