#pragma once
// The choice dialog of the competition cards: whose card to print (the current participant,
// everybody, a competition class, a squad, a club or a start-number range) and in which order.
// The card job creates it, sets lbFormular and the current participant's option text, runs
// execute and reads the controls; the dialog selects nothing itself.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmPrintWettkampfkarten : public QDialog {
    Q_OBJECT
public:
    // The options in their order on the dialog.
    enum Option { opTeilnehmer, opAlle, opWettkampfklasse, opRiege, opVerein, opStartNr };

    explicit TfrmPrintWettkampfkarten(QWidget *parent = nullptr);
    ~TfrmPrintWettkampfkarten() override;

    // Fills the class, squad and club lists with "<alle>" and the values present now, shows the
    // dialog modally; true when it was closed with "Weiter".
    bool execute();

    // The selected option, -1 when none is.
    int SelectedOption() const;
    // The order, 0 "Startnummer" to 4 "Riege".
    int SortOrder() const;
    // A start-number field as a number, -1 when it holds none.
    static int StartNumberOf(const QLineEdit *edit);

    // " Formulare anpassen...": the card templates in the designer, for the administrator only.
    void FormulareAnpassen();

    QLabel *lbFormular = nullptr;
    QRadioButton *rbTeilnehmer = nullptr;
    QRadioButton *rbAlle = nullptr;
    QRadioButton *rbWettkampfklasse = nullptr;
    QRadioButton *rbRiege = nullptr;
    QRadioButton *rbVerein = nullptr;
    QRadioButton *rbStartNr = nullptr;
    QComboBox *cbWettkampfklassen = nullptr;
    QComboBox *cbRiegen = nullptr;
    QComboBox *cbVereine = nullptr;
    QLineEdit *edStartNrVon = nullptr;
    QLabel *lbBis = nullptr;
    QLineEdit *edStartNrBis = nullptr;
    QComboBox *cbSort = nullptr;
    QPushButton *btnFormulare = nullptr;
    QPushButton *btnWeiter = nullptr;
    QPushButton *btnAbbrechen = nullptr;

private:
    // Hides every list and both start-number fields, then shows the option's own controls and
    // focuses the first of them.
    void optionChosen(int option);
    QRadioButton *option(int index) const;
};

extern TfrmPrintWettkampfkarten *frmPrintWettkampfkarten;
