#include "platform/archive/FolderSwap.h"

#include "platform/os/Folders.h"
#include "platform/os/SafeWrite.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archive {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Before anything is moved: every staged file must land where no folder is, and every staged
// folder where no file is. Below the target folder a link to a folder counts as a file, so
// that nothing is written through it to another place.
void checkMerge(const QString &from, const QString &to, bool top = true)
{
    const QFileInfo target(to);
    if (!target.exists() && !target.isSymLink())
        return;
    if (!target.isDir() || (!top && target.isSymLink()))
        throw Error(
            Error::Io,
            QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden, weil dort eine Datei "
                           "gleichen Namens liegt.")
                .arg(shown(to)));
    const QDir dir(from);
    for (const QFileInfo &child :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString dest = to + QLatin1Char('/') + child.fileName();
        if (child.isDir()) {
            checkMerge(child.absoluteFilePath(), dest, false);
        } else if (QFileInfo(dest).isDir()) {
            throw Error(Error::Io,
                        QStringLiteral(
                            "Die Datei \"%1\" kann nicht geschrieben werden, weil dort ein Ordner "
                            "gleichen Namens liegt.")
                            .arg(shown(dest)));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Staging folders

// What makes a folder beside the target one of ours: its exact name (letter case counts), a real
// folder and no link, and the marker written into it as it is made. A user's folder of a similar
// name is the user's, whatever it holds.
const QString StagingPrefix = QStringLiteral(".pisto-entpacken-");
const QString MarkerName = QStringLiteral("entpacken.marke");
// The write-down of the moves, in the staging folder while they run.
const QString RecordName = QStringLiteral("umzug.json");
const QByteArray MarkerText = "Entpackordner; wird nach Gebrauch entfernt.\n";

std::function<void(SwapStep, int, int)> &swapStepHook()
{
    static std::function<void(SwapStep, int, int)> hook;
    return hook;
}

void step(SwapStep s, int done, int total)
{
    if (swapStepHook())
        swapStepHook()(s, done, total);
}

std::function<int(int, int)> &lockCall()
{
    static std::function<int(int, int)> call;
    return call;
}

int lockFile(int fd, int operation)
{
    return lockCall() ? lockCall()(fd, operation) : ::flock(fd, operation);
}

bool isStagingName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.pisto-entpacken-[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

// Each without following a link at the path itself.
bool lstatPath(const QString &path, struct stat *st)
{
    return ::lstat(QFile::encodeName(path).constData(), st) == 0;
}

bool existsHere(const QString &path)
{
    struct stat st {};
    return lstatPath(path, &st);
}

bool isPlainFile(const QString &path)
{
    struct stat st {};
    return lstatPath(path, &st) && S_ISREG(st.st_mode);
}

bool isPlainFolder(const QString &path)
{
    struct stat st {};
    return lstatPath(path, &st) && S_ISDIR(st.st_mode);
}

bool isOurStaging(const QString &path)
{
    return isStagingName(QFileInfo(path).fileName()) && isPlainFolder(path)
           && isPlainFile(path + QLatin1Char('/') + MarkerName);
}

// The folders in folder named like staging folders, links left out.
QStringList stagingCandidates(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        const QString path = dir.absoluteFilePath(name);
        if (isStagingName(name) && isPlainFolder(path))
            found << path;
    }
    return found;
}

constexpr qint64 LeftoverAgeSeconds = 3600;

// The newest modification time of a file or of anything below a folder: a run that is still
// working touches something there.
QDateTime lastTouched(const QString &path)
{
    QDateTime newest = QFileInfo(path).lastModified();
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        newest = std::max(newest, it.fileInfo().lastModified());
    }
    return newest;
}

// Removes a staging folder of ours: its content first (a link as a link, never what it points
// to), the marker last, so that a removal cut short leaves a folder the next clean-up still
// knows as ours.
void removeStagingFolder(const QString &path)
{
    const QDir dir(path);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString child = dir.absoluteFilePath(name);
        if (name == MarkerName)
            continue;
        if (isPlainFolder(child))
            QDir(child).removeRecursively();
        else
            QFile::remove(child);
    }
    QFile::remove(dir.absoluteFilePath(MarkerName));
    QDir().rmdir(path);
}

// Removing a file whose blocks are on the disk costs milliseconds on some disks (those that
// hand freed blocks back to the storage), and a restore sets aside every file it replaces: the
// set-aside files are removed on a worker thread of their own, which the end of the program
// waits for. Until then they lie in the private staging folder, where nobody reads them.
class LaterRemovals {
public:
    ~LaterRemovals() { wait(); }
    void add(const QString &folder)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The finished ones are joined first: a long session keeps no spent threads.
        for (auto it = m_running.begin(); it != m_running.end();) {
            if (*it->done) {
                it->thread.join();
                it = m_running.erase(it);
            } else {
                ++it;
            }
        }
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_running.push_back({std::thread([folder, done] {
                                 removeStagingFolder(folder);
                                 *done = true;
                             }),
                             done});
    }
    void wait()
    {
        std::vector<Removal> running;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            running.swap(m_running);
        }
        for (Removal &r : running)
            r.thread.join();
    }

private:
    struct Removal {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::mutex m_mutex;
    std::vector<Removal> m_running;
};

LaterRemovals &laterRemovals()
{
    static LaterRemovals removals;
    return removals;
}

void removeLater(const QString &folder)
{
    laterRemovals().add(folder);
}

// Whoever works in a staging folder holds a lock on its marker for as long as the run lives; the
// system drops it when the process ends, however it ends. On a shared network folder the lock
// reaches the server (NFS and SMB mounts take flock to the server as a lock on the whole file),
// so that a run on another PC counts as well. Taking the lock therefore tells at once that
// nobody works there any more.
class OwnerLock {
public:
    enum State {
        Taken,   // ours now: the run that made the folder is gone
        Held,    // a run is working there (or the folder is not ours to enter)
        Unknown, // the file system keeps no locks: only the age can tell
    };
    OwnerLock() = default;
    ~OwnerLock() { release(); }
    OwnerLock(const OwnerLock &) = delete;
    OwnerLock &operator=(const OwnerLock &) = delete;

    State take(const QString &staging)
    {
        release();
        m_fd = ::open(QFile::encodeName(staging + QLatin1Char('/') + MarkerName).constData(),
                      O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0)
            return Held;
        if (lockFile(m_fd, LOCK_EX | LOCK_NB) == 0)
            return Taken;
        const int err = errno;
        release();
        return err == EWOULDBLOCK ? Held : Unknown;
    }
    // For the folder made by this run: created with the marker, which must not exist yet.
    bool create(const QString &staging)
    {
        release();
        m_fd = ::open(QFile::encodeName(staging + QLatin1Char('/') + MarkerName).constData(),
                      O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            return false;
        // Without locks on this file system the hour rule alone keeps others away.
        lockFile(m_fd, LOCK_EX | LOCK_NB);
        return ::write(m_fd, MarkerText.constData(), size_t(MarkerText.size()))
               == MarkerText.size();
    }
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

} // namespace

// The staging folder of one swap, marked and locked from the start. It goes when the run
// ends, unless the user's old files must stay in it (keep) or it was handed to the background
// removal.
class StagingFolder {
public:
    explicit StagingFolder(const QString &anchor)
        : m_dir(anchor + QLatin1Char('/') + StagingPrefix + QStringLiteral("XXXXXX"))
    {
        m_dir.setAutoRemove(false);
        if (!m_dir.isValid())
            return;
        m_valid = m_lock.create(m_dir.path());
        if (!m_valid)
            removeStagingFolder(m_dir.path());
    }
    ~StagingFolder()
    {
        if (m_valid && !m_kept && !m_handedOver)
            removeStagingFolder(m_dir.path());
        m_lock.release();
    }
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString record() const { return m_dir.path() + QLatin1Char('/') + RecordName; }
    void keep() { m_kept = true; }
    void removeInBackground()
    {
        m_handedOver = true;
        m_lock.release();
        removeLater(m_dir.path());
    }

private:
    QTemporaryDir m_dir;
    OwnerLock m_lock;
    bool m_valid = false;
    bool m_kept = false;
    bool m_handedOver = false;
};

namespace {

// ---------------------------------------------------------------------------------------------
// Moving the staged files into place

// One step of the swap: a staged file over its namesake, which is set aside first, or a staged
// folder that the target lacks, moved in whole. The three places share the path below their
// roots.
struct Move {
    QString rel;
    QString staged;
    QString dest;
    QString aside;       // where the old file waits once set aside
    bool hadOld = false; // an old file was there to set aside
};

void planMoves(const QString &from, const QString &to, const QString &asideRoot,
               const QString &relFolder, QVector<Move> &moves)
{
    const QDir dir(from);
    for (const QFileInfo &child :
         dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString rel = relFolder.isEmpty() ? child.fileName()
                                                : relFolder + QLatin1Char('/') + child.fileName();
        const QString dest = to + QLatin1Char('/') + child.fileName();
        const QString aside = asideRoot + QLatin1Char('/') + child.fileName();
        const QFileInfo existing(dest);
        if (child.isDir() && existing.isDir() && !existing.isSymLink()) {
            planMoves(child.absoluteFilePath(), dest, aside, rel, moves);
        } else {
            const bool occupied = existing.exists() || existing.isSymLink();
            moves.append({rel, child.absoluteFilePath(), dest, aside, occupied});
        }
    }
}

bool renameBack(const QString &from, const QString &to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// The write-down: the target's path below the staging folder's parent (so that another PC, which
// sees the shared folder elsewhere, finds it too) and every path that moves, with whether an old
// file is set aside for it.
QByteArray recordBytes(const QString &relTarget, const QVector<Move> &moves)
{
    QJsonArray files;
    for (const Move &m : moves)
        files.append(
            QJsonObject{{QStringLiteral("pfad"), m.rel}, {QStringLiteral("alt"), m.hadOld}});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("ziel"), relTarget}, {QStringLiteral("dateien"), files}})
        .toJson(QJsonDocument::Compact);
}

// A path of the write-down as it must be: relative, cleaned ("/" between parts, none of them
// empty, "." or ".."), no drive letter: nothing that would leave its folder.
bool plainRelative(const QString &rel)
{
    if (rel.isEmpty() || rel.contains(QLatin1Char('\\'))
        || (rel.size() >= 2 && rel.at(1) == QLatin1Char(':') && rel.at(0).isLetter()))
        return false;
    for (const QString &part : rel.split(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    return true;
}

// No link on the way from root to the path below it (root and the path itself may be anything):
// a rename must not reach through a planted link into another place.
bool noLinkOnTheWay(const QString &root, const QString &rel)
{
    QString at = root;
    const QStringList parts = rel.split(QLatin1Char('/'));
    for (int i = 0; i + 1 < parts.size(); ++i) {
        at += QLatin1Char('/') + parts.at(i);
        struct stat st {};
        if (lstatPath(at, &st) && !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

// Every file waiting in the staging folder, new ones in "neu" and old ones in "alt", is one the
// moves name or lies in a folder they name: a file the write-down leaves out would go with the
// staging folder once the swap is finished, the user's old participants perhaps among them.
bool namesEveryWaitingFile(const QString &staging, const QVector<Move> &moves)
{
    QSet<QString> named;
    for (const Move &m : moves)
        named.insert(m.rel);
    for (const QString &part : {QStringLiteral("/neu"), QStringLiteral("/alt")}) {
        const QString root = staging + part;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (isPlainFolder(path))
                continue;
            QString rel = path.mid(root.size() + 1);
            while (!named.contains(rel)) {
                const qsizetype cut = rel.lastIndexOf(QLatin1Char('/'));
                if (cut < 0)
                    return false;
                rel.truncate(cut);
            }
        }
    }
    return true;
}

// The moves a staging folder's write-down names, with their places as this PC sees them; false
// when the write-down cannot be read, names a place that would leave its folder, or leaves out a
// file that waits in the staging folder.
bool readRecord(const QString &staging, const QString &anchor, QString *target,
                QVector<Move> *moves)
{
    constexpr qint64 MostBytes = 256LL * 1024 * 1024;
    QFile f(staging + QLatin1Char('/') + RecordName);
    if (f.size() > MostBytes || !f.open(QIODevice::ReadOnly))
        return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    const QString relTarget = o.value(QStringLiteral("ziel")).toString();
    if (!o.value(QStringLiteral("ziel")).isString()
        || (!relTarget.isEmpty() && !plainRelative(relTarget))
        || !o.value(QStringLiteral("dateien")).isArray())
        return false;
    *target = relTarget.isEmpty() ? anchor : anchor + QLatin1Char('/') + relTarget;
    const QString stage = staging + QStringLiteral("/neu");
    const QString aside = staging + QStringLiteral("/alt");
    for (const QJsonValue &v : o.value(QStringLiteral("dateien")).toArray()) {
        const QString rel = v.toObject().value(QStringLiteral("pfad")).toString();
        if (!plainRelative(rel)
            || !noLinkOnTheWay(anchor,
                               relTarget.isEmpty() ? rel : relTarget + QLatin1Char('/') + rel)
            || !noLinkOnTheWay(staging, QStringLiteral("neu/") + rel)
            || !noLinkOnTheWay(staging, QStringLiteral("alt/") + rel))
            return false;
        moves->append({rel, stage + QLatin1Char('/') + rel, *target + QLatin1Char('/') + rel,
                       aside + QLatin1Char('/') + rel,
                       v.toObject().value(QStringLiteral("alt")).toBool()});
    }
    return namesEveryWaitingFile(staging, *moves);
}

// Every new file in place: none is left in the staging folder and each place is taken.
bool allMovedIn(const QVector<Move> &moves)
{
    return std::all_of(moves.cbegin(), moves.cend(),
                       [](const Move &m) { return !existsHere(m.staged) && existsHere(m.dest); });
}

// Puts every old file back, going by what lies where rather than by what this run remembers or
// the write-down says: a move whose staged file is gone has its new file in place, which goes
// back to the staging folder; an old file waiting aside returns to its place (over a new file
// that could not go back, if need be). Each step is a rename that can be repeated, so that a run
// cut short here is finished by the next. The places whose old file is still missing, or that
// keep a new file where there was none.
QStringList putBack(const QVector<Move> &moves)
{
    QStringList stuck;
    const int total = int(moves.size());
    for (int i = total - 1; i >= 0; --i) {
        const Move &m = moves.at(i);
        const bool newOut =
            existsHere(m.staged) || !existsHere(m.dest) || renameBack(m.dest, m.staged);
        const bool oldBack = existsHere(m.aside) ? renameBack(m.aside, m.dest) : m.hadOld || newOut;
        if (!oldBack)
            stuck << shown(m.dest);
        step(SwapStep::PutBack, total - i, total);
    }
    return stuck;
}

// The folders whose entries the moves changed, each once: where the new files went and where
// the staged and old ones wait.
QStringList foldersOf(const QVector<Move> &moves)
{
    QStringList folders;
    for (const Move &m : moves)
        for (const QString &path : {m.dest, m.staged, m.hadOld ? m.aside : QString()}) {
            if (path.isEmpty())
                continue;
            const QString folder = QFileInfo(path).absolutePath();
            if (!folders.contains(folder))
                folders << folder;
        }
    return folders;
}

// Moves the staged tree into place, all or nothing across files: every old file the staged tree
// replaces is set aside first, then the new ones move in; when any step fails, what moved in goes
// back and every old file returns to its place, so that no mix of old and new files is left
// (the age factors of a backup beside the old participants would give wrong points). Files the
// tree does not hold are not touched. Before the first rename the moves are written down in
// the staging folder, synced, so that a run killed halfway is finished or undone by the next one.
// Returns normally only when every file is in place, with the folders whose entries changed;
// the old files are then left aside for the caller to delete with the staging folder.
void swapIn(StagingFolder &staging, const QString &anchor, const QString &stage,
            const QString &target, const QString &asideRoot, QStringList *changedFolders)
{
    QVector<Move> moves;
    planMoves(stage, target, asideRoot, QString(), moves);
    const QString relTarget = QDir(anchor).relativeFilePath(target);
    QString reason;
    const QByteArray record = recordBytes(relTarget == u"." ? QString() : relTarget, moves);
    // The write-down's content is on the disk before it takes its name; its name and the staging
    // folder's own then reach the disk together.
    if (!os::writeFileSafely(staging.record(), record, &reason, os::FileOwner::Program,
                             os::SyncMode::FolderByCaller))
        throw Error(Error::Io, os::withReason(QStringLiteral("Im Ordner \"%1\" kann nicht "
                                                             "geschrieben werden.")
                                                  .arg(shown(anchor)),
                                              reason)
                                   + QStringLiteral(" Es wurde nichts verändert."));
    os::syncPaths({staging.path(), anchor});
    step(SwapStep::Recorded, 0, int(moves.size()));
    const auto fail = [](const QString &dest, const QString &why) {
        return Error(
            Error::Io,
            os::withReason(
                QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden.").arg(shown(dest)),
                why));
    };
    try {
        const int asides = int(
            std::count_if(moves.cbegin(), moves.cend(), [](const Move &m) { return m.hadOld; }));
        int setAside = 0;
        for (const Move &m : moves) {
            if (!m.hadOld)
                continue;
            QString why;
            if (!os::makeFolder(QFileInfo(m.aside).absolutePath())
                || !os::replaceFileUnsynced(m.dest, m.aside, &why))
                throw fail(m.dest, why);
            step(SwapStep::SetAside, ++setAside, asides);
        }
        for (int i = 0; i < moves.size(); ++i) {
            const Move &m = moves.at(i);
            QString why;
            if (!os::replaceFileUnsynced(m.staged, m.dest, &why))
                throw fail(m.dest, why);
            step(SwapStep::MovedIn, i + 1, int(moves.size()));
        }
        step(SwapStep::AllMovedIn, int(moves.size()), int(moves.size()));
        for (const Move &m : moves) {
            const QString folder = QFileInfo(m.dest).absolutePath();
            if (!changedFolders->contains(folder))
                *changedFolders << folder;
        }
    } catch (...) {
        const QStringList stuck = putBack(moves);
        if (stuck.isEmpty()) {
            os::syncPaths(foldersOf(moves));
            QFile::remove(staging.record());
        } else {
            // The old files must not go with the staging folder: the user needs them. The
            // write-down stays, so that the next run tries again to put them back.
            staging.keep();
        }
        try {
            throw;
        } catch (const Error &e) {
            if (stuck.isEmpty())
                throw Error(Error::Io,
                            e.message()
                                + QStringLiteral(" Es wurde nichts verändert: alle bisherigen "
                                                 "Dateien sind an ihrem Platz."));
            throw Error(
                Error::Io,
                e.message()
                    + QStringLiteral(" Einige bisherige Dateien konnten nicht zurückgelegt werden "
                                     "(%1); sie liegen im Ordner \"%2\".")
                          .arg(stuck.join(QStringLiteral(", ")), shown(asideRoot)));
        }
    }
}

// Finishes or undoes the interrupted swap that the staging folder's write-down names, its
// lock held by the caller.
InterruptedSwap finishSwap(const QString &staging, const QString &anchor)
{
    InterruptedSwap s;
    s.stagingFolder = staging;
    QVector<Move> moves;
    if (!readRecord(staging, anchor, &s.target, &moves)) {
        s.outcome = InterruptedSwap::Unusable;
        return s;
    }
    for (const Move &m : moves)
        s.paths << m.rel;
    if (allMovedIn(moves)) {
        s.outcome = InterruptedSwap::NewKept;
    } else {
        s.stuck = putBack(moves);
        s.outcome = s.stuck.isEmpty() ? InterruptedSwap::OldPutBack : InterruptedSwap::NotPutBack;
    }
    if (s.outcome == InterruptedSwap::NotPutBack)
        return s;
    // Every place is as the outcome says on the disk before the write-down goes; the files left
    // in the staging folder (the old ones or the new ones) go with it.
    os::syncPaths(foldersOf(moves));
    QFile::remove(staging + QLatin1Char('/') + RecordName);
    os::syncPaths({staging});
    removeStagingFolder(staging);
    return s;
}

} // namespace

// ---------------------------------------------------------------------------------------------

void waitForRemovals()
{
    laterRemovals().wait();
}

void setSwapStepHook(std::function<void(SwapStep step, int done, int total)> hook)
{
    swapStepHook() = std::move(hook);
}

QVector<InterruptedSwap> finishInterruptedSwaps(const QString &folder)
{
    QVector<InterruptedSwap> found;
    const QString anchor = QDir::cleanPath(QDir(folder).absolutePath());
    for (const QString &staging : stagingCandidates(anchor)) {
        if (!isOurStaging(staging) || !isPlainFile(staging + QLatin1Char('/') + RecordName))
            continue;
        OwnerLock lock;
        const OwnerLock::State owner = lock.take(staging);
        if (owner == OwnerLock::Held
            || (owner == OwnerLock::Unknown && !untouchedForAnHour(staging)))
            continue;
        // Its run may have finished between the look and the lock.
        if (!isPlainFile(staging + QLatin1Char('/') + RecordName))
            continue;
        found.append(finishSwap(staging, anchor));
    }
    return found;
}

QString setAsideCopy(const QString &folder, const QString &relPath)
{
    if (!plainRelative(relPath))
        return QString();
    const QString anchor = QDir::cleanPath(QDir(folder).absolutePath());
    for (const QString &staging : stagingCandidates(anchor)) {
        const QString copy = staging + QStringLiteral("/alt/") + relPath;
        if (noLinkOnTheWay(staging, QStringLiteral("alt/") + relPath) && isPlainFile(copy))
            return copy;
    }
    return QString();
}

void setLockCall(std::function<int(int fd, int operation)> call)
{
    lockCall() = std::move(call);
}

void removeStaleStaging(const QString &folder)
{
    for (const QString &path : stagingCandidates(folder)) {
        if (!isOurStaging(path) || existsHere(path + QLatin1Char('/') + RecordName))
            continue;
        OwnerLock lock;
        if (lock.take(path) != OwnerLock::Held && untouchedForAnHour(path))
            removeStagingFolder(path);
    }
}

bool untouchedForAnHour(const QString &path)
{
    return lastTouched(path).secsTo(QDateTime::currentDateTime()) > LeftoverAgeSeconds;
}

QString stagingAnchor(const QString &target)
{
    QFileInfo fi(QDir::cleanPath(QDir(target).absolutePath()));
    while (!fi.exists() && !fi.isRoot())
        fi = QFileInfo(fi.absolutePath());
    return fi.absoluteFilePath();
}

FolderSwap::FolderSwap(const QString &anchor, const QString &target)
    : m_anchor(anchor), m_target(target), m_staging(std::make_unique<StagingFolder>(anchor))
{
    // The new files go to "neu", the old ones they replace wait in "alt" until all are in place.
    // In our own folders every folder made here is the user's alone from the start: a folder the
    // target lacks moves in whole, with the folders below it.
    if (!m_staging->isValid() || !os::makeFolder(stage()))
        throw Error(
            Error::Io,
            QStringLiteral("Im Ordner \"%1\" kann nicht geschrieben werden.").arg(shown(anchor)));
}

FolderSwap::~FolderSwap() = default;

QString FolderSwap::stage() const
{
    return m_staging->path() + QStringLiteral("/neu");
}

void FolderSwap::commit()
{
    const QString staged = stage();
    checkMerge(staged, m_target);
    if (!os::makeFolder(m_target))
        throw Error(
            Error::Io,
            QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(shown(m_target)));
    QStringList changedFolders;
    swapIn(*m_staging, m_anchor, staged, m_target, m_staging->path() + QStringLiteral("/alt"),
           &changedFolders);
    // The new names reach the disk, each changed folder once; only then does the write-down go.
    // The old files go with the staging folder, away from the user's wait.
    os::syncPaths(changedFolders);
    QFile::remove(m_staging->record());
    m_staging->removeInBackground();
}

} // namespace archive
