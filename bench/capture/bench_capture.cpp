// Capture through the real X clipboard, with another process owning it (clipboard_owner):
//   - copy → row in the database, for a text and for a 3840×2160 PNG;
//   - memory (PSS) of the capturing process, empty and after 1,000 texts + 50 1920×1080 PNGs;
//   - idle CPU and wake-ups over 60 s while another client holds a 4K PNG, then a 20 MiB text.
// The process runs what the main process runs for capture: a GUI application, a ClipStore on a
// database file and a started ClipboardCapture (no windows).
// Needs an X display: scripts/with-desktop -- build/default/bench/capture/bench_capture

#include "app/core/async.h"
#include "app/library/clipboard_capture.h"
#include "app/store/clip_store.h"
#include "bench/support/proc_memory.h"
#include "tests/support/clipboard_owner_process.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using lumo::ClipboardCapture;
using lumo::ClipStore;
using lumo::test::ClipboardOwnerProcess;

namespace {

struct Session {
    QTemporaryDir dir;
    std::unique_ptr<ClipStore> store;
    ClipboardCapture* capture = nullptr;
    ClipboardOwnerProcess owner;
    QString lastSaved;
    qint64 savedAt = -1;
    int saves = 0;
};

Session* session = nullptr;

qint64 steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void startSession() {
    session = new Session;
    session->store = lumo::waitFor(ClipStore::open(session->dir.filePath(u"tessaly.sqlite"_s)));
    session->capture = new ClipboardCapture(*session->store, QGuiApplication::clipboard(), {});
    QObject::connect(session->capture, &ClipboardCapture::saved, [](const QString& id) {
        session->lastSaved = id;
        session->savedAt = steadyNanos();
        ++session->saves;
    });
    lumo::waitFor(session->capture->start());
}

// A screenshot-like picture: gradient, panels, lines of text; seed makes each one different.
QImage screenLike(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor::fromHsv((seed * 37) % 360, 60, 240));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 120) % 360, 90, 200));
    painter.fillRect(image.rect(), gradient);
    painter.setFont(QFont(u"Sans"_s, height / 60));
    for (int row = 0; row < 12; ++row) {
        const QRect panel(width / 16 + (row % 3) * width / 3, height / 14 + (row / 3) * height / 4,
                          width / 4, height / 5);
        painter.fillRect(panel, QColor(255, 255, 255, 200));
        painter.setPen(QColor(40, 48, 75));
        painter.drawText(panel.adjusted(12, 12, -12, -12), Qt::TextWordWrap,
                         u"Window %1 · item %2 — the quick brown fox jumps over the lazy dog "
                         "0123456789 剪贴板 内容 预览"_s.arg(seed)
                             .arg(row));
    }
    return image;
}

QString writePng(const QImage& image, const QString& name) {
    const QString path = session->dir.filePath(name);
    image.save(path, "PNG");
    return path;
}

// Hands new content to the owner and waits until the capture saved it; returns the seconds
// from the moment the owner took the clipboard to the committed row, or -1.
double copyAndWait(const QStringList& arguments) {
    const int before = session->saves;
    session->owner.send(arguments);
    qint64 ownedAt = -1;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        ownedAt = session->owner.ownedAt();
        if (session->saves != before && ownedAt >= 0) {
            loop.quit();
        }
    });
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    check.start(2);
    loop.exec();
    if (session->saves == before || ownedAt < 0) {
        std::fprintf(stderr, "not captured: saves %d -> %d, owned at %lld\n", before,
                     session->saves, static_cast<long long>(ownedAt));
        return -1;
    }
    return (session->savedAt - ownedAt) / 1e9;
}

// CPU time of the whole process, and context switches per thread (each one is a wake-up).
struct Usage {
    qint64 cpuNanos = 0;
    std::map<QString, qint64> switchesByThread;
};

Usage usageNow() {
    Usage usage;
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    usage.cpuNanos = qint64(cpu.tv_sec) * 1'000'000'000 + cpu.tv_nsec;
    for (const QString& tid :
         QDir(u"/proc/self/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 switches =
            lumo::bench::proc::contextSwitches(u"/proc/self/task/%1/status"_s.arg(tid));
        if (switches >= 0) {
            usage.switchesByThread[tid] = switches;
        }
    }
    return usage;
}

void idleFor(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void measureIdle(benchmark::State& state, const QStringList& content) {
    if (copyAndWait(content) < 0) {
        state.SkipWithError("the content was not captured");
        return;
    }
    idleFor(std::chrono::seconds(2)); // let the capture settle
    constexpr int kSeconds = 60;
    for (auto _ : state) {
        const Usage before = usageNow();
        const qint64 start = steadyNanos();
        idleFor(std::chrono::seconds(kSeconds));
        const double elapsed = (steadyNanos() - start) / 1e9;
        const Usage after = usageNow();
        qint64 wakeups = 0;
        for (const auto& [tid, switches] : after.switchesByThread) {
            const auto earlier = before.switchesByThread.find(tid);
            wakeups += switches - (earlier == before.switchesByThread.end() ? 0 : earlier->second);
        }
        for (const auto& [tid, switches] : before.switchesByThread) {
            if (!after.switchesByThread.contains(tid)) {
                ++wakeups; // a pool thread that expired woke up once to end
            }
        }
        for (const auto& [tid, switches] : after.switchesByThread) {
            const auto earlier = before.switchesByThread.find(tid);
            QFile comm(u"/proc/self/task/%1/comm"_s.arg(tid));
            comm.open(QIODevice::ReadOnly);
            std::fprintf(
                stderr, "  thread %s (%s): %lld wake-ups\n", qPrintable(tid),
                comm.readAll().trimmed().constData(),
                static_cast<long long>(
                    switches - (earlier == before.switchesByThread.end() ? 0 : earlier->second)));
        }
        const double cpuSeconds = (after.cpuNanos - before.cpuNanos) / 1e9;
        state.SetIterationTime(elapsed);
        state.counters["cpu_percent_of_core"] = 100.0 * cpuSeconds / elapsed;
        state.counters["wakeups_per_second"] = wakeups / elapsed;
    }
}

void BM_MemoryEmptyHistory(benchmark::State& state) {
    for (auto _ : state) {
        idleFor(std::chrono::milliseconds(500));
    }
    state.counters["pss_mib"] = lumo::bench::proc::mebibytes(lumo::bench::proc::pssKiB());
}
BENCHMARK(BM_MemoryEmptyHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MemoryAfterHistory(benchmark::State& state) {
    int failures = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            const QString text = u"history entry %1: some copied sentence with a few words, "
                                 "and a link https://example.org/page/%1"_s.arg(i);
            failures += copyAndWait({u"--text"_s, text}) < 0;
            if (i % 20 == 19) {
                const QString path = writePng(screenLike(1920, 1080, i), u"history.png"_s);
                failures += copyAndWait({u"--format"_s, u"image/png"_s, path}) < 0;
            }
        }
        idleFor(std::chrono::seconds(2));
    }
    if (failures > 0) {
        state.SkipWithError("some items were not captured");
    }
    state.counters["pss_mib"] = lumo::bench::proc::mebibytes(lumo::bench::proc::pssKiB());
    state.counters["rows"] =
        static_cast<double>(lumo::waitFor(session->store->exclusive([](SQLite::Database& db) {
            return db.execAndGet("SELECT COUNT(*) FROM clips").getInt64();
        })));
}
BENCHMARK(BM_MemoryAfterHistory)->Iterations(1)->Unit(benchmark::kSecond);

// Each repetition calls the function again: the counters live on, so every copy is new content.
int copyCount = 0;

void BM_CopyToRowText(benchmark::State& state) {
    int& i = copyCount;
    for (auto _ : state) {
        const double seconds =
            copyAndWait({u"--text"_s, u"benchmark text %1 · 复制的一段文字"_s.arg(++i)});
        if (seconds < 0) {
            state.SkipWithError("the text was not captured");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_CopyToRowText)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(40)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_CopyToRowPng4k(benchmark::State& state) {
    static const QString first = writePng(screenLike(3840, 2160, 1), u"first-4k.png"_s);
    static const QString second = writePng(screenLike(3840, 2160, 2), u"second-4k.png"_s);
    int& i = copyCount;
    for (auto _ : state) {
        const QString& path = (++i % 2) ? first : second;
        const double seconds = copyAndWait({u"--format"_s, u"image/png"_s, path});
        if (seconds < 0) {
            state.SkipWithError("the image was not captured");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["png_bytes"] = QFileInfo(first).size();
}
BENCHMARK(BM_CopyToRowPng4k)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_IdleWithPng4k(benchmark::State& state) {
    const QString path = writePng(screenLike(3840, 2160, 7), u"idle-4k.png"_s);
    measureIdle(state, {u"--format"_s, u"image/png"_s, path});
}
BENCHMARK(BM_IdleWithPng4k)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleWithText20MiB(benchmark::State& state) {
    const QString path = session->dir.filePath(u"text-20mib.txt"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1024 * 1024, 'a');
    for (int i = 0; i < 20; ++i) {
        block[0] = char('A' + i);
        file.write(block);
    }
    file.close();
    measureIdle(state, {u"--text-file"_s, path});
}
BENCHMARK(BM_IdleWithText20MiB)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    startSession();
    if (session->owner.own({u"--text"_s, u"start"_s}) < 0) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete session->capture;
    delete session;
    return 0;
}
