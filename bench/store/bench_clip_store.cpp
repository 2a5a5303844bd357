// ClipStore at 100,000 clips: short and long texts, links and some images of 100 KB to 2 MB.
// The generated database is cached in the system temporary directory; every run works on a fresh
// copy of it. Each operation is timed once per repetition; the median and p95 of the repetitions
// are reported.

#include "app/core/async.h"
#include "app/store/clip_content.h"
#include "app/store/clip_store.h"
#include "app/store/search_index.h"
#include "bench/support/repetitions.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;
using lumo::ClipStore;

namespace {

constexpr int kClips = 100'000;
constexpr int kImages = 150;
constexpr int kRepetitions = 40;

QString cacheDirectory() {
    return QDir::temp().filePath(u"lumo-bench-store"_s);
}

QString cachedDatabase() {
    return QDir(cacheDirectory()).filePath(u"clips-100k.sqlite"_s);
}
QString workDatabase() {
    return QDir(cacheDirectory()).filePath(u"work.sqlite"_s);
}

QByteArray words(QRandomGenerator& random, int length) {
    static const char* const kWords[] = {"meeting", "report",   "invoice",  "剪贴板", "hello",
                                         "project", "deadline", "数据",     "draft",  "summary",
                                         "address", "number",   "password", "回复",   "thanks"};
    QByteArray text;
    while (text.size() < length) {
        text += kWords[random.bounded(int(std::size(kWords)))];
        text += ' ';
    }
    return text;
}

// Rows are inserted directly in one transaction; save() for each would take minutes.
void buildDatabase(const QString& path) {
    QDir().mkpath(cacheDirectory());
    QFile::remove(path);
    {
        auto store = lumo::waitFor(ClipStore::open(path));
        lumo::waitFor(store->close());
    }
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    QRandomGenerator random(42);
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db, "INSERT INTO clips (id, kind, text, image, favorite, updated_at, "
                                 "last_used_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const qint64 start = 1'600'000'000'000;
    for (int i = 0; i < kClips; ++i) {
        QString kind;
        QByteArray content;
        std::optional<QByteArray> image;
        const int pick = random.bounded(1000);
        if (i % (kClips / kImages) == 0) {
            kind = u"image"_s;
            QByteArray bytes(100'000 + random.bounded(1'900'000), Qt::Uninitialized);
            for (char& c : bytes) {
                c = char(random.bounded(256));
            }
            image = bytes;
            content = bytes;
        } else if (pick < 150) {
            kind = u"link"_s;
            content = "https://example.com/" + QByteArray::number(i) + "/" +
                      words(random, 20).replace(' ', '-');
        } else if (pick < 250) {
            kind = u"text"_s;
            content = words(random, 1000 + random.bounded(7000)) + QByteArray::number(i);
        } else {
            kind = u"text"_s;
            content = words(random, 10 + random.bounded(190)) + QByteArray::number(i);
        }
        insert.bind(1, ClipStore::fingerprint(kind, content).toStdString());
        insert.bind(2, kind.toStdString());
        insert.bind(3, image ? std::string("图片") : content.toStdString());
        if (image) {
            insert.bind(4, image->constData(), int(image->size()));
        } else {
            insert.bind(4);
        }
        insert.bind(5, random.bounded(100) < 3 ? 1 : 0);
        insert.bind(6, static_cast<int64_t>(start + qint64(i) * 60'000));
        insert.bind(7,
                    static_cast<int64_t>(random.bounded(10) == 0 ? start + qint64(i) * 90'000 : 0));
        insert.exec();
        insert.reset();
    }
    transaction.commit();
}

double millisSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
        .count();
}

// Fills the search index to the end, one step after the other, and returns the time it took.
double fillIndex(ClipStore& store) {
    const auto begin = std::chrono::steady_clock::now();
    lumo::waitFor(store.exclusive([](SQLite::Database& db) {
        lumo::searchIndex::prepare(db);
        while (!lumo::searchIndex::fillStep(db, 20)) {
        }
    }));
    return millisSince(begin);
}

// Waits until the store's worker has built the grams of every long text.
double waitForGrams(ClipStore& store) {
    const auto begin = std::chrono::steady_clock::now();
    while (lumo::waitFor(store.exclusive([](SQLite::Database& db) {
               return db
                   .execAndGet(
                       "SELECT COUNT(*) FROM clips_search_long WHERE clip NOT IN (SELECT clip "
                       "FROM clips_search_sliced)")
                   .getInt();
           })) > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return millisSince(begin);
}

struct Fixture {
    Fixture() {
        if (!QFile::exists(cachedDatabase())) {
            std::fprintf(stderr, "building %s ...\n", qPrintable(cachedDatabase()));
            buildDatabase(cachedDatabase());
            // The cached copy is kept without the index, as an older release leaves it.
            SQLite::Database db(cachedDatabase().toStdString(), SQLite::OPEN_READWRITE);
            lumo::searchIndex::drop(db);
            db.exec("VACUUM");
        }
        QFile::remove(workDatabase());
        QFile::copy(cachedDatabase(), workDatabase());
        const qint64 without = QFileInfo(workDatabase()).size();
        store = lumo::waitFor(ClipStore::open(workDatabase()));
        const double build = fillIndex(*store);
        std::fprintf(stderr,
                     "database: %d clips, %.1f MB without the search index, %.1f MB with it; "
                     "index built in %.0f ms\n",
                     kClips, double(without) / 1e6, double(QFileInfo(workDatabase()).size()) / 1e6,
                     build);
    }
    std::unique_ptr<ClipStore> store;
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

void listQuery(benchmark::State& state, QString query) {
    ClipStore& store = *fixture().store;
    timed(state, [&] { benchmark::DoNotOptimize(lumo::waitFor(store.list(false, query))); });
}

void favoritesQuery(benchmark::State& state, QString query) {
    ClipStore& store = *fixture().store;
    timed(state, [&] { benchmark::DoNotOptimize(lumo::waitFor(store.list(true, query))); });
}

void BM_ListEmptyQuery(benchmark::State& state) {
    listQuery(state, QString());
}
void BM_ListCommonQuery(benchmark::State& state) {
    listQuery(state, u"report"_s);
}
void BM_ListRareQuery(benchmark::State& state) {
    listQuery(state, u"77777"_s);
}
void BM_ListNoMatch(benchmark::State& state) {
    listQuery(state, u"zqxj-nothing"_s);
}
void BM_ListOneCharCommon(benchmark::State& state) {
    listQuery(state, u"r"_s);
}
void BM_ListOneCharRare(benchmark::State& state) {
    listQuery(state, u"/"_s);
}
void BM_ListOneCharNoMatch(benchmark::State& state) {
    listQuery(state, u"Q"_s);
}
void BM_ListTwoCharsCommon(benchmark::State& state) {
    listQuery(state, u"rt"_s);
}
void BM_ListTwoCharsRare(benchmark::State& state) {
    listQuery(state, u"99"_s);
}
void BM_ListTwoCharsNoMatch(benchmark::State& state) {
    listQuery(state, u"zq"_s);
}
void BM_ListChinese(benchmark::State& state) {
    listQuery(state, u"剪贴板"_s);
}
void BM_ListChineseNoMatch(benchmark::State& state) {
    listQuery(state, u"数据数据数据"_s);
}
void BM_ListFavoritesEmpty(benchmark::State& state) {
    favoritesQuery(state, QString());
}
void BM_ListFavoritesCommon(benchmark::State& state) {
    favoritesQuery(state, u"report"_s);
}
void BM_ListFavoritesNoMatch(benchmark::State& state) {
    favoritesQuery(state, u"zqxj-nothing"_s);
}
void BM_ListFavoritesOneChar(benchmark::State& state) {
    favoritesQuery(state, u"Q"_s);
}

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
        waitForGrams(store);
    }
    timed(state, [&] { benchmark::DoNotOptimize(lumo::waitFor(store.list(false, QString()))); });
}

// The same history with twenty texts of 20 MB among the clips (their grams built), in a copy of
// its own.
QString bigDatabase() {
    return QDir(cacheDirectory()).filePath(u"work-big.sqlite"_s);
}

struct BigFixture {
    static constexpr int kBigTexts = 20;
    BigFixture() {
        fixture(); // the cached history exists, its index filled in the work copy
        QFile::remove(bigDatabase());
        QFile::copy(workDatabase(), bigDatabase());
        store = lumo::waitFor(ClipStore::open(bigDatabase()));
        fillIndex(*store);
        QRandomGenerator random(99);
        double saving = 0;
        for (int i = 0; i < kBigTexts; ++i) {
            QByteArray text = words(random, 20 * 1000 * 1000);
            text.replace(text.size() / 2, 20,
                         "middle marker " + QByteArray::number(i).rightJustified(6, '0'));
            text.replace(text.size() - 20, 20,
                         "end marker " + QByteArray::number(i).rightJustified(9, '0'));
            text.prepend("big text " + QByteArray::number(i) + " ");
            lumo::ClipContent content = lumo::ClipContent::ofUtf8(text);
            const auto begin = std::chrono::steady_clock::now();
            lumo::waitFor(store->save(std::move(content)));
            saving += millisSince(begin);
        }
        const double grams = waitForGrams(*store);
        const qint64 rows = lumo::waitFor(store->exclusive([](SQLite::Database& db) {
            return db.execAndGet("SELECT COUNT(*) FROM clips_search_grams").getInt64();
        }));
        std::fprintf(stderr,
                     "big texts: %d of 20 MB saved in %.0f ms each on average; their grams "
                     "(%lld rows) done %.0f ms after the last save; file %.1f MB\n",
                     kBigTexts, saving / kBigTexts, static_cast<long long>(rows), grams,
                     double(QFileInfo(bigDatabase()).size()) / 1e6);
    }
    std::unique_ptr<ClipStore> store;
};

std::unique_ptr<BigFixture>& bigFixtureSlot() {
    static std::unique_ptr<BigFixture> instance;
    return instance;
}

void bigQuery(benchmark::State& state, bool favorites, QString query) {
    if (!bigFixtureSlot()) {
        bigFixtureSlot() = std::make_unique<BigFixture>();
    }
    ClipStore& store = *bigFixtureSlot()->store;
    timed(state, [&] { benchmark::DoNotOptimize(lumo::waitFor(store.list(favorites, query))); });
}

void BM_BigTextsSearch(benchmark::State& state) {
    static const QStringList kQueries = {QString(),
                                         u"report"_s,
                                         u"77777"_s,
                                         u"zqxj-nothing"_s,
                                         u"r"_s,
                                         u"/"_s,
                                         u"Q"_s,
                                         u"rt"_s,
                                         u"99"_s,
                                         u"zq"_s,
                                         u"剪贴板"_s,
                                         u"数据数据数据"_s,
                                         u"middle marker 000007"_s,
                                         u"end marker 000000012"_s};
    const int kind = int(state.range(0));
    bigQuery(state, state.range(1) == 1, kQueries.at(kind));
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
        auto store = lumo::waitFor(ClipStore::open(workDatabase()));
        benchmark::DoNotOptimize(store.get());
        lumo::waitFor(store->close());
    });
}

LUMO_REPEATED_BENCHMARK(BM_ListEmptyQuery, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListCommonQuery, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListRareQuery, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListNoMatch, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListOneCharCommon, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListOneCharRare, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListOneCharNoMatch, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListTwoCharsCommon, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListTwoCharsRare, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListTwoCharsNoMatch, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListChinese, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListChineseNoMatch, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListFavoritesEmpty, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListFavoritesCommon, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListFavoritesNoMatch, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_ListFavoritesOneChar, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_SaveNewShortText, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_SaveRepeatedText, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_SaveImage20MB, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_SaveText20MB, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_Touch, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_PurgeNothing, kRepetitions);
LUMO_REPEATED_BENCHMARK(BM_Open, kRepetitions);
// Last: it adds the big texts to the history.
LUMO_REPEATED_BENCHMARK(BM_RefreshWithBigTexts, kRepetitions);
// On a copy of its own with twenty 20 MB texts: every query kind (the row's first number), all
// clips (0) or the favourites (1).
LUMO_REPEATED_BENCHMARK(BM_BigTextsSearch, kRepetitions)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 13, 1), {0}});
LUMO_REPEATED_BENCHMARK(BM_BigTextsSearch, kRepetitions)->ArgsProduct({{1, 3, 6}, {1}});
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
    return 0;
}
