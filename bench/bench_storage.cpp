// Walking a competition of 10,000 participants through the table cursor in name order,
// against a raw SQLite SELECT of the same rows in the same process.

#include "platform/db/Table.h"
#include "storage/Wettkampfdaten.h"
#include "support/CompetitionGenerator.h"

#include <sqlcipher/sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

template <class F>
double best(int runs, F f)
{
    double b = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        b = std::min(b, ms(t0, Clock::now()));
    }
    return b;
}

volatile double sink = 0;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Sportfest"));
    constexpr int N = 10000;
    const auto g0 = Clock::now();
    testsupport::GenerateCompetition(folder, N);
    std::printf("generate %d participants: %.1f ms\n", N, ms(g0, Clock::now()));
    const QString file = QDir(folder).filePath(WettkampfdatenFile);

    db::Connection conn;
    conn.open(file);

    // raw: every column of every row, in the order of ixName
    const double raw = best(5, [&] {
        sqlite3_stmt *st = nullptr;
        const char *sql = "SELECT * FROM wettkampfdaten ORDER BY Name COLLATE DE, Vorname COLLATE DE, rowid";
        sqlite3_prepare_v2(conn.handle(), sql, -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        double acc = 0;
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: acc += double(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: acc += sqlite3_column_double(st, c); break;
                case SQLITE_TEXT: acc += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0); break;
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
        sink = acc + rows;
    });

    // cursor: open in ixName order and read every field of every row
    const double cursorAll = best(5, [&] {
        db::Table t(&conn);
        t.setTableName(WettkampfdatenTable);
        t.SetIndexName(QStringLiteral("ixName"));
        t.Open();
        double acc = 0;
        const int n = t.FieldCount();
        for (t.First(); !t.Eof(); t.Next())
            for (int c = 0; c < n; ++c) {
                const QVariant v = t.Fields(c).Value();
                acc += v.isValid() ? 1 : 0;
            }
        sink = acc;
    });

    // cursor: the usual walk that reads a few fields by name
    const double cursorFew = best(5, [&] {
        db::Table t(&conn);
        t.setTableName(WettkampfdatenTable);
        t.SetIndexName(QStringLiteral("ixName"));
        t.Open();
        double acc = 0;
        db::Field &name = t.FieldByName(QStringLiteral("Name"));
        db::Field &sum = t.FieldByName(QStringLiteral("SUMPunkte"));
        db::Field &weit = t.FieldByName(QStringLiteral("DWeit_W"));
        for (t.First(); !t.Eof(); t.Next())
            acc += name.AsString().size() + sum.AsInteger() + weit.AsFloat();
        sink = acc;
    });

    std::printf("raw SELECT of %d rows x 307 columns (ixName order): %.1f ms\n", N, raw);
    std::printf("cursor walk, all 307 fields per row:               %.1f ms (%.2fx raw; target <= 3x)\n",
                cursorAll, cursorAll / raw);
    std::printf("cursor walk, 3 fields by name per row:             %.1f ms (%.2fx raw)\n", cursorFew,
                cursorFew / raw);
    return 0;
}
