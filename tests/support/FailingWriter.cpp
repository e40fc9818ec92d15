#include "support/FailingWriter.h"

#include "platform/os/SafeWrite.h"

namespace testsupport {

FailingWriter::FailingWriter(qint64 failAfter, Failure failure, QIODevice *target)
    : m_failAfter(failAfter), m_failure(failure), m_target(target)
{
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 FailingWriter::writeData(const char *data, qint64 len)
{
    const qint64 fits = qBound<qint64>(0, m_failAfter - m_passed, len);
    if (fits > 0) {
        if (m_target) {
            if (m_target->write(data, fits) != fits)
                return -1;
        } else {
            m_data.append(data, fits);
        }
        m_passed += fits;
    }
    if (fits == len)
        return len;
    switch (m_failure) {
    case Error:
        setErrorString(QStringLiteral("Simulated write error"));
        return -1;
    case ShortWrite:
        return fits;
    case SilentLoss:
        return len;
    }
    return -1;
}

FailingSafeWrites::FailingSafeWrites(qint64 failAfter, FailingWriter::Failure failure)
{
    std::shared_ptr<int> attempts = m_attempts;
    os::setSafeWriteDeviceWrap([=](QIODevice *file) -> std::unique_ptr<QIODevice> {
        ++*attempts;
        return std::make_unique<FailingWriter>(failAfter, failure, file);
    });
}

FailingSafeWrites::~FailingSafeWrites()
{
    os::setSafeWriteDeviceWrap({});
}

} // namespace testsupport
