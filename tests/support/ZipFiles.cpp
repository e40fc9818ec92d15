#include "support/ZipFiles.h"

#include <zip.h>

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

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

} // namespace testsupport
