// Table maintenance on a competition of PISTO_BENCH_N participants (10,000 unless set): the repair (of a current and of an
// older table), setting and removing the database password, the engine backup and restore,
// each beside the raw SQLite work of the same kind in the same run.

#include "frame/VLProg.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/BenchCompetition.h"
#include "support/CompetitionGenerator.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double timed(F f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Raw SQL on a file through the C API: a connection of ours only opens it (with the key and the
// German collation the indexes use), the statements go straight to SQLite.
void raw(const QString &file, const QString &key, const char *sql)
{
    db::Connection c;
    db::OpenOptions o;
    o.key = key;
    c.open(file, o);
    char *err = nullptr;
    if (sqlite3_exec(c.handle(), sql, nullptr, nullptr, &err) != SQLITE_OK)
        std::printf("raw statement failed: %s\n", err ? err : "?");
    sqlite3_free(err);
}

// The raw export of a file into a new one with another key, as the password change does.
double rawExport(const QString &file, const QString &key, const QString &target,
                 const QString &newKey)
{
    QFile::remove(target);
    const QByteArray sql =
        QStringLiteral("ATTACH DATABASE '%1' AS neu KEY '%2'; SELECT sqlcipher_export('neu'); "
                       "DETACH DATABASE neu;")
            .arg(target, newKey)
            .toUtf8();
    return timed([&] { raw(file, key, sql.constData()); });
}

// The participant table of an older version (1.12) filled with the generated rows: without the
// attempts, the 30 m and climbing columns and the relay members' names, the steeplechase as Float.
void writeOlderCompetition(const QString &generatedFile, const QString &folder)
{
    QDir().mkpath(folder);
    QVector<db::FieldDef> cols;
    QStringList names;
    for (db::FieldDef f : WettkampfdatenColumns()) {
        const QString n = f.name;
        if (n.endsWith(QLatin1String("_V")) || n.startsWith(QLatin1String("D30m_"))
            || n.startsWith(QLatin1String("DKlettern_"))
            || (n.size() == 6 && n.startsWith(QLatin1Char('N'))
                && n.endsWith(QLatin1String("Name"))))
            continue;
        if (n == u"D2000mHi_W")
            f.type = db::FieldType::Float;
        cols << f;
        names << db::quoteIdent(n);
    }
    db::Connection c;
    c.open(folder + QLatin1Char('/') + WettkampfdatenFile);
    db::TableMeta meta;
    meta.description = QStringLiteral("Wettkampfdaten");
    meta.majorVersion = 1;
    meta.minorVersion = 12;
    c.createTable(WettkampfdatenTable, cols, WettkampfdatenIndexes(), meta);
    c.scalar(QStringLiteral("ATTACH DATABASE ? AS gen KEY ''"), {generatedFile});
    c.exec(QStringLiteral("INSERT INTO wettkampfdaten (%1) SELECT %1 FROM gen.wettkampfdaten")
               .arg(names.join(u',')));
    c.exec(QStringLiteral("DETACH DATABASE gen"));
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::ScriptedUi ui;  // no dialog may stop a benchmark; the failures are counted below
    testsupport::DataFixture fx; // Prog, the settings store and dmData in a temporary data folder
    const QString dataDir = fx.dataDir();
    const QString folder = fx.competitionDir(QStringLiteral("Sportfest"));
    const int N = benchsupport::participantCount();
    testsupport::GenerateCompetition(folder, N);
    const QString file = folder + WettkampfdatenFile;
    writeOlderCompetition(file, dataDir + QStringLiteral("Alt"));
    const QString scratch = fx.root() + QStringLiteral("/roh.dat");
    if (!fx.open(QStringLiteral("Sportfest")))
        std::printf("open failed\n");
    dmData->DBClose();

    // repair of a current table: index rebuild, integrity check; beside it the raw REINDEX and
    // integrity check of a copy
    QFile::copy(file, scratch);
    const double rawRepair =
        timed([&] { raw(scratch, QString(), "REINDEX wettkampfdaten; PRAGMA integrity_check;"); });
    const double repair = timed([&] { dmData->DBRepair(folder); });
    // the upgrade of an older table: the steeplechase column rewritten, 81 columns added
    const double repairOld = timed([&] { dmData->DBRepair(dataDir + QStringLiteral("Alt")); });
    const double repairOldAgain = timed([&] { dmData->DBRepair(dataDir + QStringLiteral("Alt")); });
    const double optimise = timed([&] { dmData->DBOptimize(folder); });
    QFile::remove(scratch);
    QFile::copy(file, scratch);
    const double rawVacuum = timed([&] { raw(scratch, QString(), "VACUUM;"); });

    // the password: set, then removed; beside each the raw export of a copy of the same file
    const QString exported = fx.root() + QStringLiteral("/roh-export.dat");
    QFile::remove(scratch);
    QFile::copy(file, scratch);
    const double rawSet = rawExport(scratch, QString(), exported, QStringLiteral("geheim"));
    const double setPassword = timed([&] { dmData->DBSetPassword(QStringLiteral("geheim")); });
    QFile::remove(scratch);
    QFile::copy(file, scratch);
    const double rawRemove = rawExport(scratch, QStringLiteral("geheim"), exported, QString());
    const double removePassword = timed([&] { dmData->DBSetPassword(QString()); });

    // the engine backup of the open competition and its restore over the existing one
    dmData->DBOpen(false);
    const double backup = timed([&] { dmData->DataBaseBackup(); });
    dmData->DBClose();
    const QStringList backups =
        QDir(dataDir + QStringLiteral("_Backup")).entryList({QStringLiteral("*.bkp")});
    ui.answer(int(ui::ResultCustom1)); // replace the existing competition
    const double restore = backups.isEmpty() ? -1 : timed([&] {
        dmData->DataBaseRestore(dataDir + QStringLiteral("_Backup/") + backups.first());
    });
    int failures = 0;
    for (const auto &c : ui.callsOf(QStringLiteral("task")))
        failures += c.instruction != u"Datenbank aus Sicherungsdatei wiederherstellen?";

    std::printf("raw REINDEX + integrity_check of %d participants:        %.1f ms\n", N, rawRepair);
    std::printf(
        "DBRepair of %d participants (current table):             %.1f ms (target < %d ms)\n", N,
        repair, benchsupport::scaled(3000));
    std::printf(
        "DBRepair of %d participants (older table, upgraded):     %.1f ms (target < %d ms)\n", N,
        repairOld, benchsupport::scaled(3000));
    std::printf("DBRepair of the upgraded table again:                    %.1f ms\n",
                repairOldAgain);
    std::printf("raw VACUUM:                                               %.1f ms\n", rawVacuum);
    std::printf("DBOptimize:                                               %.1f ms\n", optimise);
    std::printf("raw sqlcipher_export into an encrypted file:              %.1f ms\n", rawSet);
    std::printf(
        "DBSetPassword, setting the password:                      %.1f ms (target < %d ms)\n",
        setPassword, benchsupport::scaled(2000));
    std::printf("raw sqlcipher_export of the encrypted file into a plain one: %.1f ms\n",
                rawRemove);
    std::printf(
        "DBSetPassword, removing the password:                     %.1f ms (target < %d ms)\n",
        removePassword, benchsupport::scaled(2000));
    std::printf("DataBaseBackup:                                           %.1f ms\n", backup);
    std::printf("DataBaseRestore over the existing competition:            %.1f ms\n", restore);
    if (failures > 0)
        std::printf("warning: %d task dialogs were shown during the benchmark\n", failures);
    return 0;
}
