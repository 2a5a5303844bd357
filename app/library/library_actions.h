#pragma once

#include "app/core/async.h"
#include "app/store/clip.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace lumo {

class ClipStore;
class DesktopChannel;
class ExtensionController;
class PluginActionRegistry;
class QuickBarProcess;

// The library window's actions that reach beyond the list: screenshots, pinning, the quick bar
// and its commands, as the handlers of the four built-in plug-ins. The library page owns one,
// creates it during its main start-up and registers it with registerBuiltinHandlers().
class LibraryActions : public QObject {
    Q_OBJECT
public:
    static constexpr int kScreenshotRounds = 120;
    static constexpr std::chrono::milliseconds kScreenshotPoll{250};
    static constexpr qsizetype kMaxScreenshotBytes = kMaxClipBytes;

    // Short notice at the bottom of the page.
    using Notice = std::function<void(QString message)>;

    // What the actions need of the page and its controllers. Every hook may be left empty; an
    // action that needs an empty hook fails as written for that action.
    struct PageHooks {
        std::function<bool()> onScreen;        // the page is still on screen
        std::function<QRect()> windowBounds;   // the main window's current bounds
        std::function<bool()> windowShown;     // visible and not minimised
        std::function<Task<>()> showWindow;    // DesktopController.show
        std::function<Task<>()> hideWindow;    // DesktopController.hide
        std::function<Task<>()> openMain;      // show, then select "clipboard"
        std::function<Task<>(Clip)> copyQuick; // copy(clip, quick: true)
        std::function<void(QString id)> setLastFingerprint;
        std::function<void()> refreshList;
        std::function<void(QString feature)> recordUsage;
        // Opens a dialog with a title, a message and one button; completes when it is closed.
        std::function<Task<>(QString title, QString message, QString button)> dialog;
        std::function<bool()> noteWindowMode;
        std::function<Task<>()> closeNoteWindow; // save and close the note window
        std::function<Task<>()> openNotepad;
        std::function<Task<>(Clip clip, bool hideOrigin)> translateClip;
        // openTranslationForContent(id, source, recognised text)
        std::function<Task<>(QString id, QString source, QString text)> openTranslation;
        // The clipboard's image as encoded bytes; reads QClipboard when empty.
        std::function<Task<std::optional<QByteArray>>()> clipboardImage;
    };

    LibraryActions(ClipStore& store, ExtensionController& extensions, DesktopChannel& channel,
                   QuickBarProcess& quickBar, Notice notice, PageHooks hooks,
                   QObject* parent = nullptr);

    // The handlers of "app.lumo.clipboard", "app.lumo.notepad", "app.lumo.screenshot" and
    // "app.lumo.translation", registered with their built-in manifests.
    void registerBuiltinHandlers(PluginActionRegistry& registry);

    Task<> startScreenshot(bool translate);
    Task<> pinImage(Clip clip);
    Task<> quickBarAction(QString action, std::optional<QString> clipId);
    Task<> toggleQuickBar();

    bool screenshotRunning() const { return m_screenshotRunning; }
    std::optional<QPointF> pinOffset(const QString& clipId) const;

    // The executable started for pin and translation windows; the running program by default.
    void setExecutable(QString path) { m_executable = std::move(path); }
    const QString& executable() const { return m_executable; }
    // Shortens the screenshot wait (tests).
    void setScreenshotWait(int rounds, std::chrono::milliseconds interval);

private:
    Task<> runScreenshot(bool translate);
    Task<> reportScreenshotError(QString message);
    Task<std::optional<QByteArray>> readClipboardImage();
    Task<qint64> clipboardRevision();
    bool onScreen() const;

    ClipStore& m_store;
    ExtensionController& m_extensions;
    DesktopChannel& m_channel;
    QuickBarProcess& m_quickBar;
    Notice m_notice;
    PageHooks m_hooks;
    QString m_executable;
    QHash<QString, QPointF> m_pinOffsets;
    bool m_screenshotRunning = false;
    int m_rounds = kScreenshotRounds;
    std::chrono::milliseconds m_interval = kScreenshotPoll;
};

} // namespace lumo
