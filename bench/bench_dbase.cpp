// The dBase IV and XML side of the data exchange with PISTO_BENCH_N participants (10,000 unless
// set): importing a dBase
// file (read, checked and written through tbDaten with its row rules in one transaction), once
// into an empty competition and once more as an update of the same participants, beside the
// same rows written by one raw prepared INSERT; exporting the participants as dBase IV and as
// XML, beside one raw query that reads the same columns. Every figure is the best of three runs.

#include "competition/vlWettkampf.h"
#include "exchange/DataExport.h"
#include "exchange/DbfImport.h"
#include "frame/VLDate.h"
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/formats/Dbase.h"
#include "platform/os/SafeWrite.h"
#include "storage/Data.h"
#include "storage/DataRowRules.h"
#include "storage/Wettkampfdaten.h"
#include "support/BenchCompetition.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <sqlcipher/sqlite3.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

using benchsupport::msSince;
using Clock = benchsupport::BenchClock;

// Sets the number of people generated, the rows filled for the export, and the count that both
// imports must reach for the exit status.
const int N = benchsupport::participantCount();

struct Person {
    QString name, vorname, geschlecht, verein;
    QDate born;
};

// Builds the same list on every call. For example, i = 23 gives "Fischer2", "Clara", "W",
// "Ärzte-SV" and born 2009-12-24. Name plus i/10 differs for every i, so no two people share a
// name. Days stay within 1 to 28, so every date is valid in any month. Every fifth person has an
// empty club.
QVector<Person> people()
{
    static const char *names[] = {"Müller", "Schmidt", "Schneider", "Fischer", "Weber",
                                  "Meyer",  "Wagner",  "Becker",    "Schulz",  "Hoffmann"};
    static const char *given[] = {"Anna", "Ben", "Clara", "David", "Emma", "Felix", "Jörg"};
    static const char *clubs[] = {"TV Nord", "LG Süd", "SC Ost", "Ärzte-SV", ""};
    QVector<Person> v;
    for (int i = 0; i < N; ++i)
        v.append({QString::fromUtf8(names[i % 10]) + QString::number(i / 10),
                  QString::fromUtf8(given[i % 7]),
                  (i % 2) ? QStringLiteral("W") : QStringLiteral("M"),
                  QString::fromUtf8(clubs[i % 5]), QDate(2006 + i % 10, 1 + i % 12, 1 + i % 28)});
    return v;
}

// The pupil list as a school program writes it: alias columns, a date field, code page 850.
QByteArray dbaseFile(const QVector<Person> &rows)
{
    // Each field list passed to append must follow the order of these five fields; the 'D' field
    // takes the QDate.
    formats::DbaseWriter w({{"ZUNAME_S", 'C', 30},
                            {"VORNAME_S", 'C', 30},
                            {"SEX", 'C', 1},
                            {"GEBURTSDAT", 'D', 8},
                            {"Verein", 'C', 40}},
                           0x02);
    for (const Person &p : rows)
        w.append({p.name, p.vorname, p.geschlecht, p.born, p.verein});
    // Answers the whole file as bytes; main writes them to disk once, and every run imports that
    // same file.
    return w.finish();
}

// born goes in twice, as its year and as EncodeDate's value. The result is a time in milliseconds,
// since main keeps the smallest of three. The rows go to a file of their own in a fresh temporary
// folder, not into the data module's file.
double rawInsert(const QString &file, const QVector<Person> &rows)
{
    QVector<benchsupport::RawParticipant> raw;
    raw.reserve(rows.size());
    for (const Person &p : rows)
        raw.append({p.name, p.vorname, p.geschlecht, p.verein, p.born.year(),
                    EncodeDate(p.born.year(), p.born.month(), p.born.day()), 0});
    return benchsupport::RawInsertParticipants(file, raw, rowrules::factsFromCompetition());
}

// Reads every row of the columns with one raw prepared SELECT; answers the row count.
int rawSelect(db::Connection &conn, const char *columns)
{
    const QByteArray sql =
        QByteArray("SELECT ") + columns + " FROM wettkampfdaten ORDER BY Startnummer";
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn.handle(), sql.constData(), -1, &st, nullptr);
    int n = 0;
    // Asking each column for its text makes the engine convert every value, as an export would;
    // the texts themselves are not used.
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            sqlite3_column_text(st, i);
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    const QVector<Person> rows = people();
    QTemporaryDir work;
    const QString dbf = work.filePath(QStringLiteral("schueler.dbf"));
    {
        QFile f(dbf);
        // A failed open or an empty write ends the run with status 1 before anything is timed.
        if (!f.open(QIODevice::WriteOnly) || f.write(dbaseFile(rows)) <= 0)
            return 1;
    }

    // The starting values are far above any real time, so the first run's figures always replace
    // them in the std::min calls.
    double insert = 1e300, update = 1e300, raw = 1e300;
    double dbfExport = 1e300, xmlExport = 1e300, dbfRaw = 1e300, xmlRaw = 1e300;
    int inserted = 0, updated = 0;
    qint64 dbfBytes = 0, xmlBytes = 0;
    // Each run opens a new competition, so the first import always goes into an empty one and the
    // second always finds the same participants in place.
    for (int run = 0; run < 3; ++run) {
        InitializeCompetitionModel();
        {
            testsupport::ScriptedUi ui;
            testsupport::DataFixture fx;
            if (!fx.openNew(QStringLiteral("Bench")))
                return 1;
            auto t0 = Clock::now();
            {
                // The file object is built inside the timed span, so reading and decoding the
                // dBase file counts toward the import time.
                const dbfimport::DbfParticipants file(dbf);
                inserted = file.importInto(*dmData->tbDaten, false).inserted;
            }
            insert = std::min(insert, msSince(t0));
            t0 = Clock::now();
            {
                const dbfimport::DbfParticipants file(dbf);
                updated = file.importInto(*dmData->tbDaten, false).updated;
            }
            update = std::min(update, msSince(t0));
            // The folder is removed when the block ends, so each run's raw insert starts from no
            // file.
            QTemporaryDir b;
            raw = std::min(raw, rawInsert(b.filePath(WettkampfdatenFile), rows));
        }
        {
            testsupport::ScriptedUi ui;
            testsupport::DataFixture fx;
            if (!fx.openNew(QStringLiteral("Export")))
                return 1;
            // The export reads rows from FillCompetition, not the imported ones, so both exports
            // have N filled participants to write.
            benchsupport::FillCompetition(dmData->DataBase, N);
            dmData->tbDaten->Refresh();
            const QString out = work.filePath(QStringLiteral("tndaten.dbf"));
            auto t0 = Clock::now();
            // The export time covers building the bytes and writing them through writeFileSafely.
            QByteArray bytes = dataexport::ParticipantDbf(*dmData->tbDaten, nullptr);
            if (!os::writeFileSafely(out, bytes))
                return 1;
            dbfExport = std::min(dbfExport, msSince(t0));
            dbfBytes = bytes.size();
            t0 = Clock::now();
            rawSelect(dmData->DataBase,
                      "Startnummer, Name, Vorname, Geschlecht, Jahrgang, Verein, Strasse, PLZ, "
                      "Ort, Land, EMail, Altersgruppe, Wettkampfklasse");
            dbfRaw = std::min(dbfRaw, msSince(t0));

            dataexport::XmlHead head{QStringLiteral("VLK Pistomatikum"),
                                     QStringLiteral("1.13"),
                                     QStringLiteral("Bench"),
                                     Competition->Wettkampfdatum,
                                     QString(),
                                     QString()};
            t0 = Clock::now();
            bytes = dataexport::ParticipantXml(dmData->DataBase, head, true);
            if (!os::writeFileSafely(work.filePath(QStringLiteral("PMK_Wettkampfdaten.xml")),
                                     bytes))
                return 1;
            xmlExport = std::min(xmlExport, msSince(t0));
            xmlBytes = bytes.size();
            t0 = Clock::now();
            // The XML export is compared with a read of every column, because it is not limited to
            // the dBase export's thirteen.
            rawSelect(dmData->DataBase, "*");
            xmlRaw = std::min(xmlRaw, msSince(t0));
        }
        // Pairs with the InitializeCompetitionModel at the start of the run, after both fixtures
        // have closed.
        FinalizeCompetitionModel();
    }
    std::printf(
        "dBase import of %d participants (%d inserted), read, checked, through tbDaten: %.1f ms "
        "(goal under %d ms)\n",
        N, inserted, insert, benchsupport::scaled(1500));
    std::printf("the same file again, every participant updated (%d):                    %.1f ms\n",
                updated, update);
    std::printf(
        "the same rows with one raw prepared INSERT:                                %.1f ms\n",
        raw);
    std::printf("ratio import/raw: %.2f (goal at most 4)\n", insert / raw);
    std::printf(
        "dBase export of %d participants (%lld bytes), written safely:          %.1f ms (goal under %d ms)\n",
        N, static_cast<long long>(dbfBytes), dbfExport, benchsupport::scaled(1000));
    std::printf(
        "  raw SELECT of the same 13 columns:                                      %.1f ms\n",
        dbfRaw);
    std::printf(
        "XML export with results (%lld bytes), written safely:                  %.1f ms (goal under %d ms)\n",
        static_cast<long long>(xmlBytes), xmlExport, benchsupport::scaled(1000));
    std::printf(
        "  raw SELECT of every column:                                             %.1f ms\n",
        xmlRaw);
    // Only the two counts decide the exit status; the time goals are printed and never checked.
    return (inserted == N && updated == N) ? 0 : 1;
}
