#include "app/desktop/ui/widget_window_service.h"

#include "app/theme/ui/window_placement.h"

#include <QCloseEvent>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QWindow>

#include <chrono>
#include <utility>

namespace lumo {
namespace {

constexpr std::chrono::milliseconds kMinimizeWait{400};

} // namespace

WidgetWindowService::WidgetWindowService(QWidget* window, QObject* parent)
    : WindowService(parent)
    , m_window(window) {
    m_window->installEventFilter(this);
    // The focus as the window system reports it. The widget's own activation is not used: hiding
    // a window clears the application's active widget window while the window system may keep the
    // focus on it (no focus-out comes), and showing it again then never makes the widget active,
    // so neither the new focus nor its later loss would be reported.
    m_active = isActive();
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &WidgetWindowService::focusWindowChanged);
}

WidgetWindowService::~WidgetWindowService() {
    if (m_window) {
        m_window->removeEventFilter(this);
    }
}

Task<> WidgetWindowService::ready() {
    // A widget can be configured and shown as soon as it exists.
    co_return;
}

Task<> WidgetWindowService::nextFrame() {
    using namespace std::chrono_literals;
    // A minimise is carried out by the window manager a moment later. Restoring the window before
    // that does nothing (it is still mapped), and the window manager's minimise then hides the
    // window that was just shown: wait until the window system has taken the window away, or
    // for a while when nothing does (no window manager).
    QPointer<QWidget> window = m_window;
    constexpr auto kStep = 10ms;
    for (auto waited = 0ms; waited < kMinimizeWait && window && window->isMinimized() &&
                            window->windowHandle() && window->windowHandle()->isExposed();
         waited += kStep) {
        auto step = QCoro::sleepFor(kStep);
        co_await step;
    }
    // Pending layout and paint events run before the window is changed further.
    auto turn = QCoro::sleepFor(0ms);
    co_await turn;
}

bool WidgetWindowService::isVisible() const {
    return m_window && m_window->isVisible();
}

bool WidgetWindowService::isMinimized() const {
    return m_window && m_window->isMinimized();
}

bool WidgetWindowService::isActive() const {
    const QWindow* native = m_window ? m_window->windowHandle() : nullptr;
    return native && native->isActive();
}

void WidgetWindowService::focusWindowChanged() {
    const bool active = isActive();
    if (active == m_active) {
        return;
    }
    m_active = active;
    if (active) {
        Q_EMIT activated();
    } else if (m_window && m_window->isVisible()) {
        // A window that is being hidden loses the focus too; that is not the user turning away.
        Q_EMIT blurred();
    }
}

QRect WidgetWindowService::bounds() const {
    if (!m_window) {
        return {};
    }
    return m_pendingBounds.value_or(m_window->geometry());
}

void WidgetWindowService::setBounds(const QRect& bounds) {
    if (!m_window) {
        return;
    }
    // Moving or resizing a minimised window restores it (Qt's X11 backend maps it again): a window
    // that stays minimised takes these bounds when it is restored. (The note window's size and
    // place are set just before it is shown, so they need not wait.)
    if (m_window->isMinimized()) {
        m_pendingBounds = bounds;
    } else {
        m_pendingBounds.reset();
        placeWindow(m_window, bounds);
    }
}

void WidgetWindowService::setTitle(const QString& title) {
    if (m_window) {
        m_window->setWindowTitle(title);
    }
}

void WidgetWindowService::setMinimumSize(const QSize& size) {
    if (m_window) {
        setWindowMinimumSize(m_window, size);
    }
}

void WidgetWindowService::setSize(const QSize& size) {
    if (m_window) {
        m_pendingBounds.reset();
        resizeWindow(m_window, size);
    }
}

void WidgetWindowService::center() {
    if (!m_window) {
        return;
    }
    m_pendingBounds.reset();
    centreWindow(m_window, m_window->size());
}

void WidgetWindowService::setAlwaysOnTop(bool on) {
    if (!m_window || m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) {
        return;
    }
    Qt::WindowFlags flags = m_window->windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    QWindow* native = m_window->windowHandle();
    if (!native) {
        m_window->setWindowFlags(flags);
        return;
    }
    // Changed on the native window in place. QWidget::setWindowFlags would hide the window and
    // map it again: the window manager then answers a minimise or restore still on its way to it
    // after the new mapping (the note window came up and was minimised at once) and does not give
    // the new mapping the focus.
    native->setFlags(flags);
    m_window->overrideWindowFlags(flags);
}

void WidgetWindowService::setPreventClose(bool on) {
    m_preventClose = on;
}

void WidgetWindowService::minimize() {
    if (m_window) {
        m_window->showMinimized();
    }
}

void WidgetWindowService::showInactive() {
    if (!m_window) {
        return;
    }
    const bool before = m_window->testAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    m_window->show();
    m_window->setAttribute(Qt::WA_ShowWithoutActivating, before);
}

void WidgetWindowService::activate() {
    if (m_window && m_window->isVisible()) {
        m_window->raise();
        m_window->activateWindow();
    }
}

bool WidgetWindowService::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Close:
        Q_EMIT closeRequested();
        if (m_preventClose) {
            event->ignore();
            return true;
        }
        break;
    case QEvent::WindowStateChange: {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (!m_window->isMinimized() && m_pendingBounds) {
            placeWindow(m_window, *std::exchange(m_pendingBounds, std::nullopt));
        }
        if (m_window->isMinimized() && !(change->oldState() & Qt::WindowMinimized)) {
            Q_EMIT minimized();
        }
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace lumo
