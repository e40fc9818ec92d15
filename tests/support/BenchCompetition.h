#pragma once
// Large competitions for benchmarks and bulk tests: participants with five entered results
// each, written straight into a participant table.

#include "platform/os/DateTime.h"
#include "storage/DataRules.h"

#include <QStringList>
#include <QVector>

#include <chrono>
#include <vector>

namespace db {
class Connection;
}

namespace benchsupport {

// The number of participants every benchmark generates: PISTO_BENCH_N, 10,000 when it is not
// set. The first call prints the count; a value that is not a positive whole number ends the
// benchmark with a message and exit status 2, which tells the bench runner to stop.
int participantCount();
// The same refusal for a benchmark that generates no competition: a mistyped PISTO_BENCH_N
// stops it too, instead of a run whose figures look like the large case's.
void refuseBadParticipantCount();
// A count that stands to participantCount() as countAt10000 stands to 10,000 (at least 1): a
// class, a selection or a batch that grows with the competition.
int scaled(int countAt10000);

// The five disciplines every generated participant is entered for.
QStringList BenchCodes();
// Appends count participants (alternating sex, ages 8 to 17 in the competition year, five
// results each) in one transaction.
void FillCompetition(db::Connection &conn, int count, int year = 2024);

using BenchClock = std::chrono::steady_clock;
// Milliseconds since t0.
double msSince(BenchClock::time_point t0);
// The middle of the figures (the upper one of an even count).
double median(std::vector<double> figures);

// A participant as the benchmarks of bulk writes insert it.
struct RawParticipant {
    QString name, vorname, geschlecht, verein;
    int jahrgang = 0;
    TDateTime geburtsdatum = 0; // 0 = none
    double weit = 0;            // long-jump result, 0 = none
};
// The yardstick of the bulk writes: creates the participant table in the file and inserts the
// rows with one raw prepared INSERT in one transaction, the derived fields computed by the row
// rules' own function. The milliseconds of the inserts.
double RawInsertParticipants(const QString &file, const QVector<RawParticipant> &rows,
                             const rowrules::CompetitionFacts &facts);

// The yardstick of an open: the engine's own open of a competition file straight through SQLite's
// C API, with the key when one is given, and the raw equivalent of the checks the program's open
// applies to an existing file (quick_check, every participant's record read to its last column,
// the look for triggers and views). Whether every step went through.
bool RawOpenAndCheck(const QString &file, const QString &key = QString());

} // namespace benchsupport
