// The report-form tree " Drucken" with 200 templates in the competition's template folders
// (100 certificates, 100 in "Wettkampfvorbereitung"): from creating the window through reading
// the folders to the window shown and painted; beside it the two folders listed by QDir alone.

#include "frame/VLProg.h"
#include "reports/DBPrint.h"
#include "support/BenchCompetition.h"
#include "support/FrameFixture.h"
#include "support/ScriptedUi.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <vector>

namespace {

using Clock = benchsupport::BenchClock;
using benchsupport::median;
using benchsupport::msSince;

// Two folders of this many templates each give the 200 template files that the final check
// expects.
const int kPerFolder = 100;
const char *const kFolders[] = {"Urkunden", "Wettkampfvorbereitung"};

// Creates each folder and writes kPerFolder minimal report files into it. The index is zero-padded
// to three digits, e.g. "Urkunden Vorlage 007.fr3", so name order matches number order. Each
// folder also gets a liesmich.txt that the *.fr3 pattern has to skip.
void writeTemplates(const QString &root)
{
    for (const char *folder : kFolders) {
        const QString dir = root + QLatin1String(folder) + QLatin1Char('/');
        QDir().mkpath(dir);
        for (int i = 0; i < kPerFolder; ++i) {
            QFile f(dir
                    + QStringLiteral("%1 Vorlage %2.fr3")
                          .arg(QLatin1String(folder))
                          .arg(i, 3, 10, QLatin1Char('0')));
            // If a file cannot be opened it is silently left out; the count check at the end then
            // fails.
            if (f.open(QIODevice::WriteOnly))
                f.write("<TfrxReport/>");
        }
        // Files the tree must pass over.
        QFile other(dir + QStringLiteral("liesmich.txt"));
        if (other.open(QIODevice::WriteOnly))
            other.write("x");
    }
}

// The two folders read by QDir with the tree's pattern and order.
int rawListing(const QString &root)
{
    int n = 0;
    for (const char *folder : kFolders) {
        QDir dir(root + QLatin1String(folder));
        dir.setNameFilters({QStringLiteral("*.fr3")});
        // Only files matching *.fr3, sorted by name ignoring case; summed over both folders this
        // gives 200 when every template was written.
        n += int(dir.entryList(QDir::Files, QDir::Name | QDir::IgnoreCase).size());
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    benchsupport::refuseBadParticipantCount();
    QTemporaryDir home;
    testsupport::prepareTestEnvironment(home);
    QApplication app(argc, argv);
    testsupport::prepareTestApplication();
    int failed = 0;
    {
        testsupport::ScriptedUi ui;
        testsupport::FrameFixture fx;
        const QString root = fx.root() + QStringLiteral("/Formulare/");
        writeTemplates(root);
        // Points the program at the folder root, so the dialog reads the templates written above.
        Prog->SetTemplateDir(root);
        // The dialog gets a shown parent window, as it would have in the program.
        QWidget mainWindow;
        mainWindow.resize(1200, 700);
        mainWindow.show();

        std::vector<double> ours, raw;
        int entries = 0, listed = 0;
        // Twelve rounds; the first two are dropped, so each median covers ten runs.
        for (int round = 0; round < 12; ++round) {
            auto t0 = Clock::now();
            double shownMs = 0;
            {
                TDBPrintFRM dlg(&mainWindow);
                // The zero-delay timer fires only once execute has entered the dialog's event
                // loop. The time therefore covers construction, reading the folders and showing
                // the window. The forced repaint makes sure painting is included before the clock
                // is read, and reject ends execute.
                QTimer::singleShot(0, &dlg, [&] {
                    // Painted once, then timed: what the user waits for.
                    dlg.repaint();
                    shownMs = msSince(t0);
                    entries = 0;
                    // Counts the children of every top-level node, that is, the entries the tree
                    // built from the folders.
                    for (int i = 0; i < dlg.tvFormulare->topLevelItemCount(); ++i)
                        entries += dlg.tvFormulare->topLevelItem(i)->childCount();
                    dlg.reject();
                });
                dlg.execute(QString());
            }
            t0 = Clock::now();
            listed = rawListing(root);
            const double rawMs = msSince(t0);
            if (round < 2)
                continue; // warms caches
            ours.push_back(shownMs);
            raw.push_back(rawMs);
        }
        std::printf("report-form tree with %d templates in two folders (%d entries)\n", listed,
                    entries);
        std::printf(
            "  created, folders read, shown and painted:   median %7.2f ms (goal under 200)\n",
            median(ours));
        std::printf("  the two folders listed by QDir alone:       median %7.2f ms\n", median(raw));
        // Nonzero, and so a failing exit code, if the listing is not 200 files, if the tree does
        // not hold exactly six entries more than the listed files, or if the median reaches 200
        // ms.
        failed = listed != 2 * kPerFolder || entries != listed + 6 || median(ours) >= 200.0;
    }
    return failed;
}
