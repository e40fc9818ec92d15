#pragma once
// A tiny filesystem of its own (tmpfs) in a temporary folder or on a given existing folder (whose
// content it hides until it goes), for showing what a writer does when the disk is full.
// Mounting needs root; where it fails, valid() is false and whyNot() says why, so the test can
// skip with that message.

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes, const QString &at = QString());
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool valid() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_path; }
    // Fills the disk with a file of that name until not one more byte fits.
    void fill(const QString &fileName = QStringLiteral("fuellung.bin"));

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_mounted = false;
    QString m_whyNot;
};

} // namespace testsupport
