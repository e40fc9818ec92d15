/*
 * Result-entry window for one participant at a time: it shows the current row of the data table as
 * a grid of that participant's selected disciplines, with attempts, value and points, and writes
 * the grid back into the row. LoadParticipant fills the grid and resets the change flag. Edits set
 * mDataChanged, and leaveValueCell recomputes a row's points and the total. SaveResults writes
 * every discipline through WriteResult, stores the sum in SUMPunkte and marks the cells as stored.
 * Searching, paging, F7/Space and closing all save first and go on only when saving succeeded.
 * Keys reach handleFormKey through an application-wide event filter that execute() installs only
 * while the window runs.
 */
#include "ui/fLeistungen.h"

#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLProg.h"
#include "platform/Error.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "storage/Data.h"
#include "storage/DataCalc.h"
#include "storage/ResultRow.h"
#include "storage/Wettkampfdaten.h"
#include "ui/ResultDelegate.h"
#include "ui/ResultEntry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

// Global handle to the window; it starts out null.
TfrmLeistungen *frmLeistungen = nullptr;

using resultentry::cell;

namespace {

// Shorthand used for the code, name and points cells. Only the attempts cell passes its own flag
// as the third argument of cell().
QTableWidgetItem *fixedItem(const QString &text, Qt::Alignment align)
{
    return cell(text, align, false);
}

} // namespace

// All widgets exist after construction. Participant data is loaded only by prepare(), which
// execute() calls.
TfrmLeistungen::TfrmLeistungen(QWidget *parent) : GuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmLeistungen"));
    buildUi();
}

TfrmLeistungen::~TfrmLeistungen()
{
    // Removing the filter again is harmless after execute() has removed it. It also covers a
    // window that is destroyed while the filter is still installed.
    qApp->removeEventFilter(this);
}

void TfrmLeistungen::buildUi()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setMinimumSize(680, 460);
    setMaximumWidth(800);
    resize(760, 520);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The shared header supplies the coloured panel, the name label and the class line. The start
    // number is added at the right end of the same row in a 24 pt copy of the name font.
    const resultentry::Head head =
        resultentry::buildHead(this, QStringLiteral("lbName"), QStringLiteral("lbKlasse"));
    pnKopf = head.panel;
    pnKopf->setFixedHeight(72);
    lbName = head.title;
    lbKlasse = head.line;
    lbStartnummer = new QLabel(pnKopf);
    lbStartnummer->setObjectName(QStringLiteral("lbStartnummer"));
    lbStartnummer->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont huge = lbName->font();
    huge.setPointSize(24);
    lbStartnummer->setFont(huge);
    head.row->addWidget(lbStartnummer);
    root->addWidget(pnKopf);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(6, 6, 6, 6);
    pnDaten = new QWidget(this);
    pnDaten->setObjectName(QStringLiteral("pnDaten"));
    auto *daten = new QVBoxLayout(pnDaten);
    daten->setContentsMargins(0, 0, 0, 0);
    // The header labels give the column order: code, discipline, attempts, value, points. The code
    // column is hidden again in LoadParticipant because the other methods only read it.
    sg = new ResultGrid(pnDaten);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setColumnCount(5);
    sg->setHorizontalHeaderLabels({QStringLiteral("DCode"), QStringLiteral("Disziplin"),
                                   QStringLiteral("V"), QStringLiteral("Leistung"),
                                   QStringLiteral("Punkte")});
    resultentry::setUpGrid(sg, ColName);
    sg->setColumnWidth(ColValue, 140);
    sg->setColumnWidth(ColPoints, 60);
    valueDelegate = resultentry::valueDelegate(sg, ColValue, QPoint(50, 2));
    attemptsDelegate = resultentry::attemptsDelegate(sg, ColAttempts);
    daten->addWidget(sg);
    // Shown in place of the grid when the loaded participant has no selected discipline (see
    // hasGrid in LoadParticipant).
    memoHinweis = resultentry::hintLabel(
        pnDaten,
        QStringLiteral(
            "\nBitte zunächst Disziplinen des Teilnehmers festlegen.\n\n"
            "Die Disziplinen können individuell unter\n\"Ansicht>Teilnehmerdaten\"\n"
            "oder klassenweise unter\n\"Ansicht>Zuordnung\nDisziplinen\"\neingetragen werden."));
    daten->addWidget(memoHinweis);
    middle->addWidget(pnDaten, 1);

    auto *right = new QVBoxLayout;
    gbSuche = new QGroupBox(QStringLiteral("Teilnehmer suchen"), this);
    gbSuche->setObjectName(QStringLiteral("gbSuche"));
    gbSuche->setFixedWidth(200);
    auto *such = new QVBoxLayout(gbSuche);
    edSuche = new QLineEdit(gbSuche);
    edSuche->setObjectName(QStringLiteral("edSuche"));
    {
        // The search box rests on the tooltip background colour. eventFilter turns it yellow on
        // focus-in and back to this colour on focus-out.
        QPalette p = edSuche->palette();
        p.setColor(QPalette::Base, QApplication::palette().color(QPalette::ToolTipBase));
        edSuche->setPalette(p);
    }
    such->addWidget(edSuche);
    auto *help = new QLabel(gbSuche);
    help->setObjectName(QStringLiteral("lbSuchhilfe"));
    help->setWordWrap(true);
    help->setText(QStringLiteral(
        "Start-Nr. oder Anfangsbuchstaben des Namens eingeben und ENTER drücken oder Barcode "
        "einscannen\n\n[F7] oder [Leertaste]\naktiviert Suchfeld\n\n[Bild Auf] oder [Bild Ab]\n"
        "zum nächsten Teilnehmer\n\n[ENTER]\nzur nächsten Disziplin"));
    such->addWidget(help);
    such->addStretch();
    right->addWidget(gbSuche, 1);
    lbVersuche = new QLabel(QStringLiteral("V =  Anzahl Versuche"), this);
    lbVersuche->setObjectName(QStringLiteral("lbVersuche"));
    lbVersuche->hide();
    right->addWidget(lbVersuche);
    middle->addLayout(right);
    root->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 6);
    btnVorheriger = new QPushButton(QStringLiteral("<"), this);
    btnVorheriger->setObjectName(QStringLiteral("btnVorheriger"));
    btnVorheriger->setToolTip(QStringLiteral("vorheriger Teilnehmer  [Bild AUF]"));
    btnNaechster = new QPushButton(QStringLiteral(">"), this);
    btnNaechster->setObjectName(QStringLiteral("btnNaechster"));
    btnNaechster->setToolTip(QStringLiteral("nächster Teilnehmer  [Bild AB]"));
    btnLoeschen = new QPushButton(QStringLiteral("X"), this);
    btnLoeschen->setObjectName(QStringLiteral("btnLoeschen"));
    btnLoeschen->setToolTip(QStringLiteral("alle eingetragenen Messwerte löschen"));
    lbSumme = new QLabel(this);
    lbSumme->setObjectName(QStringLiteral("lbSumme"));
    QFont sumFont = lbSumme->font();
    sumFont.setPointSize(14);
    sumFont.setBold(true);
    lbSumme->setFont(sumFont);
    btnSchliessen = new QPushButton(QStringLiteral(" Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    // Without autoDefault, Enter in the grid presses no button. eventFilter uses Enter to move to
    // the next discipline instead.
    for (QPushButton *b : {btnVorheriger, btnNaechster, btnLoeschen, btnSchliessen})
        b->setAutoDefault(false);
    bottom->addWidget(btnVorheriger);
    bottom->addWidget(btnNaechster);
    bottom->addWidget(btnLoeschen);
    bottom->addStretch();
    bottom->addWidget(lbSumme);
    bottom->addSpacing(20);
    bottom->addWidget(btnSchliessen);
    root->addLayout(bottom);

    // One menu serves both the grid's right-click and the X button. It holds the status actions,
    // deleting the current value (status 0) and deleting all values.
    pmStatus = new QMenu(this);
    pmStatus->setObjectName(QStringLiteral("pmStatus"));
    resultentry::addStatusActions(pmStatus, sg, [this](int status) { SetStatus(status); });
    pmStatus->addSeparator();
    connect(pmStatus->addAction(QStringLiteral("Leistung löschen")), &QAction::triggered, this,
            [this] { SetStatus(0); });
    connect(pmStatus->addAction(QStringLiteral("Alle Leistungen löschen")), &QAction::triggered,
            this, [this] { DeleteAllResults(); });

    connect(sg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmStatus->popup(sg->viewport()->mapToGlobal(pos)); });
    connect(btnLoeschen, &QPushButton::clicked, this, [this] {
        pmStatus->popup(btnLoeschen->mapToGlobal(QPoint(0, btnLoeschen->height())));
    });
    connect(btnVorheriger, &QPushButton::clicked, this, &TfrmLeistungen::PriorParticipant);
    connect(btnNaechster, &QPushButton::clicked, this, &TfrmLeistungen::NextParticipant);
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::reject);
    // The grid wiring gets the column indices, a change callback that only sets mDataChanged,
    // leaveValueCell for a row whose value cell is left, and the shared mPastEnd state.
    resultentry::wireGrid(
        this, sg, valueDelegate, attemptsDelegate, lbVersuche,
        {ColAttempts, ColValue, ColPoints, [this] { mDataChanged = true; },
         [this](int row) { leaveValueCell(row); }, &mPastEnd,
         // Here no box moves on by itself: digits dropped in front of a separator were typed
         // for this discipline and went nowhere.
         [this](int row, int) { resultentry::refuseKeys(sg->item(row, ColValue)); }});
    // mTyped bundles what checkBeforeLeaving and checkAll need: the grid, the value delegate and
    // column, the discipline code of a row, the participant's name and the hook that runs after a
    // value was replaced.
    mTyped.sg = sg;
    mTyped.value = valueDelegate;
    mTyped.colValue = ColValue;
    mTyped.code = [this](int row) {
        const QTableWidgetItem *code = sg->item(row, ColCode);
        return code ? code->text() : QString();
    };
    mTyped.who = [this](int) {
        // The row is ignored because every row belongs to the one participant in the current table
        // row.
        return ATable->FieldByName(QStringLiteral("NameVorname")).AsString();
    };
    mTyped.replaced = [this](int row) { leaveValueCell(row); };
    resultentry::checkBeforeLeaving(mTyped);
    connect(edSuche, &QLineEdit::returnPressed, this, [this] { Search(edSuche->text()); });
}

void TfrmLeistungen::setHeaderColour(const QString &sex)
{
    QPalette p = pnKopf->palette();
    // Only "W" gives a red header. Any other value, including an empty one, gives navy (0,0,128).
    p.setColor(QPalette::Window, sex == QLatin1String("W") ? QColor(Qt::red) : QColor(0, 0, 128));
    pnKopf->setPalette(p);
}

// The event filter is active only during exec(), so keys of other windows are never handled here.
// The result is always true.
bool TfrmLeistungen::execute()
{
    prepare();
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    qApp->installEventFilter(this);
    exec();
    qApp->removeEventFilter(this);
    return true;
}

void TfrmLeistungen::prepare()
{
    edSuche->clear();
    const bool ro = Prog->ReadOnly;
    // In read-only mode the whole data panel is disabled and the delete button hidden. The delete
    // button is enabled only while a database is open.
    pnDaten->setEnabled(!ro);
    btnLoeschen->setEnabled(Prog->DBOpen);
    btnLoeschen->setVisible(!ro);
    setWindowTitle(ro ? QStringLiteral(" Leistungen  (schreibgeschützt)")
                      : QStringLiteral(" Eingabe Leistungen"));
    // ATable is reset to the data module's table on every run, before the first participant is
    // loaded.
    ATable = dmData->tbDaten;
    LoadParticipant();
}

int TfrmLeistungen::statusOf(int row) const
{
    return resultentry::statusOf(sg->item(row, ColValue));
}

void TfrmLeistungen::setStatusOf(int row, int status)
{
    resultentry::setStatusOf(sg->item(row, ColValue), status);
}

// Rebuilds the header and the grid from the table's current row. Any state left over from the
// previous participant is dropped.
void TfrmLeistungen::LoadParticipant()
{
    if (!ATable)
        ATable = dmData->tbDaten;
    db::Table &t = *ATable;
    const QString sex = t.FieldByName(QStringLiteral("Geschlecht")).AsString();
    const int age = t.FieldByName(QStringLiteral("Alter")).AsInteger();
    lbName->setText(t.FieldByName(QStringLiteral("NameVorname")).AsString());
    QString klasse = t.FieldByName(QStringLiteral("Wettkampfklasse")).AsString()
                     + QStringLiteral("   JG ")
                     + t.FieldByName(QStringLiteral("Jahrgang")).AsString();
    const QString riege = t.FieldByName(QStringLiteral("Riege")).AsString();
    if (!riege.isEmpty())
        klasse += QStringLiteral("    ") + riege;
    lbKlasse->setText(klasse);
    lbStartnummer->setText(t.FieldByName(QStringLiteral("Startnummer")).AsString());
    setHeaderColour(sex);

    // Open editors are closed before clearContents deletes the items they edit.
    valueDelegate->finishEditing();
    attemptsDelegate->finishEditing();
    mPastEnd = {};
    // The blocker lives until the end of the method, so nothing in the whole rebuild emits grid
    // signals.
    const QSignalBlocker blocker(sg);
    sg->clearContents();
    sg->setRowCount(0);

    const bool attempts = ShowAttempts;
    // Field 0 is skipped. Every later field that reads true and maps to a discipline code becomes
    // one row, in field order. A true field that yields no code, such as a non-discipline flag,
    // adds no row.
    for (int i = 1; i < t.FieldCount(); ++i) {
        const db::Field &f = t.Fields(i);
        if (!f.AsBoolean())
            continue;
        const QString code = DisciplineCodeOf(f.FieldName(), DisciplineField::Selected);
        if (code.isEmpty())
            continue;
        const int row = sg->rowCount();
        sg->insertRow(row);
        sg->setItem(row, ColCode, fixedItem(code, Qt::AlignLeft));
        sg->setItem(row, ColName,
                    fixedItem(QStringLiteral("  ") + DisciplineCatalog->GetBezeichnung(code)
                                  + QStringLiteral("    [") + DisciplineCatalog->GetEinheit(code)
                                  + QLatin1Char(']'),
                              Qt::AlignLeft));
        const DisciplineColumns columns(code);
        const db::Field *v = t.FindField(columns.attempts);
        const db::Field *s = t.FindField(columns.status);
        const db::Field *w = t.FindField(columns.value);
        // A missing attempts column or 0 attempts leaves the cell empty rather than showing "0".
        const int tries = v ? v->AsInteger() : 0;
        sg->setItem(
            row, ColAttempts,
            cell(tries > 0 ? QString::number(tries) : QString(), Qt::AlignCenter, attempts));
        const int status = s ? s->AsInteger() : 0;
        QString valueText;
        QString pointsText;
        // Value and points are shown only for a stored value above 0. A missing column or a 0
        // leaves both cells empty, while the status is still passed to the value cell.
        if (w && w->AsFloat() > 0) {
            valueText = StoredResultText(code, *w);
            pointsText = QString::number(StoredPoints(code, sex, age, *w));
        }
        sg->setItem(row, ColValue,
                    resultentry::valueCell(code, valueText, status, resultentry::storedOf(w)));
        sg->setItem(row, ColPoints, fixedItem(pointsText, Qt::AlignRight));
    }
    sg->setColumnWidth(ColCode, 0);
    sg->setColumnHidden(ColCode, true);
    // Guarantees a row 0. hasGrid below tells a placeholder row from a real one by its empty code.
    resultentry::addEmptyRowIfNone(sg);
    resultentry::showAttemptsColumn(sg, ColAttempts, attempts);

    // Returns to the discipline that was current at the last save. The compared text includes the
    // padding and the unit, so only an identical name matches. Without a match the cursor starts
    // on row 0.
    int current = 0;
    for (int r = 0; r < sg->rowCount(); ++r)
        if (sg->item(r, ColName) && sg->item(r, ColName)->text() == AuswahlDisziplin)
            current = r;
    sg->setCurrentCell(current, ColValue);
    UpdateTotal();

    const bool hasGrid = sg->item(0, ColCode) && !sg->item(0, ColCode)->text().isEmpty();
    sg->setVisible(hasGrid);
    btnLoeschen->setVisible(hasGrid && !Prog->ReadOnly);
    memoHinweis->setVisible(!hasGrid);
    if (!Prog->ReadOnly && hasGrid && sg->isEnabled())
        sg->setFocus();
    updateNavigation();
    // Reset last, so that nothing done while loading counts as an edit.
    mDataChanged = false;
}

// Points for one row. A value the user did not touch is scored from its stored number and gives 0
// without one or under a status that carries no value. An edited value is scored from its typed
// text, converted to storable form.
int TfrmLeistungen::livePoints(int row) const
{
    const QTableWidgetItem *code = sg->item(row, ColCode);
    const QTableWidgetItem *value = sg->item(row, ColValue);
    if (!code || !value || code->text().isEmpty())
        return 0;
    const QString c = code->text();
    const QString sex = ATable->FieldByName(QStringLiteral("Geschlecht")).AsString();
    const int age = ATable->FieldByName(QStringLiteral("Alter")).AsInteger();
    // A value the user did not touch is scored from what is stored, not from its display text.
    if (!value->data(ResultDelegate::EditedRole).toBool()) {
        const QVariant stored = value->data(StoredValueRole);
        if (!stored.isValid() || IsNoValueStatus(statusOf(row)))
            return 0;
        return DisciplineCatalog->GetPunkte(c, sex, age, stored.toDouble());
    }
    return TypedPoints(c, sex, age, resultentry::storableText(c, value->text()));
}

// Runs when a value cell is left or a typed value was replaced. Only an edited cell gets new
// points. A no-value status blanks the points whether or not the cell was edited, and the total is
// always refreshed.
void TfrmLeistungen::leaveValueCell(int row)
{
    QTableWidgetItem *value = sg->item(row, ColValue);
    QTableWidgetItem *points = sg->item(row, ColPoints);
    if (!value || !points || !sg->item(row, ColCode) || sg->item(row, ColCode)->text().isEmpty())
        return;
    const bool edited = value->data(ResultDelegate::EditedRole).toBool();
    if (edited) {
        const QString text = resultentry::fillBlanks(value);
        // A typed value replaces a status.
        if (!text.isEmpty())
            setStatusOf(row, 0);
        points->setText(QString::number(livePoints(row)));
    }
    if (IsNoValueStatus(statusOf(row)))
        points->setText(QString());
    UpdateTotal();
}

// Sums the points column as text, so empty cells count as 0. For example, 512, empty and 380 give
// "892 Punkte". The label is hidden while the sum is 0.
void TfrmLeistungen::UpdateTotal()
{
    int sum = 0;
    for (int r = 0; r < sg->rowCount(); ++r)
        if (const QTableWidgetItem *p = sg->item(r, ColPoints))
            sum += p->text().trimmed().toInt();
    lbSumme->setText(QString::number(sum) + QStringLiteral(" Punkte"));
    lbSumme->setVisible(sum > 0);
}

// Closes both editors without checking anything.
void TfrmLeistungen::endEditing()
{
    valueDelegate->finishEditing();
    attemptsDelegate->finishEditing();
}

// Closes both editors, then runs checkAll over mTyped. False means the user was sent back to a
// value, and callers must stop.
bool TfrmLeistungen::finishEditing()
{
    endEditing();
    return resultentry::checkAll(mTyped);
}

// Applies a status, or deletes a value with status 0, for the current row only. A placeholder row
// without a code is left alone. Nothing is written to the table until SaveResults.
void TfrmLeistungen::SetStatus(int status)
{
    endEditing();
    const int row = sg->currentRow();
    if (row < 0 || !sg->item(row, ColCode) || sg->item(row, ColCode)->text().isEmpty())
        return;
    resultentry::clearValue(sg->item(row, ColValue), status);
    sg->item(row, ColPoints)->setText(QString());
    mPastEnd = {};
    sg->viewport()->update();
    mDataChanged = true;
    UpdateTotal();
}

// After the confirmation, empties attempts, value and points of every discipline row in the grid
// only. The table changes on the next save, which mDataChanged enforces.
void TfrmLeistungen::DeleteAllResults()
{
    endEditing();
    ui::Ui().beep();
    const QString text =
        QStringLiteral("Möchten Sie alle eingetragenen Messwerte von \"")
        + ATable->FieldByName(QStringLiteral("NameVorname")).AsString()
        + QStringLiteral("\" wirklich löschen?\r\n\r\n(Klicken Sie auf NEIN, wenn Sie "
                         "abbrechen möchten)");
    if (!ui::Ui().askYesNo(ProgramName(), text))
        return;
    for (int r = 0; r < sg->rowCount(); ++r) {
        if (!sg->item(r, ColCode) || sg->item(r, ColCode)->text().isEmpty())
            continue;
        sg->item(r, ColAttempts)->setText(QString());
        resultentry::clearValue(sg->item(r, ColValue), 0);
        sg->item(r, ColPoints)->setText(QString());
    }
    {
        // The cursor moves to the first row without firing grid signals for the jump.
        const QSignalBlocker blocker(sg);
        sg->setCurrentCell(0, ColValue);
    }
    mDataChanged = true;
    UpdateTotal();
    if (!Prog->ReadOnly && sg->isVisible())
        sg->setFocus();
}

// Writes the grid into the current table row and returns whether the caller may move on. In
// read-only mode nothing is written and the result is true.
bool TfrmLeistungen::SaveResults()
{
    if (Prog->ReadOnly) {
        endEditing();
        return true;
    }
    // A value nobody can have made is asked about before anything is written.
    if (!finishEditing())
        return false;
    // The current discipline is remembered even when nothing changed, so LoadParticipant returns
    // to it for the next participant.
    const int current = sg->currentRow();
    if (current >= 0 && sg->item(current, ColName))
        AuswahlDisziplin = sg->item(current, ColName)->text();
    if (!mDataChanged)
        return true;

    // The wait cursor is restored on both the success and the failure path below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    db::Table &t = *ATable;
    bool ok = true;
    try {
        // Edit() is called only when the row is not already in edit or insert mode.
        if (t.GetState() != db::DataSet::EditState && t.GetState() != db::DataSet::InsertState)
            t.Edit();
        // Visits the discipline rows of the grid that have a value column in the table.
        auto eachDiscipline = [&](const auto &visit) {
            for (int r = 0; r < sg->rowCount(); ++r) {
                const QTableWidgetItem *codeItem = sg->item(r, ColCode);
                if (!codeItem || codeItem->text().isEmpty())
                    continue;
                const QString code = codeItem->text();
                if (db::Field *w = t.FindField(DisciplineColumn(code, DisciplineField::Value)))
                    visit(r, code, *w);
            }
        };
        const QString sex = t.FieldByName(QStringLiteral("Geschlecht")).AsString();
        const int age = t.FieldByName(QStringLiteral("Alter")).AsInteger();
        int total = 0;
        // WriteResult stores one discipline from the attempts and value cells and returns its
        // points. The sum of all rows becomes SUMPunkte. Rows whose value column is missing are
        // neither written nor counted.
        eachDiscipline([&](int r, const QString &code, db::Field &w) {
            const TypedResult entry =
                resultentry::takeEntry(code, sg->item(r, ColAttempts), sg->item(r, ColValue));
            total += WriteResult(t, code, w, entry, sex, age);
        });
        t.FieldByName(QStringLiteral("SUMPunkte")).SetAsInteger(total);
        t.Post();
        // The save rule derives the age anew; points computed with another age are computed
        // again with the stored one.
        if (t.FieldByName(QStringLiteral("Alter")).AsInteger() != age) {
            const QString sexNow = t.FieldByName(QStringLiteral("Geschlecht")).AsString();
            const int ageNow = t.FieldByName(QStringLiteral("Alter")).AsInteger();
            t.Edit();
            int sum = 0;
            eachDiscipline([&](int, const QString &code, const db::Field &w) {
                sum += WriteStoredPoints(t, code, w, sexNow, ageNow);
            });
            t.FieldByName(QStringLiteral("SUMPunkte")).SetAsInteger(sum);
            t.Post();
        }
        mDataChanged = false;
    } catch (const db::Abort &) {
        // The data module has already told the user why the row was refused.
        ok = false;
    } catch (const std::exception &e) {
        ok = false;
        ui::Ui().beep();
        ui::showTask(ProgramName(), QStringLiteral("Leistungen konnten nicht gespeichert werden"),
                     QStringLiteral("Die eingegebenen Leistungen von <b>")
                         + t.FieldByName(QStringLiteral("NameVorname")).AsString().toHtmlEscaped()
                         + QStringLiteral("</b> wurden nicht gespeichert:<br><br>")
                         + platform::messageOf(e).toHtmlEscaped(),
                     ui::Icon::Error);
    }
    if (!ok) {
        // The grid keeps what was typed, and mDataChanged stays set, so the next save tries again.
        datacalc::CancelRowEdits(t);
    } else {
        // The grid now shows what is stored.
        for (int r = 0; r < sg->rowCount(); ++r) {
            QTableWidgetItem *value = sg->item(r, ColValue);
            const QTableWidgetItem *codeItem = sg->item(r, ColCode);
            if (!value || !codeItem || codeItem->text().isEmpty())
                continue;
            // Each value cell takes the number now in the table as its stored value. That clears
            // the distinction between edited and stored values that livePoints relies on.
            resultentry::markStored(value, resultentry::storedOf(t.FindField(DisciplineColumn(
                                               codeItem->text(), DisciplineField::Value))));
        }
        // The buffers are flushed only while the table is open.
        if (t.Active())
            dmData->DBFlushBuffers();
    }
    QApplication::restoreOverrideCursor();
    return ok;
}

// Goes to another participant by start number or by name. The current one is saved first, and a
// failed save cancels the search.
void TfrmLeistungen::Search(const QString &text)
{
    const QString key = text.trimmed();
    if (key.isEmpty())
        return;
    if (!SaveResults())
        return;
    // Remembered before the filter is cleared, so a failed search can return to the same row.
    const int loaded = ATable->FieldByName(QStringLiteral("Startnummer")).AsInteger();
    dmData->SetDBFilter(QString());
    bool ok = false;
    const int number = key.toInt(&ok);
    bool found;
    // Only a whole number of 0 or more counts as a start number. "-3" or "12a" is looked up as a
    // name.
    if (ok && number >= 0)
        found = ATable->Locate(QStringLiteral("Startnummer"), number);
    else
        found = ATable->Locate(QStringLiteral("Name"), key, {true, true});
    edSuche->clear();
    if (found) {
        LoadParticipant();
    } else {
        // Clearing the filter moved the cursor; the participant shown must stay the one that
        // the next save writes to.
        ATable->Locate(QStringLiteral("Startnummer"), loaded);
        updateNavigation();
        edSuche->setFocus();
    }
}

// Hides the arrows at the ends of the table. For example, record 3 of 3 shows only "<". A record
// number of 0 or less shows neither arrow.
void TfrmLeistungen::updateNavigation()
{
    const int recNo = ATable->RecNo();
    btnVorheriger->setVisible(recNo > 1);
    btnNaechster->setVisible(recNo > 0 && recNo < ATable->RecordCount());
}

// Saves unless read-only, and stops if saving failed. On the last record it stays put and only
// refreshes the arrows.
void TfrmLeistungen::NextParticipant()
{
    if (!Prog->ReadOnly && !SaveResults())
        return;
    if (ATable->RecNo() < ATable->RecordCount()) {
        ATable->Next();
        LoadParticipant();
    }
    updateNavigation();
}

// Mirror of NextParticipant: it moves back only from record 2 onwards.
void TfrmLeistungen::PriorParticipant()
{
    if (!Prog->ReadOnly && !SaveResults())
        return;
    if (ATable->RecNo() > 1) {
        ATable->Prior();
        LoadParticipant();
    }
    updateNavigation();
}

// Returns true when the key was consumed. The event filter then stops it from reaching the focused
// widget.
bool TfrmLeistungen::handleFormKey(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F7:
    case Qt::Key_Space:
        // Space is left to an open popup, such as the status menu, instead of jumping to the
        // search box.
        if (event->key() == Qt::Key_Space && QApplication::activePopupWidget())
            return false;
        // Going back to correct a value keeps the focus in its cell.
        if (!Prog->ReadOnly && !finishEditing())
            return true;
        SaveResults();
        edSuche->setFocus();
        return true;
    // F9 saves but is not consumed, so the key still reaches its target.
    case Qt::Key_F9: SaveResults(); return false;
    case Qt::Key_PageDown: NextParticipant(); return true;
    case Qt::Key_PageUp: PriorParticipant(); return true;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // In the grid (not while typing into a cell): empty the selected cell.
        if (QApplication::focusWidget() == sg && !valueDelegate->isEditing()
            && !attemptsDelegate->isEditing() && !Prog->ReadOnly) {
            const int row = sg->currentRow();
            const int col = sg->currentColumn();
            if (row >= 0 && (col == ColAttempts || col == ColValue) && sg->item(row, ColCode)
                && !sg->item(row, ColCode)->text().isEmpty()) {
                // Clearing a value also resets its status. Clearing attempts resets the row's
                // status as well.
                if (col == ColValue) {
                    resultentry::clearValue(sg->item(row, ColValue), 0);
                    mPastEnd = {};
                } else {
                    sg->item(row, col)->setText(QString());
                    setStatusOf(row, 0);
                }
                mDataChanged = true;
                sg->viewport()->update();
            }
            // The key is consumed even on a placeholder row or another column, so the grid never
            // handles it itself.
            return true;
        }
        return false;
    default: return false;
    }
}

// Installed on the whole application, so it sees every object's events. Keys are handled only for
// this window or its children while it is visible. They are tried in order: form keys, a key past
// the last discipline, Enter, then any printable character.
bool TfrmLeistungen::eventFilter(QObject *watched, QEvent *event)
{
    // The search box is yellow while it has the focus.
    if (watched == edSuche
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        QPalette p = edSuche->palette();
        p.setColor(QPalette::Base, event->type() == QEvent::FocusIn
                                       ? QColor(Qt::yellow)
                                       : QApplication::palette().color(QPalette::ToolTipBase));
        edSuche->setPalette(p);
    }
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w)) && isVisible()) {
            auto *ke = static_cast<QKeyEvent *>(event);
            if (handleFormKey(ke))
                return true;
            // A key typed after the entry on the last discipline moved on belongs to none.
            if (w == sg && !valueDelegate->isEditing() && !attemptsDelegate->isEditing()
                && resultentry::takeKeyPastEnd(mPastEnd, sg, ColValue, ke))
                return true;
            // Enter moves on to the next discipline.
            if (w == sg && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
                && !valueDelegate->isEditing() && !attemptsDelegate->isEditing()) {
                // On the last row Enter is consumed but leaves the cursor where it is.
                if (sg->currentRow() + 1 < sg->rowCount())
                    sg->moveTo(sg->currentRow() + 1, sg->currentColumn());
                return true;
            }
            // Any character typed into the grid counts as a change.
            if (w == sg && !ke->text().isEmpty() && ke->text().at(0).isPrint())
                mDataChanged = true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Decides whether the window may close. Read-only mode skips checking and saving. A failed save
// closes only when the user agrees to discard the entries.
bool TfrmLeistungen::closeQuery()
{
    // The user went back into a cell to correct what was typed: the window stays.
    if (!Prog->ReadOnly && !finishEditing())
        return false;
    if (!Prog->ReadOnly && !SaveResults()) {
        // The entries could not be written: leaving would lose them.
        if (!resultentry::askDiscardUnsaved())
            return false;
    }
    try {
        // The table is re-read whether or not anything was saved.
        if (ATable && ATable->Active())
            ATable->Refresh();
    } catch (const std::exception &) {
        // Only the view is behind: the saved rows are in the file, and the main window
        // re-reads the table after every command.
    }
    return true;
}
