/*
 * Builds the result lists. For each form, a query feeds ReadRows, which turns records into
 * TQRZeile cells, and Layout, which arranges those rows into the bands of an A4 page. The forms'
 * QRBeforePrint fill the title, filter and footer texts from the forms' fields before printing.
 * Ranked lists count places through Ranking, which restarts the shared-place count whenever a
 * row's group changes. Ranking also asks SharedPlaces, built with the form's place limit, whether
 * the row prints; a row that does not print stays in the list with no cells.
 */
#include "reports/QRErgebnislisten.h"

#include "competition/vlKlassen.h"
#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "reports/SharedPlaces.h"
#include "storage/DataCalc.h"
#include "storage/Wettkampfdaten.h"

TfrmQRErgebnislisteDZ *frmQRErgebnislisteDZ = nullptr;
TfrmQRErgebnislisteDisziplin *frmQRErgebnislisteDisziplin = nullptr;
TfrmQRErgebnislistePunkte *frmQRErgebnislistePunkte = nullptr;
TfrmQRErgebnislistePunkteKF *frmQRErgebnislistePunkteKF = nullptr;
TfrmQRErgebnislisteGesamt *frmQRErgebnislisteGesamt = nullptr;

namespace {

using report::HAlign;

// Without Prog, the version part is empty.
QString footerText()
{
    return QStringLiteral("Wettkampfauswertung: VLK Pistomatikum ")
           + (Prog ? Prog->PVersion : QString());
}

// Adds "[" + part + "]" to a filter text, one blank between the parts; an empty part adds nothing.
QString addFilterPart(const QString &text, const QString &part)
{
    // Example: "Ergebnisse Kugel" with the part "TV Nord" gives "Ergebnisse Kugel [TV Nord]".
    return part.isEmpty() ? text
                          : JoinNonEmpty(text, QLatin1Char('[') + part + QLatin1Char(']'),
                                         QStringLiteral(" "));
}

QString statusText(int status)
{
    return StatusTexts.value(status);
}

// A distance as the lists print it: two decimals with the user's decimal separator.
QString distanceText(double value)
{
    return datacalc::FormatDistance(value);
}

// The place cell and the group counting of a ranked list: the group's rows are counted by the
// shared-place rule, which restarts whenever the group changes.
class Ranking {
public:
    explicit Ranking(int limit) : m_places(limit) {}
    // Counts the row in its group; answers its place and marks whether it prints.
    int next(TQRZeile &row, double value)
    {
        // m_first makes the first row restart the count even when its group equals the empty text
        // that m_group starts with.
        if (m_first || row.group != m_group) {
            m_places.restart();
            m_group = row.group;
            m_first = false;
        }
        // shown() is read after next(), so it answers for the row just counted.
        const int place = m_places.next(value);
        row.shown = m_places.shown();
        return place;
    }

private:
    SharedPlaces m_places;
    QString m_group;
    bool m_first = true;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Leistungen Einzeldisziplin

TfrmQRErgebnislisteDZ::TfrmQRErgebnislisteDZ(QWidget *parent) : TQRListe(parent)
{
    // Set once, when the form is built.
    lbProgrammversion = footerText();
}

void SelectLeistungenEinzeldisziplin(db::Query &qy, const QString &code)
{
    // DisciplineColumns supplies the SQL for the discipline's value, status, points and attempts.
    // Only participants whose selected flag for the discipline is 1 are read, with no value
    // condition and no order, so participants without a value appear too.
    const DisciplineColumns c(code);
    qy.Close();
    qy.SQLClear();
    qy.SQLAdd(QStringLiteral(
        "SELECT Name,Vorname,Geschlecht,Altersgruppe,Jahrgang,Riege,Verein,Wettkampfklasse,Startnummer"));
    qy.SQLAdd(QStringLiteral(",MStaffel,N1,N2,N3,N4,N1Name,N2Name,N3Name,N4Name"));
    qy.SQLAdd(QStringLiteral(
                  ",MOhneWertung, (%1) AS Leistung, (%2) AS DisziplinStatus, %3, (%4) AS Versuche")
                  .arg(c.value, c.status, c.points, c.attempts));
    qy.SQLAdd(QStringLiteral("FROM wettkampfdaten"));
    // The trailing blank lets further conditions or an order be appended after the WHERE clause.
    qy.SQLAdd(QStringLiteral("WHERE (IFNULL(%1,0)=1) ").arg(c.selected));
}

void SelectErgebnislisteEinzeldisziplin(db::Query &qy, const QString &code,
                                        const QString &conditions)
{
    const DisciplineColumns d(code);
    qy.Close();
    qy.SQLClear();
    // %1 appears both raw and as Leistung, so the discipline's value column is also kept under its
    // own name.
    qy.SQLAdd(QStringLiteral("SELECT Name,Vorname,Geschlecht,Altersgruppe,Jahrgang,Riege,Verein,"
                             "Wettkampfklasse,Startnummer,MOhneWertung,%1,(%1) AS Leistung, %2, "
                             "(%3) AS Versuche")
                  .arg(d.value, d.points, d.attempts));
    qy.SQLAdd(QStringLiteral("FROM wettkampfdaten"));
    // A stored 0 or a status row has no place in a ranking: it would open the list or rank by a
    // value the status has struck out.
    qy.SQLAdd(QStringLiteral("WHERE (%1 IS NOT NULL) AND (IFNULL(MOhneWertung,0)<>1) "
                             "AND (IFNULL(MAbwesend,0)<>1)")
                  .arg(RankingValueSql(code)));
    // conditions is appended as given, directly after the WHERE clause, so it must be empty or
    // begin with AND.
    qy.SQLAdd(conditions);
    // Lower times first; longer distances first; then fewer attempts.
    const bool time = DisciplineCatalog->GetMessart(code) == QLatin1String("T");
    // Example: for a time, 12.1 ranks before 12.4; for a distance, 5.20 ranks before 4.90. Within
    // a class, equal values go by fewer attempts and then by name.
    qy.SQLAdd(
        QStringLiteral("ORDER BY Wettkampfklasse COLLATE DE, Leistung%1, Versuche, Name COLLATE DE")
            .arg(time ? QString() : QStringLiteral(" DESC")));
}

void TfrmQRErgebnislisteDZ::ReadRows(db::DataSet &qy, TQRZeilen &rows)
{
    const TQRSpalte name(qy, QStringLiteral("Name")), vorname(qy, QStringLiteral("Vorname")),
        jahrgang(qy, QStringLiteral("Jahrgang")), verein(qy, QStringLiteral("Verein")),
        klasse(qy, QStringLiteral("Wettkampfklasse")),
        startnummer(qy, QStringLiteral("Startnummer")),
        ohneWertung(qy, QStringLiteral("MOhneWertung")), staffel(qy, QStringLiteral("MStaffel")),
        leistung(qy, QStringLiteral("Leistung")), status(qy, QStringLiteral("DisziplinStatus")),
        versuche(qy, QStringLiteral("Versuche"));
    for (; !qy.Eof(); qy.Next()) {
        TQRZeile row;
        const QString nr = startnummer.text();
        // Example: "Meier, Anna  (2010) - TV Nord"; the club part is left off when the club is
        // empty.
        QString person = name.text() + QStringLiteral(", ") + vorname.text() + QStringLiteral("  (")
                         + jahrgang.text() + QLatin1Char(')');
        if (!verein.text().isEmpty())
            person += QStringLiteral(" - ") + verein.text();
        QString value = QStringLiteral("--");
        const double v = leistung.number();
        // A status of 2 or more takes precedence over any value and prints the status text. A
        // value of 0 or less prints "--", as does any Messart other than T or L.
        if (status.integer() >= 2)
            value = statusText(status.integer());
        else if (Messart == QLatin1String("T") && v > 0)
            value = withAttempts(versuche.integer(),
                                 DisciplineCatalog->GetDTimeEinheitString(Disziplin, v));
        else if (Messart == QLatin1String("L") && v > 0)
            value =
                withAttempts(versuche.integer(), distanceText(v) + QStringLiteral("  ")
                                                     + DisciplineCatalog->GetEinheit(Disziplin));
        // A participant whose MOhneWertung flag is set shows the start number in parentheses, such
        // as "(17)".
        row.cells = {ohneWertung.flag() ? QLatin1Char('(') + nr + QLatin1Char(')') : nr, person,
                     klasse.text(), value};
        row.relay = staffel.flag();
        // The relay members are read from the current record, so this must happen before
        // qy.Next().
        if (row.relay)
            row.members = relayMembers(qy);
        rows.push_back(std::move(row));
    }
}

report::Page TfrmQRErgebnislisteDZ::Layout(const TQRZeilen &rows) const
{
    // Header labels and detail cells share the x positions 0, 20, 128 and 156, so each value sits
    // under its caption; the name cell is 106 wide against the 100 of its caption.
    report::Page page = a4Page(1);
    page.bands.push_back(titleBand(report::BandKind::ReportTitle));

    report::Band header;
    header.kind = report::BandKind::ColumnHeader;
    header.name = QStringLiteral("ColumnHeaderBand1");
    header.height = 7;
    header.items = {label(QStringLiteral("lbStartNr"), 0, 1.5, 18, 5, QStringLiteral("Start-Nr."),
                          HAlign::Center, 9, true),
                    label(QStringLiteral("lbName"), 20, 1.5, 100, 5, QStringLiteral("Name"),
                          HAlign::Left, 9, true),
                    label(QStringLiteral("lbKlasse"), 128, 1.5, 28, 5,
                          QStringLiteral("Wettkampfklasse"), HAlign::Left, 9, true),
                    label(QStringLiteral("lbLeistung"), 156, 1.5, kWidth - 156, 5,
                          QStringLiteral("Leistung"), HAlign::Right, 9, true),
                    line(QStringLiteral("lnHeader"), 0, 6.8, kWidth)};
    page.bands.push_back(header);

    report::Band detail = detailBand(rows, 5.5);
    addCells(detail, rows,
             {{0, 18, HAlign::Center},
              {20, 106},
              {128, 28},
              {156, kWidth - 156, HAlign::Right, QStringLiteral("lbLeistung")}},
             0.5, 5);
    // The relay members print in a band below the row, starting at the name column.
    detail.children.push_back(relayBand(rows, 20, 136));
    page.bands.push_back(detail);
    page.bands.push_back(footerBand());
    return page;
}

// ---------------------------------------------------------------------------------------------
// Ergebnisliste Einzeldisziplin

void TfrmQRErgebnislisteDisziplin::QRBeforePrint()
{
    // Read here because ReadRows runs afterwards and chooses between time and distance formatting
    // from AMessart.
    AMessart = DisciplineCatalog->GetMessart(ADisziplin);
    ADMask = DisciplineCatalog->GetDMask(ADisziplin);
    SetCompetitionTitles();
    // The class shows in the group header.
    lbFilter = QStringLiteral("Ergebnisse ") + DisciplineCatalog->GetBezeichnung(ADisziplin);
    lbFilter = addFilterPart(lbFilter, AVerein);
    lbFilter = addFilterPart(lbFilter, ARiege);
    // The filter line always prints on this list, since it names the discipline.
    QRFilter = true;
    lbProgrammversion = footerText();
}

void TfrmQRErgebnislisteDisziplin::ReadRows(db::DataSet &qy, TQRZeilen &rows)
{
    const TQRSpalte name(qy, QStringLiteral("Name")), vorname(qy, QStringLiteral("Vorname")),
        startnummer(qy, QStringLiteral("Startnummer")),
        klasse(qy, QStringLiteral("Wettkampfklasse")), leistung(qy, QStringLiteral("Leistung")),
        versuche(qy, QStringLiteral("Versuche"));
    // Anything but T is formatted as a distance.
    const bool time = AMessart == QLatin1String("T");
    Ranking ranking(iPlatzMax);
    for (; !qy.Eof(); qy.Next()) {
        TQRZeile row;
        // The class is both the grouping key and the header caption, so the place count restarts
        // with each class.
        row.group = row.groupCaption = klasse.text();
        const double v = leistung.number();
        const int place = ranking.next(row, v);
        // A row past the limit stays in rows, but with no cells.
        if (row.shown) {
            // The time string carries its unit; the distance prints without one here, unlike on
            // the single-discipline performance list.
            const QString value =
                time ? DisciplineCatalog->GetDTimeEinheitString(ADisziplin, v) : distanceText(v);
            row.cells = {placeText(place),
                         name.text() + QStringLiteral(", ") + vorname.text()
                             + QStringLiteral("   (") + startnummer.text() + QLatin1Char(')'),
                         withAttempts(versuche.integer(), value)};
        }
        rows.push_back(std::move(row));
    }
}

report::Page TfrmQRErgebnislisteDisziplin::Layout(const TQRZeilen &rows) const
{
    // Two columns per page: the cells are laid out against columnWidth rather than kWidth, and the
    // name cell takes the width the place and value cells leave.
    report::Page page = a4Page(2);
    const double width = page.columnWidth();
    page.bands.push_back(titleBand(report::BandKind::PageHeader));
    page.bands.push_back(groupHeader(rows, width));
    report::Band detail = detailBand(rows, 5);
    addCells(detail, rows,
             {{0, 9, HAlign::Right, QStringLiteral("lbPlatz")},
              {10, width - 38, HAlign::Left, QStringLiteral("lbName"), true},
              {width - 28, 28, HAlign::Right, QStringLiteral("lbLeistung")}},
             0.3, 4.5);
    page.bands.push_back(detail);
    page.bands.push_back(groupFooter());
    page.bands.push_back(footerBand());
    return page;
}

// ---------------------------------------------------------------------------------------------
// Ergebnisliste Mehrkampf

QString TfrmQRErgebnislistePunkte::filterLine(const QString &start) const
{
    // Example: the start "Ergebnisse Mehrkampf" with class "M14", no club and squad "3" gives
    // "Ergebnisse Mehrkampf [M14] [3]".
    return addFilterPart(addFilterPart(addFilterPart(start, AWettkampfklasse), AVerein), ARiege);
}

void TfrmQRErgebnislistePunkte::QRBeforePrint()
{
    SetCompetitionTitles();
    lbFilter = filterLine(QString());
    // With nothing chosen, the filter line is empty and hidden.
    QRFilter = !lbFilter.isEmpty();
    // One chosen class needs no class headers: the filter line names it.
    m_classHeader = AWettkampfklasse.isEmpty();
    lbProgrammversion = footerText();
}

namespace {

// A discipline's columns as the discipline line reads them; a column the selection lacks is null.
struct TickedColumn {
    QString code;
    bool time = false;
    const db::Field *m = nullptr;
    const db::Field *w = nullptr;
    const db::Field *p = nullptr;
    const db::Field *s = nullptr;
};

// The selected-columns of the query from its second column to its last, in their order.
std::vector<TickedColumn> tickedColumns(const db::DataSet &qy)
{
    std::vector<TickedColumn> columns;
    // The loop starts at index 1, so field 0 is never taken as a discipline column.
    for (int i = 1; i < qy.FieldCount(); ++i) {
        const db::Field &m = qy.Fields(i);
        // Any field whose name contains "_M" counts as a selected flag; its code names the value,
        // points and status fields, each of which is null when the query lacks it.
        if (!m.FieldName().contains(QLatin1String("_M")))
            continue;
        TickedColumn c;
        c.code = DisciplineCodeFromColumn(m.FieldName());
        c.time = DisciplineCatalog->IsTime(c.code);
        c.m = &m;
        c.w = qy.FindField(DisciplineColumn(c.code, DisciplineField::Value));
        c.p = qy.FindField(DisciplineColumn(c.code, DisciplineField::Points));
        c.s = qy.FindField(DisciplineColumn(c.code, DisciplineField::Status));
        columns.push_back(c);
    }
    return columns;
}

QString disciplineLine(const std::vector<TickedColumn> &columns)
{
    QStringList items;
    for (const TickedColumn &c : columns) {
        // ReadRanked builds the columns once and calls this for each row, so the flag decides per
        // participant which disciplines are listed.
        if (!c.m->AsBoolean())
            continue;
        // A row that cannot say all of it prints no line rather than a wrong one.
        if (!c.w || !c.p || !c.s)
            return QString();
        QString value;
        const int status = c.s->AsInteger();
        const double v = c.w->AsFloat();
        // Example: a discipline with a status below 2, value 0 and 350 points prints as its code
        // followed by " (0/350)"; the items are joined by two blanks.
        if (status >= 2)
            value = statusText(status);
        else if (v > 0)
            value = c.time ? DisciplineCatalog->GetDTimeString(c.code, v) : distanceText(v);
        else
            value = QStringLiteral("0");
        items << c.code + QStringLiteral(" (") + value + QLatin1Char('/')
                     + QString::number(c.p->AsInteger()) + QLatin1Char(')');
    }
    return items.join(QStringLiteral("  "));
}

} // namespace

void TfrmQRErgebnislistePunkte::ReadRanked(db::DataSet &qy, TQRZeilen &rows,
                                           bool withDisciplines) const
{
    const TQRSpalte name(qy, QStringLiteral("Name")), vorname(qy, QStringLiteral("Vorname")),
        startnummer(qy, QStringLiteral("Startnummer")), jahrgang(qy, QStringLiteral("Jahrgang")),
        verein(qy, QStringLiteral("Verein")), klasse(qy, QStringLiteral("Wettkampfklasse")),
        punkte(qy, QStringLiteral("SUMPunkte"));
    // Built once, before the loop, and only when the discipline line is wanted; the short form
    // passes an empty list.
    const std::vector<TickedColumn> ticked =
        withDisciplines ? tickedColumns(qy) : std::vector<TickedColumn>();
    Ranking ranking(iPlatzMax);
    for (; !qy.Eof(); qy.Next()) {
        TQRZeile row;
        row.group = row.groupCaption = klasse.text();
        const int points = punkte.integer();
        const int place = ranking.next(row, points);
        if (row.shown) {
            // Without points a participant has no place, though the row is counted.
            const bool scored = points > 0;
            const QString placeCell = scored ? placeText(place) : QString();
            const QString pointsCell = scored ? QString::number(points) : QStringLiteral("--");
            if (withDisciplines) {
                // The long form splits name, year and club into separate cells; the short form
                // puts the name and start number in one cell, with a single blank before the
                // parenthesis.
                row.cells = {placeCell,
                             name.text() + QStringLiteral(", ") + vorname.text()
                                 + QStringLiteral("  (") + startnummer.text() + QLatin1Char(')'),
                             jahrgang.text(), verein.text(), pointsCell};
                row.disciplines = disciplineLine(ticked);
            } else {
                row.cells = {placeCell,
                             name.text() + QStringLiteral(", ") + vorname.text()
                                 + QStringLiteral(" (") + startnummer.text() + QLatin1Char(')'),
                             pointsCell};
            }
        }
        rows.push_back(std::move(row));
    }
}

void TfrmQRErgebnislistePunkte::ReadRows(db::DataSet &qy, TQRZeilen &rows)
{
    ReadRanked(qy, rows, true);
}

report::Page TfrmQRErgebnislistePunkte::Layout(const TQRZeilen &rows) const
{
    report::Page page = a4Page(1);
    page.bands.push_back(titleBand(report::BandKind::PageHeader));
    report::Band header = groupHeader(rows, kWidth, QStringLiteral("Punkte"));
    // Hidden when QRBeforePrint saw one chosen class, because the filter line already names it.
    header.visible = m_classHeader;
    page.bands.push_back(header);

    report::Band detail = detailBand(rows, 9);
    // The detail band stretches to fit the word-wrapped discipline line below the cells.
    detail.stretch = true;
    addCells(detail, rows,
             {{0, 10, HAlign::Right, QStringLiteral("lbPlatz")},
              {12, 80},
              {93, 12, HAlign::Right},
              {108, 58},
              {168, kWidth - 168, HAlign::Right, QStringLiteral("lbPunkte")}},
             0.3, 4.8);
    // The discipline line starts at 12, under the name cell, and reads the text that ReadRanked
    // put in each row.
    report::Item line = cell(
        rows, QStringLiteral("lbDisziplinen"), 12, 4.8, kWidth - 12, 3.8,
        [](const TQRZeile &r) { return r.disciplines; }, HAlign::Left, 7);
    line.wordWrap = true;
    line.stretch = true;
    detail.items.push_back(line);
    page.bands.push_back(detail);
    page.bands.push_back(groupFooter());
    page.bands.push_back(footerBand());
    return page;
}

// ---------------------------------------------------------------------------------------------
// Ergebnisliste Mehrkampf (Kurzform)

void TfrmQRErgebnislistePunkteKF::QRBeforePrint()
{
    SetCompetitionTitles();
    // Unlike the long form, this list always starts the filter line with its opening text, always
    // prints it, and always shows the class headers.
    lbFilter = filterLine(QStringLiteral("Ergebnisse Mehrkampf"));
    QRFilter = true;
    m_classHeader = true;
    lbProgrammversion = footerText();
}

void TfrmQRErgebnislistePunkteKF::ReadRows(db::DataSet &qy, TQRZeilen &rows)
{
    ReadRanked(qy, rows, false);
}

report::Page TfrmQRErgebnislistePunkteKF::Layout(const TQRZeilen &rows) const
{
    // Two columns, like the single-discipline ranking, with a points cell in place of the value.
    report::Page page = a4Page(2);
    const double width = page.columnWidth();
    page.bands.push_back(titleBand(report::BandKind::PageHeader));
    page.bands.push_back(groupHeader(rows, width, QStringLiteral("Punkte")));
    report::Band detail = detailBand(rows, 5);
    addCells(detail, rows,
             {{0, 9, HAlign::Right, QStringLiteral("lbPlatz")},
              {10, width - 30, HAlign::Left, QStringLiteral("lbName"), true},
              {width - 20, 20, HAlign::Right, QStringLiteral("lbPunkte")}},
             0.3, 4.5);
    page.bands.push_back(detail);
    page.bands.push_back(groupFooter());
    page.bands.push_back(footerBand());
    return page;
}

// ---------------------------------------------------------------------------------------------
// Ergebnisliste (all disciplines)

TfrmQRErgebnislisteGesamt::TfrmQRErgebnislisteGesamt(QWidget *parent) : TQRListe(parent)
{
    // As in the single-discipline form, the footer is set once, when the form is built.
    lbProgrammversion = footerText();
}

namespace {

// "M12 - Kugelstoß 3 kg": the class, the discipline's name, and the implement weight for the sex
// and age of the age group when the competition prints weights.
QString gesamtGroupCaption(const QString &klasse, const QString &code, const QString &altersgruppe)
{
    QString caption = klasse + QStringLiteral(" - ") + DisciplineCatalog->GetBezeichnung(code);
    // Without a competition, or with GewichteDLV off, the caption ends at the discipline's name.
    if (!Competition || !Competition->GewichteDLV)
        return caption;
    // The age group is read as a sex letter followed by an age: "M14" gives "M" and 14, while "M"
    // alone or "MHK" gives age 0.
    const QString sex = altersgruppe.left(1);
    bool ok = false;
    int age = altersgruppe.mid(1).toInt(&ok);
    if (!ok)
        age = 0;
    QString weight;
    // Only these four codes get a weight; any other discipline, or an empty weight, leaves the
    // caption without one.
    if (code == QLatin1String("Kugel"))
        weight = GetGewichtKugel(sex, age);
    else if (code == QLatin1String("Diskus"))
        weight = GetGewichtDiskus(sex, age);
    else if (code == QLatin1String("Hammer"))
        weight = GetGewichtHammer(sex, age);
    else if (code == QLatin1String("Speer"))
        weight = GetGewichtSpeer(sex, age);
    return weight.isEmpty() ? caption : caption + QLatin1Char(' ') + weight;
}

} // namespace

void TfrmQRErgebnislisteGesamt::ReadRows(db::DataSet &qy, TQRZeilen &rows)
{
    const TQRSpalte nameVorname(qy, QStringLiteral("NameVorname")),
        startnummer(qy, QStringLiteral("Startnummer")), jahrgang(qy, QStringLiteral("Jahrgang")),
        verein(qy, QStringLiteral("Verein")), altersgruppe(qy, QStringLiteral("Altersgruppe")),
        klasse(qy, QStringLiteral("Wettkampfklasse")), disziplin(qy, QStringLiteral("Disziplin")),
        status(qy, QStringLiteral("DisziplinStatus")), staffel(qy, QStringLiteral("MStaffel")),
        einheit(qy, QStringLiteral("Einheit")), m(qy, QStringLiteral("M")),
        w(qy, QStringLiteral("W")), versuche(qy, QStringLiteral("Versuche")),
        leistungL(qy, QStringLiteral("LeistungL")), leistungT(qy, QStringLiteral("LeistungT"));
    // Here PlatzMax, not iPlatzMax as in the other ranked lists, is the limit for the places.
    Ranking ranking(PlatzMax);
    QString caption;
    for (; !qy.Eof(); qy.Next()) {
        TQRZeile row;
        const QString code = disziplin.text();
        // The separator keeps "M1"+"2x" and "M12"+"x" apart.
        row.group = klasse.text() + QChar(0x1f) + code;
        // The caption is computed at a group's first row and reused for the rest. Only the
        // previous row is compared, so a group split apart by another counts as two groups, and
        // the place count restarts for each.
        if (rows.empty() || rows.back().group != row.group)
            caption = gesamtGroupCaption(klasse.text(), code, altersgruppe.text());
        row.groupCaption = caption;
        // M "T" selects time and M "L" selects distance formatting; only rows whose W is "A" get a
        // place cell.
        const bool time = m.text() == QLatin1String("T");
        const bool valued = w.text() == QLatin1String("A");
        // Time and distance come from separate columns, LeistungT and LeistungL, chosen by M.
        const int place = ranking.next(row, time ? leistungT.number() : leistungL.number());
        if (row.shown) {
            QString value;
            // A status of 2 or more comes first. Next, a time or distance row whose W is not "A"
            // prints "---". A row whose M is neither T nor L leaves the value empty.
            if (status.integer() >= 2)
                value = statusText(status.integer());
            else if ((time || m.text() == QLatin1String("L")) && !valued)
                value = QStringLiteral("---");
            else if (time)
                value = withAttempts(versuche.integer(), DisciplineCatalog->GetDTimeEinheitString(
                                                             code, leistungT.number()));
            else if (m.text() == QLatin1String("L"))
                value =
                    withAttempts(versuche.integer(), distanceText(leistungL.number())
                                                         + QStringLiteral("  ") + einheit.text());
            row.cells = {valued ? placeText(place) : QString(),
                         nameVorname.text() + QStringLiteral("  (") + startnummer.text()
                             + QLatin1Char(')'),
                         jahrgang.text(), verein.text(), value};
            // Relay members are read only for rows that print.
            row.relay = staffel.flag();
            if (row.relay)
                row.members = relayMembers(qy);
        }
        rows.push_back(std::move(row));
    }
}

report::Page TfrmQRErgebnislisteGesamt::Layout(const TQRZeilen &rows) const
{
    report::Page page = a4Page(1);
    page.bands.push_back(titleBand(report::BandKind::PageHeader));
    page.bands.push_back(groupHeader(rows, kWidth));
    report::Band detail = detailBand(rows, 5.3);
    addCells(detail, rows,
             {{0, 10, HAlign::Right, QStringLiteral("lbPlatz")},
              {12, 78},
              {91, 12, HAlign::Right},
              {105, 46},
              {152, kWidth - 152, HAlign::Right, QStringLiteral("lbLeistung")}},
             0.3, 4.8);
    // The relay members print below the row, starting at 12 under the name column, 140 wide.
    detail.children.push_back(relayBand(rows, 12, 140));
    page.bands.push_back(detail);
    page.bands.push_back(groupFooter());
    page.bands.push_back(footerBand());
    return page;
}
