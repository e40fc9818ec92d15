/*
 * Tests the dBase reader and writer together with the code-page conversion they rely on.
 * DbaseWriter builds table bytes from field descriptors and records, and where a memo field is
 * declared it also builds the memo file contents. The test writes those bytes to a temporary file
 * and opens it with DbaseFile to read the fields back. Damaged headers are produced by patching
 * bytes at fixed header offsets, and each must be refused with a platform::Error carrying a
 * specific message.
 */
#include "platform/formats/Dbase.h"
#include "platform/os/CodePages.h"
#include "support/BrokenFiles.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using os::CodePage;

// Lets CodePage values be used as QTest data columns.
Q_DECLARE_METATYPE(os::CodePage)

namespace {

// Stops the whole test run with qFatal if the file cannot be written in full, so later checks
// never read a partial fixture.
QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// A small participant list as a school program writes it: a name field, a birth date, a number.
QByteArray sampleTable(quint8 languageDriver)
{
    // The twelve-byte name field is narrower than the first name, which lets the reader's cutting
    // be checked. The second record leaves the date and the number empty.
    formats::DbaseWriter w({{"Zuname", 'C', 12}, {"GEBURTSDAT", 'D', 8}, {"JAHRGANG", 'N', 4}},
                           languageDriver);
    w.append({QStringLiteral("Müller-Lüdenscheidt"), QDate(2011, 3, 9), 2011});
    w.append({QStringLiteral("Öztürk"), QVariant(), QVariant()});
    w.append({QStringLiteral("Weiß"), QDate(2010, 12, 31), 2010});
    return w.finish();
}

} // namespace

class TestDbase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void codePages_data()
    {
        QTest::addColumn<CodePage>("page");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("IBM850 umlauts")
            << CodePage::Ibm850 << QByteArray("\x84\x94\x81\x8E\x99\x9A\xE1")
            << QStringLiteral("äöüÄÖÜß");
        QTest::newRow("IBM850 ø and Á")
            << CodePage::Ibm850 << QByteArray("\x9B\xB5") << QStringLiteral("øÁ");
        QTest::newRow("IBM437 umlauts")
            << CodePage::Ibm437 << QByteArray("\x84\x94\x81\x8E\x99\x9A\xE1")
            << QStringLiteral("äöüÄÖÜß");
        QTest::newRow("IBM437 ¢ and box")
            << CodePage::Ibm437 << QByteArray("\x9B\xB5") << QStringLiteral("¢╡");
        QTest::newRow("windows-1252") << CodePage::Windows1252 << QByteArray("\xE4\xDF\x80\x9A\x8A")
                                      << QStringLiteral("äß€šŠ");
        QTest::newRow("ASCII") << CodePage::Ibm850 << QByteArray("Name;1")
                               << QStringLiteral("Name;1");
    }
    // Each row is checked both ways: the bytes decode to the text, and the text encodes back to
    // the same bytes with the lossless flag set and canEncode true.
    void codePages()
    {
        QFETCH(CodePage, page);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(os::decode(page, bytes), text);
        bool lossless = false;
        QCOMPARE(os::encode(page, text, &lossless), bytes);
        QVERIFY(lossless);
        QVERIFY(os::canEncode(page, text));
    }

    void letterOutsideThePageBecomesQuestionMark()
    {
        // Starts as true so the check below proves that encode clears it.
        bool lossless = true;
        // ł and ć are in no page here; an emoji is two UTF-16 units but one character.
        QCOMPARE(os::encode(CodePage::Ibm850, QStringLiteral("Łukasz Ćwik 🙂"), &lossless),
                 QByteArray("?ukasz ?wik ?"));
        QVERIFY(!lossless);
        QVERIFY(!os::canEncode(CodePage::Windows1252, QStringLiteral("ł")));
        QVERIFY(os::canEncode(CodePage::Windows1252, QStringLiteral("€")));
        QVERIFY(!os::canEncode(CodePage::Ibm850, QStringLiteral("€")));
    }

    void languageDriver_data()
    {
        QTest::addColumn<int>("ldid");
        QTest::addColumn<CodePage>("page");
        QTest::newRow("0x01") << 0x01 << CodePage::Ibm437;
        QTest::newRow("0x02") << 0x02 << CodePage::Ibm850;
        QTest::newRow("16") << 16 << CodePage::Ibm850;
        QTest::newRow("0x03") << 0x03 << CodePage::Windows1252;
        QTest::newRow("0x57") << 0x57 << CodePage::Windows1252;
        QTest::newRow("none") << 0x00 << CodePage::Windows1252;
        QTest::newRow("unknown") << 0x64 << CodePage::Windows1252;
    }
    // Besides the mapping itself, the byte must land at offset 29 of the written header. The
    // reader must then pick the same page, or the umlauts of "Öztürk" would come back wrong. Byte
    // 0 and unknown bytes fall back to windows-1252.
    void languageDriver()
    {
        QFETCH(int, ldid);
        QFETCH(CodePage, page);
        QCOMPARE(formats::codePageOfLanguageDriver(quint8(ldid)), page);
        // Written with that byte, the text comes back through the page the byte names.
        QTemporaryDir dir;
        const QByteArray bytes = sampleTable(quint8(ldid));
        QCOMPARE(quint8(bytes[29]), quint8(ldid));
        formats::DbaseFile f(writeFile(dir, "t.dbf", bytes));
        QCOMPARE(f.codePage(), page);
        QCOMPARE(f.text(1, 0), QStringLiteral("Öztürk"));
    }

    void writesAndReadsATable()
    {
        QTemporaryDir dir;
        QByteArray bytes = sampleTable(16);
        QCOMPARE(quint8(bytes[0]), quint8(0x03));
        // The header bears today's date and the record count.
        QCOMPARE(int(quint8(bytes[1])) + 1900, QDate::currentDate().year());
        QCOMPARE(int(quint8(bytes[4])), 3);
        formats::DbaseFile f(writeFile(dir, "t.dbf", bytes));
        QCOMPARE(f.recordCount(), 3);
        QCOMPARE(f.fields().size(), 3);
        QCOMPARE(f.fields()[1].type, 'D');
        // Field names are matched without regard to letter case, and an unknown name gives -1.
        QCOMPARE(f.fieldIndex("geburtsdat"), 1);
        QCOMPARE(f.fieldIndex("Vorname"), -1);
        // Cut to the field's twelve bytes after conversion, the umlauts intact.
        QCOMPARE(f.text(0, 0), QStringLiteral("Müller-Lüden"));
        QCOMPARE(f.date(0, 1), QDate(2011, 3, 9));
        QCOMPARE(f.text(0, 2), QStringLiteral("2011"));
        QVERIFY(!f.date(1, 1).isValid());
        QCOMPARE(f.text(1, 2), QString());
        QCOMPARE(f.text(2, 0), QStringLiteral("Weiß"));
        QVERIFY(!f.isDeleted(2));

        // A record marked deleted is known as such.
        const int headerLength = quint8(bytes[8]) | quint8(bytes[9]) << 8;
        const int recordLength = quint8(bytes[10]) | quint8(bytes[11]) << 8;
        bytes[headerLength + recordLength] = '*';
        formats::DbaseFile g(writeFile(dir, "deleted.dbf", bytes));
        QVERIFY(!g.isDeleted(0));
        QVERIFY(g.isDeleted(1));
        QVERIFY(!g.isDeleted(2));
    }

    // 1234 needs four digits in a three-wide field. The whole record, name included, is refused:
    // append returns false, fills the reason and leaves the record count at 1.
    void numberThatDoesNotFitIsRefusedWhole()
    {
        formats::DbaseWriter w({{"NAME", 'C', 10}, {"STARTNR", 'N', 3}}, 16);
        QString reason;
        QVERIFY(w.append({QStringLiteral("Anna"), 12}, &reason));
        QVERIFY(!w.append({QStringLiteral("Ben"), 1234}, &reason));
        QCOMPARE(reason, QStringLiteral("Der Wert 1234 passt nicht in das Feld \"STARTNR\"."));
        QCOMPARE(w.recordCount(), 1);
        QTemporaryDir dir;
        formats::DbaseFile f(writeFile(dir, "t.dbf", w.finish()));
        QCOMPARE(f.recordCount(), 1);
        QCOMPARE(f.text(0, 1), QStringLiteral("12"));
    }

    void hostileFilesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray good = sampleTable(16);
        const int headerLength = quint8(good[8]) | quint8(good[9]) << 8;
        const int recordLength = quint8(good[10]) | quint8(good[11]) << 8;
        const QString lead = QStringLiteral("Die Datei \"t.dbf\" ist keine lesbare dBase-Datei: ");

        QTest::newRow("empty") << QByteArray()
                               << lead + "sie ist kürzer als der Kopf einer dBase-Datei.";
        // One full record plus five bytes remain, so the header's three records are set against
        // the one record that is whole.
        QTest::newRow("truncated in a record")
            << good.left(headerLength + recordLength + 5)
            << lead
                   + "der Dateikopf nennt 3 Datensätze, die Datei enthält aber nur 1; sie ist "
                     "abgeschnitten oder beschädigt.";
        QTest::newRow("truncated in the header")
            << good.left(50) << lead + "die Datei ist abgeschnitten, sie endet schon im Dateikopf.";
        // Bytes 4 to 6 form the little-endian count 0x0F4240, which is 1000000 records.
        QByteArray more = good;
        more[4] = char(0x40);
        more[5] = char(0x42);
        more[6] = char(0x0F);
        QTest::newRow("more records than the file holds")
            << more
            << lead
                   + "der Dateikopf nennt 1000000 Datensätze, die Datei enthält aber nur 3; sie ist "
                     "abgeschnitten oder beschädigt.";
        QByteArray noEnd = good;
        noEnd[32 + 3 * 32] = 'X'; // the descriptors' end mark overwritten
        QTest::newRow("descriptors past the header")
            << noEnd << lead + "die Feldbeschreibungen reichen über den Dateikopf hinaus.";
        QByteArray width = good;
        // Byte 16 of the first field descriptor is raised by one, so the field widths no longer
        // add up to the stored record length.
        width[32 + 16] = char(quint8(width[32 + 16]) + 1);
        QTest::newRow("field widths against the record length")
            << width << lead + "die Feldlängen passen nicht zur Satzlänge im Dateikopf.";
        QByteArray header = good;
        // A header length of 16 is shorter than the header's fixed part, which the reader reports
        // as a damaged header.
        header[8] = char(0x10);
        header[9] = 0;
        QTest::newRow("header too short") << header << lead + "ihr Dateikopf ist beschädigt.";
        QTest::newRow("wrong header")
            << testsupport::BrokenFiles::damaged(good, testsupport::Damage::WrongHeader)
            << lead + "ihr Dateikopf ist der keiner dBase-Tabelle.";
        // No message is fixed for random bytes; the test only requires the common lead of the
        // refusal text.
        QTest::newRow("random bytes")
            << testsupport::BrokenFiles::damaged(good, testsupport::Damage::RandomBytes)
            << QString(); // refused, whichever check finds it
    }
    void hostileFilesAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = writeFile(dir, "t.dbf", bytes);
        // Any file that opens without throwing fails the row.
        try {
            formats::DbaseFile f(file);
            QFAIL("the file was opened");
        } catch (const platform::Error &e) {
            if (message.isEmpty())
                QVERIFY(e.message().startsWith(
                    QStringLiteral("Die Datei \"t.dbf\" ist keine lesbare dBase-Datei: ")));
            else
                QCOMPARE(e.message(), message);
        }
    }

    void memosOfDbaseThreeAndFour_data()
    {
        QTest::addColumn<bool>("dbase3");
        QTest::newRow("dBase IV as written") << false;
        QTest::newRow("dBase III") << true;
    }
    // The same table and texts are read once from the writer's memo file and once from a
    // hand-built one in the other layout. Both must give the texts back unchanged, and the empty
    // memo must read as an empty string.
    void memosOfDbaseThreeAndFour()
    {
        QFETCH(bool, dbase3);
        const QString first = QStringLiteral("Zeile eins\r\nZeile zwei mit Ä");
        const QString second = QString(600, QLatin1Char('x')); // over a block
        formats::DbaseWriter w({{"KZ", 'C', 4}, {"TEXT", 'M', 10}}, 0x10);
        w.append({QStringLiteral("A"), first});
        w.append({QStringLiteral("B"), QString()});
        w.append({QStringLiteral("C"), second});
        QByteArray table = w.finish();
        QByteArray memo = w.memoFile();
        QCOMPARE(quint8(table[0]), quint8(0x8B));
        // Four 512-byte blocks: one header block, one for the first text, and two for the
        // 600-character second text.
        QCOMPARE(memo.size(), 512 * 4);
        if (dbase3) {
            // Same blocks, texts ended by 1A 1A, no block size in the header.
            table[0] = char(0x83);
            // The first text is encoded with IBM850, the page that language driver 0x10 selects,
            // so its Ä reads back correctly.
            const QByteArray t1 = os::encode(CodePage::Ibm850, first) + "\x1A\x1A";
            const QByteArray t2 = second.toLatin1() + "\x1A\x1A";
            memo =
                QByteArray(512, '\0') + t1.leftJustified(512, '\0') + t2.leftJustified(1024, '\0');
        }
        QTemporaryDir dir;
        const QString path = writeFile(dir, "memo.dbf", table);
        writeFile(dir, "memo.dbt", memo);
        formats::DbaseFile f(path);
        QCOMPARE(f.memo(0, 1), first);
        QCOMPARE(f.memo(1, 1), QString());
        QCOMPARE(f.memo(2, 1), second);
        QCOMPARE(f.text(0, 0), QStringLiteral("A"));
    }

    // The error message names only the file, not the directories of its path.
    void missingFile()
    {
        try {
            formats::DbaseFile f(QStringLiteral("/nicht/da/schueler.dbf"));
            QFAIL("the file was opened");
        } catch (const platform::Error &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("Die Datei \"schueler.dbf\" kann nicht geöffnet werden."));
        }
    }
};

PISTO_TEST_MAIN(TestDbase)
#include "test_dbase.moc"
