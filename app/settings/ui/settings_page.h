#pragma once

#include "app/core/async.h"
#include "app/settings/settings_actions.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace lumo {

class CleanupPage;
class SettingsView;

// The one screen through which the user changes Lumo's settings: the frame around one view. The
// general view (no module) shows five categories behind a navigation column, or a strip of chips
// when it is narrower than 760 pixels, and the view of the chosen category; the module view shows
// the view of one optional module. The state and the actions are SettingsActions' (one runner for
// the screen, its result ends in a dialog); the views update in place when it changes.
class SettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kNarrowBelow = 760;
    static constexpr int kNavigationWidth = 194;

    using Inputs = SettingsInputs;
    using PickedFile = lumo::PickedFile;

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

    void setDialogs(Dialogs dialogs);

    // The state and the actions the views call.
    SettingsActions& actions() const { return *m_actions; }

    // Screen state.
    const QString& category() const { return m_category; }
    bool moduleView() const { return !module().isEmpty(); }
    const QString& module() const { return m_actions->inputs().module; }
    bool narrow() const { return m_narrow; }
    bool busy() const { return m_actions->busy(); }
    const std::optional<QString>& result() const { return m_actions->result(); }
    bool resultFailed() const { return m_actions->resultFailed(); }
    const DesktopPreferences& draft() const { return m_actions->draft(); }
    const std::optional<StorageUsage>& usage() const { return m_actions->usage(); }
    const std::optional<int>& retentionDays() const { return m_actions->retentionDays(); }
    const std::optional<bool>& paused() const { return m_actions->paused(); }
    const std::optional<AppRelease>& release() const { return m_actions->release(); }
    bool loaded() const { return m_actions->loaded(); }
    // The view on screen (of the category, or of the module).
    SettingsView* view() const { return m_view; }
    // The cleanup page while it is pushed over the clipboard view.
    CleanupPage* cleanupPage() const;

    // Shows another category (general view only).
    void selectCategory(const QString& id);
    // Replaces one field of the draft; everything else stays as edited.
    void updateDraft(const std::function<void(DesktopPreferences&)>& edit);
    // Takes a fresh draft from the desktop controller (as when the page is given another one).
    void resetDraft();
    void openCleanup();
    void closeCleanup();

    // The action runner: runs action unless busy; its text (if any) becomes the result text and
    // is shown in the result dialog. Returns false when busy.
    bool runAction(std::function<Task<std::optional<QString>>()> action);

Q_SIGNALS:
    // An action has finished (its result, if any, is set).
    void actionFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyWidth(int width);
    void buildNavigation();
    void updateNavigation();
    void buildContent();
    void showView();
    void showFrame();
    void showResultDialog();

    SettingsActions* m_actions;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_main = nullptr;
    QWidget* m_navigation = nullptr;    // the column of the wide layout
    QScrollArea* m_chipStrip = nullptr; // the chips of the narrow layout
    QHBoxLayout* m_chipRow = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr; // title, subtitle, progress, result, view, footer
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_result = nullptr;
    SettingsView* m_view = nullptr;
    QPointer<CleanupPage> m_cleanup;

    QString m_category = QStringLiteral("general");
    bool m_narrow = false;
    bool m_closed = false;
};

} // namespace lumo
