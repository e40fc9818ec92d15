/*
 * Lets the user assign competition classes to many participants at once, in the way picked by
 * three radio buttons. Ausfuehren dispatches to KlassenDLV, KlassenAK or KlassenEigene, and each
 * of them first asks a yes/no question through confirmed. The federation way walks the table
 * through dataassign and names the row where it stopped. The other two ways each run one statement
 * on dmData->Qy through runStatement, which refreshes tbDaten whether the statement succeeded or
 * threw. The event filter ties the own-class fields to their radio button, and nothing in
 * Ausfuehren closes the window.
 */
#include "ui/fZuordnungWK.h"

#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/TitleLabel.h"
#include "storage/Data.h"
#include "storage/DataAssign.h"
#include "storage/DataRowRules.h"
#include "ui/AssignmentButtons.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmZuordnungWK *frmZuordnungWK = nullptr;

namespace {

// Shown only after one of the statement-based ways succeeds; a complete federation walk ends
// without any message.
const QString Eingetragen = QStringLiteral("Wettkampfklassen wurden in die Datenbank eingetragen");

// The yes/no question before every assignment; true on "Ja".
bool confirmed(const QString &question)
{
    ui::Ui().beep();
    // The appended hint tells the user that NEIN cancels; only a yes lets the caller go on.
    return ui::Ui().askYesNo(
        Prog->PName,
        question + QStringLiteral("\r\n\r\n(Klicken Sie auf NEIN, wenn Sie abbrechen möchten)"));
}

// An age box for the own class, limited to three characters (ages up to 999) and kept narrow.
QLineEdit *ageField(QWidget *parent, const QString &name)
{
    auto *ed = new QLineEdit(parent);
    ed->setObjectName(name);
    ed->setMaxLength(3);
    ed->setFixedWidth(48);
    return ed;
}

} // namespace

// The parsing is left to dataassign::NumberOf with 0 as the fallback, so an empty box yields age
// 0.
int AgeOf(const QString &entry)
{
    return dataassign::NumberOf(entry, 0);
}

TfrmZuordnungWK::TfrmZuordnungWK(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZuordnungWK"));
    setWindowTitle(QStringLiteral(" VLK Pistomatikum"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(widgets::titleLabel(QStringLiteral("Wettkampfklassen zuordnen"), this));
    auto *explanation = new QLabel(
        QStringLiteral("Hier können Sie allen Teilnehmern automatisch Wettkampfklassen zuordnen.\n"
                       "Wählen Sie die gewünschte Zuordnung aus und klicken Sie auf "
                       "\"Ausführen\".\n"
                       "Die Wettkampfklasse einzelner Teilnehmer können Sie auch in den "
                       "Teilnehmerdaten eingeben."),
        this);
    explanation->setObjectName(QStringLiteral("lbErklaerung"));
    layout->addWidget(explanation);
    layout->addSpacing(8);

    const auto radio = [this](const QString &text, const QString &name) {
        auto *rb = new QRadioButton(text, this);
        rb->setObjectName(name);
        return rb;
    };
    rbDLV = radio(QStringLiteral(" Alle Teilnehmer: DLV-Altersklassen"), QStringLiteral("rbDLV"));
    rbAK = radio(QStringLiteral(" Alle Teilnehmer: Wettkampfklasse = Altersklasse (AK)"),
                 QStringLiteral("rbAK"));
    rbEigene = radio(QStringLiteral(" Eigene Wettkampfklassen"), QStringLiteral("rbEigene"));
    // Radio buttons that share a parent are auto-exclusive, so with DLV checked from the start
    // exactly one way is chosen whenever Ausfuehren runs.
    rbDLV->setChecked(true);
    layout->addWidget(rbDLV);
    layout->addWidget(rbAK);
    layout->addWidget(rbEigene);

    // The own class: sex, age range and the class name on one line below its radio button.
    auto *own = new QHBoxLayout;
    // The left margin indents the own-class row under its radio button.
    own->setContentsMargins(24, 0, 0, 0);
    // Each label is the buddy of the field that follows it, so a mnemonic in its text focuses that
    // field; the label goes into the row before the field.
    const auto label = [this, own](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        own->addWidget(l);
    };
    cbGeschlecht = new QComboBox(this);
    cbGeschlecht->setObjectName(QStringLiteral("cbGeschlecht"));
    cbGeschlecht->addItems({QStringLiteral("M"), QStringLiteral("W")});
    cbGeschlecht->setCurrentIndex(0);
    edAlterVon = ageField(this, QStringLiteral("edAlterVon"));
    edAlterBis = ageField(this, QStringLiteral("edAlterBis"));
    edWettkampfklasse = new QLineEdit(this);
    edWettkampfklasse->setObjectName(QStringLiteral("edWettkampfklasse"));
    // The class column holds 20 characters.
    edWettkampfklasse->setMaxLength(20);
    edWettkampfklasse->setMinimumWidth(160);
    label(QStringLiteral("Geschlecht"), cbGeschlecht);
    own->addWidget(cbGeschlecht);
    own->addSpacing(12);
    label(QStringLiteral("Alter von"), edAlterVon);
    own->addWidget(edAlterVon);
    label(QStringLiteral("--"), edAlterBis);
    own->addWidget(edAlterBis);
    own->addSpacing(12);
    label(QStringLiteral("= Wettkampfklasse"), edWettkampfklasse);
    own->addWidget(edWettkampfklasse, 1);
    layout->addLayout(own);
    layout->addSpacing(12);
    layout->addStretch(1);

    // The shared button row hands back its two buttons; only Ausführen is connected in this file.
    const AssignmentButtons buttons = addAssignmentButtons(
        this, layout,
        QStringLiteral(
            "Alle Teilnehmer der ausgewählten Altersgruppe in die angegebene Wettkampfklasse zuordnen."));
    btnAusfuehren = buttons.ausfuehren;
    btnSchliessen = buttons.schliessen;

    connect(btnAusfuehren, &QPushButton::clicked, this, &TfrmZuordnungWK::Ausfuehren);
    // After a sex is picked from the list, focus moves on to the first age.
    connect(cbGeschlecht, &QComboBox::activated, this, [this] { edAlterVon->setFocus(); });
    // One age typed is a range of one year until the second box says otherwise.
    connect(edAlterVon, &QLineEdit::textChanged, edAlterBis, &QLineEdit::setText);
    // Typing into any field of the own class chooses that way.
    for (QWidget *w :
         {static_cast<QWidget *>(cbGeschlecht), static_cast<QWidget *>(edAlterVon),
          static_cast<QWidget *>(edAlterBis), static_cast<QWidget *>(edWettkampfklasse)})
        w->installEventFilter(this);
}

bool TfrmZuordnungWK::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses count, so clicking into a field leaves the chosen way unchanged. For
    // example, Tab from Von to Bis keeps DLV checked, while typing a digit checks Eigene.
    if (event->type() == QEvent::KeyPress) {
        // Keys that leave the field or the window choose nothing.
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter: break;
        default: rbEigene->setChecked(true);
        }
    }
    // The key is not consumed here; the base class decides, so the field still receives it.
    return QDialog::eventFilter(watched, event);
}

bool TfrmZuordnungWK::execute()
{
    // The read-only check is repeated in Ausfuehren because the slot is public and can be reached
    // without the button.
    btnAusfuehren->setEnabled(!Prog->ReadOnly);
    rbDLV->setFocus();
    return exec() == QDialog::Accepted;
}

void TfrmZuordnungWK::Ausfuehren()
{
    if (Prog->ReadOnly)
        return;
    if (rbDLV->isChecked())
        KlassenDLV();
    else if (rbAK->isChecked())
        KlassenAK();
    else if (rbEigene->isChecked())
        KlassenEigene();
}

void TfrmZuordnungWK::KlassenDLV()
{
    if (!confirmed(
            QStringLiteral("Möchten Sie alle Teilnehmern den DLV-Wettkampfklassen zuordnen?")))
        return;
    // Every participant gets a class, also those the main window's filter hides.
    dmData->SetDBFilter(QString());
    dataassign::WalkOutcome outcome;
    try {
        // The walk stops at the first participant whose row can't be saved, and that row lands in
        // outcome.refused. The participants before it keep their new class and the rest keep their
        // old one, as the message below explains.
        outcome = dataassign::AssignFederationClasses(*dmData->tbDaten);
    } catch (...) {
        ui::showCurrentError(
            QStringLiteral("Die Wettkampfklassen wurden nicht allen Teilnehmern zugeordnet"));
        return;
    }
    if (!outcome.refused.isEmpty())
        rowrules::showRefusals(
            QStringLiteral("Die Wettkampfklassen wurden nicht allen Teilnehmern zugeordnet"),
            QStringLiteral("Der folgende Teilnehmer kann nicht gespeichert werden; die Zuordnung "
                           "wurde bei ihm beendet. Die Teilnehmer davor haben ihre neue "
                           "Wettkampfklasse, alle übrigen behalten ihre bisherige. Bitte "
                           "korrigieren Sie diesen Teilnehmer und starten Sie die Zuordnung "
                           "erneut."),
            outcome.refused);
}

// tbDaten is refreshed on both paths, because the statement writes through dmData->Qy and not
// through the table. After a failure only the error is shown: no beep and no success message.
void TfrmZuordnungWK::runStatement(const std::function<void()> &statement)
{
    try {
        statement();
    } catch (...) {
        dmData->tbDaten->Refresh();
        ui::showCurrentError(QStringLiteral("Die Wettkampfklassen wurden nicht eingetragen"));
        return;
    }
    dmData->tbDaten->Refresh();
    ui::Ui().beep();
    ui::Ui().message(Eingetragen);
}

void TfrmZuordnungWK::KlassenAK()
{
    if (!confirmed(QStringLiteral("Möchten Sie bei allen Teilnehmern als Wettkampfklasse die "
                                  "Altersgruppe (Feld AG) eintragen?")))
        return;
    runStatement([] { dataassign::AssignAgeGroupClasses(*dmData->Qy); });
}

void TfrmZuordnungWK::KlassenEigene()
{
    // All four values are read before the question, so the question shows exactly what will be
    // written. For example, sex M, Von 12, Bis 14 and name M12-14 give a question that reads M12 -
    // M14.
    const QString sex = cbGeschlecht->currentText();
    const int from = AgeOf(edAlterVon->text());
    const int to = AgeOf(edAlterBis->text());
    const QString name = edWettkampfklasse->text();
    // The quotation mark before the class name stays open: the question has always read so.
    if (!confirmed(QStringLiteral("Möchten Sie alle Teilnehmern der Altersgruppen \"") + sex
                   + QString::number(from) + QStringLiteral(" - ") + sex + QString::number(to)
                   + QStringLiteral("\"\r\nder Wettkampfklasse \"") + name
                   + QStringLiteral(" zuordnen?")))
        return;
    // The lambda captures the four locals by reference; runStatement calls it before this method
    // returns.
    runStatement([&] { dataassign::AssignOwnClass(*dmData->Qy, sex, from, to, name); });
}
