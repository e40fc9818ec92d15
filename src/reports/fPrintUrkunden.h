#pragma once
// The choices of a certificate run: scoring group, class, discipline (or the points total
// "<Mehrkampf>"), squad, start-number range, place range and whether participants without a
// result get a certificate too. The job creates it, runs execute, reads the choices and frees
// it; " Formulare anpassen..." opens a certificate template in the designer.

#include "reports/fPrintDialog.h"

class QCheckBox;
class QLineEdit;

class TfrmPrintUrkunden : public TfrmPrintDialog {
    Q_OBJECT
public:
    explicit TfrmPrintUrkunden(QWidget *parent = nullptr);
    ~TfrmPrintUrkunden() override;

    // Fills the lists (class at the current participant's class, discipline "<Mehrkampf>",
    // squad and scoring group at "<Alle>") and shows the dialog; true when closed with "Weiter".
    bool execute();

    // The choices as the job reads them.
    // The number of the chosen scoring group, 1 to 5, or 0 for "<Alle>".
    int Wertungsgruppe() const;
    // The class text ("<Alle>" possible).
    QString Wettkampfklasse() const;
    // The discipline code or "<Mehrkampf>".
    QString Disziplin() const;
    // The squad, empty while "<Alle>" is chosen.
    QString Riege() const;
    // A field's text as a whole number, -1 when it is none.
    static int NumberOf(const QLineEdit *edit);

    // A click into the start-number field "von": when it is empty, it and an empty "bis" get
    // the start number of the participant table's current row.
    void eSIDVonClick();
    // " Formulare anpassen...": behind the administrator password, in a writable template
    // folder, a certificate template chosen and opened in the designer.
    void btnFormulareClick();

    QComboBox *cbWertungsgruppe = nullptr;
    QComboBox *cbWettkampfklasse = nullptr;
    QComboBox *cbDisziplin = nullptr;
    QComboBox *cbRiege = nullptr;
    QLineEdit *eSIDVon = nullptr;
    QLineEdit *eSIDBis = nullptr;
    QLineEdit *ePlatzVon = nullptr;
    QLineEdit *ePlatzBis = nullptr;
    QCheckBox *cbmUrkundeOhneLeistung = nullptr;
    QPushButton *btnFormulare = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // "von" and "bis" fields in one row of the grid.
    void addRange(const QString &label, const QString &fromName, const QString &toName,
                  QLineEdit *&from, QLineEdit *&to);
};

extern TfrmPrintUrkunden *frmPrintUrkunden;
