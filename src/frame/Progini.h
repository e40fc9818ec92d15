#pragma once
// Program settings (per user in the settings store, or in the program's INI file in portable
// mode) and the per-database options kept in the open competition's settings table.

#include <QString>

// The file of the last dBase participant import; the import form proposes it again.
extern QString LastImportFile;
// Whether the result-entry forms show the attempts column; false until a database is loaded.
extern bool ShowAttempts;

// Loads the program settings into Prog, resolves the data folder and creates it.
void LoadProgSettings();
// Saves the program settings.
void SaveProgSettings();
// Loads the program's options kept in the open database. The data module calls it through its
// LoadDBOptions hook, which start-up sets (the competition settings follow it there).
void LoadDBOptions();
// Saves the program's options into the open database (through the SaveDBOptions hook).
void SaveDBOptions();
// Writes the program's name, version and today's date into the open database when the settings
// store wrote anything since it counted writesBefore (Options->WriteCount()).
void StampDBOptions(int writesBefore);

// The data folder (with trailing "/") that a data-folder code stands for: "S" or empty the
// standard folder, "P" the program folder's "Daten/", "E" the documents folder, "A" the folder
// chosen by the user (empty when none is set). Any other code gives the standard folder.
QString DataDirForCode(const QString &code);
