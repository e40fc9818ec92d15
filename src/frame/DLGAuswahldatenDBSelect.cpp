/*
 * Builds a three-column grid of tick, code and label from the category's rows of Einstellungen,
 * ticks the preset codes, and returns the ticked codes on OK. execute stores the category, preset
 * and choice mode, then LoadData fills the grid before exec runs the dialog, and Result reads the
 * ticks after it closes. A row's state lives in column 0's UserRole data as "J" or "N"; SetTicked
 * keeps the check box and the bold yellow look in step with it, and Ticked reads only that data.
 * Clicks on column 0 toggle or move the tick, a double click ticks and accepts, and the context
 * menu edits or prints the list.
 */
#include "frame/DLGAuswahldatenDBSelect.h"

#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Ticked compares against kTicked only, so a missing item or any other value counts as unticked.
const QString kTicked = QStringLiteral("J");
const QString kUnticked = QStringLiteral("N");

// The flags leave out ItemIsUserCheckable and ItemIsEditable, so a box changes only through
// SetTicked, called from the click handlers.
QTableWidgetItem *cell(const QString &text)
{
    auto *it = new QTableWidgetItem(text);
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return it;
}

} // namespace

// Without a parent the dialog hangs on the window in front; that same window places it at the end
// of the constructor.
TfrmDLGAuswahldatenDBSelect::TfrmDLGAuswahldatenDBSelect(QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow(), Qt::Tool)
{
    setObjectName(QStringLiteral("frmDLGAuswahldatenDBSelect"));
    setMinimumSize(200, 200);
    resize(320, 360);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    sg = new QTableWidget(0, 3, this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->horizontalHeader()->hide();
    sg->verticalHeader()->hide();
    sg->setSelectionBehavior(QAbstractItemView::SelectRows);
    sg->setSelectionMode(QAbstractItemView::SingleSelection);
    sg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sg->setColumnWidth(0, 20);
    sg->setColumnWidth(1, 70);
    sg->horizontalHeader()->setStretchLastSection(true);
    sg->verticalHeader()->setDefaultSectionSize(20);
    sg->setContextMenuPolicy(Qt::CustomContextMenu);

    btAuswahlAlle = new QPushButton(QStringLiteral("alle"), this);
    btAuswahlAlle->setObjectName(QStringLiteral("btAuswahlAlle"));
    btAuswahlAlle->setToolTip(QStringLiteral("Alle Einträge auswählen"));
    btAuswahlKeiner = new QPushButton(QStringLiteral("kein"), this);
    btAuswahlKeiner->setObjectName(QStringLiteral("btAuswahlKeiner"));
    btAuswahlKeiner->setToolTip(QStringLiteral("Keinen Eintrag auswählen"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton *b : {btAuswahlAlle, btAuswahlKeiner, BitBtn1}) {
        // With autoDefault off no button takes Return, which keyPressEvent turns into accept.
        b->setAutoDefault(false);
        b->setFixedWidth(b == BitBtn1 ? 75 : 45);
    }

    pmnu = new QMenu(this);
    pmnu->setObjectName(QStringLiteral("pmnu"));
    pmnuEdit = pmnu->addAction(QStringLiteral("Liste bearbeiten..."));
    pmnuEdit->setObjectName(QStringLiteral("pmnuEdit"));
    pmnuPrintListe = pmnu->addAction(QStringLiteral("Liste drucken"));
    pmnuPrintListe->setObjectName(QStringLiteral("pmnuPrintListe"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btAuswahlAlle);
    buttons->addWidget(btAuswahlKeiner);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(sg, 1);
    layout->addLayout(buttons);

    connect(btAuswahlAlle, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(btAuswahlKeiner, &QPushButton::clicked, this, [this] { TickAll(false); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(sg, &QTableWidget::cellClicked, this, &TfrmDLGAuswahldatenDBSelect::clickRow);
    connect(sg, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { pickRow(row); });
    connect(sg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmnu->popup(sg->viewport()->mapToGlobal(pos)); });
    connect(pmnuEdit, &QAction::triggered, this, &TfrmDLGAuswahldatenDBSelect::editList);
    connect(pmnuPrintListe, &QAction::triggered, this,
            [this] { Options->AuswahldatenPrint(FKategorie); });

    // horizontally centred on the window in front, 40 pixels below its top edge
    if (QWidget *active = QApplication::activeWindow()) {
        const QRect r = active->frameGeometry();
        // A front window at left 100 and 800 wide puts this 320-wide dialog at x = 100 + (800 -
        // 320) / 2 = 340.
        move(r.left() + (r.width() - width()) / 2, r.top() + 40);
    }
}

bool TfrmDLGAuswahldatenDBSelect::Ticked(int row) const
{
    const QTableWidgetItem *it = sg->item(row, 0);
    return it && it->data(Qt::UserRole).toString() == kTicked;
}

void TfrmDLGAuswahldatenDBSelect::SetTicked(int row, bool on)
{
    QTableWidgetItem *box = sg->item(row, 0);
    if (!box)
        return;
    box->setData(Qt::UserRole, on ? kTicked : kUnticked);
    box->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    // ticked rows stand out: bold on yellow
    for (int c = 0; c < sg->columnCount(); ++c) {
        QTableWidgetItem *it = sg->item(row, c);
        // Each cell starts from the grid's font, so unticking brings back the normal weight as
        // well as the plain background.
        QFont f = sg->font();
        f.setBold(on);
        it->setFont(f);
        it->setBackground(on ? QBrush(QColor(255, 255, 0)) : QBrush());
    }
}

void TfrmDLGAuswahldatenDBSelect::TickAll(bool on)
{
    for (int r = 0; r < sg->rowCount(); ++r)
        SetTicked(r, on);
}

void TfrmDLGAuswahldatenDBSelect::LoadData()
{
    setWindowTitle(QStringLiteral("Auswahl ") + FKategorie + QStringLiteral("  (Bitte ankreuzen)"));
    sg->setRowCount(0);
    db::Query &qy = Options->QY;
    qy.Close();
    qy.SQLClear();
    qy.SQLAdd(QStringLiteral(
        "SELECT \"Pos\", Name, VS FROM Einstellungen WHERE Kategorie=:Kategorie ORDER BY \"Pos\",Name"));
    qy.ParamByName(QStringLiteral("Kategorie")).SetAsString(FKategorie);
    try {
        qy.Open();
        // The count is taken before the loop; it decides the buttons, the print entry and the
        // "{EMPTY}" result.
        FAnzahl = qy.RecordCount();
        for (qy.First(); !qy.Eof(); qy.Next()) {
            const int r = sg->rowCount();
            sg->insertRow(r);
            sg->setItem(r, 0, cell(QString()));
            sg->setItem(r, 1, cell(qy.FieldByName(QStringLiteral("Name")).AsString()));
            sg->setItem(r, 2, cell(qy.FieldByName(QStringLiteral("VS")).AsString()));
            SetTicked(r, false);
        }
    } catch (...) {
        // The query is Options' shared one, so it is closed before the error goes on to the
        // caller.
        qy.Close();
        throw;
    }
    qy.Close();

    int firstTicked = -1;
    if (FAnzahl > 0) {
        // A preset "A,C" gives two tokens; each token ticks every row whose code equals it, and
        // firstTicked keeps the lowest such row.
        const int parts = CountTokens(FVorgabeKZ, QLatin1Char(','));
        for (int i = 1; i <= parts; ++i) {
            const QString code = GetToken(FVorgabeKZ, QLatin1Char(','), i);
            for (int r = 0; r < sg->rowCount(); ++r) {
                if (sg->item(r, 1)->text() == code) {
                    SetTicked(r, true);
                    if (firstTicked < 0 || r < firstTicked)
                        firstTicked = r;
                }
            }
        }
    }
    btAuswahlAlle->setVisible(FAnzahl > 0);
    btAuswahlKeiner->setVisible(FAnzahl > 0);
    pmnuPrintListe->setEnabled(FAnzahl > 0);
    // the first ticked entry is in view
    if (firstTicked >= 0)
        sg->scrollToItem(sg->item(firstTicked, 0));
}

QString TfrmDLGAuswahldatenDBSelect::Result() const
{
    // An empty list gives "{EMPTY}" whatever the preset was.
    if (FAnzahl < 1)
        return QStringLiteral("{EMPTY}");
    QString r;
    for (int row = 0; row < sg->rowCount(); ++row) {
        if (!Ticked(row))
            continue;
        // With single choice the first ticked row in grid order wins.
        if (!FMehrfachauswahl)
            return sg->item(row, 1)->text();
        // Ticked rows with codes B and D give "B,D".
        r = JoinNonEmpty(r, sg->item(row, 1)->text(), QStringLiteral(","));
    }
    return r;
}

QString TfrmDLGAuswahldatenDBSelect::execute(const QString &AKategorie, const QString &AVorgabeKZ,
                                             bool AMehrfachauswahl)
{
    // Reset first, so a query that throws leaves a count of 0.
    FAnzahl = 0;
    FKategorie = AKategorie;
    FVorgabeKZ = AVorgabeKZ;
    FMehrfachauswahl = AMehrfachauswahl;
    // In single choice "alle" stays visible when the list has entries but cannot be pressed.
    btAuswahlAlle->setEnabled(AMehrfachauswahl);
    LoadData();
    if (exec() != QDialog::Accepted)
        return AVorgabeKZ;
    return Result();
}

void TfrmDLGAuswahldatenDBSelect::clickRow(int row, int column)
{
    if (column != 0)
        return;
    if (FMehrfachauswahl) {
        SetTicked(row, !Ticked(row));
        return;
    }
    // Single choice: clearing all rows first leaves exactly this row ticked.
    TickAll(false);
    SetTicked(row, true);
}

void TfrmDLGAuswahldatenDBSelect::pickRow(int row)
{
    // Guards against a row below -1 from a double click outside any row.
    if (row < 0)
        return;
    if (!FMehrfachauswahl)
        TickAll(false);
    SetTicked(row, true);
    accept();
}

void TfrmDLGAuswahldatenDBSelect::editList()
{
    // Editing needs the administrator password; without Prog nothing happens.
    if (!Prog || !Prog->CheckPWAdmin())
        return;
    Options->DLGAuswahldatenEdit(FKategorie, QString());
    // The reload rebuilds the grid from the preset, so ticks set since opening are lost.
    LoadData();
}

void TfrmDLGAuswahldatenDBSelect::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter accepts from any focused widget, with the current ticks.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}
