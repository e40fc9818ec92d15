// Text files of other programs: byte-order marks, strict UTF-8 with windows-1252 as the fallback,
// bytes that are no text, and the encoding chosen for a file we write.

#include "platform/os/TextCodec.h"
#include "support/TestMain.h"

using os::TextEncoding;

// Each case goes through os::decodeText, which reports the encoding it found and the text. On
// refusal it reports the first bad line, counted from 1.
class TestTextCodec : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void decodes_data();
    void decodes();
    void refusesWhatIsNoText_data();
    void refusesWhatIsNoText();
    void exchangeEncodingKeepsEveryLetter_data();
    void exchangeEncodingKeepsEveryLetter();
    void splitsLines();
};

void TestTextCodec::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("text");
    const QString text = QStringLiteral("Müller;Jörg;M;2012\r\nŁukasz;€\n");
    QTest::newRow("UTF-8") << text.toUtf8() << int(TextEncoding::Utf8) << text;
    QTest::newRow("UTF-8 with BOM")
        << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << int(TextEncoding::Utf8Bom) << text;
    // The UTF-16 rows are built by hand after their byte-order marks. Each character here is one
    // code unit, split into low and high byte in the order each variant needs.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (const QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    QTest::newRow("UTF-16 LE") << le << int(TextEncoding::Utf16LE) << text;
    QTest::newRow("UTF-16 BE") << be << int(TextEncoding::Utf16BE) << text;
    // The literal is split so that the escape \xDF does not take the following e as a hex digit.
    // The closing \x1A is absent from the expected text.
    QTest::newRow("windows-1252") << QByteArray("M\xFCller;\x80;Stra\xDF"
                                                "e\x1A")
                                  << int(TextEncoding::Windows1252)
                                  << QStringLiteral("Müller;€;Straße");
    // Empty input counts as UTF-8 with empty text.
    QTest::newRow("empty") << QByteArray() << int(TextEncoding::Utf8) << QString();
}

void TestTextCodec::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, encoding);
    QFETCH(QString, text);
    const os::DecodedText d = os::decodeText(bytes);
    QVERIFY(d.ok());
    QCOMPARE(int(d.encoding), encoding);
    QCOMPARE(d.text, text);
}

void TestTextCodec::refusesWhatIsNoText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("badLine");
    QTest::newRow("NUL byte in line 2") << QByteArray("a;b\nc\0d\n", 8) << 2;
    QTest::newRow("undefined windows-1252 byte") << QByteArray("M\xFCller\n\n\x81") << 3;
    QTest::newRow("broken UTF-8 after a BOM") << QByteArray("\xEF\xBB\xBF"
                                                            "a\nb\xC3(\n")
                                              << 2;
    QTest::newRow("odd UTF-16 length") << QByteArray("\xFF\xFE"
                                                     "a\0\n\0b",
                                                     7)
                                       << 2;
    // The NUL bytes make the explicit length of 16 necessary.
    QTest::newRow("random bytes") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << 2;
}

void TestTextCodec::refusesWhatIsNoText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, badLine);
    QCOMPARE(os::decodeText(bytes).badLine, badLine);
}

void TestTextCodec::exchangeEncodingKeepsEveryLetter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("encoding");
    QTest::newRow("German letters and the euro")
        << QStringLiteral("\"Müller\";\"Jörg\";„€“\r\n") << int(TextEncoding::Windows1252);
    QTest::newRow("Polish letters")
        << QStringLiteral("\"Łukasz\";\"Ćwik\"\r\n") << int(TextEncoding::Utf8Bom);
}

void TestTextCodec::exchangeEncodingKeepsEveryLetter()
{
    QFETCH(QString, text);
    QFETCH(int, encoding);
    TextEncoding chosen;
    // The encoding is chosen from the text. ü, ö, „, € and “ all exist in windows-1252, while Ł
    // and Ć do not, which leads to UTF-8 with a BOM.
    const QByteArray bytes = os::encodeTextForExchange(text, &chosen);
    QCOMPARE(int(chosen), encoding);
    // A lossy conversion would put '?' in place of a letter, and neither text contains one of its
    // own.
    QVERIFY(!bytes.contains('?'));
    const os::DecodedText back = os::decodeText(bytes);
    QCOMPARE(int(back.encoding), encoding);
    QCOMPARE(back.text, text);
}

void TestTextCodec::splitsLines()
{
    // \r\n, \n and \r each end a line. An empty line between two breaks is kept, and a final break
    // adds no empty line.
    QCOMPARE(os::textLines(QStringLiteral("a\r\nb\nc\rd\n\ne")),
             QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                          QStringLiteral("d"), QString(), QStringLiteral("e")}));
    QCOMPARE(os::textLines(QStringLiteral("a\r\n")), QStringList({QStringLiteral("a")}));
    QVERIFY(os::textLines(QString()).isEmpty());
}

PISTO_TEST_MAIN(TestTextCodec)
#include "test_textcodec.moc"
