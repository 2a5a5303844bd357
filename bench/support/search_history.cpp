#include "bench/support/search_history.h"

#include "app/core/async.h"
#include "app/store/clip_content.h"
#include "app/store/search_index.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace lumo::bench::history {
namespace {

constexpr int kImages = 150;

QString cacheDirectory() {
    return QDir::temp().filePath(u"lumo-bench-store"_s);
}

QString cachedDatabase() {
    return QDir(cacheDirectory()).filePath(u"clips-100k.sqlite"_s);
}

// This process's copies carry its id, so that two benchmarks at once never share one.
QString copyNamed(const QString& stem) {
    return QDir(cacheDirectory())
        .filePath(u"%1-%2.sqlite"_s.arg(stem).arg(QCoreApplication::applicationPid()));
}

QString bigDatabase() {
    return copyNamed(u"work-big"_s);
}

// Copies left by benchmarks that have ended (each a few hundred megabytes).
void removeEndedCopies() {
    const QStringList copies =
        QDir(cacheDirectory()).entryList({u"work-*.sqlite"_s, u"work-big-*.sqlite"_s});
    for (const QString& name : copies) {
        bool number = false;
        const qint64 pid = name.section(u'-', -1).chopped(7).toLongLong(&number);
        if (number && pid != QCoreApplication::applicationPid() &&
            !QFileInfo::exists(u"/proc/%1"_s.arg(pid))) {
            QFile::remove(QDir(cacheDirectory()).filePath(name));
        }
    }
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

} // namespace

const std::vector<Query>& queries() {
    static const std::vector<Query> all = {
        {u"ListEmptyQuery"_s, false, QString()},
        {u"ListCommonQuery"_s, false, u"report"_s},
        {u"ListRareQuery"_s, false, u"77777"_s},
        {u"ListNoMatch"_s, false, u"zqxj-nothing"_s},
        {u"ListOneCharCommon"_s, false, u"r"_s},
        {u"ListOneCharRare"_s, false, u"/"_s},
        {u"ListOneCharNoMatch"_s, false, u"Q"_s},
        {u"ListTwoCharsCommon"_s, false, u"rt"_s},
        {u"ListTwoCharsRare"_s, false, u"99"_s},
        {u"ListTwoCharsNoMatch"_s, false, u"zq"_s},
        {u"ListChinese"_s, false, u"剪贴板"_s},
        {u"ListChineseNoMatch"_s, false, u"数据数据数据"_s},
        {u"ListFavoritesEmpty"_s, true, QString()},
        {u"ListFavoritesCommon"_s, true, u"report"_s},
        {u"ListFavoritesNoMatch"_s, true, u"zqxj-nothing"_s},
        {u"ListFavoritesOneChar"_s, true, u"Q"_s},
    };
    return all;
}

const std::vector<Query>& bigTextQueries() {
    static const std::vector<Query> all = [] {
        std::vector<Query> kinds;
        for (const Query& query : queries()) {
            if (!query.favorites) {
                kinds.push_back(query);
            }
        }
        kinds.push_back({u"ListMiddleOfABigText"_s, false, u"middle marker 000007"_s});
        kinds.push_back({u"ListEndOfABigText"_s, false, u"end marker 000000012"_s});
        for (const Query& query : queries()) {
            if (query.favorites && !query.text.isEmpty()) {
                kinds.push_back(query);
            }
        }
        return kinds;
    }();
    return all;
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

QString workDatabase() {
    return copyNamed(u"work"_s);
}

void removeCopies() {
    QFile::remove(workDatabase());
    QFile::remove(bigDatabase());
}

double fillIndex(ClipStore& store) {
    const auto begin = std::chrono::steady_clock::now();
    lumo::waitFor(store.exclusive([](SQLite::Database& db) {
        searchIndex::prepare(db);
        while (!searchIndex::fillStep(db, 20)) {
        }
    }));
    return millisSince(begin);
}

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

std::unique_ptr<ClipStore> openHistory() {
    removeEndedCopies();
    if (!QFile::exists(cachedDatabase())) {
        std::fprintf(stderr, "building %s ...\n", qPrintable(cachedDatabase()));
        buildDatabase(cachedDatabase());
        // The cached copy is kept without the index, as an older release leaves it.
        SQLite::Database db(cachedDatabase().toStdString(), SQLite::OPEN_READWRITE);
        searchIndex::drop(db);
        db.exec("VACUUM");
    }
    QFile::remove(workDatabase());
    QFile::copy(cachedDatabase(), workDatabase());
    const qint64 without = QFileInfo(workDatabase()).size();
    auto store = lumo::waitFor(ClipStore::open(workDatabase()));
    const double build = fillIndex(*store);
    std::fprintf(stderr,
                 "database: %d clips, %.1f MB without the search index, %.1f MB with it; index "
                 "built in %.0f ms\n",
                 kClips, double(without) / 1e6, double(QFileInfo(workDatabase()).size()) / 1e6,
                 build);
    return store;
}

std::unique_ptr<ClipStore> openHistoryWithBigTexts(const QString& from) {
    QFile::remove(bigDatabase());
    QFile::copy(from, bigDatabase());
    auto store = lumo::waitFor(ClipStore::open(bigDatabase()));
    fillIndex(*store); // nothing left to do when the copy's index was complete
    QRandomGenerator random(99);
    double saving = 0;
    for (int i = 0; i < kBigTexts; ++i) {
        QByteArray text = words(random, 20 * 1000 * 1000);
        text.replace(text.size() / 2, 20,
                     "middle marker " + QByteArray::number(i).rightJustified(6, '0'));
        text.replace(text.size() - 20, 20,
                     "end marker " + QByteArray::number(i).rightJustified(9, '0'));
        text.prepend("big text " + QByteArray::number(i) + " ");
        ClipContent content = ClipContent::ofUtf8(text);
        const auto begin = std::chrono::steady_clock::now();
        lumo::waitFor(store->save(std::move(content)));
        saving += millisSince(begin);
    }
    const double grams = waitForGrams(*store);
    const qint64 rows = lumo::waitFor(store->exclusive([](SQLite::Database& db) {
        return db.execAndGet("SELECT COUNT(*) FROM clips_search_grams").getInt64();
    }));
    std::fprintf(stderr,
                 "big texts: %d of 20 MB saved in %.0f ms each on average; their grams (%lld "
                 "rows) done %.0f ms after the last save; file %.1f MB\n",
                 kBigTexts, saving / kBigTexts, static_cast<long long>(rows), grams,
                 double(QFileInfo(bigDatabase()).size()) / 1e6);
    return store;
}

Timing timeQuery(ClipStore& store, const Query& query, int repetitions) {
    std::vector<double> millis;
    for (int i = 0; i < repetitions; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        const QList<Clip> clips = lumo::waitFor(store.list(query.favorites, query.text));
        millis.push_back(millisSince(begin));
        Q_UNUSED(clips);
    }
    std::sort(millis.begin(), millis.end());
    return {millis[millis.size() / 2],
            millis[std::min(millis.size() - 1, std::size_t(0.95 * double(millis.size())))]};
}

void printSearchTable(int repetitions) {
    std::printf("\n== search: every query kind, %d repetitions, median / p95 in ms ==\n",
                repetitions);
    std::printf("  %-24s %-24s %10s %10s\n", "query", "text", "median", "p95");
    const auto row = [](const Query& query, const Timing& timing) {
        std::printf("  %-24s %-24s %10.1f %10.1f\n", qPrintable(query.name),
                    qPrintable(u"\"%1\""_s.arg(query.text)), timing.median, timing.p95);
        std::fflush(stdout);
    };
    {
        std::printf("  -- %d clips\n", kClips);
        auto store = openHistory();
        for (const Query& query : queries()) {
            row(query, timeQuery(*store, query, repetitions));
        }
        lumo::waitFor(store->close());
    }
    std::printf("  -- %d clips and %d texts of 20 MB\n", kClips, kBigTexts);
    auto store = openHistoryWithBigTexts(workDatabase());
    for (const Query& query : bigTextQueries()) {
        row(query, timeQuery(*store, query, repetitions));
    }
    lumo::waitFor(store->close());
    store.reset();
    removeCopies();
}

} // namespace lumo::bench::history
