// Built-in SQL scripts, the password probe of SQLite files and the table test.

#include "frame/VLUtils.h"
#include "storage/SQLiteFiles.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each test opens its own connection on a file in a fresh temporary folder, so no state passes
// between tests.
class TestSQLiteFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void settingsScriptTwiceLeavesOneTable();
    void missingResourceThrows();
    void encryptedFileAsksAndCancel_data();
    void encryptedFileAsksAndCancel();
    void missingFileIsNotCreated();
    void tableExistsWithoutCase();
};

void TestSQLiteFiles::settingsScriptTwiceLeavesOneTable()
{
    QTemporaryDir dir;
    db::Connection c;
    c.open(dir.filePath(QStringLiteral("wettkampfdaten.dat")));
    db::Query q(&c);
    // The settings script runs, a row is inserted, then the script runs again. The second run must
    // neither fail nor create a second table nor drop the inserted row.
    RunSQLResource(q, QStringLiteral("SQL_DBISAM_CreateTables_Einstellungen"));
    c.exec(
        QStringLiteral("INSERT INTO Einstellungen (Kategorie, Name, VS) VALUES ('A', 'B', 'C')"));
    RunSQLResource(q, QStringLiteral("SQL_DBISAM_CreateTables_Einstellungen"));
    // The query is left inactive once the script has run.
    QVERIFY(!q.Active());
    QCOMPARE(
        c
            .scalar(QStringLiteral(
                "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='Einstellungen'"))
            .toInt(),
        1);
    QCOMPARE(c.scalar(QStringLiteral("SELECT count(*) FROM Einstellungen")).toInt(), 1);
    // The column count, the table description and the name of the index at position 1 show that
    // the second run left the script's full schema in place.
    QCOMPARE(c.columns(QStringLiteral("Einstellungen")).size(), 21);
    QCOMPARE(c.tableMeta(QStringLiteral("Einstellungen")).description,
             QStringLiteral("VLK Einstellungen"));
    QCOMPARE(c.indexes(QStringLiteral("Einstellungen")).at(1).name, QStringLiteral("ixEintrag"));
}

void TestSQLiteFiles::missingResourceThrows()
{
    QTemporaryDir dir;
    db::Connection c;
    c.open(dir.filePath(QStringLiteral("x.dat")));
    db::Query q(&c);
    QVERIFY_THROWS_EXCEPTION(EVLError, RunSQLResource(q, QStringLiteral("SQL_GibtEsNicht")));
    QVERIFY(!q.Active());
}

void TestSQLiteFiles::encryptedFileAsksAndCancel_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<QString>("expected");
    // An invalid answer is a cancelled prompt and comes back as the "***Cancel***" marker. An
    // empty typed password comes back as an empty string, so the two cases stay apart.
    QTest::newRow("cancel") << QVariant() << "***Cancel***";
    QTest::newRow("typed") << QVariant(QStringLiteral("geheim")) << "geheim";
    QTest::newRow("empty") << QVariant(QString(QLatin1String(""))) << "";
}

void TestSQLiteFiles::encryptedFileAsksAndCancel()
{
    QFETCH(QVariant, answer);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("geschuetzt.vlkdat"));
    {
        // The connection lives only in this block, so the encrypted file is closed before the
        // probe reads it.
        db::Connection c;
        db::OpenOptions o;
        o.key = QStringLiteral("geheim");
        c.open(f, o);
        c.exec(QStringLiteral("CREATE TABLE t (x INTEGER)"));
    }
    testsupport::ScriptedUi ui;
    ui.answer(answer);
    QCOMPARE(GetSQLiteFilePassword(f, QStringLiteral("VLK Pistomatikum")), expected);
    // The probe asks exactly once, for a file password, under the given title and naming the
    // probed file.
    QCOMPARE(ui.callsOf(QStringLiteral("password")).size(), 1);
    const auto *call = ui.last(QStringLiteral("password"));
    QCOMPARE(call->password.kind, ui::PasswordKind::File);
    QCOMPARE(call->title, QStringLiteral("VLK Pistomatikum"));
    QCOMPARE(call->password.database, f);
}

void TestSQLiteFiles::missingFileIsNotCreated()
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("fehlt.vlkdat"));
    testsupport::ScriptedUi ui;
    // A cancel is queued in case the probe asks. The probe must return the cancel marker and must
    // leave no file behind at the missing path.
    ui.answer(QVariant());
    QCOMPARE(GetSQLiteFilePassword(f, QStringLiteral("P")), QStringLiteral("***Cancel***"));
    QVERIFY(!QFile::exists(f));
}

void TestSQLiteFiles::tableExistsWithoutCase()
{
    QTemporaryDir dir;
    db::Connection c;
    c.open(dir.filePath(QStringLiteral("s.dat")));
    c.exec(QStringLiteral("CREATE TABLE Schueler (x INTEGER)"));
    // The lookup ignores case, so "schueler" finds the table created as Schueler, while a table
    // that was never created is reported missing.
    QVERIFY(UniTableExists(c, QStringLiteral("schueler")));
    QVERIFY(!UniTableExists(c, QStringLiteral("Lehrer")));
}

PISTO_TEST_MAIN(TestSQLiteFiles)
#include "test_sqlitefiles.moc"
