#pragma once
// Writes a competition folder with N participants and their results, for tests and benchmarks
// that need large or realistic data: German names, clubs, squads, age groups, classes, and
// three to five entered disciplines per participant with results, statuses and points.

#include <QString>

namespace testsupport {

struct GeneratedCompetition {
    int participants = 0;
    int relays = 0;
};

// Creates the folder when missing and the participant table in it, then inserts the rows in
// one transaction. The same seed gives the same rows. Competition year 2024.
GeneratedCompetition GenerateCompetition(const QString &folder, int participants,
                                         unsigned seed = 20240510, const QString &key = QString());

} // namespace testsupport
