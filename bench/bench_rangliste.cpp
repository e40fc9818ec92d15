// The results view over a competition of PISTO_BENCH_N participants (10,000 unless set): F5
// refilling the ranking of a class of a fifth of them (points total and a time discipline),
// against the same rows read with one raw SQLite query; and the Excel workbook of a ranking of
// all of them, against raw libxlsxwriter
// writing the same cells straight into a file, in the same process.

#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "support/BenchCompetition.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fRangliste.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <vector>
#include <xlsxwriter.h>

namespace {

using Clock = benchsupport::BenchClock;
using benchsupport::median;
using benchsupport::msSince;

// The rows of the ranking read with one prepared statement, every column fetched once.
int rawRanking(db::Connection &conn, const char *column, bool descending)
{
    // Reads straight through the connection's SQLite handle, bypassing the table layer the view
    // uses.
    sqlite3 *h = conn.handle();
    // The column is quoted as an identifier, and Startnummer breaks ties. For the points total
    // (descending) the statement ends in ORDER BY "SUMPunkte" DESC,Startnummer; for a time it
    // sorts ascending.
    const QByteArray sql =
        QByteArray(
            "SELECT Startnummer,Name,Vorname,Verein,Jahrgang,Altersgruppe,Wettkampfklasse,\"")
        + column + "\" FROM wettkampfdaten WHERE (MOhneWertung=0) AND (MStaffel=0) "
        + "AND (Wettkampfklasse=?) ORDER BY \"" + column + (descending ? "\" DESC" : "\"")
        + ",Startnummer";
    sqlite3_stmt *st = nullptr;
    // The prepare result is not checked, so with a bad column no rows are stepped and the function
    // returns 0.
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "Bench", -1, SQLITE_STATIC);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // All eight selected columns are converted to text once per row, as a reader filling a
        // grid would do.
        for (int c = 0; c < 8; ++c)
            sqlite3_column_text(st, c);
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

// Writes the grid's cells with libxlsxwriter alone: texts as texts, the rest as plain numbers.
double rawWorkbook(const QTableWidget *sg, const QString &file)
{
    const auto t0 = Clock::now();
    lxw_workbook *book = workbook_new(file.toLocal8Bit().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, "alle");
    // The headers go in row 0, so every data row is written one row lower (r + 1).
    for (int c = 0; c < sg->columnCount(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c),
                               sg->horizontalHeaderItem(c)->text().toUtf8().constData(), nullptr);
    for (int r = 0; r < sg->rowCount(); ++r)
        for (int c = 0; c < sg->columnCount(); ++c) {
            const QTableWidgetItem *item = sg->item(r, c);
            // A cell carrying a value under NumberRole becomes a number cell. Any other cell
            // becomes trimmed text, and cells with empty text are skipped and stay blank.
            const QVariant number = item->data(TfrmRangliste::NumberRole);
            if (number.isValid())
                worksheet_write_number(sheet, lxw_row_t(r + 1), lxw_col_t(c), number.toDouble(),
                                       nullptr);
            else if (!item->text().isEmpty())
                worksheet_write_string(sheet, lxw_row_t(r + 1), lxw_col_t(c),
                                       item->text().trimmed().toUtf8().constData(), nullptr);
        }
    // workbook_close writes the file itself, so the measured time includes the disk write.
    workbook_close(book);
    return msSince(t0);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    InitializeCompetitionModel();
    Competition->EMessung = true;
    const int participants = benchsupport::participantCount();
    bool ok = true;
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        if (!fx.openNew(QStringLiteral("Rangliste")))
            return 1;
        // Fills the fixture's new competition with the configured number of participants.
        benchsupport::FillCompetition(dmData->DataBase, participants);
        // One class of a fifth of the participants, and points spread so that places vary.
        dmData->DataBase.exec(QStringLiteral(
            "UPDATE wettkampfdaten SET Wettkampfklasse='Bench' WHERE Startnummer % 5 = 0"));
        // Gives points from 1 to 2500 in a scattered pattern. For example, start number 3 gives 1
        // + 23757 % 2500 = 1 + 1257 = 1258.
        dmData->DataBase.exec(
            QStringLiteral("UPDATE wettkampfdaten SET SUMPunkte=1 + (Startnummer * 7919) % 2500"));
        const int classSize =
            dmData->DataBase
                .scalar(QStringLiteral(
                    "SELECT count(*) FROM wettkampfdaten WHERE Wettkampfklasse='Bench'"))
                .toInt();
        // Refreshed so the table cursor sees the rows changed behind it by plain SQL.
        dmData->tbDaten->Refresh();

        TfrmRangliste f;
        f.resize(1366, 768);
        f.prepare();
        f.show();
        // Lets the window finish showing before the class is chosen in the combo box.
        QCoreApplication::processEvents();
        f.cbWettkampfklasse->setCurrentIndex(
            f.cbWettkampfklasse->findText(QStringLiteral("Bench")));
        std::printf("results view over %d participants, class of %d (goal: F5 under 50 ms)\n",
                    participants, classSize);
        // Two rankings: the points total (SUMPunkte, highest first) and the 50m time (D50m_W,
        // lowest first). Each is paired with the raw query that has the matching order.
        for (const char *code : {"Gesamtpunktzahl", "50m"}) {
            f.cbDisziplin->setCurrentIndex(f.cbDisziplin->findText(QString::fromLatin1(code)));
            const bool total = QLatin1String(code) == QLatin1String("Gesamtpunktzahl");
            const QByteArray column = total ? QByteArray("SUMPunkte") : QByteArray("D50m_W");
            std::vector<double> ours, raw;
            int rawRows = 0;
            // Eleven rounds; the first is dropped, leaving ten timings for each median.
            for (int round = 0; round < 11; ++round) {
                auto t0 = Clock::now();
                // F5 refills the grid. The synchronous repaint puts painting inside the measured
                // time, before the raw query runs on the same connection.
                QTest::keyClick(f.sg, Qt::Key_F5);
                f.sg->viewport()->repaint();
                const double ms = msSince(t0);
                t0 = Clock::now();
                rawRows = rawRanking(dmData->DataBase, column.constData(), total);
                const double rawMs = msSince(t0);
                if (round == 0)
                    continue; // warms caches
                ours.push_back(ms);
                raw.push_back(rawMs);
            }
            std::printf(
                "  %-16s F5, grid refilled and repainted: median %.1f ms, max %.1f ms (%d rows)\n",
                code, median(ours), *std::max_element(ours.begin(), ours.end()), f.sg->rowCount());
            std::printf("  %-16s raw SQLite query of the same rows: median %.1f ms (%d rows)\n",
                        code, median(raw), rawRows);
            // Both rankings must list exactly the members of the class.
            ok = ok && f.sg->rowCount() == classSize;
        }

        // From here the final check requires the grid to hold every participant, ranked by the 50m
        // time.
        f.cbWettkampfklasse->setCurrentIndex(0);
        f.cbDisziplin->setCurrentIndex(f.cbDisziplin->findText(QStringLiteral("50m")));
        QTemporaryDir out;
        std::vector<double> ours, raw;
        // Five rounds with none dropped; each round writes our workbook and then the raw one from
        // the same grid cells.
        for (int round = 0; round < 5; ++round) {
            auto t0 = Clock::now();
            f.WriteExcel(out.filePath(QStringLiteral("ours.xlsx")));
            ours.push_back(msSince(t0));
            raw.push_back(rawWorkbook(f.sg, out.filePath(QStringLiteral("raw.xlsx"))));
        }
        std::printf("Excel workbook of %d rows x 5 columns (goal under %d ms)\n", f.sg->rowCount(),
                    benchsupport::scaled(1000));
        std::printf(
            "  ours (formats, temporary file, safe write): median %.0f ms, max %.0f ms, %lld bytes\n",
            median(ours), *std::max_element(ours.begin(), ours.end()),
            QFileInfo(out.filePath(QStringLiteral("ours.xlsx"))).size());
        std::printf(
            "  raw libxlsxwriter, same cells, straight to the file: median %.0f ms, %lld bytes\n",
            median(raw), QFileInfo(out.filePath(QStringLiteral("raw.xlsx"))).size());
        // Any failed row-count check makes the process exit with 1.
        ok = ok && f.sg->rowCount() == participants;
    }
    FinalizeCompetitionModel();
    return ok ? 0 : 1;
}
