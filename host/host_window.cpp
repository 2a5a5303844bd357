#include "host/host_window.h"

#include "host/host_channel.h"

#include <QCloseEvent>

using namespace Qt::StringLiterals;

namespace lumo {

HostWindow::HostWindow()
    : m_channel(new HostChannel(*this, this)) {
    setWindowTitle(u"Lumo"_s);
    setGeometry(kX, kY, kWidth, kHeight);
}

HostWindow::~HostWindow() = default;

void HostWindow::showAndRaise() {
    if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void HostWindow::handleShowRequest() {
    showAndRaise();
    m_channel->sendEvent(u"show"_s);
}

void HostWindow::closeEvent(QCloseEvent* event) {
    if (m_closeHandling) {
        event->ignore();
        m_channel->sendEvent(u"close"_s);
        return;
    }
    QWidget::closeEvent(event);
}

void HostWindow::changeEvent(QEvent* event) {
    if (m_closeHandling) {
        if (event->type() == QEvent::WindowStateChange && isMinimized()) {
            m_channel->sendEvent(u"minimize"_s);
        } else if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
            m_channel->sendEvent(u"blur"_s);
        }
    }
    QWidget::changeEvent(event);
}

} // namespace lumo
