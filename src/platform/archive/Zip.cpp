#include "platform/archive/Zip.h"

#include "platform/os/CodePages.h"
#include "platform/os/Folders.h"
#include "platform/os/SafeWrite.h"

#include <zip.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QStorageInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <atomic>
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

constexpr qint64 ChunkSize = 64 * 1024;
constexpr qint64 SmallestArchive = 22; // the end-of-directory record alone

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

[[noreturn]] void throwCancelled()
{
    throw Error(Error::Cancelled, QStringLiteral("Der Vorgang wurde abgebrochen."));
}

void checkCancel(const Callbacks &cb)
{
    if (cb.cancel && cb.cancel())
        throwCancelled();
}

int percent(qint64 part, qint64 whole)
{
    if (whole <= 0)
        return 100;
    return int(std::min<qint64>(100, part * 100 / whole));
}

[[noreturn]] void throwOpenError(int code, const QString &name)
{
    switch (code) {
    case ZIP_ER_NOENT:
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_MEMORY:
        throw Error(
            Error::Io,
            QStringLiteral("Das ZIP-Archiv \"%1\" kann nicht gelesen werden.").arg(shown(name)));
    default:
        throw Error(
            Error::Damaged,
            QStringLiteral("Die Datei \"%1\" ist kein gültiges ZIP-Archiv oder ist beschädigt.")
                .arg(shown(name)));
    }
}

// The reason why an entry may not be extracted, or empty when it may. Names from Windows use
// "\" between folders; both separators count.
QString refusal(const Entry &e)
{
    const QString n = QString(e.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (e.isSymlink)
        return QStringLiteral("symbolische Verknüpfung");
    if (n.isEmpty())
        return QStringLiteral("leerer Name");
    if (n.startsWith(QLatin1Char('/')))
        return QStringLiteral("absoluter Pfad");
    if (n.size() >= 2 && n.at(1) == QLatin1Char(':') && n.at(0).isLetter())
        return QStringLiteral("Pfad mit Laufwerksangabe");
    for (const QString &part : n.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return QStringLiteral("Pfad mit \"..\"");
    return QString();
}

// An entry's name: libzip hands back the stored bytes unchanged under the strict rule only when
// the entry carries the UTF-8 flag (or is plain ASCII); any other name came from a DOS code page,
// on a German Windows 850.
QString entryName(zip_t *z, zip_uint64_t index, const char *raw)
{
    const char *strict = zip_get_name(z, index, ZIP_FL_ENC_STRICT);
    if (strict && std::strcmp(strict, raw) == 0)
        return QString::fromUtf8(raw);
    return os::decode(os::CodePage::Ibm850, QByteArray(raw));
}

// The entry's path below the target folder, cleaned of "." and empty parts ("" for the target
// itself). Only called for names that passed refusal().
QString relativePath(const QString &name)
{
    QStringList parts;
    for (const QString &p :
         QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/')))
        if (!p.isEmpty() && p != QLatin1String("."))
            parts << p;
    return parts.join(QLatin1Char('/'));
}

// The folder itself when it exists, else its nearest existing parent.
QString nearestExisting(const QString &folder)
{
    QFileInfo fi(QDir::cleanPath(QDir(folder).absolutePath()));
    while (!fi.exists() && !fi.isRoot())
        fi = QFileInfo(fi.absolutePath());
    return fi.absoluteFilePath();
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

bool olderThanAnHour(const QString &path)
{
    return lastTouched(path).secsTo(QDateTime::currentDateTime()) > LeftoverAgeSeconds;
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
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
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
        ::flock(m_fd, LOCK_EX | LOCK_NB);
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

// The staging folder of one extraction, marked and locked from the start. It goes when the run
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

// ---------------------------------------------------------------------------------------------
// Moving the staged files into place

// One step of the swap: a staged file over its namesake, which is set aside first, or a staged
// folder that the target lacks, moved in whole. The three places share the path below their
// roots.
struct Move {
    QString rel;
    QString staged;
    QString dest;
    QString aside; // where the old file waits; empty when there is none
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
            moves.append({rel, child.absoluteFilePath(), dest, occupied ? aside : QString()});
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
        files.append(QJsonObject{{QStringLiteral("pfad"), m.rel},
                                 {QStringLiteral("alt"), !m.aside.isEmpty()}});
    return QJsonDocument(
               QJsonObject{{QStringLiteral("ziel"), relTarget}, {QStringLiteral("dateien"), files}})
        .toJson(QJsonDocument::Compact);
}

// A path of the write-down as it must be: relative, cleaned, nothing leaving its folder.
bool plainRelative(const QString &rel)
{
    Entry probe;
    probe.name = rel;
    return refusal(probe).isEmpty() && relativePath(rel) == rel;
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

// The moves a staging folder's write-down names, with their places as this PC sees them; false
// when the write-down cannot be read or names a place that would leave its folder.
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
        const bool replaces = v.toObject().value(QStringLiteral("alt")).toBool();
        moves->append({rel, stage + QLatin1Char('/') + rel, *target + QLatin1Char('/') + rel,
                       replaces ? aside + QLatin1Char('/') + rel : QString()});
    }
    return true;
}

// Every new file in place: none is left in the staging folder and each place is taken.
bool allMovedIn(const QVector<Move> &moves)
{
    return std::all_of(moves.cbegin(), moves.cend(),
                       [](const Move &m) { return !existsHere(m.staged) && existsHere(m.dest); });
}

// Puts every old file back, going by what lies where rather than by what this run remembers: a
// move whose staged file is gone has its new file in place, which goes back to the staging
// folder; an old file waiting aside returns to its place (over a new file that could not go
// back, if need be). Each step is a rename that can be repeated, so that a run cut short here is
// finished by the next. The places whose old file is still missing, or that keep a new file
// where there was none.
QStringList putBack(const QVector<Move> &moves)
{
    QStringList stuck;
    const int total = int(moves.size());
    for (int i = total - 1; i >= 0; --i) {
        const Move &m = moves.at(i);
        const bool newOut =
            existsHere(m.staged) || !existsHere(m.dest) || renameBack(m.dest, m.staged);
        const bool oldBack =
            m.aside.isEmpty() ? newOut : !existsHere(m.aside) || renameBack(m.aside, m.dest);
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
        for (const QString &path : {m.dest, m.staged, m.aside}) {
            if (path.isEmpty())
                continue;
            const QString folder = QFileInfo(path).absolutePath();
            if (!folders.contains(folder))
                folders << folder;
        }
    return folders;
}

// Moves the staged tree into place, all or nothing across files: every old file the archive
// replaces is set aside first, then the new ones move in; when any step fails, what moved in goes
// back and every old file returns to its place, so that no mix of old and new files is left
// (the age factors of the archive beside the old participants would give wrong points). Files the
// archive does not hold are not touched. Before the first rename the moves are written down in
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
    if (!os::writeFileSafely(staging.record(),
                             recordBytes(relTarget == u"." ? QString() : relTarget, moves),
                             &reason))
        throw Error(Error::Io, os::withReason(QStringLiteral("Im Ordner \"%1\" kann nicht "
                                                             "geschrieben werden.")
                                                  .arg(shown(anchor)),
                                              reason)
                                   + QStringLiteral(" Es wurde nichts verändert."));
    // The staging folder's own name reaches the disk with the write-down in it.
    os::syncPaths({anchor});
    step(SwapStep::Recorded, 0, int(moves.size()));
    const auto fail = [](const QString &dest, const QString &why) {
        return Error(
            Error::Io,
            os::withReason(
                QStringLiteral("Die Datei \"%1\" kann nicht ersetzt werden.").arg(shown(dest)),
                why));
    };
    try {
        const int asides = int(std::count_if(moves.cbegin(), moves.cend(),
                                             [](const Move &m) { return !m.aside.isEmpty(); }));
        int setAside = 0;
        for (const Move &m : moves) {
            if (m.aside.isEmpty())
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

// Finishes or undoes the interrupted extraction that the staging folder's write-down names, its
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

// What a killed extraction left in the folder: its staging folders, the set-aside old files in
// them included. Only marked ones of ours with no unfinished moves written down, and only when
// nobody works in them and nothing in them moved for an hour: another PC may be restoring into
// the same shared data folder right now.
void removeStaleStaging(const QString &folder)
{
    for (const QString &path : stagingCandidates(folder)) {
        if (!isOurStaging(path) || existsHere(path + QLatin1Char('/') + RecordName))
            continue;
        OwnerLock lock;
        if (lock.take(path) != OwnerLock::Held && olderThanAnHour(path))
            removeStagingFolder(path);
    }
}

// The work file libzip writes beside an archive ("<archive>.XXXXXX") and renames only when it is
// complete: after a killed backup it stays. Only such names, and only after an hour.
void removeStaleArchiveWork(const QString &zipFile)
{
    const QFileInfo zi(zipFile);
    const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(zi.fileName())
                                  + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QDir dir(zi.absolutePath());
    for (const QFileInfo &fi :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!fi.isSymLink() && name.match(fi.fileName()).hasMatch()
            && olderThanAnHour(fi.absoluteFilePath()))
            QFile::remove(fi.absoluteFilePath());
    }
}

struct CreateState {
    const QVector<NewEntry> *entries;
    const Callbacks *callbacks;
    int doneCount = 0;
};

void createProgress(zip_t *, double fraction, void *ud)
{
    auto *s = static_cast<CreateState *>(ud);
    const int n = int(s->entries->size());
    if (n == 0)
        return;
    // libzip gives every entry an equal share of the whole while it writes.
    const double scaled = fraction * n;
    const int current = std::min(n, int(scaled));
    if (s->callbacks->done)
        for (; s->doneCount < current; ++s->doneCount)
            s->callbacks->done(s->entries->at(s->doneCount).name);
    if (s->callbacks->progress) {
        const int file = current >= n ? 100 : int((scaled - current) * 100);
        s->callbacks->progress(file, int(fraction * 100));
    }
}

int createCancel(zip_t *, void *ud)
{
    auto *s = static_cast<CreateState *>(ud);
    return s->callbacks->cancel && s->callbacks->cancel() ? 1 : 0;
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
        if (owner == OwnerLock::Held || (owner == OwnerLock::Unknown && !olderThanAnHour(staging)))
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

ZipReader::ZipReader(const QString &zipFile) : m_name(zipFile)
{
    int code = 0;
    // Consistency checks at once: a truncated or patched archive is refused here, before any
    // entry is looked at.
    const int flags = ZIP_RDONLY | ZIP_CHECKCONS;
    if (zipFile.startsWith(QLatin1Char(':'))) {
        QFile f(zipFile);
        if (!f.open(QIODevice::ReadOnly))
            throwOpenError(ZIP_ER_OPEN, zipFile);
        m_data = f.readAll();
        if (m_data.size() < SmallestArchive)
            throwOpenError(ZIP_ER_NOZIP, zipFile);
        zip_error_t err;
        zip_error_init(&err);
        zip_source_t *src =
            zip_source_buffer_create(m_data.constData(), zip_uint64_t(m_data.size()), 0, &err);
        if (src)
            m_zip = zip_open_from_source(src, flags, &err);
        code = zip_error_code_zip(&err);
        zip_error_fini(&err);
        if (src && !m_zip)
            zip_source_free(src);
    } else {
        const QFileInfo info(zipFile);
        if (!info.isFile())
            throwOpenError(ZIP_ER_NOENT, zipFile);
        // libzip takes an empty file for a new archive; the smallest true one has 22 bytes
        if (info.size() < SmallestArchive)
            throwOpenError(ZIP_ER_NOZIP, zipFile);
        m_zip = zip_open(QFile::encodeName(zipFile).constData(), flags, &code);
    }
    if (!m_zip)
        throwOpenError(code, zipFile);

    const zip_int64_t n = zip_get_num_entries(m_zip, 0);
    m_entries.reserve(int(std::max<zip_int64_t>(0, n)));
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(m_zip, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0
            || !(st.valid & ZIP_STAT_NAME)) {
            zip_discard(m_zip);
            m_zip = nullptr;
            throwOpenError(ZIP_ER_INCONS, zipFile);
        }
        Entry e;
        e.name = entryName(m_zip, zip_uint64_t(i), st.name);
        // A ZIP64 size may exceed what a signed number holds; taken as it is it would count as
        // negative and make a whole archive look small.
        const auto declared = [](zip_uint64_t v) {
            return v > zip_uint64_t(std::numeric_limits<qint64>::max())
                       ? std::numeric_limits<qint64>::max()
                       : qint64(v);
        };
        e.size = (st.valid & ZIP_STAT_SIZE) ? declared(st.size) : 0;
        e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? declared(st.comp_size) : 0;
        e.crc = (st.valid & ZIP_STAT_CRC) ? st.crc : 0;
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(m_zip, zip_uint64_t(i), 0, &opsys, &attributes);
        const zip_uint32_t mode = attributes >> 16;
        const bool unixMode = opsys == ZIP_OPSYS_UNIX;
        e.isSymlink = unixMode && (mode & S_IFMT) == S_IFLNK;
        e.isDir = e.name.endsWith(QLatin1Char('/')) || e.name.endsWith(QLatin1Char('\\'))
                  || (unixMode && (mode & S_IFMT) == S_IFDIR);
        m_entries.append(e);
    }
}

ZipReader::~ZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

qint64 ZipReader::unpackedSize() const
{
    constexpr qint64 Most = std::numeric_limits<qint64>::max();
    qint64 whole = 0;
    for (const Entry &e : m_entries)
        if (!e.isDir)
            whole = e.size > Most - whole ? Most : whole + e.size;
    return whole;
}

QString sizeText(qint64 bytes)
{
    constexpr double MB = 1024.0 * 1024;
    const QLocale german(QLocale::German, QLocale::Germany);
    if (bytes < 1024 * 1024 * 1024)
        return german.toString(double(bytes) / MB, 'f', 1) + QStringLiteral(" MB");
    return german.toString(double(bytes) / (1024 * MB), 'f', 1) + QStringLiteral(" GB");
}

QString ZipReader::comment() const
{
    int len = 0;
    const char *c = zip_get_archive_comment(m_zip, &len, 0);
    return c ? QString::fromUtf8(c, len) : QString();
}

QString ZipReader::refusedEntry() const
{
    for (const Entry &e : m_entries)
        if (!refusal(e).isEmpty())
            return e.name;
    return QString();
}

bool ZipReader::readEntry(int index, const std::function<bool(const char *, qint64)> &sink,
                          const std::function<void(qint64)> &step) const
{
    const Entry &e = m_entries.at(index);
    zip_file_t *zf = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!zf) {
        const int code = zip_error_code_zip(zip_get_error(m_zip));
        if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_ENCRNOTSUPP || code == ZIP_ER_COMPNOTSUPP)
            throw Error(
                Error::Damaged,
                QStringLiteral("Der Eintrag \"%1\" im ZIP-Archiv \"%2\" ist verschlüsselt oder "
                               "mit einem unbekannten Verfahren gepackt.")
                    .arg(e.name, shown(m_name)));
        throw Error(Error::Damaged,
                    QStringLiteral("Der Eintrag \"%1\" im ZIP-Archiv \"%2\" ist beschädigt.")
                        .arg(e.name, shown(m_name)));
    }
    struct Closer {
        zip_file_t *f;
        ~Closer() { zip_fclose(f); }
    } closer{zf};
    QByteArray buf(ChunkSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()));
        if (got < 0) {
            if (zip_error_code_zip(zip_file_get_error(zf)) == ZIP_ER_CRC)
                throw Error(Error::Damaged,
                            QStringLiteral("Der Eintrag \"%1\" im ZIP-Archiv \"%2\" ist beschädigt "
                                           "(Prüfsummenfehler).")
                                .arg(e.name, shown(m_name)));
            throw Error(Error::Damaged,
                        QStringLiteral("Der Eintrag \"%1\" im ZIP-Archiv \"%2\" ist beschädigt.")
                            .arg(e.name, shown(m_name)));
        }
        if (got == 0)
            break;
        total += got;
        // More data than the directory announced: the sizes were forged, and not one byte beyond
        // what was announced is handed on (an entry of a few KB may unpack to gigabytes).
        if (total > e.size)
            throw Error(Error::Damaged,
                        QStringLiteral("Der Eintrag \"%1\" im ZIP-Archiv \"%2\" ist beschädigt: "
                                       "Entpackt ist er größer als die %3, die das Archiv für ihn "
                                       "angibt.")
                            .arg(e.name, shown(m_name), sizeText(e.size)));
        if (sink && !sink(buf.constData(), got))
            return false;
        step(got);
    }
    if (total != e.size)
        throw Error(Error::Damaged,
                    QStringLiteral("Der Eintrag \"%1\" im ZIP-Archiv \"%2\" ist beschädigt.")
                        .arg(e.name, shown(m_name)));
    return true;
}

void ZipReader::testAll(const Callbacks &cb) const
{
    const qint64 whole = unpackedSize();
    qint64 overall = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        checkCancel(cb);
        const Entry &e = m_entries.at(i);
        if (!e.isDir && !e.isSymlink) {
            qint64 inFile = 0;
            readEntry(i, {}, [&](qint64 got) {
                inFile += got;
                overall += got;
                if (cb.progress)
                    cb.progress(percent(inFile, e.size), percent(overall, whole));
                checkCancel(cb);
            });
        }
        if (cb.done)
            cb.done(e.name);
    }
}

int ZipReader::unpackInto(const QString &stage, const QString &target, const Callbacks &cb) const
{
    const qint64 whole = unpackedSize();
    int files = 0;
    qint64 overall = 0;
    QStringList stagedFiles;
    for (int i = 0; i < m_entries.size(); ++i) {
        checkCancel(cb);
        const Entry &e = m_entries.at(i);
        const QString rel = relativePath(e.name);
        if (rel.isEmpty())
            continue;
        const QString path = stage + QLatin1Char('/') + rel;
        const QString finalPath = target + QLatin1Char('/') + rel;
        if (e.isDir) {
            if (!os::makeFolder(path))
                throw Error(Error::Io,
                            QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                                .arg(shown(finalPath)));
            continue;
        }
        if (!os::makeFolder(QFileInfo(path).absolutePath()))
            throw Error(Error::Io, os::writeErrorMessage(shown(finalPath), QString()));
        // Each entry streams from the archive into its staged file, a chunk at a time: memory
        // stays flat however large the entry. Its size was checked against the free space above
        // and the read stops where the announced size ends.
        qint64 inFile = 0;
        QString reason;
        const bool written = os::writeFileSafely(
            path,
            [&](QIODevice &out) -> qint64 {
                int writeErrno = 0;
                const bool complete = readEntry(
                    i,
                    [&](const char *data, qint64 len) {
                        errno = 0;
                        if (out.write(data, len) == len)
                            return true;
                        writeErrno = errno;
                        return false;
                    },
                    [&](qint64 got) {
                        inFile += got;
                        overall += got;
                        if (cb.progress)
                            cb.progress(percent(inFile, e.size), percent(overall, whole));
                        checkCancel(cb);
                    });
                errno = writeErrno;
                return complete ? e.size : -1;
            },
            &reason, os::SyncMode::ByCaller);
        if (!written)
            throw Error(Error::Io, os::writeErrorMessage(shown(finalPath), reason));
        stagedFiles << path;
        ++files;
        if (cb.done)
            cb.done(e.name);
    }
    // Every staged file reaches the disk, all at once, before anything is checked or moved: a
    // full disk shows here at the latest.
    QString failed;
    QString reason;
    if (!os::syncPaths(stagedFiles, &failed, &reason))
        throw Error(Error::Io,
                    os::writeErrorMessage(shown(target + failed.mid(stage.size())), reason));
    return files;
}

int ZipReader::extractAll(const QString &targetFolder, const Callbacks &cb) const
{
    // Every name is judged before anything is written: one bad entry refuses the archive.
    for (const Entry &e : m_entries) {
        const QString why = refusal(e);
        if (!why.isEmpty())
            throw Error(
                Error::Refused,
                QStringLiteral("Das ZIP-Archiv \"%1\" enthält den unzulässigen Eintrag \"%2\" "
                               "(%3) und wird nicht entpackt.")
                    .arg(shown(m_name), e.name, why));
    }
    const qint64 whole = unpackedSize();
    const QString target = QDir::cleanPath(QDir(targetFolder).absolutePath());
    // The staging folder sits on the target's disk, so that the files move by renaming.
    const QString anchor = nearestExisting(target);
    // An earlier extraction here that was cut short while it moved its files is finished or
    // undone first; one that cannot be would be mixed up with this one's moves.
    QString unfinished;
    for (const InterruptedSwap &s : finishInterruptedSwaps(anchor)) {
        if (cb.recovered)
            cb.recovered(s);
        if (s.outcome == InterruptedSwap::NotPutBack || s.outcome == InterruptedSwap::Unusable)
            unfinished = s.stagingFolder;
    }
    if (!unfinished.isEmpty())
        throw Error(Error::Io,
                    QStringLiteral("Im Ordner \"%1\" liegen noch Dateien, die ein "
                                   "abgebrochenes Entpacken beiseitegelegt hat und die nicht an "
                                   "ihren Platz zurückgelegt werden konnten. Das ZIP-Archiv \"%2\" "
                                   "wird erst entpackt, wenn das gelungen ist. Es wurde nichts "
                                   "verändert.")
                        .arg(shown(unfinished), shown(m_name)));
    removeStaleStaging(anchor);
    const QStorageInfo disk(anchor);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < whole)
        throw Error(
            Error::Io,
            QStringLiteral("Im Ordner \"%1\" ist nicht genug Speicherplatz frei, um das ZIP-Archiv "
                           "\"%2\" zu entpacken: Seine Dateien brauchen %3, frei sind %4. Es "
                           "wurde nichts verändert.")
                .arg(shown(anchor), shown(m_name), sizeText(whole),
                     sizeText(disk.bytesAvailable())));
    StagingFolder staging(anchor);
    // The new files go to "neu", the old ones they replace wait in "alt" until all are in place.
    // In our own folders every folder made here is the user's alone from the start: a folder the
    // target lacks moves in whole, with the folders below it.
    const QString stage = staging.path() + QStringLiteral("/neu");
    const QString aside = staging.path() + QStringLiteral("/alt");
    if (!staging.isValid() || !os::makeFolder(stage))
        throw Error(
            Error::Io,
            QStringLiteral("Im Ordner \"%1\" kann nicht geschrieben werden.").arg(shown(anchor)));

    int files = 0;
    try {
        files = unpackInto(stage, target, cb);
    } catch (const Error &e) {
        // Nothing has moved yet: the target is as it was, and the refusal says so.
        if (e.kind() == Error::Cancelled)
            throw;
        throw Error(e.kind(), e.message() + QStringLiteral(" Es wurde nichts verändert."));
    }
    checkCancel(cb);
    if (cb.staged)
        cb.staged(stage);
    checkCancel(cb);

    checkMerge(stage, target);
    if (!os::makeFolder(target))
        throw Error(
            Error::Io,
            QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(shown(target)));
    QStringList changedFolders;
    swapIn(staging, anchor, stage, target, aside, &changedFolders);
    // The new names reach the disk, each changed folder once; only then does the write-down go.
    // The old files go with the staging folder, away from the user's wait.
    os::syncPaths(changedFolders);
    QFile::remove(staging.record());
    staging.removeInBackground();
    return files;
}

// ---------------------------------------------------------------------------------------------

void createZip(const QString &zipFile, const QVector<NewEntry> &entries, const QString &comment,
               const Callbacks &cb)
{
    // libzip writes no archive without entries
    if (entries.isEmpty())
        throw Error(
            Error::Io,
            QStringLiteral("Für das ZIP-Archiv \"%1\" gibt es keine Dateien.").arg(shown(zipFile)));
    removeStaleArchiveWork(zipFile);
    const QByteArray commentBytes = comment.toUtf8();
    if (commentBytes.size() > 0xFFFF)
        throw Error(Error::Io, QStringLiteral("Der Kommentar des ZIP-Archivs ist zu lang."));
    // libzip writes the archive into a work file beside it with the default permissions: in our
    // own folders that folder keeps it from other users while the pupils' data goes in.
    os::narrowPrivate(QFileInfo(zipFile).absolutePath());
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(zipFile).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    const auto cannotWrite = [&] {
        return Error(Error::Io,
                     QStringLiteral("Das ZIP-Archiv \"%1\" kann nicht geschrieben werden.")
                         .arg(shown(zipFile)));
    };
    if (!z)
        throw cannotWrite();
    // Until zip_close succeeds, libzip writes to a file of its own: discarding leaves no trace.
    struct Discard {
        zip_t *z;
        ~Discard()
        {
            if (z)
                zip_discard(z);
        }
    } guard{z};
    for (const NewEntry &e : entries) {
        Entry probe;
        probe.name = e.name;
        if (!refusal(probe).isEmpty())
            throw Error(
                Error::Refused,
                QStringLiteral("\"%1\" ist kein zulässiger Name im ZIP-Archiv.").arg(e.name));
        if (!QFileInfo(e.sourceFile).isFile())
            throw Error(Error::Io, QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.")
                                       .arg(shown(e.sourceFile)));
        zip_source_t *src = zip_source_file(z, QFile::encodeName(e.sourceFile).constData(), 0, -1);
        if (!src)
            throw Error(Error::Io, QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden.")
                                       .arg(shown(e.sourceFile)));
        const zip_int64_t idx =
            zip_file_add(z, relativePath(e.name).toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (idx < 0) {
            zip_source_free(src);
            if (zip_error_code_zip(zip_get_error(z)) == ZIP_ER_EXISTS)
                throw Error(Error::Refused,
                            QStringLiteral("\"%1\" kommt im ZIP-Archiv doppelt vor.").arg(e.name));
            throw cannotWrite();
        }
        // libzip takes its strongest level unless told; the normal one packs almost as small in a
        // fraction of the time.
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_DEFLATE, 6);
    }
    if (zip_set_archive_comment(z, commentBytes.constData(), zip_uint16_t(commentBytes.size()))
        != 0)
        throw cannotWrite();
    CreateState state{&entries, &cb};
    zip_register_progress_callback_with_state(z, 0.005, createProgress, nullptr, &state);
    zip_register_cancel_callback_with_state(z, createCancel, nullptr, &state);
    checkCancel(cb);
    if (zip_close(z) != 0) {
        const int err = zip_error_code_zip(zip_get_error(z));
        if (err == ZIP_ER_CANCELLED)
            throwCancelled();
        if (err == ZIP_ER_OPEN || err == ZIP_ER_READ)
            throw Error(Error::Io,
                        QStringLiteral(
                            "Eine der Dateien für das ZIP-Archiv \"%1\" kann nicht gelesen werden.")
                            .arg(shown(zipFile)));
        throw cannotWrite();
    }
    guard.z = nullptr;
    // A backup in the program's own folders holds pupils' data: the user's alone.
    os::narrowPrivate(zipFile);
    // libzip does not sync: a full disk may only show once the data has to reach it.
    {
        QFile written(zipFile);
        if (!written.open(QIODevice::ReadOnly) || ::fsync(written.handle()) != 0) {
            written.close();
            QFile::remove(zipFile);
            throw cannotWrite();
        }
    }
    if (cb.done)
        for (; state.doneCount < entries.size(); ++state.doneCount)
            cb.done(entries.at(state.doneCount).name);
    if (cb.progress)
        cb.progress(100, 100);
    // Read back what was written: a short file on a full disk shows here and not later.
    try {
        const ZipReader check(zipFile);
        if (check.entries().size() != entries.size() || check.comment() != comment)
            throw cannotWrite();
    } catch (const Error &) {
        QFile::remove(zipFile);
        throw cannotWrite();
    }
}

} // namespace archive
