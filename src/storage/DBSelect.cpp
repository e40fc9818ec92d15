/*
 * Lists each competition folder of the data folder in a tree, lets the user pick one, and offers
 * creating a new one; the chosen folder's name ends up in FaDBName. FaDir must be set before
 * execute(), which fills the tree from it and blocks until the dialog closes. Selecting a node
 * sets FaDBName and enables OK, Auswählen and Löschen; an empty selection clears them again.
 * slDirs keeps every sub-folder name, reserved ones included, and a new name is compared against
 * it.
 */
#include "storage/DBSelect.h"

#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "platform/os/DateTime.h"
#include "platform/ui/UiServices.h"
#include "storage/DBNew.h"
#include "storage/Data.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

TfrmDBSelect::TfrmDBSelect(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDBSelect"));
    setWindowTitle(QStringLiteral("Wettkampfdatenbank auswählen"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    tvFormu = new QTreeWidget(this);
    tvFormu->setObjectName(QStringLiteral("tvFormu"));
    tvFormu->setHeaderHidden(true);
    tvFormu->setRootIsDecorated(false);
    tvFormu->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvFormu->setMouseTracking(true); // hot tracking
    tvFormu->setIconSize(QSize(24, 24));
    tvFormu->setContextMenuPolicy(Qt::CustomContextMenu);
    body->addWidget(tvFormu, 1);

    auto *side = new QVBoxLayout;
    btnNeu = new QPushButton(QStringLiteral("Neuer Wettkampf"), this);
    btnNeu->setObjectName(QStringLiteral("btnNeu"));
    btnNeu->setToolTip(QStringLiteral("Neuen Wettkampf anlegen.\n\n"
                                      "(für jede Sportveranstaltung wird eine neue "
                                      "Wettkampfdatenbank angelegt)"));
    btnNeu->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    side->addWidget(btnNeu);
    side->addStretch(1);
    btnDatenordner = new QPushButton(QStringLiteral("Datenordner"), this);
    btnDatenordner->setObjectName(QStringLiteral("btnDatenordner"));
    btnDatenordner->setFlat(true);
    btnDatenordner->setToolTip(QStringLiteral("Datenordner anzeigen"));
    side->addWidget(btnDatenordner);
    body->addLayout(side);
    layout->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setToolTip(QStringLiteral("Wettkampf auswählen"));
    btnOK->setDefault(true);
    btnAbbrechen = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbbrechen);
    layout->addLayout(buttons);

    pmnuTree = new QMenu(this);
    pmnuTree->setObjectName(QStringLiteral("pmnuTree"));
    // actNeu is never disabled; only the two actions that need a chosen node are switched by
    // nodeSelected and execute.
    actNeu = pmnuTree->addAction(QStringLiteral("neue Datenbank anlegen..."));
    actNeu->setObjectName(QStringLiteral("actNeu"));
    actAuswaehlen = pmnuTree->addAction(QStringLiteral("Datenbank auswählen"));
    actAuswaehlen->setObjectName(QStringLiteral("actAuswaehlen"));
    actLoeschen = pmnuTree->addAction(QStringLiteral("Datenbank löschen..."));
    actLoeschen->setObjectName(QStringLiteral("actLoeschen"));

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnNeu, &QPushButton::clicked, this, &TfrmDBSelect::NewDatabase);
    connect(actNeu, &QAction::triggered, this, &TfrmDBSelect::NewDatabase);
    connect(actAuswaehlen, &QAction::triggered, this, &TfrmDBSelect::ChooseDatabase);
    connect(actLoeschen, &QAction::triggered, this, &TfrmDBSelect::DeleteDatabase);
    connect(btnDatenordner, &QPushButton::clicked, this, &TfrmDBSelect::ShowDataFolder);
    // Focusing the tree makes its first node current without selecting it; only a selected
    // node is a choice.
    connect(tvFormu, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> sel = tvFormu->selectedItems();
        nodeSelected(sel.isEmpty() ? nullptr : sel.first());
    });
    // The press of a double-click selects the node first, so ChooseDatabase finds OK enabled and
    // accepts. Going through ChooseDatabase rather than accept keeps a double-click that left
    // nothing selected from closing the dialog.
    connect(tvFormu, &QTreeWidget::itemDoubleClicked, this, &TfrmDBSelect::ChooseDatabase);
    // The requested position is relative to the viewport, so it is mapped from there to screen
    // coordinates for the popup.
    connect(tvFormu, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmnuTree->popup(tvFormu->viewport()->mapToGlobal(pos)); });
    resize(460, 360);
}

// Compares the name in upper case, so "Backup" and "backup" are both reserved. Only a whole-name
// match counts, so "Backup 2" is not reserved.
bool TfrmDBSelect::isReservedName(const QString &name)
{
    static const QStringList reserved = {
        QStringLiteral("BACKUP"),           QStringLiteral("_BACKUP"),
        QStringLiteral("PROGRAMMDATEN"),    QStringLiteral("GEMEINSAME DATEN"),
        QStringLiteral("ALLGEMEINE DATEN"), QStringLiteral("INTERN"),
        QStringLiteral("FORMULARE")};
    return reserved.contains(name.toUpper());
}

QTreeWidgetItem *TfrmDBSelect::addNode(const QString &name)
{
    auto *item = new QTreeWidgetItem(tvFormu, QStringList{name});
    item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    return item;
}

// Rebuilds slDirs and the tree from scratch on every call. slDirs is sorted case-insensitively and
// keeps the reserved names too, while only non-reserved names become nodes, so the tree shows the
// same order without the program's own folders.
void TfrmDBSelect::FillTree()
{
    slDirs.clear();
    tvFormu->clear();
    const QStringList entries =
        // A link is no competition of this data folder: opening refuses it, so it is not offered.
        QDir(FaDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    slDirs = entries;
    std::sort(slDirs.begin(), slDirs.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &name : std::as_const(slDirs))
        if (!isReservedName(name))
            addNode(name);
}

void TfrmDBSelect::nodeSelected(QTreeWidgetItem *item)
{
    // A null item (empty selection) clears FaDBName, which disables the three choices again.
    FaDBName = item ? item->text(0) : QString();
    const bool any = !FaDBName.isEmpty();
    btnOK->setEnabled(any);
    actAuswaehlen->setEnabled(any);
    actLoeschen->setEnabled(any);
}

// Accepts only while OK is enabled, i.e. while a node is selected; the double-click and the menu
// action both end here.
void TfrmDBSelect::ChooseDatabase()
{
    if (btnOK->isEnabled())
        accept();
}

bool TfrmDBSelect::execute()
{
    // Every control that depends on a choice starts disabled and FaDBName starts empty, so showing
    // the dialog again does not carry the last choice over.
    btnOK->setEnabled(false);
    actAuswaehlen->setEnabled(false);
    actLoeschen->setEnabled(false);
    FaDBName.clear();
    FillTree();
    // An empty data folder gets the sample competition created in it, and the tree is read again.
    // If creating the sample fails, the tree stays empty.
    if (tvFormu->topLevelItemCount() == 0) {
        dmData->DBCreateMusterdaten();
        FillTree();
    }
    tvFormu->expandAll();
    if (tvFormu->topLevelItemCount() > 0)
        tvFormu->scrollToItem(tvFormu->topLevelItem(0), QAbstractItemView::PositionAtTop);
    tvFormu->setFocus();
    // The button is shown only while the tree is still empty; it tells the user the path of the
    // data folder.
    btnDatenordner->setVisible(tvFormu->topLevelItemCount() == 0);

    const int result = exec();
    if (result == QDialog::Accepted)
        return true;
    // On cancel a node chosen in the tree is discarded, so FaDBName is non-empty only after OK.
    FaDBName.clear();
    return false;
}

void TfrmDBSelect::NewDatabase()
{
    if (!Prog->CheckPWAdmin())
        return;

    QString name;
    int year = 0;
    TDateTime date = 0;
    bool confirmed = false;
    {
        auto dlg = std::make_unique<TfrmDBNew>(this);
        const QDate today = os::currentDateTime().date();
        dlg->edName->setText(QStringLiteral("Sportfest ") + QString::number(today.year()));
        // The year is set before the date because changing the year clears the date field; the
        // reverse order would leave the date empty. findText gives -1 when the current year is not
        // listed, which leaves no year chosen.
        dlg->cbJahr->setCurrentIndex(dlg->cbJahr->findText(QString::number(today.year())));
        dlg->eWettkampfdatum->setText(today.toString(QStringLiteral("dd.MM.yyyy")));
        confirmed = dlg->execute();
        if (confirmed) {
            name = dlg->edName->text();
            // Without a chosen year the current year is used: an untouched box at index -1 gives
            // today's year.
            year = dlg->cbJahr->currentIndex() >= 0 ? dlg->cbJahr->currentText().toInt()
                                                    : today.year();
            date = TextToDate(dlg->eWettkampfdatum->text());
        }
    }
    // An empty name or a cancelled dialog returns here, before DBNew could close the open
    // competition.
    if (!confirmed || name.isEmpty())
        return;

    // Compares without regard to case against every listed folder, reserved ones included, so
    // "sportfest" clashes with an existing "Sportfest".
    const bool exists = std::any_of(slDirs.cbegin(), slDirs.cend(), [&](const QString &d) {
        return d.compare(name, Qt::CaseInsensitive) == 0;
    });
    // A refused name is said here, before DBNew closes the open competition: a reserved folder
    // would be created and then never listed, and a character no folder name can hold would
    // only end in DBNew's message about missing write permission.
    const QString another = QStringLiteral("Bitte wählen Sie eine andere Bezeichnung.");
    if (exists) {
        ui::Ui().message(QStringLiteral("Datenbank \"") + name
                         + QStringLiteral("\" existiert bereits.") + QLatin1Char('\n')
                         + QStringLiteral("Klicken Sie auf OK um sie zu öffnen"));
    } else if (isReservedName(name)) {
        ui::Ui().message(QStringLiteral("Die Bezeichnung \"") + name
                         + QStringLiteral("\" ist für einen Ordner des Programms reserviert.")
                         + QLatin1Char('\n') + another);
    } else if (!IsValidFolderName(name)) {
        ui::Ui().message(
            QStringLiteral("Die Bezeichnung \"") + name
            + QStringLiteral("\" enthält Zeichen, die ein Ordnername nicht enthalten kann")
            + QStringLiteral(" (\\ / : * ? \" < > |).") + QLatin1Char('\n') + another);
    } else if (dmData->DBNew(name, year, date)) {
        // The new name is appended unsorted and its node is added at the end of the tree; the next
        // FillTree call restores the order.
        slDirs.append(name);
        QTreeWidgetItem *item = addNode(name);
        tvFormu->setCurrentItem(item);
    } else {
        // DBNew has already shown its own error 100 message; here only the choice is dropped.
        FaDBName.clear();
    }
    tvFormu->expandAll();
    tvFormu->setFocus();
}

// The path in the message is plain concatenation of FaDir and FaDBName, so it reads right only
// when FaDir ends in a separator.
void TfrmDBSelect::DeleteDatabase()
{
    // Deleting a competition is left to the file manager on purpose: one wrong click here
    // must never cost a whole event's data.
    ui::Ui().message(QStringLiteral("Datenbank löschen:") + QLatin1Char('\n')
                     + QStringLiteral("Löschen Sie im Dateimanager den entsprechenden Datenordner.")
                     + QStringLiteral("\n\n") + FaDir + FaDBName);
}

void TfrmDBSelect::ShowDataFolder()
{
    ui::showTask(
        Prog->PName, QStringLiteral("Aktueller Datenordner"),
        QStringLiteral("<B>") + Prog->DataDir() + QStringLiteral("</B><BR><BR>")
            + QStringLiteral(
                "In diesem Ordner werden die Datenbankdateien auf der Festplatte gespeichert.<BR><BR>")
            + QStringLiteral(
                "Über  <i>Datei>Datensicherung>Speichern</i>  können Sie bei Bedarf einen anderen Datenordner festlegen."),
        ui::Icon::Information);
}
