#include "app/library/ui/library_page.h"

#include "app/account/account_controller.h"
#include "app/account/ui/account_page.h"
#include "app/core/action_runner.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/extensions/builtin_plugins.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/plugin_action_registry.h"
#include "app/extensions/ui/extensions_page.h"
#include "app/library/clipboard_capture.h"
#include "app/library/library_actions.h"
#include "app/library/thumbnail_cache.h"
#include "app/library/ui/cached_thumbnails.h"
#include "app/library/ui/clip_card_delegate.h"
#include "app/library/ui/clip_list_model.h"
#include "app/library/ui/clip_thumbnails.h"
#include "app/library/ui/clipboard_page.h"
#include "app/library/ui/section_placeholder.h"
#include "app/notepad/ui/notepad_page.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/services/client_services.h"
#include "app/settings/ui/settings_page.h"
#include "app/shell/ui/lumo_overview.h"
#include "app/shell/ui/lumo_shell.h"
#include "app/store/clip_store.h"
#include "app/theme/ui/glass_dialog.h"
#include "app/theme/ui/glass_icons.h"
#include "app/theme/ui/glass_theme.h"
#include "app/theme/ui/snack_bar.h"
#include "app/translation/translation_request.h"
#include "app/translation/translation_settings.h"
#include "app/translation/translation_source_default.h"

#include <QClipboard>
#include <QDebug>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kStartupFailed = u"初始化未完成，快捷键或本地存储不可用。"_s;
const QString kServicesFailed = u"可选功能配置暂不可用，本地剪切板仍可使用"_s;
const QString kCopyFailed = u"复制失败，请重试"_s;
const QString kSaveFailed = u"保存失败，请重试"_s;
const QString kCopied = u"已复制，可切换到目标应用粘贴"_s;
const QString kShortcutsTaken = u"扩展快捷键被占用，请在设置中更换组合"_s;
const QString kListFailed = u"记录读取失败，请重试"_s;
const QString kHideFailed = u"无法隐藏窗口，请重试"_s;
const QString kQuickBarFailed = u"底部快捷栏无法打开，请重试"_s;
const QString kTranslateFailed = u"无法打开翻译，请检查记录或 API 设置"_s;
const QString kNotepadFailed = u"无法打开记事本窗口，请检查窗口权限"_s;

} // namespace

LibraryPage::LibraryPage(ClipStore& store, StorageLocation location, DesktopController& desktop,
                         bool hidden, QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_location(std::move(location))
    , m_desktop(desktop)
    , m_hidden(hidden)
    , m_extensions(std::make_unique<ExtensionController>(store))
    , m_account(std::make_unique<AccountController>())
    , m_services(std::make_unique<ClientServices>(store, *m_account, desktop, *m_extensions))
    , m_registry(std::make_unique<PluginActionRegistry>(builtinEnabledCheck(*m_extensions))) {
    setObjectName(u"libraryPage"_s);
    m_runner = new ActionRunner(this, kSaveFailed, this);
    connect(m_runner, &ActionRunner::failed, this, &LibraryPage::message);
    connect(m_runner, &ActionRunner::busyChanged, this, &LibraryPage::stateChanged);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_shell = new LumoShell(this);
    layout->addWidget(m_shell);
    connect(m_shell, &LumoShell::sectionSelected, this, &LibraryPage::selectSection);
    connect(m_shell, &LumoShell::hideRequested, this, &LibraryPage::hideToTray);
    m_snackBar = new SnackBar(this);

    m_thumbnailCache = new ThumbnailCache(store, this);
    m_thumbnailCache->setPaintArea(ClipCardDelegate::largestImageArea());
    m_thumbnails = new CachedThumbnails(*m_thumbnailCache, this);
    ClipboardCapture::Hooks hooks;
    hooks.enabled = [this] { return m_extensions->enabled(u"clipboard"_s); };
    hooks.refresh = [this] { return refresh(); };
    hooks.recordUsage = [this] { return m_services->recordUsage(u"clipboard"_s); };
    hooks.fetchText =
        ClipboardReader::hostTextFetcher(desktop.channel(), ClipboardCapture::kMaxItemBytes);
    hooks.channel = &desktop.channel();
    m_capture = new ClipboardCapture(store, QGuiApplication::clipboard(), std::move(hooks), this);
    connect(m_capture, &ClipboardCapture::message, this, &LibraryPage::message);
    connect(m_capture, &ClipboardCapture::statusLineChanged, this, [this](const QString& text) {
        setStatusLine(text.isEmpty() ? std::nullopt : std::optional<QString>(text));
    });
    connect(m_capture, &ClipboardCapture::pausedChanged, this, &LibraryPage::stateChanged);
    connect(&m_desktop, &DesktopController::changed, this, &LibraryPage::redraw);

    // The quick bar's picks go to the library actions, which exist from here on; their failures
    // are shown like those of the page's own actions.
    QPointer<LibraryPage> guard(this);
    m_quickBar = new QuickBarProcess(
        [this](QString action, std::optional<QString> id) {
            return m_actions->quickBarAction(std::move(action), std::move(id));
        },
        [guard](const std::exception& error) {
            if (guard) {
                guard->message(guard->m_runner->messageFor(error));
            }
        },
        this);
    LibraryActions::PageHooks pageHooks;
    pageHooks.onScreen = [this] { return !m_disposed; };
    pageHooks.windowBounds = [this] { return window()->frameGeometry(); };
    pageHooks.windowShown = [this] { return window()->isVisible() && !window()->isMinimized(); };
    pageHooks.showWindow = [this] { return m_desktop.show(); };
    pageHooks.hideWindow = [this] { return m_desktop.hide(); };
    pageHooks.openMain = [this]() -> Task<> {
        QPointer<LibraryPage> self(this);
        auto showing = m_desktop.show();
        co_await showing;
        if (self && !m_disposed) {
            selectSection(u"clipboard"_s);
        }
    };
    pageHooks.copyQuick = [this](Clip clip) { return copy(std::move(clip), true); };
    pageHooks.setLastFingerprint = [this](QString id) { m_capture->rememberFingerprint(id); };
    pageHooks.refreshList = [this] { refreshDetached(); };
    pageHooks.translateClip = [this](Clip clip, bool hideOrigin) {
        return translateClip(std::move(clip), hideOrigin);
    };
    pageHooks.openTranslation = [this](QString id, QString source, QString text) -> Task<> {
        openTranslationForContent(id, source, m_store, text, m_actions->executable());
        co_return;
    };
    pageHooks.dialog = [this](QString title, QString text, QString button) {
        return showMessage(this, std::move(title), std::move(text), std::move(button));
    };
    pageHooks.noteWindowMode = [this] { return m_desktop.noteWindowMode(); };
    pageHooks.closeNoteWindow = [this] { return saveAndCloseNote(); };
    pageHooks.openNoteWindow = [this] { return openNoteWindow(); };
    pageHooks.recordUsage = [this](QString feature) { recordUsage(std::move(feature)); };
    m_actions = new LibraryActions(
        store, *m_extensions, desktop.channel(), *m_quickBar,
        [this](QString text) { message(text); }, std::move(pageHooks), this);
    connect(this, &LibraryPage::translateRequested, this, [this](const Clip& clip) {
        // A card's translation takes the main window out of the way.
        runDetached(translateClip(clip, true), kTranslateFailed, "translating a clip");
    });
    connect(this, &LibraryPage::pinRequested, this, [this](const Clip& clip) {
        startDetached(
            m_actions->pinImage(clip),
            [this](const std::exception& error) { message(m_runner->messageFor(error)); },
            "pinning an image");
    });

    redraw();
}

LibraryPage::~LibraryPage() {
    dispose();
}

void LibraryPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    start();
}

void LibraryPage::start() {
    if (m_started || m_disposed) {
        return;
    }
    m_started = true;
    // 1. Listen to the extension controller and the account controller.
    connect(m_extensions.get(), &ExtensionController::changed, this, &LibraryPage::featuresChanged);
    connect(m_account.get(), &AccountController::changed, this, &LibraryPage::handleAccountChanged);
    // 2. Services start-up runs on its own; its end is the account-ready signal.
    startDetached(servicesStartup(), {}, "services start-up");
    // 3. Main start-up.
    startDetached(mainStartup(), {}, "main start-up");
}

Task<> LibraryPage::servicesStartup() {
    QPointer<LibraryPage> self(this);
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

Task<> LibraryPage::accountHandOver() {
    QPointer<LibraryPage> self(this);
    if (!m_servicesReady) {
        auto finishing = signalOrGone(this, &LibraryPage::servicesFinished);
        co_await finishing;
    }
    if (!self || m_disposed) {
        co_return;
    }
    startDetached(
        m_services->reportStartup(), [](const std::exception&) {}, "start-up report");
    handleAccountChanged();
}

void LibraryPage::handleAccountChanged() {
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

Task<> LibraryPage::syncAccount(QString id) {
    QPointer<LibraryPage> self(this);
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

Task<> LibraryPage::mainStartup() {
    QPointer<LibraryPage> self(this);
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

Task<> LibraryPage::capture(bool manual) {
    auto capturing = m_capture->capture(manual);
    co_await capturing;
}

bool LibraryPage::paused() const {
    return m_capture->paused();
}

Task<> LibraryPage::stopForQuit() {
    QPointer<LibraryPage> self(this);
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
    if (m_notepad) {
        try {
            auto flushing = m_notepad->flush();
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

Task<> LibraryPage::saveAndCloseNote() {
    // Through the notepad when it is shown; otherwise only the window goes back.
    if (m_notepad) {
        auto closing = m_notepad->saveAndClose();
        co_await closing;
    } else {
        auto closing = m_desktop.closeNoteWindow();
        co_await closing;
    }
}

Task<> LibraryPage::openNoteWindow() {
    // The dialogs above the page close first; the note window shows only the notepad.
    for (QDialog* dialog : window()->findChildren<QDialog*>()) {
        if (dialog->isVisible()) {
            dialog->reject();
        }
    }
    auto opening = m_desktop.openNoteWindow();
    co_await opening;
}

void LibraryPage::openNotepad() {
    runDetached(m_actions->openNotepad(), kNotepadFailed, "opening the notepad");
}

void LibraryPage::installDesktopCallbacks() {
    m_desktop.setBeforeQuitCallback([this] { return stopForQuit(); });
    m_desktop.setAfterShowCallback([this] {
        if (m_section == u"clipboard"_s && !m_desktop.noteWindowMode() && m_clipboardPage) {
            m_clipboardPage->searchField()->setFocus(Qt::OtherFocusReason);
        }
    });
    m_desktop.setCommandHook([this](QString pluginId, QString commandId) {
        return m_registry->dispatch(std::move(pluginId), std::move(commandId));
    });
    m_desktop.setQuickBarToggler([this] { return m_actions->toggleQuickBar(); });
    m_desktop.setNoteCloseCallback([this]() -> Task<> {
        if (m_notepad) {
            auto closing = m_notepad->saveAndClose();
            co_await closing;
        }
    });
}

Task<> LibraryPage::syncExtensionShortcuts() {
    QPointer<LibraryPage> self(this);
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

void LibraryPage::prewarmOrHideQuickBar() {
    if (m_extensions->enabled(u"clipboard"_s)) {
        startDetached(m_quickBar->prewarm(m_store.path()), [](const std::exception&) {});
    } else {
        startDetached(m_quickBar->hide(), [](const std::exception&) {});
    }
}

void LibraryPage::dispose() {
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    // Cancels both timers; a running capture ends by itself.
    startDetached(m_capture->stop(), {}, "stopping capture");
    disconnect(&m_desktop, nullptr, this, nullptr);
    if (m_thumbnails) {
        m_thumbnails->clear();
    }
    disconnect(m_extensions.get(), nullptr, this, nullptr);
    m_account->dispose();
}

Task<> LibraryPage::refresh() {
    QPointer<LibraryPage> self(this);
    const quint64 generation = ++m_generation;
    const QString query = m_query;
    const bool favorites = m_filter == u"favorite"_s;
    // Purges, and plans the next purge: a save, a retention change or a favourite mark taken
    // away may have brought the next expiry forward.
    auto purging = m_capture->planPurge(false);
    co_await purging;
    if (!self || m_disposed) {
        co_return;
    }
    auto listing = m_store.list(favorites, query);
    QList<Clip> clips = co_await listing;
    if (!self || m_disposed || generation != m_generation) {
        co_return;
    }
    if (ClipListModel::sameList(m_clips, clips)) {
        co_return; // an unchanged list changes nothing on screen
    }
    m_clips = std::move(clips);
    Q_EMIT clipsChanged();
}

QList<Clip> LibraryPage::shownClips() const {
    if (m_filter != u"image"_s) {
        return m_clips;
    }
    QList<Clip> images;
    for (const Clip& clip : m_clips) {
        if (clip.kind == u"image"_s) {
            images.append(clip);
        }
    }
    return images;
}

void LibraryPage::setQuery(const QString& query) {
    if (m_query == query) {
        return;
    }
    m_query = query;
    // The empty list's heading follows the query at once, also when the list stays the same.
    Q_EMIT stateChanged();
    refreshDetached();
}

void LibraryPage::setFilter(const QString& filter) {
    if (m_filter == filter) {
        return;
    }
    m_filter = filter;
    // The image filter is the page's own: show it at once, then ask the store.
    Q_EMIT clipsChanged();
    Q_EMIT stateChanged();
    refreshDetached();
}

Task<> LibraryPage::copy(Clip clip, bool quick) {
    QPointer<LibraryPage> self(this);
    try {
        auto loading = m_store.load(clip.id);
        const std::optional<Clip> loaded = co_await loading;
        if (!self || m_disposed) {
            co_return;
        }
        if (!loaded) {
            throw FormatError(kCopyFailed);
        }
        if (loaded->kind == u"image"_s && (!loaded->image || loaded->image->isEmpty())) {
            throw FormatError(kCopyFailed);
        }
        // Written as the stored bytes or the plain text; its id becomes the last fingerprint.
        m_capture->copyToClipboard(*loaded);
        auto touching = m_store.touch(loaded->id);
        co_await touching;
        if (!self || m_disposed) {
            co_return;
        }
        auto refreshing = refresh();
        co_await refreshing;
    } catch (...) {
        throw FormatError(kCopyFailed);
    }
    if (self && !quick) {
        message(kCopied);
    }
}

void LibraryPage::runDetached(Task<> task, QString failure, const char* what) {
    QPointer<LibraryPage> self(this);
    startDetached(
        std::move(task),
        [self, failure, what](const std::exception& error) {
            qWarning().noquote() << what << "failed:" << describeError(error);
            if (self) {
                const auto* format = dynamic_cast<const FormatError*>(&error);
                self->message(format ? format->message() : failure);
            }
        },
        what);
}

void LibraryPage::refreshDetached() {
    runDetached(refresh(), kListFailed, "list refresh");
}

void LibraryPage::toggleQuickBar() {
    runDetached(m_desktop.toggleQuick(), kQuickBarFailed, "toggling the quick bar");
}

void LibraryPage::hideToTray() {
    runDetached(m_desktop.hideNormalToTray(), kHideFailed, "hiding the window to the tray");
}

void LibraryPage::recordUsage(QString feature) {
    // Counting is side work: it is not awaited and its failure never reaches the user.
    startDetached(
        m_services->recordUsage(std::move(feature)), [](const std::exception&) {},
        "counting a use");
}

Task<> LibraryPage::translateClip(Clip clip, bool hideOrigin) {
    if (!m_extensions->enabled(u"translation"_s)) {
        co_return;
    }
    QPointer<LibraryPage> self(this);
    try {
        auto loading = m_store.load(clip.id);
        const std::optional<Clip> loaded = co_await loading;
        if (!self || m_disposed) {
            co_return;
        }
        if (!loaded) {
            throw FormatError(u"记录已过期或被删除"_s);
        }
        recordUsage(u"translation"_s);
        openTranslationForContent(loaded->id, QString::fromUtf16(kClipboardSource), m_store,
                                  std::nullopt, m_actions->executable());
    } catch (const std::exception& error) {
        qWarning().noquote() << "opening the translation:" << describeError(error);
        throw FormatError(kTranslateFailed);
    } catch (...) {
        throw FormatError(kTranslateFailed);
    }
    if (hideOrigin) {
        auto hiding = m_desktop.hide();
        co_await hiding;
    }
}

Task<> LibraryPage::change(Clip clip, bool remove) {
    QPointer<LibraryPage> self(this);
    try {
        const std::optional<bool> favorite =
            remove ? std::nullopt : std::optional<bool>(!clip.favorite);
        auto modifying = m_store.modify(clip.id, remove, favorite);
        co_await modifying;
        if (!self || m_disposed) {
            co_return;
        }
        auto refreshing = refresh();
        co_await refreshing;
    } catch (...) {
        throw FormatError(kSaveFailed);
    }
}

Task<> LibraryPage::togglePause() {
    auto toggling = m_capture->togglePause();
    co_await toggling;
}

void LibraryPage::setPaused(bool paused) {
    m_capture->setPaused(paused);
}

void LibraryPage::message(const QString& text) {
    if (m_disposed) {
        return;
    }
    m_snackBar->showMessage(text);
    Q_EMIT messageShown(text);
}

void LibraryPage::setStatusLine(std::optional<QString> text) {
    if (m_statusLine != text) {
        m_statusLine = std::move(text);
        Q_EMIT stateChanged();
    }
}

void LibraryPage::selectSection(const QString& section) {
    m_section = section;
    redraw();
    if (section == u"clipboard"_s) {
        refreshDetached();
    }
}

void LibraryPage::configurePlugin(const QString& id) {
    m_pluginInSettings = id;
    m_section = u"pluginSettings"_s;
    redraw();
}

void LibraryPage::featuresChanged() {
    redraw();
    if (!m_desktopReady || m_disposed) {
        return;
    }
    prewarmOrHideQuickBar();
    startDetached(syncExtensionShortcuts(), {}, "extension shortcuts");
}

void LibraryPage::showNotepadOrShell() {
    const bool noteMode = m_desktop.noteWindowMode();
    if (noteMode && !m_notepad) {
        // A new page for every note window: it starts with an empty draft and the full list.
        m_notepad = new NotepadPage(
            m_store, [this] { return m_desktop.closeNoteWindow(); }, this);
        layout()->addWidget(m_notepad);
        m_shell->hide();
        m_notepad->show();
    } else if (!noteMode && m_notepad) {
        // Its save-and-close may still be finishing: it goes when the event loop next runs.
        m_notepad->hide();
        m_notepad->deleteLater();
        m_notepad = nullptr;
        m_shell->show();
    }
}

SettingsPage::Inputs LibraryPage::settingsInputs(const QString& module) {
    SettingsPage::Inputs inputs;
    inputs.store = &m_store;
    inputs.location = m_location;
    inputs.desktop = &m_desktop;
    inputs.account = m_account.get();
    inputs.extensions = m_extensions.get();
    inputs.registry = m_registry.get();
    inputs.module = module;
    inputs.openNotepad = [this] { openNotepad(); };
    inputs.pauseChanged = [this](bool paused) { setPaused(paused); };
    return inputs;
}

QString LibraryPage::contentKey() const {
    QString key = m_section;
    if (m_section == u"clipboard"_s) {
        key += m_extensions->enabled(u"clipboard"_s) ? u":on"_s : u":off"_s;
    } else if (m_section == u"pluginSettings"_s) {
        key += u':' + m_pluginInSettings;
    }
    return key;
}

void LibraryPage::redraw() {
    if (m_disposed) {
        return;
    }
    showNotepadOrShell();
    const QString key = contentKey();
    if (key != m_contentKey) {
        m_contentKey = key;
        m_clipboardPage = nullptr;
        m_shell->setContent(buildSection());
    }
    m_shell->setSection(m_section);
    Q_EMIT stateChanged();
}

QWidget* LibraryPage::buildSection() {
    const QString section = m_section;
    if (section == u"plugins"_s) {
        auto* page = new ExtensionsPage(*m_extensions);
        connect(page, &ExtensionsPage::openSettings, this, &LibraryPage::configurePlugin);
        connect(page, &ExtensionsPage::openClipboard, this,
                [this] { selectSection(u"clipboard"_s); });
        connect(page, &ExtensionsPage::openNotepad, this, &LibraryPage::openNotepad);
        return page;
    }
    if (section == u"clipboard"_s) {
        if (!m_extensions->enabled(u"clipboard"_s)) {
            auto* off = new SectionPlaceholder(QString(), u"block"_s, u"剪贴板插件已停用"_s,
                                               u"前往插件中心"_s);
            off->setObjectName(u"clipboardDisabled"_s);
            connect(off, &SectionPlaceholder::actionTriggered, this,
                    [this] { selectSection(u"plugins"_s); });
            return off;
        }
        auto* page = new ClipboardPage(*this);
        m_clipboardPage = page;
        return page;
    }
    if (section == u"account"_s) {
        return new AccountPage(*m_account, *m_services);
    }
    if (section == u"settings"_s) {
        return new SettingsPage(settingsInputs(QString()));
    }
    if (section == u"pluginSettings"_s) {
        auto* holder = new QWidget;
        holder->setObjectName(u"pluginSettings"_s);
        auto* column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 14, 0, 0);
        column->setSpacing(0);
        auto* back = new QPushButton(u"返回插件中心"_s, holder);
        back->setObjectName(u"sectionBack"_s);
        back->setProperty("variant", u"text"_s);
        back->setIcon(GlassIcons::icon(u"back"_s, GlassTheme::seed(), 18));
        back->setCursor(Qt::PointingHandCursor);
        connect(back, &QPushButton::clicked, this, [this] { selectSection(u"plugins"_s); });
        auto* backRow = new QHBoxLayout;
        backRow->setContentsMargins(18, 0, 18, 0);
        backRow->addWidget(back);
        backRow->addStretch(1);
        column->addLayout(backRow);
        column->addWidget(new SettingsPage(settingsInputs(m_pluginInSettings)), 1);
        return holder;
    }
    auto* overview = new LumoOverview(*m_extensions, m_account->signedIn());
    connect(overview, &LumoOverview::sectionSelected, this, &LibraryPage::selectSection);
    connect(this, &LibraryPage::accountChanged, overview,
            [this, overview] { overview->setSignedIn(m_account->signedIn()); });
    return overview;
}

} // namespace lumo
