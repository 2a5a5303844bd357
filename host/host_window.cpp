#include "host/host_window.h"

#include <QApplication>
#include <QCloseEvent>

using namespace Qt::StringLiterals;

namespace lumo {

HostWindow::HostWindow() {
    setWindowTitle(u"Lumo"_s);
    setGeometry(kX, kY, kWidth, kHeight);
}

HostWindow::~HostWindow() = default;

bool HostWindow::ownsActiveWindow() const {
    // The focus went to a dialog of this window: the user did not turn away from it.
    for (const QWidget* w = QApplication::activeWindow(); w; w = w->parentWidget()) {
        if (w == this) {
            return true;
        }
    }
    return false;
}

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
        } else if (event->type() == QEvent::ActivationChange && !isActiveWindow() &&
                   !ownsActiveWindow()) {
            Q_EMIT deactivated();
        }
    }
    QWidget::changeEvent(event);
}

} // namespace lumo
