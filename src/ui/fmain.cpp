/*
 * Runs the program's main window: a ribbon of commands, a title panel, a grid of the open
 * competition's participants, a status bar and a popup menu for the grid. The constructor builds
 * these widgets, then FormCreate loads the settings, asks for the program password, attaches the
 * grid to dmData->tbDaten and opens the last database. Each command checks its preconditions, runs
 * its window through widgets::runModal, then refreshes the table or the view, and RefreshView
 * brings the title, status bar and visible groups in line with the database state. The grid's
 * current row and the table's current row follow each other, with m_syncing stopping each side
 * from echoing the other. Closing goes through closeEvent and FormCloseQuery, which can offer a
 * backup, close the database and save the settings.
 */
#include "ui/fmain.h"

#include "competition/vlWettkampf.h"
#include "frame/Progini.h"
#include "frame/VLProg.h"
#include "frame/VLUpdates.h"
#include "frame/VLUtils.h"
#include "frame/VLZipBackup.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/DateTime.h"
#include "platform/ui/UiServices.h"
#include "platform/widgets/ModalWindow.h"
#include "platform/widgets/PanelStatusBar.h"
#include "platform/widgets/Ribbon.h"
#include "reports/DBPrint.h"
#include "reports/PreviewFR.h"
#include "reports/PrintFormular.h"
#include "reports/PrintState.h"
#include "reports/VLFormularAuswahlFR.h"
#include <QToolButton>
#include "storage/Data.h"
#include "storage/DataRowRules.h"
#include "ui/MenuImages.h"
#include "ui/ParticipantModel.h"
#include "ui/SuchenTeilnehmer.h"
#include "ui/fDBFilter.h"
#include "ui/fDisziplinenZuordnung.h"
#include "ui/fDatenblatt.h"
#include "ui/fDatenexport.h"
#include "ui/fDatenimport.h"
#include "ui/fLeistungen.h"
#include "ui/fLeistungenListe.h"
#include "ui/fOptions.h"
#include "ui/fRangliste.h"
#include "ui/fStatistik.h"
#include "ui/fRiegen.h"
#include "ui/fZuordnungWK.h"
#include "ui/fZusatzfunktionen.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

// The one main window; the destructor clears it only when it still points at the window being
// destroyed.
TfrmMain *frmMain = nullptr;

namespace {

// Information dialog of the window's task dialog: program name as title, OK.
void infoTask(const QString &instruction, const QString &content)
{
    ui::showTask(Prog->PName, instruction, content, ui::Icon::Information);
}

// Arial sized in pixels, where the club column in attachGrid sizes its font in points.
QFont arialPixels(int px)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(px);
    return f;
}

} // namespace

// ---------------------------------------------------------------------------------------------

TParticipantGridDelegate::TParticipantGridDelegate(const widgets::ImageList *images,
                                                   QObject *parent)
    : QStyledItemDelegate(parent), m_images(images)
{}

// Paints the cell as usual, then draws marks over it from the row's hidden flag columns, read
// through rawValue. A model that is not a ParticipantModel gets plain cells.
void TParticipantGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    const auto *model = qobject_cast<const ParticipantModel *>(index.model());
    if (!model)
        return;
    const QRect r = option.rect;
    const int y = r.top() + 2;
    // The relay mark's left edge sits 24 pixels inside the name cell's right edge: r.right() is
    // the last pixel column, so adding 1 gives the edge itself.
    if (index.column() == TfrmMain::colName) {
        if (model->rawValue(index.row(), TfrmMain::colMStaffel).toBool())
            m_images->draw(*painter, r.right() + 1 - 24, y, menuimages::Relay);
    } else if (index.column() == TfrmMain::colPunkte) {
        // Print mark at 1 pixel and absent mark at 6 pixels from the cell's left edge, so the two
        // overlap.
        if (model->rawValue(index.row(), TfrmMain::colMDruck).toBool())
            m_images->draw(*painter, r.left() + 1, y, menuimages::Print);
        // The absent mark goes over the print mark: absence matters more on the list.
        if (model->rawValue(index.row(), TfrmMain::colMAbwesend).toBool())
            m_images->draw(*painter, r.left() + 6, y, menuimages::Absent);
    }
}

// ---------------------------------------------------------------------------------------------

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent)
{
    // The build steps run in order: the popup menu takes actSuchen's icon, so the ribbon comes
    // first, and FormCreate comes last because RefreshView touches the grid, status bar and ribbon
    // groups.
    setObjectName(QStringLiteral("frmMain"));
    setMinimumSize(580, 300);
    setFont(arialPixels(12));
    // Filled before the grid delegate, the status bar and the popup menu draw from it.
    menuimages::fill(imlMenuImages);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    buildRibbon();
    layout->addWidget(AdvToolBarPager);
    buildTitle();
    layout->addWidget(pnTitle);
    // The grid sits in a holder that keeps its place while the grid is hidden, so ribbon and
    // title stay at the top of an empty window.
    auto *gridHolder = new QWidget(central);
    auto *holderLayout = new QVBoxLayout(gridHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    // buildGrid gives the grid the window as its parent; the next line moves it into the holder.
    buildGrid();
    dbgDaten->setParent(gridHolder);
    holderLayout->addWidget(dbgDaten);
    layout->addWidget(gridHolder, 1);
    buildStatusBar();
    buildPopupMenu();
    // A default size only; LoadWindowPlacement in FormCreate runs afterwards and can replace it.
    resize(1024, 700);
    // Stored for closeEvent: false means the password was refused and the shutdown sequence is
    // skipped.
    m_created = FormCreate();
}

TfrmMain::~TfrmMain()
{
    if (frmMain == this)
        frmMain = nullptr;
}

// Uses the theme icon with a standard pixmap as fallback, and sets a tooltip only when the hint is
// not empty.
QAction *TfrmMain::makeAction(const QString &name, const QString &text, const QString &hint,
                              const QString &themeName, int fallback)
{
    auto *a = new QAction(text, this);
    a->setObjectName(name);
    a->setIcon(widgets::themeIcon(themeName, QStyle::StandardPixmap(fallback)));
    if (!hint.isEmpty())
        a->setToolTip(hint);
    return a;
}

namespace {

// One row per ribbon command: its action, the group its button sits in (buttons in the order of
// the rows), name, caption, hint, icon, and the routine it runs. A command without a routine is
// one whose window is not part of the program yet: its button is shown but cannot be used.
struct RibbonCommand {
    // Pointers to members let one loop write each new action into its own field of the window and
    // find its group.
    QAction *TfrmMain::*action;
    widgets::RibbonGroup *TfrmMain::*group;
    const char *name;
    const char *text;
    const char *hint;
    const char *themeName;
    QStyle::StandardPixmap fallback;
    void (TfrmMain::*run)();
};

using F = TfrmMain;
// One command a line, so that the table reads as a table.
// clang-format off
const RibbonCommand RibbonCommands[] = {
    {&F::actOeffnen, &F::grpWettkampf, "actOeffnen", "Öffnen", "Wettkampf auswählen", "document-open", QStyle::SP_DialogOpenButton, &F::actOeffnenExecute},
    {&F::actEinstellungen, &F::grpWettkampf, "actEinstellungen", "Einstellungen", "", "preferences-system", QStyle::SP_FileDialogDetailedView, &F::actEinstellungenExecute},
    {&F::actTeilnehmer, &F::grpDateneingabe, "actTeilnehmer", "Teilnehmer", "Teilnehmerdaten eingeben", "contact-new", QStyle::SP_FileDialogContentsView, &F::actTeilnehmerExecute},
    {&F::actLeistungen, &F::grpDateneingabe, "actLeistungen", "Leistungen", "", "accessories-text-editor", QStyle::SP_FileDialogListView, &F::runLeistungen},
    {&F::actTabelle, &F::grpDateneingabe, "actTabelle", "Tabelle", "", "x-office-spreadsheet", QStyle::SP_FileDialogDetailedView, &F::actTabelleExecute},
    {&F::actSuchen, &F::grpTeilnehmerauswahl, "actSuchen", "Suchen", "", "edit-find", QStyle::SP_FileDialogContentsView, &F::actSuchenExecute},
    {&F::actFilter, &F::grpTeilnehmerauswahl, "actFilter", "Filter", "", "view-filter", QStyle::SP_FileDialogListView, &F::actFilterExecute},
    {&F::actErgebnisse, &F::grpAuswertung, "actErgebnisse", "Ergebnisse", "", "view-sort-descending", QStyle::SP_ArrowDown, &F::actErgebnisseExecute},
    {&F::actStatistik, &F::grpAuswertung, "actStatistik", "Statistik", "", "x-office-presentation", QStyle::SP_FileDialogInfoView, &F::actStatistikExecute},
    {&F::actDrucken, &F::grpDrucken, "actDrucken", "Drucken", "", "document-print", QStyle::SP_FileIcon, &F::actDruckenExecute},
    {&F::actDisziplinen, &F::grpWettkampfvorbereitung, "actDisziplinen", "Disziplinen", "", "view-list-details", QStyle::SP_FileDialogListView, &F::actDisziplinenExecute},
    {&F::actKlassen, &F::grpWettkampfvorbereitung, "actKlassen", "Klassen", "", "system-users", QStyle::SP_DirIcon, &F::actKlassenExecute},
    {&F::actRiegen, &F::grpWettkampfvorbereitung, "actRiegen", "Riegen", "", "address-book-new", QStyle::SP_DirLinkIcon, &F::actRiegenExecute},
    {&F::actImport, &F::grpDatenaustausch, "actImport", "Import", "", "document-import", QStyle::SP_ArrowRight, &F::actImportExecute},
    {&F::actExport, &F::grpDatenaustausch, "actExport", "Export", "", "document-export", QStyle::SP_ArrowLeft, &F::actExportExecute},
    {&F::actBearbeiten, &F::grpFormulare, "actBearbeiten", "Bearbeiten", "Listen und Formulare bearbeiten", "document-properties", QStyle::SP_FileDialogDetailedView, &F::actBearbeitenExecute},
    {&F::actDatensicherung, &F::grpProgramm, "actDatensicherung", "Datensicherung", "Daten sichern und wiederherstellen", "document-save", QStyle::SP_DialogSaveButton, &F::actDatensicherungExecute},
    {&F::actZusatz, &F::grpHilfsmittel, "actZusatz", "Zusatz", "", "applications-utilities", QStyle::SP_ComputerIcon, &F::actZusatzExecute},
    {&F::actUpdates, &F::grpInstallation, "actUpdates", "Updates", "Softwareupdates installieren", "system-software-update", QStyle::SP_BrowserReload, &F::actUpdatesExecute},
    {&F::actDesktopsymbol, &F::grpInstallation, "actDesktopsymbol", "Desktopsymbol", "Programmsymbol auf Desktop anlegen", "user-desktop", QStyle::SP_DesktopIcon, &F::actDesktopsymbolExecute},
    {&F::actInfo, &F::grpHilfen, "actInfo", "Info", "", "help-about", QStyle::SP_MessageBoxInformation, &F::actInfoExecute},
};
// clang-format on

// An entry of the application menu that stands for a ribbon command: it runs the command and is
// usable exactly when the command is.
QAction *menuAlias(QMenu *menu, QAction *command, const QString &text, const QString &name)
{
    // The entry copies the command's icon and its enabled state once, then follows enabledChanged.
    // Triggering it triggers the command, so the routine connected to the command runs once.
    QAction *a = menu->addAction(command->icon(), text);
    a->setObjectName(name);
    a->setEnabled(command->isEnabled());
    QObject::connect(a, &QAction::triggered, command, &QAction::trigger);
    QObject::connect(command, &QAction::enabledChanged, a, &QAction::setEnabled);
    return a;
}

} // namespace

void TfrmMain::buildRibbon()
{
    AdvToolBarPager = new widgets::Ribbon(this);
    AdvToolBarPager->setObjectName(QStringLiteral("AdvToolBarPager"));

    pgWettkampf =
        AdvToolBarPager->addPage(QStringLiteral("Wettkampf"), QStringLiteral("pgWettkampf"));
    grpWettkampf =
        pgWettkampf->addGroup(QStringLiteral("Wettkampf"), QStringLiteral("grpWettkampf"));
    grpDateneingabe =
        pgWettkampf->addGroup(QStringLiteral("Dateneingabe"), QStringLiteral("grpDateneingabe"));
    grpTeilnehmerauswahl = pgWettkampf->addGroup(QStringLiteral("Teilnehmerauswahl"),
                                                 QStringLiteral("grpTeilnehmerauswahl"));
    grpAuswertung =
        pgWettkampf->addGroup(QStringLiteral("Auswertung"), QStringLiteral("grpAuswertung"));
    grpDrucken = pgWettkampf->addGroup(QStringLiteral("Drucken"), QStringLiteral("grpDrucken"));

    pgVorbereitung =
        AdvToolBarPager->addPage(QStringLiteral("Vorbereitung"), QStringLiteral("pgVorbereitung"));
    grpWettkampfvorbereitung = pgVorbereitung->addGroup(QStringLiteral("Wettkampfvorbereitung"),
                                                        QStringLiteral("grpWettkampfvorbereitung"));
    grpDatenaustausch = pgVorbereitung->addGroup(QStringLiteral("Datenaustausch"),
                                                 QStringLiteral("grpDatenaustausch"));
    grpFormulare =
        pgVorbereitung->addGroup(QStringLiteral("Formulare"), QStringLiteral("grpFormulare"));
    grpProgramm =
        pgVorbereitung->addGroup(QStringLiteral("Programm"), QStringLiteral("grpProgramm"));
    grpHilfsmittel =
        pgVorbereitung->addGroup(QStringLiteral("Hilfsmittel"), QStringLiteral("grpHilfsmittel"));

    pgHilfe = AdvToolBarPager->addPage(QStringLiteral("Hilfe"), QStringLiteral("pgHilfe"));
    grpInstallation =
        pgHilfe->addGroup(QStringLiteral("Installation"), QStringLiteral("grpInstallation"));
    grpHilfen =
        pgHilfe->addGroup(QStringLiteral("Hilfen zum Programm"), QStringLiteral("grpHilfen"));

    // The pages and groups above must exist before this loop, which adds each action to its group
    // through the group pointer.
    for (const RibbonCommand &c : RibbonCommands) {
        QAction *a =
            makeAction(QString::fromUtf8(c.name), QString::fromUtf8(c.text),
                       QString::fromUtf8(c.hint), QString::fromUtf8(c.themeName), c.fallback);
        // The action field is set before anything else in the window reads it, for example
        // buildPopupMenu reading actSuchen.
        this->*c.action = a;
        (this->*c.group)->addButton(a);
        // A row with no routine gets a button that is disabled.
        if (c.run)
            connect(a, &QAction::triggered, this, c.run);
        else
            a->setEnabled(false);
    }

    // Hints stay up long enough to be read.
    for (widgets::RibbonPage *p : AdvToolBarPager->pages())
        for (widgets::RibbonGroup *g : p->groups())
            for (QToolButton *b : g->buttons())
                b->setToolTipDuration(7500);

    // Application menu.
    QMenu *appMenu = AdvToolBarPager->applicationMenu();
    // These aliases run the ribbon's own actions, so their guards and enabled state stay in one
    // place.
    actWettkampfOeffnen = menuAlias(appMenu, actOeffnen, QStringLiteral("Wettkampf öffnen..."),
                                    QStringLiteral("actWettkampfOeffnen"));
    actMenuDatensicherung = menuAlias(appMenu, actDatensicherung, QStringLiteral("Datensicherung"),
                                      QStringLiteral("actMenuDatensicherung"));
    appMenu->addSeparator();
    actBeenden = appMenu->addAction(
        widgets::themeIcon(QStringLiteral("application-exit"), QStyle::SP_DialogCloseButton),
        QStringLiteral("Beenden"));
    actBeenden->setObjectName(QStringLiteral("actBeenden"));
    AdvToolBarPager->addApplicationMenuButton(actBeenden);
    // Closing goes through closeEvent, so the same shutdown sequence runs as for the window's
    // close button.
    connect(actBeenden, &QAction::triggered, this, &QWidget::close);

    // The ribbon's help button shows the help page and the program information.
    AdvToolBarPager->helpButton()->setVisible(true);
    AdvToolBarPager->helpButton()->setToolTip(QStringLiteral("Info"));
    // Switches to the help page before the information shows, so the page holding Info is the one
    // in view.
    connect(AdvToolBarPager, &widgets::Ribbon::helpRequested, this, [this] {
        AdvToolBarPager->setCurrentPage(pgHilfe);
        actInfoExecute();
    });
}

void TfrmMain::buildTitle()
{
    pnTitle = new QFrame(this);
    pnTitle->setObjectName(QStringLiteral("pnTitle"));
    pnTitle->setFixedHeight(40);
    // Without auto fill the palette's window colour would not paint the panel background.
    pnTitle->setAutoFillBackground(true);
    QPalette pal = pnTitle->palette();
    pal.setColor(QPalette::Window, QColor(43, 87, 151));
    pal.setColor(QPalette::WindowText, Qt::white);
    pnTitle->setPalette(pal);

    lbProgName = new QLabel(ProgramName(), pnTitle);
    lbProgName->setObjectName(QStringLiteral("lbProgName"));
    lbProgName->setFont(arialPixels(20));

    lbWettkampfName = new QLabel(pnTitle);
    lbWettkampfName->setObjectName(QStringLiteral("lbWettkampfName"));
    lbWettkampfName->setFont(arialPixels(18));
    lbWettkampfName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbWettkampfName->setCursor(Qt::PointingHandCursor);
    // A long name gives way (cut at its left) instead of widening the window.
    lbWettkampfName->setMinimumWidth(1);

    // The competition's name ends 10 pixels inside the panel's right edge. A layout keeps it
    // there and apart from the program's name at every width: the last competition is opened
    // while the window is created, before the panel has its final width.
    auto *row = new QHBoxLayout(pnTitle);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(20);
    row->addWidget(lbProgName);
    row->addStretch(1);
    row->addWidget(lbWettkampfName);
}

// The grid is read-only and selects one whole row. Editing opens through runLeistungen, reached by
// double-click and by the keys caught in eventFilter.
void TfrmMain::buildGrid()
{
    dbgDaten = new QTableView(this);
    dbgDaten->setObjectName(QStringLiteral("dbgDaten"));
    dbgDaten->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgDaten->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgDaten->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgDaten->setAlternatingRowColors(true);
    QPalette pal = dbgDaten->palette();
    // Bands of window colour and the light 3-D colour (between the light and mid-light shades).
    const QColor light = pal.color(QPalette::Light), midlight = pal.color(QPalette::Midlight);
    // Each channel is the integer mean of the two shades, for example light 255 and mid-light 227
    // give 241.
    pal.setColor(QPalette::AlternateBase,
                 QColor((light.red() + midlight.red()) / 2, (light.green() + midlight.green()) / 2,
                        (light.blue() + midlight.blue()) / 2));
    dbgDaten->setPalette(pal);
    // No horizontal scrolling: applyColumnLayout stretches the name column to take up the spare
    // width.
    dbgDaten->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgDaten->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    dbgDaten->verticalHeader()->hide();
    dbgDaten->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of 30 pixels; the delegate places its marks 2 pixels below a row's
    // top.
    dbgDaten->verticalHeader()->setDefaultSectionSize(30);
    dbgDaten->verticalHeader()->setMinimumSectionSize(30);
    dbgDaten->horizontalHeader()->setFixedHeight(30);
    dbgDaten->horizontalHeader()->setHighlightSections(false);
    dbgDaten->setWordWrap(false);
    dbgDaten->setContextMenuPolicy(Qt::CustomContextMenu);
    dbgDaten->setItemDelegate(new TParticipantGridDelegate(&imlMenuImages, dbgDaten));
    // Lets eventFilter catch Enter and Space before the grid handles them.
    dbgDaten->installEventFilter(this);
    connect(dbgDaten, &QTableView::doubleClicked, this, [this] { runLeistungen(); });
    // For a scroll area the menu position comes in viewport coordinates, hence the mapping through
    // the viewport.
    connect(dbgDaten, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        pmnuDaten->popup(dbgDaten->viewport()->mapToGlobal(pos));
    });
    // The whole viewport repaints at each scroll step, the delegate's marks together with the
    // cells.
    connect(dbgDaten->verticalScrollBar(), &QScrollBar::valueChanged, dbgDaten->viewport(),
            qOverload<>(&QWidget::update));
}

void TfrmMain::attachGrid()
{
    // Returns at once when a model is already attached, so a second call does nothing, and without
    // a data module or table there is nothing to attach.
    if (DatenModel || !dmData || !dmData->tbDaten)
        return;
    const QFont big = arialPixels(19);
    QFont club(QStringLiteral("Arial"));
    // Point size, unlike the pixel-sized fonts elsewhere in the window.
    club.setPointSize(13);
    const Qt::Alignment centre = Qt::AlignCenter;
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    // Each entry gives field, header, width, alignment, font and a flag. An entry's place is the
    // column number that the col constants name, and the last three, of width 0, are the flag
    // columns the delegate reads.
    QVector<ParticipantColumn> cols = {
        {QStringLiteral("Startnummer"), QStringLiteral("Start-Nr"), 63, centre, big, true},
        {QStringLiteral("NameVorname"), QStringLiteral("Name"), 126, left, big, true},
        {QStringLiteral("Verein"), QStringLiteral("Verein/Gruppe"), 191, left, club, true},
        {QStringLiteral("Jahrgang"), QStringLiteral("JG"), 50, centre, QFont(), false},
        {QStringLiteral("Altersgruppe"), QStringLiteral("AG"), 45, centre, QFont(), false},
        {QStringLiteral("Wettkampfklasse"), QStringLiteral("Wettkampfklasse"), 126, centre, QFont(),
         false},
        {QStringLiteral("Riege"), QStringLiteral("Riege"), 60, centre, QFont(), false},
        {QStringLiteral("SUMPunkte"), QStringLiteral("Punkte"), 64, centre, QFont(), false},
        {QStringLiteral("MDruck"), QString(), 0, centre, QFont(), false},
        {QStringLiteral("MAbwesend"), QString(), 0, centre, QFont(), false},
        {QStringLiteral("MStaffel"), QString(), 0, centre, QFont(), false},
    };
    DatenModel = new ParticipantModel(dmData->tbDaten, cols, this);
    dbgDaten->setModel(DatenModel);
    // The columns exist once the table is open; they get their widths when they appear, and
    // keep what the user made of them while the table stays open.
    connect(DatenModel, &QAbstractItemModel::modelReset, this, [this] { applyColumnLayout(); });
    applyColumnLayout();
    // A row the grid cannot read shows empty; the user hears of it once, not at every repaint.
    connect(DatenModel, &db::TableModel::readFailed, this, [](const QString &message) {
        ui::Ui().beep();
        ui::showTask(
            Prog->PName, QStringLiteral("Teilnehmerdaten konnten nicht gelesen werden"),
            message.toHtmlEscaped()
                + QStringLiteral(
                    "<br><br>Die betroffenen Zeilen werden leer angezeigt. Der Wettkampf ist "
                    "beschädigt. Die Reparatur unter <i>Datei>Datensicherung>Reparieren</i> "
                    "kann die lesbaren Teilnehmer in eine neue Datenbankdatei retten."),
            ui::Icon::Error);
    });

    // The grid's current row and the table's current row are one.
    connect(dbgDaten->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Skips echoes of syncGridToTable, invalid indexes and a closed table; m_syncing
                // stays set while setCurrentRow runs, so the table's currentChanged does not move
                // the grid back.
                if (m_syncing || !current.isValid() || !dmData->tbDaten->Active())
                    return;
                m_syncing = true;
                dmData->tbDaten->setCurrentRow(current.row());
                m_syncing = false;
            });
    // Table to grid on a row change and after each reset, when the selection would otherwise be
    // lost.
    connect(dmData->tbDaten, &db::Table::currentChanged, this, [this] { syncGridToTable(); });
    connect(DatenModel, &QAbstractItemModel::modelReset, this, [this] { syncGridToTable(); });
}

// Gives the columns their widths once per open table. A column count other than colCount, such as
// 0 for a closed table, clears the flag, so the next reset with the full count applies the widths
// again; in between, the user's widths are kept.
void TfrmMain::applyColumnLayout()
{
    const int n = DatenModel ? DatenModel->columnCount() : 0;
    if (n != colCount) {
        m_layoutApplied = false;
        return;
    }
    if (m_layoutApplied)
        return;
    m_layoutApplied = true;
    QHeaderView *h = dbgDaten->horizontalHeader();
    // Allows width 0, which the flag columns have.
    h->setMinimumSectionSize(0);
    const QVector<ParticipantColumn> &cols = DatenModel->columns();
    for (int c = 0; c < n; ++c) {
        h->setSectionResizeMode(c, QHeaderView::Interactive);
        h->resizeSection(c, cols.at(c).width);
    }
    // The name column takes all width the others leave, which is why the grid has no horizontal
    // scroll bar.
    h->setSectionResizeMode(colName, QHeaderView::Stretch);
    for (int c : {int(colMDruck), int(colMAbwesend), int(colMStaffel)})
        dbgDaten->setColumnHidden(c, true);
}

// Moves the grid's selection to the table's current row. It does nothing while controls are off
// (SortBy switches them off while it changes the index) and for a row outside the model.
void TfrmMain::syncGridToTable()
{
    if (m_syncing || !DatenModel)
        return;
    db::Table *t = dmData->tbDaten;
    if (!t->Active() || t->ControlsDisabled())
        return;
    const int row = t->currentRow();
    if (row < 0 || row >= DatenModel->rowCount())
        return;
    m_syncing = true;
    // Keeps the column the user is in, or the first column when there is no current index.
    const QModelIndex idx = DatenModel->index(
        row, dbgDaten->currentIndex().isValid() ? dbgDaten->currentIndex().column() : 0);
    // Selects the whole row, and m_syncing keeps the currentRowChanged handler from writing the
    // row back to the table.
    dbgDaten->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect
                                                         | QItemSelectionModel::Rows);
    m_syncing = false;
}

void TfrmMain::buildStatusBar()
{
    StatusBar = new widgets::PanelStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    // Panels 0 to 3 show the date, the participant count, the filter state and the sort order;
    // RefreshView fills them.
    StatusBar->addPanel(80, Qt::AlignCenter);
    StatusBar->addPanel(100, Qt::AlignCenter);
    StatusBar->addPanel(130, Qt::AlignCenter);
    StatusBar->addPanel(0, Qt::AlignLeft | Qt::AlignVCenter);
    StatusBar->panel(3)->setText(QStringLiteral("Teilnehmer sortiert nach"));
    StatusBar->panel(3)->setPixmap(imlMenuImages.pixmap(menuimages::Sort));
    setStatusBar(StatusBar);
    // A click on panel 2 clears an active filter and a click on panel 3 opens the popup menu
    // (StatusPanelClicked).
    connect(StatusBar, &widgets::PanelStatusBar::panelClicked, this, &TfrmMain::StatusPanelClicked);
}

void TfrmMain::buildPopupMenu()
{
    pmnuDaten = new QMenu(this);
    pmnuDaten->setObjectName(QStringLiteral("pmnuDaten"));
    mnuDruckSetzen = pmnuDaten->addAction(imlMenuImages.icon(menuimages::Print),
                                          QStringLiteral("Druckmarkierung setzen"));
    mnuDruckSetzen->setObjectName(QStringLiteral("mnuDruckSetzen"));
    mnuDruckEntfernen = pmnuDaten->addAction(QStringLiteral("Druckmarkierung entfernen"));
    mnuDruckEntfernen->setObjectName(QStringLiteral("mnuDruckEntfernen"));
    pmnuDaten->addSeparator();
    mnuSortierung = pmnuDaten->addMenu(imlMenuImages.icon(menuimages::Sort),
                                       QStringLiteral("Teilnehmer sortiert nach"));
    mnuSortierung->setObjectName(QStringLiteral("mnuSortierung"));
    // Pairs of caption and index name; the empty index name is start-number order, which
    // RefreshView shows as "sortiert nach Start-Nr.".
    const QList<QPair<QString, QString>> orders = {
        {QStringLiteral("Startnummer"), QString()},
        {QStringLiteral("Name"), QStringLiteral("ixName")},
        {QStringLiteral("Altersgruppe"), QStringLiteral("ixAltersgruppe")},
        {QStringLiteral("Wettkampfklasse"), QStringLiteral("ixWettkampfklasse")},
        {QStringLiteral("Riege"), QStringLiteral("ixRiege")},
        {QStringLiteral("Verein/Gruppe"), QStringLiteral("ixVerein")},
    };
    for (const auto &o : orders) {
        QAction *a = mnuSortierung->addAction(o.first);
        // The empty index name cannot form an object name, so that entry is named after
        // Startnummer instead.
        a->setObjectName(QStringLiteral("mnuSort_")
                         + (o.second.isEmpty() ? QStringLiteral("Startnummer") : o.second));
        const QString index = o.second;
        // The index name is captured by value; the loop's pair does not outlive the loop.
        connect(a, &QAction::triggered, this, [this, index] { SortBy(index); });
    }
    mnuSuchen = pmnuDaten->addAction(actSuchen->icon(), QStringLiteral("Teilnehmer suchen"));
    mnuSuchen->setObjectName(QStringLiteral("mnuSuchen"));
    mnuSuchen->setShortcut(QKeySequence(Qt::Key_F7));
    mnuSuchen->setShortcutContext(Qt::WindowShortcut);
    addAction(mnuSuchen); // F7 works without opening the menu
    mnuAktualisieren = pmnuDaten->addAction(QStringLiteral("Anzeige aktualisieren"));
    mnuAktualisieren->setObjectName(QStringLiteral("mnuAktualisieren"));

    connect(mnuDruckSetzen, &QAction::triggered, this, [this] { SetPrintMark(true); });
    connect(mnuDruckEntfernen, &QAction::triggered, this, [this] { SetPrintMark(false); });
    connect(mnuSuchen, &QAction::triggered, this, &TfrmMain::actSuchenExecute);
    connect(mnuAktualisieren, &QAction::triggered, this, &TfrmMain::RefreshData);
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

QString TfrmMain::PlacementKey()
{
    // The same key is used for loading and for saving the window placement.
    return Prog->RegKeyUser + QStringLiteral("\\Ansicht");
}

// Returns false only when the program password is refused; the constructor stores the result after
// this returns.
bool TfrmMain::FormCreate()
{
    // Caption = program name; the title panel names the program.
    setWindowTitle(Prog->PName);
    lbProgName->setText(ProgramName());
    lbProgName->adjustSize();
    // Placement of the last run.
    LoadWindowPlacement(this, PlacementKey());
    // Program settings: data folder, last database, backup folder, automatic backup.
    LoadProgSettings();
    // The program password, before any database is opened; a wrong entry ends the program.
    if (!Prog->CheckPWProg()) {
        // close() still sees m_created unset, so closeEvent accepts without the backup offer or
        // the settings being saved.
        close();
        RequestTerminate();
        return false;
    }
    // The grid is attached before the first RefreshView, which shows the state with no database:
    // grid hidden, title asking for one.
    attachGrid();
    RefreshView();
    // A restore cut short while it moved files (the program or the PC went down) is finished or
    // undone before any competition is opened, and said.
    if (Prog->CheckDataDir(false))
        FinishInterruptedRestores(Prog->DataDir());
    // The last database. DBOpen reports a database it cannot open itself; anything else that
    // goes wrong is shown here, and the window starts all the same.
    if (dmData) {
        // Every exception DBOpen throws is caught and shown; startup continues with no database
        // open.
        try {
            dmData->DBOpen(false);
        } catch (...) {
            ui::showCurrentError(QStringLiteral("Datenbank konnte nicht geöffnet werden"));
        }
    }
    // A second refresh shows the database just opened, or the empty state when none opened.
    RefreshView();
    return true;
}

// Returns false only when the automatic backup refuses; everything after that point returns true.
bool TfrmMain::FormCloseQuery()
{
    // The backup is offered while the database is still open: declining to close keeps it so.
    if (Prog->AutoBackup && !Prog->BackupZip())
        return false;
    // Pending events other than user input run before the wait box shows.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Prog->ShowWaitInfo(QStringLiteral("Programm wird beendet"));
    // The wait box goes also when a step fails.
    struct HideWaitBox {
        ~HideWaitBox() { Prog->HideWaitInfo(); }
    } hideWaitBox;
    // Order: close the database, show the closed state, then save settings and placement.
    if (dmData)
        dmData->DBClose();
    RefreshView();
    SaveProgSettings();
    SaveWindowPlacement(this, PlacementKey());
    return true;
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    // A window whose creation failed closes without the shutdown sequence.
    if (!m_created) {
        event->accept();
        return;
    }
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Return, keypad Enter and Space open result entry; returning true keeps the grid from acting
    // on the key as well.
    if (watched == dbgDaten && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter
            || ke->key() == Qt::Key_Space) {
            runLeistungen();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Refresh

void TfrmMain::RefreshView()
{
    // While the result entry is open it owns the current row; refreshing would move it.
    if (frmLeistungen && frmLeistungen->isVisible())
        return;

    setWindowTitle(Prog->PName);
    lbWettkampfName->setText(Competition ? Competition->Bezeichnung : QString());
    // Panel 0 shows today's date as day, month and four-digit year, unpadded, with a leading
    // space.
    StatusBar->panel(0)->setText(
        QStringLiteral(" ") + os::currentDateTime().date().toString(QStringLiteral("d.M.yyyy")));
    StatusBar->panel(3)->setText(QString());

    db::Table *t = dmData ? dmData->tbDaten : nullptr;
    // The view counts as open only when the program flag and the table agree.
    const bool open = Prog->DBOpen && t && t->Active();
    QFont filterFont = font();
    if (open) {
        setWindowTitle(Prog->PName + QStringLiteral(" - [") + Prog->AFileName()
                       + QStringLiteral("]"));
        StatusBar->panel(1)->setText(QStringLiteral(" ") + QString::number(t->RecordCount())
                                     + QStringLiteral(" Teilnehmer"));
        StatusBar->panel(2)->setText(QString());
        if (t->Filtered()) {
            StatusBar->panel(2)->setDark(true);
            StatusBar->panel(2)->setText(QStringLiteral("Filter EIN"));
            filterFont.setBold(true);
        } else {
            StatusBar->panel(2)->setDark(false);
            StatusBar->panel(2)->setText(QString());
        }
        // The first "ix" in the index name becomes "sortiert nach ": "ixVerein" gives "sortiert
        // nach Verein". A name with no "ix" shows as it is, and an empty name means start-number
        // order.
        QString sortText = t->IndexName();
        const int ix = sortText.indexOf(QLatin1String("ix"));
        if (ix >= 0)
            sortText.replace(ix, 2, QStringLiteral("sortiert nach "));
        if (sortText.isEmpty())
            sortText = QStringLiteral(" sortiert nach Start-Nr.");
        StatusBar->panel(3)->setText(sortText);
        StatusBar->panel(3)->setPixmap(imlMenuImages.pixmap(menuimages::Sort));
    } else {
        AdvToolBarPager->setCurrentPage(pgWettkampf);
        setWindowTitle(Prog->PName + QStringLiteral(" [Datenbank auswählen]"));
        StatusBar->panel(1)->setText(QString());
        StatusBar->panel(2)->setText(QString());
        StatusBar->panel(2)->setDark(false);
        StatusBar->panel(3)->setText(QString());
    }
    // The filter button turns bold and red while a filter is on, black and normal otherwise.
    if (QToolButton *fb = grpTeilnehmerauswahl->buttonFor(actFilter)) {
        fb->setFont(filterFont);
        QPalette pal = fb->palette();
        // Enabled states only: a disabled button keeps looking disabled.
        const QColor c = filterFont.bold() ? QColor(Qt::red) : QColor(Qt::black);
        pal.setColor(QPalette::Active, QPalette::ButtonText, c);
        pal.setColor(QPalette::Inactive, QPalette::ButtonText, c);
        fb->setPalette(pal);
    }

    if (Prog->ReadOnly) {
        // Replaces the sort text that panel 3 showed.
        StatusBar->panel(3)->setText(QStringLiteral("Schreibschutz"));
        // The ribbon stays as it is; the participants of an open competition are still shown,
        // otherwise a write-protected competition opened at start would show an empty window.
        dbgDaten->setVisible(open);
        lbWettkampfName->setVisible(open);
    } else {
        // Groups left out of this list (Wettkampf, Programm, Installation, Hilfen) stay visible
        // with no database open, so a database can be opened, backups made and help reached.
        for (widgets::RibbonGroup *g :
             {grpDateneingabe, grpTeilnehmerauswahl, grpAuswertung, grpDrucken,
              grpWettkampfvorbereitung, grpDatenaustausch, grpFormulare, grpHilfsmittel})
            g->setVisible(open);
        actEinstellungen->setVisible(open);
        dbgDaten->setVisible(open);
        lbWettkampfName->setVisible(open);
    }

    // Focus goes to the grid only when it would be visible in the window.
    if (dbgDaten->isVisibleTo(this))
        dbgDaten->setFocus();
    dbgDaten->viewport()->update();
    StatusBar->update();
}

void TfrmMain::RefreshData()
{
    // Reloads rows only from an open table; the view is refreshed either way.
    if (dmData->tbDaten->Active())
        dmData->tbDaten->Refresh();
    dbgDaten->viewport()->update();
    RefreshView();
}

// ---------------------------------------------------------------------------------------------
// Guards

bool TfrmMain::CheckParticipantsExist(NoRowsText text)
{
    // Every row counts, also the ones a filter hides: only an empty table has no participants.
    int rows = 0;
    // Counts through SQL on the table's connection, which a filter on the table does not reach.
    if (Prog->DBOpen && dmData->tbDaten->Active()) {
        db::Query q(dmData->tbDaten->connection());
        q.setSQL(QStringLiteral("SELECT COUNT(*) AS Anzahl FROM wettkampfdaten"));
        q.Open();
        // Stays 0 when no database is open, which shows the message below.
        rows = q.FieldByName(QStringLiteral("Anzahl")).AsInteger();
        q.Close();
    }
    if (rows > 0)
        return true;
    QString content;
    // The case picks the message matching the command that needed participants.
    switch (text) {
    case NoRowsText::Leistungen:
        content = QStringLiteral(
            "Bitte geben Sie vor der Eingabe der Leistungen zunächst die Teilnehmerdaten über den Menüpunkt <i>Wettkamppf>Teilnehmer</i>  ein. <br><br>oder<br><br>übernehmen Sie die Daten über  <i>Vorbereitung>Import</i>  aus anderen Programmen.");
        break;
    case NoRowsText::Tabelle:
        content = QStringLiteral(
            "Bitte geben Sie vor der Eingabe der Leistungen zunächst die Teilnehmerdaten über den Menüpunkt <i>Wettkampf>Teilnehmer</i>  ein. <br><br>oder<br><br>übernehmen Sie die Daten über  <i>Vorbereitung>Import</i>  aus anderen Programmen.");
        break;
    case NoRowsText::Vorbereitung:
        content = QStringLiteral(
            "Bitte geben Sie zunächst die Teilnehmerdaten über <i>Start>Eingabe Teilnehmern</i>  ein. <br><br>oder<br><br>übernehmen Sie die Daten über  <i>Extras>Import</i>  aus anderen Programmen.");
        break;
    }
    ui::Ui().beep();
    infoTask(QStringLiteral("Keine Teilnehmerdaten vorhanden"), content);
    return false;
}

bool TfrmMain::CheckCompetitionDate()
{
    // 2.0 is 1 January 1900 in day numbers since 30 December 1899.
    if (Competition && Competition->Wettkampfdatum >= 2.0)
        return true;
    infoTask(
        QStringLiteral("Zunächst Wettkampfdaten eintragen"),
        QStringLiteral(
            "Bitte tragen Sie vor der Eingabe der Teilnehmerdaten zunächst über den Menüpunkt <b>Veranstaltungen>Einstellungen</b> das richtige Veranstaltungsdatum und weitere wichtige Wettkampfdatum ein."));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Commands

void TfrmMain::actOeffnenExecute()
{
    // The data folder is created where it is missing. When that fails, DBSelect still runs:
    // it tells the user that the folder is missing, where stopping here would say nothing.
    Prog->CheckDataDir(false);
    dmData->DBSelect();
    RefreshView();
}

void TfrmMain::actEinstellungenExecute()
{
    // Needs an open database and the administrator password; either missing ends the command
    // silently here.
    if (!Prog->DBOpen || !Prog->CheckPWAdmin())
        return;
    // Everything that depends on the settings is read again with the competition.
    if (widgets::runModal(frmOptions, this)) {
        dmData->DBClose();
        dmData->DBOpen();
    }
    RefreshView();
}

void TfrmMain::runLeistungen()
{
    // The grid's double-click, its keys and the search reach this too, so they obey the action's
    // own enabled and visible state.
    if (!actLeistungen->isEnabled() || !actLeistungen->isVisible())
        return;
    if (!CheckParticipantsExist(NoRowsText::Leistungen))
        return;
    // Freed before the refresh, which would otherwise find the window still there.
    widgets::runModal(frmLeistungen, this);
    RefreshView();
}

void TfrmMain::actTeilnehmerExecute()
{
    // Participants are entered only once the competition has a date.
    if (!CheckCompetitionDate())
        return;
    widgets::runModal(frmDatenblatt, this);
    // The table's buffers are flushed once the participant form closes, before the view is
    // refreshed.
    dmData->DBFlushBuffers();
    RefreshView();
}

void TfrmMain::actTabelleExecute()
{
    if (!CheckParticipantsExist(NoRowsText::Tabelle))
        return;
    db::Table *t = dmData->tbDaten;
    // The filter is cleared first, so the list shows every participant.
    dmData->SetDBFilter(QString());
    t->Refresh();
    // The list opens where it was last closed, or over the main window the first time; its bounds
    // are kept for the next opening.
    widgets::runModal(frmLeistungenListe, this, [this](TfrmLeistungenListe &w) {
        PlaceByBounds(&w, ResultEntryWindowBounds);
        w.execute();
        StoreBounds(&w, ResultEntryWindowBounds);
    });
    // After the list closes, the table is reloaded and back on its first row, to show what the
    // list changed.
    if (t->Active()) {
        t->Refresh();
        t->First();
    }
    dbgDaten->viewport()->update();
    RefreshView();
}

void TfrmMain::actErgebnisseExecute()
{
    if (!Prog->DBOpen || !dmData->tbDaten->Active())
        return;
    // Placed and remembered like the list in actTabelleExecute, with bounds of its own.
    widgets::runModal(frmRangliste, this, [this](TfrmRangliste &w) {
        PlaceByBounds(&w, ResultsViewWindowBounds);
        w.execute();
        StoreBounds(&w, ResultsViewWindowBounds);
    });
    RefreshView();
}

void TfrmMain::actStatistikExecute()
{
    if (!Prog->DBOpen || !dmData->tbDaten->Active())
        return;
    // At the main window's left edge and as high as it, in a width of its own.
    widgets::runModal(frmStatistik, this, [this](TfrmStatistik &w) {
        const QRect g = geometry();
        w.setGeometry(g.left(), g.top(), w.width(), g.height());
        return w.execute();
    });
}

void TfrmMain::actDruckenExecute()
{
    QString formular;
    bool preview = false;
    // A template is taken only when the dialog is confirmed; an empty name prints nothing.
    widgets::runModal(DBPrintFRM, this, [&](TDBPrintFRM &w) {
        if (w.execute(PrintState.LastTemplateGroup)) {
            formular = w.Formular();
            preview = w.Preview;
        }
    });
    dmData->Qy->Close();
    if (!formular.isEmpty())
        PrintFormular(formular, preview);
    db::Table *t = dmData->tbDaten;
    // The table is reloaded and set on its first row after printing, so the grid shows any print
    // marks it changed.
    if (t->Active()) {
        t->Refresh();
        t->First();
    }
    dbgDaten->viewport()->update();
    RefreshView();
}

void TfrmMain::actBearbeitenExecute()
{
    // Editing a template writes into the template folder: a folder the user may not change
    // stops here with its own message, before anything is chosen.
    const QString folder = Prog->TemplateDir();
    if (!TestFolderWritable(folder, true))
        return;
    ChooseAndEditTemplate(this, folder);
}

// The bounds hold left, top, right and bottom, where right is left plus width. {100, 50, 900, 650}
// gives a rectangle at 100,50 of 800 by 600; a right of 0 or less means nothing stored yet.
void TfrmMain::PlaceByBounds(QWidget *w, const int bounds[4]) const
{
    // The main window's rectangle the first time, afterwards where the user left the window.
    QRect r = geometry();
    if (bounds[2] > 0)
        r = QRect(bounds[0], bounds[1], bounds[2] - bounds[0], bounds[3] - bounds[1]);
    w->setGeometry(r);
}

// Writes left plus width, not QRect::right (one less), so PlaceByBounds gets the same size back:
// 800 wide is stored as 900 and read back as 800.
void TfrmMain::StoreBounds(const QWidget *w, int bounds[4])
{
    const QRect r = w->geometry();
    bounds[0] = r.left();
    bounds[1] = r.top();
    bounds[2] = r.left() + r.width();
    bounds[3] = r.top() + r.height();
}

void TfrmMain::actUpdatesExecute()
{
    if (!Prog->CheckPWAdmin())
        return;
    widgets::runModal(frmUpdates, this, [](TfrmUpdates &w) {
        // The update window is handed a routine that backs up the database through the data
        // module.
        w.OnDataBaseBackup = [] { return dmData->DataBaseBackup(); };
        return w.execute();
    });
    RefreshView();
}

void TfrmMain::actInfoExecute()
{
    Prog->ShowProgInfo(QString());
}

void TfrmMain::actSuchenExecute()
{
    if (!Prog->DBOpen || !dmData->tbDaten->Active())
        return;
    db::Table *t = dmData->tbDaten;
    // CheckBrowseMode is called before the search dialog opens.
    t->CheckBrowseMode();
    bool located = false;
    TfrmSuchenTeilnehmer *dlg = nullptr;
    const int nr = widgets::runModal(dlg, this);
    // A negative result means no start number; a found number clears the filter, so Locate also
    // reaches rows the filter hid.
    if (nr >= 0) {
        t->SetFiltered(false);
        dmData->SetDBFilter(QString());
        located = t->Locate(QStringLiteral("Startnummer"), nr);
    }
    // Only a participant that was found opens in result entry, after the view shows the cleared
    // filter.
    if (located) {
        RefreshView();
        runLeistungen();
    }
    dbgDaten->viewport()->update();
}

void TfrmMain::actZusatzExecute()
{
    // Needs an open database and the administrator password; the password is asked only when a
    // database is open.
    if (!Prog->DBOpen || !dmData->tbDaten->Active() || !Prog->CheckPWAdmin())
        return;
    widgets::runModal(frmZusatzfunktionen, this);
    RefreshData();
}

bool TfrmMain::CheckBulkAssignment()
{
    // The conditions run in order, so the password is asked only with an open database, and
    // participants are counted only after the password is accepted.
    return Prog->DBOpen && dmData->tbDaten->Active() && Prog->CheckPWAdmin()
           && CheckParticipantsExist(NoRowsText::Vorbereitung);
}

// Flushes the buffers, reloads the table and returns to its first row, for commands that change
// many rows at once.
void TfrmMain::ReloadFromFirstRow()
{
    dmData->DBFlushBuffers();
    db::Table *t = dmData->tbDaten;
    if (t->Active()) {
        t->Refresh();
        t->First();
    }
    dbgDaten->viewport()->update();
    RefreshView();
}

void TfrmMain::actDisziplinenExecute()
{
    if (!CheckBulkAssignment())
        return;
    widgets::runModal(frmDisziplinenZuordnung, this);
    dmData->DBFlushBuffers();
    RefreshData();
}

void TfrmMain::actKlassenExecute()
{
    if (!CheckBulkAssignment())
        return;
    widgets::runModal(frmZuordnungWK, this);
    ReloadFromFirstRow();
}

void TfrmMain::actRiegenExecute()
{
    if (!CheckBulkAssignment())
        return;
    // SetVereine runs before the squad window opens, SetRiegen after it closes.
    dmData->SetVereine();
    widgets::runModal(frmRiegen, this);
    dmData->SetRiegen();
    ReloadFromFirstRow();
}

void TfrmMain::actDatensicherungExecute()
{
    // The database is closed first and the view shows that state (groups and grid hidden) while
    // the backup dialog is open.
    dmData->DBClose();
    RefreshView();
    // The dialog opens the current database again when it closes.
    dmData->DBBackup();
    RefreshView();
}

void TfrmMain::actImportExecute()
{
    // Import needs an open database and the administrator password, and reloads the grid
    // afterwards.
    if (!Prog->DBOpen || !dmData->tbDaten->Active() || !Prog->CheckPWAdmin())
        return;
    widgets::runModal(frmDatenimport, this);
    dmData->DBFlushBuffers();
    RefreshData();
}

void TfrmMain::actExportExecute()
{
    if (!Prog->DBOpen || !dmData->tbDaten->Active() || !Prog->CheckPWAdmin())
        return;
    widgets::runModal(frmDatenexport, this);
}

void TfrmMain::actFilterExecute()
{
    QString expression;
    // The filter expression is applied only when the dialog is confirmed; a cancel keeps the
    // current filter.
    const bool confirmed = widgets::runModal(frmDBFilter, this, [&expression](TfrmDBFilter &w) {
        const bool ok = w.execute();
        expression = w.Filter;
        return ok;
    });
    if (confirmed)
        dmData->SetDBFilter(expression);
    dbgDaten->viewport()->update();
    RefreshView();
}

void TfrmMain::actDesktopsymbolExecute()
{
    Prog->CreateDesktopIcon();
}

void TfrmMain::SetPrintMark(bool on)
{
    db::Table *t = dmData ? dmData->tbDaten : nullptr;
    // Without a row to mark, editing would start a new, empty participant instead.
    if (!t || !t->Active() || t->RecordCount() == 0)
        return;
    try {
        // Edits the current row, sets its MDruck flag and posts it.
        t->Edit();
        t->FieldByName(QStringLiteral("MDruck")).SetAsBoolean(on);
        t->Post();
    } catch (const db::Abort &) {
        // The row rules have told the user why the row was refused.
        t->Cancel();
    } catch (const db::Error &e) {
        // Cancel drops the edit before any message, so the row is not left in edit mode.
        t->Cancel();
        // A mark of a write-protected competition is simply not set; the print marks do not
        // check the read-only flag first.
        if (e.engineCode() != db::ReadOnlyData)
            ui::showError(QStringLiteral("Die Druckmarkierung konnte nicht gespeichert werden"), e);
    }
    // Repaints so the delegate shows or removes the print mark at once.
    dbgDaten->viewport()->update();
}

void TfrmMain::SortBy(const QString &indexName)
{
    db::Table *t = dmData->tbDaten;
    {
        // While controls are off, syncGridToTable does nothing. The block ends before RefreshView,
        // so the status bar reads the new index name and the grid is back in step.
        const db::ControlsOff off(*t);
        t->SetIndexName(indexName);
        if (t->Active())
            t->First();
    }
    RefreshView();
    // The beep confirms the new order.
    ui::Ui().beep();
}

void TfrmMain::StatusPanelClicked(int panel)
{
    // Panel 2 is the filter panel: a click while a filter is on clears it.
    if (panel == 2) {
        db::Table *t = dmData->tbDaten;
        if (t->Active() && t->Filtered()) {
            dmData->SetDBFilter(QString());
            dbgDaten->viewport()->update();
            RefreshView();
        }
    } else if (panel == 3) {
        // Opens the popup menu 200 pixels right of and 100 pixels above the status bar's top-left
        // corner.
        pmnuDaten->popup(StatusBar->mapToGlobal(QPoint(200, -100)));
    }
}
