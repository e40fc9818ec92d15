#pragma once
// The print choices of the run, in one place: what the print jobs hand to the report variables
// (title, filter text, discipline, class headers) and what they remember from one job to the
// next (preview or direct print, the group of the last job, certificates without a result).
// The jobs set them right before they open a report; the report variables and the compiled
// lists read them. They live for the whole run and are reset when the program ends.

#include <QString>

struct TPrintState {
    // "[Auswahl.Titel]": the discipline code of the competition list, empty for the others.
    QString PrintTitle;
    // "[Auswahl.Filter]": the chosen order and filters as the list jobs word them.
    QString PrintFilter;
    // The discipline of a certificate run, or "<Mehrkampf>"; read by the participant variables
    // "Disziplin", "DisziplinKZ" and "Leistung".
    QString PrintDisciplineCode;
    // Whether the group header "HeaderWettkampfklasse" prints.
    bool ShowClassHeader = false;
    // The compiled lists open their preview when true and print directly when false.
    bool PrintPreview = true;
    // "Wettkampfvorbereitung", "Ergebnislisten" or "Urkunden": where the report-form tree opens.
    QString LastTemplateGroup;
    // The last state of "Urkunden auch für Teilnehmer ohne Leistung".
    bool PrintWithoutResult = false;

    // Back to the state at start.
    void reset() { *this = TPrintState(); }
};

// The one print state of the run.
extern TPrintState PrintState;
