// Text recognition through the channel with the real recognition plug-in.

#include "host/host.h"
#include "host/host_channel.h"
#include "host/ocr_service.h"
#include "host/platform/ocr_engine.h"
#include "tests/host/channel_call.h"
#include "tests/support/test_images.h"

#include <QFile>
#include <QFontDatabase>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::test::Reply;

namespace {

// A line of text as a screen shows it, as PNG bytes.
QByteArray renderLine(const QString& text, int pixelSize) {
    return lumo::test::pngBytes(lumo::test::renderTextLine(text, pixelSize));
}

// Spaces where Chinese meets Latin text are a matter of convention, not of recognition.
QString withoutScriptSpaces(QString text) {
    static const QRegularExpression space(
        u"(?<=[\\x{2E80}-\\x{9FFF}])\\s+|\\s+(?=[\\x{2E80}-\\x{9FFF}])"_s);
    return text.replace(space, QString());
}

bool mapped(const char* library) {
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

} // namespace

class TestOcr : public QObject {
    Q_OBJECT

    static lumo::HostOptions options() {
        lumo::HostOptions o;
        o.ocrPluginPath = QString::fromUtf8(LUMO_OCR_PLUGIN);
        return o;
    }

private Q_SLOTS:
    // First: nothing of the recogniser may be loaded by an earlier test of this process.
    void pluginLoadsOnFirstUseOnly() {
        // Nothing of the recogniser is in the process before the first recognition.
        lumo::Host host(options());
        QVERIFY(!host.ocr().engine().loaded());
        QVERIFY(!mapped("libtesseract"));
        lumo::test::call(host.channel(), u"ocrImage"_s, renderLine(u"x"_s, 20));
        QVERIFY(host.ocr().engine().loaded());
        QVERIFY(mapped("libtesseract"));
    }

    void recognisesAScreenLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::newRow("mixed, 16 px") << u"剪贴板历史 Lumo 2026"_s << 16;
        QTest::newRow("Chinese, 14 px") << u"快速访问常用功能"_s << 14;
        QTest::newRow("English, 12 px") << u"Copy the text back to the clipboard"_s << 12;
    }

    void recognisesAScreenLine() {
        QFETCH(QString, text);
        QFETCH(int, pixels);
        lumo::Host host(options());
        const Reply reply =
            lumo::test::call(host.channel(), u"ocrImage"_s, renderLine(text, pixels));
        QCOMPARE(reply.kind, Reply::Success);
        QCOMPARE(reply.value.typeId(), int(QMetaType::QString));
        QCOMPARE(withoutScriptSpaces(reply.value.toString()), withoutScriptSpaces(text));
    }

    void imageWithoutTextGivesEmptyText() {
        const QByteArray png = lumo::test::solidPng(200, 80, Qt::white);
        lumo::Host host(options());
        const Reply reply = lumo::test::call(host.channel(), u"ocrImage"_s, png);
        QCOMPARE(reply.kind, Reply::Success);
        QCOMPARE(reply.value, QVariant(QString()));
    }

    void bytesThatAreNoImageFail() {
        lumo::Host host(options());
        QVERIFY(
            lumo::test::call(host.channel(), u"ocrImage"_s, QByteArray("\x89PNG not really", 15))
                .isError(u"ocr_error"_s,
                         u"无法识别截图文字，请检查 Tesseract 中英语言包（chi_sim、eng）"_s));
    }

    void missingPluginFails() {
        lumo::HostOptions o;
        o.ocrPluginPath = u"/nonexistent/liblumo_ocr.so"_s;
        lumo::Host host(o);
        QCOMPARE(lumo::test::call(host.channel(), u"ocrImage"_s, renderLine(u"x"_s, 20)).code,
                 u"ocr_error"_s);
    }

    void callsAreAnsweredIndependently() {
        lumo::Host host(options());
        const QByteArray large = renderLine(u"第一行文字 first line of text"_s, 16);
        const QByteArray broken("not an image");
        // The second call fails fast and is answered while the first still runs.
        QStringList order;
        host.channel().call(u"ocrImage"_s, large, [&order](lumo::ChannelReply reply) {
            order.append(reply.kind == lumo::ChannelReply::Kind::Success ? reply.value.toString()
                                                                         : reply.code);
        });
        host.channel().call(u"ocrImage"_s, broken, [&order](lumo::ChannelReply reply) {
            order.append(reply.kind == lumo::ChannelReply::Kind::Success ? reply.value.toString()
                                                                         : reply.code);
        });
        QVERIFY(order.isEmpty()); // nothing is answered before the event loop runs
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 2, 30000);
        QCOMPARE(order.size(), 2);
        QCOMPARE(order[0], u"ocr_error"_s);
        QCOMPARE(withoutScriptSpaces(order[1]), u"第一行文字first line of text"_s);
    }

    void screenTextIsScaledUp() {
        QImage gray = QImage::fromData(renderLine(u"剪贴板历史 Lumo"_s, 14))
                          .convertToFormat(QImage::Format_Grayscale8);
        const int before = lumo::platform::OcrEngine::typicalLineHeight(gray);
        QVERIFY(before > 8 && before < 20);
        const QImage prepared = lumo::platform::OcrEngine::prepare(gray);
        const int after = lumo::platform::OcrEngine::typicalLineHeight(prepared);
        QVERIFY2(after >= 30 && after <= 45, qPrintable(QString::number(after)));
    }
};

QTEST_MAIN(TestOcr)
#include "test_ocr.moc"
