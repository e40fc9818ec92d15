/*
 * Sets up a test process in two steps around the construction of QApplication: first the
 * environment (offscreen platform, a private home, XDG and temporary folders under one temporary
 * folder, logging rules), since Qt reads these as it starts, then the default locale and the
 * application names.
 */
#include "support/TestMain.h"

#include <QDir>
#include <QStandardPaths>

namespace testsupport {

void prepareTestEnvironment(QTemporaryDir &home)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString base = home.path();
    for (const char *sub : {"config", "data", "cache", "docs", "runtime", "home", "tmp"})
        QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
    qputenv("HOME", (base + QStringLiteral("/home")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/cache")).toLocal8Bit());
    qputenv("XDG_DOCUMENTS_DIR", (base + QStringLiteral("/docs")).toLocal8Bit());
    qputenv("TMPDIR", (base + QStringLiteral("/tmp")).toLocal8Bit());
    qputenv("XDG_RUNTIME_DIR", (base + QStringLiteral("/runtime")).toLocal8Bit());
    // Qt expects the runtime folder to be the owner's alone (0700) and warns otherwise.
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("QT_LOGGING_RULES", "qt.multimedia*=false");
}

void prepareTestApplication()
{
    // German number formatting, so that expected values in the tests read "1,5" and not "1.5".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCoreApplication::setOrganizationName(QStringLiteral("Velka Software"));
    QCoreApplication::setApplicationName(QStringLiteral("VLK Pistomatikum"));
}

} // namespace testsupport
