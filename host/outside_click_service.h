#pragma once

#include <QObject>

class QWidget;

namespace lumo {

class HostChannel;
namespace platform {
class NativeDesktop;
}

// "setQuickOutsideClick": while armed, the first mouse button press outside the main window's
// client area is reported once as "quickOutsideClick". Presses inside do not use up the arming.
class OutsideClickService : public QObject {
public:
    OutsideClickService(HostChannel& channel, platform::NativeDesktop& desktop, QWidget& window);
    ~OutsideClickService() override;

private:
    void pressed(QPoint position);
    void remove();

    HostChannel& m_channel;
    platform::NativeDesktop& m_desktop;
    QWidget& m_window;
    bool m_armed = false; // the button watch is on
    bool m_reported = false;
};

} // namespace lumo
