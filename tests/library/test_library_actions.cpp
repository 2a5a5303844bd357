#include "app/account/account_controller.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/extensions/builtin_plugins.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/plugin_action_registry.h"
#include "app/library/clip_list.h"
#include "app/library/clipboard_capture.h"
#include "app/library/clipboard_reader.h"
#include "app/library/library_actions.h"
#include "app/library/library_screen.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/services/client_services.h"
#include "app/store/clip_store.h"
#include "channel/desktop_channel.h"
#include "tests/quickbar/quick_bar_test_support.h"
#include "tests/support/clipboard_owner_process.h"
#include "tests/support/fake_window_service.h"
#include "tests/support/test_images.h"
#include "tests/support/test_paths.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

namespace {

QByteArray png(int width, int height) {
    return lumo::test::solidPng(width, height, Qt::darkMagenta);
}

// The host as the screenshot flow sees it: a clipboard counter that moves once the capture put
// an image on the clipboard, the cursor, and text recognition.
class CaptureChannel : public lumo::DesktopChannel {
    Q_OBJECT
public:
    using DesktopChannel::DesktopChannel;

    void call(const QString& method, const QVariant&, Responder respond) override {
        calls.append(method);
        if (const auto it = errors.constFind(method); it != errors.constEnd()) {
            respond(lumo::ChannelReply::error(u"capture_unavailable"_s, *it));
            return;
        }
        if (method == u"clipboardRevision"_s) {
            respond(lumo::ChannelReply::success(QVariant::fromValue<qint64>(revision)));
        } else if (method == u"startScreenshot"_s) {
            if (!capture.isEmpty()) {
                clipboard = capture;
                ++revision;
            }
            respond(lumo::ChannelReply::success());
        } else if (method == u"cursorPosition"_s) {
            respond(lumo::ChannelReply::success(cursor));
        } else if (method == u"ocrImage"_s) {
            respond(lumo::ChannelReply::success(recognised));
        } else if (method == u"showWindow"_s) {
            if (events) {
                events->append(u"show"_s);
            }
            respond(lumo::ChannelReply::success());
        } else {
            respond(lumo::ChannelReply::notImplemented());
        }
    }

    QStringList calls;
    QHash<QString, QString> errors;
    qint64 revision = 41;
    QByteArray capture;   // what the user captures; empty: cancelled
    QByteArray clipboard; // the clipboard's image
    QVariant cursor = QVariantMap{{u"x"_s, 500.0}, {u"y"_s, 400.0}, {u"scale"_s, 2.0}};
    QString recognised;
    QStringList* events = nullptr; // receives "show" for each showWindow
};

// The window around the actions: its bounds and visibility, its dialogs and sections, and the
// notices shown in it.
class RecordingScreen : public lumo::LibraryScreen {
public:
    RecordingScreen(QStringList& events, QStringList& notices)
        : m_events(events)
        , m_notices(notices) {}

    void notice(const QString& text) override { m_notices << text; }
    lumo::Task<> showDialog(QString title, QString message, QString button) override {
        m_events << u"dialog "_s + title + u"/"_s + message + u"/"_s + button;
        co_return;
    }
    QRect windowBounds() const override { return QRect(100, 50, 1100, 720); }
    bool windowShown() const override { return shown; }
    void showClipboard() override { m_events << u"clipboard section"_s; }
    void closeDialogs() override { m_events << u"close dialogs"_s; }
    void afterWindowShown() override {}
    bool notepadShown() const override { return false; }
    lumo::Task<> saveAndCloseNote() override { co_return; }
    lumo::Task<> flushNote() override { co_return; }

    bool shown = true;

private:
    QStringList& m_events;
    QStringList& m_notices;
};

// The translation requests written into a temporary folder of their own.
struct TranslationRequests {
    QTemporaryDir dir;
    QString systemTemp = QDir::tempPath();
    TranslationRequests() { lumo::test::setTemporaryFolder(dir.path()); }
    ~TranslationRequests() { lumo::test::setTemporaryFolder(systemTemp); }
    QByteArray only() const {
        const QStringList requests =
            QDir(dir.path()).entryList({u"lumo-translation-*"_s}, QDir::Dirs);
        if (requests.size() != 1) {
            return {};
        }
        QFile request(dir.filePath(requests.first() + u"/request.json"_s));
        return request.open(QIODevice::ReadOnly) ? request.readAll() : QByteArray();
    }
};

} // namespace

// The library actions with a real store, module states, desktop controller, capture and list,
// a scripted host, a recording window, and the real executable for pin windows.
class TestLibraryActions : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<lumo::ClipStore> m_store;
    std::unique_ptr<lumo::ExtensionController> m_extensions;
    std::unique_ptr<CaptureChannel> m_channel;
    std::unique_ptr<lumo::DesktopController> m_desktop;
    std::unique_ptr<lumo::AccountController> m_account;
    std::unique_ptr<lumo::ClientServices> m_services;
    std::unique_ptr<lumo::ClipboardCapture> m_capture;
    std::unique_ptr<lumo::ClipList> m_list;
    std::unique_ptr<lumo::QuickBarProcess> m_quick;
    std::unique_ptr<RecordingScreen> m_screen;
    std::unique_ptr<lumo::LibraryActions> m_actions;
    QStringList m_events; // window, dialogs and sections, in order
    QStringList m_notices;

    // Actions over the fixture's services; the clipboard's image comes from the scripted host
    // unless realClipboard.
    void makeActions(bool realClipboard = false) {
        m_actions = std::make_unique<lumo::LibraryActions>(lumo::LibraryActions::Services{
            *m_store, *m_extensions, *m_desktop, *m_quick, *m_capture, *m_list, *m_services});
        m_actions->setScreen(m_screen.get());
        m_actions->setExecutable(lumo::test::lumoExecutable());
        m_actions->setScreenshotWait(3, std::chrono::milliseconds(10));
        if (!realClipboard) {
            m_actions->setClipboardImageReader([this]() -> lumo::Task<std::optional<QByteArray>> {
                if (m_channel->clipboard.isEmpty()) {
                    co_return std::nullopt;
                }
                co_return m_channel->clipboard;
            });
        }
    }

    QString usage() {
        return lumo::waitFor(m_store->setting(u"usage.counters.v1"_s)).value_or(QString());
    }

    void enableScreenshot() {
        QFile package(lumo::test::sourcePath(u"assets/extensions/screenshot.lumoc-ext"_s));
        QVERIFY(package.open(QIODevice::ReadOnly));
        lumo::waitFor(m_extensions->installLocalPackage(package.readAll()));
        QVERIFY(m_extensions->enabled(u"screenshot"_s));
    }

    int clipCount() { return int(lumo::waitFor(m_store->list()).size()); }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_store = lumo::waitFor(lumo::ClipStore::open(m_dir->filePath(u"tessaly.sqlite"_s)));
        m_extensions = std::make_unique<lumo::ExtensionController>(*m_store);
        lumo::waitFor(m_extensions->initialize());
        m_events.clear();
        m_notices.clear();
        m_channel = std::make_unique<CaptureChannel>();
        m_channel->events = &m_events;
        // Without a tray the controller minimises the window to hide it.
        auto window = std::make_unique<lumo::test::FakeWindowService>(&m_events);
        m_desktop = std::make_unique<lumo::DesktopController>(*m_store, *m_channel,
                                                              std::move(window), nullptr);
        m_account = std::make_unique<lumo::AccountController>();
        m_services =
            std::make_unique<lumo::ClientServices>(*m_store, *m_account, *m_desktop, *m_extensions);
        m_capture = std::make_unique<lumo::ClipboardCapture>(*m_store, QGuiApplication::clipboard(),
                                                             lumo::ClipboardCapture::Hooks{});
        m_list = std::make_unique<lumo::ClipList>(*m_store, *m_capture);
        m_quick = std::make_unique<lumo::QuickBarProcess>(nullptr);
        // A toggle that reaches the process link fails here and so becomes visible.
        m_quick->setExecutable(m_dir->filePath(u"no-such-program"_s));
        m_screen = std::make_unique<RecordingScreen>(m_events, m_notices);
        makeActions();
    }

    void cleanup() {
        // A use still being counted ends on the closed store before the objects go.
        lumo::waitFor(m_store->close());
        QTest::qWait(20);
        m_actions.reset();
        m_screen.reset();
        m_quick.reset();
        m_list.reset();
        m_capture.reset();
        m_services.reset();
        m_account.reset();
        m_desktop.reset();
        m_extensions.reset();
        m_store.reset();
        m_dir.reset();
    }

    void registersTheFourBuiltinPlugins() {
        lumo::PluginActionRegistry registry(lumo::builtinEnabledCheck(*m_extensions));
        m_actions->registerBuiltinHandlers(registry);
        for (const auto& manifest : lumo::builtinPluginManifests()) {
            QVERIFY(registry.isRegistered(manifest.id()));
        }
        // The toggle reaches the process link (which fails to start the missing program).
        QVERIFY(!lumo::waitFor(registry.dispatch(u"app.lumo.clipboard"_s, u"toggleQuickBar"_s)));
        QVERIFY(registry.lastFailure(u"app.lumo.clipboard"_s));
        // Screenshot is not installed: its command does not run.
        QVERIFY(!lumo::waitFor(registry.dispatch(u"app.lumo.screenshot"_s, u"capture"_s)));
        QVERIFY(m_channel->calls.isEmpty());
    }

    void cancelledScreenshotSavesNothingAndShowsNothing() {
        enableScreenshot();
        lumo::waitFor(m_actions->startScreenshot(false));
        QCOMPARE(m_channel->calls,
                 (QStringList{u"clipboardRevision"_s, u"startScreenshot"_s, u"clipboardRevision"_s,
                              u"clipboardRevision"_s, u"clipboardRevision"_s}));
        QCOMPARE(clipCount(), 0);
        QVERIFY(m_events.isEmpty());
        QVERIFY(!m_actions->screenshotRunning());
    }

    // Without a stand-in the picture is read from the real clipboard the way capture reads it: a
    // picture offered only as BMP is saved with the bytes the next capture computes, so it is
    // not saved a second time.
    void screenshotIsReadFromTheClipboardAsCaptureReadsIt() {
        enableScreenshot();
        makeActions(true);

        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkMagenta);
        const QString bmp = m_dir->filePath(u"shot.bmp"_s);
        QVERIFY(picture.save(bmp, "BMP"));
        lumo::test::ClipboardOwnerProcess owner;
        QVERIFY(owner.own({u"--format"_s, u"image/bmp"_s, bmp}) >= 0);
        m_channel->capture = "moves the clipboard counter";
        lumo::waitFor(m_actions->startScreenshot(false));

        const auto read = lumo::waitFor(lumo::ClipboardReader(QGuiApplication::clipboard()).read());
        QVERIFY(read.image);
        const auto clips = lumo::waitFor(m_store->list());
        QCOMPARE(clips.size(), 1);
        QCOMPARE(clips.first().id, lumo::ClipStore::fingerprint(u"image"_s, *read.image));
        QCOMPARE(QImage::fromData(*lumo::waitFor(m_store->imageBytes(clips.first().id))).size(),
                 QSize(300, 200));
    }

    void finishedScreenshotIsSavedOnceAndPinnedAtTheCursor() {
        enableScreenshot();
        m_channel->capture = png(300, 200);
        lumo::waitFor(m_actions->startScreenshot(false));
        const auto clips = lumo::waitFor(m_store->list());
        QCOMPARE(clips.size(), 1);
        const QString id = clips.first().id;
        QCOMPARE(id, lumo::ClipStore::fingerprint(u"image"_s, m_channel->capture));
        // Marked as seen, so the capture poll does not save it again; counted; listed.
        QCOMPARE(m_capture->lastFingerprint(), std::optional(id));
        QTRY_VERIFY(usage().contains(u"\"screenshot\":1"_s));
        QTRY_COMPARE(m_list->clips().size(), 1);
        QCOMPARE(m_list->clips().first().id, id);
        QVERIFY(m_events.isEmpty());
        // Bottom-right corner at the cursor: (500 − 300 / 2, 400 − 200 / 2).
        QCOMPARE(m_actions->pinOffset(id), std::optional(QPointF(350, 300)));
        QVERIFY(!m_actions->screenshotRunning());

        lumo::waitFor(m_actions->pinImage(clips.first()));
        QVERIFY(m_notices.isEmpty());
        qulonglong window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = lumo::test::visibleWindowNamed(u"钉住截图"_s)) != 0,
                                 10000);
        QTRY_COMPARE(lumo::test::windowGeometry(window), QRect(350, 300, 300, 200));
        const qint64 pid =
            lumo::test::xdotool({u"getwindowpid"_s, QString::number(window)}).toLongLong();
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGTERM);
    }

    void otherImagesAreCentredOnTheMainWindow() {
        const QString id = lumo::waitFor(m_store->save(png(2000, 1500), std::nullopt));
        const auto clip = lumo::waitFor(m_store->load(id));
        lumo::waitFor(m_actions->pinImage(*clip));
        qulonglong window = 0;
        QTRY_VERIFY_WITH_TIMEOUT((window = lumo::test::visibleWindowNamed(u"钉住截图"_s)) != 0,
                                 10000);
        // 900 × 700 centred in (100, 50, 1100 × 720).
        QTRY_COMPARE(lumo::test::windowGeometry(window), QRect(200, 60, 900, 700));
        ::kill(
            pid_t(lumo::test::xdotool({u"getwindowpid"_s, QString::number(window)}).toLongLong()),
            SIGTERM);
    }

    void pinningAGoneClipShowsTheMessage() {
        lumo::Clip gone;
        gone.id = u"00"_s.repeated(32);
        gone.kind = u"image"_s;
        lumo::waitFor(m_actions->pinImage(gone));
        QCOMPARE(m_notices, QStringList{u"无法钉住图片，请检查图片文件或窗口权限"_s});
        gone.kind = u"text"_s;
        lumo::waitFor(m_actions->pinImage(gone));
        QCOMPARE(m_notices.size(), 1);
    }

    void screenshotFailuresShowTheDialog_data() {
        QTest::addColumn<QString>("failingMethod");
        QTest::addColumn<QString>("hostMessage");
        QTest::addColumn<int>("captureBytes");
        QTest::addColumn<bool>("translate");
        QTest::addColumn<QString>("shown");
        QTest::newRow("too large")
            << QString() << QString() << 20'971'521 << false << u"截图超过 20 MB，请缩小选区"_s;
        QTest::newRow("host message")
            << u"startScreenshot"_s << u"截图工具无法启动"_s << 0 << false << u"截图工具无法启动"_s;
        QTest::newRow("host without message")
            << u"startScreenshot"_s << QString() << 0 << false << u"截图或识字未完成"_s;
        QTest::newRow("no text recognised")
            << QString() << QString() << -1 << true << u"截图中没有识别到文字"_s;
    }
    void screenshotFailuresShowTheDialog() {
        QFETCH(QString, failingMethod);
        QFETCH(QString, hostMessage);
        QFETCH(int, captureBytes);
        QFETCH(bool, translate);
        QFETCH(QString, shown);
        enableScreenshot();
        if (!failingMethod.isEmpty()) {
            m_channel->errors.insert(failingMethod, hostMessage);
        }
        m_channel->capture = captureBytes < 0 ? png(40, 20) : QByteArray(captureBytes, 'x');
        m_channel->recognised = u"  \n "_s;
        m_screen->shown = false;
        lumo::waitFor(m_actions->startScreenshot(translate));
        // The hidden window is shown for the dialog and hidden again afterwards (minimised:
        // there is no tray here).
        QCOMPARE(m_events, (QStringList{u"show"_s, u"dialog 截图提示/"_s + shown + u"/知道了"_s,
                                        u"minimize"_s}));
        QVERIFY(!m_actions->screenshotRunning());
        QCOMPARE(clipCount(), translate ? 1 : 0);
        // A saved screenshot is marked as seen before its text is recognised.
        QCOMPARE(m_capture->lastFingerprint().has_value(), translate);
    }

    // The recognised text goes to the translation window (here a program that leaves the
    // request where it lies) with the screenshot as its source.
    void screenshotWithTranslationOpensTheTranslation() {
        TranslationRequests requests;
        enableScreenshot();
        m_actions->setExecutable(u"/bin/true"_s);
        m_channel->capture = png(40, 20);
        m_channel->recognised = u"  Hello  "_s;
        lumo::waitFor(m_actions->startScreenshot(true));
        const QByteArray request = requests.only();
        QVERIFY(request.contains("app.lumo.screenshot"));
        QVERIFY(request.contains("\"Hello\""));
        QVERIFY(m_events.filter(u"dialog"_s).isEmpty());
    }

    // The text was recognised: a translation that cannot open says so, and nothing about the
    // screenshot permission.
    void translationThatCannotOpenIsNoScreenshotFailure() {
        enableScreenshot();
        m_channel->capture = png(40, 20);
        m_channel->recognised = u"Hello"_s;
        m_actions->setExecutable(m_dir->filePath(u"no-translation-window"_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^opening the translation: "_s));
        lumo::waitFor(m_actions->startScreenshot(true));
        QCOMPARE(m_events.filter(u"dialog"_s),
                 QStringList{u"dialog 截图提示/无法打开翻译，请检查记录或 API 设置/知道了"_s});
        QVERIFY(!m_actions->screenshotRunning());
    }

    void oneScreenshotAtATimeAndNoToggleMeanwhile() {
        enableScreenshot();
        m_actions->setScreenshotWait(20, std::chrono::milliseconds(20));
        auto first = m_actions->startScreenshot(false);
        QVERIFY(m_actions->screenshotRunning());
        lumo::waitFor(m_actions->startScreenshot(false));
        lumo::waitFor(m_actions->toggleQuickBar()); // would fail if it reached the link
        QVERIFY(!m_quick->running());
        lumo::waitFor(std::move(first));
        QCOMPARE(m_channel->calls.count(u"startScreenshot"_s), 1);
        QVERIFY_THROWS_EXCEPTION(lumo::Error, lumo::waitFor(m_actions->toggleQuickBar()));
    }

    void quickBarCommands() {
        TranslationRequests requests;
        m_actions->setExecutable(u"/bin/true"_s);
        QGuiApplication::clipboard()->setText(u"before"_s);
        const QString text = lumo::waitFor(m_store->save(std::nullopt, u"hello"_s));
        auto act = [this](const QString& action, std::optional<QString> id) {
            lumo::waitFor(m_actions->quickBarAction(action, std::move(id)));
        };
        act(u"open-main"_s, std::nullopt);
        act(u"copy"_s, text);
        act(u"translate"_s, text);
        act(u"copy"_s, std::nullopt);
        act(u"paste"_s, text);
        act(u"copy"_s, u"ff"_s.repeated(32)); // gone: nothing, no message
        act(u"pin"_s, text);                  // screenshot module off
        // Opening the main window shows it on the clipboard section; a translation from the
        // quick bar leaves it as it is.
        QCOMPARE(m_events, (QStringList{u"show"_s, u"clipboard section"_s}));
        // A quick copy says nothing; the clip is what the clipboard holds and what capture saw.
        QCOMPARE(QGuiApplication::clipboard()->text(), u"hello"_s);
        QCOMPARE(m_capture->lastFingerprint(), std::optional(text));
        QVERIFY(requests.only().contains(text.toUtf8()));
        QTRY_VERIFY(usage().contains(u"\"translation\":1"_s));
        QVERIFY(m_notices.isEmpty());

        lumo::waitFor(m_extensions->setState(u"clipboard"_s, false, true));
        QGuiApplication::clipboard()->setText(u"after"_s);
        act(u"copy"_s, text);
        act(u"open-main"_s, std::nullopt);
        QCOMPARE(m_events.size(), 2);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"after"_s);
        lumo::waitFor(m_actions->toggleQuickBar()); // clipboard off: not toggled, no failure
    }
};

QTEST_MAIN(TestLibraryActions)
#include "test_library_actions.moc"
