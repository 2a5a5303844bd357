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

class ClientServices;
class ClipList;
class ClipStore;
class ClipboardCapture;
class DesktopChannel;
class DesktopController;
class ExtensionController;
class LibraryScreen;
class PluginActionRegistry;
class QuickBarProcess;

// The library window's actions on clips and beyond the list: copying back, favourites and
// deletion, translation, screenshots, pinning, the quick bar and its commands, the notepad, and
// the handlers of the four built-in plug-ins. The main session owns one and registers it with
// registerBuiltinHandlers() during its main start-up. What only the window can do (notices,
// dialogs, its sections and notepad) goes to the screen; without one nothing is shown.
class LibraryActions : public QObject {
    Q_OBJECT
public:
    static constexpr int kScreenshotRounds = 120;
    static constexpr std::chrono::milliseconds kScreenshotPoll{250};
    static constexpr qsizetype kMaxScreenshotBytes = kMaxClipBytes;

    // The services the actions work with; all outlive the actions.
    struct Services {
        ClipStore& store;
        ExtensionController& extensions;
        DesktopController& desktop;
        QuickBarProcess& quickBar;
        ClipboardCapture& capture;
        ClipList& list;
        ClientServices& clientServices;
    };

    explicit LibraryActions(Services services, QObject* parent = nullptr);

    // The window the actions show themselves in; null: nothing is shown.
    void setScreen(LibraryScreen* screen) { m_screen = screen; }
    // From here on the actions show nothing and change nothing after an await.
    void dispose() { m_disposed = true; }
    bool disposed() const { return m_disposed; }

    // The handlers of "app.lumo.clipboard", "app.lumo.notepad", "app.lumo.screenshot" and
    // "app.lumo.translation", registered with their built-in manifests.
    void registerBuiltinHandlers(PluginActionRegistry& registry);

    // Puts a clip back on the clipboard (loaded again by id) and moves it to the top of the list;
    // unless quick, says so. Fails with the FormatError "复制失败，请重试".
    Task<> copy(Clip clip, bool quick = false);
    // Deletes the clip, or toggles its favourite mark, then refreshes the list. Fails with the
    // FormatError "保存失败，请重试".
    Task<> change(Clip clip, bool remove = false);
    // Opens the clip in the translation window while the translation module is on, and hides the
    // main window after with hideOrigin. Any failure is a FormatError with its sentence.
    Task<> translateClip(Clip clip, bool hideOrigin);
    Task<> startScreenshot(bool translate);
    Task<> pinImage(Clip clip);
    Task<> quickBarAction(QString action, std::optional<QString> clipId);
    Task<> toggleQuickBar();
    // Opens the note window, or saves and closes it when it is open.
    Task<> openNotepad();

    bool screenshotRunning() const { return m_screenshotRunning; }
    std::optional<QPointF> pinOffset(const QString& clipId) const;

    // The executable started for pin and translation windows; the running program by default.
    void setExecutable(QString path) { m_executable = std::move(path); }
    const QString& executable() const { return m_executable; }
    // Shortens the screenshot wait (tests).
    void setScreenshotWait(int rounds, std::chrono::milliseconds interval);
    // Reads the clipboard's image as encoded bytes in place of QClipboard (tests).
    void setClipboardImageReader(std::function<Task<std::optional<QByteArray>>()> reader) {
        m_clipboardImage = std::move(reader);
    }

private:
    Task<> runScreenshot(bool translate);
    Task<> reportScreenshotError(QString message);
    Task<std::optional<QByteArray>> readClipboardImage();
    Task<qint64> clipboardRevision();
    Task<> closeNoteWindow();
    void recordUsage(QString feature);
    void notice(const QString& text);
    bool onScreen() const { return !m_disposed; }

    ClipStore& m_store;
    ExtensionController& m_extensions;
    DesktopController& m_desktop;
    DesktopChannel& m_channel;
    QuickBarProcess& m_quickBar;
    ClipboardCapture& m_capture;
    ClipList& m_list;
    ClientServices& m_clientServices;
    LibraryScreen* m_screen = nullptr;
    std::function<Task<std::optional<QByteArray>>()> m_clipboardImage;
    QString m_executable;
    QHash<QString, QPointF> m_pinOffsets;
    bool m_screenshotRunning = false;
    bool m_disposed = false;
    int m_rounds = kScreenshotRounds;
    std::chrono::milliseconds m_interval = kScreenshotPoll;
};

} // namespace lumo
