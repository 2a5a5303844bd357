#pragma once
// A history of 100,000 clips (short and long texts, links, some images of 100 KB to 2 MB), for the
// search figures: built once and cached in the system temporary directory, then opened as a fresh
// copy of this process's own with the search index filled; the same history with twenty 20 MB
// texts among the clips (their grams built); every kind of query the library page and the quick
// bar ask; and the table of their median and p95 times.

#include "app/store/clip_store.h"

#include <QRandomGenerator>
#include <QString>

#include <memory>
#include <vector>

namespace lumo::bench::history {

inline constexpr int kClips = 100'000;
inline constexpr int kBigTexts = 20;

// One search: its name (as the benchmarks call it), the favourites or all clips, the query.
struct Query {
    QString name;
    bool favorites = false;
    QString text;
};

// Every query kind over the history: empty, common, rare and no match, of one, two and more
// characters, Chinese, and over the favourites.
const std::vector<Query>& queries();
// The query kinds over the history with the big texts, with a match in the middle and at the
// end of one of them.
const std::vector<Query>& bigTextQueries();

// Words of the generated texts, length bytes or a little more.
QByteArray words(QRandomGenerator& random, int length);

// A fresh copy of the history for this process, search index filled (building the cached history
// first when it is missing). Progress and the index's build time go to stderr.
std::unique_ptr<ClipStore> openHistory();
// A fresh copy of from (a history, its index filled or not) with the twenty big texts saved into
// it and their grams built.
std::unique_ptr<ClipStore> openHistoryWithBigTexts(const QString& from);

// The path of the copy openHistory opens.
QString workDatabase();
// Removes this process's copies (their stores closed).
void removeCopies();

// Fills the search index to the end and returns the milliseconds it took.
double fillIndex(ClipStore& store);
// Waits until the store's worker has built the grams of every long text; returns the milliseconds.
double waitForGrams(ClipStore& store);

// The median and the 95th percentile of repetitions of one query, in milliseconds.
struct Timing {
    double median = 0;
    double p95 = 0;
};
Timing timeQuery(ClipStore& store, const Query& query, int repetitions);

// Prints the table of every query kind's median and p95 at 100,000 clips, and with the twenty
// big texts among them.
void printSearchTable(int repetitions);

} // namespace lumo::bench::history
