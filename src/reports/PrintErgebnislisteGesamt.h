#pragma once
// The print job of the overall result list ("Ergebnisliste"): the results of all disciplines of
// every competition class, ranked per class and discipline. The participant table keeps a
// participant's results side by side in one row, so the job first turns the rows into a memory
// table with one row per participant and entered discipline (absent participants and those
// without scoring left out), then lets TfrmQRErgebnislisteGesamt number the places.

#include <QString>

#include <memory>

class TPrintMemoryTable;
class TfrmQRErgebnislisteGesamt;

namespace db {
class Query;
}

// The choices of the job's dialog.
struct TErgebnislisteGesamtAuswahl {
    int Wertungsgruppe = 0;                             // 1 to 5, 0 for all participants
    QString Wettkampfklasse = QStringLiteral("<alle>"); // a class, or "<alle>"
    int PlatzMax = 0;                                   // last place printed, 0 for all
};

// Fills the memory table from the participant table and opens qy on its rows for the choice, in
// the list's order: class, discipline code, rows with a value first, times ascending, lengths
// descending, fewer attempts first. The table lives as long as the returned guard. Errors of the
// database reach the caller (the guard has dropped the table by then).
std::unique_ptr<TPrintMemoryTable> SelectErgebnislisteGesamt(db::Query &qy,
                                                             const TErgebnislisteGesamtAuswahl &a);

// The list's place limit, titles (competition, organiser, "d.m.yyyy - place") and filter line
// ("[group] [class] [Platz 1 bis n]") for the choice; the filter band always prints.
void SetupErgebnislisteGesamt(TfrmQRErgebnislisteGesamt &list,
                              const TErgebnislisteGesamtAuswahl &a);

// The job: asks the choices, builds the rows and opens the preview or prints, as the run's
// print choice says. An error while selecting the rows is reported ("Fehler bei Auswahl der
// Druckdaten") and nothing is printed; no selected row gives the usual notice.
void PrintErgebnislisteGesamt();
