// The three translation providers through the one interface the translation dialog calls, each
// against a loopback fake of its service: a translation, the failures that have a sentence of
// their own (one table for every client), and cancellation, after which nothing keeps running.
// Also the account's translation request itself (body, Idempotency-Key, answers).

#include "app/account/account_controller.h"
#include "app/account/secure_account_vault.h"
#include "app/core/clock.h"
#include "app/core/json.h"
#include "app/net/http_error_text.h"
#include "app/translation/account_translation.h"
#include "app/translation/baidu_translation_client.h"
#include "app/translation/translation_client.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/memory_secure_store.h"
#include "tests/support/task_result.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using lumo::Clip;
using lumo::HttpError;
using lumo::HttpLimits;
using lumo::HttpService;
using lumo::Json;
using lumo::TranslationJob;
using lumo::TranslationProvider;
using lumo::test::ErrorKind;
using lumo::test::FakeHttpService;
using lumo::test::RecordedRequest;
using lumo::test::ScriptedAnswer;

namespace {

enum class Kind { Chat, Baidu, Account };

const QString kCancelled = u"翻译请求已取消"_s;

QString js(const Json& value) {
    return QString::fromUtf8(lumo::dumpJson(value));
}

Clip textClip(const QString& text) {
    Clip clip;
    clip.kind = u"text"_s;
    clip.text = text;
    return clip;
}

HttpLimits shortLimits(qint64 maxBody) {
    return HttpLimits{std::chrono::milliseconds(1500), std::chrono::milliseconds(1500), maxBody};
}

QByteArray profileBody() {
    return R"({"data":{"user":{"id":"u1","email":"a@b.cn","name":"小明"},
        "quota":{"period":"2026-12","request_limit":5},"features":[],"installations":[]}})";
}

// One provider of a kind over a fake of its service: the chat endpoint, Baidu, or an account
// signed in as "tok".
struct ProviderFixture {
    Kind kind;
    FakeHttpService service;
    std::shared_ptr<lumo::test::MemorySecureStore> secrets =
        std::make_shared<lumo::test::MemorySecureStore>();
    std::unique_ptr<lumo::AccountController> account;
    std::unique_ptr<TranslationProvider> provider;

    explicit ProviderFixture(Kind k, std::optional<QUrl> endpoint = std::nullopt,
                             std::optional<HttpLimits> limits = std::nullopt)
        : kind(k) {
        const QUrl base = endpoint.value_or(service.url());
        switch (kind) {
        case Kind::Chat: {
            lumo::TranslationConfig config = lumo::TranslationConfig::defaults();
            config.endpoint = base.toString() + u"/v1/chat/completions"_s;
            config.model = u"m"_s;
            config.token = u"sk-test"_s;
            provider = std::make_unique<lumo::TranslationClient>(
                config, limits.value_or(lumo::TranslationClient::defaultLimits()));
            break;
        }
        case Kind::Baidu:
            provider = std::make_unique<lumo::BaiduTranslationClient>(
                base, lumo::BaiduTranslationConfig{u"20240101000000001"_s, u"secret"_s},
                limits.value_or(lumo::BaiduTranslationClient::defaultLimits()));
            break;
        case Kind::Account: {
            const QString api = base.toString() + u"/api/v1"_s;
            Json record = Json::object();
            record["schema"] = 2;
            record["endpoint"] = lumo::toStd(api);
            record["token"] = "tok";
            record["expiresAt"] = lumo::Clock::nowMillis() + 3'600'000;
            record["profile"] = nullptr;
            secrets->values.insert(QString::fromUtf16(lumo::SecureAccountVault::kKey),
                                   QString::fromUtf8(lumo::dumpJson(record)));
            account = std::make_unique<lumo::AccountController>(base.toString(), secrets);
            lumo::waitFor(account->initialize());
            provider = limits ? std::make_unique<lumo::AccountTranslation>(account.get(), *limits)
                              : std::make_unique<lumo::AccountTranslation>(account.get());
            break;
        }
        }
    }

    // The service's answer with this translation.
    ScriptedAnswer success(const QString& text) const {
        switch (kind) {
        case Kind::Chat:
            return ScriptedAnswer::json(
                200,
                u"{\"choices\":[{\"message\":{\"content\":\"%1\"},\"finish_reason\":\"stop\"}],"
                "\"usage\":{\"total_tokens\":7}}"_s.arg(text)
                    .toUtf8());
        case Kind::Baidu:
            return ScriptedAnswer::json(
                200,
                u"{\"trans_result\":[{\"src\":\"hello\",\"dst\":\"%1\"}]}"_s.arg(text).toUtf8());
        case Kind::Account:
            break;
        }
        return ScriptedAnswer::json(
            200, u"{\"data\":{\"translation\":\"%1\",\"usage\":{\"total_tokens\":7}}}"_s.arg(text)
                     .toUtf8());
    }

    HttpService httpService() const {
        switch (kind) {
        case Kind::Chat:
            return HttpService::ChatCompletion;
        case Kind::Baidu:
            return HttpService::Baidu;
        case Kind::Account:
            break;
        }
        return HttpService::Account;
    }

    // Requests of the provider's own, not yet ended.
    int running() const {
        switch (kind) {
        case Kind::Chat:
            return static_cast<lumo::TranslationClient&>(*provider).running();
        case Kind::Baidu:
            return static_cast<lumo::BaiduTranslationClient&>(*provider).running();
        case Kind::Account:
            break;
        }
        return account->runningRequests();
    }

    lumo::test::TaskResult<lumo::TranslationResult> translate(const QString& text = u"hello"_s,
                                                              const QString& key = {}) {
        return lumo::test::run(
            provider->translate(TranslationJob{textClip(text), u"en"_s, u"zh-CN"_s, key}));
    }

    int translationRequests() const {
        int n = 0;
        for (const RecordedRequest& r : service.requests()) {
            n += r.target.endsWith("/me") ? 0 : 1;
        }
        return n;
    }
};

void addKinds() {
    QTest::addColumn<int>("kind");
    QTest::newRow("chat completion") << int(Kind::Chat);
    QTest::newRow("Baidu") << int(Kind::Baidu);
    QTest::newRow("account") << int(Kind::Account);
}

} // namespace

class TestTranslationProviders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void translates_data() { addKinds(); }
    void translates() {
        QFETCH(int, kind);
        ProviderFixture f{Kind(kind)};
        f.service.setResponder([&f](const RecordedRequest& r) {
            return r.target == "/api/v1/me" ? ScriptedAnswer::json(200, profileBody())
                                            : f.success(u"你好"_s);
        });
        const auto result = f.translate();
        QCOMPARE(result.message, QString());
        QCOMPARE(result.value->translation, u"你好"_s);
        QCOMPARE(f.translationRequests(), 1);
        QVERIFY(f.service.requests().at(0).body.contains("hello"));
        // The account reads the profile again afterwards; then nothing is left running.
        QTRY_COMPARE(f.running(), 0);
        // Only Baidu asks for text first; only the account sends a request key.
        QCOMPARE(f.provider->needsText(), Kind(kind) == Kind::Baidu);
        QCOMPARE(f.provider->usesRequestKey(), Kind(kind) == Kind::Account);
    }

    // Failures without an HTTP answer: the service's own sentence, from the one table.
    void failuresHaveTheirSentence_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        const int timeout = int(HttpError::Kind::Timeout);
        const int socket = int(HttpError::Kind::Socket);
        QTest::newRow("chat, stalled")
            << int(Kind::Chat) << timeout << u"翻译超时，请重试或切换更快的模型"_s;
        QTest::newRow("chat, refused")
            << int(Kind::Chat) << socket << u"无法连接接口，请检查地址和网络"_s;
        QTest::newRow("Baidu, stalled") << int(Kind::Baidu) << timeout << u"百度翻译超时，请重试"_s;
        QTest::newRow("Baidu, refused")
            << int(Kind::Baidu) << socket << u"无法连接百度翻译，请检查网络"_s;
        QTest::newRow("account, stalled")
            << int(Kind::Account) << timeout << u"请求超时；如果是翻译任务，可稍后重试"_s;
        QTest::newRow("account, refused")
            << int(Kind::Account) << socket << u"无法连接账号服务，本地剪切板仍可使用"_s;
    }
    void failuresHaveTheirSentence() {
        QFETCH(int, kind);
        QFETCH(int, failure);
        QFETCH(QString, message);
        std::optional<QUrl> closed;
        if (HttpError::Kind(failure) == HttpError::Kind::Socket) {
            FakeHttpService gone;
            closed = gone.url();
        }
        ProviderFixture f(Kind(kind), closed, shortLimits(4'194'304));
        f.service.setResponder([](const RecordedRequest&) {
            return ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer);
        });
        const auto result = f.translate();
        QCOMPARE(result.error, ErrorKind::Format);
        QCOMPARE(result.message, message);
        QCOMPARE(lumo::httpErrorSentence(f.httpService(), HttpError::Kind(failure)),
                 std::optional<QString>(message));
        QCOMPARE(f.running(), 0);
    }

    // close() while the request waits for its answer: it ends at once, nothing keeps running,
    // and the provider refuses what comes after without sending anything.
    void closeEndsTheRunningRequest_data() { addKinds(); }
    void closeEndsTheRunningRequest() {
        QFETCH(int, kind);
        ProviderFixture f{Kind(kind)};
        f.service.setResponder([](const RecordedRequest&) {
            return ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer);
        });
        bool runningWhenClosed = false;
        QObject::connect(&f.service, &FakeHttpService::requestReceived, &f.service,
                         [&f, &runningWhenClosed] {
                             runningWhenClosed = f.running() == 1;
                             f.provider->close();
                         });
        QElapsedTimer clock;
        clock.start();
        const auto result = f.translate();
        QVERIFY(runningWhenClosed);
        QVERIFY(!result.value);
        // Passes through as the HTTP layer's cancellation, not as a sentence for the user.
        QCOMPARE(result.error, ErrorKind::Other);
        QVERIFY2(clock.elapsed() < 10'000, "the request waited for its limit");
        QCOMPARE(f.running(), 0);
        QCOMPARE(f.translationRequests(), 1);

        const auto again = f.translate();
        QCOMPARE(again.error, ErrorKind::Format);
        QCOMPARE(again.message, kCancelled);
        QCOMPARE(f.translationRequests(), 1);
    }

    // A provider destroyed while its request runs: the request still ends, and nothing of it is
    // left running.
    void destroyedWhileRunning_data() { addKinds(); }
    void destroyedWhileRunning() {
        QFETCH(int, kind);
        ProviderFixture f{Kind(kind)};
        f.service.setResponder([](const RecordedRequest&) {
            return ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer);
        });
        QObject::connect(&f.service, &FakeHttpService::requestReceived, &f.service,
                         [&f] { f.provider.reset(); });
        TranslationProvider* provider = f.provider.get();
        const auto result = lumo::test::run(
            provider->translate(TranslationJob{textClip(u"x"_s), u"en"_s, u"zh-CN"_s, {}}));
        QVERIFY(!f.provider);
        QCOMPARE(result.error, ErrorKind::Other);
        if (f.account) {
            QCOMPARE(f.account->runningRequests(), 0);
        }
    }

    // The table: a sentence of its own for every service and every failure the user can act on;
    // cancellation, refused hosts and non-HTTP answers pass through.
    void errorTable_data() {
        QTest::addColumn<int>("service");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("message");
        const auto row = [](const char* name, HttpService service, HttpError::Kind kind,
                            const QString& message) {
            QTest::newRow(name) << int(service) << int(kind) << message;
        };
        using K = HttpError::Kind;
        row("chat TLS", HttpService::ChatCompletion, K::Tls,
            u"接口证书校验失败，请检查 HTTPS 配置"_s);
        row("Baidu TLS", HttpService::Baidu, K::Tls, u"百度翻译证书校验失败"_s);
        row("account TLS", HttpService::Account, K::Tls,
            u"账号服务证书校验失败，请检查 HTTPS 配置"_s);
        const std::pair<K, const char*> through[]{
            {K::Cancelled, "cancelled"}, {K::NotAllowed, "not allowed"}, {K::Protocol, "not HTTP"}};
        const std::pair<HttpService, const char*> services[]{{HttpService::ChatCompletion, "chat"},
                                                             {HttpService::Baidu, "Baidu"},
                                                             {HttpService::Account, "account"}};
        for (const auto& [kind, kindName] : through) {
            for (const auto& [service, serviceName] : services) {
                QTest::addRow("%s %s", serviceName, kindName)
                    << int(service) << int(kind) << QString();
            }
        }
    }
    void errorTable() {
        QFETCH(int, service);
        QFETCH(int, failure);
        QFETCH(QString, message);
        const auto sentence =
            lumo::httpErrorSentence(HttpService(service), HttpError::Kind(failure));
        QCOMPARE(sentence.value_or(QString()), message);
        QCOMPARE(sentence.has_value(), !message.isEmpty());
    }

    // The account's request: the language codes, the text or the image, the Idempotency-Key;
    // the quota is read again afterwards.
    void accountBodies_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mime"); // "!…": refused locally with that message
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(8, 'x');
        const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4);
        QTest::newRow("text") << u"text"_s << QByteArray() << QString();
        QTest::newRow("png") << u"image"_s << png << u"image/png"_s;
        QTest::newRow("jpeg") << u"image"_s << jpeg << u"image/jpeg"_s;
        QTest::newRow("png of 8 bytes")
            << u"image"_s << png.left(8) << u"!账号翻译只支持 PNG 或 JPEG 图片"_s;
        QTest::newRow("gif") << u"image"_s << QByteArray("GIF89a0000")
                             << u"!账号翻译只支持 PNG 或 JPEG 图片"_s;
        QTest::newRow("no bytes") << u"image"_s << QByteArray() << u"!图片数据不可用"_s;
        QTest::newRow("exactly 1 MiB")
            << u"image"_s << (png + QByteArray(1'048'576 - png.size(), 'a')) << u"image/png"_s;
        QTest::newRow("1 MiB and a byte")
            << u"image"_s << (png + QByteArray(1'048'577 - png.size(), 'a'))
            << u"!图片超过 1 MB，请缩小后重试"_s;
    }
    void accountBodies() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mime);
        ProviderFixture f(Kind::Account);
        f.service.setResponder([](const RecordedRequest& r) {
            if (r.target == "/api/v1/me") {
                return ScriptedAnswer::json(200, profileBody());
            }
            return ScriptedAnswer::json(
                200, R"({"data":{"translation":"你好","usage":{"total_tokens":12.7}}})");
        });
        Clip clip;
        clip.kind = kind;
        clip.text = kind == u"image"_s ? u"图片"_s : u"hello"_s;
        if (kind == u"image"_s) {
            clip.image = bytes;
        }
        const auto result = lumo::test::run(
            f.provider->translate(TranslationJob{clip, u"en"_s, u"zh-CN"_s, u"key-1"_s}));
        if (mime.startsWith(u'!')) {
            QCOMPARE(result.message, mime.mid(1));
            QVERIFY(f.service.requests().isEmpty());
            return;
        }
        QCOMPARE(result.message, QString());
        QCOMPARE(result.value->translation, u"你好"_s);
        QCOMPARE(result.value->totalTokens, std::optional<qint64>(12));
        const RecordedRequest& r = f.service.requests().at(0);
        QCOMPARE(r.target, QByteArray("/api/v1/translate"));
        QCOMPARE(r.header("idempotency-key"), std::optional<QByteArray>("key-1"));
        QCOMPARE(r.header("authorization"), std::optional<QByteArray>("Bearer tok"));
        const Json body = lumo::parseJson(r.body);
        QCOMPARE(js(body["source_language"]), js(Json("en")));
        QCOMPARE(js(body["target_language"]), js(Json("zh")));
        if (mime.isEmpty()) {
            QCOMPARE(js(body["text"]), js(Json("hello")));
            QVERIFY(!body.contains("image"));
        } else {
            QCOMPARE(js(body["image"]["mime_type"]), js(Json(lumo::toStd(mime))));
            QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(
                         body["image"]["data_base64"].get<std::string>())),
                     bytes);
        }
        // The quota is read again in the background.
        QTRY_COMPARE(f.service.requests().size(), 2);
        QCOMPARE(f.service.requests().at(1).target, QByteArray("/api/v1/me"));
        QTRY_VERIFY(f.account->profile());
    }

    void accountAnswers_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank translation")
            << QByteArray(R"({"data":{"translation":"  "}})") << u"服务端未返回译文"_s;
        QTest::newRow("translation number")
            << QByteArray(R"({"data":{"translation":1}})") << u"服务端未返回译文"_s;
        QTest::newRow("quota")
            << QByteArray(R"({"error":{"code":"QUOTA_EXHAUSTED","message":"本月额度已用完"}})")
            << u"本月额度已用完"_s;
    }
    void accountAnswers() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        ProviderFixture f(Kind::Account);
        f.service.enqueue(ScriptedAnswer::json(answer.contains("error") ? 429 : 200, answer));
        QCOMPARE(f.translate().message, message);
        // Without a key from the caller a fresh one goes out.
        const auto key = f.service.requests().at(0).header("idempotency-key");
        QVERIFY(key);
        QCOMPARE(key->size(), 36);
        QCOMPARE(key->at(14), '4');
    }

    // The account's translation needs the session: signed out, nothing is sent.
    void accountSignedOut() {
        FakeHttpService service;
        auto secrets = std::make_shared<lumo::test::MemorySecureStore>();
        lumo::AccountController account(service.url().toString(), secrets);
        lumo::waitFor(account.initialize());
        lumo::AccountTranslation provider(&account);
        const auto result = lumo::test::run(
            provider.translate(TranslationJob{textClip(u"hi"_s), u"en"_s, u"zh-CN"_s, {}}));
        QCOMPARE(result.message, u"请先登录账号"_s);
        QVERIFY(service.requests().isEmpty());
    }

    // The account disposed while its translation runs (the window closing): the request ends at
    // once with nothing left running, and a later translation is refused.
    void accountDisposedWhileRunning() {
        ProviderFixture f(Kind::Account);
        f.service.setResponder([](const RecordedRequest&) {
            return ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer);
        });
        QObject::connect(&f.service, &FakeHttpService::requestReceived, &f.service,
                         [&f] { f.account->dispose(); });
        const auto result = f.translate();
        QVERIFY(!result.value);
        QCOMPARE(f.account->runningRequests(), 0);
        f.account.reset();
        QCOMPARE(f.translate().message, kCancelled);
        QCOMPARE(f.translationRequests(), 1);
    }
};

QTEST_GUILESS_MAIN(TestTranslationProviders)
#include "test_translation_providers.moc"
