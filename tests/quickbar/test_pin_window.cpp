#include "app/app_entry.h"
#include "app/quickbar/pin_request.h"
#include "app/quickbar/ui/pin_window.h"
#include "tests/quickbar/quick_bar_test_support.h"
#include "tests/support/fake_channel.h"
#include "tests/support/test_images.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

QByteArray png(int width, int height) {
    return lumo::test::solidPng(width, height, Qt::darkCyan);
}

} // namespace

// Pin windows: the real executable in pin mode, and the pin screen inside this process.
class TestPinWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_systemTemp;

private Q_SLOTS:
    void initTestCase() { m_systemTemp = QDir::tempPath(); }

    void init() {
        m_tmp = std::make_unique<QTemporaryDir>(m_systemTemp + u"/lumo-pin-window-XXXXXX"_s);
        lumo::test::setTemporaryFolder(m_tmp->path());
    }

    void cleanup() {
        lumo::test::setTemporaryFolder(m_systemTemp);
        m_tmp.reset();
    }

    void childOpensAtTheRequestedPlaceAndSize_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("window");
        QTest::newRow("small image") << QSize(100, 50) << QSize(180, 140);
        QTest::newRow("large image") << QSize(4000, 3000) << QSize(900, 700);
    }
    void childOpensAtTheRequestedPlaceAndSize() {
        QFETCH(QSize, pixels);
        QFETCH(QSize, window);
        const QString request = lumo::writePinRequest(png(pixels.width(), pixels.height()),
                                                      {120, 90}, lumo::pinInitialSize(pixels));
        const QString directory = QFileInfo(request).absolutePath();
        QProcess child;
        child.start(lumo::test::lumoExecutable(), {u"--pin-window"_s, request});
        QVERIFY(child.waitForStarted());
        qulonglong id = 0;
        QTRY_VERIFY_WITH_TIMEOUT((id = lumo::test::visibleWindowOf(child.processId())) != 0, 10000);
        QTRY_COMPARE(lumo::test::windowGeometry(id), QRect(QPoint(120, 90), window));
        // The host adds the application's display name after a window's own title.
        QVERIFY(lumo::test::xdotool({u"getwindowname"_s, QString::number(id)})
                    .startsWith(u"Lumo · 钉住截图"_s));
        // Both files and their directory are gone once the window is up.
        QVERIFY(!QFileInfo::exists(request));
        QVERIFY(!QFileInfo::exists(directory + u"/image.png"_s));
        QVERIFY(!QFileInfo::exists(directory));
        QVERIFY(
            QDir(m_tmp->path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

        // Escape closes the window and ends the process.
        lumo::test::xdotool({u"windowfocus"_s, u"--sync"_s, QString::number(id)});
        lumo::test::xdotool({u"key"_s, u"Escape"_s});
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitCode(), 0);
    }

    // Bad requests end on the start-up failure screen, in this process.
    void badRequestEndsOnTheFailureScreen_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not json") << "{\"image\":"_ba;
        QTest::newRow("missing image")
            << "{\"image\":\"IMAGE\",\"x\":1,\"y\":2,\"width\":300,\"height\":200}"_ba;
        QTest::newRow("image not decodable")
            << "{\"image\":\"IMAGE\",\"x\":1,\"y\":2,\"width\":300,\"height\":200}"_ba;
    }
    void badRequestEndsOnTheFailureScreen() {
        QFETCH(QByteArray, json);
        const QDir dir(m_tmp->path());
        dir.mkpath(u"lumoc-pin-t"_s);
        const QString request = dir.filePath(u"lumoc-pin-t/request.json"_s);
        const QString image = dir.filePath(u"lumoc-pin-t/image.png"_s);
        if (QByteArray(QTest::currentDataTag()) == "image not decodable") {
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("definitely not an image");
        }
        if (!json.isEmpty()) {
            json.replace("IMAGE", image.toUtf8());
            QFile file(request);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(json);
        }
        QWidget window;
        lumo::test::FakeChannel channel;
        lumo::HostContext context;
        context.window = &window;
        context.channel = &channel;
        context.arguments = {u"--pin-window"_s, request};
        lumo::startApplication(context);
        QTRY_VERIFY(window.findChild<QLabel*>(u"startupFailureText"_s));
        QVERIFY(!window.findChild<lumo::PinScreen*>());
    }

    void screenFitsTheImageAndResizesWithinLimits() {
        QWidget window;
        window.resize(180, 140);
        auto* screen = new lumo::PinScreen(QImage::fromData(png(100, 50)), &window);
        screen->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Never enlarged, centred below the header.
        QCOMPARE(screen->imageRect().size(), QSize(100, 50));
        QCOMPARE(screen->findChild<QToolButton*>(u"pinClose"_s)->toolTip(), u"关闭钉住"_s);

        // Dragging the handle far to the right stops at 1600 × 1200.
        QPoint at = screen->handleRect().center();
        QTest::mousePress(screen, Qt::LeftButton, {}, at);
        for (int step = 0; step < 10; ++step) {
            QMouseEvent move(QEvent::MouseMove, at,
                             screen->mapToGlobal(at) + QPoint(300 * (step + 1), 200 * (step + 1)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(screen, &move);
        }
        QCOMPARE(window.size(), QSize(1600, 1200));
        // And back down no smaller than 180 × 140.
        for (int step = 0; step < 20; ++step) {
            QMouseEvent move(QEvent::MouseMove, at,
                             screen->mapToGlobal(at) - QPoint(300 * (step + 1), 200 * (step + 1)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(screen, &move);
        }
        QCOMPARE(window.size(), QSize(180, 140));
    }
};

QTEST_MAIN(TestPinWindow)
#include "test_pin_window.moc"
