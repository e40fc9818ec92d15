#pragma once
// The options dialog: the competition of the open database (name, days, place, organiser,
// remarks), its scoring conditions, the administrator password, and the way to the template
// designer, the template folder and the settings print. It works on Competition, on fields of
// Prog, on ShowAttempts and on the remarks row of the settings store; everything is stored at
// once after OK. The main window closes and reopens the database when execute() returns true.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOptions(QWidget *parent = nullptr);

    // Fills the dialog, shows it modally and, after OK, stores everything; true then.
    bool execute();

    // The two halves of execute: the controls from the stored settings (mChangedWertungsbedingungen
    // false afterwards), and the controls into the settings, with the recalculation warning.
    void load();
    void store();

    // The data folder when the dialog opened.
    QString aDataDir;
    // The user changed a scoring condition since the dialog was shown.
    bool mChangedWertungsbedingungen = false;

    QTabWidget *pgcOptions = nullptr;
    // "Veranstaltung"
    QLineEdit *edBezeichnung = nullptr;
    QLineEdit *edWettkampfdatum = nullptr;
    QLineEdit *edWettkampfdatum2 = nullptr;
    QLineEdit *edOrt = nullptr;
    QLineEdit *edName = nullptr;
    QLineEdit *edWettkampfleiter = nullptr;
    QPlainTextEdit *eBemerkung = nullptr;
    QLineEdit *edPLZ = nullptr;        // hidden
    QLineEdit *edBundesland = nullptr; // hidden
    QCheckBox *cbBarcode = nullptr;    // hidden, never ticked
    // "Auswertung"
    QComboBox *cbZuordnungWK = nullptr;
    QCheckBox *rbAKUnter8 = nullptr;
    QCheckBox *rbGewichteDLV = nullptr;
    QComboBox *cbBerechnungsformeln1 = nullptr;
    QComboBox *cbBerechnungsformeln2 = nullptr;
    QPushButton *btHelp = nullptr;
    QCheckBox *cbAKF = nullptr;
    QRadioButton *rbHMessung = nullptr;
    QRadioButton *rbEMessung = nullptr;
    QTableWidget *sgWettkampfgruppen = nullptr;
    QLineEdit *eMindestpunktzahlTU = nullptr;
    QCheckBox *cbVersucheAnzeigen = nullptr;
    // "Urkundendruck"
    QPushButton *BitBtn1 = nullptr;
    QPushButton *btFormularordner = nullptr;
    // "Programm"
    QLineEdit *edPWAdmin = nullptr;
    // Below the tabs
    QPushButton *btStandard = nullptr;
    QPushButton *btPrintEinstellungen = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

public Q_SLOTS:
    // "Standardwerte": after the question, the standard scoring conditions (nothing stored).
    void Standardwerte();
    // "Formulare bearbeiten": template chooser on the template folder, then the designer.
    void FormulareBearbeiten();
    // "Formularordner öffnen", behind the administrator password.
    // The overview of the pick lists and program settings, through the print preview.
    void EinstellungenDrucken();
    void FormularordnerOeffnen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildVeranstaltung();
    QWidget *buildAuswertung();
    QWidget *buildUrkundendruck();
    QWidget *buildProgramm();
};

extern TfrmOptions *frmOptions;
