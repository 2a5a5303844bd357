#include "app/extensions/extension_controller.h"
#include "app/secure_store/secure_store.h"
#include "app/translation/translation_settings.h"
#include "app/translation/translation_source_default.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/store_fixture.h"
#include "tests/support/task_result.h"

#include <QTest>
#include <QUuid>

using namespace Qt::StringLiterals;
using lumo::BaiduTranslationConfig;
using lumo::BaiduTranslationSettings;
using lumo::KeychainStore;
using lumo::TranslationConfig;
using lumo::TranslationSettings;
using lumo::test::ErrorKind;
using lumo::test::MemorySecureStore;
using lumo::test::run;

namespace {

const QString kChatKey = u"lumoC.translation.config.v1"_s;
const QString kBaiduKey = u"lumoC.baidu.translation.v1"_s;

// The real keyring of the test desktop, under a service name of this test run.
std::shared_ptr<KeychainStore> keyring() {
    static const QString service =
        u"lumoC.test."_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    return std::make_shared<KeychainStore>(service);
}

TranslationConfig remoteConfig(const QString& token) {
    TranslationConfig config = TranslationConfig::defaults();
    config.endpoint = u"https://api.example.com/v1"_s;
    config.model = u"gpt-x"_s;
    config.token = token;
    config.maxTokens = 2048;
    config.vision = false;
    return config;
}

} // namespace

class TestTranslationSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyringRoundTrip() {
        auto store = keyring();
        const auto absent = run(store->read(u"absent"_s));
        QCOMPARE(absent.error, ErrorKind::None);
        QVERIFY(!absent.value->has_value());
        QCOMPARE(run(store->write(u"k"_s, u"秘密 value"_s)).error, ErrorKind::None);
        QCOMPARE(run(store->read(u"k"_s)).value->value_or(QString()), u"秘密 value"_s);
        QCOMPARE(run(store->remove(u"k"_s)).error, ErrorKind::None);
        QVERIFY(!run(store->read(u"k"_s)).value->has_value());
        QCOMPARE(run(store->remove(u"k"_s)).error, ErrorKind::None);
    }

    // QTest::qWaitFor, like other nested loops of tests and tools, delivers deferred deletes
    // ahead of the other posted events; a keyring job must still report its end there.
    void keyringJobsFinishUnderWaitLoops() {
        auto store = keyring();
        int finished = 0;
        auto reading = [](std::shared_ptr<KeychainStore> secrets, int& done) -> lumo::Task<> {
            auto first = secrets->read(u"absent"_s);
            co_await first;
            ++done;
            auto second = secrets->write(u"w"_s, u"v"_s);
            co_await second;
            ++done;
        }(store, finished);
        QVERIFY(QTest::qWaitFor([&] { return finished == 2; }, 5000));
        QCOMPARE(run(store->remove(u"w"_s)).error, ErrorKind::None);
    }

    void chatSettings() {
        auto store = keyring();
        const TranslationSettings settings(store);
        run(store->remove(kChatKey));
        // Nothing stored: the defaults.
        QCOMPARE(*run(settings.load()).value, TranslationConfig::defaults());

        const TranslationConfig config = remoteConfig(u"sk-first"_s);
        QCOMPARE(run(settings.save(config)).message, QString());
        QCOMPARE(*run(settings.load()).value, config);
        QCOMPARE(run(store->read(kChatKey)).value->value_or(QString()),
                 QString::fromUtf8(config.encode()));

        // An empty token is allowed and replaces the stored one.
        QCOMPARE(run(settings.save(remoteConfig(QString()))).message, QString());
        QCOMPARE(run(settings.load()).value->token, QString());
        QVERIFY(!run(store->read(kChatKey)).value->value_or(QString()).contains(u"sk-first"_s));

        // A refused save leaves the stored value alone.
        TranslationConfig bad = remoteConfig(u"sk-second"_s);
        bad.maxTokens = 64;
        QCOMPARE(run(settings.save(bad)).message, u"最大输出 Token 请设置为 128–65536"_s);
        QCOMPARE(run(settings.load()).value->token, QString());
    }

    void chatStoredValueInvalid() {
        auto store = keyring();
        run(store->write(kChatKey, u"{\"endpoint\":\"ftp://x\",\"model\":\"m\"}"_s));
        const auto loaded = run(TranslationSettings(store).load());
        QCOMPARE(loaded.error, ErrorKind::Format);
        run(store->remove(kChatKey));
    }

    void baiduSettings() {
        auto store = keyring();
        const BaiduTranslationSettings settings(store);
        run(store->remove(kBaiduKey));
        QCOMPARE(*run(settings.load()).value, BaiduTranslationConfig{});
        const BaiduTranslationConfig config{u"20240101000000001"_s, u"key with space"_s};
        QCOMPARE(run(settings.save(config)).message, QString());
        QCOMPARE(*run(settings.load()).value, config);
        QCOMPARE(run(settings.save(BaiduTranslationConfig{u"a b"_s, u"k"_s})).message,
                 u"百度翻译凭据格式无效"_s);
        QCOMPARE(*run(settings.load()).value, config);
    }

    void readBackMismatch() {
        auto store = std::make_shared<MemorySecureStore>();
        store->dropWrites = true;
        QCOMPARE(run(TranslationSettings(store).save(remoteConfig(u"k"_s))).message,
                 u"系统未保存配置，请检查安全存储权限"_s);
        QCOMPARE(run(BaiduTranslationSettings(store).save({u"id"_s, u"k"_s})).message,
                 u"百度翻译凭据未保存，请检查系统安全存储"_s);
        QCOMPARE(store->writes, 2);
    }

    void storeFailurePassesThrough() {
        auto store = std::make_shared<MemorySecureStore>();
        store->failWrites = true;
        const auto saved = run(TranslationSettings(store).save(remoteConfig(u"k"_s)));
        QCOMPARE(saved.error, ErrorKind::Other);
        store->failReads = true;
        QCOMPARE(run(BaiduTranslationSettings(store).load()).error, ErrorKind::Other);
    }

    void sourceDefault_data() {
        QTest::addColumn<QString>("stored");     // the chat config's JSON, empty: none
        QTest::addColumn<QString>("extensions"); // "extensions.v1", empty: none
        QTest::addColumn<QString>("legacy");     // "translationSource", empty: none
        QTest::addColumn<QString>("expected");   // "translationSource" afterwards, empty: none
        const QString withToken = u"{\"endpoint\":\"https://h\",\"model\":\"m\",\"token\":\"k\"}"_s;
        const QString local = u"{\"endpoint\":\"http://localhost:11434\",\"model\":\"m\"}"_s;
        const QString neither = u"{\"endpoint\":\"https://h\",\"model\":\"m\",\"token\":\"\"}"_s;
        QTest::newRow("token") << withToken << QString() << QString() << u"own"_s;
        QTest::newRow("local endpoint") << local << QString() << QString() << u"own"_s;
        QTest::newRow("no token") << neither << QString() << QString() << QString();
        QTest::newRow("nothing stored") << QString() << QString() << QString() << QString();
        QTest::newRow("extensions exist") << withToken << u"{}"_s << QString() << QString();
        QTest::newRow("source exists") << withToken << QString() << u"baidu"_s << u"baidu"_s;
    }
    void sourceDefault() {
        QFETCH(QString, stored);
        QFETCH(QString, extensions);
        QFETCH(QString, legacy);
        QFETCH(QString, expected);
        lumo::test::StoreFixture fixture;
        auto clips = fixture.open();
        if (!extensions.isEmpty()) {
            lumo::waitFor(clips->setSetting(u"extensions.v1"_s, extensions));
        }
        if (!legacy.isEmpty()) {
            lumo::waitFor(clips->setSetting(u"translationSource"_s, legacy));
        }
        auto secrets = std::make_shared<MemorySecureStore>();
        if (!stored.isEmpty()) {
            secrets->values.insert(kChatKey, stored);
        }
        const TranslationSettings settings(secrets);
        QCOMPARE(run(lumo::applyTranslationSourceDefault(*clips, settings)).message, QString());
        QCOMPARE(lumo::waitFor(clips->setting(u"translationSource"_s)).value_or(QString()),
                 expected);
        if (!expected.isEmpty() && legacy.isEmpty()) {
            lumo::ExtensionController controller(*clips);
            lumo::waitFor(controller.initialize());
            QCOMPARE(controller.translationSource(), u"own"_s);
        }
    }

    // The page that runs the default may go while it waits (the program quits early); the
    // default then stops before it touches the store that went with the page.
    void sourceDefaultStopsWhenItsOwnerGoes() {
        lumo::test::StoreFixture fixture;
        auto clips = fixture.open();
        auto secrets = std::make_shared<MemorySecureStore>();
        secrets->values.insert(kChatKey,
                               u"{\"endpoint\":\"http://127.0.0.1:1/v1\",\"token\":\"t\"}"_s);
        const TranslationSettings settings(secrets);
        auto owner = std::make_unique<QObject>();
        auto defaulting = lumo::applyTranslationSourceDefault(*clips, settings, owner.get());
        owner.reset();
        QCOMPARE(run(std::move(defaulting)).message, QString());
        QVERIFY(!lumo::waitFor(clips->setting(u"translationSource"_s)).has_value());
    }
};

QTEST_GUILESS_MAIN(TestTranslationSettings)
#include "test_translation_settings.moc"
