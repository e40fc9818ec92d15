// The multi-event result list of a competition of PISTO_BENCH_N participants (10,000 unless set) with their points: the
// job's selection opened in the general query, the places counted, the rows with places, cells
// and discipline lines read, the pages prepared and exported as PDF; beside the place count the
// raw SQLite query that orders the same rows, in the same process.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/Renderer.h"
#include "reports/QRErgebnislisten.h"
#include "reports/SharedPlaces.h"
#include "storage/Data.h"
#include "support/BenchCompetition.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

using Clock = benchsupport::BenchClock;
using benchsupport::median;
using benchsupport::msSince;

// Rows whose MAbwesend, MOhneWertung or MStaffel flag is 1 are left out. IFNULL makes a NULL flag
// count as 0, so such a row stays in. The query opened in main and the raw statement share this
// text, so both read the same selection.
const char *const kWhere =
    "WHERE (IFNULL(MAbwesend,0)<>1) AND (IFNULL(MOhneWertung,0)<>1) AND (IFNULL(MStaffel,0)<>1) ";
// Sorting by class first lets countPlaces restart the places at each class change. Within a class
// the points descend and the name breaks ties. The raw statement runs on the same connection
// handle, so the DE collation is available to it as well.
const char *const kOrder = "ORDER BY Wettkampfklasse COLLATE DE,SUMPunkte DESC,Name COLLATE DE";

// The places of the open query's rows, as the list counts them: per class, by the points.
int countPlaces(db::Query &qy)
{
    // Both fields are looked up once, before the loop, and read inside it, so each read gives the
    // values of the row the cursor is on.
    const db::Field &klasse = qy.FieldByName(QStringLiteral("Wettkampfklasse"));
    const db::Field &punkte = qy.FieldByName(QStringLiteral("SUMPunkte"));
    SharedPlaces places;
    QString group;
    int sum = 0;
    for (qy.First(); !qy.Eof(); qy.Next()) {
        const QString k = klasse.AsString();
        // RecNo() == 1 restarts on the first row even when its class equals the empty starting
        // group, for example a row with an empty class.
        if (qy.RecNo() == 1 || k != group) {
            places.restart();
            group = k;
        }
        // The places are summed only to give one number to print as the place sum, which shows
        // that every row was counted.
        sum += places.next(punkte.AsInteger());
    }
    return sum;
}

// The same rows ordered by SQLite alone, with the columns the place count reads.
int rawOrdered(db::Connection &conn)
{
    const QByteArray sql =
        QByteArray("SELECT Wettkampfklasse, SUMPunkte FROM wettkampfdaten ") + kWhere + kOrder;
    sqlite3_stmt *st = nullptr;
    // A length of -1 reads the SQL up to its terminating NUL. The statement runs on the data
    // module's own connection, beside the open query.
    sqlite3_prepare_v2(conn.handle(), sql.constData(), -1, &st, nullptr);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // The class is fetched and thrown away, so that SQLite converts it to text for each row,
        // as countPlaces does with AsString.
        sqlite3_column_text(st, 0);
        // Only rows with points above 0 are counted, printed as scored rows, so this can be less
        // than the number of rows stepped through.
        n += sqlite3_column_int(st, 1) > 0;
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
        if (!fx.openNew(QStringLiteral("Ergebnisliste")))
            return 1;
        benchsupport::FillCompetition(dmData->DataBase, participants);
        dmData->DBCalcNew();
        Competition->Bezeichnung = QStringLiteral("Bundesjugendspiele 2024");
        Competition->VAName = QStringLiteral("Goethe-Schule");

        // The general query is opened once, and that open is timed once. countPlaces, Rows and
        // Prepare all read this same open query, which stays open until the end of the block.
        db::Query &qy = *dmData->Qy;
        auto t0 = Clock::now();
        qy.Close();
        qy.setSQL(QStringLiteral("SELECT *\nFROM wettkampfdaten\n") + kWhere + kOrder);
        qy.Open();
        const double openMs = msSince(t0);

        std::vector<double> ours, raw, rows;
        int places = 0, rawRows = 0;
        size_t listed = 0;
        // Eight rounds are run. Round 0 still sets places, rawRows and listed, but its times are
        // dropped, which leaves seven samples for each median.
        for (int round = 0; round < 8; ++round) {
            t0 = Clock::now();
            places = countPlaces(qy);
            const double placesMs = msSince(t0);
            t0 = Clock::now();
            rawRows = rawOrdered(dmData->DataBase);
            const double rawMs = msSince(t0);
            t0 = Clock::now();
            // A new list is built in each round, so the rows time includes constructing it.
            TfrmQRErgebnislistePunkte list;
            listed = list.Rows(&qy).size();
            const double rowsMs = msSince(t0);
            if (round == 0)
                continue; // warms caches
            ours.push_back(placesMs);
            raw.push_back(rawMs);
            rows.push_back(rowsMs);
        }

        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("Ergebnisliste Mehrkampf.pdf"));
        // The pages are prepared and exported only once, after the rounds, so these two figures
        // are single runs and not medians.
        TfrmQRErgebnislistePunkte list;
        t0 = Clock::now();
        const report::PreparedReport prepared = list.Prepare(&qy);
        const double prepareMs = msSince(t0);
        t0 = Clock::now();
        QString error;
        // On failure, error is printed in place of "ok" in the export line.
        const bool ok = report::exportPdf(prepared, pdf, Prog->PName, list.Title(), {}, &error);
        const double pdfMs = msSince(t0);

        std::printf("multi-event result list of %d participants (%zu rows listed, %d pages)\n",
                    participants, listed, prepared.pageCount());
        std::printf("  job's selection opened in the general query:     %7.1f ms\n", openMs);
        std::printf(
            "  places counted over the open query:              median %6.2f ms (place sum %d)\n",
            median(ours), places);
        std::printf(
            "  raw SQLite query ordering the same rows:         median %6.2f ms (%d scored rows)\n",
            median(raw), rawRows);
        // The goal is only printed. It does not affect the exit status.
        std::printf("  places / raw query: %.2f (goal within 2)\n", median(ours) / median(raw));
        std::printf("  rows with places, cells and discipline lines:    median %6.1f ms\n",
                    median(rows));
        std::printf("  prepared (rows read and pages laid out):         %7.1f ms\n", prepareMs);
        std::printf("  exported as PDF:                                 %7.1f ms (%s, %lld KB)\n",
                    pdfMs, ok ? "ok" : qPrintable(error),
                    static_cast<long long>(QFileInfo(pdf).size() / 1024));
        std::printf("  prepared + PDF:                                  %7.1f ms (goal under %d)\n",
                    prepareMs + pdfMs, benchsupport::scaled(2000));
        // The exit status is 1 only when the export failed or the list did not have exactly one
        // row per participant. The time goals never fail the run.
        failed = !ok || listed != size_t(participants);
        qy.Close();
    }
    // This runs after the block, so the query is closed and the fixture and scripted UI are
    // destroyed before the model is finalized.
    FinalizeCompetitionModel();
    return failed;
}
