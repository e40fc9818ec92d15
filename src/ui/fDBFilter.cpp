/*
 * A modal filter dialog that turns the user's choices into a condition text stored in Filter.
 * execute() clears Filter, refills the value lists from the data module, runs the window and on OK
 * builds the expression with BuildFilter(); a cancelled run leaves Filter empty. Each list, check
 * box and number range adds one condition when set, and the conditions are joined with AND.
 * ClearControls(), also run by the Filter entfernen button, sets every control to a state that
 * adds no condition.
 */
#include "ui/fDBFilter.h"

#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "storage/Data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// Global instance slot for this dialog.
TfrmDBFilter *frmDBFilter = nullptr;

namespace {

// First entry of the scoring-group list, meaning no group condition.
const QString AlleTeilnehmer = QStringLiteral("<Alle Teilnehmer>");
// First entry of every value list, meaning no condition for that column.
const QString KeineAuswahl = QStringLiteral("--");

QComboBox *valueList(QWidget *parent, const QString &name)
{
    auto *cb = new QComboBox(parent);
    cb->setObjectName(name);
    // The width follows a minimum of 24 characters rather than the longest entry.
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(24);
    cb->setMaxVisibleItems(20);
    return cb;
}

QCheckBox *checkBox(QWidget *parent, const QString &text, const QString &name)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

QLineEdit *numberField(QWidget *parent, const QString &name)
{
    auto *ed = new QLineEdit(parent);
    ed->setObjectName(name);
    // Whole numbers only; nine digits keep every value inside an int.
    ed->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), ed));
    ed->setMaxLength(10);
    ed->setFixedWidth(90);
    return ed;
}

void refill(QComboBox *cb, const QStringList *values)
{
    cb->clear();
    cb->addItem(KeineAuswahl);
    if (values)
        cb->addItems(*values);
    // No entry is selected after a refill, so an earlier choice is dropped; a null list leaves
    // only "--".
    cb->setCurrentIndex(-1);
}

// The text of a chosen list entry as a literal, or nothing for "--" and no choice. The entry's
// position decides, so a value that reads "--" itself is still a condition.
QString chosenLiteral(const QComboBox *cb)
{
    // Covers both no selection (-1) and the "--" entry at 0.
    if (cb->currentIndex() <= 0)
        return QString();
    // The value is quoted by db::quoteText before it joins the condition.
    return db::quoteText(cb->currentText());
}

// A number field read as a whole number; an empty or non-numeric text counts as -1.
int numberOf(const QLineEdit *ed)
{
    bool ok = false;
    // Surrounding blanks are ignored; "-5" reads as -5 and so also counts as below 0 in
    // rangeCondition.
    const int n = ed->text().trimmed().toInt(&ok);
    return ok ? n : -1;
}

// A range on a column from two number fields: none when the lower bound is below 0; an upper
// bound below the lower one (an empty field too) becomes the lower bound.
QString rangeCondition(const QString &column, const QLineEdit *von, const QLineEdit *bis)
{
    const int low = numberOf(von);
    if (low < 0)
        return QString();
    // Example: 10 and an empty field give (Startnummer>=10) AND (Startnummer<=10); 10 and 5 give
    // the same; 10 and 20 give 10 to 20; an empty lower field gives no condition.
    const int high = std::max(low, numberOf(bis));
    return QStringLiteral("(%1>=%2) AND (%1<=%3)").arg(column).arg(low).arg(high);
}

} // namespace

TfrmDBFilter::TfrmDBFilter(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBFilter"));
    setWindowTitle(QStringLiteral("Datenfilter"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Nur Teilnehmer auflisten, die folgende Bedingungen erfüllen:"), this));

    auto *grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Puts label and field into the next grid row, with an optional widget right of the field; the
    // label's buddy is the field.
    auto addRow = [&](const QString &label, QWidget *field, QWidget *extra = nullptr) {
        auto *l = new QLabel(label, this);
        l->setBuddy(field);
        grid->addWidget(l, row, 0);
        if (extra) {
            auto *h = new QHBoxLayout;
            h->addWidget(field, 1);
            h->addWidget(extra);
            grid->addLayout(h, row, 1);
        } else {
            grid->addWidget(field, row, 1);
        }
        ++row;
    };

    cbWertungsgruppe = valueList(this, QStringLiteral("cbWertungsgruppe"));
    cbStaffeln = checkBox(this, QStringLiteral(" nur Staffeln"), QStringLiteral("cbStaffeln"));
    addRow(QStringLiteral("Wertungsgruppe"), cbWertungsgruppe, cbStaffeln);

    cbRiege = valueList(this, QStringLiteral("cbRiege"));
    addRow(QStringLiteral("Riege"), cbRiege);
    cbVerein = valueList(this, QStringLiteral("cbVerein"));
    addRow(QStringLiteral("Verein"), cbVerein);
    cbWettkampfklasse = valueList(this, QStringLiteral("cbWettkampfklasse"));
    addRow(QStringLiteral("Wettkampfklasse"), cbWettkampfklasse);
    cbAltersgruppe = valueList(this, QStringLiteral("cbAltersgruppe"));
    addRow(QStringLiteral("Altersklasse"), cbAltersgruppe);

    // Two check boxes side by side on one row, with an optional label before them.
    auto addPair = [&](const QString &label, QCheckBox *a, QCheckBox *b) {
        auto *h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        h->addStretch(1);
        if (!label.isEmpty())
            grid->addWidget(new QLabel(label, this), row, 0);
        grid->addLayout(h, row++, 1);
    };
    cbJungen = checkBox(this, QStringLiteral(" Männlich"), QStringLiteral("cbJungen"));
    cbMaedchen = checkBox(this, QStringLiteral(" Weiblich"), QStringLiteral("cbMaedchen"));
    addPair(QStringLiteral("Geschlecht"), cbJungen, cbMaedchen);
    cbAbwesend = checkBox(this, QStringLiteral(" Abwesend"), QStringLiteral("cbAbwesend"));
    cbOhneWertung =
        checkBox(this, QStringLiteral(" Ohne Wertung"), QStringLiteral("cbOhneWertung"));
    addPair(QString(), cbAbwesend, cbOhneWertung);

    auto addRange = [&](const QString &label, QLineEdit *von, QLineEdit *bis) {
        auto *l = new QLabel(label, this);
        // The label's buddy is the lower field, so its shortcut focuses that one.
        l->setBuddy(von);
        grid->addWidget(l, row, 0);
        auto *h = new QHBoxLayout;
        h->addWidget(von);
        h->addWidget(new QLabel(QStringLiteral("bis"), this));
        h->addWidget(bis);
        h->addStretch(1);
        grid->addLayout(h, row++, 1);
    };
    edStartNrVon = numberField(this, QStringLiteral("edStartNrVon"));
    edStartNrBis = numberField(this, QStringLiteral("edStartNrBis"));
    addRange(QStringLiteral("Startnummer"), edStartNrVon, edStartNrBis);
    edPunkteVon = numberField(this, QStringLiteral("edPunkteVon"));
    edPunkteBis = numberField(this, QStringLiteral("edPunkteBis"));
    addRange(QStringLiteral("Punktzahl"), edPunkteVon, edPunkteBis);
    layout->addLayout(grid);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    btnFilterEntfernen = new QPushButton(QStringLiteral("Filter entfernen"), this);
    btnFilterEntfernen->setObjectName(QStringLiteral("btnFilterEntfernen"));
    btnFilterEntfernen->setAutoDefault(false);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // OK is the default button; the other two do not react to Return.
    btnOK->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    btnAbbrechen->setAutoDefault(false);
    buttons->addWidget(btnFilterEntfernen);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    // Filter entfernen only resets the controls; the window stays open until OK or Abbrechen.
    connect(btnFilterEntfernen, &QPushButton::clicked, this, &TfrmDBFilter::ClearControls);

    // The scoring groups come from the competition settings; a group without a name is no entry.
    cbWertungsgruppe->addItem(AlleTeilnehmer);
    if (Competition) {
        // Groups keep their number as item data, so a skipped empty group does not shift later
        // ones: with WG2 empty, WG3 is the third entry and still carries 3.
        const QString names[] = {Competition->WG1, Competition->WG2, Competition->WG3,
                                 Competition->WG4, Competition->WG5};
        for (int g = 0; g < 5; ++g)
            if (!names[g].isEmpty())
                cbWertungsgruppe->addItem(names[g], g + 1);
    }
    // The lists start with only "--"; FillLists fills them when execute runs.
    for (QComboBox *cb : {cbRiege, cbVerein, cbWettkampfklasse, cbAltersgruppe})
        refill(cb, nullptr);
    // ClearControls selects "--" in each list; the loop after it removes that selection again so
    // the lists start blank, which adds no condition either.
    ClearControls();
    for (QComboBox *cb : {cbRiege, cbVerein, cbWettkampfklasse, cbAltersgruppe})
        cb->setCurrentIndex(-1);
}

TfrmDBFilter::~TfrmDBFilter() = default;

void TfrmDBFilter::ClearControls()
{
    // Index 0 is "<Alle Teilnehmer>" and index 0 of each list is "--", neither of which adds a
    // condition.
    cbWertungsgruppe->setCurrentIndex(0);
    for (QComboBox *cb : {cbRiege, cbVerein, cbWettkampfklasse, cbAltersgruppe})
        cb->setCurrentIndex(0);
    // Both sexes checked means no sex condition.
    cbJungen->setChecked(true);
    cbMaedchen->setChecked(true);
    for (QCheckBox *c : {cbStaffeln, cbAbwesend, cbOhneWertung})
        c->setChecked(false);
    for (QLineEdit *ed : {edStartNrVon, edStartNrBis, edPunkteVon, edPunkteBis})
        ed->clear();
}

void TfrmDBFilter::FillLists()
{
    // The four data-module calls run before the lists are read; refill then copies SquadList,
    // ClubList, ClassList and AgeGroupList.
    dmData->SetRiegen();
    dmData->SetVereine();
    dmData->SetWettkampfklassen();
    dmData->SetAltersgruppen();
    refill(cbRiege, SquadList);
    refill(cbVerein, ClubList);
    refill(cbWettkampfklasse, ClassList);
    refill(cbAltersgruppe, AgeGroupList);
}

QString TfrmDBFilter::BuildFilter() const
{
    QStringList conditions;
    // The item data gives the group number: with only WG1 and WG3 named, the second entry yields
    // WG3=1.
    if (cbWertungsgruppe->currentIndex() > 0)
        conditions << QStringLiteral("WG%1=1").arg(cbWertungsgruppe->currentData().toInt());
    if (cbStaffeln->isChecked())
        conditions << QStringLiteral("MStaffel=1");
    const std::pair<const char *, const QComboBox *> lists[] = {
        {"Riege", cbRiege},
        {"Verein", cbVerein},
        {"Wettkampfklasse", cbWettkampfklasse},
        {"Altersgruppe", cbAltersgruppe}};
    // Each chosen list adds its column name, "=" and the quoted value.
    for (const auto &[column, cb] : lists) {
        const QString literal = chosenLiteral(cb);
        if (!literal.isEmpty())
            conditions << QString::fromLatin1(column) + QLatin1Char('=') + literal;
    }
    // A sex condition only when exactly one box is checked; both or neither add none.
    if (cbJungen->isChecked() != cbMaedchen->isChecked())
        conditions << QStringLiteral("Geschlecht=")
                          + db::quoteText(cbJungen->isChecked() ? QStringLiteral("M")
                                                                : QStringLiteral("W"));
    if (cbAbwesend->isChecked())
        conditions << QStringLiteral("MAbwesend=1");
    if (cbOhneWertung->isChecked())
        conditions << QStringLiteral("MOhneWertung=1");
    // Start-number range on Startnummer and points range on SUMPunkte, each left out when its
    // lower field is empty or negative.
    for (const QString &range :
         {rangeCondition(QStringLiteral("Startnummer"), edStartNrVon, edStartNrBis),
          rangeCondition(QStringLiteral("SUMPunkte"), edPunkteVon, edPunkteBis)})
        if (!range.isEmpty())
            conditions << range;

    QString expression;
    for (const QString &c : conditions)
        expression += expression.isEmpty() ? c : QStringLiteral(" AND (") + c + QLatin1Char(')');
    return expression;
}

bool TfrmDBFilter::execute()
{
    // Cleared first, so a cancelled window leaves Filter empty.
    Filter.clear();
    // The lists are refilled on each call, which also clears earlier choices in them; the check
    // boxes and number fields keep their state.
    FillLists();
    if (exec() != QDialog::Accepted)
        return false;
    Filter = BuildFilter();
    return true;
}
