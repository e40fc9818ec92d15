// Recalculating a competition of 10,000 participants with five results each through the table
// cursor (edit, points, post per row, one transaction), against a raw SQLite update of the same
// rows with the same points in the same process; and saving a 500-row result table.

#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/DataCalc.h"
#include "storage/Wettkampfdaten.h"
#include "support/BenchCompetition.h"

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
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
        sql += QStringLiteral("\"D%1_P\"=?, ").arg(c);
    sql += QStringLiteral("SUMPunkte=? WHERE rowid=?");
    sqlite3 *h = conn.handle();
    const auto t0 = Clock::now();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *read = nullptr;
    QString select = QStringLiteral("SELECT rowid, Geschlecht, \"Alter\"");
    for (const QString &c : codes)
        select += QStringLiteral(", \"D%1_W\"").arg(c);
    select += QStringLiteral(" FROM wettkampfdaten");
    sqlite3_prepare_v2(h, select.toUtf8().constData(), -1, &read, nullptr);
    sqlite3_stmt *upd = nullptr;
    sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &upd, nullptr);
    QVector<bool> time;
    for (const QString &c : codes)
        time.append(DisciplineCatalog->GetMessart(c) == QLatin1String("T"));
    while (sqlite3_step(read) == SQLITE_ROW) {
        const qint64 id = sqlite3_column_int64(read, 0);
        const QString sex = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(read, 1)));
        const int age = sqlite3_column_int(read, 2);
        int sum = 0;
        for (int k = 0; k < codes.size(); ++k) {
            const double v = sqlite3_column_double(read, 3 + k);
            const int p = time[k] ? DisciplineCatalog->GetPunkteLauf(codes[k], sex, age, v)
                                  : DisciplineCatalog->GetPunkteSprungWurf(codes[k], sex, age, v);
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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    InitializeCompetitionModel();
    Competition->Berechnungsformeln1 = 1;
    Competition->Berechnungsformeln2 = 0;
    Competition->EMessung = true;

    QTemporaryDir dir;
    db::Connection conn;
    conn.open(dir.filePath(WettkampfdatenFile));
    CreateCompetitionTable(conn);
    benchsupport::FillCompetition(conn, 10000);

    db::Table tb(&conn);
    tb.setTableName(WettkampfdatenTable);
    tb.AddCalcField(NameVornameField());
    tb.OnCalcFields = [](db::Table &t) { CalcNameVorname(t); };
    tb.Open();

    for (int round = 0; round < 3; ++round) {
        auto t0 = Clock::now();
        const int rows = datacalc::CalcAllRows(tb);
        const double cursorMs = msSince(t0);
        const double rawMs = rawUpdate(conn);
        std::printf("recalculation of %d rows x 5 results: table cursor %.0f ms, raw SQLite %.0f ms, "
                    "ratio %.2f\n", rows, cursorMs, rawMs, cursorMs / rawMs);
    }
    std::fflush(stdout);
    tb.Close();
    FinalizeCompetitionModel();
    return 0;
}
