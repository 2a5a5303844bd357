#include "app/theme/ui/window_placement.h"

#include "app/core/window_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace lumo {
namespace {

// A window manager's decorations are known only once the window is mapped: until then this much
// is kept free (a title bar of about 30 logical pixels and thin borders).
constexpr QMargins kUnknownFrame(4, 32, 4, 4);

// Gives window the fitted client rectangle. A window that has never been framed is placed by its
// frame's corner (move): the window manager puts the new frame where the position was asked, so a
// client position would put it one title bar lower than fitted. Once Qt knows the frame, the
// client rectangle is asked for as it is.
void apply(QWidget* window, const QRect& client, const QMargins& frame) {
    // Qt would grow the window back to a minimum size that does not fit.
    window->setMinimumSize(window->minimumSize().boundedTo(client.size()));
    const QWindow* native = window->windowHandle();
    if (native && !native->frameMargins().isNull()) {
        window->setGeometry(client);
        return;
    }
    window->resize(client.size());
    window->move(client.topLeft() - QPoint(frame.left(), frame.top()));
}

} // namespace

QMargins windowFrame(const QWidget* window) {
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint) ||
        window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip) {
        return {};
    }
    const QWindow* native = window->windowHandle();
    if (!native) {
        return kUnknownFrame;
    }
    const QMargins known = native->frameMargins();
    if (window->isVisible() && !window->isMinimized()) {
        return known;
    }
    if (known.isNull()) {
        // Shown before without a frame (no window manager) or never shown yet.
        return window->testAttribute(Qt::WA_WState_ExplicitShowHide) ? known : kUnknownFrame;
    }
    // Hidden or minimised after it was framed: a window manager may read the position asked for
    // as its frame's once it maps the window again, which puts the window one title bar lower.
    // Room for that title bar is kept below, so that it fits on either reading.
    return known + QMargins(0, 0, 0, known.top());
}

QRect availableArea(const QWidget* window, const QRect& rect) {
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen) {
        screen = window->screen();
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : rect;
}

void placeWindow(QWidget* window, const QRect& wanted) {
    const QMargins frame = windowFrame(window);
    apply(window, window_fit::fitRect(wanted, frame, availableArea(window, wanted)), frame);
}

void resizeWindow(QWidget* window, const QSize& size) {
    placeWindow(window, QRect(window->geometry().topLeft(), size));
}

void centreWindow(QWidget* window, const QSize& size) {
    const QMargins frame = windowFrame(window);
    apply(window, window_fit::centredRect(size, frame, availableArea(window, window->geometry())),
          frame);
}

void setWindowMinimumSize(QWidget* window, const QSize& size) {
    const QMargins frame = windowFrame(window);
    const QRect area = availableArea(window, window->geometry());
    window->setMinimumSize(window_fit::fitSize(size, frame, area));
}

} // namespace lumo
