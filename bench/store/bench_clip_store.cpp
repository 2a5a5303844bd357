// ClipStore at 100,000 clips: short and long texts, links and some images of 100 KB to 2 MB
// (bench/support/search_history.h). The generated database is cached in the system temporary
// directory; every run works on a fresh copy of it. Each operation is timed once per repetition;
// the median and p95 of the repetitions are reported.

#include "app/core/async.h"
#include "app/store/clip_content.h"
#include "app/store/clip_store.h"
#include "bench/support/repetitions.h"
#include "bench/support/search_history.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using lumo::ClipStore;

namespace {

constexpr int kRepetitions = 40;

struct Fixture {
    std::unique_ptr<ClipStore> store = lumo::bench::history::openHistory();
};

std::unique_ptr<Fixture>& fixtureSlot() {
    static std::unique_ptr<Fixture> instance;
    return instance;
}

Fixture& fixture() {
    if (!fixtureSlot()) {
        fixtureSlot() = std::make_unique<Fixture>();
    }
    return *fixtureSlot();
}

template <typename F> void timed(benchmark::State& state, F operation) {
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        operation();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    }
}

void listQuery(benchmark::State& state, const lumo::bench::history::Query& query) {
    ClipStore& store = *fixture().store;
    timed(state, [&] {
        benchmark::DoNotOptimize(lumo::waitFor(store.list(query.favorites, query.text)));
    });
}

// Every query kind over the history, registered first: the benchmarks after them add clips.
[[maybe_unused]] const bool kQueriesRegistered = [] {
    for (const lumo::bench::history::Query& query : lumo::bench::history::queries()) {
        lumo::bench::repeated(benchmark::RegisterBenchmark(
                                  (u"BM_"_s + query.name).toStdString().c_str(),
                                  [query](benchmark::State& state) { listQuery(state, query); }),
                              kRepetitions);
    }
    return true;
}();

// The library page's and the quick bar's refresh (an empty query) when the newest clips include
// 50 texts of 5 MB.
void BM_RefreshWithBigTexts(benchmark::State& state) {
    ClipStore& store = *fixture().store;
    static bool added = false;
    if (!added) {
        for (int i = 0; i < 50; ++i) {
            QByteArray text(5 * 1024 * 1024, 'b');
            text.prepend("big text " + QByteArray::number(i) + " ");
            lumo::waitFor(store.save(std::nullopt, QString::fromLatin1(text)));
        }
        added = true;
        lumo::bench::history::waitForGrams(store);
    }
    timed(state, [&] { benchmark::DoNotOptimize(lumo::waitFor(store.list(false, QString()))); });
}

// The same history with twenty texts of 20 MB among the clips (their grams built), in a copy of
// its own.
struct BigFixture {
    BigFixture() {
        fixture(); // the history exists, its index filled in the work copy
        store = lumo::bench::history::openHistoryWithBigTexts(lumo::bench::history::workDatabase());
    }
    std::unique_ptr<ClipStore> store;
};

std::unique_ptr<BigFixture>& bigFixtureSlot() {
    static std::unique_ptr<BigFixture> instance;
    return instance;
}

// One query kind of lumo::bench::history::bigTextQueries (the benchmark's argument).
void BM_BigTextsSearch(benchmark::State& state) {
    if (!bigFixtureSlot()) {
        bigFixtureSlot() = std::make_unique<BigFixture>();
    }
    ClipStore& store = *bigFixtureSlot()->store;
    const lumo::bench::history::Query& query =
        lumo::bench::history::bigTextQueries().at(std::size_t(state.range(0)));
    state.SetLabel(query.name.toStdString());
    timed(state, [&] {
        benchmark::DoNotOptimize(lumo::waitFor(store.list(query.favorites, query.text)));
    });
}

// The quick bar's check of its cut texts: the twenty big texts, one of them matching at its end.
void BM_BigTextsMatchingIds(benchmark::State& state) {
    if (!bigFixtureSlot()) {
        bigFixtureSlot() = std::make_unique<BigFixture>();
    }
    ClipStore& store = *bigFixtureSlot()->store;
    QStringList ids;
    for (const lumo::Clip& clip : lumo::waitFor(store.list(false, u"big text"_s))) {
        ids << clip.id;
    }
    timed(state, [&] {
        benchmark::DoNotOptimize(lumo::waitFor(store.matchingIds(ids, u"end marker 000000012"_s)));
    });
}

void BM_SaveNewShortText(benchmark::State& state) {
    ClipStore& store = *fixture().store;
    static int counter = 0;
    timed(state,
          [&] { lumo::waitFor(store.save(std::nullopt, u"new short text %1"_s.arg(++counter))); });
}

void BM_SaveRepeatedText(benchmark::State& state) {
    ClipStore& store = *fixture().store;
    timed(state, [&] { lumo::waitFor(store.save(std::nullopt, u"the same text again"_s)); });
}

// Times one save of new content, then deletes the clip again, so that the history the other
// benchmarks list stays as it was.
template <typename Save>
void timedThenDeleted(benchmark::State& state, ClipStore& store, Save save) {
    const auto begin = std::chrono::steady_clock::now();
    const QString id = lumo::waitFor(save());
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
    lumo::waitFor(store.modify(id, true, std::nullopt));
}

void BM_SaveImage20MB(benchmark::State& state) {
    ClipStore& store = *fixture().store;
    QByteArray image(20 * 1024 * 1024, 'p');
    static int counter = 0; // a new image in every repetition
    for (auto _ : state) {
        image.replace(0, 8, QByteArray::number(++counter).rightJustified(8, '0'));
        timedThenDeleted(state, store, [&] { return store.save(image, std::nullopt); });
    }
}

// A new 20 MiB text of varied lines each time: too long for the search index, so the save is the
// row, its overflow pages and the commit. The content (kind, fingerprint) is made before the
// clock starts, as capture makes it on a pool thread before it saves; the memory freed since the
// last save goes back to the system first, as in the program, so every save starts cold.
void BM_SaveText20MB(benchmark::State& state) {
    ClipStore& store = *fixture().store;
    QRandomGenerator random(7);
    QByteArray text;
    while (text.size() < 20 * 1024 * 1024 - 100) {
        text += QByteArray::number(random.generate64(), 36) + ' ';
    }
    static int counter = 0; // a new text in every repetition
    for (auto _ : state) {
        text.replace(0, 8, QByteArray::number(++counter).rightJustified(8, '0'));
        lumo::ClipContent content = lumo::ClipContent::ofUtf8(text);
        malloc_trim(0); // as the program gives memory back after a big capture
        timedThenDeleted(state, store, [&] { return store.save(std::move(content)); });
    }
}

void BM_Touch(benchmark::State& state) {
    ClipStore& store = *fixture().store;
    const QString id = lumo::waitFor(store.list(false, u"report"_s)).last().id;
    timed(state, [&] { lumo::waitFor(store.touch(id)); });
}

void BM_PurgeNothing(benchmark::State& state) {
    ClipStore& store = *fixture().store;
    lumo::waitFor(store.setSetting(u"retentionDays"_s, u"0"_s));
    timed(state, [&] { benchmark::DoNotOptimize(lumo::waitFor(store.purgeExpired())); });
}

void BM_Open(benchmark::State& state) {
    fixture();
    timed(state, [&] {
        auto store = lumo::waitFor(ClipStore::open(lumo::bench::history::workDatabase()));
        benchmark::DoNotOptimize(store.get());
        lumo::waitFor(store->close());
    });
}

LUMO_REPEATED_BENCHMARK(BM_SaveNewShortText, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_SaveRepeatedText, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_SaveImage20MB, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_SaveText20MB, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_Touch, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_PurgeNothing, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_Open, kRepetitions);
// Last: it adds the big texts to the history.
LUMO_REPEATED_BENCHMARK(BM_RefreshWithBigTexts, kRepetitions);
// On a copy of its own with twenty 20 MB texts: every query kind (the row's number).
LUMO_REPEATED_BENCHMARK(BM_BigTextsSearch, kRepetitions)
    ->DenseRange(0, int(lumo::bench::history::bigTextQueries().size()) - 1);
LUMO_REPEATED_BENCHMARK(BM_BigTextsMatchingIds, kRepetitions);

} // namespace

int main(int argc, char** argv) {
    // Big blocks get pages of their own and go back when freed, as in the program.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The stores go while the application object still exists.
    bigFixtureSlot().reset();
    fixtureSlot().reset();
    lumo::bench::history::removeCopies();
    return 0;
}
