#include "app/translation/baidu_translation.h"
#include "app/translation/baidu_translation_client.h"
#include "tests/support/fake_http_service.h"
#include "tests/support/task_result.h"
#include "tests/support/test_paths.h"

#include <QCryptographicHash>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;
using lumo::BaiduTranslationClient;
using lumo::BaiduTranslationConfig;
using lumo::Clip;
using lumo::HttpLimits;
using lumo::test::ErrorKind;
using lumo::test::FakeHttpService;
using lumo::test::ScriptedAnswer;

namespace {

const BaiduTranslationConfig kConfig{u"20240101000000001"_s, u"s3cr3t Key"_s};

Clip textClip(const QString& text) {
    Clip clip;
    clip.kind = u"text"_s;
    clip.text = text;
    return clip;
}

// The form fields of a recorded body, in order, decoded.
QList<std::pair<QString, QString>> formFields(const QByteArray& body) {
    QList<std::pair<QString, QString>> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype eq = pair.indexOf('=');
        auto decode = [](QByteArray part) {
            return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' ')));
        };
        fields.append({decode(pair.left(eq)), decode(pair.mid(eq + 1))});
    }
    return fields;
}

lumo::test::TaskResult<lumo::TranslationResult>
translate(BaiduTranslationClient& client, const Clip& clip, const QString& source = u"auto"_s,
          const QString& target = u"zh-CN"_s, const BaiduTranslationConfig& config = kConfig) {
    return lumo::test::run(client.translate(config, clip, source, target));
}

} // namespace

class TestBaiduTranslationClient : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signVectors_data() {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("q");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("sign");
        // Computed with another MD5 implementation.
        QTest::newRow("ascii") << u"2015063000000001"_s << u"apple"_s << u"1435660288"_s
                               << u"12345678"_s << QByteArray("f89f9594663708c1605f3d736d01d2d4");
        QTest::newRow("utf-8, line feed")
            << kConfig.appId << u"你好 世界\n第二段"_s << u"1700000000000000"_s << kConfig.secretKey
            << QByteArray("334bcd0233695af00cbcf575bca314c5");
    }
    void signVectors() {
        QFETCH(QString, appId);
        QFETCH(QString, q);
        QFETCH(QString, salt);
        QFETCH(QString, key);
        QFETCH(QByteArray, sign);
        QCOMPARE(lumo::baiduSign(appId, q, salt, key), sign);
    }

    void formEncoding() {
        QCOMPARE(
            lumo::formEncode({{u"q"_s, u"你好 世界\n第二段"_s}}),
            QByteArray("q=%E4%BD%A0%E5%A5%BD+%E4%B8%96%E7%95%8C%0A%E7%AC%AC%E4%BA%8C%E6%AE%B5"));
        QCOMPARE(lumo::formEncode({{u"a"_s, u"a+b&c=d/e~f*g"_s}, {u"b"_s, u"%20"_s}}),
                 QByteArray("a=a%2Bb%26c%3Dd%2Fe~f%2Ag&b=%2520"));
    }

    void requestAsSent() {
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::json(
            200, "{\"from\":\"en\",\"to\":\"zh\",\"trans_result\":[{\"src\":\"a\",\"dst\":\"一\"},"
                 "{\"src\":\"b\",\"dst\":\"二\"}]}"));
        BaiduTranslationClient client(service.url(u"/api/trans/vip/translate"_s));
        const auto result =
            translate(client, textClip(u"  first\nsecond \n"_s), u"en"_s, u"zh-CN"_s);
        QCOMPARE(result.message, QString());
        QCOMPARE(result.value->translation, u"一\n二"_s);
        QVERIFY(!result.value->totalTokens);
        QVERIFY(!result.value->truncated);

        QCOMPARE(service.requests().size(), 1);
        const auto& request = service.requests().first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/api/trans/vip/translate"));
        QCOMPARE(request.header("content-type"), QByteArray("application/x-www-form-urlencoded"));
        const auto fields = formFields(request.body);
        QCOMPARE(fields.size(), 6);
        const QStringList names{u"q"_s, u"from"_s, u"to"_s, u"appid"_s, u"salt"_s, u"sign"_s};
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(fields[i].first, names[i]);
        }
        QCOMPARE(fields[0].second, u"first\nsecond"_s);
        QCOMPARE(fields[1].second, u"en"_s);
        QCOMPARE(fields[2].second, u"zh"_s);
        QCOMPARE(fields[3].second, kConfig.appId);
        const QString salt = fields[4].second;
        bool isNumber = false;
        const qint64 micros = salt.toLongLong(&isNumber);
        QVERIFY(isNumber);
        QVERIFY(qAbs(micros / 1000 - QDateTime::currentMSecsSinceEpoch()) < 60'000);
        const QByteArray expected =
            QCryptographicHash::hash(
                (kConfig.appId + u"first\nsecond"_s + salt + kConfig.secretKey).toUtf8(),
                QCryptographicHash::Md5)
                .toHex();
        QCOMPARE(fields[5].second.toLatin1(), expected);
        QVERIFY(!request.body.contains(kConfig.secretKey.toUtf8()));
        QVERIFY(!request.body.contains("s3cr3t"));
    }

    void byteLimit_data() {
        QTest::addColumn<int>("characters");
        QTest::addColumn<bool>("sent");
        QTest::newRow("2000 characters, 6000 bytes") << 2000 << true;
        QTest::newRow("2001 characters, 6003 bytes") << 2001 << false;
    }
    void byteLimit() {
        QFETCH(int, characters);
        QFETCH(bool, sent);
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::json(200, "{\"trans_result\":[{\"dst\":\"ok\"}]}"));
        BaiduTranslationClient client(service.url());
        const auto result =
            translate(client, textClip(u" "_s + QString(characters, u'中') + u"\n"_s));
        QCOMPARE(result.message,
                 sent ? QString() : u"百度翻译单次最多 6000 字节，请拆分较长内容"_s);
        QCOMPARE(service.requests().size(), sent ? 1 : 0);
    }

    void answers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // translation, or "!" and the message
        QTest::newRow("trimmed") << 200 << QByteArray("{\"trans_result\":[{\"dst\":\"  译文 \"}]}")
                                 << u"译文"_s;
        QTest::newRow("non-strings skipped")
            << 200
            << QByteArray("{\"trans_result\":[1,{\"dst\":2},{\"dst\":\"a\"},{\"src\":\"x\"},{"
                          "\"dst\":\"b\"}]}")
            << u"a\nb"_s;
        QTest::newRow("error null")
            << 200 << QByteArray("{\"error_code\":null,\"trans_result\":[{\"dst\":\"a\"}]}")
            << u"a"_s;
        QTest::newRow("54001 string")
            << 200 << QByteArray("{\"error_code\":\"54001\",\"error_msg\":\"x\"}")
            << u"!百度翻译签名错误，请检查 APP ID 和密钥"_s;
        QTest::newRow("54001 number") << 200 << QByteArray("{\"error_code\":54001}")
                                      << u"!百度翻译签名错误，请检查 APP ID 和密钥"_s;
        QTest::newRow("54003")
            << 200 << QByteArray("{\"error_code\":\"54003\",\"trans_result\":[{\"dst\":\"a\"}]}")
            << u"!百度翻译请求过于频繁，请稍后重试"_s;
        QTest::newRow("58002 number")
            << 200 << QByteArray("{\"error_code\":58002}") << u"!百度翻译服务未开通或已停用"_s;
        QTest::newRow("other code")
            << 200 << QByteArray("{\"error_code\":52003}") << u"!百度翻译未完成（错误码 52003）"_s;
        QTest::newRow("code 0 is still a code")
            << 200 << QByteArray("{\"error_code\":\"0\"}") << u"!百度翻译未完成（错误码 0）"_s;
        QTest::newRow("HTTP 500") << 500 << QByteArray("{\"trans_result\":[{\"dst\":\"a\"}]}")
                                  << u"!百度翻译请求失败（HTTP 500）"_s;
        QTest::newRow("HTTP 201") << 201 << QByteArray("{\"trans_result\":[{\"dst\":\"a\"}]}")
                                  << u"!百度翻译请求失败（HTTP 201）"_s;
        QTest::newRow("HTTP 301") << 301 << QByteArray() << u"!百度翻译请求失败（HTTP 301）"_s;
        const QString invalid = u"!百度翻译返回格式无效"_s;
        QTest::newRow("not json") << 200 << QByteArray("nope") << invalid;
        QTest::newRow("invalid utf-8")
            << 200 << QByteArray("{\"trans_result\":[{\"dst\":\"\xff\"}]}") << invalid;
        QTest::newRow("array") << 200 << QByteArray("[]") << invalid;
        const QString none = u"!百度翻译没有返回译文"_s;
        QTest::newRow("no result") << 200 << QByteArray("{}") << none;
        QTest::newRow("empty result") << 200 << QByteArray("{\"trans_result\":[]}") << none;
        QTest::newRow("result object")
            << 200 << QByteArray("{\"trans_result\":{\"dst\":\"a\"}}") << none;
        QTest::newRow("blank dst")
            << 200 << QByteArray("{\"trans_result\":[{\"dst\":\" \\n \"}]}") << none;
        QTest::newRow("over 1 MiB")
            << 200
            << QByteArray("{\"trans_result\":[{\"dst\":\"") + QByteArray(1'048'576, 'a') + "\"}]}"
            << u"!百度翻译响应过大"_s;
    }
    void answers() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::json(status, body));
        BaiduTranslationClient client(service.url());
        const auto result = translate(client, textClip(u"text"_s));
        if (outcome.startsWith(u'!')) {
            QCOMPARE(result.error, ErrorKind::Format);
            QCOMPARE(result.message, outcome.mid(1));
        } else {
            QCOMPARE(result.message, QString());
            QCOMPARE(result.value->translation, outcome);
        }
    }

    void checksBeforeNetwork_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("message");
        const QString id = kConfig.appId;
        const QString languages = u"百度翻译当前支持中文和英文"_s;
        QTest::newRow("source ja")
            << u"text"_s << u"x"_s << u"ja"_s << u"zh-CN"_s << id << languages;
        QTest::newRow("target auto")
            << u"text"_s << u"x"_s << u"en"_s << u"auto"_s << id << languages;
        QTest::newRow("target zh-TW")
            << u"text"_s << u"x"_s << u"en"_s << u"zh-TW"_s << id << languages;
        QTest::newRow("image") << u"image"_s << u"图片"_s << u"auto"_s << u"zh-CN"_s << id
                               << u"百度文本翻译不支持图片，请先使用截图识字"_s;
        QTest::newRow("blank text")
            << u"text"_s << u" \n\t"_s << u"en"_s << u"zh-CN"_s << id << u"没有可翻译的文字"_s;
        QTest::newRow("no credentials") << u"text"_s << u"x"_s << u"en"_s << u"zh-CN"_s << u""_s
                                        << u"请填写百度翻译 APP ID 和密钥"_s;
        QTest::newRow("inner space") << u"text"_s << u"x"_s << u"en"_s << u"zh-CN"_s << u"1 2"_s
                                     << u"百度翻译凭据格式无效"_s;
    }
    void checksBeforeNetwork() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, appId);
        QFETCH(QString, message);
        FakeHttpService service;
        BaiduTranslationClient client(service.url());
        Clip clip = textClip(text);
        clip.kind = kind;
        const auto result = translate(client, clip, source, target,
                                      BaiduTranslationConfig{appId, kConfig.secretKey});
        QCOMPARE(result.message, message);
        QCOMPARE(service.connections(), 0);
    }

    void failures() {
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer));
        BaiduTranslationClient slow(service.url(), HttpLimits{std::chrono::seconds(1),
                                                              std::chrono::milliseconds(800),
                                                              lumo::kBaiduMaxAnswerBytes});
        QCOMPARE(translate(slow, textClip(u"x"_s)).message, u"百度翻译超时，请重试"_s);

        QUrl closed;
        {
            FakeHttpService gone;
            closed = gone.url();
        }
        BaiduTranslationClient refused(closed);
        QCOMPARE(translate(refused, textClip(u"x"_s)).message, u"无法连接百度翻译，请检查网络"_s);

        // Wine's Schannel accepts or drops a certificate of an unknown authority instead of
        // failing the handshake as Windows does.
        if (!lumo::test::underWine()) {
            const auto certificates = lumo::test::TestCertificates::make();
            FakeHttpService tls(certificates);
            BaiduTranslationClient untrusted(tls.url());
            QCOMPARE(translate(untrusted, textClip(u"x"_s)).message, u"百度翻译证书校验失败"_s);
        }
    }

    void closeCancels() {
        FakeHttpService service;
        service.enqueue(ScriptedAnswer::with(ScriptedAnswer::Behaviour::NoAnswer));
        BaiduTranslationClient client(service.url());
        QObject::connect(&service, &FakeHttpService::requestReceived, &service,
                         [&client] { client.close(); });
        QCOMPARE(translate(client, textClip(u"x"_s)).error, ErrorKind::Other);
        QCOMPARE(translate(client, textClip(u"x"_s)).message, u"翻译请求已取消"_s);
        QCOMPARE(service.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestBaiduTranslationClient)
#include "test_baidu_translation_client.moc"
