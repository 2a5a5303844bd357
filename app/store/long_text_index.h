#pragma once
// The search accelerator for texts too long for the trigram index (clips_search_long): each such
// text is cut into slices of kSliceBytes, and for every slice the store keeps which byte grams
// (one, two and three bytes of the lowered text, hashed into kBuckets buckets) occur in it,
// reaching kOverlapBytes into the next slice. The table clips_search_grams holds one row per
// (clip, bucket): the set of slices with a gram of that bucket, one bit per slice. A search asks
// only the buckets of its grams, and reads and compares only the slices that hold all of them,
// so a 20 MB text costs a few of its 64 KiB slices instead of its whole text.
//
// The grams are built off the save path by the store's worker in steps of about 20 ms, queued
// behind the user's own work (fillStep): the text is read once, its slices counted, and its rows
// written in small transactions; only then does clips_search_sliced name it. A long text whose
// grams are not complete is searched whole.
// Byte grams of SQLite's lower (which folds ASCII letters only) find exactly what
// instr(lower(text), lower(query)) finds.

#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

namespace SQLite {
class Database;
}

namespace lumo::longTextIndex {

inline constexpr qint64 kSliceBytes = 64 * 1024;
inline constexpr int kOverlapBytes = 256;
inline constexpr int kBuckets = 1 << 16;

// The text whose grams are being built, kept between steps by the store's worker. (Not a
// thread_local: in the Windows build the destructor of one runs after MinGW's emulated
// thread-local storage is freed, which crashes the thread as it ends.)
struct Filling;
struct FillingDeleter {
    void operator()(Filling* filling) const;
};
using FillingState = std::unique_ptr<Filling, FillingDeleter>;

// One step of building the grams of the long texts that have none, for about budgetMs (the first
// step of a text also reads it whole), going on from state. Returns false when no text was
// waiting.
bool fillStep(SQLite::Database& db, int budgetMs, FillingState& state);

// Whether a long clip's text contains lowered (the query after SQLite's lower), by its grams
// when they are built and by reading the whole text otherwise.
bool contains(SQLite::Database& db, qint64 clip, const std::string& lowered);

// Fills the temporary table temp.clips_search_hits with the long clips whose text contains
// lowered. Returns how many.
int findHits(SQLite::Database& db, const std::string& lowered);

} // namespace lumo::longTextIndex
