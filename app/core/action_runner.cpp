#include "app/core/action_runner.h"

#include "app/core/errors.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>

namespace lumo {

ActionRunner::ActionRunner(QObject* screen, QString fallback, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_fallback(std::move(fallback)) {}

ActionRunner::ActionRunner(QObject* screen, QString fallback, Describe describe, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
    , m_fallback(std::move(fallback))
    , m_describe(std::move(describe)) {}

ActionRunner::~ActionRunner() {
    if (m_busy) {
        QCoreApplication::instance()->removeEventFilter(this);
    }
}

bool ActionRunner::run(std::function<Task<>()> action) {
    if (m_busy) {
        return false;
    }
    auto running = runAndWait(std::move(action));
    // runAndWait never throws; dropping the task lets it run on by itself.
    return true;
}

Task<bool> ActionRunner::runAndWait(std::function<Task<>()> action) {
    if (m_busy) {
        co_return false;
    }
    QPointer<ActionRunner> self = this;
    setBusy(true);
    bool ok = true;
    QString message;
    try {
        auto task = action();
        co_await task;
    } catch (const std::exception& error) {
        ok = false;
        message = self ? messageFor(error) : QString();
        if (!dynamic_cast<const FormatError*>(&error)) {
            qWarning().noquote() << "action failed:" << describeError(error);
        }
    } catch (...) {
        ok = false;
        message = self ? m_fallback : QString();
        qWarning() << "action failed with an unknown exception";
    }
    if (!self) {
        co_return ok;
    }
    setBusy(false);
    if (!ok) {
        Q_EMIT failed(message);
    }
    Q_EMIT finished(ok);
    co_return ok;
}

QString ActionRunner::messageFor(const std::exception& error) const {
    if (m_describe) {
        return m_describe(error);
    }
    if (const auto* format = dynamic_cast<const FormatError*>(&error)) {
        return format->message();
    }
    return m_fallback;
}

void ActionRunner::setBusy(bool busy) {
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    // Input is eaten on its way to the screen: an application-wide filter sees every event first.
    if (busy) {
        QCoreApplication::instance()->installEventFilter(this);
    } else {
        QCoreApplication::instance()->removeEventFilter(this);
    }
    Q_EMIT busyChanged(busy);
}

bool ActionRunner::belongsToScreen(QObject* object) const {
    for (QObject* o = object; o; o = o->parent()) {
        if (o == m_screen) {
            return true;
        }
    }
    return false;
}

bool ActionRunner::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::Drop:
        return m_screen && belongsToScreen(watched);
    default:
        return false;
    }
}

} // namespace lumo
