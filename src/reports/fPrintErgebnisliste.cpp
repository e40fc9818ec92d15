/*
 * Builds the result-list choice dialogs from one base class that adds only the controls named in a
 * bit set, always in one fixed order. execute() refills each present list, clears the stored texts
 * and shows the dialog; on "Weiter" it copies the choices into the Auswahl texts. The Gesamt form
 * skips the clearing and storing, so its job reads the controls. PlaceLimit, SortOrder and
 * ScoringGroup read the controls directly and give 0 for a control the dialog does not have.
 */
#include "reports/fPrintErgebnisliste.h"

#include "reports/SharedPlaces.h"

#include <QComboBox>

TfrmPrintErgebnislisteDZ *frmPrintErgebnislisteDZ = nullptr;
TfrmPrintErgebnislisteDisziplin *frmPrintErgebnislisteDisziplin = nullptr;
TfrmPrintErgebnisliste *frmPrintErgebnisliste = nullptr;
TfrmPrintErgebnislisteGesamt *frmPrintErgebnislisteGesamt = nullptr;

namespace {

const QString Alle = QStringLiteral("<alle>");

} // namespace

TfrmPrintErgebnislisteBase::TfrmPrintErgebnislisteBase(QWidget *parent, const QString &name,
                                                       int controls)
    : TfrmPrintDialog(parent, name)
{
    // The tests run in the enum's order, so the rows always appear in that order, however the
    // flags were combined.
    if (controls & Discipline)
        cbDisziplin = addDisciplineList();
    if (controls & ScoringGroups)
        cbWertungsgruppe = addScoringGroupList(QStringLiteral("Wertungsgruppe"));
    if (controls & Class)
        cbWettkampfklasse = addValueList(Values::Classes, QStringLiteral("Wettkampfklasse"));
    if (controls & Club)
        cbVerein = addValueList(Values::Clubs, QStringLiteral("Verein"));
    if (controls & Squad)
        cbRiege = addValueList(Values::Squads, QStringLiteral("Riege"));
    if (controls & Order)
        cbSort = addOrderList();
    if (controls & Places) {
        // cbAnzDS and cbPlatzMax differ only in name, label spacing and cbPlatzMax's extra "100";
        // their items are fixed here once and are never refilled.
        cbAnzDS = addList(QStringLiteral("Platz 1 bis "), QStringLiteral("cbAnzDS"), QString());
        cbAnzDS->addItems({Alle, QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10"),
                           QStringLiteral("20"), QStringLiteral("50")});
    }
    if (controls & PlacesMax) {
        cbPlatzMax =
            addList(QStringLiteral("Platz 1 bis"), QStringLiteral("cbPlatzMax"), QString());
        cbPlatzMax->addItems({Alle, QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10"),
                              QStringLiteral("20"), QStringLiteral("50"), QStringLiteral("100")});
    }
    // m_first becomes the first control created, which is the top row. With no flags it stays
    // null, and run() then focuses no control.
    for (QComboBox *cb : {cbDisziplin, cbWertungsgruppe, cbWettkampfklasse, cbVerein, cbRiege,
                          cbSort, cbAnzDS, cbPlatzMax})
        if (cb && !m_first)
            m_first = cb;
}

TfrmPrintErgebnislisteBase::~TfrmPrintErgebnislisteBase() = default;

void TfrmPrintErgebnislisteBase::FillLists()
{
    fillDisciplines(cbDisziplin, false);
    fillScoringGroups(cbWertungsgruppe);
    fillValues(cbWettkampfklasse, Values::Classes);
    fillValues(cbVerein, Values::Clubs);
    fillValues(cbRiege, Values::Squads);
    // These three have fixed items, so only their selection goes back to the first entry.
    for (QComboBox *cb : {cbSort, cbAnzDS, cbPlatzMax})
        if (cb)
            cb->setCurrentIndex(0);
}

void TfrmPrintErgebnislisteBase::ClearResults()
{
    // Clearing before the dialog opens means a cancelled run leaves every text empty rather than
    // holding the previous run's choices.
    AuswahlDisziplin.clear();
    AuswahlWettkampfklasse.clear();
    AuswahlVerein.clear();
    AuswahlRiege.clear();
    AuswahlWertungsgruppe.clear();
}

void TfrmPrintErgebnislisteBase::StoreResults()
{
    // The discipline list has no "<alle>" here, because fillDisciplines is called without it, so
    // its text is kept as shown. The other lists go through chosen, which turns "<alle>" or "<Alle
    // Teilnehmer>" into an empty text.
    AuswahlDisziplin = cbDisziplin ? cbDisziplin->currentText() : QString();
    AuswahlWettkampfklasse = chosen(cbWettkampfklasse);
    AuswahlVerein = chosen(cbVerein);
    AuswahlRiege = chosen(cbRiege);
    AuswahlWertungsgruppe = chosen(cbWertungsgruppe);
}

bool TfrmPrintErgebnislisteBase::run()
{
    return TfrmPrintDialog::run(m_first);
}

bool TfrmPrintErgebnislisteBase::execute()
{
    FillLists();
    ClearResults();
    if (!run())
        return false;
    StoreResults();
    return true;
}

int TfrmPrintErgebnislisteBase::PlaceLimit() const
{
    // cbAnzDS is used when both lists exist; with neither, the limit is 0.
    const QComboBox *cb = cbAnzDS ? cbAnzDS : cbPlatzMax;
    return cb ? PlaceLimitFromText(cb->currentText()) : 0;
}

int TfrmPrintErgebnislisteBase::SortOrder() const
{
    // The index follows the item order of addOrderList; for example, 2 means "Wettkampfklasse".
    return cbSort ? cbSort->currentIndex() : 0;
}

int TfrmPrintErgebnislisteBase::ScoringGroup() const
{
    return scoringGroup(cbWertungsgruppe);
}

TfrmPrintErgebnislisteDZ::TfrmPrintErgebnislisteDZ(QWidget *parent)
    : TfrmPrintErgebnislisteBase(parent, QStringLiteral("frmPrintErgebnislisteDZ"),
                                 Discipline | ScoringGroups | Class | Club | Squad | Order)
{}

TfrmPrintErgebnislisteDisziplin::TfrmPrintErgebnislisteDisziplin(QWidget *parent)
    : TfrmPrintErgebnislisteBase(parent, QStringLiteral("frmPrintErgebnislisteDisziplin"),
                                 Discipline | Class | Club | Squad | Places)
{}

TfrmPrintErgebnisliste::TfrmPrintErgebnisliste(QWidget *parent)
    : TfrmPrintErgebnislisteBase(parent, QStringLiteral("frmPrintErgebnisliste"),
                                 Class | Club | Squad | Places)
{}

TfrmPrintErgebnislisteGesamt::TfrmPrintErgebnislisteGesamt(QWidget *parent)
    : TfrmPrintErgebnislisteBase(parent, QStringLiteral("frmPrintErgebnislisteGesamt"),
                                 ScoringGroups | Class | PlacesMax)
{}

bool TfrmPrintErgebnislisteGesamt::execute()
{
    // No Auswahl text is cleared or stored, so after a true return the job must read the controls
    // themselves.
    FillLists();
    return run();
}
