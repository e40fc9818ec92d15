#pragma once
// Large competitions for benchmarks and bulk tests: participants with five entered results
// each, written straight into a participant table.

#include <QStringList>

#include <chrono>
#include <vector>

namespace db {
class Connection;
}

namespace benchsupport {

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

} // namespace benchsupport
