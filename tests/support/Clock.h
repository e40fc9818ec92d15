#pragma once
// Sets the program's clock to a fixed moment for the life of the object.

#include "platform/os/DateTime.h"

namespace testsupport {

class FixedClock {
public:
    explicit FixedClock(const QDateTime &at) : m_at(at)
    {
        os::setClock([this] { return m_at; });
    }
    FixedClock(int year, int month, int day, int hour = 12, int minute = 0)
        : FixedClock(QDateTime(QDate(year, month, day), QTime(hour, minute)))
    {}
    ~FixedClock() { os::setClock(nullptr); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    void set(const QDateTime &at) { m_at = at; }
    void advance(qint64 seconds) { m_at = m_at.addSecs(seconds); }

private:
    QDateTime m_at;
};

} // namespace testsupport
