// Filtering the main window's participant list of a competition of PISTO_BENCH_N participants
// (10,000 unless set): the
// expression the filter dialog builds, applied through the data module and the grid repainted
// with the status bar, against the same selection as one raw SQLite query in the same process.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "platform/os/Settings.h"
#include "platform/widgets/PanelStatusBar.h"
#include "storage/Data.h"
#include "support/BenchCompetition.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fDBFilter.h"
#include "ui/fmain.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The elapsed time is returned in milliseconds as a double, so fractions of a millisecond are
// kept, for example 1.5.
double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The vector is taken by value, so sorting does not reorder the caller's samples. For an even
// count it takes the upper middle: with the seven samples kept here it is index 3, the fourth
// smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The same rows as the filter, read with one prepared statement; answers the row count.
int rawSelect(db::Connection &conn, const char *where)
{
    // Only the rowid is read, so the time covers the selection and the ordering and not reading
    // the columns.
    sqlite3 *h = conn.handle();
    const QByteArray sql =
        QByteArray("SELECT rowid FROM wettkampfdaten WHERE ") + where + " ORDER BY Startnummer";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++n;
    sqlite3_finalize(st);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    InitializeCompetitionModel();
    const int participants = benchsupport::participantCount();
    int shown = 0;
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        if (!fx.openNew(QStringLiteral("Filter")))
            return 1;
        benchsupport::FillCompetition(dmData->DataBase, participants);
        // These settings point the stored data folder and database name at the fixture's
        // competition. The check after show() expects the main window to have opened exactly that
        // competition.
        os::RegistryKey datei(Prog->RegKeyUser + QStringLiteral("\\Datei"));
        datei.writeString(QStringLiteral("DO"), QStringLiteral("A"));
        datei.writeString(QStringLiteral("DatenordnerA"), fx.dataDir());
        datei.writeString(QStringLiteral("Datenbank"), QStringLiteral("Filter"));
        frmMain = new TfrmMain;
        // A fixed window size keeps the number of visible grid rows, and so the repaint work, the
        // same from run to run.
        frmMain->resize(1366, 768);
        frmMain->show();
        // Pending events are handled, so that showing the window, and the competition opening with
        // it, finish before the check.
        QCoreApplication::processEvents();
        if (!Prog->DBOpen || dmData->tbDaten->RecordCount() != participants) {
            std::fprintf(stderr, "the competition did not open with its %d participants\n",
                         participants);
            return 1;
        }

        // Girls with 0 to 2000 points, as the dialog builds it.
        QString expression;
        {
            // The dialog is used only to build the filter expression from its controls. Its block
            // ends before any timing starts.
            TfrmDBFilter dlg;
            dlg.cbJungen->setChecked(false);
            dlg.edPunkteVon->setText(QStringLiteral("0"));
            dlg.edPunkteBis->setText(QStringLiteral("2000"));
            expression = dlg.BuildFilter();
        }
        // This is written by hand to match the dialog's selection. IFNULL counts a participant
        // without points as 0, so that participant falls inside 0 to 2000.
        const char *rawWhere = "Geschlecht='W' AND IFNULL(SUMPunkte,0) BETWEEN 0 AND 2000";

        QTableView *grid = frmMain->dbgDaten;
        std::vector<double> ours, raw;
        int rawRows = 0;
        for (int round = 0; round < 8; ++round) {
            auto t0 = Clock::now();
            // The timed span covers setting the filter, refreshing the view and a synchronous
            // repaint(). With update() the painting would only be scheduled and would fall outside
            // the measured span.
            dmData->SetDBFilter(expression);
            frmMain->RefreshView();
            grid->viewport()->repaint();
            const double ms = msSince(t0);
            // The row count is read after the timing stops, so it is not part of the measured
            // time.
            shown = grid->model()->rowCount();
            // Each round checks that panel 2 of the status bar reads "Filter EIN". Otherwise the
            // run ends with exit status 1.
            if (frmMain->StatusBar->panel(2)->text() != QLatin1String("Filter EIN")) {
                std::fprintf(stderr, "the status bar does not show the filter\n");
                return 1;
            }
            t0 = Clock::now();
            rawRows = rawSelect(dmData->DataBase, rawWhere);
            const double rawMs = msSince(t0);
            // The filter is cleared outside the timed span, so every round starts again from the
            // unfiltered list.
            dmData->SetDBFilter(QString());
            frmMain->RefreshView();
            grid->viewport()->repaint();
            if (round == 0)
                continue; // warms caches
            ours.push_back(ms);
            raw.push_back(rawMs);
        }
        std::printf("filter over %d participants: %s\n", participants, qPrintable(expression));
        std::printf(
            "  applying the filter, status bar and grid repainted: median %.1f ms, max %.1f ms "
            "(%d rows shown; goal under 100 ms)\n",
            median(ours), *std::max_element(ours.begin(), ours.end()), shown);
        std::printf(
            "  raw SQLite query of the same rows:                  median %.1f ms (%d rows)\n",
            median(raw), rawRows);
        // Closing would offer the ZIP backup in a modal window nobody answers here.
        Prog->AutoBackup = false;
        // The main window is deleted and the global pointer is set to null before the model is
        // finalized.
        frmMain->close();
        delete frmMain;
        frmMain = nullptr;
    }
    FinalizeCompetitionModel();
    // The exit status depends only on the filter showing at least one row. The times never fail
    // the run.
    return shown == 0 ? 1 : 0;
}
