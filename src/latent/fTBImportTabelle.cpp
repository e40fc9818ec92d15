/*
 * Lets the user type or paste text modules into a four-column grid and add them to
 * TextModuleStore. Columns can be dragged into a new order, so resolveRoles finds the code, area,
 * text and rating columns by header text before any method reads cells. Writes made by the code go
 * through setCell, which sets m_filling so that cellEdited ignores them. Text in square-bracket
 * variable form is rewritten into angle-bracket tokens on paste and again on take-over. TakeOver
 * then adds every row that has both a code and a text.
 */
#include "latent/fTBImportTabelle.h"

#include "latent/vlTextbausteine.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/GridPaste.h"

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

namespace {

// Rows the grid starts with; pressing Enter past the last cell, or Down on the last row, appends
// more.
constexpr int StartRows = 100;

// Shows a warning task dialog with the given confirm label and "Abbrechen" as its custom buttons;
// callers treat ui::ResultCustom1, the first custom button, as yes.
int confirm(const QString &title, const QString &instruction, const QString &content,
            const QString &yes)
{
    ui::TaskDialogSpec request;
    request.title = title;
    request.instruction = instruction;
    request.content = content;
    request.icon = ui::Icon::Warning;
    request.commonButtons = 0;
    request.customButtons = {yes, QStringLiteral("Abbrechen")};
    return ui::Ui().taskDialog(request);
}

} // namespace

// The named variables are replaced first, because the later bracket swap would otherwise stop them
// from matching; any other bracket pair just becomes angle brackets, so "[Vorname] ist [Alter]"
// gives "<Schülervorname> ist <Alter>". Running it a second time changes nothing, since no
// brackets remain.
QString ConvertBracketVariables(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("[Vorname]"), QStringLiteral("<Schülervorname>"));
    s.replace(QStringLiteral("[Nachname]"), QStringLiteral("<Schülername>"));
    s.replace(QStringLiteral("[Name]"), QStringLiteral("<Schülername>"));
    s.replace(QStringLiteral("[Folgeklasse]"), QStringLiteral("<SchülerNeueStufe>"));
    s.replace(QStringLiteral("[Wiederbeginn]"), QStringLiteral("<Konferenzdatum>"));
    s.replace(QLatin1Char('['), QLatin1Char('<'));
    s.replace(QLatin1Char(']'), QLatin1Char('>'));
    return s;
}

TfrmTBImportTabelle::TfrmTBImportTabelle(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTBImportTabelle"));
    setWindowTitle(QStringLiteral("Datenimport - Textbausteine aus Tabelle einfügen"));
    auto *lay = new QVBoxLayout(this);
    auto *explain = new QLabel(
        QStringLiteral(
            "Hier können Sie Textbausteine, die mit anderen Programmen erfasst wurden und "
            "in Tabellenform vorliegen, durch Kopieren über die Windows-Zwischenablage "
            "einfügen und dann in die Textbausteinsammlung übernehmen."),
        this);
    explain->setObjectName(QStringLiteral("lbHinweis"));
    explain->setWordWrap(true);
    lay->addWidget(explain);

    sgTB = new QTableWidget(StartRows, 4, this);
    sgTB->setObjectName(QStringLiteral("sgTB"));
    // The area column is titled with the store's group name, and resolveRoles later matches that
    // same name; "Fachbereich" is used only when there is no store.
    const QString g =
        TextModuleStore ? TextModuleStore->Gruppenbezeichnung : QStringLiteral("Fachbereich");
    sgTB->setHorizontalHeaderLabels(
        {QStringLiteral("Kürzel"), g, QStringLiteral("Text"), QStringLiteral("Wertung")});
    // With movable sections the shown order can differ from the logical one, which is why roles
    // are found by header text and Enter steps by visual index.
    sgTB->horizontalHeader()->setSectionsMovable(true);
    sgTB->verticalHeader()->setSectionsMovable(true);
    sgTB->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    sgTB->setColumnWidth(0, 90);
    sgTB->setColumnWidth(1, 140);
    sgTB->setColumnWidth(3, 70);
    // The filter handles Enter and Down key presses (see eventFilter).
    sgTB->installEventFilter(this);
    sgTB->setContextMenuPolicy(Qt::CustomContextMenu);
    lay->addWidget(sgTB, 1);

    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmTabelle"));
    menu->addAction(QStringLiteral("Daten aus Zwischenablage einfügen"), this,
                    &TfrmTBImportTabelle::pasteFromClipboard);
    menu->addAction(QStringLiteral("Bereich 1. Baustein für alle eintragen"), this,
                    &TfrmTBImportTabelle::areaForAll);
    menu->addSeparator();
    // Inserts above the current row, or at the top when no row is current (currentRow is -1).
    menu->addAction(QStringLiteral("Zeile einfügen"), this,
                    [this] { sgTB->insertRow(qMax(0, sgTB->currentRow())); });
    menu->addAction(QStringLiteral("Zeile löschen"), this, [this] {
        if (sgTB->currentRow() >= 0)
            sgTB->removeRow(sgTB->currentRow());
    });
    // The menu position comes in viewport coordinates and must be mapped to global coordinates for
    // popup.
    connect(sgTB, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &p) { menu->popup(sgTB->viewport()->mapToGlobal(p)); });
    // cellChanged fires for programmatic writes too; cellEdited skips those while m_filling is
    // set.
    connect(sgTB, &QTableWidget::cellChanged, this, &TfrmTBImportTabelle::cellEdited);

    auto *buttons = new QHBoxLayout;
    auto *btnPaste = new QPushButton(QStringLiteral("Einfügen aus Zwischenablage"), this);
    btnPaste->setObjectName(QStringLiteral("btnEinfuegen"));
    auto *btnHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btnHelp->setObjectName(QStringLiteral("btnHilfe"));
    auto *btnTake = new QPushButton(QStringLiteral("Übernehmen"), this);
    btnTake->setObjectName(QStringLiteral("btnUebernehmen"));
    btnTake->setDefault(true);
    auto *btnDone = new QPushButton(QStringLiteral("Fertig"), this);
    btnDone->setObjectName(QStringLiteral("btnFertig"));
    buttons->addWidget(btnPaste);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnTake);
    buttons->addWidget(btnDone);
    lay->addLayout(buttons);
    connect(btnPaste, &QPushButton::clicked, this, &TfrmTBImportTabelle::pasteFromClipboard);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmTBImportTabelle::help);
    connect(btnTake, &QPushButton::clicked, this, &TfrmTBImportTabelle::uebernehmen);
    connect(btnDone, &QPushButton::clicked, this, &QDialog::accept);
    resize(760, 520);
}

// Always returns false, however the dialog was closed and whether or not any modules were taken
// over.
bool TfrmTBImportTabelle::Execute()
{
    exec();
    return false;
}

// Starts from the default layout 0..3, then overrides it from the header texts. Header items stay
// with their logical column when sections are moved, so the results are logical indices usable
// with item(). When two headers match the same role, the later column wins.
void TfrmTBImportTabelle::resolveRoles()
{
    m_code = 0;
    m_area = 1;
    m_text = 2;
    m_rating = 3;
    const QString g = TextModuleStore->Gruppenbezeichnung;
    for (int c = 0; c < sgTB->columnCount(); ++c) {
        const QTableWidgetItem *head = sgTB->horizontalHeaderItem(c);
        const QString h = head ? head->text() : QString();
        if (h == QLatin1String("Kürzel"))
            m_code = c;
        else if (h == g)
            m_area = c;
        else if (h == QLatin1String("Text"))
            m_text = c;
        else if (h == QLatin1String("Wertung"))
            m_rating = c;
    }
}

// Cells that were never created read as an empty string.
QString TfrmTBImportTabelle::cell(int row, int column) const
{
    const QTableWidgetItem *item = sgTB->item(row, column);
    return item ? item->text() : QString();
}

// Restores the previous flag value rather than clearing it, so a call nested inside another
// filling write keeps the flag set until the outer write finishes. Creates the item when the cell
// has none yet.
void TfrmTBImportTabelle::setCell(int row, int column, const QString &value)
{
    const bool was = m_filling;
    m_filling = true;
    if (QTableWidgetItem *item = sgTB->item(row, column))
        item->setText(value);
    else
        sgTB->setItem(row, column, new QTableWidgetItem(value));
    m_filling = was;
}

// Typing in the area column remembers that value in NewCode. Typing a non-empty code in any later
// row copies the remembered area into that row. For example, "Deutsch" typed as the area of row 0,
// then "D1" typed as the code of row 1, sets row 1's area to "Deutsch". The copy goes through
// setCell, so it does not come back into this method.
void TfrmTBImportTabelle::cellEdited(int row, int column)
{
    if (m_filling)
        return;
    resolveRoles();
    const QString value = cell(row, column);
    if (column == m_area)
        NewCode = value;
    else if (column == m_code && !value.isEmpty() && !NewCode.isEmpty())
        setCell(row, m_area, NewCode);
}

bool TfrmTBImportTabelle::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves to the next visual column and is consumed (returns true). With 4 columns and
    // visual index 3, the index becomes 4, so it wraps to column 0 of the next row, and a row is
    // appended at the end when needed.
    if (watched == sgTB && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter moves on to the next cell in the order the columns are shown.
            QHeaderView *head = sgTB->horizontalHeader();
            int row = qMax(0, sgTB->currentRow());
            int visual = head->visualIndex(qMax(0, sgTB->currentColumn())) + 1;
            if (visual >= sgTB->columnCount()) {
                visual = 0;
                ++row;
                if (row >= sgTB->rowCount())
                    sgTB->insertRow(sgTB->rowCount());
            }
            sgTB->setCurrentCell(row, head->logicalIndex(visual));
            return true;
        }
        // Down on the last row appends a row but is not consumed, so the default handling then
        // moves the cursor into the new row.
        if (key->key() == Qt::Key_Down && sgTB->currentRow() == sgTB->rowCount() - 1)
            sgTB->insertRow(sgTB->rowCount());
    }
    return QDialog::eventFilter(watched, event);
}

// Cells are placed by visual column, so pasted data follows the on-screen column order. The text
// column of every row is then converted, not only the pasted rows. All writes use setCell, so
// pasting does not trigger the area copying of cellEdited.
void TfrmTBImportTabelle::PasteText(const QString &text)
{
    resolveRoles();
    widgets::PasteByVisualColumn(sgTB, widgets::SpreadsheetRows(text),
                                 [this](int r, int c, const QString &v) { setCell(r, c, v); });
    for (int row = 0; row < sgTB->rowCount(); ++row) {
        const QString t = cell(row, m_text);
        if (!t.isEmpty())
            setCell(row, m_text, ConvertBracketVariables(t));
    }
}

void TfrmTBImportTabelle::pasteFromClipboard()
{
    const int answer = confirm(
        QStringLiteral("Textbausteinimport"),
        QStringLiteral("Texbausteine aus der Zwischenablage einfügen?"),
        QStringLiteral(
            "Über diese Funktion lassen sich Textbausteine, die in Tabellenform vorliegen über die "
            "Windows-Zwischenablage aus anderen Programmen übernehmen.Dazu müssen Sie die anderen "
            "Bausteine in einem Tabellenkalkulationsprogramm öffnen, dort alle Bausteine markieren "
            "und in die Zwischenablabe kopieren.Nach Klick auf \"Einfügen\" werden sie an dieser "
            "Stellen aus der Zwischenablage übernommen.<br><br>Die Reihenfolge und Anzahl der "
            "Tabellenspalten muss in beiden Programmen übereinstimmen.Die Spaltenreihenfolge können "
            "Sie im Schnelleingabefenster durch Verschieben mit gedrückter Maustaste ändern."),
        QStringLiteral("Inhalt aus Zwischenablage übernehmen"));
    // Pastes only when the user picked the confirm button; any other result, including closing the
    // dialog, does nothing.
    if (answer != ui::ResultCustom1)
        return;
    PasteText(QApplication::clipboard()->text());
}

// Rows with an empty trimmed code or an empty text are skipped. Text is not trimmed, so a text of
// only spaces still counts. A rating that does not parse as an integer, such as "" or "x", is
// stored as 0, while " 2 " gives 2. Returns the number of rows handed to AddTBString; uebernehmen
// ignores this count.
int TfrmTBImportTabelle::TakeOver()
{
    resolveRoles();
    int taken = 0;
    for (int row = 0; row < sgTB->rowCount(); ++row) {
        const QString code = cell(row, m_code).trimmed();
        const QString text = ConvertBracketVariables(cell(row, m_text));
        if (code.isEmpty() || text.isEmpty())
            continue;
        bool ok = false;
        const int rating = cell(row, m_rating).trimmed().toInt(&ok);
        TextModuleStore->AddTBString(code, text, cell(row, m_area).trimmed(), ok ? rating : 0);
        ++taken;
    }
    return taken;
}

void TfrmTBImportTabelle::uebernehmen()
{
    const int answer =
        confirm(QStringLiteral("Textbausteinimport"), QStringLiteral("Texbausteine übernehmen?"),
                QStringLiteral(
                    "Die in dieser Tabelle eingetragenen Textbausteine werden in die eigene "
                    "Textbausteinsammlung übernommen.<br><br>Falls Bausteine mit gleichem Kürzel "
                    "darin bereits vorhanden sind, werden diese aktualisiert. Neue Bausteine "
                    "werden zusätzlich eingefügt."),
                QStringLiteral("Übernehmen"));
    if (answer == ui::ResultCustom1)
        TakeOver();
}

void TfrmTBImportTabelle::areaForAll()
{
    resolveRoles();
    // Row 0's area is used even when it is empty, in which case every filled row's area is
    // cleared.
    const QString area = cell(0, m_area);
    const int answer =
        confirm(QStringLiteral("Textbausteineingabe"),
                QStringLiteral("Bereich [") + area + QStringLiteral("] für alle eintragen"),
                QStringLiteral("Alle Bausteine werden dem Bereich zugeordnet, der beim 1. Baustein "
                               "eingetragen ist."),
                QStringLiteral("Bereich für alle eintragen"));
    if (answer != ui::ResultCustom1)
        return;
    // Only rows with a non-empty text get the area, row 0 included; empty rows stay untouched.
    for (int row = 0; row < sgTB->rowCount(); ++row)
        if (!cell(row, m_text).isEmpty())
            setCell(row, m_area, area);
}

void TfrmTBImportTabelle::help()
{
    ui::showTask(
        QStringLiteral("Textbausteineingabe"), QStringLiteral("Textbaustein-Schnelleingabe"),
        QStringLiteral(
            "In diesem Fenster können Sie neue Textbausteine direkt in eine leere Tabelle eintragen "
            "und damit die Eingabe beschleunigen.<br><br>Nach Betätigen der ENTER-Taste springt der "
            "Cursor sofort ins nächste Feld.<br><br>Über die rechte Maustaste lässt sich innerhalb "
            "der Tabelle ein Menü mit zusätzlichen Funktionen einblenden.<br><br>Durch Kopieren und "
            "Einfügen über die Windows-Zwischenablage lassen sich Bausteine, die in Tabellenform "
            "vorliegen aus anderen Programmen übernehmen. (z.B. aus Excel-Tabellen)<br><br>Die "
            "Reihenfolge der Tabellenspalten lässt sich durch verschieben bei gedrückter Maustaste "
            "verschieben (evtl. notwendig vor Einfügen)<br><br>Die Spalten \"Kürzel\" und \"Text\" "
            "müssen eingetragen werden, alle anderen sind freiwillig<br><br>Am Ende lassen sich die "
            "neuen Bausteine durch Klick auf \"Übernehmen\" in die eigene Bausteinsammlung "
            "übernehmen."),
        ui::Icon::Information);
}

// A top-level Sender passes its geometry to the dialog, so the dialog opens over that window. The
// result is Execute's, which is always false.
bool TVLTextbausteine::DLGImportTabelle(QWidget *Sender)
{
    TfrmTBImportTabelle dlg(Sender);
    if (Sender && Sender->isWindow())
        dlg.setGeometry(Sender->geometry());
    return dlg.Execute();
}
