// Competition cards for everybody in a competition of PISTO_BENCH_N participants (10,000 unless
// set): the card job's selection opened in the print query, the general card
// ("Wettkampfkarte.fr3", one page per participant, six discipline slots) prepared in the report
// window and exported as PDF. Beside
// them, in the same process: the raw SQLite query reading the same rows, and raw QPdfWriter
// writing the same number of pages with the card's texts drawn straight on them.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/Renderer.h"
#include "reports/PreviewFR.h"
#include "reports/PrintWettkampfkarten.h"
#include "storage/Data.h"
#include "support/BenchCompetition.h"
#include "support/BenchPdf.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <sqlcipher/sqlite3.h>

namespace {

using Clock = benchsupport::BenchClock;
using benchsupport::msSince;

// CPU milliseconds of this process: on a machine shared with other builds the wall time of a
// single-threaded step grows with the load, its CPU time does not.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Every column of the same rows, as the card job selects them, read by SQLite alone.
int rawSelect(db::Connection &conn)
{
    const char *sql = "SELECT * FROM wettkampfdaten WHERE (IFNULL(MAbwesend,0)<>1) AND "
                      "(IFNULL(MStaffel,0)<>1) ORDER BY Startnummer";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn.handle(), sql, -1, &st, nullptr);
    const int columns = sqlite3_column_count(st);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            sqlite3_column_value(st, c);
        ++n;
    }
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
    int failed = 0;
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        if (!fx.openNew(QStringLiteral("Wettkampfkarten")))
            return 1;
        benchsupport::FillCompetition(dmData->DataBase, participants);
        Competition->Bezeichnung = QStringLiteral("Bundesjugendspiele 2024");
        Competition->VAName = QStringLiteral("Goethe-Schule");
        const QString card =
            Prog->TemplateDir() + QStringLiteral("Wettkampfvorbereitung/Wettkampfkarte.fr3");

        // Wall and CPU milliseconds of one step.
        struct Timed {
            double wall = 0, cpu = 0;
        };
        auto timed = [](auto &&step) {
            const double c0 = cpuMs();
            const auto t0 = Clock::now();
            step();
            return Timed{msSince(t0), cpuMs() - c0};
        };

        db::Query &qy = *dmData->QYPrint;
        const Timed open = timed([&] {
            SelectWettkampfkarten(qy, TWettkampfkartenAuswahl{});
            qy.Open();
        });
        int rawRows = 0;
        const Timed rawSelected = timed([&] { rawRows = rawSelect(dmData->DataBase); });

        TfrmPreviewFR window;
        bool prepared = false;
        const Timed prepare = timed([&] { prepared = window.prepareReport(card, QString(), &qy); });
        const report::PreparedReport &cards = window.frxPreview1->report();

        // A folder given as argument keeps the cards' PDF to look at.
        QTemporaryDir out;
        const QString keep = QCoreApplication::arguments().value(1);
        const QString pdf = QDir(keep.isEmpty() ? out.path() : keep)
                                .filePath(QStringLiteral("Wettkampfkarten.pdf"));
        QString error;
        bool ok = false;
        const Timed exported =
            timed([&] { ok = report::exportPdf(cards, pdf, Prog->PName, QString(), {}, &error); });
        const QString raw = out.filePath(QStringLiteral("roh.pdf"));
        bool rawOk = false;
        const Timed rawWritten = timed([&] { rawOk = benchsupport::rawPdf(cards, raw); });

        std::printf("competition cards for %d participants (%d cards, %d pages)\n", participants,
                    qy.RecordCount(), cards.pageCount());
        std::printf("                                                     wall ms    CPU ms\n");
        auto line = [](const char *what, const Timed &t, const QString &more = QString()) {
            std::printf("  %-48s %8.1f  %8.1f %s\n", what, t.wall, t.cpu, qPrintable(more));
        };
        line("job's selection opened in the print query:", open);
        line("raw SQLite query reading the same rows:", rawSelected,
             QStringLiteral("(%1 rows)").arg(rawRows));
        line("cards prepared in the report window:", prepare);
        line("exported as PDF:", exported,
             QStringLiteral("(%1, %2 KB)")
                 .arg(ok ? QStringLiteral("ok") : error)
                 .arg(QFileInfo(pdf).size() / 1024));
        line("raw QPdfWriter, same pages and texts:", rawWritten,
             QStringLiteral("(%1, %2 KB)")
                 .arg(rawOk ? QStringLiteral("ok") : QStringLiteral("failed"))
                 .arg(QFileInfo(raw).size() / 1024));
        line("selection + prepared + PDF:",
             Timed{open.wall + prepare.wall + exported.wall, open.cpu + prepare.cpu + exported.cpu},
             // Every list of 10,000 participants to its PDF within 2 s.
             QStringLiteral("(goal under %1)").arg(0.2 * participants, 0, 'f', 0));
        failed = !prepared || !ok || cards.pageCount() != participants;
        qy.Close();
    }
    FinalizeCompetitionModel();
    return failed;
}
