#include "app/quickbar/one_shot.h"

#include <QCoroSignal>
#include <QPointer>

namespace lumo {

void OneShot::complete() {
    if (m_settled) {
        return;
    }
    m_settled = true;
    Q_EMIT settled();
}

void OneShot::fail(std::exception_ptr error) {
    if (m_settled) {
        return;
    }
    m_settled = true;
    m_error = std::move(error);
    Q_EMIT settled();
}

Task<bool> OneShot::wait(std::chrono::milliseconds timeout) {
    if (!m_settled) {
        auto waiting = qCoro(this, &OneShot::settled, timeout);
        co_await waiting;
        if (!m_settled) {
            co_return false;
        }
    }
    if (m_error) {
        std::rethrow_exception(m_error);
    }
    co_return true;
}

} // namespace lumo
