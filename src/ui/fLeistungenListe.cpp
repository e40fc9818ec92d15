#include "ui/fLeistungenListe.h"

#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLProg.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/MaskEdit.h"
#include "platform/widgets/ModalWindow.h"
#include "reports/QRErgebnislisten.h"
#include "storage/BulkRun.h"
#include "storage/Data.h"
#include "storage/DataCalc.h"
#include "storage/DataRowRules.h"
#include "storage/ResultRow.h"
#include "storage/Wettkampfdaten.h"
#include "ui/ResultDelegate.h"
#include "ui/ResultEntry.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TfrmLeistungenListe *frmLeistungenListe = nullptr;

namespace {

const QString kAlle = QStringLiteral("<alle>");

using resultentry::cell;

// Fills a choice list with "<alle>" and the values, and selects the remembered one when it is
// still among them.
void fillChoice(QComboBox *box, const QStringList &values, const QString &remembered)
{
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(kAlle);
    box->addItems(values);
    const int i = box->findText(remembered);
    box->setCurrentIndex(i >= 0 ? i : 0);
}

} // namespace

TfrmLeistungenListe::TfrmLeistungenListe(QWidget *parent) : GuardedDialog(parent)
{
    setObjectName(QStringLiteral("frmLeistungenListe"));
    buildUi();
}

TfrmLeistungenListe::~TfrmLeistungenListe()
{
    qApp->removeEventFilter(this);
}

void TfrmLeistungenListe::buildUi()
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(560, 400);
    resize(720, 560);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    const resultentry::Head head =
        resultentry::buildHead(this, QStringLiteral("lbDisziplin"), QStringLiteral("lbGruppe"));
    pnKopf = head.panel;
    pnKopf->setMinimumHeight(64);
    lbDisziplin = head.title;
    lbGruppe = head.line;
    QHBoxLayout *kopf = head.row;
    auto addChoice = [&](const QString &label, const QString &name, const QString &hint,
                         int width) {
        auto *l = new QLabel(label, pnKopf);
        kopf->addWidget(l);
        auto *box = new QComboBox(pnKopf);
        box->setObjectName(name);
        box->setToolTip(hint);
        box->setMinimumWidth(width);
        kopf->addWidget(box);
        return box;
    };
    cbDisziplin = addChoice(QStringLiteral("D"), QStringLiteral("cbDisziplin"),
                            QStringLiteral("Disziplin auswählen"), 110);
    cbWettkampfklasse = addChoice(QStringLiteral("WK"), QStringLiteral("cbWettkampfklasse"),
                                  QStringLiteral("Filter: nur Teilnehmer der ausgewählten "
                                                 "Wettkampfklasse anzeigen"),
                                  110);
    cbRiege =
        addChoice(QStringLiteral("R"), QStringLiteral("cbRiege"),
                  QStringLiteral("Filter: nur Teilnehmer der ausgewählten Riege anzeigen"), 80);
    root->addWidget(pnKopf);

    pnDaten = new QWidget(this);
    pnDaten->setObjectName(QStringLiteral("pnDaten"));
    auto *daten = new QVBoxLayout(pnDaten);
    daten->setContentsMargins(6, 6, 6, 6);
    sg = new ResultGrid(pnDaten);
    sg->setObjectName(QStringLiteral("sg"));
    sg->setColumnCount(6);
    sg->setHorizontalHeaderLabels({QStringLiteral("Start-Nr"), QStringLiteral("Name"),
                                   QStringLiteral("AG"), QStringLiteral("V"),
                                   QStringLiteral("Leistung"), QStringLiteral("Punkte")});
    resultentry::setUpGrid(sg, ColName);
    sg->setColumnWidth(ColStartNr, 70);
    sg->setColumnWidth(ColAG, 50);
    sg->setColumnWidth(ColValue, 130);
    sg->setColumnWidth(ColPoints, 70);
    valueDelegate = resultentry::valueDelegate(sg, ColValue, QPoint(30, 4));
    attemptsDelegate = resultentry::attemptsDelegate(sg, ColAttempts);
    daten->addWidget(sg);
    memoHinweis = resultentry::hintLabel(
        pnDaten, QStringLiteral(
                     "\nKein Teilnehmer für die ausgewählte Disziplin vorhanden.\n\n"
                     "Die Disziplinen können individuell unter\n\"Wettkampf>Teilnehmer\"\n"
                     "oder klassenweise unter\n\"Vorbereitung>Disziplinen\"\neingetragen werden."));
    daten->addWidget(memoHinweis);
    root->addWidget(pnDaten, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 0, 6, 6);
    cbSortierung = new QComboBox(this);
    cbSortierung->setObjectName(QStringLiteral("cbSortierung"));
    cbSortierung->addItems(
        {QStringLiteral("sortiert nach Start-Nr."), QStringLiteral("sortiert nach Name")});
    cbSortierung->setToolTip(QStringLiteral("Reihenfolge der Teilnehmer"));
    bottom->addWidget(cbSortierung);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->hide();
    bottom->addWidget(ProgressBar, 1);
    lbVersuche = new QLabel(QStringLiteral("V =  Anzahl Versuche"), this);
    lbVersuche->setObjectName(QStringLiteral("lbVersuche"));
    lbVersuche->hide();
    bottom->addWidget(lbVersuche);
    bottom->addStretch();
    btnDrucken = new QPushButton(QStringLiteral(" Drucken"), this);
    btnDrucken->setObjectName(QStringLiteral("btnDrucken"));
    btnDrucken->setToolTip(
        QStringLiteral("Liste mit Leistungen der ausgewählten Diszilpin Drucken"));
    btnSpeichern = new QPushButton(QStringLiteral(" Speichern"), this);
    btnSpeichern->setObjectName(QStringLiteral("btnSpeichern"));
    btnSpeichern->setToolTip(QStringLiteral("Daten speichern"));
    btnSchliessen = new QPushButton(QStringLiteral(" Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    for (QPushButton *b : {btnDrucken, btnSpeichern, btnSchliessen}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);

    pmStatus = new QMenu(this);
    pmStatus->setObjectName(QStringLiteral("pmStatus"));
    connect(pmStatus->addAction(QStringLiteral("Leistung löschen")), &QAction::triggered, this,
            [this] { SetStatus(0); });
    pmStatus->addSeparator();
    resultentry::addStatusActions(pmStatus, sg, [this](int status) { SetStatus(status); });
    connect(sg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmStatus->popup(sg->viewport()->mapToGlobal(pos)); });

    for (QComboBox *box : {cbDisziplin, cbWettkampfklasse, cbRiege, cbSortierung})
        connect(box, &QComboBox::currentIndexChanged, this, [this, box] { selectionChanged(box); });
    connect(btnSpeichern, &QPushButton::clicked, this, [this] {
        if (Prog->ReadOnly)
            return;
        if (SaveList())
            LoadList();
    });
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnDrucken, &QPushButton::clicked, this, &TfrmLeistungenListe::PrintList);
    resultentry::wireGrid(
        this, sg, valueDelegate, attemptsDelegate, lbVersuche,
        {ColAttempts, ColValue, ColPoints, [this] { mDataChanged = true; },
         [this](int row) { leaveValueCell(row); }, &mPastEnd,
         [this](int row, int count) {
             // One digit typed first on the row the grid moved to, then left in front of the
             // separator by the value typed after it: the filled value's further decimal, as
             // the time entry drops them. Anything else went nowhere and is said.
             if (row != mTypedOnAdvance || count != 1)
                 resultentry::refuseKeys(sg->item(row, ColValue));
         }});
    // A completely filled value moves on to the next participant by itself, at once, while the
    // editor that was filled is still the open one: a key typed right after it already belongs
    // to the next participant.
    connect(valueDelegate, &ResultDelegate::maskFilled, this, [this](const QModelIndex &index) {
        const int row = index.row();
        mFilling = true;
        valueDelegate->finishEditing();
        mFilling = false;
        const bool doubtful = std::exchange(mFillDoubtful, false);
        // A value nobody can have made is asked about before the grid moves on.
        if (!resultentry::checkRow(mTyped, row))
            return;
        if (row + 1 < sg->rowCount()) {
            const Filled filled{row, mTypedOnAdvance == row};
            sg->setCurrentCell(row + 1, ColValue);
            mFilled = filled;
            mAdvancedTo = row + 1;
            mTypedOnAdvance = row + 1;
            // A separator as the next key would take the digits back to this row.
            mDoubtful = doubtful ? row : -1;
        } else {
            if (doubtful)
                resultentry::doubtFirstKey(sg->item(row, ColValue));
            leaveValueCell(row);
            // The last row stays where it is: a key typed now would start that row anew.
            mAdvancedTo = row;
            mPastEnd = {row, true};
        }
    });
    // Whose is a digit typed right after a full box moved on? The keys of "3,456" then "24" are
    // those of "3,45" then "624", and no rule can tell them apart; a separator typed after the
    // digit would have (see digitsDropped above). Whoever types every value as digits alone
    // fills the box each time and means every digit after it for the next pupil, so a mark there
    // would only be noise. Whoever typed the full value with a separator and goes on without one
    // may have typed a further decimal: that value is kept as read and its cell marked to be
    // looked at.
    connect(valueDelegate, &ResultDelegate::entryTaken, this, [this](const QModelIndex &index) {
        const int row = index.row();
        if (row != mTypedOnAdvance || mFilled.row < 0 || mFilled.row != row - 1)
            return;
        const auto typed = index.data(ResultDelegate::TypedRole).value<widgets::MaskEntry>();
        const auto above = sg->item(mFilled.row, ColValue)
                               ->data(ResultDelegate::TypedRole)
                               .value<widgets::MaskEntry>();
        if (typed.tillDigits().isEmpty() || !resultentry::hasSeparator(above.keys))
            return;
        // An entry that filled the box in turn is said once the next key is known.
        if (mFilling)
            mFillDoubtful = true;
        else
            resultentry::doubtFirstKey(sg->item(row, ColValue));
    });
    // Typing on the row the grid moved to, or going anywhere else, ends the confirmation. A time
    // read off a stopwatch has hundredths: under hand timing the mask is full at the tenths and
    // the last digit lands on the next row, where a single digit would read as tens of seconds
    // or minutes, which nobody types as a time.
    connect(valueDelegate, &ResultDelegate::valueTyped, this, [this](const QModelIndex &index) {
        const QString typed = valueDelegate->editorText();
        const qsizetype digits =
            std::count_if(typed.cbegin(), typed.cend(), [](QChar c) { return c.isDigit(); });
        // The editor opening on that row clears it before the key arrives: nothing typed yet.
        if (digits == 0 && index.row() == mAdvancedTo)
            return;
        const bool surplus = mAdvancedTo >= 0 && index.row() == mAdvancedTo && digits == 1
                             && DisciplineCatalog
                             && DisciplineCatalog->GetMessart(ADisziplin) == u"T";
        mSurplusRow = surplus ? index.row() : -1;
        mAdvancedTo = -1;
    });
    mTyped.sg = sg;
    mTyped.value = valueDelegate;
    mTyped.colValue = ColValue;
    mTyped.code = [this](int row) { return isDataRow(row) ? ADisziplin : QString(); };
    mTyped.who = [this](int row) { return sg->item(row, ColName)->text(); };
    mTyped.replaced = [this](int row) { leaveValueCell(row); };
    resultentry::checkBeforeLeaving(mTyped);
    connect(sg, &QTableWidget::currentCellChanged, this, [this] {
        sayDoubt();
        mAdvancedTo = -1;
        mSurplusRow = -1;
        mTypedOnAdvance = -1;
        mFilled = {};
    });
}

namespace {
bool isModifierKey(const QKeyEvent *event)
{
    const int key = event->key();
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt
           || key == Qt::Key_AltGr || key == Qt::Key_Meta;
}

bool isSeparatorKey(const QKeyEvent *event)
{
    const QString t = event->text();
    return t.size() == 1 && resultentry::isSeparator(t.at(0));
}

bool isConfirmKey(const QKeyEvent *event)
{
    const int key = event->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Down)
        return false;
    return !(event->modifiers() & ~Qt::KeypadModifier);
}
} // namespace

bool TfrmLeistungenListe::confirmsAdvance(const QKeyEvent *event) const
{
    return isConfirmKey(event) && mAdvancedTo >= 0 && sg->currentRow() == mAdvancedTo
           && sg->currentColumn() == ColValue;
}

bool TfrmLeistungenListe::endsSurplusDigit(const QKeyEvent *event) const
{
    return isConfirmKey(event) && mSurplusRow >= 0 && sg->currentRow() == mSurplusRow
           && sg->currentColumn() == ColValue;
}

bool TfrmLeistungenListe::takeSeparatorBack(QEvent *event)
{
    const auto *ke = static_cast<const QKeyEvent *>(event);
    if (!isSeparatorKey(ke) || !resultentry::isResultKey(ke) || mAdvancedTo < 0
        || sg->currentRow() != mAdvancedTo || sg->currentColumn() != ColValue
        || mFilled.row != mAdvancedTo - 1)
        return false;
    const Filled back = mFilled;
    // The digits go back with the separator: the row they filled was no doubt.
    mDoubtful = -1;
    sg->setCurrentCell(back.row, ColValue);
    mTypedOnAdvance = back.reachedByAdvance ? back.row : -1;
    QWidget *editor =
        valueDelegate->reopenTyped(sg, sg->model()->index(back.row, ColValue, QModelIndex()));
    if (editor)
        QCoreApplication::sendEvent(editor, event);
    return true;
}

void TfrmLeistungenListe::sayDoubt()
{
    if (mDoubtful < 0)
        return;
    const int row = std::exchange(mDoubtful, -1);
    if (isDataRow(row))
        resultentry::doubtFirstKey(sg->item(row, ColValue));
}

bool TfrmLeistungenListe::execute()
{
    prepare();
    qApp->installEventFilter(this);
    exec();
    qApp->removeEventFilter(this);
    finish();
    return true;
}

void TfrmLeistungenListe::finish()
{
    ResultTableDiscipline = cbDisziplin->currentText();
    ResultTableClass = cbWettkampfklasse->currentText();
    ResultTableSquad = cbRiege->currentText();
}

void TfrmLeistungenListe::prepare()
{
    const bool ro = Prog->ReadOnly;
    pnDaten->setEnabled(true);
    sg->setEnabled(!ro);
    btnSpeichern->setVisible(!ro);
    setWindowTitle(ro ? QStringLiteral(" Leistungen  (schreibgeschützt)")
                      : QStringLiteral(" Eingabe Leistungen Einzeldisziplin"));
    mLoading = true;
    dmData->SetWettkampfklassen();
    fillChoice(cbWettkampfklasse, *ClassList, ResultTableClass);
    dmData->SetRiegen();
    fillChoice(cbRiege, *SquadList, ResultTableSquad);
    {
        const QSignalBlocker blocker(cbDisziplin);
        cbDisziplin->clear();
        cbDisziplin->addItems(
            DisciplineCatalog->ListDCodeStr().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
        const int i = cbDisziplin->findText(ResultTableDiscipline);
        cbDisziplin->setCurrentIndex(i >= 0 ? i : 0);
    }
    mLoading = false;
    cbDisziplin->setFocus();
    LoadList();
}

bool TfrmLeistungenListe::isDataRow(int row) const
{
    const QTableWidgetItem *nr = sg->item(row, ColStartNr);
    return nr && !nr->text().isEmpty();
}

int TfrmLeistungenListe::statusOf(int row) const
{
    return resultentry::statusOf(sg->item(row, ColValue));
}

void TfrmLeistungenListe::setStatusOf(int row, int status)
{
    resultentry::setStatusOf(sg->item(row, ColValue), status);
}

void TfrmLeistungenListe::SexAndAgeOfGroup(const QString &ageGroup, QString &sex, int &age)
{
    sex = ageGroup.left(1);
    // Every digit after the sex belongs to the age: "M100" is 100, not 10.
    int i = 1;
    QString digits;
    while (i < ageGroup.size() && ageGroup.at(i).isDigit())
        digits += ageGroup.at(i++);
    age = digits.toInt();
}

void TfrmLeistungenListe::LoadList()
{
    endEditing();
    ADisziplin = cbDisziplin->currentText();
    AWettkampfklasse = cbWettkampfklasse->currentText();
    ARiege = cbRiege->currentText();
    mLastDiscipline = ADisziplin;
    mLastClass = AWettkampfklasse;
    mLastSquad = ARiege;
    mLastOrder = cbSortierung->currentIndex();

    mAdvancedTo = -1;
    mSurplusRow = -1;
    mTypedOnAdvance = -1;
    mFilled = {};
    mPastEnd = {};
    mDoubtful = -1;
    const QSignalBlocker blocker(sg);
    sg->clearContents();
    sg->setRowCount(0);

    const QString code = ADisziplin;
    const DisciplineColumns columns(code);
    db::Table *tb = dmData->tbDaten;
    const bool hasColumns = tb && tb->Active() && tb->FindField(columns.value) != nullptr;
    bool active = false;
    if (hasColumns) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        db::Query &q = *dmData->QYAuswahl;
        q.Close();
        q.SQLClear();
        q.SQLAdd(QStringLiteral("SELECT *"));
        q.SQLAdd(QStringLiteral("FROM Wettkampfdaten"));
        q.SQLAdd(QStringLiteral("WHERE (") + columns.selected
                 + QStringLiteral("=1) AND (MAbwesend<>1)"));
        if (AWettkampfklasse != kAlle)
            q.SQLAdd(QStringLiteral("AND (Wettkampfklasse=:Wettkampfklasse)"));
        if (ARiege != kAlle)
            q.SQLAdd(QStringLiteral("AND (Riege=:Riege)"));
        if (cbSortierung->currentIndex() == 1)
            q.SQLAdd(QStringLiteral("ORDER BY Name COLLATE DE,Vorname COLLATE DE"));
        else
            q.SQLAdd(QStringLiteral("ORDER BY Startnummer"));
        if (AWettkampfklasse != kAlle)
            q.ParamByName(QStringLiteral("Wettkampfklasse")).SetAsString(AWettkampfklasse);
        if (ARiege != kAlle)
            q.ParamByName(QStringLiteral("Riege")).SetAsString(ARiege);
        try {
            q.Open();
            active = q.Active();
        } catch (const std::exception &e) {
            // The window then lists nobody; the user must learn that this is no empty list.
            active = false;
            ui::showError(QStringLiteral("Die Teilnehmer konnten nicht gelesen werden"), e);
        }
        if (active) {
            const db::Field &fw = q.FieldByName(columns.value);
            const db::Field &fv = q.FieldByName(columns.attempts);
            const db::Field &fs = q.FieldByName(columns.status);
            const db::Field &fp = q.FieldByName(columns.points);
            const db::Field &fNr = q.FieldByName(QStringLiteral("Startnummer"));
            const db::Field &fName = q.FieldByName(QStringLiteral("Name"));
            const db::Field &fVorname = q.FieldByName(QStringLiteral("Vorname"));
            const db::Field &fAG = q.FieldByName(QStringLiteral("Altersgruppe"));
            const bool attempts = ShowAttempts;
            for (q.First(); !q.Eof(); q.Next()) {
                const int row = sg->rowCount();
                sg->insertRow(row);
                sg->setItem(row, ColStartNr, cell(fNr.AsString(), Qt::AlignCenter, false));
                sg->setItem(row, ColName,
                            cell(fName.AsString() + QStringLiteral(", ") + fVorname.AsString(),
                                 Qt::AlignLeft, false));
                sg->setItem(row, ColAG, cell(fAG.AsString(), Qt::AlignCenter, false));
                sg->setItem(row, ColAttempts,
                            cell(fv.AsInteger() > 0 ? fv.AsString() : QString(), Qt::AlignCenter,
                                 attempts));
                sg->setItem(row, ColValue,
                            resultentry::valueCell(code, StoredResultText(code, fw), fs.AsInteger(),
                                                   resultentry::storedOf(&fw)));
                sg->setItem(
                    row, ColPoints,
                    cell(fp.AsInteger() > 0 ? fp.AsString() : QString(), Qt::AlignRight, false));
            }
        }
        q.Close();
        QApplication::restoreOverrideCursor();
    }
    resultentry::addEmptyRowIfNone(sg);
    resultentry::showAttemptsColumn(sg, ColAttempts, ShowAttempts);
    sg->setCurrentCell(0, ColValue);

    const bool hasGrid = active && isDataRow(0);
    sg->setVisible(hasGrid);
    memoHinweis->setVisible(!hasGrid);
    btnDrucken->setVisible(hasGrid);
    btnSpeichern->setVisible(hasGrid && !Prog->ReadOnly);

    lbDisziplin->setText(DisciplineCatalog->GetBezeichnung(code));
    QString gruppe = AWettkampfklasse != kAlle ? AWettkampfklasse : QString();
    gruppe += QLatin1Char(' ');
    if (ARiege != kAlle)
        gruppe += ARiege;
    lbGruppe->setText(gruppe);
    // Before the window is first shown nothing of it is visible yet; the grid takes the focus
    // all the same, so that the first key typed goes into it.
    if (sg->isVisibleTo(this) && sg->isEnabled())
        sg->setFocus();
    mDataChanged = false;
}

void TfrmLeistungenListe::leaveValueCell(int row)
{
    if (!isDataRow(row))
        return;
    QTableWidgetItem *value = sg->item(row, ColValue);
    QTableWidgetItem *points = sg->item(row, ColPoints);
    // A value the user did not type keeps its stored points.
    if (!value->data(ResultDelegate::EditedRole).toBool())
        return;
    const QString text = resultentry::fillBlanks(value);
    QString sex;
    int age = 0;
    SexAndAgeOfGroup(sg->item(row, ColAG)->text(), sex, age);
    const int p = TypedPoints(ADisziplin, sex, age, resultentry::storableText(ADisziplin, text));
    points->setText(QString::number(p));
    if (!text.isEmpty())
        setStatusOf(row, 0);
    if (p <= 0)
        points->setText(QString());
}

void TfrmLeistungenListe::endEditing()
{
    valueDelegate->finishEditing();
    attemptsDelegate->finishEditing();
}

bool TfrmLeistungenListe::finishEditing()
{
    endEditing();
    return resultentry::checkAll(mTyped);
}

void TfrmLeistungenListe::clearRow(int row, int status)
{
    mAdvancedTo = -1;
    mSurplusRow = -1;
    mTypedOnAdvance = -1;
    mPastEnd = {};
    sg->item(row, ColAttempts)->setText(QString());
    resultentry::clearValue(sg->item(row, ColValue), status);
    sg->item(row, ColPoints)->setText(QString());
    sg->viewport()->update();
    mDataChanged = true;
}

void TfrmLeistungenListe::SetStatus(int status)
{
    endEditing();
    const int row = sg->currentRow();
    if (row >= 0 && isDataRow(row) && !Prog->ReadOnly)
        clearRow(row, status);
}

bool TfrmLeistungenListe::SaveList()
{
    if (Prog->ReadOnly) {
        endEditing();
        return true;
    }
    // A value nobody can have made is asked about before anything is written.
    if (!finishEditing())
        return false;
    if (!mDataChanged)
        return true;
    const QString code = ADisziplin;
    db::Table &t = *dmData->tbDaten;

    ProgressBar->setMaximum(sg->rowCount() + 1);
    ProgressBar->setValue(0);
    ProgressBar->show();
    QString error;
    int listed = 0;
    QList<rowrules::RefusedRow> refused;
    QVector<int> refusedRows;             // grid rows
    QVector<QPair<int, QVariant>> stored; // grid row, value now stored
    {
        // The main window's views are told once, after the table is back on its first row.
        const db::ControlsOff quiet(t);
        try {
            // Every row that can be saved is saved; the row rules' refusals are collected and
            // named once at the end instead of a dialog per row. The wait box goes with the
            // run, before anything is said.
            bulkrun::BulkRun run(t, QStringLiteral("Daten werden gespeichert"));
            for (int r = 0; r < sg->rowCount(); ++r) {
                if (!isDataRow(r))
                    continue;
                if (!t.Locate(QStringLiteral("Startnummer"),
                              sg->item(r, ColStartNr)->text().toInt()))
                    continue;
                ++listed;
                try {
                    t.Edit();
                    const TypedResult entry = resultentry::takeEntry(code, sg->item(r, ColAttempts),
                                                                     sg->item(r, ColValue));
                    if (db::Field *w = t.FindField(DisciplineColumn(code, DisciplineField::Value)))
                        WriteResult(t, code, *w, entry,
                                    t.FieldByName(QStringLiteral("Geschlecht")).AsString(),
                                    t.FieldByName(QStringLiteral("Alter")).AsInteger());
                    // One save with the entry, every discipline's points and the row's total, so
                    // that a refused row leaves nothing half written.
                    datacalc::PostRowWithPoints(t);
                    stored.append({r, resultentry::storedOf(t.FindField(
                                          DisciplineColumn(code, DisciplineField::Value)))});
                } catch (const db::Abort &) {
                    datacalc::CancelRowEdits(t);
                    refusedRows.append(r);
                }
                ProgressBar->setValue(ProgressBar->value() + 1);
            }
            run.commit();
            refused = run.refused();
        } catch (const std::exception &e) {
            // Nothing of the list is saved: every entry stays as typed.
            error = platform::messageOf(e);
            stored.clear();
        }
        try {
            t.First();
        } catch (const std::exception &) {
            // Only the main window's current row depends on it; what was saved is saved.
        }
    }
    for (const auto &[row, v] : stored)
        resultentry::markStored(sg->item(row, ColValue), v);
    const bool ok = error.isEmpty() && refusedRows.isEmpty();
    if (ok)
        mDataChanged = false;
    ProgressBar->hide();
    if (!error.isEmpty()) {
        ui::Ui().beep();
        ui::showTask(
            ProgramName(), QStringLiteral("Leistungen konnten nicht gespeichert werden"),
            QStringLiteral("Die Liste wurde nicht gespeichert; die Eingaben bleiben in der Tabelle "
                           "erhalten.<br><br>")
                + error.toHtmlEscaped(),
            ui::Icon::Error);
    } else if (!refusedRows.isEmpty()) {
        // The refused rows keep what was typed; the first one is where the user goes on.
        sg->setCurrentCell(refusedRows.first(), ColValue);
        rowrules::showRefusals(
            QStringLiteral("Nicht alle Leistungen wurden gespeichert"),
            QStringLiteral(
                "%1 von %2 Teilnehmern wurden gespeichert. Die Eingaben der folgenden Teilnehmer "
                "bleiben in der Tabelle erhalten; bitte korrigieren Sie die Daten und speichern "
                "Sie erneut.")
                .arg(listed - refusedRows.size())
                .arg(listed),
            refused);
    }
    if (error.isEmpty() && t.Active())
        dmData->DBFlushBuffers();
    return ok;
}

void TfrmLeistungenListe::selectionChanged(QComboBox *box)
{
    if (mLoading)
        return;
    if (!Prog->ReadOnly && !SaveList()) {
        // The edits could not be written: keep them and the list they belong to.
        const QSignalBlocker blocker(box);
        if (box == cbDisziplin)
            box->setCurrentIndex(box->findText(mLastDiscipline));
        else if (box == cbWettkampfklasse)
            box->setCurrentIndex(box->findText(mLastClass));
        else if (box == cbRiege)
            box->setCurrentIndex(box->findText(mLastSquad));
        else
            box->setCurrentIndex(mLastOrder);
        return;
    }
    LoadList();
}

bool TfrmLeistungenListe::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && (w == this || isAncestorOf(w)) && isVisible()) {
            auto *ke = static_cast<QKeyEvent *>(event);
            // After a box filled by digits alone, any key but a separator (which takes the digits
            // back to the row above) says the doubt about that box.
            if (mDoubtful >= 0 && !isModifierKey(ke) && !isSeparatorKey(ke))
                sayDoubt();
            if (ke->key() == Qt::Key_F9) {
                SaveList();
                return false;
            }
            // A digit more than the filled time above holds, then Return: the digit is dropped
            // (as the time entry drops any further decimal) and the row stays free for its own
            // participant.
            if (endsSurplusDigit(ke) && valueDelegate->isEditing()) {
                mSurplusRow = -1;
                valueDelegate->cancelEditing();
                return true;
            }
            // The teacher types a value and presses Return out of habit: when the filled mask has
            // already moved on, that key confirms the value instead of skipping a participant.
            if (confirmsAdvance(ke)) {
                if (w == sg && !valueDelegate->isEditing() && !attemptsDelegate->isEditing()) {
                    mAdvancedTo = -1;
                    return true;
                }
                // An editor opened on that row without a character typed holds nothing new.
                auto *edit = qobject_cast<QLineEdit *>(w);
                if (edit && sg->isAncestorOf(edit) && !edit->isModified()) {
                    mAdvancedTo = -1;
                    finishEditing();
                    return true;
                }
            }
            if (w == sg && !valueDelegate->isEditing() && !attemptsDelegate->isEditing()) {
                // Past the last row nothing is typed for anybody.
                if (resultentry::takeKeyPastEnd(mPastEnd, sg, ColValue, ke))
                    return true;
                if (takeSeparatorBack(event))
                    return true;
                const int key = ke->key();
                if (key == Qt::Key_Delete || key == Qt::Key_Backspace || key == Qt::Key_Space) {
                    const int row = sg->currentRow();
                    if (row >= 0 && isDataRow(row) && !Prog->ReadOnly)
                        clearRow(row, 0);
                    return true;
                }
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    if (sg->currentRow() + 1 < sg->rowCount())
                        sg->moveTo(sg->currentRow() + 1, sg->currentColumn());
                    return true;
                }
                if (!ke->text().isEmpty() && ke->text().at(0).isPrint())
                    mDataChanged = true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool TfrmLeistungenListe::closeQuery()
{
    // The user went back into a cell to correct what was typed: the window stays.
    if (!Prog->ReadOnly && !finishEditing())
        return false;
    if (!Prog->ReadOnly && !SaveList()) {
        if (!resultentry::askDiscardUnsaved())
            return false;
    }
    return true;
}

void TfrmLeistungenListe::PrintList()
{
    // What was typed is saved first; a save that failed keeps it in the grid and prints nothing.
    if (!Prog->ReadOnly && !SaveList())
        return;
    LoadList();
    const QString code = ADisziplin;
    db::Query &qy = *dmData->Qy;
    SelectLeistungenEinzeldisziplin(qy, code);
    if (AWettkampfklasse != kAlle)
        qy.SQLAdd(QStringLiteral("AND (Wettkampfklasse=:Wettkampfklasse) "));
    if (ARiege != kAlle)
        qy.SQLAdd(QStringLiteral("AND (Riege=:Riege) "));
    if (cbSortierung->currentIndex() == 1)
        qy.SQLAdd(QStringLiteral("ORDER BY Name COLLATE DE,Vorname COLLATE DE"));
    else
        qy.SQLAdd(QStringLiteral("ORDER BY Startnummer"));
    if (AWettkampfklasse != kAlle)
        qy.ParamByName(QStringLiteral("Wettkampfklasse")).SetAsString(AWettkampfklasse);
    if (ARiege != kAlle)
        qy.ParamByName(QStringLiteral("Riege")).SetAsString(ARiege);
    struct CloseQuery {
        db::Query &qy;
        ~CloseQuery() { qy.Close(); }
    } closeQuery{qy};
    try {
        qy.Open();
    } catch (const std::exception &e) {
        // An empty sheet would pass for a discipline without entries.
        ui::showError(QStringLiteral("Fehler bei Auswahl der Druckdaten"), e);
        return;
    }
    if (qy.Active() && qy.IsEmpty()) {
        ui::Ui().message(QStringLiteral("Kein Teilnehmer vorhanden"));
        return;
    }
    widgets::runModal(frmQRErgebnislisteDZ, this, [&](TfrmQRErgebnislisteDZ &list) {
        list.Disziplin = code;
        list.Messart = DisciplineCatalog->GetMessart(code);
        list.DMask = DisciplineCatalog->GetDMask(code);
        list.lbTitle1 = Competition->Bezeichnung;
        list.lbName1 = Competition->VAName;
        list.lbTitle2 = QStringLiteral("Leistungen - ") + DisciplineCatalog->GetBezeichnung(code);
        if (AWettkampfklasse != kAlle)
            list.lbTitle2 += QStringLiteral(" [") + AWettkampfklasse + QLatin1Char(']');
        if (ARiege != kAlle)
            list.lbTitle2 += QStringLiteral(" [") + ARiege + QLatin1Char(']');
        list.Preview(&qy);
    });
}
