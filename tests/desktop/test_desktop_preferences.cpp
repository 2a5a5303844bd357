#include "app/core/errors.h"
#include "app/desktop/desktop_preferences.h"

#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using lumo::DesktopPreferences;
using lumo::Shortcut;

namespace {

const QString kRule = u"快捷键需要包含 Ctrl、Alt 或 Win / Command"_s;
const QString kType = u"桌面设置格式无效"_s;
const QString kModifier = u"请选择有效的快捷提示按键"_s;
const QString kDuplicate = u"暂停快捷提示的快捷键不能与其他功能重复"_s;

// A record read from "{}": the defaults, but nothing goes to the tray.
DesktopPreferences decodedDefaults() {
    DesktopPreferences preferences;
    preferences.closeToTray = false;
    preferences.minimizeToTray = false;
    return preferences;
}

DesktopPreferences changed(const std::function<void(DesktopPreferences&)>& change) {
    DesktopPreferences preferences = decodedDefaults();
    change(preferences);
    return preferences;
}

QString errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const lumo::FormatError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

class DesktopPreferencesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodeDefaults() {
        QCOMPARE(DesktopPreferences().encode(),
                 u"{\"quick\":{\"key\":\"C\",\"control\":false,\"alt\":true,\"shift\":true,"
                 "\"meta\":false},"
                 "\"screenshot\":{\"key\":\"Q\",\"control\":true,\"alt\":false,\"shift\":true,"
                 "\"meta\":false},"
                 "\"screenshotTranslate\":{\"key\":\"E\",\"control\":true,\"alt\":false,"
                 "\"shift\":true,\"meta\":false},"
                 "\"notepad\":{\"key\":\"N\",\"control\":false,\"alt\":true,\"shift\":true,"
                 "\"meta\":false},"
                 "\"quickEnabled\":true,\"screenshotEnabled\":true,"
                 "\"screenshotTranslateEnabled\":true,\"notepadEnabled\":true,"
                 "\"hintEnabled\":true,\"hintModifier\":\"Ctrl\","
                 "\"hintDismiss\":{\"key\":\"H\",\"control\":true,\"alt\":false,\"shift\":true,"
                 "\"meta\":false},"
                 "\"closeToTray\":true,\"minimizeToTray\":true}"_s);
    }

    void decode_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");    // empty: accepted
        QTest::addColumn<QString>("expected"); // encode() of the accepted record

        const auto accepted = [](const char* name, const QString& text,
                                 const DesktopPreferences& expected) {
            QTest::newRow(name) << text << QString() << expected.encode();
        };
        const auto refused = [](const char* name, const QString& text, const QString& error) {
            QTest::newRow(name) << text << error << QString();
        };

        accepted("empty object", u"{}"_s, decodedDefaults());
        accepted("null members are missing",
                 u"{\"quick\":null,\"hintDismiss\":null,\"hintModifier\":null,"
                 "\"quickEnabled\":null,\"closeToTray\":null}"_s,
                 decodedDefaults());
        accepted("tray flags only for true", u"{\"closeToTray\":true,\"minimizeToTray\":1}"_s,
                 changed([](DesktopPreferences& p) { p.closeToTray = true; }));
        accepted("enabled flags only off for false",
                 u"{\"quickEnabled\":\"no\",\"hintEnabled\":false,\"notepadEnabled\":0}"_s,
                 changed([](DesktopPreferences& p) { p.hintEnabled = false; }));
        refused("quick with shift alone", u"{\"quick\":{\"key\":\"C\",\"shift\":true}}"_s, kRule);
        accepted("disabled quick keeps its invalid shortcut",
                 u"{\"quick\":{\"key\":\"C\",\"shift\":true},\"quickEnabled\":false}"_s,
                 changed([](DesktopPreferences& p) {
                     p.quick = {u"C"_s, false, false, true, false};
                     p.quickEnabled = false;
                 }));
        accepted("disabled notepad keeps its invalid shortcut",
                 u"{\"notepad\":{\"key\":\"F13\",\"alt\":true},\"notepadEnabled\":false}"_s,
                 changed([](DesktopPreferences& p) {
                     p.notepad = {u"F13"_s, false, true, false, false};
                     p.notepadEnabled = false;
                 }));
        refused("disabled screenshot is still checked",
                u"{\"screenshot\":{\"key\":\"Q\"},\"screenshotEnabled\":false}"_s, kRule);
        refused("disabled screenshot translation is still checked",
                u"{\"screenshotTranslate\":{\"key\":\"E\",\"shift\":true},"
                "\"screenshotTranslateEnabled\":false}"_s,
                kRule);
        refused("dismissal is checked with the hint off",
                u"{\"hintDismiss\":{\"key\":\"H\"},\"hintEnabled\":false}"_s, kRule);
        refused("unknown hint modifier", u"{\"hintModifier\":\"Control\"}"_s, kModifier);
        accepted("hint modifier Win", u"{\"hintModifier\":\"Win\"}"_s,
                 changed([](DesktopPreferences& p) { p.hintModifier = u"Win"_s; }));
        refused("dismissal equal to quick",
                u"{\"hintDismiss\":{\"key\":\"C\",\"alt\":true,\"shift\":true}}"_s, kDuplicate);
        refused("dismissal equal to screenshot",
                u"{\"hintDismiss\":{\"key\":\"Q\",\"control\":true,\"shift\":true}}"_s, kDuplicate);
        accepted("dismissal equal to quick with the hint off",
                 u"{\"hintDismiss\":{\"key\":\"C\",\"alt\":true,\"shift\":true},"
                 "\"hintEnabled\":false}"_s,
                 changed([](DesktopPreferences& p) {
                     p.hintDismiss = DesktopPreferences::defaultQuick();
                     p.hintEnabled = false;
                 }));
        accepted("dismissal equal to a disabled quick",
                 u"{\"hintDismiss\":{\"key\":\"C\",\"alt\":true,\"shift\":true},"
                 "\"quickEnabled\":false}"_s,
                 changed([](DesktopPreferences& p) {
                     p.hintDismiss = DesktopPreferences::defaultQuick();
                     p.quickEnabled = false;
                 }));
        accepted("two equal feature shortcuts",
                 u"{\"notepad\":{\"key\":\"C\",\"alt\":true,\"shift\":true}}"_s,
                 changed([](DesktopPreferences& p) { p.notepad = p.quick; }));
        refused("not JSON", u"{\"quick\":"_s, kType);
        refused("array", u"[]"_s, kType);
        refused("null", u"null"_s, kType);
        refused("empty text", QString(), kType);
        refused("shortcut not an object", u"{\"quick\":5}"_s, kType);
        refused("shortcut without key", u"{\"screenshot\":{\"control\":true}}"_s, kType);
        refused("disabled shortcut without key",
                u"{\"quick\":{\"alt\":true},\"quickEnabled\":false}"_s, kType);
        refused("hint modifier a number", u"{\"hintModifier\":1}"_s, kType);
    }

    void decode() {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, expected);
        QString encoded;
        const QString message =
            errorOf([&] { encoded = DesktopPreferences::decode(text).encode(); });
        QCOMPARE(message, error);
        QCOMPARE(encoded, expected);
    }

    void validateOrder_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("error");
        QTest::newRow("quick before hint modifier") << 0 << kRule;
        QTest::newRow("hint modifier before screenshot") << 1 << kModifier;
        QTest::newRow("disabled quick skipped") << 2 << kModifier;
        QTest::newRow("duplicate after all shortcuts") << 3 << kRule;
        QTest::newRow("valid defaults") << 4 << QString();
    }

    void validateOrder() {
        QFETCH(int, row);
        QFETCH(QString, error);
        const Shortcut shiftOnly{u"C"_s, false, false, true, false};
        DesktopPreferences p;
        switch (row) {
        case 0:
            p.quick = shiftOnly;
            p.hintModifier = u"Meta"_s;
            break;
        case 1:
            p.hintModifier = QString();
            p.screenshot = shiftOnly;
            break;
        case 2:
            p.quick = shiftOnly;
            p.quickEnabled = false;
            p.hintModifier = u"ctrl"_s;
            break;
        case 3:
            p.hintDismiss = p.quick;
            p.notepad = shiftOnly;
            break;
        default:
            break;
        }
        QCOMPARE(errorOf([&] { p.validate(); }), error);
    }

    void roundTrip_data() {
        QTest::addColumn<int>("row");
        for (int row = 0; row < 5; ++row) {
            QTest::addRow("record %d", row) << row;
        }
    }

    void roundTrip() {
        QFETCH(int, row);
        DesktopPreferences p;
        switch (row) {
        case 0:
            break;
        case 1:
            p = decodedDefaults();
            break;
        case 2:
            p.quick = {u"F12"_s, true, true, true, true};
            p.screenshot = {u"0"_s, false, false, false, true};
            p.screenshotTranslate = {u"Z"_s, false, true, false, false};
            p.notepad = {u"9"_s, true, false, false, false};
            p.hintDismiss = {u"F1"_s, false, false, true, true};
            p.hintModifier = u"Shift"_s;
            p.minimizeToTray = false;
            break;
        case 3:
            p.quickEnabled = false;
            p.quick = {u"C"_s, false, false, true, false};
            p.notepadEnabled = false;
            p.notepad = {QString(), false, false, false, false};
            p.screenshotEnabled = false;
            p.screenshotTranslateEnabled = false;
            p.hintModifier = u"Alt"_s;
            break;
        default:
            p.hintEnabled = false;
            p.hintDismiss = p.screenshot;
            p.hintModifier = u"Win"_s;
            p.closeToTray = false;
            break;
        }
        QCOMPARE(errorOf([&] { p.validate(); }), QString());
        DesktopPreferences read;
        QCOMPARE(errorOf([&] { read = DesktopPreferences::decode(p.encode()); }), QString());
        QVERIFY(read == p);
    }
};

QTEST_GUILESS_MAIN(DesktopPreferencesTest)
#include "test_desktop_preferences.moc"
