#pragma once
// The print jobs of the three template lists: registration list ("Meldeliste.fr3"), participant
// list ("Teilnehmerliste.fr3") and competition list for one discipline ("Wettkampfliste
// Einzeldisziplin.fr3"). Each asks its choices in its dialog, selects the rows on dmData's
// QYPrint, hands its title and filter text to the report variables and shows the template of
// the competition's "Wettkampfvorbereitung" folder with those rows. QYPrint is closed again on
// every path.

#include <QString>

namespace db {
class Query;
}

void PrintMeldeliste();
void PrintTeilnehmerliste();
void PrintWettkampflisteDisziplin();

// The choices of a list as its dialog gives them; the statements and filter texts are built
// from them.
struct TListenAuswahl {
    // Empty for all.
    QString Wettkampfklasse;
    QString Verein;
    QString Riege;
    // A discipline code; "<alle>" (participant list) or empty for none.
    QString Disziplin;
    // 0 for all.
    int Jahrgang = 0;
    // Scoring group 1 to 5, 0 for all.
    int Wertungsgruppe = 0;
    // 0 "Startnummer", 1 "Name", 2 "Wettkampfklasse", 3 "Verein", 4 "Riege".
    int Sortierung = 0;
    // "Wettkampfklassen trennen".
    bool KlassenTrennen = false;
};

// Each list's statement with its parameters bound, on a closed query.
void SelectMeldeliste(db::Query &qy, const TListenAuswahl &a);
void SelectTeilnehmerliste(db::Query &qy, const TListenAuswahl &a);
void SelectWettkampflisteDisziplin(db::Query &qy, const TListenAuswahl &a);

// "[Auswahl.Filter]" of the registration list: scoring group, club, class.
QString FilterMeldeliste(const TListenAuswahl &a);
// "[Auswahl.Filter]" of the participant and the competition list: order, class, club, squad,
// discipline.
QString FilterTeilnehmerliste(const TListenAuswahl &a);
