#include "reports/fPrintErgebnisliste.h"

#include "competition/vlWettkampf.h"
#include "platform/widgets/ScreenPlacement.h"
#include "reports/SharedPlaces.h"
#include "storage/Data.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmPrintErgebnislisteDZ *frmPrintErgebnislisteDZ = nullptr;
TfrmPrintErgebnislisteDisziplin *frmPrintErgebnislisteDisziplin = nullptr;
TfrmPrintErgebnisliste *frmPrintErgebnisliste = nullptr;
TfrmPrintErgebnislisteGesamt *frmPrintErgebnislisteGesamt = nullptr;

namespace {

const QString Alle = QStringLiteral("<alle>");
const QString AlleTeilnehmer = QStringLiteral("<Alle Teilnehmer>");

// "Filter "Verein"\r\n\r\nnur Teilnehmer des ausgewählten Vereins auflisten." as a tool tip.
QString filterHint(const QString &column, const QString &rest)
{
    return QStringLiteral("Filter \"") + column + QStringLiteral("\"\n\nnur Teilnehmer ") + rest
           + QStringLiteral(" auflisten.");
}

// "<alle>" and the values present now, at "<alle>".
void fillValues(QComboBox *cb, const QStringList *values)
{
    if (!cb)
        return;
    cb->clear();
    cb->addItem(Alle);
    if (values)
        cb->addItems(*values);
    cb->setCurrentIndex(0);
}

// The chosen entry's text, empty for the first ("<alle>", "<Alle Teilnehmer>").
QString chosen(const QComboBox *cb)
{
    return cb && cb->currentIndex() > 0 ? cb->currentText() : QString();
}

} // namespace

TfrmPrintErgebnislisteBase::TfrmPrintErgebnislisteBase(QWidget *parent, const QString &name,
                                                       int controls)
    : QDialog(parent)
{
    setObjectName(name);
    setWindowTitle(QStringLiteral(" Drucken"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);

    auto *pnTitel = new QFrame(this);
    pnTitel->setObjectName(QStringLiteral("pnTitel"));
    pnTitel->setAutoFillBackground(true);
    QPalette pal = pnTitel->palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 128));
    pal.setColor(QPalette::WindowText, Qt::white);
    pnTitel->setPalette(pal);
    auto *titleLayout = new QHBoxLayout(pnTitel);
    titleLayout->setContentsMargins(12, 10, 12, 10);
    lbFormular = new QLabel(pnTitel);
    lbFormular->setObjectName(QStringLiteral("lbFormular"));
    QFont tf = lbFormular->font();
    tf.setBold(true);
    tf.setPixelSize(16);
    lbFormular->setFont(tf);
    titleLayout->addWidget(lbFormular);
    layout->addWidget(pnTitel);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(8);
    if (controls & Discipline)
        cbDisziplin = addList(grid, QStringLiteral("Disziplin"), QStringLiteral("cbDisziplin"),
                              QStringLiteral("Disziplin auswählen"));
    if (controls & ScoringGroups)
        cbWertungsgruppe =
            addList(grid, QStringLiteral("Wertungsgruppe"), QStringLiteral("cbWertungsgruppe"),
                    QStringLiteral("Wertungsgruppe auswählen\n\n(falls unter Extras>Einstellungen "
                                   "Gruppen festgelegt wurden)"));
    if (controls & Class)
        cbWettkampfklasse =
            addList(grid, QStringLiteral("Wettkampfklasse"), QStringLiteral("cbWettkampfklasse"),
                    filterHint(QStringLiteral("Wettkampfklasse"),
                               QStringLiteral("der ausgewählten Klasse")));
    if (controls & Club)
        cbVerein = addList(
            grid, QStringLiteral("Verein"), QStringLiteral("cbVerein"),
            filterHint(QStringLiteral("Verein"), QStringLiteral("des ausgewählten Vereins")));
    if (controls & Squad)
        cbRiege =
            addList(grid, QStringLiteral("Riege"), QStringLiteral("cbRiege"),
                    filterHint(QStringLiteral("Riege"), QStringLiteral("der ausgewählten Riege")));
    if (controls & Order) {
        cbSort = addList(grid, QStringLiteral("sortiert nach "), QStringLiteral("cbSort"),
                         QStringLiteral("Reihenfolge der Teilnehmer"));
        cbSort->addItems({QStringLiteral("Startnummer"), QStringLiteral("Name"),
                          QStringLiteral("Wettkampfklasse"), QStringLiteral("Verein"),
                          QStringLiteral("Riege")});
    }
    if (controls & Places) {
        cbAnzDS =
            addList(grid, QStringLiteral("Platz 1 bis "), QStringLiteral("cbAnzDS"), QString());
        cbAnzDS->addItems({Alle, QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10"),
                           QStringLiteral("20"), QStringLiteral("50")});
    }
    if (controls & PlacesMax) {
        cbPlatzMax =
            addList(grid, QStringLiteral("Platz 1 bis"), QStringLiteral("cbPlatzMax"), QString());
        cbPlatzMax->addItems({Alle, QStringLiteral("3"), QStringLiteral("5"), QStringLiteral("10"),
                              QStringLiteral("20"), QStringLiteral("50"), QStringLiteral("100")});
    }
    layout->addLayout(grid);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    btnWeiter = new QPushButton(QStringLiteral("Weiter"), this);
    btnWeiter->setObjectName(QStringLiteral("btnWeiter"));
    btnWeiter->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    btnAbbrechen->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(btnWeiter);
    buttons->addWidget(btnAbbrechen);
    layout->addLayout(buttons);
    connect(btnWeiter, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

TfrmPrintErgebnislisteBase::~TfrmPrintErgebnislisteBase() = default;

QComboBox *TfrmPrintErgebnislisteBase::addList(QGridLayout *grid, const QString &label,
                                               const QString &name, const QString &hint)
{
    auto *cb = new QComboBox(this);
    cb->setObjectName(name);
    cb->setToolTip(hint);
    cb->setMaxVisibleItems(20);
    cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cb->setMinimumContentsLength(20);
    auto *l = new QLabel(label, this);
    l->setBuddy(cb);
    const int row = grid->rowCount();
    grid->addWidget(l, row, 0);
    grid->addWidget(cb, row, 1);
    if (!m_first)
        m_first = cb;
    return cb;
}

void TfrmPrintErgebnislisteBase::FillLists()
{
    if (cbDisziplin) {
        cbDisziplin->clear();
        if (DisciplineCatalog)
            for (int i = 0; i < DisciplineCatalog->Count(); ++i)
                cbDisziplin->addItem(DisciplineCatalog->Items(i).Code);
        cbDisziplin->setCurrentIndex(cbDisziplin->count() > 0 ? 0 : -1);
    }
    if (cbWertungsgruppe) {
        cbWertungsgruppe->clear();
        cbWertungsgruppe->addItem(AlleTeilnehmer, 0);
        if (Competition) {
            const QString names[] = {Competition->WG1, Competition->WG2, Competition->WG3,
                                     Competition->WG4, Competition->WG5};
            for (int g = 0; g < 5; ++g)
                if (!names[g].isEmpty())
                    cbWertungsgruppe->addItem(names[g], g + 1);
        }
        cbWertungsgruppe->setCurrentIndex(0);
    }
    // The values present in the participant table now.
    if (dmData) {
        if (cbWettkampfklasse)
            dmData->SetWettkampfklassen();
        if (cbVerein)
            dmData->SetVereine();
        if (cbRiege)
            dmData->SetRiegen();
    }
    fillValues(cbWettkampfklasse, ClassList);
    fillValues(cbVerein, ClubList);
    fillValues(cbRiege, SquadList);
    for (QComboBox *cb : {cbSort, cbAnzDS, cbPlatzMax})
        if (cb)
            cb->setCurrentIndex(0);
}

void TfrmPrintErgebnislisteBase::ClearResults()
{
    AuswahlDisziplin.clear();
    AuswahlWettkampfklasse.clear();
    AuswahlVerein.clear();
    AuswahlRiege.clear();
    AuswahlWertungsgruppe.clear();
}

void TfrmPrintErgebnislisteBase::StoreResults()
{
    AuswahlDisziplin = cbDisziplin ? cbDisziplin->currentText() : QString();
    AuswahlWettkampfklasse = chosen(cbWettkampfklasse);
    AuswahlVerein = chosen(cbVerein);
    AuswahlRiege = chosen(cbRiege);
    AuswahlWertungsgruppe = chosen(cbWertungsgruppe);
}

bool TfrmPrintErgebnislisteBase::run()
{
    widgets::centreOnScreen(this, parentWidget() ? parentWidget()->frameGeometry() : QRect());
    if (m_first)
        m_first->setFocus();
    return exec() == QDialog::Accepted;
}

bool TfrmPrintErgebnislisteBase::execute()
{
    FillLists();
    ClearResults();
    if (!run())
        return false;
    StoreResults();
    return true;
}

int TfrmPrintErgebnislisteBase::PlaceLimit() const
{
    const QComboBox *cb = cbAnzDS ? cbAnzDS : cbPlatzMax;
    return cb ? PlaceLimitFromText(cb->currentText()) : 0;
}

int TfrmPrintErgebnislisteBase::SortOrder() const
{
    return cbSort ? cbSort->currentIndex() : 0;
}

int TfrmPrintErgebnislisteBase::ScoringGroup() const
{
    return cbWertungsgruppe ? cbWertungsgruppe->currentData().toInt() : 0;
}

TfrmPrintErgebnislisteDZ::TfrmPrintErgebnislisteDZ(QWidget *parent)
    : TfrmPrintErgebnislisteBase(parent, QStringLiteral("frmPrintErgebnislisteDZ"),
                                 Discipline | ScoringGroups | Class | Club | Squad | Order)
{}

TfrmPrintErgebnislisteDisziplin::TfrmPrintErgebnislisteDisziplin(QWidget *parent)
    : TfrmPrintErgebnislisteBase(parent, QStringLiteral("frmPrintErgebnislisteDisziplin"),
                                 Discipline | Class | Club | Squad | Places)
{}

TfrmPrintErgebnisliste::TfrmPrintErgebnisliste(QWidget *parent)
    : TfrmPrintErgebnislisteBase(parent, QStringLiteral("frmPrintErgebnisliste"),
                                 Class | Club | Squad | Places)
{}

TfrmPrintErgebnislisteGesamt::TfrmPrintErgebnislisteGesamt(QWidget *parent)
    : TfrmPrintErgebnislisteBase(parent, QStringLiteral("frmPrintErgebnislisteGesamt"),
                                 ScoringGroups | Class | PlacesMax)
{}

bool TfrmPrintErgebnislisteGesamt::execute()
{
    FillLists();
    return run();
}
