/*
 * Resolves the variable names of a report template to text for the row being printed.
 * ReportVariables splits a name into a group and a member, then looks the member up, ignoring
 * letter case, in a static table of value routines. Competition members read the global
 * Competition, while "Auswahl" and some participant members read PrintState. The other participant
 * members read the current db::Row, and names outside the three groups go to ProgramReportValue.
 * ReportRowValues keeps one row's discipline list, so its "Disziplin_n" slots split it only once;
 * the caller must call setRow whenever the printed row changes. ReportVariableNames builds the
 * designer's list from the same tables, so any member added to a table can be both printed and
 * offered.
 */
#include "reports/ReportVariables.h"

#include "competition/vlWettkampf.h"
#include "frame/ReportValues.h"
#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "platform/db/Row.h"
#include "reports/PrintState.h"
#include "storage/DataCalc.h"
#include "storage/ResultRow.h"

#include <QLocale>

#include <functional>
#include <utility>

namespace {

// The discipline code under which the print state prints the points total as the result;
// leistungText compares the code against it.
const QString kMehrkampf = QStringLiteral("<Mehrkampf>");
const QString kDateFormat = QStringLiteral("dd.mm.yyyy");

using CompetitionValue = std::function<QString(const TVLWettkampf &)>;
using ParticipantValue = std::function<QString(const db::Row &)>;

QString columnText(const db::Row &row, const QString &column)
{
    return row.FieldByName(column).AsString();
}

// Reads the column as an integer and prints it without grouping, so a stored 12 prints "12"
// whatever the column's own text form is.
QString columnNumber(const db::Row &row, const QString &column)
{
    return QString::number(row.FieldByName(column).AsInteger());
}

QString competitionYear(const TVLWettkampf &c)
{
    // The competition's two-digit year; no date, no year.
    const QString date = DateToText(c.Wettkampfdatum, QStringLiteral("yyyy"));
    // Takes the third and fourth characters of the four-digit year text, so a year ending in 07
    // gives "07" with its leading zero.
    return date.mid(2, 2);
}

const std::vector<std::pair<QString, CompetitionValue>> &competitionMembers()
{
    // Built once, on the first call. Order matters in two ways: findMember takes the first name
    // that matches in any case, and ReportVariableNames lists the names in this order. "Datum" and
    // "Wettkampfdatum" are two names for the same text.
    static const std::vector<std::pair<QString, CompetitionValue>> members = {
        {QStringLiteral("VAName"), [](const TVLWettkampf &c) { return c.VAName; }},
        {QStringLiteral("Strasse"), [](const TVLWettkampf &c) { return c.VAStrasse; }},
        {QStringLiteral("PLZ"), [](const TVLWettkampf &c) { return c.VAPLZ; }},
        {QStringLiteral("Ort"), [](const TVLWettkampf &c) { return c.VAOrt; }},
        {QStringLiteral("Bezeichnung"), [](const TVLWettkampf &c) { return c.Bezeichnung; }},
        {QStringLiteral("Bundesland"), [](const TVLWettkampf &c) { return c.VABundesland; }},
        {QStringLiteral("Wettkampfleiter"),
         [](const TVLWettkampf &c) { return c.Wettkampfleiter; }},
        {QStringLiteral("Datum"),
         [](const TVLWettkampf &c) { return DateToText(c.Wettkampfdatum, kDateFormat); }},
        {QStringLiteral("Wettkampfdatum"),
         [](const TVLWettkampf &c) { return DateToText(c.Wettkampfdatum, kDateFormat); }},
        {QStringLiteral("Wettkampfjahr"),
         [](const TVLWettkampf &c) { return QString::number(c.Wettkampfjahr); }},
        {QStringLiteral("JJ"), competitionYear},
    };
    return members;
}

// The certificate table's ranking value for the discipline of the run: a time by the
// discipline's display mask, metres with two decimals, each with its unit, or the points total.
// A participant without a result gets an empty text, never a zero.
QString leistungText(const db::Row &row)
{
    const double value = row.FieldByName(QStringLiteral("Leistung")).AsFloat();
    // A value of 0 or below counts as no result, as in the rankings' SQL.
    if (value <= 0)
        return QString();
    const QString &code = PrintState.PrintDisciplineCode;
    if (code == kMehrkampf)
        return QStringLiteral("%1 Punkte").arg(QString::number(value, 'f', 0), 4);
    return StoredResultUnitText(code, value);
}

QString badgeText(const db::Row &row)
{
    // Any value other than 1 to 3, 0 included, prints "--".
    switch (row.FieldByName(QStringLiteral("Abzeichen")).AsInteger()) {
    case 1: return QStringLiteral("GOLD");
    case 2: return QStringLiteral("SILBER");
    case 3: return QStringLiteral("BRONZE");
    default: return QStringLiteral("--");
    }
}

QString badgeDifference(const db::Row &row)
{
    const db::RowField diff = row.FieldByName(QStringLiteral("PDiff"));
    // A plus sign is added only from 1 upwards, so 5 reads "(+5)", while a value below 1 is
    // bracketed as stored and a negative one shows its own minus.
    return (diff.AsFloat() < 1 ? QStringLiteral("(") : QStringLiteral("(+")) + diff.AsString()
           + QLatin1Char(')');
}

// The row's ticked disciplines as the discipline list names them, one per slot.
QStringList disciplineList(const db::Row &row)
{
    // GetListeDisziplinen joins the names with ";" and they are split on it again, so slot n is
    // entry n-1. An empty list text splits into one empty entry.
    return datacalc::GetListeDisziplinen(row, QStringLiteral(";")).split(QLatin1Char(';'));
}

// "Disziplin_3": the third discipline ticked in the row, as the discipline list names it.
QString disciplineSlot(const db::Row &row, const QString &member, ReportRowValues *values)
{
    bool ok = false;
    // The text after the first underscore is the slot number: "Disziplin_3" gives 3, while
    // "Disziplin_x" fails to convert and counts as 0.
    int n = member.section(QLatin1Char('_'), 1).toInt(&ok);
    if (!ok)
        n = 0;
    // The slot number is a byte, as the templates have always counted it.
    n = ((n % 256) + 256) % 256;
    // Slot 0 prints nothing, as does a number that is missing, unreadable, or wraps to 0 (such as
    // 256). A number like 300 wraps to 44 instead.
    if (n == 0)
        return QString();
    // value() answers an empty text past the list's end, so Disziplin_10 of a row with three
    // disciplines prints empty. With values, the list is split once per row and shared by all its
    // slots.
    return (values ? values->disciplines(row) : disciplineList(row)).value(n - 1);
}

const std::vector<std::pair<QString, ParticipantValue>> &participantMembers()
{
    // Filled once by a lambda that is called at once. The plain columns come first and print the
    // column of the same name; the name is captured by value for each lambda.
    static const std::vector<std::pair<QString, ParticipantValue>> members = [] {
        std::vector<std::pair<QString, ParticipantValue>> m;
        for (const char *column :
             {"Name", "Vorname", "Verein", "Land", "Strasse", "PLZ", "Ort", "Altersgruppe", "Riege",
              "Startnummer", "Geschlecht", "Platz", "NameVorname"}) {
            const QString name = QString::fromLatin1(column);
            if (name == QLatin1String("Platz"))
                // A certificate for a participant without a result carries place 0: it prints
                // no place.
                m.emplace_back(name, [](const db::Row &row) {
                    const QString text = columnText(row, QStringLiteral("Platz"));
                    return text == QLatin1String("0") ? QString() : text;
                });
            else
                m.emplace_back(name, [name](const db::Row &row) { return columnText(row, name); });
        }
        // Two member names print the same column.
        const auto klasse = [](const db::Row &row) {
            return columnText(row, QStringLiteral("Wettkampfklasse"));
        };
        m.emplace_back(QStringLiteral("Wettkampfklasse"), klasse);
        m.emplace_back(QStringLiteral("Klasse"), klasse);
        m.emplace_back(QStringLiteral("Geburtsdatum"), [](const db::Row &row) {
            return DateToText(row.FieldByName(QStringLiteral("Geburtsdatum")).AsDateTime(),
                              kDateFormat);
        });
        m.emplace_back(QStringLiteral("Jahrgang"), [](const db::Row &row) {
            return columnNumber(row, QStringLiteral("Jahrgang"));
        });
        m.emplace_back(QStringLiteral("Stufe"), [](const db::Row &row) {
            return columnNumber(row, QStringLiteral("Stufe"));
        });
        m.emplace_back(QStringLiteral("Punkte"), [](const db::Row &row) {
            return columnNumber(row, QStringLiteral("SUMPunkte"));
        });
        // A known member, so the designer offers it, yet it always prints empty.
        m.emplace_back(QStringLiteral("Urkunde"), [](const db::Row &) { return QString(); });
        m.emplace_back(QStringLiteral("Disziplinen"), [](const db::Row &row) {
            return datacalc::GetListeDisziplinenKZ(row, QStringLiteral(", "));
        });
        // Disziplin and DisziplinKZ ignore the row: they name the discipline the print state is
        // printing for.
        m.emplace_back(QStringLiteral("Disziplin"), [](const db::Row &) {
            return DisciplineCatalog->GetBezeichnung(PrintState.PrintDisciplineCode);
        });
        m.emplace_back(QStringLiteral("DisziplinKZ"),
                       [](const db::Row &) { return PrintState.PrintDisciplineCode; });
        m.emplace_back(QStringLiteral("Leistung"), leistungText);
        m.emplace_back(QStringLiteral("ListeLeistungen"), [](const db::Row &row) {
            // Joined with line breaks, so each result stands on its own line of the field.
            return datacalc::GetListeLeistungen(row, QStringLiteral("\r\n"));
        });
        m.emplace_back(QStringLiteral("ListeStaffelteilnehmer"), [](const db::Row &row) {
            return datacalc::GetListeStaffelteilnehmer(row, QStringLiteral("\r\n"));
        });
        m.emplace_back(QStringLiteral("DLVMehrkampfabzeichen"), badgeText);
        m.emplace_back(QStringLiteral("DLVMehrkampfabzeichenWK"), [](const db::Row &row) {
            // A WK value of 7 prints "(7-Kampf)".
            return QStringLiteral("(%1-Kampf)")
                .arg(row.FieldByName(QStringLiteral("WK")).AsInteger());
        });
        m.emplace_back(QStringLiteral("DLVMehrkampfabzeichenP"),
                       [](const db::Row &row) { return columnText(row, QStringLiteral("PSUM")); });
        m.emplace_back(QStringLiteral("DLVMehrkampfabzeichenPDG"), badgeDifference);
        m.emplace_back(QStringLiteral("DLVMehrkampfabzeichenAK"), [](const db::Row &row) {
            return columnText(row, QStringLiteral("Altersgruppe"));
        });
        return m;
    }();
    return members;
}

// The value routine of a member, compared without regard to letter case; nullptr when the group
// has no such member.
template <typename Members>
const typename Members::value_type::second_type *findMember(const Members &members,
                                                            const QString &member)
{
    // A linear scan in table order where the first match wins. The returned pointer points into a
    // static table, so it stays valid for the program's run.
    for (const auto &[name, value] : members)
        if (name.compare(member, Qt::CaseInsensitive) == 0)
            return &value;
    return nullptr;
}

QString participantValue(const QString &member, const db::Row &row, ReportRowValues *values)
{
    if (const ParticipantValue *value = findMember(participantMembers(), member))
        return (*value)(row);
    // Reached only by names missing from the table. Any member holding "Disziplin_", in any case
    // and anywhere in the name, is read as a slot.
    if (member.contains(QLatin1String("Disziplin_"), Qt::CaseInsensitive))
        return disciplineSlot(row, member, values);
    return QString();
}

} // namespace

void ReportRowValues::setRow(int row)
{
    // Only a change of index drops the cached list, so a caller may call this before every
    // variable of the same row.
    if (row == m_row)
        return;
    m_row = row;
    m_disciplines.reset();
}

const QStringList &ReportRowValues::disciplines(const db::Row &row)
{
    // Built from the row passed on the first call after setRow. Later calls for the same index
    // reuse it, even when they pass another row object.
    if (!m_disciplines)
        m_disciplines = disciplineList(row);
    return *m_disciplines;
}

std::optional<QString> ReportVariables(const QString &VarName, const db::Row *row)
{
    // Without a ReportRowValues, each slot variable splits the discipline list anew.
    return ReportVariables(VarName, row, nullptr);
}

std::optional<QString> ReportVariables(const QString &VarName, const db::Row *row,
                                       ReportRowValues *values)
{
    // "Group.Member": the text before the first dot and the one up to the next; looked up for
    // every text of every row, so found by position rather than by splitting the name.
    const qsizetype dot = VarName.indexOf(QLatin1Char('.'));
    const qsizetype next = dot < 0 ? -1 : VarName.indexOf(QLatin1Char('.'), dot + 1);
    // "Teilnehmer.Name.x" gives prefix "Teilnehmer" and member "Name". "Datum" has no dot, so the
    // prefix is the whole name and the member is empty.
    const QString prefix = dot < 0 ? VarName : VarName.left(dot);
    const QString member =
        dot < 0 ? QString() : VarName.mid(dot + 1, next < 0 ? -1 : next - dot - 1);
    try {
        // The group is compared with exact case; only the member ignores case.
        if (prefix == QLatin1String("Wettkampf")) {
            const CompetitionValue *value = findMember(competitionMembers(), member);
            // An unknown member, or no competition loaded, prints empty rather than nullopt, so
            // the engine never sees such a name.
            return value && Competition ? (*value)(*Competition) : QString();
        }
        if (prefix == QLatin1String("Auswahl")) {
            if (member.compare(QLatin1String("Titel"), Qt::CaseInsensitive) == 0)
                return PrintState.PrintTitle;
            if (member.compare(QLatin1String("Filter"), Qt::CaseInsensitive) == 0)
                return PrintState.PrintFilter;
            return QString();
        }
        if (prefix == QLatin1String("Teilnehmer")) {
            // Only this group depends on the row: without an active row, the name goes back to the
            // engine.
            if (!row || !row->Active())
                return std::nullopt;
            return participantValue(member, *row, values);
        }
    } catch (const std::exception &) {
        // A value that cannot be read (mostly a column this data set does not have) prints as
        // an empty field; the report goes on.
        return QString();
    }
    // Names outside the three groups, such as "Datum" or "PName", fall through here. This call is
    // outside the try, so its exceptions are not caught by it.
    return ProgramReportValue(VarName);
}

QStringList ReportVariableNames()
{
    QStringList names;
    for (const auto &member : competitionMembers())
        names << QStringLiteral("Wettkampf.") + member.first;
    names << QStringLiteral("Auswahl.Titel") << QStringLiteral("Auswahl.Filter");
    for (const auto &member : participantMembers())
        names << QStringLiteral("Teilnehmer.") + member.first;
    // Lists slots 1 to 10 only, although disciplineSlot reads any number up to 255.
    for (int n = 1; n <= 10; ++n)
        names << QStringLiteral("Teilnehmer.Disziplin_%1").arg(n);
    // These names are not in any table; ReportVariables answers them through its fall-through to
    // ProgramReportValue.
    names << QStringLiteral("Datum") << QStringLiteral("Jahr") << QStringLiteral("Monat")
          << QStringLiteral("PName") << QStringLiteral("PVersion");
    return names;
}
