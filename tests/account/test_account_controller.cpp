#include "app/account/account_controller.h"
#include "app/account/account_endpoint.h"
#include "app/account/secure_account_vault.h"
#include "app/core/clock.h"
#include "app/core/json.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/task_result.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_paths.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using lumo::AccountController;
using lumo::Json;
using lumo::test::FakeHttpService;
using lumo::test::MemorySecureStore;
using lumo::test::RecordedRequest;
using lumo::test::ScriptedAnswer;

namespace {

QString js(const lumo::Json& value) {
    return QString::fromUtf8(lumo::dumpJson(value));
}
#define QCOMPARE_JSON(a, b) QCOMPARE(js(a), js(b))

const QString kKey = QString::fromUtf16(lumo::SecureAccountVault::kKey);
const QString kChanged = u"登录状态或服务地址已变更，请重新操作"_s;

qint64 inAnHour() {
    return lumo::Clock::nowMillis() + 3'600'000;
}

QByteArray profileBody(const QString& name = u"小明"_s) {
    Json profile = lumo::parseJson(R"({"user":{"id":"u1","email":"a@b.cn","name":""},
        "quota":{"period":"2026-12","token_limit":100,"token_used":1,"request_limit":5},
        "features":[],"installations":[]})");
    profile["user"]["name"] = lumo::toStd(name);
    Json body = Json::object();
    body["data"] = profile;
    return lumo::dumpJson(body);
}

QByteArray loginBody(const QString& token, qint64 expiresAt) {
    Json data = Json::object();
    data["access_token"] = lumo::toStd(token);
    data["expires_at"] = expiresAt;
    Json body = Json::object();
    body["data"] = data;
    return lumo::dumpJson(body);
}

QString sessionRecord(const QString& endpoint, const QString& token, qint64 expiresAt,
                      const QByteArray& profile = "null", int schema = 2) {
    Json record = Json::object();
    record["schema"] = schema;
    record["endpoint"] = lumo::toStd(endpoint);
    record["token"] = lumo::toStd(token);
    record["expiresAt"] = expiresAt;
    record["profile"] = lumo::parseJson(profile);
    return QString::fromUtf8(lumo::dumpJson(record));
}

Json storedRecord(const MemorySecureStore& store) {
    return lumo::parseJson(store.values.value(kKey).toUtf8());
}

// A controller over a fake service, with a session for "tok" already stored when signedIn.
struct Fixture {
    FakeHttpService service;
    std::shared_ptr<MemorySecureStore> store = std::make_shared<MemorySecureStore>();
    std::unique_ptr<AccountController> controller;

    explicit Fixture(bool signedIn) {
        if (signedIn) {
            store->values.insert(kKey, sessionRecord(endpoint(), u"tok"_s, inAnHour()));
        }
        controller = std::make_unique<AccountController>(service.url().toString(), store);
        lumo::waitFor(controller->initialize());
    }
    QString endpoint() const { return service.url(u"/api/v1"_s).toString(); }
    int count(const QByteArray& target) const {
        int n = 0;
        for (const RecordedRequest& r : service.requests()) {
            n += r.target == target ? 1 : 0;
        }
        return n;
    }
};

} // namespace

class TestAccountController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initialize_data() {
        QTest::addColumn<QString>("stored"); // "%1": the current endpoint
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("hasProfile");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("rewritten"); // the store holds a signed-out schema-2 record
        const qint64 later = inAnHour();
        const QByteArray profile = lumo::parseJson(profileBody())["data"].dump().c_str();
        QTest::newRow("nothing stored") << QString() << false << false << QString() << false;
        QTest::newRow("signed in") << sessionRecord(u"%1"_s, u"tok"_s, later, profile) << true
                                   << true << QString() << false;
        QTest::newRow("signed in, no profile")
            << sessionRecord(u"%1"_s, u"tok"_s, later) << true << false << QString() << false;
        QTest::newRow("schema 1") << sessionRecord(u"%1"_s, u"tok"_s, later, profile, 1) << false
                                  << false
                                  << u"账号接口已升级，请用邮箱重新登录；本地记录不受影响"_s
                                  << true;
        QTest::newRow("other endpoint")
            << sessionRecord(u"https://old.example/api/v1"_s, u"tok"_s, later, profile) << false
            << false << u"账号服务已更新，请重新登录"_s << true;
        QTest::newRow("expired") << sessionRecord(u"%1"_s, u"tok"_s, 1000, profile) << false
                                 << false << QString() << false;
        QTest::newRow("loopback endpoint carried over")
            << sessionRecord(u"http://localhost:9/api/v1"_s, u"tok"_s, later, profile) << true
            << true << QString() << false;
        QTest::newRow("bad JSON") << u"{\"schema\":2,"_s << false << false
                                  << u"无法读取登录信息，本地剪切板仍可使用"_s << false;
        QTest::newRow("bad profile")
            << sessionRecord(u"%1"_s, u"tok"_s, later, R"({"user":{}})") << false << false
            << u"无法读取登录信息，本地剪切板仍可使用"_s << false;
    }
    void initialize() {
        QFETCH(QString, stored);
        QFETCH(bool, signedIn);
        QFETCH(bool, hasProfile);
        QFETCH(QString, status);
        QFETCH(bool, rewritten);
        FakeHttpService service;
        const QString endpoint = service.url(u"/api/v1"_s).toString();
        auto store = std::make_shared<MemorySecureStore>();
        if (!stored.isEmpty()) {
            store->values.insert(kKey, stored.contains(u"%1"_s) ? stored.arg(endpoint) : stored);
        }
        AccountController controller(service.url().toString(), store);
        QSignalSpy changed(&controller, &AccountController::changed);
        QVERIFY(!controller.ready());
        lumo::waitFor(controller.initialize());
        QVERIFY(controller.ready());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(controller.signedIn(), signedIn);
        QCOMPARE(controller.profile() != nullptr, hasProfile);
        QCOMPARE(controller.statusMessage().value_or(QString()), status);
        if (rewritten) {
            const Json record = storedRecord(*store);
            QCOMPARE_JSON(record["schema"], Json(2));
            QCOMPARE_JSON(record["token"], Json(""));
            QCOMPARE_JSON(record["expiresAt"], Json(0));
            QCOMPARE_JSON(record["profile"], Json(nullptr));
            QCOMPARE_JSON(record["endpoint"], Json(lumo::toStd(endpoint)));
        }
        if (QByteArray(QTest::currentDataTag()) == "loopback endpoint carried over") {
            QCOMPARE(controller.endpoint(), u"http://localhost:9/api/v1"_s);
        }
        QVERIFY(service.requests().isEmpty());
    }

    void notConfiguredSendsNothing() {
        auto store = std::make_shared<MemorySecureStore>();
        AccountController controller(QString(), store);
        lumo::waitFor(controller.initialize());
        QVERIFY(!controller.configured());
        QCOMPARE(lumo::test::errorOf(controller.authenticate(u"a@b.cn"_s, u"x"_s, {}, false)),
                 u"账号服务未连接，本地功能仍可使用"_s);
    }

    void signInFirst() {
        Fixture f(false);
        QCOMPARE(lumo::test::errorOf(f.controller->refresh()), u"请先登录账号"_s);
        QVERIFY(f.service.requests().isEmpty());
    }

    void registerAndSignIn() {
        Fixture f(false);
        const qint64 expiry = inAnHour();
        f.service.setResponder([&](const RecordedRequest& r) {
            if (r.target == "/api/v1/auth/register") {
                return ScriptedAnswer::json(201, R"({"data":{"id":"u1"}})");
            }
            if (r.target == "/api/v1/auth/login") {
                return ScriptedAnswer::json(200, loginBody(u"secret-token"_s, expiry));
            }
            if (r.target == "/api/v1/me") {
                return ScriptedAnswer::json(200, profileBody());
            }
            return ScriptedAnswer::json(404, "{}");
        });
        QSignalSpy changed(f.controller.get(), &AccountController::changed);
        QCOMPARE(lumo::test::errorOf(
                     f.controller->authenticate(u"a@b.cn"_s, u"pass word 123"_s, u"小明"_s, true)),
                 QString());
        QVERIFY(f.controller->signedIn());
        QVERIFY(f.controller->serviceReachable());
        QVERIFY(f.controller->profile());
        QCOMPARE(f.controller->profile()->name(), u"小明"_s);
        QVERIFY(changed.count() >= 2);

        const auto& requests = f.service.requests();
        QCOMPARE(requests.size(), 3);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE_JSON(
            lumo::parseJson(requests[0].body),
            lumo::parseJson(R"({"email":"a@b.cn","password":"pass word 123","name":"小明"})"));
        QCOMPARE(requests[0].header("content-type"),
                 std::optional<QByteArray>("application/json; charset=utf-8"));
        QCOMPARE(requests[0].headerCount("authorization"), 0);
        QCOMPARE_JSON(lumo::parseJson(requests[1].body),
                      lumo::parseJson(R"({"email":"a@b.cn","password":"pass word 123"})"));
        QCOMPARE(requests[2].method, QByteArray("GET"));
        QCOMPARE(requests[2].header("authorization"),
                 std::optional<QByteArray>("Bearer secret-token"));
        QVERIFY(requests[2].body.isEmpty());

        const Json record = storedRecord(*f.store);
        QCOMPARE_JSON(record["token"], Json("secret-token"));
        QCOMPARE_JSON(record["expiresAt"], Json(expiry));
        QCOMPARE_JSON(record["profile"]["user"]["id"], Json("u1"));
    }

    void loginAnswers_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("no token") << QByteArray(R"({"data":{"expires_at":99999999999999}})")
                                  << u"登录响应无效"_s;
        QTest::newRow("empty token")
            << QByteArray(R"({"data":{"access_token":"","expires_at":99999999999999}})")
            << u"登录响应无效"_s;
        QTest::newRow("expiry text")
            << QByteArray(R"({"data":{"access_token":"t","expires_at":"99999999999999"}})")
            << u"登录响应无效"_s;
        QTest::newRow("expiry fractional")
            << QByteArray(R"({"data":{"access_token":"t","expires_at":99999999999999.5}})")
            << u"登录响应无效"_s;
        QTest::newRow("expired") << QByteArray(R"({"data":{"access_token":"t","expires_at":5}})")
                                 << u"登录响应无效"_s;
        QTest::newRow("data a list") << QByteArray(R"({"data":[]})") << u"登录响应无效"_s;
        QTest::newRow("no data") << QByteArray(R"({})") << u"账号服务响应缺少数据"_s;
    }
    void loginAnswers() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Fixture f(false);
        f.service.enqueue(ScriptedAnswer::json(200, body));
        QCOMPARE(lumo::test::errorOf(f.controller->authenticate(u"a@b.cn"_s, u"pw"_s, {}, false)),
                 message);
        QVERIFY(!f.controller->signedIn());
        QVERIFY(!f.store->values.contains(kKey));
    }

    void vaultThatKeepsNothing() {
        Fixture f(false);
        f.service.enqueue(ScriptedAnswer::json(200, loginBody(u"t"_s, inAnHour())));
        f.store->dropWrites = true;
        QCOMPARE(lumo::test::errorOf(f.controller->authenticate(u"a@b.cn"_s, u"pw"_s, {}, false)),
                 u"系统未保存登录信息，请检查安全存储权限"_s);
        QVERIFY(!f.controller->signedIn());
        QCOMPARE(f.count("/api/v1/me"), 0);
    }

    void profileUnreadableAfterSignIn() {
        Fixture f(false);
        f.service.enqueue(ScriptedAnswer::json(200, loginBody(u"t"_s, inAnHour())));
        f.service.enqueue(ScriptedAnswer::json(200, R"({"data":{"user":1}})"));
        QCOMPARE(lumo::test::errorOf(f.controller->authenticate(u"a@b.cn"_s, u"pw"_s, {}, false)),
                 QString());
        QVERIFY(f.controller->signedIn());
        QVERIFY(!f.controller->profile());
        QCOMPARE(f.controller->statusMessage(),
                 std::optional<QString>(u"已登录，账号资料暂时无法读取；可在个人中心重试"_s));
    }

    void unauthorized_data() {
        QTest::addColumn<bool>("authenticated");
        QTest::newRow("refresh ends the session") << true;
        QTest::newRow("a wrong password does not") << false;
    }
    void unauthorized() {
        QFETCH(bool, authenticated);
        Fixture f(true);
        const QString before = f.store->values.value(kKey);
        f.service.enqueue(ScriptedAnswer::json(
            401, R"({"error":{"code":"UNAUTHORIZED","message":"登录已过期"}})"));
        const QString error =
            authenticated
                ? lumo::test::errorOf(f.controller->refresh())
                : lumo::test::errorOf(f.controller->authenticate(u"a@b.cn"_s, u"x"_s, {}, false));
        QCOMPARE(error, u"登录已过期"_s);
        QCOMPARE(f.controller->signedIn(), !authenticated);
        if (authenticated) {
            QCOMPARE_JSON(storedRecord(*f.store)["token"], Json(""));
        } else {
            QCOMPARE(f.store->values.value(kKey), before);
        }
    }

    void signOutDuringRefresh() {
        Fixture f(true);
        f.service.setResponder([](const RecordedRequest& r) {
            ScriptedAnswer answer = ScriptedAnswer::json(
                200, r.target == "/api/v1/me" ? profileBody() : QByteArray(R"({"data":{}})"));
            if (r.target == "/api/v1/me") {
                answer.delayMs = 400;
            }
            return answer;
        });
        QSignalSpy received(&f.service, &FakeHttpService::requestReceived);
        auto refreshing = lumo::test::captured(f.controller->refresh());
        QVERIFY(received.wait());
        QCOMPARE(lumo::waitFor(f.controller->signOut()), u"已退出登录，本地记录保留"_s);
        const auto late = lumo::waitFor(std::move(refreshing));
        QCOMPARE(late.message, kChanged);
        QVERIFY(!f.controller->signedIn());
        QVERIFY(!f.controller->profile());
        QCOMPARE_JSON(storedRecord(*f.store)["token"], Json(""));
        QCOMPARE_JSON(storedRecord(*f.store)["profile"], Json(nullptr));
    }

    void unauthorizedDuringParallelRequest() {
        Fixture f(true);
        f.service.setResponder([](const RecordedRequest& r) {
            if (r.target == "/api/v1/me/preferences") {
                return ScriptedAnswer::json(401, "{}");
            }
            ScriptedAnswer answer = ScriptedAnswer::json(200, profileBody());
            answer.delayMs = 400;
            return answer;
        });
        QSignalSpy received(&f.service, &FakeHttpService::requestReceived);
        auto refreshing = lumo::test::captured(f.controller->refresh());
        QVERIFY(received.wait());
        QCOMPARE(lumo::test::errorOf(f.controller->fetchPreferences()), u"账号操作未完成"_s);
        QVERIFY(!f.controller->signedIn());
        const auto late = lumo::waitFor(std::move(refreshing));
        QCOMPARE(late.message, kChanged);
        QVERIFY(!f.controller->signedIn());
        QVERIFY(!f.controller->profile());
        QCOMPARE_JSON(storedRecord(*f.store)["token"], Json(""));
    }

    void signOutAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("confirmed") << 200 << u"已退出登录，本地记录保留"_s;
        QTest::newRow("refused") << 500 << u"已清除本机登录，服务端会话可能在到期后才失效"_s;
    }
    void signOutAnswers() {
        QFETCH(int, status);
        QFETCH(QString, message);
        Fixture f(true);
        f.service.enqueue(ScriptedAnswer::json(status, status == 200 ? "{\"data\":null}" : "{}"));
        QCOMPARE(lumo::waitFor(f.controller->signOut()), message);
        QVERIFY(!f.controller->signedIn());
        QCOMPARE_JSON(storedRecord(*f.store)["token"], Json(""));
        QCOMPARE(f.service.requests().at(0).header("authorization"),
                 std::optional<QByteArray>("Bearer tok"));
    }

    void passwordChangeEndsSession() {
        Fixture f(true);
        f.service.enqueue(ScriptedAnswer::json(200, R"({"data":{}})"));
        QCOMPARE(lumo::test::errorOf(f.controller->changePassword(u"old"_s, u"new"_s)), QString());
        QVERIFY(!f.controller->signedIn());
        QCOMPARE_JSON(lumo::parseJson(f.service.requests().at(0).body),
                      lumo::parseJson(R"({"current_password":"old","new_password":"new"})"));
    }

    void resetPassword() {
        Fixture f(false);
        f.service.enqueue(ScriptedAnswer::json(200, R"({"data":{}})"));
        QCOMPARE(lumo::test::errorOf(f.controller->resetPassword(u"CODE"_s, u"new"_s)), QString());
        const RecordedRequest& r = f.service.requests().at(0);
        QCOMPARE(r.target, QByteArray("/api/v1/auth/reset-password"));
        QCOMPARE(r.headerCount("authorization"), 0);
        QCOMPARE_JSON(lumo::parseJson(r.body),
                      lumo::parseJson(R"({"reset_token":"CODE","new_password":"new"})"));
    }

    void preferencesAndRelease() {
        Fixture f(true);
        f.service.enqueue(ScriptedAnswer::json(200, R"({"data":{"version":3,"data":{}}})"));
        f.service.enqueue(ScriptedAnswer::json(200, R"({"data":{"version":4}})"));
        f.service.enqueue(ScriptedAnswer::json(200, R"({"data":null})"));
        const Json fetched = lumo::waitFor(f.controller->fetchPreferences());
        QCOMPARE_JSON(fetched["version"], Json(3));
        Json data = Json::object();
        data["retention_days"] = 30;
        lumo::waitFor(f.controller->savePreferences(3, data));
        QVERIFY(!lumo::waitFor(f.controller->latestRelease()));
        const auto& requests = f.service.requests();
        QCOMPARE(requests[1].method, QByteArray("PUT"));
        QCOMPARE_JSON(lumo::parseJson(requests[1].body),
                      lumo::parseJson(R"({"version":3,"data":{"retention_days":30}})"));
        QCOMPARE(requests[2].target,
                 "/api/v1/releases/latest?platform=" + lumo::accountPlatform().toUtf8());
        QCOMPARE(requests[2].headerCount("authorization"), 0);
    }

    void transportFailures_data() {
        QTest::addColumn<int>("behaviour");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reachable");
        QTest::newRow("stalled") << int(ScriptedAnswer::Behaviour::NoAnswer)
                                 << u"请求超时；如果是翻译任务，可稍后重试"_s << false;
        QTest::newRow("endless body")
            << int(ScriptedAnswer::Behaviour::EndlessBody) << u"账号服务响应过大"_s << false;
        QTest::newRow("server error") << -500 << u"账号操作未完成"_s << false;
    }
    void transportFailures() {
        QFETCH(int, behaviour);
        QFETCH(QString, message);
        QFETCH(bool, reachable);
        Fixture f(true);
        f.controller->setLimitsForTesting(
            lumo::HttpLimits{std::chrono::seconds(2), std::chrono::milliseconds(800), 4'194'304});
        f.service.enqueue(ScriptedAnswer::json(200, profileBody())); // reachable first
        lumo::waitFor(f.controller->refresh());
        QVERIFY(f.controller->serviceReachable());
        f.service.enqueue(behaviour < 0
                              ? ScriptedAnswer::json(-behaviour, "{}")
                              : ScriptedAnswer::with(ScriptedAnswer::Behaviour(behaviour)));
        QCOMPARE(lumo::test::errorOf(f.controller->refresh()), message);
        if (QByteArray(QTest::currentDataTag()) != "endless body") {
            QCOMPARE(f.controller->serviceReachable(), reachable);
        }
        QVERIFY(f.controller->signedIn());
    }

    void connectionRefused() {
        Fixture f(true);
        f.service.close();
        QCOMPARE(lumo::test::errorOf(f.controller->refresh()),
                 u"无法连接账号服务，本地剪切板仍可使用"_s);
        QVERIFY(!f.controller->serviceReachable());
    }

    void untrustedCertificate() {
        if (lumo::test::underWine()) {
            QSKIP("Wine's Schannel accepts or drops a certificate of an unknown authority "
                  "instead of failing the handshake as Windows does");
        }
        const auto certificates = lumo::test::TestCertificates::make();
        FakeHttpService service(certificates);
        auto store = std::make_shared<MemorySecureStore>();
        AccountController controller(service.url().toString(), store);
        lumo::waitFor(controller.initialize());
        QCOMPARE(lumo::test::errorOf(controller.authenticate(u"a@b.cn"_s, u"pw"_s, {}, false)),
                 u"账号服务证书校验失败，请检查 HTTPS 配置"_s);
        QVERIFY(service.requests().isEmpty());
    }

    void disposeEndsRequests() {
        Fixture f(true);
        f.service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer));
        QSignalSpy received(&f.service, &FakeHttpService::requestReceived);
        QSignalSpy changed(f.controller.get(), &AccountController::changed);
        auto refreshing = lumo::test::captured(f.controller->refresh());
        QVERIFY(received.wait());
        f.controller->dispose();
        const auto result = lumo::waitFor(std::move(refreshing));
        QVERIFY(result.error != lumo::test::ErrorKind::None);
        QCOMPARE(changed.count(), 0);
        QCOMPARE_JSON(storedRecord(*f.store)["token"], Json("tok"));
        // Destroying the controller while a request runs leaves nothing dangling.
        f.service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer));
        Fixture g(true);
        g.service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer));
        QSignalSpy gotIt(&g.service, &FakeHttpService::requestReceived);
        auto orphan = lumo::test::captured(g.controller->refresh());
        QVERIFY(gotIt.wait());
        g.controller.reset();
        QVERIFY(lumo::waitFor(std::move(orphan)).error != lumo::test::ErrorKind::None);
    }
};

QTEST_GUILESS_MAIN(TestAccountController)
#include "test_account_controller.moc"
