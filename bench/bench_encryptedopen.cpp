// Opening a password-protected competition of PISTO_BENCH_N participants (10,000 unless set)
// through the data module, as the program does at start with the session's password, against
// the engine's own open of the same file through SQLite's C API with the raw equivalent of the
// open's checks. Deriving the key is most of what such an open costs, and every process that
// reads the file derives it once: the key derivations of one open are counted beside it.
// Goal: at most 183 ms, and under 300 ms.

#include "competition/vlWettkampf.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "platform/db/SchemaTrial.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/BenchCompetition.h"
#include "support/CompetitionGenerator.h"
#include "support/ScriptedUi.h"
#include "ui/Startup.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using Clock = benchsupport::BenchClock;
constexpr int Runs = 5;
const QString Key = QStringLiteral("geheim");

double bestOf(const std::vector<double> &figures)
{
    return *std::min_element(figures.begin(), figures.end());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString dataDir = dir.filePath(QStringLiteral("Daten/"));
    const QString folder = dataDir + QStringLiteral("Sportfest");
    const int N = benchsupport::participantCount();
    testsupport::GenerateCompetition(folder, N, 20240510, Key);
    const QString file = QDir(folder).filePath(WettkampfdatenFile);

    InitProgUnit(dir.filePath(QStringLiteral("Programm/pistomatikum")));
    Prog->SetDataDir(dataDir);
    InitOptionsUnit();
    InitDataUnit();
    InitializeCompetitionModel();
    testsupport::ScriptedUi ui; // no dialog may stop a benchmark; any shown is counted below
    dmData = new TdmData;
    startup::InstallDBOptionHooks(*dmData);
    Prog->SetAFileName(QStringLiteral("Sportfest"));
    Prog->Password = Key;
    // The first open adds the settings table and the templates; the figures are of the opens after.
    if (!dmData->DBOpen(false))
        return 1;
    dmData->DBClose();

    std::vector<double> ours, raw;
    int derivations = 0;
    int trials = 0;
    for (int i = 0; i < Runs; ++i) {
        auto t0 = Clock::now();
        if (!benchsupport::RawOpenAndCheck(file, Key))
            return 1;
        raw.push_back(benchsupport::msSince(t0));
        const db::TrialCounts before = db::trialCounts();
        t0 = Clock::now();
        if (!dmData->DBOpen(false))
            return 1;
        ours.push_back(benchsupport::msSince(t0));
        derivations = db::trialCounts().keyDerivations - before.keyDerivations;
        trials = db::trialCounts().trials - before.trials;
        dmData->DBClose();
    }
    // One key derivation alone: the engine's open and the read of the file's header, which
    // derives the key and builds nothing of the schema.
    std::vector<double> derive;
    for (int i = 0; i < Runs; ++i) {
        const auto t0 = Clock::now();
        sqlite3 *h = nullptr;
        const QByteArray path = QFile::encodeName(file);
        const QByteArray key = Key.toUtf8();
        sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_key(h, key.constData(), int(key.size()));
        sqlite3_exec(h, "PRAGMA schema_version", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        derive.push_back(benchsupport::msSince(t0));
    }
    delete dmData;
    dmData = nullptr;
    FinalizeCompetitionModel();
    DoneDataUnit();
    DoneOptionsUnit();
    if (!ui.calls.isEmpty())
        std::printf("warning: %d dialogs were shown during the benchmark\n", int(ui.calls.size()));
    DoneProgUnit();

    const double best = bestOf(ours);
    std::printf("raw: sqlite3 open with the key + quick_check + every record + trigger/view check "
                "of %d participants: %.1f ms (best of %d)\n",
                N, bestOf(raw), Runs);
    std::printf("one key derivation (raw open with the key and a read of the header): %.1f ms "
                "(best of %d)\n",
                bestOf(derive), Runs);
    std::printf("DBOpen of the password-protected competition of %d participants: %.1f ms "
                "(%.2fx raw; median %.1f ms)\n",
                N, best, best / bestOf(raw), benchsupport::median(ours));
    std::printf("key derivations of one open: %d (schema trials: %d)\n", derivations, trials);
    std::printf("open goal: at most 183 ms and under 300 ms -> %s\n",
                best <= 183 ? "met" : (best < 300 ? "under 300 ms, over 183 ms" : "MISSED"));
    return 0;
}
