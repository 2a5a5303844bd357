#include "app/store/store_worker.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <thread>

using namespace Qt::StringLiterals;

namespace lumo {

std::shared_ptr<StoreWorker> StoreWorker::start(QString path) {
    std::shared_ptr<StoreWorker> worker(new StoreWorker(std::move(path)));
    // The thread keeps the worker alive until it has closed the connection; nobody joins it.
    std::thread(&StoreWorker::loop, worker).detach();
    return worker;
}

StoreWorker::StoreWorker(QString path)
    : m_path(std::move(path)) {}

StoreWorker::~StoreWorker() = default;

std::exception_ptr StoreWorker::closedError() {
    return std::make_exception_ptr(StateError(u"数据库已关闭"_s));
}

void StoreWorker::submit(Job job) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_jobs.push_back(std::move(job));
            m_wake.notify_one();
            return;
        }
    }
    job.cancel(closedError());
}

void StoreWorker::shutDown() {
    std::deque<Job> cancelled;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        cancelled.swap(m_jobs);
        m_wake.notify_one();
    }
    for (Job& job : cancelled) {
        job.cancel(closedError());
    }
}

void StoreWorker::loop(std::shared_ptr<StoreWorker> self) {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(self->m_mutex);
            self->m_wake.wait(lock, [&] { return self->m_stopping || !self->m_jobs.empty(); });
            if (self->m_jobs.empty()) {
                break; // stopping, and nothing is left to run
            }
            job = std::move(self->m_jobs.front());
            self->m_jobs.pop_front();
        }
        job.run();
    }
    // Closed here, on the thread that used it.
    self->m_db.reset();
}

SQLite::Database& StoreWorker::connection() {
    if (!m_db) {
        throw StateError(u"数据库已关闭"_s);
    }
    return *m_db;
}

void StoreWorker::setConnection(std::unique_ptr<SQLite::Database> db) {
    m_db = std::move(db);
}

std::unique_ptr<SQLite::Database> StoreWorker::takeConnection() {
    return std::move(m_db);
}

QString StoreWorker::path() const {
    std::lock_guard lock(m_mutex);
    return m_path;
}

void StoreWorker::setPath(QString path) {
    std::lock_guard lock(m_mutex);
    m_path = std::move(path);
}

struct StoreSection::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<StoreWorker::Job> jobs;
    bool ended = false;

    void post(StoreWorker::Job job) {
        std::lock_guard lock(mutex);
        if (ended) {
            job.cancel(StoreWorker::closedError());
            return;
        }
        jobs.push_back(std::move(job));
        wake.notify_one();
    }

    void end() {
        std::lock_guard lock(mutex);
        ended = true;
        wake.notify_one();
    }

    // On the worker thread: the section's work, until it ends.
    void serve() {
        for (;;) {
            StoreWorker::Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return ended || !jobs.empty(); });
                if (jobs.empty()) {
                    return;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job.run();
        }
    }
};

StoreSection::StoreSection(std::shared_ptr<State> state, std::shared_ptr<StoreWorker> worker)
    : m_state(std::move(state))
    , m_worker(std::move(worker)) {}

StoreSection::~StoreSection() {
    if (m_state) {
        m_state->end();
    }
}

JobSink StoreSection::sink() const {
    return [state = m_state](StoreWorker::Job job) { state->post(std::move(job)); };
}

JobSink StoreHandle::sinkOf(std::shared_ptr<StoreWorker> worker) {
    return [worker = std::move(worker)](StoreWorker::Job job) { worker->submit(std::move(job)); };
}

namespace {

// Resumes the caller as soon as the worker reaches the section, while the worker thread goes on
// serving the section's own queue.
class HoldCall {
public:
    HoldCall(std::shared_ptr<StoreWorker> worker, std::shared_ptr<StoreSection::State> state)
        : m_worker(std::move(worker))
        , m_state(std::move(state)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        QObject* back = threadContext();
        auto resume = [handle, back] { resumeLater(handle, back); };
        m_worker->submit({[state = m_state, resume] {
                              resume();
                              state->serve();
                          },
                          [this, resume](std::exception_ptr error) {
                              m_error = std::move(error);
                              resume();
                          }});
    }
    void await_resume() {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
    }

private:
    std::shared_ptr<StoreWorker> m_worker;
    std::shared_ptr<StoreSection::State> m_state;
    std::exception_ptr m_error;
};

} // namespace

Task<StoreSection> StoreHandle::hold() const {
    auto worker = m_worker;
    auto state = std::make_shared<StoreSection::State>();
    // The section exists before the wait, so that it ends even if this coroutine is destroyed
    // while it waits.
    StoreSection section(state, worker);
    HoldCall call(worker, state);
    co_await call;
    co_return std::move(section);
}

} // namespace lumo
