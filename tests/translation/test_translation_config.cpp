#include "app/core/errors.h"
#include "app/store/clip.h"
#include "app/translation/chat_completion.h"
#include "app/translation/translation_config.h"
#include "app/translation/translation_endpoints.h"
#include "app/translation/translation_languages.h"

#include <QTest>

using namespace Qt::StringLiterals;
using lumo::BaiduTranslationConfig;
using lumo::FormatError;
using lumo::TranslationConfig;

namespace {

const QString kInvalidEndpoint = u"请输入有效的 HTTP / HTTPS 接口地址"_s;

// The FormatError message fn throws; empty when it throws nothing.
template <typename F> QString failureOf(F fn) {
    try {
        fn();
    } catch (const FormatError& e) {
        return e.message();
    }
    return {};
}

TranslationConfig config(const QString& endpoint, const QString& token = QString()) {
    TranslationConfig c = TranslationConfig::defaults();
    c.endpoint = endpoint;
    c.token = token;
    return c;
}

} // namespace

class TestTranslationConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void uri_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("uri"); // empty: rejected
        QTest::newRow("no path") << u"https://api.example.com"_s
                                 << u"https://api.example.com/v1/chat/completions"_s;
        QTest::newRow("root path")
            << u"https://api.example.com/"_s << u"https://api.example.com/v1/chat/completions"_s;
        QTest::newRow("v1 slash") << u"https://api.example.com/v1/"_s
                                  << u"https://api.example.com/v1/chat/completions"_s;
        QTest::newRow("v1 many slashes") << u"https://api.example.com/v1///"_s
                                         << u"https://api.example.com/v1/chat/completions"_s;
        QTest::newRow("prefixed v1")
            << u"http://h:8080/openai/v1"_s << u"http://h:8080/openai/v1/chat/completions"_s;
        QTest::newRow("full path kept")
            << u"https://h/v1/chat/completions"_s << u"https://h/v1/chat/completions"_s;
        QTest::newRow("other path kept") << u"https://h/api/chat/"_s << u"https://h/api/chat"_s;
        QTest::newRow("v10 not v1") << u"https://h/v10"_s << u"https://h/v10"_s;
        QTest::newRow("query kept")
            << u"https://h/v1?api-version=2"_s << u"https://h/v1/chat/completions?api-version=2"_s;
        QTest::newRow("port kept")
            << u"http://127.0.0.1:11434"_s << u"http://127.0.0.1:11434/v1/chat/completions"_s;
        QTest::newRow("ipv6") << u"http://[::1]:8000/v1"_s
                              << u"http://[::1]:8000/v1/chat/completions"_s;
        QTest::newRow("trimmed") << u"  https://h/v1 \n"_s << u"https://h/v1/chat/completions"_s;
        QTest::newRow("plain http remote")
            << u"http://api.example.com"_s << u"http://api.example.com/v1/chat/completions"_s;
        QTest::newRow("ftp") << u"ftp://h/v1"_s << QString();
        QTest::newRow("no scheme") << u"api.example.com/v1"_s << QString();
        QTest::newRow("no host") << u"https:///v1"_s << QString();
        QTest::newRow("user info") << u"https://user:pw@h/v1"_s << QString();
        QTest::newRow("user only") << u"https://user@h/v1"_s << QString();
        QTest::newRow("fragment") << u"https://h/v1#x"_s << QString();
        QTest::newRow("empty fragment") << u"https://h/v1#"_s << QString();
        QTest::newRow("empty") << u""_s << QString();
        QTest::newRow("spaces in host") << u"https://a b/v1"_s << QString();
    }
    void uri() {
        QFETCH(QString, endpoint);
        QFETCH(QString, uri);
        const TranslationConfig c = config(endpoint);
        if (uri.isEmpty()) {
            QCOMPARE(failureOf([&] { (void)c.uri(); }), kInvalidEndpoint);
            QCOMPARE(failureOf([&] { c.validate(); }), kInvalidEndpoint);
            QVERIFY(!c.isLocal());
        } else {
            QCOMPARE(c.uri().toString(QUrl::FullyEncoded), uri);
        }
    }

    void isLocal_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("local");
        QTest::newRow("localhost") << u"http://localhost:11434/v1"_s << true;
        QTest::newRow("127.0.0.1") << u"http://127.0.0.1:8080"_s << true;
        QTest::newRow("::1") << u"http://[::1]/v1"_s << true;
        QTest::newRow("other loopback") << u"http://127.0.0.2/v1"_s << false;
        QTest::newRow("localhost suffix") << u"http://localhost.example.com/v1"_s << false;
        QTest::newRow("remote") << u"https://api.example.com"_s << false;
    }
    void isLocal() {
        QFETCH(QString, endpoint);
        QFETCH(bool, local);
        QCOMPARE(config(endpoint).isLocal(), local);
    }

    void validate_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("model");
        QTest::addColumn<qint64>("maxTokens");
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("requireToken");
        QTest::addColumn<QString>("message"); // empty: valid
        const QString remote = u"https://api.example.com/v1"_s;
        const QString local = u"http://localhost:11434/v1"_s;
        QTest::newRow("valid") << remote << u"m"_s << qint64(8192) << u"k"_s << true << QString();
        QTest::newRow("endpoint first")
            << u"ftp://x"_s << u""_s << qint64(0) << u""_s << true << kInvalidEndpoint;
        QTest::newRow("blank model")
            << remote << u"  "_s << qint64(0) << u""_s << true << u"请填写模型名称"_s;
        QTest::newRow("max 127") << remote << u"m"_s << qint64(127) << u"k"_s << false
                                 << u"最大输出 Token 请设置为 128–65536"_s;
        QTest::newRow("max 128") << remote << u"m"_s << qint64(128) << u"k"_s << false << QString();
        QTest::newRow("max 65536")
            << remote << u"m"_s << qint64(65536) << u"k"_s << false << QString();
        QTest::newRow("max 65537") << remote << u"m"_s << qint64(65537) << u"k"_s << false
                                   << u"最大输出 Token 请设置为 128–65536"_s;
        QTest::newRow("max 0") << remote << u"m"_s << qint64(0) << u"k"_s << false
                               << u"最大输出 Token 请设置为 128–65536"_s;
        QTest::newRow("no token, not required")
            << remote << u"m"_s << qint64(8192) << u""_s << false << QString();
        QTest::newRow("no token, required") << remote << u"m"_s << qint64(8192) << u" "_s << true
                                            << u"请先在设置中填写 API Token"_s;
        QTest::newRow("no token, local")
            << local << u"m"_s << qint64(8192) << u""_s << true << QString();
        QTest::newRow("token line feed")
            << remote << u"m"_s << qint64(8192) << u"a\nb"_s << false << u"Token 不能包含换行"_s;
        QTest::newRow("token carriage return")
            << remote << u"m"_s << qint64(8192) << u"ab\r"_s << true << u"Token 不能包含换行"_s;
        QTest::newRow("required before line break") << remote << u"m"_s << qint64(8192) << u"\n"_s
                                                    << true << u"请先在设置中填写 API Token"_s;
    }
    void validate() {
        QFETCH(QString, endpoint);
        QFETCH(QString, model);
        QFETCH(qint64, maxTokens);
        QFETCH(QString, token);
        QFETCH(bool, requireToken);
        QFETCH(QString, message);
        TranslationConfig c = config(endpoint, token);
        c.model = model;
        c.maxTokens = maxTokens;
        QCOMPARE(failureOf([&] { c.validate(requireToken); }), message);
    }

    void defaults() {
        const TranslationConfig c = TranslationConfig::defaults();
        QCOMPARE(c.endpoint, lumo::defaultChatEndpoint());
        QCOMPARE(c.model, u"MiniMax-M3"_s);
        QCOMPARE(c.token, QString());
        QCOMPARE(c.maxTokens, 8192);
        QVERIFY(c.vision);
        QCOMPARE(c.uri().scheme(), u"https"_s);
        QVERIFY(lumo::isChatVendorHost(c.uri().host()));
        QCOMPARE(c.uri().path(), u"/v1/chat/completions"_s);
        QCOMPARE(lumo::chatVendorHosts().size(), 3);
    }

    void encode() {
        TranslationConfig c = config(u"http://localhost:1/v1"_s, u"sk-\"x\""_s);
        c.model = u"模型"_s;
        c.maxTokens = 300;
        c.vision = false;
        QCOMPARE(c.encode(),
                 QByteArray("{\"endpoint\":\"http://localhost:1/v1\",\"model\":\"模型\","
                            "\"token\":\"sk-\\\"x\\\"\",\"maxTokens\":300,\"vision\":false}"));
        QCOMPARE(TranslationConfig::decode(c.encode()), c);
    }

    void decode_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("token");
        QTest::addColumn<qint64>("maxTokens");
        QTest::addColumn<bool>("vision");
        const QByteArray head = "{\"endpoint\":\"https://h/v1\",\"model\":\"m\"";
        QTest::newRow("minimal") << head + "}" << true << QString() << qint64(8192) << false;
        QTest::newRow("nulls") << head + ",\"token\":null,\"maxTokens\":null,\"vision\":null}"
                               << true << QString() << qint64(8192) << false;
        QTest::newRow("vision true")
            << head + ",\"vision\":true}" << true << QString() << qint64(8192) << true;
        QTest::newRow("vision string")
            << head + ",\"vision\":\"true\"}" << true << QString() << qint64(8192) << false;
        QTest::newRow("vision 1") << head + ",\"vision\":1}" << true << QString() << qint64(8192)
                                  << false;
        QTest::newRow("all") << head + ",\"token\":\"k\",\"maxTokens\":1024,\"vision\":true}"
                             << true << u"k"_s << qint64(1024) << true;
        QTest::newRow("extra members")
            << head + ",\"x\":[1,{}]}" << true << QString() << qint64(8192) << false;
        QTest::newRow("token number")
            << head + ",\"token\":5}" << false << QString() << qint64(0) << false;
        QTest::newRow("max float")
            << head + ",\"maxTokens\":1024.0}" << false << QString() << qint64(0) << false;
        QTest::newRow("max string")
            << head + ",\"maxTokens\":\"1024\"}" << false << QString() << qint64(0) << false;
        QTest::newRow("max huge") << head + ",\"maxTokens\":18446744073709551615}" << false
                                  << QString() << qint64(0) << false;
        QTest::newRow("max negative")
            << head + ",\"maxTokens\":-1}" << false << QString() << qint64(0) << false;
        QTest::newRow("max out of range")
            << head + ",\"maxTokens\":100}" << false << QString() << qint64(0) << false;
        QTest::newRow("no endpoint")
            << QByteArray("{\"model\":\"m\"}") << false << QString() << qint64(0) << false;
        QTest::newRow("model null") << QByteArray("{\"endpoint\":\"https://h\",\"model\":null}")
                                    << false << QString() << qint64(0) << false;
        QTest::newRow("bad endpoint") << QByteArray("{\"endpoint\":\"ftp://h\",\"model\":\"m\"}")
                                      << false << QString() << qint64(0) << false;
        QTest::newRow("token line break")
            << head + ",\"token\":\"a\\nb\"}" << false << QString() << qint64(0) << false;
        QTest::newRow("array") << QByteArray("[]") << false << QString() << qint64(0) << false;
        QTest::newRow("string") << QByteArray("\"x\"") << false << QString() << qint64(0) << false;
        QTest::newRow("not json") << QByteArray("{") << false << QString() << qint64(0) << false;
        QTest::newRow("empty") << QByteArray() << false << QString() << qint64(0) << false;
        QTest::newRow("bad utf-8") << QByteArray("{\"endpoint\":\"https://h\",\"model\":\"\xff\"}")
                                   << false << QString() << qint64(0) << false;
    }
    void decode() {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QString, token);
        QFETCH(qint64, maxTokens);
        QFETCH(bool, vision);
        if (!valid) {
            QVERIFY(!failureOf([&] { (void)TranslationConfig::decode(json); }).isEmpty());
            return;
        }
        const TranslationConfig c = TranslationConfig::decode(json);
        QCOMPARE(c.endpoint, u"https://h/v1"_s);
        QCOMPARE(c.model, u"m"_s);
        QCOMPARE(c.token, token);
        QCOMPARE(c.maxTokens, maxTokens);
        QCOMPARE(c.vision, vision);
    }

    void baiduValidate_data() {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("secretKey");
        QTest::addColumn<QString>("message");
        const QString missing = u"请填写百度翻译 APP ID 和密钥"_s;
        const QString invalid = u"百度翻译凭据格式无效"_s;
        QTest::newRow("valid") << u"2015063000000001"_s << u"12345678"_s << QString();
        QTest::newRow("empty id") << u""_s << u"k"_s << missing;
        QTest::newRow("blank key") << u"id"_s << u" \t"_s << missing;
        QTest::newRow("inner space") << u"20 15"_s << u"k"_s << invalid;
        QTest::newRow("surrounding space") << u" 2015 "_s << u"k"_s << invalid;
        QTest::newRow("id tab") << u"id\t"_s << u"k"_s << invalid;
        QTest::newRow("id ideographic space") << u"id\u3000x"_s << u"k"_s << invalid;
        QTest::newRow("key line feed") << u"id"_s << u"k\nk"_s << invalid;
        QTest::newRow("key space ok") << u"id"_s << u"k k"_s << QString();
    }
    void baiduValidate() {
        QFETCH(QString, appId);
        QFETCH(QString, secretKey);
        QFETCH(QString, message);
        const BaiduTranslationConfig config{appId, secretKey};
        QCOMPARE(failureOf([&] { config.validate(); }), message);
    }

    void baiduCoding() {
        const BaiduTranslationConfig c{u"id"_s, u"密\"钥"_s};
        QCOMPARE(c.encode(), QByteArray("{\"appId\":\"id\",\"secretKey\":\"密\\\"钥\"}"));
        QCOMPARE(BaiduTranslationConfig::decode(c.encode()), c);
        QCOMPARE(BaiduTranslationConfig::decode("{\"appId\":null}"), BaiduTranslationConfig{});
        // Not validated on decoding.
        QCOMPARE(BaiduTranslationConfig::decode("{\"appId\":\" a b \"}").appId, u" a b "_s);
        QVERIFY(
            !failureOf([] { (void)BaiduTranslationConfig::decode("{\"appId\":1}"); }).isEmpty());
        QVERIFY(!failureOf([] { (void)BaiduTranslationConfig::decode("[]"); }).isEmpty());
    }

    void languages() {
        const auto& all = lumo::translationLanguages();
        QCOMPARE(all.size(), 14);
        QCOMPARE(all.first().code, u"auto"_s);
        QCOMPARE(all.last().name, u"越南语"_s);
        QVERIFY(lumo::isTranslationSource(u"auto"_s));
        QVERIFY(!lumo::isTranslationTarget(u"auto"_s));
        QVERIFY(lumo::isTranslationTarget(u"zh-TW"_s));
        QVERIFY(!lumo::isTranslationSource(u"zh"_s));
    }

    void imageContentType_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("type");
        QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF", 3) << u"image/jpeg"_s;
        QTest::newRow("two jpeg bytes") << QByteArray("\xFF\xD8", 2) << u"image/png"_s;
        QTest::newRow("gif") << QByteArray("GIF89a") << u"image/gif"_s;
        QTest::newRow("short gif") << QByteArray("GIF89") << u"image/png"_s;
        QTest::newRow("five bytes") << QByteArray("\x01\x02\x03\x04\x05", 5) << u"image/png"_s;
        QTest::newRow("webp 12") << QByteArray("RIFF\0\0\0\0WEBP", 12) << u"image/webp"_s;
        QTest::newRow("webp 11") << QByteArray("RIFF\0\0\0\0WEB", 11) << u"image/png"_s;
        QTest::newRow("riff avi") << QByteArray("RIFF\0\0\0\0AVI LIST", 16) << u"image/png"_s;
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << u"image/png"_s;
        QTest::newRow("empty") << QByteArray() << u"image/png"_s;
    }
    void imageContentType() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, type);
        QCOMPARE(lumo::imageContentType(bytes), type);
    }

    void suggestedTarget_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("target");
        QTest::newRow("image") << u"image"_s << u"图片"_s << u"zh-CN"_s;
        QTest::newRow("english") << u"text"_s << u"hello"_s << u"zh-CN"_s;
        QTest::newRow("chinese") << u"text"_s << u"abc 你好"_s << u"en"_s;
        QTest::newRow("extension A") << u"text"_s << u"\u3400"_s << u"en"_s;
        QTest::newRow("last ideograph") << u"link"_s << u"\u9FFF"_s << u"en"_s;
        QTest::newRow("kana") << u"text"_s << u"カタカナ"_s << u"zh-CN"_s;
        QTest::newRow("hangul") << u"text"_s << u"한국어"_s << u"zh-CN"_s;
    }
    void suggestedTarget() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, target);
        lumo::Clip clip;
        clip.kind = kind;
        clip.text = text;
        QCOMPARE(lumo::suggestedTranslationTarget(clip), target);
    }
};

QTEST_GUILESS_MAIN(TestTranslationConfig)
#include "test_translation_config.moc"
