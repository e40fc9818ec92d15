/*
 * Turns the rows of an open query into one laid-out report and sends it to the preview, the
 * printer or a PDF file. Rows calls QRBeforePrint, then the subclass's ReadRows, which fills
 * TQRZeile values. Prepare pairs those rows with the one page from the subclass's Layout and hands
 * both to the report engine through a ZeilenSource. Every cell text and band visibility hook holds
 * the row vector by reference, so the rows must stay alive until the engine has prepared the
 * report. Each output path calls Prepare again, so each one reads the query afresh.
 */
#include "reports/QRListe.h"

#include "competition/vlWettkampf.h"
#include "frame/ReportOutput.h"
#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/db/Field.h"
#include "platform/report/Engine.h"
#include "platform/report/Renderer.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/PreviewFR.h"
#include "reports/PrintState.h"

#include <QCoreApplication>
#include <QPrinter>

namespace {

// The rows of a run as the engine walks them; the group header's condition reads "Gruppe".
class ZeilenSource : public report::DataSource {
public:
    // Keeps only a reference: the row vector must outlive the source, which Prepare ensures by
    // keeping both as locals.
    explicit ZeilenSource(const TQRZeilen &rows) : m_rows(rows) {}
    int rowCount() const override { return int(m_rows.size()); }
    QVariant field(int row, const QString &column) const override
    {
        // Only the column "Gruppe" is answered, in any letter case. Other columns and rows out of
        // range give a null QVariant, so the group header's condition compares just the group
        // strings.
        if (row < 0 || row >= rowCount()
            || column.compare(QLatin1String("Gruppe"), Qt::CaseInsensitive) != 0)
            return QVariant();
        return m_rows[size_t(row)].group;
    }

private:
    const TQRZeilen &m_rows;
};

// An index out of range gets a static default row: shown, not a relay, with no cells. Its detail
// band stays visible and its relay band stays hidden.
const TQRZeile &rowAt(const TQRZeilen &rows, int row)
{
    static const TQRZeile none;
    return row >= 0 && row < int(rows.size()) ? rows[size_t(row)] : none;
}

report::Font arial(double pointSize, bool bold = false, bool italic = false)
{
    report::Font f;
    f.pointSize = pointSize;
    f.bold = bold;
    f.italic = italic;
    return f;
}

} // namespace

// The field may be null when the selection lacks the column. The accessors below then return empty
// text, 0, 0.0 or false instead of failing.
TQRSpalte::TQRSpalte(const db::DataSet &qy, const QString &name) : m_field(qy.FindField(name))
{}

QString TQRSpalte::text() const
{
    return m_field ? m_field->AsString() : QString();
}
int TQRSpalte::integer() const
{
    return m_field ? m_field->AsInteger() : 0;
}
double TQRSpalte::number() const
{
    return m_field ? m_field->AsFloat() : 0.0;
}
bool TQRSpalte::flag() const
{
    return m_field && m_field->AsBoolean();
}

TQRListe::TQRListe(QWidget *parent) : m_parent(parent)
{}

TQRListe::~TQRListe() = default;

// QRBeforePrint runs even when the query is missing or closed, so subclass settings are set on
// every run. The query is moved to its first row before ReadRows and again afterwards, leaving it
// at the start for the caller.
TQRZeilen TQRListe::Rows(db::DataSet *Qy)
{
    QRBeforePrint();
    TQRZeilen rows;
    if (!Qy || !Qy->Active())
        return rows;
    rows.reserve(size_t(Qy->RecordCount()));
    Qy->First();
    ReadRows(*Qy, rows);
    Qy->First();
    return rows;
}

// rows, source and the engine call share this scope. The items' computed texts read rows until
// prepare returns.
report::PreparedReport TQRListe::Prepare(db::DataSet *Qy)
{
    const TQRZeilen rows = Rows(Qy);
    report::Document doc;
    doc.pages.push_back(Layout(rows));
    ZeilenSource source(rows);
    report::PrepareOptions options;
    // This must match the name detailBand gives, so the engine repeats that band once per row.
    options.dataBandNames = {QStringLiteral("DetailBand1")};
    return report::Engine::prepare(
        doc, &source, [](const QString &) { return std::optional<QString>(); }, options);
}

void TQRListe::Execute(db::DataSet *Qy)
{
    QCoreApplication::processEvents();
    // The run's print choice picks preview or direct printing. Neither path reports a result to
    // the caller.
    if (PrintState.PrintPreview)
        Preview(Qy);
    else
        Print(Qy);
}

void TQRListe::Preview(db::DataSet *Qy)
{
    report::PreparedReport pages = Prepare(Qy);
    widgets::runModal(frmPreviewFR, m_parent, [&](TfrmPreviewFR &w) {
        w.executePrepared(std::move(pages), Title(), Zoom());
    });
}

bool TQRListe::Print(db::DataSet *Qy)
{
    // Only Failed shows a message. Any outcome other than Printed returns false.
    const PrintOutcome outcome = PrintPreparedReportDirectly(Prepare(Qy), m_parent, Title());
    if (outcome == PrintOutcome::Failed)
        ui::Ui().message(QStringLiteral("Die Liste konnte nicht gedruckt werden."));
    return outcome == PrintOutcome::Printed;
}

bool TQRListe::Print(db::DataSet *Qy, QPrinter &printer)
{
    // The print job takes the list's name before the prepared pages are sent to the given printer.
    printer.setDocName(Title());
    return report::printReport(Prepare(Qy), printer);
}

bool TQRListe::ExportPdf(db::DataSet *Qy, const QString &fileName, QString *error)
{
    return report::exportPdf(Prepare(Qy), fileName, ProgramName(), Title(), {}, error);
}

void TQRListe::SetCompetitionTitles()
{
    // Without a competition the three titles keep whatever they held before.
    if (!Competition)
        return;
    lbTitle1 = Competition->Bezeichnung;
    lbName1 = Competition->VAName;
    // Date and place are joined with " - " through JoinNonEmpty.
    lbTitle2 = JoinNonEmpty(DateToText(Competition->Wettkampfdatum, QStringLiteral("d.m.yyyy")),
                            Competition->VAOrt, QStringLiteral(" - "));
}

report::Page TQRListe::a4Page(int columns)
{
    report::Page page; // A4 portrait, 10 mm margins
    page.columns = columns;
    // Multi-column lists get a 5 mm gap between columns; a single column gets none.
    page.columnGap = columns > 1 ? 5.0 : 0.0;
    return page;
}

report::Item TQRListe::cell(const TQRZeilen &rows, const QString &name, double x, double y,
                            double w, double h, const CellText &text, report::HAlign align,
                            double pointSize, bool bold)
{
    // The item starts as an empty fixed label whose text is then replaced. The row vector is
    // captured by reference and the text function by value.
    report::Item it = label(name, x, y, w, h, QString(), align, pointSize, bold);
    it.computedText = [&rows, text](const report::PrintContext &c) {
        return text(rowAt(rows, c.row));
    };
    return it;
}

namespace {

report::Item placed(report::ItemKind kind, const QString &name, double x, double y, double w,
                    double h)
{
    report::Item it;
    it.kind = kind;
    it.name = name;
    it.x = x;
    it.y = y;
    it.width = w;
    it.height = h;
    return it;
}

} // namespace

report::Item TQRListe::label(const QString &name, double x, double y, double w, double h,
                             const QString &text, report::HAlign align, double pointSize, bool bold)
{
    report::Item it = placed(report::ItemKind::Text, name, x, y, w, h);
    it.font = arial(pointSize, bold);
    it.hAlign = align;
    it.wordWrap = false;
    // Texts of the list are printed as they stand: a "[" in a club's name is no variable.
    it.computedText = [text](const report::PrintContext &) { return text; };
    return it;
}

report::Item TQRListe::line(const QString &name, double x, double y, double w)
{
    report::Item it = placed(report::ItemKind::Line, name, x, y, w, 0);
    it.lineWidth = 0.2;
    return it;
}

void TQRListe::addCells(report::Band &band, const TQRZeilen &rows,
                        const std::vector<Spalte> &columns, double y, double h)
{
    // Unnamed columns are called lbCell1, lbCell2 and so on, counting from 1. A row with fewer
    // cells than columns prints empty text in the rest.
    for (int c = 0; c < int(columns.size()); ++c) {
        const Spalte &col = columns[size_t(c)];
        report::Item it = cell(
            rows, col.name.isEmpty() ? QStringLiteral("lbCell%1").arg(c + 1) : col.name, col.x, y,
            col.w, h, [c](const TQRZeile &r) { return r.cells.value(c); }, col.align);
        it.shrinkToFit = col.shrink;
        band.items.push_back(it);
    }
}

report::Band TQRListe::titleBand(report::BandKind kind) const
{
    report::Band b;
    b.kind = kind;
    b.name = QStringLiteral("TitleBand1");
    b.height = 13;
    // The competition's name and the organiser share the first line: the organiser gets the
    // room it needs, up to two fifths of the line while the name needs the rest, and the name
    // what is left beside it. A text longer than its part ends in "…", so the two never meet.
    const report::Font titleFont = arial(12, true), nameFont = arial(10);
    constexpr double gap = 4;
    // Example with kWidth 190 and gap 4. Title needs 100 and name needs 100: 204 > 190, so
    // nameWidth = min(100, max(76, 86)) = 86 and titleWidth = 100. Title needs 150 and name needs
    // 60: nameWidth = min(60, max(76, 36)) = 60 and titleWidth = 126.
    const double titleNeed =
        lbTitle1.isEmpty() ? 0 : report::Engine::measureTextWidth(lbTitle1, titleFont);
    const double nameNeed =
        lbName1.isEmpty() ? 0 : report::Engine::measureTextWidth(lbName1, nameFont);
    double nameWidth = nameNeed;
    if (titleNeed + gap + nameNeed > kWidth)
        nameWidth = std::min(nameNeed, std::max(kWidth * 0.4, kWidth - gap - titleNeed));
    const double titleWidth = kWidth - gap - nameWidth;
    b.items.push_back(label(QStringLiteral("lbTitle1"), 0, 0, titleWidth, 6.5, lbTitle1,
                            report::HAlign::Left, 12, true));
    b.items.push_back(label(QStringLiteral("lbName1"), kWidth - nameWidth, 0.8, nameWidth, 5.5,
                            lbName1, report::HAlign::Right, 10));
    b.items.push_back(
        label(QStringLiteral("lbTitle2"), 0, 6.5, kWidth, 5.5, lbTitle2, report::HAlign::Left, 10));
    if (QRFilter) {
        // QRFilter: the filter line under the titles.
        b.items.push_back(label(QStringLiteral("lbFilter"), 0, 12, kWidth, 5, lbFilter,
                                report::HAlign::Right, 9));
        // The band grows from 13 to 18 mm, so the closing rule drops to 17 mm, below the filter
        // line.
        b.height += 5;
    }
    // The rule always sits 1 mm above the band's bottom, whatever height it ended with.
    b.items.push_back(line(QStringLiteral("lnTitle"), 0, b.height - 1, kWidth));
    return b;
}

report::Band TQRListe::footerBand() const
{
    report::Band b;
    b.kind = report::BandKind::PageFooter;
    b.name = QStringLiteral("PageFooterBand1");
    b.height = 8;
    b.items.push_back(line(QStringLiteral("lnFooter"), 0, 1.5, kWidth));
    b.items.push_back(label(QStringLiteral("lbProgrammversion"), 0, 2.5, 130, 4.5,
                            lbProgrammversion, report::HAlign::Left, 8));
    report::Item page = label(QStringLiteral("lbSeite"), 140, 2.5, kWidth - 140, 4.5, QString(),
                              report::HAlign::Right, 8);
    // The page number comes from the print context, so it is computed per page.
    page.computedText = [](const report::PrintContext &c) {
        return QStringLiteral("Seite %1").arg(c.page);
    };
    b.items.push_back(page);
    return b;
}

report::Band TQRListe::groupHeader(const TQRZeilen &rows, double width, const QString &rightCaption)
{
    report::Band b;
    b.kind = report::BandKind::GroupHeader;
    b.name = QStringLiteral("QRGroupKlasse");
    // A new group starts whenever a row's group string differs from the previous row's. The header
    // is repeated on each new page and kept together with the first detail row.
    b.condition = QStringLiteral("Gruppe");
    b.reprintOnNewPage = true;
    b.keepWithData = true;
    b.height = 7.5;
    // The caption takes the width less 26 mm; those 26 mm at the right hold rightCaption when one
    // is given.
    b.items.push_back(cell(
        rows, QStringLiteral("QRExprKlasse"), 0, 1.5, width - 26, 5.5,
        [](const TQRZeile &r) { return r.groupCaption; }, report::HAlign::Left, 10, true));
    if (!rightCaption.isEmpty())
        b.items.push_back(label(QStringLiteral("lbPunkteCaption"), width - 26, 1.5, 26, 5.5,
                                rightCaption, report::HAlign::Right, 9, true));
    b.items.push_back(line(QStringLiteral("lnKlasse"), 0, 7.2, width));
    return b;
}

report::Band TQRListe::groupFooter()
{
    report::Band b;
    b.kind = report::BandKind::GroupFooter;
    b.name = QStringLiteral("QRKlasseFooter");
    b.height = 2.5;
    return b;
}

report::Band TQRListe::detailBand(const TQRZeilen &rows, double height)
{
    report::Band b;
    b.kind = report::BandKind::MasterData;
    b.name = QStringLiteral("DetailBand1");
    b.height = height;
    // Rows after the place limit still pass through the engine, so they are counted, but their
    // band is hidden.
    b.beforePrint = [&rows](report::Band &band, const report::PrintContext &c) {
        band.visible = rowAt(rows, c.row).shown;
    };
    return b;
}

report::Band TQRListe::relayBand(const TQRZeilen &rows, double x, double width)
{
    report::Band b;
    b.kind = report::BandKind::Child;
    b.name = QStringLiteral("QRStaffel");
    b.height = 8.5;
    const double half = width / 2;
    // Members 1 and 2 fill the left half, top then bottom; 3 and 4 fill the right half. With width
    // 100, member 3 (m = 2) lands at x + 50, y 0.
    for (int m = 0; m < 4; ++m) {
        report::Item it = cell(
            rows, QStringLiteral("lbN%1").arg(m + 1), x + (m / 2) * half, (m % 2) * 4, half, 4,
            [m](const TQRZeile &r) { return r.members.value(m); }, report::HAlign::Left, 8);
        it.font.italic = true;
        b.items.push_back(it);
    }
    // The band prints only under rows marked as relay teams.
    b.beforePrint = [&rows](report::Band &band, const report::PrintContext &c) {
        band.visible = rowAt(rows, c.row).relay;
    };
    return b;
}

QString TQRListe::withAttempts(int attempts, const QString &value)
{
    // Two attempts and "4,50 m" give "(2V)  4,50 m". A count of 1, 0 or below leaves the value as
    // it is.
    return attempts > 1 ? QStringLiteral("(%1V)  ").arg(attempts) + value : value;
}

QStringList TQRListe::relayMembers(db::DataSet &qy)
{
    QStringList members;
    // A column the selection lacks leaves just "n: ", since TQRSpalte reads it as empty.
    for (int m = 1; m <= 4; ++m)
        members << QStringLiteral("%1: ").arg(m)
                       + TQRSpalte(qy, QStringLiteral("N%1Name").arg(m)).text();
    return members;
}
