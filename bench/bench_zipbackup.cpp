// ZIP backup and restore of a competition of PISTO_BENCH_N participants (10,000 unless set) (its table and the built-in
// templates), each beside the system's own tool on the same folder in the same run: `zip -r`
// for the backup, `unzip` for the restore.

#include "frame/VLProg.h"
#include "frame/VLZipBackup.h"
#include "storage/Data.h"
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

} // namespace

int main(int argc, char **argv)
{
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

    ours.clear();
    tool.clear();
    for (int i = 0; i < Runs; ++i) {
        const QString toolTarget = work.filePath(QStringLiteral("unzip%1").arg(i));
        const QString ourTarget = work.filePath(QStringLiteral("ours%1").arg(i));
        QDir().mkpath(toolTarget);
        QDir().mkpath(ourTarget);
        auto t0 = Clock::now();
        if (!run(unzipTool,
                 {QStringLiteral("-q"), QStringLiteral("-o"), ourZip, QStringLiteral("-d"),
                  toolTarget},
                 work.path()))
            return 1;
        tool.push_back(benchsupport::msSince(t0));
        t0 = Clock::now();
        archive::ZipReader(ourZip).extractAll(ourTarget);
        ours.push_back(benchsupport::msSince(t0));
    }
    report("restore", benchsupport::median(ours), benchsupport::median(tool), "unzip");
    return 0;
}
