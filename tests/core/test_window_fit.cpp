// Fitting a window into the available area of its screen: sizes are cut down to the room the
// frame leaves, positions moved as little as needed, so that no window is larger than the screen
// or off it.

#include "app/core/window_fit.h"

#include <QTest>

using namespace lumo;

class TestWindowFit : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fitRect_data() {
        QTest::addColumn<QRect>("wanted");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("fitted");
        const QMargins frame(4, 30, 4, 4);
        // A 1920 × 1080 screen at scale 2 has 960 × 540 logical pixels.
        const QRect scaled(0, 0, 960, 540);
        QTest::newRow("fits as it is")
            << QRect(100, 100, 800, 400) << frame << scaled << QRect(100, 100, 800, 400);
        QTest::newRow("main window at scale 2")
            << QRect(10, 10, 1100, 720) << frame << scaled << QRect(4, 30, 952, 506);
        QTest::newRow("title bar above the screen")
            << QRect(70, -40, 820, 420) << frame << scaled << QRect(70, 30, 820, 420);
        QTest::newRow("off the right and bottom")
            << QRect(900, 500, 400, 300) << frame << scaled << QRect(556, 236, 400, 300);
        QTest::newRow("off the left")
            << QRect(-300, 100, 400, 300) << frame << scaled << QRect(4, 100, 400, 300);
        QTest::newRow("frameless, exactly the area")
            << QRect(0, 0, 960, 540) << QMargins() << scaled << QRect(0, 0, 960, 540);
        QTest::newRow("second screen with a panel")
            << QRect(1800, -20, 1100, 720) << frame << QRect(1920, 32, 1280, 992)
            << QRect(1924, 62, 1100, 720);
        QTest::newRow("area smaller than the frame")
            << QRect(0, 0, 300, 200) << frame << QRect(0, 0, 6, 20) << QRect(4, 30, 1, 1);
    }

    void fitRect() {
        QFETCH(QRect, wanted);
        QFETCH(QMargins, frame);
        QFETCH(QRect, area);
        QFETCH(QRect, fitted);
        const QRect result = window_fit::fitRect(wanted, frame, area);
        QCOMPARE(result, fitted);
        if (area.width() > frame.left() + frame.right() &&
            area.height() > frame.top() + frame.bottom()) {
            QVERIFY(area.contains(result.marginsAdded(frame)));
        }
    }

    void centredRect_data() {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("centred");
        const QMargins frame(4, 30, 4, 4);
        QTest::newRow("note window at scale 1")
            << QSize(820, 620) << QRect(0, 0, 1920, 1080) << QRect(550, 243, 820, 620);
        // Centred, the 620 pixels high note window put its title bar above a 540 high screen.
        QTest::newRow("note window at scale 2")
            << QSize(820, 620) << QRect(0, 0, 960, 540) << QRect(70, 30, 820, 506);
        QTest::newRow("offset area")
            << QSize(200, 100) << QRect(1920, 40, 1000, 800) << QRect(2320, 403, 200, 100);
    }

    void centredRect() {
        QFETCH(QSize, wanted);
        QFETCH(QRect, area);
        QFETCH(QRect, centred);
        const QMargins frame(4, 30, 4, 4);
        const QRect result = window_fit::centredRect(wanted, frame, area);
        QCOMPARE(result, centred);
        QVERIFY(area.contains(result.marginsAdded(frame)));
    }

    void fitSize() {
        const QMargins frame(4, 30, 4, 4);
        QCOMPARE(window_fit::fitSize(QSize(420, 500), frame, QRect(0, 0, 960, 540)),
                 QSize(420, 500));
        QCOMPARE(window_fit::fitSize(QSize(660, 460), frame, QRect(0, 0, 640, 480)),
                 QSize(632, 446));
    }
};

QTEST_GUILESS_MAIN(TestWindowFit)
#include "test_window_fit.moc"
