#include "platform/os/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {
QString strip(QString p)
{
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}
int g_adminOverride = -1;

struct PrivateRoots {
    QString data;
    QStringList others;
};
PrivateRoots &privateRoots()
{
    static PrivateRoots roots;
    return roots;
}

QString cleanAbsolute(const QString &path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool below(const QString &path, const QString &root)
{
    return !root.isEmpty()
           && (path == root || (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/')));
}

// The root that path lies in, empty when none. A root reached through a link counts by its real
// place too.
QString rootOf(const QString &path)
{
    const QString p = cleanAbsolute(path);
    if (p.isEmpty())
        return QString();
    QStringList roots = privateRoots().others;
    if (!privateRoots().data.isEmpty())
        roots.prepend(privateRoots().data);
    for (const QString &r : std::as_const(roots))
        if (below(p, r))
            return r;
    return QString();
}

// Removes the rights of group and others from one file or folder; a link, a special file and a
// file with a second name (that name may belong elsewhere) stay as they are.
void narrowOne(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !(st.st_mode & 077))
        return;
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && st.st_nlink == 1))
        ::chmod(path.constData(), st.st_mode & 07700);
}

} // namespace

void setPrivateDataFolder(const QString &folder)
{
    privateRoots().data = cleanAbsolute(folder);
}

void addPrivateFolder(const QString &folder)
{
    const QString f = cleanAbsolute(folder);
    if (!f.isEmpty() && !privateRoots().others.contains(f))
        privateRoots().others.append(f);
}

bool isPrivatePath(const QString &path)
{
    return !rootOf(path).isEmpty();
}

void narrowPrivate(const QString &path)
{
    const QString root = rootOf(path);
    if (root.isEmpty())
        return;
    const QString p = cleanAbsolute(path);
    // The root itself first, then each folder on the way down, then the path.
    narrowOne(QFile::encodeName(root));
    qsizetype at = root.size();
    while (at < p.size()) {
        at = p.indexOf(QLatin1Char('/'), at + 1);
        if (at < 0)
            at = p.size();
        narrowOne(QFile::encodeName(p.left(at)));
    }
}

unsigned newFileMode(const QString &path)
{
    return isPrivatePath(path) ? 0600u : 0666u;
}

bool makeFolder(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    const QString p = cleanAbsolute(path);
    const bool priv = isPrivatePath(p);
    // The missing folders from the top down; each one is made as the rule of its place says.
    QStringList missing;
    for (QString f = p; !f.isEmpty() && !QFileInfo::exists(f) && f != QLatin1String("/");
         f = QFileInfo(f).absolutePath())
        missing.prepend(f);
    for (const QString &f : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(f);
        if (::mkdir(name.constData(), isPrivatePath(f) ? 0700 : 0777) != 0 && !QFileInfo(f).isDir())
            return false;
    }
    if (priv)
        narrowPrivate(p);
    return QFileInfo(p).isDir();
}

QString appDataDir()
{
    return strip(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString commonAppDataDir()
{
    // The shared locations follow the user's own one; the first of them is the machine's.
    const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return all.size() > 1 ? strip(all.at(1)) : QString();
}

QString documentsDir()
{
    return strip(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString desktopDir()
{
    return strip(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString applicationsDir()
{
    return strip(QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation));
}

QString tempDir()
{
    return strip(QDir::tempPath());
}

QString homeDir()
{
    return strip(QDir::homePath());
}

bool isAdmin()
{
    if (g_adminOverride >= 0)
        return g_adminOverride == 1;
    return geteuid() == 0;
}

void setAdminOverride(int value)
{
    g_adminOverride = value;
}

} // namespace os
