/*
 * Assigns disciplines to all participants automatically, either per competition class through a
 * second window or for one badge event size. The three badge buttons call AssignBadgeDisciplines
 * with 3, 4 or 7. It turns that value into the passes handed to
 * dataassign::AssignBadgeDisciplines: {3}, {4, 5} or {7, 10}. Before the walk, the read-only check
 * and a confirmation must pass and the filter is cleared. During the walk a wait box follows the
 * names it reports. Afterwards the user sees the refused row, an error or a success message, never
 * more than one of these.
 */
#include "ui/fDisziplinenZuordnung.h"

#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "platform/widgets/TitleLabel.h"
#include "storage/Data.h"
#include "storage/DataAssign.h"
#include "storage/DataRowRules.h"
#include "ui/fZuordnungDisziplinen.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

TfrmDisziplinenZuordnung *frmDisziplinenZuordnung = nullptr;

namespace {

// A caption followed by a run of dots up to the button of its row: the label is as wide as its
// column allows and cuts the dots there.
QLabel *dottedCaption(const QString &caption, QWidget *parent)
{
    // Two hundred dots are more than a row shows. The Ignored horizontal policy lets the layout
    // cut the label at its column width instead of widening the dialog to fit them.
    auto *l = new QLabel(caption + QString(200, QLatin1Char('.')), parent);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The minimum keeps the whole caption plus six dots visible, so narrowing the window never
    // cuts into the words.
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(caption + QStringLiteral("......")));
    return l;
}

// One heading shared by the error message and the refusal report.
const QString NotAll = QStringLiteral("Die Disziplinen wurden nicht allen Teilnehmern zugeordnet");

} // namespace

TfrmDisziplinenZuordnung::TfrmDisziplinenZuordnung(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDisziplinenZuordnung"));
    setWindowTitle(ProgramName());
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(widgets::titleLabel(QStringLiteral("Disziplinen zuordnen"), this));
    auto *explanation = new QLabel(
        QStringLiteral("Hier können Sie allen Teilnehmern automatisch Disziplinen zuordnen."),
        this);
    explanation->setObjectName(QStringLiteral("lbErklaerung"));
    layout->addWidget(explanation);
    layout->addSpacing(12);

    auto *rows = new QGridLayout;
    // Column 0 takes all spare width, so the captions stretch while the buttons keep their natural
    // size.
    rows->setColumnStretch(0, 1);
    rows->setHorizontalSpacing(8);
    rows->setVerticalSpacing(10);
    const auto row = [this, rows](const QString &caption, const QString &name) {
        const int r = rows->rowCount();
        QLabel *label = dottedCaption(caption, this);
        // mid(3) drops the three-letter prefix: btnWettkampfklassen gives lbWettkampfklassen.
        label->setObjectName(QStringLiteral("lb") + name.mid(3));
        auto *button = new QPushButton(QStringLiteral("Zuordnen"), this);
        button->setObjectName(name);
        // With autoDefault off, a focused Zuordnen button does not become the default, so Enter
        // goes to Schließen, the default button set below.
        button->setAutoDefault(false);
        label->setBuddy(button);
        rows->addWidget(label, r, 0);
        rows->addWidget(button, r, 1);
        return button;
    };
    btnWettkampfklassen = row(QStringLiteral("Disziplinen individuell nach Wettkampfklassen"),
                              QStringLiteral("btnWettkampfklassen"));
    btn3Kampf = row(QStringLiteral("Disziplinen für 3-Kampf "), QStringLiteral("btn3Kampf"));
    btn45Kampf = row(QStringLiteral("Disziplinen für 4/5-Kampf "), QStringLiteral("btn45Kampf"));
    btn710Kampf = row(QStringLiteral("Disziplinen für 7/10-Kampf "), QStringLiteral("btn710Kampf"));
    layout->addLayout(rows);
    layout->addSpacing(12);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnSchliessen = new QPushButton(QStringLiteral("Schließen"), this);
    btnSchliessen->setObjectName(QStringLiteral("btnSchliessen"));
    btnSchliessen->setDefault(true);
    buttons->addWidget(btnSchliessen);
    layout->addLayout(buttons);
    setMinimumWidth(460);

    connect(btnWettkampfklassen, &QPushButton::clicked, this,
            &TfrmDisziplinenZuordnung::ZuordnungWettkampfklassen);
    // The numbers are keys read by AssignBadgeDisciplines: 4 stands for 4/5-Kampf and 7 for
    // 7/10-Kampf.
    connect(btn3Kampf, &QPushButton::clicked, this, [this] { AssignBadgeDisciplines(3); });
    connect(btn45Kampf, &QPushButton::clicked, this, [this] { AssignBadgeDisciplines(4); });
    connect(btn710Kampf, &QPushButton::clicked, this, [this] { AssignBadgeDisciplines(7); });
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
}

bool TfrmDisziplinenZuordnung::execute()
{
    return exec() == QDialog::Accepted;
}

void TfrmDisziplinenZuordnung::ZuordnungWettkampfklassen()
{
    // Riegen and Vereine are set before the class window opens. tbDaten is refreshed afterwards
    // only if the table is active.
    dmData->SetRiegen();
    dmData->SetVereine();
    widgets::runModal(frmZuordnungDisziplinen, this);
    if (dmData->tbDaten->Active())
        dmData->tbDaten->Refresh();
}

void TfrmDisziplinenZuordnung::AssignBadgeDisciplines(int aWK)
{
    // A write-protected competition would refuse the first row only after the question.
    if (Prog->CheckReadOnly(true))
        return;
    ui::TaskDialogSpec ask;
    ask.title = Prog->PName;
    ask.icon = ui::Icon::Question;
    // With no common buttons the dialog offers only the two custom ones. Only ResultCustom1 goes
    // on; any other result returns with nothing changed.
    ask.commonButtons = 0;
    ask.customButtons = {QStringLiteral("Ausführen"), QStringLiteral("Abbrechen")};
    QList<int> passes;
    if (aWK == 3) {
        passes = {3};
        ask.instruction = QStringLiteral("Disziplinen zuordnen:   3-Kampf ");
        ask.content = QStringLiteral(
            "Möchten Sie allen Teilnehmern die ihrer Altersklasse entsprechenden "
            "3-Kampf-Disziplinen zuordnen?<br><br>Bei Wahlmöglichkeiten (z.B. Weit/Hoch) werden "
            "auf den Wettkampfkarten beide Disziplinen eingetragen.");
    } else {
        // Every value other than 3 lands here: 4 gives passes {4, 5}, and any other value gives
        // {7, 10}.
        const QString kampf = aWK == 4 ? QStringLiteral("4/5") : QStringLiteral("7/10");
        passes = aWK == 4 ? QList<int>{4, 5} : QList<int>{7, 10};
        ask.instruction = QStringLiteral("Disziplinen zuordnen:  %1-Kampf ").arg(kampf);
        ask.content =
            QStringLiteral("Möchten Sie allen Teilnehmern die ihrer Altersklasse entsprechenden "
                           "%1-Kampf-Disziplinen zuordnen?<br><br>(Die Zuordnung erfolgt nur bei "
                           "Teilnehmern, für deren Altersklasse der entsprechende Wettbewerb "
                           "vorgesehen ist.)")
                .arg(kampf);
    }
    if (ui::Ui().taskDialog(ask) != ui::ResultCustom1)
        return;

    // Every participant gets the disciplines, also those the main window's filter hides.
    dmData->SetDBFilter(QString());
    dataassign::WalkOutcome outcome;
    // The wait box lives in an optional so reset can close it before any message box, on both the
    // failure and the success path.
    std::optional<WaitBox> wait(std::in_place, QString());
    // Passed to the walk as its progress callback; each name it reports is shown in the wait box.
    const auto shown = [&wait](const QString &name) { wait->follow(name); };
    try {
        outcome = dataassign::AssignBadgeDisciplines(*dmData->tbDaten, *dmData->Qy, passes, shown);
    } catch (...) {
        wait.reset();
        ui::showCurrentError(NotAll);
        return;
    }
    wait.reset();
    // A refused row ends the walk at that participant, and the rows before it keep their new
    // disciplines, so the success message is skipped.
    if (!outcome.refused.isEmpty()) {
        rowrules::showRefusals(
            NotAll,
            QStringLiteral("Der folgende Teilnehmer kann nicht gespeichert werden; die Zuordnung "
                           "wurde bei ihm beendet. Die Teilnehmer davor haben ihre neuen "
                           "Disziplinen, alle übrigen behalten ihre bisherigen. Bitte korrigieren "
                           "Sie diesen Teilnehmer und starten Sie die Zuordnung erneut."),
            outcome.refused);
        return;
    }
    ui::showTask(
        Prog->PName, QStringLiteral("Disziplinen zugeordnet"),
        QStringLiteral("Die Disziplinen wurden den Teilnehmern zugeordnet. Sie können "
                       "jetzt Meldeliste, Wettkampfkarten oder Wettkamfplisten drucken und "
                       "nach dem Wettkampf die Leistungen eingeben."),
        ui::Icon::Information);
}
