// The masters age-factor grid: the built-in default file, loading a competition's file, the
// look-up, and the file format.

#include "competition/vlWettkampf.h"
#include "support/FailingWriter.h"
#include "support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QByteArray readAll(const QString &path)
{
    // Opens read-only and returns the whole content, or an empty array when the file cannot be
    // opened, so a missing file simply fails the byte comparisons that use it.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    // True only when the open succeeds and every byte is written; the && skips the write after a
    // failed open, and a short write also counts as failure.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString decodeUtf16(const QByteArray &bytes)
{
    // Skips the two-byte mark that starts the format and reads the rest as UTF-16 code units; the
    // size is halved, so an odd trailing byte is dropped (12 bytes give 5 characters).
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
}

// A small grid with one row: "100m" and one factor for M45.
QByteArray smallFile(const QString &factorText)
{
    // SetSize and SetCell take the column first, then the row: row 0 holds "Disziplin" and the
    // band labels in columns 1 to 3, and row 1 holds "100m" in column 0 with the factor only under
    // M45. M40 and W45 stay empty, so only ages 45 to 49 of men get a factor from this grid.
    TextGrid g;
    g.SetSize(4, 2);
    g.SetCell(0, 0, QStringLiteral("Disziplin"));
    g.SetCell(1, 0, QStringLiteral("M40"));
    g.SetCell(2, 0, QStringLiteral("M45"));
    g.SetCell(3, 0, QStringLiteral("W45"));
    g.SetCell(0, 1, QStringLiteral("100m"));
    g.SetCell(2, 1, factorText);
    return agefactors::writeGrid(g);
}

} // namespace

// m_dir lives for the whole run and gives the tests a scratch folder that is removed at the end.
class TestAltersfaktoren : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // The competition model is set up before any test touches AgeFactorTable or
        // DisciplineCatalog, and cleanupTestCase finalizes it after the last test.
        QVERIFY(m_dir.isValid());
        InitializeCompetitionModel();
    }
    void cleanupTestCase() { FinalizeCompetitionModel(); }

    void defaultFileFormat()
    {
        const QByteArray bytes = TVLPunkteTabelle::DefaultFileBytes();
        QVERIFY(bytes.startsWith("\xFF\xFE"));
        const QString text = decodeUtf16(bytes);
        QVERIFY(text.startsWith(QStringLiteral("29,20\r\ncw 0,70\r\ncw 1,70\r\n")));
        QVERIFY(text.endsWith(QStringLiteral("\r\n")));
        // Any line feed not preceded by a carriage return fails the check, so every line end must
        // be CR LF.
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[^\\r]\\n"))));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.at(29), QStringLiteral("cw 28,70"));
        QCOMPARE(lines.at(30), QStringLiteral("0,0,Disziplin"));
        QVERIFY(lines.contains(QStringLiteral("1,2,0,9869"))); // M35 of "100m"
        // Written and read back, the default grid gives the same bytes.
        QCOMPARE(agefactors::writeGrid(TVLPunkteTabelle::DefaultGrid()), bytes);
    }

    void folderWithoutFileGetsTheDefault()
    {
        // The folder "neu" does not exist yet; loading must create it and write the built-in file
        // byte for byte.
        const QString path =
            m_dir.filePath(QStringLiteral("neu/Punkteberechung_Altersfaktoren.dat"));
        AgeFactorTable->DataFileAltersfaktoren = path;
        AgeFactorTable->LoadData();
        QVERIFY(QFile::exists(path));
        QCOMPARE(readAll(path), TVLPunkteTabelle::DefaultFileBytes());
        // 29 columns are "Disziplin", M35 to M100 in steps of five (14 bands, columns 1 to 14) and
        // W35 to W100 (columns 15 to 28); row 19 is the last discipline row.
        QCOMPARE(AgeFactorTable->Altersfaktoren.ColCount(), 29);
        QCOMPARE(AgeFactorTable->Altersfaktoren.RowCount(), 20);
        QCOMPARE(AgeFactorTable->Altersfaktoren.Cells(0, 0), QStringLiteral("Disziplin"));
        QCOMPARE(AgeFactorTable->Altersfaktoren.Cells(14, 0), QStringLiteral("M100"));
        QCOMPARE(AgeFactorTable->Altersfaktoren.Cells(15, 0), QStringLiteral("W35"));
        QCOMPARE(AgeFactorTable->Altersfaktoren.Cells(0, 19), QStringLiteral("Gewicht"));
    }

    // The data rows come from the support helper; each run builds its own FailingDisk.
    void failedWriteLeavesNoFile_data() { testsupport::FailingDisk::addRows(); }
    void failedWriteLeavesNoFile()
    {
        testsupport::FailingDisk disk;
        // Without a usable folder the helper reports why, and the row is skipped instead of
        // failing.
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        const QString path = disk.folder() + QStringLiteral("/Punkteberechung_Altersfaktoren.dat");
        // The failure is armed after the path is built and before LoadData, so it is the writing
        // of the default file that fails.
        disk.fail();
        AgeFactorTable->DataFileAltersfaktoren = path;
        AgeFactorTable->LoadData();
        // No short file that would hide the default at the next start: none at all.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(AgeFactorTable->Altersfaktoren, TVLPunkteTabelle::DefaultGrid());
    }

    void factors_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sex");
        QTest::addColumn<int>("age");
        QTest::addColumn<double>("factor");
        // Ages fall into five-year bands: 47 reads the M45 column, 89 the W85 column and 104 the
        // W100 column. An empty cell, a discipline without a row, an age below 35 and an unknown
        // sex all give 0.0.
        QTest::newRow("100m M47") << "100m"
                                  << "M" << 47 << 0.9287;
        // The lower-case sex "m" finds the same factor as "M", while the lower-case code "weit"
        // further down finds no row, so codes must match exactly.
        QTest::newRow("100m m47") << "100m"
                                  << "m" << 47 << 0.9287;
        QTest::newRow("100m W100 empty") << "100m"
                                         << "W" << 100 << 0.0;
        QTest::newRow("100m M100") << "100m"
                                   << "M" << 100 << 0.3705;
        QTest::newRow("50m no row") << "50m"
                                    << "M" << 40 << 0.0;
        QTest::newRow("Weit M34 no band") << "Weit"
                                          << "M" << 34 << 0.0;
        QTest::newRow("Weit M35") << "Weit"
                                  << "M" << 35 << 1.0317;
        QTest::newRow("Weit W85") << "Weit"
                                  << "W" << 89 << 2.9154;
        QTest::newRow("Weit W90 empty") << "Weit"
                                        << "W" << 90 << 0.0;
        QTest::newRow("Kugel W104") << "Kugel"
                                    << "W" << 104 << 4.3917;
        QTest::newRow("Kugel M70") << "Kugel"
                                   << "M" << 72 << 1.3471;
        QTest::newRow("weit lower case") << "weit"
                                         << "M" << 50 << 0.0;
        QTest::newRow("unknown sex") << "100m"
                                     << "X" << 50 << 0.0;
        // Rows filled from the world-masters tables, one implement per band.
        QTest::newRow("60m M35") << "60m"
                                 << "M" << 35 << 0.9859;
        QTest::newRow("110mHü M35 0.991 m") << "110mHü"
                                            << "M" << 35 << 0.9901;
        QTest::newRow("110mHü M50 none") << "110mHü"
                                         << "M" << 50 << 0.0;
        QTest::newRow("Diskus M45 2 kg") << "Diskus"
                                         << "M" << 45 << 1.2049;
        QTest::newRow("Diskus M50 1.5 kg") << "Diskus"
                                           << "M" << 50 << 1.0218;
        QTest::newRow("Diskus W75 0.75 kg") << "Diskus"
                                            << "W" << 75 << 2.1546;
        QTest::newRow("Hammer M80 3 kg") << "Hammer"
                                         << "M" << 80 << 1.8654;
        QTest::newRow("Speer W50 500 g") << "Speer"
                                         << "W" << 50 << 1.3147;
        QTest::newRow("Gewicht W60 5.45 kg") << "Gewicht"
                                             << "W" << 60 << 1.2108;
        // A run's factor never lengthens the time: the bands whose source race differs hold 1.
        QTest::newRow("80mHü M70 capped") << "80mHü"
                                          << "M" << 70 << 1.0;
        QTest::newRow("80mHü W40 capped") << "80mHü"
                                          << "W" << 40 << 1.0;
        QTest::newRow("80mHü W54 capped") << "80mHü"
                                          << "W" << 54 << 1.0;
        QTest::newRow("80mHü W55 capped") << "80mHü"
                                          << "W" << 55 << 1.0;
        QTest::newRow("80mHü W60 from the tables") << "80mHü"
                                                   << "W" << 60 << 0.9924;
        QTest::newRow("800m W35") << "800m"
                                  << "W" << 35 << 0.9951;
        QTest::newRow("800m M35 none") << "800m"
                                       << "M" << 35 << 0.0;
    }
    void factors()
    {
        // Each row uses a fresh table holding the built-in grid, so it does not depend on what
        // other tests loaded into AgeFactorTable. QCOMPARE on doubles compares fuzzily, so 0.9287
        // matches the value parsed from "0,9287".
        QFETCH(QString, code);
        QFETCH(QString, sex);
        QFETCH(int, age);
        QFETCH(double, factor);
        TVLPunkteTabelle table;
        table.Altersfaktoren = TVLPunkteTabelle::DefaultGrid();
        QCOMPARE(table.GetAltersfaktor(code, sex, age), factor);
    }

    // Which bands have a factor, row by row.
    void defaultCoverage_data()
    {
        // The bands are space-separated ranges, each a sex letter with the first and last band,
        // covering every fifth age between them; "W35-W35" is a single band, and a row without a
        // range for a sex has no factor for it.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("bands");
        // Used by the throwing rows, which have a factor in every one of the 28 bands.
        const QString all = QStringLiteral("M35-M100 W35-W100");
        QTest::newRow("60m") << "60m"
                             << "M35-M100 W35-W95";
        QTest::newRow("100m") << "100m"
                              << "M35-M100 W35-W95";
        QTest::newRow("Hoch") << "Hoch"
                              << "M35-M100 W35-W95";
        QTest::newRow("200m") << "200m"
                              << "M35-M100 W35-W90";
        QTest::newRow("Stab") << "Stab"
                              << "M35-M100 W35-W90";
        QTest::newRow("400m") << "400m"
                              << "M35-M95";
        QTest::newRow("1000m") << "1000m"
                               << "M35-M95";
        QTest::newRow("1500m") << "1500m"
                               << "M35-M95";
        QTest::newRow("800m") << "800m"
                              << "W35-W90";
        QTest::newRow("60mHü") << "60mHü"
                               << "M35-M90 W35-W95";
        QTest::newRow("80mHü") << "80mHü"
                               << "M70-M90 W40-W90";
        QTest::newRow("100mHü") << "100mHü"
                                << "M50-M65 W35-W35";
        QTest::newRow("110mHü") << "110mHü"
                                << "M35-M45";
        QTest::newRow("Weit") << "Weit"
                              << "M35-M100 W35-W85";
        for (const char *c : {"Kugel", "Diskus", "Hammer", "Speer", "Gewicht"})
            QTest::newRow(c) << QString::fromUtf8(c) << all;
    }
    void defaultCoverage()
    {
        QFETCH(QString, code);
        QFETCH(QString, bands);
        QSet<QString> expected;
        // Expands each range into labels, for example "M35-M45" into M35, M40 and M45; mid(1)
        // drops the sex letter before the number is read.
        for (const QString &range : bands.split(QLatin1Char(' '))) {
            const QString sex = range.left(1);
            const int from = range.section(QLatin1Char('-'), 0, 0).mid(1).toInt();
            const int to = range.section(QLatin1Char('-'), 1, 1).mid(1).toInt();
            for (int b = from; b <= to; b += 5)
                expected.insert(sex + QString::number(b));
        }
        const TextGrid g = TVLPunkteTabelle::DefaultGrid();
        int row = -1;
        // The row is the last one whose column 0 equals the code; it stays -1 when none does,
        // which the check below rejects.
        for (int r = 1; r < g.RowCount(); ++r)
            if (g.Cells(0, r) == code)
                row = r;
        QVERIFY(row > 0);
        QSet<QString> actual;
        // Every non-empty cell adds its column's band label to the set, so the comparison at the
        // end catches both missing and unexpected bands.
        for (int c = 1; c < g.ColCount(); ++c) {
            const QString cell = g.Cells(c, row);
            if (cell.isEmpty())
                continue;
            actual.insert(g.Cells(c, 0));
            // Four decimals with a decimal comma, a plausible factor.
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d+,\\d{4}$")).match(cell).hasMatch(),
                     qPrintable(cell));
            const double f = agefactors::readFactor(cell);
            // Disciplines measured as "T" in the catalog are timed: their factor may not exceed 1,
            // while every other factor must be above 1.
            const bool timed = DisciplineCatalog->GetMessart(code) == QLatin1String("T");
            // Times shrink or stay, jumps and throws grow.
            if (timed)
                QVERIFY2(f <= 1.0, qPrintable(code + g.Cells(c, 0)));
            else
                QVERIFY2(f > 1.0, qPrintable(code + g.Cells(c, 0)));
            // A last plausibility range that any factor must fall inside, whatever the discipline.
            QVERIFY(f > 0.1 && f < 12.0);
        }
        QCOMPARE(actual, expected);
    }

    void columnLabels_data()
    {
        QTest::addColumn<QString>("sex");
        QTest::addColumn<int>("age");
        QTest::addColumn<QString>("label");
        // The label is the band of the age in upper case: the age is rounded down to a multiple of
        // five, is empty below 35 and stays at 100 above it, so 39 gives W35 and 123 gives W100.
        QTest::newRow("w39") << "w" << 39 << "W35";
        QTest::newRow("M40") << "M" << 40 << "M40";
        QTest::newRow("M34") << "M" << 34 << "";
        QTest::newRow("M0") << "M" << 0 << "";
        QTest::newRow("M99") << "M" << 99 << "M95";
        QTest::newRow("M100") << "M" << 100 << "M100";
        QTest::newRow("W104") << "W" << 104 << "W100";
        QTest::newRow("W123") << "W" << 123 << "W100";
    }
    void columnLabels()
    {
        QFETCH(QString, sex);
        QFETCH(int, age);
        QFETCH(QString, label);
        QCOMPARE(GetAltersfaktorSpalte(sex, age), label);
    }

    void existingFileIsKeptAndUsed()
    {
        // A competition's own file must neither be replaced by the default nor merged with it: the
        // 4-column grid is used as it stands, and "Weit", which has no row there, gives 0.0.
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromLatin1(AgeFactorFileName));
        const QByteArray own = smallFile(QStringLiteral("0,5000"));
        QVERIFY(writeAll(path, own));
        AgeFactorTable->DataFileAltersfaktoren = path;
        AgeFactorTable->LoadData();
        QCOMPARE(readAll(path), own);
        QCOMPARE(AgeFactorTable->GetAltersfaktor(QStringLiteral("100m"), QStringLiteral("M"), 47),
                 0.5);
        QCOMPARE(AgeFactorTable->Altersfaktoren.ColCount(), 4);
        QCOMPARE(AgeFactorTable->GetAltersfaktor(QStringLiteral("Weit"), QStringLiteral("M"), 47),
                 0.0);
    }

    // An unreadable file or one that cannot be written leaves the built-in grid in force,
    // never the grid of the competition opened before.
    void failuresFallBackToTheDefault_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty = the path cannot be written
        // The non-empty rows are written to the file verbatim.
        QTest::newRow("garbage") << QByteArray("\x01\x02\x03 nonsense", 12);
        QTest::newRow("bad size line") << QByteArray("\xFF\xFEx\0,\0y\0\r\0\n\0", 12);
        QTest::newRow("odd UTF-16 length") << QByteArray("\xFF\xFE"
                                                         "2\0"
                                                         "9\0"
                                                         ",",
                                                         7);
        // This row is also empty in the column; the test body builds its file from the tag
        // instead.
        QTest::newRow("cell outside the grid") << QByteArray();
        QTest::newRow("not writable") << QByteArray();
    }
    void failuresFallBackToTheDefault()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        // Some other competition's grid is in memory first.
        const QString other = dir.filePath(QStringLiteral("other.dat"));
        // Loading another grid first makes a failure visible: if the old grid stayed in force, M47
        // in "100m" would read 0.5 instead of the built-in 0.9287.
        QVERIFY(writeAll(other, smallFile(QStringLiteral("0,5000"))));
        AgeFactorTable->DataFileAltersfaktoren = other;
        AgeFactorTable->LoadData();
        QCOMPARE(AgeFactorTable->GetAltersfaktor(QStringLiteral("100m"), QStringLiteral("M"), 47),
                 0.5);

        QString path = dir.filePath(QString::fromLatin1(AgeFactorFileName));
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        // A plain file named "blocked" stands where a folder is expected, so the path below it can
        // be neither created nor written.
        if (tag == QLatin1String("not writable")) {
            // The folder is a plain file: nothing can be written below it.
            QVERIFY(writeAll(dir.filePath(QStringLiteral("blocked")), "x"));
            path =
                dir.filePath(QStringLiteral("blocked/") + QString::fromLatin1(AgeFactorFileName));
        } else if (tag == QLatin1String("cell outside the grid")) {
            // The small grid is 4 columns by 2 rows, so the appended cell at column 9, row 9 lies
            // outside it. The text is then re-encoded with the mark as UTF-16 code units.
            QByteArray b = smallFile(QStringLiteral("0,5000"));
            const QString text = decodeUtf16(b) + QStringLiteral("9,9,1,0000\r\n");
            b = QByteArray("\xFF\xFE", 2)
                + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
            QVERIFY(writeAll(path, b));
        } else {
            QVERIFY(writeAll(path, content));
        }
        AgeFactorTable->DataFileAltersfaktoren = path;
        AgeFactorTable->LoadData();
        // Whatever failed, the whole built-in grid is in memory afterwards, not merely a correct
        // look-up.
        QCOMPARE(AgeFactorTable->Altersfaktoren, TVLPunkteTabelle::DefaultGrid());
        QCOMPARE(AgeFactorTable->GetAltersfaktor(QStringLiteral("100m"), QStringLiteral("M"), 47),
                 0.9287);
        // The rows whose file is built in the body have empty content and skip this check.
        if (!content.isEmpty())
            QCOMPARE(readAll(path), content); // the user's file is left as it was
    }

    void factorsReadTheSameInEveryLocale()
    {
        // A default-constructed QLocale holds the current default, which is restored once the
        // English one, with its decimal point, has been tried.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Factors read the same with a comma or a point as the decimal separator, independent of
        // the default locale.
        QCOMPARE(agefactors::readFactor(QStringLiteral("0,9287")), 0.9287);
        QCOMPARE(agefactors::readFactor(QStringLiteral("0.9287")), 0.9287);
        TVLPunkteTabelle table;
        table.Altersfaktoren = TVLPunkteTabelle::DefaultGrid();
        QCOMPARE(table.GetAltersfaktor(QStringLiteral("100m"), QStringLiteral("M"), 47), 0.9287);
        QLocale::setDefault(saved);
        QCOMPARE(agefactors::readFactor(QStringLiteral("1.0317")), 1.0317);
        // Empty text, a non-number, two commas and "inf" all read as 0.0 instead of an error
        // value.
        QCOMPARE(agefactors::readFactor(QStringLiteral("")), 0.0);
        QCOMPARE(agefactors::readFactor(QStringLiteral("x")), 0.0);
        QCOMPARE(agefactors::readFactor(QStringLiteral("1,2,3")), 0.0);
        QCOMPARE(agefactors::readFactor(QStringLiteral("inf")), 0.0);
    }

    void gridFileRoundTrip()
    {
        // Only column 1 gets its own width; the other two are written with 70. Cells are written
        // row by row and empty ones are left out, so (2,1) comes before (1,2), and the commas in a
        // text stay part of that text.
        TextGrid g;
        g.SetSize(3, 3);
        g.SetCell(0, 0, QStringLiteral("Disziplin"));
        g.SetCell(1, 2, QStringLiteral("0,9869"));
        g.SetCell(2, 1, QStringLiteral("Text, mit Komma, ß"));
        g.SetColWidth(1, 90);
        const QByteArray bytes = agefactors::writeGrid(g);
        QCOMPARE(decodeUtf16(bytes),
                 QStringLiteral("3,3\r\ncw 0,70\r\ncw 1,90\r\ncw 2,70\r\n0,0,Disziplin\r\n"
                                "2,1,Text, mit Komma, ß\r\n1,2,0,9869\r\n"));
        TextGrid back;
        // Reading the bytes back must give an equal grid, column widths included.
        QVERIFY(agefactors::readGrid(bytes, back));
        QCOMPARE(back, g);
        // A hand-made file in UTF-8 with LF line ends reads too.
        TextGrid utf8;
        // A file without the mark, in UTF-8 and with bare line feeds, is read as well; the cell
        // keeps "0.9" as text and is not converted.
        QVERIFY(agefactors::readGrid(QByteArray("2,2\n0,1,100m\n1,1,0.9\n"), utf8));
        QCOMPARE(utf8.Cells(1, 1), QStringLiteral("0.9"));
        // Sizes that no grid needs are refused instead of allocated.
        TextGrid huge;
        // Refused as well: a zero column count, empty input and a cell line separated by
        // semicolons.
        QVERIFY(!agefactors::readGrid(QByteArray("100000,100000\r\n"), huge));
        QVERIFY(!agefactors::readGrid(QByteArray("0,5\r\n"), huge));
        QVERIFY(!agefactors::readGrid(QByteArray(), huge));
        QVERIFY(!agefactors::readGrid(QByteArray("2,2\r\n1;1;x\r\n"), huge));
    }

    // The built-in file is what the generator script makes from the reference data.
    void resourceIsReproducible()
    {
        // python3 is looked up on the search path, and the test skips when it is not found.
        const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
        if (python.isEmpty())
            QSKIP("python3 is not installed");
        const QString root = QStringLiteral(PISTO_SOURCE_DIR);
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("gen.dat"));
        QProcess p;
        // PISTO_SOURCE_DIR gives the source root at compile time; the script writes its grid to
        // the scratch path and gets up to 60000 ms to finish.
        p.start(python, {root + QStringLiteral("/scripts/gen-age-factors.py"), out});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        // Both the freshly generated file and the resource in the source tree must equal the
        // built-in bytes.
        QCOMPARE(readAll(out), TVLPunkteTabelle::DefaultFileBytes());
        QCOMPARE(readAll(root + QStringLiteral("/resources/DAT_Punkteberechnung_Altersfaktoren")),
                 TVLPunkteTabelle::DefaultFileBytes());
    }
};

// The test class is declared in this .cpp, so the moc output included below supplies its Q_OBJECT
// code.
PISTO_TEST_MAIN(TestAltersfaktoren)
#include "test_altersfaktoren.moc"
