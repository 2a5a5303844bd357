#include "app/core/clock.h"
#include "app/core/errors.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/store/clip_store.h"
#include "tests/support/fake_channel.h"
#include "tests/support/task_result.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <chrono>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using lumo::ChannelReply;
using lumo::DesktopController;
using lumo::DesktopPreferences;
using lumo::Shortcut;
using lumo::Task;
using lumo::test::errorOf;

namespace {

const QString kDesktopKey = u"desktop"_s;
const QString kPauseKey = u"hintPausedBootEpoch"_s;
const qint64 kNow = 1'700'000'000'000;
const qint64 kUptime = 3'600'000;
const qint64 kBoot = kNow - kUptime;
const QString kConflict = u"快捷键已被其他程序占用，请更换组合"_s;

QString text(const char16_t* message) {
    return QString::fromUtf16(message);
}

// Answers chosen calls from a script, the others from the fake's reply table.
class ScriptedChannel : public lumo::test::FakeChannel {
    Q_OBJECT
public:
    using Script = std::function<std::optional<ChannelReply>(const QString&, const QVariant&)>;
    using FakeChannel::FakeChannel;

    void call(const QString& method, const QVariant& argument, Responder respond) override {
        if (effect) {
            effect(method);
        }
        if (script) {
            if (auto reply = script(method, argument)) {
                calls.append({method, argument});
                respond(*reply);
                return;
            }
        }
        FakeChannel::call(method, argument, std::move(respond));
    }

    QStringList methods() const {
        QStringList names;
        for (const auto& call : calls) {
            names.append(call.first);
        }
        return names;
    }
    // The argument of the latest call of method.
    QVariantMap last(const QString& method) const {
        for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
            if (it->first == method) {
                return it->second.toMap();
            }
        }
        return {};
    }
    QList<QVariantMap> all(const QString& method) const {
        QList<QVariantMap> found;
        for (const auto& call : calls) {
            if (call.first == method) {
                found.append(call.second.toMap());
            }
        }
        return found;
    }

    Script script;
    // What the host does to its window for a call, before it answers.
    std::function<void(const QString&)> effect;
};

// The platform tray as the controller sees it; a desktop without a notification area refuses it.
class FakeTray : public lumo::TrayService {
    Q_OBJECT
public:
    void setUp(const QString& tooltip, const QList<lumo::TrayMenuItem>& items) override {
        if (!available) {
            throw lumo::StateError(u"no tray"_s);
        }
        shownTooltip = tooltip;
        menu = items;
        shown = true;
    }
    void remove() override { shown = false; }
    void press() { Q_EMIT pressed(); }
    void click(const QString& key) { Q_EMIT menuItemClicked(key); }

    bool available = true;
    bool shown = false;
    QString shownTooltip;
    QList<lumo::TrayMenuItem> menu;
};

ChannelReply uptime(qint64 millis) {
    return ChannelReply::success(QVariant::fromValue<qint64>(millis));
}

QVariantMap startupInfo(bool registered, bool enabled, bool showOnLogin,
                        const QString& target = u"/opt/lumo/lumo"_s) {
    return {{u"registered"_s, registered},
            {u"enabled"_s, enabled},
            {u"blocked"_s, false},
            {u"pathMatches"_s, registered},
            {u"targetExists"_s, registered},
            {u"showOnLogin"_s, showOnLogin},
            {u"target"_s, target}};
}

// A controller on a real database file, a real (offscreen) top-level widget, the fake channel
// and the fake tray.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<lumo::ClipStore> store;
    ScriptedChannel channel;
    QWidget window;
    lumo::WidgetWindowService* windowService = nullptr;
    FakeTray* tray = nullptr;
    std::unique_ptr<DesktopController> controller;
    QList<int> exits;
    QList<QPair<QString, QString>> commands;

    explicit Fixture(const QString& path = QString()) {
        store = lumo::waitFor(
            lumo::ClipStore::open(path.isEmpty() ? dir.filePath(u"tessaly.sqlite"_s) : path));
        // Within the offscreen platform's 800 × 800 screen: bounds within the screen are kept
        // as they are.
        window.setGeometry(60, 40, 700, 640);
        auto service = std::make_unique<lumo::WidgetWindowService>(&window);
        windowService = service.get();
        auto trayService = std::make_unique<FakeTray>();
        tray = trayService.get();
        controller = std::make_unique<DesktopController>(*store, channel, std::move(service),
                                                         std::move(trayService));
        controller->setExitHandler([this](int code) { exits.append(code); });
        controller->setCommandHook([this](QString pluginId, QString commandId) -> Task<bool> {
            commands.append({pluginId, commandId});
            co_return true;
        });
        // Like the host: "showWindow" restores or shows, "hideWindow" hides.
        channel.effect = [this](const QString& method) {
            if (method == u"showWindow") {
                window.isMinimized() ? window.showNormal() : window.show();
            } else if (method == u"hideWindow") {
                window.hide();
            }
        };
        channel.setReply(u"systemUptimeMillis"_s, uptime(kUptime));
        channel.setReply(u"startupInfo"_s,
                         ChannelReply::success(startupInfo(false, false, false, QString())));
    }
    ~Fixture() { controller.reset(); }

    void put(const QString& key, const QString& value) {
        lumo::waitFor(store->setSetting(key, value));
    }
    std::optional<QString> stored(const QString& key) { return lumo::waitFor(store->setting(key)); }
    void initialize(bool allModules = true) {
        if (allModules) {
            lumo::waitFor(controller->setExtensionAvailability(true, true, true, true));
        }
        lumo::waitFor(controller->initialize());
    }
    void showWindow() {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

QList<int> hotkeySlots(const QVariantMap& map) {
    QList<int> values;
    for (const char* name : {"toggle", "quick", "screenshot", "ocr", "notepad"}) {
        const QString slot = QString::fromLatin1(name);
        values << map.value(slot + u"Key"_s, -1).toInt()
               << map.value(slot + u"Modifiers"_s, -1).toInt();
    }
    return values;
}

QStringList hintEntries(const QVariantMap& hint) {
    QStringList entries;
    for (const QVariant& entry : hint.value(u"entries"_s).toList()) {
        const QVariantMap map = entry.toMap();
        entries.append(map.value(u"id"_s).toString() + u'|' + map.value(u"label"_s).toString());
    }
    return entries;
}

const QStringList kAllEntries{
    u"quick|底部快捷栏  Alt + Shift + C"_s,
    u"screenshot|截图  Ctrl + Shift + Q"_s,
    u"screenshotTranslate|截图识字翻译  Ctrl + Shift + E"_s,
    u"notepad|记事本  Alt + Shift + N"_s,
    u"disableHint|本次开机暂停提示  Ctrl + Shift + H"_s,
};

} // namespace

class TestDesktopController : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { lumo::Clock::setForTesting(kNow); }
    void cleanup() { lumo::Clock::setForTesting(std::nullopt); }

    void registersHotkeysAndHint_data() {
        QTest::addColumn<QList<bool>>("modules"); // clipboard, notepad, screenshot, translation
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("preferences");
        QTest::addColumn<QList<int>>("hotkeys");
        QTest::addColumn<QString>("modifier");
        QTest::addColumn<QList<int>>("dismissal");
        QTest::addColumn<QStringList>("entries");

        const QList<bool> all{true, true, true, true};
        QTest::newRow("defaults, all modules")
            << all << false << QString() << QList<int>{0, 0, 67, 5, 81, 6, 69, 6, 78, 5}
            << u"Ctrl"_s << QList<int>{72, 6} << kAllEntries;
        QTest::newRow("hint paused for this boot")
            << all << true << QString() << QList<int>{0, 0, 67, 5, 81, 6, 69, 6, 78, 5} << QString()
            << QList<int>{0, 0} << kAllEntries;
        QTest::newRow("screenshot module off, translation on")
            << QList<bool>{true, true, false, true} << false << QString()
            << QList<int>{0, 0, 67, 5, 0, 0, 0, 0, 78, 5} << u"Ctrl"_s << QList<int>{72, 6}
            << QStringList{kAllEntries[0], kAllEntries[3], kAllEntries[4]};
        QTest::newRow("translation module off")
            << QList<bool>{true, true, true, false} << false << QString()
            << QList<int>{0, 0, 67, 5, 81, 6, 0, 0, 78, 5} << u"Ctrl"_s << QList<int>{72, 6}
            << QStringList{kAllEntries[0], kAllEntries[1], kAllEntries[3], kAllEntries[4]};
        QTest::newRow("clipboard and notepad modules off")
            << QList<bool>{false, false, true, true} << false << QString()
            << QList<int>{0, 0, 0, 0, 81, 6, 69, 6, 0, 0} << u"Ctrl"_s << QList<int>{72, 6}
            << QStringList{kAllEntries[1], kAllEntries[2], kAllEntries[4]};

        DesktopPreferences off;
        off.quickEnabled = false;
        off.notepadEnabled = false;
        off.hintEnabled = false;
        QTest::newRow("shortcuts and hint switched off")
            << all << false << off.encode() << QList<int>{0, 0, 0, 0, 81, 6, 69, 6, 0, 0}
            << QString() << QList<int>{0, 0}
            << QStringList{kAllEntries[1], kAllEntries[2], kAllEntries[4]};

        DesktopPreferences custom;
        custom.quick = Shortcut{u"F5"_s, true, true, false, false};
        custom.notepad = Shortcut{u"7"_s, false, false, true, true};
        custom.hintDismiss = Shortcut{u"P"_s, false, true, false, false};
        custom.hintModifier = u"Win"_s;
        QTest::newRow("own shortcuts, hint on Win")
            << all << false << custom.encode() << QList<int>{0, 0, 116, 3, 81, 6, 69, 6, 55, 12}
            << u"Win"_s << QList<int>{80, 1}
            << QStringList{u"quick|底部快捷栏  Ctrl + Alt + F5"_s, kAllEntries[1], kAllEntries[2],
                           u"notepad|记事本  Shift + Win + 7"_s,
                           u"disableHint|本次开机暂停提示  Alt + P"_s};
    }

    void registersHotkeysAndHint() {
        QFETCH(QList<bool>, modules);
        QFETCH(bool, paused);
        QFETCH(QString, preferences);
        QFETCH(QList<int>, hotkeys);
        QFETCH(QString, modifier);
        QFETCH(QList<int>, dismissal);
        QFETCH(QStringList, entries);

        Fixture f;
        if (paused) {
            f.put(kPauseKey, QString::number(kBoot));
        }
        if (!preferences.isEmpty()) {
            f.put(kDesktopKey, preferences);
        }
        lumo::waitFor(
            f.controller->setExtensionAvailability(modules[0], modules[1], modules[2], modules[3]));
        QVERIFY(f.channel.calls.isEmpty()); // before initialize only the values are kept
        f.initialize(false);

        QCOMPARE(f.channel.all(u"setHotkeys"_s).size(), 1);
        const QVariantMap setHotkeys = f.channel.last(u"setHotkeys"_s);
        QCOMPARE(setHotkeys.size(), 10);
        for (const QVariant& value : setHotkeys) {
            QCOMPARE(value.typeId(), QMetaType::Int); // the host takes int32 only
        }
        QCOMPARE(hotkeySlots(setHotkeys), hotkeys);

        const QVariantMap hint = f.channel.last(u"setHint"_s);
        QCOMPARE(hint.size(), 4);
        QCOMPARE(hint.value(u"modifier"_s).typeId(), QMetaType::QString);
        QCOMPARE(hint.value(u"modifier"_s).toString(), modifier);
        QCOMPARE(hint.value(u"disableKey"_s).typeId(), QMetaType::Int);
        QCOMPARE((QList<int>{hint.value(u"disableKey"_s).toInt(),
                             hint.value(u"disableModifiers"_s).toInt()}),
                 dismissal);
        QCOMPARE(hintEntries(hint), entries);
        QCOMPARE(f.controller->hintPausedForBoot(), paused);
        QVERIFY(!f.controller->statusMessage());
    }

    void initializeRunsEveryStep_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("methods");

        const QStringList all{u"setCloseHandling"_s, u"setHotkeys"_s, u"setHint"_s,
                              u"startupRepair"_s, u"startupInfo"_s};
        QTest::newRow("everything works") << QString() << true << QString() << QString() << all;
        QTest::newRow("stored preferences are not JSON")
            << u"{\"quick\":"_s << true << QString()
            << text(DesktopController::kPreferencesUnreadable) << all;
        QTest::newRow("stored preferences break a rule")
            << u"{\"hintModifier\":\"Control\"}"_s << true << QString()
            << text(DesktopController::kPreferencesUnreadable) << all;
        QTest::newRow("no tray") << QString() << false << QString()
                                 << text(DesktopController::kTrayUnavailable) << all.mid(1);
        QTest::newRow("host refuses close handling")
            << QString() << true << u"setCloseHandling"_s
            << text(DesktopController::kTrayUnavailable) << all;
        QTest::newRow("hotkeys taken")
            << QString() << true << u"setHotkeys"_s << text(DesktopController::kHotkeysUnavailable)
            << QStringList{all[0], all[1], all[3], all[4]};
        QTest::newRow("hint refused") << QString() << true << u"setHint"_s
                                      << text(DesktopController::kHotkeysUnavailable) << all;
        QTest::newRow("start-up entry cannot be repaired")
            << QString() << true << u"startupRepair"_s
            << text(DesktopController::kStartupUnreadable) << all;
        QTest::newRow("start-up state unreadable")
            << QString() << true << u"startupInfo"_s << text(DesktopController::kStartupUnreadable)
            << all;
    }

    void initializeRunsEveryStep() {
        QFETCH(QString, stored);
        QFETCH(bool, trayAvailable);
        QFETCH(QString, failing);
        QFETCH(QString, status);
        QFETCH(QStringList, methods);

        Fixture f;
        f.tray->available = trayAvailable;
        if (!stored.isEmpty()) {
            f.put(kDesktopKey, stored);
        }
        if (failing == u"startupInfo") {
            f.channel.setReply(failing, ChannelReply::success()); // a null answer
        } else if (!failing.isEmpty()) {
            f.channel.setReply(failing, ChannelReply::error(u"hotkey_conflict"_s, kConflict));
        }
        QSignalSpy changed(f.controller.get(), &DesktopController::changed);
        f.initialize();

        QVERIFY(f.controller->initialized());
        QVERIFY(changed.count() >= 1);
        QCOMPARE(f.controller->statusMessage().value_or(QString()), status);
        QCOMPARE(f.channel.methods(), methods);
        QCOMPARE(f.controller->trayReady(), trayAvailable);
        QCOMPARE(f.tray->shown, trayAvailable);
        QCOMPARE(f.windowService->preventClose(), trayAvailable);
        if (trayAvailable) {
            QCOMPARE(f.tray->shownTooltip, u"Lumo"_s);
            QCOMPARE(f.tray->menu, DesktopController::trayMenu());
        }
        // A stored value that does not decode leaves the defaults and stays as it was.
        if (!stored.isEmpty()) {
            QCOMPARE(f.controller->preferences(), DesktopPreferences());
            QCOMPARE(f.stored(kDesktopKey), std::optional<QString>(stored));
        }
    }

    // What the tray shows after start-up, in this order.
    void trayMenuItems() {
        Fixture f;
        f.initialize();
        const QList<lumo::TrayMenuItem> expected{
            {u"show"_s, u"显示 Lumo"_s, false}, {u"quick"_s, u"底部快捷栏"_s, false},
            {u"hide"_s, u"隐藏窗口"_s, false},  {QString(), QString(), true},
            {u"exit"_s, u"退出 Lumo"_s, false},
        };
        QCOMPARE(f.tray->menu, expected);
    }

    void savePreferences_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QList<int>>("quickKeys"); // quickKey of every setHotkeys after start-up

        QTest::newRow("accepted") << u"none"_s << QString() << QString() << QList<int>{86};
        QTest::newRow("host refuses the new hotkeys")
            << u"host"_s << kConflict << QString() << QList<int>{86, 67};
        QTest::newRow("host refuses the old ones too")
            << u"host twice"_s << kConflict << text(DesktopController::kRollbackFailed)
            << QList<int>{86, 67};
        QTest::newRow("database refuses the write")
            << u"store"_s << u"数据库已关闭"_s << QString() << QList<int>{86, 67};
        QTest::newRow("invalid preferences")
            << u"invalid"_s << u"快捷键需要包含 Ctrl、Alt 或 Win / Command"_s << QString()
            << QList<int>{};
    }

    void savePreferences() {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        QFETCH(QString, status);
        QFETCH(QList<int>, quickKeys);

        Fixture f;
        f.put(kDesktopKey, u"{}"_s);
        f.initialize();
        const DesktopPreferences before = f.controller->preferences();
        f.channel.calls.clear();

        DesktopPreferences next = before;
        next.quick = Shortcut{u"V"_s, false, true, true, false};
        next.closeToTray = true;
        if (failure == u"invalid") {
            next.quick = Shortcut{u"V"_s, false, false, true, false};
        } else if (failure == u"host") {
            f.channel.script = [](const QString& method, const QVariant& argument) {
                if (method == u"setHotkeys" && argument.toMap().value(u"quickKey"_s) == 86) {
                    return std::optional(ChannelReply::error(u"hotkey_conflict"_s, kConflict));
                }
                return std::optional<ChannelReply>();
            };
        } else if (failure == u"host twice") {
            f.channel.setReply(u"setHotkeys"_s,
                               ChannelReply::error(u"hotkey_conflict"_s, kConflict));
        } else if (failure == u"store") {
            lumo::waitFor(f.store->close());
        }

        QSignalSpy changed(f.controller.get(), &DesktopController::changed);
        const QString message = errorOf(f.controller->savePreferences(next));
        QVERIFY2(error.isEmpty() ? message.isEmpty() : message.contains(error),
                 qPrintable(message));

        QList<int> keys;
        for (const QVariantMap& call : f.channel.all(u"setHotkeys"_s)) {
            keys.append(call.value(u"quickKey"_s).toInt());
        }
        QCOMPARE(keys, quickKeys);
        QCOMPARE(f.controller->statusMessage().value_or(QString()), status);
        if (failure == u"none") {
            QCOMPARE(f.controller->preferences(), next);
            QCOMPARE(f.stored(kDesktopKey), std::optional<QString>(next.encode()));
            QCOMPARE(changed.count(), 1);
            return;
        }
        QCOMPARE(f.controller->preferences(), before);
        if (failure != u"store") {
            QCOMPARE(f.stored(kDesktopKey), std::optional<QString>(u"{}"_s));
        }
        QCOMPARE(changed.count(), status.isEmpty() ? 0 : 1);
        if (failure == u"host") {
            // The restored set reaches the hint as well.
            QCOMPARE(hintEntries(f.channel.last(u"setHint"_s)), kAllEntries);
        }
    }

    void successfulSaveClearsTheStatus() {
        Fixture f;
        f.channel.setReply(u"startupInfo"_s, ChannelReply::success());
        f.initialize();
        QVERIFY(f.controller->statusMessage());
        QCOMPARE(errorOf(f.controller->savePreferences(DesktopPreferences())), QString());
        QVERIFY(!f.controller->statusMessage());
    }

    void extensionAvailability() {
        Fixture f;
        f.initialize(false);
        // Start values: only the clipboard module.
        QCOMPARE(hotkeySlots(f.channel.last(u"setHotkeys"_s)),
                 (QList<int>{0, 0, 67, 5, 0, 0, 0, 0, 0, 0}));
        f.channel.calls.clear();

        lumo::waitFor(f.controller->setExtensionAvailability(true, false, false, false));
        QVERIFY(f.channel.calls.isEmpty()); // unchanged: nothing sent

        QSignalSpy changed(f.controller.get(), &DesktopController::changed);
        lumo::waitFor(f.controller->setExtensionAvailability(true, true, true, false));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(hotkeySlots(f.channel.last(u"setHotkeys"_s)),
                 (QList<int>{0, 0, 67, 5, 81, 6, 0, 0, 78, 5}));

        // The host refuses the translation hotkey: the previous modules come back.
        f.channel.script = [](const QString& method, const QVariant& argument) {
            if (method == u"setHotkeys" && argument.toMap().value(u"ocrKey"_s) == 69) {
                return std::optional(ChannelReply::error(u"hotkey_conflict"_s, kConflict));
            }
            return std::optional<ChannelReply>();
        };
        f.channel.calls.clear();
        QCOMPARE(errorOf(f.controller->setExtensionAvailability(true, true, true, true)),
                 kConflict);
        QVERIFY(!f.controller->translationAvailable());
        QVERIFY(f.controller->screenshotAvailable());
        QCOMPARE(f.channel.methods(),
                 (QStringList{u"setHotkeys"_s, u"setHotkeys"_s, u"setHint"_s}));
        QCOMPARE(hotkeySlots(f.channel.last(u"setHotkeys"_s)),
                 (QList<int>{0, 0, 67, 5, 81, 6, 0, 0, 78, 5}));
    }

    void hintPauseAtStart_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("uptimeAnswer"); // invalid: the host has no such method
        QTest::addColumn<bool>("paused");
        QTest::addColumn<QString>("after");

        const QVariant same = QVariant::fromValue<qint64>(kUptime);
        QTest::newRow("nothing stored") << u"-"_s << same << false << u"-"_s;
        QTest::newRow("not paused") << QString() << same << false << QString();
        QTest::newRow("same boot")
            << QString::number(kBoot) << same << true << QString::number(kBoot);
        QTest::newRow("same boot, a minute of drift")
            << QString::number(kBoot + 60'000) << same << true << QString::number(kBoot + 60'000);
        QTest::newRow("at the tolerance")
            << QString::number(kBoot - 119'999) << same << true << QString::number(kBoot - 119'999);
        QTest::newRow("beyond the tolerance")
            << QString::number(kBoot - 120'000) << same << false << QString();
        QTest::newRow("computer restarted since")
            << QString::number(kBoot - 86'400'000) << same << false << QString();
        QTest::newRow("boot time unknown")
            << QString::number(kBoot) << QVariant() << false << QString::number(kBoot);
        QTest::newRow("host answers no number")
            << QString::number(kBoot) << QVariant(u"soon"_s) << false << QString::number(kBoot);
        QTest::newRow("stored value is not a number")
            << u"yesterday"_s << same << false << u"yesterday"_s;
    }

    void hintPauseAtStart() {
        QFETCH(QString, stored);
        QFETCH(QVariant, uptimeAnswer);
        QFETCH(bool, paused);
        QFETCH(QString, after);

        Fixture f;
        if (stored != u"-") {
            f.put(kPauseKey, stored);
        }
        f.channel.setReply(u"systemUptimeMillis"_s, uptimeAnswer.isValid()
                                                        ? ChannelReply::success(uptimeAnswer)
                                                        : ChannelReply::notImplemented());
        f.initialize();
        QCOMPARE(f.controller->hintPausedForBoot(), paused);
        QCOMPARE(f.stored(kPauseKey).value_or(u"-"_s), after);
        QCOMPARE(f.channel.last(u"setHint"_s).value(u"modifier"_s).toString(),
                 paused ? QString() : u"Ctrl"_s);
        QVERIFY(!f.controller->statusMessage());
    }

    void dismissalPausesTheHintUntilRestart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"tessaly.sqlite"_s);
        {
            Fixture f(path);
            f.initialize();
            f.channel.calls.clear();
            f.channel.sendEvent(u"disableHint"_s);
            QTRY_VERIFY(f.controller->hintPausedForBoot());
            QTRY_COMPARE(f.stored(kPauseKey), std::optional<QString>(QString::number(kBoot)));
            const QVariantMap hint = f.channel.last(u"setHint"_s);
            QCOMPARE(hint.value(u"modifier"_s).toString(), QString());
            QCOMPARE(hint.value(u"disableKey"_s).toInt(), 0);
            QCOMPARE(hintEntries(hint), kAllEntries);

            // Pressed again: already paused, nothing more is sent.
            f.channel.calls.clear();
            f.channel.sendEvent(u"hintAction"_s, u"disableHint"_s);
            QTest::qWait(20);
            QVERIFY(f.channel.all(u"setHint"_s).isEmpty());
        }
        {
            // Started again an hour later within the same boot.
            lumo::Clock::setForTesting(kNow + 3'600'000);
            Fixture f(path);
            f.channel.setReply(u"systemUptimeMillis"_s, uptime(kUptime + 3'600'000));
            f.initialize();
            QVERIFY(f.controller->hintPausedForBoot());
            QCOMPARE(f.channel.last(u"setHint"_s).value(u"modifier"_s).toString(), QString());
        }
        {
            // After a restart of the computer: the uptime is small again.
            lumo::Clock::setForTesting(kNow + 7'200'000);
            Fixture f(path);
            f.channel.setReply(u"systemUptimeMillis"_s, uptime(60'000));
            f.initialize();
            QVERIFY(!f.controller->hintPausedForBoot());
            QCOMPARE(f.stored(kPauseKey), std::optional<QString>(QString()));
            QCOMPARE(f.channel.last(u"setHint"_s).value(u"modifier"_s).toString(), u"Ctrl"_s);
        }
    }

    void hintPauseAndResumeRollBack() {
        Fixture f;
        f.initialize();
        // Without a boot time the pause holds for this run only.
        f.channel.setReply(u"systemUptimeMillis"_s, ChannelReply::notImplemented());
        f.channel.setReply(u"setHint"_s,
                           ChannelReply::error(u"invalid_args"_s, u"Invalid hint settings"_s));
        f.channel.calls.clear();
        QCOMPARE(errorOf(f.controller->pauseHintForBoot()), u"Invalid hint settings"_s);
        QVERIFY(!f.controller->hintPausedForBoot());
        QCOMPARE(f.channel.all(u"setHint"_s).size(), 2); // the pause, then the roll-back
        QCOMPARE(f.channel.all(u"setHint"_s).last().value(u"modifier"_s).toString(), u"Ctrl"_s);

        f.channel.setReply(u"setHint"_s, ChannelReply::success());
        QCOMPARE(errorOf(f.controller->pauseHintForBoot()), QString());
        QVERIFY(f.controller->hintPausedForBoot());
        QVERIFY(!f.stored(kPauseKey)); // no boot time: nothing stored

        f.channel.setReply(u"setHotkeys"_s, ChannelReply::error(u"hotkey_conflict"_s, kConflict));
        QCOMPARE(errorOf(f.controller->resumeHintForBoot()), kConflict);
        QVERIFY(f.controller->hintPausedForBoot());

        f.channel.setReply(u"setHotkeys"_s, ChannelReply::success());
        QCOMPARE(errorOf(f.controller->resumeHintForBoot()), QString());
        QVERIFY(!f.controller->hintPausedForBoot());
        QCOMPARE(f.stored(kPauseKey), std::optional<QString>(QString()));
        QCOMPARE(f.channel.last(u"setHint"_s).value(u"modifier"_s).toString(), u"Ctrl"_s);

        // With the hint switched off there is nothing to pause.
        DesktopPreferences noHint;
        noHint.hintEnabled = false;
        QCOMPARE(errorOf(f.controller->savePreferences(noHint)), QString());
        f.channel.calls.clear();
        QCOMPARE(errorOf(f.controller->disableHint()), QString());
        QVERIFY(!f.controller->hintPausedForBoot());
        QVERIFY(f.channel.calls.isEmpty());
    }

    void hostEvents_data() {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariant>("argument");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("methods");

        QTest::newRow("quick") << u"quick"_s << QVariant() << u"app.lumo.clipboard/toggleQuickBar"_s
                               << QStringList();
        QTest::newRow("screenshot")
            << u"screenshot"_s << QVariant() << u"app.lumo.screenshot/capture"_s << QStringList();
        QTest::newRow("screenshotTranslate")
            << u"screenshotTranslate"_s << QVariant()
            << u"app.lumo.translation/captureAndTranslate"_s << QStringList();
        QTest::newRow("notepad") << u"notepad"_s << QVariant() << u"app.lumo.notepad/open"_s
                                 << QStringList();
        QTest::newRow("hint entry quick")
            << u"hintAction"_s << QVariant(u"quick"_s) << u"app.lumo.clipboard/toggleQuickBar"_s
            << QStringList();
        QTest::newRow("hint entry screenshotTranslate")
            << u"hintAction"_s << QVariant(u"screenshotTranslate"_s)
            << u"app.lumo.translation/captureAndTranslate"_s << QStringList();
        QTest::newRow("hint entry toggle")
            << u"hintAction"_s << QVariant(u"toggle"_s) << QString() << QStringList();
        QTest::newRow("hint entry without id")
            << u"hintAction"_s << QVariant(7) << QString() << QStringList();
        QTest::newRow("show") << u"show"_s << QVariant() << QString()
                              << QStringList{u"showWindow"_s};
        QTest::newRow("toggle hotkey") << u"toggle"_s << QVariant() << QString() << QStringList();
        QTest::newRow("trayPress")
            << u"trayPress"_s << QVariant(true) << QString() << QStringList();
        QTest::newRow("blur outside note mode")
            << u"blur"_s << QVariant() << QString() << QStringList();
        QTest::newRow("quickOutsideClick")
            << u"quickOutsideClick"_s << QVariant() << QString() << QStringList();
    }

    void hostEvents() {
        QFETCH(QString, event);
        QFETCH(QVariant, argument);
        QFETCH(QString, command);
        QFETCH(QStringList, methods);

        Fixture f;
        f.initialize();
        f.channel.calls.clear();
        f.channel.sendEvent(event, argument);
        QTest::qWait(20);
        QStringList ran;
        for (const auto& [plugin, id] : f.commands) {
            ran.append(plugin + u'/' + id);
        }
        QCOMPARE(ran, command.isEmpty() ? QStringList() : QStringList{command});
        QCOMPARE(f.channel.methods(), methods);
        QVERIFY(f.exits.isEmpty());
    }

    void withoutCommandHookEventsDoNothing() {
        Fixture f;
        f.controller->setCommandHook({});
        f.initialize();
        f.channel.calls.clear();
        f.channel.sendEvent(u"screenshot"_s);
        QTest::qWait(20);
        QVERIFY(f.channel.calls.isEmpty());
    }

    void closeAndMinimize_data() {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("toTray"); // closeToTray or minimizeToTray
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("outcome");

        for (const QString& source : {u"close event"_s, u"window close"_s}) {
            QTest::addRow("%s, tray, close to tray", qPrintable(source))
                << true << true << source << u"hidden"_s;
            QTest::addRow("%s, tray, close quits", qPrintable(source))
                << true << false << source << u"quit"_s;
            QTest::addRow("%s, no tray, close to tray", qPrintable(source))
                << false << true << source << u"quit"_s;
        }
        for (const QString& source : {u"minimize event"_s, u"window minimize"_s, u"both"_s}) {
            QTest::addRow("%s, tray, minimise to tray", qPrintable(source))
                << true << true << source << u"hidden"_s;
            QTest::addRow("%s, tray, plain minimise", qPrintable(source))
                << true << false << source << u"minimized"_s;
            QTest::addRow("%s, no tray, minimise to tray", qPrintable(source))
                << false << true << source << u"minimized"_s;
        }
    }

    void closeAndMinimize() {
        QFETCH(bool, tray);
        QFETCH(bool, toTray);
        QFETCH(QString, source);
        QFETCH(QString, outcome);

        Fixture f;
        f.tray->available = tray;
        DesktopPreferences preferences;
        preferences.closeToTray = toTray;
        preferences.minimizeToTray = toTray;
        f.put(kDesktopKey, preferences.encode());
        f.initialize();
        f.showWindow();
        f.channel.calls.clear();

        if (source == u"close event") {
            f.channel.sendEvent(u"close"_s);
        } else if (source == u"window close") {
            f.window.close();
        } else {
            if (source != u"minimize event") {
                f.window.showMinimized();
            }
            if (source != u"window minimize") {
                f.channel.sendEvent(u"minimize"_s);
            }
        }
        QTest::qWait(50);

        const int hides = f.channel.all(u"hideWindow"_s).size();
        if (outcome == u"hidden") {
            QVERIFY(hides >= 1);
            QCOMPARE(hides, source == u"both" ? 2 : 1); // the second hide is harmless
            QVERIFY(f.exits.isEmpty());
            QVERIFY(!f.window.isVisible());
        } else if (outcome == u"quit") {
            QCOMPARE(f.exits, QList<int>{0});
            QVERIFY(f.controller->quitting());
            QCOMPARE(hides, 0);
            QVERIFY(!f.tray->shown);
        } else {
            QCOMPARE(hides, 0);
            QVERIFY(f.exits.isEmpty());
            QVERIFY(f.window.isVisible());
        }
        QCOMPARE(f.controller->trayReady(), tray);
    }

    void hideAndToggleWithAndWithoutTray_data() {
        QTest::addColumn<bool>("tray");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }

    void hideAndToggleWithAndWithoutTray() {
        QFETCH(bool, tray);
        Fixture f;
        f.tray->available = tray;
        f.initialize();
        f.showWindow();
        f.channel.calls.clear();

        lumo::waitFor(f.controller->hide());
        if (tray) {
            QCOMPARE(f.channel.methods(), QStringList{u"hideWindow"_s});
            QVERIFY(!f.window.isMinimized());
        } else {
            // No tray icon to come back from: the window stays reachable on the taskbar.
            QVERIFY(f.channel.calls.isEmpty());
            QVERIFY(f.window.isMinimized());
            QVERIFY(f.window.isVisible());
        }

        // Visible and not minimised → hide; minimised or hidden → show.
        f.window.showNormal();
        f.channel.calls.clear();
        lumo::waitFor(f.controller->toggle());
        QCOMPARE(f.window.isMinimized(), !tray);
        QCOMPARE(f.channel.methods(), tray ? QStringList{u"hideWindow"_s} : QStringList());
        f.window.showMinimized();
        lumo::waitFor(f.controller->toggle());
        QCOMPARE(f.channel.methods().last(), u"showWindow"_s);
        f.window.hide();
        f.channel.calls.clear();
        lumo::waitFor(f.controller->toggle());
        QCOMPARE(f.channel.methods(), QStringList{u"showWindow"_s});
    }

    void showRunsTheAfterShowCallback() {
        Fixture f;
        int shown = 0;
        f.controller->setAfterShowCallback([&shown] { ++shown; });
        f.initialize();
        lumo::waitFor(f.controller->show());
        QCOMPARE(shown, 1);
        f.channel.setReply(u"showWindow"_s, ChannelReply::error(u"x"_s, u"refused"_s));
        QCOMPARE(errorOf(f.controller->show()), u"refused"_s);
        QCOMPARE(shown, 1);
    }

    void trayClicks_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("methods");
        QTest::addColumn<int>("quickToggles");
        QTest::addColumn<bool>("quits");

        QTest::newRow("left click") << QString() << QStringList{u"hideWindow"_s} << 0 << false;
        QTest::newRow("show") << u"show"_s << QStringList{u"showWindow"_s} << 0 << false;
        QTest::newRow("quick") << u"quick"_s << QStringList() << 1 << false;
        QTest::newRow("hide") << u"hide"_s << QStringList{u"hideWindow"_s} << 0 << false;
        QTest::newRow("exit") << u"exit"_s << QStringList() << 0 << true;
        QTest::newRow("unknown") << u"settings"_s << QStringList() << 0 << false;
    }

    void trayClicks() {
        QFETCH(QString, item);
        QFETCH(QStringList, methods);
        QFETCH(int, quickToggles);
        QFETCH(bool, quits);

        Fixture f;
        int toggles = 0;
        f.controller->setQuickBarToggler([&toggles]() -> Task<> {
            ++toggles;
            co_return;
        });
        f.initialize();
        f.showWindow();
        f.channel.calls.clear();
        if (item.isEmpty()) {
            f.tray->press();
        } else {
            f.tray->click(item);
        }
        QTest::qWait(30);
        QCOMPARE(f.channel.methods(), methods);
        QCOMPARE(toggles, quickToggles);
        QCOMPARE(f.exits, quits ? QList<int>{0} : QList<int>());
        QCOMPARE(f.tray->shown, !quits);
    }

    void noteWindowMode() {
        Fixture f;
        int closes = 0;
        f.controller->setNoteCloseCallback([&closes]() -> Task<> {
            ++closes;
            co_return;
        });
        f.initialize();
        f.showWindow();
        const QRect before = f.window.geometry();
        f.channel.calls.clear();

        QSignalSpy changed(f.controller.get(), &DesktopController::changed);
        lumo::waitFor(f.controller->openNoteWindow());
        QVERIFY(f.controller->noteWindowMode());
        QVERIFY(changed.count() >= 1);
        QCOMPARE(f.channel.methods(), (QStringList{u"hideWindow"_s, u"showWindow"_s}));
        QCOMPARE(f.window.windowTitle(), u"Lumo · 记事本"_s);
        QCOMPARE(f.window.minimumSize(), QSize(520, 420));
        // 820 × 620, or what the screen has room for beside the window's frame.
        const QMargins frame = f.window.windowHandle()->frameMargins();
        const QSize room = f.window.screen()->availableGeometry().size() -
                           QSize(frame.left() + frame.right(), 2 * frame.top() + frame.bottom());
        QCOMPARE(f.window.size(), QSize(820, 620).boundedTo(room));
        QVERIFY(f.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        const QPoint screenCentre = f.window.screen()->availableGeometry().center();
        QVERIFY((f.window.frameGeometry().center() - screenCentre).manhattanLength() <= 2);
        QCOMPARE(f.controller->savedBounds(), std::optional<QRect>(before));
        QVERIFY(f.controller->wasVisible());

        // The window lost the focus while it was hidden for the switch: that closes nothing.
        QTest::qWait(50);
        QCOMPARE(closes, 0);

        // Opening again does nothing.
        f.channel.calls.clear();
        lumo::waitFor(f.controller->openNoteWindow());
        QVERIFY(f.channel.calls.isEmpty());

        // The user works in the note window: it has the focus (a focus loss before that, as the
        // window manager shows the window, is not the user turning away).
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        QTest::qWait(600);

        // In note-window mode close, minimise, blur and toggle close the note; show does nothing.
        f.channel.sendEvent(u"close"_s);
        f.channel.sendEvent(u"minimize"_s);
        QWidget other; // another window takes the focus
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        lumo::waitFor(f.controller->toggle());
        lumo::waitFor(f.controller->show());
        QTRY_COMPARE(closes, 4);
        QTest::qWait(20);
        QCOMPARE(closes, 4);
        QVERIFY(f.channel.calls.isEmpty());
        QVERIFY(f.exits.isEmpty());

        lumo::waitFor(f.controller->closeNoteWindow());
        QVERIFY(!f.controller->noteWindowMode());
        QCOMPARE(f.channel.methods(), (QStringList{u"hideWindow"_s, u"hideWindow"_s}));
        QCOMPARE(f.window.windowTitle(), u"Lumo"_s);
        QCOMPARE(f.window.minimumSize(), QSize(420, 500));
        QCOMPARE(f.window.geometry(), before);
        QVERIFY(!f.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

        f.channel.calls.clear();
        lumo::waitFor(f.controller->closeNoteWindow());
        QVERIFY(f.channel.calls.isEmpty());
    }

    void noteWindowFailureRestoresTheWindow() {
        Fixture f;
        f.initialize();
        f.showWindow();
        const QRect before = f.window.geometry();
        f.channel.setReply(u"showWindow"_s, ChannelReply::error(u"x"_s, u"refused"_s));
        QCOMPARE(errorOf(f.controller->openNoteWindow()), u"refused"_s);
        QVERIFY(!f.controller->noteWindowMode());
        QCOMPARE(f.window.windowTitle(), u"Lumo"_s);
        QCOMPARE(f.window.minimumSize(), QSize(420, 500));
        QCOMPARE(f.window.geometry(), before);
        QVERIFY(!f.window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(f.window.isVisible()); // it was visible before
        // The lock was released: the next operation runs.
        f.channel.setReply(u"showWindow"_s, ChannelReply::success());
        lumo::waitFor(f.controller->openNoteWindow());
        QVERIFY(f.controller->noteWindowMode());
    }

    void quitWaitsForCaptureAndRunsOnce() {
        Fixture f;
        int stops = 0;
        bool captureSaved = false;
        lumo::ClipStore* store = f.store.get();
        // A capture is running: the stop sequence waits for it, and it still writes.
        f.controller->setBeforeQuitCallback([&stops, &captureSaved, store]() -> Task<> {
            ++stops;
            auto capturing = QCoro::sleepFor(60ms);
            co_await capturing;
            auto saving = store->save(std::nullopt, u"last copy"_s);
            co_await saving;
            captureSaved = true;
        });
        f.initialize();
        QVERIFY(f.tray->shown);

        auto first = f.controller->quit();
        auto second = f.controller->quit();
        lumo::waitFor(std::move(second)); // returns at once
        QVERIFY(f.exits.isEmpty());
        lumo::waitFor(std::move(first));
        QCOMPARE(stops, 1);
        QVERIFY(captureSaved);
        QCOMPARE(f.exits, QList<int>{0});
        QVERIFY(!f.tray->shown);
        QVERIFY(f.controller->quitting());
        // The database is closed: later work is refused instead of running.
        QVERIFY(!errorOf(f.store->setSetting(u"x"_s, u"y"_s)).isEmpty());

        lumo::waitFor(f.controller->quit());
        QCOMPARE(f.exits, QList<int>{0});

        // The clip written during the stop is in the file.
        auto reopened = lumo::waitFor(lumo::ClipStore::open(f.store->path()));
        const auto clips = lumo::waitFor(reopened->list());
        QCOMPARE(clips.size(), 1);
        QCOMPARE(clips.first().text, u"last copy"_s);
    }

    void failingStopStillQuits() {
        Fixture f;
        f.controller->setBeforeQuitCallback([]() -> Task<> {
            throw lumo::StateError(u"stop failed"_s);
            co_return;
        });
        f.initialize();
        lumo::waitFor(f.controller->quit());
        QCOMPARE(f.exits, QList<int>{0});
        QVERIFY(!errorOf(f.store->setSetting(u"x"_s, u"y"_s)).isEmpty());
    }

    void startupState() {
        Fixture f;
        f.channel.setReply(u"startupInfo"_s, ChannelReply::success(startupInfo(true, true, false)));
        f.initialize();
        QVERIFY(f.controller->startupEnabled());
        QVERIFY(f.controller->startupRegistered());
        QVERIFY(!f.controller->startupBlocked());
        QVERIFY(!f.controller->showOnLogin());
        QCOMPARE(f.controller->startupTarget(), u"/opt/lumo/lumo"_s);

        // An entry that is not registered says nothing about the login mode.
        f.channel.setReply(u"startupInfo"_s,
                           ChannelReply::success(startupInfo(false, false, true, QString())));
        lumo::waitFor(f.controller->refreshStartup());
        QVERIFY(!f.controller->startupRegistered());
        QVERIFY(!f.controller->startupEnabled());
        QVERIFY(!f.controller->showOnLogin());
        QCOMPARE(f.controller->startupTarget(), QString());
    }

    void startupChanges() {
        Fixture f;
        f.initialize();
        QVERIFY(!f.controller->startupEnabled());
        QVERIFY(f.controller->showOnLogin());

        // Not enabled: only the mode changes, nothing is written.
        f.channel.calls.clear();
        lumo::waitFor(f.controller->setStartupMode(false));
        QVERIFY(!f.controller->showOnLogin());
        QVERIFY(f.channel.calls.isEmpty());

        // The system takes the entry.
        f.channel.setReply(u"startupInfo"_s, ChannelReply::success(startupInfo(true, true, false)));
        QCOMPARE(errorOf(f.controller->setStartup(true)), QString());
        QCOMPARE(f.channel.last(u"startupSet"_s),
                 (QVariantMap{{u"enabled"_s, true}, {u"showOnLogin"_s, false}}));
        QVERIFY(f.controller->startupEnabled());

        // The user switched the entry off in the system: the change does not take effect.
        QVariantMap blocked = startupInfo(true, false, false);
        blocked[u"blocked"_s] = true;
        f.channel.setReply(u"startupInfo"_s, ChannelReply::success(blocked));
        QCOMPARE(errorOf(f.controller->setStartup(true)),
                 text(DesktopController::kStartupNotTaken));
        QVERIFY(f.controller->startupBlocked());
        QVERIFY(!f.controller->startupEnabled());

        // Switching the login mode rewrites an enabled entry; a failure restores the mode.
        f.channel.setReply(u"startupInfo"_s, ChannelReply::success(startupInfo(true, true, false)));
        lumo::waitFor(f.controller->refreshStartup());
        f.channel.setReply(u"startupSet"_s,
                           ChannelReply::error(u"startup_error"_s,
                                               u"Cannot update current-user startup setting"_s));
        QCOMPARE(errorOf(f.controller->setStartupMode(true)),
                 u"Cannot update current-user startup setting"_s);
        QVERIFY(!f.controller->showOnLogin());
        QCOMPARE(f.channel.last(u"startupSet"_s),
                 (QVariantMap{{u"enabled"_s, true}, {u"showOnLogin"_s, true}}));

        f.channel.setReply(u"startupSet"_s, ChannelReply::success());
        f.channel.setReply(u"startupInfo"_s, ChannelReply::success(startupInfo(true, true, true)));
        QCOMPARE(errorOf(f.controller->setStartupMode(true)), QString());
        QVERIFY(f.controller->showOnLogin());

        f.channel.setReply(u"startupInfo"_s, ChannelReply::success());
        QCOMPARE(errorOf(f.controller->refreshStartup()),
                 text(DesktopController::kStartupInfoMissing));
    }
};

QTEST_MAIN(TestDesktopController)
#include "test_desktop_controller.moc"
