#include "app/core/errors.h"
#include "app/quickbar/pin_request.h"
#include "app/store/clip.h"
#include "tests/support/test_images.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The pin request files: sizes, the written form, and the child's reading and deleting.
class TestPinRequest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_systemTemp;

    static QByteArray png(int width, int height) {
        return lumo::test::solidPng(width, height, Qt::red);
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = m_tmp->filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return {};
        }
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    void initTestCase() { m_systemTemp = QDir::tempPath(); }

    void init() {
        m_tmp = std::make_unique<QTemporaryDir>(m_systemTemp + u"/lumo-pin-test-XXXXXX"_s);
        QVERIFY(m_tmp->isValid());
        // Requests go to the system temporary directory; keep them inside this test's.
        lumo::test::setTemporaryFolder(m_tmp->path());
    }

    void limitsTheInitialSize_data() {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QSize>("window");
        QTest::newRow("small") << QSize(100, 50) << QSize(180, 140);
        QTest::newRow("square") << QSize(100, 100) << QSize(180, 140);
        QTest::newRow("inside") << QSize(640, 480) << QSize(640, 480);
        QTest::newRow("large") << QSize(2000, 1500) << QSize(900, 700);
        QTest::newRow("huge") << QSize(4000, 3000) << QSize(900, 700);
        QTest::newRow("each side alone") << QSize(50, 3000) << QSize(180, 700);
    }
    void limitsTheInitialSize() {
        QFETCH(QSize, pixels);
        QFETCH(QSize, window);
        QCOMPARE(lumo::pinInitialSize(pixels), window);
    }

    void resizeLimits() {
        QCOMPARE(lumo::pinResizeLimit({5000, 5000}), QSize(1600, 1200));
        QCOMPARE(lumo::pinResizeLimit({10, 10}), QSize(180, 140));
        QCOMPARE(lumo::pinResizeLimit({1000, 800}), QSize(1000, 800));
    }

    void writesTheImageUnchangedAndACompactRequest() {
        const QByteArray image = "not even an image, kept as it is";
        const QString request = lumo::writePinRequest(image, {12.5, -40}, {180, 140});
        const QFileInfo info(request);
        QCOMPARE(info.fileName(), u"request.json"_s);
        QVERIFY(
            info.absolutePath().startsWith(QDir(m_tmp->path()).absolutePath() + u"/lumoc-pin-"_s));
        const QString imagePath = info.absoluteDir().filePath(u"image.png"_s);
#if !defined(Q_OS_WIN) // Windows files carry no mode bits
        QCOMPARE(QFileInfo(info.absolutePath()).permissions() & 0x7777,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
        for (const QString& path : {request, imagePath}) {
            QCOMPARE(QFileInfo(path).permissions() & 0x7777,
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                         QFileDevice::WriteUser);
        }
#endif
        QFile imageFile(imagePath);
        QVERIFY(imageFile.open(QIODevice::ReadOnly));
        QCOMPARE(imageFile.readAll(), image);
        QFile requestFile(request);
        QVERIFY(requestFile.open(QIODevice::ReadOnly));
        QCOMPARE(requestFile.readAll(),
                 "{\"image\":\"" + imagePath.toUtf8() +
                     "\",\"x\":12.5,\"y\":-40.0,\"width\":180.0,\"height\":140.0}");
    }

    void readingDeletesBothFilesAndTheDirectory() {
        const QByteArray image = png(100, 50);
        const QString request = lumo::writePinRequest(image, {300, 200}, {180, 140});
        const QString directory = QFileInfo(request).absolutePath();
        const lumo::LoadedPin pin = lumo::readPinRequest(request);
        QCOMPARE(pin.image, image);
        QCOMPARE(pin.request.x, 300.0);
        QCOMPARE(pin.request.y, 200.0);
        QCOMPARE(pin.request.width, 180.0);
        QCOMPARE(pin.request.height, 140.0);
        QVERIFY(!QFileInfo::exists(request));
        QVERIFY(!QFileInfo::exists(directory + u"/image.png"_s));
        QVERIFY(!QFileInfo::exists(directory));
    }

    void readerLimitsTheSize() {
        const QString dir = u"lumoc-pin-a/"_s;
        const QString image = writeFile(dir + u"image.png"_s, png(4, 4));
        const QString request = writeFile(dir + u"request.json"_s,
                                          "{\"image\":\"" + image.toUtf8() +
                                              "\",\"x\":1,\"y\":2,\"width\":1e300,\"height\":3}");
        const auto pin = lumo::readPinRequest(request);
        QCOMPARE(pin.request.width, 900.0);
        QCOMPARE(pin.request.height, 140.0);
    }

    void refusesBadRequests_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("withImage");
        QTest::newRow("not json") << "{\"image\":"_ba << true;
        QTest::newRow("array") << "[1,2]"_ba << true;
        QTest::newRow("image missing from json")
            << "{\"x\":1,\"y\":2,\"width\":3,\"height\":4}"_ba << true;
        QTest::newRow("x a string")
            << "{\"image\":\"IMAGE\",\"x\":\"1\",\"y\":2,\"width\":3,\"height\":4}"_ba << true;
        QTest::newRow("height missing")
            << "{\"image\":\"IMAGE\",\"x\":1,\"y\":2,\"width\":3}"_ba << true;
        QTest::newRow("image file missing")
            << "{\"image\":\"IMAGE\",\"x\":1,\"y\":2,\"width\":3,\"height\":4}"_ba << false;
    }
    void refusesBadRequests() {
        QFETCH(QByteArray, json);
        QFETCH(bool, withImage);
        const QString dir = u"lumoc-pin-b/"_s;
        const QString image = m_tmp->filePath(dir + u"image.png"_s);
        QDir().mkpath(m_tmp->filePath(dir));
        if (withImage) {
            writeFile(dir + u"image.png"_s, png(4, 4));
        }
        json.replace("IMAGE", image.toUtf8());
        const QString request = writeFile(dir + u"request.json"_s, json);
        QVERIFY_THROWS_EXCEPTION(lumo::Error, lumo::readPinRequest(request));
    }

    void missingRequestIsAnError() {
        QVERIFY_THROWS_EXCEPTION(lumo::FileSystemError, lumo::readPinRequest(m_tmp->filePath(
                                                            u"lumoc-pin-x/request.json"_s)));
    }

    // An image beside the request that is not a stored clip's bytes in a regular file is refused
    // unread, and both files stay.
    void refusesAnImageThatIsNoFileOrTooLarge_data() {
        QTest::addColumn<QString>("kind");
#if !defined(Q_OS_WIN) // no FIFOs there
        QTest::newRow("FIFO") << u"fifo"_s;
#endif
        QTest::newRow("larger than a clip") << u"huge"_s;
        QTest::newRow("directory") << u"directory"_s;
    }
    void refusesAnImageThatIsNoFileOrTooLarge() {
        QFETCH(QString, kind);
        const QString image = m_tmp->filePath(u"lumoc-pin-d/image.png"_s);
        QDir().mkpath(QFileInfo(image).absolutePath());
        if (kind == u"fifo"_s) {
            QCOMPARE(QProcess::execute(u"mkfifo"_s, {image}), 0);
        } else if (kind == u"huge"_s) {
            QFile file(image);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(lumo::kMaxClipBytes + 1));
        } else {
            QVERIFY(QDir().mkpath(image));
        }
        const QString request = writeFile(u"lumoc-pin-d/request.json"_s,
                                          "{\"image\":\"" + image.toUtf8() +
                                              "\",\"x\":1,\"y\":2,\"width\":3,\"height\":4}");
        QVERIFY_THROWS_EXCEPTION(lumo::FileSystemError, lumo::readPinRequest(request));
        QVERIFY(QFileInfo::exists(request));
        QVERIFY(QFileInfo::exists(image));
        if (kind == u"huge"_s) {
            QCOMPARE(QFileInfo(image).size(), lumo::kMaxClipBytes + 1);
        }
    }

    // A request elsewhere than in a "lumoc-pin-" directory of the temporary directory is refused
    // and stays.
    void refusesARequestOfAnotherPlace_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("foreign directory") << u"keep/request.json"_s;
        QTest::newRow("wrong file name") << u"lumoc-pin-e/other.json"_s;
        QTest::newRow("directory outside the temporary directory")
            << u"keep/lumoc-pin-f/request.json"_s;
    }
    void refusesARequestOfAnotherPlace() {
        QFETCH(QString, relative);
        const QString image = writeFile(QFileInfo(relative).path() + u"/image.png"_s, png(4, 4));
        const QString request =
            writeFile(relative, "{\"image\":\"" + image.toUtf8() +
                                    "\",\"x\":1,\"y\":2,\"width\":3,\"height\":4}");
        QVERIFY_THROWS_EXCEPTION(lumo::FileSystemError, lumo::readPinRequest(request));
        QVERIFY(QFileInfo::exists(request));
        QVERIFY(QFileInfo::exists(image));
    }

    // A request never makes the child read or delete any file but the image beside it.
    void refusesAnImageElsewhere() {
        const QString victim = writeFile(u"keep/photo.png"_s, png(4, 4));
        const QString request = writeFile(u"lumoc-pin-c/request.json"_s,
                                          "{\"image\":\"" + victim.toUtf8() +
                                              "\",\"x\":1,\"y\":2,\"width\":3,\"height\":4}");
        QVERIFY_THROWS_EXCEPTION(lumo::FormatError, lumo::readPinRequest(request));
        QVERIFY(QFileInfo::exists(victim));
    }
};

QTEST_GUILESS_MAIN(TestPinRequest)
#include "test_pin_request.moc"
