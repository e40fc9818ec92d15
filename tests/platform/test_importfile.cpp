// The look at a file an import is handed: regular files (also behind a link) are read up to the
// import's limit; links to devices, FIFOs, folders, missing and oversized files are refused in
// German before a byte is read, and nothing waits for a writer.

#include "platform/Error.h"
#include "platform/os/ImportFile.h"
#include "support/BrokenFiles.h"
#include "support/TestMain.h"

#include <QFile>

namespace {

// The text of the error the call throws; empty when it throws none.
template <class F>
QString refusal(F &&f)
{
    try {
        f();
    } catch (const platform::Error &e) {
        return e.message();
    }
    return QString();
}

} // namespace

class TestImportFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readsRegularFiles();
    void refusesWhatItMustNotRead_data();
    void refusesWhatItMustNotRead();
};

void TestImportFile::readsRegularFiles()
{
    testsupport::BrokenFiles files;
    const QString path = files.dir() + QStringLiteral("liste.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("0123456789");
    f.close();
    QCOMPARE(os::readImportFile(path, 10), QByteArray("0123456789"));
    QCOMPARE(os::readImportFile(files.linkTo(QStringLiteral("verweis.txt"), path), 10),
             QByteArray("0123456789"));
    QCOMPARE(refusal([&] { os::checkImportFile(path, 10); }), QString());
}

void TestImportFile::refusesWhatItMustNotRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    const QString special = QStringLiteral(
        "Die Datei \"liste.txt\" ist keine gewöhnliche Datei (sondern ein Ordner, ein Gerät oder "
        "eine Pipe) und wird nicht eingelesen.");
    for (const testsupport::Special kind : testsupport::BrokenFiles::allSpecial())
        QTest::newRow(qPrintable(testsupport::BrokenFiles::name(kind)))
            << testsupport::BrokenFiles::name(kind) << special;
    QTest::newRow("link to nothing") << "dangling"
                                     << "Die Datei \"liste.txt\" kann nicht geöffnet werden.";
    QTest::newRow("missing") << "missing"
                             << "Die Datei \"liste.txt\" kann nicht geöffnet werden.";
    QTest::newRow("one byte over the limit")
        << "large"
        << "Die Datei \"liste.txt\" ist zu groß: eingelesen werden nur Dateien bis 64 MB.";
}

// Refused alike by the look before an import (checkImportFile) and by the read.
void TestImportFile::refusesWhatItMustNotRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    testsupport::BrokenFiles files;
    const QString name = QStringLiteral("liste.txt");
    QString path = files.dir() + name;
    constexpr qint64 limit = qint64(64) * 1024 * 1024;
    for (const testsupport::Special special : testsupport::BrokenFiles::allSpecial())
        if (kind == testsupport::BrokenFiles::name(special))
            path = files.special(name, special);
    if (kind == u"dangling")
        path = files.linkTo(name, files.dir() + QStringLiteral("weg.txt"));
    if (kind == u"large") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(limit + 1)); // sparse: no 64 MB written
    }
    QCOMPARE(refusal([&] { os::checkImportFile(path, limit); }), message);
    QCOMPARE(refusal([&] { os::readImportFile(path, limit); }), message);
}

PISTO_TEST_MAIN(TestImportFile)
#include "test_importfile.moc"
