#pragma once

#include "app/core/async.h"
#include "app/store/clip.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class QTimer;
class QWidget;

namespace lumo {

class ClipStore;
class DesktopChannel;
class ExtensionController;
class QuickBar;
class CachedThumbnails;
class ThumbnailCache;
class StandardInput;

// The quick-bar child process: takes "show", "hide" and "exit" from standard input, shows the
// strip in the host window and reports "ready", "hidden" and the user's actions on standard
// output.
class QuickBarWindowApp : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMillis = 1000;
    static constexpr char16_t kListFailed[] = u"记录读取失败，请重试";

    // Writes one protocol line; by default to standard output.
    using Output = std::function<bool(const QByteArray& line)>;

    QuickBarWindowApp(QWidget* window, DesktopChannel& channel, std::unique_ptr<ClipStore> store,
                      std::unique_ptr<ExtensionController> extensions, Output output,
                      StandardInput* input);
    ~QuickBarWindowApp() override;

    Task<> show();
    Task<> hide();
    Task<> action(QString name, std::optional<QString> clipId);
    Task<> close();
    Task<> refresh();

    bool shown() const { return m_shown; }
    bool closing() const { return m_closing; }
    bool refreshing() const { return m_refreshTimer != nullptr; }
    QuickBar* bar() const { return m_bar; }

Q_SIGNALS:
    // The bar's content changed after a refresh or a module change.
    void rebuilt();
    // Closing finished; the process ends with code 0.
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void applyModules();
    Task<> setOutsideClick(bool on);
    void write(const QByteArray& line);

    QPointer<QWidget> m_window;
    DesktopChannel& m_channel;
    std::unique_ptr<ClipStore> m_store;
    std::unique_ptr<ExtensionController> m_extensions;
    std::unique_ptr<ThumbnailCache> m_thumbnailCache;
    std::unique_ptr<CachedThumbnails> m_thumbnails; // over m_thumbnailCache
    Output m_output;
    StandardInput* m_input;
    QList<Clip> m_clips;
    QTimer* m_refreshTimer = nullptr;
    QuickBar* m_bar = nullptr;
    AsyncMutex m_lock;
    bool m_closing = false;
    bool m_shown = false;
};

// The child mode's entry: sets the window up on "quickBounds", opens the store, and with the
// "clipboard" module enabled runs the bar and reports "ready" once its first frame is drawn.
// Throws on a failed start (the caller shows the start-up failure screen).
Task<> openQuickBarWindow(QWidget* window, DesktopChannel* channel, QString databasePath);

} // namespace lumo
