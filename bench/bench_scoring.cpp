// Scores 1,000,000 results across all disciplines, both sexes, young and masters participants
// and all four points tables, through the catalogue as the recalculation calls it.

#include "competition/vlWettkampf.h"
#include "support/BenchCompetition.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

struct Result {
    int discipline;
    bool women;
    int age;
    double value; // time of day for timed disciplines, metres otherwise
};

} // namespace

int main(int argc, char **argv)
{
    benchsupport::refuseBadParticipantCount();
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    InitializeCompetitionModel();
    AgeFactorTable->DataFileAltersfaktoren = dir.filePath(QString::fromLatin1(AgeFactorFileName));
    AgeFactorTable->LoadData();

    constexpr int N = 1000000;
    std::mt19937 rng(20260612);
    std::uniform_real_distribution<double> spread(0.85, 1.5);
    std::uniform_int_distribution<int> pickAge(8, 80);
    const int count = DisciplineCatalog->Count();
    std::vector<Result> results;
    results.reserve(N);
    for (int i = 0; i < N; ++i) {
        const TVLDisziplin &d = DisciplineCatalog->Items(i % count);
        Result r;
        r.discipline = i % count;
        r.women = (i / count) % 2 == 1;
        r.age = pickAge(rng);
        if (d.Messart == QLatin1String("T")) {
            const double metres = d.Distanz > 0 ? d.Distanz : 3000;
            const double seconds = (metres <= 400 ? metres / 7.5 : metres / 5.0) * spread(rng);
            r.value = std::round(seconds * 100.0) / 100.0 / 86400.0;
        } else {
            const bool jump = d.Code == QLatin1String("Hoch") || d.Code == QLatin1String("Stab")
                              || d.Code == QLatin1String("Weit") || d.Code == QLatin1String("Drei")
                              || d.Code == QLatin1String("Standweit");
            r.value = std::round((jump ? 3.5 : 25.0) * spread(rng) * 100.0) / 100.0;
        }
        results.push_back(r);
    }
    const QString men = QStringLiteral("M");
    const QString women = QStringLiteral("W");
    // Codes as the caller holds them: one text per row, compared against the catalogue.
    std::vector<QString> codes;
    for (int i = 0; i < count; ++i)
        codes.push_back(DisciplineCatalog->Items(i).Code);

    long long checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < N; ++i) {
        const Result &r = results[size_t(i)];
        // Every quarter of the results under another table; age factors and timing alternate.
        const int set = (i / 7) % 4;
        Competition->Berechnungsformeln1 = set;
        Competition->Berechnungsformeln2 = (set + 1) % 4;
        Competition->EMessung = (i & 1) != 0;
        Competition->Altersfaktoren = (i & 2) != 0;
        const QString &code = codes[size_t(r.discipline)];
        const QString &sex = r.women ? women : men;
        checksum += DisciplineCatalog->GetPunkte(code, sex, r.age, r.value);
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("scored %d results in %.3f s (%.0f ns per result), points total %lld\n", N, elapsed,
                elapsed * 1e9 / N, checksum);
    FinalizeCompetitionModel();
    return 0;
}
