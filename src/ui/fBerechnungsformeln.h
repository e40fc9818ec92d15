#pragma once
// The read-only view of the scoring coefficients: A, B and C of the international, national and
// Swiss tables for every discipline of the catalogue, one table at a time, and the masters
// age-factor grid of the open competition; the coefficient table prints and copies.

#include "platform/report/Engine.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QAction;
class QComboBox;
class QMenu;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TVLDisziplin;

class TfrmBerechnungsformeln : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBerechnungsformeln(QWidget *parent = nullptr);

    // Shows the window; true when it was closed with OK.
    bool execute();

    // The age-factor grid from the open competition's file (when it exists).
    void LoadAltersfaktoren();
    // Refills the coefficient grid for the table selected.
    void FillBerechnungsformeln();

    // The six coefficient cells of a discipline under a table (0 international, 1 national,
    // 2 Swiss): German numbers without group separators, "--" for zero and empty.
    static QStringList CoefficientCells(const TVLDisziplin &d, int table);

    // The grid's visible columns, header first, one line per row, cells separated by tabs.
    QString VisibleText() const;
    // "Punkteberechnung: " and the table selected.
    QString PrintTitle() const;
    // The visible columns as printed pages under that title.
    report::PreparedReport PrintPages() const;
    void PrintTable();
    void CopyTable();

    QComboBox *cbBerechnungsformeln = nullptr;
    QPushButton *btOK = nullptr;
    QTabWidget *pcTabs = nullptr;
    QTableWidget *sg = nullptr;
    QTableWidget *sgAFS = nullptr;
    QMenu *pmnu = nullptr;
    QAction *mnuPrint = nullptr;
    QAction *mnuCopy = nullptr;
};

extern TfrmBerechnungsformeln *frmBerechnungsformeln;
