#pragma once
// The desktop facilities the host's services need from the platform, behind one small interface.
// Key codes are Windows virtual-key numbers and modifier sets the channel's bits (1 Alt, 2 Control,
// 4 Shift, 8 Windows key), whatever the platform; each implementation maps them to its own.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace lumo::platform {

// The state of the watched keys at one moment (NativeDesktop::keyState); a key that is not
// watched reads as up.
class KeyState {
public:
    KeyState() = default;
    // down: the watched virtual-key codes that are down.
    explicit KeyState(QList<int> down)
        : m_down(std::move(down)) {}

    bool isDown(int virtualKey) const { return m_down.contains(virtualKey); }
    // True while any watched key is down.
    bool anyWatchedDown() const { return !m_down.isEmpty(); }

private:
    QList<int> m_down;
};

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
    // one of them goes down or up; keyState reads all of them at once.
    virtual void watchKeys(const QList<int>& virtualKeys) = 0;
    virtual KeyState keyState() = 0;

    // Mouse button presses anywhere on the screen (buttons 1-3 and the side buttons), reported with
    // the pointer's position in logical screen coordinates. False when they cannot be watched.
    virtual bool watchButtonPresses(bool on) = 0;

    // How often the owner of the CLIPBOARD selection changed since this object was created.
    virtual qint64 clipboardRevision() = 0;
    // Announcements of clipboard changes: with on, clipboardChanged is emitted whenever the
    // clipboard gets new content, until watchClipboard(false) or clipboardWatchLost. False when
    // the platform cannot announce them.
    virtual bool watchClipboard(bool on) = 0;
    // Fetches the CLIPBOARD selection's text from its owner as UTF-8 bytes, exactly as sent,
    // without blocking. done is called once, now or later: with the bytes, or with nothing when
    // there is no owner, it offers no UTF-8 text or stops answering, more than maxBytes arrive,
    // another fetch is running, or the platform has no such way.
    virtual void fetchClipboardText(qsizetype maxBytes,
                                    std::function<void(std::optional<QByteArray>)> done) = 0;

    // Gives a top-level window its own window class name (WM_CLASS on X11).
    virtual void setWindowClass(QWidget& window, const QByteArray& name) = 0;

    // The system's own screenshot tool: true once it was started, false when it would not start,
    // nothing when the platform has none (Lumo then captures the screen itself).
    virtual std::optional<bool> launchSystemCapture() { return std::nullopt; }

    // Lets the window's title bar follow the system's light or dark theme, now and whenever the
    // theme changes. A platform that draws title bars itself does nothing.
    virtual void followSystemTheme(QWidget& window) { Q_UNUSED(window); }

    // Pointer and screen readings in the platform's physical pixels, for platforms whose toolkit
    // coordinates are not the physical ones divided by one scale. Nothing means: ask the toolkit.
    struct CursorReading {
        QPointF physical; // the cursor's screen position
        qreal scale = 1;  // DPI of the window under the cursor (else of the main window) / 96
    };
    struct WorkAreaReading {
        QRect physical;  // work area of the monitor nearest the main window
        qreal scale = 1; // DPI of the main window / 96
    };
    virtual bool readsPhysicalMetrics() const { return false; }
    // The reading, or nothing when the cursor position cannot be read.
    virtual std::optional<CursorReading> cursor(QWidget& mainWindow) {
        Q_UNUSED(mainWindow);
        return std::nullopt;
    }
    virtual std::optional<WorkAreaReading> workArea(QWidget& mainWindow) {
        Q_UNUSED(mainWindow);
        return std::nullopt;
    }

Q_SIGNALS:
    void hotkeyPressed(int id);
    void keysChanged();
    void buttonPressed(QPoint position);
    void clipboardChanged();
    // The announcements stopped for good (the display connection failed).
    void clipboardWatchLost();
};

// The implementation of the platform Lumo was built for; the null one when the display offers
// none of the facilities.
std::unique_ptr<NativeDesktop> createNativeDesktop();
// The implementation without any facility.
std::unique_ptr<NativeDesktop> createNullDesktop();

} // namespace lumo::platform
