// Wake-ups of an idle host: context switches of all its threads, from /proc, over a quiet period
// (60 s unless LUMO_IDLE_SECONDS says otherwise).
//   - the real lumo executable, hidden, as it starts;
//   - the host's services in this process with hotkeys and the hint configured, nothing held.
//   scripts/with-desktop -- build/default/bench/host/bench_idle

#include "bench/support/proc_memory.h"
#include "host/host.h"
#include "host/host_channel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

int idleSeconds() {
    const int seconds = qEnvironmentVariableIntValue("LUMO_IDLE_SECONDS");
    return seconds > 0 ? seconds : 60;
}

void runEventLoop(int millis) {
    QEventLoop loop;
    QTimer::singleShot(millis, &loop, &QEventLoop::quit);
    loop.exec();
}

// Voluntary and involuntary context switches of each thread of a process, by thread id.
QHash<QString, qint64> switches(qint64 pid) {
    QHash<QString, qint64> byThread;
    const QString tasks = u"/proc/%1/task"_s.arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 count = lumo::bench::proc::contextSwitches(tasks + u'/' + task + u"/status"_s);
        if (count >= 0) {
            byThread[task] = count;
        }
    }
    return byThread;
}

// Switches between two readings: a thread that began in between counts whole. A worker thread
// that ended in between (an idle pool thread expires after 30 s) is left out instead of making
// the sum go down.
qint64 switchesBetween(const QHash<QString, qint64>& before, const QHash<QString, qint64>& after) {
    qint64 total = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        total += it.value() - before.value(it.key(), 0);
    }
    return total;
}

void BM_IdleLumoProcess(benchmark::State& state) {
    QTemporaryDir dir;
    for (auto _ : state) {
        QProcess lumo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"APPDATA"_s, dir.filePath(u"roaming"_s));
        lumo.setProcessEnvironment(env);
        lumo.start(QString::fromUtf8(LUMO_EXECUTABLE), {u"--conflict-held"_s, u"--hidden"_s});
        lumo.waitForStarted();
        QThread::sleep(3); // start-up settles
        const auto before = switches(lumo.processId());
        QThread::sleep(idleSeconds());
        const auto after = switches(lumo.processId());
        state.counters["wakeups_per_s"] = double(switchesBetween(before, after)) / idleSeconds();
        lumo.terminate();
        lumo.waitForFinished();
    }
}
BENCHMARK(BM_IdleLumoProcess)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleHostWithHintAndHotkeys(benchmark::State& state) {
    for (auto _ : state) {
        lumo::Host host(lumo::HostOptions{});
        QVariantList entries{
            QVariantMap{{u"id"_s, u"quick"_s}, {u"label"_s, u"快捷栏  Alt + Shift + C"_s}}};
        host.channel().call(u"setHint"_s,
                            QVariantMap{{u"modifier"_s, u"Ctrl"_s},
                                        {u"entries"_s, entries},
                                        {u"disableKey"_s, 72},
                                        {u"disableModifiers"_s, 6}},
                            [](lumo::ChannelReply) {});
        QVariantMap keys;
        for (const auto& slot :
             {u"toggle"_s, u"quick"_s, u"screenshot"_s, u"ocr"_s, u"notepad"_s}) {
            keys.insert(slot + u"Key"_s, 0);
            keys.insert(slot + u"Modifiers"_s, 0);
        }
        keys.insert(u"quickKey"_s, 'C');
        keys.insert(u"quickModifiers"_s, 1 | 4);
        keys.insert(u"screenshotKey"_s, 'Q');
        keys.insert(u"screenshotModifiers"_s, 2 | 4);
        host.channel().call(u"setHotkeys"_s, keys, [](lumo::ChannelReply) {});
        runEventLoop(2000);
        const auto before = switches(QCoreApplication::applicationPid());
        runEventLoop(idleSeconds() * 1000);
        const auto after = switches(QCoreApplication::applicationPid());
        state.counters["wakeups_per_s"] = double(switchesBetween(before, after)) / idleSeconds();
    }
}
BENCHMARK(BM_IdleHostWithHintAndHotkeys)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
