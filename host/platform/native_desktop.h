#pragma once
// The desktop facilities the host's services need from the platform, behind one small interface.
// Key codes are Windows virtual-key numbers and modifier sets the channel's bits (1 Alt, 2 Control,
// 4 Shift, 8 Windows key), whatever the platform; each implementation maps them to its own.

#include <QList>
#include <QObject>
#include <QPoint>

#include <memory>

class QWidget;

namespace lumo::platform {

class NativeDesktop : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~NativeDesktop() override = default;

    // Global hotkeys. grabHotkey fails when the key has no mapping or another program holds the
    // combination; a failed grab leaves nothing grabbed under that id.
    virtual bool grabHotkey(int id, int virtualKey, int modifiers) = 0;
    virtual void ungrabHotkey(int id) = 0;

    // Key state of the keys passed to watchKeys (virtual-key codes; 0x10-0x12 and 0x5B-0x5C count
    // either side unless a left/right code 0xA0-0xA5 is asked for). keysChanged is emitted when
    // one of them goes down or up.
    virtual void watchKeys(const QList<int>& virtualKeys) = 0;
    virtual bool isKeyDown(int virtualKey) = 0;
    // True while any watched key is down.
    virtual bool anyWatchedKeyDown() = 0;

    // Mouse button presses anywhere on the screen (buttons 1-3 and the side buttons), reported with
    // the pointer's position in logical screen coordinates. False when they cannot be watched.
    virtual bool watchButtonPresses(bool on) = 0;

    // How often the owner of the CLIPBOARD selection changed since this object was created.
    virtual qint64 clipboardRevision() = 0;

    // Gives a top-level window its own window class name (WM_CLASS on X11).
    virtual void setWindowClass(QWidget& window, const QByteArray& name) = 0;

Q_SIGNALS:
    void hotkeyPressed(int id);
    void keysChanged();
    void buttonPressed(QPoint position);
};

// The implementation of the platform Lumo was built for; the null one when the display offers
// none of the facilities.
std::unique_ptr<NativeDesktop> createNativeDesktop();
// The implementation without any facility.
std::unique_ptr<NativeDesktop> createNullDesktop();

} // namespace lumo::platform
