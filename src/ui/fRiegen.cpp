/*
 * Assigns squads to participants automatically by competition class with a maximum squad size, or
 * deletes all squad assignments. execute enables the run button only when the program is not
 * write-protected. Ausfuehren asks for confirmation, then runs either RiegenLoeschen or
 * RiegenZuordnen with the button disabled. Both helpers report their own failures and return false
 * then, so the success message appears only after a complete run.
 */
#include "ui/fRiegen.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/TitleLabel.h"
#include "storage/Data.h"
#include "storage/DataAssign.h"
#include "storage/DataRowRules.h"
#include "ui/AssignmentButtons.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmRiegen *frmRiegen = nullptr;

int MaxSquadSizeOf(const QString &entry)
{
    return dataassign::NumberOf(entry, 40);
}

TfrmRiegen::TfrmRiegen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRiegen"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(widgets::titleLabel(QStringLiteral("Riegeneinteilung"), this));
    auto *explanation = new QLabel(
        QStringLiteral("Hier können Sie die Teilnehmer automatisch in Riegen einteilen.\n"
                       "Für die Auswertung des Wettkampfs werden keine Riegen benötigt."),
        this);
    explanation->setObjectName(QStringLiteral("lbErklaerung"));
    layout->addWidget(explanation);
    layout->addSpacing(8);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    rbKlassen = new QRadioButton(QStringLiteral(" Riegeneinteilung nach Wettkampfklassen"), this);
    rbKlassen->setObjectName(QStringLiteral("rbKlassen"));
    // Assignment is the preselected mode.
    rbKlassen->setChecked(true);
    auto *maxLabel = new QLabel(QStringLiteral("max. Teilnehmerzahl"), this);
    edMaxTeilnehmer = new QLineEdit(this);
    edMaxTeilnehmer->setObjectName(QStringLiteral("edMaxTeilnehmer"));
    edMaxTeilnehmer->setToolTip(QStringLiteral("maximale Teilnehmerzahl pro Riege"));
    edMaxTeilnehmer->setMaxLength(5);
    edMaxTeilnehmer->setFixedWidth(60);
    maxLabel->setBuddy(edMaxTeilnehmer);
    rbLoeschen = new QRadioButton(QStringLiteral(" Riegeneinteilung löschen"), this);
    rbLoeschen->setObjectName(QStringLiteral("rbLoeschen"));
    grid->addWidget(rbKlassen, 0, 0);
    grid->addWidget(maxLabel, 0, 1);
    grid->addWidget(edMaxTeilnehmer, 0, 2);
    grid->addWidget(rbLoeschen, 1, 0);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);
    layout->addSpacing(12);
    layout->addStretch(1);

    const AssignmentButtons buttons =
        addAssignmentButtons(this, layout, QStringLiteral("Riegen in die Datenbank eintragen"));
    btnAusfuehren = buttons.ausfuehren;
    btnSchliessen = buttons.schliessen;

    connect(btnAusfuehren, &QPushButton::clicked, this, &TfrmRiegen::Ausfuehren);
    connect(edMaxTeilnehmer, &QLineEdit::textChanged, rbKlassen,
            [this] { rbKlassen->setChecked(true); });
    connect(rbKlassen, &QRadioButton::clicked, edMaxTeilnehmer,
            [this] { edMaxTeilnehmer->setEnabled(true); });
}

bool TfrmRiegen::execute()
{
    // The title is only the competition name, with a leading space; it is empty without a
    // Competition.
    setWindowTitle(QLatin1Char(' ') + (Competition ? Competition->Bezeichnung : QString()));
    // A write-protected competition gets no squads, as no assignment writes there.
    btnAusfuehren->setEnabled(!Prog->ReadOnly);
    return exec() == QDialog::Accepted;
}

void TfrmRiegen::Ausfuehren()
{
    // Checked again here as well as through the button state in execute.
    if (Prog->ReadOnly)
        return;
    ui::Ui().beep();
    if (!ui::Ui().askYesNo(Prog->PName,
                           QStringLiteral("Möchten Sie die automatische Riegeneinteilung jetzt "
                                          "durchführen?\r\n\r\n(Klicken Sie auf NEIN, wenn Sie "
                                          "abbrechen möchten)")))
        return;
    // The button stays disabled while the chosen operation runs and is enabled again whatever its
    // outcome.
    btnAusfuehren->setEnabled(false);
    const bool done = rbLoeschen->isChecked() ? RiegenLoeschen() : RiegenZuordnen();
    btnAusfuehren->setEnabled(true);
    // A false result was already reported by the helper, so no further message follows.
    if (!done)
        return;
    ui::Ui().beep();
    ui::Ui().message(QStringLiteral("Riegen wurden in die Datenbank eingetragen"));
}

bool TfrmRiegen::RiegenLoeschen()
{
    try {
        dataassign::DeleteSquads(*dmData->Qy);
    } catch (...) {
        // Any exception is caught; the current one is shown with this heading, and nothing is
        // refreshed.
        ui::showCurrentError(QStringLiteral("Die Riegen wurden nicht gelöscht"));
        return false;
    }
    // Refreshes the table so the open data view shows the cleared squads.
    dmData->tbDaten->Refresh();
    ui::Ui().beep();
    return true;
}

bool TfrmRiegen::RiegenZuordnen()
{
    // The maximum comes from the entry text through NumberOf, which also receives 40.
    const int maxPerSquad = MaxSquadSizeOf(edMaxTeilnehmer->text());
    // Hidden participants would keep old squad names that collide with the new numbers.
    dmData->SetDBFilter(QString());
    dataassign::WalkOutcome outcome;
    try {
        outcome = dataassign::AssignSquads(*dmData->tbDaten, *dmData->Qy, maxPerSquad);
    } catch (...) {
        ui::showCurrentError(
            QStringLiteral("Die Riegen wurden nicht allen Teilnehmern zugeordnet"));
        return false;
    }
    // A refused participant ends the run at that row. The message explains the mixed state:
    // earlier participants have new squads, later ones keep their old ones.
    if (!outcome.refused.isEmpty()) {
        rowrules::showRefusals(
            QStringLiteral("Die Riegen wurden nicht allen Teilnehmern zugeordnet"),
            QStringLiteral("Der folgende Teilnehmer kann nicht gespeichert werden; die "
                           "Riegeneinteilung wurde bei ihm beendet. Die Teilnehmer davor sind "
                           "in ihre neuen Riegen eingeteilt, alle übrigen behalten ihre "
                           "bisherige Riege. Bitte korrigieren Sie diesen Teilnehmer und starten "
                           "Sie die Riegeneinteilung erneut."),
            outcome.refused);
        // Returning false suppresses the success message, as the run did not reach every
        // participant.
        return false;
    }
    ui::Ui().beep();
    return true;
}
