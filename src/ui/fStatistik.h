#pragma once
// The statistics of the open competition: participants by sex and age band, relays, clubs and
// entry fees, and the participants per club, per competition class and per discipline. Computed
// when the window opens; it changes no data.

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TfrmStatistik : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStatistik(QWidget *parent = nullptr);

    // Computes everything and shows the window modally; true when closed with " Schließen".
    // A failure to read the figures is reported and the window is not shown.
    bool execute();
    // What execute does before the window is shown. Throws on a failed read.
    void prepare();

    void SetFigures();
    void SetWettkampfklassen();
    void SetVereine();
    void SetDisziplinen();
    void SetStartgeld();

    // An amount of money as the system writes it: "15,00 €".
    static QString MoneyText(double amount);

    QLabel *lbBezeichnung = nullptr;
    QLabel *lbTN = nullptr;
    QLabel *lbTNM = nullptr;
    QLabel *lbTNW = nullptr;
    QLabel *lbSchuelerM = nullptr;
    QLabel *lbSchuelerW = nullptr;
    QLabel *lbJugendM = nullptr;
    QLabel *lbJugendW = nullptr;
    QLabel *lbMen = nullptr;
    QLabel *lbWomen = nullptr;
    QLabel *lbSenM = nullptr;
    QLabel *lbSenW = nullptr;
    QLabel *lbVereine = nullptr;
    QLabel *lbStaffeln = nullptr;
    QLabel *lbStartgeld = nullptr;
    QTableWidget *sgVereine = nullptr;
    QTableWidget *sgWettkampfklassen = nullptr;
    QTableWidget *sgDisziplinen = nullptr;
    QComboBox *cbWettkampfklasse = nullptr;
    QPushButton *btnSchliessen = nullptr;

private:
    bool FFilling = false;
};

extern TfrmStatistik *frmStatistik;
