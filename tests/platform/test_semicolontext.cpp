// Semicolon-separated text: what the quoting writer writes the reader gives back whole, with the
// line each record starts on; the writer for files never read back only replaces ";".

#include "platform/formats/SemicolonText.h"
#include "support/TestMain.h"

using formats::SemicolonWriter;

class TestSemicolonText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quotedRoundTrip_data();
    void quotedRoundTrip();
    void separatorAsComma_data();
    void separatorAsComma();
};

void TestSemicolonText::quotedRoundTrip_data()
{
    QTest::addColumn<QList<QStringList>>("records");
    QTest::addColumn<QList<int>>("lines");
    QTest::newRow("separators and quotation marks")
        << QList<QStringList>{{"Mei;er", "\"", "\"\"", "O\"Neil"}, {";", "\"Blau\" Weiß"}}
        << QList<int>{1, 2};
    QTest::newRow("line breaks of every kind")
        << QList<QStringList>{{"a\r\nb", "c\nd", "e\rf"}, {"danach"}} << QList<int>{1, 5};
    QTest::newRow("blanks and empty fields")
        << QList<QStringList>{{" a ", "", " "}, {""}, {"x", ""}} << QList<int>{1, 2, 3};
}

void TestSemicolonText::quotedRoundTrip()
{
    QFETCH(QList<QStringList>, records);
    QFETCH(QList<int>, lines);
    SemicolonWriter w(SemicolonWriter::Texts::Quoted);
    for (const QStringList &record : records) {
        for (const QString &field : record)
            w.text(field);
        w.endRecord();
    }
    formats::SemicolonReader reader(w.result());
    formats::SemicolonRecord got;
    for (int i = 0; i < records.size(); ++i) {
        QVERIFY(reader.next(&got));
        QCOMPARE(got.fields, records.at(i));
        QCOMPARE(got.line, lines.at(i));
    }
    QVERIFY(!reader.next(&got));
}

void TestSemicolonText::separatorAsComma_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("written");
    QTest::newRow("separator becomes a comma") << QStringList{"a;b", ";"} << "a,b;,\r\n";
    QTest::newRow("quotation marks and line breaks as they are")
        << QStringList{"\"x\"", "eins\r\nzwei"} << "\"x\";eins\r\nzwei\r\n";
    QTest::newRow("empty text") << QStringList{"", "b", ""} << ";b;\r\n";
}

void TestSemicolonText::separatorAsComma()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, written);
    SemicolonWriter w(SemicolonWriter::Texts::SeparatorAsComma);
    for (const QString &t : texts)
        w.text(t);
    w.endRecord();
    QCOMPARE(w.result(), written);
}

PISTO_TEST_MAIN(TestSemicolonText)
#include "test_semicolontext.moc"
