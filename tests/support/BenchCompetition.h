#pragma once
// Large competitions for benchmarks and bulk tests: participants with five entered results
// each, written straight into a participant table.

#include <QStringList>

namespace db {
class Connection;
}

namespace benchsupport {

// The five disciplines every generated participant is entered for.
QStringList BenchCodes();
// Appends count participants (alternating sex, ages 8 to 17 in the competition year, five
// results each) in one transaction.
void FillCompetition(db::Connection &conn, int count, int year = 2024);

} // namespace benchsupport
