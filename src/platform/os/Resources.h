#pragma once
// Built-in resources, found by name without regard to case ("Fehler" finds "FEHLER.wav").

#include <QString>

namespace os {

// ":/..." path of the resource, or empty when none matches. A name matches a resource's path
// below ":/", its file name, or its file name without extension.
QString findResource(const QString &name);

} // namespace os
