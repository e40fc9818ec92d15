/*
 * Ways to make whole-file writes fail. FailingWriter counts the bytes that pass through writeData
 * and fails in the chosen manner once they cross the limit. FailingSafeWrites installs such a
 * writer as the wrap of every safe write until it is destroyed. FailingDisk reads the current Qt
 * Test row and, when fail() is called, either fills a tiny disk or installs that wrap. Immutable
 * sets the immutable attribute on its path and clears it when destroyed.
 */
#include "support/FailingWriter.h"

#include "platform/os/SafeWrite.h"
#include "support/SmallDisk.h"

#include <QProcess>
#include <QTest>

namespace testsupport {

FailingWriter::FailingWriter(qint64 failAfter, Failure failure, QIODevice *target)
    : m_failAfter(failAfter), m_failure(failure), m_target(target)
{
    // Unbuffered, so each write reaches writeData at once and passed() matches what callers wrote.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 FailingWriter::writeData(const char *data, qint64 len)
{
    // For example, failAfter 3, passed 0 and len 10 give fits 3; every later call gets fits 0.
    const qint64 fits = qBound<qint64>(0, m_failAfter - m_passed, len);
    if (fits > 0) {
        if (m_target) {
            // A short write by the target is reported as an error, and the bytes are not counted.
            if (m_target->write(data, fits) != fits)
                return -1;
        } else {
            m_data.append(data, fits);
        }
        m_passed += fits;
    }
    // This also returns at once for len 0.
    if (fits == len)
        return len;
    switch (m_failure) {
    case Error: setErrorString(QStringLiteral("Simulated write error")); return -1;
    case ShortWrite: return fits;
    case SilentLoss: return len;
    }
    return -1;
}

FailingSafeWrites::FailingSafeWrites(qint64 failAfter, FailingWriter::Failure failure)
{
    // The lambda captures its own copy of the counter rather than this.
    std::shared_ptr<int> attempts = m_attempts;
    os::setSafeWriteDeviceWrap([=](QIODevice *file) -> std::unique_ptr<QIODevice> {
        ++*attempts;
        return std::make_unique<FailingWriter>(failAfter, failure, file);
    });
}

FailingSafeWrites::~FailingSafeWrites()
{
    // An empty wrap sends later safe writes straight to the file again.
    os::setSafeWriteDeviceWrap({});
}

namespace {
enum Row { FullDisk = -1 }; // the other rows are FailingWriter::Failure values
} // namespace

void FailingDisk::addRows()
{
    QTest::addColumn<int>("failure");
    QTest::newRow("full disk") << int(FullDisk);
    QTest::newRow("write error") << int(FailingWriter::Error);
    QTest::newRow("short write") << int(FailingWriter::ShortWrite);
    QTest::newRow("silent loss") << int(FailingWriter::SilentLoss);
}

FailingDisk::FailingDisk()
{
    // This reads the current row's column, so the object must be constructed inside a data-driven
    // test function.
    m_failure = *static_cast<int *>(QTest::qData("failure", qMetaTypeId<int>()));
    if (m_failure == FullDisk) {
        m_disk = std::make_unique<SmallDisk>(64 * 1024);
        if (m_disk->valid())
            m_folder = m_disk->path();
        else
            m_skipReason = QStringLiteral("no full disk to be had (the failing-writer rows cover "
                                          "it): ")
                           + m_disk->whyNot();
    } else if (m_tmp.isValid()) {
        m_folder = m_tmp.path();
    } else {
        m_skipReason = QStringLiteral("no temporary folder");
    }
}

FailingDisk::~FailingDisk() = default;

void FailingDisk::fail()
{
    if (m_failure == FullDisk)
        m_disk->fill();
    else
        m_writes = std::make_unique<FailingSafeWrites>(3, FailingWriter::Failure(m_failure));
}

Immutable::Immutable(const QString &p) : path(p)
{
    // An empty path sets nothing; set is true only when chattr exits with 0.
    set = !p.isEmpty()
          && QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
}

Immutable::~Immutable()
{
    // Only an attribute this guard set is cleared.
    if (set)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
}

} // namespace testsupport
