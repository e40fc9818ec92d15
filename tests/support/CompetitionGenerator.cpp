/*
 * Generates a pseudo-random competition file for tests. It fills a participant table in one
 * transaction through a single prepared INSERT whose columns are fifteen fixed fields followed by
 * every field of each of the twelve disciplines. A Mersenne Twister seeded with seed draws every
 * choice in a fixed order, so the same seed and count reproduce the same rows on the same build.
 * Each participant gets a sex, birth year, club, squad, and three to five disciplines with results
 * and points. Every fortieth row in a field of at least twenty is a relay, and the returned counts
 * report participants and relays.
 */
#include "support/CompetitionGenerator.h"

#include "platform/db/Connection.h"
#include "storage/Wettkampfdaten.h"

#include <QDir>
#include <random>

namespace testsupport {

namespace {

// The names are read with fromUtf8, so the umlauts of the source's UTF-8 bytes reach the table as
// real characters.
const char *const Surnames[] = {
    "Müller",   "Schmidt", "Schneider", "Fischer", "Weber",   "Meyer",      "Wagner",
    "Becker",   "Schulz",  "Hoffmann",  "Schäfer", "Koch",    "Bauer",      "Richter",
    "Klein",    "Wolf",    "Schröder",  "Neumann", "Schwarz", "Zimmermann", "Braun",
    "Krüger",   "Hofmann", "Hartmann",  "Lange",   "Schmitt", "Werner",     "Schmitz",
    "Krause",   "Meier",   "Lehmann",   "Schmid",  "Schulze", "Maier",      "Köhler",
    "Herrmann", "König",   "Walter",    "Mayer",   "Huber",   "Kaiser",     "Fuchs",
    "Peters",   "Lang",    "Scholz",    "Möller",  "Weiß",    "Jung",       "Hahn",
    "Schubert", "Vogel",   "Friedrich", "Keller",  "Günther", "Frank",      "Berger",
    "Winkler",  "Roth",    "Beck",      "Lorenz",  "Baumann", "Franke",     "Albrecht",
    "Ärztin",   "Öztürk",  "Adler",     "Übel",    "Yilmaz",  "Kowalski",   "Nguyen"};
const char *const BoysNames[] = {"Lukas", "Leon",  "Finn",   "Jonas", "Paul",       "Elias",
                                 "Ben",   "Noah",  "Luis",   "Felix", "Maximilian", "Henry",
                                 "Emil",  "Anton", "Moritz", "Jakob", "Theo",       "Niklas",
                                 "Tim",   "Jan",   "Ömer",   "Mats"};
const char *const GirlsNames[] = {"Emma", "Mia",    "Hannah", "Sofia",  "Emilia", "Lina",
                                  "Lea",  "Marie",  "Clara",  "Lena",   "Ella",   "Ida",
                                  "Mila", "Frieda", "Lara",   "Amelie", "Greta",  "Johanna",
                                  "Zoé",  "Änne",   "Nele"};
const char *const Clubs[] = {
    "Goethe-Gymnasium",      "Realschule am Park", "TSV Blau-Weiß", "LG Nord",      "SC Eintracht",
    "Grundschule Lindenweg", "Gesamtschule Süd",   "TuS Altstadt",  "ASV Rot-Gold", "Förderschule"};

struct Disc {
    const char *code;
    // The bounds of the uniform draw of a result: seconds for runs, metres for jumps and throws.
    double lo, hi; // seconds or metres
};
const Disc Disciplines[] = {
    {"50m", 7.2, 11.5},     {"75m", 10.0, 15.0},     {"100m", 12.5, 19.0},
    {"800m", 140.0, 260.0}, {"60mHü", 9.5, 14.0},    {"Hoch", 0.9, 1.7},
    {"Weit", 2.2, 5.8},     {"Kugel", 4.0, 12.0},    {"Ball80", 12.0, 55.0},
    {"Speer", 10.0, 40.0},  {"Standweit", 1.2, 2.5}, {"Klettern", 8.0, 40.0}};

} // namespace

GeneratedCompetition GenerateCompetition(const QString &folder, int participants, unsigned seed,
                                         const QString &key)
{
    QDir().mkpath(folder);
    db::Connection c;
    db::OpenOptions o;
    o.key = key;
    c.open(QDir(folder).filePath(WettkampfdatenFile), o);
    CreateCompetitionTable(c);

    QStringList cols = {QStringLiteral("Name"),
                        QStringLiteral("Vorname"),
                        QStringLiteral("Geschlecht"),
                        QStringLiteral("Jahrgang"),
                        QStringLiteral("\"Alter\""),
                        QStringLiteral("Altersgruppe"),
                        QStringLiteral("Wettkampfklasse"),
                        QStringLiteral("WettkampfklasseM"),
                        QStringLiteral("Verein"),
                        QStringLiteral("Riege"),
                        QStringLiteral("Wettkampfdatum"),
                        QStringLiteral("MStaffel"),
                        QStringLiteral("TArt"),
                        QStringLiteral("SUMPunkte"),
                        QStringLiteral("MBezahlt")};
    // Marks where the discipline columns begin. The assert below checks that the fixed values of
    // each participant fill exactly these columns.
    const int fixed = int(cols.size());
    for (const Disc &d : Disciplines) {
        const QString code = QString::fromUtf8(d.code);
        // Below, five values are appended per discipline in one fixed order, so the binding relies
        // on DisciplineFields having that many fields in that order.
        for (DisciplineField f : DisciplineFields)
            cols << DisciplineColumn(code, f);
    }
    QStringList marks;
    for (int i = 0; i < cols.size(); ++i)
        marks << QStringLiteral("?");
    db::Statement ins(c, QStringLiteral("INSERT INTO wettkampfdaten (%1) VALUES (%2)")
                             .arg(cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));

    std::mt19937 rng(seed);
    // Draws a uniform whole number from 0 to n - 1 inclusive.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    auto uni = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    const double wettkampfdatum = 45422.0; // 10.05.2024
    GeneratedCompetition g;
    db::Transaction tr(c);
    for (int i = 0; i < participants; ++i) {
        // i % 40 == 39 selects rows 39, 79, 119 and so on, so 10,000 participants give 250 relays.
        // Fields under 20 have none.
        const bool relay = participants >= 20 && i % 40 == 39;
        const bool girl = pick(2) == 1;
        // pick(9) gives 0 to 8, so birth years run from 2008 to 2016 and ages from 16 down to 8.
        const int jahrgang = 2008 + pick(9);
        const int alter = 2024 - jahrgang;
        const QString sex = girl ? QStringLiteral("W") : QStringLiteral("M");
        const QString group = sex + QString::number(alter);
        // The class rounds the age up to the next even number: age 11 gives U12, and age 12 gives
        // U14.
        const QString klasse = (girl ? QStringLiteral("W") : QStringLiteral("M"))
                               + QStringLiteral(" U")
                               + QString::number(alter + (alter % 2 ? 1 : 2));
        QVariantList v;
        if (relay) {
            v << QStringLiteral("Staffel %1").arg(QString::fromUtf8(Clubs[pick(10)]))
              << QStringLiteral("(Staffel)");
        } else {
            v << QString::fromUtf8(Surnames[pick(int(std::size(Surnames)))])
              << QString::fromUtf8(girl ? GirlsNames[pick(int(std::size(GirlsNames)))]
                                        : BoysNames[pick(int(std::size(BoysNames)))]);
        }
        // The order follows the fixed columns. A relay is marked in MStaffel and gets 1 in TArt.
        v << sex << jahrgang << alter << group << klasse << klasse
          << QString::fromUtf8(Clubs[pick(10)]) << QStringLiteral("R%1").arg(1 + pick(20))
          << wettkampfdatum << relay << (relay ? 1 : 0);
        QVariantList disc;
        int sum = 0;
        // Three to five disciplines, drawn again until distinct.
        const int entered = 3 + pick(3);
        QVector<int> chosen;
        while (chosen.size() < entered) {
            const int d = pick(int(std::size(Disciplines)));
            if (!chosen.contains(d))
                chosen << d;
        }
        for (int d = 0; d < int(std::size(Disciplines)); ++d) {
            if (!chosen.contains(d)) {
                // A discipline not entered gets nulls and false for its entry flag, keeping the
                // five-value stride of the columns.
                disc << QVariant() << QVariant() << false << QVariant() << QVariant();
                continue;
            }
            const Disc &dd = Disciplines[d];
            // Results are rounded to hundredths. Times are then stored as a fraction of a day, so
            // 12.34 s is stored as 12.34 / 86400.
            const bool time = IsTimeResultCode(QString::fromUtf8(dd.code));
            // About one entry in 25 has no result: it scores 0 points and is given 2 in its fourth
            // field.
            const bool noResult = pick(25) == 0;
            const double val = uni(dd.lo, dd.hi);
            const int points = noResult ? 0 : 150 + pick(700);
            sum += points;
            QVariant result;
            if (!noResult)
                result = time ? QVariant(std::round(val * 100.0) / 100.0 / 86400.0)
                              : QVariant(std::round(val * 100.0) / 100.0);
            disc << result << (noResult ? QVariant() : QVariant(points)) << true
                 << (noResult ? QVariant(2) : QVariant(0)) << (time ? QVariant() : QVariant(3));
        }
        // A participant whose entries all lack results gets a null sum. MBezahlt is true in about
        // two of three cases.
        v << (sum > 0 ? QVariant(sum) : QVariant()) << (pick(3) != 0);
        Q_ASSERT(v.size() == fixed);
        v << disc;
        // The one statement is reset and rebound for each participant instead of being prepared
        // again.
        ins.reset();
        for (int k = 0; k < v.size(); ++k)
            ins.bind(k + 1, v[k]);
        ins.step();
        ++g.participants;
        if (relay)
            ++g.relays;
    }
    // All rows become visible at this single commit.
    tr.commit();
    return g;
}

} // namespace testsupport
