// Certificates for a tenth of a competition of PISTO_BENCH_N participants (10,000 unless set;
// the others marked as printed already): the certificate job run from its dialog (the selection
// written into the temporary table, the places numbered, the installed single-discipline
// certificate prepared in the preview) and the prepared pages exported as PDF; beside it the
// raw SQLite query that orders the same rows, in the same process.

#include "competition/vlWettkampf.h"
#include "frame/VLProg.h"
#include "platform/db/Connection.h"
#include "platform/report/Renderer.h"
#include "reports/PreviewFR.h"
#include "reports/PrintState.h"
#include "reports/PrintUrkunden.h"
#include "reports/fPrintUrkunden.h"
#include "storage/Data.h"
#include "support/BenchCompetition.h"
#include "support/DataFixture.h"
#include "support/ModalDriver.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

using Clock = benchsupport::BenchClock;
using benchsupport::median;
using benchsupport::msSince;

// The discipline picked in the dialog. rawOrdered reads the column D50m_W for it, so changing one
// without the other would compare different rows.
const QString kCode = QStringLiteral("50m");

// The same rows as the job selects, ordered by SQLite alone, every column read.
int rawOrdered(db::Connection &conn)
{
    // The WHERE leaves out rows marked printed, without rating or absent. The ORDER BY puts rows
    // without a result last (IS NULL sorts 0 before 1), then orders by result, then by start
    // number.
    const QByteArray sql =
        QByteArrayLiteral("SELECT *, \"D50m_W\" AS Leistung FROM wettkampfdaten "
                          "WHERE (MDruck<>1) AND (MOhneWertung<>1) AND (MAbwesend<>1) "
                          "ORDER BY (\"D50m_W\" IS NULL), \"D50m_W\", Startnummer");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(conn.handle(), sql.constData(), -1, &st, nullptr);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Every column value of each row is fetched and then thrown away, so the count includes
        // reading the row, not only stepping through it.
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_value(st, c);
        ++n;
    }
    sqlite3_finalize(st);
    // The row count is printed beside the median.
    return n;
}

// One run of the job: both timings, the preview's page count, whether the export reported success,
// and the PDF's size afterwards.
struct Round {
    double toPreview = 0; // from the dialog's "Weiter" to the prepared preview
    double pdf = 0;
    int pages = 0;
    bool exported = false;
    qint64 bytes = 0;
};

// Registers handlers for both modal windows before PrintUrkunden opens them. The dialog handler
// sets the selection and starts the clock just before clicking Weiter. The preview handler stops
// the clock, exports, and rejects the preview so PrintUrkunden returns.
Round runJob(const QString &pdf)
{
    Round r;
    // The two lambdas share t0 by reference: the dialog handler sets it and the preview handler
    // reads it, so the dialog must come first.
    Clock::time_point t0;
    testsupport::ModalDriver::when(QStringLiteral("frmPrintUrkunden"), [&](QWidget *w) {
        auto *d = qobject_cast<TfrmPrintUrkunden *>(w);
        d->cbDisziplin->setCurrentText(kCode);
        d->cbWettkampfklasse->setCurrentIndex(0); // "<Alle>"; it opens at the current class
        d->cbmUrkundeOhneLeistung->setChecked(true);
        t0 = Clock::now();
        d->btnWeiter->click();
    });
    testsupport::ModalDriver::when(QStringLiteral("frmPreviewFR"), [&](QWidget *w) {
        r.toPreview = msSince(t0);
        auto *p = qobject_cast<TfrmPreviewFR *>(w);
        const Clock::time_point t1 = Clock::now();
        // The export runs while the preview is still open and takes its prepared report.
        r.exported = report::exportPdf(p->frxPreview1->report(), pdf, Prog->PName);
        r.pdf = msSince(t1);
        r.pages = p->frxPreview1->pageCount();
        p->reject();
    });
    PrintUrkunden(QStringLiteral("Urkunde DIN A4 Einzeldisziplin.fr3"), QString());
    // The size is read after PrintUrkunden returns, and it stays 0 when no file was written.
    r.bytes = QFileInfo(pdf).size();
    return r;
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
    int certificates = 0;
    {
        testsupport::ScriptedUi ui;
        testsupport::DataFixture fx;
        if (!fx.openNew(QStringLiteral("Urkunden")))
            return 1;
        benchsupport::FillCompetition(dmData->DataBase, participants);
        dmData->DBCalcNew();
        // Only start numbers divisible by ten keep MDruck=0. With start numbers 1 to 10,000, that
        // leaves 1,000 rows.
        dmData->DataBase.exec(QStringLiteral(
            "UPDATE wettkampfdaten SET MDruck=CASE WHEN Startnummer % 10 = 0 THEN 0 ELSE 1 END"));
        // The expected page count: one certificate page for each unprinted row, checked in every
        // round.
        certificates =
            dmData->DataBase
                .scalar(QStringLiteral("SELECT count(*) FROM wettkampfdaten WHERE MDruck=0"))
                .toInt();
        dmData->tbDaten->Refresh();
        Competition->Bezeichnung = QStringLiteral("Bundesjugendspiele 2024");
        Competition->VAName = QStringLiteral("Goethe-Schule");

        QTemporaryDir out;
        std::vector<double> toPreview, pdf, total, raw;
        Round last;
        int rawRows = 0;
        // Four rounds, and the first only warms caches, so each median covers three.
        for (int round = 0; round < 4; ++round) {
            const QString file = out.filePath(QStringLiteral("Urkunden%1.pdf").arg(round));
            last = runJob(file);
            Clock::time_point t0 = Clock::now();
            rawRows = rawOrdered(dmData->DataBase);
            const double rawMs = msSince(t0);
            if (round == 0)
                continue; // warms caches
            toPreview.push_back(last.toPreview);
            pdf.push_back(last.pdf);
            total.push_back(last.toPreview + last.pdf);
            raw.push_back(rawMs);
            // Any measured round whose export failed or whose page count differs from certificates
            // makes the exit code nonzero.
            failed |= !last.exported || last.pages != certificates;
        }

        std::printf("certificates for %d of %d participants (%d pages, %s, %lld KB)\n",
                    certificates, participants, last.pages, last.exported ? "PDF ok" : "PDF failed",
                    static_cast<long long>(last.bytes / 1024));
        std::printf("  selected, numbered and prepared in the preview:  median %7.1f ms\n",
                    median(toPreview));
        std::printf("  exported as PDF:                                 median %7.1f ms\n",
                    median(pdf));
        // 5 seconds for 1,000 certificates, growing with their number.
        const double goal = 5.0 * certificates;
        std::printf(
            "  prepared + PDF:                                  median %7.1f ms (goal under %.0f)\n",
            median(total), goal);
        std::printf(
            "  raw SQLite query ordering the same rows:         median %7.2f ms (%d rows)\n",
            median(raw), rawRows);
        // The goal allows 5 ms per certificate; for example, 1,000 certificates give 5,000 ms. A
        // median at or above the goal fails.
        failed |= median(total) >= goal;
    }
    FinalizeCompetitionModel();
    return failed;
}
