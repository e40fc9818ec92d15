#pragma once
// ZIP archives over libzip: list, read the comment, test every entry, extract safely, create.
//
// An archive is hostile until checked. Extraction refuses the whole archive before writing
// anything when one entry would leave the target folder (absolute path, drive letter, "..") or
// is a symbolic link; it unpacks into a fresh temporary folder (each entry streamed, never held
// in memory) and moves the files into place only when every entry was read with a correct
// checksum: the old files it replaces are set aside first and all put back when any file cannot
// be moved. A failure or a cancel leaves the target folder as it was.
//
// The staging folder lies beside the target (".pisto-entpacken-" and six letters or digits),
// holds a marker file written as it is made, and a lock on that marker while its run lives. Before
// the first file moves, the run writes down (synced) what it is about to move and where; a run
// that dies in the middle of its moves is thus finished or undone by the next one that looks
// (finishInterruptedSwaps). Leftovers of ours (marked staging folders, libzip's work file beside
// an archive) go when an hour old; anything else, whatever its name, is never touched.

#include "platform/Error.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

struct zip;

namespace archive {

// An archive failure; its code is the kind.
class Error : public platform::Error {
public:
    enum Kind {
        Damaged,   // no ZIP archive, truncated, inconsistent, checksum wrong, unsupported entry
        Refused,   // an entry would leave the target folder or is a symbolic link
        Io,        // a file could not be read, written or moved, or the disk is full
        Cancelled, // the cancel callback asked to stop
    };
    Error(Kind kind, const QString &message) : platform::Error(message, kind) {}
    Kind kind() const { return Kind(code()); }
};

struct Entry {
    // As stored: UTF-8 where the entry carries the UTF-8 flag, else the DOS code page 850 that
    // Windows archivers write; "/" or "\" between folders.
    QString name;
    // Uncompressed, as the archive declares it; a size beyond what qint64 holds counts as its
    // largest value.
    qint64 size = 0;
    qint64 compressedSize = 0;
    quint32 crc = 0;
    bool isDir = false;
    bool isSymlink = false; // a Unix symbolic link (external attributes)
};

struct InterruptedSwap;

// Callbacks of the long operations; each may be left empty.
struct Callbacks {
    // Per cent of the current entry and of the whole job.
    std::function<void(int filePercent, int overallPercent)> progress;
    // Asked between steps; true stops the job with Error::Cancelled.
    std::function<bool()> cancel;
    // An entry was completely stored, tested or extracted (its name in the archive).
    std::function<void(const QString &name)> done;
    // Extraction only: every entry is unpacked into the staging folder (same layout as the
    // target) and nothing has moved yet. Whatever it throws ends the job with the target
    // unchanged: the place to refuse staged content that would not serve.
    std::function<void(const QString &stagingFolder)> staged;
    // Extraction only: before anything is unpacked, an earlier extraction into the same folder
    // was found cut short in the middle of its moves and was finished or undone (see
    // InterruptedSwap); called once for each.
    std::function<void(const InterruptedSwap &swap)> recovered;
};

// An extraction whose process ended while it moved its files into place, as the next run found
// it and what that run did.
struct InterruptedSwap {
    enum Outcome {
        // Not every new file had reached its place: those that had went back to the staging
        // folder, and every old file is at its place again.
        OldPutBack,
        // Every new file was at its place already: the extraction is complete, the old files it
        // had set aside are removed.
        NewKept,
        // Some places could not be put back as they were (stuck): their old files still wait
        // in the staging folder, and the next run tries again.
        NotPutBack,
        // The write-down of the moves cannot be read or names places outside its folders: nothing
        // was touched.
        Unusable,
    };
    Outcome outcome = Unusable;
    QString stagingFolder;
    QString target;    // the folder the files were moving into
    QStringList paths; // every path the extraction moved, relative to target, "/" between parts
    QStringList stuck; // NotPutBack: the places not as they were before, full paths
};

// Finishes or undoes every extraction into the folder (or a folder below it) that was cut short
// while it moved its files, as its write-down in a staging folder of the folder says: when every
// new file is in place it is kept, else every old file goes back. Each step is a rename that the
// next run can repeat, so that a run cut short itself is finished by the next one. A staging
// folder whose run still lives (its lock is held, on this PC or another one sharing the folder)
// is left alone; where the file system keeps no locks, only a write-down untouched for an hour
// counts as abandoned.
QVector<InterruptedSwap> finishInterruptedSwaps(const QString &folder);

// A copy of the file at relPath (below folder, "/" between parts) that an extraction set aside in
// one of its staging folders in folder and has not put back or removed yet, or empty when there
// is none. A staging folder of an older program without a marker counts as well.
QString setAsideCopy(const QString &folder, const QString &relPath);

// Test seam: the steps of moving an extraction into place and of putting an interrupted one
// back, told as each is done, so that a test can end the process at any of them. done counts
// the files of the step so far, of total.
enum class SwapStep {
    Recorded,   // the moves are written down; nothing has moved
    SetAside,   // one more old file is set aside
    MovedIn,    // one more new file is in place
    AllMovedIn, // every new file is in place; the write-down and the old files are still there
    PutBack,    // putting an interrupted extraction back: one more file done
};
void setSwapStepHook(std::function<void(SwapStep step, int done, int total)> hook);

// An archive opened for reading. A path starting with ":" is read from the program's
// resources. Throws Error::Damaged for a file that is no consistent ZIP archive (a truncated
// one included), Error::Io for a file that cannot be read.
class ZipReader {
public:
    explicit ZipReader(const QString &zipFile);
    ~ZipReader();
    ZipReader(const ZipReader &) = delete;
    ZipReader &operator=(const ZipReader &) = delete;

    const QVector<Entry> &entries() const { return m_entries; }
    // The file as it was given, for messages.
    QString fileName() const { return m_name; }
    // What the files of all entries together declare to take unpacked (the largest qint64 when
    // they add up to more).
    qint64 unpackedSize() const;
    QString comment() const;
    // The first entry that extractAll would refuse (absolute path, drive letter, "..", a
    // symbolic link), or empty when every entry may be extracted.
    QString refusedEntry() const;

    // Reads every entry and checks its checksum (like `zip -T`); throws Error::Damaged naming
    // the first bad entry.
    void testAll(const Callbacks &callbacks = {}) const;

    // Extracts every entry with its folders below targetFolder (created when missing); files
    // of the same name are replaced, other files stay. All or nothing across files: returns the
    // number of files extracted, or throws with the target folder unchanged. Before anything is
    // written the declared sizes are checked against the free space, and no entry is written
    // beyond the size it declares (one holding more is refused as damaged). The old files it
    // replaced are removed in the background once every new one is in place (waitForRemovals).
    // An earlier extraction into the same place that was cut short is finished or undone first
    // (told through callbacks.recovered); while one of them cannot be, nothing is extracted.
    int extractAll(const QString &targetFolder, const Callbacks &callbacks = {}) const;

private:
    // Unpacks every entry into the staging folder stage, laid out as target (named in messages),
    // each file synced; returns the number of files.
    int unpackInto(const QString &stage, const QString &target, const Callbacks &cb) const;
    // Reads the entry a chunk at a time into sink (may be empty); false when sink refused a
    // chunk, which ends the read.
    bool readEntry(int index, const std::function<bool(const char *, qint64)> &sink,
                   const std::function<void(qint64)> &step) const;

    QString m_name;    // for messages
    QByteArray m_data; // keeps a resource's bytes alive while libzip reads them
    zip *m_zip = nullptr;
    QVector<Entry> m_entries;
};

// A size for messages, in German: MB below a gigabyte, else GB, with one decimal ("3,0 GB").
QString sizeText(qint64 bytes);

// A finished extraction removes the old files it replaced in the background; this waits until
// every such removal is done (the end of the program waits by itself).
void waitForRemovals();

struct NewEntry {
    QString sourceFile; // file on disk
    QString name;       // name in the archive, "/" between folders, relative
};

// Writes a new archive (deflate) with the given files and comment, replacing zipFile only when
// complete; a failure or a cancel leaves no archive of that name behind (an older one stays).
// Names are stored with "/" and, where they are not plain ASCII, as UTF-8 with the UTF-8 flag.
void createZip(const QString &zipFile, const QVector<NewEntry> &entries, const QString &comment,
               const Callbacks &callbacks = {});

} // namespace archive
