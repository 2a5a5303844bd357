#pragma once

#include "app/core/async.h"
#include "app/desktop/desktop_preferences.h"
#include "app/desktop/hotkey_payload.h"
#include "app/desktop/login_startup.h"
#include "app/desktop/note_window_layout.h"
#include "app/desktop/tray_service.h"

#include <QObject>
#include <QRect>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace lumo {

class ClipStore;
class DesktopChannel;
class WindowService;

// Owner of what the desktop does around the main window: applies the desktop preferences to the
// host's global hotkeys and hint overlay, keeps the tray icon and its menu, decides what closing
// and minimising do, shows, hides and toggles the window, turns host events into plug-in commands,
// manages the login start-up entry, pauses the shortcut hint until the next system start, switches
// the window into and out of note-window mode, and ends the program. Created once in main mode on
// the store; the main session installs its callbacks and initialises it. Emits changed() after
// every change of its state.
class DesktopController : public QObject {
    Q_OBJECT
public:
    // The plug-in registry's dispatch (plug-in id, command id); its result is not used here.
    using CommandHook = std::function<Task<bool>(QString pluginId, QString commandId)>;
    using Callback = std::function<Task<>()>;
    using AfterShowCallback = std::function<void()>;
    using ExitHandler = std::function<void(int code)>;

    static constexpr char16_t kPreferencesUnreadable[] = u"桌面设置读取失败，已使用默认值";
    static constexpr char16_t kTrayUnavailable[] =
        u"托盘创建失败，关闭按钮将正常退出，避免无法找回窗口";
    static constexpr char16_t kHotkeysUnavailable[] = u"快捷键被占用或无法注册，请到设置中更换";
    static constexpr char16_t kStartupUnreadable[] = u"无法读取开机启动状态，可在设置中重试";
    static constexpr char16_t kRollbackFailed[] = u"原快捷键恢复失败，请重新设置";
    static constexpr const auto& kStartupInfoMissing = LoginStartup::kInfoMissing;
    static constexpr const auto& kStartupNotTaken = LoginStartup::kNotTaken;

    // window and tray are owned from here on; tray may be null (no tray: set-up fails as on a
    // desktop without a notification area).
    DesktopController(ClipStore& store, DesktopChannel& channel,
                      std::unique_ptr<WindowService> window, std::unique_ptr<TrayService> tray,
                      QObject* parent = nullptr);
    ~DesktopController() override;

    // The tray menu, in its order.
    static QList<TrayMenuItem> trayMenu();

    // State.
    const DesktopPreferences& preferences() const { return m_preferences; }
    bool initialized() const { return m_initialized; }
    bool trayReady() const { return m_trayReady; }
    bool startupEnabled() const { return m_startup->enabled(); }
    bool startupRegistered() const { return m_startup->registered(); }
    bool startupBlocked() const { return m_startup->blocked(); }
    bool showOnLogin() const { return m_startup->showOnLogin(); }
    const QString& startupTarget() const { return m_startup->target(); }
    const std::optional<QString>& statusMessage() const { return m_statusMessage; }
    bool noteWindowMode() const { return m_noteWindowMode; }
    bool quickAvailable() const { return m_modules.quick; }
    bool screenshotAvailable() const { return m_modules.screenshot; }
    bool translationAvailable() const { return m_modules.translation; }
    bool notepadAvailable() const { return m_modules.notepad; }
    bool hintPausedForBoot() const { return m_hintPausedForBoot; }
    bool quitting() const { return m_quitting; }
    const std::optional<QRect>& savedBounds() const { return m_noteLayout.savedBounds(); }
    bool wasVisible() const { return m_noteLayout.wasVisible(); }

    WindowService& window() const { return *m_window; }
    DesktopChannel& channel() const { return m_channel; }

    // Hooks of the main session, installed before initialize(); each may stay empty.
    void setCommandHook(CommandHook hook) { m_commandHook = std::move(hook); }
    void setQuickBarToggler(Callback toggler) { m_quickBarToggler = std::move(toggler); }
    // Saves and closes the open note.
    void setNoteCloseCallback(Callback callback) { m_noteClose = std::move(callback); }
    const Callback& noteCloseCallback() const { return m_noteClose; }
    // Stops capture so that nothing writes to the database any more.
    void setBeforeQuitCallback(Callback callback) { m_beforeQuit = std::move(callback); }
    void setAfterShowCallback(AfterShowCallback callback) { m_afterShow = std::move(callback); }
    // How the process ends; QCoreApplication::exit by default.
    void setExitHandler(ExitHandler handler) { m_exit = std::move(handler); }

    // Reads and applies the stored preferences, sets up the tray and close handling, registers
    // the hotkeys and repairs and reads the login start-up entry. Each step runs even when an
    // earlier one failed; failures end in statusMessage, never in an exception.
    Task<> initialize();

    // Validates, registers and stores new preferences. On failure the previous hotkeys are
    // registered again and the failure is passed on.
    Task<> savePreferences(DesktopPreferences preferences);
    // Module states of the main session; re-registers the hotkeys once initialised.
    Task<> setExtensionAvailability(bool clipboard, bool notepad, bool screenshot,
                                    bool translation);

    Task<> show();
    Task<> hide();
    Task<> toggle();
    Task<> toggleQuick();
    Task<> hideNormalToTray();
    // Runs the note-close callback when one is installed.
    Task<> closeNote();

    // Ends the program: the before-quit callback, the database closed, the tray icon removed,
    // exit code 0. A second call does nothing.
    Task<> quit();

    // Handlers of the window's and the tray's notifications; they start operations and return.
    void onTrayMenuItemClick(const QString& item);
    void onWindowClose();
    void onWindowMinimize();
    void onWindowBlur();
    void onWindowActivated();

    Task<> refreshStartup();
    Task<> setStartup(bool enabled);
    Task<> setStartupMode(bool showOnLogin);

    Task<> pauseHintForBoot();
    Task<> resumeHintForBoot();
    Task<> refreshHintPauseForBoot();
    Task<> disableHint();

    Task<> openNoteWindow();
    Task<> closeNoteWindow();

Q_SIGNALS:
    void changed();

private:
    // Steps of initialize().
    Task<> loadPreferences();
    Task<> setUpTray();
    Task<> repairStartup();
    // Pauses or resumes the hint until the next system start, rolling back on failure.
    Task<> setHintPausedForBoot(bool paused);
    Task<> registerHotkeys(DesktopPreferences preferences);
    Task<> showWindow();
    Task<> hideWindow();
    Task<> restoreNoteWindow(bool showPrevious = true);
    Task<> runCommand(QString pluginId, QString commandId);

    void handleHostEvent(const QString& name, const QVariant& argument);
    void listen();
    // Runs an operation nobody waits for; its failure is logged.
    void launch(Task<> operation, const char* what);
    void setStatus(const QString& message);

    ClipStore& m_store;
    DesktopChannel& m_channel;
    std::unique_ptr<WindowService> m_window;
    std::unique_ptr<TrayService> m_tray;
    AsyncMutex m_lock;

    DesktopPreferences m_preferences;
    bool m_initializing = false;
    bool m_initialized = false;
    bool m_trayReady = false;
    LoginStartup* m_startup; // child
    std::optional<QString> m_statusMessage;
    bool m_noteWindowMode = false;
    // Opening note-window mode hides the window first (without a tray: minimises it); the
    // notifications of that hide are not the user leaving the note.
    bool m_openingNoteWindow = false;
    // The note window has had the focus since it opened. Only then is a focus loss the user
    // turning to another window: the focus loss of the hide before the switch reaches the
    // controller later, through the window system, when the note window may already show.
    bool m_noteWindowFocused = false;
    int m_noteWindowOpenings = 0;
    // A note window that loses the focus before it ever had it (the window manager still busy
    // with the minimise before the switch) asks for it back this many more times.
    int m_noteFocusRequests = 0;
    ModuleAvailability m_modules;
    bool m_hintPausedForBoot = false;
    bool m_quitting = false;
    NoteWindowLayout m_noteLayout;

    CommandHook m_commandHook;
    Callback m_quickBarToggler;
    Callback m_noteClose;
    Callback m_beforeQuit;
    AfterShowCallback m_afterShow;
    ExitHandler m_exit;
};

} // namespace lumo
