#pragma once
// The school unit's records (GradeSettings, ReportCard, School, Pupil) over a frame fixture, on
// a fixed day (12.12.2026: school year 2026/2027, half-year 1) with the German date format.
//
//   testsupport::SchoolFixture fx;            // School->datafile lies in fx.frame().root()

#include "support/Clock.h"
#include "support/FrameFixture.h"

#include <QString>

#include <memory>

namespace testsupport {

class SchoolFixture {
public:
    // frame: the fixture to build on (a DataFixture for pick lists); null makes a FrameFixture.
    explicit SchoolFixture(FrameFixture *frame = nullptr);
    ~SchoolFixture();
    SchoolFixture(const SchoolFixture &) = delete;
    SchoolFixture &operator=(const SchoolFixture &) = delete;

    FrameFixture &frame() { return *m_frame; }

    // Over a new competition of that name (pick lists, text modules); null when it could not be
    // made.
    static SchoolFixture *withCompetition(const QString &name);

private:
    FixedClock m_clock{2026, 12, 12};
    std::unique_ptr<FrameFixture> m_frame;
};

} // namespace testsupport
