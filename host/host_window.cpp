#include "host/host_window.h"

#include <QCloseEvent>

using namespace Qt::StringLiterals;

namespace lumo {

HostWindow::HostWindow() {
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

void HostWindow::closeEvent(QCloseEvent* event) {
    if (m_closeHandling) {
        event->ignore();
        Q_EMIT closeRequested();
        return;
    }
    QWidget::closeEvent(event);
}

void HostWindow::changeEvent(QEvent* event) {
    if (m_closeHandling) {
        if (event->type() == QEvent::WindowStateChange && isMinimized()) {
            Q_EMIT minimized();
        } else if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
            Q_EMIT deactivated();
        }
    }
    QWidget::changeEvent(event);
}

} // namespace lumo
