/*
 * Imports participants from a dBase file in two steps. The constructor reads the whole file, uses
 * the Mappings table to decide which file column fills each participant field, and converts every
 * record not marked deleted into values in source order; importInto then stores those values
 * through one ImportRun keyed by name and given name, optionally after deleting all participants.
 * The sources vector and each record's values share one index, which is also the index into the
 * field pointers importInto builds.
 */
#include "exchange/DbfImport.h"

#include "frame/VLDate.h"
#include "frame/VLUtils.h"
#include "platform/formats/Dbase.h"
#include "storage/ImportRun.h"
#include "storage/Wettkampfdaten.h"

#include <QVector>

#include <algorithm>

namespace dbfimport {

namespace {

// How a file value becomes the value written to the participant field; the two date conversions
// give day numbers, with 0 meaning no date.
enum class Conversion {
    Text,
    WholeNumber, // 0 when the text is none
    Sex,
    Date,       // a date text, or the date of a 'D' field; 0 when unreadable
    YearInWord3 // the third blank-separated word as a year, giving 1 January; 0 when none
};

// For every participant field the columns that may fill it, in this order; a column that is
// present overwrites what an earlier one wrote.
struct Mapping {
    const char *field;
    std::initializer_list<const char *> columns;
    Conversion conversion;
};

// Mappings are applied top to bottom and columns left to right, so a file with both Name and
// Nachname takes the name from Nachname, and an S_GEB_DAT column overrides every birth date column
// listed before it.
const Mapping Mappings[] = {
    {"Name", {"Name", "Nachname", "S_Name", "Zuname", "ZUNAME_S"}, Conversion::Text},
    {"Vorname", {"Vorname", "VORNAME_S", "S_VORNAME"}, Conversion::Text},
    {"Jahrgang", {"Jahrgang"}, Conversion::WholeNumber},
    {"Geschlecht", {"Geschlecht", "Sex", "S_GESCHLE"}, Conversion::Sex},
    {"Geburtsdatum",
     {"Geburtsdatum", "Gebdatum", "Geboren", "GEBURTSDAT", "GEBURTSTAG"},
     Conversion::Date},
    {"Geburtsdatum", {"S_GEB_DAT"}, Conversion::YearInWord3},
    {"Land", {"Land", "Nation"}, Conversion::Text},
    {"Verein", {"Verein"}, Conversion::Text},
    {"Strasse", {"Strasse"}, Conversion::Text},
    {"PLZ", {"PLZ"}, Conversion::Text},
    {"Ort", {"Ort"}, Conversion::Text},
    {"EMail", {"EMAIL"}, Conversion::Text},
};

// The column of the file that fills a participant field, as the mappings resolve it.
struct Source {
    QString field;
    int column;
    Conversion conversion;
};

struct Record {
    int number;               // 1-based, for the report
    QVector<QVariant> values; // in the order of the sources
    QString name, vorname;
};

QVector<Source> resolve(const formats::DbaseFile &file)
{
    QVector<Source> sources;
    for (const Mapping &m : Mappings) {
        for (const char *c : m.columns) {
            const int at = file.fieldIndex(QString::fromLatin1(c));
            if (at < 0)
                continue;
            const QString field = QString::fromLatin1(m.field);
            // An existing source for the same participant field is replaced rather than added,
            // which keeps at most one source per field.
            auto it = std::find_if(sources.begin(), sources.end(),
                                   [&](const Source &s) { return s.field == field; });
            if (it == sources.end())
                sources.append({field, at, m.conversion});
            else
                *it = {field, at, m.conversion};
        }
    }
    return sources;
}

QVariant convert(const formats::DbaseFile &file, int record, const Source &s)
{
    switch (s.conversion) {
    case Conversion::Text: return file.text(record, s.column);
    case Conversion::WholeNumber: {
        bool ok = false;
        const int n = file.text(record, s.column).toInt(&ok);
        return ok ? n : 0;
    }
    case Conversion::Sex: return SexOf(file.text(record, s.column));
    case Conversion::Date: {
        // A 'D' field is read as a calendar date, an invalid one giving 0; any other column type
        // is parsed as text by TextToDate.
        if (file.fields()[s.column].type == 'D') {
            const QDate d = file.date(record, s.column);
            return d.isValid() ? EncodeDate(d.year(), d.month(), d.day()) : 0.0;
        }
        return TextToDate(file.text(record, s.column));
    }
    case Conversion::YearInWord3: {
        bool ok = false;
        // The text is split at blanks and its third word read as a year, so "x y 2011" gives the
        // first day of 2011 as a day number; a missing or non-numeric word gives 0.
        const int year = GetToken(file.text(record, s.column), QLatin1Char(' '), 3).toInt(&ok);
        return ok ? EncodeDate(year, 1, 1) : 0.0;
    }
    }
    return QVariant();
}

// Participants are found by name and given name without regard to case; the file has no third
// value to tell them apart.
QString keyOf(const QString &name, const QString &vorname)
{
    return importrun::matchKey(name, vorname, 0);
}

} // namespace

QString SexOf(const QString &value)
{
    // "m" and "M" give "M", and so do "Männlich" and "J" through toLower; "w", "" or "weiblich"
    // give "W".
    if (value.toUpper() == QLatin1String("M"))
        return QStringLiteral("M");
    const QString lower = value.toLower();
    return lower == QStringLiteral("männlich") || lower == QLatin1String("j") ? QStringLiteral("M")
                                                                              : QStringLiteral("W");
}

struct DbfParticipants::Data {
    QVector<Source> sources;
    QVector<Record> records;
};

DbfParticipants::DbfParticipants(const QString &fileName) : d(std::make_unique<Data>())
{
    const formats::DbaseFile file(fileName);
    d->sources = resolve(file);
    const QVector<Source> &sources = d->sources;
    const auto indexOf = [&](const char *field) {
        for (int i = 0; i < sources.size(); ++i)
            if (sources[i].field == QLatin1String(field))
                return i;
        return -1;
    };
    // -1 when the file has no column for the field; such records get an empty name and are skipped
    // by importInto.
    const int iName = indexOf("Name"), iVorname = indexOf("Vorname");
    QVector<Record> &records = d->records;
    records.reserve(file.recordCount());
    for (int r = 0; r < file.recordCount(); ++r) {
        if (file.isDeleted(r))
            continue;
        // The record number is the position in the file plus one, counted before deleted records
        // are dropped, so the report points at the file's own record.
        Record rec{r + 1, QVector<QVariant>(sources.size()), QString(), QString()};
        for (int i = 0; i < sources.size(); ++i)
            rec.values[i] = convert(file, r, sources[i]);
        rec.name = iName >= 0 ? rec.values[iName].toString() : QString();
        rec.vorname = iVorname >= 0 ? rec.values[iVorname].toString() : QString();
        records.append(rec);
    }
}

DbfParticipants::~DbfParticipants() = default;

int DbfParticipants::count() const
{
    return int(d->records.size());
}

Result DbfParticipants::importInto(db::Table &tb, bool emptyFirst, const Progress &progress) const
{
    const QVector<Source> &sources = d->sources;
    Result result;
    importrun::ImportRun run(
        tb, {QStringLiteral("Name"), [](const QString &name, const QString &vorname,
                                        const QVariant &) { return keyOf(name, vorname); }});
    // The DELETE runs after the run has been created and on the table's own connection, so it
    // belongs to the run that commit() finalises.
    if (emptyFirst) {
        const QString sql = QStringLiteral("DELETE FROM %1").arg(WettkampfdatenTable);
        tb.connection()->exec(sql);
        tb.connection()->notifyExternalChange(sql);
    }
    db::Field &geburtsdatum = tb.FieldByName(QStringLiteral("Geburtsdatum"));
    db::Field &jahrgang = tb.FieldByName(QStringLiteral("Jahrgang"));
    QVector<db::Field *> fields;
    for (const Source &s : sources)
        fields.append(&tb.FieldByName(s.field));

    int done = 0;
    for (const Record &rec : d->records) {
        const QString who = NameVorname(rec.name, rec.vorname);
        // A record without a name is reported as skipped, labelled by its record number when
        // NameVorname gives nothing.
        if (rec.name.isEmpty()) {
            run.skip(who.isEmpty() ? QStringLiteral("Datensatz %1").arg(rec.number) : who,
                     QStringLiteral("Der Datensatz hat keinen Namen."));
        } else {
            run.store(keyOf(rec.name, rec.vorname), [&](db::Table &) {
                for (int i = 0; i < fields.size(); ++i) {
                    const QVariant &v = rec.values[i];
                    // Date values of 0 or less clear the field, so a missing birth date leaves it
                    // null instead of writing day 0.
                    if (sources[i].conversion == Conversion::Date
                        || sources[i].conversion == Conversion::YearInWord3) {
                        if (v.toDouble() > 0)
                            fields[i]->SetAsDateTime(v.toDouble());
                        else
                            fields[i]->Clear();
                    } else {
                        fields[i]->SetValue(v);
                    }
                }
                // Birth dates up to 9.1.1900 leave the year of birth as it is.
                const TDateTime born = geburtsdatum.IsNull() ? 0 : geburtsdatum.AsDateTime();
                // Jahrgang is set from the birth date after all sources are written, so a valid
                // birth date overrides the file's Jahrgang column: Jahrgang 2010 and a birth date
                // in 2011 end as 2011.
                if (born > EncodeDate(1900, 1, 9))
                    jahrgang.SetAsInteger(YearOf(born));
            });
        }
        ++done;
        // Called for skipped records too, so done counts every record read.
        if (progress)
            progress(done, who);
    }
    run.commit();
    result.inserted = run.inserted();
    result.updated = run.updated();
    result.refused = run.refused();
    result.skipped = int(result.refused.size());
    return result;
}

} // namespace dbfimport
