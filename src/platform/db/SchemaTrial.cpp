#include "platform/db/SchemaTrial.h"

#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace db {

namespace {

// Longer than any schema takes to load, even a large one on a slow network folder; a child still
// running then waits on something it will never get (a lock another thread held at the fork).
constexpr int SpareMs = 10000;

// The child: loads the schema and ends. It runs on a copy of the whole process made while other
// threads (Qt's) may have held locks of their own, so it calls nothing but the kernel and SQLite,
// and leaves by _exit, past every destructor and buffer of the parent's.
[[noreturn]] void loadSchemaAndExit(const char *path, const char *key, int keyLength, bool readOnly,
                                    int busyTimeoutMs)
{
    // A death here is what the parent watches for, not a crash to record: no core file, and
    // the default end for every fault, whatever handler the parent set for it.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_DUMPABLE, 0);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP})
        sigaction(fault, &byDefault, nullptr);
    sqlite3 *db = nullptr;
    const int flags =
        (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path, &db, flags, nullptr) == SQLITE_OK) {
        if (keyLength > 0)
            sqlite3_key(db, key, keyLength);
        sqlite3_busy_timeout(db, busyTimeoutMs);
        // Preparing the first statement reads the schema and builds every object of it.
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &st, nullptr);
    }
    // Not closed: a connection that closes may write the file (a checkpoint of its log).
    _exit(0);
}

qint64 nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits until every writer of the pipe has closed it (the child ends, and its end of the pipe
// with it); false when the time runs out first.
bool closedWithin(int readEnd, int timeoutMs)
{
    const qint64 deadline = nowMs() + timeoutMs;
    for (;;) {
        pollfd p{readEnd, POLLIN, 0};
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            return false;
        const int n = poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        char byte;
        const ssize_t got = read(readEnd, &byte, 1);
        if (got == 0)
            return true;
        if (got < 0 && errno != EINTR && errno != EAGAIN)
            return false;
    }
}

} // namespace

bool schemaKillsEngine(const QByteArray &path, const QByteArray &key, bool readOnly,
                       int busyTimeoutMs)
{
    struct stat st {};
    if (stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return false;
    // Everything the child reads is made now: it touches no Qt object.
    const char *childPath = path.constData();
    const char *childKey = key.constData();
    const int keyLength = int(key.size());
    const int waitMs = (busyTimeoutMs > 0 ? busyTimeoutMs : 0) + SpareMs;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        loadSchemaAndExit(childPath, childKey, keyLength, readOnly, busyTimeoutMs);
    }
    close(ends[1]);
    if (child < 0) {
        // No child to be had: the file is opened as it always was.
        close(ends[0]);
        return false;
    }
    const bool ended = closedWithin(ends[0], waitMs);
    close(ends[0]);
    if (!ended)
        kill(child, SIGKILL);
    int status = 0;
    pid_t reaped;
    do
        reaped = waitpid(child, &status, 0);
    while (reaped < 0 && errno == EINTR);
    // Only a death of its own counts: a child we stopped ourselves says nothing about the file.
    return ended && reaped == child && WIFSIGNALED(status);
}

} // namespace db
