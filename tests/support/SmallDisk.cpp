/*
 * Mounts a tmpfs limited to the given byte count at a folder, a fresh temporary one when none is
 * given, so tests can run out of disk space. m_whyNot records why mounting was skipped or failed.
 * The destructor detaches the mount lazily.
 */
#include "support/SmallDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

namespace testsupport {

SmallDisk::SmallDisk(qint64 bytes, const QString &at) : m_path(at.isEmpty() ? m_dir.path() : at)
{
    if (at.isEmpty() && !m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder");
        return;
    }
    // Mounting needs root, so other users get only the reason.
    if (::geteuid() != 0) {
        m_whyNot = QStringLiteral("mounting a small tmpfs needs root");
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (::mount("tmpfs", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_whyNot = QStringLiteral("cannot mount a tmpfs here: ")
                   + QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}

void SmallDisk::fill(const QString &fileName)
{
    QFile f(path() + QLatin1Char('/') + fileName);
    // Unbuffered, so every write reaches the file system at once and a short write shows the disk
    // is full.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray block(4096, 'x');
    // Whole 4096-byte blocks until one falls short, then single bytes to use up the remaining
    // space.
    while (f.write(block) == block.size()) {
    }
    while (f.write("x", 1) == 1) {
    }
}

} // namespace testsupport
