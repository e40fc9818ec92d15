#pragma once
// The first look at a file a user hands an import: only a regular file is read (a link is
// followed, and what it leads to must be one), and only up to the size the import allows. A link
// to /dev/zero would be read until the memory is gone, a FIFO would wait for a writer forever,
// and neither may come near an import.

#include <QByteArray>
#include <QString>

namespace os {

// Throws platform::Error with a German message naming the file when path, after following
// links, is missing or cannot be opened, is no regular file (a folder, a device, a FIFO), or is
// larger than maxBytes. For imports whose own reader opens the file by name (SQLite).
void checkImportFile(const QString &path, qint64 maxBytes);

// The whole content of the regular file at path, at most maxBytes; refused as by
// checkImportFile, and a file that grows past maxBytes while it is read is refused as well.
// Nothing in the open waits: the kind of file is checked on the open handle before a byte is read.
QByteArray readImportFile(const QString &path, qint64 maxBytes);

} // namespace os
