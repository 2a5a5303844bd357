#include "app/core/errors.h"
#include "app/extensions/builtin_plugins.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/plugin_action_registry.h"
#include "app/library/clipboard_reader.h"
#include "app/library/library_actions.h"
#include "app/quickbar/quick_bar_process.h"
#include "app/store/clip_store.h"
#include "channel/desktop_channel.h"
#include "tests/quickbar/quick_bar_test_support.h"
#include "tests/support/clipboard_owner_process.h"
#include "tests/support/test_images.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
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
};

} // namespace

// The library actions with a real store and module states, a scripted host, and the real
// executable for pin windows.
class TestLibraryActions : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<lumo::ClipStore> m_store;
    std::unique_ptr<lumo::ExtensionController> m_extensions;
    std::unique_ptr<CaptureChannel> m_channel;
    std::unique_ptr<lumo::QuickBarProcess> m_quick;
    std::unique_ptr<lumo::LibraryActions> m_actions;
    QStringList m_events; // hooks called, in order
    QStringList m_notices;
    bool m_windowShown = true;
    bool m_translationFails = false;

    lumo::LibraryActions::PageHooks hooks() {
        lumo::LibraryActions::PageHooks h;
        h.windowBounds = [] { return QRect(100, 50, 1100, 720); };
        h.windowShown = [this] { return m_windowShown; };
        h.showWindow = [this]() -> lumo::Task<> {
            m_events << u"show"_s;
            co_return;
        };
        h.hideWindow = [this]() -> lumo::Task<> {
            m_events << u"hide"_s;
            co_return;
        };
        h.openMain = [this]() -> lumo::Task<> {
            m_events << u"open-main"_s;
            co_return;
        };
        h.copyQuick = [this](lumo::Clip clip) -> lumo::Task<> {
            m_events << u"copy "_s + clip.text;
            co_return;
        };
        h.translateClip = [this](lumo::Clip clip, bool hideOrigin) -> lumo::Task<> {
            m_events << u"translate "_s + clip.text + (hideOrigin ? u" hide"_s : u" keep"_s);
            co_return;
        };
        h.setLastFingerprint = [this](QString id) { m_events << u"fingerprint "_s + id; };
        h.refreshList = [this] { m_events << u"refresh"_s; };
        h.dialog = [this](QString title, QString message, QString button) -> lumo::Task<> {
            m_events << u"dialog "_s + title + u"/"_s + message + u"/"_s + button;
            co_return;
        };
        h.openTranslation = [this](QString, QString source, QString text) -> lumo::Task<> {
            if (m_translationFails) {
                throw lumo::StateError(u"no translation window"_s);
            }
            m_events << u"translation "_s + source + u" "_s + text;
            co_return;
        };
        h.clipboardImage = [this]() -> lumo::Task<std::optional<QByteArray>> {
            if (m_channel->clipboard.isEmpty()) {
                co_return std::nullopt;
            }
            co_return m_channel->clipboard;
        };
        return h;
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
        m_channel = std::make_unique<CaptureChannel>();
        m_quick = std::make_unique<lumo::QuickBarProcess>(nullptr);
        // A toggle that reaches the process link fails here and so becomes visible.
        m_quick->setExecutable(m_dir->filePath(u"no-such-program"_s));
        m_events.clear();
        m_notices.clear();
        m_windowShown = true;
        m_translationFails = false;
        m_actions = std::make_unique<lumo::LibraryActions>(
            *m_store, *m_extensions, *m_channel, *m_quick,
            [this](QString message) { m_notices << message; }, hooks());
        m_actions->setExecutable(lumo::test::lumoExecutable());
        m_actions->setScreenshotWait(3, std::chrono::milliseconds(10));
    }

    void cleanup() {
        m_actions.reset();
        m_quick.reset();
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
        auto realClipboard = hooks();
        realClipboard.clipboardImage = nullptr;
        m_actions = std::make_unique<lumo::LibraryActions>(
            *m_store, *m_extensions, *m_channel, *m_quick,
            [this](QString message) { m_notices << message; }, realClipboard);
        m_actions->setExecutable(lumo::test::lumoExecutable());
        m_actions->setScreenshotWait(3, std::chrono::milliseconds(10));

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
        // Marked as seen, so the capture poll does not save it again.
        QCOMPARE(m_events, (QStringList{u"fingerprint "_s + id, u"refresh"_s}));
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
        m_windowShown = false;
        lumo::waitFor(m_actions->startScreenshot(translate));
        QCOMPARE(m_events.filter(u"dialog"_s),
                 QStringList{u"dialog 截图提示/"_s + shown + u"/知道了"_s});
        // The hidden window is shown for the dialog and hidden again afterwards.
        QCOMPARE(m_events.size(), translate ? 5 : 3); // after saving: fingerprint and refresh
        QCOMPARE(m_events.mid(m_events.size() - 3, 1), QStringList{u"show"_s});
        QCOMPARE(m_events.last(), u"hide"_s);
        QVERIFY(!m_actions->screenshotRunning());
        QCOMPARE(clipCount(), translate ? 1 : 0);
    }

    void screenshotWithTranslationOpensTheTranslation() {
        enableScreenshot();
        m_channel->capture = png(40, 20);
        m_channel->recognised = u"  Hello  "_s;
        lumo::waitFor(m_actions->startScreenshot(true));
        QCOMPARE(m_events.last(), u"translation app.lumo.screenshot Hello"_s);
        QVERIFY(m_events.filter(u"dialog"_s).isEmpty());
    }

    // The text was recognised: a translation that cannot open says so, and nothing about the
    // screenshot permission.
    void translationThatCannotOpenIsNoScreenshotFailure() {
        enableScreenshot();
        m_channel->capture = png(40, 20);
        m_channel->recognised = u"Hello"_s;
        m_translationFails = true;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^opening the translation: no translation"_s));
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
        QCOMPARE(m_events,
                 (QStringList{u"open-main"_s, u"copy hello"_s, u"translate hello keep"_s}));
        QVERIFY(m_notices.isEmpty());

        lumo::waitFor(m_extensions->setState(u"clipboard"_s, false, true));
        act(u"copy"_s, text);
        act(u"open-main"_s, std::nullopt);
        QCOMPARE(m_events.size(), 3);
        lumo::waitFor(m_actions->toggleQuickBar()); // clipboard off: not toggled, no failure
    }
};

QTEST_MAIN(TestLibraryActions)
#include "test_library_actions.moc"
