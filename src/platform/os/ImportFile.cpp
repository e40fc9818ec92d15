/*
 * Checks and reads files handed to an import. checkImportFile looks at the file by name after
 * following links; readImportFile does that look, opens the file, repeats the check on the open
 * descriptor and reads in pieces counted against the limit. Each refusal throws platform::Error
 * with a German message showing only the file's name.
 */
#include "platform/os/ImportFile.h"

#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

namespace {

QString shown(const QString &path)
{
    return QStringLiteral("\"") + QFileInfo(path).fileName() + QStringLiteral("\"");
}

[[noreturn]] void cannotOpen(const QString &path)
{
    throw platform::Error(
        QStringLiteral("Die Datei %1 kann nicht geöffnet werden.").arg(shown(path)));
}

[[noreturn]] void cannotRead(const QString &path)
{
    throw platform::Error(
        QStringLiteral("Die Datei %1 kann nicht gelesen werden.").arg(shown(path)));
}

[[noreturn]] void noRegularFile(const QString &path)
{
    throw platform::Error(
        QStringLiteral("Die Datei %1 ist keine gewöhnliche Datei (sondern ein Ordner, ein "
                       "Gerät oder eine Pipe) und wird nicht eingelesen.")
            .arg(shown(path)));
}

[[noreturn]] void tooLarge(const QString &path, qint64 maxBytes)
{
    constexpr qint64 MB = 1024 * 1024;
    // The limit is shown in MB only when it is a whole number of them: 64 * 1024 * 1024 reads "64
    // MB", 1000000 reads "1000000 Bytes".
    const QString limit = maxBytes % MB == 0 ? QStringLiteral("%1 MB").arg(maxBytes / MB)
                                             : QStringLiteral("%1 Bytes").arg(maxBytes);
    throw platform::Error(
        QStringLiteral("Die Datei %1 ist zu groß: eingelesen werden nur Dateien bis %2.")
            .arg(shown(path), limit));
}

void checkKind(const QString &path, const struct stat &st, qint64 maxBytes)
{
    if (!S_ISREG(st.st_mode))
        noRegularFile(path);
    if (qint64(st.st_size) > maxBytes)
        tooLarge(path, maxBytes);
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = -1;
    // Needed because the error helpers throw; fd stays -1 when open fails, and then nothing is
    // closed.
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

void checkImportFile(const QString &path, qint64 maxBytes)
{
    struct stat st {};
    // stat follows links: what counts is the file a link leads to.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        cannotOpen(path);
    checkKind(path, st, maxBytes);
}

QByteArray readImportFile(const QString &path, qint64 maxBytes)
{
    // A look by name first, so that not even an open reaches a device; then the open handle is
    // checked again, since the name may have changed in between.
    checkImportFile(path, maxBytes);
    Descriptor d;
    // O_NONBLOCK makes opening a FIFO for reading return at once instead of waiting for a writer;
    // O_CLOEXEC keeps the descriptor from programs started later.
    d.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (d.fd < 0)
        cannotOpen(path);
    struct stat st {};
    if (::fstat(d.fd, &st) != 0)
        cannotRead(path);
    checkKind(path, st, maxBytes);
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(d.fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            cannotRead(path);
        }
        if (n == 0)
            break;
        // Counted on the bytes actually read, not the size fstat gave, so a file that grows past
        // maxBytes after the check is still refused.
        if (bytes.size() + n > maxBytes)
            tooLarge(path, maxBytes);
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace os
