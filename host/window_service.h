#pragma once

namespace lumo {

class HostChannel;
class HostWindow;

// The main window on the channel: "showWindow", "hideWindow", "setCloseHandling", the window's
// events ("close", "minimize", "blur", "show"), and where things are on screen ("cursorPosition",
// "quickBounds").
class WindowService {
public:
    WindowService(HostChannel& channel, HostWindow& window);

    // A later instance asked this one to show itself: raise the window and tell the application.
    void handleShowRequest();

private:
    HostChannel& m_channel;
    HostWindow& m_window;
};

} // namespace lumo
