#include "app/desktop/desktop_controller.h"

#include "app/store/clip_store.h"
#include "channel/desktop_channel.h"

#include <QCoreApplication>

using namespace Qt::StringLiterals;

namespace lumo {

DesktopController::DesktopController(ClipStore& store, DesktopChannel& channel, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_channel(channel) {}

Task<> DesktopController::show() {
    auto guard = co_await m_lock.lock();
    auto call = m_channel.invoke(u"showWindow"_s);
    co_await call;
}

Task<> DesktopController::hide() {
    auto guard = co_await m_lock.lock();
    auto call = m_channel.invoke(u"hideWindow"_s);
    co_await call;
}

void DesktopController::setNoteWindowMode(bool on) {
    if (m_noteWindowMode != on) {
        m_noteWindowMode = on;
        Q_EMIT changed();
    }
}

void DesktopController::setNoteCloseCallback(std::function<Task<>()> callback) {
    m_noteClose = std::move(callback);
}

Task<> DesktopController::quit() {
    if (m_quitting) {
        co_return;
    }
    m_quitting = true;
    Q_EMIT changed();
    auto closing = m_store.close();
    co_await closing;
    QCoreApplication::exit(0);
}

} // namespace lumo
