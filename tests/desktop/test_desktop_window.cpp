// The real lumo on a private X display, with a tray host (scripts/with-desktop --tray) and without
// one. Each case needs one of the two and is skipped on the other desktop; CTest runs the program
// on both.

#include "app/core/async.h"
#include "app/store/clip_store.h"
#include "tests/support/lumo_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kSeedText = u"复制过的第一段文字"_s;

// Just enough X to look at windows and ask one to close, as a window manager's close button does.
class PrivateDisplay {
public:
    PrivateDisplay()
        : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~PrivateDisplay() { xcb_disconnect(m_connection); }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool ok() const { return xcb_connection_has_error(m_connection) == 0; }

    xcb_atom_t atom(const char* name) {
        auto cookie =
            xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    }

    // A tray host owns the system-tray selection of the screen.
    bool hasTray() {
        auto cookie = xcb_get_selection_owner(m_connection, atom("_NET_SYSTEM_TRAY_S0"));
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
            xcb_get_selection_owner_reply(m_connection, cookie, nullptr), &std::free);
        return reply && reply->owner != XCB_WINDOW_NONE;
    }

    bool viewable(xcb_window_t window) {
        auto cookie = xcb_get_window_attributes(m_connection, window);
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> reply(
            xcb_get_window_attributes_reply(m_connection, cookie, nullptr), &std::free);
        return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    int width(xcb_window_t window) { return geometry(window).width(); }
    int height(xcb_window_t window) { return geometry(window).height(); }

    QRect geometry(xcb_window_t window) {
        auto cookie = xcb_get_geometry(m_connection, window);
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> reply(
            xcb_get_geometry_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? QRect(reply->x, reply->y, reply->width, reply->height) : QRect();
    }

    int childCount(xcb_window_t window) {
        auto cookie = xcb_query_tree(m_connection, window);
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> reply(
            xcb_query_tree_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? xcb_query_tree_children_length(reply.get()) : 0;
    }

    void requestClose(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("WM_PROTOCOLS");
        event.data.data32[0] = atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(m_connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

    // A plain window of this (other) client, mapped and holding the keyboard focus, as another
    // application in front of Lumo would.
    xcb_window_t createFocusedWindow() {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 50, 50, 300,
                          200, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        for (int i = 0; i < 100 && !viewable(window); ++i) {
            QTest::qWait(20);
        }
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        return window;
    }

    xcb_window_t focus() {
        auto cookie = xcb_get_input_focus(m_connection);
        std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
            xcb_get_input_focus_reply(m_connection, cookie, nullptr), &std::free);
        return reply ? reply->focus : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    }

private:
    xcb_connection_t* m_connection;
};

QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(u"xdotool"_s, arguments);
    process.waitForFinished(10'000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

class TestDesktopWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_lumo;
    std::unique_ptr<PrivateDisplay> m_display;
    xcb_window_t m_window = 0;

    QString databasePath() const { return m_dir->filePath(u"appdata/lumoC/tessaly.sqlite"_s); }

    // QSKIP ends only the function it stands in, so each case checks this itself.
    bool trayIs(bool wanted) { return m_display->hasTray() == wanted; }

    // One clip in the database before the program starts.
    void seedDatabase() {
        QVERIFY(QDir().mkpath(QFileInfo(databasePath()).path()));
        QFile::setPermissions(QFileInfo(databasePath()).path(), QFileDevice::ReadOwner |
                                                                    QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner);
        auto store = lumo::waitFor(lumo::ClipStore::open(databasePath()));
        lumo::waitFor(store->save(std::nullopt, kSeedText));
        lumo::waitFor(store->close());
    }

    void launch(const QStringList& arguments) {
        seedDatabase();
        m_lumo = lumo::test::startLumo(m_dir->path(), arguments);
        QVERIFY(m_lumo);
        if (!arguments.contains(u"--hidden"_s)) {
            QTRY_VERIFY_WITH_TIMEOUT(findMainWindow(), 10'000);
        }
    }

    // The shown main window: a large viewable window of the process titled "Lumo" (the host has
    // other, unmapped ones of that title, and the tray icon is small).
    bool findMainWindow() {
        const QStringList ids =
            xdotool({u"search"_s, u"--pid"_s, QString::number(m_lumo->processId()), u"--name"_s,
                     u"^Lumo$"_s})
                .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const auto window = static_cast<xcb_window_t>(id.toULong());
            if (m_display->width(window) >= 400 && m_display->viewable(window)) {
                m_window = window;
                return true;
            }
        }
        return false;
    }

    // The tray host's panel holds an embedded icon.
    bool trayIconShown() {
        const QString panel = xdotool({u"search"_s, u"--classname"_s, u"^panel$"_s});
        return !panel.isEmpty() && m_display->childCount(static_cast<xcb_window_t>(
                                       panel.section(u'\n', 0, 0).toULong())) > 0;
    }

    // Clicks the icon in the tray host's panel (the only icon there).
    void clickTray(int button) {
        xdotool({u"search"_s, u"--classname"_s, u"^panel$"_s, u"mousemove"_s, u"--window"_s,
                 u"%1"_s, u"12"_s, u"16"_s, u"click"_s, QString::number(button)});
    }

    // The tray menu: a visible window of the process that is neither the main window nor the icon.
    xcb_window_t findMenu() {
        const QStringList ids = xdotool({u"search"_s, u"--onlyvisible"_s, u"--pid"_s,
                                         QString::number(m_lumo->processId())})
                                    .split(u'\n', Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const auto window = static_cast<xcb_window_t>(id.toULong());
            if (window != m_window && m_display->height(window) >= 60 &&
                m_display->width(window) < 400) {
                return window;
            }
        }
        return 0;
    }

    void chooseExitFromTrayMenu() {
        QTest::qWait(500); // no double click with an earlier press
        clickTray(3);
        xcb_window_t menu = 0;
        QTRY_VERIFY_WITH_TIMEOUT((menu = findMenu()) != 0, 10'000);
        // "退出 Lumo" is the last entry.
        const int x = m_display->width(menu) / 2;
        const int y = m_display->height(menu) - 14;
        xdotool({u"mousemove"_s, u"--window"_s, QString::number(menu), QString::number(x),
                 QString::number(y), u"click"_s, u"1"_s});
    }

    bool running() const { return m_lumo->state() == QProcess::Running; }

    void expectCleanExit() {
        QVERIFY(m_lumo->waitForFinished(15'000));
        QCOMPARE(m_lumo->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_lumo->exitCode(), 0);
        // The database is complete: no journal left behind, the check passes, the clip is there.
        QVERIFY(!QFile::exists(databasePath() + u"-journal"_s));
        SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READONLY);
        QCOMPARE(QString::fromStdString(db.execAndGet("PRAGMA quick_check").getString()), u"ok"_s);
        auto store = lumo::waitFor(lumo::ClipStore::open(databasePath()));
        const auto clips = lumo::waitFor(store->list());
        QCOMPARE(clips.size(), 1);
        QCOMPARE(clips.first().text, kSeedText);
    }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_display = std::make_unique<PrivateDisplay>();
        QVERIFY(m_display->ok());
        m_window = 0;
    }

    void cleanup() {
        if (m_lumo && m_lumo->state() != QProcess::NotRunning) {
            m_lumo->kill();
            m_lumo->waitForFinished();
        }
        m_lumo.reset();
        m_display.reset();
        m_dir.reset();
    }

    void closeHidesToTrayAndTrayExitEndsCleanly() {
        if (!trayIs(true)) {
            QSKIP("needs a tray host (scripts/with-desktop --tray)");
        }
        launch({});
        QTRY_VERIFY_WITH_TIMEOUT(m_display->viewable(m_window), 10'000);
        QTRY_VERIFY_WITH_TIMEOUT(trayIconShown(), 10'000);
        QTest::qWait(300); // the controller's start-up has switched close handling on

        m_display->requestClose(m_window);
        QTRY_VERIFY_WITH_TIMEOUT(!m_display->viewable(m_window), 10'000);
        QTest::qWait(500);
        QVERIFY(running());

        // A left click on the icon brings the window back, another one hides it again.
        clickTray(1);
        QTRY_VERIFY_WITH_TIMEOUT(m_display->viewable(m_window), 10'000);
        clickTray(1);
        QTRY_VERIFY_WITH_TIMEOUT(!m_display->viewable(m_window), 10'000);
        QVERIFY(running());

        chooseExitFromTrayMenu();
        expectCleanExit();
    }

    void hiddenStartWithTrayStaysHidden() {
        if (!trayIs(true)) {
            QSKIP("needs a tray host (scripts/with-desktop --tray)");
        }
        launch({u"--hidden"_s});
        QTRY_VERIFY_WITH_TIMEOUT(trayIconShown(), 10'000);
        QTest::qWait(1'000);
        QVERIFY(!findMainWindow());
        QVERIFY(running());

        chooseExitFromTrayMenu();
        expectCleanExit();
    }

    // The default hotkeys reach Lumo while another client has the focus: Alt+Shift+C opens the
    // quick bar (its own process), Ctrl+Shift+H pauses the hint until the next system start.
    void defaultHotkeysWorkFromAnotherClient() {
        if (!trayIs(true)) {
            QSKIP("runs on the desktop with a tray host");
        }
        launch({});
        const xcb_window_t other = m_display->createFocusedWindow();
        QTRY_COMPARE_WITH_TIMEOUT(m_display->focus(), other, 5'000);

        auto quickBarShown = [] {
            return !xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"底部快捷栏"_s})
                        .isEmpty();
        };
        QVERIFY(!quickBarShown());
        // The bar's child is started ahead of need; the first press may come before it is ready.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                xdotool({u"key"_s, u"alt+shift+c"_s});
                QTest::qWait(700);
                return quickBarShown();
            }(),
            20'000);

        // Held as a person holds it: the hint reads the pause shortcut from the key state.
        xdotool({u"keydown"_s, u"ctrl+shift+h"_s});
        QTest::qWait(200);
        xdotool({u"keyup"_s, u"h"_s, u"shift"_s, u"ctrl"_s});
        auto pausedSetting = [this] {
            SQLite::Database db(databasePath().toStdString(), SQLite::OPEN_READONLY);
            db.setBusyTimeout(5'000);
            SQLite::Statement query(db,
                                    "SELECT value FROM settings WHERE key = 'hintPausedBootEpoch'");
            return query.executeStep() ? QString::fromStdString(query.getColumn(0).getString())
                                       : QString();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!pausedSetting().isEmpty(), 10'000);
        QVERIFY(running());
    }

    void closeEndsTheProgramWithoutTray() {
        if (!trayIs(false)) {
            QSKIP("needs a desktop without a tray host");
        }
        launch({});
        QTRY_VERIFY_WITH_TIMEOUT(m_display->viewable(m_window), 10'000);
        QTest::qWait(300);
        m_display->requestClose(m_window);
        expectCleanExit();
    }

    void hiddenStartWithoutTrayShowsTheWindow() {
        if (!trayIs(false)) {
            QSKIP("needs a desktop without a tray host");
        }
        launch({u"--hidden"_s});
        // Hidden would leave no way back: the window is shown.
        QTRY_VERIFY_WITH_TIMEOUT(findMainWindow(), 10'000);
        m_display->requestClose(m_window);
        expectCleanExit();
    }
};

QTEST_GUILESS_MAIN(TestDesktopWindow)
#include "test_desktop_window.moc"
