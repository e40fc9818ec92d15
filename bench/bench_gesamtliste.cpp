// The two print jobs that turn a competition of PISTO_BENCH_N participants (10,000 unless set) into rows of their own, each
// from the participant table to the PDF: the overall result list (one row per participant and
// entered discipline, places per class and discipline) and the multi-event badge evaluation
// (five passes over the participants, the badges reached in the built-in template). Beside them
// the raw SQLite read of the whole participant table that both start from, in the same process.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/report/Renderer.h"
#include "reports/PreviewFR.h"
#include "reports/PrintDLVMehrkampfabzeichen.h"
#include "reports/PrintErgebnislisteGesamt.h"
#include "reports/PrintMemoryTable.h"
#include "reports/QRErgebnislisten.h"
#include "storage/Data.h"
#include "storage/Wettkampfdaten.h"
#include "support/BenchCompetition.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

using Clock = benchsupport::BenchClock;
using benchsupport::median;
using benchsupport::msSince;

// Every column of every participant row read by SQLite alone: what both jobs start from.
int rawSelect(db::Connection &conn)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn.handle(), "SELECT * FROM wettkampfdaten", -1, &st, nullptr);
    int n = 0;
    const int columns = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c)
            if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                sqlite3_column_text(st, c);
            else
                sqlite3_column_double(st, c);
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

struct Figures {
    std::vector<double> select, prepare, pdf, total;
    int rows = 0, pages = 0;
    qint64 bytes = 0;
    bool ok = true;
};

// Every list of 10,000 participants to its PDF within 2 s, and as much more for more.
double goalMs(int participants)
{
    return 0.2 * participants;
}

void print(const char *name, const Figures &f, double raw, double goal)
{
    std::printf("%s (%d rows listed, %d pages, %lld KB)\n", name, f.rows, f.pages,
                static_cast<long long>(f.bytes / 1024));
    std::printf("  memory table filled and selection opened:  median %7.1f ms\n", median(f.select));
    std::printf("  report prepared:                           median %7.1f ms\n",
                median(f.prepare));
    std::printf("  exported as PDF:                           median %7.1f ms\n", median(f.pdf));
    std::printf(
        "  whole job to the PDF:                      median %7.1f ms (goal under %.0f)%s\n",
        median(f.total), goal, median(f.total) < goal ? "" : "  ** over the goal **");
    std::printf("  raw SELECT * of the participants:          median %7.1f ms; job / raw %.1f\n",
                raw, median(f.total) / raw);
}

// A badge counts only a set with every event done: every participant gets the events of the
// three-event set of the age that the common five lack, so that the evaluation has badges to
// list, as on a sports day held for the badge.
void completeBadgeSets(db::Connection &conn)
{
    struct Added {
        const char *code;
        const char *ages;
        double base; // metres, or seconds for a run
        bool run;
    };
    const Added added[] = {
        {"Ball80", "BETWEEN 8 AND 11", 24.0, false},
        {"75m", "BETWEEN 12 AND 13", 11.5, true},
        {"100m", "BETWEEN 14 AND 17", 14.0, true},
        {"Ball200", "BETWEEN 12 AND 15", 30.0, false},
    };
    db::Transaction t(conn);
    for (const Added &a : added) {
        const QString code = QString::fromLatin1(a.code);
        // A spread of 0.9 to 1.29 of the base, the same for every run of the benchmark.
        const QString value =
            QStringLiteral("%1 * (0.9 + (rowid % 40) / 100.0)").arg(a.base, 0, 'f', 1);
        conn.exec(
            QStringLiteral("UPDATE wettkampfdaten SET \"%1\" = 1, \"%2\" = %3 WHERE \"Alter\" %4")
                .arg(DisciplineColumn(code, DisciplineField::Selected),
                     DisciplineColumn(code, DisciplineField::Value),
                     a.run ? QStringLiteral("(%1) / 86400.0").arg(value) : value,
                     QString::fromLatin1(a.ages)));
    }
    t.commit();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    InitializeCompetitionModel();
    const int participants = benchsupport::participantCount();
    int failed = 0;
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        if (!fx.openNew(QStringLiteral("Gesamtliste")))
            return 1;
        benchsupport::FillCompetition(dmData->DataBase, participants);
        dmData->DBCalcNew();
        Competition->Bezeichnung = QStringLiteral("Bundesjugendspiele 2024");
        Competition->VAName = QStringLiteral("Goethe-Schule");
        Competition->GewichteDLV = true;

        // A folder given as argument keeps the two PDFs to look at.
        QTemporaryDir temporary;
        const QString keep = QCoreApplication::arguments().value(1);
        const QDir out(keep.isEmpty() ? temporary.path() : keep);
        db::Query &qy = *dmData->Qy;
        std::vector<double> raw;
        Figures overall, badges;
        for (int round = 0; round < 4; ++round) {
            auto t0 = Clock::now();
            const int rawRows = rawSelect(dmData->DataBase);
            const double rawMs = msSince(t0);
            failed |= rawRows != participants;

            // The overall list.
            const QString listPdf = out.filePath(QStringLiteral("Ergebnisliste.pdf"));
            t0 = Clock::now();
            const auto start = t0;
            auto table = SelectErgebnislisteGesamt(qy, TErgebnislisteGesamtAuswahl());
            const double selectMs = msSince(t0);
            TfrmQRErgebnislisteGesamt list;
            SetupErgebnislisteGesamt(list, TErgebnislisteGesamtAuswahl());
            t0 = Clock::now();
            const report::PreparedReport prepared = list.Prepare(&qy);
            const double prepareMs = msSince(t0);
            t0 = Clock::now();
            QString error;
            const bool listOk =
                report::exportPdf(prepared, listPdf, Prog->PName, list.Title(), {}, &error);
            const double pdfMs = msSince(t0);
            const double totalMs = msSince(start);
            overall.rows = qy.RecordCount();
            overall.pages = prepared.pageCount();
            overall.bytes = QFileInfo(listPdf).size();
            overall.ok = overall.ok && listOk;
            table.reset();
            qy.Close();
            if (!listOk)
                std::printf("PDF export failed: %s\n", qPrintable(error));
            if (round == 0)
                continue; // warms caches
            raw.push_back(rawMs);
            overall.select.push_back(selectMs);
            overall.prepare.push_back(prepareMs);
            overall.pdf.push_back(pdfMs);
            overall.total.push_back(totalMs);
        }

        // The badge evaluation, over participants who did the events of their badge set.
        completeBadgeSets(dmData->DataBase);
        dmData->DBCalcNew();
        for (int round = 0; round < 4; ++round) {
            QString error;
            const QString badgePdf = out.filePath(QStringLiteral("Mehrkampfabzeichen.pdf"));
            auto t0 = Clock::now();
            const auto badgeStart = t0;
            auto badgeTable = SelectDLVMehrkampfabzeichen(qy);
            const double badgeSelectMs = msSince(t0);
            TfrmPreviewFR w;
            t0 = Clock::now();
            const bool preparedOk = w.prepareReport(QString(), DLVMehrkampfabzeichenTemplate, &qy);
            const double badgePrepareMs = msSince(t0);
            t0 = Clock::now();
            const bool badgeOk = preparedOk
                                 && report::exportPdf(w.frxPreview1->report(), badgePdf,
                                                      Prog->PName, QString(), {}, &error);
            const double badgePdfMs = msSince(t0);
            const double badgeTotalMs = msSince(badgeStart);
            badges.rows = qy.RecordCount();
            badges.pages = w.frxPreview1->report().pageCount();
            badges.bytes = QFileInfo(badgePdf).size();
            badges.ok = badges.ok && badgeOk;
            badgeTable.reset();
            qy.Close();
            if (!badgeOk)
                std::printf("PDF export failed: %s\n", qPrintable(error));
            if (round == 0)
                continue; // warms caches
            badges.select.push_back(badgeSelectMs);
            badges.prepare.push_back(badgePrepareMs);
            badges.pdf.push_back(badgePdfMs);
            badges.total.push_back(badgeTotalMs);
        }
        std::printf(
            "competition of %d participants, 5 disciplines each; for the badge evaluation also the "
            "events their badge set lacks\n",
            participants);
        print("overall result list", overall, median(raw), goalMs(participants));
        print("multi-event badge evaluation", badges, median(raw), goalMs(participants));
        failed |= !overall.ok || !badges.ok || overall.rows != 5 * participants || badges.rows == 0
                  || TPrintMemoryTable::Exists(dmData->DataBase);
    }
    FinalizeCompetitionModel();
    return failed;
}
