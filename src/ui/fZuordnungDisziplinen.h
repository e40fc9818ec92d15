#pragma once
// The same disciplines for every participant of one competition class (or of all): the ticked
// ones are entered, all others not, and every result, its points and the points total are
// deleted. execute() returns true when the window was closed with "&Schließen".

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace db {
class Query;
}

class TfrmZuordnungDisziplinen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZuordnungDisziplinen(QWidget *parent = nullptr);
    ~TfrmZuordnungDisziplinen() override;

    bool execute();

    QComboBox *cbWettkampfklasse = nullptr;
    QLabel *lbTeilnehmerzahl = nullptr;
    QListWidget *clbDisziplinen = nullptr;
    QLabel *lbBezeichnung = nullptr;
    QPushButton *btnAusfuehren = nullptr;
    QPushButton *btnSchliessen = nullptr;

public Q_SLOTS:
    void Ausfuehren();

private:
    void WettkampfklasseChanged();
    // The statement runs on a query of its own over the open competition.
    db::Query *m_query = nullptr;
};

extern TfrmZuordnungDisziplinen *frmZuordnungDisziplinen;
