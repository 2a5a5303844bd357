#pragma once

#include "app/core/async.h"
#include "app/store/clip.h"
#include "app/store/clip_rows.h"
#include "app/store/schema.h"
#include "app/store/storage_usage.h"
#include "app/store/store_notices.h"
#include "app/store/store_worker.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace SQLite {
class Database;
}

namespace lumo {

struct ClipContent;

// The one gateway to the database file. All database work runs on the store's own worker thread,
// one action at a time in the order asked for (the worker's queue is the store's FIFO lock);
// callers resume on their own thread, so the GUI thread never waits on SQLite. Destroying the
// store waits for nothing: work that has not started fails with "数据库已关闭", and the worker
// closes the connection on its own thread after the action it is running.
class ClipStore {
public:
    static constexpr int kSchemaVersion = rows::kSchemaVersion;
    static constexpr int kListLimit = rows::kListLimit;
    static constexpr int kListTextBytes = rows::kListTextBytes;
    static constexpr std::array<int, 6> kRetentionOptions = rows::kRetentionOptions;
    static constexpr qint64 kDayMillis = rows::kDayMillis;

    // Receives the new database path once the relocated copy passed its check.
    using SavedCallback = std::function<Task<>(QString databasePath)>;

    // Whether open may create the database: only the default location of the main window is
    // made from nothing; a moved database and the file a child window is given must be there.
    using Opening = schema::Opening;

    // Opens or creates the database at path (or ":memory:"), creating or upgrading the schema,
    // then purges expired clips once. A path that is not a regular file or not a database is
    // refused before anything is changed (schema::checkDatabaseFile). The search index is checked
    // and filled afterwards, in the background; nothing here waits for it.
    static Task<std::unique_ptr<ClipStore>> open(QString path,
                                                 Opening opening = Opening::CreateIfMissing);

    ~ClipStore();
    ClipStore(const ClipStore&) = delete;
    ClipStore& operator=(const ClipStore&) = delete;

    // The current database path; it changes when relocate succeeds.
    QString path() const { return m_handle.path(); }

    // A handle for code that awaits between store calls: it stays safe to use after the store is
    // destroyed, and its calls then fail with "数据库已关闭".
    const StoreHandle& handle() const { return m_handle; }

    // Runs action(SQLite::Database&) on the worker after the work asked for before, and fails
    // with its exception. An action must not call another ClipStore operation.
    template <typename F>
    auto exclusive(F action) -> Task<std::invoke_result_t<F&, SQLite::Database&>> {
        return m_handle.exclusive(std::move(action));
    }

    Task<std::optional<QString>> setting(QString key);
    Task<> setSetting(QString key, QString value);

    // Closes the connection after the work asked for before; later operations fail with
    // "数据库已关闭".
    Task<> close();

    // SHA-256 of the kind, a colon and the content, as 64 lower-case hex digits.
    static QString fingerprint(const QString& kind, const QByteArray& content);

    // Inserts or revives the clip of this content and returns its id.
    Task<QString> save(std::optional<QByteArray> image, std::optional<QString> text);
    // The same with the content already worked out (ClipContent::of).
    Task<QString> save(ClipContent content);
    // Up to kListLimit live clips without image bytes, most recently captured or used first,
    // whose text contains query (ASCII letters in any case). Texts longer than kListTextBytes
    // come cut (Clip::textTruncated).
    Task<QList<Clip>> list(bool favorites = false, QString query = {});
    // The ids among ids of live clips whose whole text contains query (ASCII letters in any
    // case), for filtering listed clips whose text was cut.
    Task<QStringList> matchingIds(QStringList ids, QString query);
    Task<std::optional<Clip>> load(QString id);
    Task<std::optional<QByteArray>> imageBytes(QString id);
    // Marks a live clip as just used so it sorts first; a FormatError when it is gone.
    Task<> touch(QString id);
    // Deletes (remove) or sets the favourite mark (favorite given) of a clip.
    Task<> modify(QString id, bool remove, std::optional<bool> favorite);

    Task<bool> paused();
    Task<> setPaused(bool value);
    Task<int> retentionDays();
    // Stores a retention option and purges at once; returns the number of clips purged. Then
    // notices() announces retentionChanged.
    Task<int> setRetentionDays(int days);
    // How many clips setRetentionDays(days) would purge now; changes nothing.
    Task<int> countExpiring(int days);
    Task<int> purgeExpired();
    // When the next live non-favourite clip expires under the stored retention period
    // (milliseconds since the epoch), or nothing when none can.
    Task<std::optional<qint64>> nextExpiry();

    Task<ClipboardUsage> usage();
    Task<ClearPreview> previewClear(int days, bool includeFavorites);
    Task<ClearResult> clearPreview(ClearPreview preview);

    // Moves the database, with the plug-in files beside it, to "tessaly.sqlite" in
    // targetDirectory and switches this store to it. On failure the store stays on its old file
    // and what this move created at the target is removed again.
    Task<> relocate(QString targetDirectory, SavedCallback onSaved);

    // Whether searches use the index yet (false while it is being built or repaired).
    Task<bool> searchIndexComplete();

    // The changes made through this store that others in the process act on (the purge plan).
    StoreNotices* notices() const { return m_notices.get(); }

    static bool isRetentionOption(int days);

private:
    explicit ClipStore(StoreHandle handle);

    StoreHandle m_handle;
    std::unique_ptr<StoreNotices> m_notices = std::make_unique<StoreNotices>();
};

} // namespace lumo
