/*
 * Provides the shared pieces of the benchmarks: the participant count read once from
 * PISTO_BENCH_N, figures scaled from a 10000-participant base, and a seeded filler that writes
 * generated participants through Connection::exec. It also offers a timed insert path that drives
 * SQLite prepared statements directly, and a check that opens a file with plain SQLite, applying a
 * key if one is given. msSince and median turn clock readings into the reported figures.
 */
#include "support/BenchCompetition.h"

#include "platform/db/Connection.h"
#include "storage/Wettkampfdaten.h"

#include <sqlcipher/sqlite3.h>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace benchsupport {

namespace {

// Unset or blank gives 10000; text that is not a whole number, or zero, or a negative value prints
// a message and ends the process with exit code 2.
int countFromEnvironment()
{
    constexpr int Default = 10000;
    const QByteArray text = qgetenv("PISTO_BENCH_N").trimmed();
    bool ok = true;
    const int n = text.isEmpty() ? Default : text.toInt(&ok);
    if (!ok || n <= 0) {
        std::fprintf(stderr,
                     "PISTO_BENCH_N must be a positive whole number of participants (e.g. 100000), "
                     "not \"%s\"\n",
                     text.constData());
        std::exit(2);
    }
    return n;
}

} // namespace

int participantCount()
{
    // The static lambda runs on the first call only, printing the count once; later calls return
    // the cached value.
    static const int count = [] {
        const int n = countFromEnvironment();
        std::printf("participants: %d (PISTO_BENCH_N%s)\n", n,
                    qEnvironmentVariableIsEmpty("PISTO_BENCH_N") ? " not set" : "");
        std::fflush(stdout);
        return n;
    }();
    return count;
}

// Runs only the check, without printing or caching, so a bad value stops the process before any
// work starts.
void refuseBadParticipantCount()
{
    countFromEnvironment();
}

int scaled(int countAt10000)
{
    // Computed in 64 bits so that figures times large counts do not overflow int; for example 500
    // at 100000 participants gives 5000, and at 10 participants 0.5 truncates to 0, which max
    // raises to 1.
    return std::max(1, int(qint64(countAt10000) * participantCount() / 10000));
}

QStringList BenchCodes()
{
    return {QStringLiteral("50m"), QStringLiteral("800m"), QStringLiteral("Hoch"),
            QStringLiteral("Weit"), QStringLiteral("Kugel")};
}

// Seed 4711 makes every run produce the same data; all inserts share one transaction committed at
// the end. For i=3: W, age 11, Jahrgang year−11, Teilnehmer00003, Vorname3, and group and class
// both W11.
void FillCompetition(db::Connection &conn, int count, int year)
{
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> spread(0.9, 1.3);
    db::Transaction t(conn);
    QString cols = QStringLiteral(
        "Name, Vorname, Geschlecht, Jahrgang, \"Alter\", Altersgruppe, Wettkampfklasse");
    // For each code the entered flag comes first, then the value, matching the ", 1, value" pairs
    // appended per row.
    for (const QString &c : BenchCodes())
        cols += QStringLiteral(", \"%1\", \"%2\"")
                    .arg(DisciplineColumn(c, DisciplineField::Selected),
                         DisciplineColumn(c, DisciplineField::Value));
    for (int i = 0; i < count; ++i) {
        const bool w = i % 2 == 1;
        const int age = 8 + i % 10;
        const QString sex = w ? QStringLiteral("W") : QStringLiteral("M");
        QString values = QStringLiteral("'Teilnehmer%1', 'Vorname%2', '%3', %4, %5, '%3%5', '%3%5'")
                             .arg(i, 5, 10, QLatin1Char('0'))
                             .arg(i % 97)
                             .arg(sex)
                             .arg(year - age)
                             .arg(age);
        const double secs50 = 8.5 * spread(rng);
        const double secs800 = 170.0 * spread(rng);
        // Times are stored as fractions of a day (8.5 s becomes 8.5/86400 ≈ 0.0000984), written
        // with 17 significant digits so the double survives the round trip through SQL text.
        values += QStringLiteral(", 1, %1").arg(secs50 / 86400.0, 0, 'g', 17);
        values += QStringLiteral(", 1, %1").arg(secs800 / 86400.0, 0, 'g', 17);
        values += QStringLiteral(", 1, %1").arg(1.2 * spread(rng), 0, 'f', 2);
        values += QStringLiteral(", 1, %1").arg(3.8 * spread(rng), 0, 'f', 2);
        values += QStringLiteral(", 1, %1").arg(7.0 * spread(rng), 0, 'f', 2);
        conn.exec(QStringLiteral("INSERT INTO wettkampfdaten (%1) VALUES (%2)").arg(cols, values));
    }
    t.commit();
}

double msSince(BenchClock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(BenchClock::now() - t0).count();
}

// Takes a copy to sort; with an even count it returns the upper middle value, for example the
// third smallest of four.
double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

double RawInsertParticipants(const QString &file, const QVector<RawParticipant> &rows,
                             const rowrules::CompetitionFacts &facts)
{
    db::Connection conn;
    conn.open(file);
    // The table is created before the clock starts, so only the inserts are timed.
    CreateCompetitionTable(conn);
    const auto t0 = BenchClock::now();
    sqlite3 *h = conn.handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO wettkampfdaten (Name, Vorname, Geschlecht, Verein, Jahrgang, "
                       "DWeit_W, \"Alter\", Altersgruppe, Wettkampfklasse, WettkampfklasseM, "
                       "Wettkampfdatum, Geburtsdatum, TArt) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,0)",
                       -1, &st, nullptr);
    // Empty text binds NULL; SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because
    // the QByteArray passed in is a temporary that dies after the call.
    const auto text = [st](int i, const QByteArray &v) {
        if (v.isEmpty())
            sqlite3_bind_null(st, i);
        else
            sqlite3_bind_text(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    };
    // Zero or negative numbers bind NULL, so a missing distance or birth date is stored as NULL
    // rather than 0.
    const auto real = [st](int i, double v) {
        if (v > 0)
            sqlite3_bind_double(st, i, v);
        else
            sqlite3_bind_null(st, i);
    };
    for (const RawParticipant &p : rows) {
        rowrules::RowInput in{p.geschlecht, p.jahrgang, rowrules::automatischMarker(), QString(),
                              false};
        // Age, age group and competition class are derived per row from sex and Jahrgang with the
        // automatic marker; the class is bound to both class columns.
        const rowrules::RowDerived d = rowrules::deriveRow(in, facts);
        text(1, p.name.toUtf8());
        text(2, p.vorname.toUtf8());
        text(3, p.geschlecht.toUtf8());
        text(4, p.verein.toUtf8());
        sqlite3_bind_int(st, 5, p.jahrgang);
        real(6, p.weit);
        sqlite3_bind_int(st, 7, d.alter);
        const QByteArray wk = d.wettkampfklasse.toUtf8();
        text(8, d.altersgruppe.toUtf8());
        text(9, wk);
        text(10, wk);
        sqlite3_bind_double(st, 11, facts.wettkampfdatum);
        real(12, p.geburtsdatum);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    return msSince(t0);
}

// Opens read-write without creating the file, then applies the key if one is given. Three
// statements must each prepare and return a row: quick_check, a count naming the definition list's
// last column (which fails to prepare if the file's table lacks that column), and a count of
// triggers and views. After the first failure ok stays false and the later statements are not
// prepared; the rows' contents are not inspected.
bool RawOpenAndCheck(const QString &file, const QString &key)
{
    sqlite3 *h = nullptr;
    const QByteArray path = QFile::encodeName(file);
    bool ok = sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (ok && !key.isEmpty()) {
        const QByteArray k = key.toUtf8();
        ok = sqlite3_key(h, k.constData(), int(k.size())) == SQLITE_OK;
    }
    const QByteArray rows = QStringLiteral("SELECT count(\"%1\") FROM wettkampfdaten")
                                .arg(WettkampfdatenColumns().last().name)
                                .toUtf8();
    for (const QByteArray &sql :
         {QByteArrayLiteral("PRAGMA quick_check(1)"), rows,
          QByteArrayLiteral(
              "SELECT count(*) FROM sqlite_master WHERE type IN ('trigger', 'view')")}) {
        sqlite3_stmt *st = nullptr;
        ok = ok && sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK
             && sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return ok;
}

} // namespace benchsupport
