// Inserting 10,000 participants through the data module's tbDaten with its row rules (new-row
// defaults, the save rule with age, age group, automatic class and the clean-up of empty
// results) in one transaction, against the same rows written by one raw prepared INSERT.

#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "storage/DataRowRules.h"
#include "storage/Wettkampfdaten.h"
#include "support/DataFixture.h"
#include "support/TestMain.h"

#include <sqlcipher/sqlite3.h>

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

constexpr int N = 10000;

struct Person {
    QString name, vorname, geschlecht, verein;
    int jahrgang;
    double weit;
};

QVector<Person> people()
{
    static const char *names[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber",
                                  "Meyer", "Wagner", "Becker", "Schulz", "Hoffmann"};
    static const char *given[] = {"Anna", "Ben", "Clara", "David", "Emma", "Felix", "Greta"};
    static const char *clubs[] = {"TV Nord", "LG Süd", "SC Ost", "Ärzte-SV", ""};
    QVector<Person> v;
    v.reserve(N);
    for (int i = 0; i < N; ++i)
        v.append({QString::fromUtf8(names[i % 10]) + QString::number(i / 10),
                  QString::fromUtf8(given[i % 7]), (i % 2) ? QStringLiteral("W") : QStringLiteral("M"),
                  QString::fromUtf8(clubs[i % 5]), 1950 + i % 70, (i % 4) ? 3.0 + (i % 300) / 100.0 : 0.0});
    return v;
}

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
    InitializeCompetitionModel();
    if (!fx.openNew(QStringLiteral("Bench"))) {
        std::printf("could not open the competition\n");
        return 0;
    }
    Competition->Wettkampfjahr = 2025;
    Competition->Wettkampfdatum = os::fromQDate(QDate(2025, 6, 21));
    Competition->ZuordnungWK = 1;
    db::Table &tb = *dmData->tbDaten;
    db::Field &name = tb.FieldByName(QStringLiteral("Name"));
    db::Field &vorname = tb.FieldByName(QStringLiteral("Vorname"));
    db::Field &geschlecht = tb.FieldByName(QStringLiteral("Geschlecht"));
    db::Field &verein = tb.FieldByName(QStringLiteral("Verein"));
    db::Field &jahrgang = tb.FieldByName(QStringLiteral("Jahrgang"));
    db::Field &weit = tb.FieldByName(QStringLiteral("DWeit_W"));
    const auto t0 = Clock::now();
    {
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
    db::Connection conn;
    conn.open(file);
    CreateCompetitionTable(conn);
    const rowrules::CompetitionFacts f = facts();
    const auto t0 = Clock::now();
    sqlite3 *h = conn.handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO wettkampfdaten (Name, Vorname, Geschlecht, Verein, Jahrgang, "
                       "DWeit_W, \"Alter\", Altersgruppe, Wettkampfklasse, WettkampfklasseM, "
                       "Wettkampfdatum, TArt) VALUES (?,?,?,?,?,?,?,?,?,?,?,0)",
                       -1, &st, nullptr);
    for (const Person &p : rows) {
        const QByteArray n = p.name.toUtf8(), v = p.vorname.toUtf8(), g = p.geschlecht.toUtf8(),
                         c = p.verein.toUtf8();
        // The same values the rules derive, computed here by the same pure function.
        rowrules::RowInput in{p.geschlecht, p.jahrgang, rowrules::automatischMarker(), QString(), false};
        const rowrules::RowDerived d = rowrules::deriveRow(in, f);
        const QByteArray ag = d.altersgruppe.toUtf8(), wk = d.wettkampfklasse.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, g.constData(), int(g.size()), SQLITE_TRANSIENT);
        if (c.isEmpty())
            sqlite3_bind_null(st, 4);
        else
            sqlite3_bind_text(st, 4, c.constData(), int(c.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 5, p.jahrgang);
        if (p.weit > 0)
            sqlite3_bind_double(st, 6, p.weit);
        else
            sqlite3_bind_null(st, 6);
        sqlite3_bind_int(st, 7, d.alter);
        sqlite3_bind_text(st, 8, ag.constData(), int(ag.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 9, wk.constData(), int(wk.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 10, wk.constData(), int(wk.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 11, f.wettkampfdatum);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return ms(t0, Clock::now());
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home); // private settings and data folders
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    const QVector<Person> rows = people();
    double bestCursor = 1e300, bestRaw = 1e300;
    for (int run = 0; run < 3; ++run) {
        QTemporaryDir b;
        bestCursor = std::min(bestCursor, viaTbDaten(rows));
        bestRaw = std::min(bestRaw, viaRawInsert(b.filePath(WettkampfdatenFile), rows));
    }
    std::printf("insert %d participants through tbDaten with row rules:    %.1f ms\n", N, bestCursor);
    std::printf("insert %d participants with one raw prepared INSERT:      %.1f ms\n", N, bestRaw);
    std::printf("ratio tbDaten/raw: %.2f (target: at most 5, tbDaten under 2000 ms)\n",
                bestCursor / bestRaw);
    return 0;
}
