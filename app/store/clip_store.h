#pragma once

#include "app/core/async.h"
#include "app/store/clip.h"
#include "app/store/storage_usage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace SQLite {
class Database;
}

namespace lumo {

// The one gateway to the database file. All database work runs on the store's own worker thread
// under one FIFO lock, one action at a time in the order asked for; callers resume on their own
// thread, so the GUI thread never waits on SQLite.
class ClipStore {
public:
    static constexpr int kSchemaVersion = 3;
    static constexpr int kListLimit = 500;
    static constexpr std::array<int, 6> kRetentionOptions = {0, 1, 3, 7, 30, 365};
    static constexpr qint64 kDayMillis = 86'400'000;

    // Receives the new database path once the relocated copy passed its check.
    using SavedCallback = std::function<Task<>(QString databasePath)>;

    // Opens or creates the database at path (or ":memory:"), creating or upgrading the schema,
    // then purges expired clips once.
    static Task<std::unique_ptr<ClipStore>> open(QString path);

    ~ClipStore();
    ClipStore(const ClipStore&) = delete;
    ClipStore& operator=(const ClipStore&) = delete;

    // The current database path; it changes when relocate succeeds.
    const QString& path() const { return m_path; }

    // Waits for the store's lock, runs action(SQLite::Database&) on the worker and releases the
    // lock when the action finished or failed. An action must not call another ClipStore
    // operation: the lock is not re-entrant.
    template <typename F>
    auto exclusive(F action) -> Task<std::invoke_result_t<F&, SQLite::Database&>> {
        auto guard = co_await m_lock.lock();
        // Named, never temporaries of a co_await expression: GCC 12 destroys such temporaries
        // twice (its bug 99576), which frees captured data still in use.
        auto job = [this, action = std::move(action)]() mutable { return action(connection()); };
        auto running = m_worker.run(std::move(job));
        co_return co_await running;
    }

    Task<std::optional<QString>> setting(QString key);
    Task<> setSetting(QString key, QString value);

    // Closes the connection after the work asked for before; later operations fail with a
    // StateError.
    Task<> close();

    // SHA-256 of the kind, a colon and the content, as 64 lower-case hex digits.
    static QString fingerprint(const QString& kind, const QByteArray& content);

    // Inserts or revives the clip of this content and returns its id.
    Task<QString> save(std::optional<QByteArray> image, std::optional<QString> text);
    // Up to kListLimit live clips without image bytes, most recently captured or used first.
    Task<QList<Clip>> list(bool favorites = false, QString query = {});
    Task<std::optional<Clip>> load(QString id);
    Task<std::optional<QByteArray>> imageBytes(QString id);
    // Marks a live clip as just used so it sorts first; a FormatError when it is gone.
    Task<> touch(QString id);
    // Deletes (remove) or sets the favourite mark (favorite given) of a clip.
    Task<> modify(QString id, bool remove, std::optional<bool> favorite);

    Task<bool> paused();
    Task<> setPaused(bool value);
    Task<int> retentionDays();
    // Stores a retention option and purges at once; returns the number of clips purged.
    Task<int> setRetentionDays(int days);
    Task<int> purgeExpired();

    Task<ClipboardUsage> usage();
    Task<ClearPreview> previewClear(int days, bool includeFavorites);
    Task<ClearResult> clearPreview(ClearPreview preview);

    // Moves the database, with the plug-in files beside it, to "tessaly.sqlite" in
    // targetDirectory and switches this store to it. On failure the store stays on its old file
    // and what was copied to the target is removed again.
    Task<> relocate(QString targetDirectory, SavedCallback onSaved);

    static bool isRetentionOption(int days);

private:
    explicit ClipStore(QString path);
    SQLite::Database& connection();

    QString m_path;
    std::unique_ptr<SQLite::Database> m_db; // used on the worker thread only
    AsyncMutex m_lock;
    WorkerThread m_worker;
};

} // namespace lumo
