#pragma once
// The small dialogs that ask for the choices of a compiled result list before its print job
// selects the rows: discipline, scoring group, class, club, squad, order and the last place.
// The job creates one, sets lbFormular to the list's name, runs execute, reads the choices and
// frees it. The dialogs change no data.

#include "reports/fPrintDialog.h"

#include <QString>

class QComboBox;

class TfrmPrintErgebnislisteBase : public TfrmPrintDialog {
    Q_OBJECT
public:
    ~TfrmPrintErgebnislisteBase() override;

    // Fills the lists, clears the results, shows the dialog modally; on "Weiter" stores the
    // results and returns true.
    virtual bool execute();

    // What the jobs read afterwards.
    // The last place to print: the number chosen, 0 for "<alle>" (no limit).
    int PlaceLimit() const;
    // The order, 0 "Startnummer" to 4 "Riege".
    int SortOrder() const;
    // The scoring group of the chosen entry, 1 to 5, or 0 for "<Alle Teilnehmer>".
    int ScoringGroup() const;

    // Results of a confirmed run: the chosen texts, empty where nothing is chosen.
    QString AuswahlDisziplin;
    QString AuswahlWettkampfklasse;
    QString AuswahlVerein;
    QString AuswahlRiege;
    QString AuswahlWertungsgruppe;

    QComboBox *cbDisziplin = nullptr;
    QComboBox *cbWertungsgruppe = nullptr;
    QComboBox *cbWettkampfklasse = nullptr;
    QComboBox *cbVerein = nullptr;
    QComboBox *cbRiege = nullptr;
    QComboBox *cbSort = nullptr;
    QComboBox *cbAnzDS = nullptr;
    QComboBox *cbPlatzMax = nullptr;

protected:
    enum Control {
        Discipline = 1,
        ScoringGroups = 2,
        Class = 4,
        Club = 8,
        Squad = 16,
        Order = 32,
        Places = 64,    // cbAnzDS: up to 50
        PlacesMax = 128 // cbPlatzMax: up to 100
    };
    TfrmPrintErgebnislisteBase(QWidget *parent, const QString &name, int controls);

    // Refills every list the dialog has, each at its first entry.
    void FillLists();
    void ClearResults();
    void StoreResults();
    // Shows the dialog centred on its parent with the focus on its first list; true for "Weiter".
    bool run();
    // The control that has the focus when the dialog opens.
    QWidget *m_first = nullptr;
};

// "Leistungen Einzeldisziplin": discipline, scoring group, class, club, squad, order.
class TfrmPrintErgebnislisteDZ : public TfrmPrintErgebnislisteBase {
    Q_OBJECT
public:
    explicit TfrmPrintErgebnislisteDZ(QWidget *parent = nullptr);
};

// "Ergebnisliste Einzeldisziplin": discipline, class, club, squad, last place.
class TfrmPrintErgebnislisteDisziplin : public TfrmPrintErgebnislisteBase {
    Q_OBJECT
public:
    explicit TfrmPrintErgebnislisteDisziplin(QWidget *parent = nullptr);
};

// "Ergebnisliste Mehrkampf" and its short form: class, club, squad, last place.
class TfrmPrintErgebnisliste : public TfrmPrintErgebnislisteBase {
    Q_OBJECT
public:
    explicit TfrmPrintErgebnisliste(QWidget *parent = nullptr);
};

// "Ergebnisliste": scoring group, class, last place (up to 100). It keeps no result texts: the
// job reads the controls.
class TfrmPrintErgebnislisteGesamt : public TfrmPrintErgebnislisteBase {
    Q_OBJECT
public:
    explicit TfrmPrintErgebnislisteGesamt(QWidget *parent = nullptr);
    bool execute() override;
};

extern TfrmPrintErgebnislisteDZ *frmPrintErgebnislisteDZ;
extern TfrmPrintErgebnislisteDisziplin *frmPrintErgebnislisteDisziplin;
extern TfrmPrintErgebnisliste *frmPrintErgebnisliste;
extern TfrmPrintErgebnislisteGesamt *frmPrintErgebnislisteGesamt;
