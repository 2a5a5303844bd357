#include "app/app_entry.h"

#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/system_tray.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/extensions/ui/extensions_page.h"
#include "app/quickbar/ui/pin_window.h"
#include "app/quickbar/ui/quick_bar_window_app.h"
#include "app/startup/arguments.h"
#include "app/startup/qt_translation.h"
#include "app/startup/storage_location.h"
#include "app/startup/ui/tessaly.h"
#include "app/store/clip_store.h"
#include "app/store/relocation.h"
#include "app/theme/ui/failure_screen.h"
#include "app/theme/ui/window_placement.h"
#include "app/translation/ui/translation_window.h"
#include "channel/desktop_channel.h"

#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace lumo {
namespace {

const QString kCustomLocationMissing =
    u"自定义存储位置不可用，请连接原磁盘或恢复原目录。不会创建空数据库替代原记录。"_s;

void prepareMainWindow(QWidget* window) {
    window->setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 0));
    window->setPalette(palette);
    window->setWindowTitle(u"Lumo"_s);
    // 1100 × 720, or what the screen has room for.
    setWindowMinimumSize(window, QSize(420, 500));
    resizeWindow(window, QSize(1100, 720));
}

Task<> runMain(HostContext context, bool hidden) {
    QPointer<QWidget> window = context.window;
    prepareMainWindow(window);

    auto stabilizing = StorageLocation::stable(context.applicationSupportDirectory);
    auto location = co_await stabilizing;
    auto reading = location.read();
    const auto config = co_await reading;
    const QString databasePath = config ? config->path : location.defaultDatabasePath();
    // What a move of the database that was cut off left in another directory goes first.
    Relocation::clearLeftover(databasePath);
    // A moved database is never replaced by a new, empty one.
    if (config && !QFileInfo::exists(databasePath)) {
        throw FileSystemError(kCustomLocationMissing, databasePath);
    }
    auto opening = ClipStore::open(databasePath, config ? ClipStore::Opening::ExistingOnly
                                                        : ClipStore::Opening::CreateIfMissing);
    auto store = co_await opening;
    if (!window) {
        co_return;
    }
    auto* controller = new DesktopController(*store, *context.channel,
                                             std::make_unique<WidgetWindowService>(window),
                                             std::make_unique<SystemTray>());
    auto* root = new Tessaly(std::move(store), std::move(location), controller, hidden);
    setWindowContent(window, root);
    // From here on a close is the controller's to handle: without a tray it quits through the
    // controller, which stops capture and the quick bar and closes the database first. Qt must
    // not end the program on its own when the window closes. (The failure screen keeps Qt's
    // rule: closing it ends the program.)
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

Task<> runChild(HostContext context, Route route) {
    if (route.mode == Route::Mode::QuickBar) {
        auto opening = openQuickBarWindow(context.window, context.channel, route.argument);
        co_await opening;
        co_return;
    }
    if (route.mode == Route::Mode::Pin) {
        auto opening = openPinWindow(context.window, route.argument);
        co_await opening;
        co_return;
    }
    auto opening = openTranslationWindow(context.window, context.channel, route.argument);
    co_await opening;
}

Task<> run(HostContext context) {
    QPointer<QWidget> window = context.window;
    try {
        const Route route = routeArguments(context.arguments);
        if (route.mode == Route::Mode::Main) {
            auto running = runMain(context, route.hidden);
            co_await running;
        } else {
            auto running = runChild(context, route);
            co_await running;
        }
    } catch (const std::exception& error) {
        if (window) {
            showFailureScreen(window, describeError(error));
        }
    }
}

} // namespace

void startApplication(const HostContext& context) {
    // In every mode: the child windows have text fields and file dialogs too.
    installQtTranslation(QCoreApplication::applicationDirPath());
    if (!context.dataDirectory.isEmpty()) {
        ExtensionsPage::setPackageDirectory(context.dataDirectory + u"/extensions"_s);
    }
    // The task runs on by itself; run() catches every failure.
    run(context);
}

} // namespace lumo
