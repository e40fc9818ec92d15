#pragma once
// Counts how often this process found a database file locked by another program: every lock the
// engine asks for and is refused, each try of its busy wait included. A trial in a process of its
// own is not counted; what the program's own process waits for is.
//
//   testsupport::LockAttempts attempts;   // from here on, for connections opened from here on
//   ... open a file another connection holds ...
//   QCOMPARE(attempts.refused(), 0);

namespace testsupport {

class LockAttempts {
public:
    LockAttempts();
    ~LockAttempts();
    LockAttempts(const LockAttempts &) = delete;
    LockAttempts &operator=(const LockAttempts &) = delete;

    int refused() const;
};

} // namespace testsupport
