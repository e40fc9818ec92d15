#pragma once
// " Schuldaten": the school's master data in five tabs (main data, further data, letters, the
// school's pick lists, the term dates of a school year). OK writes everything back into the
// school record, hands the place and dates of issue to the report card and saves the school's
// INI file; a failed save is reported and the window stays open.

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class TVLSchule;

class TfrmSchuldaten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSchuldaten(QWidget *parent = nullptr);

    // Shows the school's data, runs the window and stores on OK; true when it ended with OK.
    bool execute(TVLSchule *school);

    // The school's data into the controls.
    void load();
    // The controls back into the school and the report card; no file is written.
    void store();
    // The school year shown in the date grid, read from the school's INI file.
    void chooseSchoolYear(const QString &year);

    // The school years offered: "2000/2001" up to the year after the current one.
    static QStringList SchoolYears();

    // The school year whose dates the grid shows.
    QString FSchuljahr;

    QTabWidget *pcSchuldaten = nullptr;
    // Hauptdaten
    QLineEdit *edName1 = nullptr;
    QLineEdit *edname2 = nullptr;
    QLineEdit *edName3 = nullptr;
    QLineEdit *edstrasse = nullptr;
    QLineEdit *edPLZ = nullptr;
    QLineEdit *edOrt = nullptr;
    QLineEdit *edOrtsteil = nullptr;
    QLineEdit *edTelefon = nullptr;
    QLineEdit *edFAx = nullptr;
    QLineEdit *edEMail = nullptr;
    QLineEdit *edInternet = nullptr;
    QLineEdit *edSchulNummer = nullptr;
    QComboBox *cbBundesland = nullptr;
    QLabel *lbLand = nullptr;
    QLineEdit *edSchulformen = nullptr;
    QPushButton *btnSchulformen = nullptr;
    QLineEdit *edStufeVon = nullptr;
    QLineEdit *edStufeBis = nullptr;
    QComboBox *cbGruppenbezeichnung = nullptr;
    // Zusatzdaten
    QComboBox *cbLeitung = nullptr;
    QLineEdit *edLeitungName = nullptr;
    QLineEdit *edSchultraeger = nullptr;
    QLineEdit *edLandkreis = nullptr;
    QLineEdit *edBezReg = nullptr;
    QLineEdit *edUnfallverband = nullptr;
    QLineEdit *edUnfallverbandMitgliedsNr = nullptr;
    QLineEdit *eKontoinhaber = nullptr;
    QLineEdit *eKontoNr = nullptr;
    QLineEdit *eBLZ = nullptr;
    QLineEdit *eBank = nullptr;
    QLineEdit *eIBAN = nullptr;
    QLineEdit *eBIC = nullptr;
    // Briefe
    QLineEdit *edBriefkopfZ1 = nullptr;
    QLineEdit *edBriefkopfZ2 = nullptr;
    QLineEdit *edBriefkopfZ3 = nullptr;
    QLineEdit *edAdresszeile = nullptr;
    QPlainTextEdit *edPostanschrift = nullptr;
    QComboBox *cbBriefUnterschrift = nullptr;
    // Termine
    QComboBox *eSchuljahr = nullptr;
    QComboBox *eHalbjahr = nullptr;
    QTableWidget *sgTermine = nullptr;
    QPushButton *btnTerminPlus = nullptr;
    QPushButton *btnTerminMinus = nullptr;

    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *mainTab();
    QWidget *extraTab();
    QWidget *letterTab();
    QWidget *pickListTab();
    QWidget *datesTab();
    void fillDates();
    void clearCurrentDate();
    void accept() override;

    TVLSchule *m_school = nullptr;
};

extern TfrmSchuldaten *frmSchuldaten;
