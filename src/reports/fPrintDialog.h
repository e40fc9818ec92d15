#pragma once
// The common form of the small dialogs that ask for the choices of a print job: caption
// " Drucken", a coloured title panel whose label lbFormular the job sets to the list's name, a
// grid of choices (label left, control right) and "Weiter" / "Abbrechen". Each dialog adds its
// own controls to the grid and shows itself through run(). The dialogs select nothing; the job
// reads their choices and builds its statement.

#include <QDialog>
#include <QString>

class QComboBox;
class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;

class TfrmPrintDialog : public QDialog {
    Q_OBJECT
public:
    ~TfrmPrintDialog() override;

    // The distinct values of the participant table a choice list can offer.
    enum class Values { Classes, Clubs, Squads, BirthYears };

    // Refreshes the values from the participant table (SetWettkampfklassen, SetVereine,
    // SetRiegen, SetJahrgangstufen) and fills cb with "<alle>" followed by them, at "<alle>".
    // A null cb does nothing.
    static void fillValues(QComboBox *cb, Values which);
    // "<Alle Teilnehmer>" followed by the named scoring groups WG1 to WG5 of the competition in
    // group order, each carrying its number (0 for "<Alle Teilnehmer>"), at the first entry.
    static void fillScoringGroups(QComboBox *cb);
    // The number of the chosen scoring group, 1 to 5, or 0 for "<Alle Teilnehmer>".
    static int scoringGroup(const QComboBox *cb);
    // The chosen entry's text, empty while the first entry ("<alle>") is chosen.
    static QString chosen(const QComboBox *cb);
    // The catalogue's discipline codes in catalogue order, after "<alle>" when withAll; the
    // first entry chosen, none when the list is empty.
    static void fillDisciplines(QComboBox *cb, bool withAll);

    QFrame *pnTitel = nullptr;
    QLabel *lbFormular = nullptr;
    QPushButton *btnWeiter = nullptr;
    QPushButton *btnAbbrechen = nullptr;

protected:
    TfrmPrintDialog(QWidget *parent, const QString &name);

    // A drop-down list (no free text) with its label in a new row of the grid.
    QComboBox *addList(const QString &label, const QString &name, const QString &hint);
    // The list of the values: cbWettkampfklasse, cbVerein, cbRiege (each with its filter hint)
    // or cbJahrgang.
    QComboBox *addValueList(Values which, const QString &label);
    // cbDisziplin.
    QComboBox *addDisciplineList();
    // cbWertungsgruppe with its hint.
    QComboBox *addScoringGroupList(const QString &label);
    // "sortiert nach ": "Startnummer", "Name", "Wettkampfklasse", "Verein", "Riege", the first
    // chosen.
    QComboBox *addOrderList();
    // Shows the dialog modally, centred on its parent, with the focus on focus (may be null);
    // true when it was closed with "Weiter".
    bool run(QWidget *focus);

    // The choices: column 0 the labels, column 1 the controls.
    QGridLayout *pnAuswahl = nullptr;
};
