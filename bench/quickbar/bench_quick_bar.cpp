// The quick bar against its real child process on an X display:
//   - toggle of a pre-warmed child → bar mapped and painted (pixels of its header on screen);
//   - the hidden child: wake-ups (context switches) over 5 s, and its PSS beside the main
//     process's;
//   - 500 clips: Enter (a real key event through XTest) → text on the clipboard → bar hidden.
//   - 500 image clips, a new child each time: toggle → bar painted → the first card's picture
//     on screen ("picture_after_bar_ms").
//   - 500 clips and twenty texts of 20 MB, the bar shown with "report" typed into its search:
//     a capture's save of a short text by another store on the same file, while the bar lists,
//     filters and checks its cut texts once a second.
// Run: scripts/with-desktop -- build/default/bench/quickbar/bench_quick_bar

#include "app/core/async.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/store/clip_content.h"
#include "app/store/clip_store.h"
#include "bench/support/proc_memory.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QClipboard>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kExecutable = QString::fromUtf8(LUMO_EXECUTABLE);

// The bar covers the bottom 350 pixels of the screen; its header panel is light.
bool barPainted() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const int top = area.bottom() + 1 - std::min(area.height(), 350);
    const QImage sample = screen->grabWindow(0, area.center().x(), top + 24, 4, 4).toImage();
    for (int y = 0; y < sample.height(); ++y) {
        for (int x = 0; x < sample.width(); ++x) {
            const QColor c = sample.pixelColor(x, y);
            if (c.red() < 200 || c.green() < 200 || c.blue() < 200) {
                return false;
            }
        }
    }
    return !sample.isNull();
}

// Runs the event loop until done() or the time runs out; false on time-out.
template <typename F> bool spinUntil(F done, int millis) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > millis) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

qint64 contextSwitches(qint64 pid) {
    return lumo::bench::proc::contextSwitches(lumo::bench::proc::path(pid, "status"));
}

std::unique_ptr<QTemporaryDir> databaseWith(int clips, QString& path) {
    auto dir = std::make_unique<QTemporaryDir>();
    path = dir->filePath(u"tessaly.sqlite"_s);
    auto store = lumo::waitFor(lumo::ClipStore::open(path));
    for (int i = 0; i < clips; ++i) {
        lumo::waitFor(
            store->save(std::nullopt, u"剪贴记录 %1 — some text to show on the card"_s.arg(i)));
    }
    lumo::waitFor(store->close());
    return dir;
}

std::unique_ptr<QTemporaryDir> databaseWithImages(int clips, QString& path) {
    auto dir = std::make_unique<QTemporaryDir>();
    path = dir->filePath(u"tessaly.sqlite"_s);
    auto store = lumo::waitFor(lumo::ClipStore::open(path));
    for (int i = 0; i < clips; ++i) {
        // Red pictures, each different by one pixel, so that every clip is its own image.
        QImage image(1280, 960, QImage::Format_RGB32);
        image.fill(QColor(230, 20, 20));
        image.setPixel(i % 1280, i / 1280, qRgb(0, 0, 0));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        lumo::waitFor(store->save(bytes, std::nullopt));
    }
    lumo::waitFor(store->close());
    return dir;
}

// A red picture in the first card of the strip: the line through the cards' middle, over the
// first slot.
bool firstPicturePainted() {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const int height = std::min(area.height(), 350);
    const int top = area.bottom() + 1 - height;
    const QImage line =
        screen->grabWindow(0, area.left() + 20, top + height / 2 + 10, 220, 1).toImage();
    for (int x = 0; x < line.width(); ++x) {
        const QColor c = line.pixelColor(x, 0);
        if (c.red() > 180 && c.green() < 90 && c.blue() < 90) {
            return true;
        }
    }
    return false;
}

void BM_FirstPicturesAfterBar(benchmark::State& state) {
    QString database;
    const auto dir = databaseWithImages(500, database);
    for (auto _ : state) {
        lumo::QuickBarProcess link(nullptr);
        link.setExecutable(kExecutable);
        try {
            lumo::waitFor(link.prewarm(database));
        } catch (...) {
            state.SkipWithError("the quick-bar child did not become ready");
            return;
        }
        QElapsedTimer timer;
        timer.start();
        try {
            lumo::waitFor(link.toggle(database));
        } catch (...) {
            state.SkipWithError("the quick-bar child did not show the bar");
            return;
        }
        if (!spinUntil(barPainted, 5000)) {
            state.SkipWithError("the bar did not appear");
            return;
        }
        const qint64 bar = timer.nsecsElapsed();
        if (!spinUntil(firstPicturePainted, 5000)) {
            state.SkipWithError("no picture on the first card");
            return;
        }
        const qint64 picture = timer.nsecsElapsed();
        state.SetIterationTime((picture - bar) / 1e9);
        state.counters["bar_ms"] = bar / 1e6;
        state.counters["picture_after_bar_ms"] = (picture - bar) / 1e6;
        lumo::waitFor(link.toggle(database));
        spinUntil([] { return !barPainted(); }, 5000);
        lumo::waitFor(link.dispose());
    }
}
BENCHMARK(BM_FirstPicturesAfterBar)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(10)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

void BM_ToggleToVisibleBar(benchmark::State& state) {
    QString database;
    const auto dir = databaseWith(50, database);
    lumo::QuickBarProcess link(nullptr);
    link.setExecutable(kExecutable);
    try {
        lumo::waitFor(link.prewarm(database));
    } catch (...) {
        state.SkipWithError("the quick-bar child did not become ready");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        lumo::waitFor(link.toggle(database));
        if (!spinUntil(barPainted, 5000)) {
            state.SkipWithError("the bar did not appear");
            return;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        lumo::waitFor(link.toggle(database));
        spinUntil([] { return !barPainted(); }, 5000);
    }
    lumo::waitFor(link.dispose());
}
BENCHMARK(BM_ToggleToVisibleBar)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

void BM_HiddenChildIdle(benchmark::State& state) {
    QString database;
    const auto dir = databaseWith(500, database);
    for (auto _ : state) {
        lumo::QuickBarProcess link(nullptr);
        link.setExecutable(kExecutable);
        lumo::waitFor(link.prewarm(database));
        // Shown once and hidden again, as after a day's use.
        lumo::waitFor(link.toggle(database));
        spinUntil(barPainted, 5000);
        lumo::waitFor(link.toggle(database));
        spinUntil([] { return false; }, 500);
        const qint64 pid = link.processId();
        const qint64 before = contextSwitches(pid);
        spinUntil([] { return false; }, 5000);
        const qint64 after = contextSwitches(pid);
        state.counters["child_wakeups_per_5s"] = double(after - before);
        state.counters["child_pss_MiB"] =
            lumo::bench::proc::mebibytes(lumo::bench::proc::pssKiB(pid));

        // The main process, idle and hidden, for comparison.
        QTemporaryDir appData;
        QProcess main;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"APPDATA"_s, appData.path());
        main.setProcessEnvironment(env);
        main.start(kExecutable, {u"--conflict-held"_s, u"--hidden"_s});
        main.waitForStarted();
        spinUntil([] { return false; }, 3000);
        state.counters["main_pss_MiB"] =
            lumo::bench::proc::mebibytes(lumo::bench::proc::pssKiB(main.processId()));
        main.terminate();
        main.waitForFinished(3000);
        lumo::waitFor(link.dispose());
    }
}
BENCHMARK(BM_HiddenChildIdle)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EnterToClipboardAndHidden(benchmark::State& state) {
    QString database;
    const auto dir = databaseWith(500, database);
    auto store = lumo::waitFor(lumo::ClipStore::open(database));
    QElapsedTimer timer;
    qint64 copiedAt = -1;
    // What the library page does with "copy": load, put on the clipboard, mark as used.
    lumo::ClipStore* rawStore = store.get();
    lumo::QuickBarProcess link(
        [rawStore, &timer, &copiedAt](QString action, std::optional<QString> id) -> lumo::Task<> {
            if (action != u"copy"_s || !id) {
                co_return;
            }
            auto loading = rawStore->load(*id);
            const auto clip = co_await loading;
            if (clip) {
                QGuiApplication::clipboard()->setText(clip->text);
                copiedAt = timer.nsecsElapsed();
                auto touching = rawStore->touch(*id);
                co_await touching;
            }
        });
    link.setExecutable(kExecutable);
    lumo::waitFor(link.prewarm(database));
    Display* display = XOpenDisplay(nullptr);
    const KeyCode enter = XKeysymToKeycode(display, XK_Return);
    for (auto _ : state) {
        lumo::waitFor(link.toggle(database));
        spinUntil(barPainted, 5000);
        spinUntil([] { return false; }, 100); // focus settles
        copiedAt = -1;
        timer.start();
        XTestFakeKeyEvent(display, enter, True, 0);
        XTestFakeKeyEvent(display, enter, False, 0);
        XFlush(display);
        if (!spinUntil([&link, &copiedAt] { return copiedAt >= 0 && !link.visible(); }, 5000)) {
            state.SkipWithError("no copy and hide after Enter");
            break;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["to_clipboard_ms"] = copiedAt / 1e6;
    }
    XCloseDisplay(display);
    lumo::waitFor(link.dispose());
    lumo::waitFor(store->close());
}
BENCHMARK(BM_EnterToClipboardAndHidden)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(15)
    ->Unit(benchmark::kMillisecond)
    ->ReportAggregatesOnly(true);

} // namespace

// Lines of words, as a log or a table copied from somewhere; varied by seed.
QByteArray bigText(int seed) {
    static const char* const kWords[] = {"alpha", "report", "value", "line", "status",
                                         "ok",    "item",   "total", "数据", "sum"};
    QByteArray text;
    text.reserve(20 * 1000 * 1000 + 64);
    for (int i = 0; text.size() < 20 * 1000 * 1000; ++i) {
        text += kWords[(i * 7 + seed) % 10];
        text += ' ';
        text += QByteArray::number((i * 7919 + seed) % 100'000);
        text += (i % 12 == 11) ? '\n' : ' ';
    }
    return "big text " + QByteArray::number(seed) + "\n" + text;
}

void BM_CaptureWhileFiltered(benchmark::State& state) {
    QString database;
    const auto dir = databaseWith(500, database);
    auto store = lumo::waitFor(lumo::ClipStore::open(database));
    for (int i = 0; i < 20; ++i) {
        lumo::waitFor(store->save(lumo::ClipContent::ofUtf8(bigText(i))));
    }
    lumo::QuickBarProcess link(nullptr);
    link.setExecutable(kExecutable);
    lumo::waitFor(link.prewarm(database));
    lumo::waitFor(link.toggle(database));
    if (!spinUntil(barPainted, 5000)) {
        state.SkipWithError("the bar did not appear");
        return;
    }
    spinUntil([] { return false; }, 300); // focus settles
    Display* display = XOpenDisplay(nullptr);
    for (const char* key : {"r", "e", "p", "o", "r", "t"}) {
        const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
        XTestFakeKeyEvent(display, code, True, 0);
        XTestFakeKeyEvent(display, code, False, 0);
        XFlush(display);
        spinUntil([] { return false; }, 50);
    }
    XCloseDisplay(display);
    spinUntil([] { return false; }, 2000); // the filter and the check of the cut texts
    int counter = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        lumo::waitFor(store->save(std::nullopt, u"copied while filtered %1"_s.arg(++counter)));
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        // Spread over the bar's refresh second.
        spinUntil([] { return false; }, 370);
    }
    lumo::waitFor(link.dispose());
    lumo::waitFor(store->close());
}
BENCHMARK(BM_CaptureWhileFiltered)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) {
                            return *std::max_element(v.begin(), v.end());
                        })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
