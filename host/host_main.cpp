#include "host/host_main.h"

#include "app/app_entry.h"
#include "host/command_line.h"
#include "host/first_frame.h"
#include "host/host.h"
#include "host/host_channel.h"
#include "host/host_window.h"
#include "host/install_layout.h"
#include "host/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>
#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(Q_OS_WIN)
#include <windows.h>

#include <shellapi.h>
#endif

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

// Without a display Qt would abort inside QApplication; end with the host's failure code instead.
bool displayAvailable() {
#if defined(Q_OS_WIN)
    return true;
#endif
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

void print(FILE* stream, const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// The process's arguments, the program path first. On Windows argv is in the ANSI code page, so
// the wide command line is split the way the shell does instead.
QStringList processArguments([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
#if defined(Q_OS_WIN)
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        QStringList arguments;
        for (int i = 0; i < count; ++i) {
            arguments.append(QString::fromWCharArray(wide[i]));
        }
        LocalFree(wide);
        return arguments;
    }
#endif
    return CommandLine::fromArgv(argc, argv);
}

} // namespace

int runHost(int argc, char** argv, void (*startApplication)(const HostContext&)) {
#if defined(Q_OS_WIN)
    // Regular expressions without the JIT: its stack is a per-thread object whose destructor, in
    // this MinGW build, runs after the emulated thread-local storage is freed, so every worker
    // thread that matched one (Qt's own name filters included) could crash as it ends. Lumo's
    // patterns are short; the interpreter is quick enough. Before anything compiles a pattern.
    qputenv("QT_ENABLE_REGEXP_JIT", "0");
#endif
    // Before QApplication, which removes and acts on its own switches.
    const auto commandLine = CommandLine::parse(processArguments(argc, argv));
    // Answered before anything touches the display or the data directory.
    switch (commandLine.request) {
    case CommandLine::Request::Help:
        print(stdout, CommandLine::helpText());
        return 0;
    case CommandLine::Request::Version:
        print(stdout, CommandLine::versionText());
        return 0;
    case CommandLine::Request::UnknownSwitch:
        print(stderr, CommandLine::unknownSwitchText(commandLine.unknownSwitch));
        return 2;
    case CommandLine::Request::Run:
        break;
    }
    if (!displayAvailable()) {
        std::fputs("lumo: no display to create the window on\n", stderr);
        return 1;
    }
#if defined(__GLIBC__)
    // One heap for every thread: the allocator otherwise gives each thread that allocates (event
    // reader, store worker, pool threads) an arena of its own, whose free pages stay resident.
    // Nothing here allocates from several threads at once often enough to contend.
    mallopt(M_ARENA_MAX, 1);
    // Blocks of a megabyte and more (a big text, a decoded screenshot) get pages of their own,
    // returned when freed. A fixed threshold also keeps the allocator from raising it after such
    // a block is freed, which would put the next ones on the heap, resident after their free.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif

    QApplication app(argc, argv);
    QApplication::setApplicationName(u"lumo"_s);
    // Pool threads (hashing a capture, encoding an image) wait for their next task without a
    // time-out: a thread that ends 30 s after its last task wakes the resting program for
    // nothing, and the next task has to start a new one.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);

    std::unique_ptr<SingleInstance> instance;
    if (!commandLine.child) {
        instance = std::make_unique<SingleInstance>(QString::fromUtf16(
            commandLine.integrationTest ? SingleInstance::kTestName : SingleInstance::kName));
        if (!instance->claim()) {
            if (!commandLine.hidden) {
                instance->requestShow();
            }
            return 0;
        }
    }

    HostOptions options;
    options.integrationTest = commandLine.integrationTest;
    // In the system's own spelling: the Windows start-up entry stores it with backslashes.
    options.executablePath = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    const InstallLayout layout(QCoreApplication::applicationDirPath());
    options.ocrPluginPath = layout.ocrPluginPath();
    Host host(options);
    HostWindow& window = host.window();
    if (instance) {
        QObject::connect(instance.get(), &SingleInstance::showRequested, &window,
                         [&host] { host.handleShowRequest(); });
    }

    HostContext context;
    context.window = &window;
    context.channel = &host.channel();
    context.arguments = commandLine.arguments;
    context.applicationSupportDirectory =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    context.dataDirectory = layout.dataDirectory();
    startApplication(context);

    if (qEnvironmentVariableIsSet("LUMO_REPORT_FIRST_FRAME")) {
        reportFirstFrame(window);
    }
    if (!commandLine.hidden) {
        // Shown once the event loop runs, so the first frame already has the module's content.
        QTimer::singleShot(0, &window, [&window] { window.show(); });
    }
    return QApplication::exec();
}

} // namespace lumo
