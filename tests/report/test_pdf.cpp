#include "platform/report/Renderer.h"
#include "support/FailingWriter.h"
#include "support/TestMain.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace report;

namespace {

PreparedReport twoPages()
{
    Document d = Document::createDefault();
    Band m;
    m.kind = BandKind::MasterData;
    m.name = QStringLiteral("Teilnehmer");
    m.height = 130;
    Item t;
    t.name = QStringLiteral("Memo1");
    t.width = 150;
    t.height = 10;
    t.font.pointSize = 14;
    t.text = QStringLiteral("Urkunde für [Teilnehmer.Name] – Seite [PAGE#] von [TOTALPAGES#]");
    m.items.push_back(t);
    Item bc;
    bc.kind = ItemKind::Barcode;
    bc.name = QStringLiteral("Barcode1");
    bc.y = 20;
    bc.width = 50;
    bc.height = 15;
    bc.text = QStringLiteral("0815");
    m.items.push_back(bc);
    d.pages[0].bands.push_back(m);
    TableSource rows({QStringLiteral("Name")});
    rows.addRow({QStringLiteral("Jörg Müller")});
    rows.addRow({QStringLiteral("Anna Weiß")});
    rows.addRow({QStringLiteral("Zoë Groß")});
    const ValueProvider provider = [&rows](const QString &n) -> std::optional<QString> {
        if (n == QLatin1String("Teilnehmer.Name"))
            return rows.field(rows.currentRow(), QStringLiteral("Name")).toString();
        return std::nullopt;
    };
    return Engine::prepare(d, &rows, provider);
}

} // namespace

class TestPdf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void exportReadsBack()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("Formular.pdf"));
        const PreparedReport r = twoPages();
        QCOMPARE(r.pageCount(), 2);
        int calls = 0;
        QString error;
        QVERIFY(exportPdf(r, file, QStringLiteral("VLK Pistomatikum"), QString(),
                          [&calls](int done, int total) {
                              ++calls;
                              return done <= total;
                          },
                          &error));
        QCOMPARE(calls, 2);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("%PDF-1.6"));
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("Urkunde für Jörg Müller – Seite 1 von 2")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Urkunde für Anna Weiß")));
        QVERIFY(text.contains(QStringLiteral("Zoë Groß – Seite 2 von 2")));
        QVERIFY(text.contains(QStringLiteral("0815")));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {file});
        QVERIFY(info.waitForFinished(30000));
        const QString meta = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(meta.contains(QRegularExpression(QStringLiteral("Creator:\\s+VLK Pistomatikum"))), qPrintable(meta));
        QVERIFY(meta.contains(QRegularExpression(QStringLiteral("Pages:\\s+2"))));
        QVERIFY(meta.contains(QRegularExpression(QStringLiteral("Page size:\\s+595"))));
    }

    void unwritableFileFailsAndKeepsTheOldOne()
    {
        QString error;
        QVERIFY(!exportPdf(twoPages(), QStringLiteral("/nonexistent/folder/x.pdf"), QStringLiteral("P"),
                           QString(), {}, &error));
        QCOMPARE(error, QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden. Der Ordner ist "
                                       "nicht vorhanden."));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("alt.pdf"));
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        // Stopped after the first page: the existing file stays as it was.
        QVERIFY(!exportPdf(twoPages(), file, QStringLiteral("P"), QString(),
                           [](int, int) { return false; }, &error));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("alt"));
    }

    void failedWriteKeepsTheOldFile_data() { testsupport::FailingDisk::addRows(); }
    void failedWriteKeepsTheOldFile()
    {
        testsupport::FailingDisk disk;
        if (disk.folder().isEmpty())
            QSKIP(qPrintable(disk.skipReason()));
        const QString file = disk.folder() + QStringLiteral("/liste.pdf");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        disk.fail();
        QString error;
        QVERIFY(!exportPdf(twoPages(), file, QStringLiteral("P"), QString(), {}, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Die PDF-Datei konnte nicht gespeichert werden. ")),
                 qPrintable(error));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("alt"));
    }
};

PISTO_TEST_MAIN(TestPdf)
#include "test_pdf.moc"
