#pragma once

#include "app/core/async.h"
#include "app/desktop/desktop_preferences.h"
#include "app/services/app_release.h"
#include "app/startup/storage_location.h"
#include "app/store/storage_usage.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace lumo {

class AccountController;
class ActionRunner;
class ClipStore;
class DesktopController;
class ExtensionController;
class PluginActionRegistry;

// What the settings screen works on: the services it calls and, for a module view, the module and
// the library window's callbacks.
struct SettingsInputs {
    ClipStore* store = nullptr;
    StorageLocation location;
    DesktopController* desktop = nullptr;
    AccountController* account = nullptr; // asked for the newest release
    ExtensionController* extensions = nullptr;
    PluginActionRegistry* registry = nullptr; // the capture buttons of the screenshot view
    QString module;                           // empty: the general view
    std::function<void()> openNotepad;
    std::function<void(bool paused)> pauseChanged;
};

// A file chosen in the open dialog, with the size the dialog reported (-1 when it said none).
struct PickedFile {
    QString path;
    qint64 size = -1;
};

// The questions the actions ask the user; each gives nothing (or false) when cancelled. The
// screen answers them with the system's dialogs, tests answer them themselves. A question left
// unset counts as cancelled.
struct SettingsDialogs {
    std::function<Task<std::optional<QString>>(QString title, QString start)> pickFolder;
    // The chosen path of the save dialog with a proposed file name.
    std::function<Task<std::optional<QString>>(QString title, QString proposedName)> saveFile;
    std::function<Task<std::optional<PickedFile>>(QString title)> openFile;
    // The two translation settings dialogs: true after a save.
    std::function<Task<std::optional<bool>>()> chatSettings;
    std::function<Task<std::optional<bool>>()> baiduSettings;
    // A yes/no question before something that cannot be undone.
    std::function<Task<bool>(QString title, QString text, QString acceptText, QString rejectText)>
        confirm;
};

// The state and the actions of the settings screen, without a widget: the draft of the desktop
// preferences, the values read when the screen opens, and every action its buttons start. All
// actions run one at a time through one ActionRunner; each ends with a result text (or none, for
// a cancelled dialog) and actionFinished. Views show the state and call the actions; changed()
// tells them to update.
class SettingsActions : public QObject {
    Q_OBJECT
public:
    // screen: the object whose input is blocked while an action runs (may be null).
    SettingsActions(SettingsInputs inputs, QObject* screen, QObject* parent = nullptr);
    ~SettingsActions() override;

    const SettingsInputs& inputs() const { return m_inputs; }
    void setDialogs(SettingsDialogs dialogs) { m_dialogs = std::move(dialogs); }

    // Starts the reads of the retention, the paused flag, the storage usage and the usage
    // counters, without waiting; a failed read leaves its value unset.
    void startReads();
    // True once the reads started at opening have ended, successfully or not.
    bool loaded() const { return m_pendingReads == 0; }

    // State.
    bool busy() const;
    const std::optional<QString>& result() const { return m_result; }
    bool resultFailed() const { return m_resultFailed; }
    // The running action's progress (total 0: none reported, the bar only moves).
    int progressDone() const { return m_progressDone; }
    int progressTotal() const { return m_progressTotal; }
    const DesktopPreferences& draft() const { return m_draft; }
    const std::optional<StorageUsage>& usage() const { return m_usage; }
    const std::optional<int>& retentionDays() const { return m_retentionDays; }
    const std::optional<bool>& paused() const { return m_paused; }
    const std::optional<QMap<QString, qint64>>& counters() const { return m_counters; }
    // The release found by the last update check, newer or not.
    const std::optional<AppRelease>& release() const { return m_release; }
    bool canInstall() const { return m_release && m_release->isNewer(); }
    // The module is switched on (false without an extension controller).
    bool moduleEnabled(const QString& id) const;

    // Replaces fields of the draft; everything else stays as edited.
    void updateDraft(const std::function<void(DesktopPreferences&)>& edit);
    // Takes a fresh draft from the desktop controller.
    void resetDraft();

    // The actions. Each returns false when another one is running (then nothing happens).
    bool saveDraft(QString successText);
    // Saves the draft with the clipboard view's sentence, which says whether it applies now.
    bool saveQuickBar();
    bool resumeHint();
    bool setStartup(bool enabled);
    bool setStartupMode(bool showOnLogin);
    bool refreshStartup();
    bool changeDataDirectory();
    bool exportBackup();
    bool importBackup();
    bool checkForUpdates();
    bool installUpdate();
    bool setPaused(bool paused);
    bool setRetention(int days);
    bool setTranslationSource(const QString& source);
    bool configureChat();
    bool configureBaidu();
    // Reads the storage usage again (after the cleanup page cleared records).
    void rereadUsage();
    // The capture buttons: the plug-in command directly, not through the runner.
    void dispatchCommand(const QString& pluginId, const QString& commandId);
    // The notepad view's button: the library window's action, while the module is on.
    void openNotepad();

    // The runner: runs action unless busy; its text (if any) becomes the result text. Returns
    // false when busy.
    bool run(std::function<Task<std::optional<QString>>()> action);

Q_SIGNALS:
    // Any state above changed (also when the desktop or extension controller notified).
    void changed();
    // An action has finished (its result, if any, is set).
    void actionFinished(bool ok);

private:
    // A provider's settings dialog; once it saved, source becomes the translation source and
    // saved the result text.
    bool configureProvider(std::function<Task<std::optional<bool>>()> dialog, QString source,
                           QString saved);
    void setProgress(int done, int total);
    // Reads the store's usage again into actions (while it still exists).
    static Task<> readUsageInto(QPointer<SettingsActions> actions, ClipStore* store);

    SettingsInputs m_inputs;
    SettingsDialogs m_dialogs;
    ActionRunner* m_runner;
    std::optional<QString> m_result;
    bool m_resultFailed = false;
    std::optional<QString> m_pendingResult;
    int m_progressDone = 0;
    int m_progressTotal = 0;
    DesktopPreferences m_draft;
    std::optional<int> m_retentionDays;
    std::optional<bool> m_paused;
    std::optional<StorageUsage> m_usage;
    std::optional<QMap<QString, qint64>> m_counters;
    std::optional<AppRelease> m_release;
    int m_pendingReads = 0;
};

} // namespace lumo
