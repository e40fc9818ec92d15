/*
 * Runs the quick-entry grid for participants. Rows are typed cell by cell, with Enter and Tab
 * moving on and rows appended as needed, or pasted from tab-separated clipboard text starting at
 * the current cell. Sex cells typed by hand are normalised as soon as the cell is left, while
 * pasted text passes through untouched until the take-over. Uebernehmen walks every grid row and
 * reports rows that lack a name or first name. It hands the other rows to an ImportRun keyed by
 * exact name, first name and birth year, commits them, and lists the refused rows afterwards.
 * m_pasting is the only state shared between pasting and the itemChanged handler.
 */
#include "ui/fSchnelleingabeSchueler.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "storage/Data.h"
#include "storage/ImportRun.h"
#include "storage/Wettkampfdaten.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmSchnelleingabeSchueler *frmSchnelleingabeSchueler = nullptr;

namespace {

// Rows the grid starts with. Enter, the Down key on the last row and pasting all append more rows,
// so this does not limit how many participants one take-over handles.
constexpr int DataRows = 99;

// Exactly these three values, letter case included: the quick entry finds a participant as typed.
QString exactKey(const QString &name, const QString &vorname, int jahrgang)
{
    // The separator keeps the three parts apart, so "Ab"/"c" and "A"/"bc" give different keys. For
    // example, ("Meier", "Anna", 2010) gives Meier, separator, Anna, separator, 2010. A year of 0
    // is part of the key like any other year.
    return name + QChar(0x1F) + vorname + QChar(0x1F) + QString::number(jahrgang);
}

} // namespace

TfrmSchnelleingabeSchueler::TfrmSchnelleingabeSchueler(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSchnelleingabeSchueler"));
    setWindowTitle(QStringLiteral("Datenimport - Teilnehmerdaten aus Tabelle einfügen"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *info = new QLabel(
        QStringLiteral(
            "Hier können Sie Teilnehmerdaten direkt in eine Tabelle eintragen oder Daten, die in "
            "Tabellenform aus anderen Programmen vorliegen, durch Kopieren über die Windows-Zwischenablage "
            "einfügen und dann in die Datenbank von VLK Pistomatikum übernehmen."),
        this);
    info->setObjectName(QStringLiteral("lbInfo"));
    info->setWordWrap(true);
    layout->addWidget(info);

    // Five columns in the order of Column. The widths below are indexed by the same enum, so
    // adding a column means extending both the labels and the widths.
    sg = new QTableWidget(DataRows, colCount, this);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Vorname"),
                                   QStringLiteral("m/w"), QStringLiteral("Jahrgang"),
                                   QStringLiteral("Verein")});
    const int widths[colCount] = {171, 198, 44, 98, 163};
    for (int c = 0; c < colCount; ++c)
        sg->setColumnWidth(c, widths[c]);
    sg->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sg->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Any trigger opens an editor, so typing into a cell starts editing at once.
    // ContiguousSelection keeps a selection rectangular.
    sg->setEditTriggers(QAbstractItemView::AllEditTriggers);
    sg->setSelectionMode(QAbstractItemView::ContiguousSelection);
    sg->setTabKeyNavigation(true);
    sg->setContextMenuPolicy(Qt::CustomContextMenu);
    sg->installEventFilter(this);
    sg->setMinimumSize(680, 420);
    layout->addWidget(sg, 1);

    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    pmGrid
        ->addAction(QStringLiteral("Verein für alle eintragen"), this,
                    &TfrmSchnelleingabeSchueler::VereinFuerAlle)
        ->setObjectName(QStringLiteral("miVereinFuerAlle"));
    pmGrid
        ->addAction(QStringLiteral("Daten aus Zwischenablage einfügen"), this,
                    &TfrmSchnelleingabeSchueler::EinfuegenAusZwischenablage)
        ->setObjectName(QStringLiteral("miZwischenablage"));
    // The position arrives in viewport coordinates, so it is mapped from the viewport to open the
    // menu at the click point.
    connect(sg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmGrid->popup(sg->viewport()->mapToGlobal(p)); });

    // A sex typed into its cell is read as "W" or "M" as soon as the cell is left; pasted cells
    // are read only at the take-over.
    connect(sg, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // m_pasting is true only inside PasteText, so pasted sex cells keep their text. Changes in
        // any other column are left as typed.
        if (m_pasting || item->column() != colGeschlecht)
            return;
        // Only "w" or "W" becomes "W". Everything else becomes "M", including "x" and an emptied
        // cell.
        const QString mapped =
            item->text().toUpper() == u"W" ? QStringLiteral("W") : QStringLiteral("M");
        // Writing the item fires itemChanged again. The second time the text already equals
        // mapped, so this check ends the recursion.
        if (item->text() != mapped)
            item->setText(mapped);
    });

    auto *buttons = new QHBoxLayout;
    btnEinfuegen = new QPushButton(QStringLiteral("Einfügen aus Zwischenablage"), this);
    btnEinfuegen->setObjectName(QStringLiteral("btnEinfuegen"));
    btnHilfe = new QPushButton(QStringLiteral("Hilfe"), this);
    btnHilfe->setObjectName(QStringLiteral("btnHilfe"));
    btnUebernehmen = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnUebernehmen->setObjectName(QStringLiteral("btnUebernehmen"));
    btnFertig = new QPushButton(QStringLiteral("Fertig"), this);
    btnFertig->setObjectName(QStringLiteral("btnFertig"));
    // With autoDefault off and no default button, Enter does not press any of these buttons
    // through the dialog's default-button handling.
    for (QPushButton *b : {btnEinfuegen, btnHilfe, btnUebernehmen, btnFertig})
        b->setAutoDefault(false);
    buttons->addWidget(btnEinfuegen);
    buttons->addWidget(btnHilfe);
    buttons->addStretch(1);
    buttons->addWidget(btnUebernehmen);
    buttons->addWidget(btnFertig);
    layout->addLayout(buttons);
    connect(btnEinfuegen, &QPushButton::clicked, this,
            &TfrmSchnelleingabeSchueler::EinfuegenAusZwischenablage);
    connect(btnHilfe, &QPushButton::clicked, this, &TfrmSchnelleingabeSchueler::Hilfe);
    connect(btnUebernehmen, &QPushButton::clicked, this, &TfrmSchnelleingabeSchueler::Uebernehmen);
    // Fertig rejects, which is why execute has no accepted result to report.
    connect(btnFertig, &QPushButton::clicked, this, &QDialog::reject);
    resize(760, 600);
}

bool TfrmSchnelleingabeSchueler::execute()
{
    // Each opening starts at the first cell. Rows from an earlier opening stay in the grid,
    // because nothing here clears it.
    sg->setCurrentCell(0, colName);
    exec();
    return false;
}

QString TfrmSchnelleingabeSchueler::cellText(int row, int col) const
{
    const QTableWidgetItem *item = sg->item(row, col);
    // Cells never typed into have no item and read as an empty string.
    return item ? item->text() : QString();
}

void TfrmSchnelleingabeSchueler::setCellText(int row, int col, const QString &text)
{
    if (QTableWidgetItem *item = sg->item(row, col)) {
        item->setText(text);
        return;
    }
    auto *item = new QTableWidgetItem(text);
    // The sex, year and club columns (colGeschlecht and after) are centred. The alignment is set
    // only when the item is created; an existing item keeps its own.
    if (col >= colGeschlecht)
        item->setTextAlignment(Qt::AlignCenter);
    sg->setItem(row, col, item);
}

void TfrmSchnelleingabeSchueler::nextCell()
{
    // Past the last column the move wraps to column 0 of the next row. For example, from row 4,
    // colVerein it goes to row 5, colName.
    int row = sg->currentRow(), col = sg->currentColumn() + 1;
    if (col >= colCount) {
        col = 0;
        ++row;
    }
    // Wrapping off the last row appends one empty row first, so Enter never stops at the grid's
    // end.
    if (row >= sg->rowCount())
        sg->insertRow(sg->rowCount());
    sg->setCurrentCell(row, col);
}

bool TfrmSchnelleingabeSchueler::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == sg && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Return and Enter are consumed here, so the table does not handle them itself. Tab keeps
        // the table's own navigation set up in the constructor.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            nextCell();
            return true;
        }
        // Down on the last row appends a row and keeps the column, instead of doing nothing.
        if (key->key() == Qt::Key_Down && sg->currentRow() == sg->rowCount() - 1) {
            sg->insertRow(sg->rowCount());
            sg->setCurrentCell(sg->rowCount() - 1, sg->currentColumn());
            return true;
        }
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ControlModifier) {
            // Ctrl+Insert puts an empty row above the current one. With no current row (-1), the
            // new row goes to the top.
            sg->insertRow(qMax(0, sg->currentRow()));
            return true;
        }
        // Ctrl+Delete removes the current row, but never the only remaining one.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier
            && sg->rowCount() > 1) {
            sg->removeRow(sg->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSchnelleingabeSchueler::PasteText(const QString &text)
{
    QString t = text;
    // Windows line ends become "\n" before splitting, so no "\r" ends up in the last cell of a
    // row.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = t.split(QLatin1Char('\n'));
    // A spreadsheet ends its copy with a line break: no row follows it.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    // With no current cell (-1), pasting starts at the top left.
    const int startRow = qMax(0, sg->currentRow());
    const int startCol = qMax(0, sg->currentColumn());
    m_pasting = true;
    for (int i = 0; i < lines.size(); ++i) {
        const int row = startRow + i;
        // Lines beyond the grid's end append rows one at a time, so no pasted line is lost.
        if (row >= sg->rowCount())
            sg->insertRow(sg->rowCount());
        const QStringList cells = lines.at(i).split(QLatin1Char('\t'));
        // Cells to the right of colVerein are dropped. Pasting "2010\tTSV\tX" at colJahrgang fills
        // the year and the club and discards "X". When a line has fewer cells, the cells it does
        // not reach keep their old text.
        for (int c = 0; c < cells.size() && startCol + c < colCount; ++c)
            setCellText(row, startCol + c, cells.at(c));
    }
    m_pasting = false;
}

void TfrmSchnelleingabeSchueler::EinfuegenAusZwischenablage()
{
    ui::TaskDialogSpec request;
    request.title = QStringLiteral("Import Schülerdaten");
    request.instruction = QStringLiteral("Teilnehmerdaten aus der Zwischenablage einfügen?");
    request.content = QStringLiteral(
        "Tabellarische Daten, die Sie in einem Tabellenkalkulationsprogramm (z. B. Excel) "
        "kopiert haben, werden hier ab der aktuellen Zelle eingefügt.<br><br>Reihenfolge und "
        "Anzahl der Spalten müssen mit dieser Tabelle übereinstimmen: Name, Vorname, m/w, "
        "Jahrgang, Verein.");
    request.icon = ui::Icon::Warning;
    request.commonButtons = 0;
    request.customButtons = {QStringLiteral("Inhalt aus Zwischenablage übernehmen"),
                             QStringLiteral("Abbrechen")};
    // Only ResultCustom1 goes on; any other answer leaves the grid untouched.
    if (ui::Ui().taskDialog(request) != ui::ResultCustom1)
        return;
    PasteText(QApplication::clipboard()->text());
}

void TfrmSchnelleingabeSchueler::VereinFuerAlle()
{
    // The club comes from the first grid row, whatever that row holds. An empty club there also
    // empties the club of every row that gets it below.
    const QString club = cellText(0, colVerein);
    ui::TaskDialogSpec request;
    request.title = QStringLiteral("Teilnehmerdaten");
    request.instruction =
        QStringLiteral("Verein [") + club + QStringLiteral("] für alle eintragen");
    request.content = QStringLiteral(
        "Alle Teilnehmer werden dem Verein zugeordnet, der beim 1. Teilnehmer eingetragen ist.");
    request.commonButtons = 0;
    request.customButtons = {QStringLiteral("Verein für alle eintragen"),
                             QStringLiteral("Abbrechen")};
    if (ui::Ui().taskDialog(request) != ui::ResultCustom1)
        return;
    // Only rows with a first name get the club; a row with just a name is left out. The first name
    // is not trimmed here, so a first name of blanks only counts as filled.
    for (int row = 0; row < sg->rowCount(); ++row)
        if (!cellText(row, colVorname).isEmpty())
            setCellText(row, colVerein, club);
}

void TfrmSchnelleingabeSchueler::Hilfe()
{
    ui::showTask(
        ProgramName(), QStringLiteral("Schnelleingabe Teilnehmerdaten"),
        QStringLiteral(
            "Tragen Sie die Teilnehmer Zeile für Zeile in die Tabelle ein; mit der Eingabetaste "
            "oder der Tabulatortaste gelangen Sie in die nächste Zelle.<br><br>Daten aus einem "
            "Tabellenkalkulationsprogramm kopieren Sie dort und fügen sie hier mit "
            "<b>Einfügen aus Zwischenablage</b> ein.<br><br>Über die rechte Maustaste tragen Sie den "
            "Verein des 1. Teilnehmers für alle ein oder fügen Daten aus der Zwischenablage ein."
            "<br><br>Mit <b>Übernehmen</b> werden die Teilnehmer in die Wettkampfdatenbank "
            "übernommen."),
        ui::Icon::Information);
}

void TfrmSchnelleingabeSchueler::Uebernehmen()
{
    ui::TaskDialogSpec request;
    request.title = QStringLiteral("Import Teilnehmerdaten");
    request.instruction = QStringLiteral("Teilnehmerdaten übernehmen?");
    request.content = QStringLiteral(
        "Die in dieser Tabelle eingetragenen Teilnehmerdaten werden in die Wettkampfdatenbank "
        "übernommen.<br><br>Falls Teilnehmer mit gleichem Namen darin bereits vorhanden sind, "
        "werden diese aktualisiert. Neue Teilnehmer werden zusätzlich eingefügt.");
    request.icon = ui::Icon::Warning;
    request.commonButtons = 0;
    request.customButtons = {QStringLiteral("Übernehmen"), QStringLiteral("Abbrechen")};
    if (ui::Ui().taskDialog(request) != ui::ResultCustom1)
        return;
    // Without an open participant table, or in read-only mode, the take-over stops after the
    // confirmation and shows no message.
    if (!dmData || !dmData->tbDaten->Active() || (Prog && Prog->ReadOnly))
        return;
    if (QWidget *editor = sg->focusWidget(); editor && editor != sg)
        sg->setCurrentCell(sg->currentRow(), sg->currentColumn()); // commits the cell being typed
    // A filter would hide participants from the search and each would be added once more.
    dmData->SetDBFilter(QString());
    db::Table &tb = *dmData->tbDaten;
    try {
        // The run gets the participant table, the year column and a key function over (name, first
        // name, year value). That function is the same exactKey that store receives below, so
        // stored and typed participants are compared by one rule.
        importrun::ImportRun run(tb, {QStringLiteral("Jahrgang"),
                                      [](const QString &n, const QString &v, const QVariant &y) {
                                          return exactKey(n, v, y.toInt());
                                      }});
        // Every grid row is visited, including empty ones; the check below filters those out.
        for (int row = 0; row < sg->rowCount(); ++row) {
            const QString name = cellText(row, colName).trimmed();
            const QString vorname = cellText(row, colVorname).trimmed();
            if (name.isEmpty() || vorname.isEmpty()) {
                // A row with something in it, but not both names, is named; empty rows are none.
                bool anything = false;
                for (int c = 0; c < colCount; ++c)
                    anything = anything || !cellText(row, c).trimmed().isEmpty();
                // The row is reported by its names, or by its 1-based number when both are blank.
                // For example, row index 6 holding only a year is reported as "Zeile 7".
                if (anything)
                    run.skip(NameVorname(name, vorname).isEmpty()
                                 ? QStringLiteral("Zeile %1").arg(row + 1)
                                 : NameVorname(name, vorname),
                             QStringLiteral("Name oder Vorname fehlt."));
                continue;
            }
            const QString sex = NormalizeGender(cellText(row, colGeschlecht));
            // A missing or non-numeric year reads as 0. The key then carries 0, and the Jahrgang
            // field is not written below, neither for a new nor for an updated participant.
            const int year = cellText(row, colJahrgang).trimmed().toInt();
            const QString club = cellText(row, colVerein).trimmed();
            // store gets the key and a function that fills the record. Name and first name are
            // written trimmed, just as the key was built from them.
            run.store(exactKey(name, vorname, year), [&](db::Table &t) {
                t.FieldByName(QStringLiteral("Name")).SetAsString(name);
                t.FieldByName(QStringLiteral("Vorname")).SetAsString(vorname);
                t.FieldByName(QStringLiteral("Geschlecht")).SetAsString(sex);
                t.FieldByName(QStringLiteral("Verein")).SetAsString(club);
                if (year > 0)
                    t.FieldByName(QStringLiteral("Jahrgang")).SetAsInteger(year);
            });
        }
        // Refusals do not undo the rest: the message below reports the other participants as taken
        // over and appends the list of refusals.
        run.commit();
        if (!run.refused().isEmpty()) {
            ui::Ui().beep();
            ui::showTask(ProgramName(), QStringLiteral("Nicht alle Teilnehmer wurden übernommen"),
                         QStringLiteral("Die übrigen Teilnehmer wurden übernommen.")
                             + importrun::refusalNote(run.refused()),
                         ui::Icon::Warning);
        }
    } catch (const std::exception &e) {
        // Any std::exception from building the run, storing or committing ends up here and is
        // shown together with the message text.
        ui::showError(
            QStringLiteral(
                "Die Teilnehmerdaten wurden nicht übernommen; die Wettkampfdaten sind unverändert."),
            e);
    }
    // Flushing runs after both a successful and a failed run, but not after the early returns
    // above.
    dmData->DBFlushBuffers();
}
