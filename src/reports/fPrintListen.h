#pragma once
// The choice dialogs of the three template lists: registration list, participant list and
// competition list for one discipline. The job creates one into its global, sets lbFormular to
// the list's name, runs execute, reads the choices and frees it. The value lists are read anew
// from the participant table every time a dialog opens.

#include "reports/fPrintDialog.h"

#include <QString>

class QCheckBox;
class QComboBox;

// "Meldeliste": class, club, scoring group. The job reads the texts of the class and club lists
// ("<alle>" for all) and the number of the chosen scoring group.
class TfrmPrintMeldeliste : public TfrmPrintDialog {
    Q_OBJECT
public:
    explicit TfrmPrintMeldeliste(QWidget *parent = nullptr);

    // Fills the lists, each at its first entry, and shows the dialog; true for "Weiter".
    bool execute();
    // 1 to 5 for the group whose name is chosen, 0 for "<Alle Teilnehmer>".
    int ScoringGroup() const;

    QComboBox *cbWettkampfklasse = nullptr;
    QComboBox *cbVerein = nullptr;
    QComboBox *cbWertungsgruppe = nullptr;
};

// What the participant list and the competition list keep after "Weiter".
class TfrmPrintListeAuswahl : public TfrmPrintDialog {
    Q_OBJECT
public:
    // The order, 0 "Startnummer" to 4 "Riege".
    int SortOrder() const;

    // Empty for "<alle>" (and before a confirmed run).
    QString AuswahlWettkampfklasse;
    QString AuswahlVerein;
    QString AuswahlRiege;
    // The discipline list's text.
    QString AuswahlDisziplin;

    QComboBox *cbDisziplin = nullptr;
    QComboBox *cbWettkampfklasse = nullptr;
    QComboBox *cbVerein = nullptr;
    QComboBox *cbRiege = nullptr;
    QComboBox *cbSort = nullptr;

protected:
    using TfrmPrintDialog::TfrmPrintDialog;
    // Class, club and squad list, each labelled, at the end of the grid.
    void addFilterLists();
    // Reads the class, club and squad lists afresh, each at "<alle>", the order at "Startnummer",
    // and clears the four texts.
    void fillFilterLists();
    // The four texts from the lists.
    void storeChoices();
};

// "Teilnehmerliste": class, club, squad, discipline or "<alle>", "Wettkampfklassen trennen",
// order.
class TfrmPrintTeilnehmerliste : public TfrmPrintListeAuswahl {
    Q_OBJECT
public:
    explicit TfrmPrintTeilnehmerliste(QWidget *parent = nullptr);
    bool execute();

    QCheckBox *cbTrennWK = nullptr;
};

// "Wettkampfliste Einzeldisziplin": discipline (codes only), class, club, squad, birth year,
// order.
class TfrmPrintWettkampflisteDisziplin : public TfrmPrintListeAuswahl {
    Q_OBJECT
public:
    explicit TfrmPrintWettkampflisteDisziplin(QWidget *parent = nullptr);
    bool execute();

    // The chosen year, 0 for "<alle>" or a text that is no number.
    int AuswahlJahrgang = 0;

    QComboBox *cbJahrgang = nullptr;
};

extern TfrmPrintMeldeliste *frmPrintMeldeliste;
extern TfrmPrintTeilnehmerliste *frmPrintTeilnehmerliste;
extern TfrmPrintWettkampflisteDisziplin *frmPrintWettkampflisteDisziplin;
