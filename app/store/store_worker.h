#pragma once

#include "app/core/async.h"
#include "app/core/errors.h"
#include "app/store/long_text_index.h"

#include <QString>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace SQLite {
class Database;
}

namespace lumo {

// The thread that owns one store's SQLite connection. Work runs there one job at a time, in the
// order it was queued: the queue is the store's first-come-first-served lock. The thread is not
// joined by anybody; it closes the connection itself and ends once the store was shut down and
// the job it was running has finished, so no other thread ever waits on SQLite.
class StoreWorker {
public:
    struct Job {
        std::function<void()> run;
        // Called instead of run when the job will never run (the store was shut down first).
        std::function<void(std::exception_ptr)> cancel;
    };

    static std::shared_ptr<StoreWorker> start(QString path);

    StoreWorker(const StoreWorker&) = delete;
    StoreWorker& operator=(const StoreWorker&) = delete;
    ~StoreWorker();

    // Thread-safe. After shutDown the job is cancelled at once.
    void submit(Job job);
    // Cancels every queued job that has not started with "数据库已关闭" and lets the thread close
    // the connection and end after the running job.
    void shutDown();

    // On the worker thread only.
    SQLite::Database& connection();
    bool hasConnection() const { return m_db != nullptr; }
    void setConnection(std::unique_ptr<SQLite::Database> db);
    std::unique_ptr<SQLite::Database> takeConnection();
    // The long text whose index is being built between upkeep steps.
    longTextIndex::FillingState& longTextFilling() { return m_longTextFilling; }

    // Any thread.
    QString path() const;
    void setPath(QString path);

    static std::exception_ptr closedError();

private:
    explicit StoreWorker(QString path);
    static void loop(std::shared_ptr<StoreWorker> self);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;        // touched on the worker thread only
    longTextIndex::FillingState m_longTextFilling; // likewise
};

// Where a store call's job goes: the worker's queue, or an exclusive section of it.
using JobSink = std::function<void(StoreWorker::Job)>;

// Awaitable that runs fn() on the worker and resumes the awaiting coroutine on its own thread with
// fn's result, fn's exception, or "数据库已关闭" when the store was shut down before fn started.
template <typename F> class StoreCall {
public:
    using Result = std::invoke_result_t<F&>;

    StoreCall(JobSink sink, F fn)
        : m_sink(std::move(sink))
        , m_fn(std::move(fn)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        QObject* back = threadContext();
        auto resume = [handle, back] { resumeLater(handle, back); };
        m_sink({[this, resume] {
                    m_outcome.call(m_fn);
                    resume();
                },
                [this, resume](std::exception_ptr error) {
                    m_outcome.fail(std::move(error));
                    resume();
                }});
    }
    Result await_resume() { return m_outcome.take(); }

private:
    JobSink m_sink;
    F m_fn;
    CallOutcome<F> m_outcome;
};

// An exclusive stretch of the worker: while a Section lives, the worker thread runs only the work
// given to it through the section (waiting for more there, off the caller's thread), so a sequence
// of steps with awaits in between sees no other work of this process. Dropping it ends the stretch.
class StoreSection {
public:
    struct State;
    explicit StoreSection(std::shared_ptr<State> state, std::shared_ptr<StoreWorker> worker);
    StoreSection(StoreSection&&) noexcept = default;
    StoreSection& operator=(StoreSection&&) noexcept = default;
    ~StoreSection();

    // Runs fn(StoreWorker&) on the worker inside the section.
    template <typename F> auto run(F fn) const {
        auto job = [worker = m_worker.get(), fn = std::move(fn)]() mutable { return fn(*worker); };
        return StoreCall<decltype(job)>(sink(), std::move(job));
    }

private:
    JobSink sink() const;

    std::shared_ptr<State> m_state;
    std::shared_ptr<StoreWorker> m_worker;
};

// Holds a store's worker. Copies stay valid after the ClipStore is gone: their operations then
// fail with "数据库已关闭" instead of touching a destroyed object, so code that awaits between
// two store calls keeps a handle rather than a ClipStore reference.
class StoreHandle {
public:
    StoreHandle() = default;
    explicit StoreHandle(std::shared_ptr<StoreWorker> worker)
        : m_worker(std::move(worker)) {}

    // Runs action(SQLite::Database&) on the store's worker, after all work queued before it.
    template <typename F>
    auto exclusive(F action) const -> Task<std::invoke_result_t<F&, SQLite::Database&>> {
        return runExclusive(m_worker, std::move(action));
    }

    // Runs fn(StoreWorker&) on the worker, for work that needs more than the connection.
    template <typename F>
    auto onWorker(F fn) const -> Task<std::invoke_result_t<F&, StoreWorker&>> {
        return runOnWorker(m_worker, std::move(fn));
    }

    QString path() const { return m_worker->path(); }
    StoreWorker& worker() const { return *m_worker; }

    // Waits for its turn in the queue, then keeps the worker for the caller alone.
    Task<StoreSection> hold() const;

private:
    template <typename F>
    static auto runExclusive(std::shared_ptr<StoreWorker> worker, F action)
        -> Task<std::invoke_result_t<F&, SQLite::Database&>> {
        auto job = [raw = worker.get(), action = std::move(action)]() mutable {
            return action(raw->connection());
        };
        // Named, never a temporary of the co_await expression (GCC 12 destroys those twice).
        StoreCall<decltype(job)> call(sinkOf(worker), std::move(job));
        co_return co_await call;
    }
    template <typename F>
    static auto runOnWorker(std::shared_ptr<StoreWorker> worker, F fn)
        -> Task<std::invoke_result_t<F&, StoreWorker&>> {
        auto job = [raw = worker.get(), fn = std::move(fn)]() mutable { return fn(*raw); };
        StoreCall<decltype(job)> call(sinkOf(worker), std::move(job));
        co_return co_await call;
    }
    static JobSink sinkOf(std::shared_ptr<StoreWorker> worker);

    std::shared_ptr<StoreWorker> m_worker;
};

} // namespace lumo
