#pragma once
// Quick entry of participants: a grid of five columns (name, first name, sex, birth year,
// club) that the user types into or pastes a spreadsheet's rows into, and "Übernehmen", which
// takes every row over into the participant table: a participant of the same name, first name
// and birth year is updated, any other row appended. The window stays open afterwards.

#include <QDialog>

class QMenu;
class QPushButton;
class QTableWidget;

class TfrmSchnelleingabeSchueler : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchnelleingabeSchueler(QWidget *parent = nullptr);

    // Shows the window modally; answers false.
    bool execute();

    enum Column { colName = 0, colVorname, colGeschlecht, colJahrgang, colVerein, colCount };

    QTableWidget *sg = nullptr;
    QMenu *pmGrid = nullptr;
    QPushButton *btnEinfuegen = nullptr;
    QPushButton *btnHilfe = nullptr;
    QPushButton *btnUebernehmen = nullptr;
    QPushButton *btnFertig = nullptr;

    // Pastes tab-separated lines ("\r\n" or "\n") into the grid from the current cell on.
    void PasteText(const QString &text);

public Q_SLOTS:
    void EinfuegenAusZwischenablage();
    void VereinFuerAlle();
    void Hilfe();
    void Uebernehmen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString cellText(int row, int col) const;
    void setCellText(int row, int col, const QString &text);
    // Moves to the next cell (Enter and Tab), appending a row below the last.
    void nextCell();
    bool m_pasting = false;
};

extern TfrmSchnelleingabeSchueler *frmSchnelleingabeSchueler;
