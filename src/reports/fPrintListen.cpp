/*
 * Implements the choice dialogs of the registration list, the participant list and the
 * single-discipline competition list. Each constructor adds its rows in screen order. execute
 * refills the lists from the shared value lists and the catalogue, then shows the dialog with the
 * focus on a chosen list. For the two dialogs built on TfrmPrintListeAuswahl, execute also copies
 * the choices into texts on "Weiter". The Meldeliste dialog stores no texts, so its job reads the
 * boxes.
 */
#include "reports/fPrintListen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>

TfrmPrintMeldeliste *frmPrintMeldeliste = nullptr;
TfrmPrintTeilnehmerliste *frmPrintTeilnehmerliste = nullptr;
TfrmPrintWettkampflisteDisziplin *frmPrintWettkampflisteDisziplin = nullptr;

// ---------------------------------------------------------------------------------------------
// Meldeliste

TfrmPrintMeldeliste::TfrmPrintMeldeliste(QWidget *parent)
    : TfrmPrintDialog(parent, QStringLiteral("frmPrintMeldeliste"))
{
    cbWettkampfklasse = addValueList(Values::Classes, QStringLiteral("Wettkampfklasse  "));
    cbVerein = addValueList(Values::Clubs, QStringLiteral("Verein  "));
    cbWertungsgruppe = addScoringGroupList(QStringLiteral("Wertungsgruppe  "));
}

bool TfrmPrintMeldeliste::execute()
{
    fillValues(cbWettkampfklasse, Values::Classes);
    fillValues(cbVerein, Values::Clubs);
    fillScoringGroups(cbWertungsgruppe);
    // The focus starts on the class list, which is the top row.
    return run(cbWettkampfklasse);
}

int TfrmPrintMeldeliste::ScoringGroup() const
{
    return scoringGroup(cbWertungsgruppe);
}

// ---------------------------------------------------------------------------------------------
// Common part of the participant list and the competition list

int TfrmPrintListeAuswahl::SortOrder() const
{
    return cbSort ? cbSort->currentIndex() : 0;
}

void TfrmPrintListeAuswahl::addFilterLists()
{
    cbWettkampfklasse = addValueList(Values::Classes, QStringLiteral("Wettkampfklasse  "));
    cbVerein = addValueList(Values::Clubs, QStringLiteral("Verein  "));
    cbRiege = addValueList(Values::Squads, QStringLiteral("Riege  "));
}

void TfrmPrintListeAuswahl::fillFilterLists()
{
    fillValues(cbWettkampfklasse, Values::Classes);
    fillValues(cbVerein, Values::Clubs);
    fillValues(cbRiege, Values::Squads);
    // cbSort is used without a check, so each derived constructor must create it before execute
    // runs; both shown constructors add it as the last row.
    cbSort->setCurrentIndex(0);
    AuswahlWettkampfklasse.clear();
    AuswahlVerein.clear();
    AuswahlRiege.clear();
    AuswahlDisziplin.clear();
}

void TfrmPrintListeAuswahl::storeChoices()
{
    // cbDisziplin must exist as well. Its plain text is kept, so a chosen "<alle>" in the
    // participant list is stored literally, whereas the three filters give an empty text for it.
    AuswahlDisziplin = cbDisziplin->currentText();
    AuswahlWettkampfklasse = chosen(cbWettkampfklasse);
    AuswahlVerein = chosen(cbVerein);
    AuswahlRiege = chosen(cbRiege);
}

// ---------------------------------------------------------------------------------------------
// Teilnehmerliste

TfrmPrintTeilnehmerliste::TfrmPrintTeilnehmerliste(QWidget *parent)
    : TfrmPrintListeAuswahl(parent, QStringLiteral("frmPrintTeilnehmerliste"))
{
    addFilterLists();
    cbDisziplin = addDisciplineList();
    cbTrennWK = new QCheckBox(QStringLiteral("Wettkampfklassen trennen"), this);
    cbTrennWK->setObjectName(QStringLiteral("cbTrennWK"));
    // The checkbox sits in the control column with no label beside it.
    pnAuswahl->addWidget(cbTrennWK, pnAuswahl->rowCount(), 1);
    cbSort = addOrderList();
}

bool TfrmPrintTeilnehmerliste::execute()
{
    fillFilterLists();
    // Only the participant list offers "<alle>" for the discipline.
    fillDisciplines(cbDisziplin, true);
    if (!run(cbWettkampfklasse))
        return false;
    storeChoices();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Wettkampfliste Einzeldisziplin

TfrmPrintWettkampflisteDisziplin::TfrmPrintWettkampflisteDisziplin(QWidget *parent)
    : TfrmPrintListeAuswahl(parent, QStringLiteral("frmPrintWettkampflisteDisziplin"))
{
    cbDisziplin = addDisciplineList();
    // Here the discipline comes first, above the three filters, and it is also the list that gets
    // the focus.
    addFilterLists();
    cbJahrgang = addValueList(Values::BirthYears, QStringLiteral("Jahrgang"));
    cbSort = addOrderList();
}

bool TfrmPrintWettkampflisteDisziplin::execute()
{
    fillFilterLists();
    fillDisciplines(cbDisziplin, false);
    fillValues(cbJahrgang, Values::BirthYears);
    // Reset before the dialog shows, so a cancelled run reports 0.
    AuswahlJahrgang = 0;
    if (!run(cbDisziplin))
        return false;
    storeChoices();
    // chosen gives an empty text for "<alle>", and toInt of an empty or non-numeric text is 0; a
    // chosen "2010" gives 2010.
    AuswahlJahrgang = chosen(cbJahrgang).toInt();
    return true;
}
