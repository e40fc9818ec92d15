// Prepares a 10,000-row participant list (about 250 pages), exports it as PDF and paints the
// first preview page; prints the times.

#include "platform/report/Preview.h"
#include "platform/report/Renderer.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace report;

namespace {

Document listTemplate()
{
    QFile f(QStringLiteral(":/templates/FR3_Teilnehmerliste.fr3"));
    if (f.open(QIODevice::ReadOnly))
        return Document::fromXml(f.readAll());
    // Fallback when the built-in templates are not there: a list of the same shape.
    Document d = Document::createDefault();
    Band header;
    header.kind = BandKind::PageHeader;
    header.height = 20;
    d.pages[0].bands.push_back(header);
    Band m;
    m.kind = BandKind::MasterData;
    m.name = QStringLiteral("Teilnehmer");
    m.height = 5;
    const char *fields[] = {"Startnummer", "Name", "Vorname", "Jahrgang", "Verein", "Riege"};
    double x = 0;
    for (const char *f : fields) {
        Item it;
        it.name = QString::fromLatin1(f);
        it.x = x;
        it.width = 30;
        it.height = 5;
        it.text = QStringLiteral("[Teilnehmer.%1]").arg(QLatin1String(f));
        it.frame.bottom = true;
        m.items.push_back(it);
        x += 31;
    }
    d.pages[0].bands.push_back(m);
    return d;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();

    const QStringList columns = {QStringLiteral("Startnummer"), QStringLiteral("Name"), QStringLiteral("Vorname"),
                                 QStringLiteral("Jahrgang"), QStringLiteral("Verein"), QStringLiteral("Riege"),
                                 QStringLiteral("Wettkampfklasse")};
    TableSource rows(columns);
    for (int i = 0; i < 10000; ++i)
        rows.addRow({i + 1, QStringLiteral("Mustermann%1").arg(i % 97), QStringLiteral("Max%1").arg(i % 13),
                     2010 + i % 6, QStringLiteral("TSV Musterstadt %1").arg(i % 7), QStringLiteral("Riege %1").arg(i % 12),
                     QStringLiteral("M%1").arg(10 + i / 2500)});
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
    PreparedReport prepared = Engine::prepare(doc, &rows, provider);
    const qint64 prepareMs = t.elapsed();

    QTemporaryDir dir;
    t.restart();
    QString error;
    const bool ok = exportPdf(prepared, dir.filePath(QStringLiteral("liste.pdf")), QStringLiteral("VLK Pistomatikum"),
                              QString(), {}, &error);
    const qint64 pdfMs = t.elapsed();
    const qint64 size = QFile(dir.filePath(QStringLiteral("liste.pdf"))).size();

    Preview view;
    view.resize(1000, 1200);
    view.show();
    t.restart();
    view.setReport(prepared);
    const QPixmap shot = view.viewport()->grab();
    const qint64 previewMs = t.elapsed();

    std::printf("report: %d rows, %d pages\n", rows.rowCount(), prepared.pageCount());
    std::printf("prepare:            %6lld ms\n", static_cast<long long>(prepareMs));
    std::printf("pdf export:         %6lld ms (%s, %lld KB)\n", static_cast<long long>(pdfMs), ok ? "ok" : qPrintable(error),
                static_cast<long long>(size / 1024));
    std::printf("prepare + pdf:      %6lld ms (target < 3000)\n", static_cast<long long>(prepareMs + pdfMs));
    std::printf("first preview page: %6lld ms (target < 300)\n", static_cast<long long>(previewMs));
    return ok && !shot.isNull() ? 0 : 1;
}
