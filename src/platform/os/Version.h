#pragma once
// The program's identity as the build gives it.

#include <QString>

namespace os {

QString programVersion(); // "1.13.0.1", from the CMake project version
QString productName();    // "VLK Pistomatikum"
QString internalName();   // "Pistomatikum"
QString legalCopyright();
QString operatingSystemName();

} // namespace os
