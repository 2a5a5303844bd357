#include "app/account/account_controller.h"
#include "app/account/account_endpoint.h"
#include "app/account/secure_account_vault.h"
#include "app/core/clock.h"
#include "app/core/json.h"
#include "app/desktop/desktop_controller.h"
#include "app/desktop/ui/widget_window_service.h"
#include "app/extensions/extension_controller.h"
#include "app/services/client_services.h"
#include "app/store/clip_store.h"
#include "channel/channel_names.h"
#include "tests/support/clock_guard.h"
#include "tests/support/fake_channel.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/task_result.h"

#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace Qt::StringLiterals;
using lumo::ClientServices;
using lumo::Json;
using lumo::test::FakeHttpService;
using lumo::test::RecordedRequest;
using lumo::test::ScriptedAnswer;

namespace {

const QString kProfile =
    uR"({"data":{"user":{"id":"u1","email":"a@b.cn","name":"n"},"quota":{"period":"m"},
        "features":[],"installations":[]}})"_s;

// A window's worth of services over a real database, a fake host and a fake account service.
struct Services {
    QTemporaryDir dir;
    std::unique_ptr<lumo::ClipStore> store;
    lumo::test::FakeChannel channel;
    QWidget window;
    std::unique_ptr<lumo::DesktopController> desktop;
    std::unique_ptr<lumo::ExtensionController> extensions;
    FakeHttpService service;
    std::shared_ptr<lumo::test::MemorySecureStore> secrets =
        std::make_shared<lumo::test::MemorySecureStore>();
    std::unique_ptr<lumo::AccountController> account;
    std::unique_ptr<ClientServices> services;

    explicit Services(bool signedIn = false) {
        store = lumo::waitFor(lumo::ClipStore::open(dir.filePath(u"tessaly.sqlite"_s)));
        desktop = std::make_unique<lumo::DesktopController>(
            *store, channel, std::make_unique<lumo::WidgetWindowService>(&window), nullptr);
        extensions = std::make_unique<lumo::ExtensionController>(*store);
        lumo::waitFor(extensions->initialize());
        if (signedIn) {
            Json record = Json::object();
            record["schema"] = 2;
            record["endpoint"] = lumo::toStd(service.url(u"/api/v1"_s).toString());
            record["token"] = "tok";
            record["expiresAt"] = lumo::Clock::nowMillis() + 3'600'000;
            record["profile"] = lumo::parseJson(kProfile.toUtf8())["data"];
            secrets->values.insert(QString::fromUtf16(lumo::SecureAccountVault::kKey),
                                   QString::fromUtf8(lumo::dumpJson(record)));
        }
        account = std::make_unique<lumo::AccountController>(service.url().toString(), secrets);
        lumo::waitFor(account->initialize());
        services = std::make_unique<ClientServices>(*store, *account, *desktop, *extensions);
        setUptime(60'000);
    }
    ~Services() {
        services.reset();
        account.reset();
        extensions.reset();
        desktop.reset();
        lumo::waitFor(store->close());
    }
    void setUptime(qint64 millis) {
        channel.setReply(QString(lumo::channel::method::kSystemUptimeMillis),
                         lumo::ChannelReply::success(QVariant(millis)));
    }
    QString setting(const char16_t* name) {
        return lumo::waitFor(store->setting(QString::fromUtf16(name))).value_or(u"<none>"_s);
    }
    QList<RecordedRequest> reports() const {
        QList<RecordedRequest> list;
        for (const auto& r : service.requests()) {
            if (r.target == "/api/v1/telemetry/startup") {
                list.append(r);
            }
        }
        return list;
    }
};

} // namespace

class TestClientServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void usageCounters() {
        Services s;
        QVERIFY(lumo::waitFor(s.services->localUsage()).isEmpty());
        // Concurrent increments are not lost.
        auto a = lumo::test::captured(s.services->recordUsage(u"clipboard"_s));
        auto b = lumo::test::captured(s.services->recordUsage(u"clipboard"_s));
        auto c = lumo::test::captured(s.services->recordUsage(u"translation"_s));
        lumo::waitFor(std::move(a));
        lumo::waitFor(std::move(b));
        lumo::waitFor(std::move(c));
        const auto usage = lumo::waitFor(s.services->localUsage());
        QCOMPARE(usage.value(u"clipboard"_s), 2);
        QCOMPARE(usage.value(u"translation"_s), 1);
    }

    void reportOncePerBoot_data() {
        QTest::addColumn<qint64>("moved"); // how far the boot time moves before the second start
        QTest::addColumn<int>("reports");
        QTest::newRow("same boot") << qint64(0) << 1;
        QTest::newRow("119 s: same boot") << qint64(119'000) << 1;
        QTest::newRow("120 s: a reboot") << qint64(120'000) << 2;
    }
    void reportOncePerBoot() {
        QFETCH(qint64, moved);
        QFETCH(int, reports);
        Services s;
        s.service.setResponder(
            [](const RecordedRequest&) { return ScriptedAnswer::json(200, R"({"data":null})"); });
        lumo::test::ClockGuard clock(1'800'000'000'000);
        s.setUptime(60'000);
        QCOMPARE(lumo::test::errorOf(s.services->reportStartup()), QString());
        const QString firstBoot = s.setting(ClientServices::kBootIdKey);
        // Later, the uptime has grown with the clock unless the machine rebooted.
        clock.set(1'800'000'000'000 + 300'000);
        s.setUptime(60'000 + 300'000 - moved);
        QCOMPARE(lumo::test::errorOf(s.services->reportStartup()), QString());
        QCOMPARE(s.reports().size(), reports);
        QCOMPARE(s.setting(ClientServices::kBootIdKey) == firstBoot, reports == 1);
        const Json report = lumo::parseJson(s.reports().constLast().body);
        QStringList keys;
        for (auto it = report.begin(); it != report.end(); ++it) {
            keys.append(lumo::fromStd(it.key()));
        }
        QCOMPARE(keys, (QStringList{u"device_id"_s, u"boot_id"_s, u"os"_s, u"arch"_s,
                                    u"os_version"_s, u"app_version"_s}));
        QCOMPARE(report["os"].get<std::string>(), lumo::accountPlatform().toStdString());
        QCOMPARE(report["app_version"].get<std::string>(), std::string("0.9.9+25"));
        QCOMPARE(lumo::fromStd(report["boot_id"].get<std::string>()),
                 s.setting(ClientServices::kBootIdKey));
        QCOMPARE(s.reports().constLast().headerCount("authorization"), 0);
    }

    void failedReportIsRetried() {
        Services s;
        s.service.enqueue(ScriptedAnswer::json(500, "{}"));
        QVERIFY(!lumo::test::errorOf(s.services->reportStartup()).isEmpty());
        QCOMPARE(s.setting(ClientServices::kReportedBootKey), u"<none>"_s);
        s.service.enqueue(ScriptedAnswer::json(200, R"({"data":null})"));
        QCOMPARE(lumo::test::errorOf(s.services->reportStartup()), QString());
        QCOMPARE(s.reports().size(), 2);
        QCOMPARE(s.reports()[0].body, s.reports()[1].body);
        QCOMPARE(lumo::test::errorOf(s.services->reportStartup()), QString());
        QCOMPARE(s.reports().size(), 2);
    }

    void noUptimeNoReport() {
        Services s;
        s.setUptime(-1);
        QCOMPARE(lumo::test::errorOf(s.services->reportStartup()), QString());
        QVERIFY(s.service.requests().isEmpty());
    }

    void signInDuringReportedBoot() {
        Services s(true);
        s.service.setResponder(
            [](const RecordedRequest&) { return ScriptedAnswer::json(200, R"({"data":null})"); });
        // Reported without a user earlier in this boot.
        lumo::waitFor(s.store->setSetting(QString::fromUtf16(ClientServices::kBootEpochKey),
                                          QString::number(lumo::Clock::nowMillis() - 60'000)));
        lumo::waitFor(
            s.store->setSetting(QString::fromUtf16(ClientServices::kBootIdKey), u"boot-1"_s));
        lumo::waitFor(
            s.store->setSetting(QString::fromUtf16(ClientServices::kReportedBootKey), u"boot-1"_s));
        lumo::waitFor(
            s.store->setSetting(QString::fromUtf16(ClientServices::kReportedUserKey), QString()));
        QCOMPARE(lumo::test::errorOf(s.services->reportStartup()), QString());
        QCOMPARE(s.reports().size(), 1);
        QCOMPARE(s.reports()[0].header("authorization"), std::optional<QByteArray>("Bearer tok"));
        QCOMPARE(s.setting(ClientServices::kReportedUserKey), u"u1"_s);
        QCOMPARE(s.setting(ClientServices::kBootIdKey), u"boot-1"_s);
    }

    void pullSeedsAnEmptyAccount() {
        Services s(true);
        s.service.enqueue(ScriptedAnswer::json(200, R"({"data":{"version":4,"data":{}}})"));
        s.service.enqueue(ScriptedAnswer::json(200, R"({"data":{"version":5}})"));
        QCOMPARE(lumo::test::errorOf(s.services->pullPreferences()), QString());
        QCOMPARE(s.service.requests().size(), 2);
        const RecordedRequest& put = s.service.requests()[1];
        QCOMPARE(put.method, QByteArray("PUT"));
        const Json body = lumo::parseJson(put.body);
        QCOMPARE(body["version"].get<qint64>(), 4);
        QCOMPARE(body["data"]["retention_days"].get<int>(),
                 lumo::waitFor(s.store->retentionDays()));
        QCOMPARE(lumo::fromStd(body["data"]["translation_source"].get<std::string>()),
                 s.extensions->translationSource());
        QCOMPARE(lumo::fromStd(body["data"]["desktop"].get<std::string>()),
                 s.desktop->preferences().encode());
    }

    void pullStopsAtUnknownSource() {
        Services s(true);
        const int before = lumo::waitFor(s.store->retentionDays());
        const int wanted = before == 7 ? 30 : 7;
        s.service.enqueue(ScriptedAnswer::json(
            200, QByteArray(R"({"data":{"version":2,"data":{"retention_days":)") +
                     QByteArray::number(wanted) +
                     R"(,"translation_source":"nowhere","desktop":"{}"}}})"));
        const QString sourceBefore = s.extensions->translationSource();
        QCOMPARE(lumo::test::errorOf(s.services->pullPreferences()), u"请选择有效的翻译来源"_s);
        QCOMPARE(lumo::waitFor(s.store->retentionDays()), wanted);
        QCOMPARE(s.extensions->translationSource(), sourceBefore);
    }

    void signedOutDoesNothing() {
        Services s;
        QCOMPARE(lumo::test::errorOf(s.services->pullPreferences()), QString());
        QCOMPARE(lumo::test::errorOf(s.services->pushPreferences()), QString());
        QVERIFY(s.service.requests().isEmpty());
    }
};

QTEST_MAIN(TestClientServices)
#include "test_client_services.moc"
