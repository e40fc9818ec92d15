/*
 * A dialog that lists the scoring coefficients of every discipline in DisciplineCatalog for the
 * table picked in the combo box, and shows the age-factor grid read from AgeFactorTable's file on
 * a second tab. execute() fills both grids before showing the window, and picking another table
 * refills the coefficient grid. The coefficient grid's context menu copies its visible columns as
 * tab-separated text or prints them through a report built in PrintPages(); columns hidden in the
 * grid are left out of both. All cells are read-only.
 */
#include "ui/fBerechnungsformeln.h"

#include "competition/Altersfaktoren.h"
#include "competition/vlWettkampf.h"
#include "frame/ReportOutput.h"
#include "platform/report/Engine.h"
#include "platform/widgets/ScreenPlacement.h"

#include <QAction>
#include <algorithm>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

// Global instance slot for this dialog.
TfrmBerechnungsformeln *frmBerechnungsformeln = nullptr;

namespace {

// Eleven captions: code, name (no caption), active mark, the two formats, then A, B and C for men
// and for women from column 5 on.
const QStringList kHeader = {QStringLiteral("Disziplin"), QString(),
                             QStringLiteral("X"),         QStringLiteral("Format A"),
                             QStringLiteral("Format E"),  QStringLiteral("A(m)"),
                             QStringLiteral("B(m)"),      QStringLiteral("C(m)"),
                             QStringLiteral("A(w)"),      QStringLiteral("B(w)"),
                             QStringLiteral("C(w)")};
// Column of A(m); the six values from CoefficientCells go into columns 5 to 10 in that order.
constexpr int kFirstCoefficient = 5;

// A number as the federation tables print it: decimal comma, no group separators.
QString number(double v, int decimals)
{
    // Example: number(0.5, 3) gives "0,500" and number(1234.5, 1) gives "1234,5".
    return QString::number(v, 'f', decimals).replace(QLatin1Char('.'), QLatin1Char(','));
}

// Whether a cell's text reads as 0 (an empty cell or a zero coefficient).
bool readsAsZero(const QString &text)
{
    bool ok = false;
    const double v = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return !ok || v == 0;
}

QTableWidgetItem *cell(const QString &text, Qt::Alignment align)
{
    auto *it = new QTableWidgetItem(text);
    // Enabled and selectable but not editable.
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    it->setTextAlignment(align | Qt::AlignVCenter);
    return it;
}

} // namespace

TfrmBerechnungsformeln::TfrmBerechnungsformeln(QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow())
{
    setObjectName(QStringLiteral("frmBerechnungsformeln"));
    setWindowTitle(QStringLiteral(" Punkteberechnung Mehrkampf"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setMinimumSize(600, 400);
    resize(780, 520);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    cbBerechnungsformeln = new QComboBox(this);
    cbBerechnungsformeln->setObjectName(QStringLiteral("cbBerechnungsformeln"));
    cbBerechnungsformeln->addItems({QStringLiteral("Internationale IAAF-Tabelle"),
                                    QStringLiteral("Nationale DLV-Tabelle"),
                                    QStringLiteral("Swiss Athletics 2010")});
    cbBerechnungsformeln->setMinimumWidth(220);
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);

    sg = new QTableWidget(this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Whole rows are selected and nothing can be edited in place.
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg->verticalHeader()->hide();
    sg->verticalHeader()->setDefaultSectionSize(20);
    sg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    // The age-factor grid starts with 29 columns; LoadAltersfaktoren sets the count from the file.
    sgAFS = new QTableWidget(0, 29, this);
    sgAFS->setObjectName(QStringLiteral("sgAFS"));
    sgAFS->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgAFS->verticalHeader()->hide();
    sgAFS->verticalHeader()->setDefaultSectionSize(20);

    pcTabs = new QTabWidget(this);
    pcTabs->setObjectName(QStringLiteral("pcTabs"));
    pcTabs->addTab(sg, QStringLiteral("Berechnungsformeln (Konstanten A,B,C)"));
    pcTabs->addTab(sgAFS, QStringLiteral("Altersfaktoren (Seniorenklassen)"));

    pmnu = new QMenu(this);
    pmnu->setObjectName(QStringLiteral("pmnu"));
    mnuPrint = pmnu->addAction(QStringLiteral("Tabelle drucken"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    mnuCopy = pmnu->addAction(QStringLiteral("Tabelle in Zwischenablage kopieren"));
    mnuCopy->setObjectName(QStringLiteral("mnuCopy"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Punktetabelle:"), this));
    top->addWidget(cbBerechnungsformeln);
    top->addStretch(1);
    top->addWidget(btOK);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(pcTabs, 1);

    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    // Picking another table refills only the coefficient grid.
    connect(cbBerechnungsformeln, &QComboBox::currentIndexChanged, this,
            &TfrmBerechnungsformeln::FillBerechnungsformeln);
    connect(sg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmnu->popup(sg->viewport()->mapToGlobal(pos)); });
    connect(mnuPrint, &QAction::triggered, this, &TfrmBerechnungsformeln::PrintTable);
    connect(mnuCopy, &QAction::triggered, this, &TfrmBerechnungsformeln::CopyTable);
}

QStringList TfrmBerechnungsformeln::CoefficientCells(const TVLDisziplin &d, int table)
{
    QStringList c;
    // The table index is the combo's current index, matched against the scoring constants; the
    // decimals differ per table and coefficient, e.g. international A with six places, B with one
    // and C with three.
    switch (table) {
    case scoring::International:
        c = {number(d.IAm, 6), number(d.IBm, 1), number(d.ICm, 3),
             number(d.IAw, 6), number(d.IBw, 1), number(d.ICw, 3)};
        break;
    case scoring::National:
        // The national table has no B, so its B cells stay empty and become "--" below.
        c = {number(d.NAm, 5), QString(), number(d.NCm, 5),
             number(d.NAw, 5), QString(), number(d.NCw, 5)};
        break;
    case scoring::Swiss:
        c = {number(d.SAm, 9), number(d.SBm, 0), number(d.SCm, 1),
             number(d.SAw, 9), number(d.SBw, 0), number(d.SCw, 1)};
        break;
    // Any other index, such as -1 from an empty combo, gives six empty cells, all shown as "--".
    default: c = QStringList(6, QString());
    }
    // Zero and unparsable cells become "--"; e.g. an IBm of 0 first gives "0,0" and then "--".
    for (QString &text : c)
        if (readsAsZero(text))
            text = QStringLiteral("--");
    return c;
}

void TfrmBerechnungsformeln::FillBerechnungsformeln()
{
    // Columns 2 to 4 are shown while the grid is set up and hidden again at the end, so X and both
    // formats never appear; copy and print skip them as hidden columns.
    for (int col = 2; col <= 4; ++col)
        sg->setColumnHidden(col, false);
    // Setting count and captions on every refill keeps the grid at eleven columns whatever it held
    // before.
    sg->setColumnCount(int(kHeader.size()));
    sg->setHorizontalHeaderLabels(kHeader);
    sg->setColumnWidth(0, 80);
    sg->setColumnWidth(1, 150);
    sg->setColumnWidth(2, 25);
    sg->setColumnWidth(3, 100);
    sg->setColumnWidth(4, 100);
    for (int col = kFirstCoefficient; col < sg->columnCount(); ++col)
        sg->setColumnWidth(col, 82);
    // Without a catalogue the grid is left with no rows.
    const int n = DisciplineCatalog ? DisciplineCatalog->Count() : 0;
    sg->setRowCount(n);
    const int table = cbBerechnungsformeln->currentIndex();
    for (int i = 0; i < n; ++i) {
        const TVLDisziplin &d = DisciplineCatalog->Items(i);
        sg->setItem(i, 0, cell(d.Code, Qt::AlignLeft));
        sg->setItem(i, 1, cell(d.Bezeichnung, Qt::AlignLeft));
        sg->setItem(i, 2, cell(d.Aktiv ? QStringLiteral("X") : QString(), Qt::AlignHCenter));
        sg->setItem(i, 3, cell(d.DMask, Qt::AlignRight));
        sg->setItem(i, 4, cell(d.EMask, Qt::AlignRight));
        const QStringList c = CoefficientCells(d, table);
        for (int k = 0; k < c.size(); ++k)
            sg->setItem(i, kFirstCoefficient + k, cell(c[k], Qt::AlignRight));
    }
    for (int col = 2; col <= 4; ++col)
        sg->setColumnHidden(col, true);
}

void TfrmBerechnungsformeln::LoadAltersfaktoren()
{
    if (!AgeFactorTable || !QFileInfo::exists(AgeFactorTable->DataFileAltersfaktoren))
        return;
    QFile file(AgeFactorTable->DataFileAltersfaktoren);
    TextGrid grid;
    // an unreadable file leaves the tab empty; the points use the built-in factors then
    if (!file.open(QIODevice::ReadOnly) || !agefactors::readGrid(file.readAll(), grid))
        return;
    sgAFS->clear();
    sgAFS->setColumnCount(grid.ColCount());
    // Row 0 of the file grid holds the captions, so the table gets one row fewer; max keeps an
    // empty grid at zero rows.
    sgAFS->setRowCount(std::max(0, grid.RowCount() - 1));
    QStringList header;
    for (int c = 0; c < grid.ColCount(); ++c) {
        // Cells is indexed column first, then row; the column widths come from the file grid as
        // well.
        header << grid.Cells(c, 0);
        sgAFS->setColumnWidth(c, grid.ColWidth(c));
    }
    sgAFS->setHorizontalHeaderLabels(header);
    // File row r lands in table row r - 1; the first column is left-aligned and the factors
    // centred.
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c)
            sgAFS->setItem(r - 1, c,
                           cell(grid.Cells(c, r), c == 0 ? Qt::AlignLeft : Qt::AlignHCenter));
    // the discipline column stands apart from the factors, as a fixed column
    if (grid.ColCount() > 2)
        for (int r = 0; r < sgAFS->rowCount(); ++r)
            if (QTableWidgetItem *it = sgAFS->item(r, 0)) {
                // Button colour and only the enabled flag, so these cells cannot be selected; this
                // happens only when the grid has more than two columns.
                it->setBackground(palette().button());
                it->setFlags(Qt::ItemIsEnabled);
            }
}

bool TfrmBerechnungsformeln::execute()
{
    // The age factors load first, and the coefficient grid is rebuilt for the current table on
    // every call.
    LoadAltersfaktoren();
    FillBerechnungsformeln();
    // Centred over the parent's top-level window, or with an empty rectangle when there is no
    // parent.
    widgets::centreOnScreen(this,
                            parentWidget() ? parentWidget()->window()->frameGeometry() : QRect());
    return exec() == QDialog::Accepted;
}

QString TfrmBerechnungsformeln::VisibleText() const
{
    QStringList lines;
    QStringList cells;
    // Only the captions of visible columns; a column without a header item gives an empty field.
    for (int c = 0; c < sg->columnCount(); ++c)
        if (!sg->isColumnHidden(c))
            cells << (sg->horizontalHeaderItem(c) ? sg->horizontalHeaderItem(c)->text()
                                                  : QString());
    lines << cells.join(QLatin1Char('\t'));
    for (int r = 0; r < sg->rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < sg->columnCount(); ++c)
            if (!sg->isColumnHidden(c))
                cells << (sg->item(r, c) ? sg->item(r, c)->text() : QString());
        lines << cells.join(QLatin1Char('\t'));
    }
    // Lines end in CR LF, the last one included; with columns 2 to 4 hidden, each line has eight
    // fields.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString TfrmBerechnungsformeln::PrintTitle() const
{
    return QStringLiteral("Punkteberechnung: ") + cbBerechnungsformeln->currentText();
}

void TfrmBerechnungsformeln::CopyTable()
{
    QApplication::clipboard()->setText(VisibleText());
}

void TfrmBerechnungsformeln::PrintTable()
{
    // The report is built anew from the grid at each print, titled with the current table.
    PrintPreparedReport(PrintPages(), this, PrintTitle());
}

report::PreparedReport TfrmBerechnungsformeln::PrintPages() const
{
    // the visible columns as a list: the title centred at the top, the column captions repeated
    // on every page
    QList<int> columns;
    // Visible columns in grid order; with 2 to 4 hidden these are 0, 1 and 5 to 10.
    for (int c = 0; c < sg->columnCount(); ++c)
        if (!sg->isColumnHidden(c))
            columns << c;
    report::TableSource rows;
    QStringList names;
    for (int c : columns)
        names << QStringLiteral("c%1").arg(c);
    rows.setColumns(names);
    for (int r = 0; r < sg->rowCount(); ++r) {
        QVariantList values;
        for (int c : columns)
            values << (sg->item(r, c) ? sg->item(r, c)->text() : QString());
        rows.addRow(values);
    }

    report::Document doc;
    report::Page page;
    page.orientation = report::Orientation::Landscape;
    const double width = page.printableWidth();
    // the name column takes what the others leave
    const double narrow = 22.0;
    QList<double> widths;
    for (int c : columns)
        widths << (c == 1 ? 0.0 : narrow);
    double used = 0;
    for (double w : widths)
        used += w;
    // Only column 1 starts at 0, so used is the sum of the narrow columns; e.g. eight visible
    // columns on a printable width of 277 give 7 × 22 = 154 and a name column of 123, never less
    // than 30.
    for (double &w : widths)
        if (w == 0.0)
            w = std::max(30.0, width - used);

    // Every text item shares a height of 5.5, 9 pt, vertical centring and no wrapping; callers
    // change height or font afterwards, as the title does.
    auto text = [](const QString &name, double x, double w, const QString &content, bool bold,
                   report::HAlign align) {
        report::Item it;
        it.kind = report::ItemKind::Text;
        it.name = name;
        it.x = x;
        it.width = w;
        it.height = 5.5;
        it.text = content;
        it.font.pointSize = 9;
        it.font.bold = bold;
        it.hAlign = align;
        it.vAlign = report::VAlign::Center;
        it.wordWrap = false;
        return it;
    };
    report::Band header;
    header.kind = report::BandKind::PageHeader;
    header.name = QStringLiteral("PageHeader1");
    // The header holds the 9-high title at the top and the 5.5-high captions at y 10, which fit
    // within its height of 17.
    header.height = 17;
    report::Item title =
        text(QStringLiteral("Titel"), 0, width, PrintTitle(), true, report::HAlign::Center);
    title.height = 9;
    title.font.pointSize = 13;
    header.items.push_back(title);
    report::Band data;
    data.kind = report::BandKind::MasterData;
    data.name = QStringLiteral("Zeilen");
    data.height = 5.5;
    double x = 0;
    for (int k = 0; k < columns.size(); ++k) {
        const int c = columns[k];
        // Code and name align left and coefficients right, in caption and value alike.
        const report::HAlign align = c <= 1 ? report::HAlign::Left : report::HAlign::Right;
        report::Item caption =
            text(QStringLiteral("Kopf%1").arg(c), x, widths[k],
                 sg->horizontalHeaderItem(c) ? sg->horizontalHeaderItem(c)->text() : QString(),
                 true, align);
        caption.y = 10;
        // A bottom rule under each caption separates the header from the rows.
        caption.frame.bottom = true;
        header.items.push_back(caption);
        report::Item value =
            text(QStringLiteral("Zelle%1").arg(c), x, widths[k], QString(), false, align);
        // The value item has no fixed text; its field names the data column it prints for each
        // row.
        value.field = names[k];
        data.items.push_back(value);
        x += widths[k];
    }
    page.bands.push_back(header);
    page.bands.push_back(data);
    doc.pages.push_back(page);
    report::PrepareOptions options;
    // dataBandNames lists the data band by the name set above.
    options.dataBandNames = QStringList{data.name};
    // The callback returns nullopt for any name it is asked for.
    return report::Engine::prepare(
        doc, &rows, [](const QString &) { return std::nullopt; }, options);
}
