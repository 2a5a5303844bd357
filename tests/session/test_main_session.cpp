// The main session's start-up over a real database file, with the host's side of the channel and
// the window faked, and without a widget: the order of its steps, the hidden start, and what a
// failing step leaves behind.

#include "app/core/async.h"
#include "app/desktop/desktop_controller.h"
#include "app/extensions/builtin_plugins.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/plugin_action_registry.h"
#include "app/library/clip_list.h"
#include "app/library/clipboard_capture.h"
#include "app/library/library_actions.h"
#include "app/library/library_screen.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/secure_store/secure_store.h"
#include "app/session/main_session.h"
#include "app/store/clip_store.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_window_service.h"
#include "tests/support/memory_secure_store.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using lumo::MainSession;

namespace {

// The screen's side, noting what the session asks of it.
class RecordingScreen : public lumo::LibraryScreen {
public:
    explicit RecordingScreen(QStringList& events)
        : m_events(events) {}

    void notice(const QString& text) override { notices << text; }
    lumo::Task<> showDialog(QString, QString, QString) override { co_return; }
    QRect windowBounds() const override { return {}; }
    bool windowShown() const override { return true; }
    void showClipboard() override {}
    void closeDialogs() override {}
    void afterWindowShown() override { m_events << u"after show"_s; }
    bool notepadShown() const override { return false; }
    lumo::Task<> saveAndCloseNote() override { co_return; }
    lumo::Task<> flushNote() override {
        m_events << u"flush note"_s;
        co_return;
    }

    QStringList notices;

private:
    QStringList& m_events;
};

// A session over a new database, the faked host and window, and a recording screen.
struct SessionFixture {
    QTemporaryDir dir;
    std::unique_ptr<lumo::ClipStore> store;
    lumo::test::FakeChannel channel;
    QStringList events; // the window's and the screen's, in order
    lumo::test::FakeWindowService* window = nullptr;
    std::unique_ptr<lumo::DesktopController> desktop;
    std::unique_ptr<RecordingScreen> screen;
    std::unique_ptr<MainSession> session;

    explicit SessionFixture(bool hidden = false) {
        lumo::setSystemSecureStoreForTesting(std::make_shared<lumo::test::MemorySecureStore>());
        store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
        auto service = std::make_unique<lumo::test::FakeWindowService>(&events);
        window = service.get();
        desktop =
            std::make_unique<lumo::DesktopController>(*store, channel, std::move(service), nullptr);
        screen = std::make_unique<RecordingScreen>(events);
        session = std::make_unique<MainSession>(*store, lumo::StorageLocation(dir.path()), *desktop,
                                                hidden);
        // Not about the quick bar: its child fails to start at once.
        session->quickBar().setExecutable(dir.filePath(u"no-quick-bar"_s));
        session->setScreen(screen.get());
    }
    ~SessionFixture() {
        lumo::waitFor(session->quickBar().dispose());
        session.reset();
        desktop.reset();
        try {
            lumo::waitFor(store->close());
        } catch (const std::exception&) {
            // A test closed it already.
        }
        lumo::setSystemSecureStoreForTesting(nullptr);
    }

    // Starts the session and waits until both start-ups have ended.
    bool start() {
        session->start();
        return QTest::qWaitFor(
            [this] { return session->servicesReady() && session->desktopReady() && shown(); });
    }
    bool shown() const { return called(u"showWindow"_s) >= 0 || window->minimized; }
    // The position of method's first call, or -1.
    int called(const QString& method) const {
        for (int i = 0; i < channel.calls.size(); ++i) {
            if (channel.calls[i].first == method) {
                return i;
            }
        }
        return -1;
    }
};

} // namespace

class TestMainSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QGuiApplication::clipboard()->clear(); }

    // Capture first (the first refresh lists the history), then the desktop controller's
    // callbacks and the built-in plug-ins, then the controller, then the window; the services
    // start-up ends on its own.
    void startsInOrder() {
        SessionFixture f;
        lumo::waitFor(f.store->save(std::nullopt, u"第一条"_s));
        QSignalSpy finished(f.session.get(), &MainSession::servicesFinished);
        QVERIFY(!f.session->started());
        QVERIFY(f.start());
        QVERIFY(f.session->started());
        QCOMPARE(finished.count(), 1);

        // 1. Capture started and listed the history once at least.
        QVERIFY(f.session->clipboardCapture().running());
        QVERIFY(f.session->list().generation() >= 1);
        QCOMPARE(f.session->list().clips().size(), 1);
        QCOMPARE(f.session->list().clips().first().text, u"第一条"_s);
        // 2. The four built-in plug-ins take their commands.
        for (const auto& manifest : lumo::builtinPluginManifests()) {
            QVERIFY(f.session->registry().isRegistered(manifest.id()));
        }
        // 1. before 3. before 7.: capture asks for announcements, the controller registers its
        // hotkeys, then the window is shown, and the after-show callback (step 2) runs.
        const int watch = f.called(u"setClipboardWatch"_s);
        const int hotkeys = f.called(u"setHotkeys"_s);
        const int show = f.called(u"showWindow"_s);
        QVERIFY2(watch >= 0 && hotkeys > watch && show > hotkeys,
                 qPrintable(u"%1 %2 %3"_s.arg(watch).arg(hotkeys).arg(show)));
        QVERIFY(f.session->desktop().initialized());
        QCOMPARE(f.events, QStringList{u"after show"_s});
        QCOMPARE(f.session->statusLine(), std::nullopt);
        QVERIFY(f.screen->notices.isEmpty());

        // Starting again does nothing more.
        f.session->start();
        QTest::qWait(50);
        QCOMPARE(finished.count(), 1);
    }

    // The hidden flag hides the window only when the tray icon is there to bring it back; there
    // is none here, so the window shows.
    void hiddenStartWithoutATrayShowsTheWindow() {
        SessionFixture f(true);
        QVERIFY(f.start());
        QVERIFY(!f.session->desktop().trayReady());
        QVERIFY(f.called(u"showWindow"_s) >= 0);
        QVERIFY(!f.window->minimized);
    }

    // A failing last step of the main start-up leaves the start-up line and nothing else.
    void failingWindowStepShowsTheStartupLine() {
        SessionFixture f;
        f.channel.setReply(u"showWindow"_s, lumo::ChannelReply::error(u"failed"_s, u"x"_s));
        QVERIFY(f.start());
        QTRY_COMPARE(f.session->statusLine(),
                     std::optional<QString>(u"初始化未完成，快捷键或本地存储不可用。"_s));
        // What ran before the failing step stays: capture, the controller, the plug-ins.
        QVERIFY(f.session->clipboardCapture().running());
        QVERIFY(f.session->desktopReady());
        QVERIFY(f.session->registry().isRegistered(u"app.lumo.clipboard"_s));
    }

    // A store that fails from the start stops the main start-up at its first step: no callbacks,
    // no controller, no window.
    void failingCaptureStepStopsTheMainStartup() {
        SessionFixture f;
        lumo::waitFor(f.store->close());
        f.session->start();
        QTRY_VERIFY(f.session->statusLine().has_value());
        QTRY_VERIFY(f.session->servicesReady());
        QTest::qWait(50);
        QVERIFY(!f.session->desktopReady());
        QVERIFY(!f.session->desktop().initialized());
        QVERIFY(!f.session->registry().isRegistered(u"app.lumo.clipboard"_s));
        QCOMPARE(f.called(u"showWindow"_s), -1);
        QCOMPARE(f.called(u"setHotkeys"_s), -1);
    }

    // Unreadable extension settings: the services start-up says so, the library still starts
    // with the built-in modules.
    void unreadableExtensionSettingsKeepTheLibrary() {
        SessionFixture f;
        lumo::waitFor(f.store->setSetting(u"extensions.v1"_s, u"{not json"_s));
        lumo::waitFor(f.store->save(std::nullopt, u"仍然可用"_s));
        QVERIFY(f.start());
        QCOMPARE(f.session->statusLine(),
                 std::optional<QString>(u"可选功能配置暂不可用，本地剪切板仍可使用"_s));
        QVERIFY(f.session->extensions().enabled(u"clipboard"_s));
        QCOMPARE(f.session->list().clips().size(), 1);
        QVERIFY(f.session->clipboardCapture().running());
    }

    // A module switched on or off after start registers the shortcuts again; when they are taken
    // the status line says so.
    void takenExtensionShortcutsSaySo() {
        SessionFixture f;
        QVERIFY(f.start());
        QSignalSpy features(f.session.get(), &MainSession::featuresChanged);
        f.channel.setReply(u"setHotkeys"_s,
                           lumo::ChannelReply::error(u"hotkey_conflict"_s, u"taken"_s));
        const bool on = f.session->extensions().enabled(u"translation"_s);
        lumo::waitFor(f.session->extensions().setState(u"translation"_s, true, !on));
        QVERIFY(features.count() >= 1);
        QTRY_COMPARE(f.session->statusLine(),
                     std::optional<QString>(u"扩展快捷键被占用，请在设置中更换组合"_s));
    }

    // Quitting closes the quick bar, saves the open note and stops capture, in that order;
    // disposing lets the screen go quiet.
    void quittingAndDisposing() {
        SessionFixture f;
        QVERIFY(f.start());
        lumo::waitFor(f.session->stopForQuit());
        QCOMPARE(f.events.last(), u"flush note"_s);
        QVERIFY(!f.session->clipboardCapture().running());

        f.session->notify(u"仍在屏幕上"_s);
        QCOMPARE(f.screen->notices, QStringList{u"仍在屏幕上"_s});
        f.session->dispose();
        QVERIFY(f.session->disposed());
        f.session->notify(u"不再显示"_s);
        QCOMPARE(f.screen->notices.size(), 1);
        QVERIFY(f.session->actions().disposed());
    }
};

QTEST_MAIN(TestMainSession)
#include "test_main_session.moc"
