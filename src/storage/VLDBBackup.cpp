/*
 * Builds and runs the modal data-safety dialog over the competition data folder. Its tabs pack the
 * open competition into a ZIP backup and test it, and restore a ZIP or .bkp backup. They also
 * repair, optimise, rescue or delete a competition folder, change the database password, and
 * choose the data and backup folders. TdmData::DBBackup closes the database, runs the dialog
 * through execute(), and reopens the database whatever happens. execute() fills the controls
 * through load() and writes back through store() only on acceptance. m_inTabChange keeps tab
 * changes made by the code from running tabChanged; m_running and mCancel tie the long jobs to
 * setRunning, reject and the progress callbacks.
 */
#include "storage/VLDBBackup.h"

#include "frame/Progini.h"
#include "frame/RestoreConfirmation.h"
#include "frame/VLProg.h"
#include "frame/VLUtils.h"
#include "frame/VLZipBackup.h"
#include "platform/db/Error.h"
#include "platform/db/SchemaTrial.h"
#include "platform/os/DateTime.h"
#include "platform/os/SafeWrite.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "platform/widgets/PasswordDialogs.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>

// The instance while the dialog is shown; TdmData::DBBackup hands this pointer to
// widgets::runModal.
TfrmVLDBBackup *frmVLDBBackup = nullptr;

namespace {

// Range 0 to 100 and hidden; setRunning shows a job's two bars and resets them to 0.
QProgressBar *progressBar(QWidget *parent, const char *name)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setRange(0, 100);
    bar->setVisible(false);
    return bar;
}

QPushButton *pushButton(const QString &text, QWidget *parent, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel *label(const QString &text, QWidget *parent, const char *name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The button that starts a tab's ZIP job at the top (with a neighbour where given), the job's
// two progress bars at the bottom.
void addJob(QVBoxLayout *lay, QPushButton *button, QWidget *beside, QProgressBar *fileBar,
            QProgressBar *overallBar)
{
    // The button keeps at least 160 pixels; the stretch between the button row and the bars takes
    // the free height.
    button->setMinimumWidth(160);
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    if (beside)
        row->addWidget(beside);
    row->addStretch(1);
    lay->addLayout(row);
    lay->addStretch(1);
    lay->addWidget(fileBar);
    lay->addWidget(overallBar);
}

// A label that reacts to a click like a link.
void makeClickable(QLabel *l, QObject *filter)
{
    // Mouse events of the label reach filter's eventFilter first; with the dialog as filter,
    // TfrmVLDBBackup::eventFilter acts on a button release.
    l->setCursor(Qt::PointingHandCursor);
    l->installEventFilter(filter);
}

QString html(const QString &text)
{
    // Escapes <, >, & and double quotes, so a name or path cannot break the rich text of a task
    // dialog.
    return text.toHtmlEscaped();
}

// The end of the rescue's account of lost settings rows: what the user knows by name among them,
// as the options window names it, after ": " when that is all of them, else after ", darunter ".
QString lostSettingsByName(const TdmData::RescuedRows &r)
{
    struct Named {
        const char *kategorie;
        const char *name;
        const char *words;
    };
    // Two pairs of rows share their words, Wettkampftag1 and Wettkampftag2, and Punkteberechnung1
    // and Punkteberechnung2: both rows of a pair are counted, but their words are named once.
    static const Named named[] = {
        {"WETTKAMPF", "Bezeichnung", "die Bezeichnung der Veranstaltung"},
        {"WETTKAMPF", "Wettkampftag1", "das Veranstaltungsdatum"},
        {"WETTKAMPF", "Wettkampftag2", "das Veranstaltungsdatum"},
        {"WETTKAMPF", "Punkteberechnung1", "die Punkteberechnung Mehrkampf"},
        {"WETTKAMPF", "Punkteberechnung2", "die Punkteberechnung Mehrkampf"},
        {"DATEI", "PWAdmin", "das Administratorkennwort"},
    };
    QStringList words;
    qint64 rows = 0;
    for (const Named &n : named) {
        // Each lost row that matches an entry, compared without regard to case, adds to rows;
        // words keeps a phrase the first time it is met, in the table's order.
        for (const auto &[kategorie, name] : r.lostSettings) {
            if (kategorie.compare(QLatin1String(n.kategorie), Qt::CaseInsensitive) != 0
                || name.compare(QLatin1String(n.name), Qt::CaseInsensitive) != 0)
                continue;
            ++rows;
            if (!words.contains(QLatin1String(n.words)))
                words << QString::fromUtf8(n.words);
        }
    }
    if (words.isEmpty())
        return QString();
    const QString last = words.takeLast();
    // Two or more phrases join as "A, B und C"; a single one stands alone.
    const QString list =
        words.isEmpty() ? last : words.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
    // Take settingsLost 3 and the lost rows Bezeichnung, Wettkampftag1 and PWAdmin: rows is 3, so
    // the end reads ": die Bezeichnung der Veranstaltung, das Veranstaltungsdatum und das
    // Administratorkennwort". With settingsLost 5, the same rows give ", darunter " before the
    // list.
    return (rows == r.settingsLost ? QStringLiteral(": ") : QStringLiteral(", darunter ")) + list;
}

// Folder names of the data folder that hold no competition.
bool isOtherFolder(const QString &name)
{
    // Hidden and underscore folders, such as the "_Backup" the restore dialog falls back to, and
    // Backup, PDF and Formulare in any letter case, stay out of the repair list.
    return name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('_'))
           || name.compare(QLatin1String("Backup"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("PDF"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("Formulare"), Qt::CaseInsensitive) == 0;
}

} // namespace

TfrmVLDBBackup::TfrmVLDBBackup(QWidget *parent) : QDialog(parent)
{
    // Builds the widgets only; what they show is set by load() when execute() runs, and the
    // signals are wired last by connectControls.
    setObjectName(QStringLiteral("frmVLDBBackup"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    pcBackup = new QTabWidget(this);
    pcBackup->setObjectName(QStringLiteral("pcBackup"));
    outer->addWidget(pcBackup, 1);
    addBackupTab();
    addRestoreTab();
    addRepairTab();
    addPasswordTab();
    addFoldersTab();
    outer->addLayout(bottomRow());
    connectControls();
    resize(640, 420);
}

void TfrmVLDBBackup::addBackupTab()
{
    tsSichern = new QWidget(pcBackup);
    tsSichern->setObjectName(QStringLiteral("tsSichern"));
    auto *lay = new QVBoxLayout(tsSichern);
    lbDatenbank = label(QString(), tsSichern, "lbDatenbank");
    // Plain text: a database name is shown as it is, never read as markup; the other path labels
    // are set the same way.
    lbDatenbank->setTextFormat(Qt::PlainText);
    QFont f = lbDatenbank->font();
    f.setBold(true);
    lbDatenbank->setFont(f);
    // A click on the name shows the full path of the database folder; see eventFilter.
    makeClickable(lbDatenbank, this);
    lay->addWidget(lbDatenbank);
    lbDatenbankPfad = label(QString(), tsSichern, "lbDatenbankPfad");
    lbDatenbankPfad->setTextFormat(Qt::PlainText);
    lbDatenbankPfad->setStyleSheet(QStringLiteral("color: #1f4e99; text-decoration: underline;"));
    // Drawn like a link; a click opens the data folder.
    makeClickable(lbDatenbankPfad, this);
    lay->addWidget(lbDatenbankPfad);
    lay->addSpacing(12);
    btnSichern = pushButton(QStringLiteral("Sichern"), tsSichern, "btnSichern");
    btnSichern->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    btnSicherungsordnerSichern =
        pushButton(QStringLiteral("..."), tsSichern, "btnSicherungsordnerSichern");
    // Kept hidden; load() still enables it only outside the portable version, and its click picks
    // the backup folder.
    btnSicherungsordnerSichern->setVisible(false);
    pbDateiSichern = progressBar(tsSichern, "pbDateiSichern");
    pbGesamtSichern = progressBar(tsSichern, "pbGesamtSichern");
    addJob(lay, btnSichern, btnSicherungsordnerSichern, pbDateiSichern, pbGesamtSichern);
    pcBackup->addTab(tsSichern, QStringLiteral("Sichern"));
}

void TfrmVLDBBackup::addRestoreTab()
{
    tsWiederherstellen = new QWidget(pcBackup);
    tsWiederherstellen->setObjectName(QStringLiteral("tsWiederherstellen"));
    auto *lay = new QVBoxLayout(tsWiederherstellen);
    btnWiederherstellen =
        pushButton(QStringLiteral("Wiederherstellen"), tsWiederherstellen, "btnWiederherstellen");
    btnWiederherstellen->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    pbDateiWiederherstellen = progressBar(tsWiederherstellen, "pbDateiWiederherstellen");
    pbGesamtWiederherstellen = progressBar(tsWiederherstellen, "pbGesamtWiederherstellen");
    addJob(lay, btnWiederherstellen, nullptr, pbDateiWiederherstellen, pbGesamtWiederherstellen);
    pcBackup->addTab(tsWiederherstellen, QStringLiteral("Wiederherstellen"));
}

void TfrmVLDBBackup::addRepairTab()
{
    tsReparieren = new QWidget(pcBackup);
    tsReparieren->setObjectName(QStringLiteral("tsReparieren"));
    auto *lay = new QHBoxLayout(tsReparieren);
    tvRepair = new QTreeWidget(tsReparieren);
    tvRepair->setObjectName(QStringLiteral("tvRepair"));
    // A flat, read-only list of folder names; nodeSelected enables the repair and delete buttons
    // when a row is chosen.
    tvRepair->setHeaderHidden(true);
    tvRepair->setRootIsDecorated(false);
    tvRepair->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(tvRepair, 1);
    auto *side = new QVBoxLayout;
    btnReparieren = pushButton(QStringLiteral("Reparieren"), tsReparieren, "btnReparieren");
    btnLoeschen = pushButton(QStringLiteral("Löschen"), tsReparieren, "btnLoeschen");
    side->addWidget(btnReparieren);
    side->addWidget(btnLoeschen);
    side->addStretch(1);
    lay->addLayout(side);
    pcBackup->addTab(tsReparieren, QStringLiteral("Reparieren"));
}

void TfrmVLDBBackup::addPasswordTab()
{
    tsKennwort = new QWidget(pcBackup);
    tsKennwort->setObjectName(QStringLiteral("tsKennwort"));
    auto *lay = new QVBoxLayout(tsKennwort);
    lbKennwortDatenbank = label(QString(), tsKennwort, "lbKennwortDatenbank");
    lbKennwortDatenbank->setTextFormat(Qt::PlainText);
    QFont f = lbKennwortDatenbank->font();
    f.setBold(true);
    lbKennwortDatenbank->setFont(f);
    lay->addWidget(lbKennwortDatenbank);
    auto *row = new QHBoxLayout;
    btnKennwortAendern = pushButton(QStringLiteral("Ändern"), tsKennwort, "btnKennwortAendern");
    btnKennwortAendern->setMinimumWidth(160);
    row->addWidget(btnKennwortAendern);
    row->addStretch(1);
    lay->addLayout(row);
    auto *hint = label(
        QStringLiteral("Bitte das Kennwort ungedingt merken oder an sicherem Ort notieren. Es gibt "
                       "keine Möglichkeit, ein vergessenes Datenbankkennwort zu entfernen."),
        tsKennwort, "lbKennwortHinweis");
    hint->setWordWrap(true);
    lay->addWidget(hint);
    lay->addStretch(1);
    pcBackup->addTab(tsKennwort, QStringLiteral("Kennwort"));
}

void TfrmVLDBBackup::addFoldersTab()
{
    tsSpeichern = new QWidget(pcBackup);
    tsSpeichern->setObjectName(QStringLiteral("tsSpeichern"));
    auto *lay = new QVBoxLayout(tsSpeichern);
    lay->addWidget(dataFolderBox());
    lay->addLayout(backupFolderRow());
    lay->addLayout(openFolderRow());
    lay->addStretch(1);
    cbAutoBackup = new QCheckBox(
        QStringLiteral("  Beim Programmende Hinweis zur Datensicherung anzeigen"), tsSpeichern);
    cbAutoBackup->setObjectName(QStringLiteral("cbAutoBackup"));
    lay->addWidget(cbAutoBackup);
    pcBackup->addTab(tsSpeichern, QStringLiteral("Speichern"));
}

QGroupBox *TfrmVLDBBackup::dataFolderBox()
{
    auto *box = new QGroupBox(QStringLiteral("Datenordner"), tsSpeichern);
    box->setObjectName(QStringLiteral("gbDatenordner"));
    auto *grid = new QGridLayout(box);
    // The four choices stand for DataDirCode "", "P", "E" and "A"; load() and ApplyDataDirChoice
    // translate between them.
    rbStandard = new QRadioButton(QStringLiteral(" <Standardordner>"), box);
    rbStandard->setObjectName(QStringLiteral("rbStandard"));
    rbProgramm = new QRadioButton(
        QStringLiteral(" <Programmordner>\\Daten  (bei USB-Stick oder Netzwerkinstallation)"), box);
    rbProgramm->setObjectName(QStringLiteral("rbProgramm"));
    rbDokumente = new QRadioButton(QStringLiteral(" <Eigene Dokumente>"), box);
    rbDokumente->setObjectName(QStringLiteral("rbDokumente"));
    rbAnderer = new QRadioButton(QStringLiteral(" anderer Ordner:"), box);
    rbAnderer->setObjectName(QStringLiteral("rbAnderer"));
    grid->addWidget(rbStandard, 0, 0, 1, 3);
    grid->addWidget(rbProgramm, 1, 0, 1, 3);
    grid->addWidget(rbDokumente, 2, 0, 1, 3);
    grid->addWidget(rbAnderer, 3, 0);
    // A framed label, not an edit: the folder is set only through the "..." button and cleared
    // only through the context menu.
    edDatenordner = label(QString(), box, "edDatenordner");
    edDatenordner->setTextFormat(Qt::PlainText);
    edDatenordner->setFrameShape(QFrame::StyledPanel);
    edDatenordner->setMinimumWidth(320);
    // The right-click menu lists the label's actions, here only "Eintrag löschen".
    edDatenordner->setContextMenuPolicy(Qt::ActionsContextMenu);
    actDatenordnerLoeschen = new QAction(QStringLiteral("Eintrag löschen"), edDatenordner);
    actDatenordnerLoeschen->setObjectName(QStringLiteral("actDatenordnerLoeschen"));
    edDatenordner->addAction(actDatenordnerLoeschen);
    grid->addWidget(edDatenordner, 3, 1);
    btnDatenordnerWaehlen = pushButton(QStringLiteral("..."), box, "btnDatenordnerWaehlen");
    btnDatenordnerWaehlen->setToolTip(QStringLiteral("Datenordner auswählen"));
    grid->addWidget(btnDatenordnerWaehlen, 3, 2);
    grid->setColumnStretch(1, 1);
    return box;
}

QHBoxLayout *TfrmVLDBBackup::backupFolderRow()
{
    auto *row = new QHBoxLayout;
    lbSicherungsordner =
        label(QStringLiteral("Sicherungsordner"), tsSpeichern, "lbSicherungsordner");
    makeClickable(lbSicherungsordner, this);
    row->addWidget(lbSicherungsordner);
    edSicherungsordner = label(QString(), tsSpeichern, "edSicherungsordner");
    edSicherungsordner->setTextFormat(Qt::PlainText);
    edSicherungsordner->setFrameShape(QFrame::StyledPanel);
    edSicherungsordner->setContextMenuPolicy(Qt::ActionsContextMenu);
    actSicherungsordnerLoeschen =
        new QAction(QStringLiteral("Eintrag löschen"), edSicherungsordner);
    actSicherungsordnerLoeschen->setObjectName(QStringLiteral("actSicherungsordnerLoeschen"));
    edSicherungsordner->addAction(actSicherungsordnerLoeschen);
    row->addWidget(edSicherungsordner, 1);
    btnSicherungsordnerWaehlen =
        pushButton(QStringLiteral("..."), tsSpeichern, "btnSicherungsordnerWaehlen");
    btnSicherungsordnerWaehlen->setToolTip(QStringLiteral("Standard-Sicherungsordner festlegen"));
    row->addWidget(btnSicherungsordnerWaehlen);
    return row;
}

QHBoxLayout *TfrmVLDBBackup::openFolderRow()
{
    auto *row = new QHBoxLayout;
    btnDatenordnerOeffnen =
        pushButton(QStringLiteral("Datenordner öffnen"), tsSpeichern, "btnDatenordnerOeffnen");
    btnSicherungsordnerOeffnen = pushButton(QStringLiteral("Sicherungsordner öffnen"), tsSpeichern,
                                            "btnSicherungsordnerOeffnen");
    btnHilfe = pushButton(QStringLiteral("Hilfe"), tsSpeichern, "btnHilfe");
    row->addWidget(btnDatenordnerOeffnen);
    row->addWidget(btnSicherungsordnerOeffnen);
    row->addStretch(1);
    row->addWidget(btnHilfe);
    return row;
}

QHBoxLayout *TfrmVLDBBackup::bottomRow()
{
    auto *buttons = new QHBoxLayout;
    btnAbbrechen = pushButton(QStringLiteral("Abbrechen"), this, "btnAbbrechen");
    // Shown only while a job runs (setRunning); a click sets mCancel, which the job's progress
    // callbacks are handed.
    btnAbbrechen->setVisible(false);
    buttons->addWidget(btnAbbrechen);
    buttons->addStretch(1);
    btnSchliessen = pushButton(QStringLiteral("Schließen"), this, "btnSchliessen");
    // Accepts the dialog, which is when execute() stores the folder choice and the reminder
    // setting.
    btnSchliessen->setDefault(true);
    buttons->addWidget(btnSchliessen);
    return buttons;
}

void TfrmVLDBBackup::connectControls()
{
    // Wired once every tab is in place, so that adding the tabs runs no tab change.
    connect(btnSichern, &QPushButton::clicked, this, &TfrmVLDBBackup::btnSichernClick);
    connect(btnSicherungsordnerSichern, &QPushButton::clicked, this,
            &TfrmVLDBBackup::btnSicherungsordnerWaehlenClick);
    connect(btnWiederherstellen, &QPushButton::clicked, this,
            &TfrmVLDBBackup::btnWiederherstellenClick);
    connect(btnReparieren, &QPushButton::clicked, this, &TfrmVLDBBackup::btnReparierenClick);
    connect(btnLoeschen, &QPushButton::clicked, this, &TfrmVLDBBackup::btnLoeschenClick);
    connect(btnKennwortAendern, &QPushButton::clicked, this,
            &TfrmVLDBBackup::btnKennwortAendernClick);
    connect(btnDatenordnerWaehlen, &QPushButton::clicked, this,
            &TfrmVLDBBackup::btnDatenordnerWaehlenClick);
    connect(btnSicherungsordnerWaehlen, &QPushButton::clicked, this,
            &TfrmVLDBBackup::btnSicherungsordnerWaehlenClick);
    connect(btnDatenordnerOeffnen, &QPushButton::clicked, this,
            &TfrmVLDBBackup::btnDatenordnerOeffnenClick);
    connect(btnSicherungsordnerOeffnen, &QPushButton::clicked, this,
            &TfrmVLDBBackup::btnSicherungsordnerOeffnenClick);
    connect(btnHilfe, &QPushButton::clicked, this, &TfrmVLDBBackup::btnHilfeClick);
    // Only raises the flag; the running backup or restore sees it through the pointer given to
    // ZipProgressCallbacks.
    connect(btnAbbrechen, &QPushButton::clicked, this, [this] { mCancel = true; });
    connect(btnSchliessen, &QPushButton::clicked, this, &QDialog::accept);
    connect(actDatenordnerLoeschen, &QAction::triggered, this, [this] {
        // Clearing the other folder falls back to the standard folder, so the radio buttons
        // follow.
        Prog->SetDataDirA(QString());
        rbStandard->setChecked(true);
        RefreshFolderLabels();
    });
    connect(actSicherungsordnerLoeschen, &QAction::triggered, this, [this] {
        Prog->SetBackupDir(QString());
        RefreshFolderLabels();
    });
    connect(pcBackup, &QTabWidget::currentChanged, this, &TfrmVLDBBackup::tabChanged);
    connect(tvRepair, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem *> sel = tvRepair->selectedItems();
        // An empty selection clears the repair name through nodeSelected(nullptr).
        nodeSelected(sel.isEmpty() ? nullptr : sel.first());
    });
}

// ---------------------------------------------------------------------------------------------
// Opening, tabs and labels

bool TfrmVLDBBackup::execute()
{
    // load() fills the controls. store() writes back only on acceptance, though every tab change
    // and a chosen data folder have put the folder choice in force before.
    load();
    if (exec() != QDialog::Accepted)
        return false;
    store();
    return true;
}

void TfrmVLDBBackup::load()
{
    // A cancel left from an earlier run of the dialog must not stop its first job.
    mCancel = false;
    Prog->CheckDataDir(false);

    // Any code other than P, E and A is the standard folder.
    if (Prog->DataDirCode == QLatin1String("P"))
        rbProgramm->setChecked(true);
    else if (Prog->DataDirCode == QLatin1String("E"))
        rbDokumente->setChecked(true);
    else if (Prog->DataDirCode == QLatin1String("A"))
        rbAnderer->setChecked(true);
    else
        rbStandard->setChecked(true);

    const bool portable = Prog->PPortableVersion;
    // The portable version always uses the program folder: its radio button is checked whatever
    // the stored code, and the other choices and folder buttons are disabled.
    if (portable) {
        setWindowTitle(QStringLiteral(" ") + Prog->PName
                       + QStringLiteral("  (P) - Datensicherung"));
        rbStandard->setText(QStringLiteral(" <Standardordner>"));
        rbProgramm->setChecked(true);
    } else {
        setWindowTitle(QStringLiteral(" ") + Prog->PName + QStringLiteral(" - Datensicherung"));
        rbStandard->setText(QStringLiteral(" <Standardordner>   (empfohlen)"));
    }
    for (QWidget *w :
         {static_cast<QWidget *>(rbStandard), static_cast<QWidget *>(rbDokumente),
          static_cast<QWidget *>(rbAnderer), static_cast<QWidget *>(btnDatenordnerWaehlen),
          static_cast<QWidget *>(btnSicherungsordnerWaehlen),
          static_cast<QWidget *>(btnSicherungsordnerSichern), static_cast<QWidget *>(edDatenordner),
          static_cast<QWidget *>(edSicherungsordner)})
        w->setEnabled(!portable);

    // Set while the tree, the labels and the current tab are filled. Tab visibility and the
    // current tab change here, and tabChanged must not apply the folder choice or refill the tree
    // meanwhile.
    m_inTabChange = true;
    FillRepairTree();
    RefreshFolderLabels();
    // Fewer than two characters is taken as no documents folder, and that choice is greyed.
    if (GetMyDocumentsDir().size() < 2)
        rbDokumente->setEnabled(false);
    cbAutoBackup->setChecked(Prog->AutoBackup);
    const bool current = !FDataBaseName.isEmpty();
    // With a database open, the backup tab comes first, else the restore tab. If updateTabs hid
    // it, the first visible tab is taken; with none visible the current tab stays.
    QWidget *first = current ? tsSichern : tsWiederherstellen;
    if (pcBackup->isTabVisible(pcBackup->indexOf(first)))
        pcBackup->setCurrentWidget(first);
    else
        for (int i = 0; i < pcBackup->count(); ++i)
            if (pcBackup->isTabVisible(i)) {
                pcBackup->setCurrentIndex(i);
                break;
            }
    m_inTabChange = false;
}

void TfrmVLDBBackup::store()
{
    ApplyDataDirChoice();
    Prog->AutoBackup = cbAutoBackup->isChecked();
}

void TfrmVLDBBackup::updateTabs()
{
    // Backup needs an open database whose folder exists in the data folder, and no data folder
    // chosen in this session. The password tab also needs write access. Restore needs write access
    // and a data folder; repair only a data folder. The folders tab always shows.
    const bool current = !FDataBaseName.isEmpty();
    const bool dataDir = !Prog->DataDir().isEmpty() && QFileInfo(Prog->DataDir()).isDir();
    // DataDir is joined to the name by plain concatenation, as everywhere in this file.
    const bool dbFolder = dataDir && current && QFileInfo(Prog->DataDir() + FDataBaseName).isDir();
    const bool readOnly = Prog->ReadOnly;
    pcBackup->setTabVisible(pcBackup->indexOf(tsSichern), current && dbFolder && !m_folderChosen);
    pcBackup->setTabVisible(pcBackup->indexOf(tsKennwort),
                            current && !readOnly && dbFolder && !m_folderChosen);
    pcBackup->setTabVisible(pcBackup->indexOf(tsWiederherstellen), !readOnly && dataDir);
    pcBackup->setTabVisible(pcBackup->indexOf(tsReparieren), dataDir);
}

void TfrmVLDBBackup::RefreshFolderLabels()
{
    const auto show = [](QLabel *field, const QString &path) {
        const QString native = QDir::toNativeSeparators(path);
        // The path is cut in the middle to the field's width less 12 pixels, but at least 200. A
        // 500-pixel field leaves 488, a 150-pixel one still 200; the tooltip keeps the whole path.
        const int room = std::max(field->width() - 12, 200);
        field->setText(field->fontMetrics().elidedText(native, Qt::ElideMiddle, room));
        field->setToolTip(native);
    };
    m_dataDirShown = Prog->DataDirA();
    m_backupDirShown = Prog->BackupDir();
    show(edDatenordner, m_dataDirShown);
    show(edSicherungsordner, m_backupDirShown);
    lbDatenbank->setText(QStringLiteral("Datenbank:  ") + FDataBaseName);
    lbDatenbankPfad->setText(QDir::toNativeSeparators(Prog->DataDir() + FDataBaseName));
    lbKennwortDatenbank->setText(FDataBaseName);
    // Hiding the current tab in updateTabs changes tabs; the guard keeps tabChanged out, and a
    // caller's own guard (load, tabChanged) is restored, not cleared.
    const bool wasInChange = m_inTabChange;
    m_inTabChange = true;
    updateTabs();
    m_inTabChange = wasInChange;
}

void TfrmVLDBBackup::tabChanged()
{
    // Guarded against the tab changes that load, RefreshFolderLabels and this method cause.
    if (m_inTabChange)
        return;
    m_inTabChange = true;
    // The radio choice is put in force before the other tab shows, so its folder, tree and tab
    // visibility follow it.
    ApplyDataDirChoice();
    // The repair list is read anew only when that tab is shown.
    if (pcBackup->currentWidget() == tsReparieren)
        FillRepairTree();
    RefreshFolderLabels();
    m_inTabChange = false;
}

void TfrmVLDBBackup::ApplyDataDirChoice()
{
    // Checked in this order; no choice at all means the standard folder with an empty code.
    // DataDirForCode then gives the folder for the code, and ForceFolder is called on it when it
    // is not empty.
    if (rbAnderer->isChecked())
        Prog->DataDirCode = QStringLiteral("A");
    else if (rbProgramm->isChecked())
        Prog->DataDirCode = QStringLiteral("P");
    else if (rbDokumente->isChecked())
        Prog->DataDirCode = QStringLiteral("E");
    else
        Prog->DataDirCode.clear();
    Prog->SetDataDir(DataDirForCode(Prog->DataDirCode));
    if (!Prog->DataDir().isEmpty())
        ForceFolder(Prog->DataDir());
}

void TfrmVLDBBackup::FillRepairTree()
{
    // The selected name and the buttons are reset first, so no folder from an earlier list can be
    // repaired or deleted after a refill.
    tvRepair->clear();
    RepairDataBaseName.clear();
    btnReparieren->setEnabled(false);
    btnLoeschen->setEnabled(false);
    if (Prog->DataDir().isEmpty())
        return;
    // Only real subfolders, no links, sorted without regard to case.
    QStringList names =
        QDir(Prog->DataDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString &name : std::as_const(names)) {
        if (isOtherFolder(name))
            continue;
        auto *item = new QTreeWidgetItem(tvRepair, QStringList{name});
        item->setIcon(0, style()->standardIcon(QStyle::SP_DriveHDIcon));
    }
}

void TfrmVLDBBackup::nodeSelected(QTreeWidgetItem *item)
{
    RepairDataBaseName = item ? item->text(0) : QString();
    const bool any = !RepairDataBaseName.isEmpty();
    // Repair needs a selected folder and no running job; delete also needs write access.
    btnReparieren->setEnabled(any && !m_running);
    btnLoeschen->setEnabled(any && !m_running && !Prog->ReadOnly);
}

void TfrmVLDBBackup::setRunning(bool running, QProgressBar *fileBar, QProgressBar *overallBar)
{
    m_running = running;
    // Reset at start and at end, so a cancel meant for one job never stops the next.
    mCancel = false;
    if (running) {
        fileBar->setValue(0);
        overallBar->setValue(0);
        // Pushed here and popped by the matching setRunning(false); each start must be followed by
        // exactly one end.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
    fileBar->setVisible(running);
    overallBar->setVisible(running);
    btnAbbrechen->setVisible(running);
    btnSchliessen->setEnabled(!running);
    btnSichern->setEnabled(!running);
    btnWiederherstellen->setEnabled(!running);
    // The tab bar is locked so the user cannot leave the tab whose job runs.
    pcBackup->tabBar()->setEnabled(!running);
}

void TfrmVLDBBackup::reject()
{
    // Escape or the window's close button while a job runs asks the job to stop instead of closing
    // the dialog under it.
    if (m_running)
        mCancel = true;
    else
        QDialog::reject();
}

bool TfrmVLDBBackup::eventFilter(QObject *watched, QEvent *event)
{
    // Only a button release on one of the three labels is taken, and none while a job runs; every
    // other event goes on to the base class.
    if (event->type() == QEvent::MouseButtonRelease && !m_running) {
        if (watched == lbDatenbank) {
            ui::Ui().message(QDir::toNativeSeparators(Prog->DataDir() + FDataBaseName));
            return true;
        }
        if (watched == lbDatenbankPfad) {
            openDataFolder(false);
            return true;
        }
        if (watched == lbSicherungsordner) {
            // The folder where the storage keeps its temporary files.
            ui::Ui().message(QDir::toNativeSeparators(GetTempDir()));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Backup

void TfrmVLDBBackup::btnSichernClick()
{
    // Needs an open database; a click while a job runs is ignored.
    if (m_running || FDataBaseName.isEmpty())
        return;
    QString folder = Prog->BackupDir();
    // A backup folder that is not set or not there gives way to "Backup/" in the data folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = Prog->DataDir() + QStringLiteral("Backup/");
    ForceFolder(folder);
    ui::FileDialogSpec dialogRequest;
    dialogRequest.title = QStringLiteral("Sicherungsdatei speichern unter");
    // The dialog opens on a proposed name made of the backup program code, the database name and
    // the current time.
    dialogRequest.directory =
        AddPathDelimiter(folder)
        + ZipBackupFileName(Prog->PBackupProgCode, FDataBaseName, os::currentDateTime());
    dialogRequest.filter = QStringLiteral("VLK Sicherungsdatei (*.zip)");
    dialogRequest.defaultSuffix = QStringLiteral("zip");
    const QString file = ui::Ui().saveFileName(dialogRequest);
    if (file.isEmpty())
        return;
    FBackupFile = file;

    // The callbacks count the files packed into iZipFileCount; zero files afterwards is handled
    // like a failure.
    iZipFileCount = 0;
    bool cancelled = false;
    QString failure;
    setRunning(true, pbDateiSichern, pbGesamtSichern);
    try {
        CreateZipBackup(
            file, Prog->DataDir(), FDataBaseName, ZipBackupPatterns(), Prog->PBackupCode,
            ZipProgressCallbacks(pbDateiSichern, pbGesamtSichern, &mCancel, &iZipFileCount));
    } catch (const archive::Error &e) {
        // A cancel is told apart from a failure; only a failure keeps its message.
        cancelled = e.kind() == archive::Error::Cancelled;
        if (!cancelled)
            failure = e.message();
    }
    // Only a finished archive with files in it is tested, by reading every entry.
    if (!cancelled && failure.isEmpty() && iZipFileCount > 0) {
        Prog->ShowWaitInfo(QStringLiteral("Sicherungsdatei wird geprüft"));
        try {
            archive::ZipReader(file).testAll();
        } catch (const archive::Error &e) {
            Prog->HideWaitInfo();
            ui::Ui().message(QStringLiteral("Die Sicherungsdatei enthält fehlerhafte Dateien"));
            // A backup that does not restore must not look like one.
            QFile::remove(file);
            failure = e.message();
        }
    }
    setRunning(false, pbDateiSichern, pbGesamtSichern);
    Prog->HideWaitInfo();

    // ShowZipBackupCancelled gets the failure text, empty for a cancel or an empty archive. Then
    // openDataFolder(false) opens the data folder, behind the admin password.
    if (cancelled || !failure.isEmpty() || iZipFileCount == 0) {
        ShowZipBackupCancelled(failure);
        openDataFolder(false);
        return;
    }
    // The file name and folder are escaped, as the message is rich text.
    ui::showTask(Prog->PName, QStringLiteral("Datensicherung durchgeführt"),
                 QStringLiteral("Eine Sicherungsdatei mit dem Namen<br><br><b>")
                     + html(QFileInfo(file).fileName()) + QStringLiteral("</b><br><br>")
                     + QStringLiteral("wurde in folgendem Ordner gespeichert:<br><br><b>")
                     + html(QDir::toNativeSeparators(QFileInfo(file).absolutePath()))
                     + QStringLiteral("</b><br><br>")
                     + QStringLiteral("(Die Sicherungsdatei enthält ")
                     + QString::number(iZipFileCount) + QStringLiteral(" Einzeldateien)"),
                 ui::Icon::Information);
}

// ---------------------------------------------------------------------------------------------
// Restore

void TfrmVLDBBackup::btnWiederherstellenClick()
{
    // Restoring needs the admin password.
    if (m_running || !Prog->CheckPWAdmin())
        return;
    QString folder = Prog->BackupDir();
    // The backup folder, else "Backup/" in the data folder, else "_Backup/" there, whether or not
    // that one exists.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = Prog->DataDir() + QStringLiteral("Backup/");
        if (!QFileInfo(folder).isDir())
            folder = Prog->DataDir() + QStringLiteral("_Backup/");
    }
    ui::FileDialogSpec dialogRequest;
    dialogRequest.title = QStringLiteral("VLK Sicherungsdatei auswählen");
    dialogRequest.directory = folder;
    dialogRequest.filter =
        QStringLiteral("VLK Sicherungsdatei (*.vlz *.zip *.bkp);;VLK Sicherungsdatei (*.zip);;"
                       "VLK Sicherungsdatei (*.vlz);;VLK Sicherungsdatei (*.bkp)");
    const QString file = ui::Ui().openFileName(dialogRequest);
    // A cancelled dialog, or a name that is no existing regular file, does nothing.
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    FBackupFile = file;
    // A .bkp file, in any letter case, goes to the data module's own restore; other files go to
    // restoreZip. The repair list is refilled to show restored folders.
    if (QFileInfo(file).suffix().compare(QLatin1String("bkp"), Qt::CaseInsensitive) == 0) {
        dmData->DataBaseRestore(file);
        FillRepairTree();
        return;
    }
    restoreZip(file);
}

int RestoreZipBackup(const archive::ZipReader &reader, const QString &dataDir,
                     archive::Callbacks callbacks)
{
    // What no real backup holds is refused by what its entries declare, before anything is
    // written; the extraction stops any entry that unpacks to more than it declared.
    const QString tooLarge = ZipBackupSizeRefusal(reader);
    // Thrown as Refused, which restoreZip reports as a failure with this text.
    if (!tooLarge.isEmpty())
        throw archive::Error(archive::Error::Refused, tooLarge);
    const QStringList folders = ZipBackupFolders(reader);
    // A restore cut short before is finished or undone first, and said.
    callbacks.recovered = [&dataDir](const archive::InterruptedSwap &swap) {
        ReportInterruptedRestore(swap, dataDir);
    };
    // Runs once the archive is unpacked into the stage: each folder holding a participant file
    // must open through CheckRestoredCompetition, and a folder without one is passed over.
    callbacks.staged = [&folders](const QString &stage) {
        for (const QString &folder : folders) {
            const QString file =
                stage + QLatin1Char('/') + folder + QLatin1Char('/') + WettkampfdatenFile;
            if (!QFileInfo(file).isFile())
                continue;
            // A false answer is thrown as a cancel, so the caller shows the cancel message, not an
            // error; an engine error becomes Damaged, naming the folder.
            bool opened = false;
            try {
                opened = CheckRestoredCompetition(file);
            } catch (const db::Error &e) {
                throw archive::Error(
                    archive::Error::Damaged,
                    QStringLiteral("Die Datenbank \"%1\" der Sicherungsdatei kann nicht geöffnet "
                                   "werden: %2 Es wurde nichts verändert.")
                        .arg(folder, e.message()));
            }
            // Without its password the competition cannot be checked, and is not restored.
            if (!opened)
                throw archive::Error(archive::Error::Cancelled,
                                     QStringLiteral("Der Vorgang wurde abgebrochen."));
        }
    };
    // The check of a competition begins with the trial of its schema: the trial's program starts
    // now, while the archive unpacks, and is handed the file once it is there.
    std::optional<db::TrialAhead> trialAhead;
    // Backslashes are read as slashes, so an entry matches "/" plus the participant file name
    // whichever separator the archive used; only such an archive starts the trial.
    const QString participantFile = QLatin1Char('/') + WettkampfdatenFile;
    if (std::any_of(reader.entries().cbegin(), reader.entries().cend(),
                    [&participantFile](const archive::Entry &e) {
                        return !e.isDir
                               && QString(e.name)
                                      .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                      .endsWith(participantFile);
                    }))
        trialAhead.emplace();
    // trialAhead lives until extractAll returns, across the whole extraction. callbacks is a copy,
    // so the caller's callbacks stay without recovered and staged.
    return reader.extractAll(dataDir, callbacks);
}

void TfrmVLDBBackup::restoreZip(const QString &file)
{
    // One message for an archive that cannot be opened and for one whose names are refused.
    const QString unusable =
        QStringLiteral("Die ausgewählte Sicherungsdatei enhält keine verwendbaren Daten.");
    std::unique_ptr<archive::ZipReader> reader;
    try {
        reader = std::make_unique<archive::ZipReader>(file);
    } catch (const archive::Error &) {
        ui::Ui().message(unusable);
        return;
    }
    // Every name is judged before the question: an entry that would leave the data folder
    // refuses the whole archive.
    if (!ZipBackupUsable(*reader)) {
        ui::Ui().message(unusable);
        return;
    }
    // A refused question leaves without a message, before the comment is compared.
    if (!ConfirmDatabaseRestore(QDir::toNativeSeparators(file), ZipBackupFolders(*reader)))
        return;
    // The archive's comment must equal the program's backup code, the same code CreateZipBackup is
    // given when a backup is made.
    if (reader->comment() != Prog->PBackupCode) {
        ui::showTask(
            QStringLiteral("Hinweis"), QStringLiteral("Zurückholen nicht möglich"),
            QStringLiteral(
                "Die ausgewählte Sicherungsdatei enthält keine gültigen Daten, oder wurde mit "
                "einer anderen Programmversion erstellt."),
            ui::Icon::Information);
        return;
    }

    bool cancelled = false;
    QString failure;
    // From here until setRunning(false) a job runs: the tab bar is locked and Escape cancels.
    setRunning(true, pbDateiWiederherstellen, pbGesamtWiederherstellen);
    try {
        // Unpacked beside the competitions first, checked, and moved over them only when complete
        // and every competition in it would open: a cancel or a failure leaves every database as
        // it was.
        RestoreZipBackup(
            *reader, Prog->DataDir(),
            ZipProgressCallbacks(pbDateiWiederherstellen, pbGesamtWiederherstellen, &mCancel));
    } catch (const archive::Error &e) {
        cancelled = e.kind() == archive::Error::Cancelled;
        if (!cancelled)
            failure = e.message();
    }
    // The reader is destroyed before the results are shown and the repair list refilled.
    reader.reset();
    setRunning(false, pbDateiWiederherstellen, pbGesamtWiederherstellen);

    if (cancelled) {
        ui::showTask(
            Prog->PName, QStringLiteral("Wiederherstellung abgebrochen"),
            QStringLiteral(
                "Die Datensicherung wurde nicht vollständig wiederhergstellt und kann nicht "
                "verwendet werden."),
            ui::Icon::Information);
    } else if (!failure.isEmpty()) {
        // A failure shows its message through the error dialog; a cancel shows only the note that
        // the backup was not restored.
        ui::showError(QStringLiteral("Wiederherstellung abgebrochen"), platform::Error(failure));
    } else {
        ui::showTask(
            Prog->PName, QStringLiteral("Wiederherstellung durchgeführt"),
            QStringLiteral(
                "Dateien wurden aus der ausgewählten Sicherungsdatei eingelesen und die betreffende "
                "Datenbank im aktuellen Datenordner wiederhergestellt.<br><br>Über <i>Datei>Datenbank "
                "auswählen</i>  können Sie jetzt die Datenbank auswählen und öffnen.<br><br>"
                "Datenordner:<br><br>")
                + html(QDir::toNativeSeparators(Prog->DataDir())),
            ui::Icon::Information);
    }
    // Refilled after every outcome, so restored folders show.
    FillRepairTree();
}

// ---------------------------------------------------------------------------------------------
// Repair and delete

void TfrmVLDBBackup::btnReparierenClick()
{
    if (m_running || RepairDataBaseName.isEmpty())
        return;
    const QString name = RepairDataBaseName;
    const QString folder = Prog->DataDir() + name;
    // A folder without a competition file has nothing to repair; said once, and nothing is done.
    if (!QFileInfo(JoinPath(folder, WettkampfdatenFile)).isFile()) {
        ui::Ui().message(QStringLiteral(
            "Die ausgewählte Datenbank existiert nicht und kann daher nicht repariert werden"));
        return;
    }
    ui::Ui().beep();
    ui::TaskDialogSpec d;
    d.title = QStringLiteral(" ") + Prog->PName;
    d.icon = ui::Icon::Question;
    d.commonButtons = 0;
    d.commandLinks = true;
    d.instruction = QStringLiteral("Datenbank reparieren?");
    d.content =
        QStringLiteral("<b>Datenbank: ") + html(name) + QStringLiteral("</b><br><br>")
        + QStringLiteral(
            "Die Reparaturfunktion kann Fehler in den Datenbankdateien reparieren oder nach "
            "Programmupdates erforderliche Änderungen vornehmen.<br><br>")
        + QStringLiteral("Sie können diese Reparaturfunktion jederzeit ausführen und beliebig oft "
                         "wiederholen.<br><br>")
        + QStringLiteral("Bei großen Datenbanken kann der Vorgang einige Minuten dauern.");
    d.customButtons = {QStringLiteral("Reparaturfunktion starten"), QStringLiteral("Abbrechen")};
    // Only the first custom button, "Reparaturfunktion starten", goes on; Abbrechen and closing
    // the dialog end here.
    if (ui::Ui().taskDialog(d) != ui::ResultCustom1)
        return;
    // The repair writes the file anew: on a full disk it cannot, and the file is left as it is.
    if (os::diskFull(folder)) {
        repairNeedsRoom(name);
        return;
    }

    // Repair has no progress bars or cancel; its buttons and Schließen are locked by hand for its
    // length instead of by setRunning.
    btnReparieren->setEnabled(false);
    btnLoeschen->setEnabled(false);
    btnSchliessen->setEnabled(false);
    // Steps 1 and 2 run DBRepair, step 3 DBOptimize.
    const QStringList steps = {QStringLiteral("Datenbankreparatur: Schritt 1 von 3"),
                               QStringLiteral("Datenbankreparatur: Schritt 2 von 3"),
                               QStringLiteral("Datenbankreparatur: Schritt 3 von 3")};
    // A step that fails does not stop the next one: a second repair or the optimisation may
    // still mend what the first could not. What failed is told afterwards.
    QString failedStep;
    QString failure;
    bool diskFull = false;
    {
        struct HideWaitBox {
            // Hides the wait box when the block ends, also when an exception that is no
            // std::exception leaves the loop.
            ~HideWaitBox() { Prog->HideWaitInfo(); }
        } hide;
        for (int i = 0; i < steps.size(); ++i) {
            // The wait box is shown once; only its text changes for steps 2 and 3.
            if (i == 0)
                Prog->ShowWaitInfo(steps.at(i));
            else
                Prog->WaitInfoSetText(steps.at(i));
            try {
                if (i < 2)
                    dmData->DBRepair(folder);
                else
                    dmData->DBOptimize(folder);
            } catch (const std::exception &e) {
                // A full disk is remembered from any step; failedStep and failure keep only the
                // first step that failed.
                if (const auto *dbError = dynamic_cast<const db::Error *>(&e))
                    diskFull = diskFull || db::isDiskFull(*dbError);
                if (failure.isEmpty()) {
                    failedStep = steps.at(i);
                    failure = platform::messageOf(e);
                }
            }
        }
    }
    btnReparieren->setEnabled(true);
    // Delete is enabled again only with write access.
    btnLoeschen->setEnabled(!Prog->ReadOnly);
    btnSchliessen->setEnabled(true);
    // A disk that filled up during the repair is what stopped it, not damage of the file: a
    // rescue into a new file could not work there either.
    if (diskFull || (!failure.isEmpty() && os::diskFull(folder))) {
        repairNeedsRoom(name);
        return;
    }
    // Done is said only of a file that now passes every check, the full integrity check included.
    const QString fault = dmData->DBRepairFault(folder);
    if (!fault.isEmpty()) {
        repairFailed(name, folder, fault);
        return;
    }
    // A step that failed on a file that now passes every check is still shown, before the success
    // message.
    if (!failure.isEmpty())
        ui::showError(failedStep, platform::Error(failure));
    ui::showTask(
        Prog->PName, QStringLiteral("Datenbankreparatur durchgeführt"),
        QStringLiteral("Soweit möglich, wurde die Datenbank <i>") + html(name)
            + QStringLiteral("</i> repariert und neu geordnet.<br><br>")
            + QStringLiteral("Beenden Sie jetzt das Programm und starten Sie es anschließend neu."),
        ui::Icon::Information);
}

void TfrmVLDBBackup::repairNeedsRoom(const QString &name)
{
    ui::Ui().beep();
    ui::showTask(
        Prog->PName, QStringLiteral("Datenbankreparatur nicht möglich"),
        QStringLiteral("Die Datenbank <i>") + html(name)
            + QStringLiteral(
                "</i> kann nicht repariert werden: Der Datenträger, auf dem sie liegt, ist voll. "
                "Die Reparatur schreibt die Datenbankdatei neu und braucht dafür Platz.<br><br>"
                "Schaffen Sie auf dem Datenträger Platz, zum Beispiel indem Sie nicht mehr "
                "benötigte Dateien löschen, und starten Sie die Reparatur anschließend erneut."),
        ui::Icon::Warning);
}

void TfrmVLDBBackup::repairFailed(const QString &name, const QString &folder, const QString &fault)
{
    TdmData::ReadableRows rows;
    try {
        rows = dmData->DBReadableRows(folder);
    } catch (const db::Error &) {
        rows = {}; // not even the rows can be reached: nothing to rescue
    }
    const QString failed = QStringLiteral("Die Datenbank <i>") + html(name)
                           + QStringLiteral("</i> konnte nicht repariert werden:<br>") + html(fault)
                           + QStringLiteral("<br><br>");
    ui::Ui().beep();
    // No readable participant: only the advice to restore from a backup, no rescue offered.
    if (rows.readable <= 0) {
        ui::showTask(
            Prog->PName, QStringLiteral("Datenbankreparatur nicht möglich"),
            failed
                + QStringLiteral(
                    "Aus der Datei können keine Teilnehmerdaten mehr gelesen werden. Stellen "
                    "Sie den Wettkampf aus einer Datensicherung wieder her."),
            ui::Icon::Error);
        return;
    }
    ui::TaskDialogSpec d;
    d.title = Prog->PName;
    d.icon = ui::Icon::Warning;
    d.commonButtons = 0;
    d.commandLinks = true;
    d.instruction = QStringLiteral("Datenbankreparatur nicht möglich");
    // 37 of 40 readable participants read "37 von 40 Teilnehmern können noch gelesen werden."
    d.content =
        failed
        + QStringLiteral(
              "%1 von %2 Teilnehmern können noch gelesen werden. Die lesbaren Teilnehmer und die "
              "Einstellungen können in eine neue Datenbankdatei geschrieben werden; die beschädigte "
              "Datei bleibt unter eigenem Namen im Ordner des Wettkampfs erhalten.")
              .arg(rows.readable)
              .arg(rows.total);
    d.customButtons = {QStringLiteral("Lesbare Daten retten"), QStringLiteral("Abbrechen")};
    if (ui::Ui().taskDialog(d) != ui::ResultCustom1)
        return;
    QString keptAs;
    TdmData::RescuedRows r;
    try {
        // keptAs receives the name the damaged file is kept under; the final message shows it.
        r = dmData->DBRescueReadableRows(folder, &keptAs);
    } catch (const std::exception &e) {
        ui::showError(QStringLiteral("Die lesbaren Daten konnten nicht gerettet werden"), e);
        return;
    }
    // What could not be read is said exactly, the settings as well as the participants.
    QString content;
    // With no settings lost, the message speaks of the settings as a whole. Otherwise it gives
    // both counts: settings 40 and settingsLost 2 give "40 von" over 42 settings, and 2 settings
    // unread. The escaped lostSettingsByName follows.
    if (r.settingsLost == 0) {
        content =
            QStringLiteral("%1 Teilnehmer und die Einstellungen des Wettkampfs <i>")
                .arg(r.participants)
            + html(name)
            + QStringLiteral(
                  "</i> wurden in eine neue Datenbankdatei geschrieben; %1 Teilnehmer konnten nicht "
                  "gelesen werden.")
                  .arg(r.participantsLost);
    } else {
        content = QStringLiteral("%1 Teilnehmer und %2 von ").arg(r.participants).arg(r.settings)
                  + PluralText(int(r.settings + r.settingsLost), QStringLiteral("Einstellung"),
                               QStringLiteral("Einstellungen"))
                  + QStringLiteral(" des Wettkampfs <i>") + html(name)
                  + QStringLiteral("</i> wurden in eine neue Datenbankdatei geschrieben; %1 "
                                   "Teilnehmer und ")
                        .arg(r.participantsLost)
                  + PluralText(int(r.settingsLost), QStringLiteral("Einstellung"),
                               QStringLiteral("Einstellungen"))
                  + QStringLiteral(" konnten nicht gelesen werden") + html(lostSettingsByName(r))
                  + QLatin1Char('.');
    }
    ui::showTask(Prog->PName, QStringLiteral("Lesbare Daten gerettet"),
                 content + QStringLiteral("<br><br>Die beschädigte Datei liegt als <i>")
                     + html(keptAs) + QStringLiteral("</i> im Ordner des Wettkampfs."),
                 ui::Icon::Information);
}

void TfrmVLDBBackup::btnLoeschenClick()
{
    // Deleting needs write access, a folder name IsValidFolderName accepts and the admin password,
    // checked in that order before the question.
    if (m_running || Prog->ReadOnly || !IsValidFolderName(RepairDataBaseName)
        || !Prog->CheckPWAdmin())
        return;
    const QString name = RepairDataBaseName;
    ui::TaskDialogSpec d;
    d.title = Prog->PName;
    d.icon = ui::Icon::Question;
    d.commonButtons = 0;
    d.commandLinks = true;
    d.instruction = QStringLiteral("Datenbank löschen?");
    d.content =
        QStringLiteral("Datenbank: <B>") + html(name) + QStringLiteral("</B>")
        + QStringLiteral("<BR><BR><B>Die Datenbank wird komplett gelöscht.<br><br>")
        + QStringLiteral("Dieser Vorgang kann nicht rückgängig gemacht werden.</B>")
        + QStringLiteral(
            "<BR><BR>Einige Dateien werden erst nach einem Neustart des Programms gelöscht.");
    d.customButtons = {QStringLiteral("Datenbank löschen"), QStringLiteral("Abbrechen")};
    // Only "Datenbank löschen" goes on.
    if (ui::Ui().taskDialog(d) != ui::ResultCustom1)
        return;

    // Afterwards no database is current, whichever one was deleted.
    Prog->SetAFileName(QString());
    Prog->SetDataBase(QString());
    FDataBaseName.clear();
    ui::Ui().beep();
    const QString folder = Prog->DataDir() + name;
    MakeFolderWritable(folder);
    DeleteFolderTree(folder);
    // Success is judged by the folder being gone, marked by a second beep; a folder still there,
    // whole or in part, gets the message.
    if (!QFileInfo::exists(folder)) {
        ui::Ui().beep();
    } else {
        ui::showTask(
            Prog->PName, QStringLiteral("Datenbank konnte nicht gelöscht werden"),
            QStringLiteral("Die Datenbank <b>") + html(name)
                + QStringLiteral("</b> konnte nicht vollständig gelöscht werden,")
                + QStringLiteral(
                    "da sie gerade verwendet wird oder keine Berechtigung zum Löschen von Dateien "
                    "vorhanden sind."),
            ui::Icon::Information);
    }
    // With FDataBaseName cleared, the refresh hides the backup and password tabs.
    FillRepairTree();
    RefreshFolderLabels();
}

// ---------------------------------------------------------------------------------------------
// Password

void TfrmVLDBBackup::btnKennwortAendernClick()
{
    if (m_running || FDataBaseName.isEmpty() || !Prog->CheckPWAdmin())
        return;
    widgets::TfrmVLPasswordSet *dlg = nullptr;
    QString password;
    // The password is read from the dialog whatever its answer, but used only when confirmed.
    const bool confirmed = widgets::runModal(dlg, this, [&password](widgets::TfrmVLPasswordSet &w) {
        const bool ok = w.execute();
        password = w.password();
        return ok;
    });
    if (!confirmed)
        return;
    dmData->DBClose();
    // The new password becomes the session's only when the change succeeded.
    dmData->DBSetPassword(password);
}

// ---------------------------------------------------------------------------------------------
// Folders

void TfrmVLDBBackup::btnDatenordnerWaehlenClick()
{
    const QString folder = BrowseForFolder(CSIDL_DESKTOP, QStringLiteral("Datenordner auswählen"));
    // An empty result is a cancelled folder dialog.
    if (folder.isEmpty())
        return;
    rbAnderer->setChecked(true);
    Prog->DataDirCode = QStringLiteral("A");
    // Stored with a trailing delimiter, as DataDir is joined to names by concatenation.
    Prog->SetDataDirA(AddPathDelimiter(folder));
    // The current database lies in the old data folder.
    m_folderChosen = true;
    ApplyDataDirChoice();
    FillRepairTree();
    RefreshFolderLabels();
    // In force at once: saved, and read back as the program's start would.
    SaveProgSettings();
    LoadProgSettings();
    // Shown once for the choice as applied and again after the settings are read back, so the
    // labels show what was read.
    RefreshFolderLabels();
}

void TfrmVLDBBackup::btnSicherungsordnerWaehlenClick()
{
    const QString folder = ui::Ui().chooseFolder(
        QStringLiteral("Standard-Sicherungsordner festlegen"), Prog->BackupDir());
    // An empty answer leaves the backup folder as it was.
    if (folder.isEmpty())
        return;
    Prog->SetBackupDir(folder);
    RefreshFolderLabels();
}

void TfrmVLDBBackup::openDataFolder(bool applyChoice)
{
    // Opening a folder needs the admin password. With applyChoice, as from the button, the radio
    // choice is put in force first; the label and a failed backup open the folder as it stands.
    if (!Prog->CheckPWAdmin())
        return;
    if (applyChoice)
        ApplyDataDirChoice();
    OpenFolderInShell(Prog->DataDir());
}

void TfrmVLDBBackup::btnDatenordnerOeffnenClick()
{
    openDataFolder(true);
    // Refreshed because the choice may have been applied.
    RefreshFolderLabels();
}

void TfrmVLDBBackup::btnSicherungsordnerOeffnenClick()
{
    if (!Prog->CheckPWAdmin())
        return;
    const QString folder = Prog->BackupDir();
    // The same fallback as the backup: "Backup/" in the data folder when the backup folder is
    // unset or missing.
    OpenFolderInShell(!folder.isEmpty() && QFileInfo(folder).isDir()
                          ? folder
                          : Prog->DataDir() + QStringLiteral("Backup/"));
}

void TfrmVLDBBackup::btnHilfeClick()
{
    // Shows the folder each choice stands for on this machine: the default data folder, "Daten/"
    // in the program folder, and the program's name in the documents folder.
    const QString content =
        QStringLiteral(
            "Hier können Sie festlegen in welchem Ordner die Datenbankdateien gespeichert werden.<BR><BR>"
            "<B>Standardordner (empfohlen)</B><BR>")
        + html(QDir::toNativeSeparators(Prog->DefaultDataDir())) + QStringLiteral("<BR><BR>")
        + QStringLiteral("<B>Progammordner (bei USB-Stick-Version)</B><BR>")
        + html(QDir::toNativeSeparators(Prog->ProgDir() + QStringLiteral("Daten/")))
        + QStringLiteral("<BR><BR>")
        + QStringLiteral(" (nicht bei Festplatteninstallation verwenden)<BR><BR>")
        + QStringLiteral("<B>Eigene Dokumente</B><BR>")
        + html(QDir::toNativeSeparators(AddPathDelimiter(GetMyDocumentsDir()) + Prog->PName
                                        + QLatin1Char('/')))
        + QStringLiteral("<BR><BR>") + QStringLiteral("<B>anderer Ordner</B><BR>")
        + QStringLiteral("ein beliebiger anderer Ordner<BR><BR>")
        + QStringLiteral(
            "Normalerweise sollten Sie den vom Programm vorgegebenen persönlichen Standardordner "
            "verwenden.<BR><BR>")
        + QStringLiteral("<B>Wichtig</B><BR>")
        + QStringLiteral(
            "Alle Benutzer benötigen Zugriffsrechte für den ausgwählten Ordner, um Daten speichern zu "
            "können.")
        + QStringLiteral(
            " Wenn Sie unter Windows mit eingschränkten Benutzerrechten arbeiten, sollten Sie den "
            "Standardordner verwenden")
        + QStringLiteral(" oder vom Administrator entsprechende Berechtigungen einrichten lassen.");
    ui::showTask(Prog->PName, QStringLiteral("Datenordner auswählen"), content, ui::Icon::None);
}

// ---------------------------------------------------------------------------------------------
// The data module's entry

void TdmData::DBBackup()
{
    // The database is closed for the whole dialog, so backup, restore, repair and password change
    // work on its files while it is closed.
    DBClose();
    const auto run = [] {
        widgets::runModal(frmVLDBBackup, QApplication::activeWindow(), [](TfrmVLDBBackup &w) {
            // The dialog's current database is the program's open file name; an empty one means
            // none, which hides the backup and password tabs.
            w.FDataBaseName = Prog->AFileName();
            return w.execute();
        });
    };
    // The database opens again also when the dialog fails.
    try {
        run();
    } catch (...) {
        DBOpen(false);
        throw;
    }
    // Reached on a normal end; the dialog's answer itself is not used here.
    DBOpen(false);
}
