#pragma once
// Administrative bulk operations on the participants of the open competition: recalculating age
// groups and points, renumbering the start numbers, deleting one competition class or age
// group, deleting all results, clearing all print marks. Each runs from its "Ausführen" button
// after a confirmation; execute() returns true when the window was closed with "Schließen".

#include <QDialog>

class QPushButton;

class TfrmZusatzfunktionen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZusatzfunktionen(QWidget *parent = nullptr);

    bool execute();

    QPushButton *btnNeuberechnung = nullptr;
    QPushButton *btnStartnummern = nullptr;
    QPushButton *btnWettkampfklasse = nullptr;
    QPushButton *btnAltersgruppe = nullptr;
    QPushButton *btnLeistungen = nullptr;
    QPushButton *btnDruckmarkierungen = nullptr;
    QPushButton *btnSchliessen = nullptr;

public Q_SLOTS:
    void Neuberechnung();
    void Startnummern();
    void WettkampfklasseLoeschen();
    void AltersgruppeLoeschen();
    void LeistungenLoeschen();
    void DruckmarkierungenLoeschen();

private:
    // The confirmation of every operation: true on "Ausführen".
    bool confirm(const QString &instruction, const QString &content);
    // Deletes every participant whose column holds the current participant's value.
    void deleteGroup(const QString &column, const QString &instruction, const QString &question);
};

extern TfrmZusatzfunktionen *frmZusatzfunktionen;

// The first start number typed into the renumbering prompt: a whole number from 0 to 99999
// counts as typed, anything else as 1.
int FirstStartNumberOf(const QString &entry);
