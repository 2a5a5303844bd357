#include "app/session/main_session.h"

#include "app/account/account_controller.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/extensions/builtin_plugins.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/plugin_action_registry.h"
#include "app/library/clip_list.h"
#include "app/library/clipboard_capture.h"
#include "app/library/clipboard_reader.h"
#include "app/library/library_actions.h"
#include "app/library/library_screen.h"
#include "app/library/thumbnail_cache.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/services/client_services.h"
#include "app/store/clip_store.h"
#include "app/translation/translation_settings.h"
#include "app/translation/translation_source_default.h"

#include <QDebug>
#include <QGuiApplication>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kStartupFailed = u"初始化未完成，快捷键或本地存储不可用。"_s;
const QString kServicesFailed = u"可选功能配置暂不可用，本地剪切板仍可使用"_s;
const QString kShortcutsTaken = u"扩展快捷键被占用，请在设置中更换组合"_s;
const QString kActionFailed = u"保存失败，请重试"_s;

} // namespace

MainSession::MainSession(ClipStore& store, StorageLocation location, DesktopController& desktop,
                         bool hidden, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_location(std::move(location))
    , m_desktop(desktop)
    , m_hidden(hidden)
    , m_extensions(std::make_unique<ExtensionController>(store))
    , m_account(std::make_unique<AccountController>())
    , m_services(std::make_unique<ClientServices>(store, *m_account, desktop, *m_extensions))
    , m_registry(std::make_unique<PluginActionRegistry>(builtinEnabledCheck(*m_extensions))) {
    m_thumbnailCache = new ThumbnailCache(store, this);
    ClipboardCapture::Hooks hooks;
    hooks.enabled = [this] { return m_extensions->enabled(u"clipboard"_s); };
    hooks.refresh = [this] { return m_list->refresh(); };
    hooks.recordUsage = [this] { return m_services->recordUsage(u"clipboard"_s); };
    hooks.fetchText =
        ClipboardReader::hostTextFetcher(desktop.channel(), ClipboardCapture::kMaxItemBytes);
    hooks.channel = &desktop.channel();
    m_capture = new ClipboardCapture(store, QGuiApplication::clipboard(), std::move(hooks), this);
    m_list = new ClipList(store, *m_capture, this);
    connect(m_capture, &ClipboardCapture::message, this, &MainSession::notify);
    connect(m_capture, &ClipboardCapture::statusLineChanged, this, [this](const QString& text) {
        setStatusLine(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    });
    connect(m_capture, &ClipboardCapture::pausedChanged, this, &MainSession::stateChanged);

    // The quick bar's picks go to the library actions, which exist from here on; their failures
    // are shown like those of the page's own actions.
    QPointer<MainSession> guard(this);
    m_quickBar = new QuickBarProcess(
        [this](QString action, std::optional<QString> id) {
            return m_actions->quickBarAction(std::move(action), std::move(id));
        },
        [guard](const std::exception& error) {
            if (guard) {
                const auto* format = dynamic_cast<const FormatError*>(&error);
                guard->notify(format ? format->message() : kActionFailed);
            }
        },
        this);
    m_actions =
        new LibraryActions(LibraryActions::Services{store, *m_extensions, desktop, *m_quickBar,
                                                    *m_capture, *m_list, *m_services},
                           this);
}

MainSession::~MainSession() {
    dispose();
}

void MainSession::setScreen(LibraryScreen* screen) {
    m_screen = screen;
    m_actions->setScreen(screen);
}

void MainSession::notify(const QString& text) {
    if (!m_disposed && m_screen) {
        m_screen->notice(text);
    }
}

void MainSession::start() {
    if (m_started || m_disposed) {
        return;
    }
    m_started = true;
    // 1. Listen to the extension controller and the account controller.
    connect(m_extensions.get(), &ExtensionController::changed, this,
            &MainSession::handleFeaturesChanged);
    connect(m_account.get(), &AccountController::changed, this, &MainSession::handleAccountChanged);
    // 2. Services start-up runs on its own; its end is the account-ready signal.
    startDetached(servicesStartup(), {}, "services start-up");
    // 3. Main start-up.
    startDetached(mainStartup(), {}, "main start-up");
}

Task<> MainSession::servicesStartup() {
    QPointer<MainSession> self(this);
    // 1. The stored session; initialize reports its own failures in the account's status.
    try {
        auto initializing = m_account->initialize();
        co_await initializing;
    } catch (const std::exception& error) {
        qWarning().noquote() << "account start-up failed:" << describeError(error);
    }
    if (!self || m_disposed) {
        co_return;
    }
    // 2. The one-time default of the translation source; its failures are ignored.
    try {
        const TranslationSettings settings;
        auto defaulting = applyTranslationSourceDefault(m_store, settings, this);
        co_await defaulting;
    } catch (...) {
    }
    if (!self || m_disposed) {
        co_return;
    }
    // 3.
    try {
        auto initializing = m_extensions->initialize();
        co_await initializing;
    } catch (...) {
        if (self && !m_disposed) {
            setStatusLine(kServicesFailed);
        }
    }
    if (!self || m_disposed) {
        co_return;
    }
    // 4. Reports its own failure in the status line.
    auto syncing = syncExtensionShortcuts();
    co_await syncing;
    if (!self || m_disposed) {
        co_return;
    }
    m_servicesReady = true;
    Q_EMIT servicesFinished();
}

Task<> MainSession::accountHandOver() {
    QPointer<MainSession> self(this);
    if (!m_servicesReady) {
        auto finishing = signalOrGone(this, &MainSession::servicesFinished);
        co_await finishing;
    }
    if (!self || m_disposed) {
        co_return;
    }
    startDetached(
        m_services->reportStartup(), [](const std::exception&) {}, "start-up report");
    handleAccountChanged();
}

void MainSession::handleAccountChanged() {
    if (m_disposed) {
        return;
    }
    Q_EMIT accountChanged();
    const AccountProfile* profile = m_account->profile();
    const QString id = m_account->signedIn() && profile ? profile->id() : QString();
    if (id.isEmpty()) {
        m_syncedAccount.clear();
        return;
    }
    if (!m_desktopReady || id == m_syncedAccount || m_accountSyncing) {
        return;
    }
    m_accountSyncing = true;
    startDetached(syncAccount(id), {}, "account synchronisation");
}

Task<> MainSession::syncAccount(QString id) {
    QPointer<MainSession> self(this);
    try {
        // A preference changed here and not yet in the account is kept and saved there.
        auto pulling = m_services->synchronizePreferences();
        co_await pulling;
        if (self && !m_disposed) {
            auto reporting = m_services->reportStartup();
            co_await reporting;
            if (self) {
                m_syncedAccount = id;
            }
        }
    } catch (const std::exception& error) {
        qInfo().noquote() << "account synchronisation failed:" << describeError(error);
    }
    if (self) {
        m_accountSyncing = false;
    }
}

Task<> MainSession::mainStartup() {
    QPointer<MainSession> self(this);
    try {
        // 1. Capture: pause flag, first refresh, purge timer, poll timer.
        auto starting = m_capture->start();
        co_await starting;
        if (!self || m_disposed) {
            co_return;
        }
        // 2. The desktop controller's callbacks and the built-in plug-ins' commands.
        installDesktopCallbacks();
        m_actions->registerBuiltinHandlers(*m_registry);
        // 3. Hotkeys, hint, tray, close handling, login start-up.
        auto initializing = m_desktop.initialize();
        co_await initializing;
        if (!self || m_disposed) {
            co_return;
        }
        m_desktopReady = true;
        // 4. The quick bar is started ahead of need (with the clipboard module on).
        prewarmOrHideQuickBar();
        // 5.–6. The start-up report and the account hand-over wait for the account on their own:
        // a slow keyring must not hold the window back.
        startDetached(accountHandOver(), {}, "account hand-over");
        // 7. Hidden only when the tray icon is there to bring the window back.
        if (m_hidden && m_desktop.trayReady()) {
            auto hiding = m_desktop.hide();
            co_await hiding;
        } else {
            auto showing = m_desktop.show();
            co_await showing;
        }
    } catch (...) {
        if (self && !m_disposed) {
            setStatusLine(kStartupFailed);
        }
    }
    if (self && !m_disposed) {
        Q_EMIT stateChanged();
    }
}

void MainSession::installDesktopCallbacks() {
    m_desktop.setBeforeQuitCallback([this] { return stopForQuit(); });
    m_desktop.setAfterShowCallback([this] {
        if (m_screen && !m_disposed && !m_desktop.noteWindowMode()) {
            m_screen->afterWindowShown();
        }
    });
    m_desktop.setCommandHook([this](QString pluginId, QString commandId) {
        return m_registry->dispatch(std::move(pluginId), std::move(commandId));
    });
    m_desktop.setQuickBarToggler([this] { return m_actions->toggleQuickBar(); });
    m_desktop.setNoteCloseCallback([this]() -> Task<> {
        if (m_screen) {
            auto closing = m_screen->saveAndCloseNote();
            co_await closing;
        }
    });
}

Task<> MainSession::syncExtensionShortcuts() {
    QPointer<MainSession> self(this);
    try {
        auto syncing = m_desktop.setExtensionAvailability(
            m_extensions->enabled(u"clipboard"_s), m_extensions->enabled(u"notepad"_s),
            m_extensions->enabled(u"screenshot"_s), m_extensions->enabled(u"translation"_s));
        co_await syncing;
    } catch (...) {
        if (self && !m_disposed) {
            setStatusLine(kShortcutsTaken);
        }
    }
}

void MainSession::prewarmOrHideQuickBar() {
    if (m_extensions->enabled(u"clipboard"_s)) {
        startDetached(m_quickBar->prewarm(m_store.path()), [](const std::exception&) {});
    } else {
        startDetached(m_quickBar->hide(), [](const std::exception&) {});
    }
}

void MainSession::handleFeaturesChanged() {
    Q_EMIT featuresChanged();
    if (!m_desktopReady || m_disposed) {
        return;
    }
    prewarmOrHideQuickBar();
    startDetached(syncExtensionShortcuts(), {}, "extension shortcuts");
}

Task<> MainSession::capture(bool manual) {
    auto capturing = m_capture->capture(manual);
    co_await capturing;
}

Task<> MainSession::togglePause() {
    auto toggling = m_capture->togglePause();
    co_await toggling;
}

void MainSession::setPaused(bool paused) {
    m_capture->setPaused(paused);
}

bool MainSession::paused() const {
    return m_capture->paused();
}

Task<> MainSession::stopForQuit() {
    QPointer<MainSession> self(this);
    // The quick bar's child closes its own store; then nothing of this process writes any more.
    try {
        auto disposing = m_quickBar->dispose();
        co_await disposing;
    } catch (const std::exception& error) {
        qWarning().noquote() << "closing the quick bar:" << describeError(error);
    }
    if (!self) {
        co_return;
    }
    // What was typed reaches the database before it closes; a failed save does not stop quitting.
    if (m_screen) {
        try {
            auto flushing = m_screen->flushNote();
            co_await flushing;
        } catch (const std::exception& error) {
            qWarning().noquote() << "saving the open note:" << describeError(error);
        }
        if (!self) {
            co_return;
        }
    }
    auto stopping = m_capture->stop();
    co_await stopping;
}

void MainSession::setStatusLine(std::optional<QString> text) {
    if (m_statusLine != text) {
        m_statusLine = std::move(text);
        Q_EMIT stateChanged();
    }
}

void MainSession::dispose() {
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    m_actions->dispose();
    m_list->stop();
    // Cancels both timers; a running capture ends by itself.
    startDetached(m_capture->stop(), {}, "stopping capture");
    disconnect(m_extensions.get(), nullptr, this, nullptr);
    m_account->dispose();
}

} // namespace lumo
