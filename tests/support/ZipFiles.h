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

// Every path below the folder, hidden ones included, with the content of each file: equal
// snapshots mean nothing was written, moved or left behind.
QStringList snapshot(const QString &folder);

} // namespace testsupport
