#include "app/store/long_text_index.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QByteArray>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string_view>

namespace lumo::longTextIndex {
namespace {

constexpr qint64 kScanChunkBytes = 1 << 20;

// SQLite's lower: ASCII letters only.
constexpr std::array<unsigned char, 256> kFold = [] {
    std::array<unsigned char, 256> fold{};
    for (int c = 0; c < 256; ++c) {
        fold[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    return fold;
}();

void foldInPlace(QByteArray& bytes) {
    for (char& c : bytes) {
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    }
}

// The bucket of a gram of one to three (lowered) bytes.
inline std::uint32_t bucketOf(std::uint32_t bytes, std::uint32_t length) {
    return ((bytes | (length << 24)) * 2654435761u) >> (32 - 16);
}
static_assert(kBuckets == 1 << 16);

// A read-only handle on one clip's text.
class TextBlob {
public:
    TextBlob(SQLite::Database& db, qint64 clip)
        : m_db(db.getHandle()) {
        const int opened = sqlite3_blob_open(m_db, "main", "clips", "text", clip, 0, &m_blob);
        if (opened != SQLITE_OK) {
            sqlite3_blob_close(m_blob);
            m_blob = nullptr;
            throw SQLite::Exception(m_db, opened);
        }
    }
    ~TextBlob() { sqlite3_blob_close(m_blob); }
    TextBlob(const TextBlob&) = delete;
    TextBlob& operator=(const TextBlob&) = delete;

    qint64 size() const { return sqlite3_blob_bytes(m_blob); }
    // The lowered bytes [offset, offset + length).
    QByteArray folded(qint64 offset, qint64 length) {
        QByteArray bytes(length, Qt::Uninitialized);
        const int read = sqlite3_blob_read(m_blob, bytes.data(), int(length), int(offset));
        if (read != SQLITE_OK) {
            throw SQLite::Exception(m_db, read);
        }
        foldInPlace(bytes);
        return bytes;
    }

private:
    sqlite3* m_db;
    sqlite3_blob* m_blob = nullptr;
};

// Whether needle occurs in haystack starting before startsBefore.
bool occursIn(const QByteArray& haystack, const std::string& needle, qint64 startsBefore) {
    const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
    const auto found = std::search(haystack.begin(), haystack.end(), searcher);
    return found != haystack.end() && found - haystack.begin() < startsBefore;
}

// The whole text, read in chunks that overlap by the query's length.
bool scanWhole(TextBlob& text, const std::string& lowered) {
    const qint64 size = text.size();
    const qint64 overlap = qint64(lowered.size()) - 1;
    for (qint64 offset = 0; offset + qint64(lowered.size()) <= size; offset += kScanChunkBytes) {
        const qint64 length = std::min(size - offset, kScanChunkBytes + overlap);
        if (occursIn(text.folded(offset, length), lowered, kScanChunkBytes)) {
            return true;
        }
    }
    return false;
}

// The buckets a text must have grams in, in every slice that holds a match: the grams of the
// query's first kOverlapBytes bytes (all of which lie in the slice where the match begins).
std::set<std::uint32_t> queryBuckets(const std::string& lowered) {
    const auto byte = [&lowered](std::size_t i) {
        return std::uint32_t(static_cast<unsigned char>(lowered[i]));
    };
    const std::size_t prefix = std::min<std::size_t>(lowered.size(), kOverlapBytes);
    std::set<std::uint32_t> buckets;
    if (prefix == 1) {
        buckets.insert(bucketOf(byte(0), 1));
    } else if (prefix == 2) {
        buckets.insert(bucketOf(byte(0) | byte(1) << 8, 2));
    } else {
        for (std::size_t i = 0; i + 3 <= prefix; ++i) {
            buckets.insert(bucketOf(byte(i) | byte(i + 1) << 8 | byte(i + 2) << 16, 3));
        }
    }
    return buckets;
}

bool isSliced(SQLite::Database& db, qint64 clip) {
    SQLite::Statement query(db, "SELECT 1 FROM clips_search_sliced WHERE clip = ?");
    query.bind(1, static_cast<int64_t>(clip));
    return query.executeStep();
}

// The slices that hold grams of every bucket, one bit each; nothing when a bucket has none.
std::optional<std::vector<std::uint8_t>> candidateSlices(SQLite::Database& db, qint64 clip,
                                                         const std::set<std::uint32_t>& buckets,
                                                         int rowBytes) {
    std::vector<std::uint8_t> slices(std::size_t(rowBytes), 0xFF);
    SQLite::Statement row(db,
                          "SELECT slices FROM clips_search_grams WHERE clip = ? AND bucket = ?");
    for (std::uint32_t bucket : buckets) {
        row.bind(1, static_cast<int64_t>(clip));
        row.bind(2, static_cast<int64_t>(bucket));
        if (!row.executeStep()) {
            return std::nullopt;
        }
        const SQLite::Column column = row.getColumn(0);
        const auto* bits = static_cast<const std::uint8_t*>(column.getBlob());
        const int length = std::min(column.getBytes(), rowBytes);
        bool any = false;
        for (int i = 0; i < rowBytes; ++i) {
            slices[std::size_t(i)] &= i < length ? bits[i] : 0;
            any = any || slices[std::size_t(i)] != 0;
        }
        row.reset();
        if (!any) {
            return std::nullopt;
        }
    }
    return slices;
}

} // namespace

// A text whose grams are being built. A killed process loses it and starts that text again;
// nothing of it is used before clips_search_sliced names it.
struct Filling {
    sqlite3* db = nullptr;
    qint64 clip = 0;
    QByteArray text; // lowered; dropped once every slice is counted
    qint64 size = 0;
    int slices = 0;
    int rowBytes = 1;
    int nextSlice = 0;
    int nextBucket = 0; // rows written so far
    std::vector<std::uint8_t> rows;
};

void FillingDeleter::operator()(Filling* filling) const {
    delete filling;
}

namespace {

std::optional<qint64> nextWaiting(SQLite::Database& db) {
    SQLite::Statement pick(db, "SELECT clip FROM clips_search_long WHERE clip NOT IN "
                               "(SELECT clip FROM clips_search_sliced) LIMIT 1");
    if (!pick.executeStep()) {
        return std::nullopt;
    }
    return pick.getColumn(0).getInt64();
}

bool stillWaiting(SQLite::Database& db, qint64 clip) {
    SQLite::Statement query(db, "SELECT 1 FROM clips_search_long WHERE clip = ? AND clip NOT IN "
                                "(SELECT clip FROM clips_search_sliced)");
    query.bind(1, static_cast<int64_t>(clip));
    return query.executeStep();
}

void countSlice(Filling& filling, std::vector<std::uint64_t>& seen) {
    const int slice = filling.nextSlice++;
    std::fill(seen.begin(), seen.end(), 0);
    const auto mark = [&seen](std::uint32_t bucket) {
        seen[bucket >> 6] |= std::uint64_t(1) << (bucket & 63);
    };
    const auto* bytes = reinterpret_cast<const unsigned char*>(filling.text.constData());
    const qint64 begin = qint64(slice) * kSliceBytes;
    const qint64 end = std::min(filling.size, begin + kSliceBytes + kOverlapBytes);
    for (qint64 p = begin; p < end; ++p) {
        const std::uint32_t b0 = bytes[p];
        mark(bucketOf(b0, 1));
        if (p + 1 < end) {
            const std::uint32_t b1 = bytes[p + 1];
            mark(bucketOf(b0 | b1 << 8, 2));
            if (p + 2 < end) {
                mark(bucketOf(b0 | b1 << 8 | std::uint32_t(bytes[p + 2]) << 16, 3));
            }
        }
    }
    for (int word = 0; word < kBuckets / 64; ++word) {
        for (std::uint64_t bits = seen[std::size_t(word)]; bits != 0; bits &= bits - 1) {
            const int bucket = word * 64 + __builtin_ctzll(bits);
            filling.rows[std::size_t(bucket) * std::size_t(filling.rowBytes) +
                         std::size_t(slice / 8)] |= std::uint8_t(1u << (slice % 8));
        }
    }
}

} // namespace

bool fillStep(SQLite::Database& db, int budgetMs, FillingState& filling) {
    QElapsedTimer timer;
    timer.start();
    if (filling && (filling->db != db.getHandle() || !stillWaiting(db, filling->clip))) {
        filling.reset(); // another file, or the text went or changed meanwhile
    }
    if (!filling) {
        const std::optional<qint64> clip = nextWaiting(db);
        if (!clip) {
            return false;
        }
        Filling next;
        next.db = db.getHandle();
        next.clip = *clip;
        {
            TextBlob blob(db, *clip);
            next.text = blob.folded(0, blob.size());
        }
        next.size = next.text.size();
        next.slices = int((next.size + kSliceBytes - 1) / kSliceBytes);
        next.rowBytes = std::max(1, (next.slices + 7) / 8);
        next.rows.assign(std::size_t(kBuckets) * std::size_t(next.rowBytes), 0);
        filling.reset(new Filling(std::move(next)));
    }
    if (filling->nextSlice < filling->slices) {
        std::vector<std::uint64_t> seen(kBuckets / 64);
        while (filling->nextSlice < filling->slices && timer.elapsed() < budgetMs) {
            countSlice(*filling, seen);
        }
        if (filling->nextSlice < filling->slices) {
            return true;
        }
        filling->text = QByteArray(); // 20 MiB less while the rows are written
    }
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    if (!stillWaiting(db, filling->clip)) {
        filling.reset();
        return true;
    }
    SQLite::Statement insert(
        db, "INSERT OR REPLACE INTO clips_search_grams (clip, bucket, slices) VALUES (?, ?, ?)");
    const int rowBytes = filling->rowBytes;
    while (filling->nextBucket < kBuckets && timer.elapsed() < budgetMs) {
        const int bucket = filling->nextBucket++;
        const std::uint8_t* row =
            filling->rows.data() + std::size_t(bucket) * std::size_t(rowBytes);
        if (std::all_of(row, row + rowBytes, [](std::uint8_t b) { return b == 0; })) {
            continue;
        }
        insert.bind(1, static_cast<int64_t>(filling->clip));
        insert.bind(2, bucket);
        insert.bind(3, row, rowBytes);
        insert.exec();
        insert.reset();
    }
    if (filling->nextBucket == kBuckets) {
        SQLite::Statement done(db, "INSERT OR REPLACE INTO clips_search_sliced (clip) VALUES (?)");
        done.bind(1, static_cast<int64_t>(filling->clip));
        done.exec();
        filling.reset();
    }
    transaction.commit();
    return true;
}

bool contains(SQLite::Database& db, qint64 clip, const std::string& lowered) {
    if (lowered.empty()) {
        return true;
    }
    TextBlob text(db, clip);
    const qint64 size = text.size();
    const qint64 length = qint64(lowered.size());
    if (length > size) {
        return false;
    }
    if (!isSliced(db, clip)) {
        return scanWhole(text, lowered);
    }
    const int slices = int((size + kSliceBytes - 1) / kSliceBytes);
    const int rowBytes = std::max(1, (slices + 7) / 8);
    const std::optional<std::vector<std::uint8_t>> candidates =
        candidateSlices(db, clip, queryBuckets(lowered), rowBytes);
    if (!candidates) {
        return false;
    }
    for (int slice = 0; slice < slices; ++slice) {
        if (((*candidates)[std::size_t(slice / 8)] & (1u << (slice % 8))) == 0) {
            continue;
        }
        const qint64 begin = qint64(slice) * kSliceBytes;
        const qint64 end = std::min(size, begin + kSliceBytes + length - 1);
        if (end - begin >= length &&
            occursIn(text.folded(begin, end - begin), lowered, kSliceBytes)) {
            return true;
        }
    }
    return false;
}

int findHits(SQLite::Database& db, const std::string& lowered) {
    db.exec("CREATE TEMP TABLE IF NOT EXISTS clips_search_hits (clip INTEGER PRIMARY KEY)");
    db.exec("DELETE FROM temp.clips_search_hits");
    std::vector<qint64> clips;
    {
        SQLite::Statement all(db, "SELECT clip FROM clips_search_long");
        while (all.executeStep()) {
            clips.push_back(all.getColumn(0).getInt64());
        }
    }
    SQLite::Statement insert(db, "INSERT INTO temp.clips_search_hits (clip) VALUES (?)");
    int hits = 0;
    for (qint64 clip : clips) {
        if (contains(db, clip, lowered)) {
            insert.bind(1, static_cast<int64_t>(clip));
            insert.exec();
            insert.reset();
            ++hits;
        }
    }
    return hits;
}

} // namespace lumo::longTextIndex
