#include "platform/os/Folders.h"

#include <QDir>
#include <QStandardPaths>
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
} // namespace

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
