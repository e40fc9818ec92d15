// The one writing path of the imports: one transaction, refused rows skipped and named after the
// end message, and an error midway (the import's own, a full disk) taking everything back.

#include "competition/vlWettkampf.h"
#include "platform/db/Connection.h"
#include "platform/db/Table.h"
#include "storage/Data.h"
#include "storage/ImportRun.h"
#include "storage/Wettkampfdaten.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/SmallDisk.h"
#include "support/TestMain.h"

using importrun::ImportRun;

namespace {

// Counts through SQL instead of the table, so the result shows what actually reached the database
// file.
int rowCount(db::Connection &c)
{
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM wettkampfdaten")).toInt();
}

// Appends a participant, or edits the one of that name.
std::function<void(db::Table &)> participant(const QString &name, int jahrgang)
{
    // The lambda captures name and year by value, so it outlives this call. Locate decides between
    // Edit and Append, so a second store for the same name changes that row: Adler with 2012 and
    // then with 2013 gives Inserted, then Updated.
    return [=](db::Table &tb) {
        if (tb.Locate(QStringLiteral("Name"), name))
            tb.Edit();
        else
            tb.Append();
        tb.FieldByName(QStringLiteral("Name")).SetAsString(name);
        tb.FieldByName(QStringLiteral("Vorname")).SetAsString(QStringLiteral("Anna"));
        tb.FieldByName(QStringLiteral("Geschlecht")).SetAsString(QStringLiteral("W"));
        tb.FieldByName(QStringLiteral("Jahrgang")).SetAsInteger(jahrgang);
    };
}

} // namespace

class TestImportRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The model is created only if no earlier setup made one.
        if (!Competition)
            InitializeCompetitionModel();
    }
    void skipsRefusedRowsAndNamesThem();
    void noteListsTheFirstTen();
    void errorMidwayTakesEverythingBack();
    void fullDiskTakesEverythingBack();
};

void TestImportRun::skipsRefusedRowsAndNamesThem()
{
    testsupport::ScriptedUi sui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Import")));
    db::Table &tb = *dmData->tbDaten;
    {
        // The checks after this block run once the run has gone out of scope.
        ImportRun run(tb);
        QCOMPARE(run.store(participant(QStringLiteral("Adler"), 2012)), ImportRun::Inserted);
        // The row rules refuse a birth year after the competition year (2024).
        QCOMPARE(run.store(participant(QStringLiteral("Zukunft"), 2030)), ImportRun::Refused);
        // A row the caller rejects itself counts among the refused rows without touching the
        // table. The note lists refusals in the order they were recorded, so Zukunft comes first
        // and this row last.
        run.skip(QStringLiteral("Ohne, Vorname"), QStringLiteral("Der Vorname fehlt."));
        QCOMPARE(run.store(participant(QStringLiteral("Adler"), 2013)), ImportRun::Updated);
        QCOMPARE(run.store(participant(QStringLiteral("Berg"), 2011)), ImportRun::Inserted);
        run.commit();
        // Adler inserted, Adler updated and Berg inserted give 2 inserts and 1 update. The two
        // refusals are the birth year and the skip.
        QCOMPARE(run.inserted(), 2);
        QCOMPARE(run.updated(), 1);
        QCOMPARE(run.refused().size(), 2);
        const QString note = importrun::refusalNote(run.refused());
        QVERIFY2(note.startsWith(QStringLiteral(
                     "<br><br>2 Datensätze wurden nicht übernommen:<br><b>Zukunft, Anna</b>: "
                     "Der Jahrgang 2030 liegt nach dem Wettkampfjahr 2024.")),
                 qPrintable(note));
        QVERIFY(note.endsWith(QStringLiteral("<br><b>Ohne, Vorname</b>: Der Vorname fehlt.")));
    }
    // ScriptedUi records every dialog request, so an empty list means the import asked nothing.
    QVERIFY(sui.calls.isEmpty()); // nothing asked per row
    QCOMPARE(rowCount(dmData->DataBase), 2);
    QCOMPARE(tb.RecordCount(), 2);
    QCOMPARE(dmData->DataBase
                 .scalar(QStringLiteral("SELECT Jahrgang FROM wettkampfdaten WHERE Name='Adler'"))
                 .toInt(),
             2013);
}

void TestImportRun::noteListsTheFirstTen()
{
    QList<importrun::RefusedRow> rows;
    // The names contain angle brackets and the reason contains an ampersand, so the HTML form must
    // escape them. The first field appears as the start number.
    for (int i = 1; i <= 12; ++i)
        rows.append(
            {i, QStringLiteral("Nr%1, <Anna>").arg(i), QString(), QStringLiteral("Grund & Folge")});
    const QString html = importrun::refusalNote(rows);
    // With 12 rows, only 10 get a bold entry. Rows 11 and 12 are folded into the closing "… und 2
    // weitere" line.
    QCOMPARE(html.count(QStringLiteral("<b>")), 10);
    QVERIFY(html.contains(
        QStringLiteral("<b>Startnummer 10 – Nr10, &lt;Anna&gt;</b>: Grund &amp; Folge")));
    QVERIFY(!html.contains(QStringLiteral("Nr11")));
    QVERIFY(html.endsWith(QStringLiteral("… und 2 weitere Datensätze")));
    // The plain form uses newlines instead of <br>, no bold, and leaves the text unescaped.
    const QString plain = importrun::refusalNote(rows, false);
    QVERIFY(plain.startsWith(QStringLiteral("\n12 Datensätze wurden nicht übernommen:\n"
                                            "Startnummer 1 – Nr1, <Anna>: Grund & Folge\n")));
    // An empty list yields an empty string.
    QVERIFY(importrun::refusalNote({}).isEmpty());
}

void TestImportRun::errorMidwayTakesEverythingBack()
{
    testsupport::ScriptedUi sui;
    testsupport::DataFixture fx;
    QVERIFY(fx.openNew(QStringLiteral("Import")));
    db::Table &tb = *dmData->tbDaten;
    {
        ImportRun run(tb);
        // This committed row is the baseline that must survive the failing run below.
        run.store(participant(QStringLiteral("Vorher"), 2012));
        run.commit();
    }
    try {
        ImportRun run(tb);
        // The year is changed inside the failing run. After the rollback it must read 2012 again.
        run.store(participant(QStringLiteral("Vorher"), 2010));
        run.store(participant(QStringLiteral("Adler"), 2012));
        run.store(participant(QStringLiteral("Berg"), 2012));
        // The run is destroyed by the throw without commit. Every store it made, including the
        // edit, must be undone.
        throw platform::Error(QStringLiteral("Die Datei ist beschädigt."));
    } catch (const platform::Error &e) {
        QCOMPARE(e.message(), QStringLiteral("Die Datei ist beschädigt."));
    }
    QCOMPARE(rowCount(dmData->DataBase), 1);
    QCOMPARE(tb.RecordCount(), 1);
    QCOMPARE(dmData->DataBase.scalar(QStringLiteral("SELECT Jahrgang FROM wettkampfdaten")).toInt(),
             2012);
    // Depth 0 means no transaction is left open that would absorb later writes.
    QCOMPARE(dmData->DataBase.transactionDepth(), 0);
    // A retry starts clean.
    ImportRun again(tb);
    QCOMPARE(again.store(participant(QStringLiteral("Adler"), 2012)), ImportRun::Inserted);
    again.commit();
    QCOMPARE(rowCount(dmData->DataBase), 2);
}

void TestImportRun::fullDiskTakesEverythingBack()
{
    // A 256 KiB filesystem; on systems where one cannot be made, the test is skipped.
    testsupport::SmallDisk disk(256 * 1024);
    if (!disk.valid())
        QSKIP(qPrintable(disk.whyNot()));
    const QString file = disk.path() + QStringLiteral("/wettkampfdaten.dat");
    db::Connection conn;
    conn.open(file);
    CreateCompetitionTable(conn);
    // A small page cache makes the rows reach the file while the import still runs.
    conn.exec(QStringLiteral("PRAGMA cache_size=8"));
    db::Table tb(&conn);
    tb.setTableName(WettkampfdatenTable);
    tb.Open();
    // Filling the disk first makes the import's writes fail partway.
    disk.fill();
    const QString text(30, QLatin1Char('x'));
    bool failed = false;
    try {
        ImportRun run(tb);
        // 5000 rows, each with three fields of over 30 characters, cannot fit. The failure may
        // surface from store or from commit as a db::Error.
        for (int i = 0; i < 5000; ++i) {
            run.store([&](db::Table &t) {
                t.Append();
                t.FieldByName(QStringLiteral("Name")).SetAsString(text + QString::number(i));
                t.FieldByName(QStringLiteral("Vorname")).SetAsString(text);
                t.FieldByName(QStringLiteral("Verein")).SetAsString(text);
            });
            // A disk failure must raise an error and never be recorded as a refused row.
            QVERIFY2(run.refused().isEmpty(), "a full disk is no fault of a row");
        }
        run.commit();
    } catch (const db::Error &e) {
        failed = true;
        QVERIFY(db::isFileFault(e));
    }
    // Zero rows in both the file and the table show that the partial import was rolled back
    // completely.
    QVERIFY(failed);
    QCOMPARE(rowCount(conn), 0);
    QCOMPARE(tb.RecordCount(), 0);
}

PISTO_TEST_MAIN(TestImportRun)
#include "test_importrun.moc"
