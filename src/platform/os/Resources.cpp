/*
 * Finds a built-in resource from a loosely written name: the exact ":/" path first, then a sorted
 * list of every resource file, with Qt's and qpdf's left out, matched without case by path, then
 * by file name, then by name without extension. The list is built on the first look-up that misses
 * the exact path, and rebuilt when a name matches nothing.
 */
#include "platform/os/Resources.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

namespace os {

namespace {
QStringList listResources()
{
    QStringList all;
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (p.startsWith(QLatin1String(":/qt-project.org"))
            || p.startsWith(QLatin1String(":/qpdf")))
            continue;
        all << p;
    }
    // Sorted, so that among equal file names the alphabetically first path wins every time.
    all.sort();
    return all;
}

QString match(const QStringList &all, const QString &name)
{
    QString n = name;
    // Backslashes and any leading ":" or "/" are dropped, so "\sounds\a.wav" compares as
    // "sounds/a.wav".
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (n.startsWith(QLatin1Char(':')) || n.startsWith(QLatin1Char('/')))
        n.remove(0, 1);
    if (n.isEmpty())
        return QString();
    for (const QString &p : all)
        if (p.mid(2).compare(n, Qt::CaseInsensitive) == 0)
            return p;
    for (const QString &p : all)
        if (QFileInfo(p).fileName().compare(n, Qt::CaseInsensitive) == 0)
            return p;
    for (const QString &p : all)
        if (QFileInfo(p).completeBaseName().compare(n, Qt::CaseInsensitive) == 0)
            return p;
    return QString();
}
} // namespace

QString findResource(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QString();
    const QString direct = QStringLiteral(":/") + name;
    if (QFileInfo(direct).isFile())
        return direct;
    static QStringList cache = listResources();
    QString r = match(cache, name);
    if (r.isEmpty()) {
        // Resources registered after the first look-up (plugins, tests) join the list.
        cache = listResources();
        r = match(cache, name);
    }
    return r;
}

} // namespace os
