#include "app/core/async.h"

#include "app/core/errors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThreadStorage>

#include <algorithm>
#include <map>
#include <mutex>

namespace lumo {

QObject* threadContext() {
    // One plain QObject per thread; QThreadStorage deletes it when the thread ends.
    static QThreadStorage<QObject*> contexts;
    if (!contexts.hasLocalData()) {
        contexts.setLocalData(new QObject);
    }
    return contexts.localData();
}

void postTo(QObject* context, std::function<void()> fn) {
    QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

namespace {

// The resumes posted by resumeLater that have not run yet, in the order of the calls.
struct PendingResumes {
    struct Entry {
        std::coroutine_handle<> handle;
        QThread* thread;
    };
    std::mutex mutex;
    std::map<quint64, Entry> entries;
    quint64 next = 0;
    bool routineAdded = false;
};

PendingResumes& pendingResumes() {
    static PendingResumes pending;
    return pending;
}

std::coroutine_handle<> takeResume(quint64 id) {
    PendingResumes& pending = pendingResumes();
    const std::lock_guard lock(pending.mutex);
    const auto it = pending.entries.find(id);
    if (it == pending.entries.end()) {
        return {};
    }
    const std::coroutine_handle<> handle = it->second.handle;
    pending.entries.erase(it);
    return handle;
}

// Called while the application object is destroyed: its event loop will not run the posted
// resumes. Resuming one may post others; they run here too.
void resumeAtExit() {
    PendingResumes& pending = pendingResumes();
    QThread* const here = QThread::currentThread();
    for (;;) {
        std::coroutine_handle<> handle;
        {
            const std::lock_guard lock(pending.mutex);
            const auto it = std::find_if(pending.entries.begin(), pending.entries.end(),
                                         [here](const auto& e) { return e.second.thread == here; });
            if (it == pending.entries.end()) {
                pending.routineAdded = false;
                return;
            }
            handle = it->second.handle;
            pending.entries.erase(it);
        }
        handle.resume();
    }
}

Task<> watchDetached(Task<> task, std::function<void(const std::exception&)> onError,
                     const char* what) {
    try {
        co_await task;
    } catch (const std::exception& error) {
        if (onError) {
            onError(error);
        } else {
            qWarning().noquote() << what << "failed:" << describeError(error);
        }
    } catch (...) {
        qWarning().noquote() << what << "failed with an unknown exception";
    }
}

} // namespace

void resumeLater(std::coroutine_handle<> handle, QObject* context) {
    PendingResumes& pending = pendingResumes();
    quint64 id = 0;
    {
        const std::lock_guard lock(pending.mutex);
        id = pending.next++;
        pending.entries.emplace(id, PendingResumes::Entry{handle, context->thread()});
        if (!pending.routineAdded) {
            pending.routineAdded = true;
            qAddPostRoutine(resumeAtExit);
        }
    }
    postTo(context, [id] {
        if (const std::coroutine_handle<> waiting = takeResume(id)) {
            waiting.resume();
        }
    });
}

void resumeLater(std::coroutine_handle<> handle) {
    resumeLater(handle, threadContext());
}

void startDetached(Task<> task, std::function<void(const std::exception&)> onError,
                   const char* what) {
    // The watcher runs on by itself once started; it owns the task until it has finished.
    watchDetached(std::move(task), std::move(onError), what);
}

bool AsyncMutex::LockAwaiter::await_ready() noexcept {
    if (!m_mutex->m_locked) {
        m_mutex->m_locked = true;
        return true;
    }
    return false;
}

void AsyncMutex::LockAwaiter::await_suspend(std::coroutine_handle<> handle) {
    m_mutex->m_waiters.push_back({handle, threadContext()});
}

void AsyncMutex::unlock() {
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    // Ownership passes straight to the first waiter, so nobody can overtake it.
    Waiter next = m_waiters.front();
    m_waiters.pop_front();
    resumeLater(next.handle, next.context);
}

WorkerThread::WorkerThread(const QString& name)
    : m_context(new QObject) {
    m_thread.setObjectName(name);
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

WorkerThread::~WorkerThread() {
    // Quitting from inside the queue lets the work posted before it finish first.
    postTo(m_context, [this] { m_thread.quit(); });
    m_thread.wait();
}

} // namespace lumo
