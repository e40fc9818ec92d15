#pragma once
// The program's only main window: ribbon, title panel, participant grid and status bar. Every
// feature starts here, runs modally and ends with RefreshView.

#include "platform/widgets/ImageList.h"

#include <QMainWindow>
#include <QStyledItemDelegate>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTableView;
class ParticipantModel;

namespace widgets {
class Ribbon;
class RibbonGroup;
class RibbonPage;
class PanelStatusBar;
} // namespace widgets

// Draws the relay, print and absent marks over the grid's own cell painting.
class TParticipantGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TParticipantGridDelegate(const widgets::ImageList *images, QObject *parent);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

private:
    const widgets::ImageList *m_images;
};

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // False when the creation ended early (wrong program password): the program must end.
    bool Created() const { return m_created; }
    // The settings key of the window placements.
    static QString PlacementKey();

    void RefreshView();

    // Column indices of the grid.
    enum Column {
        colStartnummer = 0,
        colName,
        colVerein,
        colJahrgang,
        colAltersgruppe,
        colWettkampfklasse,
        colRiege,
        colPunkte,
        colMDruck,
        colMAbwesend,
        colMStaffel,
        colCount
    };

    // Guards shared by the commands; each reports its refusal itself.
    enum class NoRowsText { Leistungen, Tabelle, Vorbereitung };
    bool CheckParticipantsExist(NoRowsText text);
    bool CheckCompetitionDate();
    // The guards of the bulk assignments: an open competition, the administrator password and
    // at least one participant.
    bool CheckBulkAssignment();

    // Commands (the ribbon's are wired in the command table of fmain.cpp).
    void actOeffnenExecute();
    void actEinstellungenExecute();
    void actTeilnehmerExecute();
    void actSuchenExecute();
    void actFilterExecute();
    void actDatensicherungExecute();
    void actDesktopsymbolExecute();
    void actUpdatesExecute();
    void actZusatzExecute();
    void actDisziplinenExecute();
    void actKlassenExecute();
    void actRiegenExecute();
    void actImportExecute();
    void actExportExecute();
    void actTabelleExecute();
    void actErgebnisseExecute();
    void actStatistikExecute();
    void actDruckenExecute();
    void actBearbeitenExecute();
    void actInfoExecute();
    void runLeistungen();
    void SetPrintMark(bool on);
    void SortBy(const QString &indexName);
    void RefreshData();
    // After a bulk change: buffers flushed, participants re-read from the first row, grid and
    // window refreshed.
    void ReloadFromFirstRow();
    void StatusPanelClicked(int panel);

    // Run-time memory of the result table and results view placement (left, top, right, bottom).
    int ResultEntryWindowBounds[4] = {0, 0, 0, 0};
    int ResultsViewWindowBounds[4] = {0, 0, 0, 0};

    widgets::Ribbon *AdvToolBarPager = nullptr;
    widgets::RibbonPage *pgWettkampf = nullptr;
    widgets::RibbonPage *pgVorbereitung = nullptr;
    widgets::RibbonPage *pgHilfe = nullptr;
    widgets::RibbonGroup *grpWettkampf = nullptr;
    widgets::RibbonGroup *grpDateneingabe = nullptr;
    widgets::RibbonGroup *grpTeilnehmerauswahl = nullptr;
    widgets::RibbonGroup *grpAuswertung = nullptr;
    widgets::RibbonGroup *grpDrucken = nullptr;
    widgets::RibbonGroup *grpWettkampfvorbereitung = nullptr;
    widgets::RibbonGroup *grpDatenaustausch = nullptr;
    widgets::RibbonGroup *grpFormulare = nullptr;
    widgets::RibbonGroup *grpProgramm = nullptr;
    widgets::RibbonGroup *grpHilfsmittel = nullptr;
    widgets::RibbonGroup *grpInstallation = nullptr;
    widgets::RibbonGroup *grpHilfen = nullptr;

    QAction *actOeffnen = nullptr;
    QAction *actEinstellungen = nullptr;
    QAction *actTeilnehmer = nullptr;
    QAction *actLeistungen = nullptr;
    QAction *actTabelle = nullptr;
    QAction *actSuchen = nullptr;
    QAction *actFilter = nullptr;
    QAction *actErgebnisse = nullptr;
    QAction *actStatistik = nullptr;
    QAction *actDrucken = nullptr;
    QAction *actDisziplinen = nullptr;
    QAction *actKlassen = nullptr;
    QAction *actRiegen = nullptr;
    QAction *actImport = nullptr;
    QAction *actExport = nullptr;
    QAction *actBearbeiten = nullptr;
    QAction *actDatensicherung = nullptr;
    QAction *actZusatz = nullptr;
    QAction *actUpdates = nullptr;
    QAction *actDesktopsymbol = nullptr;
    QAction *actInfo = nullptr;
    QAction *actWettkampfOeffnen = nullptr; // application menu
    QAction *actMenuDatensicherung = nullptr;
    QAction *actBeenden = nullptr;

    QFrame *pnTitle = nullptr;
    QLabel *lbProgName = nullptr;
    QLabel *lbWettkampfName = nullptr;
    QTableView *dbgDaten = nullptr;
    ParticipantModel *DatenModel = nullptr;
    widgets::PanelStatusBar *StatusBar = nullptr;

    QMenu *pmnuDaten = nullptr;
    QAction *mnuDruckSetzen = nullptr;
    QAction *mnuDruckEntfernen = nullptr;
    QMenu *mnuSortierung = nullptr;
    QAction *mnuSuchen = nullptr;
    QAction *mnuAktualisieren = nullptr;

    widgets::ImageList imlMenuImages;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Creation steps in their fixed order; false ends the program.
    bool FormCreate();
    // The shutdown sequence; false keeps the window open.
    bool FormCloseQuery();

    void buildRibbon();
    void buildTitle();
    void buildGrid();
    void buildStatusBar();
    void buildPopupMenu();
    void attachGrid();
    void syncGridToTable();
    void applyColumnLayout();
    // Placement of the result table and the results view from the remembered bounds.
    void PlaceByBounds(QWidget *w, const int bounds[4]) const;
    static void StoreBounds(const QWidget *w, int bounds[4]);
    QAction *makeAction(const QString &name, const QString &text, const QString &hint,
                        const QString &themeName, int fallback);

    bool m_created = false;
    bool m_syncing = false;
    bool m_layoutApplied = false;
};

extern TfrmMain *frmMain;
