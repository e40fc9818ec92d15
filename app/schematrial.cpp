// The schema trial: loads the schema of one database file with the engine, counts it and says how
// it went (platform/db/TrialProtocol.h). The program runs it before its own process reads a file's
// schema: the engine we link dies on some texts a file can be given by hand, and takes minutes
// over schemas far larger than any we write. A fresh process of its own, started for this alone,
// carries nothing of the program's state, and whatever happens to it happens here. A plain file's
// schema is measured from its pages before the engine sees the file at all; the program's own
// process never opens the file for that, since closing a file it has open for a connection of its
// own would give up that connection's locks.

#include "platform/db/TrialProtocol.h"

#include <sqlcipher/sqlite3.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace db::trial;

bool readAll(int fd, void *to, size_t n)
{
    auto *p = static_cast<char *>(to);
    while (n > 0) {
        const ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

void writeAll(int fd, const void *from, size_t n)
{
    const auto *p = static_cast<const char *>(from);
    while (n > 0) {
        const ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        p += put;
        n -= size_t(put);
    }
}

// Says the verdict and ends, the connection left open: closing it may write to the file (a
// checkpoint of its log), and the trial writes nothing.
[[noreturn]] void answer(Verdict v, const char *message = nullptr)
{
    std::string text = message ? message : "";
    if (text.size() > MostMessageBytes)
        text.resize(MostMessageBytes);
    v.messageBytes = std::uint32_t(text.size());
    writeAll(STDOUT_FILENO, &v, sizeof v);
    writeAll(STDOUT_FILENO, text.data(), text.size());
    _exit(0);
}

[[noreturn]] void refused(sqlite3 *db, int rc, Phase phase)
{
    Verdict v;
    v.outcome = Outcome::Refused;
    v.phase = phase;
    v.code = db ? sqlite3_extended_errcode(db) : rc;
    if ((v.code & 0xff) != (rc & 0xff))
        v.code = rc;
    answer(v, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

[[noreturn]] void tooLarge()
{
    Verdict v;
    v.outcome = Outcome::TooLarge;
    answer(v);
}

// The engine reads the schema with one statement of its own, a step or two per row: a load that
// has taken that many steps for far more rows than a schema may have is stopped there, before the
// rest of the rows are built (and before a deadly row at their end).
struct Steps {
    std::int64_t taken = 0;
    bool stopped = false;
};

int countStep(void *steps)
{
    auto *s = static_cast<Steps *>(steps);
    if (++s->taken <= 2 * MostRows + 64)
        return 0;
    s->stopped = true;
    return 1;
}

// --- A plain file's schema, measured from its pages -------------------------------------------

std::uint32_t be16(const unsigned char *p)
{
    return std::uint32_t(p[0]) << 8 | p[1];
}

std::uint32_t be32(const unsigned char *p)
{
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// SQLite's variable-length integer at p (at most 9 bytes, none past end); false when cut short.
bool varint(const unsigned char *p, const unsigned char *end, std::uint64_t &value)
{
    value = 0;
    for (int i = 0; i < 9; ++i) {
        if (p + i >= end)
            return false;
        if (i == 8) {
            value = (value << 8) | p[i];
            return true;
        }
        value = (value << 7) | (p[i] & 0x7f);
        if ((p[i] & 0x80) == 0)
            return true;
    }
    return false;
}

bool besideIt(const std::string &path, const char *suffix)
{
    struct stat st {};
    return stat((path + suffix).c_str(), &st) == 0 && st.st_size > 0;
}

bool readAt(int fd, unsigned char *to, size_t n, off_t at)
{
    while (n > 0) {
        const ssize_t got = pread(fd, to, n, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        n -= size_t(got);
        at += got;
    }
    return true;
}

enum class Pages { Unknown, Within, Beyond };

// Walks the schema's table of a plain SQLite file, a tree of pages from page 1: interior pages
// point at their children, leaf pages hold one cell per row, each beginning with the size of the
// row's record. Unknown for an encrypted or damaged file, or one with a log or journal beside it
// whose pages the engine reads in place of the file's own: the engine's load counts those.
Pages measurePages(const char *path)
{
    if (besideIt(path, "-wal") || besideIt(path, "-journal"))
        return Pages::Unknown;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Pages::Unknown;
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    struct stat st {};
    unsigned char head[100];
    if (fstat(fd, &st) != 0 || !readAt(fd, head, sizeof head, 0)
        || std::memcmp(head, "SQLite format 3", 16) != 0)
        return Pages::Unknown;
    const std::uint32_t pageSize = be16(head + 16) == 1 ? 65536 : be16(head + 16);
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return Pages::Unknown;
    const std::uint32_t usable = pageSize - head[20];
    if (usable < 480)
        return Pages::Unknown;
    const std::int64_t pages = st.st_size / pageSize;
    std::vector<std::uint32_t> toVisit{1};
    std::set<std::uint32_t> visited;
    std::vector<unsigned char> page(pageSize);
    std::int64_t rows = 0;
    std::int64_t bytes = 0;
    while (!toVisit.empty()) {
        const std::uint32_t number = toVisit.back();
        toVisit.pop_back();
        if (number < 1 || number > pages || !visited.insert(number).second)
            return Pages::Unknown; // a loop or a page past the end: damaged
        // Every page of the tree holds a row or leads to one: more pages than rows allowed is a
        // schema beyond them as well.
        if (std::int64_t(visited.size()) > MostRows)
            return Pages::Beyond;
        if (!readAt(fd, page.data(), pageSize, off_t(number - 1) * pageSize))
            return Pages::Unknown;
        const unsigned char *p = page.data();
        const unsigned char *end = p + usable;
        const std::uint32_t at = number == 1 ? 100 : 0;
        const bool leaf = p[at] == 0x0d;
        if (!leaf && p[at] != 0x05)
            return Pages::Unknown;
        const std::uint32_t cells = be16(p + at + 3);
        const std::uint32_t pointers = at + (leaf ? 8 : 12);
        if (pointers + 2 * cells > usable)
            return Pages::Unknown;
        if (!leaf)
            toVisit.push_back(be32(p + at + 8));
        for (std::uint32_t i = 0; i < cells; ++i) {
            const std::uint32_t cell = be16(p + pointers + 2 * i);
            if (cell < pointers + 2 * cells || cell + 4 > usable)
                return Pages::Unknown;
            if (!leaf) {
                toVisit.push_back(be32(p + cell));
                continue;
            }
            std::uint64_t payload = 0;
            if (!varint(p + cell, end, payload))
                return Pages::Unknown;
            ++rows;
            bytes += std::int64_t(payload > std::uint64_t(MostBytes) ? MostBytes + 1 : payload);
            if (rows > MostRows || bytes > MostBytes)
                return Pages::Beyond;
        }
    }
    return Pages::Within;
}

} // namespace

int main(int argc, char **argv)
{
    // A death here is the answer the program watches for, not a crash to record.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_DUMPABLE, 0);
    if (argc > 2)
        return 2;
    // Whatever the engine sets up once for every connection is done before the request comes: a
    // trial started ahead of its file has it behind it when the file is there.
    if (sqlite3_initialize() != SQLITE_OK)
        return 2;
    Request request;
    if (!readAll(STDIN_FILENO, &request, sizeof request) || request.mark != RequestMark
        || request.pathBytes == 0 || request.pathBytes > MostPathBytes
        || request.keyBytes > MostKeyBytes)
        return 2;
    std::string path(request.pathBytes, '\0');
    if (!readAll(STDIN_FILENO, path.data(), path.size()) || path.find('\0') != std::string::npos
        || (argc == 2 && path != argv[1]))
        return 2;
    char key[MostKeyBytes];
    if (!readAll(STDIN_FILENO, key, request.keyBytes))
        return 2;
    const char *file = path.c_str();
    // A plain file beyond the bounds never reaches the engine.
    if (measurePages(file) == Pages::Beyond)
        tooLarge();

    const int flags =
        (request.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    const int busyMs = request.busyTimeoutMs > 0 ? request.busyTimeoutMs : 0;
    // First the file's lock alone, without the key: the header read takes the lock every read
    // takes, waiting for another program as long as the program would, and lets it go. The program
    // learns that it may read the header itself now, side by side with the key's derivation here.
    sqlite3 *lockCheck = nullptr;
    int rc = sqlite3_open_v2(file, &lockCheck, flags, nullptr);
    if (rc != SQLITE_OK)
        refused(lockCheck, rc, Phase::Open);
    sqlite3_extended_result_codes(lockCheck, 1);
    sqlite3_busy_timeout(lockCheck, busyMs);
    rc = sqlite3_exec(lockCheck, "PRAGMA schema_version", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        refused(lockCheck, rc, Phase::Read);
    writeAll(STDOUT_FILENO, &LockTaken, 1);

    sqlite3 *db = nullptr;
    rc = sqlite3_open_v2(file, &db, flags, nullptr);
    if (rc != SQLITE_OK)
        refused(db, rc, Phase::Open);
    sqlite3_extended_result_codes(db, 1);
    if (request.keyBytes > 0) {
        rc = sqlite3_key(db, key, int(request.keyBytes));
        explicit_bzero(key, sizeof key);
        if (rc != SQLITE_OK)
            refused(db, rc, Phase::Read);
    }
    sqlite3_busy_timeout(db, busyMs);
    // No text of a schema may be longer than a whole schema: reading a longer one is refused by
    // the engine before it parses it.
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, int(MostBytes));
    sqlite3_limit(db, SQLITE_LIMIT_SQL_LENGTH, int(MostBytes));
    Steps steps;
    sqlite3_progress_handler(db, 1, countStep, &steps);
    // Preparing the first statement reads the schema and builds every object of it.
    sqlite3_stmt *st = nullptr;
    rc = sqlite3_prepare_v2(db,
                            "SELECT count(*), total(length(CAST(type AS BLOB)) + "
                            "length(CAST(name AS BLOB)) + length(CAST(tbl_name AS BLOB)) + "
                            "length(CAST(sql AS BLOB))) FROM sqlite_master",
                            -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        // A text too long stops the load too, as a malformed schema with the engine's own words
        // for its length.
        if (steps.stopped || (rc & 0xff) == SQLITE_TOOBIG
            || std::strstr(sqlite3_errmsg(db), sqlite3_errstr(SQLITE_TOOBIG)))
            tooLarge();
        refused(db, rc, Phase::Read);
    }
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        if ((rc & 0xff) == SQLITE_TOOBIG)
            tooLarge();
        refused(db, rc, Phase::Read);
    }
    Verdict v;
    v.outcome = Outcome::Loaded;
    v.rows = sqlite3_column_int64(st, 0);
    v.bytes = std::int64_t(sqlite3_column_double(st, 1));
    answer(v);
}
