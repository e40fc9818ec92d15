/*
 * Drives the program's main window through Qt Test and checks what each command leaves behind:
 * database rows, status-bar texts, ribbon state, dialogs and saved settings. Every test slot
 * builds a fresh window over the fixture's data folder, so the window opens whatever competition
 * the settings name as the last one. Dialogs are answered by ModalDriver scripts, which must be
 * registered before the call that opens them. ScriptedUi records message, task, beep and password
 * calls and hands out queued answers. init builds the fixed clock, scripted UI and fixture before
 * the competition model; cleanup closes the window first and fails if any dialog script went
 * unused.
 */
#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "frame/VLUpdates.h"
#include "platform/db/Query.h"
#include "platform/db/Table.h"
#include "platform/os/Settings.h"
#include "platform/widgets/PanelStatusBar.h"
#include "platform/report/Designer.h"
#include "platform/widgets/Ribbon.h"
#include "reports/DBPrint.h"
#include "reports/PreviewFR.h"
#include "reports/PrintState.h"
#include "reports/fPrintErgebnisliste.h"
#include "reports/VLFormularAuswahlFR.h"
#include "storage/Data.h"
#include "storage/DataRowRules.h"
#include "storage/Wettkampfdaten.h"
#include "support/BrokenFiles.h"
#include "support/Clock.h"
#include "support/CompetitionGenerator.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "ui/fDBFilter.h"
#include "ui/fDatenblatt.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/MenuImages.h"
#include "ui/ParticipantModel.h"
#include "ui/fLeistungen.h"
#include "ui/fLeistungenListe.h"
#include "ui/fRangliste.h"
#include "ui/fStatistik.h"
#include "ui/fDisziplinenZuordnung.h"
#include "ui/fRiegen.h"
#include "ui/fZuordnungWK.h"
#include "ui/fZusatzfunktionen.h"
#include "ui/fmain.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QDialog>
#include <QTimer>

using testsupport::child;
using testsupport::ModalDriver;

namespace {

// Needs a live window, since frmMain is read directly. As these tests use the panels, 0 holds the
// day, 1 the participant count, 2 the filter state, and 3 the sort order or the write protection.
QString panel(int i)
{
    return frmMain->StatusBar->panel(i)->text();
}

// Counts through a separate query on the program's database, so a filter set on tbDaten does not
// affect the result. A non-empty where is appended after " WHERE "; for example "MDruck = 1" gives
// "SELECT COUNT(*) AS N FROM wettkampfdaten WHERE MDruck = 1". An empty where counts every row.
int countRows(const QString &where = QString())
{
    db::Query q(&dmData->DataBase);
    q.setSQL(QStringLiteral("SELECT COUNT(*) AS N FROM wettkampfdaten")
             + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where));
    q.Open();
    return q.FieldByName(QStringLiteral("N")).AsInteger();
}

// Runs a statement that returns no rows, straight on the database. Tests use it to change rows
// behind the window's back and then check that a refresh or a closing dialog re-reads them.
void exec(const QString &sql)
{
    db::Query q(&dmData->DataBase);
    q.setSQL(sql);
    q.ExecSQL();
}

// Follows tbDaten's record cursor, not the grid's selection. Tests that compare the two therefore
// show that the window keeps them in step.
int currentStartnummer()
{
    return dmData->tbDaten->FieldByName(QStringLiteral("Startnummer")).AsInteger();
}

// Saves a picture of the widget when PISTO_SCREENSHOT_DIR names a folder (screenshots under a
// real X server); the picture is taken and checked for size either way.
void shot(QWidget *w, const QString &name)
{
    // The grab runs even when no folder is named, so every call still checks that the widget
    // paints to a pixmap wider than 100 pixels.
    const QPixmap pm = w->grab();
    QVERIFY(!pm.isNull() && pm.width() > 100);
    const QString dir = qEnvironmentVariable("PISTO_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(pm.save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// Compares red, green and blue each within tol and ignores alpha. For example, (220, 30, 30)
// against (240, 50, 10) differs by 20 in every channel, so it counts as near with the default 40
// but not with a tolerance of 10.
bool near(const QColor &a, const QColor &b, int tol = 40)
{
    return qAbs(a.red() - b.red()) <= tol && qAbs(a.green() - b.green()) <= tol
           && qAbs(a.blue() - b.blue()) <= tol;
}

} // namespace

// Qt Test runs each private slot between init and cleanup, so every test starts with a new clock,
// scripted UI, fixture and competition model. The global frmMain is created and destroyed by the
// helpers below.
class TestFmain : public QObject {
    Q_OBJECT
    testsupport::FixedClock *m_clock = nullptr;
    // Records the calls the program makes to its message, task, beep and password helpers, and
    // returns the answers queued with answer().
    testsupport::ScriptedUi *m_ui = nullptr;
    // Owns the temporary data folder and can create competitions in it. cleanup deletes it only
    // after the window is closed.
    testsupport::DataFixture *m_fx = nullptr;

    // The program settings point at the fixture's data folder and name the last database.
    void setLastDatabase(const QString &name)
    {
        os::RegistryKey datei(Prog->RegKeyUser + QStringLiteral("\\Datei"));
        datei.writeString(QStringLiteral("DO"), QStringLiteral("A"));
        datei.writeString(QStringLiteral("DatenordnerA"), m_fx->dataDir());
        // An empty name makes the window start without a competition; startWithoutLastDatabase
        // relies on this.
        datei.writeString(QStringLiteral("Datenbank"), name);
    }
    void startWindow(const QString &lastDb)
    {
        // The settings must be written before TfrmMain is constructed, because the window opens
        // the named competition while it is being created.
        setLastDatabase(lastDb);
        frmMain = new TfrmMain;
        QVERIFY(frmMain->Created());
        frmMain->show();
        // Waiting for the window to be exposed gives it its real geometry, so later checks on
        // visibility, sizes and pixels see the window as it is painted.
        QVERIFY(QTest::qWaitForWindowExposed(frmMain));
    }
    void closeWindow()
    {
        // Returns early when there is no window, so cleanup can call it after tests that already
        // closed and deleted the window themselves.
        if (!frmMain)
            return;
        // The exit backup has tests of its own.
        Prog->AutoBackup = false;
        // close() runs the window's own close handling (which, as
        // closingSavesTheSettingsAndClosesTheDatabase shows, saves settings and closes the
        // database) before the object is deleted. frmMain is then cleared so the next startWindow
        // and cleanup see no window.
        frmMain->close();
        delete frmMain;
        frmMain = nullptr;
    }
    void startWithSample()
    {
        // Writes the sample competition under the name "Musterdaten". startWindow then names it as
        // the last database, so it opens while the window is created.
        QVERIFY(dmData->DBCreateMusterdaten());
        startWindow(QStringLiteral("Musterdaten"));
        QVERIFY(Prog->DBOpen);
    }

    // The administrator password "geheim" is set and not yet entered in this run; the command,
    // given a wrong one, opens no window.
    void refusedWithAWrongAdminPassword(QAction *command)
    {
        Prog->PWAdmin = QStringLiteral("geheim");
        // Clearing the password kept from earlier entries forces a fresh prompt, even if an
        // earlier step in the same test gave the correct password.
        Prog->PWAdminTMP.clear();
        bool opened = false;
        // The timer fires while a command's modal window would be running in its own event loop.
        // It closes any such window, so a window that opens by mistake is recorded and cannot hang
        // the test.
        QTimer::singleShot(300, [&] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = true;
                w->close();
            }
        });
        // The answer is queued before the trigger, because the password prompt is asked inside the
        // command.
        m_ui->answer(QStringLiteral("falsch"));
        command->trigger();
        // Waiting 400 ms, longer than the 300 ms timer, makes sure the check has run before the
        // result is read, even when the command returned at once.
        QTest::qWait(400);
        QVERIFY(!opened);
    }

private Q_SLOTS:
    void init()
    {
        // The clock, UI and fixture are created before InitializeCompetitionModel, so the model is
        // set up while they already exist; cleanup takes them down in the reverse order.
        m_clock = new testsupport::FixedClock(2025, 6, 14);
        m_ui = new testsupport::ScriptedUi;
        m_fx = new testsupport::DataFixture;
        InitializeCompetitionModel();
    }
    void cleanup()
    {
        // The window is closed while the model and fixture still exist, because closing it closes
        // the competition and saves settings.
        closeWindow();
        FinalizeCompetitionModel();
        delete m_fx;
        delete m_ui;
        delete m_clock;
        // Fails the test if any ModalDriver script it registered was never consumed, for example
        // when an expected dialog did not appear.
        QVERIFY(ModalDriver::allDone());
    }

    // With no last competition named, the window asks for a database in its title, leaves panels 1
    // to 3 empty, hides the grid and the competition name, and reduces its ribbon pages.
    void startWithoutLastDatabase()
    {
        startWindow(QString());
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("VLK Pistomatikum [Datenbank auswählen]"));
        QCOMPARE(frmMain->AdvToolBarPager->currentPage(), frmMain->pgWettkampf);
        // The day comes from the fixed clock set in init: a leading space, then day and month
        // without leading zeros.
        QCOMPARE(panel(0), QStringLiteral(" 14.6.2025"));
        QCOMPARE(panel(1), QString());
        QCOMPARE(panel(2), QString());
        QCOMPARE(panel(3), QString());
        QCOMPARE(frmMain->lbProgName->text(), QStringLiteral("VLK Pistomatikum"));
        QVERIFY(!frmMain->dbgDaten->isVisible());
        QVERIFY(!frmMain->lbWettkampfName->isVisible());
        // The first page holds "Öffnen" only.
        QStringList shown;
        // isVisibleTo(frmMain) checks what the window would show, so groups hidden by the window
        // count as hidden, while buttons merely scrolled away do not.
        for (widgets::RibbonGroup *g : frmMain->pgWettkampf->groups())
            if (g->isVisibleTo(frmMain))
                for (QToolButton *b : g->buttons())
                    if (b->isVisibleTo(frmMain))
                        shown << b->text();
        QCOMPARE(shown, QStringList({"Öffnen"}));
        // The second page holds the backup only.
        shown.clear();
        // (a page not shown: what counts is what the page would show)
        for (widgets::RibbonGroup *g : frmMain->pgVorbereitung->groups())
            if (g->isVisibleTo(frmMain->pgVorbereitung))
                for (QToolButton *b : g->buttons())
                    if (b->isVisibleTo(frmMain->pgVorbereitung))
                        shown << b->text();
        QCOMPARE(shown, QStringList({"Datensicherung"}));
        QVERIFY(frmMain->actDatensicherung->isEnabled());
        // The help page stays whole.
        for (widgets::RibbonGroup *g : frmMain->pgHilfe->groups())
            QVERIFY(g->isVisibleTo(frmMain->pgHilfe));
        QVERIFY(frmMain->actOeffnen->isEnabled());
    }

    // Encodes each page as "title = caption:buttons | caption:buttons", so a single comparison
    // checks the order of pages, groups and buttons at once.
    void ribbonHasEveryGroupInOrder()
    {
        startWindow(QString());
        widgets::Ribbon *r = frmMain->AdvToolBarPager;
        QCOMPARE(r->count(), 3);
        QStringList layout;
        for (widgets::RibbonPage *p : r->pages()) {
            QStringList groups;
            for (widgets::RibbonGroup *g : p->groups()) {
                QStringList buttons;
                for (QToolButton *b : g->buttons())
                    buttons << b->text();
                groups << g->caption() + QLatin1Char(':') + buttons.join(QLatin1Char(','));
            }
            layout << p->title() + QStringLiteral(" = ") + groups.join(QStringLiteral(" | "));
        }
        QCOMPARE(
            layout,
            QStringList(
                {"Wettkampf = Wettkampf:Öffnen,Einstellungen | Dateneingabe:Teilnehmer,Leistungen,Tabelle | "
                 "Teilnehmerauswahl:Suchen,Filter | Auswertung:Ergebnisse,Statistik | Drucken:Drucken",
                 "Vorbereitung = Wettkampfvorbereitung:Disziplinen,Klassen,Riegen | Datenaustausch:Import,Export | "
                 "Formulare:Bearbeiten | Programm:Datensicherung | Hilfsmittel:Zusatz",
                 "Hilfe = Installation:Updates,Desktopsymbol | Hilfen zum Programm:Info"}));
        QCOMPARE(frmMain->actOeffnen->toolTip(), QStringLiteral("Wettkampf auswählen"));
        QCOMPARE(frmMain->actTeilnehmer->toolTip(), QStringLiteral("Teilnehmerdaten eingeben"));
        QCOMPARE(frmMain->actDatensicherung->toolTip(),
                 QStringLiteral("Daten sichern und wiederherstellen"));
        QCOMPARE(frmMain->actBearbeiten->toolTip(),
                 QStringLiteral("Listen und Formulare bearbeiten"));
        QCOMPARE(frmMain->actUpdates->toolTip(), QStringLiteral("Softwareupdates installieren"));
        QCOMPARE(frmMain->actDesktopsymbol->toolTip(),
                 QStringLiteral("Programmsymbol auf Desktop anlegen"));
        QCOMPARE(r->applicationButton()->text(), QStringLiteral("Datei"));
        QStringList menu;
        // Separators and actions without text are skipped, so only the named entries of the
        // application menu are compared.
        for (QAction *a : r->applicationMenu()->actions())
            if (!a->isSeparator() && !a->text().isEmpty())
                menu << a->text();
        QCOMPARE(menu, QStringList({"Wettkampf öffnen...", "Datensicherung", "Beenden"}));
        // The minimum size is checked here, in the state with no competition open.
        QCOMPARE(frmMain->minimumSize(), QSize(580, 300));
        // Commands whose windows are not built yet are shown but cannot be used; the menu
        // entries follow the ribbon commands they stand for.
        QStringList usable;
        // Enabled state is read from each button's default action, because the ribbon buttons run
        // those actions.
        for (widgets::RibbonPage *p : r->pages())
            for (widgets::RibbonGroup *g : p->groups())
                for (QToolButton *b : g->buttons())
                    if (b->defaultAction()->isEnabled())
                        usable << b->text();
        // The list holds every button of the layout above except "Einstellungen". So with no
        // competition open, every ribbon command is enabled except the competition settings.
        QCOMPARE(usable, QStringList({"Öffnen",  "Teilnehmer",  "Leistungen",    "Tabelle",
                                      "Suchen",  "Filter",      "Ergebnisse",    "Statistik",
                                      "Drucken", "Disziplinen", "Klassen",       "Riegen",
                                      "Import",  "Export",      "Bearbeiten",    "Datensicherung",
                                      "Zusatz",  "Updates",     "Desktopsymbol", "Info"}));
        QVERIFY(frmMain->actWettkampfOeffnen->isEnabled());
        QVERIFY(frmMain->actMenuDatensicherung->isEnabled());
        QVERIFY(frmMain->actBeenden->isEnabled());
    }

    void sampleCompetitionShowsItsParticipants()
    {
        startWithSample();
        // The expected count comes from SQL, so panel 1 and the grid row count are checked against
        // the table itself rather than against the window's own figures.
        const int n = countRows();
        QVERIFY(n > 10);
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("VLK Pistomatikum - [Musterdaten]"));
        QCOMPARE(panel(1), QStringLiteral(" %1 Teilnehmer").arg(n));
        QCOMPARE(panel(2), QString());
        QCOMPARE(panel(3), QStringLiteral(" sortiert nach Start-Nr."));
        QVERIFY(frmMain->dbgDaten->isVisible());
        QCOMPARE(frmMain->lbWettkampfName->text(), Competition->Bezeichnung);
        for (widgets::RibbonGroup *g : {frmMain->grpDateneingabe, frmMain->grpTeilnehmerauswahl,
                                        frmMain->grpAuswertung, frmMain->grpDrucken})
            QVERIFY(g->isVisibleTo(frmMain));
        QVERIFY(frmMain->actEinstellungen->isVisible());

        QTableView *grid = frmMain->dbgDaten;
        QCOMPARE(grid->model()->rowCount(), n);
        // The model has colCount columns, more than the eight headers named below; columns 8, 9
        // and 10 exist but are hidden in the view.
        QCOMPARE(grid->model()->columnCount(), int(TfrmMain::colCount));
        const QStringList headers = {"Start-Nr",        "Name",  "Verein/Gruppe", "JG", "AG",
                                     "Wettkampfklasse", "Riege", "Punkte"};
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(grid->model()->headerData(c, Qt::Horizontal).toString(), headers.at(c));
        for (int c : {8, 9, 10})
            QVERIFY(grid->isColumnHidden(c));
        // Start number, club and points have fixed widths, while the name column stretches to take
        // up the rest of the width.
        QCOMPARE(grid->horizontalHeader()->sectionSize(TfrmMain::colStartnummer), 63);
        QCOMPARE(grid->horizontalHeader()->sectionSize(TfrmMain::colVerein), 191);
        QCOMPARE(grid->horizontalHeader()->sectionSize(TfrmMain::colPunkte), 64);
        QCOMPARE(grid->horizontalHeader()->sectionResizeMode(TfrmMain::colName),
                 QHeaderView::Stretch);
        QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 30);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(grid->alternatingRowColors());
        // The model supplies presentation through its roles: the start number is centred and names
        // use a 19-pixel font.
        QCOMPARE(grid->model()->data(grid->model()->index(0, 0), Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignCenter));
        QCOMPARE(grid->model()
                     ->data(grid->model()->index(0, 1), Qt::FontRole)
                     .value<QFont>()
                     .pixelSize(),
                 19);
    }

    // Each row gives a sort action's object name, the index name tbDaten should end up with, and
    // the panel 3 text. Sorting by start number uses the empty index name and a text with a
    // leading space, the same text shown just after opening.
    void sortOrderShowsInTheStatusBar_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("Verein") << "mnuSort_ixVerein"
                                << "ixVerein"
                                << "sortiert nach Verein";
        QTest::newRow("Name") << "mnuSort_ixName"
                              << "ixName"
                              << "sortiert nach Name";
        QTest::newRow("Klasse") << "mnuSort_ixWettkampfklasse"
                                << "ixWettkampfklasse"
                                << "sortiert nach Wettkampfklasse";
        QTest::newRow("Riege") << "mnuSort_ixRiege"
                               << "ixRiege"
                               << "sortiert nach Riege";
        QTest::newRow("AG") << "mnuSort_ixAltersgruppe"
                            << "ixAltersgruppe"
                            << "sortiert nach Altersgruppe";
        QTest::newRow("Startnummer") << "mnuSort_Startnummer"
                                     << ""
                                     << " sortiert nach Start-Nr.";
    }

    void sortOrderShowsInTheStatusBar()
    {
        QFETCH(QString, entry);
        QFETCH(QString, index);
        QFETCH(QString, text);
        startWithSample();
        // Sorting by name and moving to the last record first puts the cursor away from record 1
        // and sets a different index from most rows. Each row then checks that a sort command
        // resets the cursor to the first record.
        frmMain->findChild<QAction *>(QStringLiteral("mnuSort_ixName"))->trigger();
        dmData->tbDaten->Last();
        // Beeps are counted after the preparatory sort, so the check below expects exactly one
        // beep per sort command.
        const int beeps = m_ui->callsOf("beep").size();
        frmMain->findChild<QAction *>(entry)->trigger();
        QCOMPARE(dmData->tbDaten->IndexName(), index);
        QCOMPARE(dmData->tbDaten->RecNo(), 1);
        QCOMPARE(panel(3), text);
        QCOMPARE(m_ui->callsOf("beep").size(), beeps + 1);
    }

    void filterShowsAndStatusClickRemovesIt()
    {
        startWithSample();
        const int all = countRows();
        const int girls = countRows(QStringLiteral("Geschlecht = 'W'"));
        // The filter is set on the table directly, not through the window, so RefreshView is
        // needed before the status bar, the filter button and the grid reflect it.
        rowrules::applyFilter(*dmData->tbDaten, QStringLiteral("Geschlecht = 'W'"));
        frmMain->RefreshView();
        QToolButton *filterButton = frmMain->grpTeilnehmerauswahl->buttonFor(frmMain->actFilter);
        QCOMPARE(panel(1), QStringLiteral(" %1 Teilnehmer").arg(girls));
        QCOMPARE(panel(2), QStringLiteral("Filter EIN"));
        // While a filter is on, panel 2 is dark and the filter button's text is bold and red; both
        // go back to normal when the filter is removed.
        QVERIFY(frmMain->StatusBar->panel(2)->isDark());
        QVERIFY(filterButton->font().bold());
        QCOMPARE(filterButton->palette().color(QPalette::Active, QPalette::ButtonText),
                 QColor(Qt::red));
        QCOMPARE(frmMain->dbgDaten->model()->rowCount(), girls);

        // Clicking the filter panel removes the filter and restores the full count and all grid
        // rows.
        QTest::mouseClick(frmMain->StatusBar->panel(2), Qt::LeftButton);
        QVERIFY(!dmData->tbDaten->Filtered());
        QCOMPARE(panel(1), QStringLiteral(" %1 Teilnehmer").arg(all));
        QCOMPARE(panel(2), QString());
        QVERIFY(!frmMain->StatusBar->panel(2)->isDark());
        QVERIFY(!filterButton->font().bold());
        QCOMPARE(filterButton->palette().color(QPalette::Active, QPalette::ButtonText),
                 QColor(Qt::black));
        QCOMPARE(frmMain->dbgDaten->model()->rowCount(), all);
    }

    void filterCommandAppliesTheDialogsChoice()
    {
        startWithSample();
        const int all = countRows();
        const int girls = countRows(QStringLiteral("Geschlecht = 'W'"));
        QVERIFY(frmMain->actFilter->isEnabled());
        ModalDriver drv;
        // The script is registered before the trigger, because the dialog runs modally inside the
        // command. Clearing the boys' box and pressing OK yields the filter text "Geschlecht='W'",
        // written without spaces.
        drv.check(QStringLiteral("cbJungen"), false).press(QStringLiteral("btnOK"));
        frmMain->actFilter->trigger();
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        // The global dialog pointer is reset once the dialog ends.
        QCOMPARE(frmDBFilter, nullptr);
        QCOMPARE(dmData->DBFilter(), QStringLiteral("Geschlecht='W'"));
        QCOMPARE(panel(2), QStringLiteral("Filter EIN"));
        QCOMPARE(panel(1), QStringLiteral(" %1 Teilnehmer").arg(girls));
        QCOMPARE(frmMain->dbgDaten->model()->rowCount(), girls);

        // Cancelling keeps the filter in force; every run starts from the defaults.
        ModalDriver cancel;
        cancel
            .inspect([](QWidget *w) {
                // cbJungen is checked again even though the filter in force excludes boys, so each
                // run of the dialog starts from its defaults, not from the last choice.
                QVERIFY(child<QCheckBox>(w, QStringLiteral("cbJungen"))->isChecked());
            })
            .press(QStringLiteral("Abbrechen"));
        frmMain->actFilter->trigger();
        QVERIFY2(cancel.finished(), qPrintable(cancel.error()));
        QCOMPARE(panel(2), QStringLiteral("Filter EIN"));

        // "Filter entfernen" and OK clear it.
        ModalDriver clear;
        // The girls' box is cleared first, to show that "Filter entfernen" followed by OK removes
        // the filter no matter what the check boxes say.
        clear.check(QStringLiteral("cbMaedchen"), false)
            .press(QStringLiteral("Filter entfernen"))
            .press(QStringLiteral("btnOK"));
        frmMain->actFilter->trigger();
        QVERIFY2(clear.finished(), qPrintable(clear.error()));
        QVERIFY(!dmData->tbDaten->Filtered());
        QCOMPARE(panel(2), QString());
        QCOMPARE(frmMain->dbgDaten->model()->rowCount(), all);
    }

    void readOnlyShowsWriteProtection()
    {
        startWithSample();
        Prog->ReadOnly = true;
        // ReadOnly is a program-wide flag, so the view has to be refreshed before panel 3 shows
        // it; the ribbon groups stay as they were.
        frmMain->RefreshView();
        QCOMPARE(panel(3), QStringLiteral("Schreibschutz"));
        QVERIFY(frmMain->grpDateneingabe->isVisibleTo(frmMain));
        // Reset because Prog outlives the window and would carry write protection into the next
        // test.
        Prog->ReadOnly = false;
    }

    void readOnlyCompetitionOpenedFromNothingStillShowsItsParticipants()
    {
        QVERIFY(dmData->DBCreateMusterdaten());
        startWindow(QString());
        QVERIFY(!frmMain->dbgDaten->isVisible());
        // The competition is opened through the data module rather than through the window, so
        // only RefreshView can bring the grid and the name into view.
        Prog->SetAFileName(QStringLiteral("Musterdaten"));
        QVERIFY(dmData->DBOpen(false));
        Prog->ReadOnly = true; // as a write-protected folder would leave it
        frmMain->RefreshView();
        QCOMPARE(panel(3), QStringLiteral("Schreibschutz"));
        QVERIFY(frmMain->dbgDaten->isVisible());
        QVERIFY(frmMain->lbWettkampfName->isVisible());
        // The ribbon keeps its groups as they were.
        QVERIFY(!frmMain->grpDateneingabe->isVisibleTo(frmMain));
        Prog->ReadOnly = false;
    }

    // Each row pairs a kind of guard with the exact HTML text it must show. The Leistungen and
    // Tabelle texts differ in one menu-path word, so each kind is compared letter for letter.
    void noParticipantsGuardCountsEveryRow_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("content");
        QTest::newRow("Leistungen")
            << int(TfrmMain::NoRowsText::Leistungen)
            << "Bitte geben Sie vor der Eingabe der Leistungen zunächst die Teilnehmerdaten über den Menüpunkt "
               "<i>Wettkamppf>Teilnehmer</i>  ein. <br><br>oder<br><br>übernehmen Sie die Daten über  "
               "<i>Vorbereitung>Import</i>  aus anderen Programmen.";
        QTest::newRow("Tabelle")
            << int(TfrmMain::NoRowsText::Tabelle)
            << "Bitte geben Sie vor der Eingabe der Leistungen zunächst die Teilnehmerdaten über den Menüpunkt "
               "<i>Wettkampf>Teilnehmer</i>  ein. <br><br>oder<br><br>übernehmen Sie die Daten über  "
               "<i>Vorbereitung>Import</i>  aus anderen Programmen.";
        QTest::newRow("Vorbereitung")
            << int(TfrmMain::NoRowsText::Vorbereitung)
            << "Bitte geben Sie zunächst die Teilnehmerdaten über <i>Start>Eingabe Teilnehmern</i>  ein. "
               "<br><br>oder<br><br>übernehmen Sie die Daten über  <i>Extras>Import</i>  aus anderen Programmen.";
    }

    void noParticipantsGuardCountsEveryRow()
    {
        QFETCH(int, kind);
        QFETCH(QString, content);
        // The fixture creates and opens an empty competition, which is closed again so the window
        // itself opens it as the last database.
        QVERIFY(m_fx->openNew(QStringLiteral("Leer")));
        dmData->DBClose();
        startWindow(QStringLiteral("Leer"));
        QVERIFY(Prog->DBOpen);
        // With no rows the guard refuses and shows one information task titled with the program's
        // name, and beeps once.
        QVERIFY(!frmMain->CheckParticipantsExist(TfrmMain::NoRowsText(kind)));
        const testsupport::UiCall *t = m_ui->last("task");
        QVERIFY(t);
        QCOMPARE(t->title, QStringLiteral("VLK Pistomatikum"));
        QCOMPARE(t->instruction, QStringLiteral("Keine Teilnehmerdaten vorhanden"));
        QCOMPARE(t->content, content);
        QCOMPARE(t->icon, ui::Icon::Information);
        QCOMPARE(m_ui->callsOf("beep").size(), 1);

        // One row, hidden by a filter: there are participants.
        exec(QStringLiteral("INSERT INTO wettkampfdaten (Startnummer, Name) VALUES (5, 'Kurz')"));
        dmData->tbDaten->Refresh();
        rowrules::applyFilter(*dmData->tbDaten, QStringLiteral("Startnummer < 0"));
        QCOMPARE(dmData->tbDaten->RecordCount(), 0);
        const int tasks = m_ui->callsOf("task").size();
        QVERIFY(frmMain->CheckParticipantsExist(TfrmMain::NoRowsText(kind)));
        QCOMPARE(m_ui->callsOf("task").size(), tasks);
    }

    void leistungenCommandRefusesAnEmptyCompetition()
    {
        QVERIFY(m_fx->openNew(QStringLiteral("Leer")));
        dmData->DBClose();
        startWindow(QStringLiteral("Leer"));
        // On the empty competition the result entry command stops at the participants guard, and
        // no result entry window is created.
        frmMain->actLeistungen->trigger();
        QCOMPARE(m_ui->last("task")->instruction,
                 QStringLiteral("Keine Teilnehmerdaten vorhanden"));
        QVERIFY(!frmLeistungen);
    }

    void participantCommandOpensTheDataSheet()
    {
        startWithSample();
        Competition->Wettkampfdatum = 45422.0; // 10.05.2024
        bool shown = false;
        // The handler runs when a window with this object name appears, and closes it so that the
        // trigger returns.
        ModalDriver::when(QStringLiteral("frmDatenblatt"), [&](QWidget *w) {
            shown = w->windowTitle() == QStringLiteral(" Eingabe Teilnehmerdaten");
            w->close();
        });
        QVERIFY(frmMain->actTeilnehmer->isEnabled());
        frmMain->actTeilnehmer->trigger();
        QVERIFY(shown);
        // The global sheet pointer is cleared once the sheet closes.
        QVERIFY(!frmDatenblatt);
        // Without a competition date the sheet does not open.
        Competition->Wettkampfdatum = 1.0;
        frmMain->actTeilnehmer->trigger();
        QCOMPARE(m_ui->last("task")->instruction,
                 QStringLiteral("Zunächst Wettkampfdaten eintragen"));
        QVERIFY(!frmDatenblatt);
    }

    void competitionDateGuard()
    {
        startWindow(QString());
        Competition->Wettkampfdatum = 1.0; // 31.12.1899
        // The boundary runs between the two values tried: 1.0 is refused with the task below and
        // 2.0 is accepted. Nothing in between is tested.
        QVERIFY(!frmMain->CheckCompetitionDate());
        QCOMPARE(m_ui->last("task")->instruction,
                 QStringLiteral("Zunächst Wettkampfdaten eintragen"));
        QCOMPARE(
            m_ui->last("task")->content,
            QStringLiteral(
                "Bitte tragen Sie vor der Eingabe der Teilnehmerdaten zunächst über den Menüpunkt "
                "<b>Veranstaltungen>Einstellungen</b> das richtige Veranstaltungsdatum und weitere "
                "wichtige Wettkampfdatum ein."));
        Competition->Wettkampfdatum = 2.0; // 1.1.1900
        QVERIFY(frmMain->CheckCompetitionDate());
    }

    void searchLocatesAndClearsTheFilter()
    {
        startWithSample();
        const int target = 7;
        // The filter hides the very participant being searched for, so finding it requires the
        // search to remove the filter first.
        rowrules::applyFilter(*dmData->tbDaten, QStringLiteral("Startnummer <> 7"));
        bool resultEntryOpened = false;
        int resultEntryRow = -1;
        // Typing the number and pressing OK ends the search. The result entry then opens modally
        // at the found row, and the second handler records the row and closes that window.
        ModalDriver::when(QStringLiteral("frmSuchenTeilnehmer"), [&](QWidget *w) {
            QTest::keyClicks(child<QLineEdit>(w, QStringLiteral("edSuche")),
                             QString::number(target));
            child<QPushButton>(w, QStringLiteral("btnOK"))->click();
        });
        ModalDriver::when(QStringLiteral("frmLeistungen"), [&](QWidget *w) {
            resultEntryOpened = true;
            resultEntryRow = currentStartnummer();
            w->close();
        });
        frmMain->actSuchen->trigger();
        QVERIFY(!dmData->tbDaten->Filtered());
        QCOMPARE(currentStartnummer(), target);
        QVERIFY(resultEntryOpened);
        QCOMPARE(resultEntryRow, target);
        // After the search, the grid's current row follows the table cursor.
        QCOMPARE(frmMain->dbgDaten->currentIndex().row(), dmData->tbDaten->currentRow());
        QCOMPARE(panel(2), QString());
    }

    void cancelledSearchChangesNothing()
    {
        startWithSample();
        // Cancelling must leave both the filter and the cursor, placed at filtered record 3,
        // untouched.
        rowrules::applyFilter(*dmData->tbDaten, QStringLiteral("Startnummer > 3"));
        dmData->tbDaten->SetRecNo(3);
        const int before = currentStartnummer();
        ModalDriver::when(QStringLiteral("frmSuchenTeilnehmer"), [&](QWidget *w) {
            QTest::keyClicks(child<QLineEdit>(w, QStringLiteral("edSuche")), QStringLiteral("1"));
            child<QPushButton>(w, QStringLiteral("btnAbbrechen"))->click();
        });
        frmMain->actSuchen->trigger();
        QVERIFY(dmData->tbDaten->Filtered());
        QCOMPARE(currentStartnummer(), before);
    }

    void searchForAVanishedNumberClearsTheFilterOnly()
    {
        startWithSample();
        rowrules::applyFilter(*dmData->tbDaten, QStringLiteral("Startnummer > 3"));
        dmData->tbDaten->SetRecNo(2);
        const int before = currentStartnummer();
        ModalDriver::when(QStringLiteral("frmSuchenTeilnehmer"), [&](QWidget *w) {
            QTest::keyClicks(child<QLineEdit>(w, QStringLiteral("edSuche")), QStringLiteral("2"));
            // The row goes while the dialog is open (deleted elsewhere).
            exec(QStringLiteral("DELETE FROM wettkampfdaten WHERE Startnummer = 2"));
            child<QPushButton>(w, QStringLiteral("btnOK"))->click();
        });
        frmMain->actSuchen->trigger();
        QVERIFY(!dmData->tbDaten->Filtered());
        QVERIFY(!frmLeistungen);
        QVERIFY(currentStartnummer() != 2);
        Q_UNUSED(before);
    }

    void printMarksToggleAndSurviveReopening()
    {
        startWithSample();
        QTableView *grid = frmMain->dbgDaten;
        // Setting the grid's current index moves the table cursor: grid row 4 becomes current row
        // 4, so the mark goes to that row's start number.
        grid->setCurrentIndex(grid->model()->index(4, 1));
        QCOMPARE(dmData->tbDaten->currentRow(), 4);
        const int nr = currentStartnummer();
        frmMain->mnuDruckSetzen->trigger();
        // Exactly one row is marked, and it is the selected one.
        QCOMPARE(countRows(QStringLiteral("MDruck = 1")), 1);
        QCOMPARE(countRows(QStringLiteral("MDruck = 1 AND Startnummer = %1").arg(nr)), 1);
        closeWindow();
        // Closing the window closes the competition, so the mark checked below must have been read
        // back from the file.
        QVERIFY(!Prog->DBOpen);

        startWindow(QStringLiteral("Musterdaten"));
        auto *model = qobject_cast<ParticipantModel *>(frmMain->dbgDaten->model());
        QVERIFY(model);
        QVERIFY(dmData->tbDaten->Locate(QStringLiteral("Startnummer"), nr));
        // rawValue reads the stored value of the hidden colMDruck column rather than its displayed
        // text.
        QVERIFY(model->rawValue(dmData->tbDaten->currentRow(), TfrmMain::colMDruck).toBool());
        frmMain->mnuDruckEntfernen->trigger();
        QCOMPARE(countRows(QStringLiteral("MDruck = 1")), 0);
    }

    void printMarkWithoutAVisibleRowAddsNoParticipant()
    {
        startWithSample();
        const int n = countRows();
        // The filter leaves no visible rows. Setting and removing a mark must then neither add a
        // row nor mark any of the hidden ones.
        rowrules::applyFilter(*dmData->tbDaten, QStringLiteral("Startnummer < 0"));
        QCOMPARE(dmData->tbDaten->RecordCount(), 0);
        frmMain->mnuDruckSetzen->trigger();
        frmMain->mnuDruckEntfernen->trigger();
        QCOMPARE(countRows(), n);
        QCOMPARE(countRows(QStringLiteral("MDruck = 1")), 0);
    }

    void popupMenuEntries()
    {
        startWithSample();
        QStringList entries;
        for (QAction *a : frmMain->pmnuDaten->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(entries, QStringList({"Druckmarkierung setzen", "Druckmarkierung entfernen", "-",
                                       "Teilnehmer sortiert nach", "Teilnehmer suchen",
                                       "Anzeige aktualisieren"}));
        QStringList sorts;
        for (QAction *a : frmMain->mnuSortierung->actions())
            sorts << a->text();
        QCOMPARE(sorts, QStringList({"Startnummer", "Name", "Altersgruppe", "Wettkampfklasse",
                                     "Riege", "Verein/Gruppe"}));
        QCOMPARE(frmMain->mnuSuchen->shortcut(), QKeySequence(Qt::Key_F7));
        // F7 is also registered on the window itself, so the search works without opening the
        // menu.
        QVERIFY(frmMain->actions().contains(frmMain->mnuSuchen));
        // A click on the sort panel opens the menu.
        QTest::mouseClick(frmMain->StatusBar->panel(3), Qt::LeftButton);
        QTRY_VERIFY(frmMain->pmnuDaten->isVisible());
        frmMain->pmnuDaten->close();
        // "Anzeige aktualisieren" re-reads rows written elsewhere.
        const int n = countRows();
        // The row is written behind the window, and "Anzeige aktualisieren" must re-read it: the
        // count rises from n to n + 1.
        exec(QStringLiteral("INSERT INTO wettkampfdaten (Startnummer, Name) VALUES (900, 'Neu')"));
        frmMain->mnuAktualisieren->trigger();
        QCOMPARE(panel(1), QStringLiteral(" %1 Teilnehmer").arg(n + 1));
    }

    void marksAreDrawnInTheirCells()
    {
        startWithSample();
        // Row 4 carries both the print mark and the absent mark, row 5 the print mark only, and
        // row 6 the relay mark. Row 5 also serves as the case without the absent or relay marks.
        exec(QStringLiteral(
            "UPDATE wettkampfdaten SET MDruck = 1, MAbwesend = 1 WHERE Startnummer = 4"));
        exec(QStringLiteral(
            "UPDATE wettkampfdaten SET MDruck = 1, MAbwesend = 0 WHERE Startnummer = 5"));
        exec(QStringLiteral("UPDATE wettkampfdaten SET MStaffel = 1 WHERE Startnummer = 6"));
        dmData->tbDaten->Refresh();
        QTableView *grid = frmMain->dbgDaten;
        // Selecting row 0 keeps the selection highlight away from the rows whose pixels are
        // checked.
        grid->setCurrentIndex(grid->model()->index(0, 0));
        const QImage img = grid->viewport()->grab().toImage();
        // The view's row is found by moving the table cursor with Locate and reading currentRow,
        // so this assumes that grid rows and table rows share their order.
        auto cell = [&](int nr, int col) {
            dmData->tbDaten->Locate(QStringLiteral("Startnummer"), nr);
            const int row = dmData->tbDaten->currentRow();
            return grid->visualRect(grid->model()->index(row, col));
        };
        const QColor absentRed(220, 30, 30), printGray(120, 120, 130), relayOrange(255, 150, 30);
        // Both marks: the absent disc lies over the print mark, whose left edge still shows.
        QRect r = cell(4, TfrmMain::colPunkte);
        // The sample points are offsets from the cell's top-left corner: the absent disc is
        // checked at left + 14, top + 6, and the print mark's edge at left + 4, top + 11.
        QVERIFY(near(img.pixelColor(r.left() + 6 + 8, r.top() + 2 + 4), absentRed));
        QVERIFY(near(img.pixelColor(r.left() + 1 + 3, r.top() + 2 + 9), printGray));
        // Print mark alone.
        r = cell(5, TfrmMain::colPunkte);
        QVERIFY(near(img.pixelColor(r.left() + 1 + 8, r.top() + 2 + 9), printGray));
        QVERIFY(!near(img.pixelColor(r.left() + 6 + 8, r.top() + 2 + 4), absentRed));
        // Relay mark 24 pixels from the right edge of the name.
        r = cell(6, TfrmMain::colName);
        // r.right() + 1 is the first pixel past the cell, so the point lies 16 pixels inside the
        // name cell's right edge. The relay colour is allowed a wider tolerance of 60.
        QVERIFY(near(img.pixelColor(r.right() + 1 - 24 + 8, r.top() + 2 + 8), relayOrange, 60));
        r = cell(5, TfrmMain::colName);
        QVERIFY(!near(img.pixelColor(r.right() + 1 - 24 + 8, r.top() + 2 + 8), relayOrange, 60));
    }

    void windowIsRestoredWhereItWasClosed()
    {
        startWithSample();
        // After closing and restarting, the window must come back with exactly this geometry.
        frmMain->setGeometry(70, 80, 820, 540);
        const QRect where = frmMain->geometry();
        closeWindow();
        startWindow(QStringLiteral("Musterdaten"));
        QCOMPARE(frmMain->geometry(), where);
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("VLK Pistomatikum - [Musterdaten]"));
    }

    void backupCommandReopensTheCompetition()
    {
        startWithSample();
        // The dialog runs with the competition closed and names it; afterwards it is open again.
        ModalDriver drv;
        // The backup dialog checks, while it is still open, that the competition is closed and
        // that its name is shown. Closing the dialog reopens the competition and restores the
        // title.
        drv.inspect([](QWidget *w) {
               QCOMPARE(w->objectName(), QStringLiteral("frmVLDBBackup"));
               QVERIFY(!Prog->DBOpen);
               QCOMPARE(child<QLabel>(w, QStringLiteral("lbDatenbank"))->text(),
                        QStringLiteral("Datenbank:  Musterdaten"));
           })
            .press(QStringLiteral("btnSchliessen"));
        frmMain->actDatensicherung->trigger();
        QVERIFY2(drv.finished(), qPrintable(drv.error()));
        QVERIFY(Prog->DBOpen);
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("VLK Pistomatikum - [Musterdaten]"));
    }

    void closingSavesTheSettingsAndClosesTheDatabase()
    {
        startWithSample();
        // Sorting by Riege before closing checks later that the sort order is stored with the
        // competition and restored on the next start.
        frmMain->findChild<QAction *>(QStringLiteral("mnuSort_ixRiege"))->trigger();
        // The exit backup is offered first; closing its window keeps the program running with
        // the competition open, "ohne Sicherung weiter" lets it close.
        QVERIFY(Prog->AutoBackup);
        ModalDriver keep;
        // Closing the backup window without choosing makes close() return false: the window stays
        // open and the competition stays open.
        keep.close();
        QVERIFY(!frmMain->close());
        QVERIFY(keep.finished());
        QVERIFY(Prog->DBOpen);
        ModalDriver without;
        without
            .inspect(
                [](QWidget *w) { QCOMPARE(w->objectName(), QStringLiteral("frmVLDirBackupZIP")); })
            .press(QStringLiteral("btnOhneSicherung"));
        // "ohne Sicherung weiter" lets the close go through, which closes the database, resets the
        // title and keeps the competition's name as the last database in the settings.
        QVERIFY(frmMain->close());
        QVERIFY(without.finished());
        QVERIFY(!Prog->DBOpen);
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("VLK Pistomatikum [Datenbank auswählen]"));
        os::RegistryKey datei(Prog->RegKeyUser + QStringLiteral("\\Datei"));
        QCOMPARE(datei.readString(QStringLiteral("Datenbank")), QStringLiteral("Musterdaten"));
        // Deleted here rather than through closeWindow, because the window is already closed and
        // AutoBackup must stay on for this test.
        delete frmMain;
        frmMain = nullptr;
        // The sort order is kept with the competition.
        startWindow(QStringLiteral("Musterdaten"));
        // The restored sort order shows in panel 3, and this text has no leading space.
        QCOMPARE(panel(3), QStringLiteral("sortiert nach Riege"));
    }

    void openWithAMissingDataFolderSaysSo()
    {
        startWindow(QString());
        // A data folder below a plain file can never be created.
        QFile blocker(m_fx->root() + QStringLiteral("/Datei"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The data folder lies below a plain file, so opening reports one message about the
        // missing folder instead of showing the selection dialog.
        Prog->SetDataDir(m_fx->root() + QStringLiteral("/Datei/Daten/"));
        frmMain->actOeffnen->trigger();
        QCOMPARE(m_ui->callsOf("message").size(), 1);
        QVERIFY(m_ui->last("message")->instruction.startsWith(
            QStringLiteral("Der ausgewählte Datenordner ist nicht vorhanden.")));
    }

    void openCreatesAndOpensACompetition()
    {
        startWindow(QString());
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            // The handler for the new-competition dialog is registered only once the selection
            // dialog is up, so it applies to the dialog that btnNeu opens from inside it.
            ModalDriver::when(QStringLiteral("frmDBNew"), [&](QWidget *n) {
                child<QPushButton>(n, QStringLiteral("btnOK"))->click();
            });
            child<QPushButton>(w, QStringLiteral("btnNeu"))->click();
            // After the new competition has been created, OK in the selection dialog opens it. The
            // title then shows the new competition's default name, and panel 1 shows 0
            // participants.
            child<QPushButton>(w, QStringLiteral("btnOK"))->click();
        });
        // Through the application menu's entry, which runs the ribbon command.
        frmMain->actWettkampfOeffnen->trigger();
        QVERIFY(Prog->DBOpen);
        QCOMPARE(frmMain->windowTitle(), QStringLiteral("VLK Pistomatikum - [Sportfest 2025]"));
        QCOMPARE(panel(1), QStringLiteral(" 0 Teilnehmer"));
        QVERIFY(frmMain->dbgDaten->isVisible());
    }

    // The last competition opens while the window is created, before it has its size: the
    // competition's name still ends 10 pixels inside the panel's right edge, apart from the
    // program's name, also when the name is long or the window narrow.
    void titlePanelKeepsTheNamesApart()
    {
        startWithSample();
        // Pending layout events are handled first, so the geometry read below is the one actually
        // painted.
        QCoreApplication::processEvents();
        shot(frmMain, QStringLiteral("5-title-after-restart"));
        auto apart = [] {
            const QRect prog = frmMain->lbProgName->geometry();
            const QRect name = frmMain->lbWettkampfName->geometry();
            QVERIFY2(name.left() > prog.right(),
                     qPrintable(QStringLiteral("%1 / %2").arg(prog.right()).arg(name.left())));
            // The competition's name must end exactly 10 pixels inside the panel's content
            // rectangle and be centred vertically to within one pixel.
            QCOMPARE(name.right(), frmMain->pnTitle->contentsRect().right() - 10);
            QVERIFY(qAbs(name.center().y() - frmMain->pnTitle->contentsRect().center().y()) <= 1);
        };
        apart();
        QCOMPARE(frmMain->lbWettkampfName->text(), QStringLiteral("Sportfest der Goethe-Schule"));
        // The label must be at least as wide as its text, so the name is not cut off.
        QVERIFY(frmMain->lbWettkampfName->geometry().width()
                >= frmMain->lbWettkampfName->fontMetrics().horizontalAdvance(
                    frmMain->lbWettkampfName->text()));
        Competition->Bezeichnung =
            QStringLiteral("Kreismeisterschaften der Grundschulen und weiterführenden Schulen");
        // A long name combined with a narrower window tests the case where the two labels would
        // otherwise overlap.
        frmMain->resize(700, frmMain->height());
        frmMain->RefreshView();
        QCoreApplication::processEvents();
        apart();
        shot(frmMain, QStringLiteral("6-title-long-name"));
    }

    // Takes a series of screenshots in a fixed order: an empty start, opening the sample, search,
    // extra functions, filter and the filtered view. Each dialog is handled by its own script.
    void screens()
    {
        startWindow(QString());
        frmMain->resize(1024, 640);
        QCoreApplication::processEvents();
        shot(frmMain, QStringLiteral("1-empty-start"));

        QVERIFY(dmData->DBCreateMusterdaten());
        QStringList listed;
        ModalDriver::when(QStringLiteral("frmDBSelect"), [&](QWidget *w) {
            auto *tree = w->findChild<QTreeWidget *>(QStringLiteral("tvFormu"));
            tree->setCurrentItem(tree->topLevelItem(0));
            listed << tree->topLevelItem(0)->text(0);
            shot(w, QStringLiteral("3-selection-dialog"));
            child<QPushButton>(w, QStringLiteral("btnOK"))->click();
        });
        frmMain->actOeffnen->trigger();
        // The selection tree lists exactly one competition, the sample created just before.
        QCOMPARE(listed, QStringList({"Musterdaten"}));
        exec(QStringLiteral("UPDATE wettkampfdaten SET MDruck = 1 WHERE Startnummer IN (3, 4)"));
        exec(QStringLiteral("UPDATE wettkampfdaten SET MAbwesend = 1 WHERE Startnummer IN (4, 9)"));
        exec(QStringLiteral("UPDATE wettkampfdaten SET MStaffel = 1 WHERE Startnummer = 6"));
        // The marks are written by SQL, so RefreshData has to re-read the rows before the
        // screenshot shows them.
        frmMain->RefreshData();
        QCoreApplication::processEvents();
        shot(frmMain, QStringLiteral("2-sample-competition"));

        ModalDriver::when(QStringLiteral("frmSuchenTeilnehmer"), [&](QWidget *w) {
            QTest::keyClicks(child<QLineEdit>(w, QStringLiteral("edSuche")), QStringLiteral("We"));
            QCoreApplication::processEvents();
            shot(w, QStringLiteral("4-search"));
            child<QPushButton>(w, QStringLiteral("btnAbbrechen"))->click();
        });
        frmMain->actSuchen->trigger();

        frmMain->resize(1366, 768);
        QSize extraSize;
        ModalDriver::when(QStringLiteral("frmZusatzfunktionen"), [&](QWidget *w) {
            QCoreApplication::processEvents();
            extraSize = w->frameGeometry().size();
            shot(w, QStringLiteral("5-extra-functions"));
            child<QPushButton>(w, QStringLiteral("btnSchliessen"))->click();
        });
        frmMain->actZusatz->trigger();
        // With the main window at 1366 x 768, the extra functions window including its frame must
        // fit those dimensions.
        QVERIFY(extraSize.width() <= 1366 && extraSize.height() <= 768);

        ModalDriver::when(QStringLiteral("frmDBFilter"), [&](QWidget *w) {
            child<QCheckBox>(w, QStringLiteral("cbJungen"))->setChecked(false);
            child<QLineEdit>(w, QStringLiteral("edPunkteVon"))->setText(QStringLiteral("0"));
            // The dialog is shown with the boys excluded and a range of points, and its OK applies
            // the filter that panel 2 then reports.
            child<QLineEdit>(w, QStringLiteral("edPunkteBis"))->setText(QStringLiteral("600"));
            QCoreApplication::processEvents();
            shot(w, QStringLiteral("6-filter"));
            child<QPushButton>(w, QStringLiteral("btnOK"))->click();
        });
        frmMain->actFilter->trigger();
        QCOMPARE(panel(2), QStringLiteral("Filter EIN"));
        QCoreApplication::processEvents();
        shot(frmMain, QStringLiteral("7-filtered"));
    }

    // "Zusatz" opens the extra functions only for the administrator, and re-reads the
    // participants when they close.
    void extraFunctionsBehindTheAdministratorPassword()
    {
        startWithSample();
        QVERIFY(frmMain->actZusatz->isEnabled());
        refusedWithAWrongAdminPassword(frmMain->actZusatz);
        // The wrong answer leaves exactly one recorded password prompt and no window.
        QCOMPARE(m_ui->callsOf(QStringLiteral("password")).size(), 1);
        bool opened = false;

        m_ui->answer(QStringLiteral("geheim"));
        ModalDriver::when(QStringLiteral("frmZusatzfunktionen"), [&](QWidget *w) {
            opened = true;
            // Every row is deleted while the window is open. The empty count afterwards shows that
            // closing it re-reads the participants.
            exec(QStringLiteral("DELETE FROM wettkampfdaten"));
            child<QPushButton>(w, QStringLiteral("btnSchliessen"))->click();
        });
        frmMain->actZusatz->trigger();
        QVERIFY(opened);
        QVERIFY(!frmZusatzfunktionen);
        // A second prompt is recorded, since the correct password was not given in this run
        // before.
        QCOMPARE(m_ui->callsOf(QStringLiteral("password")).size(), 2);
        QCOMPARE(dmData->tbDaten->RecordCount(), 0);
        QCOMPARE(panel(1), QStringLiteral(" 0 Teilnehmer"));
    }

    void updatesBehindTheAdministratorPassword()
    {
        startWindow(QString());
        QVERIFY(frmMain->actUpdates->isEnabled());
        refusedWithAWrongAdminPassword(frmMain->actUpdates);
        bool opened = false;

        m_ui->answer(QStringLiteral("geheim"));
        ModalDriver::when(QStringLiteral("frmUpdates"), [&](QWidget *w) {
            opened = true;
            // The updates window carries the program's name as its title.
            QCOMPARE(w->windowTitle(), Prog->PName);
            child<QPushButton>(w, QStringLiteral("btnSchliessen"))->click();
        });
        frmMain->actUpdates->trigger();
        QVERIFY(opened);
        QVERIFY(!frmUpdates);
        QCOMPARE(m_ui->callsOf(QStringLiteral("password")).size(), 2);
    }

    void resultTableOpensWhereItWasClosed()
    {
        startWithSample();
        frmMain->setGeometry(40, 50, 900, 600);
        // The table works on all participants, so the filter set here must be gone afterwards and
        // the cursor back on record 1.
        rowrules::applyFilter(*dmData->tbDaten, QStringLiteral("Geschlecht = 'W'"));
        QRect first, second;
        ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
            first = w->geometry();
            // The new geometry is taken when the window closes: ResultEntryWindowBounds[0] holds
            // the left edge 120 and [3] the bottom edge 130 + 420 = 550.
            w->setGeometry(120, 130, 640, 420);
            w->close();
        });
        frmMain->actTabelle->trigger();
        QVERIFY(!frmLeistungenListe);
        // The table works on all participants: the filter is gone.
        QVERIFY(!dmData->tbDaten->Filtered());
        QCOMPARE(dmData->tbDaten->RecNo(), 1);
        // The first time, the table opens over the main window's own geometry.
        QCOMPARE(first, frmMain->geometry());
        QCOMPARE(frmMain->ResultEntryWindowBounds[0], 120);
        QCOMPARE(frmMain->ResultEntryWindowBounds[3], 130 + 420);
        ModalDriver::when(QStringLiteral("frmLeistungenListe"), [&](QWidget *w) {
            second = w->geometry();
            w->close();
        });
        frmMain->actTabelle->trigger();
        // The second opening restores the rectangle stored when the table last closed.
        QCOMPARE(second, QRect(120, 130, 640, 420));
    }

    // "Ergebnisse" opens where it was closed, as the result table does; "Statistik" at the main
    // window's left edge and as high as it. Both fit a 1366 x 768 screen.
    void resultsViewAndStatistics()
    {
        startWithSample();
        frmMain->setGeometry(0, 0, 1366, 740);
        QRect first, second, stats;
        QSize statsFrame;
        ModalDriver::when(QStringLiteral("frmRangliste"), [&](QWidget *w) {
            QCoreApplication::processEvents();
            first = w->geometry();
            auto *disciplines = child<QComboBox>(w, QStringLiteral("cbDisziplin"));
            // Choosing the "50m" discipline before the screenshot gives the results view real
            // content.
            disciplines->setCurrentIndex(disciplines->findText(QStringLiteral("50m")));
            QCoreApplication::processEvents();
            shot(w, QStringLiteral("8-results-view"));
            w->setGeometry(100, 110, 800, 500);
            child<QPushButton>(w, QStringLiteral("btnSchliessen"))->click();
        });
        frmMain->actErgebnisse->trigger();
        // The first script must be used up before the second is registered, so that each opening
        // is matched by its own handler.
        QVERIFY(ModalDriver::allDone());
        QVERIFY(!frmRangliste);
        QCOMPARE(first, frmMain->geometry());
        ModalDriver::when(QStringLiteral("frmRangliste"), [&](QWidget *w) {
            second = w->geometry();
            w->close();
        });
        frmMain->actErgebnisse->trigger();
        QCOMPARE(second, QRect(100, 110, 800, 500));

        ModalDriver::when(QStringLiteral("frmStatistik"), [&](QWidget *w) {
            QCoreApplication::processEvents();
            stats = w->geometry();
            statsFrame = w->frameGeometry().size();
            shot(w, QStringLiteral("9-statistics"));
            child<QPushButton>(w, QStringLiteral("btnSchliessen"))->click();
        });
        frmMain->actStatistik->trigger();
        QVERIFY(!frmStatistik);
        // Statistics opens at the main window's top-left corner and with its height, and still
        // fits a 1366 x 768 screen.
        QCOMPARE(stats.topLeft(), frmMain->geometry().topLeft());
        QCOMPARE(stats.height(), frmMain->geometry().height());
        QVERIFY(statsFrame.width() <= 1366 && statsFrame.height() <= 768);
    }

    // "Disziplinen", "Klassen" and "Riegen" open their windows only for the administrator and
    // only when there are participants; afterwards the participants are re-read, for "Klassen"
    // and "Riegen" from the first row.
    void assignmentCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("fromFirstRow");
        // fromFirstRow tells whether the cursor returns to record 1 after the window closes, or
        // stays where it was.
        QTest::newRow("Disziplinen") << "actDisziplinen"
                                     << "frmDisziplinenZuordnung" << false;
        QTest::newRow("Klassen") << "actKlassen"
                                 << "frmZuordnungWK" << true;
        QTest::newRow("Riegen") << "actRiegen"
                                << "frmRiegen" << true;
    }
    void assignmentCommands()
    {
        QFETCH(QString, command);
        QFETCH(QString, window);
        QFETCH(bool, fromFirstRow);
        QVERIFY(m_fx->openNew(QStringLiteral("Leer")));
        dmData->DBClose();
        startWindow(QStringLiteral("Leer"));
        bool opened = false;
        // The command must end without its window; one that opened anyway is closed again.
        const auto triggerRefused = [&] {
            QTimer::singleShot(300, [&] {
                if (QWidget *w = QApplication::activeModalWidget()) {
                    opened = true;
                    w->close();
                }
            });
            frmMain->findChild<QAction *>(command)->trigger();
            QTest::qWait(400);
            QVERIFY(!opened);
        };
        QVERIFY(frmMain->findChild<QAction *>(command)->isEnabled());
        // On the empty competition the command is refused by the participants guard before any
        // password is asked.
        triggerRefused();
        QCOMPARE(m_ui->last("task")->instruction,
                 QStringLiteral("Keine Teilnehmerdaten vorhanden"));
        // The window must be closed before startWithSample, which creates a new one.
        closeWindow();

        startWithSample();
        Prog->PWAdmin = QStringLiteral("geheim");
        Prog->PWAdminTMP.clear();
        // With the sample open, a wrong password is the only thing that refuses the command.
        m_ui->answer(QStringLiteral("falsch"));
        triggerRefused();

        m_ui->answer(QStringLiteral("geheim"));
        // The cursor is placed on the last record, so fromFirstRow can tell whether the command
        // moved it back.
        dmData->tbDaten->Last();
        ModalDriver::when(window, [&](QWidget *w) {
            opened = true;
            // Changing every row while the window is open shows, after it closes, that the
            // participants were re-read.
            exec(QStringLiteral("UPDATE wettkampfdaten SET Riege='Neu', Wettkampfklasse='Neu'"));
            child<QPushButton>(w, QStringLiteral("btnSchliessen"))->click();
        });
        frmMain->findChild<QAction *>(command)->trigger();
        QVERIFY(opened);
        QVERIFY(!frmZuordnungWK && !frmRiegen && !frmDisziplinenZuordnung);
        // Disziplinen leaves the cursor on the last record, so RecNo equals RecordCount; Klassen
        // and Riegen return to record 1.
        QCOMPARE(dmData->tbDaten->RecNo(), fromFirstRow ? 1 : dmData->tbDaten->RecordCount());
        QCOMPARE(dmData->tbDaten->FieldByName(QStringLiteral("Riege")).AsString(),
                 QStringLiteral("Neu"));
        if (window == QLatin1String("frmRiegen"))
            QCOMPARE(*SquadList, QStringList({"Neu"}));
    }

    void desktopIconAndInfo()
    {
        startWindow(QString());
        frmMain->actDesktopsymbol->trigger();
        // With no competition open, the desktop icon command still reports through exactly one
        // task titled with the program's name.
        QCOMPARE(m_ui->callsOf("task").size(), 1);
        QVERIFY(m_ui->last("task")->title == QStringLiteral("VLK Pistomatikum"));
        QVERIFY(frmMain->actInfo->isEnabled());
        QVERIFY(frmMain->AdvToolBarPager->helpButton()->isVisibleTo(frmMain));
        bool infoShown = false;
        QWidget *before = QApplication::activeModalWidget();
        // The info window is modal, so a timer has to inspect and close it. It must differ from
        // any modal window already up when the test began.
        QTimer::singleShot(200, [&] {
            QWidget *w = QApplication::activeModalWidget();
            infoShown = w && w != before;
            if (auto *d = qobject_cast<QDialog *>(w))
                d->reject();
            else if (w)
                w->close();
        });
        QTest::mouseClick(frmMain->AdvToolBarPager->helpButton(), Qt::LeftButton);
        QVERIFY(infoShown);
        // The help button also switches the ribbon to the help page.
        QCOMPARE(frmMain->AdvToolBarPager->currentPage(), frmMain->pgHilfe);
    }

    // "Drucken" opens the tree after the group of the last print job and runs the chosen form;
    // the general query is closed before the job.
    void printCommandRunsTheChosenForm()
    {
        startWithSample();
        // The last group remembered in the print state decides where the form tree opens.
        PrintState.LastTemplateGroup = QStringLiteral("Ergebnislisten");
        dmData->Qy->setSQL(QStringLiteral("SELECT 1"));
        // The general query is left open on purpose; the print dialog's handler checks that the
        // command closed it before the job ran.
        dmData->Qy->Open();
        bool queryClosed = false;
        QString title;
        ModalDriver::when(QStringLiteral("DBPrintFRM"), [&](QWidget *w) {
            auto *d = static_cast<TDBPrintFRM *>(w);
            QVERIFY(d->tvFormulare->currentItem());
            QCOMPARE(d->tvFormulare->currentItem()->parent()->text(0),
                     QStringLiteral("Ergebnislisten"));
            // The form is found by its exact name anywhere in the tree, and the last match becomes
            // current before printing.
            for (QTreeWidgetItem *i :
                 d->tvFormulare->findItems(QStringLiteral("Ergebnisliste Mehrkampf"),
                                           Qt::MatchExactly | Qt::MatchRecursive))
                d->tvFormulare->setCurrentItem(i);
            d->btnDrucken->click();
        });
        ModalDriver::when(QStringLiteral("frmPrintErgebnisliste"), [&](QWidget *w) {
            queryClosed = !dmData->Qy->Active();
            title = static_cast<TfrmPrintErgebnisliste *>(w)->lbFormular->text();
            // Rejecting the print dialog still leaves the preview flag set, which is checked
            // below.
            static_cast<QDialog *>(w)->reject();
        });
        frmMain->actDrucken->trigger();
        QVERIFY(ModalDriver::allDone());
        QVERIFY(queryClosed);
        QCOMPARE(title, QStringLiteral("Ergebnisliste Mehrkampf"));
        QVERIFY(!DBPrintFRM && !frmPrintErgebnisliste);
        QVERIFY(PrintState.PrintPreview);
    }

    void editCommandOpensTheChosenTemplateInTheDesigner()
    {
        startWithSample();
        const QString file =
            Prog->TemplateDir() + QStringLiteral("Wettkampfvorbereitung/Teilnehmerliste.fr3");
        QVERIFY(QFile::exists(file));
        QString root;
        // Choosing the folder first and then its child mirrors how the dialog opens a folder, and
        // OK starts the designer with that template.
        ModalDriver::when(QStringLiteral("frmVLFormularAuswahlFR"), [&root](QWidget *w) {
            auto *d = static_cast<TfrmVLFormularAuswahlFR *>(w);
            root = d->RootDir;
            // Selecting the folder opens it.
            QTreeWidgetItem *folder =
                d->tvFormulare->findItems(QStringLiteral("Wettkampfvorbereitung"), Qt::MatchExactly)
                    .value(0);
            QVERIFY(folder);
            d->tvFormulare->setCurrentItem(folder);
            for (int i = 0; i < folder->childCount(); ++i)
                if (folder->child(i)->text(0) == QStringLiteral("Teilnehmerliste"))
                    d->tvFormulare->setCurrentItem(folder->child(i));
            d->btnOK->click();
        });
        // The designer runs its own loop: look for it until it is up, then close it.
        QString opened;
        QTimer poll;
        // The designer is not a modal dialog that ModalDriver can answer, so a 50 ms timer looks
        // for a visible designer window, records its file and closes it.
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<report::Designer *>(top); d && d->isVisible()) {
                    opened = d->model()->fileName();
                    d->close();
                }
        });
        poll.start(50);
        frmMain->actBearbeiten->trigger();
        poll.stop();
        QVERIFY(ModalDriver::allDone());
        QCOMPARE(root, Prog->TemplateDir());
        // Comparing canonical paths makes the check independent of how the template folder was
        // spelled.
        QCOMPARE(QFileInfo(opened).canonicalFilePath(), QFileInfo(file).canonicalFilePath());
        QVERIFY(!frmVLFormularAuswahlFR && !frmPreviewFR);

        // A template folder that is not there opens nothing.
        Prog->SetTemplateDir(m_fx->dataDir() + QStringLiteral("fehlt"));
        bool shown = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, [&shown] {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                shown = true;
                d->reject();
            }
        });
        watch.start(50);
        frmMain->actBearbeiten->trigger();
        QTest::qWait(100);
        watch.stop();
        QVERIFY(!shown);
        QCOMPARE(m_ui->callsOf("message").size(), 0);
    }

    void enterAndSpaceOpenTheResultEntry_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    // Enter and Space both open the result entry for the selected grid row, here row 2, while the
    // cursor follows the selection.
    void enterAndSpaceOpenTheResultEntry()
    {
        QFETCH(int, key);
        startWithSample();
        QTableView *grid = frmMain->dbgDaten;
        grid->setCurrentIndex(grid->model()->index(2, 1));
        const int nr = currentStartnummer();
        int shown = -1;
        ModalDriver::when(QStringLiteral("frmLeistungen"), [&](QWidget *w) {
            shown = currentStartnummer();
            w->close();
        });
        QTest::keyClick(grid, Qt::Key(key));
        QCOMPARE(shown, nr);
        QVERIFY(!frmLeistungen);
    }

    // The broken-file set as the last competition at start: the window comes up with the German
    // error 200 once, the file stays as it was, and the next start does not try it again even
    // when this run never ends normally.
    void damagedLastCompetitionAtStart_data() { testsupport::BrokenFiles::addRows(); }

    void damagedLastCompetitionAtStart()
    {
        QFETCH(testsupport::Damage, damage);
        // The new competition's file is then swapped for a damaged copy built by BrokenFiles, one
        // copy for each row of damage.
        QVERIFY(dmData->DBNew(QStringLiteral("Kaputt"), 2025, 45822.0));
        const QString file = m_fx->competitionDir(QStringLiteral("Kaputt")) + WettkampfdatenFile;
        testsupport::BrokenFiles broken;
        const QString damaged = broken.from(file, damage);
        QVERIFY(QFile::remove(file));
        QVERIFY(QFile::copy(damaged, file));
        // The hash taken before the start proves that the failed open does not write to the file.
        const QByteArray before = testsupport::BrokenFiles::hashOf(file);
        startWindow(QStringLiteral("Kaputt"));
        QVERIFY(!Prog->DBOpen);
        QVERIFY(!frmMain->dbgDaten->isVisible());
        int shown = 0;
        for (const auto &c : m_ui->callsOf(QStringLiteral("task")))
            if (c.instruction
                == QStringLiteral("Datenbank konnte nicht geöffnet werden (Fehler 200)"))
                ++shown;
        // The error is counted by its exact instruction text and must appear exactly once.
        QCOMPARE(shown, 1);
        QCOMPARE(testsupport::BrokenFiles::hashOf(file), before);
        os::RegistryKey datei(Prog->RegKeyUser + QStringLiteral("\\Datei"));
        // The last database entry is cleared, so the next start will not try the damaged
        // competition again.
        QCOMPARE(datei.readString(QStringLiteral("Datenbank")), QString());
    }

    // Rows that become unreadable while the competition is open (another program damaged the
    // file) paint empty; the user hears of it once, not at every repaint.
    void unreadableRowsPaintEmptyAndSpeakOnce()
    {
        const QString folder = m_fx->competitionDir(QStringLiteral("Gross"));
        // 400 rows make the last participant lie on a page of its own, away from the rows shown
        // first.
        testsupport::GenerateCompetition(folder, 400);
        const QString file = folder + WettkampfdatenFile;
        {
            db::Connection c;
            c.open(file);
            // The marker is written into the last participant's row so that its byte offset in the
            // file can be found below.
            c.exec(QStringLiteral(
                "UPDATE wettkampfdaten SET Strasse = 'KAPUTTMARKE' "
                "WHERE Startnummer = (SELECT max(Startnummer) FROM wettkampfdaten)"));
        }
        startWindow(QStringLiteral("Gross"));
        QVERIFY(Prog->DBOpen);
        QTableView *grid = frmMain->dbgDaten;
        const int last = grid->model()->rowCount() - 1;
        QCOMPARE(last, 399);
        // the page that holds the last participant goes bad
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // Dividing the offset by the page size gives the page to break; for example, offset
            // 9000 with 4096-byte pages gives page 2.
            const qint64 at = f.readAll().indexOf("KAPUTTMARKE");
            QVERIFY(at > 0);
            testsupport::BrokenFiles::breakPage(file,
                                                at / testsupport::BrokenFiles::pageSize(file));
        }
        // Earlier recorded calls are dropped, so only the messages caused by painting are counted.
        m_ui->clear();
        const auto failures = [this] {
            int n = 0;
            for (const auto &c : m_ui->callsOf(QStringLiteral("task")))
                if (c.instruction == QStringLiteral("Teilnehmerdaten konnten nicht gelesen werden"))
                    ++n;
            return n;
        };
        // Scrolling to the bottom and grabbing forces the broken row to be read and painted, which
        // reports the failure once.
        grid->scrollToBottom();
        QVERIFY(!grid->grab().isNull());
        QCoreApplication::processEvents();
        QCOMPARE(failures(), 1);
        // The unreadable row shows an empty name instead of failing.
        QCOMPARE(grid->model()->index(last, 1).data().toString(), QString());
        // painting again says nothing new
        grid->scrollToTop();
        QVERIFY(!grid->grab().isNull());
        grid->scrollToBottom();
        QVERIFY(!grid->grab().isNull());
        QCoreApplication::processEvents();
        QCOMPARE(failures(), 1);
        // what happened and what rescues the rest
        const QString content = m_ui->last(QStringLiteral("task"))->content;
        QVERIFY(content.contains(QStringLiteral("leer angezeigt")));
        QVERIFY2(content.contains(QStringLiteral("Der Wettkampf ist beschädigt"))
                     && content.contains(QStringLiteral("<i>Datei>Datensicherung>Reparieren</i>"))
                     && content.contains(QStringLiteral("lesbaren Teilnehmer")),
                 qPrintable(content));
    }
};

PISTO_TEST_MAIN(TestFmain)
#include "test_fmain.moc"
