// The Windows desktop: hotkeys registered on a message-only window of the host's thread, key
// state from GetAsyncKeyState (a low-level keyboard hook only tells when a watched key goes down
// or up), the outside-click watch through a low-level mouse hook, the clipboard sequence number,
// the snipping tool through the shell, the dark title bar through the window manager, and the
// cursor and work area in physical pixels with the DPI of their windows.
//
// The hooks are installed from the host's thread, so the system calls them there while its event
// loop runs; they only post work back to the loop and return at once.

#include "host/platform/desktop_rules.h"
#include "host/platform/native_desktop.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QWidget>

#include <windows.h>

#include <dwmapi.h>
#include <shellapi.h>

namespace lumo::platform {
namespace {

constexpr wchar_t kMessageClass[] = L"lumoC.DesktopMessages";
constexpr DWORD kDarkModeAttribute = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE

class Win32Desktop;
// The desktop of the process that the hook procedures report to (the latest one made).
Win32Desktop* g_desktop = nullptr;

std::optional<quint32> appsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(
            HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
            L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return quint32(value);
}

void applyTitleBarTheme(HWND window) {
    if (const auto dark = rules::darkTitleBar(appsUseLightTheme())) {
        const BOOL value = *dark ? TRUE : FALSE;
        DwmSetWindowAttribute(window, kDarkModeAttribute, &value, sizeof value);
    }
}

qreal scaleOf(HWND window) {
    const UINT dpi = window ? GetDpiForWindow(window) : 0;
    return dpi > 0 ? dpi / 96.0 : 1.0;
}

class Win32Desktop final : public NativeDesktop, public QAbstractNativeEventFilter {
public:
    Win32Desktop()
        : m_firstSequence(GetClipboardSequenceNumber()) {
        g_desktop = this;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &Win32Desktop::messageProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kMessageClass;
        RegisterClassW(&windowClass); // a second desktop in the process finds it registered
        m_messages = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     windowClass.hInstance, nullptr);
        if (m_messages) {
            SetWindowLongPtrW(m_messages, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->installNativeEventFilter(this);
        }
    }

    ~Win32Desktop() override {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            app->removeNativeEventFilter(this);
        }
        for (int id : std::as_const(m_hotkeys)) {
            UnregisterHotKey(m_messages, id);
        }
        setKeyboardHook(false);
        watchButtonPresses(false);
        watchClipboard(false);
        if (m_messages) {
            DestroyWindow(m_messages);
        }
        if (g_desktop == this) {
            g_desktop = nullptr;
        }
    }

    bool grabHotkey(int id, int virtualKey, int modifiers) override {
        ungrabHotkey(id);
        // The channel's modifier bits are the system's MOD_ALT, MOD_CONTROL, MOD_SHIFT, MOD_WIN.
        if (!m_messages || !RegisterHotKey(m_messages, id, UINT(modifiers & 0xF) | MOD_NOREPEAT,
                                           UINT(virtualKey))) {
            return false;
        }
        m_hotkeys.insert(id);
        return true;
    }

    void ungrabHotkey(int id) override {
        if (m_hotkeys.remove(id)) {
            UnregisterHotKey(m_messages, id);
        }
    }

    void watchKeys(const QList<int>& virtualKeys) override {
        m_watched = virtualKeys;
        setKeyboardHook(!m_watched.isEmpty());
    }

    KeyState keyState() override {
        QList<int> down;
        for (int key : std::as_const(m_watched)) {
            if (GetAsyncKeyState(key) & 0x8000) {
                down.append(key);
            }
        }
        return KeyState(std::move(down));
    }

    bool watchButtonPresses(bool on) override {
        if (!on) {
            if (m_mouseHook) {
                UnhookWindowsHookEx(m_mouseHook);
                m_mouseHook = nullptr;
            }
            return true;
        }
        if (!m_mouseHook) {
            m_mouseHook = SetWindowsHookExW(WH_MOUSE_LL, &Win32Desktop::mouseProc,
                                            GetModuleHandleW(nullptr), 0);
        }
        return m_mouseHook != nullptr;
    }

    // WM_CLIPBOARDUPDATE on the message window announces every new clipboard content.
    bool watchClipboard(bool on) override {
        if (on == m_clipboardListener) {
            return true;
        }
        if (on) {
            m_clipboardListener = m_messages && AddClipboardFormatListener(m_messages);
            return m_clipboardListener;
        }
        RemoveClipboardFormatListener(m_messages);
        m_clipboardListener = false;
        return true;
    }

    qint64 clipboardRevision() override {
        // The sequence number is a DWORD that wraps; the difference stays right across the wrap.
        return qint64(DWORD(GetClipboardSequenceNumber() - m_firstSequence));
    }

    void fetchClipboardText(qsizetype,
                            std::function<void(std::optional<QByteArray>)> done) override {
        // The toolkit reads CF_UNICODETEXT itself.
        done(std::nullopt);
    }

    // Window classes are fixed when a window is created; the windows that need one of their own
    // (the hint card) register it themselves.
    void setWindowClass(QWidget&, const QByteArray&) override {}

    std::optional<bool> launchSystemCapture() override {
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, L"open", L"ms-screenclip:", nullptr, nullptr, SW_SHOWNORMAL));
        return result > 32;
    }

    void followSystemTheme(QWidget& window) override {
        const auto handle = reinterpret_cast<HWND>(window.winId());
        m_themed.insert(handle);
        applyTitleBarTheme(handle);
    }

    bool readsPhysicalMetrics() const override { return true; }

    std::optional<CursorReading> cursor(QWidget& mainWindow) override {
        POINT point{};
        if (!GetCursorPos(&point)) {
            return std::nullopt;
        }
        HWND under = WindowFromPoint(point);
        const qreal scale = scaleOf(under ? under : reinterpret_cast<HWND>(mainWindow.winId()));
        return CursorReading{QPointF(point.x, point.y), scale};
    }

    std::optional<WorkAreaReading> workArea(QWidget& mainWindow) override {
        const auto window = reinterpret_cast<HWND>(mainWindow.winId());
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) {
            return std::nullopt;
        }
        const RECT& work = info.rcWork;
        return WorkAreaReading{
            QRect(work.left, work.top, work.right - work.left, work.bottom - work.top),
            scaleOf(window)};
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "windows_generic_MSG") {
            return false;
        }
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED && m_themed.contains(msg->hwnd)) {
            applyTitleBarTheme(msg->hwnd);
        }
        return false;
    }

private:
    void setKeyboardHook(bool on) {
        if (on && !m_keyboardHook) {
            m_keyboardHook = SetWindowsHookExW(WH_KEYBOARD_LL, &Win32Desktop::keyboardProc,
                                               GetModuleHandleW(nullptr), 0);
        } else if (!on && m_keyboardHook) {
            UnhookWindowsHookEx(m_keyboardHook);
            m_keyboardHook = nullptr;
        }
    }

    static LRESULT CALLBACK messageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* desktop = reinterpret_cast<Win32Desktop*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_HOTKEY && desktop && desktop->m_hotkeys.contains(int(wParam))) {
            Q_EMIT desktop->hotkeyPressed(int(wParam));
            return 0;
        }
        if (message == WM_CLIPBOARDUPDATE && desktop) {
            Q_EMIT desktop->clipboardChanged();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // The key state is read when the loop runs the queued call: inside the hook the system has
    // not yet recorded the new state.
    static LRESULT CALLBACK keyboardProc(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HC_ACTION && g_desktop) {
            const auto* event = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
            if (rules::keyEventConcerns(int(event->vkCode), g_desktop->m_watched)) {
                QMetaObject::invokeMethod(
                    g_desktop, [] { Q_EMIT g_desktop->keysChanged(); }, Qt::QueuedConnection);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static LRESULT CALLBACK mouseProc(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HC_ACTION && g_desktop &&
            (wParam == WM_LBUTTONDOWN || wParam == WM_RBUTTONDOWN || wParam == WM_MBUTTONDOWN ||
             wParam == WM_XBUTTONDOWN)) {
            const auto* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
            const QPoint physical(event->pt.x, event->pt.y);
            QMetaObject::invokeMethod(
                g_desktop,
                [physical] {
                    if (g_desktop) {
                        Q_EMIT g_desktop->buttonPressed(
                            rules::logicalFromPhysical(physical, screenLayouts()));
                    }
                },
                Qt::QueuedConnection);
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static QList<rules::ScreenLayout> screenLayouts() {
        QList<rules::ScreenLayout> layouts;
        for (const QScreen* screen : QGuiApplication::screens()) {
            layouts.append({screen->geometry(), screen->devicePixelRatio()});
        }
        return layouts;
    }

    DWORD m_firstSequence;
    HWND m_messages = nullptr;
    bool m_clipboardListener = false;
    HHOOK m_keyboardHook = nullptr;
    HHOOK m_mouseHook = nullptr;
    QSet<int> m_hotkeys;
    QList<int> m_watched;
    QSet<HWND> m_themed;
};

} // namespace

std::unique_ptr<NativeDesktop> createNativeDesktop() {
    return std::make_unique<Win32Desktop>();
}

} // namespace lumo::platform
