#pragma once
// ZIP archives over libzip: list, read the comment, test every entry, extract safely, create.
//
// An archive is hostile until checked. Extraction refuses the whole archive before writing
// anything when one entry would leave the target folder (absolute path, drive letter, "..") or
// is a symbolic link, or when its entries declare more than the target's disk has free; it
// unpacks into the staging folder of a FolderSwap (each entry streamed, never held in memory,
// never beyond the size it declares) and moves the files into place only when every entry was
// read with a correct checksum, all or nothing (platform/archive/FolderSwap.h). A failure or a
// cancel leaves the target folder as it was. libzip's work file that a killed backup leaves
// beside its archive goes when an hour old; anything else, whatever its name, is never touched.

#include "platform/archive/ArchiveError.h"
#include "platform/archive/FolderSwap.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QIODevice;

struct zip;

namespace archive {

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
    // Unpacks every entry into the staging folder stage, laid out as target (named in messages);
    // returns the files written, on their way to the disk but not synced yet.
    QStringList unpackInto(const QString &stage, const QString &target, const Callbacks &cb) const;
    // Reads the entry a chunk at a time into sink (may be empty), which is given the buffer with
    // the chunk's length and may keep the buffer, leaving another one (or none) in its place;
    // false when sink refused a chunk, which ends the read.
    bool readEntry(int index, const std::function<bool(QByteArray &, qint64)> &sink,
                   const std::function<void(qint64)> &step) const;
    // Writes the entry's content to out, checked as readEntry checks it; false when a write
    // failed (errno says why where it can).
    bool unpackEntry(int index, QIODevice &out, const std::function<void(qint64)> &step) const;
    // Whether unpackEntry unpacks the entry with zlib itself: a large deflated entry that is not
    // encrypted and declares its checksum.
    bool inflatesHere(int index) const;
    // Adds the chunk's got bytes to total, refusing them beyond the declared size, and hands them
    // to sink; false when sink refused them.
    bool passOn(int index, QByteArray &chunk, qint64 got, qint64 &total,
                const std::function<bool(QByteArray &, qint64)> &sink,
                const std::function<void(qint64)> &step) const;
    // The entry is damaged; how, when given, follows the sentence's subject (": ...", " (...).").
    Error damaged(int index, const QString &how = QString()) const;

    QString m_name;    // for messages
    QByteArray m_data; // keeps a resource's bytes alive while libzip reads them
    zip *m_zip = nullptr;
    QVector<Entry> m_entries;
};

// A size for messages, in German: MB below a gigabyte, else GB, with one decimal ("3,0 GB").
QString sizeText(qint64 bytes);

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
