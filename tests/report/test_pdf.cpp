/*
 * Checks PDF export of prepared reports from the outside, by reading the written files back with
 * the command-line tools pdftotext, pdfinfo and pdfimages and comparing text, page count, metadata
 * and pictures. The helpers twoPages and manyPages build documents whose master-data band is bound
 * to a one-column table through prepareNames, so each name in the list becomes one band instance.
 * The tests also cover the progress callback, a long export written in parts and joined by
 * detail::mergePdfParts, and the refusal to join parts that do not match. Further tests check that
 * an existing file keeps its bytes when export is stopped or fails. Tests that need pdftotext skip
 * when it is not installed.
 */
#include "platform/report/PdfMerge.h"
#include "platform/report/Renderer.h"
#include "support/FailingWriter.h"
#include "support/ReportItems.h"
#include "support/TestMain.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace report;

namespace {

// The document prepared with one row per name, "[Teilnehmer.Name]" giving the row's name.
PreparedReport prepareNames(const Document &d, const QStringList &names)
{
    // The source has the single column "Name", and each list entry becomes one row, in list order.
    TableSource rows({QStringLiteral("Name")});
    for (const QString &name : names)
        rows.addRow({name});
    // The lambda captures rows by reference and reads whichever row is current at each call, so
    // one provider answers for every row as the engine advances through the table.
    const ValueProvider provider = [&rows](const QString &n) -> std::optional<QString> {
        // This is the only name the provider answers. Every other name gets std::nullopt, which
        // leaves the value to the engine, as with the [PAGE#] and [TOTALPAGES#] placeholders.
        if (n == QLatin1String("Teilnehmer.Name"))
            return rows.field(rows.currentRow(), QStringLiteral("Name")).toString();
        return std::nullopt;
    };
    // rows is a local, so the provider and the source pointer are valid only during this call.
    return Engine::prepare(d, &rows, provider);
}

PreparedReport twoPages()
{
    // The band is 130 high. The tests expect three rows to make two pages, and pdfinfo reports the
    // page as 595 points wide.
    Document d = Document::createDefault();
    Band m = testsupport::band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 130);
    Item t = testsupport::textItem(
        QStringLiteral("Memo1"), 0, 0, 150, 10,
        QStringLiteral("Urkunde für [Teilnehmer.Name] – Seite [PAGE#] von [TOTALPAGES#]"));
    t.font.pointSize = 14;
    m.items.push_back(t);
    // The barcode's text "0815" is looked for in the text that pdftotext extracts.
    Item bc;
    bc.kind = ItemKind::Barcode;
    bc.name = QStringLiteral("Barcode1");
    bc.y = 20;
    bc.width = 50;
    bc.height = 15;
    bc.text = QStringLiteral("0815");
    m.items.push_back(bc);
    d.pages[0].bands.push_back(m);
    return prepareNames(d, {QStringLiteral("Jörg Müller"), QStringLiteral("Anna Weiß"),
                            QStringLiteral("Zoë Groß")});
}

// One page per row with its name and a half-transparent picture, for a report written in parts.
PreparedReport manyPages(int count)
{
    Document d = Document::createDefault();
    // At a height of 250, the test expects one band per page, so count names give count pages.
    Band m = testsupport::band(BandKind::MasterData, QStringLiteral("Teilnehmer"), 250);
    m.items.push_back(testsupport::textItem(
        QStringLiteral("Memo1"), 0, 0, 150, 10,
        QStringLiteral("Karte [Teilnehmer.Name] – Seite [PAGE#] von [TOTALPAGES#]")));
    Item pic;
    pic.kind = ItemKind::Picture;
    pic.name = QStringLiteral("Picture1");
    pic.y = 20;
    pic.width = 20;
    pic.height = 20;
    // Each pixel has an alpha of 128, so the picture needs a transparency mask. pdfimages then
    // lists two images per page, as longReportInParts checks.
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30, 128));
    // The QBuffer writes the encoded PNG straight into pic.picture.
    QBuffer png(&pic.picture);
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    m.items.push_back(pic);
    d.pages[0].bands.push_back(m);
    QStringList names;
    // The names Nr1, Nr2, … match the page numbers, so each extracted page can be checked against
    // its position.
    for (int i = 1; i <= count; ++i)
        names << QStringLiteral("Nr%1").arg(i);
    return prepareNames(d, names);
}

// Starts program, waits up to 60 seconds and returns everything it wrote to standard output.
// Standard error goes into *errors when a pointer is given. A program that does not start yields
// empty strings.
QString run(const QString &program, const QStringList &args, QString *errors = nullptr)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    if (errors)
        *errors = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestPdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Exports the three-name report and reads it back: the text with page placeholders filled in,
    // the barcode text, the creator, the page count and the A4 width.
    void exportReadsBack()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Formular.pdf"));
        const PreparedReport r = twoPages();
        // Three rows at two bands per page give 2 pages.
        QCOMPARE(r.pageCount(), 2);
        // The callback counts its calls and returns done <= total, which lets the export go on.
        int calls = 0;
        QString error;
        QVERIFY(exportPdf(
            r, file, QStringLiteral("VLK Pistomatikum"), QString(),
            [&calls](int done, int total) {
                ++calls;
                return done <= total;
            },
            &error));
        // The callback is expected once per page: 2 pages, 2 calls.
        QCOMPARE(calls, 2);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("%PDF-1.6"));
        QProcess p;
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Urkunde für Jörg Müller – Seite 1 von 2")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Urkunde für Anna Weiß")));
        QVERIFY(text.contains(QStringLiteral("Zoë Groß – Seite 2 von 2")));
        QVERIFY(text.contains(QStringLiteral("0815")));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        QVERIFY(info.waitForFinished(30000));
        const QString meta = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(meta.contains(QRegularExpression(QStringLiteral("Creator:\\s+VLK Pistomatikum"))),
                 qPrintable(meta));
        QVERIFY(meta.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));
        // 595 points is the width of A4: 210 mm × 72 / 25.4 ≈ 595.3.
        QVERIFY(meta.contains(QRegularExpression(QStringLiteral("Page size:\\s+595"))));
    }

    // A long report is written in parts at once and joined: every page in its order, its picture
    // on each, the progress told up to the last page, and a file the reader finds no fault in.
    // Long enough for more parts than the machine has processors. Stopped, it writes nothing.
    void longReportInParts()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        // 3000 pages is expected to need more parts than there are processors, so the joining of
        // many parts is exercised.
        const int count = 3000;
        const PreparedReport r = manyPages(count);
        QCOMPARE(r.pageCount(), count);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Karten.pdf"));
        int last = 0;
        QVERIFY(exportPdf(r, file, QStringLiteral("VLK Pistomatikum"), QStringLiteral("Karten"),
                          [&last](int done, int total) {
                              last = done;
                              return total == count;
                          }));
        QCOMPARE(last, count);

        QString errors;
        const QString meta = run(QStringLiteral("pdfinfo"), {file}, &errors);
        // pdfinfo and pdftotext report problems in the file on standard error, so empty errors
        // mean the joined file read without complaint.
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        // \b keeps, for example, "Pages: 30000" from matching the expected 3000.
        QVERIFY2(meta.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(count))),
                 qPrintable(meta));
        QVERIFY(meta.contains(QRegularExpression(QStringLiteral("Title:\\s+Karten"))));
        QVERIFY(meta.contains(QRegularExpression(QStringLiteral("Creator:\\s+VLK Pistomatikum"))));
        const QStringList pages =
            run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}, &errors)
                .split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
        QCOMPARE(pages.size(), count);
        for (int i = 0; i < count; ++i)
            QVERIFY2(pages[i].contains(
                         QStringLiteral("Karte Nr%1 – Seite %1 von %2").arg(i + 1).arg(count)),
                     qPrintable(pages[i]));
        // pdfimages is optional: without it, the count of pictures is not checked.
        if (!QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty()) {
            const QStringList images =
                run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}, &errors)
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QVERIFY2(errors.isEmpty(), qPrintable(errors));
            // Two heading lines, then the picture and its transparency mask on every page.
            QCOMPARE(images.size(), 2 + 2 * count);
        }

        QFile old(file);
        // Keeps the bytes of the finished file, to compare after the stopped export below.
        const QByteArray before = [&] {
            old.open(QIODevice::ReadOnly);
            return old.readAll();
        }();
        old.close();
        QString error;
        // The callback returns false once done reaches 50, so the export must fail with the stop
        // message and leave the earlier file unchanged.
        QVERIFY(!exportPdf(
            r, file, QStringLiteral("P"), QString(), [](int done, int) { return done < 50; },
            &error));
        QCOMPARE(error, QStringLiteral("Der Export wurde abgebrochen."));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), before);
    }

    // Parts that are no PDF of Qt's writer are not joined.
    void foreignPartsAreNotJoined()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.pdf"));
        // A report exported with the default arguments gives a valid single part, used as the good
        // input below.
        QVERIFY(exportPdf(twoPages(), file, QStringLiteral("P")));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray good = f.readAll();
        // Two copies of a valid part join to a non-empty result, which is how mergePdfParts
        // signals success.
        QVERIFY(!detail::mergePdfParts({good, good}).isEmpty());
        QByteArray outlined = good;
        // The replace adds an /Outlines entry to the catalog. It needs the catalog line to read
        // exactly "/Type /Catalog" plus a newline; otherwise outlined stays equal to good and the
        // check below fails.
        outlined.replace("/Type /Catalog\n", "/Type /Catalog\n/Outlines 1 0 R\n");
        // Plain junk, a part cut in half and a part with outlines: each paired with a good part
        // must make the merge return empty.
        for (const QByteArray &bad : {QByteArray("junk"), good.left(good.size() / 2), outlined})
            QVERIFY(detail::mergePdfParts({good, bad}).isEmpty());
    }

    void unwritableFileFailsAndKeepsTheOldOne()
    {
        QString error;
        // The folder does not exist. {} passes an empty progress callback, so no progress is
        // reported.
        QVERIFY(!exportPdf(twoPages(), QStringLiteral("/nonexistent/folder/x.pdf"),
                           QStringLiteral("P"), QString(), {}, &error));
        QCOMPARE(error,
                 QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden. Der Ordner ist "
                                "nicht vorhanden."));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("alt.pdf"));
        // The file first gets the bytes "alt", so it can be checked that nothing overwrites them.
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        // Stopped after the first page: the existing file stays as it was.
        QVERIFY(!exportPdf(
            twoPages(), file, QStringLiteral("P"), QString(), [](int, int) { return false; },
            &error));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("alt"));
    }

    // The data rows come from testsupport::FailingDisk::addRows, so this test runs once for each
    // way the disk can fail.
    void failedWriteKeepsTheOldFile_data() { testsupport::FailingDisk::addRows(); }
    void failedWriteKeepsTheOldFile()
    {
        testsupport::FailingDisk disk;
        // Without a folder that can be made to fail, the test skips with the reason FailingDisk
        // gives.
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        const QString file = disk.folder() + QStringLiteral("/liste.pdf");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        // fail() is called only after the old file is written, so only the export's writes meet
        // the failure.
        disk.fail();
        QString error;
        QVERIFY(!exportPdf(twoPages(), file, QStringLiteral("P"), QString(), {}, &error));
        // Only the common start of the message is checked, because the rest can differ with the
        // way the disk fails.
        QVERIFY2(
            error.startsWith(QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden. ")),
            qPrintable(error));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("alt"));
    }
};

PISTO_TEST_MAIN(TestPdf)
#include "test_pdf.moc"
