#pragma once
// Squads for every participant: one run of squads per competition class with a maximum number
// of participants per squad, or every squad deleted. The window stays open after a run, so
// deleting and assigning can follow each other; execute() returns true when it was closed with
// "&Schließen".

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

class TfrmRiegen : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRiegen(QWidget *parent = nullptr);

    bool execute();

    QRadioButton *rbKlassen = nullptr;
    QLineEdit *edMaxTeilnehmer = nullptr;
    QRadioButton *rbLoeschen = nullptr;
    QPushButton *btnAusfuehren = nullptr;
    QPushButton *btnSchliessen = nullptr;

public Q_SLOTS:
    void Ausfuehren();

private:
    // False when the run ended early; its reason has been shown.
    bool RiegenLoeschen();
    bool RiegenZuordnen();
};

extern TfrmRiegen *frmRiegen;

// The maximum typed into the window: the whole number, 40 when the text is none.
int MaxSquadSizeOf(const QString &entry);
