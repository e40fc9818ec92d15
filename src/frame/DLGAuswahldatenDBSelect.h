#pragma once
// The check-box picker of a pick list: the user ticks one entry, or several, and gets their codes
// joined by "," in the list's order.

#include <QDialog>
#include <QString>

class QAction;
class QMenu;
class QPushButton;
class QTableWidget;

class TfrmDLGAuswahldatenDBSelect : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGAuswahldatenDBSelect(QWidget *parent = nullptr);

    // Shows the entries of the category with the preset codes (comma-separated) ticked. OK gives
    // the ticked codes in the list's order (only the first one without AMehrfachauswahl),
    // "{EMPTY}" when the list has no entries; cancel gives the preset unchanged.
    QString execute(const QString &AKategorie, const QString &AVorgabeKZ, bool AMehrfachauswahl);

    // Reads the list and ticks the preset codes (errors of the query reach the caller).
    void LoadData();
    // The codes of the ticked rows as OK gives them.
    QString Result() const;

    bool Ticked(int row) const;
    void SetTicked(int row, bool on);
    void TickAll(bool on);

    QString FKategorie;
    QString FVorgabeKZ;
    int FAnzahl = 0;
    bool FMehrfachauswahl = false;

    QTableWidget *sg = nullptr;
    QPushButton *btAuswahlAlle = nullptr;
    QPushButton *btAuswahlKeiner = nullptr;
    QPushButton *BitBtn1 = nullptr;
    QMenu *pmnu = nullptr;
    QAction *pmnuEdit = nullptr;
    QAction *pmnuPrintListe = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // A click on the check box of a row; a double click on a row picks it and closes.
    void clickRow(int row, int column);
    void pickRow(int row);
    void editList();
};
