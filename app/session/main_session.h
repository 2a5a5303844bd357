#pragma once

#include "app/core/async.h"
#include "app/startup/storage_location.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace lumo {

class AccountController;
class ClientServices;
class ClipList;
class ClipStore;
class ClipboardCapture;
class DesktopController;
class ExtensionController;
class LibraryActions;
class LibraryScreen;
class PluginActionRegistry;
class QuickBarProcess;
class ThumbnailCache;

// The main process's services, without a widget: it creates and owns the extension controller,
// the account controller, the client services, the plug-in action registry, the thumbnail cache,
// clipboard capture, the quick-bar process link, the library actions and the clip list, and
// starts them in a fixed order (start). The application root creates it with the store, the
// storage location, the desktop controller and the hidden flag, and the library page shows it
// (setScreen). Everything runs on the main thread.
class MainSession : public QObject {
    Q_OBJECT
public:
    MainSession(ClipStore& store, StorageLocation location, DesktopController& desktop, bool hidden,
                QObject* parent = nullptr);
    ~MainSession() override;

    // The window that shows the session (the library page); null: nothing is shown. It must
    // outlive the session or be taken away first.
    void setScreen(LibraryScreen* screen);
    LibraryScreen* screen() const { return m_screen; }

    // The start-up, once: listens to the extension and account controllers, starts the services
    // start-up without waiting (its end is the account-ready signal, servicesFinished) and the
    // main start-up. Failures end in the status line.
    void start();
    // The desktop controller's before-quit step: closes the quick bar, saves the open note, stops
    // the timers and automatic capture and waits for a running capture to finish.
    Task<> stopForQuit();
    // Cancels the timers and lets go of the controllers; later results change nothing.
    void dispose();

    // A notice on the screen; nothing once disposed or without a screen.
    void notify(const QString& text);
    // Automatic or manual ("收集") capture of the clipboard.
    Task<> capture(bool manual);
    // The pause button: stores the negated flag, then takes it; "无法保存设置" on failure.
    Task<> togglePause();
    // A pause flag stored elsewhere (the clipboard module's settings).
    void setPaused(bool paused);
    bool paused() const;

    const std::optional<QString>& statusLine() const { return m_statusLine; }
    bool started() const { return m_started; }
    // Set once the desktop controller has been initialised.
    bool desktopReady() const { return m_desktopReady; }
    // Set once the services start-up has finished (the account is ready).
    bool servicesReady() const { return m_servicesReady; }
    bool disposed() const { return m_disposed; }
    bool hidden() const { return m_hidden; }

    ClipStore& store() const { return m_store; }
    const StorageLocation& location() const { return m_location; }
    DesktopController& desktop() const { return m_desktop; }
    ExtensionController& extensions() const { return *m_extensions; }
    AccountController& account() const { return *m_account; }
    ClientServices& clientServices() const { return *m_services; }
    PluginActionRegistry& registry() const { return *m_registry; }
    ThumbnailCache& thumbnailCache() const { return *m_thumbnailCache; }
    ClipboardCapture& clipboardCapture() const { return *m_capture; }
    QuickBarProcess& quickBar() const { return *m_quickBar; }
    LibraryActions& actions() const { return *m_actions; }
    ClipList& list() const { return *m_list; }

Q_SIGNALS:
    // The status line, the pause flag or the start-up state changed.
    void stateChanged();
    // The extension controller changed the enabled features (before the quick bar and the
    // extension shortcuts follow).
    void featuresChanged();
    // The account controller changed: session, profile, status message or reachability.
    void accountChanged();
    // The services start-up has finished (the account is ready).
    void servicesFinished();

private:
    Task<> servicesStartup();
    Task<> mainStartup();
    // Start-up steps 5–6: the start-up report and the first account hand-over, once the account
    // is ready.
    Task<> accountHandOver();
    // Account changed: tell the screens, and pull the preferences of a newly signed-in user.
    void handleAccountChanged();
    Task<> syncAccount(QString id);
    void handleFeaturesChanged();
    void installDesktopCallbacks();
    Task<> syncExtensionShortcuts();
    void prewarmOrHideQuickBar();
    void setStatusLine(std::optional<QString> text);

    ClipStore& m_store;
    StorageLocation m_location;
    DesktopController& m_desktop;
    bool m_hidden;
    LibraryScreen* m_screen = nullptr;

    std::unique_ptr<ExtensionController> m_extensions;
    std::unique_ptr<AccountController> m_account;
    std::unique_ptr<ClientServices> m_services;
    std::unique_ptr<PluginActionRegistry> m_registry;
    ThumbnailCache* m_thumbnailCache = nullptr; // child QObject
    ClipboardCapture* m_capture = nullptr;      // child QObject
    ClipList* m_list = nullptr;                 // child QObject
    QuickBarProcess* m_quickBar = nullptr;      // child QObject
    LibraryActions* m_actions = nullptr;        // child QObject

    std::optional<QString> m_statusLine;
    bool m_started = false;
    bool m_desktopReady = false;
    bool m_servicesReady = false;
    QString m_syncedAccount;
    bool m_accountSyncing = false;
    bool m_disposed = false;
};

} // namespace lumo
