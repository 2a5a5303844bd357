#include "app/store/clip_store.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/plugin_storage/plugin_storage.h"
#include "app/store/clip_content.h"
#include "app/store/expiry.h"
#include "app/store/long_text_index.h"
#include "app/store/relocation.h"
#include "app/store/schema.h"
#include "app/store/search_index.h"
#include "app/store/text_kind.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QLoggingCategory>
#include <QPointer>

#include <limits>

using namespace Qt::StringLiterals;

namespace lumo {

using rows::appendChange;
using rows::columnBytes;
using rows::columnText;
using rows::readSetting;
using rows::utf8;
using rows::writeSetting;

namespace {

Q_LOGGING_CATEGORY(lcStore, "lumo.store")

// Columns of a listed clip and the history order. The text is not among them: it is read
// through incremental I/O, only as far as a list carries it. Ties in the order fall to the rowid,
// as they do along the clips_order index, so every way of listing gives the same sequence.
constexpr const char* kListColumns = "SELECT id, kind, rowid, NULL, favorite, updated_at, "
                                     "last_used_at FROM ";
constexpr const char* kListOrder = " ORDER BY MAX(updated_at, last_used_at) DESC, rowid LIMIT ?";

// How many of the most recent clips a search reads before it asks the index.
constexpr int kSearchWindow = 3000;
// Up to this many candidates of the index are looked up one by one, before any window: reading
// them costs less than the window's 3,000 texts.
constexpr qint64 kFewCandidates = 2000;

// Columns: id, kind, text, image, favorite, updated_at, last_used_at.
Clip clipFromRow(SQLite::Statement& row) {
    Clip clip;
    clip.id = columnText(row.getColumn(0));
    clip.kind = columnText(row.getColumn(1));
    clip.text = columnText(row.getColumn(2));
    clip.image = columnBytes(row.getColumn(3));
    clip.favorite = row.getColumn(4).getInt64() == 1;
    clip.updatedAt = row.getColumn(5).getInt64();
    clip.lastUsedAt = row.getColumn(6).isNull() ? 0 : row.getColumn(6).getInt64();
    return clip;
}

// Reads the first kListTextBytes bytes of clips' texts, cut at a character boundary, without
// reading the rest of a long text from the file. One blob handle moves from row to row:
// sqlite3_blob_open compiles a statement of its own each time, which cost more than the search
// itself for a list of 500 clips.
class TextStarts {
public:
    explicit TextStarts(SQLite::Database& db)
        : m_db(db.getHandle()) {}
    ~TextStarts() { sqlite3_blob_close(m_blob); }
    TextStarts(const TextStarts&) = delete;
    TextStarts& operator=(const TextStarts&) = delete;

    QString of(qint64 rowid, bool& truncated) {
        const int opened =
            m_blob ? sqlite3_blob_reopen(m_blob, rowid)
                   : sqlite3_blob_open(m_db, "main", "clips", "text", rowid, 0, &m_blob);
        if (opened != SQLITE_OK) {
            // A handle that failed to move is unusable; a failed open leaves none.
            sqlite3_blob_close(m_blob);
            m_blob = nullptr;
            throw SQLite::Exception(m_db, opened);
        }
        const int size = sqlite3_blob_bytes(m_blob);
        int length = std::min(size, ClipStore::kListTextBytes);
        QByteArray bytes(length, Qt::Uninitialized);
        const int read = sqlite3_blob_read(m_blob, bytes.data(), length, 0);
        if (read != SQLITE_OK) {
            throw SQLite::Exception(m_db, read);
        }
        truncated = length < size;
        if (truncated) {
            // Drop a character whose bytes were cut: back to its lead byte.
            int lead = length - 1;
            while (lead > 0 && (static_cast<unsigned char>(bytes[lead]) & 0xC0) == 0x80) {
                --lead;
            }
            const unsigned char first = static_cast<unsigned char>(bytes[lead]);
            const int needed = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
            if (lead + needed > length) {
                length = lead;
            }
            bytes.truncate(length);
        }
        return QString::fromUtf8(bytes);
    }

private:
    sqlite3* m_db;
    sqlite3_blob* m_blob = nullptr;
};

// Rows of kListColumns; with rowids, each clip's rowid is appended to it.
QList<Clip> readClips(SQLite::Database& db, SQLite::Statement& select,
                      QList<qint64>* rowids = nullptr) {
    QList<Clip> clips;
    TextStarts texts(db);
    while (select.executeStep()) {
        if (rowids) {
            rowids->append(select.getColumn(2).getInt64());
        }
        Clip clip;
        clip.id = columnText(select.getColumn(0));
        clip.kind = columnText(select.getColumn(1));
        clip.text = texts.of(select.getColumn(2).getInt64(), clip.textTruncated);
        clip.favorite = select.getColumn(4).getInt64() == 1;
        clip.updatedAt = select.getColumn(5).getInt64();
        clip.lastUsedAt = select.getColumn(6).isNull() ? 0 : select.getColumn(6).getInt64();
        clips.append(std::move(clip));
    }
    return clips;
}

// The plain query: every live text is read and searched. Every text contains the empty query,
// so without one no text is read at all.
QList<Clip> scanClips(SQLite::Database& db, bool favorites, const std::string& query) {
    SQLite::Statement select(db, std::string(kListColumns) +
                                     "clips WHERE deleted = 0 AND (? = 0 OR favorite = 1) AND "
                                     "(? = '' OR instr(lower(text), lower(?)) > 0)" +
                                     kListOrder);
    select.bind(1, favorites ? 1 : 0);
    select.bind(2, query);
    select.bind(3, query);
    select.bind(4, ClipStore::kListLimit);
    return readClips(db, select);
}

// The clips a listing draws from, once the index objects exist: live clips, or live favourites
// along their own index.
std::string listedSet(bool favorites) {
    return favorites ? "clips INDEXED BY clips_favorites WHERE favorite = 1 AND deleted = 0"
                     : "clips WHERE deleted = 0";
}

// The search condition on a row, the query bound as ?3. With long texts in the history, theirs
// are answered by temp.clips_search_hits (longTextIndex::findHits), so that no search reads them.
std::string matchesQuery(bool longTexts) {
    return longTexts ? "(CASE WHEN rowid IN (SELECT clip FROM clips_search_long) THEN rowid IN "
                       "(SELECT clip FROM temp.clips_search_hits) ELSE instr(lower(text), "
                       "lower(?3)) > 0 END)"
                     : "instr(lower(text), lower(?3)) > 0";
}

// Where the search window of a listed set ends: the order key and rowid of its last clip, or
// nothing when the set has no more clips than the window.
struct WindowEdge {
    qint64 key;
    qint64 row;
};

std::optional<WindowEdge> windowEdge(SQLite::Database& db, bool favorites) {
    SQLite::Statement edge(db, "SELECT MAX(updated_at, last_used_at), rowid FROM " +
                                   listedSet(favorites) +
                                   " ORDER BY MAX(updated_at, last_used_at) DESC, rowid "
                                   "LIMIT 1 OFFSET ?");
    edge.bind(1, kSearchWindow - 1);
    if (!edge.executeStep()) {
        return std::nullopt;
    }
    return WindowEdge{edge.getColumn(0).getInt64(), edge.getColumn(1).getInt64()};
}

// The clips of the set within the window (up to its edge) or beyond it, in history order.
std::string windowPart(bool within) {
    return within ? " AND MAX(updated_at, last_used_at) >= ?1 AND "
                    "(MAX(updated_at, last_used_at) > ?1 OR rowid <= ?2)"
                  : " AND MAX(updated_at, last_used_at) <= ?1 AND "
                    "(MAX(updated_at, last_used_at) < ?1 OR rowid > ?2)";
}

// The matching clips among the kSearchWindow most recent of the set: the search walks only its
// part of the order index. Common queries fill the list here.
QList<Clip> searchWindow(SQLite::Database& db, bool favorites, const std::string& query,
                         const std::optional<WindowEdge>& edge, bool longTexts) {
    SQLite::Statement select(db,
                             std::string(kListColumns) + listedSet(favorites) + windowPart(true) +
                                 " AND " + matchesQuery(longTexts) +
                                 " ORDER BY MAX(updated_at, last_used_at) DESC, rowid LIMIT ?4");
    select.bind(1, static_cast<int64_t>(edge ? edge->key : std::numeric_limits<qint64>::min()));
    select.bind(2, static_cast<int64_t>(edge ? edge->row : std::numeric_limits<qint64>::max()));
    select.bind(3, query);
    select.bind(4, ClipStore::kListLimit);
    return readClips(db, select);
}

// The plain search beyond the window, for as many clips as the list still takes.
QList<Clip> scanBeyond(SQLite::Database& db, bool favorites, const std::string& query,
                       const WindowEdge& edge, int limit, bool longTexts) {
    SQLite::Statement select(db,
                             std::string(kListColumns) + listedSet(favorites) + windowPart(false) +
                                 " AND " + matchesQuery(longTexts) +
                                 " ORDER BY MAX(updated_at, last_used_at) DESC, rowid LIMIT ?4");
    select.bind(1, static_cast<int64_t>(edge.key));
    select.bind(2, static_cast<int64_t>(edge.row));
    select.bind(3, query);
    select.bind(4, limit);
    return readClips(db, select);
}

// The candidates the index names: those whose trigrams match, and the long texts that hold the
// query (with long texts in the history) or every long text (without). The plain condition
// decides among them, so the result is the scan's. An empty match expression names no indexed
// clip.
std::string candidatesOf(const std::string& match, bool longTexts) {
    const std::string longOnes = longTexts ? "SELECT clip FROM temp.clips_search_hits"
                                           : "SELECT clip FROM clips_search_long";
    return match.empty() ? longOnes
                         : "SELECT rowid FROM clips_search WHERE clips_search MATCH ?5 "
                           "UNION ALL " +
                               longOnes;
}

// Few candidates: each is looked up by its rowid and the matches are sorted, instead of walking
// the order index past every clip. The long texts that hold the query come along the order
// index, which carries every listed column: reading them from their rows would walk the
// overflow pages of every long text to reach the columns behind it.
QList<Clip> fewCandidates(SQLite::Database& db, bool favorites, const std::string& query,
                          const std::string& match, bool longTexts) {
    QList<qint64> rowids;
    QList<Clip> clips;
    if (!match.empty()) {
        SQLite::Statement select(
            db, std::string(kListColumns) + "clips NOT INDEXED WHERE deleted = 0 AND " +
                    (favorites ? "favorite = 1 AND " : "") +
                    "rowid IN (SELECT rowid FROM clips_search WHERE clips_search MATCH ?5) AND " +
                    "instr(lower(text), lower(?3)) > 0" + kListOrder);
        select.bind(3, query);
        select.bind(5, match);
        select.bind(select.getBindParameterCount(), ClipStore::kListLimit); // kListOrder's ?
        clips = readClips(db, select, &rowids);
    }
    if (!longTexts) {
        return clips;
    }
    SQLite::Statement select(
        db, std::string(kListColumns) + "clips INDEXED BY clips_order WHERE deleted = 0 AND " +
                (favorites ? "favorite = 1 AND " : "") +
                "rowid IN (SELECT clip FROM temp.clips_search_hits)" + kListOrder);
    select.bind(1, ClipStore::kListLimit);
    QList<qint64> longRowids;
    const QList<Clip> longClips = readClips(db, select, &longRowids);
    if (longClips.isEmpty()) {
        return clips;
    }
    // Both lists are in history order; merged, they are the scan's.
    const auto before = [](const Clip& a, qint64 aRow, const Clip& b, qint64 bRow) {
        const qint64 aKey = std::max(a.updatedAt, a.lastUsedAt);
        const qint64 bKey = std::max(b.updatedAt, b.lastUsedAt);
        return aKey != bKey ? aKey > bKey : aRow < bRow;
    };
    QList<Clip> merged;
    qsizetype i = 0;
    qsizetype j = 0;
    while (merged.size() < ClipStore::kListLimit && (i < clips.size() || j < longClips.size())) {
        const bool takeLong =
            i == clips.size() ||
            (j < longClips.size() && before(longClips[j], longRowids[j], clips[i], rowids[i]));
        merged.append(takeLong ? longClips[j++] : clips[i++]);
    }
    return merged;
}

// Many candidates beyond the window: along the order index, so that the walk stops at the last
// row the list takes.
QList<Clip> indexedBeyond(SQLite::Database& db, bool favorites, const std::string& query,
                          const std::string& match, const WindowEdge& edge, int limit,
                          bool longTexts) {
    SQLite::Statement select(db,
                             std::string(kListColumns) + listedSet(favorites) + windowPart(false) +
                                 " AND rowid IN (" + candidatesOf(match, longTexts) + ") AND " +
                                 matchesQuery(longTexts) +
                                 " ORDER BY MAX(updated_at, last_used_at) DESC, rowid LIMIT ?4");
    select.bind(1, static_cast<int64_t>(edge.key));
    select.bind(2, static_cast<int64_t>(edge.row));
    select.bind(3, query);
    select.bind(4, limit);
    if (!match.empty()) {
        select.bind(5, match);
    }
    return readClips(db, select);
}

bool hasLongTexts(SQLite::Database& db) {
    return db.execAndGet("SELECT EXISTS (SELECT 1 FROM clips_search_long)").getInt() == 1;
}

std::string lowerOf(SQLite::Database& db, const std::string& text) {
    SQLite::Statement lower(db, "SELECT lower(?)");
    lower.bind(1, text);
    lower.executeStep();
    return lower.getColumn(0).getString();
}

// What the next step of index upkeep does.
enum class Upkeep { Check, Rebuild, Fill, FillLong };

void maintainSearchIndex(StoreWorker& worker, Upkeep step);

// Queues one step of index upkeep behind the work already asked for, so that user operations
// wait at most one step (about 20 ms) for it.
void scheduleSearchIndex(StoreWorker& worker, Upkeep step) {
    worker.submit(
        {[&worker, step] { maintainSearchIndex(worker, step); }, [](std::exception_ptr) {}});
}

void maintainSearchIndex(StoreWorker& worker, Upkeep step) {
    if (!worker.hasConnection()) {
        return;
    }
    try {
        SQLite::Database& db = worker.connection();
        if (step == Upkeep::FillLong) {
            // About 20 ms per step; user work queued meanwhile goes first.
            if (searchIndex::isComplete(db) &&
                longTextIndex::fillStep(db, 20, worker.longTextFilling())) {
                scheduleSearchIndex(worker, Upkeep::FillLong);
            }
            return;
        }
        if (step != Upkeep::Fill && !searchIndex::prepare(db, step == Upkeep::Rebuild)) {
            scheduleSearchIndex(worker, Upkeep::FillLong);
            return;
        }
        scheduleSearchIndex(worker,
                            searchIndex::fillStep(db, 20) ? Upkeep::FillLong : Upkeep::Fill);
    } catch (const std::exception& error) {
        // Searches keep scanning; the next open tries again.
        qCWarning(lcStore, "search index upkeep failed: %s", error.what());
    }
}

QList<Clip> listClips(StoreWorker& worker, bool favorites, const QString& text) {
    SQLite::Database& db = worker.connection();
    const std::string query = utf8(text);
    if (favorites && query.empty() && searchIndex::isComplete(db)) {
        SQLite::Statement select(db, std::string(kListColumns) + listedSet(true) + kListOrder);
        select.bind(1, ClipStore::kListLimit);
        return readClips(db, select);
    }
    if (!query.empty() && searchIndex::isComplete(db)) {
        const std::string lowered = lowerOf(db, query);
        try {
            const bool longTexts = hasLongTexts(db);
            if (longTexts) {
                longTextIndex::findHits(db, lowered);
            }
            // A set no larger than the window (the favourites, mostly) is searched whole.
            const std::optional<WindowEdge> edge = windowEdge(db, favorites);
            if (!edge) {
                return searchWindow(db, favorites, query, edge, longTexts);
            }
            const std::optional<searchIndex::Match> match =
                searchIndex::matchExpression(db, lowered, kFewCandidates);
            if (match && match->documents <= kFewCandidates) {
                return fewCandidates(db, favorites, query, match->expression, longTexts);
            }
            // Common queries fill the list from the most recent clips at once; beyond them the
            // index or the plain search goes on where the window ended.
            QList<Clip> clips = searchWindow(db, favorites, query, edge, longTexts);
            if (clips.size() == ClipStore::kListLimit) {
                return clips;
            }
            const int rest = ClipStore::kListLimit - int(clips.size());
            clips += match ? indexedBeyond(db, favorites, query, match->expression, *edge, rest,
                                           longTexts)
                           : scanBeyond(db, favorites, query, *edge, rest, longTexts);
            return clips;
        } catch (const SQLite::Exception& error) {
            // A damaged index must not cost a search: scan, and repair it behind this call.
            qCWarning(lcStore, "search index unusable, scanning: %s", error.what());
            scheduleSearchIndex(worker, Upkeep::Rebuild);
        }
    }
    return scanClips(db, favorites, query);
}

// A statement on SQLite's own interface, which binds a text in place; the wrapper's statement
// would copy it, 20 MiB at a time.
class InPlaceStatement {
public:
    InPlaceStatement(SQLite::Database& db, const char* sql)
        : m_db(db.getHandle()) {
        check(sqlite3_prepare_v2(m_db, sql, -1, &m_statement, nullptr));
    }
    ~InPlaceStatement() { sqlite3_finalize(m_statement); }
    InPlaceStatement(const InPlaceStatement&) = delete;
    InPlaceStatement& operator=(const InPlaceStatement&) = delete;

    // The bytes must stay unchanged until exec() returns.
    void bindText(int index, const QByteArray& utf8) {
        check(sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()),
                                SQLITE_STATIC));
    }
    void bindBlob(int index, const std::optional<QByteArray>& bytes) {
        check(bytes ? sqlite3_bind_blob(m_statement, index, bytes->constData(), int(bytes->size()),
                                        SQLITE_STATIC)
                    : sqlite3_bind_null(m_statement, index));
    }
    void bindInt(int index, qint64 value) { check(sqlite3_bind_int64(m_statement, index, value)); }
    void bindText(int index, const std::string& text) {
        check(
            sqlite3_bind_text(m_statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT));
    }
    void exec() {
        const int result = sqlite3_step(m_statement);
        if (result != SQLITE_DONE) {
            throw SQLite::Exception(m_db, result);
        }
    }

private:
    void check(int result) {
        if (result != SQLITE_OK) {
            throw SQLite::Exception(m_db, result);
        }
    }

    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
};

// Inserts or revives the row of this content. A live row of the same id holds the same bytes
// already (the id is their digest), so reviving it only moves it to the top: its text and image
// are not written again, which spares rewriting (and, under secure_delete, wiping) up to 20 MiB.
constexpr qsizetype kReleaseCacheAfterBytes = 1 << 20;

QString saveContent(SQLite::Database& db, const ClipContent& content) {
    const std::string key = utf8(content.id);
    const qint64 now = Clock::nowMillis();
    const qsizetype written = (content.image ? content.image->size() : 0) + content.text.size();

    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    SQLite::Statement find(db, "SELECT deleted FROM clips WHERE id = ?");
    find.bind(1, key);
    const bool exists = find.executeStep();
    const bool live = exists && find.getColumn(0).getInt() == 0;
    find.reset();
    if (!exists) {
        InPlaceStatement insert(
            db, "INSERT INTO clips (id, kind, text, image, updated_at) VALUES (?, ?, ?, ?, ?)");
        insert.bindText(1, key);
        insert.bindText(2, utf8(content.kind));
        insert.bindText(3, content.text);
        insert.bindBlob(4, content.image);
        insert.bindInt(5, now);
        insert.exec();
    } else if (live) {
        SQLite::Statement update(db, "UPDATE clips SET updated_at = ?, revision = revision + 1 "
                                     "WHERE id = ?");
        update.bind(1, static_cast<int64_t>(now));
        update.bind(2, key);
        // SQLite writes the whole row again, its text included.
        update.exec();
    } else {
        InPlaceStatement update(db, "UPDATE clips SET deleted = 0, text = ?, image = ?, "
                                    "updated_at = ?, revision = revision + 1 WHERE id = ?");
        update.bindText(1, content.text);
        update.bindBlob(2, content.image);
        update.bindInt(3, now);
        update.bindText(4, key);
        update.exec();
    }
    appendChange(db, key, "upsert", now);
    transaction.commit();
    if (written > kReleaseCacheAfterBytes) {
        // The pages of a big save stayed in the page cache until the commit; they are not read
        // again soon, and would otherwise stay resident for as long as the program runs.
        sqlite3_db_release_memory(db.getHandle());
    }
    return content.id;
}

} // namespace

ClipStore::ClipStore(StoreHandle handle)
    : m_handle(std::move(handle)) {}

ClipStore::~ClipStore() {
    m_handle.worker().shutDown();
}

Task<std::unique_ptr<ClipStore>> ClipStore::open(QString path, Opening opening) {
    std::unique_ptr<ClipStore> store(new ClipStore(StoreHandle(StoreWorker::start(path))));
    auto connecting = store->m_handle.onWorker([path, opening](StoreWorker& worker) {
        auto db = schema::openConnection(path, opening);
        expiry::purgeExpired(*db, Clock::nowMillis());
        worker.setConnection(std::move(db));
        scheduleSearchIndex(worker, Upkeep::Check);
    });
    co_await connecting;
    co_return store;
}

bool ClipStore::isRetentionOption(int days) {
    return rows::isRetentionOption(days);
}

// Every task below is stored in a variable before it is awaited: GCC 12 destroys the arguments of
// a coroutine called inside a co_await expression twice (its bug 99576).

Task<std::optional<QString>> ClipStore::setting(QString key) {
    return exclusive([key](SQLite::Database& db) { return readSetting(db, utf8(key)); });
}

Task<> ClipStore::setSetting(QString key, QString value) {
    return exclusive(
        [key, value](SQLite::Database& db) { writeSetting(db, utf8(key), utf8(value)); });
}

Task<> ClipStore::close() {
    auto closing = m_handle.onWorker([](StoreWorker& worker) { worker.takeConnection().reset(); });
    co_await closing;
}

QString ClipStore::fingerprint(const QString& kind, const QByteArray& content) {
    return rows::fingerprint(kind, content);
}

namespace {

// A text of more bytes may have more characters than the trigram index takes.
constexpr qsizetype kShortestLongTextBytes = 65'536;

// Saves, and queues the grams of a text that may be too long for the trigram index behind it.
QString saveAndIndex(StoreWorker& worker, const ClipContent& content) {
    const QString id = saveContent(worker.connection(), content);
    if (!content.image && content.text.size() > kShortestLongTextBytes) {
        scheduleSearchIndex(worker, Upkeep::FillLong);
    }
    return id;
}

} // namespace

Task<QString> ClipStore::save(std::optional<QByteArray> image, std::optional<QString> text) {
    auto pending = m_handle.onWorker(
        [image = std::move(image), text = std::move(text)](StoreWorker& worker) mutable {
            // Hashing a large image happens here, on the worker, not on the caller's thread.
            return saveAndIndex(worker, ClipContent::of(std::move(image), text));
        });
    co_return co_await pending;
}

Task<QString> ClipStore::save(ClipContent content) {
    auto pending = m_handle.onWorker([content = std::move(content)](StoreWorker& worker) {
        return saveAndIndex(worker, content);
    });
    co_return co_await pending;
}

Task<QList<Clip>> ClipStore::list(bool favorites, QString query) {
    return m_handle.onWorker(
        [favorites, query](StoreWorker& worker) { return listClips(worker, favorites, query); });
}

Task<QStringList> ClipStore::matchingIds(QStringList ids, QString query) {
    return exclusive([ids, query](SQLite::Database& db) {
        // A long text is answered by its grams, without reading its row: its deleted column
        // lies behind the text's overflow pages, and a tombstone is never long.
        bool longTexts = false;
        try {
            longTexts = searchIndex::isComplete(db) && hasLongTexts(db);
        } catch (const SQLite::Exception&) {
        }
        SQLite::Statement find(db, "SELECT rowid, rowid IN (SELECT clip FROM clips_search_long) "
                                   "FROM clips WHERE id = ?");
        SQLite::Statement select(db, "SELECT 1 FROM clips WHERE id = ? AND deleted = 0 AND "
                                     "instr(lower(text), lower(?)) > 0");
        const std::string lowered = lowerOf(db, utf8(query));
        QStringList matching;
        for (const QString& id : ids) {
            if (longTexts) {
                find.bind(1, utf8(id));
                const bool found = find.executeStep();
                const qint64 rowid = found ? find.getColumn(0).getInt64() : 0;
                const bool isLong = found && find.getColumn(1).getInt() == 1;
                find.reset();
                if (isLong) {
                    if (longTextIndex::contains(db, rowid, lowered)) {
                        matching.append(id);
                    }
                    continue;
                }
            }
            select.bind(1, utf8(id));
            select.bind(2, utf8(query));
            if (select.executeStep()) {
                matching.append(id);
            }
            select.reset();
        }
        return matching;
    });
}

Task<std::optional<Clip>> ClipStore::load(QString id) {
    auto pending = exclusive([id](SQLite::Database& db) -> std::optional<Clip> {
        SQLite::Statement select(
            db, "SELECT id, kind, text, image, favorite, updated_at, last_used_at FROM clips "
                "WHERE id = ? AND deleted = 0");
        select.bind(1, utf8(id));
        if (!select.executeStep()) {
            return std::nullopt;
        }
        return clipFromRow(select);
    });
    co_return co_await pending;
}

Task<std::optional<QByteArray>> ClipStore::imageBytes(QString id) {
    auto pending = exclusive([id](SQLite::Database& db) -> std::optional<QByteArray> {
        SQLite::Statement select(db, "SELECT image FROM clips WHERE id = ? AND deleted = 0");
        select.bind(1, utf8(id));
        if (!select.executeStep()) {
            return std::nullopt;
        }
        return columnBytes(select.getColumn(0));
    });
    co_return co_await pending;
}

Task<> ClipStore::touch(QString id) {
    auto pending = exclusive([id](SQLite::Database& db) {
        const std::string key = utf8(id);
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        qint64 latest = 0;
        {
            // The first entry of the clips_order index, not a walk over all of it.
            SQLite::Statement query(db, "SELECT MAX(updated_at, last_used_at) AS latest FROM clips "
                                        "WHERE deleted = 0 ORDER BY MAX(updated_at, last_used_at) "
                                        "DESC LIMIT 1");
            if (query.executeStep() && !query.getColumn(0).isNull()) {
                latest = query.getColumn(0).getInt64();
            }
        }
        const qint64 now = Clock::nowMillis();
        // Strictly after everything else, also when the clock stands still or went back.
        const qint64 used = latest < now ? now : latest + 1;
        SQLite::Statement update(db, "UPDATE clips SET last_used_at = ?, revision = revision + 1 "
                                     "WHERE id = ? AND deleted = 0");
        update.bind(1, static_cast<int64_t>(used));
        update.bind(2, key);
        if (update.exec() == 0) {
            throw FormatError(u"记录已过期或被删除"_s); // the transaction rolls back
        }
        appendChange(db, key, "upsert", now);
        transaction.commit();
    });
    co_await pending;
}

Task<> ClipStore::modify(QString id, bool remove, std::optional<bool> favorite) {
    auto pending = exclusive([id, remove, favorite](SQLite::Database& db) {
        const std::string key = utf8(id);
        const qint64 now = Clock::nowMillis();
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        if (remove && !favorite) {
            rows::Deletions(db, now).remove(key, false); // journalled as "delete" too
            transaction.commit();
            return;
        }
        if (favorite) {
            SQLite::Statement update(
                db, "UPDATE clips SET favorite = ?, revision = revision + 1 WHERE id = ?");
            update.bind(1, *favorite ? 1 : 0);
            update.bind(2, key);
            update.exec();
            if (remove) {
                SQLite::Statement wipe(db, "UPDATE clips SET text = '', image = NULL WHERE id = ?");
                wipe.bind(1, key);
                wipe.exec();
            }
        } else {
            SQLite::Statement update(
                db, "UPDATE clips SET deleted = 0, revision = revision + 1 WHERE id = ?");
            update.bind(1, key);
            update.exec();
        }
        appendChange(db, key, remove ? "delete" : "upsert", now);
        transaction.commit();
    });
    co_await pending;
}

Task<bool> ClipStore::paused() {
    auto pending =
        exclusive([](SQLite::Database& db) { return readSetting(db, "paused") == u"true"_s; });
    co_return co_await pending;
}

Task<> ClipStore::setPaused(bool value) {
    auto pending = exclusive(
        [value](SQLite::Database& db) { writeSetting(db, "paused", value ? "true" : "false"); });
    co_await pending;
}

Task<int> ClipStore::retentionDays() {
    auto pending = exclusive([](SQLite::Database& db) { return rows::storedRetentionDays(db); });
    co_return co_await pending;
}

Task<int> ClipStore::setRetentionDays(int days) {
    if (!isRetentionOption(days)) {
        throw FormatError(u"请选择有效的保存期限"_s);
    }
    auto pending = exclusive([days](SQLite::Database& db) {
        writeSetting(db, "retentionDays", std::to_string(days));
        return expiry::purgeExpired(db, Clock::nowMillis());
    });
    const QPointer<StoreNotices> notices = m_notices.get(); // null once the store is gone
    const int purged = co_await pending;
    if (notices) {
        Q_EMIT notices->retentionChanged(days);
    }
    co_return purged;
}

Task<int> ClipStore::countExpiring(int days) {
    if (!isRetentionOption(days)) {
        throw FormatError(u"请选择有效的保存期限"_s);
    }
    auto pending = exclusive([days](SQLite::Database& db) {
        return expiry::countExpiring(db, days, Clock::nowMillis());
    });
    co_return co_await pending;
}

Task<int> ClipStore::purgeExpired() {
    auto pending = exclusive(
        [](SQLite::Database& db) { return expiry::purgeExpired(db, Clock::nowMillis()); });
    co_return co_await pending;
}

Task<std::optional<qint64>> ClipStore::nextExpiry() {
    auto pending = exclusive([](SQLite::Database& db) { return expiry::nextExpiry(db); });
    co_return co_await pending;
}

Task<ClipboardUsage> ClipStore::usage() {
    return m_handle.onWorker(
        [](StoreWorker& worker) { return storage::clipUsage(worker.connection(), worker.path()); });
}

Task<ClearPreview> ClipStore::previewClear(int days, bool includeFavorites) {
    return m_handle.onWorker([days, includeFavorites](StoreWorker& worker) {
        return storage::previewClear(worker.connection(), worker.path(), days, includeFavorites);
    });
}

Task<ClearResult> ClipStore::clearPreview(ClearPreview preview) {
    return m_handle.onWorker([preview = std::move(preview)](StoreWorker& worker) {
        return storage::clearPreview(worker.connection(), worker.path(), preview);
    });
}

namespace {

Task<> relocateStore(StoreHandle handle, QString targetDirectory,
                     ClipStore::SavedCallback onSaved) {
    // The whole move runs in one exclusive stretch of the worker, including the awaited plug-in
    // copy and callback, so nothing else of this process touches the database while it moves.
    // Only the handle is used after an await: the store may be gone by then.
    auto holding = handle.hold();
    StoreSection section = co_await holding;
    const QString currentPath = handle.path();
    auto relocation = std::make_shared<Relocation>(currentPath, targetDirectory);
    if (relocation->isSameFile()) {
        co_return;
    }
    relocation->prepareTarget();
    std::exception_ptr failure;
    try {
        if (currentPath != u":memory:"_s) {
            const PluginStorage plugins(QFileInfo(currentPath).absolutePath());
            auto copyingPlugins = plugins.copyPluginsTo(relocation->targetDirectory());
            const bool copied = co_await copyingPlugins;
            relocation->setPluginsCopied(copied);
        }
        auto copying = section.run([relocation](StoreWorker& worker) {
            relocation->copyDatabase(worker.connection());
            relocation->openAndCheckCopy();
        });
        co_await copying;
        if (onSaved) {
            auto saving = onSaved(relocation->targetPath());
            co_await saving;
        }
        // The old connection is closed here, on the worker.
        auto switching = section.run([relocation](StoreWorker& worker) {
            worker.setConnection(relocation->takeCopy());
            worker.setPath(relocation->targetPath());
            relocation->finish();
            scheduleSearchIndex(worker, Upkeep::Check);
        });
        co_await switching;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto rollingBack = section.run([relocation](StoreWorker&) { relocation->rollBack(); });
        co_await rollingBack;
        std::rethrow_exception(failure);
    }
}

} // namespace

Task<> ClipStore::relocate(QString targetDirectory, SavedCallback onSaved) {
    return relocateStore(m_handle, std::move(targetDirectory), std::move(onSaved));
}

Task<bool> ClipStore::searchIndexComplete() {
    return exclusive([](SQLite::Database& db) { return searchIndex::isComplete(db); });
}

} // namespace lumo
