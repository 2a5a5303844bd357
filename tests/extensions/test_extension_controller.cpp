#include "app/core/json.h"
#include "app/extensions/extension_controller.h"
#include "app/plugin_storage/plugin_storage.h"
#include "app/store/clip_store.h"
#include "tests/support/store_fixture.h"
#include "tests/support/task_result.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::ClipStore;
using lumo::ExtensionController;
using lumo::test::ErrorKind;
using lumo::test::run;

namespace {

const QString kKey = u"extensions.v1"_s;
const QStringList kModules{u"clipboard"_s, u"translation"_s, u"screenshot"_s, u"notepad"_s};

QByteArray officialPackage() {
    QFile file(lumo::test::sourcePath(u"assets/extensions/screenshot.lumoc-ext"_s));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One character per module in definition order: 1 when the predicate holds.
QString flags(const ExtensionController& controller,
              bool (ExtensionController::*predicate)(const QString&) const) {
    QString result;
    for (const QString& id : kModules) {
        result += (controller.*predicate)(id) ? u'1' : u'0';
    }
    return result;
}

// A database file in its own directory, with the controller on it.
struct Fixture : lumo::test::StoreFixture {
    std::unique_ptr<ClipStore> store;
    std::unique_ptr<ExtensionController> controller;

    explicit Fixture(const QString& path = QString()) {
        store = path.isEmpty() ? open() : lumo::waitFor(ClipStore::open(path));
        controller = std::make_unique<ExtensionController>(*store);
    }
    std::optional<QString> stored(const QString& key = kKey) {
        return lumo::waitFor(store->setting(key));
    }
    void put(const QString& key, const QString& value) {
        lumo::waitFor(store->setSetting(key, value));
    }
    QString packageFile() const {
        return lumo::PluginStorage(dir.path()).package(u"screenshot"_s) +
               u"/screenshot.lumoc-ext"_s;
    }
    QString state() const { return QString::fromUtf8(lumo::dumpJson(controller->data())); }
};

} // namespace

class ExtensionControllerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initialize_data() {
        QTest::addColumn<QString>("stored"); // null: no "extensions.v1"
        QTest::addColumn<QString>("legacy"); // null: no "translationSource"
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("nothing stored")
            << QString() << QString() << u"official"_s << u"1100"_s << u"1100"_s;
        QTest::newRow("older source key")
            << QString() << u"baidu"_s << u"baidu"_s << u"1100"_s << u"1100"_s;
        QTest::newRow("older source key, unknown value")
            << QString() << u"deepl"_s << u"official"_s << u"1100"_s << u"1100"_s;
        QTest::newRow("older key ignored once stored")
            << u"{}"_s << u"baidu"_s << u"official"_s << u"1100"_s << u"1100"_s;
        QTest::newRow("unknown source only") << u"{\"translationSource\":\"deepl\"}"_s << QString()
                                             << u"official"_s << u"1100"_s << u"1100"_s;
        QTest::newRow("clipboard cannot be uninstalled")
            << u"{\"clipboard\":{\"installed\":false,\"enabled\":false}}"_s << QString()
            << u"official"_s << u"1100"_s << u"0100"_s;
        QTest::newRow("translation uninstalled")
            << u"{\"translation\":{\"installed\":false}}"_s << QString() << u"official"_s
            << u"1000"_s << u"1000"_s;
        QTest::newRow("translation flag of wrong type counts as missing")
            << u"{\"translation\":{\"installed\":\"no\",\"enabled\":0}}"_s << QString()
            << u"official"_s << u"1100"_s << u"1100"_s;
        QTest::newRow("notepad installed, enabled by default")
            << u"{\"notepad\":{\"installed\":true}}"_s << QString() << u"official"_s << u"1101"_s
            << u"1101"_s;
        QTest::newRow("notepad enabled but not installed")
            << u"{\"notepad\":{\"installed\":false,\"enabled\":true}}"_s << QString()
            << u"official"_s << u"1100"_s << u"1100"_s;
        QTest::newRow("screenshot installed, disabled, own source")
            << u"{\"translationSource\":\"own\",\"screenshot\":{\"installed\":true,"
               "\"enabled\":false}}"_s
            << QString() << u"own"_s << u"1110"_s << u"1100"_s;
        QTest::newRow("screenshot installed by a non-boolean")
            << u"{\"screenshot\":{\"installed\":1}}"_s << QString() << u"official"_s << u"1100"_s
            << u"1100"_s;
    }

    void initialize() {
        QFETCH(QString, stored);
        QFETCH(QString, legacy);
        QFETCH(QString, source);
        QFETCH(QString, installed);
        QFETCH(QString, enabled);
        Fixture f;
        if (!stored.isNull()) {
            f.put(kKey, stored);
        }
        if (!legacy.isNull()) {
            f.put(u"translationSource"_s, legacy);
        }
        QSignalSpy changed(f.controller.get(), &ExtensionController::changed);

        const auto result = run(f.controller->initialize());

        QCOMPARE(result.error, ErrorKind::None);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.controller->translationSource(), source);
        QCOMPARE(flags(*f.controller, &ExtensionController::installed), installed);
        QCOMPARE(flags(*f.controller, &ExtensionController::enabled), enabled);
        QVERIFY(!f.controller->enabled(u"calendar"_s));
        QCOMPARE(f.stored(), stored.isNull() ? std::nullopt : std::optional<QString>(stored));
    }

    void initializeRefusesBrokenSetting_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << u"{\"clipboard\":"_s;
        QTest::newRow("array") << u"[]"_s;
        QTest::newRow("string") << u"\"official\""_s;
        QTest::newRow("entry not an object") << u"{\"notepad\":true}"_s;
        QTest::newRow("entry null") << u"{\"translationSource\":\"own\",\"screenshot\":null}"_s;
    }

    void initializeRefusesBrokenSetting() {
        QFETCH(QString, stored);
        Fixture f;
        QCOMPARE(run(f.controller->setState(u"notepad"_s, true, true)).error, ErrorKind::None);
        f.put(kKey, stored);
        const QString before = f.state();
        QSignalSpy changed(f.controller.get(), &ExtensionController::changed);

        const auto result = run(f.controller->initialize());

        QCOMPARE(result.error, ErrorKind::Format);
        QCOMPARE(result.message, u"扩展设置格式无效"_s);
        QCOMPARE(f.state(), before);
        QCOMPARE(changed.count(), 0);
    }

    void dataKeepsStoredOrder() {
        Fixture f;
        QCOMPARE(f.state(), u"{\"translationSource\":\"official\","
                            "\"clipboard\":{\"installed\":true,\"enabled\":true},"
                            "\"translation\":{\"installed\":true,\"enabled\":true},"
                            "\"screenshot\":{\"installed\":false,\"enabled\":false},"
                            "\"notepad\":{\"installed\":false,\"enabled\":false}}"_s);
    }

    void setState_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("entry");
        QTest::newRow("disable clipboard")
            << u"clipboard"_s << false << true << u"{\"installed\":true,\"enabled\":false}"_s;
        QTest::newRow("install notepad")
            << u"notepad"_s << true << true << u"{\"installed\":true,\"enabled\":true}"_s;
        QTest::newRow("enabled but not installed")
            << u"notepad"_s << true << false << u"{\"installed\":false,\"enabled\":false}"_s;
        QTest::newRow("uninstall translation")
            << u"translation"_s << true << false << u"{\"installed\":false,\"enabled\":false}"_s;
    }

    void setState() {
        QFETCH(QString, id);
        QFETCH(bool, enabled);
        QFETCH(bool, installed);
        QFETCH(QString, entry);
        Fixture f;
        QSignalSpy changed(f.controller.get(), &ExtensionController::changed);

        QCOMPARE(run(f.controller->setState(id, enabled, installed)).error, ErrorKind::None);

        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.controller->installed(id), installed);
        QCOMPARE(f.controller->enabled(id), installed && enabled);
        const auto stored = lumo::parseJson(f.stored().value_or(QString()).toUtf8());
        QCOMPARE(QString::fromUtf8(lumo::dumpJson(stored[id.toStdString()])), entry);
        QCOMPARE(QString::fromUtf8(lumo::dumpJson(stored)), f.state());
        // A second controller on the same file reads the same state back.
        ExtensionController other(*f.store);
        QCOMPARE(run(other.initialize()).error, ErrorKind::None);
        QCOMPARE(QString::fromUtf8(lumo::dumpJson(other.data())), f.state());
    }

    void refusals_data() {
        QTest::addColumn<int>("call"); // 0 setState, 1 setTranslationSource
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::newRow("uninstall clipboard")
            << 0 << u"clipboard"_s << false << false << int(ErrorKind::Format)
            << u"剪贴板是预装插件，可停用但不可卸载"_s;
        QTest::newRow("unknown module") << 0 << u"calendar"_s << true << true
                                        << int(ErrorKind::Format) << u"未知的扩展模块：calendar"_s;
        QTest::newRow("screenshot before its package")
            << 0 << u"screenshot"_s << true << true << int(ErrorKind::Format)
            << u"请先导入 Lumo 截图扩展包"_s;
        QTest::newRow("screenshot disabled before its package")
            << 0 << u"screenshot"_s << false << true << int(ErrorKind::Format)
            << u"请先导入 Lumo 截图扩展包"_s;
        QTest::newRow("unknown source") << 1 << u"deepl"_s << false << false
                                        << int(ErrorKind::Format) << u"请选择有效的翻译来源"_s;
        QTest::newRow("source in upper case")
            << 1 << u"Baidu"_s << false << false << int(ErrorKind::Format)
            << u"请选择有效的翻译来源"_s;
    }

    void refusals() {
        QFETCH(int, call);
        QFETCH(QString, id);
        QFETCH(bool, enabled);
        QFETCH(bool, installed);
        QFETCH(int, error);
        QFETCH(QString, message);
        Fixture f;
        const QString before = f.state();
        QSignalSpy changed(f.controller.get(), &ExtensionController::changed);

        const auto result = call == 0 ? run(f.controller->setState(id, enabled, installed))
                                      : run(f.controller->setTranslationSource(id));

        QCOMPARE(int(result.error), error);
        QCOMPARE(result.message, message);
        QCOMPARE(f.state(), before);
        QCOMPARE(f.stored(), std::nullopt);
        QCOMPARE(changed.count(), 0);
    }

    void setTranslationSource() {
        Fixture f;
        QSignalSpy changed(f.controller.get(), &ExtensionController::changed);

        QCOMPARE(run(f.controller->setTranslationSource(u"baidu"_s)).error, ErrorKind::None);

        QCOMPARE(f.controller->translationSource(), u"baidu"_s);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.stored(), std::optional<QString>(f.state()));
        QVERIFY(f.state().startsWith(u"{\"translationSource\":\"baidu\",\"clipboard\""_s));
    }

    void failedWriteChangesNothingInMemory() {
        Fixture f;
        QCOMPARE(run(f.controller->setState(u"notepad"_s, true, true)).error, ErrorKind::None);
        const QString before = f.state();
        lumo::waitFor(f.store->close());
        QSignalSpy changed(f.controller.get(), &ExtensionController::changed);

        const auto source = run(f.controller->setTranslationSource(u"own"_s));
        const auto state = run(f.controller->setState(u"notepad"_s, false, false));
        const auto install = run(f.controller->installLocalPackage(officialPackage()));

        QVERIFY(source.error != ErrorKind::None);
        QVERIFY(state.error != ErrorKind::None);
        QVERIFY(install.error != ErrorKind::None);
        QCOMPARE(f.state(), before);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!f.controller->installed(u"screenshot"_s));
    }

    void shippedPackageInstallsAndUninstalls() {
        Fixture f;
        const QByteArray package = officialPackage();
        QVERIFY(!package.isEmpty());
        QVERIFY(package.size() <= ExtensionController::kMaxPackageBytes);
        QSignalSpy changed(f.controller.get(), &ExtensionController::changed);

        const auto install = run(f.controller->installLocalPackage(package));
        QCOMPARE(install.error, ErrorKind::None);
        QCOMPARE(install.message, QString());
        QVERIFY(f.controller->enabled(u"screenshot"_s));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.stored(), std::optional<QString>(f.state()));
        QFile file(f.packageFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), package);
        file.close();

        QCOMPARE(run(f.controller->setState(u"screenshot"_s, false, true)).error, ErrorKind::None);
        QVERIFY(f.controller->installed(u"screenshot"_s));
        QVERIFY(!f.controller->enabled(u"screenshot"_s));
        QVERIFY(QFileInfo::exists(f.packageFile()));

        QCOMPARE(run(f.controller->setState(u"screenshot"_s, true, false)).error, ErrorKind::None);
        QVERIFY(!f.controller->installed(u"screenshot"_s));
        QVERIFY(!QFileInfo::exists(QFileInfo(f.packageFile()).absolutePath()));
        QCOMPARE(run(f.controller->setState(u"screenshot"_s, true, true)).message,
                 u"请先导入 Lumo 截图扩展包"_s);

        QCOMPARE(run(f.controller->installLocalPackage(package)).error, ErrorKind::None);
        QVERIFY(f.controller->enabled(u"screenshot"_s));
        QVERIFY(QFileInfo::exists(f.packageFile()));
    }

    void packageRefusals_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray official = officialPackage();
        const QString altered = u"扩展包校验失败，请使用官方发布的文件"_s;
        QByteArray flipped = official;
        flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x01);
        QTest::newRow("one byte changed") << flipped << altered;
        QTest::newRow("one byte added") << (official + ' ') << altered;
        QTest::newRow("one byte removed") << official.chopped(1) << altered;
        QTest::newRow("empty") << QByteArray() << altered;
        QTest::newRow("exactly the size limit")
            << QByteArray(ExtensionController::kMaxPackageBytes, ' ') << altered;
        QTest::newRow("one byte over the limit")
            << (official + QByteArray(ExtensionController::kMaxPackageBytes, ' ')).left(65537)
            << u"扩展包过大"_s;
    }

    void packageRefusals() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Fixture f;
        const QString before = f.state();
        QSignalSpy changed(f.controller.get(), &ExtensionController::changed);

        const auto result = run(f.controller->installLocalPackage(bytes));

        QCOMPARE(result.error, ErrorKind::Format);
        QCOMPARE(result.message, message);
        QCOMPARE(f.state(), before);
        QCOMPARE(f.stored(), std::nullopt);
        QCOMPARE(changed.count(), 0);
        QVERIFY(!QFileInfo::exists(lumo::PluginStorage(f.dir.path()).plugins()));
    }

    void inMemoryDatabaseWritesNoFiles() {
        QTemporaryDir cwd;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.path()));
        Fixture f(u":memory:"_s);

        const auto install = run(f.controller->installLocalPackage(officialPackage()));
        const auto uninstall = run(f.controller->setState(u"screenshot"_s, false, false));
        QVERIFY(QDir::setCurrent(previous));

        QCOMPARE(install.error, ErrorKind::None);
        QCOMPARE(uninstall.error, ErrorKind::None);
        QVERIFY(!f.controller->installed(u"screenshot"_s));
        QCOMPARE(f.stored(), std::optional<QString>(f.state()));
        QVERIFY(QDir(cwd.path()).isEmpty());
        QVERIFY(QDir(f.dir.path()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ExtensionControllerTest)
#include "test_extension_controller.moc"
