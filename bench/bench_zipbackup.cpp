// ZIP backup and restore of a competition of PISTO_BENCH_N participants (10,000 unless set) (its table and the built-in
// templates), each beside the system's own tool on the same folder in the same run: `zip -r`
// for the backup; for the restore, which checks the competition before it moves it over the old
// one, `unzip` of the same archive plus one open of the unpacked competition by the engine itself,
// through SQLite's C API with the raw equivalent of the open's checks (goal: within 1.0 times). Then the peak memory of restoring an archive with one 1 GB entry against that of
// an archive with one small entry, each in a process of its own (goal: at most 100 MB more).

#include "frame/VLProg.h"
#include "frame/VLZipBackup.h"
#include "platform/archive/Zip.h"
#include "storage/Data.h"
#include "storage/VLDBBackup.h"
#include "support/BenchCompetition.h"
#include "support/CompetitionGenerator.h"
#include "support/DataFixture.h"
#include "support/ScriptedUi.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Clock = benchsupport::BenchClock;
constexpr int Runs = 5;
const QString Name = QStringLiteral("Sportfest 2025");

bool run(const QString &program, const QStringList &args, const QString &workDir)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(program, args);
    return p.waitForFinished(300000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void report(const char *what, double ours, double tool, const char *toolName)
{
    std::printf("%-8s ours %8.1f ms   %-7s %8.1f ms   ratio %.2f\n", what, ours, toolName, tool,
                ours / tool);
}

// The process's peak resident memory in MB (VmHWM).
double peakMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    return -1;
}

// Child: restores the archive into the folder and prints its peak memory.
int restoreAndReportPeak(const QString &zipFile, const QString &dataDir)
{
    try {
        RestoreZipBackup(archive::ZipReader(zipFile), dataDir);
    } catch (const archive::Error &e) {
        std::printf("failed: %s\n", qPrintable(e.message()));
        return 1;
    }
    std::printf("%.1f\n", peakMb());
    return 0;
}

double peakOfRestore(const QString &zipFile, const QString &dataDir)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--peak"), zipFile, dataDir});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
        QCoreApplication child(argc, argv);
        return restoreAndReportPeak(QString::fromLocal8Bit(argv[2]),
                                    QString::fromLocal8Bit(argv[3]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testsupport::ScriptedUi ui;
    const QString zipTool = QStandardPaths::findExecutable(QStringLiteral("zip"));
    const QString unzipTool = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (zipTool.isEmpty() || unzipTool.isEmpty()) {
        std::printf("zip and unzip are needed (scripts/install-deps)\n");
        return 1;
    }
    testsupport::DataFixture fx;
    // A competition as the program leaves it: created and opened once (templates unpacked), closed.
    if (!fx.openNew(Name) || !dmData->DBClose())
        return 1;
    testsupport::GenerateCompetition(fx.competitionDir(Name), benchsupport::participantCount());
    const QString dataDir = fx.dataDir();
    const QString code = QStringLiteral("VLK Pistomatikum");
    QTemporaryDir work;
    const QString ourZip = work.filePath(QStringLiteral("ours.zip"));
    const QString toolZip = work.filePath(QStringLiteral("zip.zip"));

    std::vector<double> ours, tool;
    int files = 0;
    for (int i = 0; i < Runs; ++i) {
        QFile::remove(toolZip);
        auto t0 = Clock::now();
        if (!run(zipTool, {QStringLiteral("-r"), QStringLiteral("-q"), toolZip, Name}, dataDir))
            return 1;
        tool.push_back(benchsupport::msSince(t0));
        t0 = Clock::now();
        files = CreateZipBackup(ourZip, dataDir, Name, ZipBackupPatterns(), code);
        ours.push_back(benchsupport::msSince(t0));
    }
    std::printf("backup of %d files, %.1f MB packed to %.1f MB (median of %d runs)\n", files,
                QFileInfo(dataDir + Name + QStringLiteral("/wettkampfdaten.dat")).size() / 1e6,
                QFileInfo(ourZip).size() / 1e6, Runs);
    report("backup", benchsupport::median(ours), benchsupport::median(tool), "zip -r");

    // The restore goes over the competition itself, as the user's would: checked, the old files
    // set aside, the archive's moved in. The tool unpacks the same archive into a folder of its
    // own, and the engine's own open of the unpacked competition with the same checks is added to
    // it, since a restore that is not checked leaves that to the first open.
    ours.clear();
    tool.clear();
    std::vector<double> unzipOnly, opens, withRemoval, programOpens;
    Prog->SetAFileName(Name);
    for (int i = 0; i < Runs; ++i) {
        const QString toolTarget = work.filePath(QStringLiteral("unzip"));
        QDir().mkpath(toolTarget);
        auto t0 = Clock::now();
        if (!run(unzipTool,
                 {QStringLiteral("-q"), QStringLiteral("-o"), ourZip, QStringLiteral("-d"),
                  toolTarget},
                 work.path()))
            return 1;
        const double unzipMs = benchsupport::msSince(t0);
        t0 = Clock::now();
        if (!benchsupport::RawOpenAndCheck(toolTarget + QLatin1Char('/') + Name
                                           + QStringLiteral("/wettkampfdaten.dat")))
            return 1;
        const double openMs = benchsupport::msSince(t0);
        t0 = Clock::now();
        try {
            RestoreZipBackup(archive::ZipReader(ourZip), dataDir);
        } catch (const archive::Error &e) {
            std::printf("restore failed: %s\n", qPrintable(e.message()));
            return 1;
        }
        ours.push_back(benchsupport::msSince(t0));
        // The old files it replaced are removed in the background; shown apart, not waited for.
        archive::waitForRemovals();
        withRemoval.push_back(benchsupport::msSince(t0));
        // The restored competition opens in the program (shown, not part of the ratio).
        t0 = Clock::now();
        if (!dmData->DBOpen())
            return 1;
        programOpens.push_back(benchsupport::msSince(t0));
        dmData->DBClose();
        unzipOnly.push_back(unzipMs);
        opens.push_back(openMs);
        tool.push_back(unzipMs + openMs);
    }
    std::printf("restore: unzip %.1f ms, the engine's open of the unpacked competition with the "
                "checks %.1f ms (medians)\n",
                benchsupport::median(unzipOnly), benchsupport::median(opens));
    report("restore", benchsupport::median(ours), benchsupport::median(tool), "unz+open");
    std::printf("restore until the replaced old files are removed too: %.1f ms (median)\n",
                benchsupport::median(withRemoval));
    std::printf("DBOpen of the restored competition: %.1f ms (median)\n",
                benchsupport::median(programOpens));
    std::printf("restore goal: ratio at most 1.00 -> %s\n",
                benchsupport::median(ours) <= benchsupport::median(tool) ? "met" : "MISSED");

    // Memory: one entry of 1 GB (zeros, a few MB packed) against one small entry.
    const QString big = work.filePath(QStringLiteral("gross.pdf"));
    {
        QFile f(big);
        if (!f.open(QIODevice::WriteOnly) || !f.resize(1024LL * 1024 * 1024))
            return 1;
    }
    const QString small = work.filePath(QStringLiteral("klein.pdf"));
    {
        QFile f(small);
        if (!f.open(QIODevice::WriteOnly) || f.write("klein") != 5)
            return 1;
    }
    const QString bigZip = work.filePath(QStringLiteral("gross.zip"));
    const QString smallZip = work.filePath(QStringLiteral("klein.zip"));
    archive::createZip(bigZip, {{big, Name + QStringLiteral("/gross.pdf")}}, code);
    archive::createZip(smallZip, {{small, Name + QStringLiteral("/klein.pdf")}}, code);
    QFile::remove(big);
    const QString peakTarget = work.filePath(QStringLiteral("speicher"));
    QDir().mkpath(peakTarget);
    const double emptyPeak = peakOfRestore(smallZip, peakTarget);
    const double bigPeak = peakOfRestore(bigZip, peakTarget);
    if (emptyPeak < 0 || bigPeak < 0)
        return 1;
    std::printf(
        "peak memory: restore of a 1 GB entry %.1f MB, of a small entry %.1f MB, %.1f MB more "
        "(goal at most 100 MB) -> %s\n",
        bigPeak, emptyPeak, bigPeak - emptyPeak, bigPeak - emptyPeak <= 100 ? "met" : "MISSED");
    return 0;
}
