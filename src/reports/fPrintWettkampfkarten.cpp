/*
 * Builds and runs the choice dialog for the competition cards. Each option sits in the grid row
 * equal to its Option value, with its own list or number fields beside it; those fields are shown
 * only while their option is checked, and the sort list lies below a line. execute refreshes the
 * class, squad and club lists before showing the dialog modally, and the card job then reads
 * SelectedOption, SortOrder and StartNumberOf. The template button opens the designer only after
 * the administrator password and a writable template folder.
 */
#include "reports/fPrintWettkampfkarten.h"

#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/widgets/ScreenPlacement.h"
#include "reports/PrintTitle.h"
#include "reports/VLFormularAuswahlFR.h"
#include "storage/Data.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmPrintWettkampfkarten *frmPrintWettkampfkarten = nullptr;

namespace {

// fillValues puts this text at index 0 of each of the three lists, so index 0 of those lists means
// no restriction.
const QString Alle = QStringLiteral("<alle>");

// "<alle>" and the values present now, at "<alle>".
void fillValues(QComboBox *cb, const QStringList *values)
{
    // Clearing first drops the values of an earlier run, so each execute shows only what the lists
    // hold now. A null list leaves "<alle>" as the only item.
    cb->clear();
    cb->addItem(Alle);
    if (values)
        cb->addItems(*values);
    cb->setCurrentIndex(0);
}

// A control that keeps its place while hidden, so that the dialog does not jump as the options
// change.
template <typename W>
W *keepPlace(W *w)
{
    // With this flag a hidden control still takes its space in the grid, so the fixed dialog size
    // covers every option's controls.
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
    return w;
}

} // namespace

TfrmPrintWettkampfkarten::TfrmPrintWettkampfkarten(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrintWettkampfkarten"));
    setWindowTitle(QStringLiteral(" Drucken"));
    setModal(true);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);

    const PrintTitle title = buildPrintTitle(this);
    lbFormular = title.label;
    layout->addWidget(title.panel);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(12, 8, 12, 8);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(1, 90);
    grid->setColumnMinimumWidth(3, 90);

    auto *group = new QButtonGroup(this);
    // One id serves as button group id, grid row and Option value, so the on-screen order of the
    // options is the enum order.
    auto radio = [&](const char *name, const QString &text, int id) {
        auto *rb = new QRadioButton(text, this);
        rb->setObjectName(QString::fromLatin1(name));
        group->addButton(rb, id);
        grid->addWidget(rb, id, 0);
        // Only the button being turned on calls optionChosen; the toggle-off of the previous
        // button is ignored, so each change of option gives one call.
        connect(rb, &QRadioButton::toggled, this, [this, id](bool on) {
            if (on)
                optionChosen(id);
        });
        return rb;
    };
    // A list fills columns 1 to 3 of its option's row.
    auto list = [&](const char *name, const QString &hint, int row) {
        auto *cb = keepPlace(new QComboBox(this));
        cb->setObjectName(QString::fromLatin1(name));
        cb->setToolTip(hint);
        cb->setMaxVisibleItems(20);
        cb->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        cb->setMinimumContentsLength(22);
        grid->addWidget(cb, row, 1, 1, 3);
        return cb;
    };
    // Both start-number fields go into the opStartNr row, at columns 1 and 3, with "bis" in column
    // 2. The validator limits typed text to 0 to 999999, but the field may still be empty.
    auto number = [&](const char *name, int column) {
        auto *ed = keepPlace(new QLineEdit(this));
        ed->setObjectName(QString::fromLatin1(name));
        ed->setValidator(new QIntValidator(0, 999999, ed));
        grid->addWidget(ed, opStartNr, column);
        return ed;
    };

    rbTeilnehmer = radio("rbTeilnehmer", QStringLiteral(" für Teilnehmer"), opTeilnehmer);
    rbAlle = radio("rbAlle", QStringLiteral(" alle Teilnehmer"), opAlle);
    rbWettkampfklasse =
        radio("rbWettkampfklasse", QStringLiteral(" Wettkampfklasse"), opWettkampfklasse);
    rbRiege = radio("rbRiege", QStringLiteral(" Riege"), opRiege);
    rbVerein = radio("rbVerein", QStringLiteral(" Verein"), opVerein);
    rbStartNr = radio("rbStartNr", QStringLiteral(" Start-Nr."), opStartNr);
    // The current participant's name may be long; it takes the whole row.
    grid->addWidget(rbTeilnehmer, opTeilnehmer, 0, 1, 4);

    cbWettkampfklassen = list(
        "cbWettkampfklassen",
        QStringLiteral("Formular für alle Teilnehmer der ausgewählten Wettkampfklasse drucken"),
        opWettkampfklasse);
    cbRiegen = list("cbRiegen",
                    QStringLiteral("Formular für alle Teilnehmer der ausgewählten Riege drucken"),
                    opRiege);
    cbVereine = list(
        "cbVereine",
        QStringLiteral("Formular für alle Teilnehmer des ausgewählten Vereins drucken"), opVerein);
    edStartNrVon = number("edStartNrVon", 1);
    lbBis = keepPlace(new QLabel(QStringLiteral("bis"), this));
    lbBis->setObjectName(QStringLiteral("lbBis"));
    lbBis->setAlignment(Qt::AlignCenter);
    grid->addWidget(lbBis, opStartNr, 2);
    edStartNrBis = number("edStartNrBis", 3);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // The line and the sort row sit in the two rows after the last option's row.
    grid->addWidget(line, opStartNr + 1, 0, 1, 4);
    cbSort = new QComboBox(this);
    cbSort->setObjectName(QStringLiteral("cbSort"));
    cbSort->setToolTip(QStringLiteral("Reihenfolge der Teilnehmer"));
    cbSort->addItems({QStringLiteral("Startnummer"), QStringLiteral("Name"),
                      QStringLiteral("Wettkampfklasse"), QStringLiteral("Verein"),
                      QStringLiteral("Riege")});
    auto *lbSort = new QLabel(QStringLiteral("sortiert nach "), this);
    lbSort->setObjectName(QStringLiteral("lbSort"));
    lbSort->setBuddy(cbSort);
    grid->addWidget(lbSort, opStartNr + 2, 0);
    grid->addWidget(cbSort, opStartNr + 2, 1, 1, 3);
    layout->addLayout(grid);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(12, 0, 12, 0);
    btnFormulare = new QPushButton(QStringLiteral(" Formulare anpassen..."), this);
    btnFormulare->setObjectName(QStringLiteral("btnFormulare"));
    btnFormulare->setToolTip(QStringLiteral("Formulare mit Formulareditor bearbeiten"));
    btnFormulare->setAutoDefault(false);
    btnWeiter = new QPushButton(QStringLiteral("Weiter"), this);
    btnWeiter->setObjectName(QStringLiteral("btnWeiter"));
    btnWeiter->setToolTip(QStringLiteral("Druck starten"));
    btnWeiter->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    btnAbbrechen->setToolTip(QStringLiteral("Druck abbrechen"));
    btnAbbrechen->setAutoDefault(false);
    buttons->addWidget(btnFormulare);
    buttons->addStretch(1);
    buttons->addWidget(btnWeiter);
    buttons->addWidget(btnAbbrechen);
    layout->addLayout(buttons);
    connect(btnFormulare, &QPushButton::clicked, this,
            &TfrmPrintWettkampfkarten::FormulareAnpassen);
    connect(btnWeiter, &QPushButton::clicked, this, &QDialog::accept);
    // Escape rejects the dialog as Abbrechen does.
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);

    // Checking the first option fires toggled, so optionChosen hides every list and number field
    // before the size is measured.
    rbTeilnehmer->setChecked(true);
    // Because hidden controls keep their place, the size hint already includes them. The dialog is
    // fixed at that size, and at least 440 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(440, 0)));
}

TfrmPrintWettkampfkarten::~TfrmPrintWettkampfkarten() = default;

// Maps an Option value to its button; any other value gives nullptr.
QRadioButton *TfrmPrintWettkampfkarten::option(int index) const
{
    switch (index) {
    case opTeilnehmer: return rbTeilnehmer;
    case opAlle: return rbAlle;
    case opWettkampfklasse: return rbWettkampfklasse;
    case opRiege: return rbRiege;
    case opVerein: return rbVerein;
    case opStartNr: return rbStartNr;
    default: return nullptr;
    }
}

// For opTeilnehmer and opAlle the switch returns after the hiding step, so no extra control stays
// visible. For opStartNr the "von" field takes the focus and "bis" is shown beside it.
void TfrmPrintWettkampfkarten::optionChosen(int chosen)
{
    for (QWidget *w : {static_cast<QWidget *>(cbWettkampfklassen), static_cast<QWidget *>(cbRiegen),
                       static_cast<QWidget *>(cbVereine), static_cast<QWidget *>(edStartNrVon),
                       static_cast<QWidget *>(lbBis), static_cast<QWidget *>(edStartNrBis)})
        w->hide();
    QWidget *first = nullptr;
    switch (chosen) {
    case opWettkampfklasse: first = cbWettkampfklassen; break;
    case opRiege: first = cbRiegen; break;
    case opVerein: first = cbVereine; break;
    case opStartNr:
        first = edStartNrVon;
        lbBis->show();
        edStartNrBis->show();
        break;
    default: return;
    }
    first->show();
    first->setFocus();
}

bool TfrmPrintWettkampfkarten::execute()
{
    // The values present in the participant table now.
    if (dmData) {
        // These calls run before the three lists are read. Without dmData the lists are filled
        // from whatever SquadList, ClassList and ClubList hold already.
        dmData->SetRiegen();
        dmData->SetWettkampfklassen();
        dmData->SetVereine();
    }
    fillValues(cbRiegen, SquadList);
    fillValues(cbWettkampfklassen, ClassList);
    fillValues(cbVereine, ClubList);
    // Without a parent the centring gets an empty rectangle.
    widgets::centreOnScreen(this, parentWidget() ? parentWidget()->frameGeometry() : QRect());
    return exec() == QDialog::Accepted;
}

int TfrmPrintWettkampfkarten::SelectedOption() const
{
    // Walks the options in enum order and returns the first checked one; option(i) is non-null for
    // every value in this range.
    for (int i = opTeilnehmer; i <= opStartNr; ++i)
        if (option(i)->isChecked())
            return i;
    return -1;
}

int TfrmPrintWettkampfkarten::SortOrder() const
{
    return cbSort->currentIndex();
}

// Blanks around the text are dropped first, so " 12 " gives 12. An empty field fails the
// conversion and gives -1. The validator's range is not checked here.
int TfrmPrintWettkampfkarten::StartNumberOf(const QLineEdit *edit)
{
    bool ok = false;
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? n : -1;
}

void TfrmPrintWettkampfkarten::FormulareAnpassen()
{
    // The folder is tested only after the password has been accepted.
    if (!Prog->CheckPWAdmin() || !TestFolderWritable(Prog->TemplateDir(), true))
        return;
    // The folder name is appended to TemplateDir's text with no separator added.
    ChooseAndEditTemplate(this, Prog->TemplateDir() + QStringLiteral("Wettkampfvorbereitung"));
}
