#pragma once
// Competition classes for many participants at once, one of three ways: the federation's class
// for everyone's sex and age, everyone's age group as class, or a class name of the user's own
// for one sex and age range. " Ausführen" runs the chosen way and the window stays open, so
// several assignments can follow each other; execute() returns true when it was closed with
// "&Schließen".

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmZuordnungWK : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZuordnungWK(QWidget *parent = nullptr);

    bool execute();

    QRadioButton *rbDLV = nullptr;
    QRadioButton *rbAK = nullptr;
    QRadioButton *rbEigene = nullptr;
    QComboBox *cbGeschlecht = nullptr;
    QLineEdit *edAlterVon = nullptr;
    QLineEdit *edAlterBis = nullptr;
    QLineEdit *edWettkampfklasse = nullptr;
    QPushButton *btnAusfuehren = nullptr;
    QPushButton *btnSchliessen = nullptr;

public Q_SLOTS:
    void Ausfuehren();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void KlassenDLV();
    void KlassenAK();
    void KlassenEigene();
    // Runs one of the statements that write the classes straight into the table.
    void runStatement(const std::function<void()> &statement);
};

extern TfrmZuordnungWK *frmZuordnungWK;

// An age typed into the window: the whole number, 0 when the text is none.
int AgeOf(const QString &entry);
