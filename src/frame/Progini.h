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
// Loads the options of the open database, then the competition settings and the age factors.
void LoadDBOptions();
// Saves the options of the open database, then the competition settings.
void SaveDBOptions();

// The data folder (with trailing "/") that a data-folder code stands for: "S" or empty the
// standard folder, "P" the program folder's "Daten/", "E" the documents folder, "A" the folder
// chosen by the user (empty when none is set). Any other code gives the standard folder.
QString DataDirForCode(const QString &code);
