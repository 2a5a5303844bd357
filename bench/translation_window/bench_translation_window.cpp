// A card's "翻译" as the user meets it: the request written, the real executable started as a
// translation window, the window visible on the display (polled through xdotool, so the figure
// includes up to one poll of a few milliseconds), and the moment its translation request reaches a
// loopback chat-completion fake that answers at once. Also the window process's memory (PSS).
// Needs the private desktop: scripts/with-desktop -- build/default/bench/translation_window/...

#include "app/secure_store/secure_store.h"
#include "app/store/clip_store.h"
#include "app/translation/translation_config.h"
#include "app/translation/translation_request.h"
#include "bench/support/proc_memory.h"
#include "tests/support/fake_http_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using lumo::test::FakeHttpService;
using lumo::test::ScriptedAnswer;

namespace {

const QByteArray kAnswer =
    R"({"choices":[{"message":{"content":"早上好"},"finish_reason":"stop"}]})";

// The window is mapped and visible on the display (asked through xdotool, a few milliseconds).
bool windowShown(qint64 pid) {
    QProcess xdotool;
    xdotool.start(u"xdotool"_s,
                  {u"search"_s, u"--onlyvisible"_s, u"--pid"_s, QString::number(pid)});
    return xdotool.waitForFinished(2000) && xdotool.exitCode() == 0 &&
           !xdotool.readAllStandardOutput().trimmed().isEmpty();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_CardToTranslationWindow(benchmark::State& state) {
    QTemporaryDir dir;
    auto store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
    const QString id = lumo::waitFor(store->save(std::nullopt, u"good morning"_s));
    lumo::waitFor(store->setSetting(u"translationSource"_s, u"own"_s));

    QElapsedTimer clock;
    qint64 requestAt = -1;
    FakeHttpService chat;
    chat.setResponder([&](const lumo::test::RecordedRequest&) {
        requestAt = clock.nsecsElapsed();
        return ScriptedAnswer::json(200, kAnswer);
    });
    lumo::TranslationConfig config = lumo::TranslationConfig::defaults();
    config.endpoint = chat.url(u"/v1/chat/completions"_s).toString();
    config.token = u"sk-bench"_s;
    lumo::KeychainStore keyring;
    lumo::waitFor(
        keyring.write(u"lumoC.translation.config.v1"_s, QString::fromUtf8(config.encode())));

    std::vector<double> frames;
    std::vector<double> requests;
    qint64 pss = -1;
    for (auto _ : state) {
        const QString path = lumo::writeTranslationRequest(
            {store->path(), id, u"app.lumo.clipboard"_s, std::nullopt});
        QProcess child;
        requestAt = -1;
        qint64 frameAt = -1;
        clock.start();
        child.start(QString::fromUtf8(LUMO_EXECUTABLE), {u"--translation-window"_s, path});
        QByteArray errors;
        while (clock.elapsed() < 15000 && (frameAt < 0 || requestAt < 0)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            child.waitForReadyRead(2);
            errors += child.readAllStandardError();
            if (frameAt < 0 && windowShown(child.processId())) {
                frameAt = clock.nsecsElapsed();
            }
        }
        if (frameAt < 0 || requestAt < 0) {
            std::fprintf(stderr, "window %lld ns, request %lld ns\n%s\n", frameAt, requestAt,
                         errors.constData());
            state.SkipWithError("the translation window did not show or did not translate");
            child.kill();
            child.waitForFinished();
            break;
        }
        state.SetIterationTime(double(frameAt) / 1e9);
        frames.push_back(double(frameAt) / 1e6);
        requests.push_back(double(requestAt) / 1e6);
        if (pss < 0) {
            // Settled: the answer is shown and the start-up work is over.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 1500) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            pss = lumo::bench::proc::pssKiB(child.processId());
        }
        child.kill();
        child.waitForFinished();
    }
    state.counters["first_frame_ms_median"] = median(frames);
    state.counters["request_at_fake_ms_median"] = median(requests);
    state.counters["window_pss_MiB"] = double(pss) / 1024.0;
    lumo::waitFor(keyring.remove(u"lumoC.translation.config.v1"_s));
    lumo::waitFor(store->close());
}
BENCHMARK(BM_CardToTranslationWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
