#pragma once
// Template files in the competition's template folders. The folders come from the user's own
// file manager, so a template is found whatever the letter case of its name and of its ".fr3".

#include <QString>
#include <QStringList>

// The template files of a folder (".fr3" in any case), sorted by name without regard to letter
// case; none when the folder is missing.
QStringList TemplateFileNames(const QString &folder);

// The text a tree shows for a template file: its name without the final ".fr3", so that
// "Urkunde Sieger.zwei.fr3" reads "Urkunde Sieger.zwei".
QString TemplateNodeText(const QString &fileName);

// The path of the file called name in folder, letter case ignored; empty when there is none.
// An exact match wins over one that differs in case only.
QString FindTemplateFile(const QString &folder, const QString &name);
