/*
 * Returns the program's fixed identity strings; the version text comes from the PISTO_VERSION
 * build definition.
 */
#include "platform/os/Version.h"

#include <QSysInfo>

#ifndef PISTO_VERSION
#define PISTO_VERSION "0.0.0.0"
#endif

namespace os {

QString programVersion()
{
    return QStringLiteral(PISTO_VERSION);
}

QString productName()
{
    return QStringLiteral("VLK Pistomatikum");
}

QString internalName()
{
    return QStringLiteral("Pistomatikum");
}

QString legalCopyright()
{
    return QStringLiteral("Velka Software");
}

QString operatingSystemName()
{
    return QSysInfo::prettyProductName();
}

} // namespace os
