// The scoring-coefficient view: the cells of each table, the age-factor tab, copying and the
// printed table.

#include "competition/vlWettkampf.h"
#include "support/GridTyping.h"
#include "support/ModalDriver.h"
#include "support/PrintQueues.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"
#include "ui/fBerechnungsformeln.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::ModalDriver;

namespace {

// Finds the row whose first column holds code, or -1 when none does, which the caller's check on
// the row then rejects.
int rowOf(const QTableWidget *sg, const QString &code)
{
    for (int r = 0; r < sg->rowCount(); ++r)
        if (sg->item(r, 0) && sg->item(r, 0)->text() == code)
            return r;
    return -1;
}

// Columns 5 to 10 hold A, B and C for men and then for women, as the copied header shows; every
// cell there must have an item.
QStringList coefficients(const QTableWidget *sg, int row)
{
    QStringList c;
    for (int col = 5; col <= 10; ++col)
        c << sg->item(row, col)->text();
    return c;
}

} // namespace

class TestBerechnungsformeln : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        InitializeCompetitionModel();
        // the competition's age-factor file, with one factor changed to show it is the file's
        const QString path = m_dir.filePath(QStringLiteral("Punkteberechung_Altersfaktoren.dat"));
        TextGrid grid = TVLPunkteTabelle::DefaultGrid();
        grid.SetCell(1, 1, QStringLiteral("0,1234"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(agefactors::writeGrid(grid));
        f.close();
        // Pointing the table at this file makes the view read the changed factor instead of the
        // default grid.
        AgeFactorTable->DataFileAltersfaktoren = path;
    }
    void cleanupTestCase() { FinalizeCompetitionModel(); }

    void cells_data();
    void cells();
    void window();
    void copyAndPrint();
    void printSaysWhatTheQueueDid_data();
    void printSaysWhatTheQueueDid();
};

void TestBerechnungsformeln::cells_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("expected");
    // Values appear with the German decimal comma and a fixed number of decimals per table, and as
    // "--" where a coefficient has no value.
    QTest::newRow("IAAF Kugel") << 0 << "Kugel" << QStringList{"51,390000", "1,5", "1,050",
                                                               "56,021100", "1,5", "1,050"};
    QTest::newRow("IAAF 100m") << 0 << "100m" << QStringList{"25,434700", "18,0", "1,810",
                                                             "17,857000", "21,0", "1,810"};
    QTest::newRow("IAAF 80m without values") << 0 << "80m" << QStringList(6, "--");
    QTest::newRow("DLV 100mHü") << 1 << "100mHü"
                                << QStringList{"--", "--", "--", "2,01500", "--", "0,00810"};
    QTest::newRow("DLV 100m") << 1 << "100m" << QStringList{"4,34100", "--", "0,00676",
                                                            "4,00620", "--", "0,00656"};
    QTest::newRow("DLV Hammer negative")
        << 1 << "Hammer" << QStringList{"-2,17028", "--", "0,01392", "--", "--", "--"};
    // A six-digit B is shown without a group separator.
    QTest::newRow("Swiss 10000m no group separator")
        << 2 << "10000m"
        << QStringList{"0,000021844", "395879", "2,3", "0,000021257", "422397", "2,3"};
    QTest::newRow("Swiss Diskus without women")
        << 2 << "Diskus" << QStringList{"28,891406000", "494", "0,9", "--", "--", "--"};
}

void TestBerechnungsformeln::cells()
{
    QFETCH(int, table);
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    TfrmBerechnungsformeln w;
    // Filling first and switching the table afterwards checks that the switch itself refills the
    // rows.
    w.FillBerechnungsformeln();
    // switching the table refills every row
    w.cbBerechnungsformeln->setCurrentIndex(table);
    const int row = rowOf(w.sg, code);
    QVERIFY(row >= 0);
    QCOMPARE(coefficients(w.sg, row), expected);
    // One row for each discipline in the catalog, whichever table is chosen.
    QCOMPARE(w.sg->rowCount(), DisciplineCatalog->Count());
    // in every row of the national table both B columns are "--"
    if (table == 1)
        for (int r = 0; r < w.sg->rowCount(); ++r)
            QVERIFY(w.sg->item(r, 6)->text() == "--" && w.sg->item(r, 9)->text() == "--");
}

void TestBerechnungsformeln::window()
{
    // The driver's script runs once the modal window shows: it checks the window, takes the
    // screenshots and then presses OK, so that execute() returns.
    ModalDriver drv;
    drv.inspect([](QWidget *d) {
           auto *f = qobject_cast<TfrmBerechnungsformeln *>(d);
           QVERIFY(f);
           QCOMPARE(d->windowTitle(), QString(" Punkteberechnung Mehrkampf"));
           QCOMPARE(f->cbBerechnungsformeln->currentText(), QString("Internationale IAAF-Tabelle"));
           for (int c = 2; c <= 4; ++c)
               QVERIFY(f->sg->isColumnHidden(c));
           QCOMPARE(f->sg->horizontalHeaderItem(5)->text(), QString("A(m)"));
           // the age factors come from the competition's file
           QCOMPARE(f->sgAFS->columnCount(), 29);
           QCOMPARE(f->sgAFS->horizontalHeaderItem(1)->text(), QString("M35"));
           QCOMPARE(f->sgAFS->item(0, 1)->text(), QString("0,1234"));
           QCOMPARE(f->sgAFS->item(0, 1)->textAlignment() & Qt::AlignHorizontal_Mask,
                    int(Qt::AlignHCenter));
           testsupport::screenshot(d, "berechnungsformeln");
           QVERIFY(testsupport::sizeOnScreen(d, "berechnungsformeln_screen").isValid());
           // The age-factor tab is index 1; processEvents lets it lay out before the screenshot.
           f->pcTabs->setCurrentIndex(1);
           QCoreApplication::processEvents();
           testsupport::screenshot(d, "berechnungsformeln_altersfaktoren");
       })
        .press("btOK");
    TfrmBerechnungsformeln w;
    const bool ok = w.execute();
    // finished() is false when the script did not run to its end, and error() then says why.
    QVERIFY2(drv.finished(), qPrintable(drv.error()));
    QVERIFY(ok);
}

void TestBerechnungsformeln::copyAndPrint()
{
    TfrmBerechnungsformeln w;
    w.FillBerechnungsformeln();
    w.cbBerechnungsformeln->setCurrentIndex(2);
    w.CopyTable();
    // Rows are joined by CRLF and a CRLF also ends the last row, so split yields an empty last
    // element.
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    QCOMPARE(lines.first(), QString("Disziplin\t\tA(m)\tB(m)\tC(m)\tA(w)\tB(w)\tC(w)"));
    QVERIFY(
        lines.contains("10000m\t10000 m Lauf\t0,000021844\t395879\t2,3\t0,000021257\t422397\t2,3"));
    QCOMPARE(lines.size(), DisciplineCatalog->Count() + 2); // header, rows, the last line's end

    QCOMPARE(w.PrintTitle(), QString("Punkteberechnung: Swiss Athletics 2010"));
    const report::PreparedReport pages = w.PrintPages();
    QVERIFY(pages.pageCount() >= 1);
    QStringList texts;
    for (const report::PreparedPage &p : pages.pages)
        for (const report::PreparedItem &it : p.items)
            texts << it.text;
    // The title is printed once on every page.
    QCOMPARE(texts.count("Punkteberechnung: Swiss Athletics 2010"), pages.pageCount());
    QVERIFY(texts.contains("395879"));
    QVERIFY(!texts.contains("!99,9x;1;_")); // hidden columns are not printed
}

// "Tabelle drucken" prints without a preview; what the queue did is said all the same.
void TestBerechnungsformeln::printSaysWhatTheQueueDid_data()
{
    using Queue = testsupport::PrintQueues::Queue;
    QTest::addColumn<Queue>("queue");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("dialog");
    QTest::newRow("refusing") << Queue::Refusing << "Der Drucker nimmt keine Druckaufträge an"
                              << true;
    QTest::newRow("stopped") << Queue::Stopped << "Der Drucker ist angehalten" << true;
    QTest::newRow("no printer") << Queue::None << "Es ist kein Drucker eingerichtet. " << false;
    QTest::newRow("service down") << Queue::Down << "Der Druckdienst des Systems antwortet nicht. "
                                  << false;
}

void TestBerechnungsformeln::printSaysWhatTheQueueDid()
{
    QFETCH(testsupport::PrintQueues::Queue, queue);
    QFETCH(QString, said);
    QFETCH(bool, dialog);
    testsupport::ScriptedUi ui;
    testsupport::PrintQueues queues(queue);
    QTemporaryDir dir;
    TfrmBerechnungsformeln w;
    w.FillBerechnungsformeln();
    // sawDialog is read only after PrintTable() returns, to learn whether the print dialog
    // appeared.
    const auto sawDialog = testsupport::answerPrintDialog(&w, dir.filePath("Tabelle.pdf"));
    // Queued for a yes/no question; the row's dialog column decides whether a task dialog or that
    // question is the last thing PrintTable() shows.
    ui.answer(false); // no PDF instead
    w.PrintTable();
    QCOMPARE(*sawDialog, dialog);
    // With a dialog the outcome is told in a task dialog, without one in the yes/no question that
    // the queued false answers.
    const auto *shown = ui.last(dialog ? "task" : "yesno");
    QVERIFY(shown);
    // Only the start of the instruction is compared, so the rows' texts may be followed by more.
    QVERIFY2(shown->instruction.startsWith(said), qPrintable(shown->instruction));
}

PISTO_TEST_MAIN(TestBerechnungsformeln)
#include "test_berechnungsformeln.moc"
