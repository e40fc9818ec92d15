#pragma once
// The participant filter dialog: the user picks conditions (scoring group, relays, squad, club,
// class, age group, sex, marks, start-number and points ranges) and execute() builds one filter
// expression for the data module's SetDBFilter from them.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

class TfrmDBFilter : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDBFilter(QWidget *parent = nullptr);
    ~TfrmDBFilter() override;

    // Refreshes the value lists, shows the dialog modally; on "&OK" builds Filter and returns
    // true, otherwise leaves Filter empty and returns false.
    bool execute();

    // The expression of the conditions set in the controls (empty when none is set). Every
    // chosen text goes in as a quoted literal and every number as a number, so nothing the
    // table holds or the user types can change the expression's structure.
    QString BuildFilter() const;
    // Every control back to its default; the dialog stays open.
    void ClearControls();

    // The built expression after "&OK".
    QString Filter;

    QComboBox *cbWertungsgruppe = nullptr;
    QCheckBox *cbStaffeln = nullptr;
    QComboBox *cbRiege = nullptr;
    QComboBox *cbVerein = nullptr;
    QComboBox *cbWettkampfklasse = nullptr;
    QComboBox *cbAltersgruppe = nullptr;
    QCheckBox *cbJungen = nullptr;
    QCheckBox *cbMaedchen = nullptr;
    QCheckBox *cbAbwesend = nullptr;
    QCheckBox *cbOhneWertung = nullptr;
    QLineEdit *edStartNrVon = nullptr;
    QLineEdit *edStartNrBis = nullptr;
    QLineEdit *edPunkteVon = nullptr;
    QLineEdit *edPunkteBis = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbbrechen = nullptr;
    QPushButton *btnFilterEntfernen = nullptr;

private:
    void FillLists();
};

extern TfrmDBFilter *frmDBFilter;
