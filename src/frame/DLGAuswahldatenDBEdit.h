#pragma once
// The editor of one pick list: a grid of code and label per entry, rows inserted, deleted, moved
// and sorted; the whole list is written back in one transaction when the window closes, each
// entry's position being its row number.

#include <QDialog>
#include <QString>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;
class QWidget;

class TfrmDLGAuswahldatenDBEdit : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGAuswahldatenDBEdit(QWidget *parent = nullptr);

    // Edits the pick list of the category under the heading ABezeichung. True when the window
    // was closed through "Schließen" or Escape, false by its close box.
    bool execute(const QString &AKategorie, const QString &ABezeichung);

    // Reads the list into the grid (errors of the query reach the caller).
    void LoadData(const QString &AKategorie, const QString &ABezeichung);
    // Writes the grid as the category's list in one transaction. A failure takes the whole save
    // back, is shown, and gives false; the grid keeps what the user typed.
    bool SaveData();

    // Grid commands (each marks the list as changed).
    void AddRow();
    void DeleteRow();
    void SortBy(int column);
    void ClearList();
    // Saves the list (also when nothing changed) and prints it.
    void PrintList();
    // Moves a data row (grid row numbers, header excluded) to another place.
    void MoveRow(int from, int to);

    QString FKategorie;
    bool FModified = false;

    QWidget *pnTop = nullptr;
    QLabel *lbBezeichnung = nullptr;
    QLabel *lbKategorie = nullptr;
    QTableWidget *sgDaten = nullptr;
    QPushButton *btAdd = nullptr;
    QPushButton *btDelete = nullptr;
    QToolButton *btTools = nullptr;
    QPushButton *btClose = nullptr;
    QMenu *pmnuTools = nullptr;
    QAction *mnuSortKZ = nullptr;
    QAction *mnuSortName = nullptr;
    QAction *mnuClear = nullptr;
    QAction *mnuPrint = nullptr;

    void done(int r) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRow(int row, const QString &code, const QString &label);
    void modified() { FModified = true; }
    // Enter: on to the next cell, from the label to the next row's code.
    void moveOn();
    bool m_loading = false;
    int m_dragRow = -1;
};
