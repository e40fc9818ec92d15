#pragma once
// A device that fails after a given number of bytes, for showing that a writer never reports
// success for data that did not reach the disk. It either keeps what got through itself or passes
// it on to another device (the temporary file of a safe write, for instance).

#include <QByteArray>
#include <QIODevice>

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

class FailingWriter : public QIODevice {
public:
    enum Failure {
        Error,      // the write that crosses the limit returns -1
        ShortWrite, // it returns how many bytes fitted, fewer than asked for
        SilentLoss, // it claims every byte but passes on only those that fitted (a lying buffer)
    };
    // failAfter bytes pass; target (not owned) receives them, or the device keeps them itself.
    explicit FailingWriter(qint64 failAfter, Failure failure = Error, QIODevice *target = nullptr);

    // The bytes that got through (kept here when there is no target).
    QByteArray data() const { return m_data; }
    qint64 passed() const { return m_passed; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override;

private:
    qint64 m_failAfter;
    Failure m_failure;
    QIODevice *m_target;
    qint64 m_passed = 0;
    QByteArray m_data;
};

// While alive, every os::writeFileSafely of the process sends its bytes through a FailingWriter.
class FailingSafeWrites {
public:
    explicit FailingSafeWrites(qint64 failAfter,
                               FailingWriter::Failure failure = FailingWriter::Error);
    ~FailingSafeWrites();
    FailingSafeWrites(const FailingSafeWrites &) = delete;
    FailingSafeWrites &operator=(const FailingSafeWrites &) = delete;
    // How many safe writes were attempted meanwhile.
    int attempts() const { return *m_attempts; }

private:
    std::shared_ptr<int> m_attempts = std::make_shared<int>(0);
};

class SmallDisk;

// The ways a whole-file write can fail, as rows of a Qt Test table: a really full disk (a small
// tmpfs; the row skips where none can be mounted) and the failing writer in each of its modes.
// A test writes the old file into folder(), calls fail(), tries the writer, and checks that it
// reported the failure and left the old file as it was.
class FailingDisk {
public:
    static void addRows(); // adds the column "failure"
    FailingDisk();         // for the current row
    ~FailingDisk();
    FailingDisk(const FailingDisk &) = delete;
    FailingDisk &operator=(const FailingDisk &) = delete;

    // Empty when this row cannot run here; skipReason() says why.
    QString folder() const { return m_folder; }
    QString skipReason() const { return m_skipReason; }
    // From now on every write into folder() fails.
    void fail();

private:
    int m_failure = 0;
    QTemporaryDir m_tmp;
    std::unique_ptr<SmallDisk> m_disk;
    std::unique_ptr<FailingSafeWrites> m_writes;
    QString m_folder;
    QString m_skipReason;
};

// A file or folder that nobody may change, rename or replace, root included, while the guard
// lives (chattr +i); set is false where the file system has no such attribute, or for no path.
struct Immutable {
    QString path;
    bool set = false;
    explicit Immutable(const QString &p = QString());
    ~Immutable();
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;
};

} // namespace testsupport
