/*
 * Offers administrative bulk operations, each run by its own Ausführen button after a question
 * through confirm. Five of the six buttons first call Prog->CheckPWAdmin, and some also return on
 * a write-protected competition. Each operation then runs either a dmData routine under a WaitBox
 * or one SQL statement on dmData->Qy through rowrules::runStatement. Where db::Abort is caught,
 * the refused rows were already summarised elsewhere; any other exception goes to
 * ui::showCurrentError. deleteGroup serves both the class and the age-group deletion, taking the
 * value to delete from the participant the table currently stands on.
 */
#include "ui/fZusatzfunktionen.h"

#include "frame/VLProg.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/TitleLabel.h"
#include "storage/Data.h"
#include "storage/DataCalc.h"
#include "storage/DataRowRules.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmZusatzfunktionen *frmZusatzfunktionen = nullptr;

namespace {

// Appended to the questions of the operations that can't be undone; it uses <br> like the contents
// it follows.
const QString BackupAdvice =
    QStringLiteral("Legen Sie zur Sicherheit vorher eine Datensicherung an!<br>"
                   "(Datei>Datensicherung)");

} // namespace

// The text is trimmed before parsing, so spaces around the number are accepted. Examples: " 42 "
// gives 42, "0" gives 0, and "-5", "100000" or "abc" give 1.
int FirstStartNumberOf(const QString &entry)
{
    bool ok = false;
    const int n = entry.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= 99999 ? n : 1;
}

TfrmZusatzfunktionen::TfrmZusatzfunktionen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZusatzfunktionen"));
    setWindowTitle(ProgramName());
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(widgets::titleLabel(QStringLiteral("Zusatzfunktionen"), this));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    // Rows are appended in call order, with the label in column 0 and its button in column 1, and
    // each button runs the given member slot. autoDefault is off, so Enter reaches the default
    // Schließen button rather than the focused operation.
    const auto addRow = [this, grid](const QString &name, const QString &text,
                                     void (TfrmZusatzfunktionen::*run)()) {
        const int row = grid->rowCount();
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("lb") + name);
        auto *button = new QPushButton(QStringLiteral("Ausführen"), this);
        button->setObjectName(QStringLiteral("btn") + name);
        button->setAutoDefault(false);
        label->setBuddy(button);
        grid->addWidget(label, row, 0, Qt::AlignVCenter);
        grid->addWidget(button, row, 1, Qt::AlignVCenter);
        connect(button, &QPushButton::clicked, this, run);
        return button;
    };
    btnNeuberechnung = addRow(
        QStringLiteral("Neuberechnung"),
        QStringLiteral("Neuberechnung\nAltersgruppen und Punkte ............................."),
        &TfrmZusatzfunktionen::Neuberechnung);
    btnStartnummern = addRow(QStringLiteral("Startnummern"),
                             QStringLiteral("Startnummern neu verteilen ........................"),
                             &TfrmZusatzfunktionen::Startnummern);
    btnWettkampfklasse = addRow(
        QStringLiteral("Wettkampfklasse"),
        QStringLiteral("Wettkampfklasse löschen ..............................................."),
        &TfrmZusatzfunktionen::WettkampfklasseLoeschen);
    btnAltersgruppe =
        addRow(QStringLiteral("Altersgruppe"),
               QStringLiteral(
                   "Altersgruppe löschen ....................................................."),
               &TfrmZusatzfunktionen::AltersgruppeLoeschen);
    btnLeistungen =
        addRow(QStringLiteral("Leistungen"),
               QStringLiteral("alle Leistungen löschen .........................................."),
               &TfrmZusatzfunktionen::LeistungenLoeschen);
    btnDruckmarkierungen =
        addRow(QStringLiteral("Druckmarkierungen"),
               QStringLiteral("alle Druckmarkierungen [D] löschen ................."),
               &TfrmZusatzfunktionen::DruckmarkierungenLoeschen);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    // Only Schließen accepts, so execute returns true only through it; Escape rejects.
    btnSchliessen->setDefault(true);
    buttons->addWidget(btnSchliessen);
    layout->addLayout(buttons);
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
}

bool TfrmZusatzfunktionen::execute()
{
    return exec() == QDialog::Accepted;
}

// Only the first custom button, Ausführen, maps to ResultCustom1; Abbrechen and any other result
// return false.
bool TfrmZusatzfunktionen::confirm(const QString &instruction, const QString &content)
{
    ui::TaskDialogSpec dialogRequest;
    dialogRequest.title = Prog->PName;
    dialogRequest.instruction = instruction;
    dialogRequest.content = content;
    dialogRequest.icon = ui::Icon::Question;
    // No standard buttons, so the two custom buttons are the only choices.
    dialogRequest.commonButtons = 0;
    dialogRequest.customButtons = {QStringLiteral("Ausführen"), QStringLiteral("Abbrechen")};
    return ui::Ui().taskDialog(dialogRequest) == ui::ResultCustom1;
}

void TfrmZusatzfunktionen::Neuberechnung()
{
    // A write-protected competition is left as it is, without a word.
    if (!Prog->CheckPWAdmin() || Prog->ReadOnly)
        return;
    if (!confirm(QStringLiteral("Neuberechnung Punkte?"),
                 QStringLiteral(
                     "<b>Möchten Sie eine Neuberechnung der Punkte durchführen?</b><br><br>"
                     "Eine Neuberechnung kann erforderlich sein nach Computerabsturz oder nach "
                     "Änderung der Berechnungsformeln unter <i>Extras>Einstellungen</i>.")))
        return;
    try {
        // The WaitBox is scoped to the try block, so it is destroyed before any error or success
        // message appears.
        WaitBox wait(QStringLiteral("Punkte werden neu berechnet"));
        dmData->DBCalcNew();
    } catch (const db::Abort &) {
        // The refused rows have been named in one summary and nothing was changed.
        return;
    } catch (...) {
        ui::showCurrentError(QStringLiteral("Die Punkte wurden nicht neu berechnet"));
        return;
    }
    ui::Ui().message(QStringLiteral("Neuberechnung der Punkte wurde durchgeführt."));
}

void TfrmZusatzfunktionen::Startnummern()
{
    if (!Prog->CheckPWAdmin())
        return;
    if (!confirm(QStringLiteral("Startnummern neu verteilen"),
                 QStringLiteral(
                     "<b>Möchten Sie die Startnummern neu verteilen?</b><br><br>"
                     "Die Nummern werden fortlaufend neu zugeteilt.<br>"
                     "Dabei wird die Reihenfolge eingehalten, die im Hauptfenster unter "
                     "<i>Teilnehmer sortiert nach</i> gewählt ist.<br><br>"
                     "Diese Funktion kann nicht rückgängig gemacht werden. und darf nur vor dem "
                     "Wettkampf und vor dem Ausdrucken der Wettkampflisten und Wettkampfkarten "
                     "ausgeführt werden.<br><br>")
                     + BackupAdvice))
        return;
    const std::optional<QString> entry =
        ui::Ui().promptText(QStringLiteral("Startnummern neu verteilen"),
                            QStringLiteral("1. Nummer"), QStringLiteral("1"));
    // Cancelling the prompt ends the operation as "Abbrechen" in the question does.
    if (!entry)
        return;
    const int first = FirstStartNumberOf(*entry);
    int renumbered = 0;
    try {
        WaitBox wait(QStringLiteral("Startnummern werden neu verteilt"));
        // Returns how many participants got a new number, counting upward from first.
        renumbered = dmData->SetStartNummern(first);
    } catch (const db::Abort &) {
        // The refused rows have been named in one summary and nothing was changed.
        return;
    } catch (...) {
        ui::showCurrentError(QStringLiteral("Die Startnummern wurden nicht neu verteilt"));
        return;
    }
    // Rows that kept their numbers were named in the summary already, which is the one word.
    if (renumbered <= 0 || renumbered != dmData->tbDaten->RecordCount())
        return;
    // Reached only when every record of tbDaten was renumbered. For example, first 100 and 25
    // participants give the range 100 to 124, from first + renumbered - 1.
    ui::showTask(
        Prog->PName, QStringLiteral("Startnummern neu verteilt"),
        renumbered == 1
            ? QStringLiteral("1 Teilnehmer hat die neue Startnummer %1 erhalten.").arg(first)
            : QStringLiteral("%1 Teilnehmer haben neue Startnummern von %2 bis %3 erhalten.")
                  .arg(renumbered)
                  .arg(first)
                  .arg(first + renumbered - 1),
        ui::Icon::Information);
}

void TfrmZusatzfunktionen::deleteGroup(const QString &column, const QString &instruction,
                                       const QString &question)
{
    db::Table &t = *dmData->tbDaten;
    // Returns without a word when the admin check fails, the competition is write-protected, or
    // the table is closed or empty.
    if (!Prog->CheckPWAdmin() || Prog->ReadOnly || !t.Active() || t.RecordCount() == 0)
        return;
    // The value comes from the current row. It is HTML-escaped only for the question and bound
    // unescaped as the :Wert parameter below.
    const QString value = t.FieldByName(column).AsString();
    if (!confirm(instruction,
                 QStringLiteral("<b>") + question + QStringLiteral(" \"") + value.toHtmlEscaped()
                     + QStringLiteral("\" aus der Datenbank löschen?</b><br><br>"
                                      "Diese Funktion kann nicht rückgängig gemacht werden.<br>")
                     + BackupAdvice))
        return;
    try {
        // An empty value stands for the participants without one, whether stored empty or never set.
        rowrules::runStatement(
            *dmData->Qy,
            {QStringLiteral("DELETE FROM Wettkampfdaten"),
             QStringLiteral("WHERE IFNULL(") + column + QStringLiteral(", '')=:Wert")},
            [&value](db::Query &q) { q.ParamByName(QStringLiteral("Wert")).SetAsString(value); });
    } catch (...) {
        ui::showCurrentError(instruction);
    }
    // Runs after success and after failure, so the main window's filter is cleared either way.
    dmData->SetDBFilter(QString());
}

void TfrmZusatzfunktionen::WettkampfklasseLoeschen()
{
    deleteGroup(QStringLiteral("Wettkampfklasse"), QStringLiteral("Wettkampfklasse löschen?"),
                QStringLiteral("Möchten Sie wirklich alle Teilnehmer der Wettkampfklassee"));
}

void TfrmZusatzfunktionen::AltersgruppeLoeschen()
{
    deleteGroup(QStringLiteral("Altersgruppe"), QStringLiteral("Altersgruppe löschen?"),
                QStringLiteral("Möchten Sie wirklich alle Teilnehmer der Altersklasse"));
}

void TfrmZusatzfunktionen::LeistungenLoeschen()
{
    // Unlike deleteGroup there is no check for an empty table, so an empty table reaches the
    // report with a count of 0.
    if (!Prog->CheckPWAdmin() || Prog->ReadOnly || !dmData->tbDaten->Active())
        return;
    if (!confirm(QStringLiteral("Alle Leistungen löschen?"),
                 QStringLiteral(
                     "<b>Möchten Sie wirklich alle eingegebenen Leistungen aus der Datenbank "
                     "löschen?</b><br><br>Diese Funktion kann nicht rückgängig gemacht werden.<br>")
                     + BackupAdvice))
        return;
    int cleared = 0;
    try {
        WaitBox wait(QStringLiteral("Leistungen werden gelöscht"));
        // The filter is cleared first so that every participant's results are cleared, not only
        // those the main window shows.
        dmData->SetDBFilter(QString());
        cleared = datacalc::ClearAllResults(*dmData->tbDaten);
    } catch (const rowrules::RowsRefused &e) {
        rowrules::showRefusals(
            QStringLiteral("Die Leistungen wurden nicht gelöscht"),
            QStringLiteral("Die folgenden Teilnehmer können nicht gespeichert werden. "
                           "Es wurden deshalb keine Leistungen gelöscht; bitte korrigieren "
                           "Sie diese Teilnehmer und starten Sie die Funktion erneut."),
            e.rows());
        return;
    } catch (...) {
        ui::showCurrentError(QStringLiteral("Die Leistungen wurden nicht gelöscht"));
        return;
    }
    // The buffers are flushed only after a successful clearing.
    dmData->DBFlushBuffers();
    ui::showTask(
        Prog->PName, QStringLiteral("Leistungen gelöscht"),
        cleared == 1
            ? QStringLiteral("Die Leistungen von 1 Teilnehmer wurden gelöscht.")
            : QStringLiteral("Die Leistungen von %1 Teilnehmern wurden gelöscht.").arg(cleared),
        ui::Icon::Information);
}

void TfrmZusatzfunktionen::DruckmarkierungenLoeschen()
{
    if (!confirm(
            QStringLiteral("Alle Druckmarkierungen löschen?"),
            // No print sets a mark; the user sets them from the main window's pop-up menu.
            QStringLiteral(
                "Druckmarkierungen werden nicht beim Drucken gesetzt, sondern von Hand: Klicken Sie "
                "im Hauptfenster den betreffenden Teilnehmer mit der rechten Maustaste an und "
                "wählen Sie <i>Druckmarkierung setzen</i>.<br>In der Teilnehmerliste erscheint in der rechten Spalte ein kleines Druckersymbol. "
                "Bei nachfolgenden Urkundendrucken wird dieser Teilnehmer nicht mehr "
                "berücksichtigt.<br><br>Nach Entfernen der Druckmarkierungen, lassen sich Urkunden "
                "erneut drucken.<br><br>(Druckmarkierungen einzelner Teilnehmer lassen sich auch "
                "entferen, indem der betreffende Teilnehmer im Hauptfenster mit der rechten "
                "Maustaste angeklickt wird.)")))
        return;
    try {
        // One statement resets MDruck for every row, without a WHERE and regardless of the main
        // window's filter.
        rowrules::runStatement(
            *dmData->Qy, {QStringLiteral("UPDATE wettkampfdaten"), QStringLiteral("SET MDruck=0")});
    } catch (...) {
        ui::showCurrentError(QStringLiteral("Die Druckmarkierungen wurden nicht gelöscht"));
        return;
    }
    // The table is refreshed only when open; the beep is the only sign of success.
    if (dmData->tbDaten->Active())
        dmData->tbDaten->Refresh();
    ui::Ui().beep();
}
