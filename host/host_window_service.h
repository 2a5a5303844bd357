#pragma once

#include <QPointF>
#include <QRect>
#include <QVariantMap>

namespace lumo {

class HostChannel;
class HostWindow;
namespace platform {
class NativeDesktop;
}

// The main window on the channel: "showWindow", "hideWindow", "setCloseHandling", the window's
// events ("close", "minimize", "blur", "show"), and where things are on screen ("cursorPosition",
// "quickBounds").
class HostWindowService {
public:
    HostWindowService(HostChannel& channel, HostWindow& window, platform::NativeDesktop& desktop);

    // A later instance asked this one to show itself: raise the window and tell the application.
    void handleShowRequest();

    // "cursorPosition" from a physical cursor position and its scale: x and y divided by it.
    static QVariantMap cursorReply(QPointF physical, qreal scale);
    // "quickBounds" from a physical work area and the main window's scale: the bottom strip of the
    // work area, at most 350 logical pixels high.
    static QVariantMap quickBoundsReply(const QRect& physicalWork, qreal scale);

private:
    HostChannel& m_channel;
    HostWindow& m_window;
};

} // namespace lumo
