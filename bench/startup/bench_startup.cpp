// Start-up of the real executable to its first painted frame, and its resident memory when idle.
// Needs an X display: scripts/with-desktop -- build/default/bench/startup/bench_startup

#include "bench/support/first_frame.h"
#include "bench/support/proc_memory.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

double startOnce(QProcess& process, const QTemporaryDir& dir) {
    return lumo::bench::startToFirstFrame(
        process, QString::fromUtf8(LUMO_EXECUTABLE),
        lumo::bench::firstFrameEnvironment(dir.filePath(u"roaming"_s)));
}

void stop(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished();
    }
}

void BM_StartToFirstFrame(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        QProcess process;
        const double seconds = startOnce(process, dir);
        stop(process);
        if (seconds < 0) {
            state.SkipWithError("lumo did not report a first frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToFirstFrame)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(9)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

void BM_IdleResidentMemory(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        QProcess process;
        if (startOnce(process, dir) < 0) {
            state.SkipWithError("lumo did not report a first frame");
            return;
        }
        QThread::sleep(3);
        state.counters["rss_MiB"] =
            lumo::bench::proc::mebibytes(lumo::bench::proc::rssKiB(process.processId()));
        stop(process);
    }
}
BENCHMARK(BM_IdleResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
