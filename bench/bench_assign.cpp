// Assigning the federation classes and the squads (40 a squad) to a competition of
// PISTO_BENCH_N participants (10,000 unless set) from their windows' "Ausführen", each row saved through the data module's tbDaten
// with its row rules, against the same values written by one raw prepared UPDATE per row in one
// transaction in the same process.

#include "competition/vlKlassen.h"
#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "storage/DataAssign.h"
#include "support/BenchCompetition.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fRiegen.h"
#include "ui/fZuordnungWK.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

using benchsupport::median;
using benchsupport::msSince;
using Clock = benchsupport::BenchClock;
// Read once at start; it sizes the rows rawUpdate gathers and scales the time goal in report.
const int Participants = benchsupport::participantCount();
// measure runs Rounds + 1 passes and drops the first, so each list in Figures ends with exactly 5
// times.
constexpr int Rounds = 5;

// The result code is not looked at; the counts taken after each measure are what show whether the
// rows came out right.
void exec(sqlite3 *h, const char *sql)
{
    sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
}

// One prepared UPDATE of a text column per row, in one transaction; the values are computed from
// a select run first, as the raw way to do what the window does.
void rawUpdate(sqlite3 *h, const char *select, const char *update,
               const std::function<QByteArray(sqlite3_stmt *)> &valueOf)
{
    // Every row is selected and its value computed before the first UPDATE runs, so the update
    // never writes to wettkampfdaten while a SELECT is still stepping over it.
    exec(h, "BEGIN");
    std::vector<std::pair<sqlite3_int64, QByteArray>> rows;
    rows.reserve(Participants);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h, select, -1, &st, nullptr);
    // valueOf is called once per row, in the select's order; this is what lets the squad numbering
    // below keep a running count across calls.
    while (sqlite3_step(st) == SQLITE_ROW)
        rows.emplace_back(sqlite3_column_int64(st, 0), valueOf(st));
    sqlite3_finalize(st);
    sqlite3_prepare_v2(h, update, -1, &st, nullptr);
    for (const auto &[id, value] : rows) {
        // Parameter 1 is the new value and 2 the rowid, matching "SET …=? WHERE rowid=?" in both
        // callers.
        sqlite3_bind_text(st, 1, value.constData(), int(value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, id);
        sqlite3_step(st);
        // Resetting returns the one prepared UPDATE to its start, so the next row can bind new
        // values to it.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(h, "COMMIT");
}

// Reads column col as UTF-8; the squad query wraps its text column in IFNULL, so no NULL reaches
// this there.
QString text(sqlite3_stmt *st, int col)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, col)));
}

// Times in milliseconds, one per measured round; the same index in ours and raw is the same round.
struct Figures {
    std::vector<double> ours, raw;
};

// Times the window's run and the raw run, each after reset put the old values back.
void measure(Figures &f, const char *reset, const std::function<void()> &ours,
             const std::function<void()> &raw)
{
    // The raw run uses the data module's own connection, so both runs write the same file through
    // the same engine.
    sqlite3 *h = dmData->DataBase.handle();
    for (int round = 0; round <= Rounds; ++round) {
        exec(h, reset);
        // Only the window's run reads through tbDaten, so only it needs the table refreshed to see
        // the reset values.
        dmData->tbDaten->Refresh();
        auto t0 = Clock::now();
        ours();
        const double oursMs = msSince(t0);
        exec(h, reset);
        t0 = Clock::now();
        raw();
        const double rawMs = msSince(t0);
        if (round == 0)
            continue; // warms caches
        f.ours.push_back(oursMs);
        f.raw.push_back(rawMs);
    }
}

// Passes when the window's median beats the goal and is at most 5 times the raw median. For
// example, with 10,000 participants the goal is 2000 ms, so a raw median of 300 ms needs the
// window's median at or below 1500 ms.
bool report(const char *what, const Figures &f)
{
    const double ours = median(f.ours), raw = median(f.raw);
    const double oursBest = *std::min_element(f.ours.begin(), f.ours.end());
    const double rawBest = *std::min_element(f.raw.begin(), f.raw.end());
    std::printf("%s of %d participants (%d rounds):\n", what, Participants, Rounds);
    std::printf(
        "  window, every row through tbDaten with its row rules: median %.1f ms, best %.1f ms, "
        "max %.1f ms\n",
        ours, oursBest, *std::max_element(f.ours.begin(), f.ours.end()));
    std::printf(
        "  raw prepared UPDATE per row in one transaction:       median %.1f ms, best %.1f ms\n",
        raw, rawBest);
    // 2 seconds for 10,000 participants, growing with the competition.
    const double goal = 2000.0 * Participants / 10000;
    std::printf(
        "  ratio of the medians %.2f, of the best %.2f (goal: under %.0f ms and at most 5 times "
        "the raw UPDATE)\n",
        ours / raw, oursBest / rawBest, goal);
    return ours < goal && ours <= 5 * raw;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    InitializeCompetitionModel();
    // Each check is written as "report(...) && met", so report still prints its figures after an
    // earlier failure.
    bool met = true;
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        if (!fx.openNew(QStringLiteral("Zuordnung")))
            return 1;
        benchsupport::FillCompetition(dmData->DataBase, Participants);
        dmData->tbDaten->Refresh();
        sqlite3 *h = dmData->DataBase.handle();

        Figures classes;
        {
            TfrmZuordnungWK w;
            // This choice matches the raw run, which computes each class with
            // GetWettkampfklasseDLV.
            w.rbDLV->setChecked(true);
            // The reset sets every class to 'alt'. The count at 517 then finds rows still holding
            // it after the last round, which is the raw run's.
            measure(
                classes, "UPDATE wettkampfdaten SET Wettkampfklasse='alt'",
                [&] {
                    ui.answer(true);
                    w.btnAusfuehren->click();
                },
                [&] {
                    // "Alter" is quoted because ALTER is an SQL keyword. Columns 1 and 2 feed the
                    // class function, and column 0 is the rowid.
                    rawUpdate(h, "SELECT rowid, Geschlecht, \"Alter\" FROM wettkampfdaten",
                              "UPDATE wettkampfdaten SET Wettkampfklasse=? WHERE rowid=?",
                              [](sqlite3_stmt *st) {
                                  return GetWettkampfklasseDLV(text(st, 1),
                                                               sqlite3_column_int(st, 2))
                                      .toUtf8();
                              });
                });
        }
        const int classless = dmData->DataBase
                                  .scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten "
                                                         "WHERE Wettkampfklasse='alt'"))
                                  .toInt();
        met = report("federation classes", classes) && met;
        // Any call recorded under "task" counts as a failure, as does any row left with the reset
        // value.
        if (classless != 0 || !ui.callsOf(QStringLiteral("task")).isEmpty()) {
            std::printf("  the window left %d rows without their class\n", classless);
            met = false;
        }

        // Twenty classes of a twentieth each (M8 to W17), 40 a squad.
        dmData->DataBase.exec(
            QStringLiteral("UPDATE wettkampfdaten SET Wettkampfklasse=Altersgruppe"));
        Figures squads;
        {
            TfrmRiegen w;
            w.edMaxTeilnehmer->setText(QStringLiteral("40"));
            measure(
                squads, "UPDATE wettkampfdaten SET Riege=NULL",
                [&] {
                    ui.answer(true);
                    w.btnAusfuehren->click();
                },
                [&] {
                    // These are declared inside the raw run's lambda, so every round starts its
                    // numbering again from squad 1.
                    QString klasse;
                    int number = 0, count = 0;
                    // The rows come ordered by class (under the connection's DE collation) and
                    // then by start number; the numbering below depends on that order.
                    rawUpdate(h,
                              "SELECT rowid, IFNULL(Wettkampfklasse, '') FROM wettkampfdaten "
                              "ORDER BY IFNULL(Wettkampfklasse, '') COLLATE DE, Startnummer",
                              "UPDATE wettkampfdaten SET Riege=? WHERE rowid=?",
                              [&](sqlite3_stmt *st) {
                                  const QString k = text(st, 1);
                                  // For example, a class of 85 rows gets squad 1 for rows 1 to 40
                                  // and squad 2 for rows 41 to 80. Rows 81 to 85 go to squad 3,
                                  // and the next class opens squad 4.
                                  if (number == 0 || k != klasse) {
                                      klasse = k;
                                      ++number;
                                      count = 0;
                                  }
                                  // The name is taken before the count is checked, so the row that
                                  // fills a squad still gets that squad's name.
                                  const QByteArray name = dataassign::SquadName(number).toUtf8();
                                  if (++count >= 40) {
                                      ++number;
                                      count = 0;
                                  }
                                  return name;
                              });
                });
        }
        const int squadless = dmData->DataBase
                                  .scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten "
                                                         "WHERE Riege IS NULL"))
                                  .toInt();
        met = report("squads", squads) && met;
        if (squadless != 0 || !ui.callsOf(QStringLiteral("task")).isEmpty()) {
            std::printf("  the window left %d rows without a squad\n", squadless);
            met = false;
        }
    }
    // Called after the block closes, so both windows, the fixture and the ScriptedUi are gone
    // first.
    FinalizeCompetitionModel();
    return met ? 0 : 1;
}
