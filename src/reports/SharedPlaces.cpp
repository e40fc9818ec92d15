/*
 * Helpers for the ranking rule declared alongside: reading a place limit from a dialog's text, and
 * SQL that gives a ranking value or NULL.
 */
#include "reports/SharedPlaces.h"

#include "storage/Wettkampfdaten.h"

int PlaceLimitFromText(const QString &text)
{
    bool ok = false;
    const int limit = text.trimmed().toInt(&ok);
    return ok && limit > 0 ? limit : 0;
}

QString RankingValueSql(const QString &code)
{
    const DisciplineColumns c(code);
    return QStringLiteral("(CASE WHEN (%1>0) AND (IFNULL(%2,0)<2) THEN %1 END)")
        .arg(c.value, c.status);
}

QString RankingPointsSql()
{
    return QStringLiteral("(CASE WHEN SUMPunkte>0 THEN SUMPunkte END)");
}
