/*
 * Assigns one set of disciplines to all participants of a chosen competition class, or of every
 * class when "<alle>" is chosen. execute fills the class combo, preselecting the class of the main
 * table's current record, and rebuilds the check list from the catalogue's codes, sized to three
 * columns. Every class change unchecks all codes and shows the class's participant count.
 * Ausfuehren asks for confirmation and collects every code with its checked state. It passes them,
 * with the class or with no class for "<alle>", to AssignClassDisciplines on the window's own
 * query, then refreshes the participant table after success and failure alike.
 */
#include "ui/fZuordnungDisziplinen.h"

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/TitleLabel.h"
#include "storage/Data.h"
#include "storage/DataAssign.h"
#include "ui/AssignmentButtons.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TfrmZuordnungDisziplinen *frmZuordnungDisziplinen = nullptr;

namespace {

// First combo entry; Ausfuehren turns it into no class at all.
const QString Alle = QStringLiteral("<alle>");
// The catalogue's codes stand in three columns.
constexpr int CheckListColumns = 3;

} // namespace

TfrmZuordnungDisziplinen::TfrmZuordnungDisziplinen(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmZuordnungDisziplinen"));
    setWindowTitle(QStringLiteral(" VLK Pistomatikum"));
    setModal(true);
    // The window's own query, owned by the window; without dmData it gets no database.
    m_query = new db::Query(dmData ? &dmData->DataBase : nullptr, this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(widgets::titleLabel(QStringLiteral("Zuordnung Disziplinen"), this));
    auto *explanation = new QLabel(
        QStringLiteral("Hier können Sie vor dem Wettkampf allen Teilnehmern einer Wettkampfklasse "
                       "einheitliche Disziplinen zuordnen.\n"
                       "Kreuzen Sie die gewünschten Disziplinen an und klicken Sie auf "
                       "\"Ausführen\"."),
        this);
    explanation->setObjectName(QStringLiteral("lbErklaerung"));
    layout->addWidget(explanation);
    layout->addSpacing(8);

    auto *klasse = new QHBoxLayout;
    cbWettkampfklasse = new QComboBox(this);
    cbWettkampfklasse->setObjectName(QStringLiteral("cbWettkampfklasse"));
    cbWettkampfklasse->setEditable(false);
    cbWettkampfklasse->setMinimumWidth(220);
    auto *klasseLabel = new QLabel(QStringLiteral("Wettkampfklasse"), this);
    klasseLabel->setBuddy(cbWettkampfklasse);
    lbTeilnehmerzahl = new QLabel(this);
    lbTeilnehmerzahl->setObjectName(QStringLiteral("lbTeilnehmerzahl"));
    klasse->addWidget(klasseLabel);
    klasse->addWidget(cbWettkampfklasse);
    klasse->addSpacing(12);
    klasse->addWidget(lbTeilnehmerzahl, 1);
    layout->addLayout(klasse);

    // The codes run down the first column, then the second and the third.
    clbDisziplinen = new QListWidget(this);
    clbDisziplinen->setObjectName(QStringLiteral("clbDisziplinen"));
    clbDisziplinen->setFlow(QListView::TopToBottom);
    clbDisziplinen->setWrapping(true);
    clbDisziplinen->setResizeMode(QListView::Adjust);
    clbDisziplinen->setUniformItemSizes(true);
    clbDisziplinen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(clbDisziplinen, 1);

    lbBezeichnung = new QLabel(this);
    lbBezeichnung->setObjectName(QStringLiteral("lbBezeichnung"));
    lbBezeichnung->setMinimumHeight(lbBezeichnung->fontMetrics().height());
    layout->addWidget(lbBezeichnung);
    layout->addSpacing(8);

    const AssignmentButtons buttons = addAssignmentButtons(
        this, layout,
        QStringLiteral(
            "allen Teilnehmern der ausgewählten Wettkampfklasse die angekreuzten Disziplinen zuordnen."));
    btnAusfuehren = buttons.ausfuehren;
    btnSchliessen = buttons.schliessen;

    connect(btnAusfuehren, &QPushButton::clicked, this, &TfrmZuordnungDisziplinen::Ausfuehren);
    connect(cbWettkampfklasse, &QComboBox::currentIndexChanged, this,
            &TfrmZuordnungDisziplinen::WettkampfklasseChanged);
    // The current code's catalogue name is shown below the list. With no item or no catalogue, the
    // label is emptied.
    connect(clbDisziplinen, &QListWidget::currentItemChanged, this, [this](QListWidgetItem *item) {
        lbBezeichnung->setText(item && DisciplineCatalog
                                   ? DisciplineCatalog->GetBezeichnung(item->text())
                                   : QString());
    });
}

TfrmZuordnungDisziplinen::~TfrmZuordnungDisziplinen() = default;

bool TfrmZuordnungDisziplinen::execute()
{
    // In read-only mode the button is disabled, and Ausfuehren checks the mode again itself.
    btnAusfuehren->setEnabled(!Prog->ReadOnly);

    dmData->SetWettkampfklassen();
    // The class of the participant the main window shows is chosen first.
    QString current;
    db::Table *t = dmData->tbDaten;
    // An empty or inactive table leaves current empty, so the combo then starts on "<alle>".
    if (t->Active() && t->RecordCount() > 0)
        current = t->FieldByName(QStringLiteral("Wettkampfklasse")).AsString();
    {
        // Signals are blocked while the combo is filled, so WettkampfklasseChanged runs only once,
        // below, after the list has been rebuilt.
        const QSignalBlocker quiet(cbWettkampfklasse);
        cbWettkampfklasse->clear();
        cbWettkampfklasse->addItem(Alle);
        cbWettkampfklasse->addItems(*ClassList);
        // The +1 skips "<alle>" at index 0. A class at ClassList index 2 becomes combo index 3; a
        // class not in the list gives -1 and therefore index 0.
        const int at = current.isEmpty() ? -1 : int(ClassList->indexOf(current));
        cbWettkampfklasse->setCurrentIndex(at < 0 ? 0 : at + 1);
    }

    clbDisziplinen->clear();
    for (const QString &code :
         DisciplineCatalog->ListDCodeStr().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        auto *item = new QListWidgetItem(code, clbDisziplinen);
        // Items are checkable but not editable, and every code starts unchecked.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Three columns of equal width, each as tall as the list: the list is sized to hold them.
    const int rows = (clbDisziplinen->count() + CheckListColumns - 1) / CheckListColumns;
    const QSize cell = clbDisziplinen->sizeHintForIndex(clbDisziplinen->model()->index(0, 0))
                           .expandedTo(QSize(140, 0));
    // Every cell gets the first item's size, at least 140 pixels wide, plus margins. Uniform item
    // sizes let that one item stand for all of them.
    clbDisziplinen->setGridSize(QSize(cell.width() + 24, cell.height() + 2));
    const int frame = 2 * clbDisziplinen->frameWidth() + 2 * clbDisziplinen->spacing() + 4;
    // The list's fixed size is exactly three cell widths by rows cell heights plus the frame, so
    // the wrapping flow breaks into three columns and needs no scrolling.
    clbDisziplinen->setFixedSize(CheckListColumns * (cell.width() + 24) + frame,
                                 rows * (cell.height() + 2) + frame);
    WettkampfklasseChanged();
    return exec() == QDialog::Accepted;
}

void TfrmZuordnungDisziplinen::WettkampfklasseChanged()
{
    // Checks never carry over from one class to the next.
    for (int i = 0; i < clbDisziplinen->count(); ++i)
        clbDisziplinen->item(i)->setCheckState(Qt::Unchecked);
    lbTeilnehmerzahl->setText(
        QString::number(dmData->GetTeilnehmerzahlWK(cbWettkampfklasse->currentText()))
        + QStringLiteral(" Teilnehmer"));
    clbDisziplinen->setFocus();
}

void TfrmZuordnungDisziplinen::Ausfuehren()
{
    if (Prog->ReadOnly)
        return;
    const QString klasse = cbWettkampfklasse->currentText();
    ui::Ui().beep();
    // Nothing happens unless the answer is yes.
    if (!ui::Ui().askYesNo(Prog->PName,
                           QStringLiteral("Möchten Sie allen Teilnehmern der Wettkampfklasse \"")
                               + klasse
                               + QStringLiteral("\" die ausgewählten Disziplinen zuordnen?\r\n"
                                                "Bereits eingegebene Leistungen werden gelöscht."
                                                "\r\n\r\n(Klicken Sie auf NEIN, wenn Sie abbrechen "
                                                "möchten)")))
        return;
    QList<std::pair<QString, bool>> codes;
    codes.reserve(clbDisziplinen->count());
    for (int i = 0; i < clbDisziplinen->count(); ++i) {
        const QListWidgetItem *item = clbDisziplinen->item(i);
        // Unchecked codes are passed too, with false, so the assignment receives the state of
        // every code in the list.
        codes.append({item->text(), item->checkState() == Qt::Checked});
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        dataassign::AssignClassDisciplines(
            *m_query, klasse == Alle ? std::nullopt : std::optional<QString>(klasse), codes);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        dmData->tbDaten->Refresh();
        ui::showCurrentError(QStringLiteral("Die Disziplinen wurden nicht eingetragen"));
        return;
    }
    QApplication::restoreOverrideCursor();
    ui::Ui().beep();
    ui::Ui().message(QStringLiteral("Disziplinen wurden in die Datenbank eingetragen"));
    // The refresh lets the main table show the newly assigned disciplines.
    dmData->tbDaten->Refresh();
}
