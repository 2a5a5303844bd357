#pragma once

#include "app/core/async.h"
#include "app/quickbar/quick_bar_protocol.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QProcess;

namespace lumo {

class OneShot;

// The main process's link to the quick-bar child: starts the program's own executable with
// "--quick-bar-window <database> --hidden", keeps it running hidden, shows and hides the bar with
// command lines and hands the child's action messages to the action callback.
class QuickBarProcess : public QObject {
    Q_OBJECT
public:
    using ActionCallback = std::function<Task<>(QString action, std::optional<QString> id)>;
    // Receives the failure of an action callback; without one the failure is logged.
    using ErrorHandler = std::function<void(const std::exception& error)>;

    static constexpr std::chrono::milliseconds kReadyTimeout{10'000};
    static constexpr std::chrono::milliseconds kHideTimeout{2'000};
    static constexpr std::chrono::milliseconds kExitTimeout{2'000};

    explicit QuickBarProcess(ActionCallback onAction, ErrorHandler onError = {},
                             QObject* parent = nullptr);
    // Kills a child that is still running; whatever waits for that child ends at the next turn
    // of the event loop.
    ~QuickBarProcess() override;

    // The executable to start; the running program's own path by default.
    void setExecutable(QString path) { m_executable = std::move(path); }

    // Completes once a ready child exists; concurrent calls join one launch.
    Task<> prewarm(QString databasePath);
    // Hides the bar when it is believed shown, else makes sure a child runs and shows it.
    Task<> toggle(QString databasePath);
    // Hides the bar when a child runs.
    Task<> hide();
    // Hides, then asks the child to exit (killing it when it does not within 2 s). A child that
    // is still starting is killed at once.
    Task<> dispose();

    bool visible() const { return m_visible; }
    bool running() const { return m_child != nullptr; }
    // The current child's process id, or 0.
    qint64 processId() const;

    // Handles one line of the current child's standard output.
    void handleLine(const QByteArray& line);

private:
    struct Child;

    Task<> launch(QString databasePath);
    Task<> hideSteps();
    void handleChildLine(const std::shared_ptr<Child>& child, const QByteArray& line);
    void childExited(const std::shared_ptr<Child>& child, int exitCode);
    static void writeLine(const std::shared_ptr<Child>& child, const char* command);

    ActionCallback m_onAction;
    ErrorHandler m_onError;
    QString m_executable;
    std::shared_ptr<AsyncMutex> m_lock = std::make_shared<AsyncMutex>();
    std::shared_ptr<Child> m_child;
    std::shared_ptr<OneShot> m_launching;
    std::shared_ptr<OneShot> m_hideAck;
    bool m_visible = false;
};

} // namespace lumo
