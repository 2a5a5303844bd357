// The host executable: decides whether this process may run, creates the window and its channel,
// and hands both with the command line to the application module.

#include "app/app_entry.h"
#include "host/command_line.h"
#include "host/first_frame.h"
#include "host/host_channel.h"
#include "host/host_window.h"
#include "host/single_instance.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Without a display Qt would abort inside QApplication; end with the host's failure code instead.
bool displayAvailable() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fputs("lumo: no display to create the window on\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"lumo"_s);
    QApplication::setApplicationDisplayName(u"Lumo"_s);

    const auto commandLine = lumo::CommandLine::parse(QApplication::arguments());

    std::unique_ptr<lumo::SingleInstance> instance;
    if (!commandLine.child) {
        instance = std::make_unique<lumo::SingleInstance>(
            QString::fromUtf16(commandLine.integrationTest ? lumo::SingleInstance::kTestName
                                                           : lumo::SingleInstance::kName));
        if (!instance->claim()) {
            if (!commandLine.hidden) {
                instance->requestShow();
            }
            return 0;
        }
    }

    lumo::HostWindow window;
    if (instance) {
        QObject::connect(instance.get(), &lumo::SingleInstance::showRequested, &window,
                         &lumo::HostWindow::handleShowRequest);
    }

    lumo::HostContext context;
    context.window = &window;
    context.channel = &window.channel();
    context.arguments = commandLine.arguments;
    context.applicationSupportDirectory =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    lumo::startApplication(context);

    if (qEnvironmentVariableIsSet("LUMO_REPORT_FIRST_FRAME")) {
        lumo::reportFirstFrame(window);
    }
    if (!commandLine.hidden) {
        // Shown once the event loop runs, so the first frame already has the module's content.
        QTimer::singleShot(0, &window, [&window] { window.show(); });
    }
    return QApplication::exec();
}
