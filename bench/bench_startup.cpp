// Start-up time of the program to its first painted main window, with an empty data folder.
// Each run is a fresh process (the parent starts itself with --child), so library loading,
// the application object, fonts and styles count as they do for the user. Two figures per
// run: the child's own time from main() to the end of the first paint, and the wall time the
// parent sees from starting the process to that moment.

#include "frame/VLProg.h"
#include "support/BenchCompetition.h"
#include "ui/Startup.h"
#include "ui/fmain.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class FirstPaint : public QObject {
public:
    QElapsedTimer *clock = nullptr;
    qint64 painted = -1;
    qint64 paintedEpoch = 0;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && painted < 0) {
            // Let the paint finish, then note the time and leave.
            QTimer::singleShot(0, qApp, [this] {
                painted = clock->nsecsElapsed();
                paintedEpoch = QDateTime::currentMSecsSinceEpoch();
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(o, e);
    }
};

int runChild(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    startup::PrepareApplication(app);
    startup::InitUnits(qEnvironmentVariable("PISTO_BENCH_PROGFILE"));
    Prog->SetDataDir(qEnvironmentVariable("PISTO_BENCH_DATADIR"));
    FirstPaint watcher;
    watcher.clock = &clock;
    if (!startup::CreateModules()) {
        std::fprintf(stderr, "start-up ended early\n");
        return 2;
    }
    frmMain->installEventFilter(&watcher);
    app.exec();
    std::printf("%lld %lld\n", static_cast<long long>(watcher.painted),
                static_cast<long long>(watcher.paintedEpoch));
    startup::FreeModules();
    startup::DoneUnits();
    return watcher.painted >= 0 ? 0 : 3;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv);

    benchsupport::refuseBadParticipantCount();
    QCoreApplication app(argc, argv);
    const int runs = 15;
    std::vector<double> inner, wall;
    for (int i = 0; i < runs + 1; ++i) {
        QTemporaryDir tmp; // private home, settings and an empty data folder per run
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *sub : {"home", "config", "data", "cache", "runtime", "Daten", "Programm"})
            QDir().mkpath(tmp.path() + "/" + sub);
        QFile::setPermissions(tmp.path() + "/runtime", QFileDevice::ReadOwner
                                                           | QFileDevice::WriteOwner
                                                           | QFileDevice::ExeOwner);
        env.insert("HOME", tmp.path() + "/home");
        env.insert("XDG_CONFIG_HOME", tmp.path() + "/config");
        env.insert("XDG_DATA_HOME", tmp.path() + "/data");
        env.insert("XDG_CACHE_HOME", tmp.path() + "/cache");
        env.insert("XDG_RUNTIME_DIR", tmp.path() + "/runtime");
        env.insert("PISTO_BENCH_DATADIR", tmp.path() + "/Daten/");
        env.insert("PISTO_BENCH_PROGFILE", tmp.path() + "/Programm/pistomatikum");
        if (!env.contains("QT_QPA_PLATFORM"))
            env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess p;
        p.setProcessEnvironment(env);
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        p.start(QCoreApplication::applicationFilePath(), {"--child"});
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            std::fprintf(stderr, "child run failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> parts = p.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 2)
            return 1;
        if (i == 0)
            continue; // the first run warms the disk cache
        inner.push_back(parts[0].toLongLong() / 1e6);
        wall.push_back(double(parts[1].toLongLong() - started));
    }
    std::printf("start-up to first painted main window, empty data folder, %d runs\n", runs);
    std::printf("  in process (main() to painted):   median %.1f ms, min %.1f ms, max %.1f ms\n",
                median(inner), *std::min_element(inner.begin(), inner.end()),
                *std::max_element(inner.begin(), inner.end()));
    std::printf("  wall (process start to painted):  median %.1f ms, min %.1f ms, max %.1f ms\n",
                median(wall), *std::min_element(wall.begin(), wall.end()),
                *std::max_element(wall.begin(), wall.end()));
    std::printf("  target: under 300 ms median -> %s\n", median(wall) < 300 ? "met" : "NOT met");
    return 0;
}
