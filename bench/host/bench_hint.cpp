// Time from the hint modifier going down (a real key event from the X server) to the hint card
// being shown, and from it going up to the card being gone.
//   scripts/with-desktop -- build/default/bench/host/bench_hint

#include "host/hint_service.h"
#include "host/host.h"
#include "host/host_channel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<lumo::Host> g_host;
Display* g_display = nullptr;

void press(bool down) {
    XTestFakeKeyEvent(g_display, XKeysymToKeycode(g_display, XK_Control_L), down ? True : False,
                      CurrentTime);
    XFlush(g_display);
}

// Runs the event loop until the card's visibility is `visible`; returns the seconds it took.
double waitFor(bool visible, const QElapsedTimer& since) {
    while (g_host->hint().visible() != visible) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (since.elapsed() > 5000) {
            return -1;
        }
    }
    return since.nsecsElapsed() / 1e9;
}

void configure() {
    QVariantList entries;
    for (int i = 0; i < 5; ++i) {
        entries.append(
            QVariantMap{{u"id"_s, u"e%1"_s.arg(i)}, {u"label"_s, u"条目  Ctrl + %1"_s.arg(i)}});
    }
    g_host->channel().call(u"setHint"_s,
                           QVariantMap{{u"modifier"_s, u"Ctrl"_s},
                                       {u"entries"_s, entries},
                                       {u"disableKey"_s, 72},
                                       {u"disableModifiers"_s, 6}},
                           [](lumo::ChannelReply) {});
}

void BM_ModifierDownToCardShown(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        press(true);
        const double seconds = waitFor(true, timer);
        press(false);
        QElapsedTimer up;
        up.start();
        waitFor(false, up);
        if (seconds < 0) {
            state.SkipWithError("the card did not show");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ModifierDownToCardShown)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

void BM_ModifierUpToCardGone(benchmark::State& state) {
    for (auto _ : state) {
        press(true);
        QElapsedTimer down;
        down.start();
        waitFor(true, down);
        QElapsedTimer timer;
        timer.start();
        press(false);
        const double seconds = waitFor(false, timer);
        if (seconds < 0) {
            state.SkipWithError("the card did not go");
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_ModifierUpToCardGone)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    g_display = XOpenDisplay(nullptr);
    if (!g_display || QGuiApplication::platformName() != u"xcb"_s) {
        std::fputs("bench_hint needs an X display (scripts/with-desktop)\n", stderr);
        return 1;
    }
    g_host = std::make_unique<lumo::Host>(lumo::HostOptions{});
    configure();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_host.reset();
    XCloseDisplay(g_display);
    return 0;
}
