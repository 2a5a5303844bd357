// The host's desktop services on a real X display (scripts/with-desktop), driven by real input
// from xdotool and real X clients.

#include "host/hint_overlay.h"
#include "host/hint_service.h"
#include "host/host.h"
#include "host/host_channel.h"
#include "host/host_window.h"
#include "tests/host/channel_call.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using lumo::test::Reply;

namespace lumo::test {
// One key by its keysym name, through XTest directly (fake_key.cpp): xdotool also presses the left
// Windows key when asked for the right one.
bool fakeKey(const char* keysym, bool down);
// Swaps the keysyms of the two keys that produce first and second; swapping again restores them.
bool swapKeys(const char* first, const char* second);
} // namespace lumo::test

namespace {

using lumo::test::fakeKey;

QVariantMap hotkeys(std::initializer_list<std::pair<QString, int>> values) {
    QVariantMap map;
    for (const auto& slot : {u"toggle"_s, u"quick"_s, u"screenshot"_s, u"ocr"_s, u"notepad"_s}) {
        map.insert(slot + u"Key"_s, 0);
        map.insert(slot + u"Modifiers"_s, 0);
    }
    for (const auto& [name, value] : values) {
        map.insert(name, value);
    }
    return map;
}

const QVariantMap kCtrlShiftQ = hotkeys({{u"quickKey"_s, 'Q'}, {u"quickModifiers"_s, 2 | 4}});

QVariantMap hint(const QString& modifier, int rows, int disableKey = 0, int disableModifiers = 0) {
    QVariantList entries;
    for (int i = 0; i < rows; ++i) {
        entries.append(
            QVariantMap{{u"id"_s, u"e%1"_s.arg(i)}, {u"label"_s, u"条目  Ctrl + %1"_s.arg(i)}});
    }
    return {{u"modifier"_s, modifier},
            {u"entries"_s, entries},
            {u"disableKey"_s, disableKey},
            {u"disableModifiers"_s, disableModifiers}};
}

void xdo(const QStringList& arguments) {
    int code = -1;
    lumo::test::run(u"xdotool"_s, arguments, &code);
    QCOMPARE(code, 0);
}

} // namespace

class TestDesktopX11 : public QObject {
    Q_OBJECT

    std::unique_ptr<lumo::Host> m_host;
    QStringList m_events;

    Reply call(const QString& method, const QVariant& argument = {}) {
        return lumo::test::call(m_host->channel(), method, argument);
    }
    qsizetype count(const QString& event) const { return m_events.count(event); }
    bool hintVisible() { return call(u"hintVisible"_s).value.toBool(); }
    qint64 revision() { return call(u"clipboardRevision"_s).value.toLongLong(); }

private Q_SLOTS:
    void init() {
        if (QGuiApplication::platformName() != u"xcb"_s) {
            QSKIP("needs the X display of scripts/with-desktop");
        }
        lumo::HostOptions options;
        options.integrationTest = true;
        m_host = std::make_unique<lumo::Host>(options);
        m_events.clear();
        connect(&m_host->channel(), &lumo::DesktopChannel::eventReceived, this,
                [this](const QString& name, const QVariant& argument) {
                    m_events.append(argument.isValid() ? name + u':' + argument.toString() : name);
                });
    }

    void cleanup() {
        if (m_host) {
            lumo::test::run(u"xdotool"_s,
                            {u"keyup"_s, u"ctrl"_s, u"shift"_s, u"alt"_s, u"q"_s, u"h"_s,
                             u"Super_L"_s, u"Super_R"_s, u"mouseup"_s, u"1"_s});
        }
        m_host.reset();
    }

    void hotkeyFiresOncePerPressEvenWhenHeld_data() {
        QTest::addColumn<bool>("readLate");
        QTest::newRow("events read at once") << false;
        // A busy host reads the queued auto-repeat pairs only after the real release.
        QTest::newRow("events read after the release") << true;
    }
    void hotkeyFiresOncePerPressEvenWhenHeld() {
        QFETCH(bool, readLate);
        QCOMPARE(call(u"setHotkeys"_s, kCtrlShiftQ).kind, Reply::Success);
        xdo({u"keydown"_s, u"ctrl+shift+q"_s});
        if (readLate) {
            lumo::test::pump(300);
            // Blocks this thread while the key repeats and is then released by another process.
            QProcess releasing;
            releasing.start(u"sh"_s, {u"-c"_s, u"sleep 0.9; xdotool keyup q shift ctrl"_s});
            QVERIFY(releasing.waitForFinished(5000));
            QCOMPARE(releasing.exitCode(), 0);
        } else {
            lumo::test::pump(1200);
            xdo({u"keyup"_s, u"q"_s, u"shift"_s, u"ctrl"_s});
        }
        lumo::test::pump(200);
        QCOMPARE(count(u"quick"_s), 1);
        xdo({u"key"_s, u"ctrl+shift+q"_s});
        QTRY_COMPARE(count(u"quick"_s), 2);
        // Without the modifiers the key is not ours.
        xdo({u"key"_s, u"q"_s});
        lumo::test::pump(200);
        QCOMPARE(count(u"quick"_s), 2);
        // The modifiers let go first while the key repeats: its release still ends the press.
        xdo({u"keydown"_s, u"ctrl+shift+q"_s});
        lumo::test::pump(1200);
        xdo({u"keyup"_s, u"shift"_s, u"ctrl"_s});
        lumo::test::pump(300);
        xdo({u"keyup"_s, u"q"_s});
        lumo::test::pump(200);
        QCOMPARE(count(u"quick"_s), 3);
        xdo({u"key"_s, u"ctrl+shift+q"_s});
        QTRY_COMPARE(count(u"quick"_s), 4);
    }

    void hotkeyFollowsItsKeyToAnotherKeyCode() {
        QCOMPARE(call(u"setHotkeys"_s, kCtrlShiftQ).kind, Reply::Success);
        QVERIFY(lumo::test::swapKeys("q", "w"));
        const auto restore = qScopeGuard([] { lumo::test::swapKeys("q", "w"); });
        lumo::test::pump(200);
        xdo({u"key"_s, u"ctrl+shift+q"_s});
        QTRY_COMPARE(count(u"quick"_s), 1);
        // The code Q had before is W's now: not ours.
        xdo({u"key"_s, u"ctrl+shift+w"_s});
        lumo::test::pump(200);
        QCOMPARE(count(u"quick"_s), 1);
    }

    void conflictRestoresTheEarlierSet() {
        QCOMPARE(call(u"setHotkeys"_s, kCtrlShiftQ).kind, Reply::Success);
        QProcess other;
        other.start(QString::fromUtf8(LUMO_GRAB_KEY), {u"k"_s, u"12"_s}); // Control + Mod1 (Alt)
        QVERIFY(other.waitForReadyRead(5000));
        QCOMPARE(other.readAllStandardOutput().trimmed(), QByteArray("grabbed"));

        QVariantMap wanted = hotkeys({{u"toggleKey"_s, 'T'},
                                      {u"toggleModifiers"_s, 2 | 4},
                                      {u"quickKey"_s, 'W'},
                                      {u"quickModifiers"_s, 2 | 4},
                                      {u"notepadKey"_s, 'K'},
                                      {u"notepadModifiers"_s, 1 | 2}});
        QVERIFY(call(u"setHotkeys"_s, wanted)
                    .isError(u"hotkey_conflict"_s, u"快捷键已被其他程序占用，请更换组合"_s));
        // The earlier set still fires; none of the refused one does.
        xdo({u"key"_s, u"ctrl+shift+q"_s});
        QTRY_COMPARE(count(u"quick"_s), 1);
        xdo({u"key"_s, u"ctrl+shift+w"_s, u"ctrl+shift+t"_s});
        lumo::test::pump(300);
        QCOMPARE(count(u"quick"_s), 1);
        QCOMPARE(count(u"toggle"_s), 0);
        QCOMPARE(count(u"notepad"_s), 0);

        // A key without a counterpart on this keyboard cannot be registered either.
        QVERIFY(call(u"setHotkeys"_s, hotkeys({{u"quickKey"_s, 0xE5}, {u"quickModifiers"_s, 2}}))
                    .isError(u"hotkey_conflict"_s, u"快捷键已被其他程序占用，请更换组合"_s));
        xdo({u"key"_s, u"ctrl+shift+q"_s});
        QTRY_COMPARE(count(u"quick"_s), 2);

        // Once the other program lets go, the same set registers.
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(5000));
        QCOMPARE(call(u"setHotkeys"_s, wanted).kind, Reply::Success);
        xdo({u"key"_s, u"ctrl+alt+k"_s});
        QTRY_COMPARE(count(u"notepad"_s), 1);
    }

    void hintFollowsTheModifier() {
        QCOMPARE(call(u"setHint"_s, hint(u"Ctrl"_s, 3)).kind, Reply::Success);
        QVERIFY(!hintVisible());
        xdo({u"keydown"_s, u"ctrl"_s});
        QTRY_VERIFY_WITH_TIMEOUT(hintVisible(), 2000);
        const QRect shown = m_host->hint().overlay()->geometry();
        const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(shown.topLeft(), work.topLeft() + QPoint(18, 18));
        QCOMPARE(shown.size(), QSize(392, 114 + 49 * 3));
        xdo({u"keyup"_s, u"ctrl"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!hintVisible(), 2000);
        // Another modifier does nothing.
        xdo({u"keydown"_s, u"alt"_s});
        lumo::test::pump(200);
        QVERIFY(!hintVisible());
    }

    void winMeansTheLeftWindowsKeyOnly() {
        QCOMPARE(call(u"setHint"_s, hint(u"Win"_s, 2)).kind, Reply::Success);
        QVERIFY(fakeKey("Super_R", true));
        lumo::test::pump(300);
        QVERIFY(!hintVisible());
        QVERIFY(fakeKey("Super_R", false));
        QVERIFY(fakeKey("Super_L", true));
        QTRY_VERIFY_WITH_TIMEOUT(hintVisible(), 2000);
        QVERIFY(fakeKey("Super_L", false));
        QTRY_VERIFY_WITH_TIMEOUT(!hintVisible(), 2000);
    }

    void rowClickSendsItsIdAndHidesUntilRelease() {
        QCOMPARE(call(u"setHint"_s, hint(u"Ctrl"_s, 3)).kind, Reply::Success);
        xdo({u"keydown"_s, u"ctrl"_s});
        QTRY_VERIFY_WITH_TIMEOUT(hintVisible(), 2000);
        const QRect card = m_host->hint().overlay()->geometry();
        xdo({u"mousemove"_s, QString::number(card.x() + 150),
             QString::number(card.y() + 77 + 49 + 20), u"click"_s, u"1"_s});
        QTRY_COMPARE(m_events, QStringList{u"hintAction:e1"_s});
        QVERIFY(!hintVisible());
        lumo::test::pump(200);
        QVERIFY(!hintVisible()); // still held: stays hidden
        xdo({u"keyup"_s, u"ctrl"_s});
        xdo({u"keydown"_s, u"ctrl"_s});
        QTRY_VERIFY_WITH_TIMEOUT(hintVisible(), 2000);
        // A click above the rows does nothing.
        xdo({u"mousemove"_s, QString::number(card.x() + 150), QString::number(card.y() + 60),
             u"click"_s, u"1"_s});
        lumo::test::pump(200);
        QCOMPARE(m_events.size(), 1);
        QVERIFY(hintVisible());
    }

    void hotkeyHidesTheHintUntilTheModifierIsReleased() {
        QCOMPARE(call(u"setHotkeys"_s, kCtrlShiftQ).kind, Reply::Success);
        QCOMPARE(call(u"setHint"_s, hint(u"Ctrl"_s, 2)).kind, Reply::Success);
        xdo({u"keydown"_s, u"ctrl"_s});
        QTRY_VERIFY_WITH_TIMEOUT(hintVisible(), 2000);
        xdo({u"key"_s, u"shift+q"_s});
        QTRY_COMPARE(count(u"quick"_s), 1);
        QVERIFY(!hintVisible());
        lumo::test::pump(300);
        QVERIFY(!hintVisible());
        xdo({u"keyup"_s, u"ctrl"_s});
        xdo({u"keydown"_s, u"ctrl"_s});
        QTRY_VERIFY_WITH_TIMEOUT(hintVisible(), 2000);
    }

    void dismissalShortcutHeldPostsOnce() {
        // Ctrl + Shift + H; the hint modifier is off, the shortcut is still watched.
        QCOMPARE(call(u"setHint"_s, hint(u""_s, 2, 'H', 2 | 4)).kind, Reply::Success);
        xdo({u"keydown"_s, u"ctrl+shift+h"_s});
        lumo::test::pump(500);
        xdo({u"keyup"_s, u"h"_s, u"shift"_s, u"ctrl"_s});
        lumo::test::pump(100);
        QCOMPARE(count(u"disableHint"_s), 1);
        QVERIFY(!hintVisible());
        xdo({u"key"_s, u"ctrl+shift+h"_s});
        QTRY_COMPARE(count(u"disableHint"_s), 2);
        // Other keys held at the same time do not matter.
        xdo({u"key"_s, u"ctrl+alt+shift+h"_s});
        QTRY_COMPARE(count(u"disableHint"_s), 3);
    }

    void outsideClickIsReportedOncePerArming() {
        lumo::HostWindow& window = m_host->window();
        window.setGeometry(100, 100, 600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(call(u"setQuickOutsideClick"_s, true).kind, Reply::Success);

        xdo({u"mousemove"_s, u"300"_s, u"300"_s, u"click"_s, u"1"_s});  // inside
        xdo({u"mousemove"_s, u"1500"_s, u"900"_s, u"click"_s, u"4"_s}); // wheel
        lumo::test::pump(300);
        QCOMPARE(count(u"quickOutsideClick"_s), 0);
        xdo({u"click"_s, u"3"_s}); // right button, outside
        QTRY_COMPARE(count(u"quickOutsideClick"_s), 1);
        xdo({u"click"_s, u"1"_s});
        lumo::test::pump(300);
        QCOMPARE(count(u"quickOutsideClick"_s), 1);

        // Arming again re-enables it; twice is the same as once.
        QCOMPARE(call(u"setQuickOutsideClick"_s, true).kind, Reply::Success);
        QCOMPARE(call(u"setQuickOutsideClick"_s, true).kind, Reply::Success);
        xdo({u"click"_s, u"1"_s});
        QTRY_COMPARE(count(u"quickOutsideClick"_s), 2);

        // Disarmed: nothing.
        QCOMPARE(call(u"setQuickOutsideClick"_s, true).kind, Reply::Success);
        QCOMPARE(call(u"setQuickOutsideClick"_s, false).kind, Reply::Success);
        xdo({u"click"_s, u"1"_s});
        lumo::test::pump(300);
        QCOMPARE(count(u"quickOutsideClick"_s), 2);
    }

    void clipboardRevisionCountsOwnerChanges() {
        const qint64 before = revision();
        QGuiApplication::clipboard()->setText(u"一"_s);
        QTRY_VERIFY(revision() > before);
        const qint64 middle = revision();
        int code = -1;
        lumo::test::run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s}, &code);
        QCOMPARE(revision(), middle); // reading changes nothing
    }

    void clipboardTextComesAsTheOwnersBytes_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("fetched");
        QTest::addColumn<bool>("fromXclip");
        // More than one request can carry: the owner sends it in chunks.
        QByteArray big;
        for (int line = 0; big.size() < 20 * 1024 * 1024 - 100; ++line) {
            big += "第 " + QByteArray::number(line) + " 行 of a big text\n";
        }
        QTest::newRow("short") << u"剪贴板 text"_s.toUtf8() << 1000 << true << false;
        QTest::newRow("at the limit") << QByteArray("0123456789") << 10 << true << false;
        QTest::newRow("over the limit") << QByteArray("0123456789") << 9 << false << false;
        QTest::newRow("big, in chunks") << big << int(big.size()) << true << false;
        QTest::newRow("big, over the limit") << big << int(big.size()) - 1 << false << false;
        // xclip announces its chunks without a size.
        QTest::newRow("big, chunks of unknown size") << big << int(big.size()) << true << true;
        QTest::newRow("big, unknown size, over the limit")
            << big << int(big.size()) - 1 << false << true;
    }
    void clipboardTextComesAsTheOwnersBytes() {
        QFETCH(QByteArray, text);
        QFETCH(int, limit);
        QFETCH(bool, fetched);
        QFETCH(bool, fromXclip);
        if (fromXclip) {
            QTemporaryDir dir;
            QFile file(dir.filePath(u"text"_s));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
            file.close();
            const qint64 before = revision();
            // xclip stays in the background and serves the text until another program copies.
            QCOMPARE(QProcess::execute(u"xclip"_s, {u"-i"_s, u"-selection"_s, u"clipboard"_s,
                                                    u"-t"_s, u"UTF8_STRING"_s, file.fileName()}),
                     0);
            QTRY_VERIFY(revision() > before);
        } else {
            // This process owns the clipboard and serves it while the call waits.
            QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
        }
        const Reply reply = call(u"clipboardText"_s, limit);
        QCOMPARE(reply.kind, Reply::Success);
        if (fetched) {
            QCOMPARE(reply.value.typeId(), QMetaType::QByteArray);
            QVERIFY(reply.value.toByteArray() == text);
        } else {
            QVERIFY(reply.value.isNull());
        }
        // A fetch that gave up leaves nothing behind: the next one works.
        QGuiApplication::clipboard()->setText(u"next"_s);
        QCOMPARE(call(u"clipboardText"_s, 100).value.toByteArray(), QByteArray("next"));
    }

    void clipboardTextIsNullWithoutText() {
        auto image = std::make_unique<QMimeData>();
        image->setData(u"image/png"_s, QByteArray("\x89PNG\r\n\x1a\n"));
        QGuiApplication::clipboard()->setMimeData(image.release());
        Reply reply = call(u"clipboardText"_s, 100);
        QCOMPARE(reply.kind, Reply::Success);
        QVERIFY(reply.value.isNull());

        QGuiApplication::clipboard()->clear(); // nobody owns it
        QTRY_VERIFY(!QGuiApplication::clipboard()->ownsClipboard());
        reply = call(u"clipboardText"_s, 100);
        QCOMPARE(reply.kind, Reply::Success);
        QVERIFY(reply.value.isNull());

        for (const QVariant& bad :
             {QVariant(), QVariant(-1), QVariant(u"100"_s), QVariant::fromValue<qint64>(100)}) {
            QVERIFY(call(u"clipboardText"_s, bad)
                        .isError(u"invalid_args"_s, u"Invalid clipboard text limit"_s));
        }
    }

    void draggedRegionLandsOnTheClipboardAsPng() {
        const qint64 before = revision();
        QCOMPARE(call(u"startScreenshot"_s).kind, Reply::Success);
        lumo::test::pump(300);
        xdo({u"mousemove"_s, u"100"_s, u"120"_s, u"mousedown"_s, u"1"_s});
        xdo({u"mousemove"_s, u"200"_s, u"200"_s});
        xdo({u"mousemove"_s, u"300"_s, u"270"_s, u"mouseup"_s, u"1"_s});
        QTRY_VERIFY_WITH_TIMEOUT(revision() > before, 5000);
        int code = -1;
        const QByteArray png = lumo::test::run(
            u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, u"image/png"_s, u"-o"_s}, &code);
        QCOMPARE(code, 0);
        QVERIFY(png.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(png).size(), QSize(200, 150));
    }

    void screenshotCancels_data() {
        QTest::addColumn<QStringList>("input");
        QTest::newRow("escape") << QStringList{u"key"_s, u"Escape"_s};
        QTest::newRow("right click")
            << QStringList{u"mousemove"_s, u"400"_s, u"400"_s, u"click"_s, u"3"_s};
        QTest::newRow("click without drag")
            << QStringList{u"mousemove"_s, u"400"_s, u"400"_s, u"click"_s, u"1"_s};
    }

    void screenshotCancels() {
        QFETCH(QStringList, input);
        const qint64 before = revision();
        QCOMPARE(call(u"startScreenshot"_s).kind, Reply::Success);
        lumo::test::pump(300);
        xdo(input);
        lumo::test::pump(300);
        QCOMPARE(revision(), before);
        // The capture is gone: a later drag selects nothing.
        xdo({u"mousemove"_s, u"100"_s, u"100"_s, u"mousedown"_s, u"1"_s, u"mousemove"_s, u"300"_s,
             u"300"_s, u"mouseup"_s, u"1"_s});
        lumo::test::pump(300);
        QCOMPARE(revision(), before);
    }

    void cursorPositionIsLogical() {
        xdo({u"mousemove"_s, u"300"_s, u"150"_s});
        const QVariantMap position = call(u"cursorPosition"_s).value.toMap();
        QCOMPARE(position.value(u"x"_s), QVariant(300.0));
        QCOMPARE(position.value(u"y"_s), QVariant(150.0));
        QCOMPARE(position.value(u"scale"_s), QVariant(1.0));
    }
};

QTEST_MAIN(TestDesktopX11)
#include "test_desktop_x11.moc"
