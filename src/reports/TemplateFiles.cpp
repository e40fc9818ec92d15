/*
 * Finds template files by their suffix in any letter case, turns a file name into the text a tree
 * shows, and resolves a chosen name back to its path.
 */
#include "reports/TemplateFiles.h"

#include <QDir>
#include <QFileInfo>

namespace {
const QString TemplateSuffix = QStringLiteral(".fr3");
}

QStringList TemplateFileNames(const QString &folder)
{
    QDir dir(folder);
    // Name patterns of a QDir ignore letter case: "Urkunde.FR3" is a template as well.
    dir.setNameFilters({QStringLiteral("*") + TemplateSuffix});
    return dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString TemplateNodeText(const QString &fileName)
{
    return fileName.endsWith(TemplateSuffix, Qt::CaseInsensitive)
               ? fileName.chopped(TemplateSuffix.size())
               : fileName;
}

QString FindTemplateFile(const QString &folder, const QString &name)
{
    // A name holding "/" is no plain file name of the folder, so it finds nothing; neither does
    // empty input.
    if (folder.isEmpty() || name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    const QDir dir(folder);
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    // Only when the exact name is no file are the entries compared ignoring case. The first one in
    // the directory's listing order wins.
    for (const QString &entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return QString();
}
