#include "platform/archive/Zip.h"

#include "platform/os/CodePages.h"
#include "platform/os/Folders.h"
#include "platform/os/SafeWrite.h"

#include <zip.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <future>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <thread>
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

// Writes the chunks an entry unpacks to while the next ones unpack, on a thread of its own: the
// copy into the system's file cache then takes no time from the unpacking. A chunk is handed over
// with its buffer, not copied, and only a few wait at a time, so that memory stays flat however
// large the entry. Without a thread (an entry of one chunk) each chunk is written at once.
class ChunkWriter {
public:
    // summing: the checksum (CRC-32) of everything written is taken along.
    ChunkWriter(QIODevice &out, bool threaded, bool summing) : m_out(out), m_summing(summing)
    {
        if (threaded)
            m_thread = std::thread([this] { run(); });
    }
    ~ChunkWriter() { finish(); }
    ChunkWriter(const ChunkWriter &) = delete;
    ChunkWriter &operator=(const ChunkWriter &) = delete;

    // Takes the chunk's first len bytes and leaves a spent buffer, or none, in its place; false
    // once a write has failed.
    bool put(QByteArray &chunk, qint64 len)
    {
        if (!m_thread.joinable()) {
            if (!m_failed)
                m_errno = write(chunk, len);
            m_failed = m_failed || m_errno != 0;
            return !m_failed;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_failed || m_waiting.size() < MostWaiting; });
        if (m_failed)
            return false;
        m_waiting.push_back({std::move(chunk), len});
        chunk = QByteArray();
        if (!m_spent.empty()) {
            chunk = std::move(m_spent.back());
            m_spent.pop_back();
        }
        m_changed.notify_all();
        return true;
    }
    // Waits until every chunk is written; false when a write failed (error() says why).
    bool finish()
    {
        if (m_thread.joinable()) {
            {
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_closed = true;
            }
            m_changed.notify_all();
            m_thread.join();
        }
        return !m_failed;
    }
    // The errno of the failed write, or 0 (also when it left none).
    int error() const { return m_errno > 0 ? m_errno : 0; }
    // Once finished: the checksum of what was written, when it was taken along.
    quint32 checksum() const { return quint32(m_crc); }

private:
    static constexpr size_t MostWaiting = 4;

    // 0 when the chunk is written, else the errno of the failed write (-1 when it left none).
    int write(const QByteArray &chunk, qint64 len)
    {
        if (m_summing)
            m_crc = crc32_z(m_crc, reinterpret_cast<const Bytef *>(chunk.constData()), size_t(len));
        errno = 0;
        if (m_out.write(chunk.constData(), len) == len)
            return 0;
        return errno != 0 ? errno : -1;
    }
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_closed || !m_waiting.empty(); });
            if (m_waiting.empty())
                return;
            auto [chunk, len] = std::move(m_waiting.front());
            m_waiting.pop_front();
            // After a failure the rest is dropped: the file is discarded anyway.
            if (!m_failed) {
                lock.unlock();
                const int failure = write(chunk, len);
                lock.lock();
                m_failed = failure != 0;
                m_errno = failure;
            }
            m_spent.push_back(std::move(chunk));
            m_changed.notify_all();
        }
    }

    QIODevice &m_out;
    const bool m_summing;
    uLong m_crc = crc32_z(0, nullptr, 0);
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<QByteArray, qint64>> m_waiting;
    std::vector<QByteArray> m_spent;
    bool m_closed = false;
    bool m_failed = false;
    int m_errno = 0;
    std::thread m_thread;
};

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

Error ZipReader::damaged(int index, const QString &how) const
{
    const Entry &e = m_entries.at(index);
    if (how.isEmpty())
        return Error(Error::Damaged,
                     QStringLiteral("Der Eintrag \"%1\" im ZIP-Archiv \"%2\" ist beschädigt.")
                         .arg(e.name, shown(m_name)));
    return Error(Error::Damaged,
                 QStringLiteral("Der Eintrag \"%1\" im ZIP-Archiv \"%2\" ist beschädigt%3")
                     .arg(e.name, shown(m_name), how));
}

bool ZipReader::passOn(int index, QByteArray &chunk, qint64 got, qint64 &total,
                       const std::function<bool(QByteArray &, qint64)> &sink,
                       const std::function<void(qint64)> &step) const
{
    const Entry &e = m_entries.at(index);
    total += got;
    // More data than the directory announced: the sizes were forged, and not one byte beyond
    // what was announced is handed on (an entry of a few KB may unpack to gigabytes).
    if (total > e.size)
        throw damaged(index, QStringLiteral(": Entpackt ist er größer als die %1, die das Archiv "
                                            "für ihn angibt.")
                                 .arg(sizeText(e.size)));
    if (sink && !sink(chunk, got))
        return false;
    step(got);
    return true;
}

bool ZipReader::readEntry(int index, const std::function<bool(QByteArray &, qint64)> &sink,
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
        throw damaged(index);
    }
    struct Closer {
        zip_file_t *f;
        ~Closer() { zip_fclose(f); }
    } closer{zf};
    QByteArray buf;
    qint64 total = 0;
    for (;;) {
        if (buf.size() != ChunkSize)
            buf = QByteArray(ChunkSize, Qt::Uninitialized);
        const zip_int64_t got = zip_fread(zf, buf.data(), zip_uint64_t(buf.size()));
        if (got < 0) {
            if (zip_error_code_zip(zip_file_get_error(zf)) == ZIP_ER_CRC)
                throw damaged(index, QStringLiteral(" (Prüfsummenfehler)."));
            throw damaged(index);
        }
        if (got == 0)
            break;
        if (!passOn(index, buf, got, total, sink, step))
            return false;
    }
    if (total != e.size)
        throw damaged(index);
    return true;
}

bool ZipReader::inflatesHere(int index) const
{
    zip_stat_t st;
    return m_entries.at(index).size > ChunkSize
           && zip_stat_index(m_zip, zip_uint64_t(index), 0, &st) == 0
           && (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE
           && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_NONE
           && (st.valid & ZIP_STAT_CRC);
}

bool ZipReader::unpackEntry(int index, QIODevice &out,
                            const std::function<void(qint64)> &step) const
{
    const Entry &e = m_entries.at(index);
    const bool here = inflatesHere(index);
    ChunkWriter writer(out, e.size > ChunkSize, here);
    const auto sink = [&writer](QByteArray &chunk, qint64 len) { return writer.put(chunk, len); };
    const auto finished = [&writer](bool complete) {
        const bool stored = writer.finish();
        errno = writer.error();
        return complete && stored;
    };
    if (!here)
        return finished(readEntry(index, sink, step));
    // A large packed entry is unpacked here with zlib, and its checksum is taken on the writer's
    // thread as the chunks are written, beside the unpacking, instead of one after the other
    // inside libzip: the same checks, of the same bytes, in less time. libzip hands over the
    // packed bytes as the archive holds them, no more than the directory declares.
    zip_file_t *zf = zip_fopen_index(m_zip, zip_uint64_t(index), ZIP_FL_COMPRESSED);
    if (!zf)
        throw damaged(index);
    struct Closer {
        zip_file_t *f;
        z_stream z{};
        bool inflating = false;
        ~Closer()
        {
            if (inflating)
                inflateEnd(&z);
            zip_fclose(f);
        }
    } state{zf};
    if (inflateInit2(&state.z, -MAX_WBITS) != Z_OK)
        throw damaged(index);
    state.inflating = true;
    z_stream &z = state.z;
    QByteArray packed(ChunkSize, Qt::Uninitialized);
    QByteArray buf;
    qint64 total = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            const zip_int64_t got = zip_fread(zf, packed.data(), zip_uint64_t(packed.size()));
            // The packed bytes end before the stream does: cut short.
            if (got <= 0)
                throw damaged(index);
            z.next_in = reinterpret_cast<Bytef *>(packed.data());
            z.avail_in = uInt(got);
        }
        if (buf.size() != ChunkSize)
            buf = QByteArray(ChunkSize, Qt::Uninitialized);
        z.next_out = reinterpret_cast<Bytef *>(buf.data());
        z.avail_out = uInt(buf.size());
        rc = inflate(&z, Z_NO_FLUSH);
        const qint64 made = buf.size() - qint64(z.avail_out);
        // Z_BUF_ERROR: nothing could be done with the bytes at hand, more are read.
        if (rc != Z_OK && rc != Z_STREAM_END && !(rc == Z_BUF_ERROR && z.avail_in == 0))
            throw damaged(index);
        if (made > 0 && !passOn(index, buf, made, total, sink, step))
            return finished(false);
    }
    if (total != e.size)
        throw damaged(index);
    if (!finished(true))
        return false;
    if (writer.checksum() != e.crc)
        throw damaged(index, QStringLiteral(" (Prüfsummenfehler)."));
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

QStringList ZipReader::unpackInto(const QString &stage, const QString &target,
                                  const Callbacks &cb) const
{
    const qint64 whole = unpackedSize();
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
                const bool complete = unpackEntry(i, out, [&](qint64 got) {
                    inFile += got;
                    overall += got;
                    if (cb.progress)
                        cb.progress(percent(inFile, e.size), percent(overall, whole));
                    checkCancel(cb);
                });
                return complete ? e.size : -1;
            },
            &reason, os::SyncMode::ByCaller);
        if (!written)
            throw Error(Error::Io, os::writeErrorMessage(shown(finalPath), reason));
        stagedFiles << path;
        if (cb.done)
            cb.done(e.name);
    }
    return stagedFiles;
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
    QStringList files;
    try {
        files = unpackInto(swap.stage(), target, cb);
    } catch (const Error &e) {
        // Nothing has moved yet: the target is as it was, and the refusal says so.
        if (e.kind() == Error::Cancelled)
            throw;
        throw Error(e.kind(), e.message() + QStringLiteral(" Es wurde nichts verändert."));
    }
    // Every staged file reaches the disk, all at once, before anything moves: a full disk shows
    // here at the latest. The disk works on them while the staged content is checked, which
    // reads them from the memory the system keeps of them.
    struct Synced {
        bool ok = true;
        QString failed;
        QString reason;
    };
    std::future<Synced> synced = std::async(std::launch::async, [&files] {
        Synced s;
        s.ok = os::syncPaths(files, &s.failed, &s.reason);
        return s;
    });
    checkCancel(cb);
    if (cb.staged)
        cb.staged(swap.stage());
    const Synced s = synced.get();
    if (!s.ok)
        throw Error(Error::Io, os::writeErrorMessage(
                                   shown(target + s.failed.mid(swap.stage().size())), s.reason)
                                   + QStringLiteral(" Es wurde nichts verändert."));
    checkCancel(cb);
    swap.commit();
    return int(files.size());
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
