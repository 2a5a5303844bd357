#include "app/core/async.h"

#include "app/core/errors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>
#include <QThreadStorage>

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
    postTo(next.context, [handle = next.handle] { handle.resume(); });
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
