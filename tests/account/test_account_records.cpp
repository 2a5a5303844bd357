#include "app/account/account_api_exception.h"
#include "app/account/account_envelope.h"
#include "app/account/account_profile.h"
#include "app/account/account_uri.h"
#include "app/account/task_key.h"
#include "app/core/errors.h"
#include "app/services/app_release.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::AccountApiException;
using lumo::AccountProfile;
using lumo::AppRelease;
using lumo::Json;

namespace {

QString js(const lumo::Json& value) {
    return QString::fromUtf8(lumo::dumpJson(value));
}
#define QCOMPARE_JSON(a, b) QCOMPARE(js(a), js(b))

const QString kNeedsHttps = u"账号服务需使用 HTTPS；本机测试可用 http://127.0.0.1:4180"_s;
const QString kBadPath = u"服务地址只能填写网站根地址或以 /api/v1 结尾的 API 地址"_s;

Json profileJson() {
    return lumo::parseJson(R"({"user":{"id":"u1","email":"a@b.cn","name":"小明"},
        "quota":{"period":"2026-12","token_limit":1000,"token_used":100,"token_reserved":50,
                 "request_limit":10,"request_used":3},
        "features":[1,{"feature_key":"other"},{"feature_key":"translation.platform","can_use":true}],
        "installations":[]})");
}

} // namespace

class TestAccountRecords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void accountUri_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::addColumn<QString>("message");
        QTest::newRow("localhost with port")
            << u"http://localhost:4180"_s << u"http://localhost:4180/api/v1"_s << QString();
        QTest::newRow("loopback v4, spaces")
            << u"  http://127.0.0.1:4180/  "_s << u"http://127.0.0.1:4180/api/v1"_s << QString();
        QTest::newRow("loopback v6")
            << u"http://[::1]:4180/api/v1"_s << u"http://[::1]:4180/api/v1"_s << QString();
        QTest::newRow("https root")
            << u"https://example.com"_s << u"https://example.com/api/v1"_s << QString();
        QTest::newRow("https api slashes")
            << u"https://example.com/api/v1///"_s << u"https://example.com/api/v1"_s << QString();
        QTest::newRow("https other path")
            << u"https://example.com/api/v2"_s << QString() << kBadPath;
        QTest::newRow("https nested path")
            << u"https://example.com/x/api/v1"_s << QString() << kBadPath;
        QTest::newRow("http other host") << u"http://example.com"_s << QString() << kNeedsHttps;
        QTest::newRow("http 127.0.0.2") << u"http://127.0.0.2"_s << QString() << kNeedsHttps;
        QTest::newRow("ftp") << u"ftp://example.com"_s << QString() << kNeedsHttps;
        QTest::newRow("query") << u"https://example.com/?a=1"_s << QString() << kNeedsHttps;
        QTest::newRow("fragment") << u"https://example.com/#x"_s << QString() << kNeedsHttps;
        QTest::newRow("user info") << u"https://u:p@example.com"_s << QString() << kNeedsHttps;
        QTest::newRow("no host") << u"https:///api/v1"_s << QString() << kNeedsHttps;
        QTest::newRow("not an address") << u"account"_s << QString() << kNeedsHttps;
        QTest::newRow("empty") << QString() << QString() << kNeedsHttps;
    }
    void accountUri() {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        QString got;
        QString error;
        try {
            got = lumo::accountUri(input).toString();
        } catch (const lumo::FormatError& e) {
            error = e.message();
        }
        QCOMPARE(got, expected);
        QCOMPARE(error, message);
    }

    void taskKeys() {
        static const QRegularExpression shape(
            u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString key = lumo::newTaskKey();
            QCOMPARE(key.size(), 36);
            QCOMPARE(key.at(14), u'4');
            QVERIFY2(shape.match(key).hasMatch(), qPrintable(key));
            seen.insert(key);
        }
        QCOMPARE(seen.size(), 200);
    }

    void profileAccessors() {
        const AccountProfile profile(profileJson());
        QCOMPARE(profile.id(), u"u1"_s);
        QCOMPARE(profile.email(), u"a@b.cn"_s);
        QCOMPARE(profile.name(), u"小明"_s);
        QCOMPARE(profile.remainingTokens(), 850);
        QCOMPARE(profile.remainingRequests(), 7); // a missing count is 0
        QCOMPARE(profile.features().size(), 2);
        QVERIFY(profile.feature());
        QCOMPARE_JSON((*profile.feature())["can_use"], Json(true));
    }

    void profileQuota_data() {
        QTest::addColumn<QByteArray>("quota");
        QTest::addColumn<qint64>("tokens");
        QTest::newRow("over the limit") << QByteArray(R"({"period":"m","token_limit":10,
            "token_used":8,"token_reserved":5})")
                                        << qint64(0);
        QTest::newRow("fractions cut") << QByteArray(R"({"period":"m","token_limit":10.9,
            "token_used":2.7})") << qint64(8);
        QTest::newRow("text is no number")
            << QByteArray(R"({"period":"m","token_limit":"10"})") << qint64(0);
        QTest::newRow("huge used") << QByteArray(R"({"period":"m","token_limit":5,
            "token_used":18446744073709551615,"token_reserved":1e300})")
                                   << qint64(0);
        QTest::newRow("huge limit")
            << QByteArray(R"({"period":"m","token_limit":1e300})") << (qint64(1) << 61);
    }
    void profileQuota() {
        QFETCH(QByteArray, quota);
        QFETCH(qint64, tokens);
        Json object = profileJson();
        object["quota"] = lumo::parseJson(quota);
        QCOMPARE(AccountProfile(object).remainingTokens(), tokens);
    }

    void profileRefused_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QByteArray>("value"); // empty: remove
        QTest::newRow("no user") << u"/user"_s << QByteArray();
        QTest::newRow("id not text") << u"/user/id"_s << QByteArray("7");
        QTest::newRow("no email") << u"/user/email"_s << QByteArray();
        QTest::newRow("name null") << u"/user/name"_s << QByteArray("null");
        QTest::newRow("quota list") << u"/quota"_s << QByteArray("[]");
        QTest::newRow("no period") << u"/quota/period"_s << QByteArray();
        QTest::newRow("features object") << u"/features"_s << QByteArray("{}");
        QTest::newRow("no installations") << u"/installations"_s << QByteArray();
    }
    void profileRefused() {
        QFETCH(QString, pointer);
        QFETCH(QByteArray, value);
        Json object = profileJson();
        const Json::json_pointer at(lumo::toStd(pointer));
        if (value.isEmpty()) {
            object[at.parent_pointer()].erase(at.back());
        } else {
            object[at] = lumo::parseJson(value);
        }
        QString error;
        try {
            AccountProfile profile(object);
        } catch (const lumo::FormatError& e) {
            error = e.message();
        }
        QCOMPARE(error, u"账号服务返回了不兼容的资料"_s);
    }

    void envelope_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("data");    // compact JSON of the result; empty: fails
        QTest::addColumn<QString>("message"); // the failure's message
        QTest::addColumn<QString>("code");    // the service code of an AccountApiException
        QTest::newRow("data") << 200 << QByteArray(R"({"data":{"a":1}})") << u"{\"a\":1}"_s
                              << QString() << QString();
        QTest::newRow("data null")
            << 201 << QByteArray(R"({"data":null})") << u"null"_s << QString() << QString();
        QTest::newRow("no data") << 200 << QByteArray(R"({"ok":true})") << QString()
                                 << u"账号服务响应缺少数据"_s << QString();
        QTest::newRow("error")
            << 409 << QByteArray(R"({"error":{"code":"QUOTA_EXHAUSTED","message":"额度已用完"}})")
            << QString() << u"额度已用完"_s << u"QUOTA_EXHAUSTED"_s;
        QTest::newRow("error without error") << 400 << QByteArray(R"({"data":1})") << QString()
                                             << u"账号操作未完成"_s << u"REQUEST_FAILED"_s;
        QTest::newRow("error of wrong types")
            << 400 << QByteArray(R"({"error":{"code":5,"message":[]}})") << QString()
            << u"账号操作未完成"_s << u"REQUEST_FAILED"_s;
        QTest::newRow("redirect, empty body")
            << 302 << QByteArray() << QString() << u"账号操作未完成"_s << u"REQUEST_FAILED"_s;
        QTest::newRow("401 page") << 401 << QByteArray("<html>") << QString() << u"账号操作未完成"_s
                                  << u"REQUEST_FAILED"_s;
        QTest::newRow("success not JSON")
            << 200 << QByteArray("<html>") << QString() << u"other"_s << QString();
        QTest::newRow("success a list")
            << 200 << QByteArray(R"([{"data":1}])") << QString() << u"other"_s << QString();
        QTest::newRow("invalid UTF-8")
            << 200 << QByteArray("{\"data\":\"\xff\xfe\"}") << QString() << u"other"_s << QString();
    }
    void envelope() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, data);
        QFETCH(QString, message);
        QFETCH(QString, code);
        QString got;
        QString error;
        QString gotCode;
        try {
            got = QString::fromUtf8(lumo::dumpJson(lumo::readAccountEnvelope(status, body)));
        } catch (const AccountApiException& e) {
            error = e.message();
            gotCode = e.code();
            QCOMPARE(e.status(), status);
        } catch (const lumo::FormatError& e) {
            error = e.message();
        } catch (const lumo::Error&) {
            error = u"other"_s;
        }
        QCOMPARE(got, data);
        QCOMPARE(error, message);
        QCOMPARE(gotCode, code);
    }

    void envelopeTooLarge() {
        QString error;
        try {
            lumo::readAccountEnvelope(200, QByteArray("{\"data\":1}"), true);
        } catch (const lumo::FormatError& e) {
            error = e.message();
        }
        QCOMPARE(error, u"账号服务响应过大"_s);
    }

    void releaseRecord_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("build"); // -1: refused
        const QByteArray base =
            R"("version":"1.0.0","url":"https://u.example/a.zip","sha256":"ab","notes":"n")";
        QTest::newRow("whole") << ("{" + base + R"(,"build":26})") << qint64(26);
        QTest::newRow("fractional build") << ("{" + base + R"(,"build":26.9})") << qint64(26);
        QTest::newRow("build text") << ("{" + base + R"(,"build":"26"})") << qint64(-1);
        QTest::newRow("no build") << ("{" + base + "}") << qint64(-1);
        QTest::newRow("notes number")
            << QByteArray(R"({"version":"1","url":"u","sha256":"a","notes":1,"build":2})")
            << qint64(-1);
        QTest::newRow("list") << QByteArray("[]") << qint64(-1);
    }
    void releaseRecord() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, build);
        qint64 got = -1;
        try {
            got = AppRelease::fromJson(lumo::parseJson(json)).build;
        } catch (const lumo::FormatError& e) {
            QCOMPARE(e.message(), u"更新信息格式不兼容"_s);
        }
        QCOMPARE(got, build);
    }

    void releaseChecks_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<bool>("accepted");
        const QString digest = QString(64, u'a');
        QTest::newRow("good") << u"https://updates.example/lumo.zip"_s << digest << true;
        QTest::newRow("upper-case digest")
            << u"https://updates.example/lumo.zip"_s << QString(64, u'F') << true;
        QTest::newRow("plain http") << u"http://updates.example/lumo.zip"_s << digest << false;
        QTest::newRow("subdomain") << u"https://cdn.updates.example/lumo.zip"_s << digest << false;
        QTest::newRow("other host")
            << u"https://updates.example.evil/lumo.zip"_s << digest << false;
        QTest::newRow("user info") << u"https://a@updates.example/lumo.zip"_s << digest << false;
        QTest::newRow("query") << u"https://updates.example/lumo.zip?x=1"_s << digest << false;
        QTest::newRow("fragment") << u"https://updates.example/lumo.zip#x"_s << digest << false;
        QTest::newRow("63 digits")
            << u"https://updates.example/lumo.zip"_s << QString(63, u'a') << false;
        QTest::newRow("not hex") << u"https://updates.example/lumo.zip"_s << QString(64, u'g')
                                 << false;
        QTest::newRow("digest with newline")
            << u"https://updates.example/lumo.zip"_s << (digest + u'\n') << false;
    }
    void releaseChecks() {
        QFETCH(QString, url);
        QFETCH(QString, sha256);
        QFETCH(bool, accepted);
        AppRelease release;
        release.url = url;
        release.sha256 = sha256;
        bool ok = true;
        try {
            lumo::checkReleaseForInstall(release, u"updates.example"_s);
        } catch (const lumo::FormatError& e) {
            ok = false;
            QCOMPARE(e.message(), u"更新清单未通过安全检查"_s);
        }
        QCOMPARE(ok, accepted);
    }
};

QTEST_GUILESS_MAIN(TestAccountRecords)
#include "test_account_records.moc"
