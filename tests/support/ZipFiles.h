#pragma once
// Archives written straight with libzip, which stores any name it is given: the forged ones of
// hostile archives, and the code-page names of backups made on Windows.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace testsupport {

struct ZipItem {
    QByteArray name; // stored as given
    QByteArray content;
    bool symlink = false;
    bool utf8Flag = false; // stored with the UTF-8 flag (else the bytes go in unflagged)
};

// Writes the archive (entries stored uncompressed, so that a test can find and spoil their
// bytes) with the comment; returns path.
QString writeZip(const QString &path, const QVector<ZipItem> &items,
                 const QByteArray &comment = QByteArray());

// An entry of zeros that really unpacks to `unpacked` bytes while its headers declare `declared`
// (the same for an honest entry; fewer for one that lies about its size, more for one that
// promises what it does not hold). Its data is one deflate block written by hand in which each
// run of 258 zeros takes two bits: 3 GB pack into some 3 MB, made in milliseconds without
// writing gigabytes. The checksum is that of the first min(declared, unpacked) zeros, so that
// only the size tells a lying entry. Sizes from 4 GB on go into the ZIP64 extra field.
struct ZeroEntry {
    QByteArray name;
    quint64 declared = 0;
    quint64 unpacked = 0;
};
// Writes the archive of those entries (in that order, no folder entries) with the comment;
// returns path.
QString writeZerosZip(const QString &path, const QVector<ZeroEntry> &entries,
                      const QByteArray &comment = QByteArray());

// Every path below the folder, hidden ones included, with the content of each file: equal
// snapshots mean nothing was written, moved or left behind.
QStringList snapshot(const QString &folder);
// The same with a hash of each file's content in place of the content, and paths relative to
// the folder: for folders of large files.
QStringList hashedSnapshot(const QString &folder);

// The staging folders that extractions left in folder (".pisto-entpacken-" in any letter case).
QStringList stagingFolders(const QString &folder);
// Gives folder the marks a real extraction gives its staging folder as it makes it, copied from
// one; returns the names of the files copied.
QStringList markAsStaging(const QString &folder);

// While alive, holds the lock a running extraction holds in its staging folder, as the run on
// another PC that is still at work there would.
class StagingAtWork {
public:
    explicit StagingAtWork(const QString &stagingFolder);
    ~StagingAtWork() { release(); }
    StagingAtWork(const StagingAtWork &) = delete;
    StagingAtWork &operator=(const StagingAtWork &) = delete;
    // Whether a lock is held.
    bool holds() const { return !m_fds.isEmpty(); }
    void release();

private:
    QVector<int> m_fds;
};

} // namespace testsupport
