#include "app/desktop/desktop_controller.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/desktop/hint_boot_pause.h"
#include "app/desktop/host_event_route.h"
#include "app/desktop/hotkey_payload.h"
#include "app/desktop/window_service.h"
#include "app/store/clip_store.h"
#include "channel/channel_names.h"
#include "channel/desktop_channel.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <exception>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// Debug lines (QT_LOGGING_RULES="lumo.desktop.debug=true") tell which hotkeys are in effect.
Q_LOGGING_CATEGORY(lcDesktop, "lumo.desktop", QtInfoMsg)

// Longer than the window system's own delay before it reports a focus loss.
constexpr std::chrono::milliseconds kNoteFocusSettle{500};
constexpr int kNoteFocusRequests = 2;

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describeError(e);
    } catch (...) {
        return u"unknown failure"_s;
    }
}

// Runs one step of the start-up; a failure is logged and reported as false.
Task<bool> attempt(Task<> step, const char* what) {
    try {
        co_await step;
    } catch (const std::exception& error) {
        qCWarning(lcDesktop).noquote().nospace() << what << ": " << describeError(error);
        co_return false;
    }
    co_return true;
}

} // namespace

DesktopController::DesktopController(ClipStore& store, DesktopChannel& channel,
                                     std::unique_ptr<WindowService> window,
                                     std::unique_ptr<TrayService> tray, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_channel(channel)
    , m_window(std::move(window))
    , m_tray(std::move(tray))
    , m_startup(new LoginStartup(channel, this))
    , m_exit([](int code) { QCoreApplication::exit(code); }) {
    connect(m_startup, &LoginStartup::changed, this, &DesktopController::changed);
}

DesktopController::~DesktopController() = default;

QList<TrayMenuItem> DesktopController::trayMenu() {
    return {
        {u"show"_s, u"显示 Lumo"_s}, {u"quick"_s, u"底部快捷栏"_s},
        {u"hide"_s, u"隐藏窗口"_s},  {{}, {}, true},
        {u"exit"_s, u"退出 Lumo"_s},
    };
}

void DesktopController::setStatus(const QString& message) {
    m_statusMessage = message;
}

void DesktopController::launch(Task<> operation, const char* what) {
    startDetached(std::move(operation), {}, what);
}

void DesktopController::listen() {
    // Queued: the window and the tray report from inside their own event handling, and the
    // operations started here change the window.
    connect(m_window.get(), &WindowService::closeRequested, this, &DesktopController::onWindowClose,
            Qt::QueuedConnection);
    connect(m_window.get(), &WindowService::minimized, this, &DesktopController::onWindowMinimize,
            Qt::QueuedConnection);
    connect(m_window.get(), &WindowService::blurred, this, &DesktopController::onWindowBlur,
            Qt::QueuedConnection);
    connect(m_window.get(), &WindowService::activated, this, &DesktopController::onWindowActivated,
            Qt::QueuedConnection);
    if (m_tray) {
        connect(
            m_tray.get(), &TrayService::pressed, this, [this] { launch(toggle(), "toggle"); },
            Qt::QueuedConnection);
        connect(m_tray.get(), &TrayService::menuItemClicked, this,
                &DesktopController::onTrayMenuItemClick, Qt::QueuedConnection);
    }
    connect(&m_channel, &DesktopChannel::eventReceived, this, &DesktopController::handleHostEvent);
}

// ---- start-up ------------------------------------------------------------------------------

Task<> DesktopController::initialize() {
    if (m_initializing || m_initialized) {
        co_return;
    }
    m_initializing = true;
    QPointer<DesktopController> self = this;

    auto ready = m_window->ready();
    co_await ready;
    if (!self) {
        co_return;
    }
    listen();

    auto loading = attempt(loadPreferences(), "desktop preferences");
    const bool loaded = co_await loading;
    if (!self) {
        co_return;
    }
    if (!loaded) {
        setStatus(QString::fromUtf16(kPreferencesUnreadable));
    }

    auto settingUp = attempt(setUpTray(), "tray");
    const bool trayUp = co_await settingUp;
    if (!self) {
        co_return;
    }
    if (!trayUp) {
        setStatus(QString::fromUtf16(kTrayUnavailable));
    }

    auto registering = attempt(registerHotkeys(m_preferences), "hotkeys");
    const bool registered = co_await registering;
    if (!self) {
        co_return;
    }
    if (!registered) {
        setStatus(QString::fromUtf16(kHotkeysUnavailable));
    }

    // The repair's answer does not matter; the state is read afresh afterwards.
    auto repairing = attempt(repairStartup(), "startup repair");
    const bool repaired = co_await repairing;
    if (!self) {
        co_return;
    }
    auto refreshing = attempt(refreshStartup(), "startup state");
    const bool refreshed = co_await refreshing;
    if (!self) {
        co_return;
    }
    if (!repaired || !refreshed) {
        setStatus(QString::fromUtf16(kStartupUnreadable));
    }

    m_initializing = false;
    m_initialized = true;
    Q_EMIT changed();
}

Task<> DesktopController::loadPreferences() {
    // A value that does not decode leaves the defaults and is not overwritten.
    QPointer<DesktopController> self = this;
    auto reading = m_store.setting(QString::fromUtf16(DesktopPreferences::kSettingKey));
    const auto text = co_await reading;
    if (!self) {
        co_return;
    }
    if (text) {
        m_preferences = DesktopPreferences::decode(*text);
    }
    auto refreshing = refreshHintPauseForBoot();
    co_await refreshing;
}

Task<> DesktopController::setUpTray() {
    // Without a tray the close button keeps quitting, so the window can always be found again.
    if (!m_tray) {
        throw StateError(u"no tray"_s);
    }
    m_tray->setUp(u"Lumo"_s, trayMenu());
    m_trayReady = true;
    m_window->setPreventClose(true);
    auto closeHandling = m_channel.invoke(channel::method::kSetCloseHandling);
    co_await closeHandling;
}

Task<> DesktopController::repairStartup() {
    auto repairing = m_channel.invoke(channel::method::kStartupRepair);
    co_await repairing;
}

// ---- hotkeys and hint ----------------------------------------------------------------------

Task<> DesktopController::registerHotkeys(DesktopPreferences preferences) {
    const HotkeyPayload payload =
        HotkeyPayload::build(std::move(preferences), m_modules, m_hintPausedForBoot);

    // The channel outlives the controller, which may be gone once the first call returns.
    DesktopChannel& host = m_channel;
    auto settingHotkeys = host.invoke(channel::method::kSetHotkeys, payload.hotkeys);
    co_await settingHotkeys;
    auto settingHint = host.invoke(channel::method::kSetHint, payload.hint);
    co_await settingHint;
    if (lcDesktop().isDebugEnabled()) {
        QStringList inEffect;
        for (auto it = payload.hotkeys.cbegin(); it != payload.hotkeys.cend(); ++it) {
            if (it.key().endsWith(u"Key"_s) && it.value().toInt() != 0) {
                inEffect << it.key().chopped(3);
            }
        }
        qCDebug(lcDesktop).noquote() << "hotkeys registered:" << inEffect.join(u' ');
    }
}

Task<> DesktopController::savePreferences(DesktopPreferences preferences) {
    preferences.validate();
    QPointer<DesktopController> self = this;
    const DesktopPreferences previous = m_preferences;

    std::exception_ptr failure;
    try {
        auto registering = registerHotkeys(preferences);
        co_await registering;
        auto storing = m_store.setSetting(QString::fromUtf16(DesktopPreferences::kSettingKey),
                                          preferences.encode());
        co_await storing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        std::exception_ptr rollbackFailure;
        try {
            auto restoring = registerHotkeys(previous);
            co_await restoring;
        } catch (...) {
            rollbackFailure = std::current_exception();
        }
        if (self && rollbackFailure) {
            qCWarning(lcDesktop).noquote() << "restoring hotkeys:" << describe(rollbackFailure);
            setStatus(QString::fromUtf16(kRollbackFailed));
            Q_EMIT changed();
        }
        std::rethrow_exception(failure);
    }
    m_preferences = std::move(preferences);
    m_statusMessage.reset();
    Q_EMIT changed();
}

Task<> DesktopController::setExtensionAvailability(bool clipboard, bool notepad, bool screenshot,
                                                   bool translation) {
    const ModuleAvailability wanted{clipboard, screenshot, translation, notepad};
    if (wanted == m_modules) {
        co_return;
    }
    const ModuleAvailability old = m_modules;
    m_modules = wanted;
    if (!m_initialized) {
        co_return;
    }
    QPointer<DesktopController> self = this;
    std::exception_ptr failure;
    try {
        auto registering = registerHotkeys(m_preferences);
        co_await registering;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_modules = old;
        try {
            auto restoring = registerHotkeys(m_preferences);
            co_await restoring;
        } catch (const std::exception& error) {
            qCWarning(lcDesktop).noquote() << "restoring hotkeys:" << describeError(error);
        }
        std::rethrow_exception(failure);
    }
    Q_EMIT changed();
}

// ---- window --------------------------------------------------------------------------------

Task<> DesktopController::showWindow() {
    QPointer<DesktopController> self = this;
    auto showing = m_channel.invoke(channel::method::kShowWindow);
    co_await showing;
    if (self && m_afterShow) {
        m_afterShow();
    }
}

Task<> DesktopController::hideWindow() {
    if (m_trayReady) {
        auto hiding = m_channel.invoke(channel::method::kHideWindow);
        co_await hiding;
    } else {
        // Without a tray icon the window stays reachable from the taskbar.
        m_window->minimize();
    }
}

Task<> DesktopController::show() {
    auto guard = co_await m_lock.lock();
    if (!m_noteWindowMode) {
        auto showing = showWindow();
        co_await showing;
    }
}

Task<> DesktopController::hide() {
    auto guard = co_await m_lock.lock();
    auto hiding = hideWindow();
    co_await hiding;
}

Task<> DesktopController::hideNormalToTray() {
    // The same locked hide: without a tray it minimises.
    return hide();
}

Task<> DesktopController::toggle() {
    if (m_noteWindowMode) {
        auto closing = closeNote();
        co_await closing;
        co_return;
    }
    auto guard = co_await m_lock.lock();
    if (m_window->isVisible() && !m_window->isMinimized()) {
        auto hiding = hideWindow();
        co_await hiding;
    } else {
        auto showing = showWindow();
        co_await showing;
    }
}

Task<> DesktopController::toggleQuick() {
    if (m_quickBarToggler) {
        auto toggler = m_quickBarToggler;
        auto toggling = toggler();
        co_await toggling;
    }
}

Task<> DesktopController::closeNote() {
    if (m_noteClose) {
        auto callback = m_noteClose;
        auto closing = callback();
        co_await closing;
    }
}

Task<> DesktopController::runCommand(QString pluginId, QString commandId) {
    if (m_commandHook) {
        auto hook = m_commandHook;
        auto dispatching = hook(pluginId, commandId);
        co_await dispatching;
    }
}

void DesktopController::onTrayMenuItemClick(const QString& item) {
    if (item == u"show") {
        launch(show(), "show");
    } else if (item == u"quick") {
        launch(toggleQuick(), "quick bar");
    } else if (item == u"hide") {
        launch(hide(), "hide");
    } else if (item == u"exit") {
        launch(quit(), "quit");
    }
}

void DesktopController::onWindowClose() {
    if (m_noteWindowMode) {
        launch(closeNote(), "note close");
    } else if (m_preferences.closeToTray && m_trayReady) {
        launch(hideNormalToTray(), "hide to tray");
    } else {
        launch(quit(), "quit");
    }
}

void DesktopController::onWindowMinimize() {
    if (m_noteWindowMode) {
        if (m_openingNoteWindow) {
            return;
        }
        launch(closeNote(), "note close");
    } else if (m_preferences.minimizeToTray && m_trayReady) {
        launch(hideNormalToTray(), "hide to tray");
    }
}

void DesktopController::onWindowBlur() {
    // Queued: the window may have been hidden or have taken the focus back since. The focus loss
    // of the hide that opening note-window mode starts with comes before the note window ever
    // had the focus, and closes nothing.
    if (!m_noteWindowMode || m_openingNoteWindow || !m_window->isVisible() ||
        m_window->isMinimized() || m_window->isActive()) {
        return;
    }
    if (m_noteWindowFocused) {
        launch(closeNote(), "note close");
    } else if (m_noteFocusRequests > 0) {
        // The note window was opened to be typed into at once: the window manager's late focus
        // change from the switch does not take the focus away from it.
        --m_noteFocusRequests;
        m_window->activate();
    }
}

void DesktopController::onWindowActivated() {
    if (m_noteWindowMode && m_window->isActive() && !m_window->isMinimized()) {
        m_noteWindowFocused = true;
    }
}

void DesktopController::handleHostEvent(const QString& name, const QVariant& argument) {
    const HostEventRoute route = HostEventRoute::of(name, argument);
    switch (route.kind) {
    case HostEventRoute::Kind::Command:
        launch(runCommand(route.pluginId, route.commandId), route.what);
        break;
    case HostEventRoute::Kind::Show:
        launch(show(), route.what);
        break;
    case HostEventRoute::Kind::DisableHint:
        launch(disableHint(), route.what);
        break;
    case HostEventRoute::Kind::Blur:
        onWindowBlur();
        break;
    case HostEventRoute::Kind::Close:
        onWindowClose();
        break;
    case HostEventRoute::Kind::Minimize:
        onWindowMinimize();
        break;
    case HostEventRoute::Kind::None:
        break;
    }
}

Task<> DesktopController::quit() {
    if (m_quitting) {
        co_return;
    }
    m_quitting = true;
    Q_EMIT changed();
    QPointer<DesktopController> self = this;
    ClipStore& store = m_store;

    // A failing stop must not keep the program alive: the database is closed either way.
    if (m_beforeQuit) {
        try {
            auto callback = m_beforeQuit;
            auto stopping = callback();
            co_await stopping;
        } catch (const std::exception& error) {
            qCWarning(lcDesktop).noquote() << "before quit:" << describeError(error);
        }
    }
    try {
        auto closing = store.close();
        co_await closing;
    } catch (const std::exception& error) {
        qCWarning(lcDesktop).noquote() << "closing the database:" << describeError(error);
    }
    if (!self) {
        co_return;
    }
    if (m_trayReady && m_tray) {
        m_tray->remove();
    }
    m_exit(0);
}

// ---- note-window mode ----------------------------------------------------------------------

Task<> DesktopController::openNoteWindow() {
    auto guard = co_await m_lock.lock();
    if (m_noteWindowMode) {
        co_return;
    }
    QPointer<DesktopController> self = this;
    std::exception_ptr failure;
    m_openingNoteWindow = true;
    m_noteWindowFocused = false;
    m_noteFocusRequests = kNoteFocusRequests;
    try {
        m_noteLayout.remember(*m_window);
        auto hiding = hideWindow();
        co_await hiding;
        if (!self) {
            co_return;
        }
        m_noteWindowMode = true;
        Q_EMIT changed();
        auto frame = m_window->nextFrame();
        co_await frame;
        if (!self) {
            co_return;
        }
        m_noteLayout.applyNote(*m_window);
        auto showing = showWindow();
        co_await showing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    m_openingNoteWindow = false;
    // The window may have kept the focus all along (the window system gave it back before the
    // focus loss of the hide was reported), but the window manager may still move the focus while
    // it shows the window: a focus it keeps beyond the settling time counts as had.
    ++m_noteWindowOpenings;
    if (m_noteWindowMode && m_window->isActive()) {
        QTimer::singleShot(kNoteFocusSettle, this, [this, opening = m_noteWindowOpenings] {
            if (opening == m_noteWindowOpenings && m_noteWindowMode && m_window->isActive()) {
                m_noteWindowFocused = true;
            }
        });
    }
    if (failure) {
        m_noteWindowMode = false;
        try {
            auto restoring = restoreNoteWindow();
            co_await restoring;
        } catch (const std::exception& error) {
            qCWarning(lcDesktop).noquote() << "restoring the window:" << describeError(error);
        }
        if (self) {
            Q_EMIT changed();
        }
        std::rethrow_exception(failure);
    }
}

Task<> DesktopController::restoreNoteWindow(bool showPrevious) {
    m_noteLayout.restoreMain(*m_window);
    if (showPrevious && m_noteLayout.wasVisible()) {
        m_window->showInactive();
    } else {
        auto hiding = hideWindow();
        co_await hiding;
    }
}

Task<> DesktopController::closeNoteWindow() {
    auto guard = co_await m_lock.lock();
    if (!m_noteWindowMode) {
        co_return;
    }
    QPointer<DesktopController> self = this;
    m_noteWindowMode = false;
    auto hiding = hideWindow();
    co_await hiding;
    if (!self) {
        co_return;
    }
    auto restoring = restoreNoteWindow(false);
    co_await restoring;
    if (self) {
        Q_EMIT changed();
    }
}

// ---- login start-up ------------------------------------------------------------------------

Task<> DesktopController::refreshStartup() {
    return m_startup->refresh();
}

Task<> DesktopController::setStartup(bool enabled) {
    return m_startup->set(enabled);
}

Task<> DesktopController::setStartupMode(bool showOnLogin) {
    return m_startup->setMode(showOnLogin);
}

// ---- hint pause until the next system start --------------------------------------------------

Task<> DesktopController::refreshHintPauseForBoot() {
    QPointer<DesktopController> self = this;
    auto reading = HintBootPause::readStored(m_store, m_channel);
    const bool paused = co_await reading;
    if (!self) {
        co_return;
    }
    m_hintPausedForBoot = paused;
    Q_EMIT changed();
}

Task<> DesktopController::pauseHintForBoot() {
    if (!m_preferences.hintEnabled || m_hintPausedForBoot) {
        co_return;
    }
    auto pausing = setHintPausedForBoot(true);
    co_await pausing;
}

Task<> DesktopController::resumeHintForBoot() {
    if (!m_hintPausedForBoot) {
        co_return;
    }
    auto resuming = setHintPausedForBoot(false);
    co_await resuming;
}

Task<> DesktopController::setHintPausedForBoot(bool paused) {
    QPointer<DesktopController> self = this;
    std::exception_ptr failure;
    try {
        // Paused: the boot time, when known; resumed: the stored value is cleared.
        std::optional<QString> stored = QString();
        if (paused) {
            auto asking = HintBootPause::bootEpochMillis(m_channel);
            const std::optional<qint64> boot = co_await asking;
            if (!self) {
                co_return;
            }
            stored = boot ? std::optional<QString>(QString::number(*boot)) : std::nullopt;
        }
        m_hintPausedForBoot = paused;
        auto registering = registerHotkeys(m_preferences);
        co_await registering;
        if (stored) {
            auto storing =
                m_store.setSetting(QString::fromUtf16(HintBootPause::kSettingKey), *stored);
            co_await storing;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        m_hintPausedForBoot = !paused;
        try {
            auto restoring = registerHotkeys(m_preferences);
            co_await restoring;
        } catch (const std::exception& error) {
            qCWarning(lcDesktop).noquote() << "restoring the hint:" << describeError(error);
        }
        if (self) {
            Q_EMIT changed();
        }
        std::rethrow_exception(failure);
    }
    Q_EMIT changed();
}

Task<> DesktopController::disableHint() {
    auto pausing = pauseHintForBoot();
    co_await pausing;
}

} // namespace lumo
