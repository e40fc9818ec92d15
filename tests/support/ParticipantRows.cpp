/*
 * Test helpers over the participant table: reading single columns of a row by start number through
 * SQL, checking stored points against the catalogue, rebuilding the table without a column, and
 * appending rows through the table object tbDaten.
 */
#include "support/ParticipantRows.h"

#include "competition/vlWettkampf.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <cmath>

namespace testsupport {

TDateTime secs(double s)
{
    // Times are fractions of a day of 86,400,000 ms: secs(90) is 90000 ms and gives 90000/86400000
    // = 1/960 day.
    return double(std::llround(s * 1000.0)) / 86400000.0;
}

double msOf(TDateTime t)
{
    // Rounding hides the floating-point error of the multiplication, so msOf(secs(90)) is exactly
    // 90000.
    return std::round(t * 86400000.0);
}

QVariant stored(int nr, const QString &field)
{
    return dmData->DataBase.scalar(
        QStringLiteral("SELECT \"%1\" FROM wettkampfdaten WHERE Startnummer=%2")
            .arg(field)
            .arg(nr));
}

double storedResult(int nr, const QString &code)
{
    const QVariant v = stored(nr, DisciplineColumn(code, DisciplineField::Value));
    if (v.isNull())
        return -1;
    return IsTimeResultCode(code) ? msOf(v.toDouble()) / 1000.0 : v.toDouble();
}

bool pointsMatchStoredResults(int nr, const QStringList &codes)
{
    const QString sex = stored(nr, QStringLiteral("Geschlecht")).toString();
    const int age = stored(nr, QStringLiteral("Alter")).toInt();
    int total = 0;
    for (const QString &code : codes) {
        const QVariant w = stored(nr, DisciplineColumn(code, DisciplineField::Value));
        const int points =
            w.isNull() ? 0 : DisciplineCatalog->GetPunkte(code, sex, age, w.toDouble());
        if (stored(nr, DisciplineColumn(code, DisciplineField::Points)).toInt() != points)
            return false;
        total += points;
    }
    return stored(nr, QStringLiteral("SUMPunkte")).toInt() == total;
}

void dropParticipantColumn(const QString &column)
{
    QStringList kept;
    // Keeps every column but the named one, matched case-insensitively, each quoted as an
    // identifier for the SELECT.
    for (const db::FieldDef &f : dmData->DataBase.columns(WettkampfdatenTable))
        if (f.name.compare(column, Qt::CaseInsensitive) != 0)
            kept << QLatin1Char('"') + f.name + QLatin1Char('"');
    dmData->DataBase.exec(
        QStringLiteral("CREATE TABLE wettkampfdaten_neu AS SELECT %1 FROM %2; "
                       "DROP TABLE %2; ALTER TABLE wettkampfdaten_neu RENAME TO %2")
            .arg(kept.join(QLatin1Char(',')), WettkampfdatenTable));
    dmData->DataBase.invalidateSchema();
}

int appendParticipant(const QString &name, const QString &sex, int age, const QStringList &codes,
                      const QString &klasse, const std::function<void(db::Table &)> &more)
{
    db::Table &t = *dmData->tbDaten;
    t.Append();
    t.FieldByName(QStringLiteral("Name")).SetAsString(name);
    t.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Vorname"));
    t.FieldByName(QStringLiteral("Geschlecht")).SetAsString(sex);
    t.FieldByName(QStringLiteral("Jahrgang")).SetAsInteger(2024 - age);
    t.FieldByName(QStringLiteral("Alter")).SetAsInteger(age);
    t.FieldByName(QStringLiteral("Altersgruppe")).SetAsString(sex + QString::number(age));
    t.FieldByName(QStringLiteral("Wettkampfklasse")).SetAsString(klasse);
    // more runs before the discipline flags are set, so it cannot clear them, and before Post, so
    // its values are saved with the row.
    if (more)
        more(t);
    for (const QString &c : codes)
        t.FieldByName(DisciplineColumn(c, DisciplineField::Selected)).SetAsBoolean(true);
    t.Post();
    // Read after Post, from the row as posted.
    return t.FieldByName(QStringLiteral("Startnummer")).AsInteger();
}

} // namespace testsupport
