#include "app/desktop/desktop_controller.h"

#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/desktop/window_service.h"
#include "app/store/clip_store.h"
#include "channel/channel_names.h"
#include "channel/desktop_channel.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <cstdlib>
#include <exception>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

Q_LOGGING_CATEGORY(lcDesktop, "lumo.desktop")

const QSize kMainMinimumSize(420, 500);
const QSize kNoteMinimumSize(520, 420);
const QSize kNoteSize(820, 620);

QString describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describeError(e);
    } catch (...) {
        return u"unknown failure"_s;
    }
}

bool isTrue(const QVariantMap& map, const QString& key) {
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<qint64> parseMillis(const std::optional<QString>& text) {
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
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
    , m_exit([](int code) { QCoreApplication::exit(code); }) {}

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

    // Stored preferences and the hint pause. A value that does not decode leaves the defaults
    // and is not overwritten.
    try {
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
    } catch (const std::exception& error) {
        qCWarning(lcDesktop).noquote() << "desktop preferences:" << describeError(error);
        if (self) {
            setStatus(QString::fromUtf16(kPreferencesUnreadable));
        }
    }
    if (!self) {
        co_return;
    }

    // Tray and close handling. Without a tray the close button keeps quitting, so the window
    // can always be found again.
    try {
        if (!m_tray) {
            throw StateError(u"no tray"_s);
        }
        m_tray->setUp(u"Lumo"_s, trayMenu());
        m_trayReady = true;
        m_window->setPreventClose(true);
        auto closeHandling = m_channel.invoke(channel::method::kSetCloseHandling);
        co_await closeHandling;
    } catch (const std::exception& error) {
        qCWarning(lcDesktop).noquote() << "tray:" << describeError(error);
        if (self) {
            setStatus(QString::fromUtf16(kTrayUnavailable));
        }
    }
    if (!self) {
        co_return;
    }

    try {
        auto registering = registerHotkeys(m_preferences);
        co_await registering;
    } catch (const std::exception& error) {
        qCWarning(lcDesktop).noquote() << "hotkeys:" << describeError(error);
        if (self) {
            setStatus(QString::fromUtf16(kHotkeysUnavailable));
        }
    }
    if (!self) {
        co_return;
    }

    // The repair's answer does not matter; the state is read afresh afterwards.
    bool startupFailed = false;
    try {
        auto repairing = m_channel.invoke(channel::method::kStartupRepair);
        co_await repairing;
    } catch (const std::exception& error) {
        qCWarning(lcDesktop).noquote() << "startup repair:" << describeError(error);
        startupFailed = true;
    }
    if (!self) {
        co_return;
    }
    try {
        auto refreshing = refreshStartup();
        co_await refreshing;
    } catch (const std::exception& error) {
        qCWarning(lcDesktop).noquote() << "startup state:" << describeError(error);
        startupFailed = true;
    }
    if (!self) {
        co_return;
    }
    if (startupFailed) {
        setStatus(QString::fromUtf16(kStartupUnreadable));
    }

    m_initializing = false;
    m_initialized = true;
    Q_EMIT changed();
}

// ---- hotkeys and hint ----------------------------------------------------------------------

Task<> DesktopController::registerHotkeys(DesktopPreferences preferences) {
    preferences.validate();

    const bool quickOn = m_quickAvailable && preferences.quickEnabled;
    const bool screenshotOn = m_screenshotAvailable && preferences.screenshotEnabled;
    const bool translateOn =
        m_screenshotAvailable && m_translationAvailable && preferences.screenshotTranslateEnabled;
    const bool notepadOn = m_notepadAvailable && preferences.notepadEnabled;
    const bool hintOn = preferences.hintEnabled && !m_hintPausedForBoot;

    QVariantList entries;
    const auto entry = [&entries](const QString& id, const QString& title,
                                  const Shortcut& shortcut) {
        entries.append(
            QVariantMap{{u"id"_s, id}, {u"label"_s, title + u"  "_s + shortcut.label()}});
    };
    if (quickOn) {
        entry(u"quick"_s, u"底部快捷栏"_s, preferences.quick);
    }
    if (screenshotOn) {
        entry(u"screenshot"_s, u"截图"_s, preferences.screenshot);
    }
    if (translateOn) {
        entry(u"screenshotTranslate"_s, u"截图识字翻译"_s, preferences.screenshotTranslate);
    }
    if (notepadOn) {
        entry(u"notepad"_s, u"记事本"_s, preferences.notepad);
    }
    entry(u"disableHint"_s, u"本次开机暂停提示"_s, preferences.hintDismiss);

    QVariantMap hotkeys;
    const auto slot = [&hotkeys](const QString& name, bool on, const Shortcut& shortcut) {
        hotkeys.insert(name + u"Key"_s, on ? shortcut.nativeKey() : 0);
        hotkeys.insert(name + u"Modifiers"_s, on ? shortcut.modifiers() : 0);
    };
    // The first slot (show/hide the window) is left empty.
    hotkeys.insert(u"toggleKey"_s, 0);
    hotkeys.insert(u"toggleModifiers"_s, 0);
    slot(u"quick"_s, quickOn, preferences.quick);
    slot(u"screenshot"_s, screenshotOn, preferences.screenshot);
    slot(u"ocr"_s, translateOn, preferences.screenshotTranslate);
    slot(u"notepad"_s, notepadOn, preferences.notepad);

    const QVariantMap hint{
        {u"modifier"_s, hintOn ? preferences.hintModifier : QString()},
        {u"disableKey"_s, hintOn ? preferences.hintDismiss.nativeKey() : 0},
        {u"disableModifiers"_s, hintOn ? preferences.hintDismiss.modifiers() : 0},
        {u"entries"_s, entries},
    };

    // The channel outlives the controller, which may be gone once the first call returns.
    DesktopChannel& host = m_channel;
    auto settingHotkeys = host.invoke(channel::method::kSetHotkeys, hotkeys);
    co_await settingHotkeys;
    auto settingHint = host.invoke(channel::method::kSetHint, hint);
    co_await settingHint;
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
    if (clipboard == m_quickAvailable && notepad == m_notepadAvailable &&
        screenshot == m_screenshotAvailable && translation == m_translationAvailable) {
        co_return;
    }
    const bool old[] = {m_quickAvailable, m_notepadAvailable, m_screenshotAvailable,
                        m_translationAvailable};
    const auto assign = [this](bool c, bool n, bool s, bool t) {
        m_quickAvailable = c;
        m_notepadAvailable = n;
        m_screenshotAvailable = s;
        m_translationAvailable = t;
    };
    assign(clipboard, notepad, screenshot, translation);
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
        assign(old[0], old[1], old[2], old[3]);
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
    // Queued: the window may have been hidden since (opening note-window mode hides it first).
    if (m_noteWindowMode && !m_openingNoteWindow && m_window->isVisible()) {
        launch(closeNote(), "note close");
    }
}

void DesktopController::handleHostEvent(const QString& name, const QVariant& argument) {
    if (name == channel::event::kQuick) {
        launch(runCommand(u"app.lumo.clipboard"_s, u"toggleQuickBar"_s), "quick bar");
    } else if (name == channel::event::kBlur) {
        onWindowBlur();
    } else if (name == channel::event::kShow) {
        launch(show(), "show");
    } else if (name == channel::event::kScreenshot) {
        launch(runCommand(u"app.lumo.screenshot"_s, u"capture"_s), "screenshot");
    } else if (name == channel::event::kScreenshotTranslate) {
        launch(runCommand(u"app.lumo.translation"_s, u"captureAndTranslate"_s),
               "screenshot translation");
    } else if (name == channel::event::kNotepad) {
        launch(runCommand(u"app.lumo.notepad"_s, u"open"_s), "notepad");
    } else if (name == channel::event::kDisableHint) {
        launch(disableHint(), "hint pause");
    } else if (name == channel::event::kHintAction) {
        const QString id =
            argument.typeId() == QMetaType::QString ? argument.toString() : QString();
        if (id == u"quick" || id == u"screenshot" || id == u"screenshotTranslate" ||
            id == u"notepad") {
            handleHostEvent(id, {});
        } else if (id == u"disableHint") {
            launch(disableHint(), "hint pause");
        }
    } else if (name == channel::event::kClose) {
        onWindowClose();
    } else if (name == channel::event::kMinimize) {
        onWindowMinimize();
    }
    // "trayPress" and "toggle" are not used: the tray's own notification toggles, and the
    // toggle hotkey slot stays empty.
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
    try {
        m_wasVisible = m_window->isVisible();
        m_savedBounds = m_window->bounds();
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
        m_window->setTitle(QString::fromUtf16(kNoteWindowTitle));
        m_window->setMinimumSize(kNoteMinimumSize);
        m_window->setSize(kNoteSize);
        m_window->center();
        m_window->setAlwaysOnTop(true);
        auto showing = showWindow();
        co_await showing;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    m_openingNoteWindow = false;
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
    m_window->setTitle(u"Lumo"_s);
    m_window->setAlwaysOnTop(false);
    m_window->setMinimumSize(kMainMinimumSize);
    if (m_savedBounds) {
        m_window->setBounds(*m_savedBounds);
    }
    if (showPrevious && m_wasVisible) {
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
    QPointer<DesktopController> self = this;
    auto asking = m_channel.invoke(channel::method::kStartupInfo);
    const QVariant answer = co_await asking;
    if (!self) {
        co_return;
    }
    if (answer.typeId() != QMetaType::QVariantMap) {
        throw FormatError(QString::fromUtf16(kStartupInfoMissing));
    }
    const QVariantMap info = answer.toMap();
    m_startupEnabled = isTrue(info, u"enabled"_s);
    m_startupRegistered = isTrue(info, u"registered"_s);
    m_startupBlocked = isTrue(info, u"blocked"_s);
    const QVariant target = info.value(u"target"_s);
    m_startupTarget = target.typeId() == QMetaType::QString ? target.toString() : QString();
    if (m_startupRegistered) {
        m_showOnLogin = isTrue(info, u"showOnLogin"_s);
    }
    Q_EMIT changed();
}

Task<> DesktopController::setStartup(bool enabled) {
    QPointer<DesktopController> self = this;
    const QVariantMap request{{u"enabled"_s, enabled}, {u"showOnLogin"_s, m_showOnLogin}};
    auto setting = m_channel.invoke(channel::method::kStartupSet, request);
    co_await setting;
    if (!self) {
        co_return;
    }
    auto refreshing = refreshStartup();
    co_await refreshing;
    if (self && m_startupEnabled != enabled) {
        throw FormatError(QString::fromUtf16(kStartupNotTaken));
    }
}

Task<> DesktopController::setStartupMode(bool showOnLogin) {
    QPointer<DesktopController> self = this;
    const bool previous = m_showOnLogin;
    m_showOnLogin = showOnLogin;
    if (!m_startupEnabled) {
        Q_EMIT changed();
        co_return;
    }
    std::exception_ptr failure;
    try {
        // Rewrites the entry with or without "--hidden".
        auto setting = setStartup(true);
        co_await setting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        m_showOnLogin = previous;
        Q_EMIT changed();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// ---- hint pause until the next system start --------------------------------------------------

Task<std::optional<qint64>> DesktopController::bootEpochMillis() {
    QVariant uptime;
    try {
        auto asking = m_channel.invoke(channel::method::kSystemUptimeMillis);
        uptime = co_await asking;
    } catch (const ChannelNotImplemented&) {
        co_return std::nullopt;
    }
    qint64 millis = -1;
    switch (uptime.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        millis = uptime.toLongLong();
        break;
    case QMetaType::Double:
        millis = static_cast<qint64>(uptime.toDouble());
        break;
    default:
        break;
    }
    if (millis < 0) {
        co_return std::nullopt;
    }
    co_return Clock::nowMillis() - millis;
}

Task<> DesktopController::refreshHintPauseForBoot() {
    QPointer<DesktopController> self = this;
    auto reading = m_store.setting(QString::fromUtf16(kHintPauseKey));
    const std::optional<qint64> stored = parseMillis(co_await reading);
    if (!self) {
        co_return;
    }
    std::optional<qint64> boot;
    if (stored) {
        auto asking = bootEpochMillis();
        boot = co_await asking;
        if (!self) {
            co_return;
        }
    }
    m_hintPausedForBoot = stored && boot && std::llabs(*boot - *stored) <= kBootTolerance;
    if (stored && boot && !m_hintPausedForBoot) {
        // The computer was restarted since the pause.
        auto clearing = m_store.setSetting(QString::fromUtf16(kHintPauseKey), QString());
        co_await clearing;
        if (!self) {
            co_return;
        }
    }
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
            auto asking = bootEpochMillis();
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
            auto storing = m_store.setSetting(QString::fromUtf16(kHintPauseKey), *stored);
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
