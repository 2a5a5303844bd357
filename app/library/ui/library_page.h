#pragma once

#include "app/core/async.h"
#include "app/library/ui/clipboard_page.h"
#include "app/settings/ui/settings_page.h"
#include "app/startup/storage_location.h"
#include "app/store/clip.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace lumo {

class AccountController;
class ActionRunner;
class ClientServices;
class ClipStore;
class ClipboardCapture;
class ClipThumbnails;
class DesktopController;
class ExtensionController;
class LibraryActions;
class LumoShell;
class PluginActionRegistry;
class QuickBarProcess;
class SnackBar;
class ThumbnailCache;

// The main window's root page. It owns what the window shares (extension controller, plug-in
// action registry, thumbnails), starts everything in a fixed order when first shown, and fills
// the shell's content panel according to the section. Its own section is the clipboard page.
class LibraryPage : public QWidget {
    Q_OBJECT
public:
    LibraryPage(ClipStore& store, StorageLocation location, DesktopController& desktop, bool hidden,
                QWidget* parent = nullptr);
    ~LibraryPage() override;

    // Page operations.
    void selectSection(const QString& section);
    void configurePlugin(const QString& id);
    Task<> refresh();
    Task<> copy(Clip clip, bool quick = false);
    Task<> change(Clip clip, bool remove = false);
    // Opens the clip in the translation window (while the translation module is on); any
    // failure is a FormatError with the page's sentence.
    Task<> translateClip(Clip clip, bool hideOrigin);
    // Header buttons: their failures end in the page's notice.
    void toggleQuickBar();
    void hideToTray();
    // A short notice at the bottom of the window; nothing once the page is disposed.
    void message(const QString& text);
    // Automatic or manual ("收集") capture of the clipboard (ClipboardCapture).
    Task<> capture(bool manual);
    // The pause button: stores the negated flag, then takes it; "无法保存设置" on failure.
    Task<> togglePause();
    // The pause-changed callback of the clipboard module's settings.
    void setPaused(bool paused);
    // The desktop controller's before-quit step: stops the timers and automatic capture and
    // waits for a running capture to finish.
    Task<> stopForQuit();
    // Cancels the timers and lets go of the shared objects; later results change nothing.
    void dispose();

    // Page state, for the screens below it.
    const QString& section() const { return m_section; }
    const QString& pluginInSettings() const { return m_pluginInSettings; }
    const QString& query() const { return m_query; }
    const QString& filter() const { return m_filter; }
    // The store's list as last shown, before the image filter.
    const QList<Clip>& clips() const { return m_clips; }
    // What the grid shows: the list with the image filter applied.
    QList<Clip> shownClips() const;
    const std::optional<QString>& statusLine() const { return m_statusLine; }
    bool paused() const;
    bool desktopReady() const { return m_desktopReady; }
    bool disposed() const { return m_disposed; }
    quint64 refreshGeneration() const { return m_generation; }
    // Finishes when the services start-up did (the account-ready signal).
    bool servicesReady() const { return m_servicesReady; }
    bool started() const { return m_started; }

    ClipStore& store() const { return m_store; }
    DesktopController& desktop() const { return m_desktop; }
    ExtensionController& extensions() const { return *m_extensions; }
    AccountController& account() const { return *m_account; }
    ClientServices& clientServices() const { return *m_services; }
    PluginActionRegistry& registry() const { return *m_registry; }
    ClipThumbnails* thumbnails() const { return m_thumbnails; }
    ClipboardCapture& clipboardCapture() const { return *m_capture; }
    QuickBarProcess& quickBar() const { return *m_quickBar; }
    LibraryActions& actions() const { return *m_actions; }
    ActionRunner& runner() const { return *m_runner; }
    LumoShell* shell() const { return m_shell; }
    ClipboardPage* clipboardPage() const { return m_clipboardPage; }

    void setQuery(const QString& query);
    void setFilter(const QString& filter);
    // Starts the page as the first showing does; tests call it directly.
    void start();

Q_SIGNALS:
    // The page's state changed in a way the screens below show.
    void stateChanged();
    // The list shown by the grid changed.
    void clipsChanged();
    void messageShown(const QString& text);
    // Card actions of the library actions (translation, pinned images, notepad).
    void translateRequested(const lumo::Clip& clip);
    void pinRequested(const lumo::Clip& clip);
    void notepadRequested();
    // The account controller changed: session, profile, status message or reachability.
    void accountChanged();
    // The services start-up has finished (the account is ready).
    void servicesFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Task<> servicesStartup();
    // Start-up steps 5–6: the start-up report and the first account hand-over, once the account
    // is ready.
    Task<> accountHandOver();
    // Account changed: redraw, and pull the preferences of a newly signed-in user.
    void handleAccountChanged();
    Task<> syncAccount(QString id);
    Task<> mainStartup();
    void setStatusLine(std::optional<QString> text);
    // Runs task nobody awaits; its failure shows a FormatError's own sentence, else failure.
    void runDetached(Task<> task, QString failure, const char* what);
    // A list refresh whose failure is shown.
    void refreshDetached();
    // Counts one use of a feature in the background.
    void recordUsage(QString feature);
    void installDesktopCallbacks();
    Task<> syncExtensionShortcuts();
    void prewarmOrHideQuickBar();
    void featuresChanged();
    void redraw();
    QWidget* buildSection();
    QString contentKey() const;
    SettingsPage::Inputs settingsInputs(const QString& module);

    ClipStore& m_store;
    StorageLocation m_location;
    DesktopController& m_desktop;
    bool m_hidden;

    std::unique_ptr<ExtensionController> m_extensions;
    std::unique_ptr<AccountController> m_account;
    std::unique_ptr<ClientServices> m_services;
    std::unique_ptr<PluginActionRegistry> m_registry;
    ThumbnailCache* m_thumbnailCache = nullptr; // child QObject
    ClipThumbnails* m_thumbnails = nullptr;     // child QObject, over the cache
    ClipboardCapture* m_capture = nullptr;      // child QObject
    QuickBarProcess* m_quickBar = nullptr;      // child QObject
    LibraryActions* m_actions = nullptr;        // child QObject
    ActionRunner* m_runner = nullptr;           // the clipboard page's actions

    LumoShell* m_shell = nullptr;
    SnackBar* m_snackBar = nullptr;
    QPointer<ClipboardPage> m_clipboardPage;
    QString m_contentKey;

    QString m_section = QStringLiteral("home");
    QString m_pluginInSettings = QStringLiteral("clipboard");
    QString m_query;
    QString m_filter = QStringLiteral("all");
    QList<Clip> m_clips;
    quint64 m_generation = 0;
    std::optional<QString> m_statusLine;
    bool m_desktopReady = false;
    bool m_started = false;
    bool m_servicesReady = false;
    QString m_syncedAccount;
    bool m_accountSyncing = false;
    bool m_disposed = false;
};

} // namespace lumo
