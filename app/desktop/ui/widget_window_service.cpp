#include "app/desktop/ui/widget_window_service.h"

#include <QCloseEvent>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>

namespace lumo {

WidgetWindowService::WidgetWindowService(QWidget* window, QObject* parent)
    : WindowService(parent)
    , m_window(window) {
    m_window->installEventFilter(this);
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
    // Pending layout and paint events run before the window is changed further.
    using namespace std::chrono_literals;
    auto turn = QCoro::sleepFor(0ms);
    co_await turn;
}

bool WidgetWindowService::isVisible() const {
    return m_window && m_window->isVisible();
}

bool WidgetWindowService::isMinimized() const {
    return m_window && m_window->isMinimized();
}

QRect WidgetWindowService::bounds() const {
    return m_window ? m_window->geometry() : QRect();
}

void WidgetWindowService::setBounds(const QRect& bounds) {
    if (m_window) {
        m_window->setGeometry(bounds);
    }
}

void WidgetWindowService::setTitle(const QString& title) {
    if (m_window) {
        m_window->setWindowTitle(title);
    }
}

void WidgetWindowService::setMinimumSize(const QSize& size) {
    if (m_window) {
        m_window->setMinimumSize(size);
    }
}

void WidgetWindowService::setSize(const QSize& size) {
    if (m_window) {
        m_window->resize(size);
    }
}

void WidgetWindowService::center() {
    if (!m_window) {
        return;
    }
    QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    QRect frame = m_window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    m_window->move(frame.topLeft());
}

void WidgetWindowService::setAlwaysOnTop(bool on) {
    if (!m_window || m_window->testAttribute(Qt::WA_WState_Created) == false) {
        if (m_window) {
            m_window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
        }
        return;
    }
    if (m_window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on) {
        return;
    }
    // Changing a window flag re-creates the native window, which hides it.
    const bool visible = m_window->isVisible();
    m_window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) {
        m_window->show();
    }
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
        if (m_window->isMinimized() && !(change->oldState() & Qt::WindowMinimized)) {
            Q_EMIT minimized();
        }
        break;
    }
    case QEvent::ActivationChange:
        // A window that is being hidden loses the focus too; that is not the user turning away.
        if (!m_window->isActiveWindow() && m_window->isVisible()) {
            Q_EMIT blurred();
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace lumo
