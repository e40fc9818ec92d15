// Walking a competition of PISTO_BENCH_N participants (10,000 unless set) through the table cursor in name order,
// against a raw SQLite SELECT of the same rows in the same process.

#include "competition/vlWettkampf.h"
#include "frame/VLEinstellungen.h"
#include "frame/VLProg.h"
#include "platform/db/Table.h"
#include "platform/db/TableModel.h"
#include "platform/ui/UiServices.h"
#include "storage/CompetitionSchema.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/BenchCompetition.h"
#include "support/CompetitionGenerator.h"
#include "support/ScriptedUi.h"
#include "ui/Startup.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

template <class F>
double best(int runs, F f)
{
    double b = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        f();
        b = std::min(b, ms(t0, Clock::now()));
    }
    return b;
}

volatile double sink = 0;

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString dataDir = dir.filePath(QStringLiteral("Daten/"));
    const QString folder = dataDir + QStringLiteral("Sportfest");
    const int N = benchsupport::participantCount();
    const auto g0 = Clock::now();
    testsupport::GenerateCompetition(folder, N);
    std::printf("generate %d participants: %.1f ms\n", N, ms(g0, Clock::now()));
    const QString file = QDir(folder).filePath(WettkampfdatenFile);

    db::Connection conn;
    conn.open(file);

    // raw: every column of every row, in the order of ixName
    const double raw = best(5, [&] {
        sqlite3_stmt *st = nullptr;
        const char *sql =
            "SELECT * FROM wettkampfdaten ORDER BY Name COLLATE DE, Vorname COLLATE DE, rowid";
        sqlite3_prepare_v2(conn.handle(), sql, -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        double acc = 0;
        int rows = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: acc += double(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: acc += sqlite3_column_double(st, c); break;
                case SQLITE_TEXT:
                    acc += sqlite3_column_bytes(st, c) + (sqlite3_column_text(st, c) ? 1 : 0);
                    break;
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
        sink = acc + rows;
    });

    // cursor: open in ixName order and read every field of every row
    const double cursorAll = best(5, [&] {
        db::Table t(&conn);
        t.setTableName(WettkampfdatenTable);
        t.SetIndexName(QStringLiteral("ixName"));
        t.Open();
        double acc = 0;
        const int n = t.FieldCount();
        for (t.First(); !t.Eof(); t.Next())
            for (int c = 0; c < n; ++c) {
                const QVariant v = t.Fields(c).Value();
                acc += v.isValid() ? 1 : 0;
            }
        sink = acc;
    });

    // cursor: the usual walk that reads a few fields by name
    const double cursorFew = best(5, [&] {
        db::Table t(&conn);
        t.setTableName(WettkampfdatenTable);
        t.SetIndexName(QStringLiteral("ixName"));
        t.Open();
        double acc = 0;
        db::Field &name = t.FieldByName(QStringLiteral("Name"));
        db::Field &sum = t.FieldByName(QStringLiteral("SUMPunkte"));
        db::Field &weit = t.FieldByName(QStringLiteral("DWeit_W"));
        for (t.First(); !t.Eof(); t.Next())
            acc += name.AsString().size() + sum.AsInteger() + weit.AsFloat();
        sink = acc;
    });

    // raw: the engine's own open through SQLite's C API and the raw equivalent of the checks of an
    // existing file (quick_check, every record to its last column, no trigger or view): the
    // yardstick of the open below, whose trial of the schema shows against it
    const double checks = best(5, [&] {
        if (!benchsupport::RawOpenAndCheck(file))
            std::printf("raw open failed\n");
    });
    // ours: every check the open applies to an existing file (CheckCompetitionFile), and the
    // schema comparison alone
    const double ourChecks = best(5, [&] {
        db::Connection fresh;
        fresh.open(file);
        CheckCompetitionFile(fresh);
    });
    const double schemaOnly = best(5, [&] {
        db::Connection fresh;
        fresh.open(file);
        sink = CompetitionSchemaFaults(fresh).size();
    });
    // Finding damaged rows on opening: every row's record read up to its last column (which
    // checks each row's header against its length; the open does this), and the whole integrity
    // check (which the open cannot afford, and which does not look at those headers either).
    const QString lastColumn = WettkampfdatenColumns().last().name;
    const double recordScan = best(3, [&] {
        db::Connection fresh;
        fresh.open(file);
        sink =
            fresh.scalar(QStringLiteral("SELECT count(\"%1\") FROM wettkampfdaten").arg(lastColumn))
                .toInt();
    });
    const double integrity = best(1, [&] {
        db::Connection fresh;
        fresh.open(file);
        sink = fresh.scalar(QStringLiteral("PRAGMA integrity_check(1)")).toString().size();
    });

    // raw: the same bulk change as the cursor's below, straight through SQLite: every row read in
    // the order of ixName and the columns that the cursor's posts write (the counter and what the
    // row rules derive) written, in one transaction; with other values than the cursor's, so that
    // its posts still write all of them
    double rawEdit = 0;
    {
        const auto t0 = Clock::now();
        sqlite3 *h = conn.handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *sel = nullptr;
        sqlite3_stmt *upd = nullptr;
        sqlite3_prepare_v2(
            h,
            "SELECT rowid, * FROM wettkampfdaten ORDER BY Name COLLATE DE, Vorname COLLATE DE, rowid",
            -1, &sel, nullptr);
        sqlite3_prepare_v2(
            h,
            "UPDATE wettkampfdaten SET I1 = ?, \"Alter\" = NULL, Altersgruppe = NULL, Wettkampfdatum = NULL WHERE rowid = ?",
            -1, &upd, nullptr);
        const int n = sqlite3_column_count(sel);
        double acc = 0;
        int i = 0;
        while (sqlite3_step(sel) == SQLITE_ROW) {
            for (int c = 1; c < n; ++c)
                acc +=
                    sqlite3_column_type(sel, c) == SQLITE_TEXT ? sqlite3_column_bytes(sel, c) : 1;
            sqlite3_bind_int64(upd, 1, -(++i));
            sqlite3_bind_int64(upd, 2, sqlite3_column_int64(sel, 0));
            if (sqlite3_step(upd) != SQLITE_DONE)
                std::printf("raw update failed: %s\n", sqlite3_errmsg(h));
            sqlite3_reset(upd);
        }
        sqlite3_finalize(sel);
        sqlite3_finalize(upd);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sink = acc;
        rawEdit = ms(t0, Clock::now());
    }

    // raw: inserting as many rows as the cursor's append below, one statement per row, in a
    // transaction that is rolled back afterwards (not timed), so that the table stays as generated
    const int appended = benchsupport::scaled(1000);
    double rawAppend = 0;
    {
        sqlite3 *h = conn.handle();
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        const auto t0 = Clock::now();
        sqlite3_stmt *ins = nullptr;
        sqlite3_prepare_v2(h, "INSERT INTO wettkampfdaten (Name, Vorname) VALUES (?, ?)", -1, &ins,
                           nullptr);
        for (int i = 0; i < appended; ++i) {
            const QByteArray name = QStringLiteral("Neu%1").arg(i % 97).toUtf8();
            const QByteArray vorname = QStringLiteral("Vorname%1").arg(i).toUtf8();
            sqlite3_bind_text(ins, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(ins, 2, vorname.constData(), int(vorname.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(ins) != SQLITE_DONE)
                std::printf("raw insert failed: %s\n", sqlite3_errmsg(h));
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        rawAppend = ms(t0, Clock::now());
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    conn.close();

    // opening the competition through the data module, as the program does at start
    InitProgUnit(dir.filePath(QStringLiteral("Programm/pistomatikum")));
    Prog->SetDataDir(dataDir);
    InitOptionsUnit();
    InitDataUnit();
    InitializeCompetitionModel();
    testsupport::ScriptedUi ui; // no dialog may stop a benchmark; any shown is counted below
    dmData = new TdmData;
    startup::InstallDBOptionHooks(*dmData);
    Prog->SetAFileName(QStringLiteral("Sportfest"));
    const double firstOpen = best(1, [&] {
        if (!dmData->DBOpen(false))
            std::printf("open failed\n");
    });
    dmData->DBClose();
    double openOnly = 1e300;
    const double open = best(5, [&] {
        const auto t0 = Clock::now();
        if (!dmData->DBOpen(false))
            std::printf("open failed\n");
        openOnly = std::min(openOnly, ms(t0, Clock::now()));
        dmData->DBClose();
    });
    // the usual walk of a bulk operation through tbDaten in name order
    dmData->DBOpen(false);
    dmData->tbDaten->SetIndexName(QStringLiteral("ixName"));
    const double walk = best(5, [&] {
        db::Table &t = *dmData->tbDaten;
        t.Refresh();
        double acc = 0;
        const int n = t.FieldCount();
        for (t.First(); !t.Eof(); t.Next())
            for (int c = 0; c < n; ++c)
                acc += t.Fields(c).Value().isValid() ? 1 : 0;
        sink = acc;
    });
    // a grid's first screen: the model reads only the rows it shows
    double firstScreen = 0;
    {
        const auto t0 = Clock::now();
        db::TableModel model(dmData->tbDaten);
        model.setColumns({QStringLiteral("Startnummer"), QStringLiteral("NameVorname"),
                          QStringLiteral("Verein"), QStringLiteral("Wettkampfklasse"),
                          QStringLiteral("SUMPunkte")});
        double acc = model.rowCount();
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                acc += model.data(model.index(r, c)).toString().size();
        // jump to the end as a scroll bar drag does
        for (int r = model.rowCount() - 40; r < model.rowCount(); ++r)
            acc += model.data(model.index(r, 1)).toString().size();
        sink = acc;
        firstScreen = ms(t0, Clock::now());
    }
    // a bulk change through the cursor: every row edited and posted in name order (the row
    // rules rewrite the columns they derive)
    double editAll = 0;
    {
        db::Table &t = *dmData->tbDaten;
        const auto t0 = Clock::now();
        db::Transaction tr(dmData->DataBase);
        {
            const db::ControlsOff off(t);
            int i = 0;
            for (t.First(); !t.Eof(); t.Next()) {
                t.Edit();
                t.FieldByName(QStringLiteral("I1")).SetAsInteger(++i);
                t.Post();
            }
        }
        tr.commit();
        editAll = ms(t0, Clock::now());
    }
    // appending a tenth as many participants one by one through the cursor, each post on its own
    double append = 0;
    {
        db::Table &t = *dmData->tbDaten;
        const auto t0 = Clock::now();
        db::Transaction tr(dmData->DataBase);
        for (int i = 0; i < appended; ++i) {
            t.Append();
            t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Neu%1").arg(i % 97));
            t.FieldByName(QStringLiteral("Vorname"))
                .SetAsString(QStringLiteral("Vorname%1").arg(i));
            t.Post();
        }
        tr.commit();
        append = ms(t0, Clock::now());
    }
    dmData->DBClose();
    delete dmData;
    dmData = nullptr;
    FinalizeCompetitionModel();
    DoneDataUnit();
    DoneOptionsUnit();
    if (!ui.calls.isEmpty())
        std::printf("warning: %d dialogs were shown during the benchmark\n", int(ui.calls.size()));
    DoneProgUnit();

    std::printf("raw SELECT of %d rows x 307 columns (ixName order): %.1f ms\n", N, raw);
    std::printf(
        "cursor walk, all 307 fields per row:               %.1f ms (%.2fx raw; target <= 3x)\n",
        cursorAll, cursorAll / raw);
    std::printf("cursor walk, 3 fields by name per row:             %.1f ms (%.2fx raw)\n",
                cursorFew, cursorFew / raw);
    std::printf("raw: sqlite3 open + quick_check + every record + trigger/view check of %d "
                "participants: %.1f ms\n",
                N, checks);
    std::printf(
        "open + CheckCompetitionFile (triggers/views, schema, quick_check, rows): %.1f ms\n",
        ourChecks);
    std::printf("open + schema comparison alone:                                     %.1f ms\n",
                schemaOnly);
    std::printf("raw: open + every record read to its last column (the row check):   %.1f ms\n",
                recordScan);
    std::printf("raw: open + PRAGMA integrity_check (not done on opening):           %.1f ms\n",
                integrity);
    std::printf("DBOpen of %d participants, first open (settings table, templates): %.1f ms\n", N,
                firstOpen);
    std::printf(
        "DBOpen of %d participants (file checks included), best of 5:    %.1f ms (%.2fx raw open "
        "and checks; target < 300 ms) -> %s\n",
        N, openOnly, openOnly / checks, openOnly < 300 ? "met" : "MISSED");
    std::printf("DBOpen + DBClose of %d participants:                               %.1f ms\n", N,
                open);
    std::printf(
        "tbDaten edit + post of all %d rows in ixName order (one transaction): %.1f ms (%.2fx raw)\n",
        N, editAll, editAll / rawEdit);
    std::printf(
        "raw SELECT + UPDATE of 4 columns of all %d rows in ixName order (one transaction): %.1f ms\n",
        N, rawEdit);
    std::printf(
        "tbDaten append + post of %d rows in ixName order (one transaction): %.1f ms (%.2fx raw)\n",
        appended, append, append / rawAppend);
    std::printf("raw INSERT of %d rows (one transaction):                          %.1f ms\n",
                appended, rawAppend);
    std::printf("item model over tbDaten: first screen and last screen of %d rows:  %.2f ms\n", N,
                firstScreen);
    std::printf(
        "tbDaten walk in ixName order, all 308 fields (NameVorname included): %.1f ms (%.2fx raw; target <= 3x)\n",
        walk, walk / raw);
    return 0;
}
