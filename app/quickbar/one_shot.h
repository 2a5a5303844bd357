#pragma once

#include "app/core/async.h"

#include <QObject>

#include <chrono>
#include <exception>

namespace lumo {

// A completion signal that settles once, by complete() or fail(); later calls change nothing.
// Keep it in a shared_ptr while awaiting it, so that it outlives every waiter.
class OneShot : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void complete();
    void fail(std::exception_ptr error);
    bool isSettled() const { return m_settled; }
    bool isCompleted() const { return m_settled && !m_error; }

    // True once completed, false when the time runs out first; rethrows the failure. A negative
    // time-out waits without bound.
    Task<bool> wait(std::chrono::milliseconds timeout);

Q_SIGNALS:
    void settled();

private:
    bool m_settled = false;
    std::exception_ptr m_error;
};

} // namespace lumo
