/*
 * Defines the participant table's schema and the naming rule for discipline columns. buildColumns
 * assembles the column list from WettkampfdatenDisciplineCodes, IsTimeResultCode and
 * DisciplineColumn, and WettkampfdatenColumns caches it in a function-local static.
 * CreateCompetitionTable builds tables from that list, and CompetitionColumnFaults checks an
 * existing file against it. DisciplineColumn, DisciplineCodeOf and DisciplineCodeFromColumn
 * convert between a code and its column names in both directions. CalcNameVorname fills the
 * calculated NameVorname field from the current row's Name and Vorname.
 */
#include "storage/Wettkampfdaten.h"

#include "frame/VLUtils.h"

#include <QDir>
#include <QHash>

using db::FieldDef;
using db::FieldType;

namespace {

// The vector's order is the physical column order passed to createTable, and it is also the
// expected set for CompetitionColumnFaults. The 307 columns are 52 base columns, 94 result and
// points columns for the first 47 codes, 47 entered flags, 47 status flags, 16 columns for the
// last four codes and 51 attempts columns.
QVector<FieldDef> buildColumns()
{
    QVector<FieldDef> c;
    // By default a column has no size and is not required, so Name is the only required column.
    auto add = [&c](const char *name, FieldType t, int size = 0, bool required = false) {
        c.push_back({QString::fromUtf8(name), t, size, required});
    };
    add("M", FieldType::Boolean);
    add("Startnummer", FieldType::AutoInc);
    add("ID", FieldType::Integer);
    add("TArt", FieldType::Word);
    add("MStaffel", FieldType::Boolean);
    add("MFertig", FieldType::Boolean);
    add("MDruck", FieldType::Boolean);
    add("MBezahlt", FieldType::Boolean);
    add("MAbwesend", FieldType::Boolean);
    add("MOhneWertung", FieldType::Boolean);
    add("MDisziplinen", FieldType::Boolean);
    // WG1 to WG5 follow MDisziplinen directly.
    for (const char *wg : {"WG1", "WG2", "WG3", "WG4", "WG5"})
        add(wg, FieldType::Boolean);
    add("I1", FieldType::Integer);
    add("Name", FieldType::String, 40, true);
    add("Vorname", FieldType::String, 40);
    add("Strasse", FieldType::String, 80);
    add("PLZ", FieldType::String, 8);
    add("Ort", FieldType::String, 80);
    add("Telefon", FieldType::String, 25);
    add("EMail", FieldType::String, 80);
    add("Land", FieldType::String, 8);
    add("AthletenNr", FieldType::Integer);
    add("Geschlecht", FieldType::String, 1);
    add("Geburtsdatum", FieldType::Date);
    add("Jahrgang", FieldType::Word);
    add("Alter", FieldType::Word);
    add("Altersgruppe", FieldType::String, 4);
    add("Wettkampfklasse", FieldType::String, 20);
    add("WettkampfklasseM", FieldType::String, 20);
    add("Wettkampfdatum", FieldType::Date);
    add("Meldedatum", FieldType::Date);
    add("Startgeld", FieldType::Float);
    add("Verein", FieldType::String, 60);
    add("Riege", FieldType::String, 8);
    add("Urkunde", FieldType::String, 2);
    add("SUMPunkte", FieldType::Integer);
    // Six numbered pairs, from N1 and N1Name up to N6 and N6Name, each an Integer followed by an
    // 80-character String.
    for (int i = 1; i <= 6; ++i) {
        c.push_back({QStringLiteral("N%1").arg(i), FieldType::Integer, 0, false});
        c.push_back({QStringLiteral("N%1Name").arg(i), FieldType::String, 80, false});
    }

    // Codes 0 to 46 run from 50m to Cross. From index 47 come 30m, MedBall, Standweit and
    // Klettern, whose columns are placed in one later block.
    const QStringList &codes = WettkampfdatenDisciplineCodes();
    const QStringList first47 = codes.mid(0, 47);
    // Gives Time for a time code and Float for a metre code.
    auto resultType = [](const QString &code) {
        return IsTimeResultCode(code) ? FieldType::Time : FieldType::Float;
    };
    // result and points pairs
    for (const QString &code : first47) {
        c.push_back({DisciplineColumn(code, DisciplineField::Value), resultType(code), 0, false});
        c.push_back({DisciplineColumn(code, DisciplineField::Points), FieldType::Word, 0, false});
    }
    // entered and status flags, with the 12-minute run following the steeplechase
    QStringList orderM = first47;
    // Moves 12minLauf from position 45, after 3x1000m, to just after 3000mHi at position 26. Only
    // the _M and _S blocks use this order; the _W and _P pairs keep the list order.
    orderM.removeAll(QStringLiteral("12minLauf"));
    orderM.insert(orderM.indexOf(QStringLiteral("3000mHi")) + 1, QStringLiteral("12minLauf"));
    for (const QString &code : orderM)
        c.push_back(
            {DisciplineColumn(code, DisciplineField::Selected), FieldType::Boolean, 0, false});
    for (const QString &code : orderM)
        c.push_back({DisciplineColumn(code, DisciplineField::Status), FieldType::Word, 0, false});
    // the four later disciplines, each complete
    for (const QString &code : codes.mid(47)) {
        c.push_back({DisciplineColumn(code, DisciplineField::Value), resultType(code), 0, false});
        c.push_back({DisciplineColumn(code, DisciplineField::Points), FieldType::Word, 0, false});
        c.push_back(
            {DisciplineColumn(code, DisciplineField::Selected), FieldType::Boolean, 0, false});
        c.push_back({DisciplineColumn(code, DisciplineField::Status), FieldType::Word, 0, false});
    }
    // attempts
    for (const QString &code : codes)
        c.push_back(
            {DisciplineColumn(code, DisciplineField::Attempts), FieldType::Smallint, 0, false});
    return c;
}

} // namespace

// Built once, on first use. A code's position in this list sets the order of the result columns
// and the split at index 47 in buildColumns, so reordering or inserting entries changes the table
// layout.
const QStringList &WettkampfdatenDisciplineCodes()
{
    static const QStringList codes = [] {
        QStringList l;
        for (const char *c :
             {"50m",       "60m",     "75m",       "80m",       "100m",    "200m",   "300m",
              "400m",      "600m",    "800m",      "1000m",     "1500m",   "2000m",  "3000m",
              "5000m",     "10000m",  "50mHü",     "60mHü",     "80mHü",   "100mHü", "110mHü",
              "300mHü",    "400mHü",  "1500mHi",   "2000mHi",   "3000mHi", "Hoch",   "Stab",
              "Weit",      "Drei",    "Kugel",     "Diskus",    "Hammer",  "Speer",  "Gewicht",
              "Ball80",    "Ball200", "Schldball", "4x25m",     "4x50m",   "4x75m",  "4x100m",
              "4x400m",    "3x800m",  "3x1000m",   "12minLauf", "Cross",   "30m",    "MedBall",
              "Standweit", "Klettern"})
            l << QString::fromUtf8(c);
        return l;
    }();
    return codes;
}

// Any code missing from the metre list counts as a time, including an unknown code; 12minLauf is
// in the list, so its result is Float.
bool IsTimeResultCode(const QString &code)
{
    static const QStringList metres = {
        QStringLiteral("Hoch"),      QStringLiteral("Stab"),    QStringLiteral("Weit"),
        QStringLiteral("Drei"),      QStringLiteral("Kugel"),   QStringLiteral("Diskus"),
        QStringLiteral("Hammer"),    QStringLiteral("Speer"),   QStringLiteral("Gewicht"),
        QStringLiteral("Ball80"),    QStringLiteral("Ball200"), QStringLiteral("Schldball"),
        QStringLiteral("12minLauf"), QStringLiteral("MedBall"), QStringLiteral("Standweit")};
    return !metres.contains(code);
}

QString DisciplineColumn(const QString &code, DisciplineField field)
{
    // The letter is the enum's char value, so ("Kugel", Points) gives "DKugel_P".
    return QLatin1Char('D') + code + QLatin1Char('_') + QLatin1Char(char(field));
}

QString DisciplineCodeOf(const QString &columnName, DisciplineField field)
{
    // Checks the shape before extracting: at least a D, one code character, an underscore and the
    // letter. So "D_S" (3 characters) gives an empty result, and so does "DKugel_W" asked for
    // Status.
    if (columnName.size() < 4 || !columnName.startsWith(QLatin1Char('D'))
        || columnName.at(columnName.size() - 2) != QLatin1Char('_')
        || columnName.back() != QLatin1Char(char(field)))
        return QString();
    // The code is the text between the D and the first underscore; no discipline code contains an
    // underscore, so the whole code is kept.
    return DisciplineCodeFromColumn(columnName);
}

// Holds the five names DisciplineColumn builds for the code, for callers that use them repeatedly.
DisciplineColumns::DisciplineColumns(const QString &code)
    : value(DisciplineColumn(code, DisciplineField::Value)),
      points(DisciplineColumn(code, DisciplineField::Points)),
      selected(DisciplineColumn(code, DisciplineField::Selected)),
      status(DisciplineColumn(code, DisciplineField::Status)),
      attempts(DisciplineColumn(code, DisciplineField::Attempts))
{}

QString DisciplineCodeFromColumn(const QString &columnName)
{
    // Checks no prefix: any name yields the text from its second character up to the first
    // underscore, or to the end when there is none, so "Name" gives "ame".
    return columnName.mid(1).section(QLatin1Char('_'), 0, 0);
}

const QVector<FieldDef> &WettkampfdatenColumns()
{
    // Function-local static: built on the first call, and the returned reference stays valid for
    // the whole run.
    static const QVector<FieldDef> cols = buildColumns();
    return cols;
}

const QVector<db::IndexDef> &WettkampfdatenIndexes()
{
    // Each index after ixName starts with its group column and then adds Name and Vorname.
    static const QVector<db::IndexDef> idx = {
        {QStringLiteral("ixName"), {QStringLiteral("Name"), QStringLiteral("Vorname")}, false},
        {QStringLiteral("ixVerein"),
         {QStringLiteral("Verein"), QStringLiteral("Name"), QStringLiteral("Vorname")},
         false},
        {QStringLiteral("ixRiege"),
         {QStringLiteral("Riege"), QStringLiteral("Name"), QStringLiteral("Vorname")},
         false},
        {QStringLiteral("ixWettkampfklasse"),
         {QStringLiteral("Wettkampfklasse"), QStringLiteral("Name"), QStringLiteral("Vorname")},
         false},
        {QStringLiteral("ixAltersgruppe"),
         {QStringLiteral("Altersgruppe"), QStringLiteral("Name"), QStringLiteral("Vorname")},
         false},
    };
    return idx;
}

void CreateCompetitionTable(db::Connection &connection)
{
    db::TableMeta meta;
    meta.description = QStringLiteral("Wettkampfdaten");
    meta.locale = 1031;
    meta.majorVersion = WettkampfdatenMajorVersion;
    meta.minorVersion = WettkampfdatenMinorVersion;
    // Columns and indexes come from the cached definitions, so a table created here matches what
    // CompetitionColumnFaults expects.
    connection.createTable(WettkampfdatenTable, WettkampfdatenColumns(), WettkampfdatenIndexes(),
                           meta);
}

void CreateCompetitionTable(const QString &databaseDir, const QString &key)
{
    // Tested before any open is tried, so a missing folder gives a CannotOpen error with a German
    // message naming the path.
    if (!QDir(databaseDir).exists())
        throw db::Error(QStringLiteral("Der Ordner %1 existiert nicht.").arg(databaseDir),
                        db::CannotOpen);
    db::Connection c;
    db::OpenOptions o;
    o.key = key;
    // The file is opened inside the folder with the given key, and the table is created through
    // that connection.
    c.open(JoinPath(databaseDir, WettkampfdatenFile), o);
    CreateCompetitionTable(c);
}

QString CompetitionColumnFaults(db::Connection &connection)
{
    // Reads the stored column list of the participant table and checks it with the overload below.
    return CompetitionColumnFaults(connection.columns(WettkampfdatenTable));
}

QString CompetitionColumnFaults(const QVector<db::FieldDef> &columns)
{
    // The repair of an older table adds the status of the 4 x 25 m relay as Smallint; readers
    // take it by name, so it serves as well as the Word of a new table.
    static const QString RepairedRelayStatusColumn =
        DisciplineColumn(QStringLiteral("4x25m"), DisciplineField::Status);
    // An AUTOINC column reads as a plain integer when the file lost its AUTOINCREMENT clause.
    const auto kind = [](FieldType t) { return t == FieldType::AutoInc ? FieldType::Integer : t; };
    // Stored columns are keyed by their upper-cased names, so the comparison ignores case; when
    // names repeat, the last entry wins.
    QHash<QString, FieldType> stored;
    for (const db::FieldDef &d : columns)
        stored.insert(d.name.toUpper(), kind(d.type));
    QStringList faults;
    // Walks the expected columns only, so extra stored columns are never reported.
    for (const db::FieldDef &d : WettkampfdatenColumns()) {
        const auto it = stored.constFind(d.name.toUpper());
        if (it == stored.constEnd())
            faults << QStringLiteral("Die Spalte %1 fehlt.").arg(d.name);
        else if (*it != kind(d.type)
                 && !(*it == FieldType::Smallint && d.name == RepairedRelayStatusColumn))
            faults << QStringLiteral("Die Spalte %1 hat den Typ %2 statt %3.")
                          .arg(d.name, db::fieldTypeName(*it), db::fieldTypeName(d.type));
        // Caps the message: after the fifth fault the loop stops and appends "…", so at most five
        // faults are named.
        if (faults.size() == 5) {
            faults << QStringLiteral("…");
            break;
        }
    }
    // Faults are joined by spaces; no faults gives an empty string.
    return faults.join(QLatin1Char(' '));
}

QString NameVorname(const QString &name, const QString &vorname)
{
    return JoinNonEmpty(name, vorname, QStringLiteral(", "));
}

db::FieldDef NameVornameField()
{
    return {QStringLiteral("NameVorname"), FieldType::String, 80, false};
}

void CalcNameVorname(db::Table &t)
{
    // Works on the table's current row; NameVorname must be among the table's fields, as
    // NameVornameField defines it.
    t.FieldByName(QStringLiteral("NameVorname"))
        .SetAsString(NameVorname(t.FieldByName(QStringLiteral("Name")).AsString(),
                                 t.FieldByName(QStringLiteral("Vorname")).AsString()));
}
