// The host's Windows desktop services under Wine on a private X display, driven by real input from
// xdotool and a real second process.
//
// What Wine shows: RegisterHotKey and its conflict with another process (error 1409), WM_HOTKEY
// while one of Lumo's windows has the X focus, the keyboard hook and GetAsyncKeyState for the hint
// modifier and the dismissal shortcut (also only while a Lumo window has the focus), the low-level
// mouse hook for presses over Wine windows, the layered hint window with its class, styles, owner,
// size, position and the pixels handed to it, and an OCR request answered with the error reply
// (Wine has no Windows.Media.Ocr). What Wine cannot show: any of that input while another program
// has the focus or over non-Wine windows, the snipping tool, and a successful recognition. The
// rules behind those are plain functions tested on every platform (test_host_rules,
// test_hint_overlay, test_host_channel).

#include "host/hint_card.h"
#include "host/hint_overlay.h"
#include "host/hint_service.h"
#include "host/host.h"
#include "host/host_channel.h"
#include "host/host_window.h"
#include "tests/host/channel_call.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <windows.h>

#include <memory>

using namespace Qt::StringLiterals;
using lumo::test::Reply;

namespace {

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

constexpr int kF9 = 0x78;
constexpr int kF10 = 0x79;
constexpr int kF11 = 0x7A;
constexpr int kCtrlShift = 2 | 4;
constexpr int kCtrlAlt = 2 | 1;

// xdotool runs as a Unix program, started through Wine's "start /unix" (which waits for it but
// does not pass its exit code on: the tests check what it did instead).
bool xdo(const QStringList& arguments) {
    int code = -1;
    lumo::test::run(u"start.exe"_s,
                    QStringList{u"/wait"_s, u"/unix"_s, u"/usr/bin/xdotool"_s} + arguments, &code);
    return code == 0;
}

// Another process holding (or failing to hold) a combination; its first line says which.
class Holder {
public:
    Holder(int key, int modifiers) {
        m_process.start(QStringLiteral(LUMO_HOLD_HOTKEY),
                        {QString::number(key), QString::number(modifiers)});
        m_process.waitForReadyRead(10000);
        m_answer = QString::fromLatin1(m_process.readLine()).trimmed();
    }
    ~Holder() {
        m_process.kill();
        m_process.waitForFinished();
    }
    const QString& answer() const { return m_answer; }

private:
    QProcess m_process;
    QString m_answer;
};

QVariantMap hint(int rows) {
    QVariantList entries;
    for (int i = 0; i < rows; ++i) {
        const QString id = i + 1 == rows ? u"disableHint"_s : u"e%1"_s.arg(i);
        entries.append(QVariantMap{{u"id"_s, id}, {u"label"_s, u"条目  Ctrl + %1"_s.arg(i)}});
    }
    return {{u"modifier"_s, u"Ctrl"_s},
            {u"entries"_s, entries},
            {u"disableKey"_s, 0},
            {u"disableModifiers"_s, 0}};
}

QList<lumo::HintEntry> hintEntries(int rows) {
    QList<lumo::HintEntry> list;
    const QVariantList entries = hint(rows).value(u"entries"_s).toList();
    for (const QVariant& entry : entries) {
        const QVariantMap fields = entry.toMap();
        list.append({fields.value(u"id"_s).toString(), fields.value(u"label"_s).toString()});
    }
    return list;
}

} // namespace

class TestDesktopWin32 : public QObject {
    Q_OBJECT

    std::unique_ptr<lumo::Host> m_host;
    QStringList m_events;

    Reply call(const QString& method, const QVariant& argument = {}) {
        return lumo::test::call(m_host->channel(), method, argument);
    }

    bool waitForEvent(const QString& name, int millis = 3000) {
        return QTest::qWaitFor([&] { return m_events.contains(name); }, millis);
    }

    void showFocused() {
        lumo::HostWindow& window = m_host->window();
        window.show();
        window.raise();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The X focus, which Wine needs to route key presses to its hotkeys.
        xdo({u"search"_s, u"--name"_s, u"^Lumo$"_s, u"windowactivate"_s, u"--sync"_s});
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }

private Q_SLOTS:
    void init() {
        lumo::HostOptions options;
        options.integrationTest = true;
        m_host = std::make_unique<lumo::Host>(options);
        m_events.clear();
        connect(&m_host->channel(), &lumo::DesktopChannel::eventReceived, this,
                [this](const QString& name, const QVariant& argument) {
                    m_events.append(argument.isValid() ? name + u':' + argument.toString() : name);
                });
    }

    void cleanup() { m_host.reset(); }

    void hotkeysAreRegisteredWithTheSystem() {
        QCOMPARE(call(u"setHotkeys"_s,
                      hotkeys({{u"quickKey"_s, kF9}, {u"quickModifiers"_s, kCtrlShift}}))
                     .kind,
                 Reply::Success);
        // Another process cannot have it now.
        QCOMPARE(Holder(kF9, kCtrlShift).answer(), u"failed 1409"_s);
        // Replacing the set releases what it no longer holds.
        QCOMPARE(call(u"setHotkeys"_s,
                      hotkeys({{u"notepadKey"_s, kF11}, {u"notepadModifiers"_s, kCtrlShift}}))
                     .kind,
                 Reply::Success);
        QCOMPARE(Holder(kF9, kCtrlShift).answer(), u"held"_s);
        QCOMPARE(Holder(kF11, kCtrlShift).answer(), u"failed 1409"_s);
    }

    void aConflictRollsTheSetBackAsAUnit() {
        QCOMPARE(call(u"setHotkeys"_s,
                      hotkeys({{u"quickKey"_s, kF9}, {u"quickModifiers"_s, kCtrlShift}}))
                     .kind,
                 Reply::Success);
        {
            const Holder other(kF10, kCtrlAlt);
            QCOMPARE(other.answer(), u"held"_s);
            // Slot 3 is the other program's; slots 2 and 5 would have been registered.
            const Reply reply =
                call(u"setHotkeys"_s, hotkeys({{u"quickKey"_s, 'Q'},
                                               {u"quickModifiers"_s, kCtrlShift},
                                               {u"screenshotKey"_s, kF10},
                                               {u"screenshotModifiers"_s, kCtrlAlt},
                                               {u"notepadKey"_s, kF11},
                                               {u"notepadModifiers"_s, kCtrlShift}}));
            QVERIFY(reply.isError(u"hotkey_conflict"_s, u"快捷键已被其他程序占用，请更换组合"_s));
            // The previous set is in effect again, and nothing of the refused one.
            QCOMPARE(Holder(kF9, kCtrlShift).answer(), u"failed 1409"_s);
            QCOMPARE(Holder('Q', kCtrlShift).answer(), u"held"_s);
            QCOMPARE(Holder(kF11, kCtrlShift).answer(), u"held"_s);
        }
        // Once the other program is gone the same set registers.
        QCOMPARE(call(u"setHotkeys"_s,
                      hotkeys({{u"screenshotKey"_s, kF10}, {u"screenshotModifiers"_s, kCtrlAlt}}))
                     .kind,
                 Reply::Success);
    }

    void aPressedHotkeySendsItsSlotsEvent() {
        QCOMPARE(call(u"setHotkeys"_s, hotkeys({{u"quickKey"_s, kF9},
                                                {u"quickModifiers"_s, kCtrlShift},
                                                {u"notepadKey"_s, kF11},
                                                {u"notepadModifiers"_s, kCtrlShift}}))
                     .kind,
                 Reply::Success);
        showFocused();
        QElapsedTimer timer;
        timer.start();
        QVERIFY(xdo({u"key"_s, u"ctrl+shift+F9"_s}));
        QVERIFY(waitForEvent(u"quick"_s));
        qInfo("hotkey -> \"quick\" event: %lld ms (including starting xdotool)", timer.elapsed());
        QVERIFY(xdo({u"key"_s, u"ctrl+shift+F11"_s}));
        QVERIFY(waitForEvent(u"notepad"_s));
        // An unregistered combination sends nothing.
        m_events.clear();
        QVERIFY(xdo({u"key"_s, u"ctrl+shift+F10"_s}));
        lumo::test::pump(300);
        QCOMPARE(m_events, QStringList());
    }

    void outsideClicksAreReportedOncePerArming() {
        showFocused();
        QWidget other;
        other.setWindowTitle(u"other"_s);
        other.setGeometry(1450, 200, 300, 300);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QVERIFY(QTest::qWaitFor([&] { return other.geometry().x() >= 1400; }, 2000));

        QCOMPARE(call(u"setQuickOutsideClick"_s, true).kind, Reply::Success);
        // A press on the armed window itself is not reported and does not use up the arming.
        QVERIFY(xdo({u"mousemove"_s, u"400"_s, u"400"_s, u"click"_s, u"1"_s}));
        lumo::test::pump(300);
        QCOMPARE(m_events.count(u"quickOutsideClick"_s), 0);
        QVERIFY(xdo({u"mousemove"_s, u"1600"_s, u"350"_s, u"click"_s, u"3"_s}));
        QVERIFY(waitForEvent(u"quickOutsideClick"_s));
        QVERIFY(xdo({u"click"_s, u"1"_s}));
        lumo::test::pump(300);
        QCOMPARE(m_events.count(u"quickOutsideClick"_s), 1);
        // Arming again reports the next one.
        QCOMPARE(call(u"setQuickOutsideClick"_s, true).kind, Reply::Success);
        QVERIFY(xdo({u"click"_s, u"1"_s}));
        QVERIFY(QTest::qWaitFor([&] { return m_events.count(u"quickOutsideClick"_s) == 2; }));
        // Disarmed: nothing.
        QCOMPARE(call(u"setQuickOutsideClick"_s, false).kind, Reply::Success);
        QVERIFY(xdo({u"click"_s, u"1"_s}));
        lumo::test::pump(300);
        QCOMPARE(m_events.count(u"quickOutsideClick"_s), 2);
        QVERIFY(call(u"setQuickOutsideClick"_s, u"true"_s)
                    .isError(u"invalid_args"_s, u"Expected outside-click state"_s));
    }

    void theHintIsALayeredWindowOfItsOwnClass() {
        constexpr int kRows = 3;
        QCOMPARE(call(u"setHint"_s, hint(kRows)).kind, Reply::Success);
        QCOMPARE(call(u"hintVisible"_s).value, QVariant(false));
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(call(u"hintTestModifier"_s, true).kind, Reply::Success);
        QCOMPARE(call(u"hintVisible"_s).value, QVariant(true));
        qInfo("modifier pressed -> hint shown: %lld ms (capture, paint, show)", timer.elapsed());

        HWND card = FindWindowW(L"lumoC.ShortcutHint", nullptr);
        QVERIFY(card);
        wchar_t className[64] = {};
        GetClassNameW(card, className, 64);
        QCOMPARE(QString::fromWCharArray(className), u"lumoC.ShortcutHint"_s);
        const LONG_PTR exStyle = GetWindowLongPtrW(card, GWL_EXSTYLE);
        for (LONG_PTR flag : {LONG_PTR(WS_EX_NOACTIVATE), LONG_PTR(WS_EX_LAYERED),
                              LONG_PTR(WS_EX_TOOLWINDOW), LONG_PTR(WS_EX_TOPMOST)}) {
            QVERIFY((exStyle & flag) == flag);
        }
        QVERIFY(GetWindowLongPtrW(card, GWL_STYLE) & WS_POPUP);
        QCOMPARE(GetWindow(card, GW_OWNER), reinterpret_cast<HWND>(m_host->window().winId()));
        RECT rect{};
        QVERIFY(GetWindowRect(card, &rect));
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        QVERIFY(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor));
        QCOMPARE(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                 QRect(monitor.rcWork.left + 18, monitor.rcWork.top + 18, 392, 114 + 49 * kRows));

        // The pixels handed to the window are the card's look, on the backdrop it captured.
        lumo::HintCard* shown = m_host->hint().card();
        QVERIFY(shown);
        const QImage frame = shown->frame();
        QCOMPARE(frame.size(), QSize(392, 114 + 49 * kRows));
        QCOMPARE(frame, lumo::HintOverlay::paint(hintEntries(kRows), 0x11, -1, shown->backdrop()));
        QCOMPARE(frame.pixel(39, 38), 0xFF5B48DBu); // the logo badge
        QCOMPARE(qAlpha(frame.pixel(1, 1)), 0);     // outside the card
        const QRgb rowBefore = frame.pixel(200, 77 + 49 + 3);

        // Hovering the second row repaints it in the hover colours.
        SendMessageW(card, WM_MOUSEMOVE, 0, MAKELPARAM(200, 77 + 49 + 5));
        const QImage hovered = shown->frame();
        QCOMPARE(hovered, lumo::HintOverlay::paint(hintEntries(kRows), 0x11, 1, shown->backdrop()));
        QVERIFY(hovered.pixel(200, 77 + 49 + 3) != rowBefore);
        QCOMPARE(hovered.pixel(200, 77 + 3), frame.pixel(200, 77 + 3));

        // A click on the first row hides the card and sends its id.
        SendMessageW(card, WM_LBUTTONUP, 0, MAKELPARAM(200, 77 + 5));
        QVERIFY(waitForEvent(u"hintAction:e0"_s));
        QCOMPARE(call(u"hintVisible"_s).value, QVariant(false));
        QVERIFY(!IsWindowVisible(card));
        // Suppressed until the modifier is released, then shown again on the next press.
        QCOMPARE(call(u"hintTestModifier"_s, true).kind, Reply::Success);
        QCOMPARE(call(u"hintVisible"_s).value, QVariant(false));
        QCOMPARE(call(u"hintTestModifier"_s, false).kind, Reply::Success);
        timer.restart();
        QCOMPARE(call(u"hintTestModifier"_s, true).kind, Reply::Success);
        QCOMPARE(call(u"hintVisible"_s).value, QVariant(true));
        qInfo("modifier pressed again -> hint shown: %lld ms", timer.elapsed());

        // A new configuration hides it and resizes the window.
        QCOMPARE(call(u"setHint"_s, hint(5)).kind, Reply::Success);
        QCOMPARE(call(u"hintVisible"_s).value, QVariant(false));
        QVERIFY(GetWindowRect(card, &rect));
        QCOMPARE(rect.bottom - rect.top, 359L);
    }

    // Real keys while a Lumo window has the focus: the keyboard hook tells the hint a watched key
    // changed, GetAsyncKeyState says which are down.
    void theModifierShowsTheHintAndTheShortcutDismissesIt() {
        showFocused();
        QVariantMap settings = hint(3);
        settings.insert(u"disableKey"_s, int('H'));
        settings.insert(u"disableModifiers"_s, kCtrlShift);
        QCOMPARE(call(u"setHint"_s, settings).kind, Reply::Success);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(xdo({u"keydown"_s, u"ctrl"_s}));
        const qint64 sent = timer.elapsed();
        QVERIFY(QTest::qWaitFor([&] { return m_host->hint().visible(); }, 3000));
        qInfo("ctrl down -> hint shown: %lld ms after xdotool returned", timer.elapsed() - sent);
        QVERIFY(xdo({u"keydown"_s, u"shift"_s}));
        // Held, as a user holds a shortcut: the tick reads the keys' state, not their events.
        QVERIFY(xdo({u"keydown"_s, u"h"_s}));
        QVERIFY(waitForEvent(u"disableHint"_s));
        QVERIFY(!m_host->hint().visible());
        lumo::test::pump(200);
        QVERIFY(xdo({u"keyup"_s, u"h"_s}));
        QVERIFY(xdo({u"keyup"_s, u"shift"_s}));
        // Held once, sent once.
        QCOMPARE(m_events.count(u"disableHint"_s), 1);
        // Suppressed while Ctrl stays down; released, the next press shows it again.
        lumo::test::pump(200);
        QVERIFY(!m_host->hint().visible());
        QVERIFY(xdo({u"keyup"_s, u"ctrl"_s}));
        lumo::test::pump(200);
        QVERIFY(xdo({u"keydown"_s, u"ctrl"_s}));
        QVERIFY(QTest::qWaitFor([&] { return m_host->hint().visible(); }, 3000));
        QVERIFY(xdo({u"keyup"_s, u"ctrl"_s}));
        QVERIFY(QTest::qWaitFor([&] { return !m_host->hint().visible(); }, 3000));
    }

    void ocrWithoutTheEngineAnswersTheErrorReply() {
        QImage image(120, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        // Wine has no Windows.Media.Ocr: the failure is the one reply, whatever step fails.
        for (const QByteArray& bytes : {png, QByteArray("not an image")}) {
            QVERIFY(call(u"ocrImage"_s, bytes)
                        .isError(u"ocr_error"_s, u"无法识别截图文字，请检查 Windows 中英语言包"_s));
        }
        QVERIFY(call(u"ocrImage"_s, QByteArray())
                    .isError(u"invalid_image"_s, u"图片为空或超过 20 MB"_s));
    }

    void cursorAndWorkAreaInPhysicalPixels() {
        const QVariantMap bounds = call(u"quickBounds"_s).value.toMap();
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        QVERIFY(GetMonitorInfoW(MonitorFromWindow(reinterpret_cast<HWND>(m_host->window().winId()),
                                                  MONITOR_DEFAULTTONEAREST),
                                &monitor));
        const double scale =
            GetDpiForWindow(reinterpret_cast<HWND>(m_host->window().winId())) / 96.0;
        const double bottom = monitor.rcWork.bottom / scale;
        QCOMPARE(bounds.value(u"y"_s).toDouble() + bounds.value(u"height"_s).toDouble(), bottom);
        QCOMPARE(bounds.value(u"width"_s).toDouble(),
                 (monitor.rcWork.right - monitor.rcWork.left) / scale);

        QVERIFY(SetCursorPos(300, 150));
        const QVariantMap cursor = call(u"cursorPosition"_s).value.toMap();
        const double cursorScale = cursor.value(u"scale"_s).toDouble();
        QVERIFY(cursorScale >= 1.0);
        QCOMPARE(cursor.value(u"x"_s).toDouble() * cursorScale, 300.0);
        QCOMPARE(cursor.value(u"y"_s).toDouble() * cursorScale, 150.0);
        QVERIFY(call(u"systemUptimeMillis"_s).value.toLongLong() > 0);
    }
};

QTEST_MAIN(TestDesktopWin32)
#include "test_desktop_win32.moc"
