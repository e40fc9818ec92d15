#include "platform/archive/Zip.h"

#include "platform/os/CodePages.h"
#include "platform/os/Folders.h"
#include "platform/os/SafeWrite.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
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
            && untouchedForAnHour(fi.absoluteFilePath()))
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
    const QString target = QDir::cleanPath(QDir(targetFolder).absolutePath());
    // The staging folder sits on the target's disk, so that the files move by renaming.
    const QString anchor = stagingAnchor(target);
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
    const qint64 whole = unpackedSize();
    const QStorageInfo disk(anchor);
    if (disk.isValid() && disk.bytesAvailable() >= 0 && disk.bytesAvailable() < whole)
        throw Error(
            Error::Io,
            QStringLiteral("Im Ordner \"%1\" ist nicht genug Speicherplatz frei, um das ZIP-Archiv "
                           "\"%2\" zu entpacken: Seine Dateien brauchen %3, frei sind %4. Es "
                           "wurde nichts verändert.")
                .arg(shown(anchor), shown(m_name), sizeText(whole),
                     sizeText(disk.bytesAvailable())));
    FolderSwap swap(anchor, target);
    int files = 0;
    try {
        files = unpackInto(swap.stage(), target, cb);
    } catch (const Error &e) {
        // Nothing has moved yet: the target is as it was, and the refusal says so.
        if (e.kind() == Error::Cancelled)
            throw;
        throw Error(e.kind(), e.message() + QStringLiteral(" Es wurde nichts verändert."));
    }
    checkCancel(cb);
    if (cb.staged)
        cb.staged(swap.stage());
    checkCancel(cb);
    swap.commit();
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
