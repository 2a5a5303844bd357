#pragma once

#include "app/core/async.h"

#include <QString>

#include <memory>
#include <optional>
#include <type_traits>

namespace SQLite {
class Database;
}

namespace lumo {

// The one gateway to the database file. All database work runs on the store's own worker thread,
// one action at a time in the order asked for; callers resume on their own thread.
class ClipStore {
public:
    static constexpr int kSchemaVersion = 3;

    // Opens or creates the database at path, creating or upgrading the schema.
    static Task<std::unique_ptr<ClipStore>> open(QString path);

    ~ClipStore();
    ClipStore(const ClipStore&) = delete;
    ClipStore& operator=(const ClipStore&) = delete;

    const QString& path() const { return m_path; }

    // Runs action(SQLite::Database&) on the worker, after every action asked for before it. An
    // action must not call another ClipStore operation.
    template <typename F>
    auto exclusive(F action) -> Task<std::invoke_result_t<F&, SQLite::Database&>> {
        co_return co_await m_worker.run(
            [this, action = std::move(action)]() mutable { return action(connection()); });
    }

    Task<std::optional<QString>> setting(QString key);
    Task<> setSetting(QString key, QString value);

    // Closes the connection after the work asked for before; later operations fail.
    Task<> close();

private:
    explicit ClipStore(QString path);
    SQLite::Database& connection();

    QString m_path;
    std::unique_ptr<SQLite::Database> m_db; // used on the worker thread only
    WorkerThread m_worker;
};

} // namespace lumo
