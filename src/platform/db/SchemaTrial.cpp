#include "platform/db/SchemaTrial.h"

#include "platform/db/Error.h"
#include "platform/db/TrialProtocol.h"

#include <sqlcipher/sqlite3.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <optional>
#include <utility>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef PISTO_TRIAL_FROM_BINDIR
#define PISTO_TRIAL_FROM_BINDIR "../libexec/pistomatikum"
#endif

namespace db {

namespace {

// Longer than any schema within the bounds takes to load, even on a slow network folder.
constexpr int SpareMs = 10000;
std::atomic<int> timeLimitMs{-1};
std::mutex observerMutex;
std::function<void(qint64)> observer;
std::atomic<int> trials{0};
std::atomic<int> keyDerivations{0};

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

Error crashed()
{
    return Error(QStringLiteral("Die Datenbank enthält einen Eintrag im Datenbankschema, an dem "
                                "das Datenbankprogramm scheitert."),
                 SchemaKillsEngine);
}

Error tooLarge(const QString &path)
{
    return Error(QStringLiteral("Das Datenbankschema der Datei \"%1\" ist weit größer als das "
                                "jeder Datenbank, die das Programm schreibt (mehr als %2 Einträge "
                                "oder %3 MB Text). Die Datei wird nicht geöffnet.")
                     .arg(nativePath(path))
                     .arg(trial::MostRows)
                     .arg(trial::MostBytes / (1024 * 1024)),
                 SchemaKillsEngine);
}

Error untimely(const QString &path)
{
    return Error(QStringLiteral("Das Datenbankschema der Datei \"%1\" konnte nicht rechtzeitig "
                                "geprüft werden. Eine Datei, deren Schema sich nicht prüfen lässt, "
                                "wird nicht geöffnet.")
                     .arg(nativePath(path)),
                 SchemaKillsEngine);
}

Error noTrial(const QString &path, const QString &program)
{
    return Error(QStringLiteral("Die Datei \"%1\" kann nicht geprüft werden, weil das "
                                "Prüfprogramm \"%2\" fehlt oder nicht gestartet werden kann. Die "
                                "Datei wird nicht geöffnet.")
                     .arg(nativePath(path), nativePath(program)),
                 SchemaKillsEngine);
}

// The trial program: beside the running program (the build, a portable copy, the tests, which
// find a link to it beside them), else where an installation puts it.
QString trialProgram()
{
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString dir = QFileInfo(self).absolutePath();
    const QString name = QLatin1String(trial::ProgramName);
    const QString beside = dir + QLatin1Char('/') + name;
    for (const QString &candidate :
         {beside, QDir::cleanPath(dir + QLatin1Char('/') + QLatin1String(PISTO_TRIAL_FROM_BINDIR)
                                  + QLatin1Char('/') + name)}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return candidate;
    }
    return beside;
}

// What identifies the file as it was tried: the same inode, unchanged in size and times. Only
// what stat says: this process opens no file of its own to look at it, since closing one that a
// connection of this process has open gives up that connection's locks.
struct Stamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Stamp &o) const
    {
        return device == o.device && inode == o.inode && size == o.size
               && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
               && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<Stamp> stampOf(const QByteArray &path)
{
    struct stat st {};
    if (stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    Stamp s;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = st.st_mtim;
    s.changed = st.st_ctim;
    return s;
}

// The last file tried by a probe, for the open that follows it; with a key, the connection the
// probe opened meanwhile and derived the key for, which that open goes on with.
struct TriedFile {
    QString path;
    QByteArray keyHash;
    bool readOnly = false;
    Stamp stamp;
    sqlite3 *connection = nullptr;
};
std::mutex triedMutex;
std::optional<TriedFile> tried;

// Closes a connection nobody took: it has read nothing but the file's header, so closing it
// writes nothing.
void forget(std::optional<TriedFile> &file)
{
    if (file && file->connection)
        sqlite3_close(file->connection);
    file.reset();
}

std::optional<TriedFile> takeTried()
{
    std::optional<TriedFile> last;
    const std::lock_guard<std::mutex> lock(triedMutex);
    last.swap(tried);
    return last;
}

void remember(TriedFile file)
{
    std::optional<TriedFile> before;
    {
        const std::lock_guard<std::mutex> lock(triedMutex);
        before.swap(tried);
        tried = std::move(file);
    }
    forget(before);
}

QByteArray hashOf(const QByteArray &key)
{
    return QCryptographicHash::hash(key, QCryptographicHash::Sha256);
}

// Whether the last file tried is this one, unchanged, with this key and mode.
bool sameFile(const TriedFile &t, const QString &path, const QByteArray &key, bool readOnly)
{
    if (t.path != path || t.readOnly != readOnly || t.keyHash != hashOf(key))
        return false;
    const std::optional<Stamp> now = stampOf(QFile::encodeName(path));
    return now && *now == t.stamp;
}

qint64 nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void sendAll(int fd, const QByteArray &bytes)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        // A trial that ended early has closed its end: no signal for that, the verdict tells.
        const ssize_t put =
            send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return;
        at += put;
    }
}

// A trial program started and waiting for its request on the socket `request`; says what it
// found on `output`.
struct Started {
    pid_t pid = 0;
    int request = -1;
    int output = -1;
};

// Starts the trial program, with the file's path as its argument when it is known already.
std::optional<Started> start(const QString &program, const QByteArray &path)
{
    // The request goes over a socket rather than a pipe: a write to a trial that has already
    // ended gets an error instead of a signal that would end this program.
    int request[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, request) != 0)
        return std::nullopt;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(request[0]);
        close(request[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, request[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // Default signal handling and none blocked: a fault ends the trial, whatever this program
    // does with its own signals.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigdefault(&attributes, &all);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    const QByteArray programPath = QFile::encodeName(program);
    char *argv[] = {const_cast<char *>(programPath.constData()),
                    path.isEmpty() ? nullptr : const_cast<char *>(path.constData()), nullptr};
    // Nothing of the environment goes with it but where the libraries are.
    const QByteArray libraries = qgetenv("LD_LIBRARY_PATH");
    const QByteArray librariesEntry = QByteArrayLiteral("LD_LIBRARY_PATH=") + libraries;
    char *env[] = {libraries.isEmpty() ? nullptr : const_cast<char *>(librariesEntry.constData()),
                   nullptr};
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, programPath.constData(), &actions, &attributes, argv, env);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(request[1]);
    close(output[1]);
    if (spawned != 0) {
        close(request[0]);
        close(output[0]);
        return std::nullopt;
    }
    return Started{pid, request[0], output[0]};
}

void reap(pid_t pid, int *status = nullptr)
{
    int ignored = 0;
    pid_t reaped;
    do
        reaped = waitpid(pid, status ? status : &ignored, 0);
    while (reaped < 0 && errno == EINTR);
}

// Ends a trial that was given nothing to try.
void endUnused(const Started &s)
{
    close(s.request);
    close(s.output);
    kill(s.pid, SIGKILL);
    reap(s.pid);
}

// The trial started ahead of its file (TrialAhead), until a trial takes it; with the program
// it runs, since only a trial of the same program may take its place. It is started on a thread
// of its own: starting a program holds up the thread that does it until the program runs.
struct Ahead {
    std::shared_future<std::optional<Started>> started;
    QString program;
    int id = 0;
};
std::mutex aheadMutex;
std::optional<Ahead> ahead;
int aheadCount = 0;

std::optional<Ahead> takeAhead(int id = 0)
{
    std::optional<Ahead> taken;
    const std::lock_guard<std::mutex> lock(aheadMutex);
    if (ahead && (id == 0 || ahead->id == id))
        taken.swap(ahead);
    return taken;
}

void endUnused(const std::optional<Ahead> &waiting)
{
    if (!waiting)
        return;
    const std::optional<Started> s = waiting->started.get();
    if (s)
        endUnused(*s);
}

// The trial started ahead for this program, when one is waiting and still alive; else one started
// now for the file.
std::optional<Started> startFor(const QString &program, const QByteArray &path)
{
    const std::optional<Ahead> waiting = takeAhead();
    if (!waiting || waiting->program != program) {
        endUnused(waiting);
        return start(program, path);
    }
    const std::optional<Started> s = waiting->started.get();
    if (s) {
        int status = 0;
        if (waitpid(s->pid, &status, WNOHANG) == 0)
            return s;
        // It has ended by itself, and nothing is left of it but its ends of the pipes.
        close(s->request);
        close(s->output);
    }
    return start(program, path);
}

// One trial, from its start to its end.
class Run {
public:
    Run(const QString &program, const QByteArray &path, const QByteArray &key, bool readOnly,
        int busyTimeoutMs);
    ~Run();
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    bool started() const { return m_pid > 0; }
    // Waits until the trial has taken the file's lock and let it go again (true), or has ended
    // or run out of time without (false).
    bool lockTaken();
    // Reads what the trial says until it ends; false when its time runs out first, and it is
    // ended.
    bool finish();
    int status() const { return m_status; }
    // What the trial said, past the sign of the lock taken.
    QByteArray verdict() const
    {
        return m_said.startsWith(trial::LockTaken) ? m_said.mid(1) : m_said;
    }

private:
    // Reads until `enough` holds or the output is closed (true), or the time runs out (false).
    bool readUntil(const std::function<bool()> &enough);

    pid_t m_pid = 0;
    int m_output = -1;
    qint64 m_deadline = 0;
    bool m_closed = false;
    int m_status = 0;
    QByteArray m_said;
};

Run::Run(const QString &program, const QByteArray &path, const QByteArray &key, bool readOnly,
         int busyTimeoutMs)
{
    const std::optional<Started> s = startFor(program, path);
    if (!s)
        return;
    m_pid = s->pid;
    m_output = s->output;
    ++trials;
    if (!key.isEmpty())
        ++keyDerivations;
    {
        const std::lock_guard<std::mutex> lock(observerMutex);
        if (observer)
            observer(s->pid);
    }
    trial::Request r;
    r.readOnly = readOnly ? 1 : 0;
    r.busyTimeoutMs = busyTimeoutMs > 0 ? busyTimeoutMs : 0;
    r.pathBytes = quint32(path.size());
    r.keyBytes = quint32(key.size());
    QByteArray bytes(reinterpret_cast<const char *>(&r), sizeof r);
    bytes += path;
    bytes += key;
    const int limit = timeLimitMs;
    m_deadline = nowMs() + (limit >= 0 ? limit : r.busyTimeoutMs + SpareMs);
    sendAll(s->request, bytes);
    bytes.fill('\0');
    close(s->request);
}

Run::~Run()
{
    if (m_output >= 0)
        close(m_output);
    if (m_pid <= 0)
        return;
    // Whatever is left of it goes.
    kill(m_pid, SIGKILL);
    reap(m_pid, &m_status);
}

bool Run::readUntil(const std::function<bool()> &enough)
{
    char buffer[4096];
    while (!m_closed && !enough()) {
        const qint64 left = m_deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd p{m_output, POLLIN, 0};
        const int n = poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        const ssize_t got = read(m_output, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0) {
            m_closed = true;
            break;
        }
        // A verdict is a few hundred bytes: more is no verdict, and is not kept.
        if (m_said.size() < 64 * 1024)
            m_said.append(buffer, int(got));
    }
    return true;
}

bool Run::lockTaken()
{
    if (!started())
        return false;
    readUntil([this] { return !m_said.isEmpty(); });
    return m_said.startsWith(trial::LockTaken);
}

bool Run::finish()
{
    if (!started())
        return false;
    const bool ended = readUntil([] { return false; });
    if (!ended)
        kill(m_pid, SIGKILL);
    reap(m_pid, &m_status);
    m_pid = 0;
    return ended;
}

// Runs the trial of the file and says what it found, as Connection::open would; `alongside`
// runs here meanwhile, once the trial has taken the file's lock (the caller's own open and the
// derivation of the key, which need no schema, side by side with the trial's).
void tryFile(const QString &path, const QByteArray &key, bool readOnly, int busyTimeoutMs,
             const std::function<void()> &alongside)
{
    const QString program = trialProgram();
    Run run(program, QFile::encodeName(path), key, readOnly, busyTimeoutMs);
    if (!run.started())
        throw noTrial(path, program);
    if (alongside && run.lockTaken())
        alongside();
    if (!run.finish())
        throw untimely(path);
    if (WIFSIGNALED(run.status()))
        throw crashed();
    const QByteArray said = run.verdict();
    trial::Verdict v;
    if (said.size() < qsizetype(sizeof v))
        throw noTrial(path, program);
    std::memcpy(&v, said.constData(), sizeof v);
    if (v.mark != trial::VerdictMark || said.size() < qsizetype(sizeof v + v.messageBytes))
        throw noTrial(path, program);
    const QString message = QString::fromUtf8(said.constData() + sizeof v, int(v.messageBytes));
    switch (v.outcome) {
    case trial::Outcome::Loaded:
        if (v.rows > trial::MostRows || v.bytes > trial::MostBytes)
            throw tooLarge(path);
        return;
    case trial::Outcome::TooLarge: throw tooLarge(path);
    case trial::Outcome::Refused: {
        // As the open would have said it.
        const bool opening = v.phase == trial::Phase::Open;
        const int code = engineCodeFor(v.code);
        throw Error(
            QStringLiteral("Datenbank %1 kann nicht geöffnet werden: %2")
                .arg(path, opening ? engineMessage(v.code) : engineMessage(v.code, message)),
            code ? code : (opening ? CannotOpen : NotADatabase), v.code);
    }
    }
    throw noTrial(path, program);
}

// Whether there is a schema to try: a regular file that is not empty.
std::optional<Stamp> triable(const QString &path)
{
    std::optional<Stamp> stamp = stampOf(QFile::encodeName(path));
    if (stamp && stamp->size == 0)
        stamp.reset();
    return stamp;
}

} // namespace

void trySchema(const QString &path, const QByteArray &key, bool readOnly, int busyTimeoutMs)
{
    std::optional<TriedFile> last = takeTried();
    forget(last);
    const std::optional<Stamp> stamp = triable(path);
    if (!stamp)
        return;
    // With a key, the open that follows would derive it once more after the trial: this process
    // opens the file and derives it now instead, side by side with the trial, and the open goes
    // on with that connection. It reads nothing but the file's header before the verdict.
    sqlite3 *connection = nullptr;
    if (!key.isEmpty()) {
        const QByteArray name = QFile::encodeName(path);
        const int flags =
            (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(name.constData(), &connection, flags, nullptr) == SQLITE_OK) {
            applyKey(connection, key);
        } else {
            sqlite3_close(connection);
            connection = nullptr;
        }
    }
    try {
        tryFile(path, key, readOnly, busyTimeoutMs, [connection, busyTimeoutMs] {
            if (connection)
                readKeyedHeader(connection, busyTimeoutMs);
        });
    } catch (...) {
        sqlite3_close(connection);
        throw;
    }
    remember(TriedFile{path, hashOf(key), readOnly, *stamp, connection});
}

sqlite3 *takeTriedConnection(const QString &path, const QByteArray &key, bool readOnly)
{
    std::optional<TriedFile> last = takeTried();
    // A file tried without a connection stays remembered for trySchemaOnce.
    if (last && !last->connection) {
        remember(std::move(*last));
        return nullptr;
    }
    if (!last || !sameFile(*last, path, key, readOnly)) {
        forget(last);
        return nullptr;
    }
    return std::exchange(last->connection, nullptr);
}

void trySchemaOnce(const QString &path, const QByteArray &key, bool readOnly, int busyTimeoutMs,
                   const std::function<void()> &alongside)
{
    std::optional<TriedFile> last = takeTried();
    const bool triedJustBefore = last && sameFile(*last, path, key, readOnly);
    forget(last);
    if (triedJustBefore || !triable(path))
        return;
    tryFile(path, key, readOnly, busyTimeoutMs, alongside);
}

TrialAhead::TrialAhead()
{
    const QString program = trialProgram();
    std::optional<Ahead> before;
    {
        const std::lock_guard<std::mutex> lock(aheadMutex);
        m_id = ++aheadCount;
        before.swap(ahead);
        ahead = Ahead{std::async(std::launch::async, [program] { return start(program, {}); }),
                      program, m_id};
    }
    endUnused(before);
}

TrialAhead::~TrialAhead()
{
    endUnused(takeAhead(m_id));
}

int setTrialTimeLimitMs(int ms)
{
    return timeLimitMs.exchange(ms);
}

void setTrialObserver(std::function<void(qint64 pid)> o)
{
    const std::lock_guard<std::mutex> lock(observerMutex);
    observer = std::move(o);
}

TrialCounts trialCounts()
{
    return {trials.load(), keyDerivations.load()};
}

int applyKey(sqlite3 *db, const QByteArray &key)
{
    if (key.isEmpty())
        return SQLITE_OK;
    ++keyDerivations;
    return sqlite3_key(db, key.constData(), int(key.size()));
}

void readKeyedHeader(sqlite3 *db, int busyTimeoutMs)
{
    sqlite3_busy_timeout(db, busyTimeoutMs);
    sqlite3_exec(db, "PRAGMA schema_version", nullptr, nullptr, nullptr);
}

} // namespace db
