// The host's channel against malformed and edge-case arguments, method by method. Runs on the
// offscreen platform, where the host has no desktop facilities: what needs one answers the way a
// platform without it does.

#include "channel/channel_names.h"
#include "host/hint_overlay.h"
#include "host/hint_service.h"
#include "host/host.h"
#include "host/host_channel.h"
#include "host/host_window.h"
#include "tests/host/channel_call.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::test::Reply;

namespace {

QVariantMap hint(const QVariant& modifier, const QVariant& entries, const QVariant& key,
                 const QVariant& modifiers) {
    QVariantMap map;
    for (const auto& [name, value] :
         {std::pair{u"modifier"_s, modifier}, std::pair{u"entries"_s, entries},
          std::pair{u"disableKey"_s, key}, std::pair{u"disableModifiers"_s, modifiers}}) {
        if (value.isValid()) {
            map.insert(name, value);
        }
    }
    return map;
}

QVariantList entries(int count) {
    QVariantList list;
    for (int i = 0; i < count; ++i) {
        list.append(QVariantMap{{u"id"_s, u"e%1"_s.arg(i)}, {u"label"_s, u"条目 %1"_s.arg(i)}});
    }
    return list;
}

QVariantMap hotkeys(std::initializer_list<std::pair<QString, QVariant>> values) {
    QVariantMap map;
    for (const auto& slot : {u"toggle"_s, u"quick"_s, u"screenshot"_s, u"ocr"_s, u"notepad"_s}) {
        map.insert(slot + u"Key"_s, 0);
        map.insert(slot + u"Modifiers"_s, 0);
    }
    for (const auto& [name, value] : values) {
        if (value.isValid()) {
            map.insert(name, value);
        } else {
            map.remove(name);
        }
    }
    return map;
}

} // namespace

class TestHostChannel : public QObject {
    Q_OBJECT

    static lumo::HostOptions options(bool integrationTest = false) {
        lumo::HostOptions o;
        o.integrationTest = integrationTest;
        o.executablePath = QCoreApplication::applicationFilePath();
        o.ocrPluginPath = QString::fromUtf8(LUMO_OCR_PLUGIN);
        return o;
    }

private Q_SLOTS:
    void windowStartsHiddenAtItsPlace() {
        lumo::Host host(options());
        QCOMPARE(host.window().windowTitle(), u"Lumo"_s);
        QCOMPARE(host.window().geometry(), QRect(10, 10, 1280, 720));
        QVERIFY(!host.window().isVisible());
    }

    void unknownMethodsAreNotImplemented_data() {
        QTest::addColumn<QString>("method");
        QTest::newRow("near miss") << u"setHotkey"_s;
        QTest::newRow("other case") << u"ShowWindow"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("event name") << u"quickOutsideClick"_s;
    }

    void unknownMethodsAreNotImplemented() {
        QFETCH(QString, method);
        lumo::Host host(options());
        QCOMPARE(lumo::test::call(host.channel(), method).kind, Reply::NotImplemented);
        QVERIFY(!host.window().isVisible());
    }

    // One table for the argument checks of every method: the reply, and that nothing changed.
    void malformedArguments_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");

        const QString outside = u"Expected outside-click state"_s;
        QTest::newRow("outside click: string")
            << u"setQuickOutsideClick"_s << QVariant(u"true"_s) << u"invalid_args"_s << outside;
        QTest::newRow("outside click: int")
            << u"setQuickOutsideClick"_s << QVariant(1) << u"invalid_args"_s << outside;
        QTest::newRow("outside click: none")
            << u"setQuickOutsideClick"_s << QVariant() << u"invalid_args"_s << outside;

        const QString watch = u"Invalid clipboard watch flag"_s;
        QTest::newRow("clipboard watch: string")
            << u"setClipboardWatch"_s << QVariant(u"true"_s) << u"invalid_args"_s << watch;
        QTest::newRow("clipboard watch: int")
            << u"setClipboardWatch"_s << QVariant(1) << u"invalid_args"_s << watch;
        QTest::newRow("clipboard watch: none")
            << u"setClipboardWatch"_s << QVariant() << u"invalid_args"_s << watch;

        const QString image = u"图片为空或超过 20 MB"_s;
        QTest::newRow("ocr: empty")
            << u"ocrImage"_s << QVariant(QByteArray()) << u"invalid_image"_s << image;
        QTest::newRow("ocr: one byte too many")
            << u"ocrImage"_s << QVariant(QByteArray(20971521, 'x')) << u"invalid_image"_s << image;
        QTest::newRow("ocr: string")
            << u"ocrImage"_s << QVariant(u"png"_s) << u"invalid_image"_s << image;
        QTest::newRow("ocr: list")
            << u"ocrImage"_s << QVariant(QVariantList{1, 2}) << u"invalid_image"_s << image;

        const QString missingHint = u"Missing hint settings"_s;
        const QString invalidHint = u"Invalid hint settings"_s;
        const QString dismissal = u"Invalid hint dismissal shortcut"_s;
        QTest::newRow("hint: list")
            << u"setHint"_s << QVariant(QVariantList{}) << u"invalid_args"_s << missingHint;
        QTest::newRow("hint: none")
            << u"setHint"_s << QVariant() << u"invalid_args"_s << missingHint;
        QTest::newRow("hint: no modifier") << u"setHint"_s << QVariant(hint({}, entries(1), 0, 0))
                                           << u"invalid_args"_s << invalidHint;
        QTest::newRow("hint: entries a map")
            << u"setHint"_s << QVariant(hint(u"Ctrl"_s, QVariantMap{}, 0, 0)) << u"invalid_args"_s
            << invalidHint;
        QTest::newRow("hint: key as int64")
            << u"setHint"_s << QVariant(hint(u"Ctrl"_s, entries(1), qint64(72), 6))
            << u"invalid_args"_s << invalidHint;
        QTest::newRow("hint: modifiers as double")
            << u"setHint"_s << QVariant(hint(u"Ctrl"_s, entries(1), 72, 6.0)) << u"invalid_args"_s
            << invalidHint;
        QTest::newRow("hint: modifier as bytes")
            << u"setHint"_s << QVariant(hint(QByteArray("Ctrl"), entries(1), 0, 0))
            << u"invalid_args"_s << invalidHint;
        QTest::newRow("hint: key without modifiers")
            << u"setHint"_s << QVariant(hint(u"Ctrl"_s, entries(1), 72, 0)) << u"invalid_args"_s
            << dismissal;
        QTest::newRow("hint: modifiers without key")
            << u"setHint"_s << QVariant(hint(u"Ctrl"_s, entries(1), 0, 2)) << u"invalid_args"_s
            << dismissal;
        QTest::newRow("hint: key 256")
            << u"setHint"_s << QVariant(hint(u"Ctrl"_s, entries(1), 256, 2)) << u"invalid_args"_s
            << dismissal;
        QTest::newRow("hint: modifiers 16")
            << u"setHint"_s << QVariant(hint(u"Ctrl"_s, entries(1), 72, 16)) << u"invalid_args"_s
            << dismissal;
        QTest::newRow("hint: negative")
            << u"setHint"_s << QVariant(hint(u"Ctrl"_s, entries(1), -1, -1)) << u"invalid_args"_s
            << dismissal;

        const QString missingHotkeys = u"Missing hotkey settings"_s;
        const QString invalidHotkey = u"Invalid hotkey"_s;
        const QString duplicate = u"快捷键不能重复"_s;
        QTest::newRow("hotkeys: list")
            << u"setHotkeys"_s << QVariant(QVariantList{}) << u"invalid_args"_s << missingHotkeys;
        QTest::newRow("hotkeys: key without modifier")
            << u"setHotkeys"_s << QVariant(hotkeys({{u"quickKey"_s, 65}})) << u"invalid_args"_s
            << invalidHotkey;
        QTest::newRow("hotkeys: missing value")
            << u"setHotkeys"_s << QVariant(hotkeys({{u"notepadModifiers"_s, QVariant()}}))
            << u"invalid_args"_s << invalidHotkey;
        QTest::newRow("hotkeys: int64 value")
            << u"setHotkeys"_s
            << QVariant(hotkeys({{u"quickKey"_s, qint64(65)}, {u"quickModifiers"_s, 2}}))
            << u"invalid_args"_s << invalidHotkey;
        QTest::newRow("hotkeys: key 256")
            << u"setHotkeys"_s
            << QVariant(hotkeys({{u"quickKey"_s, 256}, {u"quickModifiers"_s, 2}}))
            << u"invalid_args"_s << invalidHotkey;
        QTest::newRow("hotkeys: modifiers 16")
            << u"setHotkeys"_s
            << QVariant(hotkeys({{u"quickKey"_s, 65}, {u"quickModifiers"_s, 16}}))
            << u"invalid_args"_s << invalidHotkey;
        QTest::newRow("hotkeys: quick equals screenshot")
            << u"setHotkeys"_s
            << QVariant(hotkeys({{u"quickKey"_s, 81},
                                 {u"quickModifiers"_s, 6},
                                 {u"screenshotKey"_s, 81},
                                 {u"screenshotModifiers"_s, 6}}))
            << u"invalid_args"_s << duplicate;
        QTest::newRow("hotkeys: an invalid slot before a duplicate one wins")
            << u"setHotkeys"_s
            << QVariant(hotkeys({{u"quickKey"_s, 81},
                                 {u"quickModifiers"_s, 6},
                                 {u"screenshotKey"_s, 81},
                                 {u"screenshotModifiers"_s, 6},
                                 {u"toggleKey"_s, 1}}))
            << u"invalid_args"_s << invalidHotkey;
        QTest::newRow("hotkeys: a duplicate before an invalid slot wins")
            << u"setHotkeys"_s
            << QVariant(hotkeys({{u"quickKey"_s, 81},
                                 {u"quickModifiers"_s, 6},
                                 {u"screenshotKey"_s, 81},
                                 {u"screenshotModifiers"_s, 6},
                                 {u"notepadKey"_s, 1}}))
            << u"invalid_args"_s << duplicate;

        const QString enabled = u"Missing enabled flag"_s;
        QTest::newRow("startup set: none")
            << u"startupSet"_s << QVariant() << u"invalid_args"_s << enabled;
        QTest::newRow("startup set: no enabled")
            << u"startupSet"_s << QVariant(QVariantMap{{u"showOnLogin"_s, true}})
            << u"invalid_args"_s << enabled;
        QTest::newRow("startup set: enabled as string")
            << u"startupSet"_s << QVariant(QVariantMap{{u"enabled"_s, u"true"_s}})
            << u"invalid_args"_s << enabled;
        QTest::newRow("startup set: showOnLogin as int")
            << u"startupSet"_s << QVariant(QVariantMap{{u"enabled"_s, true}, {u"showOnLogin"_s, 1}})
            << u"invalid_args"_s << u"Invalid showOnLogin flag"_s;

        QTest::newRow("hint test outside test mode")
            << u"hintTestModifier"_s << QVariant(true) << u"invalid_test"_s
            << u"Hint test is unavailable"_s;
    }

    void malformedArguments() {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        QFETCH(QString, code);
        QFETCH(QString, message);
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        lumo::Host host(options());
        const Reply reply = lumo::test::call(host.channel(), method, argument);
        QCOMPARE(reply.kind, Reply::Error);
        QCOMPARE(reply.code, code);
        QCOMPARE(reply.message, message);
        // Nothing changed: no hint configured, no autostart entry written.
        QVERIFY(!host.hint().overlay());
        QVERIFY(QDir(config.path()).isEmpty());
    }

    void hintEntriesThatAreNotRowsAreSkipped() {
#if defined(Q_OS_WIN)
        QSKIP("the card is a layered window on Windows (test_desktop_win32 reads its rows)");
#endif
        lumo::Host host(options());
        QVariantList list = entries(2);
        list.insert(1, QVariantMap{{u"id"_s, u"n"_s}, {u"label"_s, 5}});
        list.insert(0, u"not a map"_s);
        list.append(QVariantMap{{u"label"_s, u"no id"_s}});
        // A label that is not valid text is kept as an empty row.
        list.append(QVariantMap{{u"id"_s, u"bad"_s}, {u"label"_s, QString(QChar(0xD800))}});
        const Reply reply =
            lumo::test::call(host.channel(), u"setHint"_s, hint(u"Ctrl"_s, list, 72, 6));
        QCOMPARE(reply.kind, Reply::Success);
        QVERIFY(host.hint().overlay());
        const auto rows = host.hint().overlay()->entries();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].id, u"e0"_s);
        QCOMPARE(rows[1].id, u"e1"_s);
        QCOMPARE(rows[2].id, u"bad"_s);
        QCOMPARE(rows[2].label, QString());
        QCOMPARE(host.hint().overlay()->height(), 114 + 49 * 3);
    }

    void hintWithoutModifierOrEntriesHasNoWindow() {
        lumo::Host host(options());
        QCOMPARE(lumo::test::call(host.channel(), u"setHint"_s, hint(u""_s, entries(3), 0, 0)).kind,
                 Reply::Success);
        QVERIFY(!host.hint().overlay());
        QCOMPARE(lumo::test::call(host.channel(), u"hintVisible"_s).value, QVariant(false));
        QCOMPARE(
            lumo::test::call(host.channel(), u"setHint"_s, hint(u"Alt"_s, entries(0), 0, 0)).kind,
            Reply::Success);
        QVERIFY(!host.hint().overlay());
    }

    void hintTestModifierShowsAndHidesTheCard() {
#if defined(Q_OS_WIN)
        QSKIP("the card is a layered window on Windows (test_desktop_win32 shows it)");
#endif
        lumo::Host host(options(true));
        // Before any "setHint" the test method is not available either.
        QVERIFY(lumo::test::call(host.channel(), u"hintTestModifier"_s, true)
                    .isError(u"invalid_test"_s, u"Hint test is unavailable"_s));
        QCOMPARE(
            lumo::test::call(host.channel(), u"setHint"_s, hint(u"Ctrl"_s, entries(5), 72, 6)).kind,
            Reply::Success);
        QVERIFY(lumo::test::call(host.channel(), u"hintTestModifier"_s, u"yes"_s)
                    .isError(u"invalid_test"_s, u"Hint test is unavailable"_s));
        QCOMPARE(lumo::test::call(host.channel(), u"hintTestModifier"_s, true).kind,
                 Reply::Success);
        QCOMPARE(lumo::test::call(host.channel(), u"hintVisible"_s).value, QVariant(true));
        QCOMPARE(host.hint().overlay()->size() * host.hint().overlay()->devicePixelRatioF(),
                 QSize(392, 359));

        // Hidden until release: held on, it stays hidden.
        host.hint().hideUntilRelease();
        lumo::test::call(host.channel(), u"hintTestModifier"_s, true);
        QCOMPARE(lumo::test::call(host.channel(), u"hintVisible"_s).value, QVariant(false));
        lumo::test::call(host.channel(), u"hintTestModifier"_s, false);
        lumo::test::call(host.channel(), u"hintTestModifier"_s, true);
        QCOMPARE(lumo::test::call(host.channel(), u"hintVisible"_s).value, QVariant(true));

        // "setHint" always hides it.
        lumo::test::call(host.channel(), u"setHint"_s, hint(u"Ctrl"_s, entries(2), 0, 0));
        QCOMPARE(lumo::test::call(host.channel(), u"hintVisible"_s).value, QVariant(false));
    }

    void ocrOfTheLargestImageStarts() {
#if defined(Q_OS_WIN)
        QSKIP("recognition is the system's on Windows, with its own message (test_desktop_win32)");
#endif
        // Exactly 20 971 520 bytes passes the checks; being no image, the recognition fails.
        lumo::Host host(options());
        const Reply reply =
            lumo::test::call(host.channel(), u"ocrImage"_s, QByteArray(20971520, '\x7f'));
        QVERIFY(reply.isError(u"ocr_error"_s,
                              u"无法识别截图文字，请检查 Tesseract 中英语言包（chi_sim、eng）"_s));
    }

    void withoutDesktopFacilitiesTheirMethodsFail() {
#if defined(Q_OS_WIN)
        QSKIP("the Windows backend has these facilities (test_desktop_win32)");
#endif
        lumo::Host host(options());
        QVERIFY(lumo::test::call(host.channel(), u"setQuickOutsideClick"_s, true)
                    .isError(u"mouse_hook_unavailable"_s, u"Cannot monitor outside clicks"_s));
        QCOMPARE(lumo::test::call(host.channel(), u"setQuickOutsideClick"_s, false).kind,
                 Reply::Success);
        // Without a display connection of its own the host cannot announce copies.
        QVERIFY(lumo::test::call(host.channel(), u"setClipboardWatch"_s, true)
                    .isError(u"clipboard_watch_unavailable"_s,
                             u"Clipboard changes cannot be announced"_s));
        QCOMPARE(lumo::test::call(host.channel(), u"setClipboardWatch"_s, false).kind,
                 Reply::Success);
        const Reply grabbed =
            lumo::test::call(host.channel(), u"setHotkeys"_s,
                             hotkeys({{u"quickKey"_s, 67}, {u"quickModifiers"_s, 5}}));
        QVERIFY(grabbed.isError(u"hotkey_conflict"_s, u"快捷键已被其他程序占用，请更换组合"_s));
        // An all-empty set needs no facility.
        QCOMPARE(lumo::test::call(host.channel(), u"setHotkeys"_s, hotkeys({})).kind,
                 Reply::Success);
        const Reply revision = lumo::test::call(host.channel(), u"clipboardRevision"_s);
        QCOMPARE(revision.value.typeId(), int(QMetaType::LongLong));
    }

    void startupWithoutExecutable_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("argument");
        QTest::newRow("get") << u"startupGet"_s << QVariant();
        QTest::newRow("info") << u"startupInfo"_s << QVariant();
        QTest::newRow("set") << u"startupSet"_s << QVariant(QVariantMap{{u"enabled"_s, true}});
        QTest::newRow("repair") << u"startupRepair"_s << QVariant();
    }

    void startupWithoutExecutable() {
        QFETCH(QString, method);
        QFETCH(QVariant, argument);
        lumo::HostOptions o = options();
        o.executablePath.clear();
        lumo::Host host(o);
        QVERIFY(lumo::test::call(host.channel(), method, argument)
                    .isError(u"startup_error"_s, u"Unable to locate executable"_s));
    }

    void uptimeIsTheSystemsInMilliseconds() {
        lumo::Host host(options());
        const QVariant value = lumo::test::call(host.channel(), u"systemUptimeMillis"_s).value;
        QCOMPARE(value.typeId(), int(QMetaType::LongLong));
        QFile uptime(u"/proc/uptime"_s);
        QVERIFY(uptime.open(QIODevice::ReadOnly));
        const double seconds = uptime.readAll().split(' ').first().toDouble();
        QVERIFY(qAbs(value.toLongLong() - qint64(seconds * 1000)) < 5000);
    }

    void quickBoundsIsTheBottomStripOfTheWorkArea() {
#if defined(Q_OS_WIN)
        QSKIP("bounds come from the monitors on Windows, not the test screen (test_host_rules)");
#endif
        lumo::Host host(options());
        const QVariantMap bounds = lumo::test::call(host.channel(), u"quickBounds"_s).value.toMap();
        const QRect work = host.window().screen()->availableGeometry();
        QCOMPARE(bounds.value(u"x"_s).typeId(), int(QMetaType::Double));
        QCOMPARE(bounds.value(u"height"_s).toDouble(), std::min(350.0, double(work.height())));
        QCOMPARE(bounds.value(u"y"_s).toDouble() + bounds.value(u"height"_s).toDouble(),
                 double(work.y() + work.height()));
        QCOMPARE(bounds.value(u"width"_s).toDouble(), double(work.width()));
    }

    void showAndHideWindow() {
        lumo::Host host(options());
        lumo::HostWindow& window = host.window();
        QCOMPARE(lumo::test::call(host.channel(), u"showWindow"_s).kind, Reply::Success);
        QVERIFY(window.isVisible());
        lumo::test::call(host.channel(), u"hideWindow"_s);
        QVERIFY(!window.isVisible());
        window.showMinimized();
        lumo::test::call(host.channel(), u"showWindow"_s);
        QVERIFY(window.isVisible());
        QVERIFY(!window.isMinimized());
    }

    void closeHandlingTurnsClosingIntoAnEvent() {
        lumo::Host host(options());
        lumo::HostWindow& window = host.window();
        QSignalSpy events(&host.channel(), &lumo::DesktopChannel::eventReceived);
        window.show();
        QVERIFY(window.close());
        QVERIFY(events.isEmpty());

        window.show();
        lumo::test::call(host.channel(), u"setCloseHandling"_s);
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().toString(), u"close"_s);

        window.showMinimized();
        const auto minimized = [&events] {
            return std::any_of(events.begin(), events.end(), [](const QList<QVariant>& event) {
                return event.first().toString() == u"minimize"_s;
            });
        };
        QTRY_VERIFY(minimized());
    }

    void showRequestRaisesTheWindowAndTellsTheApplication() {
        lumo::Host host(options());
        QSignalSpy events(&host.channel(), &lumo::DesktopChannel::eventReceived);
        host.window().showMinimized();
        host.handleShowRequest();
        QVERIFY(host.window().isVisible());
        QVERIFY(!host.window().isMinimized());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().toString(), u"show"_s);
    }
};

QTEST_MAIN(TestHostChannel)
#include "test_host_channel.moc"
