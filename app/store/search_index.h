#pragma once
// The search accelerator: an FTS5 trigram index over the lowered text of every clip, kept current
// by triggers so that every writer of the file (other processes, older releases, imports, purges,
// clears) keeps it true. It is an index, not part of the schema version: a file without it is a
// complete version-3 database, and the store creates and fills it when it is missing, damaged or
// half-built. Until it is complete, searches scan, with the same results.

#include <QString>

#include <optional>
#include <string>

namespace SQLite {
class Database;
}

namespace lumo::searchIndex {

// Whether the index objects exist as this release makes them, whether its tables pass
// "PRAGMA quick_check", and whether the index is complete.
enum class State { Missing, Damaged, Building, Complete };
State inspect(SQLite::Database& db);

// Makes sure the index objects exist and are sound: creates them when missing, drops and recreates
// them when damaged or different, or always with rebuild. Never touches the clips. Returns whether
// filling is still due.
bool prepare(SQLite::Database& db, bool rebuild = false);

// Indexes the next clips in rowid order for about budgetMs, in one transaction. Returns true when
// the index is complete.
bool fillStep(SQLite::Database& db, int budgetMs);

// Removes the index objects; the store recreates them when it next opens the file.
void drop(SQLite::Database& db);

bool isComplete(SQLite::Database& db);

// The MATCH expression whose rows include every live clip whose lowered text contains lowered,
// and an upper bound of the clips it names (the fewest documents of one of its trigrams, or the
// documents of all the trigrams a one- or two-character query begins), or nothing when the index
// cannot narrow the search and the caller should scan. Every term is a quoted literal: nothing of
// the query is read as FTS5 syntax. The bound is exact only as far as needed: once one trigram is
// found in at most fewEnough documents, the others are not counted.
struct Match {
    std::string expression; // empty: no indexed clip can match
    qint64 documents = 0;
};
std::optional<Match> matchExpression(SQLite::Database& db, const std::string& lowered,
                                     qint64 fewEnough = 0);

} // namespace lumo::searchIndex
