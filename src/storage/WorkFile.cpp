/*
 * Guards a work file together with its -journal file. The constructor refuses when either was
 * modified within the last hour and otherwise deletes both; the destructor deletes them again.
 */
#include "storage/WorkFile.h"

#include "platform/db/Error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

WorkFile::WorkFile(const QString &path) : m_path(path)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString &f : {m_path, m_path + QStringLiteral("-journal")}) {
        const QFileInfo fi(f);
        // isSymLink catches a dangling link, which exists() reports as absent. A modification time
        // in the future gives a negative age, so it refuses too.
        if ((fi.exists() || fi.isSymLink()) && fi.lastModified().secsTo(now) <= 3600)
            throw db::Error(
                QStringLiteral(
                    "Die Datei %1 wird gerade von einem anderen Arbeitsplatz geschrieben. "
                    "Bitte versuchen Sie es später noch einmal.")
                    .arg(QDir::toNativeSeparators(f)),
                db::CannotOpen);
    }
    remove();
}

WorkFile::~WorkFile()
{
    remove();
}

void WorkFile::remove()
{
    // The results are ignored, so a file that is missing or cannot be removed raises no error.
    QFile::remove(m_path);
    QFile::remove(m_path + QStringLiteral("-journal"));
}
