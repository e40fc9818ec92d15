/*
 * Reads and writes one discipline's result in a participant row through the discipline catalogue.
 * Points come from GetPunkte on a stored or parsed value. Display text comes from the catalogue's
 * time mask or from datacalc::FormatDistance. WriteResult saves attempts, status and value, then
 * rescores through WriteStoredPoints.
 */
#include "storage/ResultRow.h"

#include "competition/vlWettkampf.h"
#include "platform/db/Field.h"
#include "storage/DataCalc.h"
#include "storage/Wettkampfdaten.h"

int StoredPoints(const QString &code, const QString &sex, int age, const db::Field &value)
{
    return DisciplineCatalog->GetPunkte(code, sex, age, value.AsFloat());
}

int TypedPoints(const QString &code, const QString &sex, int age, const QString &text)
{
    // The text is parsed by the same ParseResultEntry that WriteResult uses, so a typed value
    // scores as it would once saved.
    return DisciplineCatalog->GetPunkte(code, sex, age,
                                        DisciplineCatalog->ParseResultEntry(code, text));
}

QString StoredResultText(const QString &code, const db::Field &value)
{
    // A time column reads as the same number of days either way.
    return StoredResultText(code, value.AsFloat());
}

QString StoredResultText(const QString &code, double stored)
{
    // Zero or a negative number stands for no result and shows as empty text.
    if (stored <= 0)
        return QString();
    return DisciplineCatalog->IsTime(code) ? DisciplineCatalog->GetDTimeString(code, stored)
                                           : datacalc::FormatDistance(stored);
}

QString StoredResultUnitText(const QString &code, double stored)
{
    const QString text = StoredResultText(code, stored);
    // An empty text stays empty, so no lone unit is shown.
    return text.isEmpty() ? text
                          : text + QStringLiteral("  ") + DisciplineCatalog->GetEinheit(code);
}

int WriteResult(db::DataSet &row, const QString &code, db::Field &value, const TypedResult &entry,
                const QString &sex, int age)
{
    db::Field &attempts = row.FieldByName(DisciplineColumn(code, DisciplineField::Attempts));
    // Fewer than one attempt clears the column rather than storing 0.
    if (entry.tries >= 1)
        attempts.SetAsInteger(entry.tries);
    else
        attempts.Clear();
    // The status is written in every case; a "no value" status then empties the value even when a
    // number was typed.
    row.FieldByName(DisciplineColumn(code, DisciplineField::Status)).SetAsInteger(entry.status);
    if (IsNoValueStatus(entry.status)) {
        value.Clear();
    } else if (entry.edited) {
        // Times and metres are both stored as the number the entry reads as.
        const double typed = DisciplineCatalog->ParseResultEntry(code, entry.text);
        if (typed <= 0)
            value.Clear();
        else
            value.SetAsFloat(typed);
    }
    // Scored from the value column as it is now, so an untouched, a cleared and a new value are
    // all scored the same way.
    return WriteStoredPoints(row, code, value, sex, age);
}

int WriteStoredPoints(db::DataSet &row, const QString &code, const db::Field &value,
                      const QString &sex, int age)
{
    const int points = StoredPoints(code, sex, age, value);
    row.FieldByName(DisciplineColumn(code, DisciplineField::Points)).SetAsInteger(points);
    return points;
}
