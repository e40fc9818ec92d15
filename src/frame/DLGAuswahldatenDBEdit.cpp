/*
 * Edits one category of selection list entries, each a code and a label, in a three-column grid
 * whose first column is a drag handle. execute() loads the category's rows from Options->TableName
 * ordered by position and name, then runs the dialog. Adding, deleting, moving, sorting, clearing
 * and typing mark the list modified, and done() saves whenever the window closes. SaveData
 * replaces all the category's rows in Einstellungen in one transaction, numbering them by grid
 * row. m_loading keeps the grid's itemChanged signal from marking the list modified while the code
 * fills cells itself, and a read-only competition or connection switches off editing, the row
 * buttons and the menu entries that change the list.
 */
#include "frame/DLGAuswahldatenDBEdit.h"

#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ScreenPlacement.h"

#include <QStyledItemDelegate>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

// Title of the questions this window asks.
const QString kCaption = QStringLiteral("Auswahldaten");

// Enter in an open cell editor takes its text and hands on to the grid's next cell.
class EnterMovesOn : public QStyledItemDelegate {
public:
    EnterMovesOn(std::function<void()> moveOn, QObject *parent)
        : QStyledItemDelegate(parent), m_moveOn(std::move(moveOn))
    {}

protected:
    // The delegate acts as event filter on each editor it creates, so it sees the editor's key
    // presses. Committing before closing keeps the typed text, and returning true keeps Enter from
    // reaching the editor or the grid.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
                // Called after the editor is closed, so the focus goes to the next cell and not
                // back into the old editor.
                m_moveOn();
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void()> m_moveOn;
};

} // namespace

// Without a parent the dialog takes the active window as parent, which execute() then centres it
// on.
TfrmDLGAuswahldatenDBEdit::TfrmDLGAuswahldatenDBEdit(QWidget *parent)
    : QDialog(parent ? parent : QApplication::activeWindow())
{
    setObjectName(QStringLiteral("frmDLGAuswahldatenDBEdit"));
    setWindowTitle(QStringLiteral("Liste mit Auswahldaten bearbeiten"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setMinimumSize(580, 450);
    resize(580, 450);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    pnTop = new QWidget(this);
    pnTop->setObjectName(QStringLiteral("pnTop"));
    pnTop->setAutoFillBackground(true);
    QPalette pal = pnTop->palette();
    pal.setColor(QPalette::Window, QColor(0x1f, 0x38, 0x64));
    pal.setColor(QPalette::WindowText, Qt::white);
    pnTop->setPalette(pal);
    lbBezeichnung = new QLabel(pnTop);
    lbBezeichnung->setObjectName(QStringLiteral("lbBezeichnung"));
    QFont bold = f;
    bold.setPixelSize(16);
    bold.setBold(true);
    lbBezeichnung->setFont(bold);
    lbKategorie = new QLabel(pnTop);
    lbKategorie->setObjectName(QStringLiteral("lbKategorie"));
    lbKategorie->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *top = new QHBoxLayout(pnTop);
    top->setContentsMargins(10, 8, 10, 8);
    top->addWidget(lbBezeichnung, 1);
    top->addWidget(lbKategorie);

    // Column 0 is the drag handle, 1 the code and 2 the label; SaveData, SortBy and MoveRow read
    // columns 1 and 2 by number.
    sgDaten = new QTableWidget(0, 3, this);
    sgDaten->setObjectName(QStringLiteral("sgDaten"));
    sgDaten->setHorizontalHeaderLabels(
        {QStringLiteral("-"), QStringLiteral("Kürzel"), QStringLiteral("Bezeichnung")});
    sgDaten->verticalHeader()->hide();
    sgDaten->verticalHeader()->setDefaultSectionSize(22);
    sgDaten->setColumnWidth(0, 14);
    sgDaten->setColumnWidth(1, 140);
    sgDaten->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    sgDaten->horizontalHeader()->setStretchLastSection(true);
    sgDaten->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing in a selected cell start editing it at once.
    sgDaten->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed
                             | QAbstractItemView::SelectedClicked);
    sgDaten->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both are filtered because key presses arrive at the grid while mouse presses arrive at its
    // viewport.
    sgDaten->installEventFilter(this);
    sgDaten->viewport()->installEventFilter(this);

    btAdd = new QPushButton(QStringLiteral("+"), this);
    btAdd->setObjectName(QStringLiteral("btAdd"));
    btAdd->setToolTip(QStringLiteral("Neuen Eintrag unterhalb der aktuellen Zeile einfügen"));
    btDelete = new QPushButton(QStringLiteral("-"), this);
    btDelete->setObjectName(QStringLiteral("btDelete"));
    btDelete->setToolTip(QStringLiteral("Aktuellen Eintrag löschen"));
    btTools = new QToolButton(this);
    btTools->setObjectName(QStringLiteral("btTools"));
    btTools->setText(QStringLiteral("..."));
    btTools->setToolTip(QStringLiteral("Zusätzliche Funktionen aufrufen"));
    btClose = new QPushButton(QStringLiteral("Schließen"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    // NoFocus keeps the focus in the grid when a button is clicked, so the current row stays the
    // one that + and - act on.
    for (QPushButton *b : {btAdd, btDelete, btClose}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
    }
    btAdd->setFixedWidth(30);
    btDelete->setFixedWidth(30);
    btTools->setFixedSize(30, btAdd->sizeHint().height());
    btClose->setMinimumWidth(90);

    pmnuTools = new QMenu(this);
    pmnuTools->setObjectName(QStringLiteral("pmnuTools"));
    mnuSortKZ = pmnuTools->addAction(QStringLiteral("Liste sortieren nach Kürzel"));
    mnuSortKZ->setObjectName(QStringLiteral("mnuSortKZ"));
    mnuSortName = pmnuTools->addAction(QStringLiteral("Liste sortieren nach Bezeichnung"));
    mnuSortName->setObjectName(QStringLiteral("mnuSortName"));
    pmnuTools->addSeparator();
    mnuClear = pmnuTools->addAction(QStringLiteral("Komplette Liste löschen"));
    mnuClear->setObjectName(QStringLiteral("mnuClear"));
    pmnuTools->addSeparator();
    mnuPrint = pmnuTools->addAction(QStringLiteral("Liste drucken"));
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 4, 8, 8);
    bottom->addWidget(btAdd);
    bottom->addWidget(btDelete);
    bottom->addWidget(btTools);
    bottom->addStretch(1);
    bottom->addWidget(btClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnTop);
    auto *grid = new QVBoxLayout;
    grid->setContentsMargins(8, 8, 8, 0);
    grid->addWidget(sgDaten);
    layout->addLayout(grid, 1);
    layout->addLayout(bottom);

    connect(btAdd, &QPushButton::clicked, this, &TfrmDLGAuswahldatenDBEdit::AddRow);
    connect(btDelete, &QPushButton::clicked, this, &TfrmDLGAuswahldatenDBEdit::DeleteRow);
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(btTools, &QToolButton::clicked, this, [this] {
        // 20 pixels right of the button's left edge, 20 pixels above the bottom panel
        const QPoint at = btTools->mapToGlobal(QPoint(20, -20 - pmnuTools->sizeHint().height()));
        pmnuTools->popup(at);
    });
    connect(sgDaten, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmnuTools->popup(sgDaten->viewport()->mapToGlobal(pos)); });
    // The numbers passed to SortBy are the grid columns of code and label.
    connect(mnuSortKZ, &QAction::triggered, this, [this] { SortBy(1); });
    connect(mnuSortName, &QAction::triggered, this, [this] { SortBy(2); });
    connect(mnuClear, &QAction::triggered, this, &TfrmDLGAuswahldatenDBEdit::ClearList);
    connect(mnuPrint, &QAction::triggered, this, &TfrmDLGAuswahldatenDBEdit::PrintList);
    // Only changes made while m_loading is false mark the list modified.
    connect(sgDaten, &QTableWidget::itemChanged, this, [this] {
        if (!m_loading)
            modified();
    });
    // Enter in a cell takes the text and moves on to the next cell
    sgDaten->setItemDelegate(new EnterMovesOn([this] { moveOn(); }, sgDaten));
}

// Creates new items for all three cells of the row. The handle cell is enabled but neither
// selectable nor editable, and is painted in the button colour.
void TfrmDLGAuswahldatenDBEdit::setRow(int row, const QString &code, const QString &label)
{
    auto *handle = new QTableWidgetItem;
    handle->setFlags(Qt::ItemIsEnabled);
    handle->setBackground(palette().button());
    sgDaten->setItem(row, 0, handle);
    sgDaten->setItem(row, 1, new QTableWidgetItem(code));
    sgDaten->setItem(row, 2, new QTableWidgetItem(label));
}

void TfrmDLGAuswahldatenDBEdit::LoadData(const QString &AKategorie, const QString &ABezeichung)
{
    FKategorie = AKategorie;
    lbBezeichnung->setText(ABezeichung);
    lbKategorie->setText(AKategorie);
    // The guard clears m_loading on every way out, including a query that throws.
    m_loading = true;
    struct Loaded {
        bool &flag;
        ~Loaded() { flag = false; }
    } loaded{m_loading};
    sgDaten->setRowCount(0);
    // The shared query of Options is closed and its SQL cleared first, so no earlier statement or
    // result remains.
    db::Query &qy = Options->QY;
    qy.Close();
    qy.SQLClear();
    // Rows with the same position come in name order.
    qy.SQLAdd(QStringLiteral("SELECT * FROM ") + Options->TableName
              + QStringLiteral(" WHERE Kategorie = :Kategorie ORDER BY \"Pos\",Name"));
    qy.ParamByName(QStringLiteral("Kategorie")).SetAsString(AKategorie);
    try {
        qy.Open();
        for (qy.First(); !qy.Eof(); qy.Next()) {
            const int r = sgDaten->rowCount();
            sgDaten->insertRow(r);
            setRow(r, qy.FieldByName(QStringLiteral("Name")).AsString(),
                   qy.FieldByName(QStringLiteral("VS")).AsString());
        }
    } catch (...) {
        // The query is closed and the error goes on to the caller; the guard has already reset
        // m_loading.
        qy.Close();
        throw;
    }
    qy.Close();
    // An empty category still shows one blank row, so there is a cell to type in.
    if (sgDaten->rowCount() == 0) {
        sgDaten->insertRow(0);
        setRow(0, QString(), QString());
    }
    sgDaten->setCurrentCell(0, 1);
    sgDaten->setFocus();
    // a write-protected competition keeps its lists: the grid only shows them
    const bool readOnly = (Prog && Prog->ReadOnly)
                          || (Options->QY.connection() && Options->QY.connection()->isReadOnly());
    // Switches off only the edit triggers, the row buttons and the three changing menu entries.
    if (readOnly)
        sgDaten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (QWidget *w : std::initializer_list<QWidget *>{btAdd, btDelete})
        w->setEnabled(!readOnly);
    for (QAction *a : {mnuSortKZ, mnuSortName, mnuClear})
        a->setEnabled(!readOnly);
    // Filling the grid is not a change, so the flag is cleared last.
    FModified = false;
}

// Deletes the category's rows and inserts one row per non-empty code in grid order; on a
// std::exception it shows the error and returns false with FModified still set.
bool TfrmDLGAuswahldatenDBEdit::SaveData()
{
    db::Query &qy = Options->QY;
    db::Connection *connection = qy.connection();
    WaitCursor wait;
    try {
        if (!connection || !connection->isOpen())
            throw platform::Error(QStringLiteral("Es ist keine Datenbank geöffnet."));
        db::Transaction transaction(*connection, db::TransactionMode::Immediate);
        qy.Close();
        qy.SQLClear();
        // The delete runs first, so rows the user removed are gone; the insert below is built once
        // and run for each row with new parameters.
        qy.SQLAdd(QStringLiteral("DELETE FROM Einstellungen WHERE Kategorie=:Kategorie"));
        qy.ParamByName(QStringLiteral("Kategorie")).SetAsString(FKategorie);
        qy.ExecSQL();
        qy.SQLClear();
        qy.SQLAdd(QStringLiteral("INSERT INTO Einstellungen ("));
        qy.SQLAdd(QStringLiteral("Kategorie, Name, VS, \"Pos\", Typ, Aktiv"));
        qy.SQLAdd(QStringLiteral(") VALUES ("));
        qy.SQLAdd(QStringLiteral(":Kategorie, :Name, :VS, :Pos, :Typ, :Aktiv"));
        qy.SQLAdd(QStringLiteral(")"));
        // An entry that cannot be stored fails the whole save: the list keeps what it had,
        // and the window keeps what the user typed.
        for (int row = 0; row < sgDaten->rowCount(); ++row) {
            // A row with no item in a column counts as empty there.
            const QString code = sgDaten->item(row, 1) ? sgDaten->item(row, 1)->text() : QString();
            if (code.isEmpty())
                continue; // left out, but its row number stays the position of the rows below
            const QString label = sgDaten->item(row, 2) ? sgDaten->item(row, 2)->text() : QString();
            qy.ParamByName(QStringLiteral("Kategorie")).SetAsString(FKategorie);
            qy.ParamByName(QStringLiteral("Name")).SetAsString(code);
            qy.ParamByName(QStringLiteral("VS")).SetAsString(label);
            // Position is the 1-based grid row: rows 0, 2 and 3 with row 1 empty are stored at 1,
            // 3 and 4.
            qy.ParamByName(QStringLiteral("Pos")).SetAsInteger(row + 1);
            // Every stored row gets Typ 0 and Aktiv true.
            qy.ParamByName(QStringLiteral("Typ")).SetAsInteger(0);
            qy.ParamByName(QStringLiteral("Aktiv")).SetAsBoolean(true);
            qy.ExecSQL();
        }
        transaction.commit();
    } catch (const std::exception &e) {
        qy.Close();
        ui::showError(QStringLiteral("Die Auswahlliste \"%1\" konnte nicht gespeichert werden.")
                          .arg(FKategorie),
                      e);
        return false;
    }
    // FModified is cleared only after a successful save, so a failed save is tried again at the
    // next close.
    qy.Close();
    FModified = false;
    return true;
}

// Loading runs before the window shows, and an error it throws goes to the caller. Returns true
// for an accepted close, which Schließen and Escape both give.
bool TfrmDLGAuswahldatenDBEdit::execute(const QString &AKategorie, const QString &ABezeichung)
{
    LoadData(AKategorie, ABezeichung);
    if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
        widgets::centreOnScreen(this, main->frameGeometry());
    return exec() == QDialog::Accepted;
}

void TfrmDLGAuswahldatenDBEdit::done(int r)
{
    // whatever closes the window, changes are saved; a save that fails keeps the window open
    // with the user's edits unless the user gives them up
    if (FModified && !SaveData()
        && !ui::Ui().askYesNo(
            kCaption,
            QStringLiteral("Die Änderungen wurden nicht gespeichert. Möchten Sie das "
                           "Fenster trotzdem schließen? Die Änderungen gehen dabei verloren.")))
        return;
    QDialog::done(r);
}

void TfrmDLGAuswahldatenDBEdit::AddRow()
{
    // With no current row the new row goes at the end, otherwise just below it: with row 2 current
    // it is inserted at 3, and the cursor lands in its code cell.
    const int r = sgDaten->currentRow() < 0 ? sgDaten->rowCount() : sgDaten->currentRow() + 1;
    sgDaten->insertRow(r);
    setRow(r, QString(), QString());
    sgDaten->setCurrentCell(r, 1);
    modified();
}

void TfrmDLGAuswahldatenDBEdit::DeleteRow()
{
    // Nothing happens when no row is current.
    const int r = sgDaten->currentRow();
    if (r < 0)
        return;
    if (sgDaten->rowCount() == 1)
        setRow(0, QString(), QString()); // the only row is emptied, never removed
    else
        sgDaten->removeRow(r);
    modified();
}

// Only code and label move; the row is removed, then a new one is built at the target index.
// Moving 1 to 4 puts the row below the old row 4, moving 4 to 1 puts it above the old row 1, so
// the row always takes the drop row's place.
void TfrmDLGAuswahldatenDBEdit::MoveRow(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= sgDaten->rowCount()
        || to >= sgDaten->rowCount())
        return;
    const QString code = sgDaten->item(from, 1) ? sgDaten->item(from, 1)->text() : QString();
    const QString label = sgDaten->item(from, 2) ? sgDaten->item(from, 2)->text() : QString();
    // The rebuild is the code's own work, so itemChanged must not count it; modified() below marks
    // it once.
    m_loading = true;
    sgDaten->removeRow(from);
    sgDaten->insertRow(to);
    setRow(to, code, label);
    m_loading = false;
    sgDaten->setCurrentCell(to, 1);
    modified();
}

// Reads all rows, sorts them with db::compareDE on code (column 1) or label (column 2) and writes
// them back into the same rows. stable_sort keeps rows with equal keys in their present order.
void TfrmDLGAuswahldatenDBEdit::SortBy(int column)
{
    struct Entry {
        QString code, label;
    };
    std::vector<Entry> rows;
    for (int r = 0; r < sgDaten->rowCount(); ++r)
        rows.push_back({sgDaten->item(r, 1) ? sgDaten->item(r, 1)->text() : QString(),
                        sgDaten->item(r, 2) ? sgDaten->item(r, 2)->text() : QString()});
    std::stable_sort(rows.begin(), rows.end(), [column](const Entry &a, const Entry &b) {
        return db::compareDE(column == 1 ? a.code : a.label, column == 1 ? b.code : b.label) < 0;
    });
    // Rows are rewritten in place, so the row count stays unchanged.
    m_loading = true;
    for (int r = 0; r < int(rows.size()); ++r)
        setRow(r, rows[size_t(r)].code, rows[size_t(r)].label);
    m_loading = false;
    modified();
}

void TfrmDLGAuswahldatenDBEdit::ClearList()
{
    if (!ui::Ui().askYesNo(kCaption, QStringLiteral("Möchten Sie die komplette Liste löschen?")))
        return;
    // The list is not emptied entirely: one blank row is left, as LoadData and DeleteRow do.
    sgDaten->setRowCount(0);
    sgDaten->insertRow(0);
    setRow(0, QString(), QString());
    sgDaten->setHorizontalHeaderLabels(
        {QStringLiteral("-"), QStringLiteral("Kürzel"), QStringLiteral("Bezeichnung")});
    sgDaten->setCurrentCell(0, 1);
    modified();
}

void TfrmDLGAuswahldatenDBEdit::PrintList()
{
    // Printing uses only the category name, so the grid is saved first; if saving fails nothing is
    // printed.
    if (!SaveData())
        return;
    Options->AuswahldatenPrint(FKategorie);
}

void TfrmDLGAuswahldatenDBEdit::moveOn()
{
    const int r = sgDaten->currentRow();
    const int c = sgDaten->currentColumn();
    // Code moves to label in the same row and label moves to the code of the next row; in the
    // label cell of the last row the cursor stays put.
    if (c < 2)
        sgDaten->setCurrentCell(r, c + 1);
    else if (r + 1 < sgDaten->rowCount())
        sgDaten->setCurrentCell(r + 1, 1);
}

void TfrmDLGAuswahldatenDBEdit::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        // accept goes through done(), so unsaved changes are saved here too.
        accept(); // Escape closes as "Schließen" does
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmDLGAuswahldatenDBEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Read-only mode is recognised by the edit triggers that LoadData switched off.
    const bool editable = sgDaten->editTriggers() != QAbstractItemView::NoEditTriggers;
    if (watched == sgDaten && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the grid with no editor open moves on as Enter in an editor does.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            moveOn();
            return true;
        }
        // Insert without modifiers adds a row and Ctrl+Delete deletes one; both only when editing
        // is allowed.
        if (editable && key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            AddRow();
            return true;
        }
        if (editable && key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DeleteRow();
            return true;
        }
    }
    // a row is moved by dragging it at its handle in the first column
    if (watched == sgDaten->viewport() && editable) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *m = static_cast<QMouseEvent *>(event);
            const QModelIndex at = sgDaten->indexAt(m->position().toPoint());
            // A press remembers the row only when it hits the handle column; a press anywhere else
            // forgets it.
            m_dragRow = at.isValid() && at.column() == 0 ? at.row() : -1;
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragRow >= 0) {
            const auto *m = static_cast<QMouseEvent *>(event);
            // A release outside any row gives -1, and the move is dropped.
            const int to = sgDaten->rowAt(m->position().toPoint().y());
            const int from = m_dragRow;
            m_dragRow = -1;
            if (to >= 0 && to != from)
                MoveRow(from, to);
        }
    }
    // The events are passed on, so the grid still selects cells and starts edits as usual.
    return QDialog::eventFilter(watched, event);
}
