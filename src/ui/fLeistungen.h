#pragma once
// Result entry for one participant at a time: the disciplines the participant is entered for,
// a masked value per discipline, live points and the total, the result status menu, search by
// start number or name, and moving to the next or previous participant. Entries are written
// back into the participant row before another participant is loaded; a failed save keeps the
// entries and the participant.

#include "ui/GuardedDialog.h"
#include "ui/ResultEntry.h"
#include "ui/ResultGrid.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QFrame;
class ResultDelegate;

namespace db {
class Table;
}

class TfrmLeistungen : public GuardedDialog {
    Q_OBJECT
public:
    // Grid columns.
    enum Column { ColCode = 0, ColName = 1, ColAttempts = 2, ColValue = 3, ColPoints = 4 };
    static constexpr int StoredValueRole = resultentry::StoredValueRole;

    explicit TfrmLeistungen(QWidget *parent = nullptr);
    ~TfrmLeistungen() override;

    bool execute();
    // Everything execute does before the window is shown.
    void prepare();

    // Model -> grid for the current row of the participant table.
    void LoadParticipant();
    // Grid -> participant row. False when writing failed (reported; entries kept).
    bool SaveResults();
    void UpdateTotal();
    // Status menu entry for the current grid row (0 = "Leistung löschen", 2 to 7).
    void SetStatus(int status);
    // "Alle Leistungen löschen" (asks first).
    void DeleteAllResults();
    // Enter in the search box.
    void Search(const QString &text);
    void NextParticipant();
    void PriorParticipant();

    bool DataChanged() const { return mDataChanged; }
    QTableWidget *grid() const { return sg; }
    QString AuswahlDisziplin;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void leaveValueCell(int row);
    int livePoints(int row) const;
    int statusOf(int row) const;
    void setStatusOf(int row, int status);
    void updateNavigation();
    bool handleFormKey(QKeyEvent *event);
    bool closeQuery() override;
    // Commits the open editor and compares every typed value with what is possible in its
    // discipline, asking where it is not. False when the user went back into a cell to correct.
    bool finishEditing();
    // Commits or closes the open editor without comparing (the value is about to be replaced).
    void endEditing();

    void setHeaderColour(const QString &sex);

    db::Table *ATable = nullptr;
    bool mDataChanged = false;
    // The entry on the last discipline was ended by moving on: keys typed now belong nowhere.
    resultentry::PastEnd mPastEnd;
    // The typed values as they are compared with what is possible.
    resultentry::TypedValues mTyped;

    QFrame *pnKopf = nullptr;
    QLabel *lbName = nullptr;
    QLabel *lbKlasse = nullptr;
    QLabel *lbStartnummer = nullptr;
    QWidget *pnDaten = nullptr;
    ResultGrid *sg = nullptr;
    QLabel *memoHinweis = nullptr;
    QGroupBox *gbSuche = nullptr;
    QLineEdit *edSuche = nullptr;
    QLabel *lbVersuche = nullptr;
    QPushButton *btnVorheriger = nullptr;
    QPushButton *btnNaechster = nullptr;
    QPushButton *btnLoeschen = nullptr;
    QLabel *lbSumme = nullptr;
    QPushButton *btnSchliessen = nullptr;
    QMenu *pmStatus = nullptr;
    ResultDelegate *valueDelegate = nullptr;
    ResultDelegate *attemptsDelegate = nullptr;
};

extern TfrmLeistungen *frmLeistungen;
