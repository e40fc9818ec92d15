#pragma once
// A tiny filesystem of its own (tmpfs) in a temporary folder, for showing what a writer does when
// the disk is full. Mounting needs root; where it fails, valid() is false and whyNot() says why,
// so the test can skip with that message.

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool valid() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_dir.path(); }
    // Fills the disk with a file of that name until not one more byte fits.
    void fill(const QString &fileName = QStringLiteral("fuellung.bin"));

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};

} // namespace testsupport
