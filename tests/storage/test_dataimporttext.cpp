// The semicolon-separated participant text: its encodings, the year field, relay lines, a
// second import that updates, a file with bytes no text holds, and a refused line that takes
// the whole import back.

#include "competition/vlWettkampf.h"
#include "platform/os/TextCodec.h"
#include "storage/Data.h"
#include "storage/DataImportText.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Returns the text as the bytes of the named encoding. UTF-8 comes plain or behind its three-byte
// byte order mark, and UTF-16 as the string's code units behind an FF FE mark. Any other name
// falls to Windows-1252, which holds ü and ö as single bytes.
QByteArray encoded(const QString &text, const QString &encoding)
{
    if (encoding == u"UTF-8")
        return text.toUtf8();
    if (encoding == u"UTF-8 BOM")
        return "\xEF\xBB\xBF" + text.toUtf8();
    if (encoding == u"UTF-16")
        return QByteArray("\xFF\xFE")
               + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray bytes;
    os::encodeWindows1252(text, &bytes);
    return bytes;
}

// Every call rewrites the same teilnehmer.txt with truncation, so an import reads only the bytes
// given last; the refusal message quotes this file name.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("teilnehmer.txt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// Reads one column of the first row matching a raw WHERE text from the competition the fixture has
// open.
QVariant value(const QString &column, const QString &where)
{
    return dmData->DataBase.scalar(
        QStringLiteral("SELECT \"%1\" FROM wettkampfdaten WHERE %2").arg(column, where));
}

int rows()
{
    return dmData->DataBase.scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten")).toInt();
}

// Five lines with distinct cases: plain fields ending in an empty one, quoted fields with a German
// date, a line without a surname, a relay line with club and four members, and a sex outside M and
// W with a full birth date. Only four of them become rows.
const QString Participants =
    QStringLiteral("Müller;Jörg;m;2012;TV Süd;\r\n"
                   "\"Meier\";\"Martha\";W;5.10.2011;\r\n"
                   ";leer;M;2010\r\n"
                   "Staffel Süd;(Staffel);W;;TV Süd;7;Anna;Berta;Clara;Dora\r\n"
                   "Mustermann;Manfred;x;10.4.1998\r\n");

} // namespace

class TestDataImportText : public QObject {
    Q_OBJECT

    testsupport::ScriptedUi *ui = nullptr;
    QTemporaryDir dir;

    // Scripts the two dialogs in the order the import shows them: OK for the format hint, then the
    // file name for the open dialog. ui must already point at the slot's ScriptedUi.
    void import(const QString &file)
    {
        ui->clear();
        ui->answers({int(ui::ResultOk), file});
        dmData->DBImportTeilnehmerTXT();
    }

private Q_SLOTS:
    // The competition model is global and may exist already from another test in the same process,
    // so it is made only when absent.
    void initTestCase()
    {
        if (!Competition)
            InitializeCompetitionModel();
    }
    void yearField_data();
    void yearField();
    void importsAndUpdates_data();
    void importsAndUpdates();
    void refusedFiles_data();
    void refusedFiles();
};

// Both date forms yield their year, a year before 1910 is kept as given, and a field with no
// number or no text at all yields 0.
void TestDataImportText::yearField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("year");
    QTest::newRow("year") << "1998" << 1998;
    QTest::newRow("German date") << "10.4.1998" << 1998;
    QTest::newRow("ISO date") << "1998-04-10" << 1998;
    QTest::newRow("year before 1910") << "1905" << 1905;
    QTest::newRow("no number") << "x" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestDataImportText::yearField()
{
    QFETCH(QString, field);
    QFETCH(int, year);
    QCOMPARE(textimport::YearOfField(field), year);
}

void TestDataImportText::importsAndUpdates_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::newRow("UTF-8") << "UTF-8";
    QTest::newRow("UTF-8 with BOM") << "UTF-8 BOM";
    QTest::newRow("UTF-16 with BOM") << "UTF-16";
    QTest::newRow("windows-1252") << "windows-1252";
}

// Every encoding imports the same five lines. The line without a surname is not stored, leaving
// four rows. Meier's group W13 is 2024 − 2011, with 2024 the competition year the refusal text in
// refusedFiles names. Mustermann's x is stored as W and the full birth date is not kept.
void TestDataImportText::importsAndUpdates()
{
    QFETCH(QString, encoding);
    testsupport::ScriptedUi sui;
    ui = &sui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Text")));
    const QString file = writeFile(dir, encoded(Participants, encoding));
    import(file);
    QCOMPARE(sui.calls.size(), 2); // the format hint and the open dialog, no summary
    QCOMPARE(sui.calls.at(0).instruction, QStringLiteral("Teilnehmerdaten aus Textdatei einlesen"));
    QCOMPARE(rows(), 4);
    QCOMPARE(value(u"Verein"_qs, u"Name='Müller'"_qs).toString(), QStringLiteral("TV Süd"));
    QCOMPARE(value(u"Geschlecht"_qs, u"Name='Müller'"_qs).toString(), QStringLiteral("M"));
    QCOMPARE(value(u"Jahrgang"_qs, u"Name='Meier'"_qs).toInt(), 2011);
    QCOMPARE(value(u"Altersgruppe"_qs, u"Name='Meier'"_qs).toString(), QStringLiteral("W13"));
    QCOMPARE(value(u"Geschlecht"_qs, u"Name='Mustermann'"_qs).toString(), QStringLiteral("W"));
    QVERIFY(value(u"Geburtsdatum"_qs, u"Name='Mustermann'"_qs).isNull());
    QCOMPARE(value(u"Vorname"_qs, u"Name='Staffel Süd'"_qs).toString(),
             QStringLiteral("(Staffel)"));
    QCOMPARE(value(u"MStaffel"_qs, u"Name='Staffel Süd'"_qs).toInt(), 1);
    QCOMPARE(value(u"N3Name"_qs, u"Name='Staffel Süd'"_qs).toString(), QStringLiteral("Clara"));

    // A second import, with names in other letter case and a club changed, updates.
    QString again = Participants;
    // The case-changed names must still find the earlier row, so the import updates it instead of
    // adding a fifth.
    again.replace(u"Müller;Jörg;m;2012;TV Süd"_qs, u"MÜLLER;jörg;m;2012;SC Nord"_qs);
    import(writeFile(dir, encoded(again, encoding)));
    // The row is then found under the new spelling MÜLLER with the new club.
    QCOMPARE(rows(), 4);
    QCOMPARE(value(u"Verein"_qs, u"Name='MÜLLER'"_qs).toString(), QStringLiteral("SC Nord"));
}

void TestDataImportText::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("invalid bytes")
        << QByteArray("Adler;Anna;W;2012\r\nBerg;\x01\x02;W;2012\r\n")
        << "Die Datei \"teilnehmer.txt\" ist keine Textdatei: Zeile 2 enthält Zeichen, "
           "die in keinem Text vorkommen.";
    QTest::newRow("refused third line")
        << QByteArray(
               "Adler;Anna;W;2012\r\nBerg;Ben;M;2011\r\nZukunft;Zoe;W;2030\r\nDach;Dora;W;2012\r\n")
        << "Zeile 3 der Datei kann nicht gespeichert werden:\nZukunft;Zoe;W;2030\n\nDer Jahrgang 2030 liegt nach dem "
           "Wettkampfjahr 2024.\nBitte korrigieren Sie das Feld 'Jahrgang'.";
}

// A first import stores one row. The failing import must leave exactly that row, in the file and
// in the open table alike, so rows read before the refused line are taken back too. The dialog
// shows the message HTML-escaped.
void TestDataImportText::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    testsupport::ScriptedUi sui;
    ui = &sui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Text")));
    import(writeFile(dir, "Vorher;Vera;W;2012\r\n"));
    QCOMPARE(rows(), 1);
    import(writeFile(dir, bytes));
    const testsupport::UiCall *error = sui.last(QStringLiteral("task"));
    QVERIFY(error);
    QCOMPARE(error->content, message.toHtmlEscaped());
    QCOMPARE(rows(), 1);
    QCOMPARE(dmData->tbDaten->RecordCount(), 1);
}

PISTO_TEST_MAIN(TestDataImportText)
#include "test_dataimporttext.moc"
