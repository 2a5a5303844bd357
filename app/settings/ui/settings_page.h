#pragma once

#include "app/core/async.h"
#include "app/desktop/desktop_preferences.h"
#include "app/services/app_release.h"
#include "app/startup/storage_location.h"
#include "app/store/storage_usage.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace lumo {

class AccountController;
class ActionRunner;
class CleanupPage;
class ClipStore;
class DesktopController;
class ExtensionController;
class PluginActionRegistry;

// The one screen through which the user changes Lumo's settings. The general view (no module)
// shows five categories behind a navigation column, or a strip of chips when it is narrower than
// 760 pixels; the module view shows the settings of one optional module. Every change goes through
// one action runner, whose result ends in a dialog; the desktop preferences are edited as a draft
// that only the save buttons hand to the desktop controller.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 760;
    static constexpr int kNavigationWidth = 194;

    struct Inputs {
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

    // The system dialogs the page opens; tests answer them. Each gives nothing when cancelled.
    struct Dialogs {
        std::function<Task<std::optional<QString>>(QWidget* parent, QString title, QString start)>
            pickFolder;
        // The chosen path of the save dialog with a proposed file name.
        std::function<Task<std::optional<QString>>(QWidget* parent, QString title,
                                                   QString proposedName)>
            saveFile;
        std::function<Task<std::optional<PickedFile>>(QWidget* parent, QString title)> openFile;
        // The two translation settings dialogs: true after a save.
        std::function<Task<std::optional<bool>>(QWidget* parent)> chatSettings;
        std::function<Task<std::optional<bool>>(QWidget* parent)> baiduSettings;
    };
    static Dialogs systemDialogs();

    explicit SettingsPage(Inputs inputs, QWidget* parent = nullptr);
    ~SettingsPage() override;

    void setDialogs(Dialogs dialogs) { m_dialogs = std::move(dialogs); }

    // Screen state.
    const QString& category() const { return m_category; }
    bool moduleView() const { return !m_inputs.module.isEmpty(); }
    const QString& module() const { return m_inputs.module; }
    bool narrow() const { return m_narrow; }
    bool busy() const;
    const std::optional<QString>& result() const { return m_result; }
    bool resultFailed() const { return m_resultFailed; }
    const DesktopPreferences& draft() const { return m_draft; }
    const std::optional<StorageUsage>& usage() const { return m_usage; }
    const std::optional<int>& retentionDays() const { return m_retentionDays; }
    const std::optional<bool>& paused() const { return m_paused; }
    // The release found by the last update check, newer or not.
    const std::optional<AppRelease>& release() const { return m_release; }
    // True once the reads started at opening have ended, successfully or not.
    bool loaded() const { return m_pendingReads == 0; }
    // The cleanup page while it is pushed over the clipboard view.
    CleanupPage* cleanupPage() const;

    void selectCategory(const QString& id);
    // Replaces one field of the draft; everything else stays as edited.
    void updateDraft(const std::function<void(DesktopPreferences&)>& edit);
    // Takes a fresh draft from the desktop controller (as when the page is given another one).
    void resetDraft();

    // The actions, as the buttons start them.
    void saveDraft(QString successText);
    void resumeHint();
    void setStartup(bool enabled);
    void setStartupMode(bool showOnLogin);
    void refreshStartup();
    void changeDataDirectory();
    void exportBackup();
    void importBackup();
    // The running action's progress: a bar that fills instead of one that only moves.
    void showProgress(int done, int total);
    void checkForUpdates();
    void installUpdate();
    void setPausedFlag(bool paused);
    void setRetention(int days);
    void setTranslationSource(const QString& source);
    void configureChat();
    void configureBaidu();
    void openCleanup();
    void closeCleanup();

    // The action runner: runs action unless busy; its text (if any) becomes the result text and
    // is shown in the result dialog. Returns false when busy.
    bool runAction(std::function<Task<std::optional<QString>>()> action);

Q_SIGNALS:
    // After every redraw of the content.
    void redrawn();
    // An action has finished (its result, if any, is set).
    void actionFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void scheduleRedraw();
    void redraw();
    void applyWidth(int width);
    void buildNavigation();
    void updateNavigation();
    QWidget* buildContent();
    void startReads();
    void rereadUsage();

    // Sections; each adds a card to column.
    void addShortcutSection(QVBoxLayout* column);
    void addQuickBarSection(QVBoxLayout* column);
    void addStartupSection(QVBoxLayout* column);
    void addDataDirectorySection(QVBoxLayout* column);
    void addSpaceSection(QVBoxLayout* column);
    void addBackupSection(QVBoxLayout* column);
    void addVersionSection(QVBoxLayout* column);
    void addPrivacySection(QVBoxLayout* column);
    void addClipRecordsSection(QVBoxLayout* column);
    void addRetentionSection(QVBoxLayout* column);
    void addCleanupSection(QVBoxLayout* column);
    void addTranslationSection(QVBoxLayout* column);
    void addScreenshotSection(QVBoxLayout* column);
    void addNotepadSection(QVBoxLayout* column);
    void addShortcutEditor(QVBoxLayout* column, const Shortcut& shortcut,
                           std::function<void(DesktopPreferences&, const Shortcut&)> assign,
                           const QString& objectName);
    void addStatusMessage(QVBoxLayout* column);

    bool canInstall() const;
    void showResultDialog();
    void dispatchCommand(const QString& pluginId, const QString& commandId);

    Inputs m_inputs;
    Dialogs m_dialogs;
    ActionRunner* m_runner;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_main = nullptr;
    QWidget* m_navigation = nullptr;    // the column of the wide layout
    QScrollArea* m_chipStrip = nullptr; // the chips of the narrow layout
    QHBoxLayout* m_chipRow = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPointer<CleanupPage> m_cleanup;

    QString m_category = QStringLiteral("general");
    bool m_narrow = false;
    std::optional<QString> m_result;
    bool m_resultFailed = false;
    std::optional<QString> m_pendingResult;
    int m_progressDone = 0;
    int m_progressTotal = 0; // 0: no progress reported, the bar only moves
    DesktopPreferences m_draft;
    std::optional<int> m_retentionDays;
    std::optional<bool> m_paused;
    std::optional<StorageUsage> m_usage;
    std::optional<QMap<QString, qint64>> m_counters;
    std::optional<AppRelease> m_release;
    int m_pendingReads = 0;
    bool m_redrawScheduled = false;
    bool m_closed = false;
};

} // namespace lumo
