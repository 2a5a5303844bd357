// The chat-completion client's own cost and its memory bound:
//   - building a request body and reading an answer, without the network;
//   - a whole translation against a loopback fake that answers at once (request build, HTTP
//     round trip, answer parse; the fake runs in this process, so its cost is included);
//   - the peak resident memory while a fake streams an endless body, which the client must cut
//     at its 4 MiB cap.
// Run: LUMO_HTTP_LOOPBACK_ONLY=1 build/default/bench/translation/bench_translation
// (scripts/with-desktop sets the variable; the fakes listen on 127.0.0.1 only).

#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/net/http_client.h"
#include "app/translation/baidu_translation.h"
#include "app/translation/chat_completion.h"
#include "app/translation/translation_client.h"
#include "bench/support/proc_memory.h"
#include "tests/support/fake_http_service.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;
using lumo::test::FakeHttpService;
using lumo::test::ScriptedAnswer;

namespace {

lumo::Clip textClip() {
    lumo::Clip clip;
    clip.kind = u"text"_s;
    clip.text = QString(u"The quick brown fox jumps over the lazy dog. "_s).repeated(12);
    return clip;
}

const QByteArray kAnswer =
    R"({"id":"x","choices":[{"index":0,"message":{"role":"assistant","content":)"
    R"("<think>short</think>\n敏捷的棕色狐狸跳过了懒狗。敏捷的棕色狐狸跳过了懒狗。"},)"
    R"("finish_reason":"stop"}],"usage":{"prompt_tokens":180,"completion_tokens":40,)"
    R"("total_tokens":220},"base_resp":{"status_code":0,"status_msg":""}})";

lumo::TranslationConfig configFor(const QUrl& url) {
    lumo::TranslationConfig config = lumo::TranslationConfig::defaults();
    config.endpoint = url.toString();
    config.token = u"sk-bench"_s;
    return config;
}

void BM_ChatRequestBody(benchmark::State& state) {
    const lumo::TranslationConfig config = configFor(QUrl(u"http://127.0.0.1:1/v1"_s));
    const lumo::Clip clip = textClip();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumo::chatRequestBody(config, clip, u"en"_s, u"zh-CN"_s));
    }
}
BENCHMARK(BM_ChatRequestBody)->Unit(benchmark::kMicrosecond);

void BM_ChatAnswerRead(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumo::readChatAnswer(200, kAnswer));
    }
}
BENCHMARK(BM_ChatAnswerRead)->Unit(benchmark::kMicrosecond);

void BM_BaiduAnswerRead(benchmark::State& state) {
    const QByteArray answer =
        R"({"from":"en","to":"zh","trans_result":[{"src":"a","dst":"一"},{"src":"b","dst":"二"}]})";
    for (auto _ : state) {
        benchmark::DoNotOptimize(lumo::readBaiduAnswer(200, answer));
    }
}
BENCHMARK(BM_BaiduAnswerRead)->Unit(benchmark::kMicrosecond);

// One translation per iteration; the median of the repetitions is the figure.
void BM_TranslateLoopback(benchmark::State& state) {
    FakeHttpService service;
    service.setResponder(
        [](const lumo::test::RecordedRequest&) { return ScriptedAnswer::json(200, kAnswer); });
    const lumo::TranslationConfig config = configFor(service.url(u"/v1"_s));
    const lumo::Clip clip = textClip();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        lumo::TranslationClient client;
        const lumo::TranslationResult result =
            lumo::waitFor(client.translate(config, clip, u"en"_s, u"zh-CN"_s));
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (result.translation.isEmpty()) {
            state.SkipWithError("empty translation");
        }
    }
}
BENCHMARK(BM_TranslateLoopback)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// Memory while a fake streams without end: the client must stop near 4 MiB.
void BM_EndlessBodyMemory(benchmark::State& state) {
    FakeHttpService service;
    service.setResponder([](const lumo::test::RecordedRequest&) {
        return ScriptedAnswer::with(ScriptedAnswer::Behaviour::EndlessBody);
    });
    const lumo::TranslationConfig config = configFor(service.url(u"/v1"_s));
    const qint64 before = lumo::bench::proc::peakRssKiB();
    qint64 streamed = 0;
    for (auto _ : state) {
        lumo::TranslationClient client;
        QString message;
        try {
            lumo::waitFor(client.translate(config, textClip(), u"en"_s, u"zh-CN"_s));
        } catch (const lumo::FormatError& e) {
            message = e.message();
        }
        if (message != u"接口返回内容过大"_s) {
            state.SkipWithError("the endless body was not cut at the cap");
        }
        streamed = service.streamedBytes();
    }
    state.counters["peak_rss_growth_MiB"] =
        double(lumo::bench::proc::peakRssKiB() - before) / 1024.0;
    state.counters["served_per_request_MiB"] =
        double(streamed) / double(state.iterations()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_EndlessBodyMemory)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIntValue(lumo::HttpClient::kLoopbackOnlyVariable) != 1) {
        std::fprintf(
            stderr,
            "bench_translation: set LUMO_HTTP_LOOPBACK_ONLY=1 (scripts/with-desktop does)\n");
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
