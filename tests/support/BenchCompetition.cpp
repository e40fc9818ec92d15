#include "support/BenchCompetition.h"

#include "platform/db/Connection.h"
#include "storage/Wettkampfdaten.h"

#include <algorithm>
#include <random>

namespace benchsupport {

QStringList BenchCodes()
{
    return {QStringLiteral("50m"), QStringLiteral("800m"), QStringLiteral("Hoch"), QStringLiteral("Weit"),
            QStringLiteral("Kugel")};
}

void FillCompetition(db::Connection &conn, int count, int year)
{
    std::mt19937 rng(4711);
    std::uniform_real_distribution<double> spread(0.9, 1.3);
    db::Transaction t(conn);
    QString cols = QStringLiteral("Name, Vorname, Geschlecht, Jahrgang, \"Alter\", Altersgruppe, Wettkampfklasse");
    for (const QString &c : BenchCodes())
        cols += QStringLiteral(", \"%1\", \"%2\"")
                    .arg(DisciplineColumn(c, DisciplineField::Selected), DisciplineColumn(c, DisciplineField::Value));
    for (int i = 0; i < count; ++i) {
        const bool w = i % 2 == 1;
        const int age = 8 + i % 10;
        const QString sex = w ? QStringLiteral("W") : QStringLiteral("M");
        QString values = QStringLiteral("'Teilnehmer%1', 'Vorname%2', '%3', %4, %5, '%3%5', '%3%5'")
                             .arg(i, 5, 10, QLatin1Char('0')).arg(i % 97).arg(sex).arg(year - age).arg(age);
        const double secs50 = 8.5 * spread(rng);
        const double secs800 = 170.0 * spread(rng);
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

double median(std::vector<double> figures)
{
    std::sort(figures.begin(), figures.end());
    return figures[figures.size() / 2];
}

} // namespace benchsupport
