#include "reports/SharedPlaces.h"

int PlaceLimitFromText(const QString &text)
{
    bool ok = false;
    const int limit = text.trimmed().toInt(&ok);
    return ok && limit > 0 ? limit : 0;
}
