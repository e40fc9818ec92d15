#pragma once
// The participant data sheet: one participant or relay team at a time, edited directly in the
// participant table, with the discipline check list, the relay members looked up by start
// number, the scoring-group marks and a navigator.

#include "ui/GuardedDialog.h"
#include <QVector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace db {
class Table;
}

class TfrmDatenblatt : public GuardedDialog {
    Q_OBJECT
public:
    explicit TfrmDatenblatt(QWidget *parent = nullptr);
    ~TfrmDatenblatt() override;

    bool execute();
    // What execute does before and after the window is shown.
    void prepare();
    void finish();

    void UpdatePanels();
    void LoadDisciplineChecks();
    // False when the checks could not be written (the user has been told).
    bool StoreDisciplineChecks();
    // Writes the pending row (checks first). False when the row was refused (it stays in edit).
    bool PostRow();
    // The navigator's insert: a new row of the kind shown (single participant or relay).
    void InsertRow();
    void NextRow();
    void PriorRow();
    // Enter in the start-number box of relay member n (1 to 4).
    void LookUpMember(int n);

    int OldStartNr = -1;
    QListWidget *checkList() const { return clbDisziplinen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Binding {
        QWidget *widget = nullptr;
        QString field;
    };

    void buildUi();
    QLineEdit *addLine(QWidget *parent, const QString &name, const QString &field);
    QComboBox *addCombo(QWidget *parent, const QString &name, const QString &field, bool editable);
    QCheckBox *addCheck(QWidget *parent, const QString &name, const QString &text,
                        const QString &field);
    void loadWidgets();
    void loadWidget(const Binding &b);
    void writeWidget(const Binding &b);
    bool ensureEdit();
    void resetClass();
    void onCurrentChanged();
    void onStateChanged();
    void addTextToLists();
    bool isSinglePanelShown() const;
    bool tableEditing() const;
    bool checkTexts();
    bool closeQuery() override;
    // At closing: a new row for which no start number is left cannot be saved, whatever is
    // changed in the sheet, and asking whether to save it would only bring the same refusal. It
    // is dropped with one message that says so, giving the reason unless a save of the row has
    // said it already. True when it was dropped.
    bool dropRowWithoutNumber();
    void updateHeader();

    db::Table *tb = nullptr;
    QVector<Binding> m_bindings;
    bool m_loading = false;
    bool m_active = false; // between prepare and finish
    int m_lastState = -1;
    // A save of the pending new row was refused because no start number is left, and the user
    // was told why.
    bool m_noNumberSaid = false;

    QFrame *pnKopf = nullptr;
    QLabel *lbStartnummer = nullptr;
    QLabel *lbWettkampfklasse = nullptr;
    QLabel *lbAltersgruppe = nullptr;
    QLabel *lbJahrgang = nullptr;
    QWidget *pnDaten = nullptr;
    QCheckBox *chkMStaffel = nullptr;
    QStackedWidget *stPanels = nullptr; // pnEinzel or pnStaffel
    QWidget *pnEinzel = nullptr;
    QWidget *pnStaffel = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edJahrgang = nullptr;
    QComboBox *cbGeschlecht = nullptr;
    QComboBox *cbWettkampfklasse = nullptr;
    QComboBox *cbRiege = nullptr;
    QLineEdit *edStaffelName = nullptr;
    QLineEdit *edStaffelJahrgang = nullptr;
    QComboBox *cbStaffelGeschlecht = nullptr;
    QComboBox *cbStaffelWettkampfklasse = nullptr;
    QLineEdit *edN[4] = {};
    QLineEdit *edNName[4] = {};
    QComboBox *cbVerein = nullptr;
    QComboBox *cbLand = nullptr;
    QLineEdit *edMeldedatum = nullptr;
    QLineEdit *edStartgeld = nullptr;
    QCheckBox *chkWG[3] = {};
    QListWidget *clbDisziplinen = nullptr;
    QWidget *navigator = nullptr;
    QToolButton *btnPrior = nullptr;
    QToolButton *btnNext = nullptr;
    QToolButton *btnInsert = nullptr;
    QToolButton *btnDelete = nullptr;
    QToolButton *btnPost = nullptr;
    QToolButton *btnCancel = nullptr;
    QPushButton *btnWettkampfkarte = nullptr;
    QPushButton *btnSchliessen = nullptr;
};

extern TfrmDatenblatt *frmDatenblatt;
