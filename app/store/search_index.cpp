#include "app/store/search_index.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QElapsedTimer>

#include <algorithm>
#include <iterator>
#include <limits>
#include <set>
#include <string_view>
#include <vector>

namespace lumo::searchIndex {
namespace {

// The indexed body is the lowered text (SQLite's lower, as the search uses) followed by two
// U+0001, so that every character of a text, also one of its last two, begins some trigram:
// a one- or two-character search finds its trigrams by prefix. The text of a tombstone ("")
// gives no trigram at all.
//
// A text longer than kLongText characters is not indexed: its row goes to clips_search_long, and
// every search takes it as a candidate, so the plain condition decides for it as for the others.
// Indexing costs about half a microsecond per character and trigram terms grow with the text's
// variety, so a 20 MiB text would hold the writing transaction for seconds; a text that long
// contains most short queries anyway.
struct Object {
    const char* type;
    const char* name;
    std::string sql;
};

constexpr int kLongText = 65'536;

// Whether a text is long. A UTF-8 character takes at most four bytes, so a text of more than
// 4 × kLongText bytes is long and one of at most kLongText bytes is not; the size comes from the
// value's length as a blob, which reads neither the text nor a copy of it. Only the texts in
// between have their characters counted, by substr(text, kLongText + 1, 1): substr (as length)
// works on a NUL-terminated copy of the value, 20 MiB of fresh memory for the longest texts.
std::string bytesOf(const char* text) {
    return std::string("length(CAST(") + text + " AS BLOB))";
}
std::string isLong(const char* text) {
    return "(" + bytesOf(text) + " > " + std::to_string(4 * kLongText) + " OR (" + bytesOf(text) +
           " > " + std::to_string(kLongText) + " AND substr(" + text + ", " +
           std::to_string(kLongText + 1) + ", 1) <> ''))";
}
std::string notLong(const char* text) {
    return "NOT " + isLong(text);
}

// The index entries of rows, as the triggers (of the new row: no source) and the filling (of a
// batch of clips by rowid, ?1 < rowid <= ?2) write them.
enum class Source { NewRow, Batch };
std::string rowsOf(Source source) {
    return source == Source::NewRow
               ? std::string(" WHERE ")
               : std::string(" FROM clips WHERE rowid > ?1 AND rowid <= ?2 AND ");
}
std::string indexEntry(Source source) {
    const char* rowid = source == Source::NewRow ? "new.rowid" : "rowid";
    const char* text = source == Source::NewRow ? "new.text" : "text";
    return std::string("INSERT OR REPLACE INTO clips_search (rowid, body) SELECT ") + rowid +
           ", lower(" + text + ") || char(1, 1)" + rowsOf(source) + notLong(text);
}
std::string longEntry(Source source) {
    const char* rowid = source == Source::NewRow ? "new.rowid" : "rowid";
    const char* text = source == Source::NewRow ? "new.text" : "text";
    return std::string("INSERT OR REPLACE INTO clips_search_long (clip) SELECT ") + rowid +
           rowsOf(source) + isLong(text);
}
std::string entriesOfNewRow() {
    return indexEntry(Source::NewRow) + "; " + longEntry(Source::NewRow) + "; ";
}
// Removing a row's entries: the trigram index, the long-text list and a long text's grams.
constexpr const char* kRemoveOldRowWithoutGrams =
    "DELETE FROM clips_search WHERE rowid = old.rowid; "
    "DELETE FROM clips_search_long WHERE clip = old.rowid; ";
constexpr const char* kRemoveOldRow = "DELETE FROM clips_search WHERE rowid = old.rowid; "
                                      "DELETE FROM clips_search_long WHERE clip = old.rowid; "
                                      "DELETE FROM clips_search_grams WHERE clip = old.rowid; "
                                      "DELETE FROM clips_search_sliced WHERE clip = old.rowid; ";

// The triggers as earlier releases made them. They sort rows exactly as the current ones do, only
// by counting characters of every text, so they are replaced where they stand, without rebuilding
// the index.
struct EarlierTrigger {
    std::string name;
    std::string sql;
};
const std::vector<EarlierTrigger>& earlierTriggers() {
    static const std::vector<EarlierTrigger> all = {
        {"clips_search_insert",
         "CREATE TRIGGER clips_search_insert AFTER INSERT ON clips BEGIN INSERT OR REPLACE INTO "
         "clips_search (rowid, body) SELECT new.rowid, lower(new.text) || char(1, 1) WHERE "
         "substr(new.text, 65537, 1) = ''; INSERT OR REPLACE INTO clips_search_long (clip) SELECT "
         "new.rowid WHERE substr(new.text, 65537, 1) <> ''; END"},
        {"clips_search_update",
         "CREATE TRIGGER clips_search_update AFTER UPDATE OF text ON clips BEGIN DELETE FROM "
         "clips_search WHERE rowid = old.rowid; DELETE FROM clips_search_long WHERE clip = "
         "old.rowid; INSERT OR REPLACE INTO clips_search (rowid, body) SELECT new.rowid, "
         "lower(new.text) || char(1, 1) WHERE substr(new.text, 65537, 1) = ''; INSERT OR REPLACE "
         "INTO clips_search_long (clip) SELECT new.rowid WHERE substr(new.text, 65537, 1) <> ''; "
         "END"},
        // Before long texts had grams: the same entries, without removing grams.
        {"clips_search_update",
         std::string("CREATE TRIGGER clips_search_update AFTER UPDATE OF text ON clips BEGIN ") +
             kRemoveOldRowWithoutGrams + entriesOfNewRow() + "END"},
        {"clips_search_delete",
         std::string("CREATE TRIGGER clips_search_delete AFTER DELETE ON clips BEGIN ") +
             kRemoveOldRowWithoutGrams + "END"},
    };
    return all;
}

const std::vector<Object>& objects() {
    static const std::vector<Object> all = {
        {"table", "clips_search",
         "CREATE VIRTUAL TABLE clips_search USING fts5(body, tokenize = 'trigram "
         "case_sensitive 1', detail = none)"},
        // The clips whose text is too long for the index.
        {"table", "clips_search_long", "CREATE TABLE clips_search_long (clip INTEGER PRIMARY KEY)"},
        // Their grams (long_text_index.h), and the clips whose grams are complete.
        {"table", "clips_search_grams",
         "CREATE TABLE clips_search_grams (clip INTEGER NOT NULL, bucket INTEGER NOT NULL, "
         "slices BLOB NOT NULL, PRIMARY KEY (clip, bucket)) WITHOUT ROWID"},
        {"table", "clips_search_sliced",
         "CREATE TABLE clips_search_sliced (clip INTEGER PRIMARY KEY)"},
        // indexed_through: clips up to this rowid were indexed by the filling; complete: all were.
        {"table", "clips_search_state",
         "CREATE TABLE clips_search_state (id INTEGER PRIMARY KEY CHECK (id = 1), "
         "indexed_through INTEGER NOT NULL, complete INTEGER NOT NULL)"},
        {"trigger", "clips_search_insert",
         "CREATE TRIGGER clips_search_insert AFTER INSERT ON clips BEGIN " + entriesOfNewRow() +
             "END"},
        {"trigger", "clips_search_update",
         std::string("CREATE TRIGGER clips_search_update AFTER UPDATE OF text ON clips BEGIN ") +
             kRemoveOldRow + entriesOfNewRow() + "END"},
        {"trigger", "clips_search_delete",
         std::string("CREATE TRIGGER clips_search_delete AFTER DELETE ON clips BEGIN ") +
             kRemoveOldRow + "END"},
        // The favourites in history order, so that a favourites listing reads only favourites.
        {"index", "clips_favorites",
         "CREATE INDEX clips_favorites ON clips (MAX(updated_at, last_used_at) DESC) "
         "WHERE favorite = 1 AND deleted = 0"},
    };
    return all;
}

// The FTS5 table's own tables, checked with quick_check.
constexpr const char* kShadowTables[] = {"clips_search_data", "clips_search_idx",
                                         "clips_search_content", "clips_search_docsize",
                                         "clips_search_config"};

// Above this many trigrams or documents a one- or two-character search is common enough that the
// scan finds its 500 rows sooner than the index could list them.
constexpr int kMaxPrefixTerms = 256;
constexpr qint64 kMaxPrefixDocuments = 30'000;
// A long query is narrowed by this many of its trigrams; the plain condition checks the rest.
constexpr std::size_t kMaxTerms = 24;

std::optional<std::string> storedSql(SQLite::Database& db, const char* type, const char* name) {
    SQLite::Statement query(db, "SELECT sql FROM sqlite_schema WHERE type = ? AND name = ?");
    query.bind(1, type);
    query.bind(2, name);
    if (!query.executeStep()) {
        return std::nullopt;
    }
    return query.getColumn(0).getString();
}

bool tableIsSound(SQLite::Database& db, const char* table) {
    try {
        if (!storedSql(db, "table", table)) {
            return false;
        }
        SQLite::Statement check(db, std::string("PRAGMA quick_check(") + table + ")");
        return check.executeStep() && check.getColumn(0).getString() == "ok";
    } catch (const SQLite::Exception&) {
        return false;
    }
}

void create(SQLite::Database& db) {
    for (const Object& object : objects()) {
        db.exec(object.sql);
    }
    db.exec("INSERT INTO clips_search_state (id, indexed_through, complete) VALUES (1, 0, 0)");
}

// Removes what is left of the index. A damaged table may refuse to be dropped; then its entries
// are taken out of the schema and the file is compacted, which gives its pages back.
void dropObjects(SQLite::Database& db) {
    try {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        for (const Object& object : objects()) {
            db.exec(std::string("DROP ") + object.type + " IF EXISTS " + object.name);
        }
        transaction.commit();
        return;
    } catch (const SQLite::Exception&) {
    }
    const int version = db.execAndGet("PRAGMA schema_version").getInt();
    {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        db.exec("PRAGMA writable_schema = ON");
        db.exec("DELETE FROM sqlite_schema WHERE name GLOB 'clips_search_*' OR "
                "name = 'clips_search' OR name = 'clips_favorites'");
        db.exec("PRAGMA schema_version = " + std::to_string(version + 1));
        db.exec("PRAGMA writable_schema = OFF");
        transaction.commit();
    }
    db.exec("VACUUM");
}

// Every character of text (UTF-8) as its own piece.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> result;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        while (i + length < text.size() &&
               (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
            ++length;
        }
        result.push_back(text.substr(i, length));
        i += length;
    }
    return result;
}

// A double-quoted FTS5 string: whatever it holds is one literal term.
std::string quoted(const std::string& term) {
    std::string result = "\"";
    for (char c : term) {
        result += c;
        if (c == '"') {
            result += '"';
        }
    }
    return result + '"';
}

std::string joined(const std::vector<std::string>& terms, const char* separator) {
    std::string result;
    for (const std::string& term : terms) {
        if (!result.empty()) {
            result += separator;
        }
        result += quoted(term);
    }
    return result;
}

// Replaces the triggers of earlier releases by the current ones and adds the long texts' gram
// tables to an index that has none yet, in one transaction, without refilling the index.
void upgradeObjects(SQLite::Database& db) {
    const auto isEarlier = [&db](const EarlierTrigger& trigger) {
        return storedSql(db, "trigger", trigger.name.c_str()) == trigger.sql;
    };
    const auto gramsMissing = [&db] {
        return storedSql(db, "table", "clips_search_state") &&
               storedSql(db, "table", "clips_search_long") &&
               !storedSql(db, "table", "clips_search_grams") &&
               !storedSql(db, "table", "clips_search_sliced");
    };
    const std::vector<EarlierTrigger>& earlier = earlierTriggers();
    if (std::none_of(earlier.begin(), earlier.end(), isEarlier) && !gramsMissing()) {
        return;
    }
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    const bool addGrams = gramsMissing(); // another process may have upgraded meanwhile
    for (const Object& object : objects()) {
        const bool gramTable = std::string_view(object.name) == "clips_search_grams" ||
                               std::string_view(object.name) == "clips_search_sliced";
        if (gramTable && addGrams) {
            db.exec(object.sql);
        }
    }
    for (const EarlierTrigger& trigger : earlier) {
        if (!isEarlier(trigger)) {
            continue;
        }
        for (const Object& object : objects()) {
            if (object.name == trigger.name) {
                db.exec("DROP TRIGGER " + trigger.name);
                db.exec(object.sql);
            }
        }
    }
    transaction.commit();
}

} // namespace

State inspect(SQLite::Database& db) {
    int present = 0;
    bool different = false;
    for (const Object& object : objects()) {
        const std::optional<std::string> sql = storedSql(db, object.type, object.name);
        present += sql ? 1 : 0;
        different = different || (sql && *sql != object.sql);
    }
    if (present == 0) {
        return State::Missing;
    }
    if (different || present != int(objects().size())) {
        return State::Damaged;
    }
    for (const char* table : kShadowTables) {
        if (!tableIsSound(db, table)) {
            return State::Damaged;
        }
    }
    if (!tableIsSound(db, "clips_search_long") || !tableIsSound(db, "clips_search_state") ||
        !tableIsSound(db, "clips_search_grams") || !tableIsSound(db, "clips_search_sliced") ||
        db.execAndGet("SELECT COUNT(*) FROM clips_search_state").getInt() != 1) {
        return State::Damaged;
    }
    return isComplete(db) ? State::Complete : State::Building;
}

bool prepare(SQLite::Database& db, bool rebuild) {
    if (!rebuild) {
        upgradeObjects(db);
    }
    switch (rebuild ? State::Damaged : inspect(db)) {
    case State::Complete:
        return false;
    case State::Building:
        return true;
    case State::Damaged:
        dropObjects(db);
        break;
    case State::Missing:
        break;
    }
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // Another process may have created it meanwhile.
    if (!storedSql(db, "table", "clips_search_state")) {
        create(db);
    }
    transaction.commit();
    return true;
}

bool fillStep(SQLite::Database& db, int budgetMs) {
    QElapsedTimer timer;
    timer.start();
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement state(
        db, "SELECT indexed_through, complete FROM clips_search_state WHERE id = 1");
    if (!state.executeStep()) {
        return false;
    }
    qint64 through = state.getColumn(0).getInt64();
    const bool alreadyComplete = state.getColumn(1).getInt() == 1;
    state.reset();
    if (alreadyComplete) {
        return true;
    }
    SQLite::Statement last(db, "SELECT MAX(rowid) FROM (SELECT rowid FROM clips WHERE rowid > ? "
                               "ORDER BY rowid LIMIT 256)");
    SQLite::Statement fill(db, indexEntry(Source::Batch));
    SQLite::Statement fillLong(db, longEntry(Source::Batch));
    bool complete = false;
    while (timer.elapsed() < budgetMs) {
        last.bind(1, static_cast<int64_t>(through));
        last.executeStep();
        const bool none = last.getColumn(0).isNull();
        const qint64 batchEnd = none ? through : last.getColumn(0).getInt64();
        last.reset();
        if (none) {
            complete = true;
            break;
        }
        fill.bind(1, static_cast<int64_t>(through));
        fill.bind(2, static_cast<int64_t>(batchEnd));
        fill.exec();
        fill.reset();
        fillLong.bind(1, static_cast<int64_t>(through));
        fillLong.bind(2, static_cast<int64_t>(batchEnd));
        fillLong.exec();
        fillLong.reset();
        through = batchEnd;
    }
    SQLite::Statement save(
        db, "UPDATE clips_search_state SET indexed_through = ?, complete = ? WHERE id = 1");
    save.bind(1, static_cast<int64_t>(through));
    save.bind(2, complete ? 1 : 0);
    save.exec();
    transaction.commit();
    return complete;
}

void drop(SQLite::Database& db) {
    dropObjects(db);
}

bool isComplete(SQLite::Database& db) {
    try {
        SQLite::Statement query(db, "SELECT complete FROM clips_search_state WHERE id = 1");
        return query.executeStep() && query.getColumn(0).getInt() == 1;
    } catch (const SQLite::Exception&) {
        return false; // no index (yet)
    }
}

std::optional<Match> matchExpression(SQLite::Database& db, const std::string& lowered,
                                     qint64 fewEnough) {
    if (lowered.empty() || lowered.find('\0') != std::string::npos) {
        return std::nullopt;
    }
    db.exec("CREATE VIRTUAL TABLE IF NOT EXISTS temp.clips_search_terms "
            "USING fts5vocab(main, clips_search, row)");
    const std::vector<std::string> chars = characters(lowered);
    if (chars.size() >= 3) {
        std::set<std::string> seen;
        std::vector<std::string> terms;
        for (std::size_t i = 0; i + 3 <= chars.size(); ++i) {
            std::string term = chars[i] + chars[i + 1] + chars[i + 2];
            if (seen.insert(term).second) {
                terms.push_back(std::move(term));
            }
        }
        if (terms.size() > kMaxTerms) {
            // Spread over the whole query; every one of them must occur in a match.
            std::vector<std::string> some;
            for (std::size_t i = 0; i < kMaxTerms; ++i) {
                some.push_back(terms[i * (terms.size() - 1) / (kMaxTerms - 1)]);
            }
            terms = std::move(some);
        }
        // A term's documents are counted along its list in the index, a millisecond for the
        // commonest; the count stops at the first term that is rare enough.
        SQLite::Statement count(db, "SELECT doc FROM temp.clips_search_terms WHERE term = ?");
        qint64 fewest = std::numeric_limits<qint64>::max();
        for (const std::string& term : terms) {
            count.bind(1, term);
            fewest =
                std::min<qint64>(fewest, count.executeStep() ? count.getColumn(0).getInt64() : 0);
            count.reset();
            if (fewest <= fewEnough) {
                break;
            }
        }
        return Match{joined(terms, " AND "), fewest};
    }
    // One or two characters: the trigrams that begin with them, read from the index's term list.
    SQLite::Statement terms(db, "SELECT term, doc FROM temp.clips_search_terms "
                                "WHERE term >= ? AND term < ? LIMIT ?");
    terms.bind(1, lowered);
    terms.bind(2, lowered + "\xF5"); // above every UTF-8 continuation of the prefix
    terms.bind(3, kMaxPrefixTerms + 1);
    std::vector<std::string> found;
    qint64 documents = 0;
    while (terms.executeStep()) {
        found.push_back(terms.getColumn(0).getString());
        documents += terms.getColumn(1).getInt64();
        if (int(found.size()) > kMaxPrefixTerms || documents > kMaxPrefixDocuments) {
            return std::nullopt;
        }
    }
    return Match{joined(found, " OR "), documents}; // empty: nothing can match
}

} // namespace lumo::searchIndex
