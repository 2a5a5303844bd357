#include "app/store/storage_usage.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/store/clip_rows.h"
#include "app/store/clip_store.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// Count and UTF-8 bytes of title, body and tags, over live notes or over all revisions.
constexpr const char* kNoteTotals =
    "SELECT COUNT(*) AS count, COALESCE(SUM(LENGTH(CAST(title AS BLOB)) + "
    "LENGTH(CAST(body AS BLOB)) + LENGTH(CAST(tags AS BLOB))), 0) AS bytes FROM ";

// The clips a clear takes: live, not newer than the cut-off (?1), favourites only when ?2 = 1.
#define LUMO_CLEAR_RANGE "deleted = 0 AND updated_at <= ?1 AND (?2 = 1 OR favorite = 0)"

constexpr const char* kCandidates =
    "SELECT id, revision, LENGTH(CAST(text AS BLOB)) + COALESCE(LENGTH(image), 0) AS bytes "
    "FROM clips WHERE " LUMO_CLEAR_RANGE " ORDER BY id";

// The clear as two statements over the whole range rather than one per clip: each statement
// journals a page once, where a statement per clip journals the same index pages again and
// again (seconds for 100,000 clips).
constexpr const char* kJournalRange =
    "INSERT INTO changes (clip_id, operation, created_at) "
    "SELECT id, 'delete', ?3 FROM clips WHERE " LUMO_CLEAR_RANGE " ORDER BY id";
constexpr const char* kTombstoneRange =
    "UPDATE clips SET deleted = 1, text = '', image = NULL, revision = revision + 1 "
    "WHERE " LUMO_CLEAR_RANGE;
#undef LUMO_CLEAR_RANGE

struct Totals {
    qint64 count = 0;
    qint64 bytes = 0;
};

Totals totals(SQLite::Database& db, const std::string& sql) {
    SQLite::Statement query(db, sql);
    query.executeStep();
    return {query.getColumn(0).getInt64(), query.getColumn(1).getInt64()};
}

QList<ClearCandidate> candidates(SQLite::Database& db, qint64 cutoff, bool includeFavorites) {
    SQLite::Statement query(db, kCandidates);
    query.bind(1, static_cast<int64_t>(cutoff));
    query.bind(2, includeFavorites ? 1 : 0);
    QList<ClearCandidate> result;
    while (query.executeStep()) {
        result.append({QString::fromStdString(query.getColumn(0).getString()),
                       query.getColumn(1).getInt64(), query.getColumn(2).getInt64()});
    }
    return result;
}

} // namespace

qint64 databaseFileBytes(const QString& databasePath) {
    if (databasePath == u":memory:"_s) {
        return 0;
    }
    qint64 total = 0;
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s}) {
        const QFileInfo file(databasePath + suffix);
        if (file.exists()) {
            total += file.size();
        }
    }
    return total;
}

Task<StorageUsage> StorageUsage::read(ClipStore& store) {
    // Only the handle is used after the await: the store may be gone by then.
    const StoreHandle handle = store.handle();
    auto pending = handle.exclusive([](SQLite::Database& db) {
        StorageUsage result;
        const rows::LiveTotals clips = rows::liveTotals(db);
        const Totals notes = totals(db, std::string(kNoteTotals) + "notes WHERE deleted = 0");
        const Totals revisions = totals(db, std::string(kNoteTotals) + "note_revisions");
        result.clipCount = clips.count;
        result.clipBytes = clips.bytes;
        result.noteCount = notes.count;
        result.noteBytes = notes.bytes + revisions.bytes;
        return result;
    });
    StorageUsage usage = co_await pending;
    usage.databaseBytes = databaseFileBytes(handle.path());
    co_return usage;
}

namespace storage {

ClipboardUsage clipUsage(SQLite::Database& db, const QString& databasePath) {
    const rows::LiveTotals clips = rows::liveTotals(db);
    return {clips.count, clips.bytes, databaseFileBytes(databasePath)};
}

ClearPreview previewClear(SQLite::Database& db, const QString& databasePath, int days,
                          bool includeFavorites) {
    if (!rows::isRetentionOption(days)) {
        throw FormatError(u"请选择有效的清理范围"_s);
    }
    ClearPreview preview;
    preview.days = days;
    preview.cutoff = Clock::nowMillis() - days * rows::kDayMillis;
    preview.includeFavorites = includeFavorites;
    preview.candidates = candidates(db, preview.cutoff, includeFavorites);
    for (const ClearCandidate& candidate : preview.candidates) {
        preview.bytes += candidate.bytes;
    }
    preview.databaseBytes = databaseFileBytes(databasePath);
    return preview;
}

ClearResult clearPreview(SQLite::Database& db, const QString& databasePath,
                         const ClearPreview& preview) {
    if (!rows::isRetentionOption(preview.days)) {
        throw FormatError(u"清理范围无效"_s);
    }
    if (preview.candidates.isEmpty()) {
        const qint64 size = databaseFileBytes(databasePath);
        return {0, 0, size, size, true};
    }
    const QString changed = u"记录已变化，请重新预览后确认"_s;
    const qint64 now = Clock::nowMillis();
    {
        SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
        if (candidates(db, preview.cutoff, preview.includeFavorites) != preview.candidates) {
            throw FormatError(changed);
        }
        // The candidates are exactly the preview's, checked above in this transaction, so the
        // range statements below take exactly them.
        const auto inRange = [&](const char* sql) {
            SQLite::Statement statement(db, sql);
            statement.bind(1, static_cast<int64_t>(preview.cutoff));
            statement.bind(2, preview.includeFavorites ? 1 : 0);
            if (statement.getBindParameterCount() >= 3) {
                statement.bind(3, static_cast<int64_t>(now));
            }
            return statement.exec();
        };
        inRange(kJournalRange);
        const qint64 removed = inRange(kTombstoneRange);
        if (removed != preview.count()) {
            throw FormatError(changed);
        }
        transaction.commit();
    }
    // Gives the freed pages back to the file system; the clear stands even if this fails.
    const bool compacted = db.tryExec("VACUUM") == SQLITE_OK;
    return {preview.count(), preview.bytes, preview.databaseBytes, databaseFileBytes(databasePath),
            compacted};
}

} // namespace storage
} // namespace lumo
