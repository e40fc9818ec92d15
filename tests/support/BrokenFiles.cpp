#include "support/BrokenFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

namespace testsupport {

namespace {

QByteArray randomBytes(qint64 size)
{
    // A fixed seed: a failure found with these bytes comes back on the next run.
    QRandomGenerator gen(20240510u);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(gen.bounded(256));
    return bytes;
}

} // namespace

BrokenFiles::BrokenFiles()
{
    if (!m_dir.isValid())
        qFatal("BrokenFiles: no temporary folder");
}

QList<Damage> BrokenFiles::all()
{
    return {Damage::Empty, Damage::Truncated, Damage::WrongHeader, Damage::RandomBytes};
}

QString BrokenFiles::name(Damage damage)
{
    switch (damage) {
    case Damage::Empty: return QStringLiteral("empty");
    case Damage::Truncated: return QStringLiteral("truncated");
    case Damage::WrongHeader: return QStringLiteral("wrong header");
    case Damage::RandomBytes: return QStringLiteral("random bytes");
    }
    return QString();
}

void BrokenFiles::addRows(const QList<Damage> &kinds)
{
    QTest::addColumn<Damage>("damage");
    for (Damage d : kinds)
        QTest::newRow(qPrintable(name(d))) << d;
}

QByteArray BrokenFiles::damaged(const QByteArray &good, Damage damage)
{
    switch (damage) {
    case Damage::Empty:
        return QByteArray();
    case Damage::Truncated:
        return good.left(good.size() / 2);
    case Damage::WrongHeader: {
        QByteArray bytes = good;
        for (qsizetype i = 0; i < qMin<qsizetype>(16, bytes.size()); ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        return bytes;
    }
    case Damage::RandomBytes:
        return randomBytes(good.size());
    }
    return QByteArray();
}

QString BrokenFiles::from(const QString &goodFile, Damage damage, const QString &fileName)
{
    QFile f(goodFile);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("BrokenFiles: cannot read %s", qPrintable(goodFile));
    const QByteArray good = f.readAll();
    if (good.isEmpty() && damage != Damage::Empty)
        qFatal("BrokenFiles: %s is empty, nothing to damage", qPrintable(goodFile));
    return write(fileName.isEmpty() ? QFileInfo(goodFile).fileName() : fileName,
                 damaged(good, damage));
}

QString BrokenFiles::make(const QString &fileName, Damage damage, qint64 size)
{
    if (damage == Damage::Empty)
        return write(fileName, QByteArray());
    if (damage == Damage::RandomBytes)
        return write(fileName, randomBytes(size));
    qFatal("BrokenFiles: %s needs a good file to damage", qPrintable(name(damage)));
    return QString();
}

QString BrokenFiles::dir() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString BrokenFiles::write(const QString &fileName, const QByteArray &bytes)
{
    const QString path = dir() + fileName;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("BrokenFiles: cannot write %s", qPrintable(path));
    return path;
}

} // namespace testsupport
