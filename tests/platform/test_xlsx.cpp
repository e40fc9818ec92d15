// Excel workbooks: sheet names Excel accepts, and a failed save that leaves the older file.

#include "platform/Error.h"
#include "platform/xlsx/Workbook.h"
#include "support/FailingWriter.h"
#include "support/TestMain.h"

#include <QFile>
#include <QtTest>

namespace {

QByteArray readBytes(const QString &file)
{
    QFile f(file);
    // Failure yields empty bytes, so the check that the old file is not empty also catches a
    // missing file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestXlsx : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sheetName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "M12"
                               << "M12";
        QTest::newRow("all") << "<alle>"
                             << "<alle>";
        QTest::newRow("forbidden characters") << "U14/[A]*: ?\\x"
                                              << "U14A x";
        QTest::newRow("cut to 31")
            << QString(40, QLatin1Char('k')) << QString(31, QLatin1Char('k'));
        // The brackets are removed before the cut. Cutting first would keep "[" and 30 ä, and
        // cleaning would then leave only 30.
        QTest::newRow("cut after cleaning")
            << QStringLiteral("[") + QString(31, QChar(0xE4)) + "]" << QString(31, QChar(0xE4));
        // Only the apostrophes at the ends are removed; the inner one stays.
        QTest::newRow("apostrophes at the ends") << "'O'Neill'"
                                                 << "O'Neill";
        // When nothing is left, as with an empty text, the name falls back to "Tabelle1".
        QTest::newRow("nothing left") << "[?*]"
                                      << "Tabelle1";
        QTest::newRow("empty") << ""
                               << "Tabelle1";
    }
    void sheetName()
    {
        QFETCH(QString, text);
        QFETCH(QString, name);
        QCOMPARE(xlsx::sheetNameOf(text), name);
        // The library takes every name made so: the workbook is written.
        QTemporaryDir dir;
        // SheetWriter gets the raw text, not the cleaned name, so the workbook must save for every
        // row's text.
        xlsx::SheetWriter w(text);
        w.number(0, 0, 1);
        w.save(dir.filePath("a.xlsx"));
        QVERIFY(QFile::exists(dir.filePath("a.xlsx")));
    }

    void failedSaveKeepsTheOldFile_data() { testsupport::FailingDisk::addRows(); }
    void failedSaveKeepsTheOldFile()
    {
        testsupport::FailingDisk disk;
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        // The old file is written before fail(), so a normal save leaves bytes to compare with.
        const QString file = disk.folder() + QStringLiteral("/Wettkampfergebnisse.xlsx");
        {
            xlsx::SheetWriter old(QStringLiteral("alt"));
            old.text(0, 0, QStringLiteral("alt"));
            old.save(file);
        }
        const QByteArray before = readBytes(file);
        QVERIFY(!before.isEmpty());
        disk.fail();
        xlsx::SheetWriter w(QStringLiteral("neu"));
        // Two thousand rows make the new workbook far larger than the old one-cell file.
        for (int r = 0; r < 2000; ++r)
            w.text(r, 0,
                   QStringLiteral("Zeile %1 mit etwas mehr Text, damit die Datei wächst").arg(r));
        // save reports the failure by throwing platform::Error; the flag shows that it threw
        // rather than returning quietly.
        bool failed = false;
        try {
            w.save(file);
        } catch (const platform::Error &e) {
            failed = true;
            QVERIFY2(e.message().contains(QStringLiteral("konnte nicht gespeichert werden")),
                     qPrintable(e.message()));
        }
        QVERIFY(failed);
        QCOMPARE(readBytes(file), before);
    }

    // A text longer than a cell can hold makes the save fail instead of a file without it.
    void cellTooLong()
    {
        QTemporaryDir dir;
        xlsx::SheetWriter w(QStringLiteral("x"));
        // 40000 characters exceed the 32767 that Excel allows in one cell.
        w.text(0, 0, QString(40000, QLatin1Char('x')));
        QVERIFY_THROWS_EXCEPTION(platform::Error, w.save(dir.filePath("a.xlsx")));
        // The failed save leaves no file behind.
        QVERIFY(!QFile::exists(dir.filePath("a.xlsx")));
    }
};

PISTO_TEST_MAIN(TestXlsx)
#include "test_xlsx.moc"
