// Semicolon-separated text: what the quoting writer writes the reader gives back whole, with the
// line each record starts on; a quotation mark that would join lines of their own into one
// record, or fields into one field, is reported with the lines it opens and closes on, and those
// lines are read one by one, while a quoted field over separators and line breaks that makes a
// record as wide as its neighbours is read whole; the writer for files never read back only
// replaces ";".

#include "platform/formats/SemicolonText.h"
#include "support/TestMain.h"

using formats::SemicolonWriter;

class TestSemicolonText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quotedRoundTrip_data();
    void quotedRoundTrip();
    void quotesOverLineBreaks_data();
    void quotesOverLineBreaks();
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
        << QList<QStringList>{{"a\r\nb", "c\nd", "e\rf"}, {"danach", "", ""}} << QList<int>{1, 5};
    QTest::newRow("blanks and empty fields")
        << QList<QStringList>{{" a ", "", " "}, {""}, {"x", ""}} << QList<int>{1, 2, 3};
    QTest::newRow("separators and quotation marks after line breaks")
        << QList<QStringList>{{"TV Nord\r\nAbteilung; Leichtathletik", "x"},
                              {"a\n;", "\r\n\"b\";c\r\n"},
                              {"danach", ""}}
        << QList<int>{1, 3, 7};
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
    // After the last record next() returns false, and an openLine of 0 means the reader found no
    // stray quotation mark in the writer's output.
    QVERIFY(!reader.next(&got));
    QCOMPARE(reader.strayQuote().openLine, 0);
}

namespace {

// The lines of a file of participants, each with the club as given.
QString participantLines(int from, int to, const QString &club)
{
    QString text;
    for (int i = from; i <= to; ++i)
        text += QStringLiteral("Kind%1;Kai;M;2011;%2;;;;;\r\n").arg(i).arg(club);
    return text;
}

// The records of participantLines() with their quotation marks dropped.
QStringList participantRecords(int from, int to)
{
    QStringList records;
    for (int i = from; i <= to; ++i)
        records << QStringLiteral("%1:Kind%1|Kai|M|2011|TV|||||").arg(i);
    return records;
}

} // namespace

// Each record as "line:field|field|...".
void TestSemicolonText::quotesOverLineBreaks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<int>("openLine");
    QTest::addColumn<int>("closeLine");

    QTest::newRow("stray quote closed many lines later")
        << QStringLiteral("Adler;Anna;W;2012;TV;;;;;\r\nBerg;Ben;M;2011;TV;;;;;\r\n"
                          "Müller;Anna;W;2012;\"Blau-Weiß;;;;;\r\n")
               + participantLines(4, 49, u"TV"_qs) + QStringLiteral("SV \"Adler\"\r\n")
               + participantLines(51, 59, u"TV"_qs)
        << QStringList{"1:Adler|Anna|W|2012|TV|||||", "2:Berg|Ben|M|2011|TV|||||",
                       "3:Müller|Anna|W|2012|Blau-Weiß|||||"}
               + participantRecords(4, 49) + QStringList{"50:SV Adler"} + participantRecords(51, 59)
        << 3 << 50;
    QTest::newRow("stray quote closed by the next line's quoted club")
        << QStringLiteral("\"Offen;Anna;W;2012;TV;;;;;\r\n") + participantLines(2, 4, u"\"TV\""_qs)
        << QStringList{"1:Offen|Anna|W|2012|TV|||||"} + participantRecords(2, 4) << 1 << 2;
    QTest::newRow("separator on a later line after the break, lone CR and LF")
        << "Berg;Ben;M;2010;\"TV Nord\rAbteilung\nOst;x\" e.V.;\nNeu;Nina"
        << QStringList{"1:Berg|Ben|M|2010|TV Nord", "2:Abteilung", "3:Ost|x e.V.|", "4:Neu|Nina"}
        << 1 << 3;
    // A closeLine of 0 means no closing quotation mark was found; each line is still read as a
    // record of its own.
    QTest::newRow("quote never closed")
        << "Adler;Anna;W;2012;TV\r\nBerg;Ben;M;2011;\"TV Nord\r\nDach;Dora;W;2012;SV\r\n"
        << QStringList{"1:Adler|Anna|W|2012|TV", "2:Berg|Ben|M|2011|TV Nord",
                       "3:Dach|Dora|W|2012|SV"}
        << 2 << 0;
    QTest::newRow("quote never closed on the last line")
        << "Adler;Anna;W;2012;\"TV;Süd" << QStringList{"1:Adler|Anna|W|2012|TV|Süd"} << 1 << 0;
    QTest::newRow("line breaks without a separator after them")
        << "Berg;Ben;M;2010;\"Turnverein\r\nBlau-Weiß\r\ne.V.\";\"A;B\nC\"\r\nNeu;Nina;W;2011;TV;x"
        << QStringList{"1:Berg|Ben|M|2010|Turnverein\r\nBlau-Weiß\r\ne.V.|A;B\nC",
                       "5:Neu|Nina|W|2011|TV|x"}
        << 0 << 0;
    QTest::newRow("text after the closing quotation mark of a field over line breaks")
        << "Berg;Ben;M;2010;\"Turnverein\r\nBlau-Weiß\r\n\" e.V.;\"A;B\nC\"\r\nNeu;Nina"
        << QStringList{"1:Berg|Ben|M|2010|Turnverein", "2:Blau-Weiß", "3: e.V.|A|B", "4:C",
                       "5:Neu|Nina"}
        << 1 << 3;
    QTest::newRow("closing quotation mark forgotten inside one line")
        << "A;a;M;2010;TV\r\nAdler;\"Anna;W;2012;\"TV Nord\"\r\nB;b;M;2010;TV"
        << QStringList{"1:A|a|M|2010|TV", "2:Adler|Anna|W|2012|TV Nord", "3:B|b|M|2010|TV"} << 2
        << 2;
    QTest::newRow("separators in a field, another width than its neighbours")
        << "A;a;M;2010;TV\r\nAdler;\"Anna;W;2012;TV Nord\";\r\nB;b;M;2010;TV"
        << QStringList{"1:A|a|M|2010|TV", "2:Adler|Anna|W|2012|TV Nord|", "3:B|b|M|2010|TV"} << 2
        << 2;
    QTest::newRow("a quotation mark opening a line joins it with the next whole line")
        << "A;a;M;2010;TV\r\n\"Adler;Anna;W;2012;TV\r\n\"Berg\";Ben;M;2011;TV\r\nC;c;M;2010;TV"
        << QStringList{"1:A|a|M|2010|TV", "2:Adler|Anna|W|2012|TV", "3:Berg|Ben|M|2011|TV",
                       "4:C|c|M|2010|TV"}
        << 2 << 3;
    QTest::newRow("whole lines joined, closed right before a line end")
        << "A;a;M;2010;TV\r\nAdler;Anna;W;2012;\"TV\r\nB;b;M;2010;TV\r\nC;c;M;2010;TV\"\r\n"
           "D;d;M;2010;TV"
        << QStringList{"1:A|a|M|2010|TV", "2:Adler|Anna|W|2012|TV", "3:B|b|M|2010|TV",
                       "4:C|c|M|2010|TV", "5:D|d|M|2010|TV"}
        << 2 << 4;
    QTest::newRow("a field over a line break between lines of its width")
        << "A;a;M;2010;TV\r\nBerg;Ben;M;2011;\"TV Nord\r\nAbteilung; Leichtathletik\"\r\n"
           "C;c;M;2010;TV"
        << QStringList{"1:A|a|M|2010|TV", "2:Berg|Ben|M|2011|TV Nord\r\nAbteilung; Leichtathletik",
                       "4:C|c|M|2010|TV"}
        << 0 << 0;
    QTest::newRow("the same field between lines of another width")
        << "A;a;M;2010\r\nBerg;Ben;M;2011;\"TV Nord\r\nAbteilung; Leichtathletik\"\r\nC;c;M;2010"
        << QStringList{"1:A|a|M|2010", "2:Berg|Ben|M|2011|TV Nord", "3:Abteilung| Leichtathletik",
                       "4:C|c|M|2010"}
        << 2 << 3;
    QTest::newRow("one neighbour of its width is enough")
        << "A;a;M;2010\r\nBerg;Ben;M;2011;\"A;B\"\r\n\r\nC;c;M;2010;TV"
        << QStringList{"1:A|a|M|2010", "2:Berg|Ben|M|2011|A;B", "3:", "4:C|c|M|2010|TV"} << 0 << 0;
    QTest::newRow("separator after the break, closed as a written field closes")
        << "Berg;Bea;W;2012;\"TV Nord\r\nAbteilung; Leichtathletik\";7\r\n\"a\n;b\"\r\n\"\n;\""
        << QStringList{"1:Berg|Bea|W|2012|TV Nord\r\nAbteilung; Leichtathletik|7", "3:a\n;b",
                       "5:\n;"}
        << 0 << 0;
}

void TestSemicolonText::quotesOverLineBreaks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, records);
    QFETCH(int, openLine);
    QFETCH(int, closeLine);
    formats::SemicolonReader reader(text);
    formats::SemicolonRecord r;
    QStringList got;
    while (reader.next(&r))
        got << QString::number(r.line) + QLatin1Char(':') + r.fields.join(QLatin1Char('|'));
    QCOMPARE(got, records);
    QCOMPARE(reader.strayQuote().openLine, openLine);
    QCOMPARE(reader.strayQuote().closeLine, closeLine);
}

void TestSemicolonText::separatorAsComma_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("written");
    // Only ";" inside a text turns into ","; quotation marks and line breaks are written as they
    // are, and each record ends in "\r\n".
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
