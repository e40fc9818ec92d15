// Inserting PISTO_BENCH_N participants (10,000 unless set) through the data module's tbDaten with its row rules (new-row
// defaults, the save rule with age, age group, automatic class and the clean-up of empty
// results) in one transaction, against the same rows written by one raw prepared INSERT.

#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "storage/DataRowRules.h"
#include "storage/Wettkampfdaten.h"
#include "support/BenchCompetition.h"
#include "support/DataFixture.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDate>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// N is read once, at static initialisation, from benchsupport::participantCount(), and both
// people() and the printed lines use it.
const int N = benchsupport::participantCount();

// One participant as the benchmark writes it: jahrgang goes to Jahrgang, weit to DWeit_W.
struct Person {
    QString name, vorname, geschlecht, verein;
    int jahrgang;
    double weit;
};

QVector<Person> people()
{
    static const char *names[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber",
                                  "Meyer",  "Wagner",  "Becker",    "Schulz",  "Hoffmann"};
    static const char *given[] = {"Anna", "Ben", "Clara", "David", "Emma", "Felix", "Greta"};
    static const char *clubs[] = {"TV Nord", "LG Süd", "SC Ost", "Ärzte-SV", ""};
    QVector<Person> v;
    v.reserve(N);
    // Rows are deterministic. For i = 23 the row is Fischer2, Clara, W, Ärzte-SV, 1973 and 3.23.
    // Each name and number pair is unique, every fifth club is empty, every fourth weit is 0.0,
    // and the years run from 1950 to 2019.
    for (int i = 0; i < N; ++i)
        v.append({QString::fromUtf8(names[i % 10]) + QString::number(i / 10),
                  QString::fromUtf8(given[i % 7]),
                  (i % 2) ? QStringLiteral("W") : QStringLiteral("M"),
                  QString::fromUtf8(clubs[i % 5]), 1950 + i % 70,
                  (i % 4) ? 3.0 + (i % 300) / 100.0 : 0.0});
    return v;
}

// These match the Wettkampfjahr, Wettkampfdatum and ZuordnungWK that viaTbDaten sets on
// Competition, so both paths work from the same competition facts.
rowrules::CompetitionFacts facts()
{
    rowrules::CompetitionFacts f;
    f.wettkampfjahr = 2025;
    f.wettkampfdatum = os::fromQDate(QDate(2025, 6, 21));
    f.zuordnungWK = 1;
    return f;
}

// Through the data module's tbDaten of a freshly created competition, as an import writes.
double viaTbDaten(const QVector<Person> &rows)
{
    testsupport::DataFixture fx;
    // The competition model is initialised before the fixture opens the file, and it is finalised
    // only after DBClose at the end.
    InitializeCompetitionModel();
    if (!fx.openNew(QStringLiteral("Bench"))) {
        std::printf("could not open the competition\n");
        // On failure the function reports it and returns 0 ms.
        return 0;
    }
    // These are set after the open, so the row rules that run on each Post see the benchmark's
    // year, date and assignment.
    Competition->Wettkampfjahr = 2025;
    Competition->Wettkampfdatum = os::fromQDate(QDate(2025, 6, 21));
    Competition->ZuordnungWK = 1;
    // The fields are looked up once, outside the timed loop, so the timing covers Append, the
    // setters and Post.
    db::Table &tb = *dmData->tbDaten;
    db::Field &name = tb.FieldByName(QStringLiteral("Name"));
    db::Field &vorname = tb.FieldByName(QStringLiteral("Vorname"));
    db::Field &geschlecht = tb.FieldByName(QStringLiteral("Geschlecht"));
    db::Field &verein = tb.FieldByName(QStringLiteral("Verein"));
    db::Field &jahrgang = tb.FieldByName(QStringLiteral("Jahrgang"));
    db::Field &weit = tb.FieldByName(QStringLiteral("DWeit_W"));
    const auto t0 = Clock::now();
    {
        // All posts share one transaction, which is committed before the clock stops. Leaving the
        // scope ends it.
        db::Transaction tr(dmData->DataBase);
        for (const Person &p : rows) {
            tb.Append();
            name.SetAsString(p.name);
            vorname.SetAsString(p.vorname);
            geschlecht.SetAsString(p.geschlecht);
            verein.SetAsString(p.verein);
            jahrgang.SetAsInteger(p.jahrgang);
            weit.SetAsFloat(p.weit);
            tb.Post();
        }
        tr.commit();
    }
    const double t = ms(t0, Clock::now());
    // This checks that the row rules ran: it counts the rows that got a class and an age above
    // zero. A shortfall is only printed, and the time is still returned.
    const qint64 n = dmData->DataBase
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten WHERE "
                                                "Wettkampfklasse IS NOT NULL AND \"Alter\" > 0"))
                         .toLongLong();
    if (n != rows.size())
        std::printf("  (tbDaten stored %lld of %lld rows with class and age)\n",
                    static_cast<long long>(n), static_cast<long long>(rows.size()));
    dmData->DBClose();
    FinalizeCompetitionModel();
    return t;
}

double viaRawInsert(const QString &file, const QVector<Person> &rows)
{
    QVector<benchsupport::RawParticipant> raw;
    raw.reserve(rows.size());
    for (const Person &p : rows)
        raw.append({p.name, p.vorname, p.geschlecht, p.verein, p.jahrgang, 0, p.weit});
    // The raw path gets the same facts as the tbDaten path, so both paths start from one set of
    // competition facts.
    return benchsupport::RawInsertParticipants(file, raw, facts());
}

} // namespace

int main(int argc, char **argv)
{
    // The temporary home must exist before QApplication, so that settings and data folders point
    // into it.
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home); // private settings and data folders
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    const QVector<Person> rows = people();
    // Each path keeps its best of three runs. Starting at 1e300 makes the first run always replace
    // it.
    double bestCursor = 1e300, bestRaw = 1e300;
    for (int run = 0; run < 3; ++run) {
        // A new temporary directory for each run gives the raw insert a file path inside an empty
        // folder.
        QTemporaryDir b;
        bestCursor = std::min(bestCursor, viaTbDaten(rows));
        bestRaw = std::min(bestRaw, viaRawInsert(b.filePath(WettkampfdatenFile), rows));
    }
    std::printf("insert %d participants through tbDaten with row rules:    %.1f ms\n", N,
                bestCursor);
    std::printf("insert %d participants with one raw prepared INSERT:      %.1f ms\n", N, bestRaw);
    // The ratio and the targets are only printed. Nothing is enforced, and main always returns 0.
    std::printf("ratio tbDaten/raw: %.2f (target: at most 5, tbDaten under %d ms)\n",
                bestCursor / bestRaw, benchsupport::scaled(2000));
    return 0;
}
