// Helper process for test_async: a coroutine waits for a signal of an object that is destroyed
// while no event loop runs, and the application object is destroyed right after. Prints
// "destroyed", then what the coroutine saw when it was resumed ("gone null": the sender went
// first and its pointer reads null), then "exit" once the application object is gone.

#include "app/core/async.h"

#include <QCoreApplication>
#include <QPointer>

#include <cstdio>

class Named : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void named(const QString& name);
};

namespace {

lumo::Task<> waitForName(Named* object) {
    const QPointer<Named> sender(object);
    auto naming = lumo::signalOrGone(object, &Named::named);
    const std::optional<QString> name = co_await naming;
    std::printf("%s %s\n", name ? "named" : "gone", sender ? "alive" : "null");
}

} // namespace

int main(int argc, char** argv) {
    {
        QCoreApplication app(argc, argv);
        auto* object = new Named;
        auto waiting = waitForName(object);
        delete object;
        std::printf("destroyed\n");
    }
    std::printf("exit\n");
    return 0;
}

#include "async_exit_child.moc"
