/*
 * Builds the certificate dialog: scoring group, class, discipline or "<Mehrkampf>", squad, ranges
 * of start numbers and places, a checkbox for participants without a result, and a button that
 * opens the certificate template editor. execute fills the lists with "<Alle>" first, preselects
 * the current participant's class and shows the dialog. The job then reads the choices through the
 * getters and the range fields; NumberOf gives -1 for a blank or non-numeric field. A mouse press
 * in the first start-number field fills the range from the current participant.
 */
#include "reports/fPrintUrkunden.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "reports/VLFormularAuswahlFR.h"
#include "storage/Data.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmPrintUrkunden *frmPrintUrkunden = nullptr;

namespace {
// The capital A differs from the helpers' "<alle>". execute builds the class and squad lists by
// hand and renames the first scoring-group entry, so every list here shows this form.
const QString Alle = QStringLiteral("<Alle>");
const QString Mehrkampf = QStringLiteral("<Mehrkampf>");
} // namespace

TfrmPrintUrkunden::TfrmPrintUrkunden(QWidget *parent)
    : TfrmPrintDialog(parent, QStringLiteral("frmPrintUrkunden"))
{
    // This dialog sets its own title text.
    lbFormular->setText(QStringLiteral("Urkunden drucken"));

    cbWertungsgruppe = addScoringGroupList(QStringLiteral("Wertungsgruppe"));
    cbWettkampfklasse = addValueList(Values::Classes, QStringLiteral("Wettkampfklasse"));
    cbDisziplin = addDisciplineList();
    cbRiege = addValueList(Values::Squads, QStringLiteral("Riege"));
    addRange(QStringLiteral("Start-Nr. von"), QStringLiteral("eSIDVon"), QStringLiteral("eSIDBis"),
             eSIDVon, eSIDBis);
    addRange(QStringLiteral("Platz von"), QStringLiteral("ePlatzVon"), QStringLiteral("ePlatzBis"),
             ePlatzVon, ePlatzBis);
    cbmUrkundeOhneLeistung =
        new QCheckBox(QStringLiteral(" Urkunden auch für Teilnehmer ohne Leistung"), this);
    cbmUrkundeOhneLeistung->setObjectName(QStringLiteral("cbmUrkundeOhneLeistung"));
    pnAuswahl->addWidget(cbmUrkundeOhneLeistung, pnAuswahl->rowCount(), 1);

    // The certificate dialog has no "Abbrechen": it is left through its close box or Escape.
    btnAbbrechen->hide();
    btnFormulare = new QPushButton(QStringLiteral(" Formulare anpassen..."), this);
    btnFormulare->setObjectName(QStringLiteral("btnFormulare"));
    btnFormulare->setToolTip(QStringLiteral("Formulare mit Formulareditor bearbeiten"));
    btnFormulare->setAutoDefault(false);
    // The common form's last row holds its buttons; this one stands at its left end.
    auto *main = qobject_cast<QBoxLayout *>(layout());
    // The last item of the main layout is the button row made by the common constructor. Inserting
    // at 0 puts the button before that row's stretch, so it stands at the left while Weiter stays
    // at the right. If the lookup fails, the button goes into the grid instead.
    if (auto *buttons =
            main ? qobject_cast<QBoxLayout *>(main->itemAt(main->count() - 1)->layout()) : nullptr)
        buttons->insertWidget(0, btnFormulare);
    else
        pnAuswahl->addWidget(btnFormulare, pnAuswahl->rowCount(), 1);
    connect(btnFormulare, &QPushButton::clicked, this, &TfrmPrintUrkunden::btnFormulareClick);

    // Only a click by mouse fills the range; tabbing through the field does not.
    eSIDVon->installEventFilter(this);
}

TfrmPrintUrkunden::~TfrmPrintUrkunden() = default;

void TfrmPrintUrkunden::addRange(const QString &label, const QString &fromName,
                                 const QString &toName, QLineEdit *&from, QLineEdit *&to)
{
    from = new QLineEdit(this);
    from->setObjectName(fromName);
    to = new QLineEdit(this);
    to->setObjectName(toName);
    for (QLineEdit *e : {from, to}) {
        // Nine characters keep any digit string below the int limit, so NumberOf cannot overflow.
        e->setMaxLength(9);
        e->setFixedWidth(80);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(from);
    row->addWidget(new QLabel(QStringLiteral("bis"), this));
    row->addWidget(to);
    row->addStretch(1);
    auto *l = new QLabel(label, this);
    l->setBuddy(from);
    const int r = pnAuswahl->rowCount();
    pnAuswahl->addWidget(l, r, 0);
    pnAuswahl->addLayout(row, r, 1);
}

bool TfrmPrintUrkunden::execute()
{
    // The class box starts at the current participant's class; a class not listed (none at
    // all) leaves it without a choice.
    dmData->SetWettkampfklassen();
    cbWettkampfklasse->clear();
    cbWettkampfklasse->addItem(Alle);
    if (ClassList)
        cbWettkampfklasse->addItems(*ClassList);
    QString current;
    // Only an open, non-empty table has a current row to read from.
    if (dmData->tbDaten->Active() && !dmData->tbDaten->IsEmpty())
        current = dmData->tbDaten->FieldByName(QStringLiteral("Wettkampfklasse")).AsString();
    // findText gives -1 for a class that is not listed, and index -1 leaves the box empty, so
    // Wettkampfklasse() then returns an empty text.
    cbWettkampfklasse->setCurrentIndex(cbWettkampfklasse->findText(current, Qt::MatchExactly));

    fillDisciplines(cbDisziplin, false);
    // "<Mehrkampf>" is placed first and preselected, and Disziplin() returns it as it stands.
    cbDisziplin->insertItem(0, Mehrkampf);
    cbDisziplin->setCurrentIndex(0);

    // The squads as the last list refresh left them.
    cbRiege->clear();
    cbRiege->addItem(Alle);
    if (SquadList)
        cbRiege->addItems(*SquadList);
    cbRiege->setCurrentIndex(0);

    fillScoringGroups(cbWertungsgruppe);
    // The first entry keeps its data 0, so Wertungsgruppe() still gives 0 after the text change.
    cbWertungsgruppe->setItemText(0, Alle);

    // No focus target is passed, so no control is focused explicitly.
    return run(nullptr);
}

int TfrmPrintUrkunden::Wertungsgruppe() const
{
    return scoringGroup(cbWertungsgruppe);
}

QString TfrmPrintUrkunden::Wettkampfklasse() const
{
    // Unlike Riege(), this returns the text as shown, "<Alle>" included, and an empty text when
    // nothing is selected.
    return cbWettkampfklasse->currentText();
}

QString TfrmPrintUrkunden::Disziplin() const
{
    return cbDisziplin->currentText();
}

QString TfrmPrintUrkunden::Riege() const
{
    // chosen treats index 0 as all, so "<Alle>" gives an empty text.
    return chosen(cbRiege);
}

int TfrmPrintUrkunden::NumberOf(const QLineEdit *edit)
{
    bool ok = false;
    // The text is trimmed, so " 12 " gives 12; an empty field or "1a" gives -1.
    const int n = edit->text().trimmed().toInt(&ok);
    return ok ? n : -1;
}

void TfrmPrintUrkunden::eSIDVonClick()
{
    // A field that already holds a value is left alone, so later clicks keep what the user typed.
    if (!eSIDVon->text().isEmpty())
        return;
    if (!dmData->tbDaten->Active() || dmData->tbDaten->IsEmpty())
        return;
    const QString nr = dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsString();
    eSIDVon->setText(nr);
    // The upper bound is set only when it is empty. With eSIDBis at "40" and the current number
    // 12, the range becomes 12 to 40.
    if (eSIDBis->text().isEmpty())
        eSIDBis->setText(nr);
}

void TfrmPrintUrkunden::btnFormulareClick()
{
    // The password check runs first, so the folder is tested only after it passes.
    if (!Prog->CheckPWAdmin() || !TestFolderWritable(Prog->TemplateDir(), true))
        return;
    // The path is built by plain concatenation, so TemplateDir is expected to end with a
    // separator. The file that was opened is not used here.
    ChooseAndEditTemplate(this, Prog->TemplateDir() + QStringLiteral("Urkunden"));
}

bool TfrmPrintUrkunden::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter's result is returned, so the press still reaches the field and the click is
    // not swallowed.
    if (watched == eSIDVon && event->type() == QEvent::MouseButtonPress)
        eSIDVonClick();
    return TfrmPrintDialog::eventFilter(watched, event);
}
