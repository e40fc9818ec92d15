#pragma once
// The print dispatcher: a print-form name, chosen in the report-form tree or fixed by a button,
// becomes its print job. The built-in forms are compared letter case included; any other name
// with ".fr3" is a template: a certificate when the folder "Urkunden" holds it, else a
// competition card. Any other name runs nothing.
//
// Also here: the jobs of four compiled result lists ("Leistungen Einzeldisziplin",
// "Ergebnisliste Mehrkampf" and its short form, "Ergebnisliste Einzeldisziplin"). Each asks its
// choices, selects its rows into the data module's general query, and opens the list's preview
// or prints it (PrintState.PrintPreview); the query is closed again on every path.

#include <QString>

#include <functional>

// Runs the job of the print form name. preview goes to PrintState.PrintPreview, which the
// compiled lists follow.
void PrintFormular(const QString &name, bool preview);

// Where the dispatcher sends a name, without running anything.
struct TPrintRoute {
    enum Kind {
        None,         // no job for the name
        List,         // a built-in print form
        Certificates, // a template found in "Urkunden"
        Cards,        // any other template
    };
    Kind kind = None;
    // The built-in form as the table names it, or the template name handed to its job.
    QString name;
    // The job; empty while the program has no job for the form.
    std::function<void()> run;
};
TPrintRoute PrintFormularRoute(const QString &name);

// Whether the print form has a job in the program; the report-form tree shows a built-in
// entry without one, but it cannot be chosen.
bool PrintFormularAvailable(const QString &name);

// The compiled-list jobs.
void PrintLeistungenEinzeldisziplin();
void PrintErgebnislisteMehrkampf();
void PrintErgebnislisteMehrkampfKurzform();
void PrintErgebnislisteEinzeldisziplin();
