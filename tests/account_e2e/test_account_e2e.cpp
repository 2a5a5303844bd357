// Lumo's account client against the local account service program, with the session in the real
// keyring of the private desktop.

#include "app/account/account_controller.h"
#include "app/account/secure_account_vault.h"
#include "app/core/json.h"
#include "app/secure_store/secure_store.h"
#include "app/translation/account_translation.h"
#include "tests/support/task_result.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

using namespace Qt::StringLiterals;
using lumo::AccountController;
using lumo::Json;

namespace {

QStringList g_log;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_log.append(message);
}

} // namespace

class TestAccountE2e : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        m_service.setProgram(QStringLiteral(LUMO_ACCOUNT_SERVICE));
        m_service.setArguments({u"--port"_s, u"0"_s});
        m_service.start();
        QVERIFY(m_service.waitForStarted());
        QVERIFY(m_service.waitForReadyRead(10'000));
        const QString first = QString::fromUtf8(m_service.readLine());
        const QRegularExpressionMatch match =
            QRegularExpression(u"http://127\\.0\\.0\\.1:(\\d+)/api/v1"_s).match(first);
        QVERIFY2(match.hasMatch(), qPrintable(first));
        m_endpoint = u"http://127.0.0.1:"_s + match.captured(1);
        m_store = std::make_shared<lumo::KeychainStore>(u"lumoC-e2e"_s);
        lumo::waitFor(m_store->remove(QString::fromUtf16(lumo::SecureAccountVault::kKey)));
    }

    void cleanupTestCase() {
        qInstallMessageHandler(nullptr);
        m_service.kill();
        m_service.waitForFinished();
    }

    void registerSignInQuotaPreferencesSignOut() {
        qInstallMessageHandler(keepMessage);
        const QString key = QString::fromUtf16(lumo::SecureAccountVault::kKey);
        {
            AccountController controller(m_endpoint, m_store);
            lumo::waitFor(controller.initialize());
            QVERIFY(!controller.signedIn());
            QCOMPARE(lumo::test::errorOf(controller.authenticate(
                         u"mei@example.cn"_s, u"correct horse 12"_s, u"小梅"_s, true)),
                     QString());
            QVERIFY(controller.signedIn());
            QVERIFY(controller.profile());
            QCOMPARE(controller.profile()->name(), u"小梅"_s);
            QCOMPARE(controller.profile()->remainingTokens(), 200'000);
            QCOMPARE(controller.profile()->remainingRequests(), 500);

            // A second sign-in with a wrong password is refused and keeps the session.
            QCOMPARE(lumo::test::errorOf(controller.authenticate(u"mei@example.cn"_s,
                                                                 u"wrong password"_s, {}, false)),
                     u"邮箱或密码错误"_s);
            QVERIFY(controller.signedIn());
        }

        // Another process reads the same stored session.
        AccountController controller(m_endpoint, m_store);
        lumo::waitFor(controller.initialize());
        QVERIFY(controller.signedIn());
        QCOMPARE(controller.profile()->email(), u"mei@example.cn"_s);

        // A translation uses the quota, and the profile follows.
        lumo::Clip clip;
        clip.kind = u"text"_s;
        clip.text = u"hello"_s;
        lumo::AccountTranslation provider(&controller);
        const auto translated = lumo::test::run(
            provider.translate(lumo::TranslationJob{clip, u"en"_s, u"zh-CN"_s, {}}));
        QCOMPARE(translated.message, QString());
        QVERIFY(translated.value->translation.contains(u"测试译文"_s));
        QTRY_COMPARE(controller.profile()->remainingRequests(), 499);

        // Preferences: an empty account, then pushed and read back.
        const Json empty = lumo::waitFor(controller.fetchPreferences());
        QCOMPARE(empty["version"].get<qint64>(), 0);
        Json document = Json::object();
        document["retention_days"] = 14;
        document["translation_source"] = "official";
        lumo::waitFor(controller.savePreferences(0, document));
        const Json pulled = lumo::waitFor(controller.fetchPreferences());
        QCOMPARE(pulled["version"].get<qint64>(), 1);
        QCOMPARE(QString::fromUtf8(lumo::dumpJson(pulled["data"])),
                 QString::fromUtf8(lumo::dumpJson(document)));

        // The token lives in the keyring and nowhere in the log.
        const auto stored = lumo::waitFor(m_store->read(key));
        QVERIFY(stored);
        const QString token =
            lumo::fromStd(lumo::parseJson(stored->toUtf8())["token"].get<std::string>());
        QVERIFY(token.size() >= 32);
        for (const QString& line : std::as_const(g_log)) {
            QVERIFY2(!line.contains(token), "the session token reached the log");
        }

        QCOMPARE(lumo::waitFor(controller.signOut()), u"已退出登录，本地记录保留"_s);
        QVERIFY(!controller.signedIn());
        const auto after = lumo::waitFor(m_store->read(key));
        QVERIFY(after);
        QCOMPARE(lumo::parseJson(after->toUtf8())["token"].get<std::string>(), std::string());
        // Signed out, nothing authenticated goes out any more.
        QCOMPARE(lumo::test::errorOf(controller.refresh()), u"请先登录账号"_s);
        QVERIFY(!m_service.readAllStandardOutput().contains(token.toUtf8()));
    }

private:
    QProcess m_service;
    QString m_endpoint;
    std::shared_ptr<lumo::SecureStore> m_store;
};

QTEST_GUILESS_MAIN(TestAccountE2e)
#include "test_account_e2e.moc"
