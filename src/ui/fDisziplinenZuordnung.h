#pragma once
// Disciplines for many participants at once: the disciplines of the multi-event badge by sex
// and age for the 3-event, 4/5-event or 7/10-event competition, and the window that gives one
// competition class the same disciplines. execute() returns true when the window was closed
// with "Schließen".

#include <QDialog>

class QPushButton;

class TfrmDisziplinenZuordnung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDisziplinenZuordnung(QWidget *parent = nullptr);

    bool execute();

    QPushButton *btnWettkampfklassen = nullptr;
    QPushButton *btn3Kampf = nullptr;
    QPushButton *btn45Kampf = nullptr;
    QPushButton *btn710Kampf = nullptr;
    QPushButton *btnSchliessen = nullptr;

    // Ticks the badge disciplines of every participant after a confirmation: 3 for the 3-event
    // competition, 4 for 4/5 (the 5-event disciplines win where both exist), 7 for 7/10.
    void AssignBadgeDisciplines(int aWK);
    // The per-class window.
    void ZuordnungWettkampfklassen();
};

extern TfrmDisziplinenZuordnung *frmDisziplinenZuordnung;
