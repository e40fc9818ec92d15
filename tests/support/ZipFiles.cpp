#include "support/ZipFiles.h"

#include "platform/archive/Zip.h"

#include <zip.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

QString writeZip(const QString &path, const QVector<ZipItem> &items, const QByteArray &comment)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        qFatal("cannot create %s", qPrintable(path));
    for (const ZipItem &it : items) {
        zip_source_t *src =
            zip_source_buffer(z, it.content.constData(), zip_uint64_t(it.content.size()), 0);
        const zip_int64_t idx = zip_file_add(z, it.name.constData(), src,
                                             it.utf8Flag ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW);
        if (idx < 0)
            qFatal("cannot add %s", it.name.constData());
        zip_set_file_compression(z, zip_uint64_t(idx), ZIP_CM_STORE, 0);
        if (it.symlink)
            zip_file_set_external_attributes(z, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    if (!comment.isEmpty())
        zip_set_archive_comment(z, comment.constData(), zip_uint16_t(comment.size()));
    if (zip_close(z) != 0)
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QStringList snapshot(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        out << p + QLatin1Char('=') + QString::fromLatin1(bytes.toHex());
    }
    out.sort();
    return out;
}

QStringList hashedSnapshot(const QString &folder)
{
    QStringList out;
    const QDir root(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QCryptographicHash hash(QCryptographicHash::Sha256);
        QFile f(p);
        if (!it.fileInfo().isDir() && f.open(QIODevice::ReadOnly))
            hash.addData(&f);
        out << root.relativeFilePath(p) + QLatin1Char('=')
                   + QString::fromLatin1(hash.result().toHex());
    }
    out.sort();
    return out;
}

QStringList stagingFolders(const QString &folder)
{
    QStringList found;
    const QDir dir(folder);
    for (const QString &name :
         dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        if (name.startsWith(QLatin1String(".pisto-entpacken-"), Qt::CaseInsensitive))
            found << dir.absoluteFilePath(name);
    return found;
}

QStringList markAsStaging(const QString &folder)
{
    QTemporaryDir work;
    const QString zipFile = writeZip(work.filePath(QStringLiteral("m.zip")), {{"x.txt", "x"}});
    QDir().mkpath(folder);
    QStringList copied;
    archive::Callbacks cb;
    cb.staged = [&](const QString &stage) {
        const QDir staging(QFileInfo(stage).absolutePath());
        for (const QString &name : staging.entryList(QDir::Files | QDir::Hidden))
            if (QFile::copy(staging.filePath(name), folder + QLatin1Char('/') + name))
                copied << name;
        throw archive::Error(archive::Error::Cancelled, QStringLiteral("kopiert"));
    };
    try {
        archive::ZipReader(zipFile).extractAll(work.filePath(QStringLiteral("Ziel")), cb);
    } catch (const archive::Error &) {
        // stopped on purpose once the marks were copied
    }
    return copied;
}

StagingAtWork::StagingAtWork(const QString &stagingFolder)
{
    const QDir dir(stagingFolder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const int fd =
            ::open(QFile::encodeName(dir.filePath(name)).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            m_fds << fd;
        else
            ::close(fd);
    }
}

void StagingAtWork::release()
{
    for (int fd : std::as_const(m_fds))
        ::close(fd);
    m_fds.clear();
}

} // namespace testsupport
