#pragma once
// Asynchronous building blocks: QCoro tasks, a FIFO asynchronous mutex, and awaiting work that
// runs on another thread.

#include <QCoroTask>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace lumo {

template <typename T = void> using Task = QCoro::Task<T>;

// A context object living in the calling thread, for queued calls back to that thread.
QObject* threadContext();

// Runs fn later on the thread that context lives in, in the order of the calls.
void postTo(QObject* context, std::function<void()> fn);

// Resumes handle later from the event loop of the thread that context lives in. A resume that is
// still waiting when the application object is destroyed (its loop will not run again) runs
// then, so that no coroutine is left suspended at exit: its frame would never be freed. Safe to
// call from any thread.
void resumeLater(std::coroutine_handle<> handle, QObject* context);
void resumeLater(std::coroutine_handle<> handle);

// First come, first served; not re-entrant: locking it again from the holder waits forever.
// Waiters are resumed from the event loop, never from inside the releasing coroutine.
class AsyncMutex {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(AsyncMutex* mutex)
            : m_mutex(mutex) {}
        Guard(Guard&& other) noexcept
            : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept {
            if (this != &other) {
                release();
                m_mutex = std::exchange(other.m_mutex, nullptr);
            }
            return *this;
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }
        void release() {
            if (auto* m = std::exchange(m_mutex, nullptr)) {
                m->unlock();
            }
        }

    private:
        AsyncMutex* m_mutex = nullptr;
    };

    class LockAwaiter {
    public:
        explicit LockAwaiter(AsyncMutex* mutex)
            : m_mutex(mutex) {}
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> handle);
        Guard await_resume() noexcept { return Guard(m_mutex); }

    private:
        AsyncMutex* m_mutex;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex&) = delete;
    AsyncMutex& operator=(const AsyncMutex&) = delete;

    // co_await mutex.lock() gives a Guard that unlocks when it goes out of scope.
    LockAwaiter lock() { return LockAwaiter(this); }
    bool isLocked() const { return m_locked; }

private:
    struct Waiter {
        std::coroutine_handle<> handle;
        QObject* context;
    };
    void unlock();

    bool m_locked = false;
    std::deque<Waiter> m_waiters;
};

// The outcome of calling fn once: its result or its exception, handed on by take().
template <typename F> class CallOutcome {
public:
    using Result = std::invoke_result_t<F&>;

    void call(F& fn) noexcept {
        try {
            if constexpr (std::is_void_v<Result>) {
                fn();
            } else {
                m_result.emplace(fn());
            }
        } catch (...) {
            m_error = std::current_exception();
        }
    }
    void fail(std::exception_ptr error) { m_error = std::move(error); }
    Result take() {
        if (m_error) {
            std::rethrow_exception(m_error);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*m_result);
        }
    }

private:
    using Stored = std::conditional_t<std::is_void_v<Result>, int, Result>;
    std::optional<Stored> m_result;
    std::exception_ptr m_error;
};

// Awaitable that runs fn on the thread of worker and resumes the awaiting coroutine on its own
// thread afterwards, with fn's result or its exception. Calls to one worker run in call order.
template <typename F> class RunOnThread {
public:
    using Result = std::invoke_result_t<F&>;

    RunOnThread(QObject* worker, F fn)
        : m_worker(worker)
        , m_fn(std::move(fn)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        QObject* back = threadContext();
        postTo(m_worker, [this, handle, back] {
            m_outcome.call(m_fn);
            resumeLater(handle, back);
        });
    }
    Result await_resume() { return m_outcome.take(); }

private:
    QObject* m_worker;
    F m_fn;
    CallOutcome<F> m_outcome;
};

template <typename F> RunOnThread<F> runOnThread(QObject* worker, F fn) {
    return RunOnThread<F>(worker, std::move(fn));
}

// A thread of its own with an event loop, running posted work one piece at a time in order.
class WorkerThread {
public:
    explicit WorkerThread(const QString& name);
    ~WorkerThread(); // finishes the work already posted, then stops the thread
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    QObject* context() const { return m_context; }

    template <typename F> auto run(F fn) { return runOnThread(m_context, std::move(fn)); }

private:
    QThread m_thread;
    QObject* m_context;
};

template <typename... Args> struct SignalValue { using type = std::monostate; };
template <typename Arg> struct SignalValue<Arg> { using type = std::remove_cvref_t<Arg>; };

// Awaits one emission of a sender's signal (of at most one argument) and gives its argument, or
// an empty result when the sender is destroyed first. Unlike qCoro(sender, signal), a coroutine
// waiting on an object that goes away still finishes. It is resumed with resumeLater, never
// inside the signal or the sender's destructor: by then pointers to the sender read null.
template <typename T, typename... Args> class SignalAwaiter {
    static_assert(sizeof...(Args) <= 1, "a signal of at most one argument");

public:
    using Value = typename SignalValue<Args...>::type;

    SignalAwaiter(T* sender, void (T::*signal)(Args...))
        : m_sender(sender)
        , m_signal(signal) {}
    SignalAwaiter(const SignalAwaiter&) = delete;
    SignalAwaiter& operator=(const SignalAwaiter&) = delete;
    ~SignalAwaiter() { disconnect(); }

    // The connections point at this object, so it stays where it is; GCC copies an awaited lvalue,
    // so what it awaits is a small handle to it.
    auto operator co_await() & noexcept {
        struct Waiting {
            SignalAwaiter* awaiter;
            bool await_ready() const noexcept { return awaiter->m_sender.isNull(); }
            void await_suspend(std::coroutine_handle<> handle) { awaiter->suspend(handle); }
            std::optional<Value> await_resume() { return std::move(awaiter->m_value); }
        };
        return Waiting{this};
    }

private:
    void suspend(std::coroutine_handle<> handle) {
        m_handle = handle;
        m_context = threadContext();
        m_emitted = QObject::connect(m_sender.data(), m_signal, [this](Args... args) {
            m_value.emplace(args...);
            finish();
        });
        m_destroyed = QObject::connect(m_sender.data(), &QObject::destroyed, [this] { finish(); });
    }
    void disconnect() {
        QObject::disconnect(m_emitted);
        QObject::disconnect(m_destroyed);
    }
    void finish() {
        disconnect();
        if (auto handle = std::exchange(m_handle, {})) {
            resumeLater(handle, m_context);
        }
    }

    QPointer<T> m_sender;
    void (T::*m_signal)(Args...);
    std::optional<Value> m_value;
    std::coroutine_handle<> m_handle;
    QObject* m_context = nullptr;
    QMetaObject::Connection m_emitted;
    QMetaObject::Connection m_destroyed;
};

// co_await signalOrGone(dialog, &QDialog::finished) gives std::optional<int>; a signal without
// arguments gives std::optional<std::monostate>.
template <typename S, typename T, typename... Args>
SignalAwaiter<T, Args...> signalOrGone(S* sender, void (T::*signal)(Args...)) {
    return SignalAwaiter<T, Args...>(sender, signal);
}

// Starts a task that nobody awaits. Its failure is not lost: onError receives the exception on
// the task's thread; without a handler the failure is written to the log, prefixed with what.
void startDetached(Task<> task, std::function<void(const std::exception&)> onError = {},
                   const char* what = "background task");

// Blocks until task finishes, running a nested event loop, and returns its result or rethrows its
// exception. For tests, benchmarks and tools only. (QCoro::waitFor of QCoro 0.8 never returns
// when the task throws.)
template <typename T> T waitFor(Task<T> task) {
    using Stored = std::conditional_t<std::is_void_v<T>, int, T>;
    std::optional<Stored> result;
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
    auto runner = [&]() -> Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
            } else {
                result.emplace(co_await task);
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    auto running = runner();
    if (!done) {
        loop.exec();
    }
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*result);
    }
}

} // namespace lumo
