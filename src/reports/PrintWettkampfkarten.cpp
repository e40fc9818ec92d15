/*
 * Turns the card dialog's choice into one statement on the participant table and prints its rows
 * through the report window. PrintWettkampfkarten finds the template and reads the current
 * participant. It then runs the dialog, and readChoice folds the chosen option into a
 * TWettkampfkartenAuswahl. SelectWettkampfkarten writes that choice into the shared print query,
 * which a local guard closes on every way out.
 */
#include "reports/PrintWettkampfkarten.h"

#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/PreviewFR.h"
#include "reports/PrintState.h"
#include "reports/TemplateFiles.h"
#include "reports/fPrintWettkampfkarten.h"
#include "storage/Data.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <optional>

namespace {

const QString Alle = QStringLiteral("<alle>");

// A list's text, empty for "<alle>".
QString chosen(const QComboBox *cb)
{
    const QString text = cb->currentText();
    return text == Alle ? QString() : text;
}

// The current participant of the participant table: its start number and its name for the
// dialog's first option. Without a row, or a row without a number, the number is 0, which
// selects nobody (start numbers begin at 1), never everybody.
struct CurrentParticipant {
    int startnummer = 0;
    QString nameVorname;
};

CurrentParticipant currentParticipant()
{
    CurrentParticipant p;
    // dmData may be null, or its table closed or empty; each case leaves the defaults, an empty
    // name and number 0.
    db::Table *tb = dmData ? dmData->tbDaten : nullptr;
    if (!tb || !tb->Active() || tb->IsEmpty())
        return p;
    p.nameVorname = tb->FieldByName(QStringLiteral("NameVorname")).AsString();
    const db::Field &nr = tb->FieldByName(QStringLiteral("Startnummer"));
    // Only a non-NULL start number is read; otherwise the 0 stays.
    if (!nr.IsNull())
        p.startnummer = nr.AsInteger();
    return p;
}

// The choice the confirmed dialog holds; nullopt when no option is selected.
std::optional<TWettkampfkartenAuswahl> readChoice(const TfrmPrintWettkampfkarten &dlg,
                                                  int currentNumber)
{
    TWettkampfkartenAuswahl a;
    a.Sortierung = dlg.SortOrder();
    // Each case fills at most one condition field of the result; every other field keeps its empty
    // or -1 default, which SelectWettkampfkarten reads as no condition.
    switch (dlg.SelectedOption()) {
    // With no current participant, currentNumber is 0, so the statement matches no row and the job
    // ends with the no-participant notice.
    case TfrmPrintWettkampfkarten::opTeilnehmer: a.Startnummer = currentNumber; break;
    case TfrmPrintWettkampfkarten::opAlle: break;
    case TfrmPrintWettkampfkarten::opWettkampfklasse:
        // Choosing "<alle>" in the class list gives an empty text, which puts no class condition
        // on the statement, so every participant prints.
        a.Wettkampfklasse = chosen(dlg.cbWettkampfklassen);
        break;
    case TfrmPrintWettkampfkarten::opRiege: a.Riege = chosen(dlg.cbRiegen); break;
    case TfrmPrintWettkampfkarten::opVerein: a.Verein = chosen(dlg.cbVereine); break;
    case TfrmPrintWettkampfkarten::opStartNr:
        a.StartNrVon = TfrmPrintWettkampfkarten::StartNumberOf(dlg.edStartNrVon);
        a.StartNrBis = TfrmPrintWettkampfkarten::StartNumberOf(dlg.edStartNrBis);
        if (a.StartNrBis < a.StartNrVon)
            a.StartNrBis = a.StartNrVon;
        break;
    // Any other value, such as no option checked, gives nullopt and the job prints nothing.
    default: return std::nullopt;
    }
    return a;
}

} // namespace

void SelectWettkampfkarten(db::Query &qy, const TWettkampfkartenAuswahl &a)
{
    qy.Close();
    qy.SQLClear();
    qy.SQLAdd(QStringLiteral("SELECT * "));
    qy.SQLAdd(QStringLiteral("FROM wettkampfdaten"));
    qy.SQLAdd(QStringLiteral("WHERE (IFNULL(MAbwesend,0)<>1) AND (IFNULL(MStaffel,0)<>1)"));
    // The conditions are tested in this order and only the first one set applies; readChoice sets
    // at most one of them.
    if (a.Startnummer >= 0) {
        qy.SQLAdd(QStringLiteral("AND (Startnummer=:Startnummer)"));
        qy.ParamByName(QStringLiteral("Startnummer")).SetAsInteger(a.Startnummer);
    } else if (!a.Riege.isEmpty()) {
        qy.SQLAdd(QStringLiteral("AND (Riege=:Riege)"));
        qy.ParamByName(QStringLiteral("Riege")).SetAsString(a.Riege);
    } else if (!a.Verein.isEmpty()) {
        qy.SQLAdd(QStringLiteral("AND (Verein=:Verein)"));
        qy.ParamByName(QStringLiteral("Verein")).SetAsString(a.Verein);
    } else if (!a.Wettkampfklasse.isEmpty()) {
        qy.SQLAdd(QStringLiteral("AND (Wettkampfklasse=:Wettkampfklasse)"));
        qy.ParamByName(QStringLiteral("Wettkampfklasse")).SetAsString(a.Wettkampfklasse);
    } else if (a.StartNrVon >= 0) {
        qy.SQLAdd(QStringLiteral("AND (Startnummer>=:StartNrVon) AND (Startnummer<=:StartNrBis)"));
        qy.ParamByName(QStringLiteral("StartNrVon")).SetAsInteger(a.StartNrVon);
        qy.ParamByName(QStringLiteral("StartNrBis")).SetAsInteger(a.StartNrBis);
    }
    // Orders 1 to 4 end on Name and Vorname under the DE collation; any other value, 0 included,
    // orders by start number.
    switch (a.Sortierung) {
    case 1: qy.SQLAdd(QStringLiteral("ORDER BY Name COLLATE DE,Vorname COLLATE DE")); break;
    case 2:
        qy.SQLAdd(QStringLiteral(
            "ORDER BY Wettkampfklasse COLLATE DE,Name COLLATE DE,Vorname COLLATE DE"));
        break;
    case 3:
        qy.SQLAdd(QStringLiteral("ORDER BY Verein COLLATE DE,Name COLLATE DE,Vorname COLLATE DE"));
        break;
    case 4:
        qy.SQLAdd(QStringLiteral("ORDER BY Riege COLLATE DE,Name COLLATE DE,Vorname COLLATE DE"));
        break;
    default: qy.SQLAdd(QStringLiteral("ORDER BY Startnummer"));
    }
}

void PrintWettkampfkarten(const QString &name, const QString &resName)
{
    QString fileName;
    if (!name.isEmpty()) {
        const QString root = Prog->TemplateDir();
        // The name is looked up first in the preparation folder and then in the template folder
        // itself; an empty name skips both and leaves only the built-in template.
        fileName = FindTemplateFile(root + QStringLiteral("Wettkampfvorbereitung"), name);
        if (fileName.isEmpty())
            fileName = FindTemplateFile(root, name);
    }
    if (fileName.isEmpty() && resName.isEmpty()) {
        ui::Ui().message(QStringLiteral("Das ausgewählte Formular wurde nicht gefunden."));
        return;
    }
    PrintState.LastTemplateGroup = QStringLiteral("Wettkampfvorbereitung");

    QWidget *parent = QApplication::activeWindow();
    // Read before the dialog opens, because the dialog's first option shows this name and, when
    // chosen, prints this number.
    const CurrentParticipant current = currentParticipant();
    const std::optional<TWettkampfkartenAuswahl> auswahl = widgets::runModal(
        frmPrintWettkampfkarten, parent,
        [&current](TfrmPrintWettkampfkarten &dlg) -> std::optional<TWettkampfkartenAuswahl> {
            dlg.lbFormular->setText(QStringLiteral("Wettkampfkarten"));
            dlg.rbTeilnehmer->setText(QLatin1Char(' ') + current.nameVorname);
            if (!dlg.execute())
                return std::nullopt;
            return readChoice(dlg, current.startnummer);
        });
    if (!auswahl)
        return;

    db::Query &qy = *dmData->QYPrint;
    // Closes the shared print query on every return below and when an exception leaves the
    // function, so the next job finds it closed.
    struct CloseQuery {
        db::Query &qy;
        ~CloseQuery() { qy.Close(); }
    } closeQuery{qy};
    SelectWettkampfkarten(qy, *auswahl);
    // An error while opening the statement is shown and ends the job; the guard still closes the
    // query.
    try {
        qy.Open();
    } catch (const std::exception &e) {
        ui::showError(QStringLiteral("Fehler bei Auswahl der Druckdaten"), e);
        return;
    }
    if (qy.IsEmpty()) {
        dmData->HinweisKeinTeilnehmerMitEigenschaftenVorhanden();
        return;
    }
    try {
        // The preview window reads the rows of the open query, so the query must stay open until
        // runModal returns.
        widgets::runModal(frmPreviewFR, parent, [&](TfrmPreviewFR &w) {
            w.execute(QStringLiteral("Formular "), fileName, resName, &qy);
        });
    } catch (const std::exception &e) {
        // A damaged template or a missing built-in one ends the print, never the program.
        ui::showError(QStringLiteral("Das Formular konnte nicht gedruckt werden"), e);
    }
}
