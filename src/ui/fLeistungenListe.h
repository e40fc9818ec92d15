#pragma once
// Result table for one discipline: the entered, present participants of a discipline,
// optionally of one class and one squad, with a masked value per participant, live points and
// saving of values, statuses, attempts, points and totals for the whole list.

#include "ui/GuardedDialog.h"
#include "ui/ResultEntry.h"
#include "ui/ResultGrid.h"

class QComboBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableWidget;
class ResultDelegate;

class TfrmLeistungenListe : public GuardedDialog {
    Q_OBJECT
public:
    enum Column {
        ColStartNr = 0,
        ColName = 1,
        ColAG = 2,
        ColAttempts = 3,
        ColValue = 4,
        ColPoints = 5
    };
    static constexpr int StoredValueRole = resultentry::StoredValueRole;

    explicit TfrmLeistungenListe(QWidget *parent = nullptr);
    ~TfrmLeistungenListe() override;

    bool execute();
    // What execute does before and after the window is shown.
    void prepare();
    void finish();

    // Lists the participants of the chosen discipline, class and squad.
    void LoadList();
    // Writes the list into the participant table. False when writing failed (reported; the
    // entries stay in the grid).
    bool SaveList();
    // The print button: saves, lists again, and shows the entered values of the shown selection
    // on the single-discipline sheet.
    void PrintList();
    // Status menu entry for the current row (0 = "Leistung löschen", 2 to 7).
    void SetStatus(int status);
    // Sex and age as the live points read them from an age group ("M100" is a man of 100).
    static void SexAndAgeOfGroup(const QString &ageGroup, QString &sex, int &age);

    bool DataChanged() const { return mDataChanged; }
    QTableWidget *grid() const { return sg; }
    QComboBox *disciplineBox() const { return cbDisziplin; }
    QComboBox *classBox() const { return cbWettkampfklasse; }
    QComboBox *squadBox() const { return cbRiege; }
    QComboBox *orderBox() const { return cbSortierung; }

    QString ADisziplin;
    QString AWettkampfklasse;
    QString ARiege;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void leaveValueCell(int row);
    int statusOf(int row) const;
    void setStatusOf(int row, int status);
    void clearRow(int row, int status);
    bool isDataRow(int row) const;
    void selectionChanged(QComboBox *box);
    // Commits the open editor and compares every typed value with what is possible in the
    // discipline, asking where it is not. False when the user went back into a cell to correct.
    bool finishEditing();
    // Commits or closes the open editor without comparing (the value is about to be replaced).
    void endEditing();

    // True for a Return, Enter or Down on the row a filled mask has just moved to.
    bool confirmsAdvance(const QKeyEvent *event) const;
    // True for a Return, Enter or Down that ends the single surplus digit of a filled time.
    bool endsSurplusDigit(const QKeyEvent *event) const;
    // A separator typed as the first key on the row a filled value moved on to: the keys before
    // it were no value of that row. It goes back to the filled row with them. True when taken.
    bool takeSeparatorBack(QEvent *event);
    // Marks the row of mDoubtful, if any, and lets it go.
    void sayDoubt();
    bool closeQuery() override;

    bool mDataChanged = false;
    bool mLoading = false;
    // The row a completely filled value moved on to, until something happens there (-1: none).
    int mAdvancedTo = -1;
    // The row a filled time moved on to, while the only key typed there is one digit: a digit
    // more than the mask holds (hundredths under hand timing), not the next participant's time.
    int mSurplusRow = -1;
    // The row a filled value moved on to, while the keys typed there are the first ones since:
    // a digit that a separator then leaves in front of the new value is the filled value's
    // further decimal (-1: none).
    int mTypedOnAdvance = -1;
    // The row whose box filled and moved on, and whether the grid had moved onto it by itself.
    struct Filled {
        int row = -1;
        bool reachedByAdvance = false;
    } mFilled;
    // While a filled value is being taken (maskFilled), and whether that value's first key may
    // have belonged to the full value above it.
    bool mFilling = false;
    bool mFillDoubtful = false;
    // The row filled by digits alone right after the full value above it, whose doubt is said
    // (a beep and the cell marked) by the next key unless that key is a separator, which takes
    // the digits back to their row (-1: none).
    int mDoubtful = -1;
    // The entry on the last row was ended by moving on, or its box filled: keys typed now belong
    // to nobody.
    resultentry::PastEnd mPastEnd;
    // The typed values as they are compared with what is possible.
    resultentry::TypedValues mTyped;
    QString mLastDiscipline, mLastClass, mLastSquad;
    int mLastOrder = 0;

    QFrame *pnKopf = nullptr;
    QLabel *lbDisziplin = nullptr;
    QLabel *lbGruppe = nullptr;
    QComboBox *cbDisziplin = nullptr;
    QComboBox *cbWettkampfklasse = nullptr;
    QComboBox *cbRiege = nullptr;
    QWidget *pnDaten = nullptr;
    ResultGrid *sg = nullptr;
    QLabel *memoHinweis = nullptr;
    QComboBox *cbSortierung = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QLabel *lbVersuche = nullptr;
    QPushButton *btnDrucken = nullptr;
    QPushButton *btnSpeichern = nullptr;
    QPushButton *btnSchliessen = nullptr;
    QMenu *pmStatus = nullptr;
    ResultDelegate *valueDelegate = nullptr;
    ResultDelegate *attemptsDelegate = nullptr;
};

extern TfrmLeistungenListe *frmLeistungenListe;
