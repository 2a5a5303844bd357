#pragma once

#include "app/core/async.h"

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

namespace lumo {

// The process's own top-level window as the desktop controller drives it: title, sizes, position,
// visibility, always-on-top, prevent-close, and the window's close, minimise, focus and focus-loss
// notifications. The screens side implements it on the host window.
class WindowService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Completes once the window is set up and may be shown.
    virtual Task<> ready() = 0;
    // Completes after the window has produced its next frame (and a minimise asked for has been
    // carried out by the window system).
    virtual Task<> nextFrame() = 0;

    virtual bool isVisible() const = 0;
    virtual bool isMinimized() const = 0;
    // The window has the keyboard focus.
    virtual bool isActive() const = 0;
    virtual QRect bounds() const = 0;
    virtual void setBounds(const QRect& bounds) = 0;

    virtual void setTitle(const QString& title) = 0;
    virtual void setMinimumSize(const QSize& size) = 0;
    virtual void setSize(const QSize& size) = 0;
    // Centres the window on the screen it is on.
    virtual void center() = 0;
    virtual void setAlwaysOnTop(bool on) = 0;
    // While set, a close request only produces closeRequested; the window stays.
    virtual void setPreventClose(bool on) = 0;

    virtual void minimize() = 0;
    // Shows the window without taking the focus from the active one.
    virtual void showInactive() = 0;
    // Raises the shown window and asks the window system for the keyboard focus.
    virtual void activate() = 0;

Q_SIGNALS:
    void closeRequested();
    void minimized();
    void activated();
    void blurred();
};

} // namespace lumo
