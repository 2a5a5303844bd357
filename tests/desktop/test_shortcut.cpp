#include "app/core/errors.h"
#include "app/desktop/shortcut.h"

#include <QTest>

using namespace Qt::StringLiterals;
using lumo::Shortcut;

namespace {

// modifiers: any of 'c' (Ctrl), 'a' (Alt), 's' (Shift), 'w' (Win).
Shortcut shortcut(const QString& modifiers, const QString& key) {
    return {key, modifiers.contains(u'c'), modifiers.contains(u'a'), modifiers.contains(u's'),
            modifiers.contains(u'w')};
}

} // namespace

class ShortcutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyAlphabet() {
        const QStringList& keys = Shortcut::keys();
        QCOMPARE(keys.size(), 48);
        QCOMPARE(keys.first(), u"A"_s);
        QCOMPARE(keys.at(25), u"Z"_s);
        QCOMPARE(keys.at(26), u"0"_s);
        QCOMPARE(keys.at(35), u"9"_s);
        QCOMPARE(keys.at(36), u"F1"_s);
        QCOMPARE(keys.last(), u"F12"_s);
    }

    void keys_data() {
        QTest::addColumn<QString>("modifiers");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("nativeKey");
        QTest::addColumn<int>("modifierSet");
        QTest::newRow("quick default") << u"as"_s << u"C"_s << u"Alt + Shift + C"_s << 67 << 5;
        QTest::newRow("everything")
            << u"casw"_s << u"F5"_s << u"Ctrl + Alt + Shift + Win + F5"_s << 116 << 15;
        QTest::newRow("win only") << u"w"_s << u"N"_s << u"Win + N"_s << 78 << 8;
        QTest::newRow("ctrl only") << u"c"_s << u"7"_s << u"Ctrl + 7"_s << 55 << 2;
        QTest::newRow("F1") << u"a"_s << u"F1"_s << u"Alt + F1"_s << 112 << 1;
        QTest::newRow("F10") << u"c"_s << u"F10"_s << u"Ctrl + F10"_s << 121 << 2;
        QTest::newRow("F12") << u"cs"_s << u"F12"_s << u"Ctrl + Shift + F12"_s << 123 << 6;
        QTest::newRow("letter F") << u"s"_s << u"F"_s << u"Shift + F"_s << 70 << 4;
        QTest::newRow("digit zero") << QString() << u"0"_s << u"0"_s << 48 << 0;
        QTest::newRow("empty key") << u"c"_s << QString() << u"Ctrl + "_s << 0 << 2;
    }

    void keys() {
        QFETCH(QString, modifiers);
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(int, nativeKey);
        QFETCH(int, modifierSet);
        const Shortcut value = shortcut(modifiers, key);
        QCOMPARE(value.label(), label);
        QCOMPARE(value.nativeKey(), nativeKey);
        QCOMPARE(value.modifiers(), modifierSet);
    }

    void fromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("check");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::addColumn<QString>("label"); // of the accepted shortcut
        const QString rule = u"快捷键需要包含 Ctrl、Alt 或 Win / Command"_s;
        const QString type = u"桌面设置格式无效"_s;
        QTest::newRow("all members")
            << QByteArray("{\"key\":\"C\",\"control\":false,\"alt\":true,\"shift\":true,"
                          "\"meta\":false}")
            << true << QString() << u"Alt + Shift + C"_s;
        QTest::newRow("missing modifiers are off")
            << QByteArray("{\"key\":\"F3\",\"meta\":true}") << true << QString() << u"Win + F3"_s;
        QTest::newRow("modifier not a boolean is off")
            << QByteArray("{\"key\":\"C\",\"alt\":1,\"control\":\"true\",\"meta\":null}") << true
            << rule << QString();
        QTest::newRow("shift alone")
            << QByteArray("{\"key\":\"C\",\"shift\":true}") << true << rule << QString();
        QTest::newRow("shift alone, unchecked")
            << QByteArray("{\"key\":\"C\",\"shift\":true}") << false << QString() << u"Shift + C"_s;
        QTest::newRow("key outside the alphabet")
            << QByteArray("{\"key\":\"F13\",\"alt\":true}") << true << rule << QString();
        QTest::newRow("lower-case key")
            << QByteArray("{\"key\":\"c\",\"alt\":true}") << true << rule << QString();
        QTest::newRow("key missing") << QByteArray("{\"alt\":true}") << true << type << QString();
        QTest::newRow("key missing, unchecked")
            << QByteArray("{\"alt\":true}") << false << type << QString();
        QTest::newRow("key a number")
            << QByteArray("{\"key\":5,\"alt\":true}") << true << type << QString();
        QTest::newRow("not an object") << QByteArray("\"Alt + C\"") << true << type << QString();
    }

    void fromJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, check);
        QFETCH(QString, error);
        QFETCH(QString, label);
        QString message;
        QString read;
        try {
            read = Shortcut::fromJson(lumo::parseJson(json), check).label();
        } catch (const lumo::FormatError& e) {
            message = e.message();
        }
        QCOMPARE(message, error);
        QCOMPARE(read, label);
    }

    void toJsonOrder() {
        QCOMPARE(lumo::dumpJson(shortcut(u"cw"_s, u"F2"_s).toJson()),
                 QByteArray("{\"key\":\"F2\",\"control\":true,\"alt\":false,\"shift\":false,"
                            "\"meta\":true}"));
    }
};

QTEST_GUILESS_MAIN(ShortcutTest)
#include "test_shortcut.moc"
