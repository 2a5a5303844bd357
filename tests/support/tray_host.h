#pragma once
// A system tray host (trayer) on the test display, for tests of programs that behave differently
// with a tray. The tray goes away with the object.

#include <QProcess>

namespace lumo::test {

class TrayHost {
public:
    TrayHost();
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    // True once the tray's window is on the display.
    bool ready() const { return m_ready; }

private:
    QProcess m_trayer;
    bool m_ready = false;
};

} // namespace lumo::test
