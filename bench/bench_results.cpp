// Recalculating a competition of PISTO_BENCH_N participants (10,000 unless set) with five results each through the table
// cursor (edit, points, post per row, one transaction), against a raw SQLite update of the same
// rows with the same points in the same process; and saving a result table of a twentieth as many rows (500 at 10,000).
// Before every timed run, of either kind, the points and totals are emptied, so that both write
// the same six columns of every row; the rounds alternate which of the two goes first and the
// medians are compared.

#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/DataCalc.h"
#include "storage/Wettkampfdaten.h"
#include "frame/Progini.h"
#include "frame/VLProg.h"
#include "storage/Data.h"
#include "support/BenchCompetition.h"
#include "support/TestMain.h"
#include "support/DataFixture.h"
#include "support/GridTyping.h"
#include "support/ScriptedUi.h"
#include "ui/fLeistungenListe.h"

#include <QComboBox>
#include <QTableWidget>

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <vector>
#include <sqlcipher/sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The same points and total as the recalculation, written with one prepared UPDATE per row.
double rawUpdate(db::Connection &conn)
{
    const QStringList codes = benchsupport::BenchCodes();
    QString sql = QStringLiteral("UPDATE wettkampfdaten SET ");
    for (const QString &c : codes)
        sql += QStringLiteral("\"%1\"=?, ").arg(DisciplineColumn(c, DisciplineField::Points));
    sql += QStringLiteral("SUMPunkte=? WHERE rowid=?");
    sqlite3 *h = conn.handle();
    const auto t0 = Clock::now();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *read = nullptr;
    QString select = QStringLiteral("SELECT rowid, Geschlecht, \"Alter\"");
    for (const QString &c : codes)
        select += QStringLiteral(", \"%1\"").arg(DisciplineColumn(c, DisciplineField::Value));
    select += QStringLiteral(" FROM wettkampfdaten");
    sqlite3_prepare_v2(h, select.toUtf8().constData(), -1, &read, nullptr);
    sqlite3_stmt *upd = nullptr;
    sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &upd, nullptr);
    while (sqlite3_step(read) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(read, 0);
        const QString sex =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(read, 1)));
        const int age = sqlite3_column_int(read, 2);
        int sum = 0;
        for (int k = 0; k < codes.size(); ++k) {
            const double v = sqlite3_column_double(read, 3 + k);
            const int p = DisciplineCatalog->GetPunkte(codes[k], sex, age, v);
            sqlite3_bind_int(upd, k + 1, p);
            sum += p;
        }
        sqlite3_bind_int(upd, int(codes.size()) + 1, sum);
        sqlite3_bind_int64(upd, int(codes.size()) + 2, id);
        sqlite3_step(upd);
        sqlite3_reset(upd);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(upd);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return msSince(t0);
}

// Empties the points and totals of every row, so that the next run has all of them to write.
void clearPoints(db::Connection &conn)
{
    QString sql = QStringLiteral("UPDATE wettkampfdaten SET ");
    for (const QString &c : benchsupport::BenchCodes())
        sql += QStringLiteral("\"%1\"=NULL, ").arg(DisciplineColumn(c, DisciplineField::Points));
    sql += QStringLiteral("SUMPunkte=NULL");
    conn.exec(sql);
}

double timedRecalculation()
{
    clearPoints(dmData->DataBase);
    dmData->tbDaten->Refresh();
    Prog->ShowWaitInfo(QStringLiteral("Punkte werden berechnet"));
    const auto t0 = Clock::now();
    dmData->DBCalcNew();
    const double ms = msSince(t0);
    Prog->HideWaitInfo();
    return ms;
}

double timedRawUpdate()
{
    clearPoints(dmData->DataBase);
    return rawUpdate(dmData->DataBase);
}

// Types a distance into each row of the result table, then times saving the list
// (value, status, attempts and points per row, the row's total recalculated, one transaction).
void saveResultTable()
{
    testsupport::ScriptedUi ui;
    testsupport::DataFixture fx;
    if (!fx.openNew(QStringLiteral("Bench")))
        return;
    benchsupport::FillCompetition(dmData->DataBase, benchsupport::scaled(500));
    dmData->tbDaten->Refresh();
    ShowAttempts = true;
    TfrmLeistungenListe f;
    f.prepare();
    f.show();
    f.disciplineBox()->setCurrentIndex(f.disciplineBox()->findText(QStringLiteral("Weit")));
    QTableWidget *sg = f.grid();
    for (int r = 0; r < sg->rowCount(); ++r)
        testsupport::typeIntoCell(sg, r, TfrmLeistungenListe::ColValue,
                                  QStringLiteral("4%1").arg(r % 100, 2, 10, QLatin1Char('0')),
                                  false);
    const auto t0 = Clock::now();
    const bool ok = f.SaveList();
    const double ms = msSince(t0);
    std::printf("saving a result table of %d rows: %.0f ms%s\n", sg->rowCount(), ms,
                ok ? "" : " (failed)");
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    InitializeCompetitionModel();
    Competition->Berechnungsformeln1 = 1;
    Competition->Berechnungsformeln2 = 0;
    Competition->EMessung = true;

    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        if (!fx.openNew(QStringLiteral("Recalc")))
            return 1;
        Competition->Berechnungsformeln1 = 1;
        Competition->Berechnungsformeln2 = 0;
        Competition->EMessung = true;
        benchsupport::FillCompetition(dmData->DataBase, benchsupport::participantCount());
        dmData->tbDaten->Refresh();
        // Untimed: the first recalculation also writes what the row rules derive (competition
        // date and the like), which the generator leaves empty; and both kinds warm the caches.
        timedRecalculation();
        timedRawUpdate();
        constexpr int Rounds = 7;
        std::vector<double> ours, raw;
        for (int round = 0; round < Rounds; ++round) {
            double cursorMs = 0, rawMs = 0;
            if (round % 2 == 0) {
                cursorMs = timedRecalculation();
                rawMs = timedRawUpdate();
            } else {
                rawMs = timedRawUpdate();
                cursorMs = timedRecalculation();
            }
            ours.push_back(cursorMs);
            raw.push_back(rawMs);
            std::printf("  round %d: DBCalcNew %.0f ms, raw update %.0f ms, ratio %.2f\n",
                        round + 1, cursorMs, rawMs, cursorMs / rawMs);
            std::fflush(stdout);
        }
        std::printf(
            "DBCalcNew over %d rows x 5 results (row rules, wait box, Escape poll): median %.0f ms; "
            "raw SQLite update of the same rows and columns: median %.0f ms; ratio of the medians %.2f "
            "(%d rounds)\n",
            dmData->tbDaten->RecordCount(), benchsupport::median(ours), benchsupport::median(raw),
            benchsupport::median(ours) / benchsupport::median(raw), Rounds);
        std::fflush(stdout);
    }
    saveResultTable();
    std::fflush(stdout);
    FinalizeCompetitionModel();
    return 0;
}
