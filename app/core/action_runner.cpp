#include "app/core/action_runner.h"

#include "app/core/errors.h"

#include <QPointer>

namespace lumo {

ActionRunner::ActionRunner(QString fallback, QObject* parent)
    : QObject(parent)
    , m_fallback(std::move(fallback)) {}

bool ActionRunner::run(std::function<Task<>()> action) {
    if (m_busy) {
        return false;
    }
    setBusy(true);
    execute(std::move(action));
    return true;
}

Task<> ActionRunner::execute(std::function<Task<>()> action) {
    QPointer<ActionRunner> self(this);
    QString failure;
    bool failedWithMessage = false;
    try {
        auto running = action();
        co_await running;
    } catch (const FormatError& error) {
        failure = error.message();
        failedWithMessage = true;
    } catch (...) {
        failedWithMessage = true;
    }
    if (!self) {
        co_return;
    }
    setBusy(false);
    if (failedWithMessage) {
        Q_EMIT failed(failure.isEmpty() ? m_fallback : failure);
    }
}

void ActionRunner::setBusy(bool busy) {
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT busyChanged(busy);
    }
}

} // namespace lumo
