/*
 * Builds the common frame of the print-choice dialogs and the helpers that add and fill their
 * choice lists. The constructor lays out a title panel, an empty grid and the button row. A
 * derived dialog then calls the add helpers, each of which appends one labelled row to the grid.
 * Before showing itself, the dialog refills its lists with the static fill helpers, which read the
 * shared value lists, the discipline catalogue and the competition's group names. run() sizes and
 * centres the dialog and reports whether it closed with "Weiter"; chosen and scoringGroup turn a
 * list's state into what a job reads.
 */
#include "reports/fPrintDialog.h"

#include "competition/vlWettkampf.h"
#include "platform/widgets/ScreenPlacement.h"
#include "reports/PrintTitle.h"
#include "storage/Data.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPrintDialog::TfrmPrintDialog(QWidget *parent, const QString &name) : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral(" Drucken"));
    setModal(true);
    QFont f = font();
    f.setFamily(QStringLiteral("Arial"));
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    // The dialog takes the size its controls need, again whenever one is shown or hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // buildPrintTitle returns both the panel and its label; the label is kept as lbFormular so the
    // list's name can be set on it after construction.
    const PrintTitle title = buildPrintTitle(this);
    pnTitel = title.panel;
    lbFormular = title.label;
    pnTitel->setMinimumWidth(420);
    layout->addWidget(pnTitel);

    pnAuswahl = new QGridLayout;
    pnAuswahl->setContentsMargins(12, 8, 12, 8);
    // Only the control column stretches, so the labels keep their width and the lists take the
    // rest of the row.
    pnAuswahl->setColumnStretch(1, 1);
    pnAuswahl->setVerticalSpacing(8);
    layout->addLayout(pnAuswahl);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    btnWeiter = new QPushButton(QStringLiteral("Weiter"), this);
    btnWeiter->setObjectName(QStringLiteral("btnWeiter"));
    // Weiter is the default button, so Return inside a list accepts the dialog; Abbrechen cannot
    // become the default even when it has the focus.
    btnWeiter->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    btnAbbrechen->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnWeiter);
    buttons->addWidget(btnAbbrechen);
    layout->addLayout(buttons);
    // accept and reject end the exec() in run(), which counts only Accepted as true.
    connect(btnWeiter, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmPrintDialog::~TfrmPrintDialog() = default;

QComboBox *TfrmPrintDialog::addList(const QString &label, const QString &name, const QString &hint)
{
    auto *cb = new QComboBox(this);
    cb->setObjectName(name);
    cb->setToolTip(hint);
    cb->setMaxVisibleItems(20);
    // The width follows a minimum of 20 characters rather than the longest entry, so a long club
    // name does not widen the dialog.
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(20);
    auto *l = new QLabel(label, this);
    l->setBuddy(cb);
    // Each call takes a row at the grid's current row count, which places it below every row added
    // so far; the order of the add calls is therefore the order on screen.
    const int row = pnAuswahl->rowCount();
    pnAuswahl->addWidget(l, row, 0);
    pnAuswahl->addWidget(cb, row, 1);
    return cb;
}

QComboBox *TfrmPrintDialog::addValueList(Values which, const QString &label)
{
    // Filter "Verein", an empty line and what the filter keeps.
    const auto hint = [](const char *column, const char *rest) {
        return QStringLiteral("Filter \"") + QString::fromUtf8(column)
               + QStringLiteral("\"\n\nnur Teilnehmer ") + QString::fromUtf8(rest)
               + QStringLiteral(" auflisten.");
    };
    switch (which) {
    case Values::Classes:
        return addList(label, QStringLiteral("cbWettkampfklasse"),
                       hint("Wettkampfklasse", "der ausgewählten Klasse"));
    case Values::Clubs:
        // With the hint lambda this gives the tooltip 'Filter "Verein"', an empty line, then "nur
        // Teilnehmer des ausgewählten Vereins auflisten."
        return addList(label, QStringLiteral("cbVerein"),
                       hint("Verein", "des ausgewählten Vereins"));
    case Values::Squads:
        return addList(label, QStringLiteral("cbRiege"), hint("Riege", "der ausgewählten Riege"));
    // BirthYears breaks out to the final return, so cbJahrgang gets no hint.
    case Values::BirthYears: break;
    }
    return addList(label, QStringLiteral("cbJahrgang"), QString());
}

QComboBox *TfrmPrintDialog::addDisciplineList()
{
    return addList(QStringLiteral("Disziplin"), QStringLiteral("cbDisziplin"),
                   QStringLiteral("Disziplin auswählen"));
}

QComboBox *TfrmPrintDialog::addScoringGroupList(const QString &label)
{
    return addList(label, QStringLiteral("cbWertungsgruppe"),
                   QStringLiteral("Wertungsgruppe auswählen\n\n(falls unter Extras>Einstellungen "
                                  "Gruppen festgelegt wurden)"));
}

QComboBox *TfrmPrintDialog::addOrderList()
{
    QComboBox *cb = addList(QStringLiteral("sortiert nach "), QStringLiteral("cbSort"),
                            QStringLiteral("Reihenfolge der Teilnehmer"));
    cb->addItems({QStringLiteral("Startnummer"), QStringLiteral("Name"),
                  QStringLiteral("Wettkampfklasse"), QStringLiteral("Verein"),
                  QStringLiteral("Riege")});
    return cb;
}

void TfrmPrintDialog::fillValues(QComboBox *cb, Values which)
{
    if (!cb)
        return;
    // values stays null only when which matches none of the cases, and then the list holds just
    // "<alle>".
    QStringList *values = nullptr;
    switch (which) {
    case Values::Classes:
        // Each Set call refreshes the shared list read on the next line; without dmData, whatever
        // an earlier refresh left in that list is used, and a null list is skipped below.
        if (dmData)
            dmData->SetWettkampfklassen();
        values = ClassList;
        break;
    case Values::Clubs:
        if (dmData)
            dmData->SetVereine();
        values = ClubList;
        break;
    case Values::Squads:
        if (dmData)
            dmData->SetRiegen();
        values = SquadList;
        break;
    case Values::BirthYears:
        if (dmData)
            dmData->SetJahrgangstufen();
        values = BirthYearList;
        break;
    }
    // Clearing first makes each call replace the items, so reopening a dialog does not duplicate
    // its entries.
    cb->clear();
    cb->addItem(QStringLiteral("<alle>"));
    if (values)
        cb->addItems(*values);
    cb->setCurrentIndex(0);
}

void TfrmPrintDialog::fillDisciplines(QComboBox *cb, bool withAll)
{
    if (!cb)
        return;
    cb->clear();
    if (withAll)
        cb->addItem(QStringLiteral("<alle>"));
    if (DisciplineCatalog)
        cb->addItems(
            DisciplineCatalog->ListDCodeStr().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    // -1 leaves nothing selected when neither "<alle>" nor any code was added, and currentText()
    // is then empty.
    cb->setCurrentIndex(cb->count() > 0 ? 0 : -1);
}

void TfrmPrintDialog::fillScoringGroups(QComboBox *cb)
{
    if (!cb)
        return;
    cb->clear();
    // The data 0 of this entry is what scoringGroup returns for it.
    cb->addItem(QStringLiteral("<Alle Teilnehmer>"), 0);
    if (Competition) {
        const QString names[] = {Competition->WG1, Competition->WG2, Competition->WG3,
                                 Competition->WG4, Competition->WG5};
        for (int g = 0; g < 5; ++g)
            if (!names[g].isEmpty())
                cb->addItem(names[g], g + 1);
    }
    cb->setCurrentIndex(0);
}

int TfrmPrintDialog::scoringGroup(const QComboBox *cb)
{
    // A null box gives 0, and so does an entry without data, because toInt of an invalid QVariant
    // is 0.
    return cb ? cb->currentData().toInt() : 0;
}

QString TfrmPrintDialog::chosen(const QComboBox *cb)
{
    // Index 0 (the "<alle>" entry) and -1 (no selection) both give an empty text.
    return cb && cb->currentIndex() > 0 ? cb->currentText() : QString();
}

bool TfrmPrintDialog::run(QWidget *focus)
{
    // The size is fixed before centring, so the centring uses the final geometry.
    adjustSize();
    widgets::centreOnScreen(this, parentWidget() ? parentWidget()->frameGeometry() : QRect());
    if (focus)
        focus->setFocus();
    return exec() == QDialog::Accepted;
}
