#include "app/core/errors.h"
#include "app/extensions/builtin_plugins.h"
#include "app/extensions/extension_controller.h"
#include "app/extensions/plugin_action_registry.h"
#include "app/store/clip_store.h"
#include "tests/support/store_fixture.h"
#include "tests/support/task_result.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::PluginActionRegistry;
using lumo::PluginCommand;
using lumo::PluginHandlers;
using lumo::PluginManifest;
using lumo::Task;
using lumo::test::ErrorKind;

namespace {

const QString kNotepad = QString::fromUtf16(lumo::builtin::kNotepadPlugin);
const QString kOpen = QString::fromUtf16(lumo::builtin::kOpenNotepad);

// A handler that counts its runs and fails while failing is set.
lumo::PluginHandler counting(int& runs, const bool& failing) {
    return [&runs, &failing]() -> Task<> {
        ++runs;
        if (failing) {
            throw lumo::FormatError(u"无法打开记事本"_s);
        }
        co_return;
    };
}

PluginManifest manifestWith(const QString& id, const QStringList& commandIds) {
    std::vector<PluginCommand> commands;
    for (const QString& commandId : commandIds) {
        commands.emplace_back(commandId, u"命令"_s);
    }
    return PluginManifest(id, u"测试"_s, u"1.0.0"_s, u"0.9.4"_s, {u"linux"_s}, {},
                          std::move(commands));
}

struct Refusal {
    ErrorKind kind = ErrorKind::None;
    QString message;
};

Refusal registerPlugin(PluginActionRegistry& registry, const PluginManifest& manifest,
                       const PluginHandlers& handlers) {
    try {
        registry.registerPlugin(manifest, handlers);
    } catch (const lumo::StateError& e) {
        return {ErrorKind::State, e.message()};
    } catch (const lumo::FormatError& e) {
        return {ErrorKind::Format, e.message()};
    }
    return {};
}

bool dispatch(PluginActionRegistry& registry, const QString& pluginId, const QString& commandId) {
    const auto result = lumo::test::run(registry.dispatch(pluginId, commandId));
    return result.error == ErrorKind::None && result.value.value_or(false);
}

QString failureMessage(const PluginActionRegistry& registry, const QString& pluginId) {
    const std::exception_ptr failure = registry.lastFailure(pluginId);
    if (!failure) {
        return QString();
    }
    try {
        std::rethrow_exception(failure);
    } catch (const lumo::Error& e) {
        return e.message();
    } catch (...) {
        return u"?"_s;
    }
}

} // namespace

class PluginActionRegistryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void key() {
        QCOMPARE(PluginActionRegistry::key(u"app.lumo.clipboard"_s, u"toggleQuickBar"_s),
                 u"app.lumo.clipboard/toggleQuickBar"_s);
    }

    void builtinManifests() {
        const auto manifests = lumo::builtinPluginManifests();
        QCOMPARE(manifests.size(), std::size_t(4));
        QCOMPARE(lumo::dumpJson(manifests[0].toJson()),
                 QByteArray(R"({"schemaVersion":1,"id":"app.lumo.clipboard","name":"剪贴板",)"
                            R"("version":"1.0.0","minHostVersion":"0.9.4","platforms":["windows"],)"
                            R"("permissions":["clipboard.read","clipboard.write","localStorage",)"
                            R"("window.overlay"],)"
                            R"("commands":[{"id":"toggleQuickBar","title":"底部快捷栏"}]})"));
        QStringList ids;
        QStringList actions;
        PluginActionRegistry registry([](const QString&) { return true; });
        for (const PluginManifest& manifest : manifests) {
            QCOMPARE(PluginManifest::fromJson(manifest.toJson()), manifest);
            QCOMPARE(manifest.commands().size(), std::size_t(1));
            QVERIFY(!manifest.commands()[0].suggestedShortcut());
            ids << manifest.id();
            actions << manifest.commands()[0].id() + u':' + manifest.commands()[0].title() + u':' +
                           manifest.permissions().join(u',');
            PluginHandlers handlers{{manifest.commands()[0].id(), []() -> Task<> { co_return; }}};
            QCOMPARE(registerPlugin(registry, manifest, handlers).message, QString());
        }
        QCOMPARE(ids, QStringList({u"app.lumo.clipboard"_s, u"app.lumo.notepad"_s,
                                   u"app.lumo.screenshot"_s, u"app.lumo.translation"_s}));
        QCOMPARE(actions,
                 QStringList({u"toggleQuickBar:底部快捷栏:clipboard.read,clipboard.write,"
                              "localStorage,window.overlay"_s,
                              u"open:打开记事本:localStorage,window.overlay"_s,
                              u"capture:截图:clipboard.write,localStorage,window.overlay"_s,
                              u"captureAndTranslate:截图识字翻译:localStorage,network.fetch,"
                              "window.overlay"_s}));
    }

    void refusedRegistrationChangesNothing_data() {
        QTest::addColumn<QString>("pluginId");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("handlers"); // "-" marks an empty handler
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const QString incomplete = u"插件命令注册不完整或插件 ID 重复"_s;
        QTest::newRow("id taken") << u"app.test.taken"_s << QStringList{u"open"_s}
                                  << QStringList{u"open"_s} << int(ErrorKind::State) << incomplete;
        QTest::newRow("extra handler")
            << u"app.test.fresh"_s << QStringList{u"open"_s} << QStringList{u"open"_s, u"close"_s}
            << int(ErrorKind::State) << incomplete;
        QTest::newRow("handler missing")
            << u"app.test.fresh"_s << QStringList{u"open"_s, u"close"_s} << QStringList{u"open"_s}
            << int(ErrorKind::State) << incomplete;
        QTest::newRow("handler for another command")
            << u"app.test.fresh"_s << QStringList{u"open"_s} << QStringList{u"close"_s}
            << int(ErrorKind::State) << incomplete;
        QTest::newRow("empty handler") << u"app.test.fresh"_s << QStringList{u"open"_s, u"close"_s}
                                       << QStringList{u"open"_s, u"-close"_s}
                                       << int(ErrorKind::State) << u"插件命令缺少处理器: close"_s;
        QTest::newRow("invalid manifest")
            << u"app.test"_s << QStringList{u"open"_s} << QStringList{u"open"_s}
            << int(ErrorKind::Format) << u"插件清单格式无效或版本不兼容"_s;
        QTest::newRow("invalid command")
            << u"app.test.fresh"_s << QStringList{u"open-now"_s} << QStringList{u"open-now"_s}
            << int(ErrorKind::Format) << u"插件命令声明无效"_s;
    }

    void refusedRegistrationChangesNothing() {
        QFETCH(QString, pluginId);
        QFETCH(QStringList, commands);
        QFETCH(QStringList, handlers);
        QFETCH(int, kind);
        QFETCH(QString, message);
        int takenRuns = 0;
        int freshRuns = 0;
        const bool failing = false;
        PluginActionRegistry registry([](const QString&) { return true; });
        QCOMPARE(registerPlugin(registry, manifestWith(u"app.test.taken"_s, {u"open"_s}),
                                {{u"open"_s, counting(takenRuns, failing)}})
                     .kind,
                 ErrorKind::None);
        PluginHandlers map;
        for (const QString& handler : handlers) {
            map[handler.startsWith(u'-') ? handler.mid(1) : handler] =
                handler.startsWith(u'-') ? lumo::PluginHandler() : counting(freshRuns, failing);
        }

        const Refusal refusal = registerPlugin(registry, manifestWith(pluginId, commands), map);

        QCOMPARE(int(refusal.kind), kind);
        QCOMPARE(refusal.message, message);
        QVERIFY(!registry.isRegistered(u"app.test.fresh"_s));
        for (const QString& command : commands) {
            QVERIFY(!dispatch(registry, u"app.test.fresh"_s, command));
        }
        QCOMPARE(freshRuns, 0);
        // The earlier registration still runs its own handler.
        QVERIFY(dispatch(registry, u"app.test.taken"_s, u"open"_s));
        QCOMPARE(takenRuns, 1);
    }

    void dispatchFollowsModuleState() {
        const lumo::test::StoreFixture files;
        auto store = files.open();
        lumo::ExtensionController extensions(*store);
        PluginActionRegistry registry(lumo::builtinEnabledCheck(extensions));
        int runs = 0;
        const bool failing = false;
        for (const PluginManifest& manifest : lumo::builtinPluginManifests()) {
            registry.registerPlugin(manifest,
                                    {{manifest.commands()[0].id(), counting(runs, failing)}});
        }

        QVERIFY(!dispatch(registry, kNotepad, kOpen));
        QCOMPARE(runs, 0);
        QVERIFY(!dispatch(registry, kNotepad, u"close"_s));
        QVERIFY(!dispatch(registry, u"app.lumo.calendar"_s, kOpen));

        QCOMPARE(lumo::test::run(extensions.setState(u"notepad"_s, true, true)).error,
                 ErrorKind::None);
        QVERIFY(dispatch(registry, kNotepad, kOpen));
        QCOMPARE(runs, 1);

        QCOMPARE(lumo::test::run(extensions.setState(u"notepad"_s, false, true)).error,
                 ErrorKind::None);
        QVERIFY(!dispatch(registry, kNotepad, kOpen));
        QCOMPARE(runs, 1);

        QVERIFY(dispatch(registry, QString::fromUtf16(lumo::builtin::kClipboardPlugin),
                         QString::fromUtf16(lumo::builtin::kToggleQuickBar)));
        QVERIFY(!dispatch(registry, QString::fromUtf16(lumo::builtin::kScreenshotPlugin),
                          QString::fromUtf16(lumo::builtin::kCapture)));
        QCOMPARE(runs, 2);
    }

    void failureIsRecordedAndCleared() {
        int runs = 0;
        bool failing = true;
        PluginActionRegistry registry([](const QString&) { return true; });
        registry.registerPlugin(
            manifestWith(u"app.test.notes"_s, {u"open"_s, u"close"_s}),
            {{u"open"_s, counting(runs, failing)}, {u"close"_s, counting(runs, failing)}});
        QVERIFY(!registry.lastFailure(u"app.test.notes"_s));

        QVERIFY(!dispatch(registry, u"app.test.notes"_s, u"open"_s));
        QCOMPARE(runs, 1);
        QCOMPARE(failureMessage(registry, u"app.test.notes"_s), u"无法打开记事本"_s);

        failing = false;
        QVERIFY(dispatch(registry, u"app.test.notes"_s, u"close"_s));
        QCOMPARE(runs, 2);
        QVERIFY(!registry.lastFailure(u"app.test.notes"_s));
    }
};

QTEST_GUILESS_MAIN(PluginActionRegistryTest)
#include "test_plugin_action_registry.moc"
