// Prepares a participant list of PISTO_BENCH_N rows (10,000 unless set; about 250 pages each
// 10,000), exports it as PDF and paints the first preview page; prints the times, and beside the
// export the same pages written by QPdfWriter alone in the same run.

#include "platform/report/Preview.h"
#include "platform/report/Renderer.h"
#include "support/BenchCompetition.h"
#include "support/BenchPdf.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace report;

namespace {

// The template is loaded from the built-in resources, not from a file on disk.
Document listTemplate()
{
    // The built-in participant list: page header, class groups, one stretching row per participant.
    return Document::fromResource(QStringLiteral("FR3_Teilnehmerliste"));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();

    const QStringList columns = {QStringLiteral("Startnummer"),    QStringLiteral("Name"),
                                 QStringLiteral("Vorname"),        QStringLiteral("Jahrgang"),
                                 QStringLiteral("Verein"),         QStringLiteral("Riege"),
                                 QStringLiteral("Wettkampfklasse")};
    TableSource rows(columns);
    const int participants = benchsupport::participantCount();
    // Four classes, each a quarter of the list.
    const int perClass = benchsupport::scaled(2500);
    // Start numbers run from 1 upward, and names, clubs and squads repeat through the modulo
    // values. The class is M plus 10 + i / perClass; with perClass 2500, row i = 7499 gives M12,
    // and 10,000 rows make M10 to M13.
    for (int i = 0; i < participants; ++i)
        rows.addRow(
            {i + 1, QStringLiteral("Mustermann%1").arg(i % 97), QStringLiteral("Max%1").arg(i % 13),
             2010 + i % 6, QStringLiteral("TSV Musterstadt %1").arg(i % 7),
             QStringLiteral("Riege %1").arg(i % 12), QStringLiteral("M%1").arg(10 + i / perClass)});
    // Fields named Teilnehmer.X are resolved to column X of the source's current row; mid(11)
    // drops the 11-character prefix. Wettkampf fields get fixed text, and anything else yields
    // nullopt.
    const ValueProvider provider = [&rows](const QString &name) -> std::optional<QString> {
        if (name.startsWith(QLatin1String("Teilnehmer.")))
            return rows.field(rows.currentRow(), name.mid(11)).toString();
        if (name.startsWith(QLatin1String("Wettkampf.")))
            return QStringLiteral("Bundesjugendspiele 2026");
        return std::nullopt;
    };
    const Document doc = listTemplate();

    QElapsedTimer t;
    t.start();
    // Preparing is timed on its own, so the export time below covers only writing the PDF.
    PreparedReport prepared = Engine::prepare(doc, &rows, provider);
    const qint64 prepareMs = t.elapsed();

    QTemporaryDir dir;
    t.restart();
    QString error;
    // On failure exportPdf returns false and fills error, and the message is printed in place of
    // "ok".
    const bool ok = exportPdf(prepared, dir.filePath(QStringLiteral("liste.pdf")),
                              QStringLiteral("VLK Pistomatikum"), QString(), {}, &error);
    const qint64 pdfMs = t.elapsed();
    const qint64 size = QFile(dir.filePath(QStringLiteral("liste.pdf"))).size();
    t.restart();
    // Writes the same prepared pages, so the printed ratio compares the export with the bare
    // writer.
    const bool rawOk = benchsupport::rawPdf(prepared, dir.filePath(QStringLiteral("roh.pdf")));
    const qint64 rawMs = t.elapsed();

    Preview view;
    view.resize(1000, 1200);
    view.show();
    t.restart();
    // Grabbing the viewport right after setReport forces the first page to paint, so the time
    // includes it.
    view.setReport(prepared);
    const QPixmap shot = view.viewport()->grab();
    const qint64 previewMs = t.elapsed();

    std::printf("report: %d rows, %d pages\n", rows.rowCount(), prepared.pageCount());
    std::printf("prepare:            %6lld ms\n", static_cast<long long>(prepareMs));
    std::printf("pdf export:         %6lld ms (%s, %lld KB)\n", static_cast<long long>(pdfMs),
                ok ? "ok" : qPrintable(error), static_cast<long long>(size / 1024));
    std::printf("raw QPdfWriter, same pages and texts: %6lld ms (%s); pdf export / raw %.2f\n",
                static_cast<long long>(rawMs), rawOk ? "ok" : "failed",
                double(pdfMs) / qMax<qint64>(1, rawMs));
    // Every list of 10,000 rows to its PDF within 2 s.
    std::printf("prepare + pdf:      %6lld ms (target < %.0f)\n",
                static_cast<long long>(prepareMs + pdfMs), 0.2 * rows.rowCount());
    std::printf("first preview page: %6lld ms (target < 300)\n", static_cast<long long>(previewMs));
    // The exit code depends only on the export and the preview grab; a failed raw write is just
    // printed.
    return ok && !shot.isNull() ? 0 : 1;
}
