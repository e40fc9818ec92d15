// The main window over a large competition: opening a competition of PISTO_BENCH_N
// participants (10,000 unless set) in the main window up to the first painted screen of the grid, and scrolling the grid from the
// top to the bottom page by page (each page painted). Plain timed runs, medians printed.
// Beside the open, in the same runs: raw SQLite opening the same file, running the file check
// every open runs (PRAGMA quick_check) and reading the first screen of rows, the floor under
// any open of this file.

#include "frame/VLProg.h"
#include "platform/os/Settings.h"
#include "support/BenchCompetition.h"
#include "support/CompetitionGenerator.h"
#include "support/TestMain.h"
#include "ui/Startup.h"
#include "ui/fmain.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlcipher/sqlite3.h>
#include <vector>

namespace {

// Notes when the grid's viewport has been painted.
class PaintSpy : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(o, e);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void print(const char *what, const std::vector<double> &v)
{
    std::printf("  %-44s median %8.1f ms   min %8.1f ms   max %8.1f ms\n", what, median(v),
                *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end()));
}

// The indexes name the German collation; the check and the first rows in start-number order
// compare no text, so plain byte order stands in for it.
int byteOrder(void *, int la, const void *a, int lb, const void *b)
{
    const int c = std::memcmp(a, b, size_t(std::min(la, lb)));
    return c ? c : la - lb;
}

// Raw SQLite: open, the file check, the first screen of rows with every column; milliseconds.
double rawOpen(const QString &file, int rows)
{
    QElapsedTimer clock;
    clock.start();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK) {
        std::fprintf(stderr, "raw open failed\n");
        std::exit(1);
    }
    sqlite3_create_collation(db, "DE", SQLITE_UTF8, nullptr, byteOrder);
    auto run = [&](const char *sql) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "raw statement failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        long long acc = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                acc += sqlite3_column_bytes(st, c);
        sqlite3_finalize(st);
        return acc;
    };
    run("PRAGMA quick_check(1)");
    run(QByteArray("SELECT * FROM wettkampfdaten ORDER BY Startnummer LIMIT ")
            .append(QByteArray::number(rows))
            .constData());
    sqlite3_close(db);
    return clock.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    startup::PrepareApplication(app);
    QTemporaryDir tmp;
    const QString dataDir = tmp.path() + QStringLiteral("/Daten/");
    QDir().mkpath(tmp.path() + QStringLiteral("/Programm"));
    startup::InitUnits(tmp.path() + QStringLiteral("/Programm/pistomatikum"));

    const int participants = benchsupport::participantCount();
    QElapsedTimer gen;
    gen.start();
    testsupport::GenerateCompetition(dataDir + QStringLiteral("Grossveranstaltung"), participants);
    std::printf("main window over a competition of %d participants (generated in %.0f ms)\n",
                participants, gen.nsecsElapsed() / 1e6);

    // The program settings name the competition as the last one used.
    os::RegistryKey datei(Prog->RegKeyUser + QStringLiteral("\\Datei"));
    datei.writeString(QStringLiteral("DO"), QStringLiteral("A"));
    datei.writeString(QStringLiteral("DatenordnerA"), dataDir);

    const int runs = 7;
    std::vector<double> open, raw, scroll, perPage, toBottom;
    int pages = 0;
    QSize windowSize;
    for (int i = 0; i < runs + 1; ++i) {
        datei.writeString(QStringLiteral("Datenbank"), QStringLiteral("Grossveranstaltung"));
        QElapsedTimer clock;
        clock.start();
        // Data module and main window as the program makes them; the window opens the last
        // competition and is shown.
        if (!startup::CreateModules() || !Prog->DBOpen) {
            std::fprintf(stderr, "the competition did not open\n");
            return 1;
        }
        QTableView *grid = frmMain->dbgDaten;
        PaintSpy spy;
        grid->viewport()->installEventFilter(&spy);
        while (!spy.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double openMs = clock.nsecsElapsed() / 1e6;
        // rows on the first screen, a part-shown last one included
        const int screenRows =
            (grid->viewport()->height() + grid->verticalHeader()->defaultSectionSize() - 1)
            / grid->verticalHeader()->defaultSectionSize();
        if (grid->model()->rowCount() != participants) {
            std::fprintf(stderr, "grid shows %d rows\n", grid->model()->rowCount());
            return 1;
        }

        // Page by page to the bottom, each page painted before the next.
        QScrollBar *bar = grid->verticalScrollBar();
        clock.restart();
        int n = 0;
        while (bar->value() < bar->maximum()) {
            bar->setValue(std::min(bar->maximum(), bar->value() + bar->pageStep()));
            grid->viewport()->repaint();
            ++n;
        }
        const double scrollMs = clock.nsecsElapsed() / 1e6;

        // Straight from the top to the last row.
        bar->setValue(0);
        grid->viewport()->repaint();
        clock.restart();
        grid->scrollToBottom();
        grid->viewport()->repaint();
        const double bottomMs = clock.nsecsElapsed() / 1e6;

        windowSize = frmMain->size();
        grid->viewport()->removeEventFilter(&spy);
        // Closing would offer the ZIP backup in a modal window nobody answers here.
        Prog->AutoBackup = false;
        frmMain->close();
        startup::FreeModules();
        const double rawMs =
            rawOpen(dataDir + QStringLiteral("Grossveranstaltung/wettkampfdaten.dat"),
                    std::max(1, screenRows));
        if (i == 0)
            continue; // the first run warms caches
        open.push_back(openMs);
        raw.push_back(rawMs);
        scroll.push_back(scrollMs);
        perPage.push_back(scrollMs / std::max(1, n));
        toBottom.push_back(bottomMs);
        pages = n;
    }
    std::printf("%d runs (after one warm-up), main window %dx%d, platform %s\n", runs,
                windowSize.width(), windowSize.height(),
                qPrintable(QGuiApplication::platformName()));
    print("open + first painted screen of the grid:", open);
    print("raw SQLite: open, quick_check, first screen:", raw);
    std::printf("  scroll top to bottom, %d pages painted:\n", pages);
    print("    whole scroll", scroll);
    print("    per page", perPage);
    print("jump to the last row and paint:", toBottom);
    startup::DoneUnits();
    return 0;
}
