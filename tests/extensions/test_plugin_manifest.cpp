#include "app/core/errors.h"
#include "app/core/json.h"
#include "app/extensions/plugin_manifest.h"

#include <QTest>

using namespace Qt::StringLiterals;
using lumo::Json;
using lumo::PluginManifest;

namespace {

const QString kHeader = u"插件清单格式无效或版本不兼容"_s;
const QString kType = u"插件清单字段类型无效"_s;
const QString kDeclaration = u"插件清单包含重复或不支持的声明"_s;
const QString kCommand = u"插件命令声明无效"_s;

const QByteArray kBase = R"({"schemaVersion":1,"id":"app.lumo.notepad","name":"记事本",)"
                         R"("version":"1.0.0","minHostVersion":"0.9.4","platforms":["windows"],)"
                         R"("permissions":["localStorage","window.overlay"],)"
                         R"("commands":[{"id":"open","title":"打开记事本"}]})";

Json base() {
    return lumo::parseJson(kBase);
}

// The base manifest with member key set to the JSON value, or removed when value is empty.
QByteArray with(const char* key, const QByteArray& value) {
    Json manifest = base();
    if (value.isEmpty()) {
        manifest.erase(key);
    } else {
        manifest[key] = lumo::parseJson(value);
    }
    return lumo::dumpJson(manifest);
}

QByteArray quoted(const QString& text) {
    return lumo::dumpJson(Json(text.toStdString()));
}

QByteArray withCommand(const QByteArray& command) {
    return with("commands", "[" + command + "]");
}

QByteArray commands(int count) {
    QByteArray list = "[";
    for (int i = 0; i < count; ++i) {
        list += i > 0 ? "," : "";
        list += "{\"id\":\"c" + QByteArray::number(i) + "\",\"title\":\"t\"}";
    }
    return list + "]";
}

} // namespace

class PluginManifestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error"); // empty: accepted

        QTest::newRow("valid") << kBase << QString();
        QTest::newRow("not an object") << QByteArray("[]") << kHeader;
        QTest::newRow("schema version 2") << with("schemaVersion", "2") << kHeader;
        QTest::newRow("schema version as text") << with("schemaVersion", "\"1\"") << kHeader;
        QTest::newRow("schema version true") << with("schemaVersion", "true") << kHeader;
        QTest::newRow("schema version missing") << with("schemaVersion", "") << kHeader;
        QTest::newRow("id with two segments") << with("id", "\"app.lumo\"") << kHeader;
        QTest::newRow("id with upper case") << with("id", "\"app.Lumo.notepad\"") << kHeader;
        QTest::newRow("id with digits and hyphens")
            << with("id", "\"app.lumo-2.note-pad3.x\"") << QString();
        QTest::newRow("id with trailing line break")
            << with("id", "\"app.lumo.notepad\\n\"") << kHeader;
        QTest::newRow("id not text") << with("id", "7") << kHeader;
        QTest::newRow("name of 80 characters")
            << with("name", quoted(QString(80, u'记'))) << QString();
        QTest::newRow("name of 81 characters")
            << with("name", quoted(QString(81, u'n'))) << kHeader;
        QTest::newRow("name of spaces") << with("name", "\"   \"") << kHeader;
        QTest::newRow("name missing") << with("name", "") << kHeader;
        QTest::newRow("version with two numbers") << with("version", "\"1.0\"") << kHeader;
        QTest::newRow("version with suffix") << with("version", "\"1.0.0-beta\"") << kHeader;
        QTest::newRow("host version not text") << with("minHostVersion", "94") << kHeader;
        QTest::newRow("platforms not a list") << with("platforms", "\"windows\"") << kHeader;
        QTest::newRow("commands missing") << with("commands", "") << kHeader;
        QTest::newRow("header checked before entries") << lumo::dumpJson([] {
            Json m = base();
            m["schemaVersion"] = 2;
            m["platforms"] = Json::array({1});
            return m;
        }()) << kHeader;

        QTest::newRow("platform entry a number") << with("platforms", "[1]") << kType;
        QTest::newRow("permission entry null") << with("permissions", "[null]") << kType;
        QTest::newRow("command entry text") << with("commands", "[\"open\"]") << kType;
        QTest::newRow("entry types checked before duplicates") << lumo::dumpJson([] {
            Json m = base();
            m["platforms"] = Json::array({"windows", "windows"});
            m["commands"] = Json::array({"open"});
            return m;
        }()) << kType;

        QTest::newRow("no platform") << with("platforms", "[]") << kDeclaration;
        QTest::newRow("duplicate platform")
            << with("platforms", R"(["windows","windows"])") << kDeclaration;
        QTest::newRow("unknown platform") << with("platforms", R"(["haiku"])") << kDeclaration;
        QTest::newRow("all platforms")
            << with("platforms", R"(["windows","macos","linux","android","ios"])") << QString();
        QTest::newRow("no permission") << with("permissions", "[]") << QString();
        QTest::newRow("all permissions")
            << with("permissions", R"(["clipboard.read","clipboard.write","localStorage",)"
                                   R"("notification.show","window.overlay","file.pick",)"
                                   R"("network.fetch"])")
            << QString();
        QTest::newRow("duplicate permission")
            << with("permissions", R"(["localStorage","localStorage"])") << kDeclaration;
        QTest::newRow("unknown permission") << with("permissions", R"(["camera"])") << kDeclaration;
        QTest::newRow("no command") << with("commands", "[]") << kDeclaration;
        QTest::newRow("32 commands") << with("commands", commands(32)) << QString();
        QTest::newRow("33 commands") << with("commands", commands(33)) << kDeclaration;
        QTest::newRow("duplicate command id")
            << with("commands", R"([{"id":"open","title":"a"},{"id":"open","title":"b"}])")
            << kDeclaration;

        QTest::newRow("command id with hyphen")
            << withCommand(R"({"id":"open-now","title":"t"})") << kCommand;
        QTest::newRow("command id in camel case")
            << withCommand(R"({"id":"toggleQuickBar","title":"t"})") << QString();
        QTest::newRow("command id of 64 characters")
            << withCommand("{\"id\":\"" + QByteArray(64, 'a') + "\",\"title\":\"t\"}") << QString();
        QTest::newRow("command id of 65 characters")
            << withCommand("{\"id\":\"" + QByteArray(65, 'a') + "\",\"title\":\"t\"}") << kCommand;
        QTest::newRow("command id with leading capital")
            << withCommand(R"({"id":"Open","title":"t"})") << kCommand;
        QTest::newRow("command title of spaces")
            << withCommand(R"({"id":"open","title":" "})") << kCommand;
        QTest::newRow("command title of 81 characters")
            << withCommand("{\"id\":\"open\",\"title\":\"" + QByteArray(81, 't') + "\"}")
            << kCommand;
        QTest::newRow("command title missing") << withCommand(R"({"id":"open"})") << kCommand;
        QTest::newRow("shortcut of 60 characters")
            << withCommand("{\"id\":\"open\",\"title\":\"t\",\"suggestedShortcut\":\"" +
                           QByteArray(60, 's') + "\"}")
            << QString();
        QTest::newRow("shortcut of 61 characters")
            << withCommand("{\"id\":\"open\",\"title\":\"t\",\"suggestedShortcut\":\"" +
                           QByteArray(61, 's') + "\"}")
            << kCommand;
        QTest::newRow("shortcut null")
            << withCommand(R"({"id":"open","title":"t","suggestedShortcut":null})") << QString();
        QTest::newRow("shortcut a number")
            << withCommand(R"({"id":"open","title":"t","suggestedShortcut":5})") << kCommand;
    }

    void fromJson() {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        QString message;
        std::optional<PluginManifest> manifest;
        try {
            manifest = PluginManifest::fromJson(lumo::parseJson(json));
        } catch (const lumo::FormatError& e) {
            message = e.message();
        }
        QCOMPARE(message, error);
        if (manifest) {
            // What it writes reads back as the same manifest.
            QCOMPARE(PluginManifest::fromJson(manifest->toJson()), *manifest);
        }
    }

    void toJsonWritesSchemaOrder() {
        const QByteArray input =
            R"({"commands":[{"suggestedShortcut":"Ctrl+K","title":"打开","id":"open"},)"
            R"({"title":"新建","id":"create","suggestedShortcut":null}],"permissions":[],)"
            R"("platforms":["linux","windows"],"minHostVersion":"0.9.4","version":"1.2.3",)"
            R"("name":" 记事本 ","id":"app.lumo.notepad","schemaVersion":1,"extra":true})";
        const PluginManifest manifest = PluginManifest::fromJson(lumo::parseJson(input));
        QCOMPARE(
            lumo::dumpJson(manifest.toJson()),
            QByteArray(R"({"schemaVersion":1,"id":"app.lumo.notepad","name":" 记事本 ",)"
                       R"("version":"1.2.3","minHostVersion":"0.9.4",)"
                       R"("platforms":["linux","windows"],"permissions":[],)"
                       R"("commands":[{"id":"open","title":"打开","suggestedShortcut":"Ctrl+K"},)"
                       R"({"id":"create","title":"新建"}]})"));
    }
};

QTEST_GUILESS_MAIN(PluginManifestTest)
#include "test_plugin_manifest.moc"
