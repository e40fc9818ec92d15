#pragma once
// The competition-card job: one card per participant chosen in the card dialog (the current
// participant, everybody, a class, a squad, a club or a start-number range), printed with a
// template of the competition's "Wettkampfvorbereitung" folder, or of the template folder
// itself. Relay teams and absent participants never get a card. The dispatcher sends every
// template that is not a certificate here.

#include <QString>

namespace db {
class Query;
}

// Whose cards print, as the card dialog's choices give it. Empty texts and -1 mean no condition.
struct TWettkampfkartenAuswahl {
    int Startnummer = -1; // the current participant
    QString Riege;
    QString Verein;
    QString Wettkampfklasse;
    int StartNrVon = -1; // the range's lower bound; no range when below 0
    int StartNrBis = -1;
    int Sortierung = 0; // 0 "Startnummer", 1 "Name", 2 "Wettkampfklasse", 3 "Verein", 4 "Riege"
};

// Closes qy and sets it to the participants the choice selects, in its order, with every
// column of the participant table in the table's own order (the cards' discipline slots follow
// it). The statement is not opened.
void SelectWettkampfkarten(db::Query &qy, const TWettkampfkartenAuswahl &auswahl);

// Asks whose cards to print and prints them with the template file name, looked for in
// "Wettkampfvorbereitung" and then in the template folder (the name in any case); resName is the
// built-in template used when no file is found. Every failure is shown here.
void PrintWettkampfkarten(const QString &name, const QString &resName);
